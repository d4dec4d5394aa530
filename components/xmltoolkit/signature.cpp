/*
 * Signs an invoice by inserting a fixed signature skeleton and filling it in, and verifies one by
 * demanding that same skeleton before any cryptography. Both directions find the parts through
 * layoutOf() and SignatureParts and hash the same canonical bytes, so a change to the profile's
 * filter must also reach contentDigest(). The digest covers the content, and the RSA value covers
 * SignedInfo, which holds the digest. isSignedByIssuer() is a further step on the result of
 * verifyInvoice().
 */
#include "components/xmltoolkit/signature.h"

#include <algorithm>

#include "components/shared/credential.h"
#include "components/xmltoolkit/invoice.h"
#include "components/xmltoolkit/layout.h"
#include "components/xmltoolkit/status.h"
#include "keystead/kit/error.h"
#include "keystead/kit/identity.h"
#include "platform/code_page.h"

namespace components::xmltoolkit {
namespace {

namespace kit = keystead::kit;
using platform::asBytes;
using xml::Node;

constexpr size_t kMinModulusBytes = 2048 / 8;

// What the signer inserts, and the only shape that the verifier accepts.
constexpr std::string_view kProfile =
    R"xml(<ds:Signature xmlns:ds="http://www.w3.org/2000/09/xmldsig#"><ds:SignedInfo>
<ds:CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
<ds:SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>
<ds:Reference URI=""><ds:Transforms>
<ds:Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
<ds:Transform Algorithm="http://www.w3.org/TR/1999/REC-xpath-19991116">
<ds:XPath>not(self::*[name() = 'TaxInvoice'] | )xml"
    R"xml(ancestor-or-self::*[name() = 'ExchangedDocument'] | )xml"
    R"xml(ancestor-or-self::ds:Signature)</ds:XPath>
</ds:Transform></ds:Transforms>
<ds:DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>
<ds:DigestValue/></ds:Reference></ds:SignedInfo>
<ds:SignatureValue/>
<ds:KeyInfo><ds:X509Data><ds:X509Certificate/></ds:X509Data></ds:KeyInfo></ds:Signature>)xml";

/// The elements of a signature that has the profile's shape.
struct SignatureParts {
    // Walks by position, not by name: the digest is the last child of Reference, itself the last
    // child of SignedInfo. So the signature must be a copy of the profile or have passed
    // hasShapeOf().
    explicit SignatureParts(Node signature)
        : signedInfo(xmlFirstElementChild(signature)),
          digest(xmlLastElementChild(xmlLastElementChild(signedInfo))),
          value(xmlNextElementSibling(signedInfo)),
          certificate(xmlFirstElementChild(xmlFirstElementChild(xmlLastElementChild(signature)))) {}

    // Stays the first member: members are initialised in this order, and digest and value start
    // from it.
    Node signedInfo;
    Node digest;
    Node value;
    Node certificate;
};

// Goes from the model to the element, so an attribute that the model lacks, such as an Id, does
// not count.
bool hasAttributesOf(Node element, Node model) {
    for (xmlAttr* attribute = model->properties; attribute; attribute = attribute->next) {
        if (!xml::hasAttribute(element, reinterpret_cast<const char*>(attribute->name),
                               xml::textOf(reinterpret_cast<Node>(attribute)))) {
            return false;
        }
    }
    return true;
}

// The filter's text says ds:Signature, so ds must mean the signature namespace at this element;
// under another binding the same text would select other nodes.
bool hasFilterOf(Node element, Node model) {
    return platform::trimmed(xml::textOf(element)) == xml::textOf(model) &&
           xml::namespaceOf(element, "ds") == kSignatureNamespace;
}

// Calls itself on the children, pairwise and in order, so a missing, extra or swapped element
// fails. Text is compared only for XPath, which lets DigestValue be filled here and empty in the
// model.
bool hasShapeOf(Node element, Node model) {
    const std::string_view name = xml::localName(model);
    return xml::isNamed(element, kSignatureNamespace, name) && hasAttributesOf(element, model) &&
           (name != "XPath" || hasFilterOf(element, model)) &&
           std::ranges::equal(xml::elementsOf(element), xml::elementsOf(model), hasShapeOf);
}

// The profile's filter as code: an XPath engine would take quadratic time to build the same nodes.
keystead::ByteString contentDigest(const xml::Document& document, const Layout& layout) {
    // Of the root only the element itself is left out, through isItself; its attributes and
    // namespaces are still hashed. The exchange part and the signature go with all that lies below
    // them, so filling in the signature later does not change this digest.
    const std::string content = document.canonical([&](const xmlNode* element, bool isItself) {
        return !(isItself && element == layout.root) && !xml::isWithin(element, layout.exchange) &&
               !xml::isWithin(element, layout.signature);
    });
    return kit::digest(kit::Digest::Sha256, asBytes(content));
}

// Needs the element in its final place, since Canonical XML 1.0 also writes the namespaces that it
// inherits from its ancestors.
std::string canonicalForm(const xml::Document& document, Node top) {
    return document.canonical(
        [top](const xmlNode* element, bool) { return xml::isWithin(element, top); });
}

platform::Bytes base64Content(Node element) {
    std::string text = xml::textOf(element);
    // Base64 may be wrapped over lines: QUJD, a line break and REVG decode as QUJDREVG.
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    auto bytes = platform::fromBase64(text);
    if (!bytes) {
        fail(kOutsideProfile, "Base64");
    }
    return std::move(*bytes);
}

kit::PublicKey fitKeyOf(const kit::Certificate& certificate) {
    try {
        kit::PublicKey key = certificate.publicKey();
        require(key.kind() == kit::KeyKind::Rsa && key.modulusBytes() >= kMinModulusBytes,
                kUnfitKey);
        return key;
    } catch (const kit::Error&) {
        fail(kUnfitKey);
    }
}

/// Null unless there is exactly one.
Node onlyChild(Node parent, const char* name) {
    // A null parent has no children, so lookups can be chained without a check.
    std::vector<Node> children = xml::elementsOf(parent);
    std::erase_if(children,
                  [&](Node child) { return !xml::isNamed(child, kInvoiceNamespace, name); });
    return children.size() == 1 ? children.front() : nullptr;
}

// Gives at most two numbers; a party that is absent, repeated or without a single ID is skipped.
std::vector<std::string> issuerIdsOf(Node root) {
    std::vector<std::string> ids;
    Node settlement = onlyChild(root, "TaxInvoiceTradeSettlement");
    for (const char* party : {"InvoicerParty", "BrokerParty"}) {
        if (Node id = onlyChild(onlyChild(settlement, party), "ID")) {
            ids.emplace_back(platform::trimmed(xml::textOf(id)));
        }
    }
    return ids;
}

}  // namespace

