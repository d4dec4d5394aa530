#include <cstdlib>

#include "controls/frame/control.h"
#include "controls/frame/library.h"
#include "controls/installer/code_signature.h"
#include "controls/installer/dialogs.h"
#include "controls/installer/setup_configuration.h"
#include "controls/installer/tov_installer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/settings.h"

namespace controls {
namespace {

using platform::Path;

constexpr MethodInfo kMethods[] = {
    method<&ITovInstaller::IEVersionCheck>(1, "IEVersionCheck"),
    method<&ITovInstaller::VerCheckAndDownload>(2, "VerCheckAndDownload"),
    method<&ITovInstaller::RunSetup>(4, "RunSetup"),
    method<&ITovInstaller::RunSetup2>(5, "RunSetup2"),
};

constexpr TypeInfo kType = {"TOVINSTALLERLib", "{287A7291-836A-4860-B096-702BCB5DB2E8}",
                            "TovInstaller 1.0 Type Library", "ITovInstaller Interface", kMethods};

constexpr size_t kLongestArgument = 260;
constexpr int64_t kLargestConfiguration = 260;

/// A setup program waits for its user, so it gets as long as it likes.
constexpr std::chrono::years kNoTimeLimit(10);

constexpr OperationTrace traceCheck{"CTovInstaller::VerCheckAndDownload"};

/// One object's downloads, in a folder that only this user can enter and no other object writes to:
/// the file that was checked is the file that runs.
class DownloadFolder {
public:
    DownloadFolder() {
        const Path parent = platform::dataFolder() / "installer";
        std::string name = parent / "XXXXXX";
        if (platform::createPrivateFolders(parent) || !mkdtemp(name.data())) {
            throw platform::ComError(platform::kUnspecifiedFailure);
        }
        path_ = name;
    }

