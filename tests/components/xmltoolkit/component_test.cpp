/*
 * Drives the toolkit through its component interface with a practice key pair on disk: SetUp
 * finishes init and loadKeyAndCert, then a test builds a draft, signs it and reads the results
 * back. Calls answer on two levels, the platform code that must be kOk and the toolkit's own
 * status in the last argument. Draft, key and signed text stay in the toolkit between calls, so
 * the order of calls matters.
 */
#include <gmock/gmock.h>

#include <thread>

#include "components/xmltoolkit/qm_xml_toolkit.h"
#include "components/xmltoolkit/status.h"
#include "tests/components/xmltoolkit/subscriber.h"

namespace {

using namespace components;
using namespace components::xmltoolkit;
using Toolkit = IQMXMLToolkit;

class XmlToolkit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolkit);
        ASSERT_EQ(status(&Toolkit::init), 0);
        ASSERT_EQ(
            status(&Toolkit::loadKeyAndCert, 0, subscriber.subject, "", test::kInvoicerPassword),
            0);
    }

    int32_t status(auto method, auto... arguments) {
        // Starts at -1 so that a method that leaves its result unset cannot pass for the 0 of
        // success.
        int32_t result = -1;
        EXPECT_EQ((*toolkit.*method)(arguments..., &result), platform::kOk);
        return result;
    }

    std::string text(auto method) {
        std::string result;
        EXPECT_EQ((*toolkit.*method)(&result), platform::kOk);
        return result;
    }

    int32_t signDraft() {
        return status(&Toolkit::sign, kSignInvoiceText, text(&Toolkit::getTaxInvoice));
    }

    int32_t checkOwnRValue() {
        EXPECT_EQ(signDraft(), 0);
        return status(&Toolkit::checkRvalue, text(&Toolkit::getRValue),
                      text(&Toolkit::getSignedTaxInvoice));
    }

    // Declared before the toolkit, so the key files are on disk before the component is created
    // and SetUp loads them.
    const test::PracticeAuthority::Subscriber subscriber = test::plantInvoicer();
    const platform::ComPtr<Toolkit> toolkit =
        platform::createComponent<Toolkit>(platform::class_id::kXmlToolkit);
};

TEST_F(XmlToolkit, TheRValueTiesTheSignerToTheInvoicerOrTheBroker) {
    const std::string& own = subscriber.idn;
    EXPECT_EQ(checkOwnRValue(), kWrongRValue);
    status(&Toolkit::invoicerParty, "1111111111", "", "", "", "", "");
    status(&Toolkit::invoiceeParty, own, "", "", "", "", "", "");
    EXPECT_EQ(checkOwnRValue(), kWrongRValue);
    status(&Toolkit::brokerParty, own, "", "", "", "", "");
    EXPECT_EQ(checkOwnRValue(), 0);

    // The key outlasts initXML: signing works again without another init or loadKeyAndCert.
    status(&Toolkit::initXML);
    status(&Toolkit::invoicerParty, own, "", "", "", "", "");
    EXPECT_EQ(checkOwnRValue(), 0);
    for (const char* wrong : {"", "?", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="}) {
        EXPECT_EQ(status(&Toolkit::checkRvalue, wrong, text(&Toolkit::getSignedTaxInvoice)),
                  kWrongRValue);
    }
}

TEST_F(XmlToolkit, TheKeyBelongsToOneThreadAndGoesWithClose) {
    status(&Toolkit::originalIssueID, "mine");
    // The other thread finds no key, and its own init and close leave this thread's key and draft
    // alone. The join keeps the two threads' calls from overlapping.
    std::thread([&] {
        EXPECT_EQ(text(&Toolkit::getRValue), "");
        EXPECT_EQ(signDraft(), kNothingSelected);
        status(&Toolkit::init);
        status(&Toolkit::close);
    }).join();
    EXPECT_EQ(signDraft(), 0);
    EXPECT_THAT(text(&Toolkit::getSignedTaxInvoice), testing::HasSubstr(">mine<"));

    status(&Toolkit::close);
    EXPECT_EQ(text(&Toolkit::getRValue), "");
    EXPECT_EQ(signDraft(), kNothingSelected);
    EXPECT_EQ(status(&Toolkit::saveToTaxInvoiceFile, "invoice.xml"), kNothingSigned);
}

}  // namespace
