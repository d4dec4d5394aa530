// The component: a front that turns each call into a step of the calling thread's Session, and each
// failure into a status.
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "components/shared/program_folder.h"
#include "components/xmltoolkit/qm_xml_toolkit.h"
#include "components/xmltoolkit/session.h"
#include "components/xmltoolkit/status.h"
#include "components/xmltoolkit/xml.h"
#include "platform/code_page.h"
#include "platform/component_server.h"

namespace components::xmltoolkit {
namespace {

using components::guardedCall;

// XML 1.0 has no way to write the other control characters.
std::string value(std::string_view ansi) {
    // Takes unsigned char because the lead bytes of CP949 lie above 0x7F and would be negative
    // where char is signed. Trail bytes start at 0x41, so a control byte found here is never half
    // of a character.
    const auto isWritable = [](unsigned char c) {
        return c >= ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    require(std::ranges::all_of(ansi, isWritable), kBadCharacter);
    return platform::toUtf8(ansi);
}

// A record of texts, in the order of its fields.
template <class Record, class... Texts>
Record values(const Texts&... texts) {
    // Fills the fields by position: all are texts, so the compiler does not notice two that are
    // swapped. A bad text throws before the record exists, so the field it was meant for keeps its
    // old value.
    return {value(texts)...};
}

// Works on the calling thread's own Session, so a sequence of calls has to stay on one thread.
// Calls with a status go through step() or edit(), close() aside; the others go straight to
// guardedCall(). To make an invoice, a page loads the key, sets the parts, takes the XML from
// getTaxInvoice(), gives it to sign(), and then fetches or saves the result.
class XmlToolkit final : public platform::Component<IQMXMLToolkit> {
public:
    HResult init(int32_t* status) override {
        // Forgets all that this thread has set: key, policies, medium, draft and error message.
        return step(status, [](Session& session) { session = {}; });
    }

    HResult initXML(int32_t* status) override {
        // Empties only the draft, so one loaded key serves a whole list of invoices.
        return step(status, [](Session& session) { session.draft = {}; });
    }

    // The node that takeSession() returns is dropped at the end of its statement, and the Session
    // with it. A later call on this thread starts with a new one.
    HResult close(int32_t* status) override {
        *status = 0;
        // The session ends outside the lock, because logging out of a token takes time.
        return guardedCall([&] { takeSession(); });
    }

    HResult exchangedDocument(Text id, Text referencedDocument, Text issueDate,
                              int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Replaces the group as a whole, so a second call overwrites the first.
            invoice.exchange = values<Exchange>(id, referencedDocument, issueDate);
        });
    }

