#include "service/program_signature.h"

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/crypto.h"
#include "common/openssl.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/c_handle.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace ProcessExec {
namespace {

using Bio = platform::CHandle<BIO, BIO_free>;
using Cms = platform::CHandle<CMS_ContentInfo, CMS_ContentInfo_free>;
using Store = platform::CHandle<X509_STORE, X509_STORE_free>;

constexpr size_t kLargestProgram = size_t{1} << 30;
constexpr size_t kLargestSignature = size_t{1} << 20;

std::mutex verifyLock;
std::vector<std::string> verifiedDigests;

std::string sha1Hex(platform::ByteView bytes) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(bytes.data(), bytes.size(), digest.data());
    return Util::String::ToUpper(
        Util::String::ToHex({reinterpret_cast<const char*>(digest.data()), digest.size()}));
}

std::vector<std::string> getAllowedSigners(const platform::Settings& settings) {
    auto list = settings.list("service", "signerThumbprints");
    std::ranges::transform(list, list.begin(),
                           [](const std::string& item) { return Util::String::ToUpper(item); });
    return list;
}

Store trustedRoots(const platform::Settings& settings) {
    const platform::Path file =
        settings.path("service", "signatureRoots", platform::systemFolder() / "jxQMSigner.pem");
    Store store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), file.c_str()) != 1) {
        return nullptr;
    }
    // The signer's certificate is for programs, not for mail.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    return store;
}

bool getSignerThumbprint(const std::vector<std::string>& allowed, X509* signer) {
    if (signer == nullptr) {
        return false;
    }
    std::string thumbprint;
    try {
        thumbprint = sha1Hex(crypto::toDer(i2d_X509, *signer));
    } catch (const crypto::CryptoException&) {
        return false;
    }
    return std::ranges::find(allowed, thumbprint) != allowed.end();
}

/// Checks the signature over the very bytes that were digested.
int verifyTrust(const std::string& path, const platform::Bytes& content) {
    const auto settings = platform::Settings::forMachine();
    const auto signature =
        platform::readFile(platform::nativePath(path + ".p7s"), kLargestSignature);
    if (!signature) {
        return kNoSignature;
    }
    const Cms cms = crypto::fromDer<CMS_ContentInfo_free>(d2i_CMS_ContentInfo, *signature,
                                                          crypto::Tail::Allowed);
    Store store = trustedRoots(settings);
    Bio data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    if (!cms || !store || !data ||
        CMS_verify(cms.get(), nullptr, store.get(), data.get(), nullptr, CMS_BINARY) != 1) {
        return kBadSignature;
    }
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    X509* first = sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
    const bool allowed = getSignerThumbprint(getAllowedSigners(settings), first);
    sk_X509_free(signers);
    return allowed ? kVerified : kSignerNotAllowed;
}

}  // namespace

bool Verify(const std::string& path, int& result) {
    const std::scoped_lock lock(verifyLock);
    const auto content = platform::readFile(platform::nativePath(path), kLargestProgram);
    if (!content) {
        result = kUnreadable;
        TraceLog("ProcessExec::Verify")
            << "Service Execute Cancel : Verify Embeded Signature Fail : " << result << ", "
            << path;
        return false;
    }
    const std::string digest = sha1Hex(*content);
    if (std::ranges::find(verifiedDigests, digest) != verifiedDigests.end()) {
        return true;
    }
    result = verifyTrust(path, *content);
    if (result != kVerified) {
        TraceLog("ProcessExec::Verify")
            << "Service Execute Cancel : Verify Embeded Signature Fail : " << result << ", "
            << path;
        return false;
    }
    verifiedDigests.push_back(digest);
    return true;
}

}  // namespace ProcessExec
