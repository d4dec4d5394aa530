/*
 * Turns result codes into the Korean texts shown for them, and toolkit results into the codes that
 * the storage classes report. The two mappings are meant to be chained: a caller first narrows a
 * toolkit result to a storage code and then asks for that code's text. Nothing here keeps state,
 * so the functions can be called in any order.
 */
#include "keystead/storage/storage_codes.h"

#include "keystead/cltk/result_codes.h"
#include "platform/code_page.h"
#include "platform/code_table.h"

namespace keystead::storage {
namespace {

// The table is partial on purpose: kCaCertNotFound, kNotTheNationalRoot, kNoSuchPair and
// kNoMatchingCert have no entry. A new code that is recorded in an error needs a line here, or its
// message stays empty.
constexpr auto kTexts = platform::partialCodeTable<platform::CodeText<StorageCode>>({
    {kInitFailed, "보안모듈 초기화실패"},
    {kVerificationFailed, "인증서 검증 실패"},
    {kCertNotLoaded, "인증서 로딩실패"},
    {kRootNotDownloaded,
     "선택한 사용자 인증서의 최상위 인증기관 인증서를 다운하는데 실패했습니다."},
    {kCertExpired, "만료된 인증서입니다."},
    {kCertOnHold, "효력정지된 인증서입니다."},
    {kCertRevoked, "폐지된 인증서입니다."},
    {kCardLibraryNotLoaded, "스마트 카드를 LIB 로딩 실패로 사용할수 없는 상태입니다."},
    {kLibraryNotUnloaded, "동적 미디어라이브러리 해제중 오류발생"},
    {kWrongPassword, "인증서 암호가 맞지않습니다."},
    {kKeyNotRead, "개인키를 읽을 수 없습니다."},
    {kKeyNotWritten, "개인키를 저장하는데 실패했습니다."},
    {kWrongCardPin, "스마트카드 핀번호가 맞지않습니다."},
    {kNoCertOnCard, "스마트카드에 인증서가 존재하지 않습니다."},
    {kNoIssuer, "인증서 발급자 정보가 없습니다."},
    {kNoSubject, "인증서의 주체정보가 없습니다."},
    {kNoKeyUsage, "인증서의 키 용도 정보가 없습니다."},
    {kNoCommonName, "인증서의 CN정보가 없습니다."},
    {kNoPolicy, "인증서 정책 정보가 없습니다."},
    {kNoValidity, "인증서 유효기간 정보가 없습니다."},
    {kNoVersion, "인증서 버젼정보가 없습니다."},
    {kNoSerialNumber, "인증서 시리얼번호가 없습니다."},
    {kNoSignatureAlgorithm, "인증서 서명알고리즘이 없습니다."},
    {kNoPublicKey, "인증서 공개키가 없습니다."},
    {kNoCrlDistributionPoint, "인증서 CRL배포지점 정보가 없습니다."},
    {kConfigFileNotSet, "환경파일 설정중 오류발생"},
    {kCertNotRead, "인증서 읽는데 실패했습니다."},
    {kCertNotWritten, "인증서 저장하는데 실패했습니다."},
    {kPfxNotRead, "PFX 파일을 읽는데 실패했습니다."},
    {kWrongPfxPassword, "PFX 비밀번호가 맞지않아 파일을 읽는데 실패했습니다."},
    {kPfxNotWritten, "PFX 파일을 생성하여 내보내는데 실패했습니다."},
    {kCertNotDeleted, "인증서를 지우는데 실패했습니다."},
    {kKeyNotDeleted, "개인키를 지우는데 실패했습니다."},
    {kHashFailed, "해쉬연산중 오류발생"},
    {kMalformedCert, "인증서가 올바른 형식이 아닙니다."},
    {kKeyNotEncrypted, "개인키 암호화중 오류발생"},
    {kKeyNotDecrypted, "개인키 복호화중 오류발생"},
    {kDriverNotLoaded, "PKCS#11 저장매체를 LIB 로딩 실패로 사용할수 없는 상태입니다."},
    {kWrongTokenPin, "PKCS11저장매체의 핀번호가 맞지 않습니다."},
    {kNoCertOnToken, "PKCS11저장매체에 인증서가 존재하지 않습니다."},
    {kTokenFull,
     "PKCS11저장매체에 인증서를 자장할 공간이 없습니다. 기존 인증서를 삭제후에 다시 작업하십시오."},
    {kSessionNotOpened, "PKCS#11 저장매체 Session Open 에 실패했습니다."},
    {kSessionNotClosed, "PKCS#11 저장매체 Session Close 에 실패했습니다."},
    {kNoToken, "보안토큰이 컴퓨터에 연결되어 있지 않습니다. 보안토큰을 연결해 주십시오."},
    {kNoSlotList, "보안토큰의 슬롯 리스트를 가져올 수 없습니다."},
    {kTokenLoginFailed, "PKCS11저장매체 로그인에 실패하였습니다."},
});

}  // namespace

// The table holds UTF-8, and the conversion is made on each call.
std::string textOf(int code) {
    return platform::fromUtf8(kTexts.textOf(code));
}

int statusCodeOf(int verificationResult) {
    switch (verificationResult) {
        case cltk::kErrPathValidityPeriod:
            return kCertExpired;
        case cltk::kErrCertificateOnHold:
            return kCertOnHold;
        case cltk::kErrCertificateRevoked:
            return kCertRevoked;
        default:
            // kSuccess means that no special status applies, not that the verification succeeded;
            // kErrRootNotTrusted ends here too. Callers then fall back to the toolkit's code and
            // its detail text.
            return kSuccess;
    }
}

// Call it only after a failure, since kOk would also become kCertNotRead. A failed login gives
// 9533, empty content 9534 and anything else 9521.
int countFailureCodeOf(int toolkitResult) {
    if (toolkitResult == cltk::kErrUserLogin) {
        return kWrongTokenPin;
    }
    return toolkitResult == cltk::kErrEmptyContent ? kNoCertOnToken : kCertNotRead;
}

}  // namespace keystead::storage
