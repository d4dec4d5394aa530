// The CMP client with its signing key on a SoftHSM2 token.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "tests/pkitoolkit/service/service_test.h"
#include "tests/pkitoolkit/tokens/soft_login.h"
#include "tests/support/soft_token.h"

namespace {

using test::failsWith;

class CmpOnToken : public testing::Test {
protected:
    void SetUp() override {
        test::logInToSoftToken(util);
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

// The new objects replace the old ones on the token.
TEST_F(CmpOnToken, UpdatesOnTheTokenAndRemovesTheOldObjects) {
    const auto enrolment = pki.enrol();
    CMP first;
    first.setCMPProtocol(CMP_PROTOCOL_TCP);
    first.setSecureTokenUtil(&util);
    first.setSecureToken(true);
    first.issueCert(url(), pki.tcpPort(), &encryption, QString::fromStdString(enrolment.reference),
                    QString::fromStdString(enrolment.code), QString::fromStdString(enrolment.idn),
                    "");
    ASSERT_NE(first.getSignCert(), nullptr);
    ASSERT_NE(first.getKmCert(), nullptr);
    const auto idOf = [](const QMPKI::X509Certificate& certificate) {
        ByteArray id;
        const auto* keyId = certificate.getSubjectKeyID();
        EXPECT_NE(keyId, nullptr);
        if (keyId != nullptr) {
            keyId->getSubjectKeyIdentifier(&id);
        }
        return id;
    };
    const auto certificateLabels = [&] {
        std::vector<std::string> found;
        for (const std::string& label : token.labels()) {
            if (label.starts_with("SIGN_CERT=") || label.starts_with("KM_CERT=")) {
                found.push_back(label);
            }
        }
        return found;
    };
    const auto before = certificateLabels();
    ASSERT_EQ(before.size(), 2U) << testing::PrintToString(before);

    const auto updating = [&](CMP& update) {
        update.setCMPProtocol(CMP_PROTOCOL_TCP);
        update.setSecureTokenUtil(&util);
        update.setSecureToken(true);
        update.setOldSignCert(first.getSignCert());
        update.setOldKmCert(first.getKmCert());
        update.setOldCertCKAIDInSecureToken(idOf(*first.getSignCert()), idOf(*first.getKmCert()));
        update.updateCert(url(), pki.tcpPort(), &encryption, "");
    };
    // A refused confirmation leaves the old objects where they are.
    pki.misbehave("conf", "error");
    CMP refused;
    EXPECT_TRUE(
        failsWith<QMPKI::CMPException>(4517, "refused for practice", [&] { updating(refused); }));
    EXPECT_EQ(certificateLabels(), before);

    CMP update;
    updating(update);

    ASSERT_NE(update.getSignCert(), nullptr);
    const auto after = certificateLabels();
    EXPECT_EQ(after.size(), 2U) << testing::PrintToString(after);
    for (const std::string& label : before) {
        EXPECT_EQ(std::count(after.begin(), after.end(), label), 0) << label;
    }
}

}  // namespace
