// Reading, writing and deleting the pairs of a folder.
#include <unistd.h>

#include <algorithm>

#include "keystead/cltk/util.h"
#include "keystead/kit/error.h"
#include "keystead/kit/lists.h"
#include "keystead/storage/first_failure.h"
#include "keystead/storage/pair_files.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace keystead {
namespace {

using namespace storage;

// The spelling in which the loaded pairs are written.
constexpr std::string_view kLoadedKmPrefix = "Km";

// A prefix is a type name that the authority chose.
bool staysInFolder(std::string_view prefix) {
    constexpr uint8_t kDelete = 0x7F;
    // The parameter is uint8_t because a plain char may be signed: a byte such as 0xED in a Korean
    // name would then be negative and fail the `< ' '` test. As 237 it passes, while a slash or a
    // line feed is refused.
    return std::ranges::none_of(prefix, [](uint8_t byte) {
        return byte == '/' || byte == '\\' || byte < ' ' || byte == kDelete;
    });
}

// Decides what a password-checked deletion may remove. Files ending in "capubs" go with the pair;
// other files keep the folder alive.
bool belongsToPair(std::string_view name) {
    return isCertificateName(name) || isKeyName(name) || endsWith(name, "capubs");
}

}  // namespace

// Returns the bare toolkit code. Callers choose how to record it, because a missing key is an
// error for a signing pair but can be acceptable for the other one.
int CStorageWrapper::readKey(const std::string& path, const ByteString& password, ByteString& key) {
    return context_.run(cltk::operation::kMediaDiskReadPriKey, [&](CLTK_API_CTX&) {
        key = cltk::readDiskKey(path.c_str(), password.c_str());
    });
}

// For callers that must tell a wrong password from other failures: it becomes kPasswordRefused,
// while any other result is passed on as the toolkit gave it.
int CStorageWrapper::unlockKey(const std::string& path, const ByteString& password,
                               ByteString& key) {
    const int result = readKey(path, password, key);
    return keyFailure(result) == kWrongPassword ? kPasswordRefused : result;
}

int CStorageWrapper::ReadDiskCertNKeys(const std::string& folder, const ByteString& password) {
    signing_ = {};
    km_ = {};
    loadResult_ = readDiskPairs(folder, password);
    return loadResult_;
}

// The signing pair is required, and its key is opened first so that a wrong password ends the load
// at once. Expects signing_ and km_ to be empty, as ReadDiskCertNKeys leaves them.
int CStorageWrapper::readDiskPairs(const std::string& folder, const ByteString& password) {
    const auto signing = pairWithPrefix(folder, kSigningPrefix);
    if (const int result = unlockKey(signing.key, password, signing_.key)) {
        return result;
    }
    if (const int result = context_.readCertificate(signing.certificate, signing_.certificate)) {
        return noting(result, kCertNotRead);
    }
    const auto km = pairWithPrefix(folder, kKmPrefix);
    // The result of this read is dropped on purpose. If the key does not open, km_.key stays
    // empty; the certificate alone decides between kSuccess and kSigningPairOnly.
    readKey(km.key, password, km_.key);
    return context_.readCertificate(km.certificate, km_.certificate) == cltk::kOk
               ? kSuccess
               : kSigningPairOnly;
}

int CStorageWrapper::LoadCertsNKeysFromFolder(const std::string& folder, const ByteString& password,
                                              PairSets& sets) {
    auto names = fileNames(folder, kCertificatePattern);
    std::erase_if(names, [](const std::string& name) { return !isCertificateName(name); });
    // `sets` is left untouched on this path, unlike the case where certificates exist but no pair
    // opens, which empties it.
    if (names.empty()) {
        return noting(cltk::kErrCertificateRead, kCertNotRead);
    }
    std::vector<ByteString> prefixes;
    std::vector<ByteString> certificates;
    std::vector<ByteString> keys;
    // Overwritten in each round. Of three pairs, if only the second fails, the sets hold two pairs
    // and the result is kOk; if only the third fails, they also hold two, but the result is its
    // error.
    int result = cltk::kOk;
    for (const std::string& name : names) {
        const std::string prefix = prefixOf(name);
        Pair pair;
        result = noting(context_.readCertificate(inFolder(folder, name), pair.certificate),
                        kCertNotRead);
        if (result == cltk::kOk) {
            result = noting(readKey(pairWithPrefix(folder, prefix).key, password, pair.key),
                            kKeyNotRead);
        }
        // The three lists grow together, and only after both halves were read. That keeps entry i
        // of each set in the same pair, which WriteDiskCertPairs relies on when it takes them
        // apart by index.
        if (result == cltk::kOk) {
            prefixes.emplace_back(prefix);
            certificates.push_back(std::move(pair.certificate));
            keys.push_back(std::move(pair.key));
        }
    }
    sets = keys.empty() ? PairSets()
                        : PairSets{kit::makeObjectSet(prefixes), kit::makeObjectSet(certificates),
                                   kit::makeObjectSet(keys)};
    return result;
}

