/*
 * Checks the hash functions and HMAC against published vectors, against the rhash and openssl
 * commands, and against themselves when a message arrives in pieces. One table ties each
 * algorithm's name and identifier to its own functions, so a test can loop over them all, while
 * two helpers go through the calls that choose the algorithm by identifier. Hashing in pieces runs
 * initialize, process and finalize in that order over one context.
 */
#include "tests/cryptomodule/records.h"
#include "tests/cryptomodule/vectors.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

#include <sstream>

namespace test {
namespace {

using Digests = NonApprovedTest;

// The function types are taken from the MD5 functions, so an algorithm whose functions have
// another signature does not fit the table and fails to compile.
struct Algorithm {
    // Doubles as the command-line option for rhash and openssl, so it must be spelled their way.
    const char* name;
    AlgorithmID id;
    size_t size;
    decltype(&hash_MD5) oneShot;
    decltype(&initialize_MD5) initialize;
    decltype(&process_MD5) process;
    decltype(&finalize_MD5) finalize;
};

// HmacHashesOnlyKeysLongerThanABlock picks SHA-256 and SHA-384 by position, so a new row belongs
// at the end.
const Algorithm kAlgorithms[] = {
    {"md5", 0x1F0, 16, hash_MD5, initialize_MD5, process_MD5, finalize_MD5},
    {"sha1", 0x2F0, 20, hash_SHA1, initialize_SHA1, process_SHA1, finalize_SHA1},
    {"has160", 0x3F0, 20, hash_HAS160, initialize_HAS160, process_HAS160, finalize_HAS160},
    {"sha256", 0x4F0, 32, hash_SHA256, initialize_SHA256, process_SHA256, finalize_SHA256},
    {"sha384", 0x5F0, 48, hash_SHA384, initialize_SHA384, process_SHA384, finalize_SHA384},
    {"sha512", 0x6F0, 64, hash_SHA512, initialize_SHA512, process_SHA512, finalize_SHA512},
};

// 64 bytes hold the longest digest, SHA-512. A shorter one compares equal to its vector because
// bytes() goes by the length that hash leaves in the output.
Bytes digestOf(AlgorithmID id, const Bytes& message) {
    Output out(64);
    EXPECT_EQ(hash(out, Input(message), id), CRYPT_OK);
    return out.bytes();
}

// Takes the key before the message, the reverse of HMAC itself.
Bytes macOf(AlgorithmID id, const Bytes& key, const Bytes& message) {
    Output out(64);
    EXPECT_EQ(HMAC(out, Input(message), Input(key), id), CRYPT_OK);
    return out.bytes();
}

TEST_F(Digests, MatchPublishedVectors) {
    const std::pair<AlgorithmID, const char*> files[] = {
        {CRYPT_HASH_MD5, "hashes/MD5/rfc-1321.txt"},
        {CRYPT_HASH_SHA1, "hashes/SHA1/SHA1ShortMsg.rsp"},
        {CRYPT_HASH_SHA256, "hashes/SHA2/SHA256ShortMsg.rsp"},
        {CRYPT_HASH_SHA256, "hashes/SHA2/SHA256LongMsg.rsp"},
        {CRYPT_HASH_SHA384, "hashes/SHA2/SHA384ShortMsg.rsp"},
        {CRYPT_HASH_SHA512, "hashes/SHA2/SHA512ShortMsg.rsp"},
    };
    for (const auto& [id, file] : files) {
        for (const NistCase& item : nistCases(file)) {
            Bytes message = item.bytes("Msg");
            // Len counts bits. The resize also empties the message when Len is 0, where such files
            // still give a placeholder byte in Msg.
            message.resize(std::stoul(item.fields.at("Len")) / 8);
            ASSERT_EQ(digestOf(id, message), item.bytes("MD")) << file << ' ' << message.size();
        }
    }
}

TEST_F(Digests, Has160MatchesItsStandard) {
    SKIP_WITHOUT_SHARED_DATA();
    // A row holds a repeat count, a piece in hex and the digest. A count of 3 with 6162 hashes
    // "ababab", and "-" stands for an empty piece.
    for (const auto& row : tableRows("korean-ciphers/has-160.txt")) {
        const Bytes piece = row[1] == "-" ? Bytes() : hex(row[1]);
        Bytes message;
        for (size_t left = std::stoul(row[0]); left != 0; --left) {
            message.insert(message.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(digestOf(CRYPT_HASH_HAS160, message), hex(row[2]));
    }
}

TEST_F(Digests, MatchRhashAtEveryLengthAroundTheBlockBoundaries) {
    // Lengths 0 to 259 pass four blocks of 64 bytes and two of 128, the block size of SHA-384 and
    // SHA-512.
    constexpr size_t kLengths = 260;
    std::string files;
    for (size_t length = 0; length < kLengths; ++length) {
        writeFile(std::to_string(length), noise(length));
        files += ' ' + std::to_string(length);
    }
    for (const Algorithm& algorithm : kAlgorithms) {
        // One run hashes all the files and prints a line for each in the order given, so the lines
        // pair up with the lengths.
        std::istringstream lines(shell(std::string("rhash --simple --") + algorithm.name + files));
        for (size_t length = 0; length < kLengths; ++length) {
            std::string digits;
            std::string file;
            lines >> digits >> file;
            Output out(algorithm.size);
            // Relies on noise giving the same bytes again for the same length, since the file was
            // written from an earlier call.
            ASSERT_EQ(algorithm.oneShot(out, Input(noise(length))), CRYPT_OK);
            ASSERT_EQ(out.bytes(), hex(digits)) << algorithm.name << ' ' << length;
        }
    }
}

TEST_F(Digests, PiecesOfAnySizeGiveTheDigestOfTheWholeAndLeaveNoState) {
    const Bytes message = noise(1000);
    for (const Algorithm& algorithm : kAlgorithms) {
        // The sizes sit around the 64-byte block and just under the 128-byte one, and 300 spans
        // several blocks. With 300, the last piece is 100 bytes.
        for (const size_t piece : {1, 63, 64, 65, 127, 300}) {
            HashContext context{};
            ASSERT_EQ(algorithm.initialize(&context), CRYPT_OK);
            for (size_t at = 0; at < message.size(); at += piece) {
                const auto length = static_cast<uint32_t>(std::min(piece, message.size() - at));
                ASSERT_EQ(algorithm.process(&context, &message[at], length), CRYPT_OK);
                // A null pointer is accepted with length 0 and refused with any other. Both calls
                // sit between real pieces, so the final digest also proves that neither disturbs
                // the context.
                ASSERT_EQ(algorithm.process(&context, nullptr, 0), CRYPT_OK);
                ASSERT_EQ(algorithm.process(&context, nullptr, 1), CRYPT_ERR_INVALID_PARAMETER);
            }
            Bytes digest(algorithm.size);
            ASSERT_EQ(algorithm.finalize(&context, digest.data()), CRYPT_OK);
            EXPECT_EQ(digest, digestOf(algorithm.id, message)) << algorithm.name << ' ' << piece;
            // Finalize must wipe the context: every word of it has to be zero afterwards.
            EXPECT_EQ(std::ranges::count(context.opaque, 0U), std::ssize(context.opaque));
        }
    }
}

TEST_F(Digests, FinalizeLeavesTheOutputLengthAlone) {
    HashContext context;
    Output out(20);
    // The wrong length is set on purpose. Finalize neither obeys nor updates it, so the digest is
    // read with first(20) and not with bytes().
    out->length = 7;
    ASSERT_EQ(initialize_Hash(CRYPT_HASH_HAS160, &context), CRYPT_OK);
    ASSERT_EQ(process_Hash(Input("abc"), CRYPT_HASH_HAS160, &context), CRYPT_OK);
    ASSERT_EQ(finalize_Hash(out, CRYPT_HASH_HAS160, &context), CRYPT_OK);
    EXPECT_EQ(out->length, 7U);
    EXPECT_EQ(out.first(20), hex("975e810488cf2a3d49838478124afce4b1c78804"));
}

TEST_F(Digests, MissingDataIsReportedBeforeAnUnknownIdentifier) {
    Output out(64);
    HashContext context;
    // The null pointer is what makes it missing; an empty message with length 0 hashes normally.
    const _KOctetString missing = {0, nullptr};
    // Both the data and the identifier are bad here, and 122 for the data wins. Code 120 appears
    // only once the data is present.
    EXPECT_EQ(hash(out, &missing, 0x7F0), 122);
    EXPECT_EQ(hash_SHA1(out, &missing), 122);
    EXPECT_EQ(HMAC(out, &missing, Input("key"), 0x7F0), 122);
    EXPECT_EQ(HMAC(out, Input("data"), &missing, 0x7F0), 122);
    EXPECT_EQ(hash(out, Input("data"), 0x7F0), 120);
    EXPECT_EQ(HMAC(out, Input("data"), Input("key"), 0x7F0), 120);
    // The whole identifier counts: 0x4F0 is SHA-256, but 0x4F1 is refused.
    EXPECT_EQ(initialize_Hash(0x4F1, &context), 120);
}

TEST_F(Digests, HmacMatchesTheRfcs) {
    const std::pair<AlgorithmID, const char*> files[] = {
        {CRYPT_HASH_MD5, "HMAC/rfc-2202-md5.txt"},
        {CRYPT_HASH_SHA1, "HMAC/rfc-2202-sha1.txt"},
        {CRYPT_HASH_SHA256, "HMAC/rfc-4231-sha256.txt"},
        {CRYPT_HASH_SHA384, "HMAC/rfc-4231-sha384.txt"},
        {CRYPT_HASH_SHA512, "HMAC/rfc-4231-sha512.txt"},
    };
    for (const auto& [id, file] : files) {
        for (const NistCase& item : nistCases(file)) {
            EXPECT_EQ(macOf(id, item.bytes("Key"), item.bytes("Msg")), item.bytes("MD")) << file;
        }
    }
}

TEST_F(Digests, HmacHashesOnlyKeysLongerThanABlock) {
    writeFile("message", noise(50));
    for (const Algorithm& algorithm : {kAlgorithms[3], kAlgorithms[4]}) {
        // The sizes straddle both block lengths. A 65-byte key is hashed first under SHA-256, but
        // only padded with zeros under SHA-384, whose block is 128 bytes.
        for (const size_t keySize : {64, 65, 128, 129}) {
            const Bytes key = noise(keySize);
            const std::string expected =
                openssl(std::string("dgst -binary -") + algorithm.name +
                        " -mac HMAC -macopt hexkey:" + platform::toHex(key) + " message");
            EXPECT_EQ(macOf(algorithm.id, key, noise(50)), platform::toBytes(expected)) << keySize;
        }
    }
}

TEST_F(Digests, HmacGivesWycheproofVerdicts) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const auto& [id, file] :
         {std::pair(CRYPT_HASH_SHA1, "hmac_sha1"), {CRYPT_HASH_SHA256, "hmac_sha256"}}) {
        for (const Json::Value& item : wycheproofCases(file)) {
            Bytes mac = macOf(id, hex(item["key"].asString()), hex(item["msg"].asString()));
            // The group gives the tag size in bits and expects the leading bytes, so 128 keeps the
            // first 16.
            mac.resize(item["group"]["tagSize"].asUInt() / 8);
            // Works both ways: a valid tag must match and an invalid one must differ.
            EXPECT_EQ(mac == hex(item["tag"].asString()), item["result"] == "valid")
                << file << ' ' << item["tcId"].asInt();
        }
    }
}

}  // namespace
}  // namespace test
