/*
 * Checks invoice signing and verification against independent tools: openssl makes the keys and
 * raw signatures, xmlsec1 acts as the second signer and verifier, and xmllint checks the schema.
 * The tests start from a valid signed text, change one place in it and compare the status that
 * verifyInvoice throws with the expected one. Helpers hand data to the tools through files in the
 * working directory, so the names signer.key and signer.pem are shared state between them.
 */
#include "components/xmltoolkit/signature.h"

#include <gmock/gmock.h>

#include "components/xmltoolkit/invoice.h"
#include "components/xmltoolkit/status.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace {

using namespace components::xmltoolkit;
using namespace test;

// Changes the first match only. A missing match throws, because an unchanged document would
// otherwise be tested as if it had been altered; statusOf does not turn this exception into a
// status.
std::string replaced(std::string text, const std::string& old, const std::string& with) {
    const size_t place = text.find(old);
    if (place == std::string::npos) {
        throw std::logic_error("not in the document: " + old);
    }
    return text.replace(place, old.size(), with);
}

// Cuts from the first start tag that begins with the name to the first exact end tag.
// "ds:Signature" is also the beginning of "ds:SignatureValue", but the outer element comes first
// in the text, so the whole signature is found. The element needs a separate end tag.
std::string elementIn(const std::string& text, const std::string& name) {
    const size_t start = text.find("<" + name);
    const std::string endTag = "</" + name + ">";
    return text.substr(start, text.find(endTag) + endTag.size() - start);
}

// Puts the running index in place of a '#', so " a#=''" with count 3 gives " a0='' a1='' a2=''".
// Distinct names matter because XML forbids an attribute to occur twice in one tag.
std::string repeated(const std::string& pattern, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += pattern.find('#') == std::string::npos ? pattern
                                                       : replaced(pattern, "#", std::to_string(i));
    }
    return text;
}

// Turns the absence of an exception into 0. Exceptions other than Failure pass through and fail
// the test.
int statusOf(const std::function<void()>& work) {
    try {
        work();
        return 0;
    } catch (const components::Failure& failure) {
        return failure.status();
    }
}

int verdictOn(const std::string& text) {
    return statusOf([&] { verifyInvoice(text); });
}

// Leaves the key and the self-signed certificate behind as name.key and name.pem, which the
// signing and verifying helpers read later, and returns the certificate as DER.
platform::Bytes makeKey(const std::string& name, const std::string& kind = "rsa:2048") {
    openssl("req -x509 -nodes -subj /CN=" + name + " -newkey " + kind + " -keyout " + name +
            ".key -out " + name + ".pem");
    return platform::toBytes(openssl("x509 -outform DER -in " + name + ".pem"));
}

// The input is already a SHA-256 digest. The digest option makes pkeyutl wrap it for the RSA
// signature and not hash it again.
platform::Bytes signWithOpenssl(platform::ByteView digest) {
    writeFile("digest", digest);
    return platform::toBytes(
        openssl("pkeyutl -sign -inkey signer.key -pkeyopt digest:sha256 -in digest"));
}

bool peerAccepts(const std::string& text) {
    writeFile("signed.xml", text);
    return tryShell("xmlsec1 --verify --trusted-pem signer.pem signed.xml").status == 0;
}

// The text must already hold a signature element as template; xmlsec1 computes its digest and
// signature value and fills an empty ds:X509Certificate from name.pem.
std::string signedByPeer(const std::string& text, const std::string& name = "signer") {
    writeFile("template.xml", text);
    return shell("xmlsec1 --sign --privkey-pem " + name + ".key," + name + ".pem template.xml");
}

std::string sampleInvoice() {
    Invoice invoice;
    invoice.exchange = {"EX-1", "REF-1", "20260102030405"};
    invoice.heading = {"1", "20260102", "0101", "02", "", "가\r\n&<"};
    invoice.totals = {"1000", "100", "1100"};
    return toXml(invoice);
}

class InvoiceSignature : public testing::Test {
protected:
    // Must stay ahead of signer, which takes this certificate; making it also writes the
    // signer.key that signWithOpenssl uses.
    const keystead::kit::Certificate certificate{makeKey("signer")};
    const InvoiceSigner signer{certificate, signWithOpenssl};
    const std::string invoice = sampleInvoice();
};

