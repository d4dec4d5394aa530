// The writer and the reader of the user's certificate stores. The writer picks the store from the
// certificate's own extensions; its results are 0 or the system codes below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keystead/cltk/media/store_folder.h"

namespace keystead {

class CWinCertStore {
public:
    enum Kind : int { kRoot = 0, kCa = 1, kPersonal = 2, kPublisher = 3 };

    // The numbers that the error texts show.
    static constexpr int kAccessDenied = 5;
    static constexpr int kInvalidData = 13;
    static constexpr int kWriteFault = 29;
    static constexpr int kInvalidPassword = 86;
    static constexpr int kDiskFull = 112;
    static constexpr int kNotFound = static_cast<int32_t>(0x80092004);
    // The store has a certificate of that issuer and serial number which is at least as new.
    static constexpr int kExists = static_cast<int32_t>(0x80092005);

    // The options of ImportPFX.
    static constexpr uint8_t kExportable = 0x01;
    static constexpr uint8_t kUserProtected = 0x02;

    static int AddEncodedCert(ByteView encoding);
    static int AddCert(const kit::Certificate& certificate);
    static int DeleteEncodedCert(ByteView encoding);
    static int DeleteCert(const kit::Certificate& certificate);
    // Passes over what the stores have already. After a failure what was added before it stays.
    static int ImportPFX(ByteView file, uint8_t options, std::string_view password);

    static Kind GetStoreKind(const kit::Certificate& certificate);
    // Empty for an unknown kind.
    static std::string_view GetStoreName(int kind);
};

// One certificate of a store.
class CWinCert {
public:
    static constexpr int kNoKey = -1;
    static constexpr int kKeyNotAcquired = -3;
    static constexpr int kKeyNotExportable = -4;

    struct UniqueId {
        ByteString bytes;
        int unusedBits = 0;
    };

    CWinCert(StoreFolder store, kit::Certificate certificate)
        : store_(std::move(store)), certificate_(std::move(certificate)) {}

    const kit::Certificate& certificate() const { return certificate_; }
    // As it is encoded: 2 for version 3.
    int GetVersion() const { return certificate_.version() - 1; }
    ByteString GetSerialNumber() const { return certificate_.serialNumber(); }
    ByteString GetIssuer() const { return certificate_.issuerName(); }
    ByteString GetSubject() const { return certificate_.subjectName(); }
    UniqueId GetIssuerUniqueId() const;
    UniqueId GetSubjectUniqueId() const;
    const ByteString& GetEncoded() const { return certificate_.encoding(); }

    // From "ROOT", else from "CA". A self-signed certificate has none.
    std::optional<CWinCert> GetIssuerCert() const;
    // 0 and a PrivateKeyInfo without attributes, or one of the codes above and its text.
    int ExportPrivateKey(ByteString& key);
    const std::string& GetErrorMsg() const { return errorText_; }

private:
    int fail(int code, const char* text);

    StoreFolder store_;
    kit::Certificate certificate_;
    std::string errorText_;
};

}  // namespace keystead
