/*
 * Runs one issue or update of certificates with the CA, from the greeting to the storing of the
 * results. The greeting's reply says which certificates the CA issues, and the requests are
 * planned from that and from the keys at hand. Request ids tie everything together: requests, own
 * keys, predecessors and the certified pairs are all matched by them. The reply is matched to the
 * requests before it is confirmed, and old certificates are retired only after new ones are stored
 * or ready to return.
 */
#include "keystead/cltk/cmp/certification.h"

#include <algorithm>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/support/client_log.h"

namespace keystead::cltk {
namespace {

namespace cmp = kit::cmp;

constexpr size_t kIdentityRandomSize = 20;

// The modulus fills its bytes only if its top bit is set. A 256-byte modulus starting with 0x7F
// has 2047 bits and fails; one starting with 0x80 passes.
bool hasFullLengthModulus(const kit::PublicKey& key) {
    const ByteString modulus =
        kit::der::readUnsignedInteger(kit::der::readFields(key.bits(), 2, 2)[0]);
    return !modulus.empty() && (modulus[0] & 0x80) != 0;
}

}  // namespace

// updating() runs here on a partly built object. Members are initialised in the order of their
// declaration, so whatever it reads must be declared before `message_`.
Certification::Certification(CLTK_API_CTX& ctx, Conversation& conversation, NewKeys& newKeys,
                             Predecessors predecessors)
    : ctx_(ctx),
      conversation_(conversation),
      newKeys_(newKeys),
      predecessors_(std::move(predecessors)),
      message_(updating() ? kKur : kIr) {}

Issued Certification::run(const IdentityInput& identity) {
    const std::string text = conversation_.greet();
    environment_ = kitStep(kErrBadGenp, [&] { return cmp::CaEnvironment::parse(text); });
    conversation_.note("- GENP processGENP End");
    // Stays outside the try block: no keys have been prepared yet, so there is nothing to discard.
    prepareIdentity(identity);
    try {
        const ByteString request = buildRequest();
        checkKeyLength();
        readReply(conversation_.ask(message_, request));
        conversation_.confirm(certified_.pairs);
        return store();
    } catch (...) {
        // What is discarded depends on how far store() got, as it narrows `onFailure_` once a
        // signing pair is on the token.
        newKeys_.discard(onFailure_);
        throw;
    }
}

void Certification::prepareIdentity(const IdentityInput& identity) {
    // The caller's number takes precedence over the CA's. If both are empty, `random_` stays empty
    // too, and addRequest then leaves out the identity data.
    idn_ = identity.idn.empty() ? environment_.idn : identity.idn;
    conversation_.note("- GENP GetIDN End");
    if (!idn_.empty()) {
        if (identity.caKmCertificateLocation.empty()) {
            throw ApiError(kErrBadArgument, "CA의 암호화용 인증서 위치를 지정해 주세요."_ko);
        }
        caKmCertificate_ = getDataByLocation(ctx_, identity.caKmCertificateLocation);
        conversation_.note("- setCaKMCert End");
        random_ = kitStep(kErrRandomFailed, [] { return kit::randomBytes(kIdentityRandomSize); });
    }
    conversation_.note("- Set IDN End");
}

ByteString Certification::buildRequest() {
    const bool onToken = newKeys_.onToken();
    conversation_.note(onToken ? nullptr : "- makeIR Start");
    const auto keys = kitStep(message_.notBuilt, [&] { return newKeys_.prepare(environment_); });
    conversation_.note(onToken ? "- P11 - makeIR Start" : nullptr);
    try {
        const ByteString content = kitStep(message_.notBuilt, [&] {
            planRequests(keys);
            return cmp::encodeRequests(requests_);
        });
        conversation_.note(onToken ? "- P11 - makeIR End" : "- makeIR End");
        return conversation_.build(message_, content);
    } catch (const ApiError&) {
        conversation_.note(onToken ? "- P11 - makeIR Error" : nullptr);
        // These lines only write to the log; the keys are discarded by the handler in run().
        conversation_.note(onToken ? "- P11 - DeleteKeyPairInToken Error" : nullptr);
        throw;
    }
}

void Certification::planRequests(const NewKeys::Proven& keys) {
    if (keys.sign) {
        addRequest(cmp::kSignRequest, keys.sign);
    }
    if (keys.km) {
        addRequest(cmp::kKmRequest, keys.km);
    } else if (keys.sign && newKeys_.areFresh() && environment_.issuesKm()) {
        // The CA makes this key itself, so the request carries none and names the signing key as
        // the one to encipher the result for.
        addRequest(cmp::kKmRequest, std::nullopt);
        requests_.back().encipherFor = keys.sign->key;
    }
    if (!newKeys_.areFresh()) {
        ownKeys_ = predecessors_.otherKeys;
    }
    // Ids follow the position in `otherTypes` and advance even for a type that is skipped. store()
    // counts the same way, so both loops must stay in step.
    int id = cmp::kFirstOtherRequest;
    for (const auto& type : environment_.otherTypes) {
        if (newKeys_.areFresh()) {
            ownKeys_.emplace(id, generateKey(type.key));
        }
        // When keys are reused, a type without a held key is not requested.
        if (ownKeys_.contains(id)) {
            addRequest(id, cmp::ProvenKey::of(ownKeys_.at(id)));
        }
        ++id;
    }
}

void Certification::addRequest(int id, std::optional<cmp::ProvenKey> key) {
    cmp::CertificateRequest request{id, std::move(key)};
    if (predecessors_.certificates.contains(id)) {
        request.predecessor = predecessors_.certificates.at(id);
    }
    // Only the first request carries the identity data, with the random value that storeSign later
    // receives.
    if (requests_.empty() && !random_.empty()) {
        request.encryptedVid =
            cmp::makeEncryptedVid(kit::Certificate(caKmCertificate_), idn_.text(), random_);
    }
    requests_.push_back(std::move(request));
}

// Of the signing key, or of the first key where the CA issues no signing certificate.
void Certification::checkKeyLength() const {
    const auto& first = requests_.front().key;
    const bool isRsa = first && first->key.kind() == kit::KeyKind::Rsa;
    // A first request without a key, or with one that is not RSA, is refused as well, with the
    // second message.
    if (isRsa && kitStep(message_.notBuilt, [&] { return hasFullLengthModulus(first->key); })) {
        return;
    }
    const std::string line =
        isRsa ? "PublicKey length Check Error" : "PublicKey length Check parseRSAPubKey Error";
    WriteClientLog(line);
    if (newKeys_.onToken() && newKeys_.areFresh()) {
        WriteClientLog(line + " DeleteKeyPairInToken");
    }
    throw ApiError::fromKit(
        message_.notBuilt, standardText(message_.notBuilt),
        isRsa ? "생성된 키길이가 짧습니다. 재생성을 위해 다시 시도해 주시기 바랍니다."_ko
              : "생성된 키길이 체크에 실패했습니다.(parseRSAPubKey)\r\n"
                "재생성을 위해 다시 시도해 주시기 바랍니다."_ko);
}

void Certification::readReply(ByteView encoding) {
    conversation_.note("- IP Process Start");
    kitStep(message_.badReply, [&] {
        const cmp::Reply reply = conversation_.read(message_, encoding);
        // An error reply becomes a result with just a status, so it takes the same path as a
        // refusal.
        certified_ = reply.error ? cmp::Certified{*reply.error} : cmp::readCertified(reply.content);
        if (certified_.status.accepted()) {
            matchToRequests();
        }
    });
    conversation_.note("- IP Process End");
    // Outside kitStep, so that a refusal by the CA is not reported as a malformed reply.
    conversation_.requireAccepted(message_, certified_.status);
}

// A certificate for a key that we do not have must be neither confirmed nor take an old one's
// place.
void Certification::matchToRequests() {
    size_t answered = 0;
    for (const cmp::CertificateRequest& request : requests_) {
        const cmp::CertifiedPair* pair = certified(request.id);
        if (!pair) {
            // A first issue must answer every request. An update may leave gaps, but not before
            // the first answer: signing alone is accepted for a signing and key management update,
            // key management alone is not.
            kit::require(updating() && answered > 0, "a requested certificate is missing");
            continue;
        }
        ++answered;
        if (request.key) {
            kit::require(pair->certificate.publicKey().bits() == request.key->key.bits(),
                         "a certificate is not for the requested key");
        } else if (const kit::PrivateKey* key = newKeys_.decipheringKey()) {
            // Filed under the request's id, where store() finds it and returns it with the
            // certificate.
            ownKeys_.emplace(request.id, pair->decipherKey(*key));
        } else {
            throw kit::Error("the signing key cannot decipher the key that the CA made");
        }
    }
    // Also catches duplicates: two pairs with one id count as a single answer but make a size of
    // two.
    kit::require(answered == certified_.pairs.size(), "a certificate was not requested");
}

// Points into `certified_`, so the result is valid only until that is assigned again.
const cmp::CertifiedPair* Certification::certified(int id) const {
    const auto pair = std::ranges::find(certified_.pairs, id, &cmp::CertifiedPair::id);
    return pair == certified_.pairs.end() ? nullptr : &*pair;
}

Issued Certification::store() {
    Issued issued{{}, certified_.caPubs};
    const auto ownItem = [&](std::string_view type, const cmp::CertifiedPair& pair) {
        return CmpItem{std::string(type), pair.certificate.encoding(),
                       ownKeys_.at(pair.id).encoding()};
    };
    // A pair on a token is safe once stored; those in memory only once all of them can be returned.
    const bool retireAtOnce = updating() && newKeys_.onToken();
    if (const auto* pair = certified(cmp::kSignRequest)) {
        issued.items.push_back(newKeys_.storeSign(pair->certificate, random_));
        if (retireAtOnce) {
            // The new signing pair is now on the token and its predecessor is about to go, so a
            // later failure must not discard it.
            onFailure_ = NewKeys::Discard::KmOnly;
            predecessors_.retire(kSignType);
        }
    }
    if (const auto* pair = certified(cmp::kKmRequest)) {
        // An entry in `ownKeys_` is a key deciphered from the reply; otherwise the pair belongs to
        // `newKeys_`.
        issued.items.push_back(ownKeys_.contains(pair->id) ? ownItem(kKmType, *pair)
                                                           : newKeys_.storeKm(pair->certificate));
        if (retireAtOnce) {
            predecessors_.retire(kKmType);
        }
    } else if (environment_.subscriberMakesKmKey()) {
        // A key management key was made but got no certificate, so it would be left without a use.
        newKeys_.discard(NewKeys::Discard::KmOnly);
    }
    int id = cmp::kFirstOtherRequest;
    for (const auto& type : environment_.otherTypes) {
        if (const auto* pair = certified(id++)) {
            issued.items.push_back(ownItem(type.name, *pair));
        }
    }
    // In memory, nothing old is retired until the whole list is built, so an earlier exception
    // leaves every predecessor in place.
    if (updating() && !retireAtOnce) {
        for (const CmpItem& item : issued.items) {
            predecessors_.retire(item.type);
        }
    }
    return issued;
}

}  // namespace keystead::cltk