    HResult taxInvoiceDocument(Text issueId, Text issueDateTime, Text typeCode, Text purposeCode,
                               Text amendmentCode, Text description, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.heading = values<Heading>(issueId, issueDateTime, typeCode, purposeCode,
                                              amendmentCode, description);
        });
    }

    HResult invoicerParty(Text id, Text name, Text representative, Text businessKind,
                          Text businessItem, Text taxRegistrationId, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Leaves the address and the contact alone, so the three invoicer calls may come in
            // any order.
            invoice.invoicer.business = values<Business>(id, name, representative, businessKind,
                                                         businessItem, taxRegistrationId);
        });
    }

    HResult invoicerPartySpecifiedAddress(Text line, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) { invoice.invoicer.address = value(line); });
    }

    HResult invoicerPartyDefinedContact(Text department, Text person, Text telephone, Text email,
                                        int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.invoicer.contact = values<Contact>(department, person, telephone, email);
        });
    }

    HResult invoiceeParty(Text id, Text businessType, Text name, Text representative,
                          Text businessKind, Text businessItem, Text taxRegistrationId,
                          int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.invoicee.business = values<Business>(id, name, representative, businessKind,
                                                         businessItem, taxRegistrationId);
            // Stands second in the call but is no field of Business, so it is kept beside it.
            invoice.invoicee.businessType = value(businessType);
        });
    }

    HResult invoiceePartySpecifiedAddress(Text line, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) { invoice.invoicee.address = value(line); });
    }

    HResult invoiceePartyPrimaryDefinedContact(Text department, Text person, Text telephone,
                                               Text email, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.invoicee.contact = values<Contact>(department, person, telephone, email);
        });
    }

    HResult invoiceePartySecondaryDefinedContact(Text department, Text person, Text telephone,
                                                 Text email, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // A field of its own, so the primary contact stays.
            invoice.invoicee.secondContact = values<Contact>(department, person, telephone, email);
        });
    }

    HResult brokerParty(Text id, Text name, Text representative, Text businessKind,
                        Text businessItem, Text taxRegistrationId, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.broker.business = values<Business>(id, name, representative, businessKind,
                                                       businessItem, taxRegistrationId);
        });
    }

    HResult brokerPartySpecifiedAddress(Text line, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) { invoice.broker.address = value(line); });
    }

    HResult brokerPartyDefinedContact(Text department, Text person, Text telephone, Text email,
                                      int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.broker.contact = values<Contact>(department, person, telephone, email);
        });
    }

    HResult specifiedPaymentMeans(Text typeCode, Text paidAmount, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Adds an entry, where the party calls replace one: the same payment sent twice is
            // there twice, until initXML(), init() or close() drops the draft.
            invoice.payments.push_back(values<Payment>(typeCode, paidAmount));
        });
    }

    HResult specifiedMonetarySummation(Text chargeTotal, Text taxTotal, Text grandTotal,
                                       int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Taken as given: the totals are neither computed from the lines nor compared with
            // them here.
            invoice.totals = values<Totals>(chargeTotal, taxTotal, grandTotal);
        });
    }

    HResult tradeLineItem(int32_t sequence, Text purchaseDate, Text name, Text information,
                          Text description, Text quantity, Text unitPrice, Text amount, Text tax,
                          int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Written out because sequence is a number, and values() takes only texts. Entries
            // keep the order of the calls, whatever their sequence, and a bad text adds no line.
            invoice.lines.push_back({sequence, value(purchaseDate), value(name), value(information),
                                     value(description), value(quantity), value(unitPrice),
                                     value(amount), value(tax)});
        });
    }

    HResult addDescriptionText(Text description, int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            // Kept apart from the description in the heading, which stays as it is.
            invoice.furtherDescriptions.push_back(value(description));
        });
    }

    HResult originalIssueID(Text issueId, int32_t* status) override {
        // The same field that taxInvoiceDocumentV3() sets; the later call wins.
        return edit(status, [&](Invoice& invoice) { invoice.originalIssueId = value(issueId); });
    }

    HResult taxInvoiceDocumentV3(Text issueId, Text issueDateTime, Text typeCode, Text purposeCode,
                                 Text amendmentCode, Text description, Text originalIssueId,
                                 int32_t* status) override {
        return edit(status, [&](Invoice& invoice) {
            invoice.heading = values<Heading>(issueId, issueDateTime, typeCode, purposeCode,
                                              amendmentCode, description);
            // taxInvoiceDocument() leaves this field alone; here even an empty text replaces it.
            invoice.originalIssueId = value(originalIssueId);
        });
    }

    HResult setPolicySet(Text policies) override {
        // Used by loadKey(), so this has to come before loadKeyAndCert() and does not affect a key
        // that is already loaded.
        return guardedCall([&] { ownSession().policies = policies; });
    }

    HResult setStorageType(int32_t medium) override {
        // Stored unchecked, as this call has no status to report; loadKey() refuses a number
        // outside Medium.
        return guardedCall([&] { ownSession().medium = medium; });
    }

    // The first and third arguments are ignored; the medium comes from setStorageType().
    HResult loadKeyAndCert(int32_t /*kind*/, Text subjectDn, Text /*unused*/, Text password,
                           int32_t* status) override {
        return step(status, [&](Session& session) { session.loadKey(subjectDn, password); });
    }

    HResult getTaxInvoice(std::string* text) override {
        // Built afresh from the draft on each call and not kept for signing, so the page passes it
        // back, through setTaxInvoice() or as the text of sign().
        return guardedCall([&] { *text = xml::toAnsi(toXml(ownSession().draft.invoice)); });
    }

    HResult setTaxInvoice(Text xml) override {
        // Kept as it came. Only kSignSetInvoice makes sign() read it, and mistakes in it show only
        // then.
        return guardedCall([&] { ownSession().draft.textToSign = xml; });
    }

    HResult sign(int32_t signType, Text text, int32_t* status) override {
        return step(status, [&](Session& session) { session.sign(signType, text); });
    }

    HResult getSignedTaxInvoice(std::string* text) override {
        // Empty until a sign() succeeds, and again after one that fails.
        return guardedCall([&] { *text = ownSession().draft.signedText; });
    }

    HResult getRValue(std::string* text) override {
        return guardedCall([&] { *text = ownSession().rValue(); });
    }

    HResult saveToTaxInvoiceFile(Text path, int32_t* status) override {
        // Writes what the last sign() left, and fails with kNothingSigned if that is empty.
        return step(status, [&](Session& session) { session.save(path); });
    }

    HResult getSavedTaxInvoiceFile(std::string* path) override {
        return guardedCall([&] { *path = ownSession().draft.savedFile; });
    }

    HResult verify(Text signedXml, int32_t* status) override {
        // The properties that loadKey() left give way to the signer's, or to none on failure,
        // while the key itself stays loaded.
        return step(status, [&](Session& session) { session.verify(signedXml); });
    }

    HResult checkRvalue(Text rValue, Text signedXml, int32_t* status) override {
        // Needs no loaded key, and changes nothing in the session but the message of a failure.
        return step(status, [&](Session&) { Session::checkRValue(rValue, signedXml); });
    }

    HResult getCertificateProperty(int32_t index, std::string* text) override {
        return guardedCall([&] { *text = ownSession().property(index); });
    }

    HResult GeterrorMessage(std::string* text) override {
        // Success does not clear it, so it is meaningful only after a status other than 0.
        return guardedCall([&] { *text = ownSession().errorMessage; });
    }

    HResult GetversionInfo(std::string* text) override {
        return guardedCall([&] { *text = XML_TOOLKIT_VERSION; });
    }

    HResult reserved16() override { return platform::kNotImplemented; }
    HResult reserved19() override { return platform::kNotImplemented; }
    HResult reserved20() override { return platform::kNotImplemented; }
    HResult reserved22() override { return platform::kNotImplemented; }

