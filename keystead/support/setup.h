// What the manager's set-up fixes for the whole library, before any storage class is used.
#pragma once

#include <string>
#include <string_view>

#include "keystead/support/str_array.h"

namespace keystead {

// One library's set-up of the manager's code. The manager keeps its own; the components, which
// call the same code in the same process, keep theirs, so that neither writes to the other's log
// folder or names the other's policies.
struct LibrarySetup {
    ~LibrarySetup();

    // A path text that ends with "\"; empty until the set-up has run.
    std::string programFolder;
    // The own authority's policies, in step: identifiers with blanks between the arcs, and their
    // names.
    CStrArray policyOids;
    CStrArray policyNames;
    // The name of its other policies. While it is empty, their certificates are not listed.
    std::string otherPolicyName;
};

// The set-up in force on the calling thread: the manager's own unless a ForLibrary says otherwise.
LibrarySetup& librarySetup();

// Puts a library's set-up in force on the calling thread while it lives.
class ForLibrary {
public:
    explicit ForLibrary(LibrarySetup& setup);
    ~ForLibrary();
    ForLibrary(const ForLibrary&) = delete;
    ForLibrary& operator=(const ForLibrary&) = delete;

private:
    LibrarySetup* outer_;
};

// The table of the last set-up that named policies, kept in the user's registry so that the
// components, which are set up without one, name those policies alike. Only the pages of the site
// whose page ran that set-up take its names, so that one site's set-up cannot rename the
// certificates in another site's dialogs; a caller that serves no site has the empty site.
extern const std::string_view kOwnPoliciesKey;
extern const std::string_view kOwnPoliciesName;
extern const std::string_view kOwnPoliciesSiteName;

}  // namespace keystead
