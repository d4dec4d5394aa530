#include "keystead/support/file_choice.h"

#include "platform/code_page.h"

namespace keystead {

std::optional<std::string> ChoosePfxLinkFile(FileRequest::Kind kind, std::string proposedName) {
    // The dialog takes its default extension from the name.
    if (proposedName.find('.') == std::string::npos) {
        proposedName += ".pfx";
    }
    return dialogs().chooseFile(
        {kind, "찾아보기"_ko, proposedName, "인증서링크파일(*.pfx)|*.pfx|"_ko});
}

void ShowFileDialog(FileRequest::Kind kind) {
    dialogs().chooseFile({kind, {}, {}, {}});
}

}  // namespace keystead
