// What stands behind the selection dialog and the dialogs that it opens.
#include <thread>

#include "keystead/kit/certificate.h"
#include "keystead/kit/der.h"
#include "keystead/manager/presenters/token_driver.h"
#include "platform/registry.h"
#include "tests/keystead/manager/manager_test.h"
#include "tests/support/locations.h"

using namespace keystead;

namespace test {
namespace {

using Kind = CertSelectAction::Kind;
using testing::SizeIs;

class Presenter : public ManagerTest {
protected:
    // Answers queue up, so several calls script successive returns of the selection dialog. Row 0
    // is the first row listed, and std::nullopt means that no row is chosen.
    void press(Kind kind, std::optional<size_t> row = 0) {
        dialogs.answers.certSelect.push_back({.kind = kind, .row = row});
    }

    // Clears the recorded tabs and messages first, so that a test may call this repeatedly and see
    // just the last run. The queued answer views a certificate and does not accept one, hence the
    // expected -1.
    void view(std::initializer_list<CertInfoAction> actions = {}) {
        press(Kind::View);
        dialogs.answers.certInfo = actions;
        dialogs.shown.detailsHistory.clear();
        user.messages.clear();
        EXPECT_EQ(call(QM_CertView).code, -1);
    }

    // The argument goes to the shell as it is, so callers quote each path themselves and may pass
    // several, separated by spaces. The digest then covers their contents joined in that order.
    // The first 64 characters are the hexadecimal digits; the file name column of sha256sum is cut
    // off.
    static std::string sha256Of(const std::string& files) {
        return shell("cat " + files + " | sha256sum").substr(0, 64);
    }

    // A program that notes its arguments, one to a line, in the file "opened".
    static void installOpener(const Path& program) {
        const std::string note = quote(home() / "opened");
        // The note is written under another name and then moved into place, because awaitOpened()
        // takes the existence of the file as the sign that it is complete. The shell's printf
        // repeats its format for every argument, so an argument with spaces in it still takes a
        // single line.
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + note + ".new\nmv " + note +
                               ".new " + note + "\n");
        // The script is started as a program, which needs the execute permission.
        permissions(program, std::filesystem::perms::owner_all);
    }

