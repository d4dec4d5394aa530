// The distribution list, which tells where drivers for a token can be had.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "pkitoolkit/src/asn1/modules/token_lists.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/pkcs/pkcs11/list_signature.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/http_pki.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/names.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"
#include "platform/folders.h"

using QMPKI::DeviceErrorException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

// Collects the driver entries of a signed DER list and narrows them to the devices attached to
// this machine. The configured root certificate, kept as raw bytes, has to be set before either
// the signer's identity or the list's signature can be checked. Downloading saves and verifies a
// list but adds no entries; reading is a separate step that appends them to the shared vector.
// Filtering then shrinks that vector in place, and lookup by index sees whatever is left, so the
// order is read, filter, look up.
constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

// The name that a distribution entry's supported systems must contain.
constexpr std::string_view kSystemName = "Linux";

// A URI's text or an IP address's bytes; empty for another choice.
std::string textOf(const QMPKI::GeneralName& name) {
    // The getters act as the test of the choice: null means that the name holds something else, so
    // the address is tried only when there is no URI.
    const OssString* value = name.get_uniformResourceIdentifier();
    if (value == nullptr) {
        value = name.get_iPAddress();
    }
    return value != nullptr ? std::string(value->text()) : std::string();
}

std::string lower(std::string text) {
    for (char& c : text) {
        // The detour through unsigned char is needed because std::tolower is undefined for
        // negative values, which a plain char above 127 can have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Dropping the line end lets a file holding "1234" and a newline compare equal to "1234". A file
// that cannot be opened gives an empty string, as for USB interface folders, which have no
// idVendor.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return lower(line);
}

// Whether a USB device with the vendor and product of "VID_1234&PID_ABCD" is attached.
bool isAttached(std::string_view device) {
    // Both sides are lowered because sysfs writes hexadecimal in small letters.
    // "VID_1234&PID_ABCD" becomes "vid_1234&pid_abcd": the marks are found at 0 and 9, and the
    // four characters from 4 and from 13 give "1234" and "abcd".
    const std::string text = lower(std::string(device));
    const size_t vendorAt = text.find("vid_");
    const size_t productAt = text.find("pid_");
    if (vendorAt == std::string::npos || productAt == std::string::npos) {
        return false;
    }
    const std::string vendor = text.substr(vendorAt + 4, 4);
    const std::string product = text.substr(productAt + 4, 4);
    std::error_code error;
    const auto devices = platform::machinePath("/sys/bus/usb/devices");
    // With the error code argument, a folder that cannot be opened yields an empty range instead
    // of an exception, so the device counts as not attached.
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        if (firstLine(entry.path() / "idVendor") == vendor &&
            firstLine(entry.path() / "idProduct") == product) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Only loading is tested here. Bytes that are no certificate are noticed later, when a verifying
// method decodes them.
void CryptokiUtil::setKISA3280RootCACertificateFilePath(const char* path) {
    try {
        FileUtil::load(path, &distributionRoot_);
    } catch (const PKIException&) {
        logger().fail<PKIException>(pkitoolkit::kDistributionRootInvalid,
                                    "최상위 인증기간 인증서를 읽을 수 없습니다."_ko);
    }
}

// Compares the configured root with the given signer as exact text, so a name written in another
// form does not match. The list's signature is not part of this check.
void CryptokiUtil::verifyKISA3280RootCACertificate(const ByteArray& issuerName,
                                                   const ByteArray& serialNumber) const {
    if (distributionRoot_.isEmpty()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionRootInvalid,
                                            "최상위인증기관 인증서가 설정되지 않았습니다."_ko);
    }
    X509Certificate root;
    try {
        root.decode(distributionRoot_);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionRootInvalid,
                                            "최상위인증기관 인증서 파일을 읽을 수 없습니다."_ko);
    }
    if (std::string_view(root.getIssuerName()) != issuerName.text() ||
        std::string_view(root.getSerialNumber()) != serialNumber.text()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionRootInvalid,
                                            "잘못된 최상위인증기관 인증서입니다."_ko);
    }
}

