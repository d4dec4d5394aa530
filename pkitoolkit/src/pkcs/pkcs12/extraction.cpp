/*
 * Gathers the keys and certificates of a PKCS #12 source under file names and writes them to a
 * folder. The add methods fill the shared `files_` and return what they took, and `save` then
 * writes whatever has been gathered, so it comes last. The counters for items of other usage live
 * in the object, so their numbers run on across calls.
 */
#include "pkitoolkit/src/pkcs/pkcs12/extraction.h"

#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"

namespace pkitoolkit {
namespace {

using QMPKI::X509Certificate;

constinit const Logger kLog{"PKCS12"};

// A counter at 0 gives "Pri1.key" for the first key of other usage. Signing gives "signPri.key",
// and any remaining usage "kmPri.key".
std::string fileName(PKCS12_KEYUSAGE usage, const char* stem, const char* extension, int& others) {
    if (usage == kUsageOther) {
        return platform::printfFormat("%s%d%s", stem, ++others, extension);
    }
    return platform::printfFormat("%s%s%s", usage == kUsageSigning ? "sign" : "km", stem,
                                  extension);
}

// Only a positive number of at most four bytes has one.
std::string serialSuffix(const OssHugeInt& serial) {
    if (serial.length() > sizeof(int32_t)) {
        return {};
    }
    uint32_t number = 0;
    for (const uint8_t byte : serial.bytes()) {
        number = number << 8 | byte;
    }
    // Bytes 01 02 make 258 and give "_258". Zero gives no suffix, nor does 80 00 00 00, which is
    // negative as a signed number.
    return static_cast<int32_t>(number) >= 1 ? "_" + std::to_string(number) : "";
}

// Nothing for a certificate that is no CA's.
std::optional<std::string> caFileName(const ByteArray& der) {
    X509Certificate certificate;
    const bool read = withFailure<QMPKI::ASN1DecodingException>(
        kLog, kDecodingFailed, "인증서 디코드 실패(%s)"_ko,
        [&] { return readCertificate(der, certificate); });
    if (!read) {
        return std::nullopt;
    }
    bool isCa = false;
    int pathLength = 0;
    certificate.getBasicConstraints(&isCa, &pathLength);
    if (!isCa) {
        return std::nullopt;
    }
    return platform::toHex(certificateKeyId(certificate), platform::LetterCase::Upper) +
           serialSuffix(certificate.getSerialNumberToHugeInt()) + ".der";
}

}  // namespace

BagExtraction::Items BagExtraction::addKeys(PKCS12BagEntry::Kind kind, bool plain) {
    Items keys;
    for (const PKCS12BagEntry& entry : source_.entries()) {
        if (entry.kind == kind) {
            keys.push_back(plain ? source_.plainKey(entry) : source_.keyFile(entry));
            // A second key with the same fixed name replaces the first in `files_`, while the
            // returned list keeps both.
            files_[fileName(entry.usage, "Pri", ".key", otherKeys_)] = keys.back();
        }
    }
    return keys;
}

BagExtraction::Items BagExtraction::addCertificates() {
    Items certificates;
    for (const PKCS12BagEntry& entry : source_.entries()) {
        if (entry.kind != PKCS12BagEntry::kCertBag) {
            continue;
        }
        // A CA certificate is saved under its key identifier but left out of the result. Only
        // certificates of other usage are tested for this, and those that are no CA's fall through
        // to a numbered name.
        if (const auto name = entry.usage == kUsageOther ? caFileName(entry.value) : std::nullopt) {
            files_[*name] = entry.value;
        } else {
            files_[fileName(entry.usage, "Cert", ".der", otherCertificates_)] = entry.value;
            certificates.push_back(entry.value);
        }
    }
    return certificates;
}

void BagExtraction::save(const char* folder) const {
    // A null or empty folder means the current directory.
    const std::string prefix = folder != nullptr && *folder != '\0' ? folder : ".";
    std::vector<FileUtil::File> files;
    for (const auto& [name, content] : files_) {
        files.push_back({prefix + "/" + name, content});
    }
    FileUtil::saveTogether(files);
}

}  // namespace pkitoolkit
