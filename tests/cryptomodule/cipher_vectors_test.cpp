// The ciphers and modes against published vectors and OpenSSL.
#include "tests/cryptomodule/cipher_calls.h"
#include "tests/cryptomodule/vectors.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {
namespace {

using CipherVectors = NonApprovedTest;

// Leaves the plaintext in a file named plain in the working directory and returns the raw bytes
// that the openssl command prints. The cipher name is pasted into the command line, so it may
// carry further options, such as " -nopad" after the name. An empty vector drops the -iv option
// altogether, which is how ECB rows call it.
Bytes opensslEncrypt(const std::string& cipher, const Bytes& key, const Bytes& vector,
                     const Bytes& plaintext) {
    writeFile("plain", plaintext);
    const std::string iv = vector.empty() ? "" : " -iv " + platform::toHex(vector);
    return platform::toBytes(
        openssl("enc -in plain -" + cipher + " -K " + platform::toHex(key) + iv));
}

// Checks both directions, so an error that encryption and decryption share is still caught by the
// fixed ciphertext. The mode is ORed with the direction flag and must therefore hold mode bits
// only.
void expectBothWays(Keying keying, BlockFunction function, uint32_t mode, const Bytes& plaintext,
                    const Bytes& ciphertext) {
    EXPECT_EQ(keying.raw(function, plaintext, kEncrypt | mode), ciphertext);
    EXPECT_EQ(keying.raw(function, ciphertext, kDecrypt | mode), plaintext);
}

// Cases with KEY1 to KEY3 become one key of three parts in that order. A case with KEYs names one
// value for all three parts. Encrypt-decrypt-encrypt with equal keys collapses to a single DES, so
// such a case can run through DES with the value as it stands.
Bytes keyOf(const NistCase& item) {
    if (item.has("KEY1")) {
        return join(join(item.bytes("KEY1"), item.bytes("KEY2")), item.bytes("KEY3"));
    }
    return item.bytes(item.has("KEYs") ? "KEYs" : "KEY");
}

TEST_F(CipherVectors, BlockCiphersMatchPublishedVectors) {
    const std::tuple<BlockFunction, uint32_t, const char*> files[] = {
        {AES, CRYPT_MODE_ECB, "AES/ECB/ECBVarKey192.rsp"},
        {AES, CRYPT_MODE_CBC, "AES/CBC/CBCMMT128.rsp"},
        {AES, CRYPT_MODE_OFB, "AES/OFB/OFBMMT192.rsp"},
        {AES, CRYPT_MODE_CFB, "AES/CFB/CFB128MMT256.rsp"},
        {DES, CRYPT_MODE_ECB, "3DES/ECB/TECBvarkey.rsp"},
        {DES, CRYPT_MODE_ECB, "3DES/ECB/TECBsubtab.rsp"},
        {TDES, CRYPT_MODE_CBC, "3DES/CBC/TCBCMMT3.rsp"},
        {TDES, CRYPT_MODE_OFB, "3DES/OFB/TOFBMMT3.rsp"},
        {TDES, CRYPT_MODE_CFB, "3DES/CFB/TCFB64MMT2.rsp"},
        {SEED, CRYPT_MODE_ECB, "SEED/rfc-4269.txt"},
        {SEED, CRYPT_MODE_CBC, "SEED/rfc-4196.txt"},
        {SEED, CRYPT_MODE_OFB, "SEED/seed-ofb.txt"},
        {SEED, CRYPT_MODE_CFB, "SEED/seed-cfb.txt"},
        {BLOWFISH, CRYPT_MODE_ECB, "Blowfish/bf-ecb.txt"},
        {BLOWFISH, CRYPT_MODE_CBC, "Blowfish/bf-cbc.txt"},
        {BLOWFISH, CRYPT_MODE_OFB, "Blowfish/bf-ofb.txt"},
        {BLOWFISH, CRYPT_MODE_CFB, "Blowfish/bf-cfb.txt"},
    };
    for (const auto& [function, mode, file] : files) {
        SCOPED_TRACE(file);
        for (const NistCase& item : nistCases(std::string("ciphers/") + file)) {
            // ECB cases have no IV field and go on with an empty vector.
            Bytes vector = item.has("IV") ? item.bytes("IV") : Bytes();
            // Blowfish has blocks of 8 bytes, so its vector is stretched to 16 with filler. The
            // published results must still come out, which shows that the filler does not reach
            // the cipher. In ECB the whole vector is filler.
            if (function == BLOWFISH) {
                vector.resize(16, 0x55);
            }
            expectBothWays({keyOf(item), vector}, function, mode, item.bytes("PLAINTEXT"),
                           item.bytes("CIPHERTEXT"));
        }
    }
}

TEST_F(CipherVectors, SeedAndAriaMatchTheValidationVectors) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const std::string name : {"seed-128", "aria-128", "aria-192", "aria-256"}) {
        SCOPED_TRACE(name);
        // The columns are key, plaintext and ciphertext. The ARIA variants need no flag of their
        // own, because the length of the key in the row sets them apart.
        for (const auto& row : tableRows("korean-ciphers/" + name + "-ecb.txt")) {
            expectBothWays({hex(row[0])}, name == "seed-128" ? SEED : ARIA, CRYPT_MODE_ECB,
                           hex(row[1]), hex(row[2]));
        }
    }
}

