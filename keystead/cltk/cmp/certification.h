// What an issue and an update have in common: from the GENM to the stored certificates. Failures
// are ApiErrors, and remove the new keys that are not safely stored.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "keystead/cltk/cmp/conversation.h"

namespace keystead::cltk {

// What an update replaces, by certReqId.
struct Predecessors {
    std::map<int, kit::Certificate> certificates;
    std::map<int, kit::PrivateKey> otherKeys;
    // Called for a type once nothing can go wrong with its successor any more.
    std::function<void(std::string_view type)> retire;
};

class Certification {
public:
    Certification(CLTK_API_CTX& ctx, Conversation& conversation, NewKeys& newKeys,
                  Predecessors predecessors = {});

    Issued run(const IdentityInput& identity);

private:
    bool updating() const { return conversation_.operation() == Operation::Update; }
    void prepareIdentity(const IdentityInput& identity);
    ByteString buildRequest();
    void planRequests(const NewKeys::Proven& keys);
    void addRequest(int id, std::optional<kit::cmp::ProvenKey> key);
    void checkKeyLength() const;
    void readReply(ByteView encoding);
    void matchToRequests();
    const kit::cmp::CertifiedPair* certified(int id) const;
    Issued store();

    CLTK_API_CTX& ctx_;
    Conversation& conversation_;
    NewKeys& newKeys_;
    Predecessors predecessors_;
    const Message& message_;

    kit::cmp::CaEnvironment environment_;
    ByteString idn_;
    ByteString caKmCertificate_;
    ByteString random_;
    std::vector<kit::cmp::CertificateRequest> requests_;
    std::map<int, kit::PrivateKey> ownKeys_;  // Of the other types, and one that the CA made.
    kit::cmp::Certified certified_;
    NewKeys::Discard onFailure_ = NewKeys::Discard::All;
};

}  // namespace keystead::cltk
