#include "keystead/manager/presenters/selection.h"

#include <limits>

#include "keystead/cltk/result_codes.h"
#include "keystead/manager/presenters/cert_info.h"
#include "keystead/manager/presenters/pfx_browse.h"
#include "keystead/manager/presenters/program_info.h"
#include "keystead/manager/presenters/token_driver.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using Kind = CertSelectAction::Kind;
using platform::SecretString;

constexpr size_t kDateLength = 10;
constexpr size_t kNoRow = std::numeric_limits<size_t>::max();

void warn(const std::string& text) {
    userInterface().warn("주의"_ko, text);
}

void inform(const std::string& title, const std::string& text) {
    userInterface().showMessage({title, text, MessageIcon::Information});
}

CertSelectRequest requestFor(SelectMode mode, MediaType firstMedium = kMediaHardDisk) {
    using Field = CertSelectRequest::SecretField;
    switch (mode) {
        case SelectMode::Print:
        case SelectMode::SubjectDn:
            return {Field::Hidden, true, firstMedium};
        case SelectMode::View:
            return {Field::Disabled, false, firstMedium};
        default:
            return {Field::Shown, true, firstMedium};
    }
}

bool needsSecret(SelectMode mode) {
    return requestFor(mode).secretField == CertSelectRequest::SecretField::Shown;
}

bool needsKeyFiles(SelectMode mode) {
    return needsSecret(mode) && mode != SelectMode::Delete;
}

bool worksOnToken(SelectMode mode) {
    return mode != SelectMode::Copy && mode != SelectMode::Password;
}

std::string listingFailure(MediaType medium, const ErrorInfo& error) {
    if (medium == kMediaToken) {
        const bool plain = error.code == storage::kWrongTokenPin || error.code == storage::kNoToken;
        return (plain ? error.message : error.detailMessage).str();
    }
    if (medium != kMediaSmartCard) {
        return "디스크가 없습니다."_ko;
    }
    switch (error.detail) {
        case cltk::kErrWrongCardPin:
            return "스마트 카드의 핀번호를 확인하십시오."_ko;
        case cltk::kErrEmptyContent:
            return "인증서가 존재하지 않습니다."_ko;
        default:
            return error.detailMessage.str();
    }
}

bool confirmOuterBlanks() {
    return userInterface().showMessage(
        {"확인"_ko,
         "입력하신 암호의 앞 또는 뒤에 공백이 입력되었습니다. 그대로 진행하시겠습니까?"_ko,
         MessageIcon::Question, MessageButtons::YesNoDefaultNo});
}

class Selection {
public:
    explicit Selection(CertChoice& choice)
        : choice_(choice),
          mode_(choice.request().mode),
          window_(dialogs().openCertSelect(requestFor(mode_, choice.request().firstMedium))) {}

    bool run();

private:
    void changeMedium(MediaType medium);
    std::optional<std::string> askWhere();
    void FillCertList();
    std::optional<size_t> listedRow(const CertSelectAction& action) const;
    bool accept(const CertSelectAction& action);
    bool read(size_t row, SelectMode mode, const SecretString& secret);

    CertChoice& choice_;
    const SelectMode mode_;
    const std::unique_ptr<CertSelectWindow> window_;
    MediaType medium_ = kMediaHardDisk;
    // Nothing while the user has not said which drive, driver or PIN; then no row is listed.
    std::optional<std::string> mediumName_ = "하드디스크"_ko;
    SecretString cardPin_;
};

bool Selection::run() {
    if (const MediaType first = choice_.request().firstMedium; first != medium_) {
        changeMedium(first);
    } else {
        FillCertList();
    }
    while (true) {
        const CertSelectAction action = window_->next();
        switch (action.kind) {
            case Kind::Close:
                return false;
            case Kind::Accept:
                if (accept(action)) {
                    return true;
                }
                break;
            case Kind::ChangeMedium:
                changeMedium(action.medium);
                break;
            case Kind::View:
                if (read(listedRow(action).value_or(kNoRow), SelectMode::View, {})) {
                    showCertificateInfo(choice_);
                }
                break;
            case Kind::Browse:
                if (browseForPfx(choice_.storage())) {
                    FillCertList();
                }
                break;
            case Kind::ShowProgramInfo:
                ShowProgramInfo(choice_.request(), choice_.session());
                break;
        }
    }
}

