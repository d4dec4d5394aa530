// Listing and copying folders that are named by path texts.
#pragma once

#include <string_view>

#include "keystead/support/str_array.h"

namespace keystead {

bool IsDotEntry(std::string_view name);

// `folder` followed by `pattern` is a path whose last name has wildcards and matches in any case.
// Both add the matching names, sorted, and return how many; 0 for a folder that is not there.
// ListFiles passes over names of up to three characters.
int ListFiles(std::string_view folder, std::string_view pattern, CStrArray& names);
int ListSubFolders(std::string_view folder, std::string_view pattern, CStrArray& names);

// Copies the files of one folder, which may be keys, into another; false when one of them fails.
[[nodiscard]] bool CopyFolderFiles(std::string_view source, std::string_view target);

}  // namespace keystead
