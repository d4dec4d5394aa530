// The module's ciphers and digests against OpenSSL's, and the time that loading it takes.
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/report.h"
#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/records.h"

namespace {

// A whole number of blocks, 16,384 of them, so that padding adds a full block: 262,144 bytes
// encrypt to 262,160.
constexpr uint32_t kMessageSize = 256 * 1024;
// Also the length of the key and of the IV in compareCipher().
constexpr uint32_t kBlockSize = 16;

using Dispatcher = ReturnCode(_KOctetString*, const _KOctetString*, const _KOctetString*,
                              AlgorithmID, uint32_t, const CipherIV*);
using Hash = ReturnCode(_KOctetString*, const _KOctetString*, AlgorithmID);

// The name both finds OpenSSL's cipher and labels the figure. The targets are the least ratio of
// our speed to OpenSSL's: 2.0 asks for twice its speed.
struct Cipher {
    std::string name;
    AlgorithmID id;
    double encryptionTarget;
    double decryptionTarget;
};

void check(bool succeeded) {
    if (!succeeded) {
        throw std::runtime_error("a measured call failed");
    }
}

void* loadModule() {
    const auto start = std::chrono::steady_clock::now();
    // RTLD_NOW resolves the module's symbols within the timed span. The load is timed once, since
    // a second dlopen() in this process would find the module already there.
    void* module = dlopen(MODULE_FILE, RTLD_NOW);
    const std::chrono::duration<double, std::milli> taken =
        std::chrono::steady_clock::now() - start;
    check(module != nullptr);
    bench::report("Module load with self-tests", taken.count(), "ms", bench::atMost(10));
    return module;
}

// `Function` is a function type, such as Hash, and must match the symbol's real signature, as
// dlsym() gives only an address.
template <typename Function>
Function* find(void* module, const char* name) {
    void* address = dlsym(module, name);
    check(address != nullptr);
    return reinterpret_cast<Function*>(address);
}

// Takes turns, so that a busy spell of the machine does not fall on one side alone.
void compare(const std::string& figure, const std::function<void()>& ours,
             const std::function<void()>& theirs, double target) {
    double ourSeconds = std::numeric_limits<double>::max();
    double theirSeconds = ourSeconds;
    for (int turn = 0; turn < 10; ++turn) {
        ourSeconds = std::min(ourSeconds, bench::secondsPerCall(ours, 1));
        theirSeconds = std::min(theirSeconds, bench::secondsPerCall(theirs, 1));
    }
    // Millions of bytes: 0.262144 for a message, so a call of 1 ms makes 262.144 MB/s. Speeds go
    // to the report, not times, so the target is a lower bound.
    constexpr double kMegabytes = kMessageSize / 1e6;
    bench::report(figure, kMegabytes / ourSeconds, "OpenSSL", kMegabytes / theirSeconds, "MB/s",
                  bench::atLeast(target));
}

// Each call sets up its key and pads, on both sides.
void compareCipher(void* module, const Cipher& cipher) {
    const std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> peer(
        EVP_CIPHER_fetch(nullptr, cipher.name.c_str(), nullptr), EVP_CIPHER_free);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    uint8_t keyBytes[kBlockSize] = {1, 2, 3};
    const _KOctetString key = {kBlockSize, keyBytes};
    const CipherIV iv = {keyBytes, kBlockSize, nullptr};
    // Room for OpenSSL's decryption, which may ask for a block more than its input: 262,160 + 16
    // bytes, just this size.
    std::vector<uint8_t> plain(kMessageSize + 2 * kBlockSize);
    std::vector<uint8_t> encrypted(plain.size());
    _KOctetString plainRecord = {kMessageSize, plain.data()};
    _KOctetString encryptedRecord = {0, encrypted.data()};

    // Encryption has to come first: it leaves the ciphertext in `encrypted`, and the module's call
    // sets the length in encryptedRecord, 0 until then, that both sides read when decrypting.
    for (const bool encrypt : {true, false}) {
        auto* const dispatch = find<Dispatcher>(module, encrypt ? "SymmEncBlock" : "SymmDecBlock");
        const uint32_t operation = (encrypt ? CRYPT_OP_ENCRYPT : CRYPT_OP_DECRYPT) | CRYPT_MODE_CBC;
        const _KOctetString& in = encrypt ? plainRecord : encryptedRecord;
        _KOctetString& out = encrypt ? encryptedRecord : plainRecord;
        const auto ours = [&] {
            check(dispatch(&out, &in, &key, cipher.id, operation, &iv) == CRYPT_OK);
        };
        const auto theirs = [&] {
            int written = 0;
            check(EVP_CipherInit(context.get(), peer.get(), key.data, iv.data, encrypt) == 1);
            check(EVP_CipherUpdate(context.get(), out.data, &written, in.data,
                                   static_cast<int>(in.length)) == 1);
            // `out.data + written` is worked out before the call overwrites `written`, so whatever
            // is left lands right behind the output of EVP_CipherUpdate().
            check(EVP_CipherFinal_ex(context.get(), out.data + written, &written) == 1);
        };
        compare(cipher.name + (encrypt ? " encryption" : " decryption"), ours, theirs,
                encrypt ? cipher.encryptionTarget : cipher.decryptionTarget);
    }
}

// One digest of ours against one of OpenSSL's, over the same message.
void compareDigest(void* module, const std::string& figure, AlgorithmID ours, const EVP_MD* theirs,
                   double target) {
    // Looked up once here, so that dlsym() is not part of the timed calls.
    auto* const hash = find<Hash>(module, "hash");
    std::vector<uint8_t> message(kMessageSize);
    uint8_t digest[EVP_MAX_MD_SIZE];
    const _KOctetString in = {kMessageSize, message.data()};
    _KOctetString out = {0, digest};
    compare(
        figure, [&] { check(hash(&out, &in, ours) == CRYPT_OK); },
        [&] { check(EVP_Digest(in.data, in.length, digest, nullptr, theirs, nullptr) == 1); },
        target);
}

}  // namespace

int main() {
    void* module = loadModule();
    // The module has to have passed its self-tests before its ciphers and digests are measured.
    check(find<uint32_t()>(module, "GetPowerUpSelfTestStatus")() == SELFTEST_PASSED);
    find<ReturnCode()>(module, "SetModuleOperateMode_NonAPPROVED")();
    // The 1 keeps OpenSSL's default provider available beside the legacy one, which has SEED; the
    // other ciphers and the digests come from the default.
    check(OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr);

    compareCipher(module, {"SEED-CBC", CRYPT_CIPHER_SEED, 1.0, 2.0});
    compareCipher(module, {"ARIA-128-CBC", CRYPT_CIPHER_ARIA, 1.0, 2.0});
    compareCipher(module, {"AES-128-CBC", CRYPT_CIPHER_AES, 0.9, 0.9});
    compareDigest(module, "SHA-256", CRYPT_HASH_SHA256, EVP_sha256(), 0.9);
    // The two digests do the same work on a block, so OpenSSL's SHA-1 is the measure of ours.
    compareDigest(module, "HAS-160 (against SHA-1)", CRYPT_HASH_HAS160, EVP_sha1(), 0.9);
}
