#include <QTabBar>

#include "tests/keystead/ui/dialog_test.h"

namespace {

using namespace keystead;
using test::Screen;
using Kind = CertSelectAction::Kind;
using SecretField = CertSelectRequest::SecretField;

using Windows = test::DialogTest;

const std::vector<CertRow> kRows = {{"first"}, {"second"}};

TEST_F(Windows, SelectionTakesEnterOnlyInThePasswordEdit) {
    user.in("104", [](Screen screen) {
        EXPECT_EQ(screen.focus(), "1005");
        screen.press(Qt::Key_Return);
        screen.clickRow("1005", 1);
        EXPECT_EQ(screen.focus(), "1006");
        screen.type("1006", "secret");
        screen.press(Qt::Key_Return);
    });
    user.in("104", [](Screen screen) {
        EXPECT_EQ(screen.text("1006"), "");
        screen.press(Qt::Key_Escape);
    });
    ui::runWithDialogs([] {
        const auto window = dialogs().openCertSelect({});
        window->setRows(kRows);
        const CertSelectAction action = window->next();
        EXPECT_EQ(action.kind, Kind::Accept);
        EXPECT_EQ(action.row, 1U);
        EXPECT_EQ(action.secret.view(), "secret");
        window->clearSecret();
        EXPECT_EQ(window->next().kind, Kind::Close);
        EXPECT_EQ(window->next().kind, Kind::Close);
    });
}

TEST_F(Windows, SelectionReportsEveryChoiceOfAMediumEvenOfTheSame) {
    user.in("104", [](Screen screen) { screen.pick("1004", kMediaSmartCard); });
    user.in("104", [](Screen screen) { screen.pick("1004", kMediaSmartCard); });
    user.in("104", [](Screen screen) {
        screen.control("1004").setFocus();
        screen.press(Qt::Key_Space);
    });
    ui::runWithDialogs([] {
        const auto window = dialogs().openCertSelect({});
        for (int time = 0; time < 3; ++time) {
            const CertSelectAction action = window->next();
            EXPECT_EQ(action.kind, Kind::ChangeMedium);
            EXPECT_EQ(action.medium, kMediaSmartCard);
            EXPECT_FALSE(action.row);
        }
    });
}

TEST_F(Windows, SelectionOffersOnlyWhatItsRequestAllows) {
    user.in("104", [](Screen screen) {
        EXPECT_TRUE(screen.control("1006").isVisible());
        EXPECT_FALSE(screen.control("1006").isEnabled());
        EXPECT_FALSE(screen.control("1").isEnabled());
        screen.click("1003");
    });
    user.in("104", [](Screen screen) {
        EXPECT_FALSE(screen.control("1006").isVisible());
        screen.ok();
    });
    ui::runWithDialogs([] {
        EXPECT_EQ(dialogs().openCertSelect({SecretField::Disabled, false})->next().kind,
                  Kind::View);
        EXPECT_EQ(dialogs().openCertSelect({SecretField::Hidden, true})->next().kind, Kind::Accept);
    });
}

TEST_F(Windows, InputIsDroppedWhileTheOwnerWorks) {
    user.in("104", [](Screen screen) {
        screen.click("9037");
        screen.type("1006", "late");
        screen.ok();
    });
    user.in("104", [](Screen screen) {
        EXPECT_EQ(screen.text("1006"), "");
        screen.click("2");
    });
    ui::runWithDialogs([] {
        const auto window = dialogs().openCertSelect({});
        EXPECT_EQ(window->next().kind, Kind::Browse);
        EXPECT_EQ(window->next().kind, Kind::Close);
    });
}

TEST_F(Windows, CertificateInformationShowsTheIssuersWholeDnAndReturnsToItsTab) {
    CertDetails details;
    details.fields[0] = "V3";
    details.fields[3] = "Quillmark";
    details.fields[8] = std::string(1500, 'f');
    details.issuerDn = "cn=CA,o=Quillmark,c=KR";
    user.in("105", [&](Screen screen) {
        EXPECT_FALSE(screen.control("9069").isEnabled());
        EXPECT_EQ(screen.text("1013"), "V3");
        screen.clickRow("1017", 3);
        EXPECT_EQ(screen.text("1013"), details.issuerDn);
        screen.clickRow("1017", 8);
        EXPECT_EQ(screen.text("1013").size(), 1000U);
        screen.clickTab("9021", 1);
    });
    user.in("105", [](Screen screen) {
        EXPECT_EQ(screen.control<QTabBar>("9021").currentIndex(), 0);
        screen.ok();
    });
    ui::runWithDialogs([&] {
        const auto window = dialogs().openCertInfo();
        window->setDetails(details);
        EXPECT_EQ(window->next(), CertInfoAction::ShowKeyManagement);
        window->setDetails(details);
        EXPECT_EQ(window->next(), CertInfoAction::Close);
    });
}

TEST_F(Windows, OnlyARootCanBeChecked) {
    user.in("9030", [](Screen screen) {
        EXPECT_FALSE(screen.control("9028").isVisible());
        screen.clickTab("201", 1);
    });
    user.in("9030", [](Screen screen) {
        screen.clickRow("202", 1);
        screen.click("9028");
    });
    ui::runWithDialogs([] {
        const auto window = dialogs().openAuthorities();
        EXPECT_EQ(window->next().kind, AuthorityAction::Kind::ShowRoots);
        window->setRows({{"first"}, {"second"}});
        const AuthorityAction action = window->next();
        EXPECT_EQ(action.kind, AuthorityAction::Kind::CheckRoot);
        EXPECT_EQ(action.row, 1U);
    });
}

}  // namespace
