/*
 * Runs CRootCertProcess against a practice authority whose directory serves roots, CA certificates
 * and a trust list. A test adds roots to the authority, writes their names into the client's
 * configuration with configured(), scripts the user's answers, and then compares the dialogs shown
 * with the files that end up in the root and CA folders. Answers are used up in order across
 * calls, and installed files carry over from one process object to the next, so the steps of a
 * test cannot be rearranged freely.
 */
#include "keystead/storage/root_cert_process.h"
#include "tests/keystead/storage/storage_test.h"
#include "tests/support/practice_authority.h"

namespace test::storage {
namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using testing::UnorderedElementsAre;

class Roots : public Storage {
protected:
    Roots() { authority.writeClientConfiguration(program); }

    static std::string dnOf(const std::string& name) { return "cn=" + name + ",o=KISA,c=KR"; }

    // No issuer is passed, so the new CA stands as a root of its own. The label is what later
    // calls name as issuer, as in the certificate issued by selfMade.
    Bytes addRoot(const std::string& name) {
        return bytesOf(authority.call("add_ca", {{"label", name}, {"subject", dnOf(name)}}));
    }

    // Writes one numbered section for each name, counting from 1, and gives the process the same
    // number: three names make ROOT_CA1 to ROOT_CA3 and a count of 3. The order of the names
    // matters, because dialogs go through them from last to first.
    CRootCertProcess configured(const std::vector<std::string>& dns) {
        std::string sections;
        for (size_t i = 0; i < dns.size(); ++i) {
            sections += platform::printfFormat("[ROOT_CA%zu]\nDIR_URL=%s\nCA_DN=%s\n", i + 1,
                                               authority.text("ldap_url"), dns[i]);
        }
        writeFile(program / "Quillmark.conf", sections);
        return {pathText(program), static_cast<int>(dns.size())};
    }

    // Publishes a trust list that holds just this root under the authority's trust list name,
    // where the process can find it as evidence for a root that is not installed yet.
    void vouchFor(const Bytes& root) {
        const auto trustList =
            authority.call("make_trust_list", {{"roots", jsonList({toJson(root)})}});
        authority.call("publish", {{"dn", authority.text("trust_list_dn")},
                                   {"attribute", "certificateTrustList"},
                                   {"values", jsonList({trustList})}});
    }

    // With -r, openssl prints the digest, a blank and the file name, so the text up to the first
    // blank is the digest. It is raised to upper case to match the dialogs.
    static std::string hashOf(const Bytes& certificate, const std::string& digest = "sha1") {
        writeFile("hashed", certificate);
        const std::string line = openssl(digest + " -r hashed");
        return platform::toUpper(line.substr(0, line.find(' ')));
    }

    // A missing folder counts as empty, since namesIn() would throw on it; tests can thus check
    // that nothing was installed. Contents come in the order of the file names.
    static std::vector<Bytes> filesIn(const Path& folder) {
        std::vector<Bytes> contents;
        if (fs::is_directory(folder)) {
            for (const std::string& name : namesIn(folder)) {
                contents.push_back(readBytes(folder / name));
            }
        }
        return contents;
    }

