// One session with a PKCS #11 token, and the certificates, RSA key pairs and identity-check randoms
// that the suite keeps there. The objects of a pair share a key ID, the SHA-1 digest of its DER
// RSAPublicKey. It keeps its driver loaded and closes itself. Every failure is a cltk::ApiError
// with the code and text that the API hands on.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/kit/certificate.h"

namespace platform {
class SharedLibrary;
}

namespace keystead {

namespace cltk::pkcs11 {
class Driver;
class ObjectStore;
}  // namespace cltk::pkcs11

class CCryptoki {
public:
    enum class Kind { Sign = 0, Km = 1, Both = 2 };
    enum class DigestChoice { ByCertificate, Sha1 };
    // Whether a certificate's subject and key usage are also put on its key pair.
    enum class KeyAttributes { Keep, Update };

    // Drivers of this kind refuse to change a key's usage together with its label.
    static constexpr int kFixedUsageDriver = 2;

    struct CertInfo {
        Kind kind;
        std::string subject;
        ByteString keyId;
    };

    struct PublicHalf {
        ByteString keyId;
        ByteString publicKeyInfo;
    };

    explicit CCryptoki(std::shared_ptr<platform::SharedLibrary> module);
    ~CCryptoki();

    // As GetHSMDriverType() gives it.
    void SetDriverType(int kind) { driverKind_ = kind; }
    bool IsLoggedIn() const { return loggedIn_; }

    // The slots that hold a token; never empty.
    std::vector<uint32_t> GetSlotList();
    TokenInfo GetTokenInfo(uint32_t slot);
    // Erases the token. The slots must have been listed.
    void InitToken(uint32_t slot, std::string_view soPin, std::string_view userPin,
                   std::string_view label = {});
    // Takes the place of an open session.
    void OpenSession(uint32_t slot);
    void Login(std::string_view pin);
    void Logout();
    void SetPIN(std::string_view oldPin, std::string_view newPin);
    void CloseSession();

    int GetCertCnt();
    CertInfo GetCertInfo(int index);
    ByteString ReadCert(ByteView keyId);
    ByteString GetPublicKeyInfo(ByteView keyId);
    ByteString ReadRandomForVID(ByteView keyId);

    // On the token. Returns the key ID.
    ByteString GenKeyPair(Kind kind, int bits);
    // In memory, where it waits for SaveIssuedCert().
    PublicHalf GenerateKMKeyPair(int bits);

    // For a pair that is on the token.
    void WriteIssuedCert(ByteView keyId, Kind kind, ByteView certificate, KeyAttributes attributes);
    // Stores the certificate together with the pair that waits in memory.
    void SaveIssuedCert(ByteView certificate);
    // All or nothing. Returns the key ID.
    ByteString WriteCertAndPriKey(ByteView certificate, ByteView privateKey);
    void WriteRandomForVID(ByteView keyId, ByteView random);

    // Objects that are not there are no failure.
    void DeleteCertAndKey(ByteView keyId);
    // Also forgets the pair in memory.
    void DeleteKeyPairAndCache(ByteView keyId);

    // RSA with PKCS #1 v1.5 padding.
    ByteString Sign(ByteView keyId, ByteView data, DigestChoice choice);
    ByteString SignDigest(ByteView keyId, kit::Digest kind, ByteView digest);
    // With the pair in memory and SHA-1.
    ByteString SignWithPriKey(ByteView data);
    void Verify(ByteView keyId, ByteView data, ByteView signature, DigestChoice choice);
    ByteString Encrypt(ByteView keyId, ByteView data);
    ByteString Decrypt(ByteView keyId, ByteView cipherText);

private:
    cltk::pkcs11::ObjectStore objects() const;
    void abandonSession(bool logOut);
    kit::Digest chooseDigest(ByteView keyId, DigestChoice choice);
    // The key of the pair's certificate, which is what others verify its signatures with, or else
    // its public key object; none when the token holds neither.
    std::optional<kit::PublicKey> verifyingKey(ByteView keyId);

    std::unique_ptr<cltk::pkcs11::Driver> driver_;
    int driverKind_ = 1;
    unsigned long session_ = 0;
    uint32_t slot_ = 0;
    bool loggedIn_ = false;
    ByteString kmPrivateKey_;
};

}  // namespace keystead
