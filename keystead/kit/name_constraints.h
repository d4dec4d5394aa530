// Whether a certificate's names lie within the name constraints of a CA above it (RFC 5280,
// 4.2.1.10 and 6.1.3 (b)). OpenSSL judges every form of name; DNS names and mailboxes are judged
// once more here, more strictly: a name or a constraint that cannot be parsed is never inside a
// subtree, and a wildcard stands for every name that it can match.
#pragma once

#include <openssl/x509v3.h>

#include "keystead/kit/certificate.h"

namespace keystead::kit {

bool namesAreWithin(const Certificate& certificate, const NAME_CONSTRAINTS& constraints);

}  // namespace keystead::kit
