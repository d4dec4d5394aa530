#include <gtest/gtest.h>

#include <string>

#include "pkitoolkit/src/asn1/modules/arc.h"
#include "pkitoolkit/src/asn1/modules/cmp.h"
#include "pkitoolkit/src/asn1/modules/identity.h"
#include "pkitoolkit/src/asn1/modules/iso18014.h"
#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/asn1/modules/pkcs12.h"
#include "tests/pkitoolkit/asn1/coding.h"
#include "tests/support/files.h"

namespace {

using namespace QMPKI;
using namespace test;
using platform::Bytes;
using platform::toBytes;

/// An element with a four-byte length, which BER allows for any size.
Bytes wrapped(uint8_t tag, const Bytes& before, const Bytes& contents) {
    Bytes element{tag, 0x84};
    for (const int shift : {24, 16, 8, 0}) {
        element.push_back(static_cast<uint8_t>((before.size() + contents.size()) >> shift));
    }
    element.insert(element.end(), before.begin(), before.end());
    element.insert(element.end(), contents.begin(), contents.end());
    return element;
}

Name nameWith(const OssEncOID& type, OssOpen value) {
    Name name;
    name.set_rdnSequence({{AttributeTypeAndValue(type, std::move(value))}});
    return name;
}

TEST(Encoder, WritesTheOneFormThatDerAllows) {
    EXPECT_EQ(encode<ASN1Integer_PDU>(OssHugeInt(hex("00010001"))), hex("0203010001"));
    EXPECT_EQ(encode<ASN1Integer_PDU>(OssHugeInt(hex("ffff80"))), hex("020180"));
    EXPECT_EQ(encode<BaseCRLNumber_PDU>(0x80000000), hex("02050080000000"));
    EXPECT_EQ(encode<KeyUsage_PDU>(OssBitString(hex("c000"))), hex("030206c0"));
    EXPECT_EQ(encode<KeyUsage_PDU>(OssBitString(hex("00"))), hex("030100"));
    EXPECT_EQ(encode<KeyUsage_PDU>(OssBitString::withBits({KeyUsage_bits::decipherOnly})),
              hex("0303070080"));
    EXPECT_EQ(encode<ASN1BitString_PDU>(OssBitString(hex("c000"))), hex("030300c000"));
    EXPECT_EQ(encode<BasicConstraints_PDU>({0, 0}), hex("3003 020100"));
    EXPECT_EQ(encode<BasicConstraints_PDU>({5, 0}), hex("3006 0101ff 020100"));

    RSASSA_PSS_params explicitDefaults;
    explicitDefaults.set_hashAlgorithm({oid::id_sha1, OssOpen::of<SHA1Parameters_PDU>(0)});
    explicitDefaults.set_saltLength(20);
    EXPECT_EQ(encode<RSASSA_PSS_params_PDU>(explicitDefaults), hex("3000"));

    const Attribute high("1.2.200", {OssOpen(hex("040180")), OssOpen(hex("04017f"))});
    const Attribute low("1.2.3", {OssOpen(hex("0500"))});
    EXPECT_EQ(encode<SignedAttributes_PDU>({high, low}),
              hex("3119 3008 06022a03 3102 0500 300d 06032a8148 3106 04017f 040180"));
}

// X.690 8.1.3: one octet below 128, else 0x80 with the count of the fewest octets that follow.
TEST(Encoder, WritesEachLengthInItsShortestForm) {
    const struct {
        size_t size;
        const char* header;
    } cases[] = {
        {0, "0400"},       {127, "047f"},        {128, "048180"},        {255, "0481ff"},
        {256, "04820100"}, {65'535, "0482ffff"}, {65'536, "0483010000"},
    };
    for (const auto& each : cases) {
        const Bytes content(each.size, 'a');
        Bytes expected = hex(each.header);
        expected.insert(expected.end(), content.begin(), content.end());
        EXPECT_EQ(encode<IVData_PDU>(OssString(content)), expected) << each.size;
    }
}

// These types have no public peer; the bytes are worked out by hand.
TEST(Encoder, TagsTheNationalAndLinkedTokenTypes) {
    const AlgorithmIdentifier algorithm("1.2.3");
    EXPECT_EQ(encode<VID_PDU>({algorithm, "v"}), hex("300b 300406022a03 a003 040176"));

    Name emptyName;
    emptyName.set_rdnSequence({});
    EXPECT_EQ(encode<EncryptedVID_PDU>({0, algorithm, algorithm, {emptyName, OssHugeInt(1)}, "e"}),
              hex("301e a106300406022a03 a206300406022a03 a307 3005 3000 020101 a403040165"));

    CertIdentifier certificate;
    certificate.set_subjectKeyIdentifier("k");
    Qualification qualification;
    qualification.get_nomineeInfo().set_nomineeCert(certificate);
    qualification.get_nomineeRole().setBit(NomineeRole_bits::readDocument);
    EXPECT_EQ(encode<Qualification_PDU>(qualification), hex("300d 3007 a105 a103 04016b 03020640"));

    Node node;
    node.set_Node_reference(4);
    EXPECT_EQ(encode<Link_PDU>({algorithm, 2, {node}}),
              hex("300e a00406022a03 810102 3003 810104"));
}

TEST(Encoder, RefusesValuesThatAreUnsetOrMalformed) {
    EXPECT_EQ(encodingCode<Name_PDU>({}), asn1::kMissingValue);
    EXPECT_EQ(encodingCode<ASN1Integer_PDU>({}), asn1::kMissingValue);
    EXPECT_EQ(encodingCode<ContentInfo_PDU>({oid::id_data, {}}), asn1::kMissingValue);
    EXPECT_EQ(encodingCode<ContentInfo_PDU>({oid::id_data, "text"}), asn1::kMalformedValue);
    EXPECT_EQ(encodingCode<SubjectAltName_PDU>({}), asn1::kConstraintViolated);
}

DigestedData digestedData(const OssString& content) {
    EncapsulatedContentInfo encapsulated(oid::id_data);
    encapsulated.set_eContent(content);
    return {CMSVersion_values::v0, AlgorithmIdentifier(oid::id_sha1), encapsulated, "digest"};
}

Bytes joined(const Cut& cut, const Bytes& content) {
    Bytes whole = cut.head;
    whole.insert(whole.end(), content.begin(), content.end());
    whole.insert(whole.end(), cut.tail.begin(), cut.tail.end());
    return whole;
}

TEST(Encoder, WritesAroundAHoleWhatItWritesAroundTheBytes) {
    for (const size_t size : {0, 1, 127, 128, 255, 256, 65'535, 65'536}) {
        const Bytes content(size, 'a');
        const DigestedData holed = digestedData({});
        const OssString* hole = holed.get_encapContentInfo().get_eContent();
        EXPECT_EQ(joined(encodeAround<DigestedData_PDU>(holed, hole, size), content),
                  encode<DigestedData_PDU>(digestedData(OssString(content))))
            << size;

        const Bytes inner = encode<IVData_PDU>(OssString(content));
        const ContentInfo empty(oid::id_data, OssString());
        EXPECT_EQ(
            joined(encodeAround<ContentInfo_PDU>(empty, &empty.get_content(), inner.size()), inner),
            encode<ContentInfo_PDU>({oid::id_data, OssString(inner)}))
            << size;
    }
    const ContentInfo empty(oid::id_data, OssString());
    const Cut eightGiB = encodeAround<ContentInfo_PDU>(empty, &empty.get_content(), 8ULL << 30);
    EXPECT_EQ(eightGiB.head, hex("3085020000001206092a864886f70d010701a0850200000000"));
    EXPECT_TRUE(eightGiB.tail.empty());
    const CAPubs list;
    EXPECT_EQ(encodeAround<CAPubs_PDU>(list, &list, 0x1'0000'0000).head, hex("30850100000000"));
    const OssString text("text");
    EXPECT_EQ(encodeAround<IVData_PDU>(text, nullptr, 0).head, hex("040474657874"));
}

TEST(Encoder, RefusesAHoleThatIsFullOrElsewhere) {
    const OssString text("text");
    const OssString other;
    EXPECT_EQ(encodeAround<IVData_PDU>(text, &text, 5).code, asn1::kMalformedValue);
    EXPECT_EQ(encodeAround<IVData_PDU>(text, &other, 5).code, asn1::kMissingValue);
    const CAPubs list{Certificate()};
    EXPECT_EQ(encodeAround<CAPubs_PDU>(list, &list, 5).code, asn1::kMalformedValue);
}

TEST(Codec, FieldsOfASequenceGoWithoutItsTagAndLength) {
    constexpr asn1::Flags kFields = kUsualFlags | asn1::kFieldsOnly;
    const DigestedData value = digestedData(OssString("content"));
    const Bytes whole = encode<DigestedData_PDU>(value);
    const Bytes fields = encode<DigestedData_PDU>(value, kFields);
    EXPECT_EQ(fields, Bytes(whole.begin() + 2, whole.end()));
    EXPECT_TRUE(decode<DigestedData_PDU>(fields, kFields) == value);

    Bytes longer = fields;
    longer.push_back(0x05);
    longer.push_back(0x00);
    EXPECT_EQ(decodingCode(DigestedData_PDU::kNumber, longer, kFields), asn1::kUnexpectedTag);
    EXPECT_EQ(encodingCode<IVData_PDU>(OssString("text"), kFields), asn1::kWrongPdu);
    EXPECT_EQ(decodingCode(IVData_PDU::kNumber, hex("74657874"), kFields), asn1::kWrongPdu);
}

TEST(Constraints, SizesCountCharactersAndCharacterSetsAreFree) {
    std::string hangul;
    for (int i = 0; i < 64; ++i) {
        hangul += "가";
    }
    const auto code = [](const std::string& text, asn1::Flags flags) {
        DirectoryString value;
        value.set_utf8String(OssString(text));
        return encodingCode<Name_PDU>(
            nameWith(oid::id_at_commonName, OssOpen::of<CommonName_WITH_SYNTAX_PDU>(value)), flags);
    };
    EXPECT_EQ(code(hangul, kUsualFlags), 0);
    EXPECT_EQ(code(hangul + "a", kUsualFlags), asn1::kConstraintViolated);
    EXPECT_EQ(code(hangul + "a", asn1::kNoConstraints), 0);
    EXPECT_EQ(decodingCode(CommonName_WITH_SYNTAX_PDU::kNumber, hex("1302b0a1")), 0);
}

TEST(Constraints, TimesAreCheckedUnlessTurnedOff) {
    const std::pair<const char*, int> cases[] = {
        {"20240229235959Z", 0},
        {"20250101000000.123Z", 0},
        {"202501010000+0900", 0},
        {"20250229000000Z", 12},
        {"20251301000000Z", 12},
        {"20250101240000Z", 12},
        {"20250101000060Z", 12},
        {"2025010100000Z", asn1::kMalformedValue},
        {"20250101000000Zx", asn1::kMalformedValue},
    };
    for (const auto& [text, code] : cases) {
        const Bytes element = wrapped(0x18, {}, toBytes(text));
        EXPECT_EQ(decodingCode(Time_PDU::kNumber, element), code) << text;
        EXPECT_EQ(decodingCode(Time_PDU::kNumber, element, asn1::kNoConstraints), 0) << text;
    }
}

TEST(Decoder, RefusesMalformedInputWithItsCode) {
    const struct {
        uint16_t pdu;
        const char* input;
        int code;
    } cases[] = {
        {IVData_PDU::kNumber, "", asn1::kTruncated},
        {IVData_PDU::kNumber, "0402 00", asn1::kTruncated},
        {IVData_PDU::kNumber, "0484 7fffffff 00", asn1::kTruncated},
        {IVData_PDU::kNumber, "0489 010000000000000001 00", asn1::kTruncated},
        {IVData_PDU::kNumber, "0480 0000", asn1::kBadLength},
        {IVData_PDU::kNumber, "2480 040100", asn1::kTruncated},
        {IVData_PDU::kNumber, "2403 020100", asn1::kMalformedValue},
        {IVData_PDU::kNumber, "0500", asn1::kUnexpectedTag},
        {Trinomial_PDU::kNumber, "0205 0080000000", asn1::kIntegerTooLarge},
        {Trinomial_PDU::kNumber, "0209 010000000000000001", asn1::kIntegerTooLarge},
        {BaseCRLNumber_PDU::kNumber, "0201 ff", asn1::kIntegerTooLarge},
        {ASN1Integer_PDU::kNumber, "0200", asn1::kMalformedValue},
        {ASN1Integer_PDU::kNumber, "2203 040101", asn1::kMalformedValue},
        {ASN1BitString_PDU::kNumber, "0301 01", asn1::kMalformedValue},
        {ASN1BitString_PDU::kNumber, "0302 0800", asn1::kMalformedValue},
        {ContentType_PDU::kNumber, "0603 2a8003", asn1::kMalformedValue},
        {ContentType_PDU::kNumber, "0602 2a83", asn1::kMalformedValue},
        {CertUsage_PDU::kNumber, "1e03 004100", asn1::kMalformedValue},
        {BasicConstraints_PDU::kNumber, "1000", asn1::kMalformedValue},
        {BasicConstraints_PDU::kNumber, "3005 020100 0500", asn1::kUnexpectedTag},
        {ContentInfo_PDU::kNumber, "3003 06012a", asn1::kMissingValue},
        {ContentInfo_PDU::kNumber, "3009 06012a a004 0500 0500", asn1::kUnexpectedTag},
        {StreetAddress_PDU::kNumber, "3106 130141 130142", asn1::kMalformedValue},
        {ECPrivateKey_PDU::kNumber, "3005 020102 0400", asn1::kConstraintViolated},
        {SigningCertificate_PDU::kNumber, "3002 3000", asn1::kMissingValue},
        {54, "0500", asn1::kUnknownPdu},
    };
    for (const auto& [pdu, input, code] : cases) {
        EXPECT_EQ(decodingCode(pdu, hex(input)), code) << input;
    }
}

TEST(Decoder, TakesBerOnlyWhenRelaxed) {
    const Bytes ber = hex("3080 3380 040131 2480 040132 0000 0000 2308 030200ff 030204f0 0000");
    EXPECT_EQ(encode<HashContent_PDU>(decode<HashContent_PDU>(ber)),
              hex("3009 13023132 030304fff0"));
    EXPECT_EQ(decodingCode(HashContent_PDU::kNumber, ber, 0), asn1::kBadLength);
    EXPECT_EQ(decodingCode(IVData_PDU::kNumber, hex("2403 040100"), 0), asn1::kMalformedValue);
}

TEST(Decoder, InputsThatEncodeAlikeDecodeAlike) {
    EXPECT_TRUE(decode<ASN1Integer_PDU>(hex("028103 000001"), 0) == OssHugeInt(1));
    EXPECT_EQ(toBytes(decode<ASN1BitString_PDU>(hex("0302 04ff")).bytes()), hex("f0"));
}

TEST(Decoder, IgnoresBytesAfterTheValueButTellsWhereItEnds) {
    const Bytes padded = hex("04016b 0000");
    EXPECT_EQ(decode<IVData_PDU>(padded).text(), "k");
    EXPECT_EQ(EncodedBuffer(padded).get_data_size(), 3U);
}

TEST(Decoder, BoundsTheNesting) {
    Bytes endless;
    for (int i = 0; i < 100'000; ++i) {
        endless.insert(endless.end(), {0x24, 0x80});
    }
    EXPECT_EQ(decodingCode(IVData_PDU::kNumber, endless), asn1::kNestedTooDeeply);

    Bytes body = hex("b302 0500");
    Bytes safe = hex("3000");
    for (int i = 0; i < 500; ++i) {
        const Bytes message = wrapped(0x30, hex("3009 020102 820161 820162"), body);
        body = wrapped(0xB4, {}, wrapped(0x30, {}, message));
        const Bytes bag = wrapped(0x30, hex("060b2a864886f70d010c0a0106"), wrapped(0xA0, {}, safe));
        safe = wrapped(0x30, {}, bag);
    }
    EXPECT_EQ(decodingCode(PKIBody_PDU::kNumber, body), asn1::kNestedTooDeeply);

    const SafeContents outermost = decode<SafeContents_PDU>(safe);
    int decodedLevels = 0;
    for (const auto* level = &outermost; level != nullptr; ++decodedLevels) {
        level = level->front().get_bagValue().decoded<SafeContents_PDU>();
    }
    EXPECT_LT(decodedLevels, 64);
}

TEST(Decoder, OpenValuesKeepTheirBytesAndStayEncodedWhenTheyDoNotFit) {
    const struct {
        const char* type;
        const char* value;
        asn1::Flags flags;
        uint16_t decodedAs;
    } cases[] = {
        {"2.5.4.6", "13024b52", kUsualFlags, 245},  {"2.5.4.6", "1381024b52", kUsualFlags, 245},
        {"2.5.4.6", "13024b52", asn1::kRelaxed, 0}, {"2.5.4.6", "13034b4f52", kUsualFlags, 0},
        {"2.5.4.5", "130131", kUsualFlags, 0},
    };
    for (const auto& [type, value, flags, decodedAs] : cases) {
        const Bytes der = encode<Name_PDU>(nameWith(type, OssOpen(hex(value))));
        const Name name = decode<Name_PDU>(der, flags);
        const OssOpen& open = name.get_rdnSequence()->front().front().get_value();
        EXPECT_EQ(open.get_index(), decodedAs) << value;
        EXPECT_EQ(toBytes(open.encoded()), hex(value));
        EXPECT_EQ(encode<Name_PDU>(name), der);
    }
}

TEST(Pdu, FailureReachesTheHandlerAndLeavesATextAndNoValue) {
    Control control;
    const Bytes thirteenthMonth = wrapped(0x17, {}, toBytes("251301000000Z"));
    EncodedBuffer input(thirteenthMonth);
    const Time earlier;
    Time_PDU pdu;
    pdu.set_data(earlier);

    asn1_set_error_handling([](int code) { throw code; }, true);
    EXPECT_THROW(pdu.decode(control, input), int);
    asn1_set_error_handling(nullptr, false);
    EXPECT_STREQ(control.getErrorMsg(), "Out of range value in time type");
    EXPECT_EQ(pdu.get_data(), nullptr);

    control.setEncodingRules(1);
    EXPECT_EQ(pdu.decode(control, input), 214);
}

TEST(Pdu, UniversalOneFindsTheTypeOfAFile) {
    Control control;
    UniversalPDU pdu;
    EncodedFile file("key.der");
    EXPECT_EQ(pdu.decode(control, file), asn1::kFileUnusable);
    writeFile("key.der", hex("3006 020121 020103"));
    ASSERT_EQ(pdu.decode(control, file), 0);
    EXPECT_EQ(pdu.get_index(), ASN1RSAPublicKey_PDU::kNumber);
    pdu.free_data(control);
}

}  // namespace
