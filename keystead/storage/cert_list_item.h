// One row of the certificate list, and what is read for a chosen row. Both are plain values; their
// texts are CP949.
#pragma once

#include <string>
#include <string_view>

#include "keystead/kit/byte_string.h"

namespace keystead {

// The values of CertListItem::medium.
inline constexpr std::string_view kRowWithoutMedium = "NONE";
inline constexpr std::string_view kRowOnDisk = "DISK";
inline constexpr std::string_view kRowOnRemovable = "REMOVABLE";
inline constexpr std::string_view kRowOnCard = "SMARTCARD";
inline constexpr std::string_view kRowOnToken = "PKCS#11";

// A text that the certificate cannot give is empty.
struct CertListItem {
    std::string version;  // "V3"
    std::string serial;   // "01F4 (500)"
    std::string signatureAlgorithm;
    std::string subjectDn;
    std::string subjectCn;
    std::string publicKey;
    std::string publicKeyAlgorithm;
    std::string keyUsage;
    std::string extendedKeyUsage;
    std::string crlDistributionPoints;
    std::string certificatePolicy;
    std::string policyIds;
    std::string issuerDn;
    std::string caName;
    std::string issuerCn;
    std::string subjectAltName;
    std::string policyName;
    std::string medium;
    std::string location;       // The folder, ending with "\"; on a card or token as `medium`.
    std::string subjectFolder;  // That folder's own name; "NULL" elsewhere.
    std::string notBefore;      // Local time as "2030-12-31 23:59:59".
    std::string notAfter;
    bool validNow = false;
};

// Stands in CertKeyData::random for a key without one, and for every key from a card.
inline constexpr std::string_view kNoRandom = "UNDEFINE";

struct CertKeyData {
    ByteString certificate;
    ByteString privateKey;  // Decrypted. It and the random are empty when no password was used.
    ByteString random;
    std::string subject;  // A card row's DN, or a folder row's `subjectFolder`.
    std::string subjectCn;
    std::string certificatePolicy;
};

}  // namespace keystead