TEST_F(InvoiceSignature, ThePeerAcceptsWhatWeSign) {
    // The variants strain canonicalisation: a section replaced by a comment, a processing
    // instruction before the root, a root that binds the ds prefix to another namespace, and
    // attributes out of canonical order with a tab, a quote and CDATA. A signer that hashed the
    // text as written, or relied on a ds prefix from outside, would disagree with the peer here.
    const std::string variants[] = {
        invoice,
        toXml({}),
        replaced(invoice, elementIn(invoice, "ExchangedDocument"), "\n  <!-- none -->\n"),
        replaced(invoice, "<TaxInvoice ", "<?xml-stylesheet href='a'?><TaxInvoice xml:lang='ko' "),
        replaced(invoice, "<TaxInvoice ", "<TaxInvoice xmlns:ds='urn:other' "),
        replaced(invoice, "<IssueID>1", "<IssueID xmlns:x='urn:x' x:b='&#9;\"' a=''><![CDATA[<]]>"),
    };
    for (const std::string& variant : variants) {
        const std::string signedText = signer.sign(variant);
        EXPECT_TRUE(peerAccepts(signedText)) << signedText;
        EXPECT_EQ(verifyInvoice(signedText).signer, certificate);
    }
}

TEST_F(InvoiceSignature, OursFitsTheSignatureSchemaAndWeAcceptThePeers) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::string peers =
        signedByPeer(readText(sharedData("tax-invoice/signature-template.xml")));
    EXPECT_EQ(verifyInvoice(peers).signer, certificate);
    EXPECT_THAT(verifyInvoice(peers).issuerIds, testing::ElementsAre("0000000000"));
    // Even the line break between two elements is part of the digest, so removing it counts as a
    // change.
    EXPECT_EQ(verdictOn(replaced(peers, "</TaxInvoiceDocument>\n", "</TaxInvoiceDocument>")),
              kAltered);

    // The signature is validated on its own, cut out of the invoice, so it has to declare its ds
    // prefix itself.
    writeFile("signature.xml", elementIn(signer.sign(invoice), "ds:Signature"));
    shell("xmllint --nonet --noout signature.xml --schema " +
          quote(sharedData("tax-invoice/xmldsig-core-schema.xsd")));
}

TEST_F(InvoiceSignature, ChangesAfterSigningAreRefused) {
    const std::string good = signer.sign(invoice);
    const std::string signature = elementIn(good, "ds:Signature");
    const std::string fake = "<GrandTotalAmount>9</GrandTotalAmount>";
    const std::string total = "<GrandTotalAmount>";
    // Text in ExchangedDocument is outside the digest, so EX-2 still gives 0. That is why the same
    // element in another place is refused by structure: the digest alone could not vouch for its
    // content. The comment within 1100 is a similar case, since canonicalisation drops comments
    // and the digest would stay equal. The certificate is not covered by the digest either, so
    // another one shows up only when the signature is checked against its key.
    const struct {
        std::string old, with;
        int status;
    } cases[] = {
        {"EX-1", "EX-2", 0},
        {">1100<", ">1101<", kAltered},
        {total, fake + total, kAltered},
        {"<TaxInvoice ", "<TaxInvoice a='1' ", kAltered},
        {total, "<ExchangedDocument>" + fake + "</ExchangedDocument>" + total, kNotAnInvoice},
        {total, "<ExchangedDocument xmlns='urn:x'/>" + total, kNotAnInvoice},
        {"<TaxInvoiceDocument>", "<ExchangedDocument/><TaxInvoiceDocument>", kNotAnInvoice},
        {total + "1100", total + "1<TaxInvoice/>100", kNotAnInvoice},
        {total + "1100", total + "1<!---->100", kNotAnInvoice},
        {"</ExchangedDocument>", fake + "</ExchangedDocument>", kNotAnInvoice},
        {"REF-1", fake, kNotAnInvoice},
        {"</TaxInvoice>", "text</TaxInvoice>", kNotAnInvoice},
        {signature, signature + signature, kNotAnInvoice},
        {total, signature + total, kNotAnInvoice},
        {signature, "<Wrapper>" + signature + "</Wrapper>", kNotAnInvoice},
        {signature, "", kOutsideProfile},
        {"</ds:KeyInfo>", "</ds:KeyInfo><ds:Object>" + fake + "</ds:Object>", kOutsideProfile},
        {"</ds:X509Data>", "<ds:X509Certificate/></ds:X509Data>", kOutsideProfile},
        {"<ds:SignatureValue>", "<ds:SignatureValue>" + fake, kOutsideProfile},
        {"<ds:SignatureValue>", "<ds:SignatureValue>!", kOutsideProfile},
        {elementIn(good, "ds:SignatureValue"), "<ds:SignatureValue/>", kWrongSignature},
        {elementIn(good, "ds:DigestValue"), "<ds:DigestValue/>", kWrongSignature},
        {platform::toBase64(certificate.encoding()), platform::toBase64(makeKey("other")),
         kWrongSignature},
        {platform::toBase64(certificate.encoding()), "AAAA", components::kBadCertificate},
        {"UTF-8", "ISO-8859-1", kMalformedXml},
    };
    for (const auto& [old, with, status] : cases) {
        EXPECT_EQ(verdictOn(replaced(good, old, with)), status) << with;
    }
}

