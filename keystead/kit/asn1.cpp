/*
 * Converts between encoded ASN.1 bytes and OpenSSL's structures, with an ASN1_ITEM describing each
 * layout. Decoding runs through decodeUntyped; the builders for collections, attributes and bit
 * strings fill a structure and hand it to encode. Values that are already encoded travel inside
 * V_ASN1_OTHER strings, so they are copied and not interpreted. Where an OpenSSL call takes over a
 * pointer and can fail, a handle keeps the object until the call has succeeded and is released
 * only then.
 */
#include "keystead/kit/asn1.h"

#include <ctime>

#include <openssl/asn1t.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include "keystead/kit/der.h"
#include "platform/code_page.h"

namespace keystead::kit::asn1 {
namespace {

// OPENSSL_free is a macro, so Handle needs a real function to name as its deleter.
void freeText(unsigned char* text) {
    OPENSSL_free(text);
}

// The three Unicode types go through UTF-8: a BMPString AC 00 becomes EA B0 80 and then B0 A1 in
// CP949. Other types pass through byte for byte.
std::string toCodePage(const ASN1_STRING* string) {
    const int type = ASN1_STRING_type(string);
    if (type != V_ASN1_UTF8STRING && type != V_ASN1_BMPSTRING && type != V_ASN1_UNIVERSALSTRING) {
        // Korean authorities have put CP949 into the byte-wide string types.
        return std::string(platform::asText(view(string)));
    }
    unsigned char* utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, string);
    // The handle takes the buffer before the size is checked, so that a throw here or in the
    // conversion still frees it.
    const Handle<unsigned char, freeText> owner(utf8);
    // Zero is the valid size of an empty string; only a negative result is a failure.
    check(size >= 0, "cannot read a string");
    return platform::fromUtf8(platform::asText(ByteView(utf8, static_cast<size_t>(size))));
}

}  // namespace

Value<void> decodeUntyped(const ASN1_ITEM* item, ByteView encoding) {
    require(!encoding.empty(), "no data to decode");
    const uint8_t* next = encoding.data();
    // The null first argument makes OpenSSL allocate the value, which the handle then frees if a
    // later check throws.
    Value<void> value(
        ASN1_item_d2i_ex(nullptr, &next, intSize(encoding.size()), item, libraryContext(), nullptr),
        Deleter{item});
    if (!value) {
        throwOpenSslError(std::string("cannot decode ") + item->sname);
    }
    // The decoder moves next past what it read. For 02 01 05 00 it stops after three of the four
    // bytes, and the value is refused.
    require(next == encoding.data() + encoding.size(), "bytes follow the encoded value");
    return value;
}

ByteString encode(const ASN1_ITEM* item, const void* value) {
    const auto* untyped = static_cast<const ASN1_VALUE*>(value);
    // The first pass has no output and only measures; the second writes into a buffer of exactly
    // that size.
    const int size = ASN1_item_i2d(untyped, nullptr, item);
    check(size, "cannot encode a value");
    auto encoding = ByteString::zeros(static_cast<size_t>(size));
    // OpenSSL advances the pointer it writes through, so it gets a copy of the buffer's address.
    uint8_t* next = encoding.data();
    check(ASN1_item_i2d(untyped, &next, item), "cannot encode a value");
    return encoding;
}

ByteString encode(const ASN1_TYPE* value) {
    return encode(ASN1_ITEM_rptr(ASN1_ANY), value);
}

std::vector<ByteString> encodeEach(const STACK_OF(ASN1_TYPE) * values) {
    std::vector<ByteString> encodings;
    for (const ASN1_TYPE* value : elements<ASN1_TYPE>(values)) {
        encodings.push_back(encode(value));
    }
    return encodings;
}

Value<ASN1_OBJECT> object(std::string_view dotted) {
    return Value<ASN1_OBJECT>(
        check(OBJ_txt2obj(std::string(dotted).c_str(), 1), "not an object identifier"),
        Deleter{ASN1_ITEM_rptr(ASN1_OBJECT)});
}

Handle<ASN1_STRING, ASN1_STRING_free> encoded(ByteView encoding) {
    Handle<ASN1_STRING, ASN1_STRING_free> result(
        check(ASN1_STRING_type_new(V_ASN1_OTHER), "out of memory"));
    // The bytes are copied without being parsed, so the caller must pass one complete encoding.
    setBytes(result.get(), encoding);
    return result;
}

Value<ASN1_TYPE> any(ByteView encoding) {
    auto result = create<ASN1_TYPE>(ASN1_ITEM_rptr(ASN1_ANY));
    // ASN1_TYPE_set takes the string over and reports no failure, so the string can be released
    // within the call.
    ASN1_TYPE_set(result.get(), V_ASN1_OTHER, encoded(encoding).release());
    return result;
}

