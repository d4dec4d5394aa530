// The authority's signing of a token and encoding of a response.
#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/tsp/codes.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using QMPKI::TSAException;

namespace {

constinit const Logger kLog{"TSA"};

// RFC 2634, section 5.4.
ByteArray encodeSigningCertificate_(const ByteArray& der) {
    QMPKI::SigningCertificate attribute;
    withLoggedFailure(kLog, [&] {
        const QMPKI::X509Certificate certificate = decodedCertificate(der);
        const QMPKI::IssuerSerial name({directoryNameOf(nameOf(certificate.getIssuerName()))},
                                       certificate.getSerialNumberToHugeInt());
        attribute.get_certs().push_back({digestOf(QMPKI::oid::id_sha1, der).view(), name});
    });
    return withFailure<TSAException>(
        kLog, kSigningCertificateNotEncoded,
        "SigningCertificate필드를 인코드하지 못했습니다. (%s)"_ko,
        [&] { return encodeDer<QMPKI::SigningCertificate_PDU>(kLog, attribute); });
}

}  // namespace

void TSA::setResponseStatus(int status, const ByteArray& text, int failureBit) {
    QMPKI::PKIStatusInfo info(status);
    if (!text.isEmpty()) {
        info.ensure_statusString().push_back(text.view());
    }
    if (failureBit >= 0) {
        OssBitString bits;
        Util::setPKIFailureInfo(&bits, failureBit);
        info.set_failInfo(bits);
    }
    held_.response.set_status(info);
}

void TSA::setResponseSignature(const ByteArray& certificate, const ByteArray& encryptedKey,
                               const char* password, const char* signatureOid,
                               const QList<ByteArray>* certificatePaths) {
    withLoggedFailure(kLog, [&] {
        ByteArray info;
        encodeTstInfo(&info);

        QMPKI::CMSSignedData token;
        token.setMakeContentInfoType(false);
        if (const pki_algorithm_info* row = Util::find_algorithm_info_by_oid(signatureOid)) {
            token.setSignatureAlgorithm(row->type);
        }
        token.setContent(info, QMPKI::id_ct_TSTInfo.getDotValNotation().c_str(), true);
        token.setSigningTime(nullptr);
        token.setSignerCertNKey(certificate, encryptedKey, password, kSameCertAdded);
        if (certificatePaths != nullptr) {
            for (const ByteArray& path : *certificatePaths) {
                token.setCertificate(path.c_str(), kSameCertAdded);
            }
        }
        token.addSignedAttribute(QMPKI::id_aa_signingCertificate.getDotValNotation().c_str(),
                                 encodeSigningCertificate_(certificate));
        ByteArray signedData;
        token.sign(&signedData);
        held_.signedToken = platform::toBytes(signedData.view());
    });
}

void TSA::setResponseSignatureFile(const char* certificatePath, const char* keyPath,
                                   const char* password, const char* signatureOid,
                                   const QList<ByteArray>* certificatePaths) {
    withLoggedFailure(kLog, [&] {
        const ByteArray certificate = loadFile(certificatePath);
        setResponseSignature(certificate, loadFile(keyPath), password, signatureOid,
                             certificatePaths);
    });
}

void TSA::encodeResponse(ByteArray* out) {
    if (!held_.signedToken.empty()) {
        held_.response.set_timeStampToken(
            {QMPKI::oid::id_signedData, platform::ByteView(held_.signedToken)});
    }
    withFailure<TSAException>(
        kLog, kStampResponseNotEncoded, "TimeStamp정보(response)를 분석하지 못했습니다. (%s)"_ko,
        [&] { deliver(out, encodeDer<QMPKI::TimeStampResp_PDU>(kLog, held_.response)); });
}

void TSA::encodeResponseFile(const ByteArray& path) {
    withLoggedFailure(kLog, [&] {
        ByteArray der;
        encodeResponse(&der);
        FileUtil::save(path.charData(), der, true);
    });
}
