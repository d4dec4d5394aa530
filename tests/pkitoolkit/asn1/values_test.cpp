/*
 * Builds ASN.1 values in memory and checks how they behave as C++ objects: which fields count as
 * present, what copying and comparing mean, and what is left after an edit or a refused input.
 * Expected encodings are written as hex. The tests share no state. Those on open values and on the
 * control table create their own control, because copying, freeing and storing a decoded value go
 * through it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pkitoolkit/src/asn1/modules/cmp.h"
#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/asn1/modules/universal_pdu.h"
#include "tests/pkitoolkit/asn1/coding.h"
#include "tests/support/files.h"

namespace {

using namespace QMPKI;
using platform::toBytes;
using test::hex;

// Puts nothing between the elements, so the result shows their order but not where one ends and
// the next begins.
std::string joined(const PKIFreeText& list) {
    std::string text;
    for (const OssString& element : list) {
        text += element.text();
    }
    return text;
}

TEST(Sequence, PresenceBitsFollowTheOptionalFieldsButNotTheTimes) {
    EXPECT_EQ(TimeStampReq(1, {}).presence_mask(), 0U);
    // The four arguments after the first two are optional fields, and 0xF0 has one bit for each.
    // The 0 for certReq counts as present because it was passed.
    EXPECT_EQ(TimeStampReq(1, {}, "1.2.3", OssHugeInt(5), 0, {}).presence_mask(), 0xF0U);

    CertTemplate wide;
    wide.set_publicKey({});
    wide.set_subject({});
    // The fields were set in the opposite order to other code that might fill them, yet each bit
    // belongs to its field and not to the order of the calls. The mask here needs more than eight
    // bits.
    EXPECT_EQ(wide.presence_mask(), 0x0600U);

    PKIHeader header;
    EXPECT_EQ(header.get_messageTime(), nullptr);
    header.set_messageTime(OssGeneralizedTime("20250101000000Z"));
    header.set_protectionAlg({});
    EXPECT_STREQ(header.get_messageTime()->get_value(), "20250101000000Z");
    // Only protectionAlg shows up. The time was set as well but has no bit, so ask its getter for
    // null instead of reading the mask.
    EXPECT_EQ(header.presence_mask(), 0x80U);
}

TEST(Sequence, OmittingAFieldLeavesNoTraceButAnExplicitDefaultDoes) {
    TimeStampReq request;
    request.set_nonce(OssHugeInt(7));
    request.set_certReq(1);
    request.omit_nonce();
    request.set_default_certReq();
    EXPECT_EQ(request.get_nonce(), nullptr);
    EXPECT_EQ(request.get_certReq(), nullptr);
    EXPECT_TRUE(request == TimeStampReq());

    // Storing the default value explicitly is not the same as leaving the field out: it counts as
    // present and makes the request unequal to a fresh one.
    request.set_certReq(TimeStampReq::default_certReq);
    EXPECT_FALSE(request.certReq_is_default());
    EXPECT_TRUE(request != TimeStampReq());
}

TEST(Sequence, StructuredDefaultsHaveTheValuesOfTheirStandards) {
    EXPECT_TRUE(ESSCertIDv2().hashAlgorithm_or_default() ==
                AlgorithmIdentifier("2.16.840.1.101.3.4.2.1"));
    const auto& mask = RSASSA_PSS_params::get_default_maskGenAlgorithm();
    EXPECT_EQ(mask.get_algorithm().getDotValNotation(), "1.2.840.113549.1.1.8");
    // The inner length 9 is 7 bytes of object identifier plus 2 bytes of NULL.
    EXPECT_EQ(toBytes(mask.get_parameters()->encoded()), hex("3009 06052b0e03021a 0500"));
}

TEST(Choice, HoldsOneAlternativeAndCopiesDeeply) {
    GeneralName name;
    EXPECT_EQ(name.get_selection(), 0);
    name.set_directoryName({});
    // Setting another alternative drops the one before it, so directoryName reads as null
    // afterwards. The text is long so that a copy sharing its storage would be noticed.
    name.set_dNSName("a name too long to lie inside its string");
    EXPECT_EQ(name.get_directoryName(), nullptr);
    EXPECT_EQ(name.get_selection(), 3);

    GeneralName copy = name;
    EXPECT_TRUE(copy == name);
    // The argument lies inside the alternative being replaced, so the setter must take its value
    // before dropping the old one.
    copy.set_rfc822Name(*copy.get_dNSName());
    EXPECT_TRUE(copy != name);
    EXPECT_EQ(copy.get_rfc822Name()->text(), name.get_dNSName()->text());
}

TEST(List, EditsThroughPositionsKeepTheOrderAndTheEnd) {
    PKIFreeText list{"b"};
    void* a = list.prepend("a");
    PKIFreeText other{"c", "d"};
    // Moves all elements of other into the list, leaving other empty, and returns the position of
    // the first one moved, "c". Prepending the now empty list yields null and changes nothing.
    void* c = list.insert_after(list.last(), &other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(list.prepend(&other), nullptr);
    EXPECT_EQ(joined(list), "abcd");

    // Takes out what follows a, up to and including c: from a, b, c, d it removes b and c. The
    // caller owns the new list, hence the unique_ptr.
    const std::unique_ptr<PKIFreeText> middle(list.extract_after(a, c));
    EXPECT_EQ(joined(*middle), "bc");
    EXPECT_EQ(list.remove_after(a), 0);
    // 200 reports that there was nothing to remove, here behind the last element and below in an
    // empty list.
    EXPECT_EQ(list.remove_after(a), 200);
    EXPECT_EQ(other.remove_front(), 200);
    // The old last element was removed, so this works only if the end of the list moved back to
    // "a".
    list.push_back("e");
    EXPECT_TRUE(list == (PKIFreeText{"a", "e"}));
    EXPECT_TRUE(list != (PKIFreeText{"e", "a"}));
    EXPECT_TRUE(list != PKIFreeText{"a"});
}

TEST(List, AMillionElementsNeedNoDeepStack) {
    POPODecKeyRespContent list;
    for (int i = 0; i < 1'000'000; ++i) {
        list.push_back(i);
    }
    // Copying, comparing and destroying must all loop; one call per element could exhaust the
    // stack at this length.
    EXPECT_TRUE(POPODecKeyRespContent(list) == list);
}

TEST(ObjectIdentifier, ConvertsDottedTextBothWaysAndRefusesMalformedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.840.113549.1.9.21", "2a864886f70d010915"},
        {"2.999.3", "883703"},
        {"0.0", "00"},
        {"2.25.329800735698586629295641978511506172918",
         "6983f09da7ebcfdee0c7a1a7b2c0948cc8f9d776"},
    };
    for (const auto& [dotted, contents] : cases) {
        EXPECT_EQ(toBytes(OssEncOID(dotted).bytes()), hex(contents));
        EXPECT_EQ(OssEncOID(dotted).getDotValNotation(), dotted);
    }
    OssEncOID identifier = id_ct_TSTInfo;
    // Refused in turn: no arc, a single arc, a first arc above 2, a second arc above 39 under 1, a
    // trailing dot, an empty arc, a letter, and 2^128, one more than 128 bits can hold.
    for (const char* text : {"", "1", "3.1", "1.40", "1.2.", "1..2", "1.2.x",
                             "1.2.340282366920938463463374607431768211456"}) {
        EXPECT_EQ(identifier.setDotValNotation(text), asn1::kMalformedValue) << text;
    }
    // After all the refusals the identifier still has its first value.
    EXPECT_EQ(identifier.getDotValNotation(), "1.2.840.113549.1.9.16.1.4");
}

TEST(HugeInteger, KeepsTheSignOfWhatItIsBuiltFrom) {
    // Without the leading zero byte, 80 would read as -128. Zeros that are not needed for the sign
    // are dropped, as the next line shows.
    EXPECT_EQ(toBytes(OssHugeInt::fromUnsigned(hex("80")).bytes()), hex("0080"));
    EXPECT_EQ(toBytes(OssHugeInt::fromUnsigned(hex("00007f")).bytes()), hex("7f"));
    EXPECT_EQ(toBytes(OssHugeInt(-129).bytes()), hex("ff7f"));
}

TEST(OpenValue, CopiesWhatItIsGivenAndEqualsItsOwnEncoding) {
    test::Control control;
    OssString country = "KR";
    PKIX1Explicit88_PDU pdu;
    pdu.set_CountryName_WITH_SYNTAX(country);
    OssOpen open(hex("0500"));
    // The open value has only its encoding so far, and get_decoded does not decode it on demand.
    EXPECT_EQ(open.get_decoded(pdu), 204);
    ASSERT_EQ(open.set_decoded(pdu, control), 0);
    // Changed after set_decoded, so reading "KR" below proves that the open value has its own
    // copy.
    country = "XX";

    EXPECT_FALSE(open.has_encoded());
    ASSERT_EQ(open.get_decoded(pdu), 0);
    EXPECT_EQ(pdu.get_CountryName_WITH_SYNTAX()->text(), "KR");
    EXPECT_EQ(pdu.get_LocalKeyId_WITH_SYNTAX(), nullptr);
    Name_PDU wrong;
    EXPECT_EQ(open.get_decoded(wrong), 205);
    // The decoded value equals its encoding: tag 13, length 2, then "KR". The same text under tag
    // 0c is a different value.
    EXPECT_TRUE(open == OssOpen(hex("13024b52")));
    EXPECT_TRUE(open != OssOpen(hex("0c024b52")));
}

TEST(ControlTable, CopiesAndComparesByNumberAndRefusesNumbersWithoutAType) {
    test::Control control;
    const PKIStatusInfo status(PKIStatus_values::rejection);
    PKIStatusInfo_PDU original;
    original.set_data(status);
    UniversalPDU copy;
    ASSERT_EQ(copy.copy(control, original), 0);
    // The pointers are untyped, so the number has to name the type both really point to. 1 means
    // equal.
    EXPECT_EQ(control.table().compare(&status, copy.get_untyped_data(), 67), 1);
    EXPECT_EQ(copy.free_data(control), 0);
    EXPECT_EQ(Name_PDU().copy(control, original), 205);

    for (const uint16_t number : {0, 54, 55, 265}) {
        void* duplicate = nullptr;
        EXPECT_EQ(control.table().copy(&status, &duplicate, number), 206);
        EXPECT_EQ(control.table().destroy(nullptr, number), 206);
        // Without a known type even a value compared with itself is not equal, and compare has no
        // error code to tell this apart from a real difference.
        EXPECT_EQ(control.table().compare(&status, &status, number), 0);
    }
}

}  // namespace
