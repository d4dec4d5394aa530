/*
 * Shows a certificate's fields together with the result of verifying it, and serves the window's
 * buttons until it is closed. examine() reads the fields and policy texts into a Tab, verify()
 * adds the verdict, and show() passes the Tab to the window. The signing certificate is examined
 * once, during construction; the key management certificate is examined anew each time its tab is
 * asked for. A verification that reached no verdict is kept in the Tab and reported as a warning
 * after the fields are shown.
 */
#include "keystead/manager/presenters/cert_info.h"

#include "keystead/cltk/media/card.h"
#include "keystead/kit/certificate.h"
#include "keystead/kit/error.h"
#include "keystead/kit/extension_text.h"
#include "keystead/manager/presenters/authorities.h"
#include "keystead/manager/presenters/pages.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

struct Tab {
    CertDetails details;
    std::string policyAddress;
    // Why the verification came to no verdict, if it did not.
    std::optional<std::string> failure;
};

// The policy texts are an extra, so a certificate that cannot be parsed, or has no policy
// extension, gives empty ones and the rest is still shown.
kit::PolicyQualifiers qualifiersOf(ByteView encoding) {
    try {
        const kit::Certificate certificate(encoding);
        const auto policies = certificate.extension(kit::oids::kCertificatePolicies);
        return policies ? kit::policyQualifiers(*policies) : kit::PolicyQualifiers();
    } catch (const kit::Error&) {
        return {};
    }
}

// These results say something definite about the certificate itself; other failures mean that the
// verification could not be completed.
bool isVerdict(int result) {
    return result == storage::kCertExpired || result == storage::kCertOnHold ||
           result == storage::kCertRevoked;
}

class CertInfo {
public:
    explicit CertInfo(const CertChoice& choice)
        : choice_(choice), signing_(examine(choice.chosen().signCert, CertPurpose::Signing)) {}

    void run();

private:
    Tab examine(ByteView certificate, CertPurpose purpose) const;
    void verify(ByteView certificate, Tab& tab) const;
    void show(const Tab& tab);
    void ShowCertificate();
    void ShowKmCertificate();
    void showAuthorities() const;

    // The order of the members matters. The signing Tab is built by examine(), which reads
    // choice_, so the reference must come first; the window is opened after that examination. The
    // CertChoice is not copied and must outlive this object.
    const CertChoice& choice_;
    const Tab signing_;
    const std::unique_ptr<CertInfoWindow> window_ = dialogs().openCertInfo();
    std::string policyAddress_;
};

void CertInfo::run() {
    ShowCertificate();
    while (true) {
        switch (window_->next()) {
            case CertInfoAction::Close:
                return;
            case CertInfoAction::ShowSigning:
                ShowCertificate();
                break;
            case CertInfoAction::ShowKeyManagement:
                ShowKmCertificate();
                break;
            case CertInfoAction::OpenPolicy:
                // The address of the Tab shown last, since show() replaces it on each change.
                openPage(policyAddress_);
                break;
            case CertInfoAction::OpenRootDigestPage:
                openRootDigestPage();
                break;
            case CertInfoAction::ShowAuthorities:
                showAuthorities();
                break;
        }
    }
}

Tab CertInfo::examine(ByteView certificate, CertPurpose purpose) const {
    CertListItem row;
    // A certificate that the list would refuse is still shown, as far as it could be read.
    CCertList(&choice_.session()).MakeListItem(certificate, row);
    const kit::PolicyQualifiers qualifiers = qualifiersOf(certificate);

    Tab tab;
    tab.details.purpose = purpose;
    // The values go in by position, so adding or moving one shifts what the window receives in the
    // places after it.
    tab.details.fields = {row.version,          row.serial,           row.signatureAlgorithm,
                          row.caName,           row.notBefore,        row.notAfter,
                          row.subjectDn,        row.subjectAltName,   row.publicKey,
                          row.keyUsage,         row.extendedKeyUsage, row.crlDistributionPoints,
                          row.certificatePolicy};
    tab.details.issuerDn = row.issuerDn;
    tab.details.policyNotice = qualifiers.userNotice;
    tab.details.hasPolicyAddress = !qualifiers.cpsAddress.empty();
    tab.policyAddress = qualifiers.cpsAddress;
    verify(certificate, tab);
    // Must follow verify(), which may set the flag: a certificate that verifies but whose row is
    // not valid now does not count as trusted.
    tab.details.trusted = tab.details.trusted && row.validNow;
    return tab;
}

void CertInfo::verify(ByteView certificate, Tab& tab) const {
    CertDetails& details = tab.details;
    CRootCertProcess process(choice_.request().programFolder, CRootCertProcess::kDefaultRootCount);
    process.SetHashAlg(choice_.request().hashAlgorithm);
    const int kind =
        details.purpose == CertPurpose::Signing ? cltk::kSigningPair : cltk::kKeyManagementPair;
    std::string message;
    const int result = process.VerifyUserCert(certificate, kind, message);
    if (result == storage::kSuccess) {
        details.trusted = true;
        details.validityText = "유효한 인증서입니다."_ko;
        details.rootDigest = platform::toUpper(process.rootHash());
    } else if (isVerdict(result)) {
        // `failure` stays unset here, so an expired or revoked certificate shows its message in
        // the window without a warning box.
        details.validityText = message;
    } else {
        details.validityText = "인증서 검증에 실패했습니다."_ko;
        // Set even when the message is empty, because its presence alone marks the missing
        // verdict.
        tab.failure = message;
    }
}

void CertInfo::show(const Tab& tab) {
    policyAddress_ = tab.policyAddress;
    window_->setDetails(tab.details);
}

void CertInfo::ShowCertificate() {
    show(signing_);
    if (signing_.failure) {
        userInterface().warn("주의"_ko,
                             "인증서 검증에 실패했습니다.\r\n\r\n"_ko + *signing_.failure);
    }
}

void CertInfo::ShowKmCertificate() {
    const ByteString& certificate = choice_.chosen().kmCert;
    if (certificate.empty()) {
        userInterface().showMessage(
            {"주의"_ko, "암호키 분배용 인증서가 존재하지 않습니다."_ko, MessageIcon::Information});
        // Returns to the signing tab through show() and not ShowCertificate(), which would repeat
        // the warning about a failed verification.
        show(signing_);
        return;
    }
    const Tab tab = examine(certificate, CertPurpose::KeyManagement);
    show(tab);
    if (tab.failure) {
        userInterface().warn("주의"_ko,
                             tab.failure->empty() ? tab.details.validityText : *tab.failure);
    }
}

void CertInfo::showAuthorities() const {
    const int hashAlgorithm = choice_.request().hashAlgorithm;
    CRootCertProcess process;
    process.SetHashAlg(hashAlgorithm);
    std::string ignored;
    // Runs before the dialog, which lists the files of this same folder. The result is not looked
    // at, so after a failed download the dialog lists what is there.
    process.DownloadCACerts(CRootCertProcess::kCaFolder, ignored);
    runAuthorityDialog(choice_.session(), hashAlgorithm);
}

}  // namespace

void showCertificateInfo(const CertChoice& choice) {
    CertInfo(choice).run();
}

}  // namespace keystead
