// A certification path and its validation (RFC 5280, 6), without revocation. Signatures are checked
// by the kit and not by X509_verify_cert, which gives up on KCDSA and HAS-160; policies and name
// constraints are OpenSSL's work.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keystead/kit/certificate.h"

namespace keystead::kit {

// By name and signature.
bool isIssuerOf(const Certificate& issuer, const Certificate& certificate);

// The order in which the path builder tries issuers: those valid at `time` first, then newer ones
// first, then by their encodings.
bool isLikelierIssuer(const Certificate& first, const Certificate& second, int64_t time);

// What the last certificate of a path is to be good for.
enum class Purpose { Any, Signing, KeyManagement, OcspServer, TimeStampServer, CrlIssuer };

struct PathRules {
    int64_t time = 0;
    Purpose purpose = Purpose::Any;
    std::vector<std::string> policies;  // Dotted; none means any.
    bool explicitPolicy = false;
    bool strictEndCertificate = false;  // It may have none of the extensions that constrain CAs.
};

struct PathFailure {
    enum Kind { IssuerExpired, Validity, KeyUsage, BasicConstraints, Names, Policy, Other };

    Kind kind;
    std::string detail;
};

class CertificationPath {
public:
    // Every path from the target through `cas` to a certificate of `anchors`, which ends a path
    // (RFC 5280, 6.1), or to a self-signed root, with every signature verified; bounded in length,
    // in signatures checked and in the number of paths to anchors, which those to other roots do
    // not use up. Those that end at an anchor come first; then, at each step, anchors before
    // other CAs, CAs that are valid at `time` before others and newer ones before older. Neither
    // the order of `cas` nor that of `anchors` changes the answer. Throws kit::Error when there
    // is none.
    static std::vector<CertificationPath> build(const Certificate& target,
                                                std::span<const Certificate> cas,
                                                std::span<const Certificate> anchors, int64_t time);
    // The first path that build() finds without anchors.
    CertificationPath(const Certificate& target, std::span<const Certificate> cas, int64_t time);

    // The root first and the target last.
    const std::vector<Certificate>& certificates() const { return certificates_; }
    const Certificate& root() const { return certificates_.front(); }

    // Whether to trust the root is the caller's decision.
    [[nodiscard]] std::optional<PathFailure> validate(const PathRules& rules) const;

private:
    explicit CertificationPath(std::vector<Certificate> certificates)
        : certificates_(std::move(certificates)) {}

    std::vector<Certificate> certificates_;
};

}  // namespace keystead::kit
