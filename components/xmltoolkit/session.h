#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/shared/certificate_choice.h"
#include "components/shared/certificate_properties.h"
#include "components/xmltoolkit/invoice.h"
#include "components/xmltoolkit/signature.h"

namespace components::xmltoolkit {

/// One unit of work: a key that is chosen once, and the invoice in hand. It belongs to one thread,
/// and the key goes with it. Texts are CP949; failures are components::Failure.
class Session {
public:
    /// What is forgotten between the invoices of a list.
    struct Draft {
        Invoice invoice;
        std::string textToSign;
        std::string signedText;
        /// As the page named it, with the name that the file took.
        std::string savedFile;
    } draft;

    std::string policies;
    int32_t medium = 0;
    std::string errorMessage;

    void loadKey(std::string_view subjectDn, std::string_view password);
    void sign(int32_t signType, std::string_view text);
    /// Never replaces a file: see writeNewPageFile().
    void save(std::string_view path);
    /// The key's identity random in Base64; empty when it has none.
    std::string rValue() const;

    void verify(std::string_view signedText);
    static void checkRValue(std::string_view rValue, std::string_view signedText);

    /// Of the loaded certificate or the verified invoice's signer; else empty.
    std::string property(int32_t number) const;

private:
    std::string invoiceToSign(int32_t signType, std::string_view text) const;

    std::shared_ptr<const Credential> credential_;
    std::optional<InvoiceSigner> signer_;
    CertificateProperties properties_;
};

}  // namespace components::xmltoolkit
