#include "keystead/manager/presenters/pfx_browse.h"

#include "keystead/cltk/result_codes.h"
#include "keystead/manager/replacement.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

// The import's result, or nothing when the user has declined.
std::optional<int> importWithPassword(CStorageWrapper& storage, const std::string& path) {
    const auto typed = dialogs().askCertPassword();
    if (!typed || typed->empty()) {
        return std::nullopt;
    }
    const ByteString password(typed->view());
    if (!confirmImport(path, password)) {
        return std::nullopt;
    }
    storage.setTarget(kMediaHardDisk);
    return storage.ImportPFX(path, password);
}

}  // namespace

bool browseForPfx(CStorageWrapper& storage) {
    const auto path = dialogs().chooseFile({FileRequest::Kind::Open, "찾아보기"_ko, "Quillmark.pfx",
                                            "PFX Files (*.pfx, *.p12)|*.pfx; *.p12|"});
    if (!path) {
        return false;
    }
    auto result = importWithPassword(storage, *path);
    if (result == cltk::kErrWrongPfxPassword) {
        userInterface().warn("주의"_ko, storage.GetErrorInfo().message.str());
        result = importWithPassword(storage, *path);
    }
    if (result == cltk::kErrWrongPfxPassword) {
        userInterface().warn("오류"_ko, "암호가 일치 하지 않아 작업을 진행할 수 없습니다."_ko);
    } else if (result && *result != cltk::kOk) {
        userInterface().warn("오류"_ko, storage.GetErrorInfo().message.str());
    }
    return result == cltk::kOk;
}

}  // namespace keystead
