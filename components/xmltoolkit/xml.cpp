/*
 * Wraps libxml2 so that parsing, canonicalising and writing report their failures as exceptions.
 * The Document constructor first bounds the raw text, then parses it with hooks that note a
 * refusal and stop the parser, and throws once the C code has returned. canonical() writes only
 * what its caller's filter accepts. The free functions work on nodes in place, and those are valid
 * only as long as their Document.
 */
#include "components/xmltoolkit/xml.h"

#include <libxml/SAX2.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <new>
#include <optional>

#include "components/xmltoolkit/status.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace components::xml {
namespace {

using namespace xmltoolkit;

// The parser and the canonicaliser take quadratic time in each of these. An invoice needs few.
constexpr int kMaxDepth = 32;
// Checked against twice this number of parser entries: 16 prefixes make 32 and pass, 17 make 34
// and are refused.
constexpr int kMaxNamespacesInScope = 16;
constexpr size_t kMaxEqualsSignsPerTag = 256;

using Buffer = platform::CHandle<xmlOutputBuffer, xmlOutputBufferClose>;

const xmlChar* xmlText(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

std::string_view viewOf(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// libxml2 reports a lack of memory as null, which becomes an exception here before the pointer is
// used.
template <typename T>
T* allocated(T* object) {
    if (object == nullptr) {
        throw std::bad_alloc();
    }
    return object;
}

std::string contentOf(const Buffer& buffer) {
    if (buffer->error != 0) {
        throw std::bad_alloc();
    }
    return {reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer.get())),
            xmlOutputBufferGetSize(buffer.get())};
}

/// Keeps the library's messages of this thread off the standard error.
class Silence {
public:
    Silence() {
        [[maybe_unused]] static const bool initialised = (xmlInitParser(), true);
        handler_ = xmlStructuredError;
        context_ = xmlStructuredErrorContext;
        // An empty handler rather than none, because with none the library falls back to printing.
        xmlSetStructuredErrorFunc(nullptr, [](void*, auto) {});
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    ~Silence() { xmlSetStructuredErrorFunc(context_, handler_); }

private:
    xmlStructuredErrorFunc handler_;
    void* context_;
};

struct Refusal {
    Status status;
    const char* detail;
};

// Runs inside the C parser, which an exception must not cross, so the reason is left in the
// constructor's variable and thrown after the parse.
void refuse(void* context, Refusal refusal) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    *static_cast<std::optional<Refusal>*>(parser->_private) = refusal;
    xmlStopParser(parser);
}

// Called at the DOCTYPE itself, before its entity declarations are read.
void refuseDtd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    refuse(context, {kMalformedXml, "DTD"});
}

template <typename... Arguments>
void startBoundedElement(void* context, Arguments... arguments) {
    // nodeNr counts the open elements, so with 32 of them open a 33rd level is refused.
    const auto* parser = static_cast<xmlParserCtxt*>(context);
    // The parser counts a prefix and its URI as two.
    if (parser->nodeNr >= kMaxDepth || parser->nsNr > 2 * kMaxNamespacesInScope) {
        refuse(context, {kTooLarge, ""});
    } else {
        xmlSAX2StartElementNs(context, arguments...);
    }
}

// No hook sees the attributes before the parser has compared them all with each other.
bool hasCrowdedTag(std::string_view text) {
    // Counts the equals signs since the last '<'. Each attribute needs one, so the count is never
    // below the number of attributes, though text after the tag adds to it. A run such as ==
    // counts once, so Base64 padding adds one. The 257th is refused.
    size_t count = 0;
    char previous = '\0';
    for (const char character : text) {
        if (character == '<') {
            count = 0;
        } else if (character == '=' && previous != '=' && ++count > kMaxEqualsSignsPerTag) {
            return true;
        }
        previous = character;
    }
    return false;
}

}  // namespace

Document::Document(std::string_view text) {
    // These checks read only the bytes and come before the parser. The limit of 4 MiB also means
    // that the size fits the int below.
    require(text.size() <= kMaxDocumentSize && !hasCrowdedTag(text), kTooLarge);
    require(!text.empty() && text.find('\0') == std::string_view::npos && platform::isUtf8(text),
            kMalformedXml);

    const Silence silence;
    const platform::CHandle<xmlParserCtxt, xmlFreeParserCtxt> parser(allocated(xmlNewParserCtxt()));
    std::optional<Refusal> refusal;
    // The hooks reach refusal through this pointer, so both must be set before the parse, and
    // refusal must outlive it.
    parser->_private = &refusal;
    parser->sax->internalSubset = refuseDtd;
    parser->sax->startElementNs = startBoundedElement;
    document_.reset(xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                      nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA));
    // Asked first, since a stopped parser also looks malformed, and kTooLarge would be lost.
    if (refusal) {
        fail(refusal->status, refusal->detail);
    }
    // An undeclared prefix still yields a document; nsWellFormed is what shows it.
    if (!document_ || parser->nsWellFormed == 0) {
        fail(kMalformedXml, platform::printfFormat("line %d", parser->lastError.line));
    }
    // The declaration is not signed, and another encoding would give the same text another meaning.
    const std::string_view encoding = viewOf(document_->encoding);
    require(encoding.empty() || platform::equalsIgnoringCase(encoding, "UTF-8"), kMalformedXml,
            "encoding");
}

