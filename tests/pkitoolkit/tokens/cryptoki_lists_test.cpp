/*
 * Tests when a token driver counts as verified: a signed list must hold the right SHA-1 of the
 * driver's files, and the signature must come from a root that was handed to the utility. ListFile
 * builds such a list with openssl, and SignedLists prepares two authorities, the driver's files
 * and the configuration that points to them. The tests then change a file, the signer, the
 * algorithm or the place of the library, and ask verified() for the state or
 * verifySignatureTokenValue for the exact error.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "tests/pkitoolkit/expect_failure.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/soft_token.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

std::string sha1Of(const fs::path& file) {
    return test::shell("openssl dgst -sha1 -r " + test::quote(file.string())).substr(0, 40);
}

std::string hexOf(const fs::path& file) {
    return platform::toHex(test::readBytes(file));
}

// Leaves name.key and name.der in the working directory, where ListFile::write and the fixture
// look for them. The common name equals the file name, and the list's signer field relies on that.
void makeAuthority(const std::string& name) {
    test::openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + name + ".key -subj /CN=" + name +
                  " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign "
                  "-outform DER -out " +
                  name + ".der");
}

// A signed program list as the drivers' publisher makes it, with openssl alone.
struct ListFile {
    std::vector<std::pair<std::string, std::string>> files;  // name, SHA-1 in hexadecimal
    std::string signer = "root";
    // The algorithm is only what the list states; the digest is what openssl really signs with.
    // The two have to be changed together for a list whose signature matches its statement.
    std::string algorithm = "sha256WithRSAEncryption";
    std::string digest = "-sha256";

    // Works in two passes: the inner part is encoded and signed alone, then the same section text
    // is embedded in the whole list with the signature. Both passes must yield the same octets for
    // the inner part, or the signature would not fit.
    void write(const fs::path& out) const {
        std::string tbs = "[tbs]\n";
        std::string sections;
        for (size_t i = 0; i < files.size(); ++i) {
            // The first file gives the line "t0=SEQUENCE:t0" and a section [t0] with its name and
            // hash. The [sha1] section is written once, after the loop, and shared by the entries.
            const std::string section = "t" + std::to_string(i);
            tbs += section + "=SEQUENCE:" + section + "\n";
            sections += "[" + section + "]\nname=PRINTABLESTRING:" + files[i].first +
                        "\nhash=SEQUENCE:sha1\nvalue=FORMAT:HEX,OCTETSTRING:" + files[i].second +
                        "\n";
        }
        sections += "[sha1]\noid=OID:1.3.14.3.2.26\nnull=NULL\n";
        test::writeFile("tbs.cnf", "asn1=SEQUENCE:tbs\n" + tbs + sections);
        test::openssl("asn1parse -genconf tbs.cnf -noout -out tbs.der");
        test::openssl("dgst " + digest + " -sign " + signer + ".key -out signature.bin tbs.der");
        test::writeFile("list.cnf",
                        "asn1=SEQUENCE:whole\n[whole]\ntbs=SEQUENCE:tbs\nalg=SEQUENCE:alg\n"
                        "signer=SEQUENCE:signer\nsignature=FORMAT:HEX,OCTETSTRING:" +
                            hexOf("signature.bin") + "\n[alg]\noid=OID:" + algorithm +
                            "\nnull=NULL\n[signer]\nissuer=SEQUENCE:name\nserial=INTEGER:1\n"
                            "[name]\nrdn=SET:rdn\n[rdn]\ncn=SEQUENCE:cn\n[cn]\noid=OID:commonName\n"
                            "value=UTF8:" +
                            signer + "\n" + tbs + sections);
        test::openssl("asn1parse -genconf list.cnf -noout -out " + test::quote(out.string()));
    }
};

class SignedLists : public testing::Test {
protected:
    void SetUp() override {
        makeAuthority("root");
        makeAuthority("foreign");
        const ByteArray root = test::fileArray("root.der");
        // The CA list: a SEQUENCE OF Certificate.
        ByteArray bundle(test::hex("3082" + [&] {
            // 30 82 announces a SEQUENCE whose length takes two octets, so four digits are needed,
            // plus the terminator. A certificate of 800 octets gives 30 82 03 20. The form suits
            // lengths from 256 to 65535.
            char digits[5];
            std::snprintf(digits, sizeof digits, "%04X", root.length());
            return std::string(digits);
        }()));
        bundle.append(root);
        CAList::load(bundle);

        fs::create_directories(folder);
        fs::copy_file(test::SoftToken::driver(), library);
        test::writeFile(helper, "helper program");
        // Two drivers are configured, but the library of Gone does not exist, so verified()
        // expects exactly one usable entry, at index 0.
        test::writeFile(test::home() / "etc/zevra/npki_pkcs11.cnf",
                        "[PKCS#11.Driver]\nDriver=Token Gone\n[Token]\nInfo=Token\nName=" +
                            library.string() + "\nPrograms=" + library.string() + "," +
                            helper.string() + "\nSignatureToken=" + list.string() +
                            "\n[Gone]\nInfo=Gone\nName=/none/libgone.so\nPrograms=/none/x\n"
                            "SignatureToken=/none/x.sig\n");
        // The list names files without their folder, while the configuration gives full paths.
        good.files = {{"libtoken.so", sha1Of(library)}, {"helper.bin", sha1Of(helper)}};
    }
    // CAList is shared by the whole process, so it is emptied before the next test loads its own
    // root.
    void TearDown() override { CAList::_Finalize(); }

    // The verification state of the one usable driver.
    bool verified() {
        CryptokiUtil util;
        // The root is given before the driver list is read, and the entry's state is asked for
        // only after getUsableTokenList has run.
        util.setKISA3280RootCACertificate(test::fileArray("root.der"));
        util.readTokenCnfListFromCnfFile();
        EXPECT_EQ(util.getUsableTokenList(), 1);
        return util.getTokenCnfInfo(0)->isVerified();
    }

    const test::SoftToken token;
    // Members are initialised in order of declaration, so folder has to stay above the paths built
    // from it.
    const fs::path folder = test::home() / "drivers";
    const fs::path library = folder / "libtoken.so";
    const fs::path helper = folder / "helper.bin";
    const fs::path list = folder / "token.sig";
    ListFile good;
};

TEST_F(SignedLists, AVouchedDriverIsVerified) {
    good.write(list);
    EXPECT_TRUE(verified());
}

TEST_F(SignedLists, AChangedFileIsNot) {
    good.write(list);
    // The list was signed before the change, so its signature still holds and only the helper's
    // hash differs.
    test::writeFile(helper, "helper program, changed");
    EXPECT_FALSE(verified());
    CryptokiUtil util;
    util.setKISA3280RootCACertificate(test::fileArray("root.der"));
    util.readTokenCnfListFromCnfFile();
    EXPECT_FAILURE(DeviceErrorException, 7732, "구동프로그램을 검증하는 데에 실패하였습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
}

TEST_F(SignedLists, ABareNameIsCheckedWhereItIsLoadedFrom) {
    // The true library lies beside the configuration and a decoy of the same name in the working
    // directory. Hashing the decoy would not match the list, so success shows which one was
    // checked.
    fs::copy_file(library, test::home() / "etc/zevra/libtoken.so");
    test::writeFile("libtoken.so", "another file of that name in the working folder");
    test::writeFile(test::home() / "etc/zevra/npki_pkcs11.cnf",
                    "[PKCS#11.Driver]\nDriver=Token\n[Token]\nInfo=Token\nName=libtoken.so\n"
                    "Programs=libtoken.so," +
                        helper.string() + "\nSignatureToken=" + list.string() + "\n");
    good.write(list);
    EXPECT_TRUE(verified());
}

TEST_F(SignedLists, TheLibraryMustBeAmongTheFilesHashed) {
    // Signature and helper hash are both right here; leaving out the library itself is enough to
    // fail.
    good.files = {{"helper.bin", sha1Of(helper)}};
    good.write(list);
    EXPECT_FALSE(verified());
}

TEST_F(SignedLists, AForeignSignerIsNotTrusted) {
    good.signer = "foreign";
    good.write(list);
    EXPECT_FALSE(verified());
    CryptokiUtil util;
    util.setKISA3280RootCACertificate(test::fileArray("root.der"));
    util.readTokenCnfListFromCnfFile();
    EXPECT_FAILURE(PKIException, 7738, "서명 검증에 실패하였습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
}

TEST_F(SignedLists, WithoutGivenRootsTheCaListStaysAsItWas) {
    good.write(list);
    // The root that signed the list is in CAList, yet that does not count:
    // setKISA3280RootCACertificate was not called. The count of 1 at the end shows that the failed
    // attempt neither added to CAList nor emptied it.
    CryptokiUtil util;
    util.readTokenCnfListFromCnfFile();
    // This build has no built-in bundle, so no root vouches for the list.
    EXPECT_FAILURE(PKIException, 7738, "서명 검증에 실패하였습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
    EXPECT_EQ(CAList::getRootCACount(), 1);
}

TEST_F(SignedLists, RefusesOtherAlgorithmsAndMissingFiles) {
    // The signature is a genuine MD5 one, so the refusal is due to the algorithm and not to a
    // mismatch.
    good.algorithm = "md5WithRSAEncryption";
    good.digest = "-md5";
    good.write(list);
    CryptokiUtil util;
    util.setKISA3280RootCACertificate(test::fileArray("root.der"));
    util.readTokenCnfListFromCnfFile();
    EXPECT_FAILURE(InvalidParameterException, 7738, "서명 생성에 잘못된 파라미터가 사용되었습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
    EXPECT_FAILURE(DeviceErrorException, 7737,
                   "구동프로그램 검증정보 파일(/none.sig)을 찾을 수 없습니다.",
                   util.verifySignatureTokenValue("Token", "/none.sig"));
    // The file now exists but does not parse. The code is 7737 as for a missing file, with another
    // message.
    test::writeFile(list, "no list");
    EXPECT_FAILURE(DeviceErrorException, 7737, "구동프로그램 검증정보 파일을 읽을 수 없습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
    good.algorithm = "sha256WithRSAEncryption";
    good.digest = "-sha256";
    // Correctly signed and with a real hash, but no configured program has this name, so there is
    // no path to hash.
    good.files = {{"unknown.bin", sha1Of(helper)}};
    good.write(list);
    EXPECT_FAILURE(DeviceErrorException, 1002, "해당되는 구동프로그램 위치를 얻을 수 없습니다.",
                   util.verifySignatureTokenValue("Token", list.c_str()));
}

}  // namespace
