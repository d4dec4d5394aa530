/*
 * Checks the engine's two pure functions, without a server: the password-based MAC in both
 * dialects, and the reader of the authority's free text. Each test walks a table of inputs and
 * expected results. A failure comes back as a value with a kind and a detail instead of an
 * exception, so the tests look at the returned object before they use it.
 */
#include "pkitoolkit/src/service/engine/cmp_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace {

using pkitoolkit::engine::Failure;
using pkitoolkit::engine::cmp::Dialect;
using pkitoolkit::engine::cmp::MacParameters;
using pkitoolkit::engine::cmp::passwordMac;
using pkitoolkit::engine::cmp::readEnvironment;
using pkitoolkit::engine::cmp::ToolkitEnvironment;

constexpr char kSha1[] = "1.3.14.3.2.26";
constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
constexpr char kHmacSha1[] = "1.3.6.1.5.5.8.1.2";
constexpr char kHmacSha256[] = "1.2.840.113549.2.9";

// Twenty octets, 00 to 13 in hex. The salt has to be fixed, because the expected MACs were worked
// out with it.
platform::Bytes salt() {
    platform::Bytes bytes;
    for (uint8_t i = 0; i < 20; ++i) {
        bytes.push_back(i);
    }
    return bytes;
}

// Worked out with Python's hashlib and hmac as each dialect keys the MAC.
TEST(CmpEngine, EachDialectKeysThePasswordMacAsItsAuthoritiesDo) {
    const struct {
        Dialect dialect;
        const char* code;
        const char* oneWayFunction;
        long iterations;
        const char* mac;
        const char* expected;
    } cases[] = {
        // The salt, then the code without blanks and hyphens; 8 octets of the key.
        {Dialect::Toolkit, "12-34 56", kSha256, 20, kHmacSha1,
         "219911cc7f834191aef2192bf15ccba60e57c533"},
        // HMAC-SHA1 whatever the parameters name, and one round for a count of 0.
        {Dialect::Toolkit, "code", kSha1, 0, kHmacSha256,
         "5889a8ed07fcb601c033ca2d681d3f8df7bba0bf"},
        // The code as it stands, then the salt; the whole key.
        {Dialect::Manager, "12-34 56", kSha256, 1024, kHmacSha1,
         "206b9782939c71205ff16ba3f6f4a3da499841d0"},
    };
    const std::string data = "protected part";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.expected);
        const auto mac = passwordMac(each.dialect, each.code,
                                     {salt(), each.oneWayFunction, each.iterations, each.mac},
                                     platform::asBytes(data));
        // Reading the MAC out of a failed result would be wrong, so the test stops here and prints
        // the reason.
        ASSERT_TRUE(mac) << mac.failure().detail;
        EXPECT_EQ(platform::toHex(*mac), each.expected);
    }
}

TEST(CmpEngine, APasswordMacThatCannotBeMadeIsMalformed) {
    // The dialects differ in their limits. A count of 0 is refused for Manager, though Toolkit
    // takes it as one round; 100,001 is too many for Manager, 10,000,001 for Toolkit. Manager also
    // refuses an HMAC-SHA256 that Toolkit would replace with HMAC-SHA1.
    const struct {
        Dialect dialect;
        const char* code;
        MacParameters parameters;
        const char* detail;
    } cases[] = {
        {Dialect::Toolkit, "", {salt(), kSha256, 20, kHmacSha1}, "no code or no data"},
        {Dialect::Toolkit, "c", {salt(), "1.2.3.4", 20, kHmacSha1}, "unsupported digest algorithm"},
        {Dialect::Toolkit,
         "c",
         {salt(), kSha256, 10'000'001, kHmacSha1},
         "unsupported iteration count"},
        {Dialect::Manager, "c", {salt(), kSha256, 0, kHmacSha1}, "unsupported iteration count"},
        {Dialect::Manager,
         "c",
         {salt(), kSha256, 100'001, kHmacSha1},
         "unsupported iteration count"},
        {Dialect::Manager, "c", {salt(), kSha256, 1, kHmacSha256}, "unsupported MAC algorithm"},
    };
    const std::string data = "protected part";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.detail);
        const auto mac =
            passwordMac(each.dialect, each.code, each.parameters, platform::asBytes(data));
        ASSERT_FALSE(mac);
        EXPECT_EQ(mac.failure().kind, Failure::Kind::Malformed);
        EXPECT_EQ(mac.failure().detail, each.detail);
    }
}

// What an authority's free text sets, and where it stops: the values read before a wrong item
// stay, since the client keeps them.
TEST(CmpEngine, TheFreeTextSetsWhatItNamesUpToAWrongItem) {
    // The numbers follow the order of the list in the lambda below. For gen_cert, sign is 0, km is
    // 1 and both is 2. What was not set stays at -1, or at 0 for algInfo. The first row mixes
    // upper and lower case in names and values, and is still read.
    const struct {
        const char* text;
        ToolkitEnvironment expected;
        std::optional<Failure::Kind> failure;
        const char* detail;
    } cases[] = {
        {"gen_cert=BOTH$alg_info=2048$Cert_Type=x.509v3$alg_name=rsa$km_key_gen=Server$"
         "km_key_backup=user$",
         {2, 2, 0, 2048, 1, 0},
         std::nullopt,
         ""},
        {"$$gen_cert=km", {1, -1, -1, 0, -1, -1}, std::nullopt, ""},
        {"$$", {}, Failure::Kind::NotAnswered, ""},
        {"gen_cert=sign$color=red$alg_info=1024",
         {0, -1, -1, 0, -1, -1},
         Failure::Kind::Malformed,
         ""},
        {"alg_info=1024$gen_cert=none",
         {-1, -1, -1, 1024, -1, -1},
         Failure::Kind::Malformed,
         "gen_cert"},
        // Without "=", an item is its own value.
        {"km_key_gen", {}, Failure::Kind::Malformed, "km_key_gen"},
        {"alg_info=", {}, Failure::Kind::Malformed, "alg_info"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        // Starts from the defaults in every row. With "gen_cert=sign$color=red$alg_info=1024"
        // reading stops at color, so genCert becomes 0 and algInfo keeps its 0.
        ToolkitEnvironment read;
        const auto failure = readEnvironment(each.text, read);
        EXPECT_EQ(failure.has_value(), each.failure.has_value());
        // Looks inside only when both are present; the line above has already reported a mismatch.
        if (failure && each.failure) {
            EXPECT_EQ(failure->kind, *each.failure);
            EXPECT_EQ(failure->detail, each.detail);
        }
        // As a vector the six values compare in one step, and a failure prints them all.
        const auto fields = [](const ToolkitEnvironment& e) {
            return std::vector<int>{e.genCert, e.certType, e.algName,
                                    e.algInfo, e.kmKeyGen, e.kmKeyBackup};
        };
        EXPECT_EQ(fields(read), fields(each.expected));
    }
}

}  // namespace
