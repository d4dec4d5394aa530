// A list of tax invoices through the agent's command object, the component and its dialog, against
// xmlsec signing the same document.
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <limits>
#include <regex>

#include "agent/modules/taxinvoice/invoice_object.h"
#include "bench/dialog_rounds.h"
#include "bench/report.h"
#include "common/json.h"
#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/screen_user.h"

namespace {

// Every invoice in a list is a copy of this one, with the same IssueID. Its amounts agree: 1000
// and 100 of tax make 1100.
constexpr const char* kItem = R"({"data": {
    "exchangedDocument": {"ID": "EX-1", "IssueDate": "20260102030405"},
    "taxInvoiceDocument": {"IssueID": "202601020000000000000001", "IssueDateTime": "20260102",
                           "TypeCode": "0101", "PurposeCode": "02"},
    "invoicerParty": {"ID": "1234567890", "Name": "예시공급자", "SpecifiedPersonName": "홍길동"},
    "invoicerPartySpecifiedAddress": {"SpecifiedAddressLineOne": "서울특별시 중구"},
    "invoiceeParty": {"ID": "1111111111", "BusinessType": "01", "Name": "예시구매자"},
    "specifiedMonetarySummation": {"ChargeTotal": 1000, "TaxTotal": 100, "GrandTotal": 1100},
    "tradeLineItem": [{"Sequence": 1, "Name": "자문료", "InvoiceAmount": 1000, "TotalTax": 100}]}})";

using bench::require;

struct Run {
    // Starts at the largest value because timeFromOk keeps the smaller of this and its own fastest
    // round.
    double seconds = std::numeric_limits<double>::max();
    int questions = 0;
    std::string lastInvoice;
};

/// The fastest of some rounds, each timed from the user's OK.
Run signList(test::ScreenUser& user, Json::ArrayIndex count) {
    Json::Value item;
    Util::Json::ParseUtf8(kItem, item);
    Json::Value items;
    while (items.size() < count) {
        items.append(item);
    }
    // The object is created once, before the rounds, so its creation is not in the figure.
    jxobject::QMXMLToolkitObject object;
    require(object.isCreated(true), "no component");

    Run run;
    bench::timeFromOk(
        user, run.seconds, run.questions, [&] { return object.sign(0, items, {}); },
        [&](const handler::Response& response) {
            // This check runs after the round's time is taken, so it costs the figure nothing.
            // Each round overwrites lastInvoice, and the index count - 1 needs a count of at least
            // one.
            const Json::Value& results = response.getDataValue()["data"];
            require(results.size() == count, "the list was not signed");
            run.lastInvoice = platform::toUtf8(results[count - 1]["signedTaxInvoice"].asString());
        });
    return run;
}

double secondsOfPeer(const std::string& signedInvoice, const test::PracticeAuthority::Pair& pair) {
    using platform::CHandle;
    // The order matters: the xmlsec core comes first, then the application's crypto set-up, then
    // the crypto engine. A failure stops the steps after it.
    require(xmlSecInit() == 0 && xmlSecCryptoAppInit(nullptr) == 0 && xmlSecCryptoInit() == 0,
            "no xmlsec");
    const CHandle<xmlSecKey, xmlSecKeyDestroy> key(
        xmlSecCryptoAppKeyLoadMemory(pair.key.data(), static_cast<xmlSecSize>(pair.key.size()),
                                     xmlSecKeyDataFormatDer, nullptr, nullptr, nullptr));
    require(key != nullptr, "xmlsec cannot read the key");
    // The peer is spared writing the certificate.
    const std::string text =
        std::regex_replace(signedInvoice, std::regex("<ds:KeyInfo>.*</ds:KeyInfo>"), "");

    return bench::secondsPerCall([&] {
        // Signing writes into the tree, so each call parses the text afresh. The time covers
        // parsing, signing and writing out.
        const CHandle<xmlDoc, xmlFreeDoc> document(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0));
        const CHandle<xmlSecDSigCtx, xmlSecDSigCtxDestroy> context(xmlSecDSigCtxCreate(nullptr));
        // The context destroys its signKey along with itself. It gets a duplicate, or the first
        // call would free the key that the later ones need.
        context->signKey = xmlSecKeyDuplicate(key.get());
        xmlNode* signature =
            xmlSecFindNode(xmlDocGetRootElement(document.get()), xmlSecNodeSignature, xmlSecDSigNs);
        require(xmlSecDSigCtxSign(context.get(), signature) == 0, "xmlsec did not sign");
        xmlChar* bytes = nullptr;
        int size = 0;
        // The document is written to memory so that the peer, too, ends with finished bytes.
        // libxml2 allocates them, and xmlFree releases them.
        xmlDocDumpMemory(document.get(), &bytes, &size);
        xmlFree(bytes);
    });
}

}  // namespace

int main() {
    const test::TempHome home;
    const auto subscriber = test::plantInvoicer();
    test::ScreenUser user;
    const Run hundred = signList(user, 100);
    const Run thousand = signList(user, 1000);

    bench::report("sign 1,000 tax invoices", thousand.questions, "dialogs", bench::atMost(1));
    // The list is ten times as long, so a bound of 12 leaves a fifth more than growth in
    // proportion.
    bench::report("sign 1,000 tax invoices", thousand.seconds * 1000, "100 of them",
                  hundred.seconds * 1000, "ms", bench::atMost(12));
    // The seconds for 1,000 invoices equal the milliseconds for one: 2.5 s in all is 2.5 ms each.
    // Only the peer's time, for a single invoice, needs the factor.
    bench::report("one of 1,000 tax invoices", thousand.seconds, "xmlsec",
                  secondsOfPeer(thousand.lastInvoice, subscriber.sign) * 1000, "ms",
                  bench::atMost(1.5));
}