int CStorageWrapper::writeCertificate(const std::string& path, ByteView certificate) {
    return noting(
        context_.run(cltk::operation::kMediaDiskWriteCert,
                     [&](CLTK_API_CTX&) { cltk::writeDiskCert(path.c_str(), certificate); }),
        kCertNotWritten);
}

// The one route to the disk for a certificate with its key. The full result is returned because
// callers need keyFailed to choose their own code.
cltk::PairWriteResult CStorageWrapper::writePair(const cltk::PairPaths& paths, ByteView certificate,
                                                 ByteView key, const ByteString& password) {
    const auto result =
        cltk::writeDiskPair(context_, cltk::kSeed, paths, password.c_str(), certificate, key);
    noting(result.code, result.keyFailed ? kKeyNotWritten : kCertNotWritten);
    return result;
}

int CStorageWrapper::WriteDiskCerts(const std::string& folder) {
    // The second certificate is still written when the first fails, here and in
    // WriteDiskCertNKeys, so one failure does not hold back the other file.
    FirstFailure failure(error_);
    failure.note(
        writeCertificate(pairWithPrefix(folder, kSigningPrefix).certificate, signing_.certificate));
    if (!km_.certificate.empty()) {
        failure.note(
            writeCertificate(pairWithPrefix(folder, kLoadedKmPrefix).certificate, km_.certificate));
    }
    return failure.result() == cltk::kOk ? kSuccess : kCertNotWritten;
}

int CStorageWrapper::writeLoadedPair(const cltk::PairPaths& paths, const Pair& pair,
                                     const ByteString& password) {
    const auto result = writePair(paths, pair.certificate, pair.key, password);
    if (result.code == cltk::kOk) {
        return kSuccess;
    }
    return result.keyFailed ? kKeyNotWritten : kCertNotWritten;
}

int CStorageWrapper::WriteDiskCertNKeys(const std::string& folder, const ByteString& password) {
    FirstFailure failure(error_);
    failure.note(writeLoadedPair(pairWithPrefix(folder, kSigningPrefix), signing_, password));
    // One loaded half is enough to try this pair, whereas the card asks for both.
    if (!km_.certificate.empty() || !km_.key.empty()) {
        failure.note(writeLoadedPair(pairWithPrefix(folder, kLoadedKmPrefix), km_, password));
    }
    return failure.result();
}

// Writes entries 0 to count - 1 and stops at the first failure, leaving the pairs before it on the
// disk. A count of zero writes nothing and succeeds.
int CStorageWrapper::WriteDiskCertPairs(const std::string& folder, const ByteString& password,
                                        int count, const PairSets& sets) {
    for (int index = 0; index < count; ++index) {
        ByteString prefix;
        Pair pair;
        // Takes the entry at `index` out of each of the three sets. Nothing of this pair is
        // written until all three are at hand, so a set shorter than `count` ends the call here.
        for (const auto& [set, entry] :
             {std::pair{&sets.prefixes, &prefix}, std::pair{&sets.certificates, &pair.certificate},
              std::pair{&sets.keys, &pair.key}}) {
            const auto take = [&](CLTK_API_CTX&) { *entry = cltk::objectAt(*set, index); };
            if (const int result = context_.run(cltk::operation::kUtilGetObject, take)) {
                return noting(result, kCertNotWritten);
            }
        }
        // The prefix becomes part of a file name, so it has to be checked before the path is
        // built.
        if (!staysInFolder(prefix.text())) {
            return SetDetailError(kCertNotWritten);
        }
        const auto result =
            writePair(pairWithPrefix(folder, prefix.text()), pair.certificate, pair.key, password);
        if (result.code != cltk::kOk) {
            return result.keyFailed ? kKeyNotWritten : result.code;
        }
    }
    return kSuccess;
}