void Selection::changeMedium(MediaType medium) {
    medium_ = medium;
    cardPin_.clear();
    window_->setRows({});
    // First of all, so that a password is never tried as a token's PIN.
    window_->clearSecret();
    window_->setSecretLabel(medium == kMediaToken ? "보안토큰 PIN 번호"_ko : "인증서 비밀번호"_ko);
    mediumName_ = askWhere();
    FillCertList();
}

std::optional<std::string> Selection::askWhere() {
    switch (medium_) {
        case kMediaRemovable:
            return dialogs().chooseDrive(choice_.request().drives);
        case kMediaToken:
            if (!worksOnToken(mode_)) {
                warn("보안토큰에서는 선택하신 기능을 수행할수 없습니다."_ko);
                return std::nullopt;
            }
            return chooseTokenDriver(choice_.tokenService(), choice_.request().hashAlgorithm);
        case kMediaSmartCard:
            if (const auto pin = dialogs().askPin(PinStyle::Card)) {
                cardPin_ = *pin;
                return "저장토큰"_ko;
            }
            return std::nullopt;
        default:
            return "하드디스크"_ko;
    }
}

void Selection::FillCertList() {
    if (!mediumName_) {
        return;
    }
    const int result = choice_.load(medium_, *mediumName_, cardPin_);
    std::vector<CertRow> rows;
    for (const CertListItem& item : choice_.rows()) {
        rows.push_back({item.subjectCn, item.caName, item.policyName,
                        item.notAfter.substr(0, kDateLength), item.validNow});
    }
    window_->setRows(rows);

    if (result == storage::kNoCertOnCard || result == storage::kNoSuchPair) {
        inform("주의"_ko, "인증서가 존재하지 않습니다."_ko);
    } else if (result != storage::kSuccess) {
        if (result != CCertList::kUnknownMedium) {
            inform("주의"_ko, listingFailure(medium_, choice_.error()));
        }
        if (medium_ == kMediaSmartCard) {
            // A card counts wrong PINs, so it is not listed again without a new one.
            cardPin_.clear();
            mediumName_.reset();
        }
    }
}

std::optional<size_t> Selection::listedRow(const CertSelectAction& action) const {
    return mediumName_ && action.row.value_or(kNoRow) < choice_.rows().size() ? action.row
                                                                              : std::nullopt;
}

bool Selection::accept(const CertSelectAction& action) {
    if (platform::trimmed(action.secret).size() != action.secret.size() && !confirmOuterBlanks()) {
        window_->clearSecret();
        return false;
    }
    const auto row = listedRow(action);
    if (!row) {
        warn("인증서를 선택하세요."_ko);
        return false;
    }
    if (needsSecret(mode_) && action.secret.empty()) {
        warn(medium_ == kMediaToken ? "보안토큰 PIN 번호를 입력하십시오."_ko
                                    : "인증서 비밀번호를 입력하십시오."_ko);
        window_->clearSecret();
        return false;
    }
    const bool onDisk = medium_ == kMediaHardDisk || medium_ == kMediaRemovable;
    if (onDisk && needsKeyFiles(mode_) && !choice_.HasKeyFiles(*row)) {
        inform(
            "확인"_ko,
            "선택하신 인증서는 인증서의 키파일이 존재 하지 않으므로 해당 기능을 제공하지 않습니다."_ko);
        return false;
    }
    return read(*row, mode_, action.secret);
}

bool Selection::read(size_t row, SelectMode mode, const SecretString& secret) {
    const bool succeeded = choice_.ReadSelectedCert(row, mode, secret) == CertChoice::kRead;
    if (!succeeded) {
        window_->clearSecret();
    }
    return succeeded;
}

}  // namespace

bool runSelectionDialog(CertChoice& choice) {
    return Selection(choice).run();
}

}  // namespace keystead
