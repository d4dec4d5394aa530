/*
 * Validates a certificate by building candidate paths from a CA list and putting each through
 * trust, path rules and revocation until one passes. runValidation makes a Run that may read the
 * cached CA list, and a second one with a refreshed list if the first throws StalePath. A Run
 * acquires the list and composes its paths on construction; validate() then goes through them,
 * with path_ and stage_ telling the checks and the error handling where they are. A revocation
 * list with an issuer of its own starts a nested runValidation, linked to the outer Validation so
 * that circles are noticed.
 */
#include "keystead/cltk/validation/run.h"

#include <algorithm>
#include <exception>

#include "keystead/cltk/cert_path.h"
#include "keystead/cltk/trace.h"
#include "keystead/cltk/validation.h"
#include "keystead/cltk/validation/list_times.h"
#include "keystead/cltk/validation/revocation_lists.h"
#include "keystead/cltk/validation/trust_lists.h"
#include "keystead/kit/certification_path.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/locations.h"
#include "keystead/kit/names.h"

namespace keystead::cltk {
namespace {

using kit::Certificate;
using kit::PathFailure;

// Not an ApiError, so the handlers that reword or collect ApiErrors let it through to
// runValidation.
class StalePath : public std::exception {};

// What asks for a fresh path, once no path from the cached list has passed.
struct StaleSign {
    std::string remark;
};

// How far a path got: one that got further is the likelier one.
enum class Stage { Trust, Rules, Revocation, EndCertificate };

kit::Purpose purposeOf(int type) {
    switch (type) {
        case CLTK_CERT_SIGN:
            return kit::Purpose::Signing;
        case CLTK_CERT_KM:
            return kit::Purpose::KeyManagement;
        case CLTK_CERT_OCSP_SERVER:
            return kit::Purpose::OcspServer;
        case CLTK_CERT_TSA_SERVER:
            return kit::Purpose::TimeStampServer;
        case kCrlIssuerType:
            return kit::Purpose::CrlIssuer;
        default:
            return kit::Purpose::Any;
    }
}

int codeOf(PathFailure::Kind kind) {
    switch (kind) {
        case PathFailure::IssuerExpired:
        case PathFailure::Validity:
            return kErrPathValidityPeriod;
        case PathFailure::KeyUsage:
            return kErrPathKeyUsage;
        case PathFailure::BasicConstraints:
            return kErrPathBasicConstraints;
        case PathFailure::Names:
            return kErrPathNameConstraints;
        case PathFailure::Policy:
            return kErrPathPolicy;
        default:
            return kErrPathInvalid;
    }
}

// Throws StalePath to be repeated without the cache. Each path that the CA list offers is tried
// until one passes; when none does, the failure of the one that got furthest, the first of those,
// is the answer. What the end certificate's own revocation check finds is the answer at once,
// unless it is no revocation and a later path has another certificate of its issuer, under which
// the check may answer otherwise.
class Run {
public:
    // The order matters: composePaths reads ctx_, validation_ and acquired_, which are declared
    // and thus initialised before paths_, while path_ and stage_ are not yet set. It may throw
    // StalePath, so the constructor must run inside runValidation's try.
    Run(CLTK_API_CTX& ctx, Validation& validation, CacheUse use)
        : ctx_(ctx),
          validation_(validation),
          acquired_(acquireCertPath(ctx, validation.type, validation.subject, use)),
          paths_(composePaths()) {}

