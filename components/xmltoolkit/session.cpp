/*
 * Carries an invoice from text to signed text to file with a key that stays loaded between
 * invoices, and checks signed invoices that are handed in. Texts arrive in CP949, become UTF-8 for
 * the signature code, and return to CP949 in the draft. loadKey() must succeed before sign(), and
 * sign() before save(). loadKey() and verify() fill the same properties, so property() answers for
 * whichever filled them last.
 */
#include "components/xmltoolkit/session.h"

#include "components/shared/page_files.h"
#include "components/xmltoolkit/qm_xml_toolkit.h"
#include "components/xmltoolkit/status.h"
#include "components/xmltoolkit/xml.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace components::xmltoolkit {

using platform::toUtf8;

void Session::loadKey(std::string_view subjectDn, std::string_view password) {
    // The old key goes first, so a failed load leaves none to sign with.
    signer_.reset();
    credential_.reset();
    require(medium >= 0 && medium <= static_cast<int32_t>(Medium::Token), kUnknownMedium);
    const auto chosen =
        chooseCredential({static_cast<Medium>(medium), policies, std::string(subjectDn), password});
    properties_ = propertiesOf(chosen->certificate().encoding());
    // The lambda's copy of the pointer keeps the credential alive as long as the signer. An unfit
    // key throws here, and credential_ then stays null too.
    signer_.emplace(chosen->certificate(), [chosen](ByteView digest) {
        return chosen->signDigest(keystead::kit::Digest::Sha256, digest);
    });
    credential_ = chosen;
}

void Session::sign(int32_t signType, std::string_view text) {
    // Cleared before anything can fail, so save() cannot write the previous invoice.
    draft.signedText.clear();
    const std::string invoice = invoiceToSign(signType, text);
    if (!signer_) {
        throw Failure(kNothingSelected);
    }
    const std::string signedInvoice = signer_->sign(invoice);
    std::string signedText = xml::toAnsi(signedInvoice);
    // A character reference stands for its character only in a value, not in a name.
    if (const std::string delivered = toUtf8(signedText); delivered != signedInvoice) {
        // The two differ when toAnsi() wrote a reference such as &#x1F600;, so the text is
        // verified in the form that its reader will get.
        verifyInvoice(delivered);
    }
    draft.signedText = std::move(signedText);
}

void Session::save(std::string_view path) {
    require(!draft.signedText.empty(), kNothingSigned);
    draft.savedFile.clear();
    draft.savedFile = writeNewPageFile(path, platform::asBytes(toUtf8(draft.signedText)));
}

std::string Session::rValue() const {
    try {
        return credential_ ? platform::toBase64(credential_->identityRandom()) : "";
    } catch (const Failure&) {
        return {};
    }
}

void Session::verify(std::string_view signedText) {
    // A failed check leaves no properties, not those of an earlier certificate.
    properties_ = {};
    properties_ = propertiesOf(verifyInvoice(toUtf8(signedText)).signer.encoding());
}

void Session::checkRValue(std::string_view rValue, std::string_view signedText) {
    const VerifiedInvoice invoice = verifyInvoice(toUtf8(signedText));
    const auto random = platform::fromBase64(rValue);
    require(random && isSignedByIssuer(invoice, *random), kWrongRValue);
}

std::string Session::property(int32_t number) const {
    // Numbers start at 1: 1 reads properties_[0], while 0 and kPropertyCount + 1 give an empty
    // text.
    return number >= 1 && number <= kPropertyCount ? properties_[static_cast<size_t>(number - 1)]
                                                   : "";
}

std::string Session::invoiceToSign(int32_t signType, std::string_view text) const {
    switch (signType) {
        case kSignSetInvoice:
            return toUtf8(draft.textToSign);
        case kSignInvoiceText:
            return toUtf8(text);
        case kSignInvoiceBase64:
            if (const auto bytes = platform::fromBase64(text)) {
                return std::string(platform::asText(*bytes));
            }
            fail(kMalformedXml, "Base64");
        default:
            fail(kUnknownSignType);
    }
}

}  // namespace components::xmltoolkit
