#pragma once

#include "keystead/kit/byte_string.h"

namespace keystead {

// Gives the user three tries at typing the published digest of a root, whose own digest is
// `expected`, and after that offers to install the roots anew.
void runRootDigestDialog(ByteView expected, int hashAlgorithm);

}  // namespace keystead
