// The signed program lists that vouch for a driver's files.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkitoolkit/src/asn1/modules/token_lists.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/pkcs/pkcs11/list_signature.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/ca_bundles.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

using QMPKI::DeviceErrorException;
using QMPKI::InvalidParameterException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

constexpr size_t kMaxTokenNameLength = 20;
constexpr size_t kSha1Length = 20;

// Accepts both kinds of slash, so "C:\drv\a.dll" gives "a.dll", and a path without a slash comes
// back whole. The result is a view into `path` and must not outlive it.
std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    // The bound includes `text.size()`, so a trailing separator yields a last empty piece: "a,"
    // gives "a" and "". Empty text gives one empty piece. Blanks are not trimmed.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The roots of the built-in bundle of production and test authorities, for one check only.
std::vector<std::unique_ptr<X509Certificate>> bundledRoots() {
    std::vector<std::unique_ptr<X509Certificate>> roots;
    ByteArray bundle;
    const char* text = CAPubsArchive::getRealAndTestCapubs();
    // An unreadable bundle gives no roots, and the signature check then fails because nothing can
    // match.
    if (text == nullptr || *text == '\0' || !ByteArray::Base64Decode(text, &bundle)) {
        return roots;
    }
    for (const platform::ByteView der : pkitoolkit::elementsOf(bundle.view())) {
        auto certificate = std::make_unique<X509Certificate>();
        try {
            certificate->decode(ByteArray(der));
        } catch (const PKIException&) {
            // One certificate that cannot be decoded is skipped, so the others in the bundle stay
            // usable.
            continue;
        }
        // Intermediate authorities in the bundle are left out; a list has to be signed directly by
        // a root's key.
        if (certificate->isSelfSignedCA()) {
            roots.push_back(std::move(certificate));
        }
    }
    return roots;
}

bool isSignedBy(const X509Certificate& root, const char* engineName, const ByteArray& signedBytes,
                const ByteArray& signature) {
    // A root whose key cannot be taken out as an RSA key counts as not matching, which lets the
    // caller go on to the next root.
    try {
        RSAPublicKey key;
        root.getSubjectPublicKey(&key);
        return pkitoolkit::pkcs11::isListSignedBy(key, engineName, signedBytes, signature);
    } catch (const PKIException&) {
        return false;
    }
}

}  // namespace

namespace pkitoolkit::pkcs11 {

const char* listSignatureEngine(const std::string& oid) {
    // This table is the whole set of accepted algorithms. An identifier outside it, such as
    // 1.2.840.113549.1.1.4 (MD5 with RSA), gives null, and the caller must test for that before
    // using the engine. The names are literals, so the pointer stays valid.
    static constexpr std::pair<std::string_view, const char*> kEngines[] = {
        {"1.2.840.113549.1.1.10", "RSA/SHA1/PSS"},
        {"1.2.840.113549.1.1.5", "RSA/SHA1/PKCS15"},
        {"1.2.840.113549.1.1.11", "RSA/SHA256/PKCS15"},
        {"1.2.840.113549.1.1.12", "RSA/SHA384/PKCS15"},
        {"1.2.840.113549.1.1.13", "RSA/SHA512/PKCS15"},
    };
    for (const auto& [identifier, engine] : kEngines) {
        if (identifier == oid) {
            return engine;
        }
    }
    return nullptr;
}

bool isListSignedBy(RSAPublicKey& key, const char* engine, const ByteArray& signedBytes,
                    const ByteArray& signature) {
    try {
        // `getInstance` returns a raw pointer, and the smart pointer frees it even when a later
        // step throws. `key` has to live until `verify` returns, because the verifier is given its
        // address.
        const std::unique_ptr<Signature> verifier(Signature::getInstance(engine));
        verifier->initVerify(&key);
        verifier->update(signedBytes);
        return verifier->verify(&signature);
    } catch (const PKIException&) {
        return false;
    }
}

}  // namespace pkitoolkit::pkcs11

