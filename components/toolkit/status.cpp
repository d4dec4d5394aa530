#include "components/toolkit/status.h"

#include "platform/code_page.h"
#include "platform/code_table.h"

namespace components::toolkit {
namespace {

constexpr auto kTexts = platform::codeTable<platform::CodeText<Status>>({
    {kUnsupportedAlgorithm, "지원하지 않는 알고리즘입니다."},
    {kWrongKey, "대칭키 또는 IV의 형식이나 길이가 올바르지 않습니다."},
    {kNoSymmetricKey, "설정된 대칭키가 없습니다."},
    {kNoPeerCertificate, "수신자 인증서가 설정되지 않았습니다."},
    {kBadRecipient, "수신자 인증서가 RSA 암호용 인증서가 아닙니다."},
    {kNotBase64, "Base64 형식이 아닙니다."},
    {kNoSuchItem, "요청한 항목이 없습니다."},
    {kUnsupported, "지원하지 않는 기능입니다."},
    {kMalformedMessage, "데이터의 형식이 올바르지 않습니다."},
    {kNoSigner, "서명자가 없는 서명 데이터입니다."},
    {kNoSignerCertificate, "서명 데이터에 서명자 인증서가 없습니다."},
    {kWrongSignature,
     "서명 검증에 실패하였습니다. 데이터가 변경되었거나 서명이 올바르지 않습니다."},
    {kSigningFailed, "전자서명에 실패하였습니다."},
    {kEnvelopingFailed, "전자봉투 생성에 실패하였습니다."},
    {kNotForThisKey, "선택한 인증서로 열 수 없는 전자봉투입니다."},
    {kEncryptionFailed, "암호화에 실패하였습니다."},
    {kDecryptionFailed, "복호화에 실패하였습니다. 키가 다르거나 데이터가 변경되었습니다."},
    {kTimeStampFailed, "타임스탬프를 발급받지 못했습니다."},
    {kWrongTimeStamp, "타임스탬프가 서명을 증명하지 않습니다."},
    {kNoTimeStampAuthority, "타임스탬프 서버가 설정되지 않았습니다. (tsaUrl)"},
    {kBadDirectoryUrl, "디렉토리 주소는 ldap://호스트:포트/DN 형식이어야 합니다."},
    {kDirectoryFailed, "디렉토리에서 데이터를 읽지 못했습니다."},
    {kRevoked, "폐지된 인증서입니다."},
    {kCertificateOutsideValidity, "인증서의 유효기간이 아닙니다."},
    {kUntrustedCertificate, "신뢰할 수 있는 인증기관이 발급한 인증서가 아닙니다."},
});

}  // namespace

void fail(Status status, const std::string& detail) {
    throw Failure(status, platform::fromUtf8(kTexts[status].utf8), detail);
}

}  // namespace components::toolkit
