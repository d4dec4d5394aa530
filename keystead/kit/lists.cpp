#include "keystead/kit/lists.h"

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"

namespace keystead::kit {
namespace {

// Sets carry private keys, so OpenSSL's copies are wiped before it frees them.
struct WipingSet {
    asn1::Value<ASN1_SEQUENCE_ANY> set;
    ~WipingSet() {
        for (ASN1_TYPE* element : asn1::elements<ASN1_TYPE>(set.get())) {
            if (element->type == V_ASN1_OCTET_STRING) {
                ASN1_STRING* string = element->value.octet_string;
                OPENSSL_cleanse(string->data, static_cast<size_t>(string->length));
            }
        }
    }
};

}  // namespace

ByteString makeObjectSet(std::span<const ByteString> objects) {
    ByteString contents;
    for (const ByteString& object : objects) {
        contents += der::octetString(object);
    }
    return der::value(der::kSequence, contents);
}

std::vector<ByteString> readObjectSet(ByteView encoding) {
    const WipingSet decoded{
        asn1::decode<ASN1_SEQUENCE_ANY>(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), encoding)};
    std::vector<ByteString> objects;
    for (const ASN1_TYPE* element : asn1::elements<ASN1_TYPE>(decoded.set.get())) {
        require(element->type == V_ASN1_OCTET_STRING, "not an object set");
        objects.emplace_back(asn1::view(element->value.octet_string));
    }
    return objects;
}

ByteString makeCaList(std::span<const Certificate> certificates) {
    ByteString contents;
    for (const Certificate& certificate : certificates) {
        contents += certificate.encoding();
    }
    return der::value(der::kSequence, contents);
}

std::vector<Certificate> readCaList(ByteView encoding) {
    std::vector<Certificate> certificates;
    for (const ByteString& element : der::readSequence(encoding)) {
        certificates.emplace_back(element);
    }
    return certificates;
}

}  // namespace keystead::kit
