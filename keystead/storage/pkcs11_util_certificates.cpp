#include <algorithm>
#include <utility>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/pkcs11/operations.h"
#include "keystead/kit/extension_text.h"
#include "keystead/kit/text.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/support/text_helpers.h"

namespace keystead {

using namespace cltk;
using storage::textOf;

namespace {

// The accredited authorities' policies for corporate general-purpose certificates.
constexpr std::string_view kCorporatePolicies[] = {
    "1.2.410.200012.1.1.3",   "1.2.410.200004.5.4.1.2", "1.2.410.200005.1.1.5",
    "1.2.410.200004.5.1.1.7", "1.2.410.200004.5.2.1.1",
};
constexpr int kKitFieldAbsent = 4096;
constexpr int kSecondLoginFailed = -1;
constexpr const char* kTimePattern = "%Y-%m-%d %H:%M:%S";

// No driver tells a full token reliably from another refusal to create an object.
bool meansNoRoom(int code) {
    return code == kErrKeyGenerationFailed || code == kErrObjectCreate;
}

}  // namespace

int CPKCS11Util::restate(int code, const char* operation, int cause) {
    return SetErrorInfo(code, operation, textOf(code), cause, m_strLastError);
}

int CPKCS11Util::recordKitFailure(int code, const char* operation, const std::string& text,
                                  int kitCode, std::string_view kitText) {
    m_strLastError = ApiError::fromKit(code, text, kitText).what();
    return SetErrorInfo(code, operation, m_strLastError, kitCode, kitText);
}

std::optional<kit::Certificate> CPKCS11Util::parse(const char* operation, ByteView certificate) {
    try {
        return kit::Certificate(certificate);
    } catch (const kit::Error& error) {
        recordKitFailure(storage::kCertNotRead, operation, textOf(storage::kCertNotRead),
                         error.code(), error.what());
        return std::nullopt;
    }
}

int CPKCS11Util::CheckCorpGeneralCert(ByteView certificate, int* corporate) {
    *corporate = 0;
    const auto parsed = parse(__func__, certificate);
    if (!parsed) {
        return storage::kCertNotRead;
    }
    try {
        if (const auto extension = parsed->extension(kit::oids::kCertificatePolicies)) {
            const auto policies = kit::policyOids(*extension);
            *corporate =
                !policies.empty() && std::ranges::count(kCorporatePolicies, policies.back());
            return kOk;
        }
        recordKitFailure(kErrNoSuchExtension, __func__, "인증서 정책 필드가 없습니다."_ko,
                         kKitFieldAbsent, "no certificate policies");
    } catch (const kit::Error& error) {
        recordKitFailure(kErrBadCertificate, __func__, standardText(kErrBadCertificate),
                         error.code(), error.what());
    }
    return storage::kCertNotRead;
}

int CPKCS11Util::CheckCertToPKCS11(ByteView signCert, ByteView kmCert) {
    int corporate = 0;
    if (const int result = CheckCorpGeneralCert(signCert, &corporate); result != kOk) {
        return SetErrorInfo(storage::kMalformedCert, "CertToPKCS11",
                            textOf(storage::kMalformedCert), result);
    }
    if (corporate != 0 && kmCert.empty()) {
        return SetErrorInfo(storage::kNoMatchingCert, "CertToPKCS11",
                            "입력된 조건에 맞는 인증서를 찾을 수가 없습니다."_ko,
                            storage::kNoMatchingCert,
                            "법인용 인증서의 키분배용 인증서가 존재하지 않습니다."_ko);
    }
    return kOk;
}

int CPKCS11Util::CertToPKCS11(ByteView signCert, ByteView signKey, ByteView kmCert,
                              ByteView kmKey) {
    int result = WriteCertAndPriKey(signCert, signKey);
    if (result == kOk && !kmCert.empty()) {
        result = WriteCertAndPriKey(kmCert, kmKey);
    }
    if (result == kOk) {
        return kOk;
    }
    return restate(meansNoRoom(result) ? storage::kTokenFull : storage::kCertNotWritten, __func__,
                   result);
}

int CPKCS11Util::CertToPKCS11Bin(const CLTK_BINSTR* signCert, const CLTK_BINSTR* signKey,
                                 const CLTK_BINSTR* kmCert, const CLTK_BINSTR* kmKey) {
    return CertToPKCS11(viewOf(signCert), viewOf(signKey), viewOf(kmCert), viewOf(kmKey));
}

int CPKCS11Util::DeleteCertPKCS11(ByteView signKeyId, ByteView kmKeyId) {
    if (const int result = run(__func__, [&] { pkcs11::loggedIn(m_pCryptoki); }); result != kOk) {
        return result;
    }
    if (signKeyId.empty()) {
        return SetErrorInfo(storage::kNoCertOnToken, __func__, textOf(storage::kNoCertOnToken));
    }
    const auto codeFor = [](int cause) {
        return cause == kErrUserLogin ? storage::kWrongTokenPin : storage::kCertNotDeleted;
    };
    if (const int result = DeleteCertAndPriKey(signKeyId); result != kOk) {
        return restate(codeFor(result), __func__, result);
    }
    const int result = kmKeyId.empty() ? kOk : DeleteCertAndPriKey(kmKeyId);
    if (result != kOk) {
        restate(codeFor(result), __func__, result);
    }
    return result == kErrUserLogin ? kSecondLoginFailed : result;
}

int CPKCS11Util::GetCertInfos(ByteView certificate, CertInfos* infos) {
    const auto parsed = parse(__func__, certificate);
    if (!parsed) {
        return storage::kCertNotRead;
    }
    try {
        infos->serialNumber = platform::toHex(parsed->serialNumber());
        infos->notBefore = kit::localTimeText(parsed->notBefore(), kTimePattern);
        infos->notAfter = kit::localTimeText(parsed->notAfter(), kTimePattern);
        infos->issuerDn = parsed->issuerText();
    } catch (const kit::Error& error) {
        return recordKitFailure(kErrBadCertificate, __func__, standardText(kErrBadCertificate),
                                error.code(), error.what());
    }
    if (GetCNFromDN(infos->issuerDn, infos->issuerCn) != 0 ||
        GetOFromDN(infos->issuerDn, infos->issuerO) != 0) {
        m_strLastError = textOf(storage::kNoCommonName);
        return SetErrorInfo(storage::kNoCommonName, __func__, m_strLastError, 1);
    }
    return kOk;
}

int CPKCS11Util::readRow(int index, TokenCertInfo& row, std::string& issuerO) {
    ByteString dn;
    CertInfos infos;
    int result = GetCertInfo(index, &row.kind, &dn, &row.keyId);
    if (result == kOk) {
        result = ReadCert(row.keyId, &row.certificate);
    }
    if (result == kOk) {
        result = GetCertInfos(row.certificate, &infos);
    }
    row.subjectDn = dn.str();
    row.serialNumber = infos.serialNumber;
    row.notBefore = infos.notBefore;
    row.notAfter = infos.notAfter;
    issuerO = infos.issuerO;
    return result;
}

int CPKCS11Util::ReadCertFromPKCS11(TokenCertInfo* rows, int caMask, int* count) {
    const int room = std::exchange(*count, 0);
    int total = 0;
    if (const int result = GetCertCnt(&total); result != kOk) {
        restate(storage::countFailureCodeOf(result), __func__, result);
        return storage::kCertNotRead;
    }
    for (int index = 0; index < total && *count < room; ++index) {
        TokenCertInfo row;
        std::string issuerO;
        if (const int result = readRow(index, row, issuerO); result != kOk) {
            return restate(storage::kCertNotRead, __func__, result);
        }
        if (const int result = ReadRandomForVID(row.keyId, &row.random); result != kOk) {
            restate(storage::kCertNotRead, __func__, result);
        }
        if (caMask == kAllCas || (caMask == kOwnCa && platform::toLower(issuerO) == "quillmark")) {
            rows[(*count)++] = std::move(row);
        }
    }
    return kOk;
}

}  // namespace keystead