    Certificate validate() {
        std::optional<ApiError> failure;
        Stage furthest = Stage::Trust;
        std::optional<std::string> staleRemark;
        for (size_t at = 0; at < paths_.size(); ++at) {
            try {
                return validate(paths_[at]);
            } catch (const StaleSign& sign) {
                staleRemark = staleRemark.value_or(sign.remark);
            } catch (const ApiError& error) {
                // With paths over the issuer certificates A, A and B, a failed CRL check on the
                // first path goes on, as B follows; on the third it is thrown at once. A
                // revocation is thrown on any of them.
                if (stage_ == Stage::EndCertificate &&
                    (isRevocation(error) || !anotherIssuerFollows(at))) {
                    throw;
                }
                // Only a later stage replaces the kept failure. If three paths fail at Trust,
                // Revocation and Revocation, the second one's error is thrown at the end.
                if (!failure || stage_ > furthest) {
                    failure = error;
                    furthest = stage_;
                }
            }
        }
        // A stale sign outweighs the failures of other paths, since a fresh list may offer a path
        // that passes.
        if (staleRemark) {
            repeatBecause(*staleRemark);
        }
        // A path that neither passed nor gave a stale sign has set a failure, so this is filled as
        // long as build gave at least one path.
        throw *failure;
    }

private:
    // Paths run from the root to the end certificate, so the issuer is the last but one: index 1
    // of 3. In a path of one certificate that certificate stands as its own issuer.
    static const Certificate& endIssuerOf(const kit::CertificationPath& path) {
        const auto& certificates = path.certificates();
        return certificates[certificates.size() < 2 ? 0 : certificates.size() - 2];
    }

    bool anotherIssuerFollows(size_t at) const {
        return std::any_of(paths_.begin() + static_cast<std::ptrdiff_t>(at) + 1, paths_.end(),
                           [&](const kit::CertificationPath& path) {
                               return endIssuerOf(path) != endIssuerOf(paths_[at]);
                           });
    }

    Certificate validate(const kit::CertificationPath& path) {
        path_ = &path;
        // Each stage is set before its step, as validate() reads it when the step throws.
        stage_ = Stage::Trust;
        // Cleared for each path, so that a responder or a revocation found on an abandoned path is
        // not taken for a finding of this one.
        validation_.responder.reset();
        validation_.revokedByOcsp = false;
        checkTrust();
        stage_ = Stage::Rules;
        checkPath();
        stage_ = Stage::Revocation;
        if (ctx_.nRevocationMode != 0) {
            checkRevocation();
        }
        return path.certificates().back();
    }

    bool ofResponder() const { return validation_.type == CLTK_CERT_OCSP_SERVER; }
    bool checks(int modeBit) const { return (ctx_.nRevocationMode & modeBit) != 0; }
    std::string whose() const { return ofResponder() ? "OCSP " : "검증하고자 하는 "_ko; }

    [[noreturn]] void repeatBecause(const std::string& remark) const {
        writeTrace(ctx_,
                   {kTraceRule, remark,
                    "상위 인증서를 디렉토리 서버로부터 획득하여 다시 인증서를 검증합니다....."_ko,
                    kTraceRule});
        throw StalePath();
    }

    // The trusted certificates, which end a path; the trust check reports an unreadable set.
    std::vector<Certificate> anchors() const {
        std::vector<Certificate> anchors;
        try {
            for (const ByteString& encoding : trustedRoots(ctx_)) {
                anchors.emplace_back(encoding);
            }
        } catch (const std::exception&) {
            // Certificates read before the failure are kept: if the third does not parse, the
            // first two are returned.
            return anchors;
        }
        return anchors;
    }

