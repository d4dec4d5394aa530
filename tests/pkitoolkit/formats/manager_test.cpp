// The toolkit and the certificate manager share no code for these formats.
#include "keystead/cltk/pfx.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"
#include "tests/pkitoolkit/formats/holders.h"

namespace {

using namespace test;
using keystead::cltk::Input;
using keystead::cltk::Output;
using QMPKI::CMSSignedData;

const ByteArray kContent("From one library to the other.");

// Both holders are made anew for each test, and their files stay in the current directory, where
// the PFX test finds them by name.
class Manager : public testing::Test {
protected:
    const Holder sign = makeHolder("sign");
    const Holder km = makeHolder("km", kForKeyManagement);
    CLTK_API_CTX ctx;
    Output theirs;
    Output result;
};

// The manager signs and the toolkit verifies; then the toolkit adds a signer to that same message
// and the manager verifies the whole.
TEST_F(Manager, ExchangesSignedData) {
    ASSERT_EQ(CLTK_CMS_SignData(&ctx, 0, Input(sign.certificate), Input(sign.keyInfo),
                                Input(kContent), 0, &theirs),
              0);
    CMSSignedData message;
    message.decode(ByteArray(theirs.view()));
    EXPECT_TRUE(message.verify({}, {}, 0));

    // This signer's key comes from the encrypted key file, hence the password; the manager was
    // given the plain key.
    const Holder second = makeHolder("second");
    message.setSignerCertNKey(second.certificate, second.keyFile, kKeyPassword, kSameCertAdded);
    message.setSigningTime(nullptr);
    int signers = 0;
    EXPECT_EQ(CLTK_CMS_VerifyData(&ctx, 0, Input(outputOf(message, &CMSSignedData::sign)), &result,
                                  &signers),
              0);
    // One signer is the manager's own and the other was added here, so signing a decoded message
    // must keep the signature already in it.
    EXPECT_EQ(signers, 2);
    EXPECT_EQ(ByteArray(result.view()), kContent);
}

// Each side opens what the other enveloped. Encrypting takes the recipient's certificate alone,
// while opening takes the certificate and its plain key.
TEST_F(Manager, ExchangesEnvelopedData) {
    ASSERT_EQ(CLTK_CMS_EncryptData(&ctx, 0, Input(km.certificate), Input(kContent),
                                   keystead::cltk::kSeed, &theirs),
              0);
    CMSEnvelopedData message;
    message.decode(ByteArray(theirs.view()));
    message.setRecipientIdentifier(km.certificate, km.keyInfo);
    EXPECT_EQ(outputOf(message, &CMSEnvelopedData::getContent), kContent);

    // The object still holds the manager's message and recipient, which must go before it builds
    // its own.
    message.clear();
    message.setContent(kContent, nullptr, true);
    message.addRecipientByCert(km.certificate);
    EXPECT_EQ(CLTK_CMS_DecryptData(&ctx, Input(km.certificate), Input(km.keyInfo),
                                   Input(outputOf(message, &CMSEnvelopedData::envelop)), &result),
              0);
    EXPECT_EQ(ByteArray(result.view()), kContent);
}

TEST_F(Manager, ExchangesPfxFiles) {
    // Hangul beside ASCII makes both libraries agree on how a password outside ASCII becomes key
    // material.
    const std::string& password = "암호 secret"_ko;
    PKCS12 written;
    written.setPassword(password.c_str());
    written.setMacData();
    written.setShroudedKeyBag("sign.p8", kUsageSigning, kKeyPassword);
    written.setShroudedKeyBag("km.p8", kUsageKeyManagement, kKeyPassword);
    written.setCertBag("sign.der", kUsageSigning);
    written.setCertBag("km.der", kUsageKeyManagement);
    ByteArray ours;
    written.encode(kCertBagsEncrypted, &ours);

    Output certificates;
    Output keys;
    ASSERT_EQ(CLTK_PFX_ImportMultiPair(&ctx, password.c_str(), Input(ours), &certificates, &keys,
                                       &result),
              0);
    // The manager writes its file from what it imported, so the bytes checked below have passed
    // through both libraries in both directions.
    ASSERT_EQ(CLTK_PFX_ExportMultiPair(&ctx, 0, password.c_str(), &certificates, &keys, &theirs),
              0);

    const ByteArray returned(theirs.view());
    // With true as the last argument the keys are written unencrypted, which is why they can be
    // compared with keyInfo.
    ASSERT_TRUE(PKCS12().decode(&returned, password.c_str(), "out", true));
    EXPECT_EQ(fileArray("out/signCert.der"), sign.certificate);
    EXPECT_EQ(fileArray("out/signPri.key"), sign.keyInfo);
    EXPECT_EQ(fileArray("out/kmCert.der"), km.certificate);
    EXPECT_EQ(fileArray("out/kmPri.key"), km.keyInfo);
}

}  // namespace
