#include "components/shared/failure.h"

#include "platform/code_page.h"
#include "platform/code_table.h"

namespace components {
namespace {

constexpr auto kTexts = platform::codeTable<platform::CodeText<SharedStatus>>({
    {kInternalError, "작업을 처리하지 못했습니다."},
    {kCancelled, "사용자가 취소하였습니다."},
    {kNoSuchCertificate, "해당하는 인증서를 찾을 수 없습니다."},
    {kWrongPassword, "인증서 암호 또는 PIN 번호가 맞지 않습니다."},
    {kMediumFailed, "인증서 저장매체를 사용할 수 없습니다."},
    {kNothingSelected, "선택된 인증서가 없습니다."},
    {kUnusableKey, "개인키가 RSA 키가 아니거나 인증서와 맞지 않습니다."},
    {kOutsideValidity, "인증서의 유효기간이 아닙니다."},
    {kNoKeyManagementPair, "암호용 인증서가 없습니다."},
    {kNoIdentityRandom, "개인키에 신원확인용 난수가 없습니다."},
    {kKeyNotExportable, "보안토큰의 개인키는 내보낼 수 없습니다."},
    {kBadCertificate, "인증서 형식이 올바르지 않습니다."},
    {kKeyFileNotRead,
     "개인키 파일을 읽을 수 없습니다. 지원하지 않는 방식으로 암호화되었거나 형식이 올바르지 "
     "않습니다."},
    {kPathNotAllowed,
     "웹 페이지가 사용할 수 없는 경로입니다. 사용할 수 있는 폴더는 zevra.conf의 [pages] folders "
     "설정으로 정합니다."},
    {kFileNotRead, "파일을 읽을 수 없습니다."},
    {kFileNotWritten, "파일을 쓸 수 없습니다."},
});

}  // namespace

Failure::Failure(SharedStatus status, const std::string& detail)
    : Failure(status, platform::fromUtf8(kTexts[status].utf8), detail) {}

Failure::Failure(int16_t status, const std::string& text, const std::string& detail)
    : std::runtime_error(detail.empty() ? text : text + " (" + detail + ")"), status_(status) {}

}  // namespace components