    std::vector<kit::CertificationPath> composePaths() const {
        writeTrace(ctx_, "- 인증서 경로 구축"_ko);
        try {
            const auto cas = kit::readCaList(acquired_.caList);
            kit::require(!cas.empty(), "there are no CA certificates");
            if (validation_.type != kCrlIssuerType) {
                return kit::CertificationPath::build(Certificate(validation_.subject), cas,
                                                     anchors(), validationTime(ctx_));
            }
            // A list fetched for the CRL's issuer ends with it; one that the caller set holds it
            // anywhere, maybe more than once.
            const auto named = namesakes(cas, platform::asText(validation_.subject));
            // The candidate number counts from the back of the list, because namesakes goes
            // through it in reverse: 0 is the last certificate of that name.
            kit::require(validation_.candidate < named.size(),
                         "the list does not hold the CRL's issuer");
            return kit::CertificationPath::build(*named[validation_.candidate], cas, anchors(),
                                                 validationTime(ctx_));
        } catch (const kit::Error& error) {
            if (acquired_.fromCache) {
                writeTrace(
                    ctx_,
                    {kTraceRule + "\n", "!! 인증서 경로 구축에 실패하였습니다.\n"_ko,
                     "상위 인증서를 디렉토리 서버로부터 획득하여 다시 인증서 경로를 구축합니다.....\n"_ko,
                     kTraceRule + "\n\n"});
                throw StalePath();
            }
            writeTrace(ctx_, " +- 실패 ..."_ko);
            throw ApiError::fromKit(
                kErrPathNotBuilt,
                (ofResponder() ? "OCSP " : "") + "인증서 경로 구성을 실패하였습니다."_ko,
                error.what());
        }
    }

    void checkTrust() const {
        writeTrace(ctx_, {" +- 성공 ..."_ko, "- 경로상의 최상위 인증기관 인증서 신뢰 여부 확인"_ko,
                          " +- 검증자가 지정한 신뢰하는 인증기관 인증서 목록에 있는지 확인"_ko});
        const auto roots = trustedRoots(ctx_);
        const ByteString& root = path_->root().encoding();
        // validatedIssuers sets the anchor to the root of the path being checked, so a CRL's
        // issuer must end at that same root. An empty anchor accepts any root that is trusted.
        const bool sameAnchor =
            validation_.anchor.empty() || std::ranges::equal(root.view(), validation_.anchor);
        const bool trusted = sameAnchor && std::ranges::count(roots, root) > 0;
        writeTrace(ctx_, trusted ? "  +- 성공 ..."_ko : "  +- 실패 ..."_ko);
        // A root missing from the trusted set may still be vouched for. With a different anchor
        // that is not even asked, and the path fails.
        if (!trusted && (!sameAnchor || !isVouchedFor(ctx_, path_->root(), roots))) {
            throw ApiError(
                kErrRootNotTrusted,
                whose() + "인증서 경로의 최상위 인증기관 인증서를 신뢰할 수 없습니다."_ko);
        }
    }

    void checkPath() const {
        writeTrace(ctx_, {"- 인증서 경로 검증"_ko, " +- // 4.1. 인증서 정책 설정"_ko,
                          " +- // 4.2. 인증서 검증 시간 설정"_ko, " +- // 4.3. 경로 검증"_ko});
        // Responders and time stamp servers are checked without the caller's policies and need no
        // explicit one. For the other types the scope bit turns that demand off: a scope of 0x10
        // gives false, 0 gives true.
        const bool ofServer = ofResponder() || validation_.type == CLTK_CERT_TSA_SERVER;
        const auto failure = path_->validate({
            .time = validationTime(ctx_),
            .purpose = purposeOf(validation_.type),
            .policies = ofServer ? std::vector<std::string>() : validation_.policies,
            .explicitPolicy = !ofServer && (ctx_.nVerifyScope & CLTK_SCOPE_NO_EXPLICIT_POLICY) == 0,
            .strictEndCertificate = (ctx_.nVerifyScope & CLTK_SCOPE_STRICT_END) != 0,
        });
        // Only a cached list is worth repeating for. The same failure with any other list goes on
        // below and is reported as kErrPathValidityPeriod.
        if (failure && failure->kind == PathFailure::IssuerExpired && acquired_.fromCache) {
            throw StaleSign{"!! 상위 인증서 중 유효기간이 만료된 인증서가 있습니다."_ko};
        }
        writeTrace(ctx_, failure ? " +- 실패 ..."_ko : " +- 성공 ..."_ko);
        if (failure) {
            const int code = codeOf(failure->kind);
            throw ApiError::fromKit(code, (ofResponder() ? "OCSP" : "") + standardText(code),
                                    failure->detail);
        }
    }

