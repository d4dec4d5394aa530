// A first program on libZEVRA_CRYPT_DLL.so: digests, SEED and ARIA, and a KCDSA signature.
//
// Every function returns a ReturnCode, CRYPT_OK on success; ReturnMessage names the others. The
// records and the buffers that they point to are the caller's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cryptomodule/zevra_crypt.h"

namespace {

void check(ReturnCode code, const char* step) {
    if (code != CRYPT_OK) {
        std::printf("%s: %s (%u)\n", step, ReturnMessage(code), code);
        std::exit(1);
    }
}

void printHex(const char* label, const _KOctetString& bytes) {
    std::printf("%-18s ", label);
    for (uint32_t i = 0; i < bytes.length; ++i) {
        std::printf("%02x", bytes.data[i]);
    }
    std::printf("\n");
}

// A record over bytes that outlive it. The functions only read their inputs.
_KOctetString view(const void* bytes, size_t length) {
    return {static_cast<uint32_t>(length), static_cast<uint8_t*>(const_cast<void*>(bytes))};
}

_KOctetString view(const char* text) {
    return view(text, std::strlen(text));
}

void digests() {
    const _KOctetString message = view("abc");
    uint8_t buffer[32];
    _KOctetString digest = view(buffer, sizeof buffer);
    check(hash(&digest, &message, CRYPT_HASH_SHA256), "SHA-256");
    printHex("SHA-256(abc)", digest);
    digest.length = 20;
    check(hash(&digest, &message, CRYPT_HASH_HAS160), "HAS-160");
    printHex("HAS-160(abc)", digest);
}

// CBC with PKCS #5 padding. A null output buffer is allocated by the module and released with
// cryptFree.
void encryptAndDecrypt(const char* name, AlgorithmID cipher) {
    const uint8_t keyBytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    uint8_t ivBytes[16] = {0x0f, 0x0e, 0x0d, 0x0c, 0x0b, 0x0a, 0x09, 0x08,
                           0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00};
    const _KOctetString key = view(keyBytes, sizeof keyBytes);
    const CipherIV iv = {ivBytes, sizeof ivBytes, nullptr};
    const _KOctetString plain = view("Pay 100 won to the bearer.");

    _KOctetString encrypted = {0, nullptr};
    check(SymmEncBlock(&encrypted, &plain, &key, cipher, CRYPT_OP_ENCRYPT | CRYPT_MODE_CBC, &iv),
          name);
    char label[32];
    std::snprintf(label, sizeof label, "%s-CBC", name);
    printHex(label, encrypted);

    _KOctetString decrypted = {0, nullptr};
    check(
        SymmDecBlock(&decrypted, &encrypted, &key, cipher, CRYPT_OP_DECRYPT | CRYPT_MODE_CBC, &iv),
        name);
    const bool same = decrypted.length == plain.length &&
                      std::memcmp(decrypted.data, plain.data, plain.length) == 0;
    std::printf("%-18s %s\n", "  decrypted", same ? "same as the plain text" : "DIFFERENT");
    cryptFree(encrypted.data);
    cryptFree(decrypted.data);
}

// The verdict counts only when the call returns CRYPT_OK.
bool verifies(const _SigKCDSA& signature, const _KeyKCDSAPub& pub, const _KOctetString& message) {
    uint8_t verdict = 0;
    const ReturnCode code =
        PubVerify(&verdict, &signature, &pub, &message, CRYPT_SCHEME_KCDSA, CRYPT_HASH_SHA256);
    return code == CRYPT_OK && verdict == CRYPT_VERIFY_VALID;
}

// A KCDSA key over 2048-bit parameters, one signature with SHA-256, and two verifications.
void signAndVerify() {
    // Large records: a _KLongInteger holds 256 words.
    static _KeyKCDSAPub pub;
    static _KeyKCDSAPrv prv;
    static _SigKCDSA signature;
    check(PubKeyGenPair(&pub, &prv, 2048, CRYPT_SCHEME_KCDSA | CRYPT_OP_KEYGEN, 0, 1), "KCDSA key");
    const _KOctetString message = view("Pay 100 won to the bearer.");
    signature.keyIndex = 0;
    check(PubSign(&signature, &message, &prv, nullptr, CRYPT_SCHEME_KCDSA, 0, CRYPT_HASH_SHA256),
          "KCDSA sign");
    std::printf("%-18s r of %u bytes, s of %u bits\n", "KCDSA signature", signature.rLength,
                signature.s.length * 32);

    const _KOctetString forged = view("Pay 900 won to the bearer.");
    std::printf("%-18s %s\n", "  verify", verifies(signature, pub, message) ? "valid" : "invalid");
    std::printf("%-18s %s\n", "  verify forgery",
                verifies(signature, pub, forged) ? "valid" : "invalid");
    zeroize(reinterpret_cast<uint8_t*>(&prv), sizeof prv);
}

}  // namespace

int main() {
    // Loading the library ran the self-tests and left the approved mode on.
    std::printf("%-18s %s\n", "module", GetModuleVersion());
    std::printf("%-18s %s, %s mode\n", "self-tests",
                GetPowerUpSelfTestStatus() == SELFTEST_PASSED ? "passed" : "FAILED",
                GetModuleOperateMode() == CRYPT_APPROVED ? "approved" : "non-approved");
    digests();
    encryptAndDecrypt("SEED", CRYPT_CIPHER_SEED);
    encryptAndDecrypt("ARIA", CRYPT_CIPHER_ARIA);
    signAndVerify();
}
