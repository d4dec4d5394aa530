// Decoding and encoding by OpenSSL's ASN.1 templates, its own or the kit's. Decoding takes exactly
// one value: anything else, trailing bytes included, is a kit::Error.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include "keystead/kit/byte_string.h"
#include "keystead/kit/openssl.h"

namespace keystead::kit::asn1 {

struct Deleter {
    const ASN1_ITEM* item = nullptr;
    void operator()(void* value) const { ASN1_item_free(static_cast<ASN1_VALUE*>(value), item); }
};

// A value of the template whose C type is T.
template <class T>
using Value = std::unique_ptr<T, Deleter>;

Value<void> decodeUntyped(const ASN1_ITEM* item, ByteView encoding);

template <class T>
Value<T> decode(const ASN1_ITEM* item, ByteView encoding) {
    return Value<T>(static_cast<T*>(decodeUntyped(item, encoding).release()), Deleter{item});
}

template <class T>
Value<T> create(const ASN1_ITEM* item) {
    void* value = check(ASN1_item_new_ex(item, libraryContext(), nullptr), "out of memory");
    return Value<T>(static_cast<T*>(value), Deleter{item});
}

ByteString encode(const ASN1_ITEM* item, const void* value);
ByteString encode(const ASN1_TYPE* value);

// For OpenSSL's types that have an i2d function and no template of their own.
template <class T>
ByteString encode(int (*i2d)(const T*, unsigned char**), const T* value) {
    const int size = i2d(value, nullptr);
    check(size, "cannot encode a value");
    auto encoding = ByteString::zeros(static_cast<size_t>(size));
    uint8_t* next = encoding.data();
    check(i2d(value, &next), "cannot encode a value");
    return encoding;
}
// Each element's encoding; none for a null stack.
std::vector<ByteString> encodeEach(const STACK_OF(ASN1_TYPE) * values);

// An object identifier from dotted decimal.
Value<ASN1_OBJECT> object(std::string_view dotted);
// A value written as the encoding it holds, for an ANY: it passes to OpenSSL's setters as
// V_ASN1_OTHER, and is written byte for byte.
Handle<ASN1_STRING, ASN1_STRING_free> encoded(ByteView encoding);
// An ANY that holds `encoding` as it is.
Value<ASN1_TYPE> any(ByteView encoding);
// A SET OF the encodings, which OpenSSL puts in DER order.
ByteString setOf(std::span<const ByteString> encodings);
// A SEQUENCE OF the encodings, in their order.
ByteString sequenceOf(std::span<const ByteString> encodings);
// A SET OF the encodings in their order, which DER would sort: for a set as it was signed.
ByteString orderedSetOf(std::span<const ByteString> encodings);
// An Attribute with one value, written as it is encoded.
ByteString attribute(std::string_view dotted, ByteView encodedValue);
// An AlgorithmIdentifier; `parameters` is an encoding, and none when empty.
Value<X509_ALGOR> algorithm(std::string_view dotted, ByteView parameters = {});
// The same with NULL parameters.
Value<X509_ALGOR> algorithmWithNull(std::string_view dotted);
void setAlgorithmWithNull(X509_ALGOR* algorithm, std::string_view dotted);
void setBytes(ASN1_STRING* string, ByteView bytes);
// Wipes the bytes of a string that holds a copy of something secret or personal, before OpenSSL,
// which does not wipe them, frees it.
void wipe(ASN1_STRING* string);
// The same for the strings of each value of an attribute, or of each attribute.
void wipeValues(X509_ATTRIBUTE* attribute);
void wipeValues(const STACK_OF(X509_ATTRIBUTE) * attributes);
// A BIT STRING of whole bytes, trailing zero bits included.
void setBits(ASN1_BIT_STRING* string, ByteView bytes);
ByteString bitString(ByteView bytes);
// Sets an INTEGER to a big-endian magnitude; leading zero bytes do not count.
void setUnsignedInteger(ASN1_INTEGER* integer, ByteView bigEndian);
// Sets an INTEGER to the number whose minimal two's complement is `contents`, as it is encoded.
void setIntegerContents(ASN1_INTEGER* integer, ByteView contents);

// The content bytes of any string type, valid as long as the string.
ByteView view(const ASN1_STRING* string);
// The content bytes of an INTEGER as encoded, a leading zero byte included.
ByteString contents(const ASN1_INTEGER* integer);
int64_t numberOf(const ASN1_INTEGER* integer);
// Dotted decimal.
std::string oidOf(const ASN1_OBJECT* object);
// Seconds since 1970.
int64_t secondsOf(const ASN1_TIME* time);
// Any string type as CP949 text.
std::string textOf(const ASN1_STRING* string);

// A SubjectPublicKeyInfo with the key left as bytes, for any algorithm: OpenSSL's own type decodes
// the key, which costs many times a certificate's other fields and knows no KCDSA.
struct PublicKeyInfo {
    X509_ALGOR* algorithm;
    ASN1_BIT_STRING* key;
};
DECLARE_ASN1_ITEM(PublicKeyInfo)

// The elements of a STACK_OF(T), which keeps owning them; none for a null stack.
template <class T>
std::vector<T*> elements(const void* stack) {
    const auto* untyped = static_cast<const OPENSSL_STACK*>(stack);
    std::vector<T*> result;
    for (int i = 0; i < OPENSSL_sk_num(untyped); ++i) {
        result.push_back(static_cast<T*>(OPENSSL_sk_value(untyped, i)));
    }
    return result;
}

}  // namespace keystead::kit::asn1
