/*
 * Checks token drivers from two sides: whether driver files match a signed list of their digests,
 * and which drivers the configuration file yields. DriverCheck builds and signs such a list in its
 * constructor, and its tests then change the paths, the files, the list or the certificate before
 * they verify again. DriverList writes the configuration file and loads it, with a scripted user
 * that records the messages and gives the answers.
 */
#include "keystead/kit/certificate.h"
#include "keystead/storage/pkcs11_driver_list.h"
#include "platform/registry.h"
#include "tests/keystead/token/token_test.h"
#include "tests/support/driver_list_cases.h"
#include "tests/support/scripted_user.h"

namespace test::tokens {
namespace {

using keystead::CPKCS11DriverInfo;
namespace der = keystead::kit::der;

class DriverCheck : public Toolkit {
protected:
    // The order matters: `root` is initialised before this body runs and supplies root.pem for the
    // signature, and the driver files must exist before entry() hashes them. The two entries use
    // different digests, so the verification has to follow the algorithm named in each.
    DriverCheck() {
        writeFile("drv/libmain.so", "main");
        writeFile("drv/libusb.so", "usb");
        const ByteString list =
            der::sequence({entry("libmain.so", "sha1", "1.3.14.3.2.26"),
                           entry("libusb.so", "sha256", "2.16.840.1.101.3.4.2.1")});
        writeFile("list", list.view());
        signedList = der::sequence(
            {list, der::algorithm("1.2.840.113549.1.1.11"),
             keystead::kit::Certificate(root.certificate).issuerAndSerialNumber(),
             der::octetString(ByteString(openssl("dgst -sha256 -sign root.pem list")))});
    }

    // The name goes in without its directory, while the digest covers the file's content.
    static ByteString entry(const std::string& name, const std::string& digest, const char* oid) {
        const ByteString value = openssl("dgst -binary -" + digest + " drv/" + name);
        return der::sequence({der::value(der::kPrintableString, platform::asBytes(name)),
                              der::algorithm(oid), der::octetString(value)});
    }

    // Reads `signedList` and `root` at the time of the call, so a test can replace either and
    // verify again.
    int verify(const char* paths) {
        return CLTK_PKCS11_VerifySignatureValue(ctx, paths, Input(root.certificate),
                                                Input(signedList));
    }

    // One path has a slash and the other a backslash; both must be split into directory and name.
    static constexpr const char* kBoth = "drv/libmain.so,drv\\libusb.so";
    Holder root = makeHolder("root", "-set_serial 7");
    ByteString signedList;
};

TEST_F(DriverCheck, EveryListedFileMustBeGivenAndUnchanged) {
    // Order is free and a trailing comma is harmless, but an empty path in front is looked up like
    // a name and gives 8026. Giving one file twice does not make up for the missing one, and names
    // are case-sensitive.
    const std::pair<const char*, int> cases[] = {
        {kBoth, 0},
        {"drv/libusb.so,drv/libmain.so,", 0},
        {"drv/libmain.so", 8029},
        {"drv/libmain.so,drv/libmain.so", 8029},
        {"drv/LIBMAIN.so,drv/libusb.so", 8026},
        {",drv/libmain.so,drv/libusb.so", 8026},
        {"gone/libmain.so,drv/libusb.so", 2500},
        {"", 1004},
    };
    for (const auto& [paths, code] : cases) {
        EXPECT_EQ(verify(paths), code) << paths;
    }
    // The length stays the same, so only the digest can tell the change.
    writeFile("drv/libusb.so", "usB");
    EXPECT_EQ(verify(kBoth), 8023);
    EXPECT_THAT(errorText(),
                HasSubstr("보안 토큰 구동프로그램 (libusb.so)의 무결성 검증에 실패하였습니다."));
}

TEST_F(DriverCheck, BareNameMeansTheFileThatWouldBeLoaded) {
    writeFile("libmain.so", "main");
    EXPECT_EQ(verify("libmain.so,drv/libusb.so"), 2500);
    // The copy written first has the right content, yet a bare name got 2500 while only that one
    // existed. Now 8023 shows that the file in the library directory is the one hashed.
    writeFile("etc/zevra/libmain.so", "changed");
    EXPECT_EQ(verify("libmain.so,drv/libusb.so"), 8023);
    EXPECT_EQ(keystead::cltk::libraryFile("libmain.so"), home() / "etc/zevra/libmain.so");
}

TEST_F(DriverCheck, DamagedOrForeignListIsRefused) {
    const ByteString good = signedList;
    const auto refused = [&](const ByteString& damaged) {
        signedList = damaged;
        EXPECT_THAT(verify(kBoth), testing::AnyOf(8022, 1004));
    };
    forEachMisfit(good, refused);
    const auto fields = der::readSequence(good);
    const auto withList = [&](const ByteString& list) {
        // Puts the changed list back between the untouched fields, so the outer structure stays
        // sound and the signature has to catch the change.
        refused(der::sequence({list, fields[1], fields[2], fields[3]}));
    };
    forEachFlip(fields[0], 3, withList);
    // Each certificate differs from the signer's in one respect: the key, the serial number or the
    // subject. The option's length gives the names root13, root27 and root43, so root.pem, which
    // the later two take their key from, is not overwritten.
    for (const char* other : {"-set_serial 7", "-key root.pem -set_serial 8",
                              "-key root.pem -set_serial 7 -subj /CN=other"}) {
        root.certificate = makeHolder("root" + std::to_string(strlen(other)), other).certificate;
        refused(good);
    }
}

class DriverList : public testing::Test {
protected:
    // The first section is complete and the caller supplies the second. Spare blanks and the mixed
    // case of section and key names are deliberate: neither may matter.
    int load(const std::string& secondSection, bool silent = false) {
        writeFile("etc/zevra/npki_pkcs11.cnf",
                  "[PKCS#11.Driver]\nDriver= first   second \n"
                  "[FIRST]\ninfo=보안토큰\nNAME=liba.so\nPrograms=b,c\nSignatureToken=a.sig\n" +
                      secondSection);
        return list.Load(silent);
    }

