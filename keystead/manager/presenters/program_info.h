#pragma once

#include "keystead/manager/cert_choice.h"

namespace keystead {

// Shows the installed version and a digest over the issuance libraries, for the user to compare
// with the one that the authority publishes. Warns instead when a library cannot be read.
void ShowProgramInfo(const ChoiceRequest& request, CToolkitSession& session);

}  // namespace keystead