    // The program runs on its own, so its note may come after the operation has returned. The wait
    // has no limit, so call this where an opener is sure to run. The note stays in place, and a
    // second call in the same test would return it again.
    static std::string awaitOpened() {
        while (!exists(home() / "opened")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return readText("opened");
    }
};

using Selection = Presenter;

// Five answers bring five messages before the dialog closes: no row, an empty password, "
// declined", "wrong " and at last the right password. The two passwords with a space at an end
// each raise a question.
TEST_F(Selection, StaysOpenUntilARowAndItsPasswordAreGiven) {
    plant(subjectFolder());
    press(Kind::Accept, std::nullopt);
    dialogs.select("");
    dialogs.select(" declined");
    dialogs.select("wrong ");
    dialogs.select(kPassword);
    // The first answer goes to the question about " declined", which sends the user back to the
    // dialog. The second lets "wrong " through, and that is then refused as the wrong password.
    user.answers = {false, true};

    EXPECT_EQ(call(QM_CheckPWD), kDone);
    EXPECT_THAT(messages(), ElementsAre("인증서를 선택하세요.", "인증서 비밀번호를 입력하십시오.",
                                        HasSubstr("공백"), HasSubstr("공백"),
                                        HasSubstr("서명용 인증서 암호가 맞지 않습니다")));
    ASSERT_THAT(dialogs.shown.rows, SizeIs(1));
    EXPECT_EQ(dialogs.shown.rows[0].owner, "홍길동"_ko);
    EXPECT_EQ(dialogs.shown.rows[0].policy, "연습용"_ko);
    // The expiry depends on the day of the run, so just its shape is checked.
    EXPECT_THAT(dialogs.shown.rows[0].expiry, testing::MatchesRegex("....-..-.."));
}

// The certificate lies on the hard disk, and none of the three other media is attached. If the
// rows of the disk stayed in the list after a switch, select() would accept row 0 with the right
// password and the call would succeed.
TEST_F(Selection, AMediumThatWasNotReachedOffersNoRowOfTheFormerOne) {
    plant(subjectFolder());
    for (const MediaType medium : {kMediaToken, kMediaSmartCard, kMediaRemovable}) {
        dialogs.switchTo(medium);
        dialogs.select(kPassword);
    }
    EXPECT_EQ(call(QM_CheckPWD).code, -1);
    EXPECT_THAT(dialogs.shown.rows, IsEmpty());
    const std::string none = "인증서를 선택하세요.";
    // The token brings a message of its own at the switch, while the card and the removable disk
    // do not. The three others answer the three attempts to accept a row that is not there.
    EXPECT_THAT(messages(),
                ElementsAre("보안토큰에서는 선택하신 기능을 수행할수 없습니다.", none, none, none));
}

// The two switches use up one PIN each. The first is refused, and the second opens a card that
// holds no certificate, so the two causes of an empty list have different messages. The
// certificate on the hard disk must not show up in either case.
TEST_F(Selection, TellsWhyACardListsNothing) {
    plant(subjectFolder());
    attach(kMediaSmartCard);
    dialogs.switchTo(kMediaSmartCard);
    dialogs.switchTo(kMediaSmartCard);
    dialogs.answers.pins = {"00000000", kPin};
    EXPECT_EQ(call(QM_GetCertDN).code, -1);
    EXPECT_THAT(messages(),
                ElementsAre("스마트 카드의 핀번호를 확인하십시오.", "인증서가 존재하지 않습니다."));
}

// Browsing twice takes four passwords. The first file dialog uses up "wrong" and "wrong" and gives
// up with a second message; the next one uses "wrong" and "right" and imports. That makes three
// messages in all.
TEST_F(Selection, BrowsingImportsAFileWithTwoTriesAtItsPassword) {
    const auto pair = ca.issuePairs().sign;
    writeFile("cert.der", pair.certificate);
    writeFile("key.der", pair.key);
    // The authority hands out DER, while the export to PKCS#12 reads PEM, so both halves are
    // converted first.
    openssl("pkey -inform DER -in key.der -out key.pem");
    openssl("x509 -inform DER -in cert.der -out cert.pem");
    openssl("pkcs12 -export -legacy -in cert.pem -inkey key.pem -out in.pfx -passout pass:right");
    // One path for each of the two Browse answers.
    dialogs.answers.files.assign(2, home() / "in.pfx");
    dialogs.answers.certPasswords = {"wrong", "wrong", "wrong", "right"};
    press(Kind::Browse);
    press(Kind::Browse);
    dialogs.select();

    EXPECT_EQ(call(QM_GetCertDN), (Reply{0, kSubject}));
    // The imported pair lands in the folder of its subject and keeps the password of the PFX file.
    EXPECT_TRUE(pairOpens(subjectFolder(), "sign", "right"));
    const auto wrong = HasSubstr("PFX 비밀번호가 맞지않아");
    EXPECT_THAT(messages(),
                ElementsAre(wrong, "암호가 일치 하지 않아 작업을 진행할 수 없습니다.", wrong));
}

TEST_F(Selection, ProgramInformationDigestsTheThreeLibraries) {
    plant(subjectFolder());
    const std::string lib = quote(buildDir() / "lib");
    // The settings file is written at the end of the first pass. The first pass therefore sees no
    // version and expects "NULL", and the second reads 1.2.3.
    for (const std::string version : {"NULL", "1.2.3"}) {
        press(Kind::ShowProgramInfo);
        call(QM_CertView);
        EXPECT_EQ(dialogs.shown.programVersion, version);
        writeFile(programFolder() / "setup.conf", "[Install_Info]\nVersion=1.2.3\n");
    }
    // This is one digest over the three libraries joined together, so their order matters.
    EXPECT_EQ(dialogs.shown.programDigest,
              sha256Of(lib + "/libAxQMClientX.so " + lib + "/libKeystead.so " + lib +
                       "/libQMCertServer.so"));
}

using Information = Presenter;

// Only the signing certificate of the pair is revoked. A verdict or digest carried over from one
// tab to the next would show up in the comparison.
TEST_F(Information, EachTabHasItsOwnVerdictAndRootDigest) {
    ca.revoke(plant(subjectFolder()).sign.certificate);
    view({CertInfoAction::ShowKeyManagement, CertInfoAction::ShowSigning});

    const auto& tabs = dialogs.shown.detailsHistory;
    // The dialog opens on the signing certificate, and the two actions add the key management tab
    // and the signing tab again. Entries 0 and 2 are thus the signing certificate and entry 1 the
    // other.
    ASSERT_THAT(tabs, SizeIs(3));
    for (const CertDetails& signing : {tabs[0], tabs[2]}) {
        EXPECT_EQ(signing.validityText, "폐지된 인증서입니다."_ko);
        EXPECT_FALSE(signing.trusted);
        EXPECT_EQ(signing.rootDigest, "");
    }
    EXPECT_EQ(tabs[1].validityText, "유효한 인증서입니다."_ko);
    EXPECT_TRUE(tabs[1].trusted);
    // The digest is shown in capitals, while sha256sum prints small letters.
    EXPECT_EQ(tabs[1].rootDigest, platform::toUpper(sha256Of(quote(ca.folder() / "root.der"))));
    EXPECT_EQ(platform::toUtf8(tabs[1].fields[6]), kSubject);
    EXPECT_EQ(tabs[1].issuerDn, ca.text("ca_dn"));
    EXPECT_THAT(messages(), IsEmpty());
}

// The certificate is self-signed by a key that no installed root knows, and it carries a policy
// address chosen by the test. A file address must be refused with a message, and a web address
// must reach the browser.
TEST_F(Information, AStrangersCertificateIsNotTrustedAndOpensOnlyWebAddresses) {
    installOpener(home() / "browser");
    platform::Registry::forUser().setText("http\\shell\\open\\command", "",
                                          (home() / "browser").string());
    const auto viewWith = [&](const std::string& address) {
        writeFile("cnf",
                  "[req]\ndistinguished_name=dn\n[dn]\n[x]\nkeyUsage=digitalSignature\n"
                  "certificatePolicies=@p\n[p]\npolicyIdentifier=1.2.3\nCPS.1=\"" +
                      address + "\"\nuserNotice.1=@n\n[n]\nexplicitText=Notice\n");
        const Path folder = home() / "home/NPKI/yessign/User/cn=x";
        create_directories(folder);
        // Only signCert.der is put into the folder, so there is no key management certificate to
        // show. The second run overwrites the first one's file.
        openssl(
            "req -x509 -config cnf -extensions x -newkey rsa:1024 -nodes -keyout key.pem "
            "-subj /C=KR/O=yessign/CN=x -outform DER -out " +
            quote(folder / "signCert.der"));
        view({CertInfoAction::ShowKeyManagement, CertInfoAction::OpenPolicy});
    };

    viewWith("file:///etc/passwd");
    EXPECT_THAT(messages(), ElementsAre(testing::StartsWith("인증서 검증에 실패했습니다.\r\n\r\n"),
                                        "암호키 분배용 인증서가 존재하지 않습니다.",
                                        "웹브라우저를 여는데 실패하였습니다."));
    // Entry 1 follows the request for the missing key management certificate, and it must still
    // describe the signing one.
    const CertDetails shown = dialogs.shown.detailsHistory.at(1);
    EXPECT_EQ(shown.purpose, CertPurpose::Signing);
    EXPECT_FALSE(shown.trusted);
    EXPECT_EQ(shown.policyNotice, "Notice");

    viewWith("HTTPS://ca.example/a b;c");
    // The scheme is accepted in capitals. The space and the semicolon arrive within one line,
    // which shows that the address was handed over as a single argument and not taken apart by a
    // shell.
    EXPECT_EQ(awaitOpened(), "HTTPS://ca.example/a b;c\n");
}

class Authorities : public Presenter {
protected:
    // Two actions in the list of authorities: the first switches to the roots, and the second acts
    // on the given row of that list.
    void actOnRoots(AuthorityAction::Kind kind, size_t row) {
        dialogs.answers.authorities = {{AuthorityAction::Kind::ShowRoots}, {kind, row}};
        view({CertInfoAction::ShowAuthorities});
    }
};

// Four files lie in the folder but three rows are expected, since the one that is no certificate
// is passed over. The foreign root comes first because "1" sorts before "K".
TEST_F(Authorities, AreListedByKindAndViewedByOneArgument) {
    plant(subjectFolder());
    const Path roots = home() / "home/NPKI/KISA";
    // "0 " sorts before the name of the practice root, which begins with two hexadecimal digits.
    writeFile(roots / "0 broken.der", "no certificate");
    for (const std::string name : {"1 Foreign; root", "KISA RootCA 4"}) {
        openssl("req -x509 -newkey rsa:1024 -nodes -keyout key.pem -outform DER -subj " +
                quote("/CN=" + name + "/C=KR") + " -out " + quote(roots / ("0 " + name + ".der")));
    }
    installOpener(home() / "bin/xdg-open");
    // The test's folder goes in front of the rest of PATH, so that xdg-open is found there and not
    // in the system.
    const ScopedVariable path("PATH", (home() / "bin:").string() + std::getenv("PATH"));
    actOnRoots(AuthorityAction::Kind::View, 0);

    // The file name holds spaces and a semicolon and must still arrive as one argument.
    EXPECT_EQ(awaitOpened(), (roots / "0 1 Foreign; root.der\n").string());
    const auto& rows = dialogs.shown.authorities;
    ASSERT_THAT(rows, SizeIs(3));
    EXPECT_EQ(rows[0].issuer, "1 Foreign; root");
    EXPECT_EQ(rows[0].kind, "인증기관"_ko);
    EXPECT_EQ(rows[1].subject, "KISA RootCA 4");
    // Both roots are made the same way, so it is the name that turns the second into a nationally
    // accredited authority with a Korean issuer name.
    EXPECT_EQ(rows[1].issuer, "한국인터넷진흥원(KISA)"_ko);
    EXPECT_EQ(rows[1].kind, "공인인증기관"_ko);
}

TEST_F(Authorities, ARootIsCalledTrustworthyOnlyForItsWholeDigestWithinThreeTries) {
    plant(subjectFolder());
    const std::string right = sha256Of(quote(ca.folder() / "root.der"));
    const std::string trusted = "최상위 기관의 인증서를 신뢰할 수 있습니다.";
    // The first text goes into the digest dialog and the others into its repetitions. As view()
    // clears the messages, each result belongs to its own run.
    const auto types = [&](const std::string& first, std::deque<std::string> again) {
        dialogs.answers.rootDigest = {{RootDigestAction::Kind::Accept, first}};
        dialogs.answers.rootDigestRetries = std::move(again);
        actOnRoots(AuthorityAction::Kind::CheckRoot, 0);
        return messages();
    };
    EXPECT_THAT(types(platform::toUpper(right), {}), ElementsAre(trusted));
    // An empty text and then 63 of the 64 digits are refused, and the whole digest at the third
    // try is accepted.
    EXPECT_THAT(types("", {right.substr(0, 63), right}), ElementsAre(trusted));
    // A matching beginning is not enough. With no further text queued the check ends without a
    // verdict.
    EXPECT_THAT(types(right.substr(0, 40), {}), IsEmpty());
    // Three empty texts use up the tries, so the right digest queued fourth is not reached.
    EXPECT_THAT(types("", {"", "", right}), ElementsAre(HasSubstr("다시 설치 하시겠습니까?")));
}

class TokenDriver : public Presenter {
protected:
    // The base class comes first, because the files written here lie in the home folder that it
    // prepares. No signature file exists until sign() is called.
    void SetUp() override {
        Presenter::SetUp();
        token.emplace();
        writeFile("helper", "helper");
        list(SoftToken::driver());
    }

