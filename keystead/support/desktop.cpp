/*
 * Finds the user's browser and starts it with an address, and gives this machine's IPv4 address as
 * hex. OpenDefaultBrowser chains the lookup, a file check and the launch; the message is set only
 * on failure.
 */
#include "keystead/support/desktop.h"

#include <netdb.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace keystead {
namespace {

std::optional<std::string> findDesktopOpener() {
    const char* searchPath = std::getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const platform::Path opener = platform::Path(folder) / "xdg-open";
        // An empty or relative PATH entry is skipped, so the opener is never taken from the
        // current folder.
        if (opener.is_absolute() && platform::isFile(opener)) {
            return platform::pathText(opener);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> GetDefaultBrowserPath() {
    auto command = platform::Registry::forUser().text("http\\shell\\open\\command");
    if (!command) {
        return findDesktopOpener();
    }
    if (command->starts_with('"')) {
        // Takes what lies between the quotes: "/opt/b" %1 gives /opt/b. Without a closing quote
        // the rest of the text is taken.
        return command->substr(1, command->find('"', 1) - 1);
    }
    return command;
}

bool LaunchBrowser(std::string_view browserPath, std::string_view url, std::string& message) {
    platform::Launch launch;
    launch.arguments = {platform::nativePath(browserPath), platform::toUtf8(url)};
    // The browser would take an address that begins with "-" for an option.
    if (url.starts_with('-') || platform::startDetached(launch)) {
        message = "웹브라우저를 여는데 실패하였습니다."_ko;
        return false;
    }
    return true;
}

bool OpenDefaultBrowser(std::string_view url, std::string& message) {
    const auto browser = GetDefaultBrowserPath();
    if (!browser) {
        message = "시스템에 기본 웹브라우저가 정의 되어 있지 않습니다."_ko;
        return false;
    }
    if (!platform::isFile(platform::nativePath(*browser))) {
        message = "시스템에 정의된 기본 웹브라우저 파일이 존재 하지 않습니다.\r\n"_ko + *browser;
        return false;
    }
    return LaunchBrowser(*browser, url, message);
}

std::string GetLocalIPHex() {
    // One longer than the length passed to gethostname and zeroed, so the name stays terminated
    // even if it fills that length.
    char host[HOST_NAME_MAX + 1] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    uint32_t address = INADDR_LOOPBACK;
    if (gethostname(host, HOST_NAME_MAX) == 0 && getaddrinfo(host, nullptr, &hints, &found) == 0) {
        const platform::CHandle<addrinfo, freeaddrinfo> owner(found);
        // The AF_INET hint makes this cast valid. The address is copied out before the owner frees
        // the list at the end of the block.
        address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    }
    return platform::printfFormat("%08X", address);
}

}  // namespace keystead
