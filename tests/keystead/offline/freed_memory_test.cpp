// What the kit hands to OpenSSL that is secret or personal is wiped before OpenSSL frees it. This
// program puts its own allocator under OpenSSL, which looks for the secret in every block that is
// freed.
#include <gmock/gmock.h>

#include <openssl/crypto.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "keystead/kit/certificate.h"
#include "keystead/kit/cmp/bodies.h"
#include "keystead/kit/identity.h"
#include "platform/bytes.h"

namespace {

// Each block carries its size in front of it, so that a block can be searched when it is freed or
// moved.
constexpr size_t kHeader = 16;
// A view only, so the characters it points at must outlive the watch; the tests use string
// literals. While it is empty, freed blocks are not searched.
std::string_view secret;
// Counts blocks, not occurrences: a block that holds the secret twice adds one.
std::atomic<int> blocksWithTheSecret{0};

// The block must come from allocate, since the size is read from the kHeader bytes in front of it.
void lookIn(void* block) {
    auto* start = static_cast<char*>(block) - kHeader;
    size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    const std::string_view contents(start + kHeader, size);
    // An empty text is found in every string, so without the first check each free outside a watch
    // would count.
    if (!secret.empty() && contents.find(secret) != std::string_view::npos) {
        ++blocksWithTheSecret;
    }
}

// A request for 100 bytes takes 116 from malloc: the size goes at the start and OpenSSL gets the
// address 16 bytes in.
void* allocate(size_t size, const char*, int) {
    auto* start = static_cast<char*>(std::malloc(size + kHeader));
    if (!start) {
        return nullptr;
    }
    std::memcpy(start, &size, sizeof size);
    return start + kHeader;
}

void release(void* block, const char*, int) {
    if (block) {
        lookIn(block);
        // malloc returned the address of the header, so that is the one free must get.
        std::free(static_cast<char*>(block) - kHeader);
    }
}

// Always moves the block and never calls std::realloc, which could give up the old copy
// unsearched. A null block makes this a plain allocation; if the new block can't be had, the old
// one stays valid.
void* reallocate(void* block, size_t size, const char* file, int line) {
    void* moved = allocate(size, file, line);
    if (moved && block) {
        size_t old = 0;
        std::memcpy(&old, static_cast<char*>(block) - kHeader, sizeof old);
        // Growing from 32 to 64 bytes copies 32, and so does shrinking from 64 to 32.
        std::memcpy(moved, block, std::min(old, size));
        release(block, file, line);
    }
    return moved;
}

// Initialised at compile time, so start-up code that runs later does not undo what the constructor
// function stores here.
bool allocatorInPlace = false;

// Before anything of OpenSSL's allocates.
[[gnu::constructor]] void putAllocatorUnderOpenssl() {
    // OpenSSL refuses the exchange once it has allocated anything, and then returns 0.
    allocatorInPlace = CRYPTO_set_mem_functions(allocate, reallocate, release) == 1;
}

class FreedMemory : public testing::Test {
protected:
    FreedMemory() {
        // With OpenSSL's own allocator in use the count would stay 0 and the tests would pass
        // without having looked at anything.
        EXPECT_TRUE(allocatorInPlace) << "OpenSSL allocated before this program's allocator";
    }
    ~FreedMemory() override { secret = {}; }

    static void watchFor(std::string_view text) {
        blocksWithTheSecret = 0;
        secret = text;
    }
};

TEST_F(FreedMemory, AVidsNumberAndRandomAreWipedBeforeOpensslFreesThem) {
    const std::string_view number = "8001011234567";
    const std::string_view random = "a random of the subscriber's";
    // Only one text can be watched for at a time, so the computation is repeated for each.
    for (const std::string_view wanted : {number, random}) {
        SCOPED_TRACE(wanted);
        watchFor(wanted);
        // The unnamed result is destroyed at the end of this statement, before the count is read.
        static_cast<void>(keystead::kit::Vid::compute(keystead::kit::Digest::Sha256, number,
                                                      platform::asBytes(random)));
        EXPECT_EQ(blocksWithTheSecret, 0);
    }
}

// A self-signed certificate of a fresh RSA key.
keystead::ByteString selfSignedCertificate() {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* certificate = X509_new();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("recipient"), -1, -1, 0);
    // Copies the subject, so the common name must have been added by now.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // The signature covers the fields set above, so signing comes last.
    X509_sign(certificate, key, EVP_sha256());
    // A null pointer makes i2d_X509 allocate the buffer itself, which is why OPENSSL_free has to
    // release it.
    unsigned char* encoding = nullptr;
    const int size = i2d_X509(certificate, &encoding);
    keystead::ByteString result(keystead::ByteView(encoding, static_cast<size_t>(size)));
    OPENSSL_free(encoding);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

TEST_F(FreedMemory, AnEncryptedVidsNumberAndRandomAreWipedBeforeOpensslFreesThem) {
    // Built before watchFor sets a secret, so what OpenSSL frees while making the certificate is
    // not searched.
    const keystead::kit::Certificate recipient(selfSignedCertificate());
    const std::string_view number = "8001011234567";
    const std::string_view random = "a random of the subscriber's";
    for (const std::string_view wanted : {number, random}) {
        SCOPED_TRACE(wanted);
        watchFor(wanted);
        static_cast<void>(
            keystead::kit::cmp::makeEncryptedVid(recipient, number, platform::asBytes(random)));
        EXPECT_EQ(blocksWithTheSecret, 0);
    }
}

}  // namespace