InvoiceSigner::InvoiceSigner(const kit::Certificate& certificate, SignDigest signDigest)
    : certificateBase64_(platform::toBase64(certificate.encoding())),
      signDigest_(std::move(signDigest)) {
    // Called only for its failure, so that an unfit key is refused before the first invoice.
    fitKeyOf(certificate);
}

std::string InvoiceSigner::sign(std::string_view invoice) const {
    const xml::Document document(invoice);
    Layout layout = layoutOf(document);
    require(layout.signature == nullptr, kNotAnInvoice, "Signature");
    // The signature goes in first, still empty, because SignedInfo must be canonicalised where it
    // will stand. The profile's own document ends with this statement; the copy belongs to the
    // invoice.
    layout.signature = xml::insertCopy(xml::Document(kProfile).root(), layout.root, layout.body);

    const SignatureParts parts(layout.signature);
    // SignedInfo contains the digest, so this has to be filled in before SignedInfo is
    // canonicalised and signed.
    xml::appendText(parts.digest, platform::toBase64(contentDigest(document, layout)));
    const std::string signedInfo = canonicalForm(document, parts.signedInfo);
    const auto value = signDigest_(kit::digest(kit::Digest::Sha256, asBytes(signedInfo)));
    xml::appendText(parts.value, platform::toBase64(value));
    xml::appendText(parts.certificate, certificateBase64_);

    std::string text = document.text();
    // The signature adds to the size, and a text over the limit would be refused by Document when
    // it is verified.
    require(text.size() <= xml::kMaxDocumentSize, kTooLarge);
    return text;
}

VerifiedInvoice verifyInvoice(std::string_view signedInvoice) {
    const xml::Document document(signedInvoice);
    const Layout layout = layoutOf(document);
    require(layout.signature && hasShapeOf(layout.signature, xml::Document(kProfile).root()),
            kOutsideProfile);

    const SignatureParts parts(layout.signature);
    const kit::Certificate signer = decodeCertificate(base64Content(parts.certificate));
    const kit::PublicKey key = fitKeyOf(signer);
    const std::string signedInfo = canonicalForm(document, parts.signedInfo);
    const platform::Bytes value = base64Content(parts.value);
    // The order decides the status: a changed SignedInfo, digest included, ends here as
    // kWrongSignature, while changed content under an intact SignedInfo ends below as kAltered.
    require(kit::succeeds([&] { key.verify(kit::Digest::Sha256, asBytes(signedInfo), value); }),
            kWrongSignature);
    require(std::ranges::equal(base64Content(parts.digest), contentDigest(document, layout)),
            kAltered);
    return {signer, issuerIdsOf(layout.root)};
}

bool isSignedByIssuer(const VerifiedInvoice& invoice, platform::ByteView identityRandom) {
    try {
        // A certificate without a VID gives false, as does an error of the kit; one matching
        // number is enough.
        const auto vid = kit::findVid(invoice.signer);
        return vid && std::ranges::any_of(invoice.issuerIds, [&](const std::string& id) {
                   return vid->matches(id, identityRandom);
               });
    } catch (const kit::Error&) {
        return false;
    }
}

}  // namespace components::xmltoolkit
