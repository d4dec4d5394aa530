// The machine's user accounts, as a program that runs as root needs them to start programs for
// a user.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"

namespace Util::Account {

struct Account {
    std::string name;
    std::string home;
    std::string shell;
    /// With every group of the account, as login would give them.
    platform::Credentials credentials;
};

std::optional<Account> Find(uid_t user);
/// A name, or a user id in decimal.
std::optional<Account> Find(const std::string& nameOrId);

}  // namespace Util::Account
