/*
 * Checks a certificate against the installed CA list and its revocation lists, and reports the
 * outcome as a status with a text. Both public functions pass their check to findingOf(), which
 * loads the list, decodes the certificate and turns the PKI toolkit's exceptions into findings.
 */
#include "components/toolkit/findings.h"

#include "components/toolkit/pki_calls.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "platform/code_page.h"

namespace components::toolkit {

namespace {

/// What `check` of the decoded certificate finds, once the CA list is loaded.
template <typename Check>
Finding findingOf(ByteView certificate, const Check& check) {
    loadCaList();
    QMPKI::X509Certificate decoded;
    // Decoding has its own try block so that unreadable bytes are told apart from a certificate
    // that was read but not accepted.
    try {
        decoded.decode(ByteArray(certificate));
    } catch (const PKIException& error) {
        return {kBadCertificate, error.what()};
    }
    try {
        if (check(decoded)) {
            return {};
        }
        return {kUntrustedCertificate, ""};
    } catch (const PKIException& error) {
        const std::string text = error.what();
        if (error.getErrorCode() != pkitoolkit::kCertificateRevoked) {
            return {kUntrustedCertificate, text};
        }
        const std::string& start = "폐지시간("_ko;
        // Cuts the time out from between the marker and the next ')'. With a marker of 9 bytes at
        // 10 and the ')' at 33, it takes 14 bytes from 19. If either is missing, the whole text is
        // given.
        const size_t from = text.find(start);
        const size_t to = text.find(')', from);
        return {kRevoked, from == std::string::npos || to == std::string::npos
                              ? text
                              : text.substr(from + start.size(), to - from - start.size())};
    }
}

}  // namespace

Finding validateCertificate(ByteView certificate) {
    return findingOf(certificate,
                     [](const QMPKI::X509Certificate& decoded) { return decoded.validate(); });
}

Finding checkRevocation(ByteView certificate, bool crl, bool arl) {
    return findingOf(certificate, [&](const QMPKI::X509Certificate& decoded) {
        // The lists are fetched from where the certificate says only once its issuer is known.
        decoded.validateChain();
        if (arl && !decoded.isSelfSignedCA()) {
            decoded.validateARL();
        }
        if (crl && !decoded.isSelfSignedCA()) {
            decoded.validateCRL();
        }
        // Reaching this line means that nothing threw: here failures come as exceptions. With
        // neither list asked for, only the chain is checked.
        return true;
    });
}

}  // namespace components::toolkit
