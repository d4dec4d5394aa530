// The web pages that the dialogs link to. A page that cannot be opened is reported to the user.
#pragma once

#include <string>

namespace keystead {

// Only an http or https address: it may come from a certificate.
void openPage(const std::string& address);

// Both addresses are settings.
void openRootDigestPage();
void openProgramDigestPage();

}  // namespace keystead
