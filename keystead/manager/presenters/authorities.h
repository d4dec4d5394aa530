#pragma once

#include "keystead/storage/toolkit_session.h"

namespace keystead {

// Lists the CA and root certificates kept on this PC, and lets the user view one or check a root's
// digest. Files that cannot be read are left out.
void runAuthorityDialog(CToolkitSession& session, int hashAlgorithm);

}  // namespace keystead