    void checkRevocation() {
        writeTrace(ctx_, "- 인증서 폐지여부 확인"_ko);
        // A nested run for a CRL's issuer writes the same root again, as checkTrust has held it to
        // the anchor by then.
        ctx_.pRootCert = path_->root().encoding();
        const bool endsWithCa = validation_.type == kCrlIssuerType;
        const size_t last = path_->certificates().size() - 1;
        // A trusted certificate that is not self-signed stands for its CA, as a trust anchor does
        // (RFC 5280, 6.1): its issuer's lists are not at hand.
        const size_t first = kit::isIssuerOf(path_->root(), path_->root()) ? 0 : 1;
        // In a path of root, CA and user this covers 0 and 1 and leaves 2 to checkEndCertificate.
        // When the path ends with a CRL's issuer it covers 2 as well, and no end certificate check
        // follows.
        for (size_t index = first; checks(CLTK_CHECK_ARL) && index < last + (endsWithCa ? 1 : 0);
             ++index) {
            checkCa(index);
        }
        // In the second branch, first exceeds last only when a trusted certificate that is not
        // self-signed is the whole path (1 against 0); then nothing is left to check.
        if (endsWithCa) {
            writeTrace(ctx_, " +- 성공"_ko);
        } else if (first <= last) {
            stage_ = Stage::EndCertificate;
            checkEndCertificate(path_->certificates()[last], issuerAt(last));
        }
    }

    const Certificate& issuerAt(size_t index) const {
        return path_->certificates()[index == 0 ? 0 : index - 1];
    }

    void checkCa(size_t index) {
        writeTrace(ctx_, index == 0 ? " +- Root 인증서 폐지여부 확인"_ko
                                    : " +- 인증기관 인증서 폐지여부 확인"_ko);
        const Certificate& ca = path_->certificates()[index];
        const auto points =
            kitStep(kErrBadCertificate,
                    whose() + "인증서의 인증기관 인증서 중 잘못된 인증서가 있습니다."_ko,
                    [&] { return ca.extension(kit::oids::kCrlDistributionPoints); });
        if (!points) {
            writeTrace(ctx_, "  +- ARL 배포 지점 정보 없음"_ko);
            return;
        }
        // A list's issuer that is no CA is listed with its issuer's other certificates.
        const bool isCa = ca.basicConstraints().value_or(kit::BasicConstraints()).ca;
        // Only a CRL's issuer can be last here, as checkRevocation leaves other end certificates
        // out of its loop.
        const bool inCrl = index > 0 && index + 1 == path_->certificates().size() && !isCa;
        try {
            checkList(inCrl ? ListKind::Crl : ListKind::Arl, *points, issuerAt(index), ca);
        } catch (const ApiError& error) {
            // The cached list may hold a CA certificate that has since been replaced, so its
            // revocation asks for a fresh list first. The path's last certificate is the one under
            // validation, and its revocation stands.
            if (acquired_.fromCache && isRevocation(error) &&
                index + 1 < path_->certificates().size()) {
                throw StaleSign{"!! 상위 인증서 중 폐지/효력정지된 인증서가 있습니다."_ko};
            }
            throw ApiError(error.code(), whose() + "인증서의 인증기관 인증서 폐지 여부 확인 - "_ko +
                                             error.what());
        }
    }

    void checkEndCertificate(const Certificate& certificate, const Certificate& issuer) {
        writeTrace(ctx_, " +- 사용자 인증서 폐지여부 확인"_ko);
        // A responder's own certificate is not checked by OCSP, which could otherwise go round in
        // circles. With mode 0x06 a good OCSP answer ends the check and an undecided one leaves it
        // to the CRL; with 0x04 alone an undecided one has already thrown.
        if (checks(CLTK_CHECK_OCSP) && !ofResponder() && isGoodByOcsp(certificate, issuer)) {
            return;
        }
        if (checks(CLTK_CHECK_CRL)) {
            checkCrl(certificate, issuer);
        }
    }