void CryptokiUtil::getSignerNSerialNumber(const ByteArray& der, ByteArray* issuerName,
                                          ByteArray* serialNumber) const {
    ByteArray issuer;
    ByteArray serial;
    try {
        const auto list = pkitoolkit::decodeDer<QMPKI::TokenDistributionURLSigVal_PDU>(kLog, der);
        if (list.get_toBeSigned().empty()) {
            // Caught by the handler below, so an empty list is reported with the same exception as
            // one that cannot be decoded.
            throw PKIException(pkitoolkit::kDistributionListUnreadable, "empty");
        }
        const QMPKI::IssuerAndSerialNumber& signer = list.get_signerAndSerialNumber();
        PKIName::parseName(&signer.get_issuer(), &issuer);
        Util::HugeIntToByteArray(&signer.get_serialNumber(), &serial);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kDistributionListUnreadable,
            "구동 프로그램 위치 정보에서 서명 생성자 정보를 읽을 수 없습니다."_ko);
    }
    // The results were gathered in locals and are handed over only now, so a failure leaves the
    // caller's arrays untouched.
    if (issuerName != nullptr) {
        *issuerName = issuer;
    }
    if (serialNumber != nullptr) {
        *serialNumber = serial;
    }
}

void CryptokiUtil::verifySignatureDistributionInfo(const ByteArray& der) const {
    if (distributionRoot_.isEmpty()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionRootInvalid,
                                            "최상위인증기관 인증서가 설정되지 않았습니다."_ko);
    }
    QMPKI::TokenDistributionURLSigVal list;
    try {
        list = pkitoolkit::decodeDer<QMPKI::TokenDistributionURLSigVal_PDU>(kLog, der);
    } catch (const PKIException& failure) {
        logger().fail<PKIException>(pkitoolkit::kDistributionListUnreadable, "%s",
                                    std::string(failure.what()));
    }
    // The signature covers the bytes as the signer encoded them. They are therefore cut from the
    // input, as its first element, and not encoded again from the decoded list, which could give
    // different bytes.
    const std::vector<platform::ByteView> parts = pkitoolkit::elementsOf(der.view());
    if (parts.empty()) {
        logger().fail<QMPKI::NullPointerException>(
            pkitoolkit::kDistributionListUnreadable,
            "ClientHSMCert_SignatureValue_PDU decoder 객체가 NULL입니다."_ko);
    }
    const char* engineName = pkitoolkit::pkcs11::listSignatureEngine(
        list.get_signatureAlgorithm().get_algorithm().getDotValNotation());
    if (engineName == nullptr) {
        logger().fail<QMPKI::InvalidParameterException>(
            pkitoolkit::kDistributionListNotVerified,
            "서명 생성에 잘못된 파라미터가 사용되었습니다."_ko);
    }
    RSAPublicKey key;
    try {
        X509Certificate root;
        root.decode(distributionRoot_);
        root.getSubjectPublicKey(&key);
    } catch (const PKIException&) {
        // A PKIException already carries its own code and passes unchanged; other standard
        // exceptions are turned into the root's failure below.
        throw;
    } catch (const std::exception&) {
        logger().fail<PKIException>(pkitoolkit::kDistributionRootInvalid,
                                    "최상위 인증기간 인증서를 읽을 수 없습니다."_ko);
    }
    // The key is the configured root's. The signer that the list names is not consulted here;
    // comparing it is the task of verifyKISA3280RootCACertificate.
    const bool valid = pkitoolkit::pkcs11::isListSignedBy(
        key, engineName, ByteArray(parts[0]),
        ByteArray(pkitoolkit::signatureBytes(list.get_signature())));
    if (!valid) {
        logger().fail<PKIException>(pkitoolkit::kDistributionListNotVerified,
                                    "서명 검증에 실패하였습니다."_ko);
    }
}

// The root must be set first, since the saved file is read back and verified against it.
void CryptokiUtil::downloadTokenDistributionFile(const char* url, const char* localPath) const {
    HttpPki http;
    if (!http.downloadFile(url, localPath)) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kDistributionListNotDownloaded,
            "구동 프로그램 위치 정보 파일 다운로드에 실패하였습니다."_ko);
    }
    ByteArray der;
    try {
        FileUtil::load(localPath, &der);
    } catch (const QMPKI::FileNotFoundException&) {
        // The two handlers share a code and differ only in their text: a missing file or an
        // unreadable one.
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionListUnreadable,
                                            "구동프로그램 위치정보 파일이 존재하지 않습니다."_ko);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDistributionListUnreadable,
                                            "구동프로그램 위치정보 파일을 읽을 수 없습니다."_ko);
    }
    // A PKIException from the check is reported under the one code for a failed verification. A
    // list that cannot be decoded, for example, arrives here as kDistributionListUnreadable and
    // leaves as kDistributionListNotVerified.
    try {
        verifySignatureDistributionInfo(der);
    } catch (const PKIException&) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kDistributionListNotVerified,
            "구동프로그램 위치정보 파일 서명 검증에 실패하였습니다."_ko);
    }
}

