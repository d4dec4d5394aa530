#include "keystead/manager/presenters/program_info.h"

#include "keystead/manager/presenters/pages.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace keystead {
namespace {

constexpr size_t kLongestVersion = 100;
// The control, the manager and the certificate server.
constexpr const char* kModules[] = {"AxQMClientX.dll", "Keystead.dll", "QMCertServer.dll"};

std::string installedVersion(const std::string& programFolder) {
    const auto setup =
        platform::IniFile::load(platform::nativePath(programFolder + "\\setup.conf"));
    return setup.value("Install_Info", "Version").value_or("NULL").substr(0, kLongestVersion);
}

std::optional<platform::Bytes> readModules() {
    platform::Bytes joined;
    for (const char* module : kModules) {
        const auto content = platform::readFile(platform::ownLibrary(module));
        if (!content) {
            return std::nullopt;
        }
        joined.insert(joined.end(), content->begin(), content->end());
    }
    return joined;
}

}  // namespace

void ShowProgramInfo(const ChoiceRequest& request, CToolkitSession& session) {
    const auto modules = readModules();
    if (!modules) {
        userInterface().warn("주의"_ko, "모듈을 로딩하는데 실패했습니다"_ko);
        return;
    }
    ByteString digest;
    if (session.Hash(request.hashAlgorithm, *modules, digest) != storage::kSuccess) {
        userInterface().warn("주의"_ko, session.GetErrorInfo().message.str());
        return;
    }
    const auto window =
        dialogs().openProgramInfo(installedVersion(request.programFolder), platform::toHex(digest));
    while (window->next() == ProgramInfoAction::OpenPage) {
        openProgramDigestPage();
    }
}

}  // namespace keystead
