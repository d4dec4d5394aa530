#include "keystead/kit/certification_path.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <iterator>
#include <tuple>

#include "keystead/kit/asn1.h"
#include "keystead/kit/name_constraints.h"

namespace keystead::kit {
namespace {

constexpr size_t kLongestPath = 10;
constexpr int kMostSignatureChecks = 256;
constexpr size_t kMostPaths = 8;

using Path = std::vector<Certificate>;

bool chainsByName(const Certificate& issuer, const Certificate& certificate) {
    return X509_NAME_cmp(X509_get_subject_name(issuer.native()),
                         X509_get_issuer_name(certificate.native())) == 0;
}

bool isValidAt(const Certificate& certificate, int64_t time) {
    return certificate.notBefore() <= time && time <= certificate.notAfter();
}

// Every path from a target to an anchor or a self-signed root, depth first, within the bounds.
class Search {
public:
    Search(std::span<const Certificate> cas, std::span<const Certificate> anchors, int64_t time)
        : anchors_(anchors.begin(), anchors.end()) {
        for (const auto& list : {cas, anchors}) {
            for (const Certificate& certificate : list) {
                if (std::ranges::find(pool_, certificate) == pool_.end()) {
                    pool_.push_back(certificate);
                }
            }
        }
        // An order of their own, so that the order in which they were given changes nothing.
        std::ranges::sort(pool_, [&](const Certificate& a, const Certificate& b) {
            return isAnchor(a) != isAnchor(b) ? isAnchor(a) : isLikelierIssuer(a, b, time);
        });
    }

    // Those that end at an anchor first.
    std::vector<Path> pathsFrom(const Certificate& target) {
        Path path = {target};
        extend(path);
        std::ranges::move(toOthers_, std::back_inserter(toAnchors_));
        return std::move(toAnchors_);
    }

private:
    bool isAnchor(const Certificate& certificate) const {
        return std::ranges::find(anchors_, certificate) != anchors_.end();
    }

    void extend(Path& path) {
        const Certificate top = path.back();
        // Paths to other roots are kept as well but end no search, so that they hide no anchor.
        if (isAnchor(top) || isIssuerOf(top, top)) {
            std::vector<Path>& found = isAnchor(top) ? toAnchors_ : toOthers_;
            if (found.size() < kMostPaths) {
                found.push_back(path);
            }
            return;
        }
        for (const Certificate& ca : pool_) {
            if (toAnchors_.size() < kMostPaths && path.size() < kLongestPath &&
                chainsByName(ca, top) && std::ranges::find(path, ca) == path.end() &&
                checksLeft_-- > 0 && isIssuerOf(ca, top)) {
                path.push_back(ca);
                extend(path);
                path.pop_back();
            }
        }
    }

    Path anchors_;
    Path pool_;
    int checksLeft_ = kMostSignatureChecks;
    std::vector<Path> toAnchors_;
    std::vector<Path> toOthers_;
};

class PathViolation : public Error {
public:
    PathViolation(PathFailure::Kind kind, const char* detail) : Error(detail), kind(kind) {}
    PathFailure::Kind kind;
};

void demand(bool condition, PathFailure::Kind kind, const char* detail) {
    if (!condition) {
        throw PathViolation(kind, detail);
    }
}

void checkValidity(const Path& path, int64_t time) {
    for (const Certificate& certificate : path) {
        demand(&certificate == &path.back() || time <= certificate.notAfter(),
               PathFailure::IssuerExpired, "an issuer's certificate has expired");
        demand(isValidAt(certificate, time), PathFailure::Validity,
               "a certificate is outside its validity period");
    }
}

void checkExtensionsAreUnderstood(const Path& path) {
    for (const Certificate& certificate : path) {
        const uint32_t flags = X509_get_extension_flags(certificate.native());
        demand((flags & EXFLAG_INVALID) == 0, PathFailure::Other, "an extension is malformed");
        demand((flags & EXFLAG_CRITICAL) == 0, PathFailure::Other,
               "a critical extension is unknown");
    }
}

bool isSelfIssued(const Certificate& certificate) {
    return chainsByName(certificate, certificate);
}

void checkIssuers(const Path& path) {
    auto casLeft = static_cast<int64_t>(path.size());
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const auto constraints = path[i].basicConstraints();
        const bool earlyRoot = i == 0 && path[i].version() == 1;
        demand(earlyRoot || (constraints && constraints->ca), PathFailure::BasicConstraints,
               "an issuer is not a CA");
        demand(isSelfIssued(path[i]) || casLeft-- > 0, PathFailure::BasicConstraints,
               "the path is longer than a CA allows");
        if (constraints && constraints->pathLength) {
            casLeft = std::min(casLeft, *constraints->pathLength);
        }
        demand(path[i].allowsUsage(kKeyCertSign), PathFailure::KeyUsage,
               "an issuer may not sign certificates");
    }
}

void checkNames(const Path& path) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const auto extension = path[i].extension(oids::kNameConstraints);
        if (!extension) {
            continue;
        }
        const auto constraints =
            asn1::decode<NAME_CONSTRAINTS>(ASN1_ITEM_rptr(NAME_CONSTRAINTS), *extension);
        for (size_t below = i + 1; below < path.size(); ++below) {
            const bool exempt = below + 1 < path.size() && isSelfIssued(path[below]);
            demand(exempt || namesAreWithin(path[below], *constraints), PathFailure::Names,
                   "a name is not one that its CA may certify");
        }
    }
}

