/*
 * Finds the exchange part, the signature and the start of the body among the root's children, and
 * refuses a document that strays from that shape. One cursor moves over the leading children in
 * fixed order, and a recursive walk then compares the whole tree with what the cursor found.
 */
#include "components/xmltoolkit/layout.h"

#include <span>

#include "components/xmltoolkit/invoice.h"
#include "components/xmltoolkit/status.h"

namespace components::xmltoolkit {
namespace {

using xml::Node;

// A permitted element and the child elements it may hold; an empty list permits none.
struct Member {
    const char* name;
    std::span<const Member> members = {};
};

constexpr Member kReferencedMembers[] = {{"ID"}};
constexpr Member kExchangeMembers[] = {
    {"ID"}, {"IssueDateTime"}, {"ReferencedDocument", kReferencedMembers}};

// The filter compares qualified names, so a prefix would change what it skips.
bool isInvoiceElement(Node element, const char* name) {
    // An element in no namespace has a null ns, so the prefix is read only after the namespace has
    // matched.
    return element != nullptr && xml::isNamed(element, kInvoiceNamespace, name) &&
           element->ns->prefix == nullptr;
}

// Each member may be missing but may appear only once and in list order. With IssueDateTime before
// ID, the pass for ID matches nothing, IssueDateTime is taken, and the leftover ID is refused.
void requireOnly(Node parent, std::span<const Member> members) {
    Node child = xmlFirstElementChild(parent);
    for (const Member& member : members) {
        if (isInvoiceElement(child, member.name)) {
            requireOnly(child, member.members);
            child = xmlNextElementSibling(child);
        }
    }
    require(child == nullptr, kNotAnInvoice, "ExchangedDocument");
}

void checkDescendants(Node parent, const Layout& layout) {
    const bool holdsValue = xmlFirstElementChild(parent) == nullptr && parent != layout.root;
    for (Node node = parent->children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string_view name = xml::localName(node);
            // Local names are compared, so a foreign namespace or a prefix does not get an element
            // past these tests.
            require(name != "TaxInvoice", kNotAnInvoice, "TaxInvoice");
            require(name != "ExchangedDocument" || node == layout.exchange, kNotAnInvoice,
                    "ExchangedDocument");
            require(name != "Signature" || node == layout.signature, kNotAnInvoice, "Signature");
            checkDescendants(node, layout);
        } else if (node->type == XML_COMMENT_NODE) {
            // Comments are not signed, and many readers take "1<!---->000" for 1.
            require(!holdsValue, kNotAnInvoice, "comment");
        } else if (node->type == XML_TEXT_NODE && parent == layout.root) {
            // Without the root's tags, its text and its attributes digest alike.
            require(xmlIsBlankNode(node) != 0, kNotAnInvoice, "text");
        }
    }
}

}  // namespace

Layout layoutOf(const xml::Document& document) {
    Layout layout{.root = document.root()};
    require(isInvoiceElement(layout.root, "TaxInvoice"), kNotAnInvoice, "TaxInvoice");

    Node next = xmlFirstElementChild(layout.root);
    if (isInvoiceElement(next, "ExchangedDocument")) {
        requireOnly(next, kExchangeMembers);
        layout.exchange = next;
        next = xmlNextElementSibling(next);
    }
    if (next != nullptr && xml::isNamed(next, kSignatureNamespace, "Signature")) {
        layout.signature = next;
        next = xmlNextElementSibling(next);
    }
    layout.body = next;
    // Must come after the fields are set: a Signature that follows the body was not recorded
    // above, so the walk refuses it.
    checkDescendants(layout.root, layout);
    return layout;
}

}  // namespace components::xmltoolkit
