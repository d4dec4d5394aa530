#pragma once

#include <array>

namespace jxobject {

/// The answer's keys for the component's certificate properties, in the order of their numbers,
/// which start at 1. The modules name the serial number differently, and pages depend on each.
constexpr std::array<const char*, 20> certificatePropertyKeys(const char* serialNumberKey) {
    return {"version",
            serialNumberKey,
            "signatureAlgorithm",
            "issuerDN",
            "subjectDN",
            "subjectPublicKeyAlgorithm",
            "validFrom",
            "validTo",
            "subjectPublicKey",
            "signature",
            "keyUsage",
            "authorityKeyID",
            "subjectKeyID",
            "extKeyUsage",
            "subjectAltName",
            "basicConstraint",
            "certPolicy",
            "crlDP",
            "authorityInfoAddress",
            "valid"};
}

}  // namespace jxobject
