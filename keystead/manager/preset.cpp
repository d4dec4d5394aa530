#include "keystead/manager/preset.h"

#include "keystead/cltk/cmp.h"
#include "keystead/manager/operation.h"
#include "keystead/manager/password_rule.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

bool beginsWithFalse(std::string_view text) {
    constexpr std::string_view kFalse = "FALSE";
    return platform::equalsIgnoringCase(text.substr(0, kFalse.size()), kFalse);
}

MediaType mediumByName(std::string_view name) {
    for (const MediaType medium : {kMediaRemovable, kMediaToken, kMediaSmartCard}) {
        if (platform::equalsIgnoringCase(name, GetMediaName(medium))) {
            return medium;
        }
    }
    return kMediaHardDisk;
}

int reasonByName(std::string_view name) {
    if (name == "REVOKE_CESSATION_OF_OPERATION") {
        return CLTK_REASON_CESSATION_OF_OPERATION;
    }
    return name == "REVOKE_AFFILIATION_CHANGED" ? CLTK_REASON_AFFILIATION_CHANGED
                                                : CLTK_REASON_KEY_COMPROMISE;
}

ByteString withoutHyphens(ByteString code) {
    code.resize(static_cast<size_t>(std::remove(code.begin(), code.end(), '-') - code.begin()));
    return code;
}

}  // namespace

const char* GetMediaName(int medium) {
    switch (medium) {
        case kMediaRemovable:
            return "REMOVABLE";
        case kMediaToken:
            return "PKCS11";
        case kMediaSmartCard:
            return "SMARTCARD";
        default:
            return "HARDDISK";
    }
}

void SelectCertConfig::SetSelectCertConfig(Operation configured, const Texts& texts) {
    const LoggedStep logged("SetSelectCertConfig");
    operation = configured;
    useDialogs = !beginsWithFalse(texts.useUi);
    medium = mediumByName(texts.medium);
    subjectDn = texts.subjectDn;
    password = texts.password;
}

void SelectCertConfig::SetRevokeConfig(const Texts& texts, std::string_view reason) {
    revokeReason = reasonByName(reason);
    SetSelectCertConfig(Operation::Revoke, texts);
}

void SelectCertConfig::SetTokenInfo(std::string_view devicePin, std::string_view driver) {
    const LoggedStep logged("SetTokenInfo");
    pin = devicePin;
    tokenDriver = driver;
}

int SelectCertConfig::SetIssueConfig(const Texts& texts, std::string_view reference,
                                     std::string_view code, ByteString& message) {
    operation = Operation::Issue;
    referenceNumber = platform::trimmed(reference);
    authorizationCode = withoutHyphens(platform::trimmed(code));

    std::string fault;
    if (platform::trimmed(texts.password).size() != texts.password.size() ||
        !CheckPasswordRule(texts.password, fault)) {
        message =
            "입력된 인증서 암호가 인증서 암호 정책에 맞지 않습니다. 다시 입력하시기 바랍니다."_ko;
        return kMgmtBadConfiguration;
    }
    newPassword = texts.password;
    SetSelectCertConfig(Operation::Issue, {.useUi = texts.useUi, .medium = texts.medium});
    return kMgmtOk;
}

int SelectCertConfig::SetRemovableDiskInfo(std::string_view root, ByteString& message) {
    WriteClientLog("SetRemovableDiskInfo Start");
    removableDrive.clear();
    if (medium != kMediaRemovable) {
        return kMgmtBadConfiguration;
    }
    const bool writes = operation == Operation::Issue || operation == Operation::Renew;
    CStrArray roots;
    ListDrives(roots, writes ? DriveList::Writable : DriveList::Readable);
    for (const std::string& listed : roots) {
        // "E:/" too, as answers write the drive of a folder.
        if (root.size() == listed.size() &&
            platform::equalsIgnoringCase(listed.substr(0, 2), root.substr(0, 2)) &&
            (root.back() == '\\' || root.back() == '/')) {
            removableDrive = listed;
            return kMgmtOk;
        }
    }
    message = "입력된 정보와 상황에 맞는 이동식 디스크 드라이브가 없습니다."_ko;
    return kMgmtBadConfiguration;
}

void SelectCertConfig::ResetSelectCertConfig() {
    if (!useDialogs) {
        *this = {};
    }
}

std::string SelectCertConfig::mediumName() const {
    if (medium == kMediaToken) {
        return tokenDriver;
    }
    return medium == kMediaRemovable ? removableDrive : std::string();
}

}  // namespace keystead
