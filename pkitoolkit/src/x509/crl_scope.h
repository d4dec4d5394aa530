// Whether a revocation list speaks of a certificate at all (RFC 5280, 6.3.3 b). A CA signs many
// lists, and the silence of one that is about other certificates means nothing.
#pragma once

#include <vector>

#include "pkitoolkit/src/asn1/modules/x509_extensions.h"

class X509CRL;

namespace QMPKI {
class X509Certificate;
}

namespace pkitoolkit {

// Holds copies, so it may outlive a certificate of the CA list.
class CrlScope {
public:
    // Where the certificate is looked up. An issuer counts as a CA whatever its constraints say.
    enum class Question { OwnList, Arl, IssuerInArl };

    CrlScope(const QMPKI::X509Certificate& certificate, Question question);

    // Why `list` cannot answer; null when it can, as does any list that states no scope. A delta
    // list, or one with a critical extension that is not understood, cannot answer at all. A scope
    // that cannot be read is `ASN1DecodingException` 2001.
    const char* objectionTo(const X509CRL& list) const;

private:
    std::vector<QMPKI::GeneralName> points_;
    bool isCa_ = false;
    bool belongsInArl_ = false;
};

}  // namespace pkitoolkit
