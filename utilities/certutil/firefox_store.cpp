#include "utilities/certutil/firefox_store.h"

#include <algorithm>
#include <optional>

#include "common/strings.h"
#include "platform/files.h"
#include "platform/ini.h"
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

bool isListed(const std::vector<FirefoxProfile>& profiles, const platform::Path& folder) {
    std::error_code ignored;
    return std::ranges::any_of(profiles, [&](const FirefoxProfile& profile) {
        return profile.folder == folder ||
               std::filesystem::equivalent(profile.folder, folder, ignored);
    });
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

std::vector<FirefoxProfile> listedProfiles(const platform::Path& root) {
    std::vector<FirefoxProfile> profiles;
    const auto ini = platform::IniFile::load(root / "profiles.ini");
    for (const auto& section : ini.sections()) {
        std::optional<std::string> path;
        bool relative = false;
        for (const auto& entry : section.entries) {
            if (Util::String::EqualsNoCase(entry.key, "Path")) {
                path = entry.value;
            } else if (Util::String::EqualsNoCase(entry.key, "IsRelative")) {
                relative = entry.value == "1";
            }
        }
        if (!section.name.starts_with("Profile") || !path || path->empty()) {
            continue;
        }
        const platform::Path named(platform::toUtf8Unescaping(*path));
        const platform::Path folder = relative ? root / named : named;
        if (!isListed(profiles, folder)) {
            profiles.push_back({folder, holds(folder, "cert8.db")});
        }
    }
    return profiles;
}

std::vector<platform::Path> profileRoots(const ProfileOwner& owner) {
    const platform::Path& home = owner.home;
    const platform::Path snap = home / "snap/firefox/common";
    const platform::Path flatpak = home / ".var/app/org.mozilla.firefox";
    return {owner.config / "mozilla/firefox",   home / ".mozilla/firefox",
            snap / ".config/mozilla/firefox",   snap / ".mozilla/firefox",
            flatpak / "config/mozilla/firefox", flatpak / ".mozilla/firefox"};
}

std::vector<FirefoxProfile> allProfiles(const ProfileOwner& owner) {
    std::vector<FirefoxProfile> profiles;
    for (const platform::Path& root : profileRoots(owner)) {
        for (auto& profile : listedProfiles(root)) {
            if (!isListed(profiles, profile.folder)) {
                profiles.push_back(std::move(profile));
            }
        }
        for (auto& profile : FindFirefoxProfiles(root)) {
            if (!isListed(profiles, profile.folder)) {
                profiles.push_back(std::move(profile));
            }
        }
    }
    return profiles;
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
                const std::string database = kind + profile.folder.string();
                const auto listed = runNssProgram(owner, {"-L", "-d", database}, kListLimit);
                if (listed.output.empty() ||
                    !IsExist(Util::String::Split(listed.output, '\n'), entry.nickname)) {
                    return false;
                }
                // Another certificate under the nickname, such as the root of an earlier set-up,
                // does not let Firefox trust this one.
                if (!holdsUnderNickname(owner, database, entry.nickname, entry.pem, kListLimit)
                         .value_or(true)) {
                    return false;
                }
            }
        }
    }
    return true;
}

FirefoxResult InsertFirefoxCert(const std::vector<CACertEntry>& entries,
                                const ProfileOwner& owner) {
    FirefoxResult result;
    for (const FirefoxProfile& profile : allProfiles(owner)) {
        ++result.profiles;
        bool written = true;
        for (const CACertEntry& entry : entries) {
            const CertificateFile file(entry.pem);
            for (const std::string& kind : kindsOf(profile)) {
                // A profile that Firefox has listed but not yet opened gets its database here. The
                // root is trusted for TLS only, as in the user's own database: the agent needs no
                // more of it.
                written =
                    runNssProgram(owner,
                                  {"-A", "-n", entry.nickname, "-t", "C,,", "-i",
                                   file.path().string(), "-d", kind + profile.folder.string()},
                                  std::chrono::hours(1))
                            .exitCode == 0 &&
                    written;
            }
        }
        if (!written) {
            result.failed.push_back(profile.folder);
        }
    }
    return result;
}

}  // namespace certutil
