// The CMP client with its signing key on a SoftHSM2 token.
#include <algorithm>
#include <memory>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "tests/pkitoolkit/service/service_test.h"
#include "tests/support/soft_token.h"

namespace {

using test::failsWith;

class CmpOnToken : public testing::Test {
protected:
    void SetUp() override {
        test::writeFile(test::home() / "etc/zevra/npki_pkcs11.cnf", "[PKCS#11.Driver]\nDriver=\n");
        const std::string driver = test::SoftToken::driver();
        util.loadTokenDriver(driver.c_str(), driver.size(), false);
        util.initialize();
        util.openSession(0, false);
        util.login(test::SoftToken::kPin, true);
        encryption.decodeFile((pki.folder() / "encryption.der").c_str());
    }

    QString url() const { return QString("http://%1/cmp").arg(pki.host()); }

    test::SoftToken token;
    CryptokiUtil util;
    test::PracticePki pki;
    QMPKI::X509Certificate encryption;
};

TEST_F(CmpOnToken, IssuesWithTheSigningKeyOnTheTokenAndRevokesWithIt) {
    const auto enrolment = pki.enrol();
    CMP client;
    client.setCMPProtocol(CMP_PROTOCOL_TCP);
    client.setSecureTokenUtil(&util);
    client.setSecureToken(true);
    client.issueCert(url(), pki.tcpPort(), &encryption, QString::fromStdString(enrolment.reference),
                     QString::fromStdString(enrolment.code), QString::fromStdString(enrolment.idn),
                     "");

    ASSERT_NE(client.getSignCert(), nullptr);
    ASSERT_NE(client.getKmCert(), nullptr);
    EXPECT_EQ(client.getSignPrivateKey(), nullptr);
    EXPECT_NE(client.getKmPrivateKey(), nullptr);
    const auto labels = token.labels();
    const auto has = [&](const std::string& prefix) {
        return std::any_of(labels.begin(), labels.end(),
                           [&](const std::string& label) { return label.starts_with(prefix); });
    };
    EXPECT_TRUE(has("SIGN_CERT=")) << testing::PrintToString(labels);
    EXPECT_TRUE(has("SIGN_PRI_KEY=")) << testing::PrintToString(labels);
    EXPECT_TRUE(has("KM_CERT=")) << testing::PrintToString(labels);

    ByteArray signId;
    ByteArray der;
    client.getSignCert()->getEncoded(&der);
    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    revocation.setSecureTokenUtil(&util);
    revocation.setSecureToken(true);
    revocation.setSignCert(client.getSignCert());
    const auto* keyId = client.getSignCert()->getSubjectKeyID();
    ASSERT_NE(keyId, nullptr);
    keyId->getSubjectKeyIdentifier(&signId);
    revocation.setCKAIDInSecureToken(signId, ByteArray());
    revocation.revokeCert(url(), pki.tcpPort(), PKIXCMP_REASON_KEY_COMPROMISE);
    EXPECT_EQ(pki.status(der.view()), "revoked");
}

}  // namespace
