// What stands behind the certificate-selection dialog.
#pragma once

#include "keystead/manager/cert_choice.h"

namespace keystead {

// True when the user has chosen a certificate and it has been read: see choice.chosen().
bool runSelectionDialog(CertChoice& choice);

}  // namespace keystead