    // The list names one driver with a helper program and the place of its signature file. sign()
    // must cover those same two files, the library and the helper.
    static void list(const std::string& library) {
        writeFile(home() / "etc/zevra/npki_pkcs11.cnf",
                  "[PKCS#11.Driver]\nDriver=a\n[a]\nInfo=A\nName=" + library +
                      "\nPrograms=" + (home() / "helper").string() +
                      "\nSignatureToken=" + (home() / "signature").string() + "\n");
    }

    // Installs a root of that name, and has it sign the driver's two files.
    static void sign(const std::string& rootName) {
        namespace der = kit::der;
        const Path root = home() / "home/NPKI/KISA/signer.der";
        openssl("req -x509 -newkey rsa:2048 -nodes -keyout root.pem -outform DER -out " +
                quote(root) + " -subj " +
                quote("/C=KR/O=KISA/OU=Korea Certification Authority Central/CN=" + rootName));
        // One entry holds the bare file name, the SHA-256 algorithm identifier and the 32-byte
        // digest of the contents.
        const auto entry = [](const Path& file) {
            return der::sequence(
                {der::value(der::kPrintableString, platform::asBytes(file.filename().string())),
                 der::algorithm("2.16.840.1.101.3.4.2.1"),
                 der::octetString(ByteString(openssl("dgst -binary -sha256 " + quote(file))))});
        };
        const ByteString files = der::sequence({entry(SoftToken::driver()), entry("helper")});
        writeFile("files", files.view());
        // The signature covers the encoded list byte for byte, so the same bytes must be placed in
        // front of it in the signature file. The issuer and serial number after them tell which
        // root signed.
        const ByteString signature = openssl("dgst -sha256 -sign root.pem files");
        writeFile("signature",
                  der::sequence({files, der::algorithm("1.2.840.113549.1.1.11"),
                                 kit::Certificate(readBytes(root)).issuerAndSerialNumber(),
                                 der::octetString(signature)})
                      .view());
    }

