/*
 * Keeps a chosen certificate with its keys, and signs, decrypts and writes key files with them.
 * Keys from disks and cards are parsed once into RSA numbers and used in this process; for a token
 * just the key's ID is held, and the work goes to the token under a lock. The key-management key
 * may arrive later: `State::opened` fetches it at first need through the KeyOpener. The const
 * methods share and change one State through a pointer, which is why it carries mutexes.
 */
#include "components/shared/credential.h"

#include <mutex>

#include "components/shared/failure.h"
#include "cryptomodule/front/failure.h"
#include "cryptomodule/front/rsa.h"
#include "keystead/cltk/api_call.h"
#include "keystead/cltk/pkcs11/cryptoki.h"
#include "keystead/kit/identity.h"
#include "keystead/kit/key_file.h"
#include "keystead/manager/cert_choice.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/support/npki_folders.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace components {
namespace {

namespace kit = keystead::kit;

struct HeldPair {
    kit::Certificate certificate;
    ByteString key;  // A PrivateKeyInfo, or a token's key ID.
    // Empty for a token's key, and for a key-management key that has not been opened yet; decrypt
    // opens first, so there it means a token.
    std::optional<zevra_crypt::RsaKey> numbers;
};

Medium mediumOf(keystead::MediaType type) {
    switch (type) {
        case keystead::kMediaRemovable:
            return Medium::Removable;
        case keystead::kMediaSmartCard:
            return Medium::SmartCard;
        case keystead::kMediaToken:
            return Medium::Token;
        default:
            return Medium::HardDisk;
    }
}

/// Read once, since a list of documents needs the key many times.
zevra_crypt::RsaKey numbersOf(const kit::PrivateKey& key, const kit::PublicKey& certified) {
    // The fields of RSAPrivateKey (RFC 8017, A.1.2).
    enum Field { kModulus = 1, kPublicExponent, kExponent, kP, kQ, kDp, kDq, kQInverse, kCount };
    // Nine fields: the version at index 0, which the loop below skips, and the eight numbers at 1
    // to 8.
    const auto fields = kit::der::readFields(key.octets(), kCount, kCount);
    std::vector<ByteString> numbers(kCount);
    for (size_t field = kModulus; field < kCount; ++field) {
        numbers[field] = kit::der::readUnsignedInteger(fields[field]);
    }
    const size_t size = certified.modulusBytes();
    const ByteString certifiedModulus = kit::der::readFields(certified.bits(), 2, 2).front();
    // DER puts a zero byte before a modulus whose top bit is set, so a 2048-bit one has 257
    // content bytes; `last(size)` takes the 256 that count. A mismatch means that the key belongs
    // to another certificate, whose signatures would not verify with this one.
    kit::require(std::ranges::equal(numbers[kModulus].view(),
                                    kit::der::contents(certifiedModulus).last(size)),
                 "the key is not the certificate's");
    const auto number = [&](Field field) { return numbers[field].view(); };
    try {
        return zevra_crypt::RsaKey({number(kModulus), number(kPublicExponent), number(kExponent),
                                    number(kP), number(kQ), number(kDp), number(kDq),
                                    number(kQInverse)});
    } catch (const zevra_crypt::Failure& failure) {
        // Rethrown as kit::Error so that numbersFor has one type to catch and reports kUnusableKey
        // for it.
        throw kit::Error(failure.what());
    }
}

std::optional<zevra_crypt::RsaKey> numbersFor(const kit::Certificate& certificate,
                                              const ByteString& key, Medium medium) {
    try {
        const kit::PublicKey certified = certificate.publicKey();
        // Stands before the test of the medium, so a certificate without an RSA key is refused on
        // a token too.
        kit::require(certified.kind() == kit::KeyKind::Rsa, "not an RSA key");
        if (medium != Medium::Token) {
            return numbersOf(kit::PrivateKey(key), certified);
        }
    } catch (const kit::Error& error) {
        throw Failure(kUnusableKey, error.what());
    }
    return std::nullopt;
}

HeldPair hold(ByteView certificate, const ByteString& key, Medium medium) {
    // Decoding comes first: a bad certificate fails as kBadCertificate, a bad or foreign key then
    // as kUnusableKey.
    HeldPair pair{decodeCertificate(certificate), key, std::nullopt};
    pair.numbers = numbersFor(pair.certificate, key, medium);
    return pair;
}

AlgorithmID algorithmOf(kit::Digest kind) {
    if (kind != kit::Digest::Sha1 && kind != kit::Digest::Sha256) {
        throw Failure(kInternalError, "unsupported digest");
    }
    return kind == kit::Digest::Sha1 ? CRYPT_HASH_SHA1 : CRYPT_HASH_SHA256;
}

}  // namespace

kit::Certificate decodeCertificate(ByteView encoding) {
    try {
        return kit::Certificate(encoding);
    } catch (const kit::Error&) {
        throw Failure(kBadCertificate);
    }
}

bool isWithinValidity(const kit::Certificate& certificate) {
    const int64_t now = std::chrono::system_clock::to_time_t(platform::clock().now());
    // Both ends count as valid, to the second.
    return certificate.notBefore() <= now && now <= certificate.notAfter();
}

