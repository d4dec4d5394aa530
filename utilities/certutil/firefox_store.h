// The root in the certificate databases of the invoking user's Firefox profiles, through NSS's
// certutil. Each Firefox keeps its profiles below a root folder whose profiles.ini names them: a
// new one in the XDG configuration folder, an older one in ~/.mozilla, and snap and flatpak builds
// below their own homes. A profile is each folder that a profiles.ini names, and each folder at any
// depth below a root that holds "cert9.db", the SQL database, or "cert8.db", the legacy one.
// Legacy profiles get both kinds of command, the others just the SQL kind.
#pragma once

#include <string>
#include <vector>

#include "utilities/certutil/nss_user.h"
#include "utilities/certutil/root_store.h"

namespace certutil {

struct FirefoxProfile {
    platform::Path folder;
    bool legacy;
};

/// The folders at or below `folder` that hold a database, each once, in the order of a sorted walk.
std::vector<FirefoxProfile> FindFirefoxProfiles(const platform::Path& folder);

/// The profiles that the profiles.ini in `root` names, in its order, with a database or not yet.
std::vector<FirefoxProfile> listedProfiles(const platform::Path& root);

/// The profile roots of the owner.
std::vector<platform::Path> profileRoots(const ProfileOwner& owner);

/// Every profile of the owner, each once.
std::vector<FirefoxProfile> allProfiles(const ProfileOwner& owner);

/// Whether a listing names the nickname, in any case, also as part of a longer one.
bool IsExist(const std::vector<std::string>& lines, const std::string& nickname);

/// True when every entry is listed in every database of every profile, also when there is none,
/// and no other certificate has taken its nickname there.
bool IsInstallCACertInFFF(const std::vector<CACertEntry>& entries, const ProfileOwner& owner);

struct FirefoxResult {
    size_t profiles = 0;
    /// The profiles that NSS could not write.
    std::vector<platform::Path> failed;
};

FirefoxResult InsertFirefoxCert(const std::vector<CACertEntry>& entries, const ProfileOwner& owner);

}  // namespace certutil
