/*
 * Takes a decoded CMS SignedData and gets from it what a time-stamp check needs: its content type,
 * the result of its signatures, certificates and attributes of its signers, and the TSTInfo. The
 * functions keep no state, but the caller must have decoded the token before passing it. Signers
 * are numbered from 0, and an empty array stands for a certificate or attribute that was not
 * found.
 */
#include "pkitoolkit/src/service/engine/tsp_token.h"

#include <string>

#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/common.h"
#include "platform/format.h"

namespace pkitoolkit::engine::tsp {
namespace {

bool isAboutTimeRange(const QMPKI::PKIException& failure) {
    // The exception is recognised by its text, so this depends on `what()` writing the code in
    // this form. The trailing space keeps a code such as 12 from matching 123.
    const std::string mark = platform::printfFormat("code=%d ", asn1::kTimeOutOfRange);
    return std::string_view(failure.what()).find(mark) != std::string_view::npos;
}

}  // namespace

std::optional<Failure> contentTypeFailure(QMPKI::CMSSignedData& token) {
    const ByteArray type(token.getContentType());
    if (type.text() == QMPKI::id_ct_TSTInfo.getDotValNotation()) {
        return std::nullopt;
    }
    return Failure{Failure::Kind::Malformed, std::string(type.text())};
}

Result<int> verifySigners(QMPKI::CMSSignedData& token, const ByteArray& content,
                          bool certificateRequired) {
    int verified = 0;
    for (int signer = 0; signer < token.getSignerInfoCount(); ++signer) {
        const ByteArray certificate = signerCertificate(token, signer);
        if (certificate.isEmpty()) {
            if (certificateRequired) {
                return Failure{Failure::Kind::NotAnswered, std::to_string(signer)};
            }
            // A skipped signer is not counted. Of three signers with one certificate missing, the
            // result is 2, and it is 0 when none is carried.
            continue;
        }
        if (!token.verify(content, certificate, signer)) {
            return Failure{Failure::Kind::Signer, std::to_string(signer)};
        }
        ++verified;
    }
    return verified;
}

ByteArray signerCertificate(const QMPKI::CMSSignedData& token, int signer) {
    ByteArray der;
    token.getSignerCertificate(&der, signer);
    return der;
}

ByteArray authorityCertificate(const QMPKI::CMSSignedData& token, const ByteArray& authorityName) {
    const int signers = token.getSignerInfoCount();
    // A single signer's certificate is returned without comparing its subject with
    // `authorityName`; the caller must do that if it matters.
    if (signers == 1 || (signers > 0 && authorityName.isEmpty())) {
        return signerCertificate(token, 0);
    }
    // Running backwards makes the last match win: if signers 0 and 2 both have the subject, 2 is
    // returned.
    for (int signer = signers - 1; signer >= 0; --signer) {
        ByteArray der = signerCertificate(token, signer);
        if (!der.isEmpty() && authorityName == decodedCertificate(der).getSubjectDN()) {
            return der;
        }
    }
    return {};
}

ByteArray signingCertificateAttribute(const QMPKI::CMSSignedData& token) {
    const int count = token.getSignerInfoCount() > 0 ? token.getSignedAttributeCount(0) : 0;
    for (int index = 0; index < count; ++index) {
        ByteArray type;
        ByteArray value;
        token.getSignedAttribute(&type, &value, 0, index, 0);
        if (type.text() == QMPKI::id_aa_signingCertificate.getDotValNotation()) {
            return value;
        }
    }
    return {};
}

QMPKI::TSTInfo decodeWithAnyTime(const Logger& log, const ByteArray& der) {
    try {
        return decodeDer<QMPKI::TSTInfo_PDU>(log, der);
    } catch (const QMPKI::ASN1DecodingException& failure) {
        // The strict decoding comes first, and only a time out of range earns the lenient second
        // try. Other errors are thrown on, so that lenient rules do not admit otherwise malformed
        // data.
        if (!isAboutTimeRange(failure)) {
            throw;
        }
        return decodeDer<QMPKI::TSTInfo_PDU>(log, der, Coding::Lenient);
    }
}

}  // namespace pkitoolkit::engine::tsp