    keystead::CPKCS11DriverList list;
    ScriptedUser user;
};

TEST_F(DriverList, DriversBeforeAnIncompleteSectionStay) {
    const std::string rest = "Name=n\nPrograms=p\nSignatureToken=s\n";
    ASSERT_EQ(load("[second]\nInfo=i\n" + rest), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->GetValue(CPKCS11DriverInfo::kInfo), "보안토큰"_ko);
    EXPECT_EQ(list.GetAt(0)->GetValue(CPKCS11DriverInfo::kPrograms), "b,c");
    EXPECT_EQ(list.GetAt(1)->GetValue(CPKCS11DriverInfo::kName), "n");
    EXPECT_EQ(list.GetAt(2), nullptr);

    // No section, no Info, an empty Info and an overlong one are all incomplete. The count drops
    // from 2 to 1, so Load() starts afresh each time and keeps what it read before the failure.
    for (const std::string& section :
         {std::string(), "[second]\n" + rest, "[second]\nInfo=\n" + rest,
          "[second]\nInfo=" + std::string(1010, 'i') + "\n" + rest}) {
        EXPECT_EQ(load(section, true), -1) << section;
        EXPECT_EQ(list.GetCount(), 1);
    }
    EXPECT_THAT(user.messages, IsEmpty());
    EXPECT_EQ(load(""), -1);
    ASSERT_EQ(user.messages.size(), 1U);
    EXPECT_THAT(user.messages[0].text, StartsWith("'npki_pkcs11.cnf'파일내에"));
}

TEST_F(DriverList, TakesWhatTheFileMeans) {
    for (const DriverListCase& c : driverListCases()) {
        SCOPED_TRACE(c.name);
        writeFile("etc/zevra/npki_pkcs11.cnf", c.file);
        EXPECT_EQ(list.Load(true), c.managerResult);
        std::string drivers;
        // One joined string checks the number, the order and the content of the drivers at once.
        for (const CPKCS11DriverInfo& driver : list) {
            drivers += driver.GetValue(CPKCS11DriverInfo::kInfo) + "=" +
                       driver.GetValue(CPKCS11DriverInfo::kName) + ";";
        }
        EXPECT_EQ(drivers, c.managerDrivers);
    }
}

// A file without drivers is a success with nothing in it, unlike a missing file, which gives -1.
TEST_F(DriverList, SampleIsAnEmptyList) {
    writeFile("etc/zevra/npki_pkcs11.cnf", readText(buildDir() / "share/zevra/npki_pkcs11.cnf"));
    EXPECT_EQ(list.Load(false), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(DriverList, MissingFileOffersTheDriverPageOnceItsHostIsSet) {
    EXPECT_EQ(list.Load(true), -1);
    EXPECT_EQ(list.Load(false), -1);
    ASSERT_EQ(user.messages.size(), 1U);
    EXPECT_EQ(user.messages[0].buttons, keystead::MessageButtons::Ok);

    writeFile("etc/zevra/zevra.conf", "[token]\ndriverPageHost=root.example\n");
    // A browser command that does not exist keeps a real browser from opening and makes the launch
    // fail. The accepted question is then followed by a third message that shows the page's
    // address.
    platform::Registry::forUser().setText("http\\shell\\open\\command", "", "/no/browser");
    user.answers = {true};
    EXPECT_EQ(list.Load(false), -1);
    ASSERT_EQ(user.messages.size(), 3U);
    EXPECT_THAT(user.messages[1].text,
                HasSubstr("바랍니다.\n\r\n보안토큰 구동프로그램 설치페이지를"));
    EXPECT_THAT(user.messages[2].text, HasSubstr("(http://root.example/kor/hsm/hsm.jsp)"));
}

}  // namespace
}  // namespace test::tokens