    // False when OCSP cannot tell and the CRL is left to ask.
    bool isGoodByOcsp(const Certificate& certificate, const Certificate& issuer) {
        writeTrace(ctx_, "  +- OCSP 이용"_ko);
        const std::string url =
            kitStep(kErrBadCertificate, "검증하고자 하는 인증서의 형식이 잘못되었습니다."_ko,
                    [&] { return kit::accessLocation(certificate, kit::oids::kOcsp); });
        if (url.empty()) {
            ensure(checks(CLTK_CHECK_CRL), kErrNoOcspResponder);
            return false;
        }
        try {
            askResponder(url, certificate, issuer);
            writeTrace(ctx_, "   +- 성공 ..."_ko);
            return true;
        } catch (const ApiError& error) {
            validation_.revokedByOcsp = isRevocation(error);
            if (!validation_.revokedByOcsp) {
                writeTrace(ctx_, "   +- 실패 ... (원인 : %s)"_ko, error.what());
            }
            if (validation_.revokedByOcsp || !checks(CLTK_CHECK_CRL)) {
                throw;
            }
            return false;
        }
    }

    // RFC 6960, 4.2.2.2: a responder other than the CA speaks for the certificates of the CA that
    // certified it, and for no other CA's, however trusted its own path. Another's answer, even a
    // revocation, is thus a bad answer, and its responder is left unvalidated. The check comes
    // before the responder's own validation, which may fetch lists.
    void askResponder(const std::string& url, const Certificate& certificate,
                      const Certificate& issuer) {
        // Held back until the signer has been judged, as checkOcspStatus sets the responder before
        // it throws for a revoked or unknown status.
        std::exception_ptr status;
        try {
            checkOcspStatus(ctx_, url, certificate.encoding(), &issuer, validation_.requester,
                            validation_.responder);
        } catch (const ApiError&) {
            status = std::current_exception();
        }
        if (validation_.responder && !kit::isIssuerOf(issuer, *validation_.responder)) {
            validation_.responder.reset();
            throw ApiError::fromKit(kErrOcspStatusMissing, "잘못된 OCSP 응답 메시지 입니다."_ko,
                                    "the responder was not certified by the certificate's issuer");
        }
        if (status) {
            std::rethrow_exception(status);
        }
    }

    void checkCrl(const Certificate& certificate, const Certificate& issuer) {
        writeTrace(ctx_, "  +- CRL 이용"_ko);
        const auto points = kitStep(kErrBadCertificate, [&] {
            return certificate.extension(kit::oids::kCrlDistributionPoints);
        });
        if (!points) {
            writeTrace(ctx_, "   +- CRL 배포지점 정보 없음"_ko);
            return;
        }
        try {
            checkList(ListKind::Crl, *points, issuer, certificate);
            writeTrace(ctx_, "   +- 성공"_ko);
        } catch (const ApiError& error) {
            writeTrace(ctx_, "   +- 실패"_ko);
            throw ApiError(error.code(), whose() + "인증서의 폐지 여부 확인 - "_ko + error.what());
        }
    }

    void checkList(ListKind kind, ByteView extension, const Certificate& issuer,
                   const Certificate& certificate) {
        const auto points = kitStep(kErrBadCrlDistributionPoint, [&] {
            return kit::DistributionPoints::decode(extension, certificate);
        });
        // A direct list is checked against the certificate's own issuer in this path. An indirect
        // one names its issuer, which is first validated with a path of its own.
        if (points.crlIssuer.empty()) {
            checkRevocationList(ctx_, kind, points.locations, std::span(&issuer, 1), certificate);
        } else {
            checkRevocationList(ctx_, kind, points.locations, validatedIssuers(points.crlIssuer),
                                certificate);
        }
    }

