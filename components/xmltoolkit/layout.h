// Where the parts of an invoice lie. The signature's filter skips the root element, the signature
// and every element named ExchangedDocument, so whatever could hide in those gaps is refused here.
#pragma once

#include "components/xmltoolkit/xml.h"

namespace components::xmltoolkit {

inline constexpr const char* kSignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

/// Nodes of the document. All but the root may be null.
struct Layout {
    xml::Node root = nullptr;
    xml::Node exchange = nullptr;
    xml::Node signature = nullptr;
    /// The first signed child of the root.
    xml::Node body = nullptr;
};

/// Throws Failure with kNotAnInvoice. The signature's own structure is not looked at.
Layout layoutOf(const xml::Document& document);

}  // namespace components::xmltoolkit
