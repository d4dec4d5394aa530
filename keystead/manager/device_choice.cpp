#include "keystead/manager/cert_issue_management.h"
#include "keystead/manager/presenters/token_driver.h"
#include "keystead/manager/success_log.h"
#include "keystead/storage/target_checks.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

constexpr int kMostPinTries = 3;

}  // namespace

void CCertIssueManagement::SelectDevice(int sourceMedium) {
    const LoggedStep logged("SelectDevice");
    const auto choice = dialogs().chooseMedium(
        {.currentMedium = sourceMedium, .disableCurrent = sourceMedium != kNoMedium});
    if (!choice) {
        cancel("저장매체 선택을 취소하였습니다"_ko);
    }
    cert_.medium = choice->medium;
    cert_.mediumName = choice->medium == kMediaRemovable ? choice->driveRoot : "";
    cert_.pin.clear();

    if (cert_.medium == kMediaSmartCard) {
        openCard();
    } else if (cert_.medium == kMediaToken) {
        openToken();
    } else if (cert_.medium == kMediaRemovable &&
               !platform::isFolder(platform::nativePath(cert_.mediumName))) {
        if (sourceMedium == kMediaHardDisk) {
            userInterface().inform("주의"_ko,
                                   "이동식디스크가 연결되어 있지 않아 작업이 취소됩니다."_ko);
            cancel();
        }
        offerHardDisk("이동식디스크가"_ko);
    }
}

void CCertIssueManagement::askPin(PinStyle style) {
    const auto pin = dialogs().askPin(style);
    if (!pin) {
        cancel("핀번호 입력을 취소하였습니다."_ko);
    }
    cert_.pin = pin->view();
}

void CCertIssueManagement::offerHardDisk(const std::string& absent) {
    if (!userInterface().ask(
            "주의"_ko, absent +
                           " 연결되어 있지않습니다. \n저장매체를 하드디스크로 "
                           "변경하시겠습니까?\n아니오(N)를 선택하시면 작업이 취소됩니다."_ko)) {
        cancel();
    }
    cert_.medium = kMediaHardDisk;
    cert_.mediumName.clear();
    cert_.pin.clear();
}

void CCertIssueManagement::openCard() {
    for (int tries = 1;; ++tries) {
        askPin(PinStyle::Card);
        const int code = readCardCertificate().code;
        if (code == cltk::kErrNoCard) {
            offerHardDisk("스마트 카드가"_ko);
        }
        if (code != cltk::kErrWrongCardPin) {
            return;
        }
        if (tries == kMostPinTries) {
            userInterface().warn("확인"_ko, "핀번호를 3회이상 틀렸습니다.\n작업이 취소됩니다."_ko);
            cancel({}, kMgmtNoCertificate);
        }
        userInterface().warn(
            "주의"_ko, "스마트 카드 핀번호가 맞지 않습니다. \n핀번호를 다시 입력하십시오."_ko);
    }
}

CCertIssueManagement::CardContent CCertIssueManagement::readCardCertificate(Entry entry) {
    if (const int code = context_.loadLibrary(programFolder_ + cltk::kCardLibraryName)) {
        failAs(storage::kCardLibraryNotLoaded, toolkitCause(code), storage::kCardLibraryNotLoaded);
    }
    PasswordAttempt attempt(cardPinKey(), entry);
    if (!attempt.admitted()) {
        context_.unloadLibrary();
        return {cltk::kErrWrongCardPin, cltk::standardText(cltk::kErrWrongCardPin), {}};
    }
    ByteString certificate;
    const int code = context_.run(cltk::operation::kMediaCardReadCert, [&](CLTK_API_CTX& toolkit) {
        certificate = cltk::readCardCert(toolkit, cltk::kSigningPair, cert_.pin.c_str());
    });
    if (code == cltk::kOk) {
        attempt.succeeded();
    } else if (code != cltk::kErrWrongCardPin) {
        attempt.notTried();
    }
    CardContent content{code, context_.errorText(), std::move(certificate)};
    context_.unloadLibrary();
    return content;
}

