// Certificates that the toolkit builds and signs, judged by OpenSSL.
#include <gtest/gtest.h>

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using QMPKI::DateTime;
using QMPKI::X509Certificate;
using testing::AllOf;
using testing::HasSubstr;

constexpr char kCaDn[] = "cn=CA,o=Quillmark,c=KR";

template <class Private, class Public>
struct Keys {
    // Both halves come from the same private key DER, so they always belong together.
    explicit Keys(const ByteArray& der) {
        privateKey.decode(der);
        publicKey.decode(test::publicKeyOf(der));
    }

    Private privateKey;
    Public publicKey;
};

using RsaKeys = Keys<RSAPrivateKey, RSAPublicKey>;

// Leaves the subscriber's certificate in "out/leaf.der", and returns what `openssl verify` says.
std::string issueAndVerify(PrivateKey& caKey, PublicKey& caPublicKey, AlgorithmType algorithm) {
    // Subject and issuer are the same name and the CA signs with its own key, which makes it the
    // self-signed end of the chain.
    X509Certificate ca = test::draftOf(kCaDn, kCaDn, caPublicKey);
    ca.setSignatureAlgorithm(algorithm);
    ca.setSignerKey(&caKey);
    ca.encodeFile("out/ca.der", true);

    // The subscriber's key is RSA whatever kind of key the CA has, so the ECDSA test covers a
    // mixed chain.
    RsaKeys subscriber(test::opensslRsaKey());
    // The issuer is left empty here. setSignerCert supplies it below, and openssl finds the CA by
    // that name.
    X509Certificate leaf = test::draftOf("cn=홍길동,ou=personal,o=Quillmark,c=KR"_ko.c_str(), "",
                                         subscriber.publicKey);
    // The flags that are not listed become false. The expected text ends right after "Non
    // Repudiation", so a further flag would be noticed.
    const bool usage[kKeyUsageFlagCount] = {true, true};
    ExtendedKeyUsage purposes(false);
    purposes.addExtendedKeyUsage(kPurposeClientAuth);
    // Has to come before the two extensions are added, or it would drop them as well. It also
    // explains why the leaf shows no basic constraints.
    leaf.clearExtension();
    leaf.setKeyUsage(usage, kExtensionCritical);
    leaf.addExtension(purposes.toExtension());
    // X.509 writes years from 2050 on as GeneralizedTime instead of UTCTime, so this date covers
    // the longer form.
    leaf.setNotAfter(DateTime(2060, 6, 15, 12, 0, 0));
    leaf.setSignerCert(&ca);
    leaf.setSignatureAlgorithm(algorithm);
    leaf.setSignerKey(&caKey);
    leaf.encodeFile("out/leaf.der", true);

    EXPECT_TRUE(leaf.verifySignature(&caPublicKey));
    test::openssl("x509 -in out/ca.der -out ca.pem");
    // By default openssl does not check the signature of a self-signed root; -check_ss_sig makes
    // it check the CA's own signature along with the leaf's.
    return test::openssl("verify -check_ss_sig -CAfile ca.pem out/leaf.der");
}

TEST(Building, OpensslVerifiesAnRsaChain) {
    RsaKeys ca(test::opensslKey("-algorithm RSA -pkeyopt rsa_keygen_pubexp:3"));

    for (const AlgorithmType algorithm : {kAlgSha1WithRsa, kAlgSha256WithRsa, kAlgSha512WithRsa}) {
        // Each round overwrites both files, so the text examined after the loop is that of the
        // SHA-512 certificate.
        EXPECT_EQ(issueAndVerify(ca.privateKey, ca.publicKey, algorithm), "out/leaf.der: OK\n");
    }
    EXPECT_THAT(test::opensslX509(test::fileArray("out/leaf.der"), "-text -nameopt utf8"),
                AllOf(HasSubstr("Version: 3"), HasSubstr("Serial Number: 161"),
                      HasSubstr("2060 GMT"), HasSubstr("C=KR, O=Quillmark, OU=personal, CN=홍길동"),
                      HasSubstr("Key Usage: critical"), HasSubstr("Client Authentication"),
                      HasSubstr("Digital Signature, Non Repudiation\n"),
                      Not(HasSubstr("Basic Constraints"))));
}

TEST(Building, OpensslVerifiesAnEcdsaChain) {
    Keys<ECDSAPrivateKey, ECDSAPublicKey> ca(
        test::opensslKey("-algorithm EC -pkeyopt ec_paramgen_curve:secp384r1"));

    EXPECT_EQ(issueAndVerify(ca.privateKey, ca.publicKey, kAlgEcdsaWithSha256),
              "out/leaf.der: OK\n");
}

TEST(Building, EncodingNamesTheFirstFieldThatIsMissing) {
    X509Certificate draft;
    RsaKeys keys(test::opensslRsaKey());
    // The draft is captured by reference, so each call encodes it as it stands then. The order of
    // the calls below is the order in which the encoder checks its fields.
    const auto expectMissing = [&](const char* text) {
        EXPECT_FAILURE(InvalidParameterException, 1009, text, test::encoded(draft));
    };

    expectMissing("만료일이 설정되지");
    draft.setNotAfter(DateTime(2030, 1, 1, 0, 0, 0));
    expectMissing("시작일이 설정되지");
    // One second after the expiry is enough to be refused, and the message quotes both times.
    draft.setNotBefore(DateTime(2030, 1, 1, 0, 0, 1));
    expectMissing("시작일('2030-01-01 00:00:01')이 만료일('2030-01-01 00:00:00')보다");
    draft.setNotBefore(DateTime(2029, 1, 1, 0, 0, 0));
    expectMissing("버전");
    draft.setVersion(2);
    expectMissing("일련 번호");
    draft.setSerialNumber("0x01");
    expectMissing("서명 알고리즘");
    // A bare digest is turned down by the setter itself, before any encoding.
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "서명 알고리즘(4)이 아닙니다",
                   draft.setSignatureAlgorithm(kAlgSha256));
    draft.setSignatureAlgorithm(kAlgSha256WithRsa);
    // Names and public key are still unset. The encoder has no message of its own for them, so the
    // gap surfaces as a general encoding error.
    EXPECT_FAILURE(ASN1EncodingException, 2002, "", test::encoded(draft));

    draft = test::draftOf(kCaDn, kCaDn, keys.publicKey);
    EXPECT_FAILURE(PKIException, 2007, "개인키가 설정되지 않았습니다.", test::encoded(draft));
    draft.setSignerKey(&keys.privateKey);
    // With false an existing file is never replaced: the first call creates it and the second one
    // fails.
    draft.encodeFile("ca.der", false);
    EXPECT_FAILURE(FileExistException, 1004, "", draft.encodeFile("ca.der", false));
}

}  // namespace
