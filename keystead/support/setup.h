// What the manager's set-up fixes for the whole library, before any storage class is used.
#pragma once

#include <string>
#include <string_view>

#include "keystead/support/str_array.h"

namespace keystead {

// A path text that ends with "\"; empty until the set-up has run.
inline std::string ProgramFolder;

// The own authority's policies, in step: identifiers with blanks between the arcs, and their names.
inline CStrArray PolicyOidList;
inline CStrArray PolicyNameList;
// The name of its other policies. While it is empty, their certificates are not listed.
inline std::string OtherPolicyName;

// The table of the last set-up that named policies, kept in the user's registry so that the
// components, which are set up without one, name those policies alike. Only the pages of the site
// whose page ran that set-up take its names, so that one site's set-up cannot rename the
// certificates in another site's dialogs; a caller that serves no site has the empty site.
inline constexpr std::string_view kOwnPoliciesKey = R"(Software\ZEVRA\Keystead)";
inline constexpr std::string_view kOwnPoliciesName = "certPolicy";
inline constexpr std::string_view kOwnPoliciesSiteName = "certPolicySite";

}  // namespace keystead
