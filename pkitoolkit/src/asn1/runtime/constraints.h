// The checks that kNoConstraints turns off. Character sets are not among them: certificates in use
// carry CP949 in a PrintableString.
#pragma once

#include "pkitoolkit/src/asn1/runtime/descriptor.h"

namespace asn1 {

/// Throws Failure if the value itself, not counting those inside it, breaks its type's bounds.
void checkConstraints(const Type& type, const void* value);

}  // namespace asn1
