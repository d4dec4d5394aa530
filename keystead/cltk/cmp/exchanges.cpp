/*
 * Runs the issue, update, revocation and recovery of certificates, each as one function that sets
 * up a session and holds one Conversation with the CA. Issue and recovery open the session with
 * the enrolment's number and code, while update and revocation sign with a pair that the
 * subscriber already holds. Issue and update leave the remaining steps to Certification;
 * revocation and recovery ask and read for themselves. Old certificates and keys are matched by
 * request ID, so the helpers that number them must count alike.
 */
#include "keystead/cltk/cmp/exchanges.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp.h"
#include "keystead/cltk/cmp/certification.h"
#include "keystead/support/client_log.h"

namespace keystead::cltk {
namespace {

namespace cmp = kit::cmp;

using CertificatesById = std::map<int, kit::Certificate>;

bool isOtherType(std::string_view type) {
    return type != kSignType && type != kKmType;
}

// Files the certificates by request ID: a fixed one for "sign" and for "km", and consecutive ones
// from kFirstOtherRequest for the other types, in item order. Of the items "a", "sign", "b", the
// first gets kFirstOtherRequest and the last kFirstOtherRequest + 1. If "sign" occurs twice,
// emplace() keeps the first, which is also the one that findItem() returns.
CertificatesById readCertificates(const CmpItems& items, HeldKeys& heldKeys) {
    CertificatesById certificates;
    int nextOther = cmp::kFirstOtherRequest;
    kitStep(kErrBadCertificate, [&] {
        for (const CmpItem& item : items) {
            if (isOtherType(item.type)) {
                certificates.emplace(nextOther++, item.certificate);
            } else {
                certificates.emplace(item.type == kSignType ? cmp::kSignRequest : cmp::kKmRequest,
                                     heldKeys.certificate(item));
            }
        }
    });
    return certificates;
}

// Must number as readCertificates() does over the same items: the ID advances for other types
// alone, so a key and its certificate share one.
std::map<int, kit::PrivateKey> readOtherKeys(const CmpItems& items) {
    std::map<int, kit::PrivateKey> keys;
    int id = cmp::kFirstOtherRequest;
    for (const CmpItem& item : items) {
        if (isOtherType(item.type)) {
            kitStep(kErrBadCertificate, [&] { keys.emplace(id++, item.key); });
        }
    }
    return keys;
}

// Signed with the signing key, or without one with the key-management key.
cmp::Session signedSession(const Message& first, const CmpItems& items,
                           const CertificatesById& certificates, HeldKeys& heldKeys) {
    return kitStep(first.notBuilt, [&] {
        const CmpItem* signing = findItem(items, kSignType);
        const CmpItem* signer = signing ? signing : findItem(items, kKmType);
        // Checked inside the step, so that a list with neither pair fails with the code of the
        // first message, before anything is sent.
        kit::require(signer != nullptr, "there is no key to sign with");
        const auto& certificate = certificates.at(signing ? cmp::kSignRequest : cmp::kKmRequest);
        // The function holds a reference to heldKeys and a pointer into items, so both must
        // outlive the session, and items must not change meanwhile.
        cmp::Session session(certificate, [&heldKeys, signer](ByteView data) {
            return heldKeys.sign(*signer, data);
        });
        if (signing) {
            session.nameAfter(certificate);
        }
        return session;
    });
}

cmp::Session enrolledSession(const Enrolment& enrolment) {
    // Issue and recovery both begin with a GENM, so a session that cannot be made counts as a GENM
    // that was not built.
    return kitStep(kErrGenmNotBuilt, [&] {
        return cmp::Session(enrolment.referenceNumber, enrolment.authorisationCode);
    });
}

void removeHeld(HeldKeys& heldKeys, const CmpItem* item) {
    // The successor is already stored at this point, so a failure must not end the update. A null
    // item, for a type that was not held, is passed over.
    try {
        if (item && !isOtherType(item->type)) {
            heldKeys.remove(*item);
        }
    } catch (const std::exception& error) {
        WriteClientLogPair("certUpdate DeleteCertAndKey Error", error.what());
    }
}

// ReasonFlags has cACompromise at bit 2, which a subscriber cannot claim.
int reasonBit(int reason) {
    if (reason < CLTK_REASON_UNSPECIFIED || reason > CLTK_REASON_PRIVILEGE_WITHDRAWN) {
        throw ApiError(kErrBadArgument,
                       platform::printfFormat("지원되지 않는 폐지 사유(%d)입니다."_ko, reason));
    }
    // Up to CLTK_REASON_KEY_COMPROMISE the bit is one less than the number; above it the two are
    // equal. The bit equal to CLTK_REASON_KEY_COMPROMISE itself is thus never given, which leaves
    // the gap for cACompromise.
    return reason <= CLTK_REASON_KEY_COMPROMISE ? reason - 1 : reason;
}

ByteString recoveryRequest(const CmpItem& signing) {
    // The ID is that of the key-management pair that is wanted, but the proven key and the
    // predecessor are the signing pair's, the only one that the caller has to show.
    const cmp::CertificateRequest request{.id = cmp::kKmRequest,
                                          .key = cmp::ProvenKey::of(kit::PrivateKey(signing.key)),
                                          .predecessor = kit::Certificate(signing.certificate)};
    return cmp::encodeRequests({&request, 1});
}

}  // namespace

Issued certRequest(CLTK_API_CTX& ctx, const CaAddress& ca, const Enrolment& enrolment,
                   const IdentityInput& identity, NewKeys& newKeys) {
    WriteClientLog("certRequest Start");
    Conversation conversation(ctx, ca, Operation::Issue, enrolledSession(enrolment));
    Issued issued = Certification(ctx, conversation, newKeys).run(identity);
    WriteClientLog("certRequest End");
    return issued;
}

Issued certUpdate(CLTK_API_CTX& ctx, const CaAddress& ca, const IdentityInput& identity,
                  const CmpItems& items, HeldKeys& heldKeys, NewKeys& newKeys) {
    WriteClientLog("certUpdate Start");
    const auto retire = [&](std::string_view type) {
        // With kept keys the new certificate belongs to the held pair, so removing that pair would
        // remove the key still in use.
        if (newKeys.areFresh()) {
            removeHeld(heldKeys, findItem(items, type));
        }
    };
    // Reading the items first lets a bad certificate or key fail before the CA is contacted.
    const Predecessors old{readCertificates(items, heldKeys), readOtherKeys(items), retire};
    Conversation conversation(ctx, ca, Operation::Update,
                              signedSession(kGenm, items, old.certificates, heldKeys));
    Issued issued = Certification(ctx, conversation, newKeys, old).run(identity);
    WriteClientLog("certUpdate End");
    return issued;
}

void certRevoke(CLTK_API_CTX& ctx, const CaAddress& ca, int reason, const CmpItems& items,
                HeldKeys& heldKeys) {
    WriteClientLog("certRevoke Start");
    const CertificatesById byId = readCertificates(items, heldKeys);
    std::vector<kit::Certificate> certificates;
    for (const auto& [id, certificate] : byId) {
        certificates.push_back(certificate);
    }
    // reasonBit() refuses an unsupported number here, before there is a conversation.
    const ByteString content = cmp::encodeRevocations(certificates, reasonBit(reason));
    // A revocation has no GENM before it, so the RR supplies the code for a session that cannot be
    // made.
    Conversation conversation(ctx, ca, Operation::Revocation,
                              signedSession(kRr, items, byId, heldKeys));
    const auto encoding = conversation.ask(kRr, conversation.build(kRr, content));
    const kit::PkiStatus status = kitStep(kErrBadRp, [&] {
        const cmp::Reply reply = conversation.read(kRr, encoding);
        // An error reply and an RP both come down to a status, so the one check below covers both.
        return reply.error ? *reply.error : cmp::readRevoked(reply.content);
    });
    if (!status.accepted()) {
        throw ApiError(
            kErrCmpRefused,
            "인증서 폐지 요청이 다음 오류로 인해 거절되었습니다.. : "_ko + status.firstText());
    }
}

CmpItem certRecovery(CLTK_API_CTX& ctx, const CaAddress& ca, const Enrolment& enrolment,
                     const CmpItem& signing) {
    Conversation conversation(ctx, ca, Operation::Recovery, enrolledSession(enrolment));
    // The environment text is not needed, but a refusal of the GENM still ends the recovery here.
    conversation.greet();
    const ByteString content = kitStep(kErrKrrNotBuilt, [&] { return recoveryRequest(signing); });
    const auto encoding = conversation.ask(kKrr, conversation.build(kKrr, content));
    const cmp::Certified recovered = plainStep(kErrBadKrp, [&] {
        const cmp::Reply reply = conversation.read(kKrr, encoding);
        // An error reply becomes a result with a status and no pairs, so requireAccepted() has to
        // run before the pairs are used.
        return reply.error ? cmp::Certified{*reply.error} : cmp::readRecovered(reply.content);
    });
    conversation.requireAccepted(kKrr, recovered.status);
    conversation.confirm(recovered.pairs);
    const cmp::CertifiedPair& pair = recovered.pairs.front();
    // The signing key opens the recovered key, so signing.key must hold the key itself and not be
    // empty as on a token. The confirmation has already gone out when this step fails.
    const kit::PrivateKey key =
        kitStep(kErrDecryptionFailed, "복구된 키분배용 개인키 획득에 실패하였습니다."_ko,
                [&] { return pair.decipherKey(kit::PrivateKey(signing.key)); });
    return {std::string(kKmType), pair.certificate.encoding(), key.encoding()};
}

}  // namespace keystead::cltk