// Finds the path, as the driver list writes it, of the file that a signed list names. Sections
// match by prefix, and a null `tokenName` becomes empty and so matches each one. It returns the
// first match or throws.
std::string CryptokiUtil::driverFullPath_(const char* tokenName, std::string_view fileName) const {
    const std::string_view token = tokenName != nullptr ? tokenName : "";
    // A name such as "VID_1234&PID_ABCD" has 17 characters and fits the limit of 20.
    if (token.size() > kMaxTokenNameLength) {
        logger().fail<DeviceErrorException>(pkitoolkit::kInvalidArgument,
                                            "입력된 보안토큰의 VID&PID가 잘못되었습니다."_ko);
    }
    for (const auto& entry : drivers_) {
        const char* section = entry->getDriverSectionName();
        if (section == nullptr || !std::string_view(section).starts_with(token)) {
            continue;
        }
        std::vector<std::string> candidates;
        // The library is tried before the further programs, so it wins when both match.
        if (entry->getDriverName() != nullptr) {
            candidates.emplace_back(entry->getDriverName());
        }
        if (entry->getpDriverPrograms() != nullptr) {
            for (std::string& program : split(entry->getpDriverPrograms(), ',')) {
                candidates.push_back(std::move(program));
            }
        }
        for (const std::string& candidate : candidates) {
            // The listed name only has to begin the candidate's file name: "libx.so" finds
            // "/usr/lib/libx.so.1". An empty name would begin any file name, so it is excluded.
            if (!fileName.empty() && fileNameOf(candidate).starts_with(fileName)) {
                return candidate;
            }
        }
    }
    logger().fail<DeviceErrorException>(pkitoolkit::kDriverMissing,
                                        "해당되는 구동프로그램 위치를 얻을 수 없습니다."_ko);
}

void CryptokiUtil::verifyHashValue_(const std::string& path, const ByteArray& expected) const {
    ByteArray content;
    // The file checked is the file that loadTokenDriver() would load for that name.
    FileUtil::load(platform::pathText(platform::libraryFile(path)).c_str(), &content);
    // A digest that cannot be computed is left empty and so ends in the same refusal as a wrong
    // one. An expected value that is not 20 bytes long is refused too. A failure to load the file
    // happens outside this `try` and reaches the caller as it is.
    ByteArray digest;
    try {
        SHA1().digest(content, &digest);
    } catch (const PKIException&) {
        digest.clear();
    }
    if (digest.isEmpty() || expected.length() != kSha1Length || !(digest == expected)) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDriverFileChanged,
                                            "구동프로그램을 검증하는 데에 실패하였습니다."_ko);
    }
}

// Accepts a program list in three stages: each file it names must have the listed hash, the
// library of the chosen driver must be among those files, and the list itself must carry a root's
// signature. It returns only when all three hold and throws otherwise. `drivers_` must have been
// filled before, since names are resolved through it.
void CryptokiUtil::verifySignatureTokenValue(const char* tokenName, const char* listPath) {
    if (listPath == nullptr) {
        logger().fail<DeviceErrorException>(pkitoolkit::kProgramListUnreadable,
                                            "구동프로그램 검증정보 파일을 찾을 수 없습니다."_ko);
    }
    if (!FileUtil::isExist(listPath)) {
        logger().fail<DeviceErrorException>(pkitoolkit::kProgramListUnreadable,
                                            "구동프로그램 검증정보 파일(%s)을 찾을 수 없습니다."_ko,
                                            listPath);
    }
    ByteArray der;
    QMPKI::SignatureTokenSigVal list;
    // A failure to read or decode leaves an empty list, so it meets the same refusal as a list
    // that names no files. The hash loop would have nothing to check in either case.
    try {
        FileUtil::load(listPath, &der);
        list = pkitoolkit::decodeDer<QMPKI::SignatureTokenSigVal_PDU>(kLog, der);
    } catch (const std::exception&) {
        list = {};
    }
    const std::vector<platform::ByteView> parts = pkitoolkit::elementsOf(der.view());
    if (list.get_toBeSigned().empty() || parts.empty()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kProgramListUnreadable,
                                            "구동프로그램 검증정보 파일을 읽을 수 없습니다."_ko);
    }
    if (drivers_.empty()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kProgramListNotVerified,
                                            "구동프로그램 환경파일에서 읽은 정보가 없습니다."_ko);
    }
    std::vector<std::string> hashed;
    for (const QMPKI::SignatureToken& token : list.get_toBeSigned()) {
        const platform::ByteView name = token.get_driverName().bytes();
        const std::string path = driverFullPath_(
            tokenName, std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
        verifyHashValue_(path, ByteArray(token.get_hashValue().bytes()));
        // Kept exactly as the driver list writes it, because the library is looked up below by
        // comparing text.
        hashed.push_back(path);
    }
    // The library that is loaded must be among the files that were checked.
    const TokenCnfInfo* named = nullptr;
    const std::string_view token = tokenName != nullptr ? tokenName : "";
    for (const auto& entry : drivers_) {
        const std::string_view section = entry->getDriverSectionName();
        // An exact section name beats an earlier prefix match. For the token "VID_1&PID_2", the
        // sections "VID_1&PID_2X" and "VID_1&PID_2" in that order give the second. Without an
        // exact match, the first section with that prefix stays chosen.
        if (section == token) {
            named = entry.get();
            break;
        }
        if (named == nullptr && section.starts_with(token)) {
            named = entry.get();
        }
    }
    if (named == nullptr || named->getDriverName() == nullptr ||
        std::ranges::find(hashed, std::string(named->getDriverName())) == hashed.end()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDriverFileChanged,
                                            "구동프로그램을 검증하는 데에 실패하였습니다."_ko);
    }
    // The signature covers the first element as it is encoded in the file. Those bytes are passed
    // on unchanged, since encoding the decoded list again could give different ones.
    verifyToBeSignedSignatureToken_(ByteArray(parts[0]), list);
}

