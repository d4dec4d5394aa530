// The Korean names under which the certificate list shows authorities and their policies.
#pragma once

#include <string>
#include <string_view>

namespace keystead {

// The "o=" value of the own authority, and the name of its folder.
inline constexpr std::string_view kOwnCaName = "Quillmark";

struct DisplayNames {
    std::string ca;
    std::string policy;
};

// `policyOid` has blanks between its arcs. The own authority's policies are those of the library
// set-up in force (librarySetup()); any other policy of that authority gets its other-policy name.
DisplayNames GetCAPolicyName(std::string_view issuerO, std::string_view policyOid);

}  // namespace keystead