TEST_F(CipherVectors, DispatchersAgreeWithOpenSslAndWorkInPlace) {
    const struct {
        // The name that OpenSSL knows the cipher by. It must describe the same cipher, key size
        // and mode as the rest of the row.
        const char* name;
        AlgorithmID cipher;
        uint32_t mode;
        size_t keySize;
        size_t blockSize;
    } rows[] = {
        {"seed-ecb", CRYPT_CIPHER_SEED, CRYPT_MODE_ECB, 16, 16},
        {"seed-cbc", CRYPT_CIPHER_SEED, CRYPT_MODE_CBC, 16, 16},
        {"seed-cfb", CRYPT_CIPHER_SEED, CRYPT_MODE_CFB, 16, 16},
        {"aria-128-cbc", CRYPT_CIPHER_ARIA, CRYPT_MODE_CBC, 16, 16},
        {"aria-192-ecb", CRYPT_CIPHER_ARIA, CRYPT_MODE_ECB, 24, 16},
        {"aria-192-ofb", CRYPT_CIPHER_ARIA, CRYPT_MODE_OFB, 24, 16},
        {"aria-256-cfb", CRYPT_CIPHER_ARIA, CRYPT_MODE_CFB, 32, 16},
        {"aria-256-ctr", CRYPT_CIPHER_ARIA, CRYPT_MODE_CTR, 32, 16},
        {"aes-128-ctr", CRYPT_CIPHER_AES, CRYPT_MODE_CTR, 16, 16},
        {"aes-192-ecb", CRYPT_CIPHER_AES, CRYPT_MODE_ECB, 24, 16},
        {"aes-256-cbc", CRYPT_CIPHER_AES, CRYPT_MODE_CBC, 32, 16},
        {"des-cbc", CRYPT_CIPHER_DES, CRYPT_MODE_CBC, 8, 8},
        {"des-ede3-cbc", CRYPT_CIPHER_TDES, CRYPT_MODE_CBC, 24, 8},
    };
    for (const auto& row : rows) {
        // The sizes are less than a block, whole blocks for both block sizes, and many blocks with
        // a remainder of 5.
        for (const size_t size : {1, 32, 1205}) {
            // The inner parentheses matter: row.name + ' ' alone would be pointer arithmetic on
            // the character array.
            SCOPED_TRACE(row.name + (' ' + std::to_string(size)));
            const Keying keying = {noise(row.keySize),
                                   noise(row.mode == CRYPT_MODE_ECB ? 0 : row.blockSize, 1)};
            const Bytes plaintext = noise(size);
            // The module pads in the stream modes too, where OpenSSL does not.
            const size_t padding = row.blockSize - size % row.blockSize;
            // The padding is put on by hand and OpenSSL is told to add none, so one expected value
            // serves block and stream modes. Each added byte holds the count: size 1 with 16-byte
            // blocks gets 15 bytes of 15, and size 32 gets a full block of 16 bytes of 16.
            const Bytes expected =
                opensslEncrypt(row.name + std::string(" -nopad"), keying.key, keying.vector,
                               join(plaintext, Bytes(padding, static_cast<uint8_t>(padding))));
            // Each call works on its own copy, so nothing that one call does to its key or vector
            // can carry into the next.
            EXPECT_EQ(Keying(keying).padded(row.cipher, plaintext, kEncrypt | row.mode), expected);
            EXPECT_EQ(Keying(keying).padded(row.cipher, expected, kDecrypt | row.mode), plaintext);

            Keying again = keying;
            const CipherIV iv = again.iv();
            // The same buffer is input and output. Its length must also shrink, for example from
            // 1216 bytes of ciphertext to 1205 of plaintext with 16-byte blocks.
            Input buffer(expected);
            EXPECT_EQ(SymmDecBlock(buffer, buffer, Input(again.key), row.cipher,
                                   kDecrypt | row.mode, &iv),
                      CRYPT_OK);
            EXPECT_EQ(buffer.bytes(), plaintext);
        }
    }
}

