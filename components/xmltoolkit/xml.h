// The one place that reads and writes XML with libxml2. Texts are UTF-8, and a document owns its
// nodes. Failures are components::Failure; nothing is printed.
#pragma once

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/c_handle.h"

namespace components::xml {

using Node = xmlNode*;

inline constexpr size_t kMaxDocumentSize = size_t{4} << 20;

class Document {
public:
    /// Takes only XML in UTF-8 without a DTD, so that no entity is expanded and nothing is fetched.
    /// Size, depth, attributes and namespaces are bounded.
    explicit Document(std::string_view text);

    Node root() const { return xmlDocGetRootElement(document_.get()); }
    std::string text() const;

    /// Canonical XML 1.0, without comments, of the nodes that `includes` accepts. It is also told
    /// the element that a node is or belongs to, which is null outside the root.
    std::string canonical(
        const std::function<bool(const xmlNode* element, bool isItself)>& includes) const;

private:
    platform::CHandle<xmlDoc, xmlFreeDoc> document_;
};

/// Without a prefix.
std::string_view localName(const xmlNode* element);
bool isNamed(const xmlNode* element, std::string_view space, std::string_view name);
/// Whether `element`, which may be null, is `ancestor` or lies below it.
bool isWithin(const xmlNode* element, const xmlNode* ancestor);

std::vector<Node> elementsOf(Node parent);
std::string textOf(Node node);
bool hasAttribute(Node element, const char* name, std::string_view value);
/// What a prefix means at an element; empty when it is not declared.
std::string_view namespaceOf(Node element, const char* prefix);

/// A new last child, in its parent's namespace.
Node append(Node parent, const char* name, const std::string& text = {});
void appendText(Node element, const std::string& text);
/// Puts a copy of `element` under `parent`, before `next` or else last.
Node insertCopy(Node element, Node parent, Node next);

/// The document in CP949, with character references for what that lacks.
std::string toAnsi(std::string_view document);

}  // namespace components::xml