    // Every certificate of that name in the caller's CA list that validates, so that the list's
    // signature, not the CA list's order, picks its issuer. When none does, the failure of the
    // one that the path builder would try first.
    std::vector<Certificate> validatedIssuers(const std::string& dn) {
        writeTrace(ctx_, {kTraceRule, "Indirect CRL의 발급자 인증서 검증하기"_ko, kTraceRule});
        // Follows the running validations outwards. If A's list is issued by B and B's list by A,
        // the second request for A finds the first still running and fails instead of recursing
        // without end.
        for (const Validation* running = &validation_; running; running = running->outer) {
            ensure(running->type != kCrlIssuerType ||
                       !kit::sameDn(platform::asText(running->subject), dn),
                   kErrPathInvalid);
        }
        // Holds copies, because the pointers from namesakes reach into cas, which is gone after
        // the try.
        std::vector<Certificate> named;
        if (ctx_.pCaPubs) {
            try {
                const auto cas = kit::readCaList(*ctx_.pCaPubs);
                for (const Certificate* namesake : namesakes(cas, dn)) {
                    named.push_back(*namesake);
                }
            } catch (const kit::Error&) {
                // The validation below reports the unreadable list.
            }
        }
        // Without a namesake one run is still made, so that it either acquires a CA list for the
        // name or gives the error to report.
        const size_t candidates = std::max<size_t>(1, named.size());
        const auto likelier = [&](size_t first, size_t second) {
            return first < named.size() && second < named.size() &&
                   kit::isLikelierIssuer(named[first], named[second], validationTime(ctx_));
        };
        std::vector<Certificate> issuers;
        std::optional<ApiError> failure;
        size_t failed = 0;
        for (size_t candidate = 0; candidate < candidates; ++candidate) {
            // The nested run picks its certificate by the candidate number, so both sides must
            // order the namesakes alike, which they do by calling the same function. The outer
            // pointer stays good because this validation lasts longer than the nested call.
            Validation inner{.subject = platform::asBytes(dn),
                             .type = kCrlIssuerType,
                             .outer = &validation_,
                             .candidate = candidate,
                             .anchor = path_->root().encoding()};
            try {
                issuers.push_back(runValidation(ctx_, inner));
            } catch (const ApiError& error) {
                if (!failure || likelier(candidate, failed)) {
                    failure = error;
                    failed = candidate;
                }
            }
        }
        // At least one candidate was run, so with no issuer there is a failure to throw.
        if (issuers.empty()) {
            throw *failure;
        }
        return issuers;
    }

    static std::vector<const Certificate*> namesakes(const std::vector<Certificate>& cas,
                                                     std::string_view dn) {
        std::vector<const Certificate*> named;
        for (auto ca = cas.rbegin(); ca != cas.rend(); ++ca) {
            if (kit::sameDn(ca->subjectText(), dn)) {
                named.push_back(&*ca);
            }
        }
        return named;
    }

    CLTK_API_CTX& ctx_;
    Validation& validation_;
    AcquiredPath acquired_;
    std::vector<kit::CertificationPath> paths_;
    // Points into paths_, which does not change after construction. It is null until validate()
    // picks a path, so the checks may run only from there.
    const kit::CertificationPath* path_ = nullptr;
    Stage stage_ = Stage::Trust;
};

}  // namespace

// The second run starts afresh with its own CA list and paths but shares the Validation, whose
// responder and OCSP finding are reset for each path.
Certificate runValidation(CLTK_API_CTX& ctx, Validation& validation) {
    try {
        return Run(ctx, validation, CacheUse::Read).validate();
    } catch (const StalePath&) {
        return Run(ctx, validation, CacheUse::Refresh).validate();
    }
}

// Read anew from the context on each call. A context that holds no trusted certificates is read as
// an empty set.
std::vector<ByteString> trustedRoots(const CLTK_API_CTX& ctx) {
    return kitStep(kErrBadTrustedRoots,
                   [&] { return kit::readObjectSet(ctx.pTrustedCerts.value_or(ByteString())); });
}

}  // namespace keystead::cltk
