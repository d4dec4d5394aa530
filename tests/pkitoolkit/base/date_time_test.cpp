/*
 * Checks DateTime as a converter between seconds, text, ASN.1 times and calendar fields. Texts and
 * fields without a zone mean local time, while the ASN.1 forms are written in UTC, so many
 * expected values differ by nine hours. Refused input must throw and leave the earlier time in
 * place.
 */
#include "pkitoolkit/src/util/date_time.h"

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "tests/pkitoolkit/expect_failure.h"

// The tests' time zone is nine hours ahead of UTC.
namespace {

using QMPKI::DateTime;

constexpr long long kLeapDayNoon = 1709208000;  // 2024-02-29 12:00:00 UTC

TEST(DateTime, ReadsUtcAndLocalTexts) {
    // A final Z means UTC and its absence local time, so 12:00 with Z and 21:00 without it are the
    // same moment.
    for (const char* text :
         {"2024-02-29 12:00:00Z", "240229120000Z", "2024-02-29 21:00:00", "240229210000"}) {
        EXPECT_EQ(DateTime().setTime(text), kLeapDayNoon) << text;
    }
    DateTime utc;
    // true says that the seconds were counted in local time, so the nine hours added here are
    // taken off again.
    utc.setTime(kLeapDayNoon + 9 * 3600, true);
    EXPECT_TRUE(utc == DateTime(2024, 2, 29, 21, 0, 0));
    EXPECT_STREQ(utc.toString(false), "2024-02-29 12:00:00");
    EXPECT_STREQ(utc.toString(true), "2024-02-29 21:00:00");
}

TEST(DateTime, MalformedTextIsRefusedAndChangesNothing) {
    DateTime time;
    time.setTime(kLeapDayNoon, false);
    // The texts have 11, 15 and 13 digits, a February 29 in a common year, a stray letter, a
    // fraction and hour 25.
    for (const char* text : {"24022912000", "202402291200001", "2402291200001", "230229120000Z",
                             "2024022912000xZ", "20240229120000.5Z", "240229250000Z"}) {
        EXPECT_FAILURE(InvalidParameterException, 1009, text, time.setTime(text));
    }
    // Without its seconds it would pass for a UTCTime of 2020.
    const OssGeneralizedTime shortened("201001011200Z");
    // Read with a two-digit year, the twelve digits would mean 2020-10-01 01:12:00.
    EXPECT_FAILURE(InvalidParameterException, 1009, "형식에", time.fromASN1Time(&shortened));
    EXPECT_EQ(time.getTime(), kLeapDayNoon);
}

TEST(DateTime, TimeChoiceFollowsRfc5280) {
    // The four dates lie on both sides of the two limits: 50 is written for 1950 and 49 for 2049,
    // while 1949 and 2050 need all four digits.
    for (const auto& [text, written] : {std::pair{"19491231235959Z", "19491231235959Z"},
                                        {"19500101000000Z", "500101000000Z"},
                                        {"20491231235959Z", "491231235959Z"},
                                        {"20500101000000Z", "20500101000000Z"}}) {
        DateTime original;
        original.setTime(text);
        QMPKI::Time choice;
        original.toASN1Time(&choice);
        // One alternative is set and the other is null, so the text is taken from whichever is
        // present.
        EXPECT_STREQ(choice.get_utcTime() != nullptr ? choice.get_utcTime()->get_value()
                                                     : choice.get_generalTime()->get_value(),
                     written);
        DateTime read;
        read.fromASN1Time(&choice);
        EXPECT_EQ(read - original, 0) << text;
    }
}

TEST(DateTime, ExtensionValueIsAGeneralizedTime) {
    OssString der;
    DateTime(2024, 2, 29, 21, 0, 0).toExtValue(&der);
    // Tag 0x18, then length 0x0f for the 15 characters; 21:00 local time is written as 12:00 UTC.
    EXPECT_EQ(der.text(), std::string("\x18\x0f") + "20240229120000Z");

    DateTime read;
    const EncodedBuffer whole(der);
    read.fromASN1Time(&whole);
    EXPECT_EQ(read.getTime(), kLeapDayNoon);
    // Keeps the tag, the length and three characters, although the length promises 15.
    const EncodedBuffer cut(der.bytes().first(5));
    EXPECT_FAILURE(ASN1DecodingException, 2001, "\nASN1 Error: code=", read.fromASN1Time(&cut));
}

TEST(DateTime, KeepsToTheCalendar) {
    DateTime time(2023, 1, 31, 0, 0, 0);
    // January 31 plus one month stops at February 28; one hour more and one second less give
    // 00:59:59.
    time.plus(0, 1, 0, 1, 0, -1);
    EXPECT_STREQ(time.toString(true), "2023-02-28 00:59:59");
    EXPECT_TRUE(time < DateTime(2023, 2, 28, 1, 0, 0));
    // The day is checked against the month already set, so it does not roll over into March.
    EXPECT_FAILURE(InvalidParameterException, 1009, "(30)이 2월에", time.setDay(30));
}

}  // namespace