std::string Document::text() const {
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document_.get(), &bytes, &size, "UTF-8");
    // Owns the library's buffer before the copy is made, so it is freed even if copying throws.
    const std::unique_ptr<xmlChar, xmlFreeFunc> owner(allocated(bytes), xmlFree);
    return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)};
}

std::string Document::canonical(const std::function<bool(const xmlNode*, bool)>& includes) const {
    // The C interface takes a plain void pointer, which cannot hold the address of a const object.
    // So the address of this pointer is passed, and followed twice.
    auto* filter = &includes;
    const auto isVisible = [](void* context, Node node, Node parent) -> int {
        const auto& accepts = **static_cast<decltype(filter)*>(context);
        // A namespace node is no xmlNode, and only shares the place of its type with one.
        if (node != nullptr && node->type == XML_ELEMENT_NODE) {
            return accepts(node, true);
        }
        // Attributes, text and namespaces are judged by their element. A node beside the root has
        // the document as its parent, so null is passed.
        return accepts(parent != nullptr && parent->type == XML_ELEMENT_NODE ? parent : nullptr,
                       false);
    };
    const Silence silence;
    const Buffer buffer(allocated(xmlAllocOutputBuffer(nullptr)));
    const int result =
        xmlC14NExecute(document_.get(), isVisible, &filter, XML_C14N_1_0, nullptr, 0, buffer.get());
    require(result >= 0, kMalformedXml, "C14N");
    return contentOf(buffer);
}

std::string_view localName(const xmlNode* element) {
    return viewOf(element->name);
}

bool isNamed(const xmlNode* element, std::string_view space, std::string_view name) {
    // An element without a namespace never matches, even when space is empty.
    return localName(element) == name && element->ns != nullptr &&
           viewOf(element->ns->href) == space;
}

bool isWithin(const xmlNode* element, const xmlNode* ancestor) {
    while (element != nullptr && element != ancestor) {
        element = element->parent;
    }
    return element != nullptr;
}

std::vector<Node> elementsOf(Node parent) {
    std::vector<Node> elements;
    for (Node child = xmlFirstElementChild(parent); child; child = xmlNextElementSibling(child)) {
        elements.push_back(child);
    }
    return elements;
}

std::string textOf(Node node) {
    const std::unique_ptr<xmlChar, xmlFreeFunc> text(xmlNodeGetContent(node), xmlFree);
    return std::string(viewOf(text.get()));
}

bool hasAttribute(Node element, const char* name, std::string_view value) {
    const std::unique_ptr<xmlChar, xmlFreeFunc> found(xmlGetNoNsProp(element, xmlText(name)),
                                                      xmlFree);
    // A missing attribute is not an empty one: only the latter matches an empty value.
    return found && viewOf(found.get()) == value;
}

std::string_view namespaceOf(Node element, const char* prefix) {
    const xmlNs* space = xmlSearchNs(element->doc, element, xmlText(prefix));
    return space != nullptr ? viewOf(space->href) : "";
}

Node append(Node parent, const char* name, const std::string& text) {
    // Unlike xmlNewChild, this escapes & in the text. Null for an empty text leaves the element
    // without a text node.
    return allocated(xmlNewTextChild(parent, nullptr, xmlText(name),
                                     text.empty() ? nullptr : xmlText(text.c_str())));
}

void appendText(Node element, const std::string& text) {
    xmlNodeAddContent(element, xmlText(text.c_str()));
}

Node insertCopy(Node element, Node parent, Node next) {
    // The copy is deep and made for the parent's document, so the source may be freed afterwards.
    Node copy = allocated(xmlDocCopyNode(element, parent->doc, 1));
    return next != nullptr ? xmlAddPrevSibling(next, copy) : xmlAddChild(parent, copy);
}

std::string toAnsi(std::string_view document) {
    std::string ansi = platform::fromUtf8(document);
    // Converting back shows whether a character was lost. If so, the text is rebuilt one character
    // at a time.
    if (platform::toUtf8(ansi) == document) {
        return ansi;
    }
    ansi.clear();
    while (!document.empty()) {
        const std::string character(document.substr(0, platform::utf8CharacterSize(document)));
        document.remove_prefix(character.size());
        if (const std::string converted = platform::fromUtf8(character);
            platform::toUtf8(converted) == character) {
            ansi += converted;
        } else {
            int size = static_cast<int>(character.size());
            // U+1F600, for one, is not in CP949 and becomes &#x1F600;.
            ansi +=
                platform::printfFormat("&#x%X;", xmlGetUTF8Char(xmlText(character.c_str()), &size));
        }
    }
    return ansi;
}

}  // namespace components::xml
