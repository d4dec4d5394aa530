#include "keystead/manager/presenters/pages.h"

#include "keystead/support/desktop.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/format.h"
#include "platform/settings.h"

namespace keystead {
namespace {

bool isWebAddress(const std::string& address) {
    const std::string lower = platform::toLower(address);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

void openConfiguredPage(const char* key) {
    openPage(platform::Settings::forUser().text("Manager", key));
}

}  // namespace

void openPage(const std::string& address) {
    std::string failure = "웹브라우저를 여는데 실패하였습니다."_ko;
    if (!isWebAddress(address)) {
        // Nor is the user advised to open it by hand.
        userInterface().warn("오류"_ko, failure);
    } else if (!OpenDefaultBrowser(address, failure)) {
        userInterface().warn(
            "오류"_ko,
            platform::printfFormat("%s\r\n%s\r\n\r\n(%s)", failure,
                                   "아래의 주소를 웹브라우저에서 열어 주십시오"_ko, address));
    }
}

void openRootDigestPage() {
    openConfiguredPage("RootDigestPage");
}

void openProgramDigestPage() {
    openConfiguredPage("ProgramDigestPage");
}

}  // namespace keystead