    // Members are initialised in the order of declaration, and rootDn asks authority for its
    // value, so authority has to come first.
    PracticeAuthority authority;
    const Path program = home() / "program";
    const Path rootFolder = home() / "home/NPKI/KISA";
    const Path caFolder = platform::dataFolder() / "Quillmark/Certs/Ca";
    const std::string rootDn = authority.text("root_dn");
    std::string message;
};

TEST_F(Roots, EveryRootIsShownBeforeAnyIsInstalled) {
    const Bytes second = addRoot("second");
    const Bytes third = addRoot("third");
    auto process = configured({rootDn, dnOf("second"), dnOf("third")});
    process.SetHashAlg(4);
    // Three roots take two dialogs, the first showing two hashes. The first check uses up true and
    // false: one dialog is accepted, the other declined, and the result is 2 with nothing written.
    // The second check uses the remaining two and installs all three.
    user.answers = {true, false, true, true};
    EXPECT_EQ(process.CheckRootCert(message), 2);
    EXPECT_THAT(user.rootDialogs,
                ElementsAre(ElementsAre(hashOf(third, "sha256"), hashOf(second, "sha256")),
                            ElementsAre(hashOf(authority.root(), "sha256"))));
    EXPECT_THAT(filesIn(rootFolder), IsEmpty());

    ASSERT_EQ(process.CheckRootCert(message), 0);
    EXPECT_THAT(filesIn(rootFolder), UnorderedElementsAre(authority.root(), second, third));
    EXPECT_THAT(filesIn(platform::dataFolder() / "CertStores/ROOT"), SizeIs(3));
    EXPECT_THAT(namesIn(rootFolder),
                testing::Each(testing::MatchesRegex("[0-9a-f]{40}_[0-9]+.der")));
    EXPECT_EQ(process.CheckRootCert(message), 0);
    // Four dialogs come from the first two checks; the third finds every root installed and asks
    // nothing.
    EXPECT_THAT(user.rootDialogs, SizeIs(4));
}

// Publishes a forged certificate under the root's name while the dialog is open. Installing what a
// second download returns would store the forged one, so the process has to keep the bytes whose
// hash it showed.
TEST_F(Roots, TheBytesThatWereShownAreInstalled) {
    struct SwappingUser : ScriptedUser {
        std::function<void()> swap;
        int confirmRootHash(const std::string&) override {
            swap();
            return kDialogAccepted;
        }
    } swapping;
    swapping.swap = [&] {
        authority.call("publish", {{"dn", rootDn},
                                   {"attribute", "cACertificate;binary"},
                                   {"values", jsonList({toJson(addRoot("forged"))})}});
    };
    ASSERT_EQ(configured({rootDn}).CheckRootCert(message), 0);
    EXPECT_THAT(filesIn(rootFolder), ElementsAre(authority.root()));
}

TEST_F(Roots, FailedDownloadsAndWritesAreReported) {
    user.answers = {true, true};
    // configured() is not called here, so the process works from what the fixture's constructor
    // wrote, with a count of 2.
    EXPECT_NE(CRootCertProcess(pathText(program), 2).CheckRootCert(message), 0);
    EXPECT_THAT(message, StartsWith("[CLTK_DSAP_GetDataByURL] "));

    // A plain file in place of the folder makes every write below it fail, which must come out as
    // 2503 both from the full check and from a direct install.
    writeFile(rootFolder, "a file where the folder should be");
    auto process = configured({rootDn});
    EXPECT_EQ(process.CheckRootCert(message), 2503);
    EXPECT_EQ(process.InstallRootFile(authority.root(), true), 2503);
    EXPECT_EQ(process.InstallRootFile(authority.root(), false), 2503);
}

TEST_F(Roots, OnlyARootThatAnInstalledOneVouchesForIsAdded) {
    addRoot("stranger");
    const Bytes successor = addRoot("successor");
    vouchFor(successor);
    // The successor is tried on either side of the installed root. The dialog lists the later name
    // first, hence the swapped hashes, and includes the installed root beside the new one. The
    // stranger is in neither the dialog nor the folder.
    for (const bool successorIsLater : {true, false}) {
        fs::remove_all(rootFolder);
        writeFile(rootFolder / "first.der", authority.root());
        user.rootDialogs.clear();
        user.answers = {true};
        auto process = successorIsLater ? configured({rootDn, dnOf("stranger"), dnOf("successor")})
                                        : configured({dnOf("stranger"), dnOf("successor"), rootDn});
        ASSERT_EQ(process.CheckRootCert(message), 0) << message;
        std::vector hashes = {hashOf(successor), hashOf(authority.root())};
        if (!successorIsLater) {
            std::swap(hashes[0], hashes[1]);
        }
        EXPECT_THAT(user.rootDialogs, ElementsAre(hashes));
        EXPECT_THAT(filesIn(rootFolder), UnorderedElementsAre(authority.root(), successor));
    }
}

TEST_F(Roots, NoRootAnchorsACertificateUnconfirmed) {
    const Bytes certificate = authority.issue().certificate;
    // One answer for each of the four verifications: a declined root gives 2 and an accepted one
    // 0, first for the configured root, then for selfMade.
    user.answers = {false, true, false, true};
    EXPECT_EQ(configured({rootDn}).VerifyUserCert(certificate, 1, message), 2);
    EXPECT_THAT(filesIn(rootFolder), IsEmpty());
    auto process = configured({rootDn});
    ASSERT_EQ(process.VerifyUserCert(certificate, 1, message), 0) << message;
    EXPECT_EQ(process.rootHash(), platform::toLower(hashOf(authority.root())));

    // Files in the root folder that are no certificates must be passed over instead of ending the
    // verification.
    writeFile(rootFolder / "junk.der", "no certificate");
    writeFile(rootFolder / "empty.der", "");
    const Bytes selfMade = addRoot("selfMade");
    const Bytes forged = authority.issue({{"issuer", "selfMade"}}).certificate;
    // Only rootDn is configured, yet the dialog shows selfMade, the issuer of the certificate
    // under test. It becomes an anchor only once the user accepts it.
    EXPECT_EQ(configured({rootDn}).VerifyUserCert(forged, 1, message), 2) << message;
    EXPECT_THAT(user.rootDialogs.back(), ElementsAre(hashOf(selfMade)));
    EXPECT_EQ(configured({rootDn}).VerifyUserCert(forged, 1, message), 0) << message;
}

TEST_F(Roots, StatusOfACertificateHasItsOwnCodeAndText) {
    writeFile(rootFolder / "root.der", authority.root());
    const Bytes expired = authority.issue({{"days", jsonList({-9, -1})}}).certificate;
    const Bytes held = authority.issue().certificate;
    const Bytes revoked = authority.issue().certificate;
    authority.revoke(held, "certificateHold");
    authority.revoke(revoked);
    // Each state has two numbers, one from CRootCertProcess and one from the wrapper, but a single
    // text. message is cleared between the calls so that the second cannot pass on the first one's
    // text.
    for (const auto& [certificate, code, toolkitCode, expected] :
         {std::tuple{expired, 9026, 1518, "만료된 인증서입니다."},
          std::tuple{held, 9027, 1524, "효력정지된 인증서입니다."},
          std::tuple{revoked, 9028, 1525, "폐지된 인증서입니다."}}) {
        EXPECT_EQ(configured({rootDn}).VerifyUserCert(certificate, 1, message), code);
        EXPECT_EQ(toUtf8(message), expected);
        message.clear();
        EXPECT_EQ(wrapper.VerifyUserCert(certificate, authority.root(), message), toolkitCode);
        EXPECT_EQ(toUtf8(message), expected);
    }
    // The log keeps the general number 9013 and puts the toolkit's 1525 in the detail, although
    // the call itself returned 9028 for the revoked certificate.
    EXPECT_THAT(readText(program / "log/Client_log.log"),
                HasSubstr("CRootCertProcess::VerifyUserCert()\n오류번호 : 9013\n"
                          "오류내용 : 인증서 검증 실패\n상세오류번호 : 1525\n상세오류내용 : ["));
}

TEST_F(Roots, CaCertificatesAreFetchedOnceAndLeadToTheirRoot) {
    const Bytes other = bytesOf(authority.call(
        "add_ca", {{"label", "other"}, {"subject", dnOf("other")}, {"issuer", "root"}}));
    // The configuration is written again now that the authority has a second CA.
    authority.writeClientConfiguration(program);
    auto process = configured({rootDn});
    EXPECT_EQ(process.InstallMyCaCert(CRootCertProcess::kCaFolder, message), 0);
    ASSERT_THAT(filesIn(caFolder), ElementsAre(authority.ca()));
    // A CA certificate already present is recognised by its content, not by its file name: after
    // the rename the download fetches one certificate, other, and the next run none.
    fs::rename(caFolder / namesIn(caFolder)[0], caFolder / "renamed.der");
    EXPECT_EQ(process.InstallMyCaCert(CRootCertProcess::kCaFolder, message), 0);
    EXPECT_EQ(process.DownloadCACerts(CRootCertProcess::kCaFolder, message), 1);
    EXPECT_EQ(process.DownloadCACerts(CRootCertProcess::kCaFolder, message), 0);
    EXPECT_THAT(filesIn(caFolder), ElementsAre(other, authority.ca()));

    const Bytes certificate = authority.issue().certificate;
    const Bytes unrelated = addRoot("unrelated");
    EXPECT_EQ(process.CheckRootForUserCert(certificate, unrelated), 9025);
    CRootCertProcess::RootRecord record;
    writeFile(rootFolder / "a.der", unrelated);
    EXPECT_EQ(process.LoadRootCertificates(certificate, record, message), 0);
    EXPECT_TRUE(record.certificate.empty());  // Its root was fetched, and declined.
    writeFile(rootFolder / "b.der", authority.root());
    EXPECT_EQ(process.LoadRootCertificates(certificate, record, message), 0);
    EXPECT_EQ(platform::toHex(record.hash, platform::LetterCase::Upper), hashOf(authority.root()));

    // Without the CA certificate the path from the user's certificate to its root is broken, so
    // even the right root gives 9024, as against 9025 for an unrelated one.
    fs::remove(caFolder / "renamed.der");
    EXPECT_EQ(process.CheckRootForUserCert(certificate, authority.root()), 9024);
}

}  // namespace
}  // namespace test::storage
