// The XML signature of the standard tax invoice: enveloped, RSA with SHA-256, one reference under
// a fixed filter. No other form is made or accepted. Documents are UTF-8; failures are
// components::Failure.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/kit/certificate.h"
#include "platform/bytes.h"

namespace components::xmltoolkit {

/// Signs any number of invoices with one key, wherever that lies.
class InvoiceSigner {
public:
    /// RSASSA-PKCS1-v1_5 over a finished SHA-256 digest.
    using SignDigest = std::function<platform::Bytes(platform::ByteView digest)>;

    /// Fails with kUnfitKey.
    InvoiceSigner(const keystead::kit::Certificate& certificate, SignDigest signDigest);

    /// The invoice must not be signed yet.
    std::string sign(std::string_view invoice) const;

private:
    std::string certificateBase64_;
    SignDigest signDigest_;
};

struct VerifiedInvoice {
    /// The certificate that the invoice carries. Nothing says that it deserves trust.
    keystead::kit::Certificate signer;
    /// The registration numbers of those who may issue it: the invoicer, and a broker.
    std::vector<std::string> issuerIds;
};

VerifiedInvoice verifyInvoice(std::string_view signedInvoice);

/// Whether the signer's certificate was issued for one of the issuers' numbers and this random.
bool isSignedByIssuer(const VerifiedInvoice& invoice, platform::ByteView identityRandom);

}  // namespace components::xmltoolkit