    ~DownloadFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    Path setupProgram() const { return path_ / "TovInstaller_setup.exe"; }
    Path configuration() const { return path_ / "TovInstaller_setup.conf"; }

private:
    Path path_;
};

void removeFile(const Path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

class CTovInstaller final : public Control<ITovInstaller> {
public:
    CTovInstaller() : Control(kType) {}

    HResult IEVersionCheck(int16_t* rv) override {
        return platform::guardedCall([&] {
            const auto version = platform::Registry::forMachine().text(
                "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
            *rv = static_cast<int16_t>(std::strtol(version.value_or("false").c_str(), nullptr, 10));
        });
    }

    HResult VerCheckAndDownload(const char* ServerAddr, const char* ConfigFilePath,
                                int32_t* rv) override {
        return platform::guardedCall([&] {
            *rv = checkAndDownload(ServerAddr ? ServerAddr : "",
                                   ConfigFilePath ? ConfigFilePath : "");
        });
    }

    HResult RunSetup(int16_t* rv) override {
        return platform::guardedCall([&] { *rv = runSetup({"CTovInstaller::RunSetup"}); });
    }

    HResult RunSetup2(int16_t* rv) override {
        return platform::guardedCall([&] {
            *rv = runSetup({"CTovInstaller::RunSetup2"});
            if (*rv == kSetupRan) {
                installConfiguration();
            }
        });
    }

private:
    CheckResult checkAndDownload(const std::string& serverAddress, const std::string& path) {
        // Whatever an earlier call left belongs to another configuration.
        folder_.emplace();
        traceCheck("SetupFile : %s, ConfFile : %s", folder_->setupProgram().c_str(),
                   folder_->configuration().c_str());
        if (serverAddress.size() > kLongestArgument || path.size() > kLongestArgument) {
            return kArgumentTooLong;
        }
        const auto offered = fetchConfiguration(WebServer::parse(serverAddress), path);
        if (!offered) {
            return kNoConfiguration;
        }
        installedConfiguration_ = platform::nativePath(platform::pathText(platform::dataFolder()) +
                                                       "\\" + offered->installDir + "\\setup.conf");
        if (!isNewerThanInstalled(*offered)) {
            traceCheck("Local module is latest version. No need to install. rv(%d)", kUpToDate);
            return kUpToDate;
        }
        return downloadSetupProgram(*offered);
    }

    std::optional<SetupConfiguration> fetchConfiguration(const WebServer& server,
                                                         const std::string& path) const {
        traceCheck("ServerAddr : %s, ServerPort : %d", server.host, server.port);
        traceCheck("SetupFile : %s, ConfFile : %s, Proxy : %s", path,
                   folder_->configuration().c_str(), "");
        if (const auto result = GetSetupConfigFile(server, path, folder_->configuration());
            result != DownloadResult::Complete) {
            traceCheck("FAILED. GetSetupConfigFile(), nRet(%d)", static_cast<int>(result));
            return std::nullopt;
        }
        auto offered = SetupConfiguration::load(folder_->configuration());
        if (!offered.hasUsableInstallDir()) {
            removeFile(folder_->configuration());
            traceCheck("FAILED. GetPrivateProfileString()");
            return std::nullopt;
        }
        traceCheck("ConfFile's InstallDir : %s", offered.installDir);
        traceCheck("ConfFile's ServerAddr : %s", offered.serverAddress);
        traceCheck("ConfFile's SetupFilePath : %s", offered.setupFilePath);
        traceCheck("ConfFile's Version : %s", offered.version);
        return offered;
    }

    static DownloadResult GetSetupConfigFile(const WebServer& server, const std::string& path,
                                             const Path& file) {
        Download download{
            server, path, file, {"CTovInstaller::GetSetupConfigFile"}, kLargestConfiguration};
        auto result = download.run();
        while (askForLogin(download)) {
            result = download.run();
        }
        return result;
    }

    bool isNewerThanInstalled(const SetupConfiguration& offered) const {
        traceCheck("local setup.conf file path : %s", installedConfiguration_.c_str());
        if (!platform::isFile(installedConfiguration_)) {
            return true;
        }
        const auto installed = SetupConfiguration::load(installedConfiguration_);
        traceCheck("local module version : %s", installed.version);
        return offered.versionNumbers() > installed.versionNumbers();
    }

    CheckResult downloadSetupProgram(const SetupConfiguration& offered) const {
        traceCheck("Start installing...");
        Download download{WebServer::parse(offered.serverAddress),
                          offered.setupFilePath,
                          folder_->setupProgram(),
                          {"::Download"}};
        traceCheck("location of setup file. ServerAddr : %s", download.server.host);
        traceCheck("location of setup file. ServerPort : %d", download.server.port);
        if (!downloadWithDialog(download)) {
            // The last byte may have arrived just as the user closed the dialog.
            removeFile(folder_->setupProgram());
            return kNotDownloaded;
        }
        traceCheck("Download finished. rv(%d)", kDownloaded);
        return kDownloaded;
    }

    SetupResult runSetup(OperationTrace trace) const {
        const Path program = folder_ ? folder_->setupProgram() : Path();
        const bool exists = platform::isFile(program);
        trace("_access(%d) to %s", exists ? 0 : -1, program.c_str());
        if (!exists) {
            return kNotStarted;
        }
        const auto check = VerifyCodeSign(program);
        trace("VerifyCodeSign(%d)", static_cast<int>(check.code));
        if (check.code != CodeSignCode::Valid) {
            return kBadSignature;
        }
        const Path launcher = platform::Settings::forUser().path("Installer", "Launcher");
        const bool ran =
            !launcher.empty() && !platform::runProcess({{launcher, program}}, kNoTimeLimit).error;
        trace("CreateProcess() : %s", ran ? "TRUE" : "FALSE");
        if (!ran) {
            return kNotStarted;
        }
        removeFile(program);
        return kSetupRan;
    }

    /// The setup has run whatever happens here; at worst the next check offers it again.
    void installConfiguration() const {
        const auto fetched = platform::readFile(folder_->configuration());
        if (fetched && !platform::createFolders(installedConfiguration_.parent_path()) &&
            !platform::writeFile(installedConfiguration_, *fetched)) {
            removeFile(folder_->configuration());
        }
    }

    std::optional<DownloadFolder> folder_;
    Path installedConfiguration_;
};

}  // namespace

Registration describeControl() {
    return {.library = "TovInstaller",
            .programId = "TovInstaller.TovInstaller",
            .description = "TovInstaller Class",
            .classId = platform::class_id::kInstallerControl,
            .threadingModel = "Apartment",
            .toolboxBitmap = "101",
            .type = kType,
            .classValues = {{"Insertable"}}};
}

HResult createFactory(const char* interfaceId, void** object) {
    return platform::createObject<platform::ClassFactory<CTovInstaller>>(interfaceId, object);
}

}  // namespace controls