TEST_F(CipherVectors, CbcGivesWycheproofVerdicts) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const auto& [cipher, file] :
         {std::pair(CRYPT_CIPHER_AES, "aes_cbc_pkcs5"), {CRYPT_CIPHER_ARIA, "aria_cbc_pkcs5"}}) {
        for (const Json::Value& item : wycheproofCases(file)) {
            SCOPED_TRACE(file + (' ' + item["tcId"].asString()));
            Keying keying = {hex(item["key"].asString()), hex(item["iv"].asString())};
            const Bytes ciphertext = hex(item["ct"].asString());
            Output out;
            const ReturnCode code =
                keying.dispatch(cipher, out, ciphertext, kDecrypt | CRYPT_MODE_CBC);
            if (item["result"] == "valid") {
                EXPECT_EQ(code, CRYPT_OK);
                EXPECT_EQ(out.bytes(), hex(item["msg"].asString()));
            } else {
                // A bad case only has to be refused; which error code comes back is left open.
                EXPECT_NE(code, CRYPT_OK);
            }
        }
    }
}

// No peer has SEED with short segments, so this follows SP 800-38A bit by bit over SEED in ECB.
TEST_F(CipherVectors, SeedFeedbackWithShortSegmentsFollowsTheStandard) {
    Keying keying = {noise(16), noise(16, 1)};
    // 37 bytes are 296 bits, which end partway through a segment of 16, 32 or 64 bits. The last
    // segment then uses just the leading bits of its keystream.
    const Bytes plaintext = noise(37);
    // Bits count from the most significant end: bit 0 is the 0x80 of the first byte, and bit 9 is
    // the 0x40 of the second.
    const auto bitOf = [](const Bytes& bytes, size_t i) {
        return (bytes[i / 8] >> (7 - i % 8)) & 1;
    };
    // Each pair is a mode number and its segment length in bits.
    for (const auto& [mode, segment] : {std::pair(5U, 1U), {6, 8}, {7, 16}, {8, 32}, {9, 64}}) {
        // Holds the vector followed by the ciphertext found so far. The tail must start as zeros,
        // because the bits are ORed in.
        Bytes stream = join(keying.vector, Bytes(plaintext.size()));
        for (size_t bit = 0; bit < 8 * plaintext.size(); ++bit) {
            // The shift register is the 128 bits of the stream that start at the segment's first
            // bit. With 8-bit segments, bit 19 belongs to the segment at 16, so the window is
            // stream bits 16 to 143: the last 112 bits of the vector and the first 16 of
            // ciphertext. It ends just before the current segment, so it stays the same for all
            // bits of that segment.
            Bytes window(16);
            for (size_t i = 0; i < 128; ++i) {
                window[i / 8] |= bitOf(stream, bit - bit % segment + i) << (7 - i % 8);
            }
            const Bytes keystream = keying.raw(SEED, window, kEncrypt | CRYPT_MODE_ECB);
            // For bit 19 in the same example this takes keystream bit 3 and writes stream bit 147,
            // past the 128 bits of the vector.
            stream[16 + bit / 8] |= (bitOf(plaintext, bit) ^ bitOf(keystream, bit % segment))
                                    << (7 - bit % 8);
        }
        SCOPED_TRACE(segment);
        expectBothWays(keying, SEED, mode, plaintext, slice(stream, 16, plaintext.size()));
    }
}