void freeBorrowed(STACK_OF(X509) * certificates) {
    sk_X509_free(certificates);
}

void freeOwned(STACK_OF(ASN1_OBJECT) * objects) {
    sk_ASN1_OBJECT_pop_free(objects, ASN1_OBJECT_free);
}

void checkPolicies(const Path& path, const PathRules& rules) {
    const Handle<STACK_OF(X509), freeBorrowed> chain(check(sk_X509_new_null(), "out of memory"));
    for (const Certificate& certificate : path) {
        check(sk_X509_unshift(chain.get(), certificate.native()), "out of memory");
    }
    const Handle<STACK_OF(ASN1_OBJECT), freeOwned> accepted(
        check(sk_ASN1_OBJECT_new_null(), "out of memory"));
    const std::vector<std::string> anyPolicy = {std::string(oids::kAnyPolicy)};
    for (const std::string& policy : rules.policies.empty() ? anyPolicy : rules.policies) {
        // A text that is no identifier is a policy that no certificate has.
        if (ASN1_OBJECT* object = OBJ_txt2obj(policy.c_str(), 1)) {
            sk_ASN1_OBJECT_push(accepted.get(), object);
        }
    }
    X509_POLICY_TREE* tree = nullptr;
    int isExplicit = 0;
    const int result = X509_policy_check(&tree, &isExplicit, chain.get(), accepted.get(),
                                         rules.explicitPolicy ? X509_V_FLAG_EXPLICIT_POLICY : 0);
    X509_policy_tree_free(tree);
    ERR_clear_error();
    demand(result == X509_PCY_TREE_VALID, PathFailure::Policy, "no acceptable policy");
}

bool hasExtendedUsage(const Certificate& certificate, uint32_t usage) {
    return certificate.extension(oids::kExtendedKeyUsage) &&
           (X509_get_extended_key_usage(certificate.native()) & usage) != 0 &&
           certificate.allowsUsage(kDigitalSignature | kNonRepudiation);
}

bool serves(const Certificate& certificate, Purpose purpose) {
    switch (purpose) {
        case Purpose::Signing:
            return certificate.allowsUsage(kDigitalSignature);
        case Purpose::KeyManagement:
            return certificate.allowsUsage(kKeyEncipherment | kKeyAgreement);
        case Purpose::OcspServer:
            return hasExtendedUsage(certificate, XKU_OCSP_SIGN);
        case Purpose::TimeStampServer:
            return hasExtendedUsage(certificate, XKU_TIMESTAMP);
        case Purpose::CrlIssuer:
            return certificate.allowsUsage(kCrlSign);
        case Purpose::Any:
            break;
    }
    return true;
}

// A list's issuer needs cRLSign and a valid path, not cA (RFC 5280, 6.3.3 (f)).
void checkTarget(const Certificate& target, const PathRules& rules) {
    demand(serves(target, rules.purpose), PathFailure::KeyUsage,
           "the certificate is not for this purpose");
    if (rules.purpose != Purpose::CrlIssuer && rules.strictEndCertificate) {
        for (const Oid oid : {oids::kPolicyMappings, oids::kNameConstraints,
                              oids::kPolicyConstraints, oids::kInhibitAnyPolicy}) {
            demand(!target.extension(oid), PathFailure::Other,
                   "the end certificate has an extension of a CA");
        }
    }
    // RFC 5280, 4.2.1.10: the extension belongs in CA certificates only.
    demand(target.basicConstraints().value_or(BasicConstraints()).ca ||
               !target.extension(oids::kNameConstraints),
           PathFailure::Names, "a certificate that is no CA's constrains names");
}

}  // namespace

bool isLikelierIssuer(const Certificate& first, const Certificate& second, int64_t time) {
    const auto key = [&](const Certificate& certificate) {
        return std::tuple(!isValidAt(certificate, time), -certificate.notBefore());
    };
    return key(first) != key(second) ? key(first) < key(second)
                                     : std::ranges::lexicographical_compare(
                                           first.encoding().view(), second.encoding().view());
}

bool isIssuerOf(const Certificate& issuer, const Certificate& certificate) {
    return chainsByName(issuer, certificate) &&
           succeeds([&] { certificate.verifySignature(issuer.publicKey()); });
}

std::vector<CertificationPath> CertificationPath::build(const Certificate& target,
                                                        std::span<const Certificate> cas,
                                                        std::span<const Certificate> anchors,
                                                        int64_t time) {
    std::vector<CertificationPath> paths;
    for (Path& path : Search(cas, anchors, time).pathsFrom(target)) {
        std::ranges::reverse(path);
        paths.push_back(CertificationPath(std::move(path)));
    }
    require(!paths.empty(), "no chain of signatures leads to a root");
    return paths;
}

CertificationPath::CertificationPath(const Certificate& target, std::span<const Certificate> cas,
                                     int64_t time)
    : CertificationPath(build(target, cas, {}, time).front()) {}

std::optional<PathFailure> CertificationPath::validate(const PathRules& rules) const {
    try {
        checkValidity(certificates_, rules.time);
        checkExtensionsAreUnderstood(certificates_);
        checkIssuers(certificates_);
        checkNames(certificates_);
        checkPolicies(certificates_, rules);
        checkTarget(certificates_.back(), rules);
        return std::nullopt;
    } catch (const PathViolation& violation) {
        return PathFailure{violation.kind, violation.what()};
    } catch (const Error& error) {
        return PathFailure{PathFailure::Other, error.what()};
    }
}

}  // namespace keystead::kit
