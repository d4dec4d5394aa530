// The CA list, the ways in which it is loaded, and bundle files.
#include <gtest/gtest.h>

#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/windows_util.h"
#include "pkitoolkit/src/x509/ca_bundles.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "platform/folders.h"
#include "tests/pkitoolkit/x509/samples.h"
#include "tests/support/locations.h"

namespace {

using test::bundleOf;
using test::caCertificate;
using test::encodingOf;
using testing::ElementsAre;

class CaList : public testing::Test {
protected:
    // The list is static and would outlive the test, so it is emptied after each one.
    ~CaList() override { CAList::_Finalize(); }

    // The arguments are subject and issuer. Lower is issued by CA and CA by the root B, while A is
    // a root with nothing below it.
    const ByteArray rootB = caCertificate("cn=B,c=KR", "cn=B,c=KR");
    const ByteArray rootA = caCertificate("cn=A,c=KR", "cn=A,c=KR");
    const ByteArray ca = caCertificate("cn=CA,c=KR", "cn=B,c=KR");
    const ByteArray lowerCa = caCertificate("cn=Lower,c=KR", "cn=CA,c=KR");
    // Deliberately out of order, so that neither the order of names nor that of issuers comes from
    // the input.
    const ByteArray bundle = bundleOf({rootB, lowerCa, ca, rootA});
};

TEST_F(CaList, FindsIssuersByTheirExactNameAndRootsOneStepUp) {
    PKIToolKitMain::CAChainInitialize(platform::toBase64(bundle).c_str());

    EXPECT_EQ(CAList::getRootCACount(), 2);
    // Root A comes first although B leads the bundle, so the index follows the names.
    EXPECT_EQ(encodingOf(*CAList::getRootCACertificate(0)), rootA);
    EXPECT_EQ(encodingOf(*CAList::getIssuerCert("cn=CA,c=KR")), ca);
    EXPECT_EQ(encodingOf(*CAList::getRootCACertificate("cn=CA,c=KR")), rootB);
    EXPECT_EQ(encodingOf(*CAList::getRootCACertificate("cn=A,c=KR")), rootA);
    // Lower's issuer is CA, which is no root, and the search does not climb any further.
    EXPECT_EQ(CAList::getRootCACertificate("cn=Lower,c=KR"), nullptr);
    EXPECT_EQ(CAList::getRootCACertificate(2), nullptr);
    EXPECT_EQ(CAList::getRootCACertificate(-1), nullptr);
    EXPECT_EQ(CAList::getIssuerCert("cn=ca,c=KR"), nullptr);
}

TEST_F(CaList, OfNamesakesTheLaterOneStaysAndACaHidesARoot) {
    const ByteArray laterCa = caCertificate("cn=CA,c=KR", "cn=A,c=KR");
    const ByteArray crossCertified = caCertificate("cn=B,c=KR", "cn=A,c=KR");

    // Two certificates are named CA and two are named B. Of the CAs the one further back is found.
    // For B the cross-certified one is found although the root stands behind it, so position does
    // not decide between a CA and a root.
    CAList::loadCMPCertificates(
        bundleOf({ca, laterCa, crossCertified, rootB, test::withLastBitFlipped(rootA)}));

    EXPECT_EQ(encodingOf(*CAList::getIssuerCert("cn=CA,c=KR")), laterCa);
    EXPECT_EQ(encodingOf(*CAList::getIssuerCert("cn=B,c=KR")), crossCertified);
    EXPECT_EQ(CAList::getRootCACount(), 1) << "A bad signature makes no root.";
}

TEST_F(CaList, BadDataLeavesNoListButAMissingFileLeavesTheOldOne) {
    CAList::load(bundle);

    // The old list survives because the missing file is noticed before the list is emptied.
    EXPECT_FAILURE(FileNotFoundException, 1001, "", CAList::load("missing.ber"));
    EXPECT_EQ(CAList::getRootCACount(), 2);
    // A single certificate is not a bundle. By the time parsing fails the old list is already
    // gone, hence the count of 0.
    EXPECT_FAILURE(KCertificateParsingException, 3001, "CAPubs분석에 실패", CAList::load(ca));
    EXPECT_EQ(CAList::getRootCACount(), 0);
    EXPECT_FAILURE(PKIException, 3001, "", PKIToolKitMain::CAChainInitialize("not Base64"));
}

TEST_F(CaList, AMissingBundleIsDownloadedForTheNextStart) {
    test::PracticeAuthority server;
    server.call("serve", {{"path", "/bundle"}, {"body", test::toJson(bundle)}});
    const std::string url = server.text("http_url") + "/bundle";

    EXPECT_FAILURE(FileNotFoundException, 1001, "",
                   PKIToolKitMain::CAChainInitialize(nullptr, nullptr));
    // Nothing is served under this address, so the download fails, and the message names the file
    // that was to be written.
    EXPECT_FAILURE(PKIException, 2010, "('new/b.ber')에 저장하는데 실패",
                   PKIToolKitMain::CAChainInitialize("new/b.ber", (url + "x").c_str()));
    // The first start only stores the download and leaves the list empty; the second start finds
    // the file and loads it.
    PKIToolKitMain::CAChainInitialize(nullptr, url.c_str());
    EXPECT_EQ(CAList::getRootCACount(), 0);
    EXPECT_EQ(test::fileArray(platform::dataFolder() / "Quillmark/sha2cacerts.ber"), bundle);
    PKIToolKitMain::CAChainInitialize(nullptr, url.c_str());
    EXPECT_EQ(CAList::getRootCACount(), 2);

    // Both default places now hold a file. The count of 1 shows that the one under Certs is
    // preferred, since the other holds two roots.
    test::writeFile(platform::dataFolder() / "Quillmark/Certs/sha2cacerts.ber", bundleOf({rootA}));
    PKIToolKitMain::CAChainInitialize(nullptr, nullptr);
    EXPECT_EQ(CAList::getRootCACount(), 1);
    test::writeFile("bad.ber", "bad");
    // A file that exists but cannot be read is an error, even when an address for the download is
    // given.
    EXPECT_THROW(PKIToolKitMain::CAChainInitialize("bad.ber", url.c_str()), std::exception);
}

TEST_F(CaList, APathEndsAtItsRootOrIsEmpty) {
    const auto pathOf = [](const ByteArray& der) {
        const QMPKI::X509Certificate certificate = test::certificateOf(der);
        return WindowsUtil::makeCertPath(&certificate);
    };
    CAList::load(bundle);
    // The path starts with the certificate itself and climbs by issuer name until it reaches a
    // self-signed one.
    EXPECT_THAT(pathOf(lowerCa), ElementsAre(lowerCa, ca, rootB));
    // The name is that of a subordinate CA, but the hash is taken over the DER of its root.
    EXPECT_EQ(WindowsUtil::makeRootCAHashvalue("cn=CA,c=KR"),
              test::opensslOn(rootB, "sha1 -binary"));

    // The root B is absent, so the climb cannot finish and the result is empty, not a partial
    // path.
    CAList::load(bundleOf({ca}));
    EXPECT_THAT(pathOf(lowerCa), ElementsAre());
    // CA names B as its issuer and B names CA, so the climb must notice the circle or it would
    // never end.
    CAList::load(bundleOf({ca, caCertificate("cn=B,c=KR", "cn=CA,c=KR")}));
    EXPECT_THAT(pathOf(lowerCa), ElementsAre()) << "The two CAs certify each other.";
}

TEST_F(CaList, ABundleIsWrittenInTheOrderOfItsNames) {
    test::writeFile("in.ber", bundleOf({rootB, lowerCa}));
    test::writeFile("a.der", rootA);
    CAPubsTrans tool;

    EXPECT_FALSE(tool.makeCAPubsFile("out.ber"));
    EXPECT_EQ(tool.getErrorMessage(), "map 안에 데이타가 없습니다.");
    // The same bundle goes in twice, yet the written file holds each certificate once, because
    // entries are kept by name.
    EXPECT_TRUE(tool.loadCAPubs("in.ber") && tool.addCAPubs("in.ber") && tool.addCert("a.der"));
    // The failed addition leaves the entries as they were, as the complete file written next
    // shows.
    EXPECT_FALSE(tool.addCAPubs("a.der"));
    EXPECT_TRUE(tool.getErrorMessage().contains("ASN1 Error"));
    EXPECT_TRUE(tool.makeCAPubsFile("out.ber"));
    EXPECT_EQ(test::fileArray("out.ber"), bundleOf({rootA, rootB, lowerCa}));
    // loadCert starts afresh, so only one entry is left, whereas addCert adds to what is there.
    EXPECT_TRUE(tool.loadCert("a.der"));
    EXPECT_EQ(tool.getInstance().size(), 1);
}

TEST_F(CaList, ABundleIsTakenApartWithoutLeavingTheFolder) {
    // The first subject contains path separators and would lead out of the target folder if it
    // were used as a file name.
    test::writeFile("in.ber",
                    bundleOf({caCertificate("cn=/../../x,c=KR", "cn=A,c=KR"), rootA, ca}));
    CAPubsTrans tool;
    ASSERT_TRUE(tool.loadCAPubs("in.ber"));

    // The result is false because of that one name, but the other two certificates are still
    // written.
    EXPECT_FALSE(tool.makeAllCertificateFiles("all/"));
    // The first argument is put in front of the name as plain text, so "one/ca-" gives the folder
    // one and a file name that starts with "ca-".
    EXPECT_TRUE(tool.makeOneCertificateFile("one/ca-", "cn=CA,c=KR"));
    EXPECT_FALSE(tool.makeOneCertificateFile("one/", "cn=Unknown,c=KR"));
    EXPECT_FALSE(tool.makeOneCertificateFile("one/", "cn=/../../x,c=KR"));

    EXPECT_EQ(test::shell("find . -name '*KR.der' | LC_ALL=C sort"),
              "./all/cn=A,c=KR.der\n./all/cn=CA,c=KR.der\n./one/ca-cn=CA,c=KR.der\n");
    EXPECT_EQ(test::fileArray("all/cn=A,c=KR.der"), rootA);
}

TEST_F(CaList, TheNationalRootsAreInstalledOnce) {
    SKIP_WITHOUT_SHARED_DATA();
    const ByteArray first = test::fileArray(test::sharedData("national-roots/kisa-rootca-1.der"));
    const ByteArray fourth = test::fileArray(test::sharedData("national-roots/kisa-rootca-4.der"));
    const auto folder = platform::homeFolder() / "NPKI/KISA";
    const auto firstFile = folder / "BFB627D8035A76654C6101415631E58B7B3AD9CC_4.der";

    // With only the first root in the list nothing is installed, and the folder is not even
    // created.
    CAList::load(bundleOf({first}));
    WindowsUtil::installKisaCerts();
    EXPECT_FALSE(std::filesystem::exists(folder));

    CAList::load(bundleOf({first, fourth}));
    // Puts other content under the name that the first root would get, to show that an existing
    // file is not overwritten.
    test::writeFile(firstFile, "kept");
    WindowsUtil::installKisaCerts();
    EXPECT_EQ(test::readText(firstFile), "kept");
    EXPECT_EQ(test::fileArray(folder / "C8D08EC749AE1F2042B24B7F13C977580CA1CDC1_1.der"), fourth);
    // A default-constructed iterator marks the end, so the distance is the number of entries. Two
    // means that no further file was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

}  // namespace
