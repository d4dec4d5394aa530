// An invoice from a page, on its way through the parser, the writer and the verifier.
#include "components/shared/failure.h"
#include "components/xmltoolkit/signature.h"
#include "components/xmltoolkit/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace components;
    const std::string_view text = platform::asText({data, size});
    try {
        const xml::Document document(text);
        xml::toAnsi(document.text());
        document.canonical([](const xmlNode*, bool isItself) { return !isItself; });

        const auto invoice = xmltoolkit::verifyInvoice(text);
        xmltoolkit::isSignedByIssuer(invoice, {data, size});
    } catch (const Failure&) {
        // The one way to refuse.
    }
    return 0;
}