// The certificate itself decides where the pair goes: the issuer's organisation and the subject
// name the folder under the medium given to setTarget, and the key usage picks the prefix. A
// certificate without digitalSignature is stored as the key-management one.
int CStorageWrapper::CertPairSave(ByteView certificate, ByteView key, const ByteString& password) {
    CertInfo info;
    if (const int result = GetCertBaseInfo(certificate, info)) {
        return result;
    }
    std::string organisation;
    GetO(info.issuerDn, organisation);
    const bool signs = info.keyUsage.find("digitalSignature") != std::string::npos;
    const auto paths =
        pairWithPrefix(MakeNPKIPath(organisation, info.subjectDn, medium_, driveRoot_),
                       signs ? kSigningPrefix : kKmPrefix);
    // What is no PrivateKeyInfo is taken for a key that is encrypted already.
    const bool isPlain = kit::succeeds([&] { kit::PrivateKey{key}; });
    // Only a plain key is given the password. One that is encrypted already goes with an empty
    // password, so it remains under the password it came with.
    const auto result = writePair(paths, certificate, key, isPlain ? password : ByteString());
    return result.keyFailed ? kKeyNotWritten : result.code;
}

int CStorageWrapper::deleteFiles(const std::string& folder, const std::vector<std::string>& names) {
    bool keyStays = false;
    bool certificateStays = false;
    for (const std::string& name : names) {
        const auto file = platform::nativePath(inFolder(folder, name));
        // A file that is already gone counts as deleted, and a failure does not stop the loop, so
        // as much as possible is removed.
        if (unlink(file.c_str()) != 0 && errno != ENOENT) {
            keyStays = keyStays || isKeyName(name);
            certificateStays = certificateStays || isCertificateName(name);
        }
    }
    rmdir(platform::nativePath(folder).c_str());  // It stays while other files are in it.
    // When both kinds of file stay behind, the key is the one reported.
    if (keyStays) {
        return noting(cltk::kErrKeyDelete, kKeyNotDeleted);
    }
    return certificateStays ? noting(cltk::kErrCertificateDelete, kCertNotDeleted) : kSuccess;
}

int CStorageWrapper::reportEmptyFolder() {
    userInterface().warn("확인"_ko, "해당위치에 인증서가 없습니다."_ko);
    return kNothingDone;
}

int CStorageWrapper::DeleteDiskCert(const std::string& folder, const ByteString& password,
                                    bool quiet) {
    auto names = fileNames(folder);
    if (names.empty()) {
        return quiet ? kNothingDone : reportEmptyFolder();
    }
    const std::string keyPath = pairWithPrefix(folder, kSigningPrefix).key;
    // Without a signing key there is nothing to try the password on, so the user is asked instead;
    // a quiet call deletes without asking. An existing key with an empty password skips both
    // branches, and the whole list is deleted.
    if (!fileExists(keyPath)) {
        if (!quiet && !userInterface().ask("확인"_ko,
                                           "개인키 정보가 없습니다. 강제로 삭제하시겠습니까?"_ko)) {
            return kNothingDone;
        }
    } else if (!password.empty()) {
        // The key is opened only to prove the password, and its content is not used. A refusal
        // returns before any file is touched.
        ByteString key;
        if (const int result = unlockKey(keyPath, password, key)) {
            return result;
        }
        std::erase_if(names, [](const std::string& name) { return !belongsToPair(name); });
    }
    return deleteFiles(folder, names);
}

// The key must open before its two files are deleted, so a missing key or a wrong password leaves
// the certificate in place. A missing certificate is no obstacle, since deleteFiles accepts absent
// files.
int CStorageWrapper::DeleteDiskCertByName(const std::string& name, const std::string& folder,
                                          const ByteString& password) {
    const auto paths = pairWithName(folder, name);
    ByteString key;
    if (const int result = readKey(paths.key, password, key)) {
        return noting(result, kKeyNotRead);
    }
    return deleteFiles(folder, {name + ".der", keyNameOf(name)});
}

}  // namespace keystead