void CryptokiUtil::verifyToBeSignedSignatureToken_(const ByteArray& signedBytes,
                                                   const QMPKI::SignatureTokenSigVal& list) const {
    // The algorithm is read from the list itself, so it is limited to the table in
    // `listSignatureEngine`.
    const char* engine = pkitoolkit::pkcs11::listSignatureEngine(
        list.get_signatureAlgorithm().get_algorithm().getDotValNotation());
    if (engine == nullptr) {
        logger().fail<InvalidParameterException>(
            pkitoolkit::kProgramListNotVerified,
            "서명 생성에 잘못된 파라미터가 사용되었습니다."_ko);
    }
    const ByteArray signature(list.get_signature().bytes());
    bool verified = false;
    // Exactly one source of roots is used. Once a root has been given, the bundled ones are not
    // tried, even if no root in the CA list matches.
    if (!rootWasGiven_) {
        // The built-in roots serve this check alone; the CA list stays the caller's.
        logger().info("최상위인증기관 인증서가 설정되지 않았습니다."_ko);
        for (const auto& root : bundledRoots()) {
            if (isSignedBy(*root, engine, signedBytes, signature)) {
                verified = true;
                break;
            }
        }
    } else {
        // The search stops at the first root that verifies. A null entry is passed over, and an
        // empty CA list leaves `verified` false.
        for (int i = 0; !verified && i < CAList::getRootCACount(); ++i) {
            const X509Certificate* root = CAList::getRootCACertificate(i);
            verified = root != nullptr && isSignedBy(*root, engine, signedBytes, signature);
        }
    }
    if (!verified) {
        logger().fail<PKIException>(pkitoolkit::kProgramListNotVerified,
                                    "서명 검증에 실패하였습니다."_ko);
    }
}

// Turns a failed check into false and a log line, so that one bad driver does not end the listing
// of the others. The section name serves as the token name, so a section of more than 20
// characters ends up unverified.
bool CryptokiUtil::isVerifiedToken_(const TokenCnfInfo& entry) {
    try {
        verifySignatureTokenValue(entry.getDriverSectionName(), entry.getDriverSignature());
        return true;
    } catch (const PKIException& failure) {
        logger().error(platform::printfFormat("::isVerifiedToken_ %d %s", failure.getErrorCode(),
                                              std::string(failure.what())));
        return false;
    }
}

// Drops the drivers that cannot be loaded and records for the rest whether their signed list
// holds. Drivers that fail verification stay in the list and in the count, so callers have to look
// at `isVerified()`.
int CryptokiUtil::getUsableTokenList() {
    // Runs from the end so that erasing moves only entries already handled. With three entries,
    // erasing index 1 moves the old index 2 down to 1, and the loop goes on with 0.
    for (size_t i = drivers_.size(); i-- > 0;) {
        TokenCnfInfo& entry = *drivers_[i];
        const char* library = entry.getDriverName();
        if (library == nullptr) {
            drivers_.erase(drivers_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        try {
            loadTokenDriver(library, static_cast<unsigned int>(std::strlen(library)), true);
        } catch (const DeviceErrorException&) {
            drivers_.erase(drivers_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        entry.setVerificationState(isVerifiedToken_(entry));
    }
    return static_cast<int>(drivers_.size());
}

// Switches the program list check from the bundled roots to those in `CAList`. The flag is set
// whatever `der` holds, and that check does not read the stored bytes.
void CryptokiUtil::setKISA3280RootCACertificate(const ByteArray& der) {
    distributionRoot_ = der;
    rootWasGiven_ = true;
}
