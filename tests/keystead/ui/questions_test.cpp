/*
 * Plays a user against the real dialogs and checks the answers that come back. A test first queues
 * the user's steps, in the order in which the windows will appear, and then runs the dialog
 * through answerOf() or runWithDialogs(), which returns once an answer is final. Refused input
 * leads to a message and then back to the same dialog, so a refusal is written as an entry, the
 * message read, and the next entry. Controls are named by their IDs, where "1" is OK and "2" is
 * Cancel.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include "platform/paths.h"
#include "tests/keystead/ui/dialog_test.h"
#include "tests/support/files.h"
#include "tests/support/temp_home.h"

namespace {

using namespace keystead;
using platform::SecretString;
using test::Screen;

using Questions = test::DialogTest;

TEST_F(Questions, IssueCodesMustBeFilledAndLoseTheirDashes) {
    user.accepts("9000").reads("참조번호 인가코드를 입력하십시오.");
    // Fills just the second edit. Its text survives the refusal, so the next step enters the other
    // one alone, and both are in the answer.
    user.enters("9000", "9002", " -ab12-CD34- ").reads("참조번호를 입력하십시오.");
    user.enters("9000", "9000", "12a3-4");

    const auto codes = answerOf(&Dialogs::askIssueCodes);
    ASSERT_TRUE(codes);
    // "12a3-4" keeps its digits alone, while the authorization code keeps its letters and their
    // case and loses blanks and dashes.
    EXPECT_EQ(codes->referenceNumber, "1234");
    EXPECT_EQ(codes->authorizationCode.view(), "ab12CD34");

    user.enters("9000", "9000", "1").reads("인가코드를 입력하십시오.").cancels("9000");
    EXPECT_FALSE(answerOf(&Dialogs::askIssueCodes));
}

TEST_F(Questions, IdentityNumberHasTenOrThirteenDigits) {
    // Twelve digits are refused. The next entry is added to them: "7" makes the thirteenth, and
    // "89" no longer fits, which gives 8001011234567.
    user.enters("9020", "9013", "800101-123456").reads("형식이 아닙니다");
    user.enters("9020", "9013", "789");
    EXPECT_EQ(answerOf(&Dialogs::askIdentityNumber), SecretString("8001011234567"));

    user.enters("9020", "9013", "1234567890");
    EXPECT_EQ(answerOf(&Dialogs::askIdentityNumber), SecretString("1234567890"));
}

TEST_F(Questions, SecretsAreMaskedLimitedAndNotEmpty) {
    const QString sixty(60, 'x');
    user.accepts("9024").reads("인증서 암호를 입력하십시오.").in("9024", [&](Screen screen) {
        EXPECT_EQ(screen.focus(), "1006");
        screen.type("1006", sixty);
        EXPECT_FALSE(screen.control<QLineEdit>("1006").displayText().contains('x'));
        screen.ok();
    });
    // Sixty characters were typed, so this is the limit of the edit.
    EXPECT_EQ(answerOf(&Dialogs::askCertPassword).value().size(), 50U);

    user.accepts("9021").reads("PIN 번호를 입력하십시오.").enters("9021", "9014", "1234567890");
    // A card PIN stops at 8 characters, so "90" is dropped. A token PIN takes all sixty below, and
    // the message for an empty one differs too.
    EXPECT_EQ(answerOf(&Dialogs::askPin, PinStyle::Card), SecretString("12345678"));

    user.accepts("9021").reads("보안토큰 PIN 번호를 입력하십시오.").enters("9021", "9014", sixty);
    EXPECT_EQ(answerOf(&Dialogs::askPin, PinStyle::Token).value().size(), 60U);
}

TEST_F(Questions, NewPasswordIsTakenOnlyAfterTheRulesAreConfirmedAndMet) {
    // A rule returns the text of its objection, or nothing if the password will do. The dialog
    // shows that text as the message.
    const PasswordRule rule = [](const SecretString& password) {
        return password.size() < 5 ? std::optional("짧습니다"_ko) : std::nullopt;
    };
    const auto types = [&](const QString& first, const QString& second) -> test::ScreenUser& {
        // The texts are captured by value because the step runs later, inside answerOf(), when the
        // parameters of this lambda are gone.
        return user.in("9011", [=](Screen screen) {
            EXPECT_EQ(screen.focus(), "9006");
            // Both edits are empty whenever the dialog waits for a password, so a refused one is
            // not kept for the next attempt.
            EXPECT_EQ(screen.text("9006") + screen.text("9007"), "");
            screen.type("9006", first);
            screen.press(Qt::Key_Tab);
            EXPECT_EQ(screen.focus(), "9007");
            screen.type("9007", second);
            screen.press(Qt::Key_Return);
        });
    };
    // Until the rules are confirmed, both edits and OK are disabled. Return confirms them and
    // leaves the dialog open, so the next step finds the same window ready for typing.
    user.in("9011", [](Screen screen) {
        for (const char* id : {"9006", "9007", "1"}) {
            EXPECT_FALSE(screen.control(id).isEnabled()) << id;
        }
        screen.press(Qt::Key_Return);
        EXPECT_FALSE(screen.control("9025").isEnabled());
    });
    types("secret", "").reads("인증서 암호를 입력하십시오.");
    types("secret", "Secret").reads("인증서 암호가 일치하지 않습니다.");
    // At seven characters this satisfies the rule above, so the objection comes from the dialog
    // itself. A blank inside the password, as in the last entry, is accepted.
    types("secret ", "secret ").reads("공백문자가 존재합니다");
    types("abc", "abc").reads("짧습니다");
    types("sec ret", "sec ret");

    EXPECT_EQ(answerOf(&Dialogs::askNewPassword, rule), SecretString("sec ret"));
}

TEST_F(Questions, CapsLockWarningWaitsASecondAndFollowsTheKey) {
    // Started before the dialog exists, so the time measured can be longer than the real wait but
    // not shorter. The limit of 900 leaves a little room below the full second.
    QElapsedTimer sinceBefore;
    sinceBefore.start();
    user.in("9024", [&](Screen screen) {
        const QWidget& tip = screen.control("capsLock");
        const auto pressCapsLock = [&](quint32 nativeModifiers) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, {}, 0, 0, nativeModifiers);
            QApplication::sendEvent(&screen.control("1006"), &press);
        };
        // The lock bit in an X11 key event, which tells the state before the press. With 0 the key
        // was off and this press turns it on; with the bit set, the press turns it off and the tip
        // goes at once.
        constexpr quint32 kLocked = 2;
        pressCapsLock(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 60'000));
        EXPECT_GT(sinceBefore.elapsed(), 900);
        EXPECT_EQ(screen.text("capsLock"), "Caps Lock 켜짐");
        pressCapsLock(kLocked);
        EXPECT_FALSE(tip.isVisible());
        screen.click("2");
    });
    EXPECT_FALSE(answerOf(&Dialogs::askCertPassword));
}

TEST_F(Questions, HardDiskNeedsConsentAndARemovableDiskADrive) {
    const auto picksRemovable = [](Screen screen) {
        screen.click("9002");
        screen.ok();
    };
    // Refusing the consent for the hard disk leads back to the choice of medium and does not end
    // the dialog.
    user.accepts("9001").answers("유출 등의 가능성", false);
    user.in("9001", picksRemovable).reads("이동식 드라이브가 존재하지 않습니다.");
    user.in("9001", [&](Screen screen) {
        // The drives appear only now, since the step before had to find none. The removable disk
        // is still checked from then, so OK is enough.
        std::filesystem::create_directories(test::home() / "media/E");
        std::filesystem::create_directories(test::home() / "media/F");
        screen.ok();
    });
    // Cancelling the choice of drive leads back to the medium as well, from where it is opened a
    // second time.
    user.cancels("103").accepts("9001").in("103", [](Screen screen) {
        // The mount point, and no "\\", which Korean fonts draw as "₩".
        const auto& drives = screen.control<QComboBox>("1022");
        EXPECT_EQ(drives.itemText(1),
                  QString::fromStdString((test::home() / "media/F").string()) + "  (F:)");
        screen.pick("1022", 1);
        screen.ok();
    });
    const auto choice = answerOf(&Dialogs::chooseMedium, MediumRequest());
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->medium, kMediaRemovable);
    EXPECT_EQ(choice->driveRoot, "F:\\");
}

// The current medium cannot be chosen, and the choice that is checked, and has the focus, is one
// that OK takes.
TEST_F(Questions, ACopyCannotGoToItsOwnMedium) {
    user.in("9001", [](Screen screen) {
        EXPECT_FALSE(screen.control("9001").isEnabled());
        EXPECT_FALSE(screen.control<QAbstractButton>("9001").isChecked());
        EXPECT_TRUE(screen.control<QAbstractButton>("9002").isChecked());
        EXPECT_TRUE(screen.control("9002").hasFocus());
        screen.click("9003");
        screen.ok();
    });
    EXPECT_EQ(answerOf(&Dialogs::chooseMedium, MediumRequest{kMediaHardDisk, true}).value().medium,
              kMediaSmartCard);
}

TEST_F(Questions, RevokeReasonIsTheCheckedOne) {
    user.in("9019", [](Screen screen) {
        EXPECT_TRUE(screen.control<QAbstractButton>("9011").isChecked());
        screen.press(Qt::Key_Return);
    });
    EXPECT_EQ(answerOf(&Dialogs::askRevokeReason), 3);

    // The reasons do not simply count up with the IDs: 9010, 9011 and 9012 give 2, 3 and 5.
    for (const auto& [id, reason] : {std::pair("9010", 2), std::pair("9012", 5)}) {
        user.in("9019", [id = id](Screen screen) {
            screen.click(id);
            screen.ok();
        });
        EXPECT_EQ(answerOf(&Dialogs::askRevokeReason), reason);
    }
}

TEST_F(Questions, SavingOverAFileIsConfirmedWithTheSuffixAdded) {
    const auto existing = test::home() / "home/old.pfx";
    test::writeFile(existing, "key");
    // The name is typed without its suffix, yet the question speaks of old.pfx: the suffix is
    // added before the dialog looks for an existing file. Answering no returns to the dialog for
    // another name.
    user.namesFile("old").answers("old.pfx", false);
    user.namesFile("new");
    const FileRequest request{FileRequest::Kind::Save, "", "CA.pfx", "Cert Files|*.pfx; *.p12|"};
    EXPECT_EQ(platform::nativePath(answerOf(&Dialogs::chooseFile, request).value()),
              test::home() / "home/new.pfx");
}

TEST_F(Questions, TheFileDialogSpeaksKoreanAndShowsTheDateWhole) {
    test::writeFile(test::home() / "home/old.pfx", "key");
    user.in("file", [](Screen screen) {
        auto& files = screen.control<QTreeView>("treeView");
        // Qt reads the folder in the background, so the list may still be empty when the dialog
        // appears.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return files.model()->rowCount(files.rootIndex()) > 0; }));
        const QModelIndex pfx = files.model()->index(0, 0, files.rootIndex());
        ASSERT_EQ(pfx.data().toString(), "old.pfx");
        QStringList headers;
        for (int column = 0; column < 4; ++column) {
            headers << files.model()->headerData(column, Qt::Horizontal).toString();
        }
        // Qt's own words come from its Korean translation.
        EXPECT_EQ(headers, QStringList({"이름", "크기", "형식", "수정한 날짜"}));
        EXPECT_EQ(pfx.siblingAtColumn(2).data().toString(), "PFX 파일");
        const QString date = pfx.siblingAtColumn(3).data().toString();
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d$)").match(date).hasMatch())
            << date.toStdString();
        // A narrower column would cut the date short with an ellipsis.
        EXPECT_GE(files.columnWidth(3), files.fontMetrics().horizontalAdvance(date));
        screen.press(Qt::Key_Escape);
    });
    EXPECT_FALSE(answerOf(&Dialogs::chooseFile,
                          FileRequest{FileRequest::Kind::Open, "", "", "PFX Files|*.pfx; *.p12|"}));
}

TEST_F(Questions, EnterGivesThePresetAnswerAndEscapeNo) {
    // Return gives the preset answer, which is yes for YesNo and no for YesNoDefaultNo. Escape
    // means no even where yes is preset.
    const struct {
        MessageButtons buttons;
        Qt::Key key;
        bool answer;
    } cases[] = {
        {MessageButtons::YesNo, Qt::Key_Return, true},
        {MessageButtons::YesNo, Qt::Key_Escape, false},
        {MessageButtons::YesNoDefaultNo, Qt::Key_Return, false},
    };
    for (const auto& row : cases) {
        user.in("message", [&](Screen screen) { screen.press(row.key); });
        ui::runWithDialogs([&] {
            EXPECT_EQ(userInterface().showMessage({"", "?", MessageIcon::Question, row.buttons}),
                      row.answer);
        });
    }
}

TEST_F(Questions, RootDigestsAreShownInGroups) {
    user.in("4000", [](Screen screen) {
        // Groups of four, eight to a line: of the 40 digits, 32 fill the first line and 8 go to
        // the second.
        EXPECT_EQ(screen.text("4000"), "0123 4567 89AB CDEF 0123 4567 89AB CDEF\n0123 4567");
        screen.ok();
    });
    user.in("9023", [](Screen screen) {
        // Five digits give one full group and a rest of one.
        EXPECT_EQ(screen.text("9022"), "0123 4");
        EXPECT_EQ(screen.text("9023"), "ABCD");
        screen.click("2");
    });
    ui::runWithDialogs([] {
        EXPECT_EQ(userInterface().confirmRootHash("0123456789ABCDEF0123456789ABCDEF01234567"),
                  kDialogAccepted);
        EXPECT_EQ(userInterface().confirmRootChange("01234", "ABCD"), kDialogCancelled);
    });
}

TEST_F(Questions, ADigestIsTypedStraightThroughItsFourEdits) {
    for (const auto& [kind, length] :
         {std::pair(RootDigestKind::Sha1, 40), std::pair(RootDigestKind::Sha256, 64)}) {
        // Sixteen digits four times over make 64, cut to 40 for SHA-1. The capital F shows that
        // the case is handed back as typed.
        const QString digest = QString("0123456789abcdeF").repeated(4).left(length);
        user.in("9082", [&](Screen screen) {
            EXPECT_THAT(screen.text("9062"), testing::HasSubstr("( 실패횟수 : 2 )"));
            // The whole digest goes to the first edit, and the typing has to move on by itself as
            // each one fills, after 10 digits for SHA-1 or 16 for SHA-256. The surplus "99" finds
            // no room and must not appear in the answer.
            screen.type("9052", digest + "99");
            screen.press(Qt::Key_Return);
        });
        EXPECT_EQ(answerOf(&Dialogs::askRootDigestAgain, kind, 2), digest.toStdString());
    }
}

}  // namespace
