// What the manager's set-up fixes for the whole library, before any storage class is used.
#pragma once

#include <string>

#include "keystead/support/str_array.h"

namespace keystead {

// A path text that ends with "\"; empty until the set-up has run.
inline std::string ProgramFolder;

// The own authority's policies, in step: identifiers with blanks between the arcs, and their names.
inline CStrArray PolicyOidList;
inline CStrArray PolicyNameList;
// The name of its other policies. While it is empty, their certificates are not listed.
inline std::string OtherPolicyName;

}  // namespace keystead
