// The state behind `PKCS12`: the bags of the file to be written, and those of the files that were
// read. Failures keep the class with which they were raised.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pkitoolkit/src/asn1/modules/pkcs12.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/der.h"

namespace QMPKI {
class X509Certificate;
}

struct PKCS12BagEntry {
    enum Kind : int { kOtherBag, kKeyBag, kShroudedKeyBag, kCertBag };

    bool isKey() const { return kind == kKeyBag || kind == kShroudedKeyBag; }

    Kind kind = kOtherBag;
    PKCS12_KEYUSAGE usage = kUsageOther;
    ByteArray localKeyId;
    // The key as it was found, or the certificate.
    ByteArray value;
};

class PKCS12_Impl : public LogUtil {
public:
    // The version is the caller's to choose, and other programs use salts of more than 8 bytes.
    static constexpr pkitoolkit::Coding kCoding = pkitoolkit::Coding::Lenient;

    PKCS12_Impl();

    // The localKeyId by which a bag states its usage; empty for `kUsageOther`.
    static ByteArray localKeyIdOf(PKCS12_KEYUSAGE usage);

    void setPassword(const char* password) { password_.emplace(password); }

    void setVersion(int version) { version_ = version; }
    void setMacData();
    void setMacIteration(int iterations);
    void setKeyBag(const ByteArray& keyInfo, PKCS12_KEYUSAGE usage);
    void setShroudedKeyBag(const ByteArray& encryptedKey, PKCS12_KEYUSAGE usage,
                           const char* password);
    void setCertBag(const ByteArray& certificate, PKCS12_KEYUSAGE usage);
    QMPKI::PFX makePfx(PKCS12_CERTBAG_CMS_TYPE type) const;

    // False without an authenticated safe. Failures are those of `PKCS12::decode`.
    bool decode(const ByteArray& der);
    // Both are 1007 while no file has been decoded.
    const QMPKI::PFX& pfx() const;
    const std::vector<PKCS12BagEntry>& entries() const;

    // The key of an entry as a PrivateKeyInfo, and as a key file under the password.
    ByteArray plainKey(const PKCS12BagEntry& entry) const;
    ByteArray keyFile(const PKCS12BagEntry& entry) const;

private:
    static constexpr AlgorithmType kCertificateScheme = kAlgPkcs12Rc2With40Bits;

    QMPKI::AuthenticatedSafe makeAuthenticatedSafe(PKCS12_CERTBAG_CMS_TYPE type) const;
    QMPKI::ContentInfo encryptSafe(const ByteArray& safeContents) const;

    void veryfyMacData(const QMPKI::MacData& macData, const OssString& authenticatedSafe) const;
    // `iterations` is what the MAC and the safes ask for; the shrouded keys add theirs, and a file
    // that asks for too many in all is refused before any key is opened.
    void parsePFX(const QMPKI::AuthenticatedSafe& safes, int64_t iterations);
    // Empty for a safe that is to be skipped.
    ByteArray openSafe(const QMPKI::ContentInfo& safe) const;
    ByteArray decryptCMS_EncryptedData(const OssString& content) const;
    void pairEntries();

    ByteArray derive(PKCS12_KDF_ID purpose, int bits, const OssString& salt, int iterations) const;
    ByteArray macOf(platform::ByteView data, const QMPKI::MacData& parameters) const;
    ByteArray processRC2encryption(CIPHER_MODE direction, const QMPKI::PBEParameter& parameters,
                                   platform::ByteView input) const;
    ByteArray shroud(const ByteArray& keyInfo) const;

    std::optional<ByteArray> password_;

    int version_ = QMPKI::PFX::v3;
    std::optional<QMPKI::MacData> macData_;
    QMPKI::SafeContents keyBags_;
    QMPKI::SafeContents shroudedKeyBags_;
    QMPKI::SafeContents certBags_;

    std::optional<QMPKI::PFX> decoded_;
    std::vector<PKCS12BagEntry> entries_;
};

namespace pkitoolkit {

// False, leaving `out` as it was, for a certificate without extensions, which the certificate
// class refuses: such a one states neither a usage nor a CA. Other failures are those of
// `X509Certificate::decode`.
bool readCertificate(const ByteArray& der, QMPKI::X509Certificate& out);

}  // namespace pkitoolkit