// The constructor fills the first two members by position, so they must stay first and in this
// order.
struct Credential::State {
    Medium medium;
    HeldPair signing;
    std::optional<HeldPair> keyManagement = {};
    std::string folder = {};
    ByteString password = {};
    ByteString identityRandom = {};
    std::unique_ptr<keystead::CPKCS11Util> token = {};
    // Held around each use of the token, for signing and decrypting alike, so that threads take
    // turns on it.
    std::mutex tokenInUse = {};
    // Until the key-management key has been opened.
    KeyOpener openKmKey = {};
    std::mutex kmOpening = {};

    // Does not open the key, so the key-management certificate can be read without it.
    const HeldPair& held(Pair pair) const {
        if (pair == Pair::Signing) {
            return signing;
        }
        if (!keyManagement) {
            throw Failure(kNoKeyManagementPair);
        }
        return *keyManagement;
    }

    /// With its key, which is opened now if it has not been yet.
    const HeldPair& opened(Pair pair) {
        const HeldPair& found = held(pair);
        if (pair == Pair::KeyManagement) {
            // Held while the key is opened, so of two threads that need it at once one opens it,
            // and the other then finds `openKmKey` empty and uses the result.
            const std::lock_guard lock(kmOpening);
            if (openKmKey) {
                ByteString key = openKmKey(password);
                // May throw, and so comes before anything is stored: after a failure `openKmKey`
                // is still set and the next call tries again.
                keyManagement->numbers = numbersFor(found.certificate, key, medium);
                keyManagement->key = std::move(key);
                // Clearing the opener marks the key as opened.
                openKmKey = {};
            }
        }
        return found;
    }
};

Credential::Credential(const keystead::ChosenCert& chosen,
                       std::unique_ptr<keystead::CPKCS11Util> token, KeyOpener openKmKey)
    : state_(new State{mediumOf(chosen.medium),
                       hold(chosen.signCert, chosen.signKey, mediumOf(chosen.medium))}) {
    // A certificate whose key is still in its file is decoded now, and its key is left for
    // `opened`. If the key came along, it is parsed and checked against the certificate at once;
    // without a certificate there is no key-management pair.
    if (!chosen.kmCert.empty() && chosen.kmKey.empty() && openKmKey) {
        state_->keyManagement = HeldPair{decodeCertificate(chosen.kmCert), {}, std::nullopt};
        state_->openKmKey = std::move(openKmKey);
    } else if (!chosen.kmCert.empty()) {
        state_->keyManagement = hold(chosen.kmCert, chosen.kmKey, medium());
    }
    if (keystead::isDisk(chosen.medium)) {
        state_->folder = keystead::pageFolderText(chosen.folder);
    }
    if (medium() == Medium::Token) {
        // Taken over for a token alone; for other media the object ends with the parameter.
        state_->token = std::move(token);
        state_->identityRandom = chosen.vidRandom;
    } else {
        state_->password = chosen.password;
        // A malformed random value counts as none: the key still signs.
        kit::succeeds([&] {
            state_->identityRandom =
                kit::identityRandom(kit::PrivateKey(chosen.signKey)).value_or(ByteString());
        });
    }
}

Credential::~Credential() = default;

Medium Credential::medium() const {
    return state_->medium;
}

const std::string& Credential::folder() const {
    return state_->folder;
}

const kit::Certificate& Credential::certificate(Pair pair) const {
    return state_->held(pair).certificate;
}

platform::Bytes Credential::signDigest(kit::Digest kind, ByteView digest) const {
    const HeldPair& pair = state_->signing;
    // Checked before the key or the token is used. decrypt has no such check, so data for an
    // expired certificate can still be opened.
    if (!isWithinValidity(pair.certificate)) {
        throw Failure(kOutsideValidity);
    }
    try {
        if (pair.numbers) {
            return zevra_crypt::signDigestV15(*pair.numbers, algorithmOf(kind), digest);
        }
        const std::lock_guard lock(state_->tokenInUse);
        return platform::toBytes(
            state_->token->cryptoki()->SignDigest(pair.key, kind, digest).view());
    } catch (const zevra_crypt::Failure&) {
        throw Failure(kUnusableKey);
    } catch (const keystead::cltk::ApiError& error) {
        throw Failure(kMediumFailed, error.what());
    }
}

// No value means that the block could not be decrypted, whether here or on the token. Opening the
// key happens outside the `try`, so a missing pair or a key that does not open still throws
// Failure.
std::optional<ByteString> Credential::decrypt(ByteView block) const {
    const HeldPair& pair = state_->opened(Pair::KeyManagement);
    try {
        if (pair.numbers) {
            return ByteString(ByteView(zevra_crypt::decryptV15(*pair.numbers, block)));
        }
        const std::lock_guard lock(state_->tokenInUse);
        return state_->token->cryptoki()->Decrypt(pair.key, block);
    } catch (const zevra_crypt::Failure&) {
        return std::nullopt;
    } catch (const keystead::cltk::ApiError&) {
        return std::nullopt;
    }
}

const ByteString& Credential::identityRandom() const {
    if (state_->identityRandom.empty()) {
        throw Failure(kNoIdentityRandom);
    }
    return state_->identityRandom;
}

ByteString Credential::keyFile(Pair pair) const {
    // For a token `key` is just an ID, so there is nothing to write into a file.
    if (medium() == Medium::Token) {
        throw Failure(kKeyNotExportable);
    }
    // Goes through `opened`, as the key-management key may not be loaded yet. The new file is
    // encrypted with the password that came with the choice.
    return kit::makeKeyFile(kit::PrivateKey(state_->opened(pair).key), state_->password,
                            kit::Cipher::Seed);
}

}  // namespace components
