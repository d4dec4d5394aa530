// The values of a directory entry that an LDAP URL names. Like formats.h, this header holds neither
// the PKI toolkit's names nor OpenSSL's. Every failure is a components::Failure.
#pragma once

#include <string_view>

#include "platform/bytes.h"

namespace components::toolkit {

using platform::Bytes;
using platform::ByteView;

/// What GetDataFromLDAP() reads of an entry.
enum DirectoryItem : int {
    kSigningCertificate = 1,
    kKeyManagementCertificate = 2,
    kUserCertificate = 3,
    kCaCertificate = 4,
    kRevocationList = 5,
    kAuthorityRevocationList = 6,
};
/// One value of the entry that "ldap://host:port/DN" names.
Bytes directoryValue(std::string_view url, int item);

}  // namespace components::toolkit
