#pragma once

#include "keystead/manager/cert_choice.h"

namespace keystead {

// Verifies the certificates that `choice` has just read and shows their fields, each with its own
// verdict and the digest of the root that anchors it.
void showCertificateInfo(const CertChoice& choice);

}  // namespace keystead
