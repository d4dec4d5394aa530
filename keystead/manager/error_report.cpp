#include "keystead/manager/error_report.h"

#include <charconv>
#include <map>

#include "keystead/cltk/result_codes.h"
#include "keystead/manager/operation.h"
#include "keystead/storage/storage_codes.h"
#include "keystead/support/setup.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

// Empty unless the detail is that of a step of the exchange with the authority.
std::string cmpDescription(int detail) {
    using namespace cltk;
    constexpr int kCmpConnectFailed = 4009;
    static const std::map<int, const char*> kDescriptions = {
        {kErrGenmNotBuilt,
         "CA의 인증서 관리 정책 정보를 획득하기 위한 요청 메세지(GENM) 생성에 실패하였습니다."},
        {kErrBadGenp,
         "인증서 관리 정책 정보 획득을 위한 요청 메세지에 대한 응답 메세지 처리에 "
         "실패하였습니다.(WRONG GENP)"},
        {kErrIrNotBuilt, "인증서 요청 메세지(IR) 생성에 실패하였습니다."},
        {kErrBadIp, "인증서 요청에 대한 응답 메세지 처리에 실패하였습니다.(WRONG IP)"},
        {kErrKurNotBuilt, "인증서/키 갱신 요청 메세지(KUR) 생성에 실패하였습니다."},
        {kErrBadKup, "인증서/키 갱신 요청에 대한 응답 메세지 처리에 실패하였습니다.(WRONG KUP)"},
        {kErrRrNotBuilt, "인증서 폐지 요청 메세지(RR) 생성에 실패하였습니다."},
        {kErrBadRp, "인증서 폐지 요청에 대한 응답 메세지 처리에 실패하였습니다.(WRONG RP)"},
        {kErrConfNotBuilt,
         "인증서 관리가 잘 이루어졌음을 CA 서버에 전송하기 위한 메세지(CONF) 생성에 "
         "실패하였습니다."},
        {kCmpConnectFailed, "CMP Connect 에 실패하였습니다."},
        {kErrCmpSend, "CA 서버에 접속하는데 실패하였습니다."},
        {kErrCmpReceive, "CA 서버에 메시지 전송하는데 실패하였습니다."},
        {kErrCmpRefused, "CA 서버에서 요청 메세지 처리에 실패하였습니다."},
        {kErrKrrNotBuilt, "키 복구 요청 메세지(KRR) 생성에 실패하였습니다."},
        {kErrBadKrp, "키 복구 요청에 대한 응답 메세지 처리에 실패하였습니다.(WRONG KRP)"},
    };
    const auto found = kDescriptions.find(detail);
    return found == kDescriptions.end() ? "" : platform::fromUtf8(found->second);
}

// The hyphen counts as the number's sign.
int numberInHead(std::string_view head) {
    head.remove_prefix(std::min(head.find('-'), head.size()));
    int number = 0;
    std::from_chars(head.data(), head.data() + head.size(), number);
    return number;
}

}  // namespace

std::string resultText(int code) {
    static const std::map<int, const char*> kTexts = {
        {kMgmtInitFailed, "보안모듈 초기화실패"},
        {kMgmtIssueFailed, "인증서 발급 실패 "},
        {kMgmtRenewalFailed, "인증서 갱신 실패"},
        {kMgmtHoldFailed, "인증서 효력정지 실패"},
        {kMgmtRevokeFailed, "인증서 폐지 실패"},
        {kMgmtIdentityFailed, "신원확인 실패"},
        {kMgmtPasswordCheckFailed, "인증서 암호확인 실패"},
        {kMgmtPasswordChangeFailed, "인증서 암호변경 실패"},
        {kMgmtDeleteFailed, "인증서 삭제 실패"},
        {kMgmtStoreCopyFailed, "윈도우 저장소에 인증서 저장실패"},
        {kMgmtExportFailed, "인증서 내보내기 실패"},
        {kMgmtImportFailed, "인증서 가져오기 실패"},
        {kMgmtCopyFailed, "인증서 복사 실패"},
        {kMgmtChoiceFailed, "인증서 로딩실패"},
        {kMgmtPfxNotBuilt, "PFX 파일생성 실패"},
        {kMgmtFeeNotPaid, "과금하지 않은 인증서입니다."},
        {kMgmtFeeCheckFailed, "과금여부 확인에 실패했습니다."},
        {kMgmtPathNotBuilt, "인증서가 손상되었습니다.(CCertIssueManagement::MakeCertPath())"},
        {kMgmtSignFailed, "서명데이터 생성에 실패하였습니다."},
        {kMgmtWrongKmPassword, "암호화용 개인키 비밀번호가 올바르지 않습니다."},
        {kMgmtTokenSignFailed, "PKCS11저장매체 서명에 실패하였습니다."},
        {kMgmtNoSuchCertificate, "입력된 조건에 맞는 인증서를 찾을 수가 없습니다."},
    };
    const auto found = kTexts.find(code);
    return found == kTexts.end() ? storage::textOf(code) : platform::fromUtf8(found->second);
}

ErrorInfo causeOf(int detail, std::string_view text) {
    ErrorInfo cause;
    cause.setDetail(detail);
    cause.detailMessage = text;
    return cause;
}

int ParsignErrMsg(std::string& text, int& number) {
    WriteClientLog("ParsignErrMsg Start");
    const size_t first = text.find('|');
    if (first == std::string::npos) {
        return -1;
    }
    number = numberInHead(std::string_view(text).substr(0, first));
    if (const size_t second = text.find('|', first + 1); second != std::string::npos) {
        const std::string third = text.substr(std::min(second + 2, text.size()));
        text = "(" + third + ")" + text.substr(first + 1, second - first - 1);
        WriteClientLog("ParsignErrMsg End");
    }
    return static_cast<int>(first) + 1;
}

ErrorInfo parsedCauseOf(int detail, std::string toolkitText) {
    ParsignErrMsg(toolkitText, detail);
    return causeOf(detail, toolkitText);
}

void ErrorReport::SetErrorInfo(std::string_view step, int code, const ErrorInfo& cause) {
    SetErrorInfo(step, code, resultText(code), cause);
}

void ErrorReport::SetErrorInfo(std::string_view step, int code, std::string_view message,
                               const ErrorInfo& cause) {
    const LoggedStep logged("SetErrorInfo");
    record_.setDetail(cause.detail);
    // Some storage failures have no toolkit call behind them, and so only their own text.
    record_.detailMessage = cause.detailMessage.empty() ? cause.message : cause.detailMessage;
    record_.setCode(code);
    record_.message = message;
    WriteErrorLog(step);
}

void ErrorReport::WriteErrorLog(std::string_view step) {
    const LoggedStep logged("WriteErrorLog");
    keystead::WriteErrorLog(librarySetup().programFolder, qualifiedName(step), record_);

    const std::string description = cmpDescription(record_.detail);
    text_ =
        platform::printfFormat("[%s]\n\n오류번호 : %s\n오류내용 : %s%s\n\n"_ko,
                               record_.message.text(), record_.detailText.data(),
                               description.empty() ? "" : description + "\n\n상세오류내용 : "_ko,
                               record_.detailMessage.text());
}

}  // namespace keystead
