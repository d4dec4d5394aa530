/*
 * Looks accounts up in the system's user database and copies each entry, with its groups, into a
 * value that owns its texts. An unknown user and a failed lookup both give an empty result.
 */
#include "common/accounts.h"

#include <grp.h>
#include <pwd.h>

#include <array>
#include <charconv>

namespace Util::Account {
namespace {

std::optional<Account> fromEntry(const passwd* found) {
    if (found == nullptr) {
        return std::nullopt;
    }
    // The groups are found here: between fork() and exec() nothing may allocate.
    int count = 64;
    std::vector<gid_t> groups(count);
    // A negative result means too little room, and count then holds the number needed; on success
    // it holds the number found, to which the vector is cut.
    while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
    }
    groups.resize(count);
    return Account{found->pw_name,
                   found->pw_dir,
                   found->pw_shell,
                   {found->pw_uid, found->pw_gid, std::move(groups)}};
}

}  // namespace

std::optional<Account> Find(uid_t user) {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 16384> texts{};
    getpwuid_r(user, &entry, texts.data(), texts.size(), &found);
    // The entry points into the local buffer, so it must be copied before returning.
    return fromEntry(found);
}

std::optional<Account> Find(const std::string& nameOrId) {
    uid_t user = 0;
    const auto [end, error] =
        std::from_chars(nameOrId.data(), nameOrId.data() + nameOrId.size(), user);
    // "1000" is an id, while "1000a" or a number too large for uid_t is looked up as a name.
    if (error == std::errc() && end == nameOrId.data() + nameOrId.size() && !nameOrId.empty()) {
        return Find(user);
    }
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 16384> texts{};
    getpwnam_r(nameOrId.c_str(), &entry, texts.data(), texts.size(), &found);
    return fromEntry(found);
}

}  // namespace Util::Account
