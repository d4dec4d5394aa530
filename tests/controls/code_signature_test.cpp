/*
 * Checks which code the installer's signature check gives for programs that are signed, damaged,
 * re-laid or signed by the wrong party. The tests sign a small program, find its certificate table
 * through the PE headers, and change single fields or bytes of the image in memory. Each image
 * then goes to verifyImage with root.pem as the trusted root, where 0 means accepted.
 */
#include "controls/installer/code_signature.h"

#include <gmock/gmock.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstring>

#include "platform/code_page.h"
#include "tests/controls/signed_program.h"

namespace controls {
namespace {

int codeFor(const std::string& image) {
    return static_cast<int>(verifyImage(platform::asBytes(image), "root.pem").code);
}

uint32_t numberAt(const std::string& image, size_t offset) {
    uint32_t number = 0;
    // Copied bytewise because the offset need not be aligned. The caller must keep offset + 4
    // within the image.
    std::memcpy(&number, &image[offset], sizeof number);
    return number;
}

std::string flipped(std::string image, size_t offset) {
    // Inverting one bit guarantees a different byte, whatever was there.
    image.at(offset) ^= 0x40;
    return image;
}

/// With `extra` at the end of its certificate table.
std::string padded(std::string image, size_t tableSizeField, const std::string& extra) {
    // Only the table size in the header grows, not the length inside the table's entry. The extra
    // bytes go to the end of the file, so the table must be the last thing in it.
    const auto size = static_cast<uint32_t>(numberAt(image, tableSizeField) + extra.size());
    std::memcpy(&image[tableSizeField], &size, sizeof size);
    return image + extra;
}

/// With the digest algorithm that the SignedData names first replaced by an unknown one.
std::string withUnknownDigest(std::string image, size_t table) {
    const std::string sha1 = "\x06\x05\x2b\x0e\x03\x02\x1a";
    // Changing just the last byte of the identifier keeps its length, so the surrounding DER still
    // parses. The search starts at the table to pass over equal bytes in the program.
    image.at(image.find(sha1, table) + sha1.size() - 1) = 0x2a;
    return image;
}

/// With SHA-256 named beside SHA-1 among the SignedData's digest algorithms.
std::string withSecondDigest(const std::string& image, size_t tableField) {
    const uint32_t table = numberAt(image, tableField);
    const auto* next = reinterpret_cast<const uint8_t*>(&image[table + 8]);
    PKCS7* message = d2i_PKCS7(nullptr, &next, numberAt(image, tableField + 4) - 8);
    X509_ALGOR* sha256 = X509_ALGOR_new();
    X509_ALGOR_set0(sha256, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    // The message owns the algorithm from here on, and PKCS7_free releases both.
    sk_X509_ALGOR_push(message->d.sign->md_algs, sha256);
    unsigned char* der = nullptr;
    const int size = i2d_PKCS7(message, &der);
    std::string entry = std::string(8, '\0') + std::string(reinterpret_cast<char*>(der), size);
    OPENSSL_free(der);
    PKCS7_free(message);

    // Rounds up to a multiple of 8, so 1001 bytes become 1008. The entry's header and the
    // directory's size field both get this padded length and therefore agree.
    entry.resize((entry.size() + 7) / 8 * 8);
    const uint32_t header[] = {static_cast<uint32_t>(entry.size()), 0x00020200};
    std::memcpy(entry.data(), header, sizeof header);
    std::string changed = image.substr(0, table) + entry;
    std::memcpy(&changed[tableField + 4], header, 4);
    return changed;
}

TEST(CodeSignature, EachKindOfFileGetsItsCode) {
    test::prepareProgram();
    test::makeRoot("stranger");
    test::preparePe32PlusProgram();
    const auto pe32Plus = test::signedProgram("root", "codeSigning", "sha1", "plain64.exe");
    // Signed as it should be; only its layout is one that the check does not take.
    test::shell("osslsigncode verify -CAfile root.pem -in signed.exe");
    const auto good = test::signedProgram();
    // Offset 60 holds the position of the PE header; 24 skips its 4-byte signature and the 20-byte
    // file header. In a PE32 optional header the checksum is at 64 and the certificate table's
    // offset and size are at 128 and 132. PE32+ places the table entry elsewhere, so these numbers
    // fit only the 32-bit program.
    const size_t optionalHeader = numberAt(good, 60) + 24;
    const size_t table = numberAt(good, optionalHeader + 128);

    // Byte 131 is the top byte of the little-endian table offset, so flipping it moves the table
    // about 1 GiB past the file. Bytes after the signature pass only as zeros counted in the table
    // size: "more" is not counted and "PAYLOAD!" is not zero, and both give 704.
    const std::tuple<const char*, std::string, int> rows[] = {
        {"signed", good, 0},
        {"other checksum", flipped(good, optionalHeader + 64), 0},
        {"text", std::string(200, 'x'), 601},
        {"unsigned", test::readText("plain.exe"), 602},
        {"table outside the file", flipped(good, optionalHeader + 131), 602},
        {"no SignedData", flipped(good, table + 8), 700},
        {"changed signature", flipped(good, good.size() - 20), 700},
        {"unknown digest", withUnknownDigest(good, table), 700},
        {"two digests", withSecondDigest(good, optionalHeader + 128), 700},
        {"changed code", flipped(good, good.find("PAYLOAD")), 704},
        {"appended to", good + "more", 704},
        {"padded table", padded(good, optionalHeader + 132, std::string(8, '\0')), 0},
        // Behind the signature, where no digest reaches, but where the program may read.
        {"stuffed table", padded(good, optionalHeader + 132, "PAYLOAD!"), 704},
        {"SHA-256", test::signedProgram("root", "codeSigning", "sha256"), 704},
        {"PE32+", pe32Plus, 704},
        {"foreign signer", test::signedProgram("stranger"), 705},
        {"web server as signer", test::signedProgram("root", "serverAuth"), 705},
    };
    for (const auto& [what, image, code] : rows) {
        EXPECT_EQ(codeFor(image), code) << what;
    }
}

TEST(CodeSignature, NoChangedOrMissingByteOfTheProgramPasses) {
    test::prepareProgram();
    const auto good = test::signedProgram();
    const size_t optionalHeader = numberAt(good, 60) + 24;
    const size_t table = numberAt(good, optionalHeader + 128);

    // Tries each byte of the first 512, where the headers begin, and then every 61st to keep the
    // run short.
    for (size_t offset = 0; offset < table; offset += offset < 512 ? 1 : 61) {
        // The subtraction is unsigned: an offset before the checksum wraps to a huge value, so
        // exactly the four checksum bytes are left out.
        if (offset - (optionalHeader + 64) >= 4) {
            EXPECT_NE(codeFor(flipped(good, offset)), 0) << offset;
        }
        EXPECT_NE(codeFor(good.substr(0, offset)), 0) << offset;
    }
}

TEST(CodeSignature, MissingFileIsExplained) {
    const auto result = VerifyCodeSign("absent.exe");
    EXPECT_EQ(static_cast<int>(result.code), 600);
    EXPECT_EQ(platform::toUtf8(result.errorText),
              "[Codesign 서명 데이터 분리 실패]\n코드사인 모듈을 OPEN 할 수 없습니다.");
}

}  // namespace
}  // namespace controls