void CCertIssueManagement::openToken() {
    for (int tries = 1;; ++tries) {
        auto waiting = userInterface().showWait("보안토큰 구동프로그램을 검색하고 있습니다."_ko);
        const auto driver = chooseTokenDriver(tokenService_.get(), hashAlgorithm_);
        waiting.reset();
        if (!driver) {
            cancel("보안토큰 드라이버 선택을 취소했습니다."_ko);
        }
        cert_.mediumName = *driver;
        askPin(PinStyle::Token);
        PKCS11OpenSession2();

        int count = 0;
        const int code = tokenService_->GetCertCnt(&count);
        if (code == cltk::kOk) {
            return;
        }
        tokenService_->UnloadDriver();
        if (code == cltk::kErrNoCard) {
            offerHardDisk("보안토큰이"_ko);
            return;
        }
        if (code != cltk::kErrUserLogin) {
            userInterface().warn("오류"_ko, "보안토큰으로 인증서를 저장할 수 없습니다."_ko);
            cancel();
        }
        if (tries == kMostPinTries) {
            userInterface().warn("확인"_ko,
                                 "보안토큰의 핀번호를 3회이상 틀렸습니다.\n작업이 취소됩니다."_ko);
            cancel();
        }
        userInterface().warn("주의"_ko,
                             "보안토큰의 핀번호가 맞지 않습니다. \n핀번호를 다시 입력하십시오."_ko);
    }
}

void CCertIssueManagement::PKCS11OpenSession2(Entry entry) {
    const LoggedStep logged("PKCS11OpenSession2");
    TokenInfo token{};
    int code = tokenService_->GetTokenInfo(tokenService_->slotId(), &token);
    if (code == cltk::kOk) {
        if (!checkTokenMemory(token, "오류"_ko)) {
            failReported(storage::kTokenFull);
        }
        code = logIn(entry);
    }
    if (code == cltk::kErrWrongTokenPin) {
        userInterface().warn("보안토큰 PIN번호 에러"_ko, "보안토큰 PIN번호가 맞지 않습니다."_ko);
        failReported(storage::kWrongTokenPin);
    }
    if (code != cltk::kOk) {
        failAs(storage::kSessionNotOpened, errorOf(*tokenService_), kMgmtIssueFailed);
    }
}

int CCertIssueManagement::logIn(Entry entry) {
    PasswordAttempt attempt(tokenPinKey(cert_.mediumName), entry);
    if (!attempt.admitted()) {
        return cltk::kErrWrongTokenPin;
    }
    const int code = tokenService_->Login(cert_.pin.c_str());
    if (code == cltk::kOk) {
        attempt.succeeded();
    } else if (code != cltk::kErrWrongTokenPin) {
        attempt.notTried();
    }
    return code;
}

int CCertIssueManagement::PKCS11OpenSession(TokenSession& token, bool needsRoom) const {
    const LoggedStep logged("PKCS11OpenSession");
    if (const int code = token.findToken(cert_.signKey)) {
        return code;
    }
    if (needsRoom && !checkTokenMemory(token.token(), "오류"_ko)) {
        return storage::kTokenFull;
    }
    switch (token.open(cert_.pin)) {
        case cltk::kOk:
            return storage::kSuccess;
        case cltk::kErrUserLogin:
            return storage::kTokenLoginFailed;
        case cltk::kErrWrongTokenPin:
            userInterface().warn("오류"_ko, "보안토큰 PIN 번호가 맞지 않습니다."_ko);
            return storage::kWrongTokenPin;
        default:
            return storage::kSessionNotOpened;
    }
}

void CCertIssueManagement::closeSession(const TokenSession& token) {
    if (const int code = token.close()) {
        errors_.SetErrorInfo(step_, storage::kSessionNotClosed, toolkitCause(code));
    }
}

}  // namespace keystead