TEST_F(InvoiceSignature, ValidSignaturesOutsideTheProfileAreRefused) {
    const std::string ours = signer.sign(invoice);
    const std::string blank =
        replaced(ours, elementIn(ours, "ds:X509Certificate"), "<ds:X509Certificate/>");
    const std::string reference = elementIn(blank, "ds:Reference");
    // Baseline: the peer's signature on the unchanged template passes, so the refusals below come
    // from the one change made in each row.
    ASSERT_EQ(verdictOn(signedByPeer(blank)), 0);

    const std::pair<std::string, std::string> changes[] = {
        {"2001/04/xmldsig-more#rsa-sha256", "2000/09/xmldsig#rsa-sha1"},
        {"2001/04/xmlenc#sha256", "2000/09/xmldsig#sha1"},
        {"REC-xml-c14n-20010315", "REC-xml-c14n-20010315#WithComments"},
        {"not(self::", "not(ancestor-or-self::"},
        {"URI=\"\"", "URI=\"#xpointer(/)\""},
        {reference, reference + reference},
        {"<ds:Transforms>",
         "<ds:Transforms>"
         "<ds:Transform Algorithm='http://www.w3.org/2000/09/xmldsig#enveloped-signature'/>"},
    };
    for (const auto& [old, with] : changes) {
        const std::string text = signedByPeer(replaced(blank, old, with));
        // The peer must still accept the text; otherwise a broken signature, and not the profile,
        // could explain the refusal.
        EXPECT_TRUE(peerAccepts(text)) << with;
        EXPECT_EQ(verdictOn(text), kOutsideProfile) << with;
    }

    // A 1024-bit key is refused on both sides, when verifying and already when the signer is
    // constructed.
    const keystead::kit::Certificate weak(makeKey("weak", "rsa:1024"));
    EXPECT_EQ(verdictOn(signedByPeer(blank, "weak")), kUnfitKey);
    EXPECT_EQ(statusOf([&] { InvoiceSigner(weak, signWithOpenssl); }), kUnfitKey);
}

TEST_F(InvoiceSignature, HostileDocumentsAreNeitherSignedNorVerified) {
    const auto with = [&](const std::string& content) {
        return replaced(invoice, "</TaxInvoice>", content + "</TaxInvoice>");
    };
    const auto withDtd = [&](const std::string& dtd) {
        return replaced(with("<A>&e;</A>"), "<TaxInvoice ",
                        "<!DOCTYPE TaxInvoice " + dtd + "><TaxInvoice ");
    };
    // Each entity repeats the one before it ten times: e1 stands for 10 characters, e2 for 100 and
    // e10 for 10^10. Expanding it would exhaust memory, so the document has to fail before that.
    std::string bomb = "<!ENTITY e0 'x'>";
    for (int i = 1; i <= 10; ++i) {
        bomb += "<!ENTITY e" + std::to_string(i) + " '" +
                repeated("&e" + std::to_string(i - 1) + ";", 10) + "'>";
    }
    const std::pair<std::string, int> cases[] = {
        {"", kMalformedXml},
        {invoice.substr(0, invoice.size() / 2), kMalformedXml},
        {with("<x:A/>"), kMalformedXml},
        {withDtd("[" + bomb + "<!ENTITY e '&e10;'>]"), kMalformedXml},
        {withDtd("[<!ENTITY e SYSTEM 'file:///etc/passwd'>]"), kMalformedXml},
        {withDtd("SYSTEM 'http://127.0.0.1:1/invoice.dtd'"), kMalformedXml},
        {with(repeated("<A>", 100) + repeated("</A>", 100)), kTooLarge},
        {with("<A" + repeated(" a#=''", 100'000) + "/>"), kTooLarge},
        {with("<A" + repeated(" xmlns:n#='urn:n'", 100) + "/>"), kTooLarge},
        {with(std::string(5'000'000, ' ')), kTooLarge},
        {"<TaxInvoice/>", kNotAnInvoice},
        {with("<ExchangedDocument/>"), kNotAnInvoice},
    };
    for (const auto& row : cases) {
        // Cut short because some rows are megabytes long.
        SCOPED_TRACE(row.first.substr(0, 1200));
        EXPECT_EQ(verdictOn(row.first), row.second);
        EXPECT_EQ(statusOf([&] { signer.sign(row.first); }), row.second);
    }
    // A document that already carries a signature is not signed a second time.
    EXPECT_EQ(statusOf([&] { signer.sign(signer.sign(invoice)); }), kNotAnInvoice);
}

}  // namespace
