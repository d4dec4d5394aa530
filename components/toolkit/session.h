#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/shared/credential.h"
#include "components/toolkit/formats.h"

namespace components::toolkit {

/// What one thread holds on the component: its settings, its chosen certificate, its cipher and
/// key, and the product of its last operation. Texts are CP949; failures are components::Failure.
class Session {
public:
    using Text = std::string_view;

    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    /// Wipes the product, which may be a key or a decrypted text, and forgets it.
    void forgetProduct();

    std::string product;
    int32_t number = 0;
    std::string errorMessage;

    // Settings.
    /// What a signature carries besides its signer's certificate, and what a verification checks
    /// besides the signatures.
    struct Inclusions {
        bool certificatePath = false;  ///< The signer's CA and root certificates.
        bool crl = false;              ///< The CRL of the signer's issuer.
        bool crlCheck = false;         ///< Each signer against its issuer's CRL.
        bool arlCheck = false;         ///< Each signer's CA against the root's ARL.
    };
    /// The policies that a certificate must have to be chosen, and the inclusions.
    void configure(Text initPolicies, const Inclusions& inclusions);
    void setEach(Text name, Text value);
    void setCipher(int32_t algorithm, int32_t mode);
    void setPeer(Text certificate);
    void setKeyAndIv(Text key, Text iv);
    void generateKey(Text keyText);

    // The user's certificate.
    void select(int32_t medium, int32_t selector, Text selection);
    const Credential& credential() const;
    void selectedInfo(int32_t item);
    void certificateOut(int32_t pair);
    void checkIdentity(Text identityNumber);
    void identityRandomOut();
    void envelopedKey(int32_t pair, Text recipient);

    // Signing and verification.
    void signData(Text data);
    void loginData(Text sessionId, Text identityNumber, Text userInfo);
    void directory(Text url, int32_t item);
    /// With a token of the authority of the setting TSA_URL.
    void signDataStamped(Text data);
    void signFile(Text dataFile, Text signedFile);
    void addSignToData(Text signedData);
    void addSignToFile(Text signedFile, Text addedFile);
    void verifyData(Text signedData);
    void verifyFile(Text signedFile, Text dataFile, Text contentFile);
    /// What signerItem() tells: the count of signers, or of signer n its DN, certificate and
    /// signing time, and of its time stamp the server's DN, the time and the serial number.
    enum SignerItem : int32_t {
        kCount,
        kDn,
        kCertificate,
        kTime,
        kTimeStampServer,
        kTimeStampTime,
        kTimeStampSerial,
    };
    void signerItem(int32_t signer, int32_t item);
    void signatureOf(int32_t dataType, Text data);
    void verifySignature(int32_t dataType, Text data, Text signature, Text certificate) const;
    void makeSigData(Text content, Text fileName, Text time);
    void makeSigFile(Text contentFile, Text sigFile);
    void addSignToSigData(Text sigData);
    void addSignToSigFile(Text sigFile, Text newSigFile);
    void verifySigData(Text sigData, Text contentFolder);
    void verifySigFile(Text sigFile, Text contentFolder);
    void sigItem(int32_t item);

    // Ciphers.
    void encryptData(Text data, Text key);
    void decryptData(Text data, Text key);
    void encryptFile(Text dataFile, Text encryptedFile, Text key);
    void decryptFile(Text dataFile, Text encryptedFile, Text key);
    void envelopData(Text data);
    void envelopFile(Text dataFile, Text envelopedFile);
    void openData(Text enveloped);
    void openFile(Text envelopedFile, Text dataFile);
    void cipherNumber(bool algorithm);
    void keyOut();
    void ivOut();

    // Products of no key.
    void hashData(int32_t algorithm, Text data);
    void hashFile(int32_t algorithm, Text dataFile);
    void random(int32_t length);
    void validate(Text certificate);
    /// Property 1 to 20; the serial number (2) also as a number.
    void property(Text certificate, int32_t identifier);

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// A certificate as pages give it: Base64 of its DER, or PEM.
Bytes certificateBytes(std::string_view text);

}  // namespace components::toolkit