int CryptokiUtil::readTokenListFromTokenDistributionFile(const char* path) {
    ByteArray der;
    try {
        FileUtil::load(path, &der);
    } catch (const PKIException& failure) {
        logger().error("::readTokenListFromTokenDistributionFile " + std::string(failure.what()));
        // The bare throw keeps the class and code of the original exception.
        throw;
    }
    return readTokenListFromTokenDistributionData(der);
}

int CryptokiUtil::readTokenListFromTokenDistributionData(const ByteArray& der) {
    QMPKI::TokenDistributionURLSigVal list;
    try {
        list = pkitoolkit::decodeDer<QMPKI::TokenDistributionURLSigVal_PDU>(kLog, der);
    } catch (const PKIException& failure) {
        logger().fail<PKIException>(pkitoolkit::kDistributionListUnreadable,
                                    "보안토큰 위치 정보 파일을 읽을 수 없습니다.(%s)"_ko,
                                    std::string(failure.what()));
    }
    // Only a list without tokens is refused. A token without drivers passes and adds nothing, so
    // the result can be 0.
    if (list.get_toBeSigned().empty()) {
        logger().fail<PKIException>(pkitoolkit::kDistributionListUnreadable,
                                    "보안토큰 위치 정보 파일을 읽을 수 없습니다."_ko);
    }
    int appended = 0;
    for (const QMPKI::TokenDistributionURL& token : list.get_toBeSigned()) {
        // Each driver gets its own entry, with the token's identifier repeated. Two tokens with
        // three drivers and one driver append four entries.
        for (const QMPKI::DriverInfo& driver : token.get_driverInfo()) {
            auto entry = std::make_unique<TokenDistributionInfo>();
            // Passes a pointer and a length. The URL and contact texts are temporaries that end
            // with the call, so a setter must not keep the pointer. A missing info arrives as a
            // null pointer with length 0.
            const auto set = [&](auto setter, std::string_view text) {
                ((*entry).*setter)(text.data(), static_cast<int>(text.size()));
            };
            set(&TokenDistributionInfo::setVendorProductID, token.get_tokenID().text());
            set(&TokenDistributionInfo::setSupportedOS, driver.get_supportedOSVersion().text());
            set(&TokenDistributionInfo::setVersionString, driver.get_version().text());
            set(&TokenDistributionInfo::setSetupURL, textOf(driver.get_name()));
            // The number is reduced to a flag: 1 gives true, any other value false.
            entry->setType(driver.get_type() == 1);
            set(&TokenDistributionInfo::setContactVendor, textOf(driver.get_cp()));
            set(&TokenDistributionInfo::setModelName,
                driver.get_info() != nullptr ? driver.get_info()->text() : std::string_view());
            distribution_.push_back(std::move(entry));
            ++appended;
        }
    }
    // Counts this call's entries, not the whole list; reading the same data twice doubles the
    // list.
    return appended;
}

// The filter is destructive: a device plugged in later is found only after the list is read again.
// Indexes close up, so if two of five entries remain they are 0 and 1, and pointers to removed
// entries become invalid.
int CryptokiUtil::getRegisteredUSBDeviceCount() {
    std::erase_if(distribution_, [](const auto& entry) {
        const char* systems = entry->getSupportedOS();
        const char* device = entry->getVendorProductID();
        // The null tests must come first, as a string_view cannot be built from null. The device
        // test comes last because it walks the USB folder, which is spared for entries of other
        // systems.
        return systems == nullptr || device == nullptr ||
               std::string_view(systems).find(kSystemName) == std::string_view::npos ||
               !isAttached(device);
    });
    return static_cast<int>(distribution_.size());
}

CryptokiUtil::TokenDistributionInfo* CryptokiUtil::getTokenDistributionInfo(int index) {
    if (index < 0 || static_cast<size_t>(index) >= distribution_.size()) {
        return nullptr;
    }
    // The list keeps ownership. The pointer survives further appending, because the vector holds
    // entries by pointer, but not the entry's removal.
    return distribution_[static_cast<size_t>(index)].get();
}