    // Tries the driver once and tells whether it was taken. Without queued answers a question
    // counts as refused.
    bool picks(std::deque<bool> answers = {}) {
        user.messages.clear();
        user.answers = std::move(answers);
        dialogs.pickDriver();
        return chooseTokenDriver(nullptr, 4).has_value();
    }
};

TEST_F(TokenDriver, IsTakenWithoutAQuestionOnlyWhenANationalRootVouchesForItsFiles) {
    EXPECT_FALSE(picks());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("서명정보 파일이 존재하지 않아")));
    EXPECT_TRUE(picks({true})) << "One refusal does not stick.";

    const auto unverified = HasSubstr("정상적으로 검증되지 않았습니다");
    // Each pass replaces the root and signs again, and with either name the driver is taken
    // without a message.
    for (const char* root : {"KISA RootCA 1", "KISA RootCA 4"}) {
        sign(root);
        EXPECT_TRUE(picks()) << root;
        EXPECT_THAT(messages(), IsEmpty());
    }
    // The signature still holds the digest of the former contents, so the helper no longer matches
    // it.
    writeFile("helper", "changed");
    EXPECT_FALSE(picks());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("검증에 실패하였습니다"), unverified));

    // This signs the changed helper anew, so the digests match again and the name of the root is
    // what remains to be refused.
    sign("Somebody");
    EXPECT_FALSE(picks());
    EXPECT_THAT(messages(), ElementsAre(testing::_, unverified));

    remove_all(home() / "home/NPKI/KISA");
    // Both root sections are fetched, and the practice authority has only one root.
    const Path configuration = programFolder() / "Quillmark.conf";
    const std::string first = readText(configuration);
    // Repeats the settings from the end of the first section's name onwards under a second name:
    // "[X]" and "A=1" would be followed by "[ROOT_CA2]" and "A=1".
    writeFile(configuration, first + "[ROOT_CA2" + first.substr(first.find(']')));
    EXPECT_FALSE(picks({true}));
    EXPECT_THAT(messages(), ElementsAre(unverified));
    // The fetched root is the only file there. The signer's root has not come back, so the
    // signature cannot be verified.
    EXPECT_THAT(namesOf(home() / "home/NPKI/KISA"), SizeIs(1)) << "The root was to be fetched.";
}

TEST_F(TokenDriver, ThatCannotBeLoadedLeavesTheDialogOpen) {
    list("/absent/libtoken.so");
    // Together with the choice that picks() queues, this makes two. Each raises the question about
    // the unsigned driver, is answered with yes and then fails to load, which gives four messages
    // and shows that the dialog came back after the first failure.
    dialogs.pickDriver();
    EXPECT_FALSE(picks({true, true}));
    const auto unreadable = HasSubstr("'/absent/libtoken.so'를 읽는데 실패하였습니다");
    EXPECT_THAT(messages(), ElementsAre(testing::_, unreadable, testing::_, unreadable));
}

}  // namespace
}  // namespace test
