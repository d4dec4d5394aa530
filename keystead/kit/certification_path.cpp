#include "keystead/kit/certification_path.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <tuple>

#include "keystead/kit/asn1.h"
#include "keystead/kit/name_constraints.h"
#include "pkitoolkit/src/x509/path_search.h"

namespace keystead::kit {
namespace {

using Path = std::vector<Certificate>;

bool chainsByName(const Certificate& issuer, const Certificate& certificate) {
    return X509_NAME_cmp(X509_get_subject_name(issuer.native()),
                         X509_get_issuer_name(certificate.native())) == 0;
}

bool isValidAt(const Certificate& certificate, int64_t time) {
    return certificate.notBefore() <= time && time <= certificate.notAfter();
}

// The search's questions, answered for the kit's certificates at the time of the validation.
struct SearchRules {
    int64_t time;

    bool namesIssuer(const Certificate& issuer, const Certificate& certificate) const {
        return chainsByName(issuer, certificate);
    }
    bool signs(const Certificate& issuer, const Certificate& certificate) const {
        return isIssuerOf(issuer, certificate);
    }
    bool likelier(const Certificate& first, const Certificate& second) const {
        return isLikelierIssuer(first, second, time);
    }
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
    for (Path& path :
         pkitoolkit::PathSearch<Certificate, SearchRules>(cas, anchors, {time}).pathsFrom(target)) {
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