TEST_F(CipherVectors, Rc4MatchesRfc6229) {
    for (const char* file : {"ciphers/ARC4/rfc-6229-40.txt", "ciphers/ARC4/rfc-6229-256.txt"}) {
        for (const NistCase& item : nistCases(file)) {
            const size_t offset = std::stoul(item.fields.at("OFFSET"));
            // Encrypting zeros exposes the keystream itself. The RFC lists 16 bytes of it at each
            // offset, so an offset of 240 needs 256 zeros.
            Input zeros(Bytes(offset + 16));
            Output allocated;
            ASSERT_EQ(
                SymmEncStream(allocated, zeros, Input(item.bytes("KEY")), CRYPT_CIPHER_ARCFOUR),
                CRYPT_OK);
            EXPECT_EQ(slice(allocated.bytes(), offset, 16), item.bytes("CIPHERTEXT"));
            // A second pass with the same key, in place, cancels the first. That works only if
            // each call starts the keystream afresh from the key.
            ASSERT_EQ(ARCFOUR(allocated, allocated, Input(item.bytes("KEY"))), CRYPT_OK);
            EXPECT_EQ(allocated.bytes(), zeros.bytes());
        }
    }
}

TEST_F(CipherVectors, Rc2AgreesWithOpenSsl) {
    // 1001 is no multiple of the 8-byte block, so the padding is compared too; OpenSSL runs here
    // with its own padding on.
    const Bytes plaintext = noise(1001);
    for (const auto& [name, size] :
         {std::pair("rc2-40-cbc", 5), {"rc2-64-cbc", 8}, {"rc2-cbc", 16}}) {
        const Bytes key = noise(size);
        Input iv(noise(8, 1));
        Output encrypted;
        Output decrypted;
        // The key length goes in bytes and the effective length in bits, here always 8 times the
        // bytes: 40, 64 and 128.
        ASSERT_EQ(SymmEncARCTWO(encrypted, Input(plaintext), key.data(), size, 8 * size, iv),
                  CRYPT_OK);
        EXPECT_EQ(encrypted.bytes(), opensslEncrypt(name, key, iv.bytes(), plaintext)) << name;
        ASSERT_EQ(SymmDecARCTWO(decrypted, encrypted, key.data(), size, 8 * size, iv), CRYPT_OK);
        EXPECT_EQ(decrypted.bytes(), plaintext) << name;
    }
}

TEST_F(CipherVectors, Rc2TakesEffectiveBitsAsRfc2268Does) {
    // One zero block under a zero vector makes CBC the same as the bare block cipher, so ECB
    // vectors apply.
    const auto encryptZeros = [](const Bytes& key, int32_t bits) {
        Output out(8);
        EXPECT_EQ(ARCTWO_CBC(out, key.data(), static_cast<int32_t>(key.size()), bits,
                             Input(Bytes(8)), Input(Bytes(8)), 1),
                  CRYPT_OK);
        return out.bytes();
    };
    // The effective bits are independent of the key's length: 8 bytes cut to 63 bits here, and a
    // single byte with 64 below.
    EXPECT_EQ(encryptZeros(Bytes(8), 63), hex("ebb773f993278eff"));
    EXPECT_EQ(encryptZeros(hex("88"), 64), hex("61a8a244adacccf0"));
    const Bytes longKey = noise(200);
    // A bit count outside 1 to 1024 acts as 1024, and key bytes beyond the first 128 are ignored.
    for (const int32_t bits : {-1, 0, 1025}) {
        EXPECT_EQ(encryptZeros(longKey, bits), encryptZeros(slice(longKey, 0, 128), 1024));
    }
}

}  // namespace
}  // namespace test
