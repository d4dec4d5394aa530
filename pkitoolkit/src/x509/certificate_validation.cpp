// Whether a certificate may be trusted. The revocation checks have their own file.
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/certificate_contents.h"
#include "pkitoolkit/src/x509/codes.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

// Shared by the anonymous helpers and the `X509Certificate` methods below, so their refusals are
// logged under one name.
constinit const Logger kLog{"X509Certificate"};

using Refusal = KCertificateValidationException;

// A refusal keeps its class; any other failure of the toolkit leaves as a plain `PKIException`.
template <class Checks>
bool runChecks(Checks checks, Site site = Site::current()) {
    // The pointer form of `dynamic_cast` gives null instead of throwing, and it also matches
    // classes derived from `Refusal`. Other failures are raised anew with their code and text,
    // while a refusal is left to `guarded`.
    const auto passOn = [&](const PKIException& failure) {
        if (dynamic_cast<const Refusal*>(&failure) == nullptr) {
            kLog.fail<PKIException>({failure.getErrorCode(), site}, "%s", failure.what());
        }
    };
    guarded(kLog, checks, passOn, site);
    // The result is never false: a failed check leaves as an exception, so callers have to catch.
    return true;
}

void requireCriticalKeyUsage(const X509Certificate& certificate) {
    // Starts as absent, so that a state `getKeyUsage` leaves untouched is refused too.
    int state = kExtensionAbsent;
    certificate.getKeyUsage(&state);
    if (state == kExtensionAbsent) {
        kLog.fail<Refusal>(kKeyUsageMissing,
                           "인증서 검증에 실패하였습니다. 인증서에 KeyUsage 필드가 없습니다."_ko);
    }
    if (state != kExtensionCritical) {
        kLog.fail<Refusal>(
            kKeyUsageNotCritical,
            "인증서 검증에 실패하였습니다. KeyUsage 확장필드가 Critical이 아닙니다."_ko);
    }
}

}  // namespace

bool X509Certificate::validate() const {
    return runChecks([&] {
        // The chain comes first, since the fields read later can be relied on only once the
        // issuer's signature over them has held.
        validateChain();
        validateValidity();
        // A self-signed CA skips both KeyUsage and revocation.
        if (!isSelfSignedCA()) {
            requireCriticalKeyUsage(*this);
            // The ARL check depends on the toolkit's setting and comes on top of the CRL check,
            // not in place of it.
            if (PKIToolKitMain::isARLValidation()) {
                validateARL();
            }
            validateCRL();
        }
        validatePolicies();
    });
}

// Makes no revocation check. Policies come before KeyUsage here, so a certificate failing both
// reports 3013 or 3014, where `validate` would report 3007 or 3008.
bool X509Certificate::fastValidate() const {
    return runChecks([&] {
        validateChain();
        validateValidity();
        validatePolicies();
        if (!isSelfSignedCA()) {
            requireCriticalKeyUsage(*this);
        }
    });
}

bool X509Certificate::validateChain() const {
    // Held until the method returns, so it covers the look-up in `CAList` and each later use of
    // the `issuer` pointer.
    const ToolkitLock lock(kLog);
    withPlainFailure(kLog, [&] {
        const X509Certificate* issuer = CAList::getIssuerCert(this);
        if (issuer == nullptr) {
            kLog.fail<Refusal>(
                kCaInfoMissing,
                "체인 검증 중 인증서 발급자의 정보를 찾을수가 없습니다. 발급자('%s')"_ko,
                getIssuerName());
        }
        if (!verifySignature(issuer)) {
            kLog.fail<Refusal>(
                kCertificateSignatureInvalid,
                "체인 검증 중 인증서 서명 검증에 실패하였습니다.발급자('%s'). 주체이름('%s')"_ko,
                getIssuerName(), getSubjectDN());
        }
        // The view makes this a comparison of characters, not of pointers. The match is exact: a
        // difference in case or blanks is refused.
        if (std::string_view(issuer->getSubjectDN()) != getIssuerName()) {
            kLog.fail<Refusal>(kIssuerNameDiffers,
                               "체인 검증 중 인증서 이름 검증에 실패하였습니다. "
                               "인증서 발급자('%s')와 CA인증서의 Subject('%s')가 다릅니다."_ko,
                               getIssuerName(), issuer->getSubjectDN());
        }
    });
    return true;
}

bool X509Certificate::validateValidity() const {
    DateTime now;
    // Read once, so both bounds are held against the same moment. Both are inclusive: a time equal
    // to notBefore or notAfter passes.
    now.getCurrentTime();
    if (impl_->notBefore() > now) {
        kLog.fail<Refusal>(kCertificateNotYetValid,
                           "인증서 유효기간 검증에 실패하였습니다. "
                           "유효기간시작일('%s')이 현재시간('%s)보다 미래입니다."_ko,
                           getNotBefore(), now.toString(true));
    }
    if (impl_->notAfter() < now) {
        kLog.fail<Refusal>(kCertificateExpired,
                           "인증서 유효기간 검증에 실패하였습니다. 인증서가 만료되었습니다. "
                           "유효기간종료일('%s') 현재시간('%s)"_ko,
                           getNotAfter(), now.toString(true));
    }
    return true;
}

bool X509Certificate::validatePolicies() const {
    bool isCa = false;
    getBasicConstraints(&isCa, nullptr);
    // A CA passes here even without policies.
    if (isCa) {
        return true;
    }
    CertificatePolicy* policies = getCertificatePolicies();
    if (policies == nullptr || policies->getCertficatePolicyCount() == 0) {
        kLog.fail<Refusal>(
            kPoliciesMissing,
            "인증서 정책 검증에 실패하였습니다. 사용자 인증서에 정책 필드가 없습니다."_ko);
    }
    // One allowed policy is enough. After the loop this holds the last one tried: with A and B
    // both refused, the message names B.
    const char* identifier = "";
    for (int index = 0; index < policies->getCertficatePolicyCount(); ++index) {
        identifier = policies->getCertficatePolicy(index)->getPolicyIdentifier();
        if (PKIToolKitMain::hasInitialPolicies(getIssuerName(), identifier)) {
            return true;
        }
    }
    kLog.fail<Refusal>(kPolicyNotAllowed,
                       "인증서 정책 검증에 실패하였습니다. '%s'는 허용된 정책이 아닙니다."_ko,
                       identifier);
}

}  // namespace QMPKI
