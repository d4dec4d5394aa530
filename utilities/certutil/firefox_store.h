// The root in the certificate databases of the invoking user's Firefox profiles, through NSS's
// certutil. A profile is a folder that holds "cert9.db", the SQL database, or "cert8.db", the
// legacy one, at any depth below the profile roots of a native, snap or flatpak Firefox. Legacy
// profiles get both kinds of command, SQL-only ones just the SQL kind.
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

/// The folders at or below `folder`, each once, in the order of a sorted walk.
std::vector<FirefoxProfile> FindFirefoxProfiles(const platform::Path& folder);

/// The profile roots below a home.
std::vector<platform::Path> profileRoots(const platform::Path& home);

/// Whether a listing names the nickname, in any case, also as part of a longer one.
bool IsExist(const std::vector<std::string>& lines, const std::string& nickname);

/// True when every entry is listed in every database of every profile.
bool IsInstallCACertInFFF(const std::vector<CACertEntry>& entries, const ProfileOwner& owner);

void InsertFirefoxCert(const std::vector<CACertEntry>& entries, const ProfileOwner& owner);

}  // namespace certutil