namespace {

// clang-format off
ASN1_ITEM_TEMPLATE(OrderedSetOfAny) =
    ASN1_EX_TEMPLATE_TYPE(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL,
                          V_ASN1_SET, OrderedSetOfAny, ASN1_ANY)
ASN1_ITEM_TEMPLATE_END(OrderedSetOfAny)
    // clang-format on

    ByteString collection(const ASN1_ITEM* item, std::span<const ByteString> encodings) {
    // The item settles both the tag and the order of the elements; the stack itself is filled
    // alike for all three callers.
    const auto collection = create<ASN1_SEQUENCE_ANY>(item);
    for (const ByteString& encoding : encodings) {
        auto element = any(encoding);
        check(sk_ASN1_TYPE_push(collection.get(), element.get()), "out of memory");
        // The stack now owns the element and frees it with the collection. Released before the
        // push, it would leak if the push failed; kept, it would be freed twice.
        static_cast<void>(element.release());
    }
    return encode(item, collection.get());
}

}  // namespace

ByteString setOf(std::span<const ByteString> encodings) {
    return collection(ASN1_ITEM_rptr(ASN1_SET_ANY), encodings);
}

ByteString sequenceOf(std::span<const ByteString> encodings) {
    return collection(ASN1_ITEM_rptr(ASN1_SEQUENCE_ANY), encodings);
}

// The template is a SEQUENCE OF, which is not sorted, under the tag of a SET. The elements 02 01
// 02 and 02 01 01 give 31 06 02 01 02 02 01 01, where setOf would put 02 01 01 first.
ByteString orderedSetOf(std::span<const ByteString> encodings) {
    return collection(ASN1_ITEM_rptr(OrderedSetOfAny), encodings);
}

ByteString attribute(std::string_view dotted, ByteView encodedValue) {
    // OpenSSL writes a value of this type as the encoding it holds, as for V_ASN1_OTHER, which
    // this setter does not take.
    const Handle<X509_ATTRIBUTE, X509_ATTRIBUTE_free> result(
        check(X509_ATTRIBUTE_create_by_OBJ(nullptr, object(dotted).get(), V_ASN1_SEQUENCE,
                                           encodedValue.data(), intSize(encodedValue.size())),
              "cannot encode an attribute"));
    return encode(ASN1_ITEM_rptr(X509_ATTRIBUTE), result.get());
}

Value<X509_ALGOR> algorithm(std::string_view dotted, ByteView parameters) {
    auto result = create<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR));
    auto identifier = object(dotted);
    auto value = parameters.empty() ? Handle<ASN1_STRING, ASN1_STRING_free>() : encoded(parameters);
    // V_ASN1_UNDEF leaves the parameters out altogether, which is a different encoding from the
    // explicit NULL, 05 00, of setAlgorithmWithNull.
    check(X509_ALGOR_set0(result.get(), identifier.get(), value ? V_ASN1_OTHER : V_ASN1_UNDEF,
                          value.get()),
          "cannot encode an algorithm");
    // X509_ALGOR_set0 takes both pointers only when it succeeds, so the handles let go after the
    // check.
    static_cast<void>(identifier.release());
    static_cast<void>(value.release());
    return result;
}

// The low three flag bits count the unused bits, here none. The bytes 80 00 are written as 00 80
// 00; without the flag they would shrink to 07 80.
void setBits(ASN1_BIT_STRING* string, ByteView bytes) {
    setBytes(string, bytes);
    // All bits are used: OpenSSL would otherwise drop trailing zero bits.
    string->flags = (string->flags & ~0x07) | ASN1_STRING_FLAG_BITS_LEFT;
}

ByteString bitString(ByteView bytes) {
    const auto string = create<ASN1_BIT_STRING>(ASN1_ITEM_rptr(ASN1_BIT_STRING));
    setBits(string.get(), bytes);
    return encode(ASN1_ITEM_rptr(ASN1_BIT_STRING), string.get());
}

// Works in place, so it also serves an algorithm that is a field of a larger structure; the
// identifier it held before is freed.
void setAlgorithmWithNull(X509_ALGOR* algorithm, std::string_view dotted) {
    auto identifier = object(dotted);
    check(X509_ALGOR_set0(algorithm, identifier.get(), V_ASN1_NULL, nullptr),
          "cannot encode an algorithm");
    static_cast<void>(identifier.release());
}

Value<X509_ALGOR> algorithmWithNull(std::string_view dotted) {
    auto result = create<X509_ALGOR>(ASN1_ITEM_rptr(X509_ALGOR));
    setAlgorithmWithNull(result.get(), dotted);
    return result;
}

void setBytes(ASN1_STRING* string, ByteView bytes) {
    check(ASN1_STRING_set(string, bytes.data(), intSize(bytes.size())), "out of memory");
}