private:
    // One for each thread: a page may verify on the web-server thread while its "sign" waits in a
    // dialog, and must neither stall nor disturb it.
    using Sessions = std::map<std::thread::id, Session>;

    Session& ownSession() {
        const std::scoped_lock lock(mutex_);
        // Creates the Session on a thread's first call. The reference outlives the lock because
        // the nodes of a map stay put when others come and go, and a thread removes only its own.
        return sessions_[std::this_thread::get_id()];
    }

    Sessions::node_type takeSession() {
        const std::scoped_lock lock(mutex_);
        // extract() unlinks the node without destroying the Session, which leaves that to the
        // caller, once the lock is released.
        return sessions_.extract(std::this_thread::get_id());
    }

    // Runs the work of one call and sets the status to 0 only when it returns. A Failure ends here
    // as a message and a number; other exceptions pass on to guardedCall().
    template <typename Work>
    HResult step(int32_t* status, const Work& work) {
        return guardedCall([&] {
            Session& session = ownSession();
            try {
                work(session);
                *status = 0;
            } catch (const Failure& failure) {
                session.errorMessage = failure.what();
                *status = failure.status();
            }
        });
    }

    // Narrows step() to the draft's invoice, so these calls are not handed the key or the signed
    // text.
    template <typename Change>
    HResult edit(int32_t* status, const Change& change) {
        return step(status, [&](Session& session) { change(session.draft.invoice); });
    }

    // Guards the map, not the sessions in it. Work runs without this lock, so a slow step on one
    // thread does not hold up the others.
    std::mutex mutex_;
    Sessions sessions_;
};

}  // namespace
}  // namespace components::xmltoolkit

// C linkage and default visibility let a host look this entry up by its plain name.
extern "C" [[gnu::visibility("default")]] platform::HResult DllGetClassObject(
    const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<components::xmltoolkit::XmlToolkit>(
        platform::class_id::kXmlToolkit, classId, interfaceId, object);
}
