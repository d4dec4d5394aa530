#include "keystead/kit/lists.h"

#include "keystead/kit/asn1.h"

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

WipingSet decodeSet(ByteView encoding) {
    return {asn1::decode<ASN1_SEQUENCE_ANY>(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), encoding)};
}

// A SEQUENCE OF values of the string type `type`; for SEQUENCE, each element is its own encoding.
template <class Element, class Bytes>
ByteString encodeList(std::span<const Element> elements, int type, Bytes bytesOf) {
    const WipingSet list{asn1::create<ASN1_SEQUENCE_ANY>(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY))};
    for (const Element& element : elements) {
        Handle<ASN1_TYPE, ASN1_TYPE_free> value(check(ASN1_TYPE_new(), "out of memory"));
        ASN1_STRING* string = check(ASN1_STRING_type_new(type), "out of memory");
        ASN1_TYPE_set(value.get(), type, string);
        asn1::setBytes(string, bytesOf(element));
        check(sk_ASN1_TYPE_push(list.set.get(), value.get()), "out of memory");
        static_cast<void>(value.release());
    }
    return asn1::encode(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), list.set.get());
}

}  // namespace

ByteString makeObjectSet(std::span<const ByteString> objects) {
    return encodeList(objects, V_ASN1_OCTET_STRING,
                      [](const ByteString& object) -> ByteView { return object; });
}

std::vector<ByteString> readObjectSet(ByteView encoding) {
    const WipingSet decoded = decodeSet(encoding);
    std::vector<ByteString> objects;
    for (const ASN1_TYPE* element : asn1::elements<ASN1_TYPE>(decoded.set.get())) {
        require(element->type == V_ASN1_OCTET_STRING, "not an object set");
        objects.emplace_back(asn1::view(element->value.octet_string));
    }
    return objects;
}

ByteString makeCaList(std::span<const Certificate> certificates) {
    return encodeList(
        certificates, V_ASN1_SEQUENCE,
        [](const Certificate& certificate) -> ByteView { return certificate.encoding(); });
}

std::vector<Certificate> readCaList(ByteView encoding) {
    std::vector<Certificate> certificates;
    for (const ByteString& element : asn1::encodeEach(decodeSet(encoding).set.get())) {
        certificates.emplace_back(element);
    }
    return certificates;
}

}  // namespace keystead::kit
