#include "utilities/certutil/firefox_store.h"

#include <algorithm>

#include "common/strings.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace certutil {
namespace {

using namespace std::chrono_literals;

constexpr auto kListLimit = 10s;

bool holds(const platform::Path& folder, const char* name) {
    for (const platform::Path& entry : platform::listFiles(folder)) {
        if (Util::String::EqualsNoCase(entry.filename().string(), name)) {
            return true;
        }
    }
    return false;
}

void collect(const platform::Path& folder, std::vector<FirefoxProfile>& profiles) {
    for (const platform::Path& child : platform::listFolders(folder)) {
        if (!std::filesystem::is_symlink(child)) {
            collect(child, profiles);
        }
    }
    const bool legacy = holds(folder, "cert8.db");
    if (legacy || holds(folder, "cert9.db")) {
        profiles.push_back({folder, legacy});
    }
}

std::vector<FirefoxProfile> allProfiles(const ProfileOwner& owner) {
    std::vector<FirefoxProfile> profiles;
    for (const platform::Path& root : profileRoots(owner.home)) {
        auto found = FindFirefoxProfiles(root);
        profiles.insert(profiles.end(), found.begin(), found.end());
    }
    return profiles;
}

std::vector<std::string> kindsOf(const FirefoxProfile& profile) {
    return profile.legacy ? std::vector<std::string>{"sql:", "dbm:"}
                          : std::vector<std::string>{"sql:"};
}

}  // namespace

std::vector<FirefoxProfile> FindFirefoxProfiles(const platform::Path& folder) {
    std::vector<FirefoxProfile> profiles;
    if (platform::isFolder(folder)) {
        collect(folder, profiles);
    }
    return profiles;
}

std::vector<platform::Path> profileRoots(const platform::Path& home) {
    return {home / ".mozilla/firefox", home / "snap/firefox/common/.mozilla/firefox",
            home / ".var/app/org.mozilla.firefox/.mozilla/firefox"};
}

bool IsExist(const std::vector<std::string>& lines, const std::string& nickname) {
    const std::string wanted = Util::String::ToLower(nickname);
    return std::ranges::any_of(lines, [&](const std::string& line) {
        return Util::String::ToLower(line).find(wanted) != std::string::npos;
    });
}

bool IsInstallCACertInFFF(const std::vector<CACertEntry>& entries, const ProfileOwner& owner) {
    for (const FirefoxProfile& profile : allProfiles(owner)) {
        for (const CACertEntry& entry : entries) {
            for (const std::string& kind : kindsOf(profile)) {
                const auto listed =
                    runNssProgram(owner, {"-L", "-d", kind + profile.folder.string()}, kListLimit);
                if (listed.output.empty() ||
                    !IsExist(Util::String::Split(listed.output, '\n'), entry.nickname)) {
                    return false;
                }
            }
        }
    }
    return true;
}

void InsertFirefoxCert(const std::vector<CACertEntry>& entries, const ProfileOwner& owner) {
    for (const FirefoxProfile& profile : allProfiles(owner)) {
        for (const CACertEntry& entry : entries) {
            const CertificateFile file(entry.pem);
            for (const std::string& kind : kindsOf(profile)) {
                static_cast<void>(
                    runNssProgram(owner,
                                  {"-A", "-n", entry.nickname, "-t", "TCu,Cuw,Tuw", "-i",
                                   file.path().string(), "-d", kind + profile.folder.string()},
                                  std::chrono::hours(1)));
            }
        }
    }
}

}  // namespace certutil