void wipe(ASN1_STRING* string) {
    if (string && string->data) {
        // An ordinary memset just before a free may be optimized away; OPENSSL_cleanse is not. The
        // length stays, so the string remains valid and holds zeros.
        OPENSSL_cleanse(string->data, static_cast<size_t>(string->length));
    }
}

void wipeValues(X509_ATTRIBUTE* attribute) {
    for (int i = 0; i < X509_ATTRIBUTE_count(attribute); ++i) {
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, i);
        // Every other type keeps its bytes in a string.
        if (value && value->type != V_ASN1_BOOLEAN && value->type != V_ASN1_NULL &&
            value->type != V_ASN1_OBJECT) {
            // This covers SEQUENCE and SET values too, whose whole encoding ASN1_TYPE keeps in a
            // string.
            wipe(value->value.asn1_string);
        }
    }
}

void wipeValues(const STACK_OF(X509_ATTRIBUTE) * attributes) {
    // The count of a null stack is -1, so the loop does not run for one.
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
        wipeValues(sk_X509_ATTRIBUTE_value(attributes, i));
    }
}

void setUnsignedInteger(ASN1_INTEGER* integer, ByteView bigEndian) {
    const Handle<BIGNUM, BN_free> number(
        check(BN_bin2bn(bigEndian.data(), intSize(bigEndian.size()), nullptr), "out of memory"));
    // Fills the caller's integer in place. The sign byte is added on encoding: 80 and 00 80 both
    // mean 128 and are encoded as 00 80. Empty input gives 0.
    check(BN_to_ASN1_INTEGER(number.get(), integer), "out of memory");
}

void setIntegerContents(ASN1_INTEGER* integer, ByteView contents) {
    require(!contents.empty(), "an integer has no contents");
    const Handle<BIGNUM, BN_free> number(
        check(BN_bin2bn(contents.data(), intSize(contents.size()), nullptr), "out of memory"));
    // A set top bit means a negative number, whose magnitude is 2 to the number of bits, less the
    // unsigned value. For FF 7F that is 65536 - 65407 = 129, so the result is -129.
    if ((contents.front() & 0x80) != 0) {
        const Handle<BIGNUM, BN_free> modulus(check(BN_new(), "out of memory"));
        check(BN_set_bit(modulus.get(), intSize(8 * contents.size())) &&
                  BN_sub(number.get(), modulus.get(), number.get()),
              "cannot encode an integer");
        BN_set_negative(number.get(), 1);
    }
    check(BN_to_ASN1_INTEGER(number.get(), integer), "out of memory");
}

ByteView view(const ASN1_STRING* string) {
    return {ASN1_STRING_get0_data(string), static_cast<size_t>(ASN1_STRING_length(string))};
}

ByteString contents(const ASN1_INTEGER* integer) {
    // OpenSSL keeps only the magnitude in the string, so view would give 80 for 128. Encoding it
    // and taking the contents gives 00 80.
    return ByteString(der::contents(encode(ASN1_ITEM_rptr(ASN1_INTEGER), integer)));
}

int64_t numberOf(const ASN1_INTEGER* integer) {
    int64_t number = 0;
    // A number outside the range of int64_t fails here and is not cut short.
    check(ASN1_INTEGER_get_int64(&number, integer), "cannot read an integer");
    return number;
}

std::string oidOf(const ASN1_OBJECT* object) {
    const int size = OBJ_obj2txt(nullptr, 0, object, 1);
    check(size, "cannot read an object identifier");
    std::string text(static_cast<size_t>(size), '\0');
    // The size leaves out the terminating zero that OpenSSL also writes; it lands on the string's
    // own terminator, hence the + 1.
    OBJ_obj2txt(text.data(), size + 1, object, 1);
    return text;
}

int64_t secondsOf(const ASN1_TIME* time) {
    std::tm fields{};
    // ASN1_TIME_to_tm reads a null time as the current time, so null has to be refused first.
    check(time && ASN1_TIME_to_tm(time, &fields), "cannot read a time");
    // The fields are in UTC; mktime would take them for local time.
    return timegm(&fields);
}

// clang-format off
ASN1_SEQUENCE(PublicKeyInfo) = {
    ASN1_SIMPLE(PublicKeyInfo, algorithm, X509_ALGOR),
    ASN1_SIMPLE(PublicKeyInfo, key, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(PublicKeyInfo)
    // clang-format on

    std::string textOf(const ASN1_STRING* string) {
    // Conversion has to come first: in a BMPString the letter A is 00 41, and its zero byte is no
    // terminator.
    std::string text = toCodePage(string);
    // Callers read C strings: a zero byte would hide the rest of a name from them.
    std::ranges::replace(text, '\0', '?');
    return text;
}

}  // namespace keystead::kit::asn1
