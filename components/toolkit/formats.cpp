#include "components/toolkit/formats.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

#include "components/shared/failure.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/status.h"
#include "components/toolkit/time_stamp.h"
#include "pkitoolkit/src/crypto/block_ciphers.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/key.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/log/log_wrapper.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_reg.h"
#include "pkitoolkit/src/service/messages/login_data.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/lib_ldap.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/crl.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace components::toolkit {
namespace {

using QMPKI::CMSSignedData;
using QMPKI::PKIException;

constexpr size_t kFileChunk = size_t{1} << 20;

Bytes bytesOf(const ByteArray& array) {
    return platform::toBytes(array.view());
}

/// The installed list of CAs, read once; without it no certificate is valid and no path is found.
void loadCaList() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        try {
            PKIToolKitMain::CAChainInitialize(nullptr, nullptr);
            // The page names the policies that it accepts, and the session checks them.
            PKIToolKitMain::setAllowAnyPolcies(true);
        } catch (const std::exception&) {
            // Every validation then reports its certificate as untrusted.
        }
    });
}

/// Runs a step of the PKI toolkit, and turns its exception into the toolkit's failure.
template <typename Work>
auto translated(Status status, const Work& work) {
    try {
        return work();
    } catch (const Failure&) {
        throw;
    } catch (const PKIException& error) {
        fail(status, error.what());
    }
}

// The toolkit's shared failures in the place of its own.
template <typename Work>
auto translated(SharedStatus status, const Work& work) {
    try {
        return work();
    } catch (const PKIException& error) {
        throw Failure(status, error.what());
    }
}

const char* hashName(int algorithm) {
    switch (algorithm) {
        case kHashMd5:
            return "MD5";
        case kHashSha1:
            return "SHA1";
        case kHashHas160:
            return "HAS160";
        case kHashSha256:
            return "SHA256";
        case kHashSha384:
            return "SHA384";
        case kHashSha512:
            return "SHA512";
        default:
            fail(kUnsupportedAlgorithm);
    }
}

std::unique_ptr<MessageDigest> digestOf(int algorithm) {
    return std::unique_ptr<MessageDigest>(MessageDigest::getInstance(hashName(algorithm)));
}

std::string transformation(CipherChoice cipher) {
    const char* algorithm = cipher.algorithm == kCipherSeed        ? "SEED"
                            : cipher.algorithm == kCipherTripleDes ? "3DES"
                                                                   : nullptr;
    const char* mode = cipher.mode == kModeEcb   ? "ECB"
                       : cipher.mode == kModeCbc ? "CBC"
                       : cipher.mode == kModeCfb ? "CFB"
                       : cipher.mode == kModeOfb ? "OFB"
                                                 : nullptr;
    if (!algorithm || !mode) {
        fail(kUnsupportedAlgorithm);
    }
    return std::string(algorithm) + "/" + mode + "/PKCS5Padding";
}

AlgorithmType envelopeAlgorithm(CipherChoice cipher) {
    // CMS names its content ciphers with the mode: these two are CBC.
    if (cipher.mode != kModeCbc ||
        (cipher.algorithm != kCipherSeed && cipher.algorithm != kCipherTripleDes)) {
        fail(kUnsupportedAlgorithm);
    }
    return cipher.algorithm == kCipherSeed ? kAlgSeedCbc : kAlgTripleDesCbc;
}

std::string textOf(const ByteArray& array) {
    return std::string(array.text());
}

/// The signer's token; nothing when it carries none, or one that cannot be read, whose own
/// signature fails or cannot be checked, that stamps another signature value, or of an authority
/// that is not trusted.
std::optional<TimeStamp> timeStampOf(CMSSignedData& message, int signer) {
    ByteArray token;
    try {
        message.getTimeStampToken(&token, 0, signer);
    } catch (const PKIException&) {
        return std::nullopt;
    }
    ByteArray signature;
    message.getSignerInfoSignature(&signature, signer);
    // What the page learns of the stamp is only worth as much as its authority. Anyone may add a
    // token to a signature, or copy a genuine one from another message, so a token that does not
    // prove this signature leaves it unstamped, not wrong.
    TSA reader;
    bool stampsThisSignature = false;
    try {
        reader.decodeTimeStampToken(token);
        ByteArray info;
        stampsThisSignature = reader.verifyToken(token, &info, signature);
    } catch (const PKIException&) {
        return std::nullopt;
    }
    if (!stampsThisSignature || !isTrustedCarriedStamp(token.view())) {
        return std::nullopt;
    }
    TimeStamp stamp;
    ByteArray value;
    reader.getResponseTSAName(&value);
    stamp.serverDn = textOf(value);
    value.assign(std::string_view());
    reader.getGenTime(&value);
    stamp.genTime = textOf(value);
    value.assign(std::string_view());
    reader.getTSTInfoSerialNumber(&value);
    stamp.serialNumber = textOf(value);
    return stamp;
}

/// The content type that the signer signed: that of its contentType attribute, or id-data where it
/// signed none (RFC 5652, 5.3); empty where the attribute holds no object identifier.
std::string signedContentType(const CMSSignedData& message, int signer) {
    constexpr const char* kData = "1.2.840.113549.1.7.1";
    ByteArray value;
    try {
        if (message.getSignedAttributeCount(signer) == 0) {
            return kData;
        }
        message.getSignedAttribute(&value, ByteArray("1.2.840.113549.1.9.3"), 0, signer);
    } catch (const PKIException&) {
        return kData;
    }
    const ByteView der = value.view();
    if (der.size() < 2 || der[0] != 0x06 || der[1] != der.size() - 2) {
        return {};
    }
    return OssEncOID(der.size() - 2, der.data() + 2).getDotValNotation();
}

/// Whether the PKI toolkit checks the signer's signature: RSASSA-PKCS1-v1_5 with SHA-1 or SHA-2 of
/// 256 bits or more (RFC 3370, RFC 5754). ECDSA, RSASSA-PSS and SHA-224 are not offered.
bool isOfferedSignature(CMSSignedData& message, int signer) {
    constexpr std::string_view kDigests[] = {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.1",
                                             "2.16.840.1.101.3.4.2.2", "2.16.840.1.101.3.4.2.3"};
    constexpr std::string_view kSignatures[] = {"1.2.840.113549.1.1.1", "1.2.840.113549.1.1.5",
                                                "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
                                                "1.2.840.113549.1.1.13"};
    // Each text is the toolkit's until the next one is asked for.
    const char* digest = message.getDigestAlgorithmOID(signer);
    if (digest == nullptr ||
        std::ranges::find(kDigests, std::string_view(digest)) == std::end(kDigests)) {
        return false;
    }
    const char* signature = message.getSignatureAlgorithm(signer);
    return signature != nullptr &&
           std::ranges::find(kSignatures, std::string_view(signature)) != std::end(kSignatures);
}

/// Whether a message of no signer that the toolkit can check is refused, or passes unchecked.
enum class Unchecked { Refused, Passed };

/// Checks and reads every signer whose algorithms the toolkit offers; the others are left out.
/// With `Unchecked::Refused`, a message without such a signer fails as not offered.
std::vector<FoundSigner> verifiedSigners(CMSSignedData& message, const ByteArray& content,
                                         Unchecked unchecked = Unchecked::Refused) {
    const int count = message.getSignerInfoCount();
    require(count > 0, kNoSigner);
    std::vector<FoundSigner> signers;
    for (int index = 0; index < count; ++index) {
        if (!isOfferedSignature(message, index)) {
            continue;
        }
        ByteArray certificate;
        message.getSignerCertificate(&certificate, index);
        require(!certificate.isEmpty(), kNoSignerCertificate);
        require(message.verify(content, ByteArray(), index), kWrongSignature);
        // RFC 5652, 5.6: the signature also holds the type of the content, which nothing else
        // binds to it.
        const char* type = message.getContentType();
        require(type != nullptr && signedContentType(message, index) == type, kWrongSignature);
        FoundSigner signer;
        signer.certificate = bytesOf(certificate);
        const char* dn = message.getSignerDN(index);
        signer.subjectDn = dn ? dn : "";
        try {
            const char* time = message.getSigningTime(index);
            signer.signingTime = time ? time : "";
        } catch (const PKIException&) {
            // A signer need not say when.
        }
        signer.timeStamp = timeStampOf(message, index);
        signers.push_back(std::move(signer));
    }
    require(!signers.empty() || unchecked == Unchecked::Passed, kUnsupportedAlgorithm,
            "signature algorithm");
    return signers;
}

/// Before a signer joins them: every earlier signature that the toolkit can check must hold over
/// what is signed anew. A signer of another algorithm neither blocks nor vouches for the content.
void requireEarlierSigners(CMSSignedData& message, const ByteArray& content) {
    verifiedSigners(message, content, Unchecked::Passed);
}

/// Decodes a SignedData whose content is `size` bytes of the file from `offset`.
void decodeOverFile(CMSSignedData& message, ByteView der, const std::string& path, uint64_t offset,
                    uint64_t size) {
    translated(kMalformedMessage,
               [&] { message.decode(ByteArray(der), path.c_str(), offset, size); });
}

/// A message to the one recipient, whose content the cipher is to seal.
void addressEnvelope(CMSEnvelopedData& message, AlgorithmType algorithm,
                     ByteView recipientCertificate) {
    message.setMakeContentInfoType(true);
    message.setContentEncryptionAlgorithm(algorithm);
    translated(kBadRecipient, [&] { message.addRecipientByCert(ByteArray(recipientCertificate)); });
}

/// Adds the one signer whose key is held elsewhere, and signs.
/// With `around`, the message is written there, around its content, and nothing is returned.
Bytes signWith(CMSSignedData& message, const Signer& signer, const SigningSettings& settings,
               MessageAround* around = nullptr) {
    message.setSignatureAlgorithm(kAlgSha256WithRsa);
    message.setSignerCertNKey(ByteArray(ByteView(signer.certificate)), ByteArray(), nullptr,
                              kSameCertAdded);
    if (settings.signingTime) {
        message.setSigningTime(nullptr);
    }
    if (settings.includeCertificatePath || settings.includeCrl) {
        loadCaList();
        QMPKI::X509Certificate certificate;
        translated(kBadCertificate,
                   [&] { certificate.decode(ByteArray(ByteView(signer.certificate))); });
        if (settings.includeCertificatePath) {
            // A CA that an earlier signer's path holds already is carried once.
            message.addAllCACertificate(&certificate, kSameCertSkipped);
        }
        if (settings.includeCrl) {
            // Only a genuine, current list that clears the signer goes in.
            certificate.validateChain();
            certificate.validateCRL();
            X509CRL list;
            ByteArray der;
            certificate.fetchCRL(&list, &der, false);
            message.setCRL(der);
        }
    }
    ByteArray toBeSigned;
    message.getTobeSigned(true, &toBeSigned);
    const Bytes signature = signer.sign(toBeSigned.view());
    if (!settings.timeStampUrl.empty()) {
        // An unsigned attribute: the signature is made before it.
        message.addTimeStampToken(ByteArray(ByteView(stampOf(settings.timeStampUrl, signature))));
    }
    message.setSignature(ByteArray(ByteView(signature)));
    if (around != nullptr) {
        ByteArray head;
        ByteArray tail;
        message.signAround(&head, &tail);
        *around = {bytesOf(head), bytesOf(tail)};
        return {};
    }
    ByteArray out;
    message.sign(&out);
    return bytesOf(out);
}

}  // namespace

Bytes signContent(ByteView content, const Signer& signer, const SigningSettings& settings,
                  const Bytes* earlier) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        const ByteArray given(content);
        if (earlier) {
            translated(kMalformedMessage, [&] { message.decode(ByteArray(ByteView(*earlier))); });
            ByteArray carried;
            message.getContent(&carried);
            requireEarlierSigners(message, carried.isEmpty() ? given : carried);
        } else {
            message.setContent(given, nullptr, settings.includeContent);
        }
        return signWith(message, signer, settings);
    });
}

MessageAround signFileContent(const std::string& path, uint64_t size, const Signer& signer,
                              const SigningSettings& settings) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        message.setContentOfFile(path.c_str(), size, nullptr, settings.includeContent);
        MessageAround around;
        signWith(message, signer, settings, &around);
        return around;
    });
}

namespace {

/// The DER head of one element in a file's first bytes.
struct Header {
    uint8_t tag = 0;
    uint64_t start = 0;    // Of the header.
    uint64_t content = 0;  // Of the contents.
    uint64_t end = 0;
};

/// Reads the head of a file's DER, up to the content of a SignedData, without holding the rest.
class HeadReader {
public:
    HeadReader(ByteView bytes, uint64_t fileSize) : bytes_(bytes), fileSize_(fileSize) {}

    std::optional<Header> next(uint8_t tag) {
        Header header{tag, at_, 0, 0};
        if (at_ + 2 > bytes_.size() || bytes_[at_] != tag) {
            return std::nullopt;
        }
        uint64_t length = bytes_[at_ + 1];
        uint64_t position = at_ + 2;
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            if (count == 0 || count > 8 || position + count > bytes_.size()) {
                return std::nullopt;
            }
            length = 0;
            for (size_t index = 0; index < count; ++index) {
                length = length << 8 | bytes_[position++];
            }
        }
        header.content = position;
        header.end = position + length;
        if (length > fileSize_ || header.end > fileSize_) {
            return std::nullopt;
        }
        at_ = position;
        return header;
    }
    /// Passes over the next element, whatever its tag, when it lies wholly in the bytes read.
    std::optional<ByteView> any() {
        return at_ < bytes_.size() ? whole(bytes_[at_]) : std::nullopt;
    }
    /// Passes over a constructed element of indefinite length whose elements are each of definite
    /// length and lie wholly in the bytes read, and gives its tag and the bytes of its elements.
    std::optional<std::pair<uint8_t, ByteView>> indefiniteOfDefinites() {
        const uint64_t start = at_;
        if (at_ + 2 > bytes_.size() || (bytes_[at_] & 0x20) == 0 || bytes_[at_ + 1] != 0x80) {
            return std::nullopt;
        }
        const uint8_t tag = bytes_[at_];
        at_ += 2;
        while (!at(0x00)) {
            if (!any()) {
                at_ = start;
                return std::nullopt;
            }
        }
        const ByteView elements = bytes_.subspan(start + 2, at_ - start - 2);
        if (!endOfContents()) {
            at_ = start;
            return std::nullopt;
        }
        return std::pair(tag, elements);
    }
    uint64_t fileSize() const { return fileSize_; }
    uint64_t position() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    /// Passes over the header of a constructed element of indefinite length with the tag.
    bool openIndefinite(uint8_t tag) { return passPair(tag, 0x80); }
    /// Passes over an end-of-contents (X.690, 8.1.5).
    bool endOfContents() { return passPair(0x00, 0x00); }
    /// Whether the next element has the tag.
    bool at(uint8_t tag) const { return at_ < bytes_.size() && bytes_[at_] == tag; }
    /// Passes over an element that lies wholly in the bytes read.
    std::optional<ByteView> whole(uint8_t tag) {
        const uint64_t start = at_;
        const auto header = next(tag);
        if (!header || header->end > bytes_.size()) {
            return std::nullopt;
        }
        at_ = header->end;
        return bytes_.subspan(start, header->end - start);
    }

private:
    bool passPair(uint8_t first, uint8_t second) {
        if (at_ + 2 > bytes_.size() || bytes_[at_] != first || bytes_[at_ + 1] != second) {
            return false;
        }
        at_ += 2;
        return true;
    }

    ByteView bytes_;
    uint64_t fileSize_;
    uint64_t at_ = 0;
};

void appendHeader(Bytes& to, uint8_t tag, uint64_t size) {
    to.push_back(tag);
    if (size < 0x80) {
        to.push_back(static_cast<uint8_t>(size));
    } else {
        int count = 0;
        for (uint64_t left = size; left > 0; left >>= 8) {
            ++count;
        }
        to.push_back(static_cast<uint8_t>(0x80 | count));
        for (int index = count - 1; index >= 0; --index) {
            to.push_back(static_cast<uint8_t>(size >> (8 * index)));
        }
    }
}

void appendElement(Bytes& to, uint8_t tag, ByteView contents) {
    appendHeader(to, tag, contents.size());
    to.insert(to.end(), contents.begin(), contents.end());
}

void append(Bytes& to, ByteView bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

constexpr size_t kLargestHead = size_t{1} << 16;
/// The SignedData, name and time before a sig document's content.
constexpr size_t kLargestSigHead = size_t{1} << 20;
/// Certificates, revocation lists and signers after the content.
constexpr size_t kLargestTail = size_t{16} << 20;

// The OID elements of the SignedData and EnvelopedData types (RFC 5652).
constexpr uint8_t kSignedDataType[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                       0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr uint8_t kEnvelopedDataType[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                          0xF7, 0x0D, 0x01, 0x07, 0x03};

/// The contents of the primitive definite-length OCTET STRING at `at` of the file, as their offset
/// and size, when it ends by `limit`.
std::optional<std::pair<uint64_t, uint64_t>> segmentAt(int descriptor, uint64_t at,
                                                       uint64_t limit) {
    uint8_t header[10] = {};
    const ssize_t got = pread(descriptor, header, sizeof header, static_cast<off_t>(at));
    if (got < 2 || header[0] != 0x04) {
        return std::nullopt;
    }
    uint64_t length = header[1];
    uint64_t used = 2;
    if ((length & 0x80) != 0) {
        const auto count = static_cast<size_t>(length & 0x7F);
        if (count == 0 || count > 8 || static_cast<size_t>(got) < 2 + count) {
            return std::nullopt;
        }
        length = 0;
        for (size_t index = 0; index < count; ++index) {
            length = length << 8 | header[2 + index];
        }
        used += count;
    }
    if (at + used > limit || length > limit - at - used) {
        return std::nullopt;
    }
    return std::pair{at + used, length};
}

/// A file whose first bytes are read at once, and the rest from a place in them when asked. A file
/// that cannot be opened or read fails as not read.
class FileHead {
public:
    FileHead(const std::string& path, size_t largest)
        : file_(path, std::ios::binary | std::ios::ate) {
        if (!file_) {
            throw Failure(kFileNotRead);
        }
        size_ = static_cast<uint64_t>(file_.tellg());
        bytes_ = read(0, static_cast<size_t>(std::min<uint64_t>(size_, largest)));
    }

    uint64_t size() const { return size_; }
    /// The first bytes, at most the largest asked for.
    ByteView bytes() const { return bytes_; }
    /// The bytes from `offset` to the end.
    Bytes rest(uint64_t offset) { return read(offset, static_cast<size_t>(size_ - offset)); }

private:
    Bytes read(uint64_t offset, size_t size) {
        Bytes bytes(size);
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        if (!file_.read(reinterpret_cast<char*>(bytes.data()),
                        static_cast<std::streamsize>(size))) {
            throw Failure(kFileNotRead);
        }
        return bytes;
    }

    std::ifstream file_;
    uint64_t size_ = 0;
    Bytes bytes_;
};

}  // namespace

void forEachSegment(int descriptor, uint64_t offset, uint64_t size,
                    const std::function<void(uint64_t offset, uint64_t size)>& take) {
    for (uint64_t at = offset; at < offset + size;) {
        const auto segment = segmentAt(descriptor, at, offset + size);
        if (!segment) {
            throw Failure(kFileNotRead);
        }
        take(segment->first, segment->second);
        at = segment->first + segment->second;
    }
}

namespace {

/// Segments shorter than this, but for the last, make the file one to read whole: each costs a
/// read of its own, and streaming writers make segments of a few KiB (openssl 4,096 bytes, others
/// 1,000).
constexpr uint64_t kShortestSegment = 256;

/// Where the end-of-contents of the constructed OCTET STRING whose segments start at `first`
/// lies; nothing where anything else than a primitive OCTET STRING comes before it.
std::optional<uint64_t> segmentsEnd(const std::string& path, uint64_t first, uint64_t fileSize) {
    const platform::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        throw Failure(kFileNotRead);
    }
    for (uint64_t at = first, previous = kShortestSegment; at + 2 <= fileSize;) {
        const auto segment = segmentAt(file.get(), at, fileSize);
        if (!segment) {
            uint8_t pair[2] = {1, 1};
            const bool ends = pread(file.get(), pair, 2, static_cast<off_t>(at)) == 2 &&
                              pair[0] == 0x00 && pair[1] == 0x00;
            return ends ? std::optional(at) : std::nullopt;
        }
        if (previous < kShortestSegment) {
            return std::nullopt;
        }
        previous = segment->second;
        at = segment->first + segment->second;
    }
    return std::nullopt;
}

/// The start of a ContentInfo that fills the file: its type's whole OID element, and the version
/// of the message in it, after which the reader stands.
struct MessageStart {
    ByteView type;
    ByteView version;
};

std::optional<MessageStart> messageStart(HeadReader& reader, ByteView type) {
    const uint64_t fileSize = reader.fileSize();
    const auto info = reader.next(0x30);
    const auto found = reader.whole(0x06);
    const auto explicitZero = reader.next(0xA0);
    const auto message = reader.next(0x30);
    const auto version = reader.whole(0x02);
    if (!info || !found || !explicitZero || !message || !version ||
        platform::asText(*found) != platform::asText(type) || info->end != fileSize ||
        explicitZero->end != fileSize || message->end != fileSize) {
        return std::nullopt;
    }
    return MessageStart{*found, *version};
}

/// A ContentInfo of the type, given as its whole OID element, around a message's fields.
Bytes contentInfo(ByteView type, ByteView fields) {
    Bytes message;
    appendElement(message, 0x30, fields);
    Bytes info(type.begin(), type.end());
    appendElement(info, 0xA0, message);
    Bytes encoded;
    appendElement(encoded, 0x30, info);
    return encoded;
}

}  // namespace

namespace {

/// A DER SignedData file that carries its content as one definite-length OCTET STRING: the message
/// with an empty eContent, and where the content lies. Or, with `segmented`, a BER one that carries
/// it as the segments of an indefinite-length OCTET STRING, which fill those bytes.
struct SignedFileParts {
    Bytes message;
    uint64_t contentOffset = 0;
    uint64_t contentSize = 0;
    bool segmented = false;
};

/// The same message with an empty eContent, which the content's file stands in for.
Bytes messageWithoutContent(const MessageStart& start, ByteView digests, ByteView contentType,
                            ByteView afterContent) {
    Bytes emptyContent;
    appendElement(emptyContent, 0x04, {});
    Bytes encapsulation(contentType.begin(), contentType.end());
    appendElement(encapsulation, 0xA0, emptyContent);
    Bytes body(start.version.begin(), start.version.end());
    append(body, digests);
    appendElement(body, 0x30, encapsulation);
    append(body, afterContent);
    return contentInfo(start.type, body);
}

/// The fields after the segmented content of an indefinite-length message: the certificates,
/// revocation lists and signers of a SignedData, the unprotected attributes of an EnvelopedData,
/// in definite lengths. A field may itself be of indefinite length around elements of definite
/// length, as some streaming writers write the certificates and lists; it is given in its
/// definite form, which no signature covers. Before the fields the ends of contents of the
/// elements around the segments (`around` of them), after them those of the message, its [0] and
/// the ContentInfo, which must end the bytes.
std::optional<Bytes> fieldsAfterSegments(ByteView tail, int around) {
    HeadReader reader(tail, tail.size());
    for (int end = 0; end < around; ++end) {
        if (!reader.endOfContents()) {
            return std::nullopt;
        }
    }
    Bytes fields;
    while (!reader.atEnd() && !reader.at(0x00)) {
        if (const auto field = reader.any()) {
            append(fields, *field);
        } else if (const auto set = reader.indefiniteOfDefinites()) {
            appendElement(fields, set->first, set->second);
        } else {
            return std::nullopt;
        }
    }
    for (int end = 0; end < 3; ++end) {
        if (!reader.endOfContents()) {
            return std::nullopt;
        }
    }
    return reader.atEnd() ? std::optional(std::move(fields)) : std::nullopt;
}

/// A SignedData file of indefinite lengths, as streaming writers make it (`openssl cms -sign
/// -stream`): its content the segments of a constructed OCTET STRING, each of definite length.
std::optional<SignedFileParts> segmentedFileParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    if (!reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto type = reader.whole(0x06);
    if (!type || platform::asText(*type) != platform::asText(kSignedDataType) ||
        !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto version = reader.whole(0x02);
    const auto digests = reader.whole(0x31);
    if (!version || !digests || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto contentType = reader.whole(0x06);
    if (!contentType || !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x24)) {
        return std::nullopt;
    }
    const uint64_t first = reader.position();
    const auto end = segmentsEnd(path, first, file.size());
    if (!end || file.size() - *end > kLargestTail) {
        return std::nullopt;
    }
    // The OCTET STRING, its [0] and the EncapsulatedContentInfo end.
    const auto fields = fieldsAfterSegments(file.rest(*end), 3);
    if (!fields) {
        return std::nullopt;
    }
    return SignedFileParts{
        messageWithoutContent({*type, *version}, *digests, *contentType, *fields), first,
        *end - first, true};
}

std::optional<SignedFileParts> signedFileParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    const auto start = messageStart(reader, kSignedDataType);
    if (!start) {
        return std::nullopt;
    }
    const auto digests = reader.whole(0x31);
    const auto encapsulated = reader.next(0x30);
    const auto contentType = reader.whole(0x06);
    const auto contentZero = reader.next(0xA0);
    const auto content = reader.next(0x04);
    if (!digests || !encapsulated || !contentType || !contentZero || !content ||
        content->end != contentZero->end || contentZero->end != encapsulated->end ||
        file.size() - content->end > kLargestTail) {
        return std::nullopt;
    }
    return SignedFileParts{
        messageWithoutContent(*start, *digests, *contentType, file.rest(content->end)),
        content->content, content->end - content->content};
}

}  // namespace

std::optional<VerifiedFile> verifySignedFile(const std::string& path) {
    auto parts = signedFileParts(path);
    if (!parts) {
        parts = segmentedFileParts(path);
    }
    if (!parts) {
        return std::nullopt;
    }
    CMSSignedData decoded;
    if (parts->segmented) {
        translated(kMalformedMessage, [&] {
            decoded.decodeOverSegments(ByteArray(parts->message), path.c_str(),
                                       parts->contentOffset, parts->contentSize);
        });
    } else {
        decodeOverFile(decoded, parts->message, path, parts->contentOffset, parts->contentSize);
    }
    return translated(kWrongSignature, [&] {
        VerifiedFile verified;
        verified.signers = verifiedSigners(decoded, ByteArray());
        verified.contentOffset = parts->contentOffset;
        verified.contentSize = parts->contentSize;
        verified.segmented = parts->segmented;
        return verified;
    });
}

std::optional<SignedFileAround> addSignerToFile(const std::string& path, const Signer& signer,
                                                const SigningSettings& settings) {
    const auto parts = signedFileParts(path);
    if (!parts || parts->contentSize == 0) {
        return std::nullopt;
    }
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        decodeOverFile(message, parts->message, path, parts->contentOffset, parts->contentSize);
        requireEarlierSigners(message, ByteArray());
        SignedFileAround around;
        signWith(message, signer, settings, &around.message);
        around.contentOffset = parts->contentOffset;
        around.contentSize = parts->contentSize;
        return around;
    });
}

VerifiedMessage verifySigned(ByteView message, ByteView detached) {
    CMSSignedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kWrongSignature, [&] {
        ByteArray content;
        decoded.getContent(&content);
        if (content.isEmpty()) {
            content.assign(detached);
        }
        VerifiedMessage verified;
        verified.signers = verifiedSigners(decoded, content);
        verified.content = bytesOf(content);
        return verified;
    });
}

VerifiedMessage verifySignedWithFile(ByteView message, const std::string& path, uint64_t size) {
    CMSSignedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    ByteArray carried;
    translated(kMalformedMessage, [&] { decoded.getContent(&carried); });
    if (!carried.isEmpty()) {
        return verifySigned(message);
    }
    decodeOverFile(decoded, message, path, 0, size);
    return translated(kWrongSignature, [&] {
        VerifiedMessage verified;
        verified.signers = verifiedSigners(decoded, ByteArray());
        return verified;
    });
}

Bytes envelope(ByteView content, ByteView recipientCertificate, CipherChoice cipher) {
    const AlgorithmType algorithm = envelopeAlgorithm(cipher);
    return translated(kEnvelopingFailed, [&] {
        CMSEnvelopedData message;
        addressEnvelope(message, algorithm, recipientCertificate);
        message.setContent(ByteArray(content), nullptr, true);
        ByteArray out;
        message.envelop(&out);
        return bytesOf(out);
    });
}

EnvelopeAround envelopeAround(uint64_t size, ByteView recipientCertificate, CipherChoice cipher) {
    const AlgorithmType algorithm = envelopeAlgorithm(cipher);
    return translated(kEnvelopingFailed, [&] {
        CMSEnvelopedData message;
        addressEnvelope(message, algorithm, recipientCertificate);
        ByteArray head;
        ByteArray tail;
        message.envelopAround(size, &head, &tail);
        ByteArray key;
        ByteArray iv;
        message.getContentEncryptionKey(&key, &iv);
        return EnvelopeAround{{bytesOf(head), bytesOf(tail)},
                              platform::SecretBytes(key.begin(), key.end()),
                              bytesOf(iv)};
    });
}

struct ChunkCipher::State {
    std::unique_ptr<Cipher> engine;
    pkitoolkit::BlockCipher* blocks = nullptr;
    Status failure;
};

ChunkCipher::ChunkCipher(CipherChoice cipher, ByteView key, ByteView iv, bool encrypt, int failure)
    : state_(std::make_unique<State>()) {
    state_->failure = static_cast<Status>(failure);
    require(cipher.mode == kModeCbc && key.size() == keySize(cipher) && iv.size() == ivSize(cipher),
            kWrongKey);
    translated(state_->failure, [&] {
        state_->engine.reset(Cipher::getInstance(transformation(cipher).c_str()));
        state_->blocks = dynamic_cast<pkitoolkit::BlockCipher*>(state_->engine.get());
        require(state_->blocks != nullptr, kUnsupportedAlgorithm);
        state_->engine->init(encrypt ? ENCRYPT_MODE : DECRYPT_MODE, SecretKey(ByteArray(key)),
                             ByteArray(iv));
    });
}

ChunkCipher::~ChunkCipher() = default;

platform::SecretBytes ChunkCipher::update(ByteView blocks) {
    return translated(state_->failure, [&] {
        ByteArray out;
        state_->blocks->update(blocks, &out);
        return platform::SecretBytes(out.begin(), out.end());
    });
}

platform::SecretBytes ChunkCipher::finish(ByteView last) {
    return translated(state_->failure, [&] {
        ByteArray out;
        state_->engine->doFinal(last.data(), static_cast<int>(last.size()), &out);
        return platform::SecretBytes(out.begin(), out.end());
    });
}

namespace {

/// Finds the recipient's content key, and the cipher and IV that go with it.
OpenedEnvelope recoverKey(CMSEnvelopedData& decoded, ByteView recipientCertificate,
                          const DecryptKey& decrypt) {
    const ByteArray certificate(recipientCertificate);
    ByteArray encryptedKey;
    try {
        decoded.getEncryptedKey(certificate, &encryptedKey);
    } catch (const PKIException& error) {
        // A key transported otherwise than with PKCS #1 v1.5, or a kind of recipient not offered.
        if (error.getErrorCode() == pkitoolkit::kNotSupported) {
            fail(kUnsupportedAlgorithm, error.what());
        }
        throw;
    }
    require(!encryptedKey.isEmpty(), kNotForThisKey);
    // SEED-CBC (RFC 4269) or DES-EDE3-CBC (RFC 3370); an envelope for this key under another
    // cipher, such as AES or ARIA, is not offered, and its key is not decrypted.
    const std::string oid = decoded.getContentEncryptionAlgorithmOID();
    constexpr std::string_view kSeedCbc = "1.2.410.200004.1.4";
    constexpr std::string_view kTripleDesCbc = "1.2.840.113549.3.7";
    require(oid == kSeedCbc || oid == kTripleDesCbc, kUnsupportedAlgorithm, "content cipher");
    const auto contentKey = decrypt(encryptedKey.view());
    require(contentKey.has_value(), kNotForThisKey);
    decoded.setRecipientIdentifierAndConEncKey(certificate, ByteArray(ByteView(*contentKey)));
    OpenedEnvelope opened;
    ByteArray key;
    ByteArray iv;
    decoded.getContentEncryptionKey(&key, &iv);
    opened.key = platform::SecretBytes(key.begin(), key.end());
    opened.iv = bytesOf(iv);
    opened.cipher = {oid == kSeedCbc ? kCipherSeed : kCipherTripleDes, kModeCbc};
    return opened;
}

}  // namespace

OpenedEnvelope openEnvelope(ByteView message, ByteView recipientCertificate,
                            const DecryptKey& decrypt) {
    CMSEnvelopedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kNotForThisKey, [&] {
        OpenedEnvelope opened = recoverKey(decoded, recipientCertificate, decrypt);
        ByteArray content;
        decoded.getContent(&content);
        opened.content = platform::SecretBytes(content.begin(), content.end());
        return opened;
    });
}

namespace {

/// A DER EnvelopedData file with its ciphertext as one definite-length encryptedContent, or with
/// `segmented` a BER one with it as the segments of an indefinite-length one: the message with an
/// empty encryptedContent, and where the ciphertext lies.
struct EnvelopeParts {
    Bytes message;
    uint64_t offset = 0;
    uint64_t size = 0;
    bool segmented = false;
};

/// The same message with an empty encryptedContent, which the file's ciphertext stands in for.
Bytes envelopeWithoutContent(const MessageStart& start, ByteView originator, ByteView recipients,
                             ByteView contentType, ByteView algorithm, ByteView afterContent) {
    Bytes encryption(contentType.begin(), contentType.end());
    append(encryption, algorithm);
    appendElement(encryption, 0x80, {});
    Bytes body(start.version.begin(), start.version.end());
    append(body, originator);
    append(body, recipients);
    appendElement(body, 0x30, encryption);
    append(body, afterContent);
    return contentInfo(start.type, body);
}

std::optional<EnvelopeParts> envelopeParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    const auto start = messageStart(reader, kEnvelopedDataType);
    if (!start) {
        return std::nullopt;
    }
    const auto originator =
        reader.at(0xA0) ? reader.whole(0xA0) : std::optional<ByteView>(ByteView());
    const auto recipients = reader.whole(0x31);
    const auto encrypted = reader.next(0x30);
    const auto contentType = reader.whole(0x06);
    const auto algorithm = reader.whole(0x30);
    const auto ciphertext = reader.next(0x80);
    if (!originator || !recipients || !encrypted || !contentType || !algorithm || !ciphertext ||
        ciphertext->end != encrypted->end || file.size() - encrypted->end > kLargestTail) {
        return std::nullopt;
    }
    // Unprotected attributes, if any, follow.
    return EnvelopeParts{envelopeWithoutContent(*start, *originator, *recipients, *contentType,
                                                *algorithm, file.rest(encrypted->end)),
                         ciphertext->content, ciphertext->end - ciphertext->content};
}

/// An EnvelopedData file of indefinite lengths, as streaming writers make it (`openssl cms -encrypt
/// -stream`): its ciphertext the segments of a constructed encryptedContent.
std::optional<EnvelopeParts> segmentedEnvelopeParts(const std::string& path) {
    FileHead file(path, kLargestHead);
    HeadReader reader(file.bytes(), file.size());
    if (!reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto type = reader.whole(0x06);
    if (!type || platform::asText(*type) != platform::asText(kEnvelopedDataType) ||
        !reader.openIndefinite(0xA0) || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto version = reader.whole(0x02);
    const auto originator =
        reader.at(0xA0) ? reader.whole(0xA0) : std::optional<ByteView>(ByteView());
    const auto recipients = reader.whole(0x31);
    if (!version || !originator || !recipients || !reader.openIndefinite(0x30)) {
        return std::nullopt;
    }
    const auto contentType = reader.whole(0x06);
    const auto algorithm = reader.whole(0x30);
    if (!contentType || !algorithm || !reader.openIndefinite(0xA0)) {
        return std::nullopt;
    }
    const uint64_t first = reader.position();
    const auto end = segmentsEnd(path, first, file.size());
    if (!end || file.size() - *end > kLargestTail) {
        return std::nullopt;
    }
    // The encryptedContent and the EncryptedContentInfo end.
    const auto fields = fieldsAfterSegments(file.rest(*end), 2);
    if (!fields) {
        return std::nullopt;
    }
    return EnvelopeParts{envelopeWithoutContent({*type, *version}, *originator, *recipients,
                                                *contentType, *algorithm, *fields),
                         first, *end - first, true};
}

}  // namespace

std::optional<EnvelopeFile> openEnvelopeFile(const std::string& path, ByteView recipientCertificate,
                                             const DecryptKey& decrypt) {
    auto parts = envelopeParts(path);
    if (!parts) {
        parts = segmentedEnvelopeParts(path);
    }
    if (!parts) {
        return std::nullopt;
    }
    CMSEnvelopedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(ByteView(parts->message))); });
    return translated(kNotForThisKey, [&] {
        EnvelopeFile found;
        found.opened = recoverKey(decoded, recipientCertificate, decrypt);
        found.ciphertextOffset = parts->offset;
        found.ciphertextSize = parts->size;
        found.segmented = parts->segmented;
        return found;
    });
}

size_t keySize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 24 : 16;
}

size_t ivSize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 8 : 16;
}

namespace {

/// The module pads in every mode.
Bytes runPadded(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
    const std::unique_ptr<Cipher> engine(Cipher::getInstance(transformation(cipher).c_str()));
    require(key.size() == keySize(cipher), kWrongKey);
    require(cipher.mode == kModeEcb || iv.size() == ivSize(cipher), kWrongKey);
    return translated(encrypt ? kEncryptionFailed : kDecryptionFailed, [&] {
        engine->init(encrypt ? ENCRYPT_MODE : DECRYPT_MODE, SecretKey(ByteArray(key)),
                     ByteArray(iv));
        ByteArray out;
        if (!data.empty()) {
            engine->doFinal(ByteArray(data), &out);
        } else {
            engine->doFinal(nullptr, 0, &out);
        }
        return bytesOf(out);
    });
}

}  // namespace

Bytes runCipher(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
    if ((cipher.mode != kModeCfb && cipher.mode != kModeOfb) || data.empty()) {
        return runPadded(cipher, key, iv, data, encrypt);
    }
    // CFB and OFB make a key stream, so their text is as long as the data. Cut from a padded
    // encryption, it is the text unpadded; and OFB deciphers as it enciphers.
    if (encrypt || cipher.mode == kModeOfb) {
        Bytes out = runPadded(cipher, key, iv, data, true);
        out.resize(data.size());
        return out;
    }
    // CFB's key stream is the cipher of the IV and of every block of the text but the last.
    const size_t block = ivSize(cipher);
    require(iv.size() == block, kWrongKey);
    Bytes feed(iv.begin(), iv.end());
    feed.insert(feed.end(), data.begin(),
                data.begin() + static_cast<ptrdiff_t>((data.size() - 1) / block * block));
    const Bytes stream = runPadded({cipher.algorithm, kModeEcb}, key, {}, feed, true);
    Bytes out(data.begin(), data.end());
    for (size_t index = 0; index < out.size(); ++index) {
        out[index] ^= stream[index];
    }
    return out;
}

Bytes digest(int algorithm, ByteView data) {
    const auto engine = digestOf(algorithm);
    return translated(kInternalError, [&] {
        if (!data.empty()) {
            engine->update(data.data(), static_cast<int>(data.size()));
        }
        ByteArray out;
        engine->digest(&out);
        return bytesOf(out);
    });
}

Bytes fileDigest(int algorithm, const std::string& path) {
    const auto engine = digestOf(algorithm);
    // A regular file only: opening a pipe would wait for its writer.
    const platform::Descriptor file = platform::openRegularFile(path);
    if (!file) {
        throw Failure(kFileNotRead);
    }
    std::vector<unsigned char> chunk(kFileChunk);
    for (ssize_t count = 0;
         (count = TEMP_FAILURE_RETRY(read(file.get(), chunk.data(), chunk.size()))) != 0;) {
        if (count < 0) {
            throw Failure(kFileNotRead);
        }
        engine->update(chunk.data(), static_cast<int>(count));
    }
    ByteArray out;
    engine->digest(&out);
    return bytesOf(out);
}

Bytes randomBytes(size_t count) {
    return translated(kInternalError, [&] {
        ByteArray out;
        SecureRandom::generateRandom(static_cast<int>(count), out);
        return bytesOf(out);
    });
}

namespace {

/// Signs with the content left out, and stores the signature in a sig document with the file's
/// name and time and `content`.
Bytes signedSigDocument(CMSSignedData& message, const Signer& signer,
                        const SigningSettings& settings, const std::string& fileName,
                        const std::string& time, const ByteArray& content) {
    SigningSettings detached = settings;
    detached.includeContent = false;
    const Bytes signedData = signWith(message, signer, detached);
    SignedReg document;
    const ByteArray signedDer(ByteView{signedData});
    document.setSignedData(&signedDer);
    document.setContentFileName(fileName.c_str());
    const ByteArray timeText(time);
    document.setGenTime(&timeText);
    document.setContent(&content);
    const std::unique_ptr<ByteArray> stored(document.encode());
    return bytesOf(*stored);
}

}  // namespace

Bytes makeSigDocument(ByteView content, const std::string& fileName, const std::string& time,
                      const Signer& signer, const SigningSettings& settings, const Bytes* earlier) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        const ByteArray bytes(content);
        if (earlier) {
            SignedReg previous;
            translated(kMalformedMessage, [&] { previous.decode(ByteArray(ByteView(*earlier))); });
            const std::unique_ptr<ByteArray> signedData(previous.getSignedData());
            message.decode(*signedData, bytes);
            requireEarlierSigners(message, ByteArray());
        } else {
            message.setContent(bytes, nullptr, false);
        }
        return signedSigDocument(message, signer, settings, fileName, time, bytes);
    });
}

SigDocument readSigDocument(ByteView stored) {
    SignedReg document;
    translated(kMalformedMessage, [&] { document.decode(ByteArray(stored)); });
    return translated(kWrongSignature, [&] {
        SigDocument read;
        const std::unique_ptr<ByteArray> content(document.getContent());
        const std::unique_ptr<ByteArray> name(document.getContentFileName());
        const std::unique_ptr<ByteArray> time(document.getGenTime());
        const std::unique_ptr<ByteArray> signedData(document.getSignedData());
        CMSSignedData message;
        // The document's content is given once: compared anew for each signer, a document of many
        // signers and a large content took time that grew with their product.
        message.decode(*signedData, *content);
        // A content that the SignedData carries is what its signers signed, and the document's
        // own must be the same.
        ByteArray carried;
        message.getContent(&carried);
        require(carried.isEmpty() || carried == *content, kWrongSignature);
        read.signers = verifiedSigners(message, ByteArray());
        read.content = bytesOf(*content);
        read.fileName = std::string(name->text());
        read.modificationTime = std::string(time->text());
        return read;
    });
}

MessageAround sigDocumentAround(const std::string& path, uint64_t offset, uint64_t size,
                                const std::string& fileName, const std::string& time,
                                const Signer& signer, const SigningSettings& settings,
                                const Bytes* earlierSignedData) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        if (earlierSignedData) {
            decodeOverFile(message, *earlierSignedData, path, offset, size);
            requireEarlierSigners(message, ByteArray());
        } else {
            require(offset == 0, kSigningFailed);
            message.setContentOfFile(path.c_str(), size, nullptr, false);
        }
        // The document of a content of one byte, whose OCTET STRING at the end gives way to the
        // header of the file's bytes. A document of nothing cannot be made.
        const Bytes bytes = signedSigDocument(message, signer, settings, fileName, time,
                                              ByteArray(std::string_view("x")));
        require(bytes.size() >= 3 && bytes[bytes.size() - 3] == 0x04 &&
                    bytes[bytes.size() - 2] == 0x01 && bytes.back() == 'x',
                kSigningFailed, "document");
        MessageAround around;
        around.head.assign(bytes.begin(), bytes.end() - 3);
        appendHeader(around.head, 0x04, size);
        return around;
    });
}

std::optional<SigFile> readSigDocumentFile(const std::string& path, bool verify) {
    FileHead file(path, kLargestSigHead);
    HeadReader reader(file.bytes(), file.size());
    const auto signedData = reader.whole(0x30);
    const auto name = reader.whole(0x0C);
    const auto time = reader.any();
    const auto content = reader.next(0x04);
    if (!signedData || !name || !time || !content || content->end != file.size()) {
        return std::nullopt;
    }
    {
        // A SignedData that carries a content of its own is read whole, where it wins.
        CMSSignedData carrying;
        ByteArray carried;
        try {
            carrying.decode(ByteArray(*signedData));
            carrying.getContent(&carried);
        } catch (const PKIException&) {
            return std::nullopt;
        }
        if (!carried.isEmpty()) {
            return std::nullopt;
        }
    }
    // The document of an empty content gives the name and time as they are read whole.
    Bytes stored(file.bytes().begin(),
                 file.bytes().begin() + static_cast<ptrdiff_t>(content->start));
    appendElement(stored, 0x04, {});
    SignedReg document;
    translated(kMalformedMessage, [&] { document.decode(ByteArray(ByteView(stored))); });
    return translated(kWrongSignature, [&] {
        SigFile found;
        const std::unique_ptr<ByteArray> fileName(document.getContentFileName());
        const std::unique_ptr<ByteArray> genTime(document.getGenTime());
        found.document.fileName = std::string(fileName->text());
        found.document.modificationTime = std::string(genTime->text());
        found.signedData = platform::toBytes(*signedData);
        found.contentOffset = content->content;
        found.contentSize = content->end - content->content;
        if (verify) {
            CMSSignedData message;
            decodeOverFile(message, *signedData, path, found.contentOffset, found.contentSize);
            found.document.signers = verifiedSigners(message, ByteArray());
        }
        return found;
    });
}

namespace {

/// What `check` of the decoded certificate finds, once the CA list is loaded.
template <typename Check>
Finding findingOf(ByteView certificate, const Check& check) {
    loadCaList();
    QMPKI::X509Certificate decoded;
    try {
        decoded.decode(ByteArray(certificate));
    } catch (const PKIException& error) {
        return {kBadCertificate, error.what()};
    }
    try {
        if (check(decoded)) {
            return {};
        }
        return {kUntrustedCertificate, ""};
    } catch (const PKIException& error) {
        const std::string text = error.what();
        if (error.getErrorCode() != pkitoolkit::kCertificateRevoked) {
            return {kUntrustedCertificate, text};
        }
        const std::string& start = "폐지시간("_ko;
        const size_t from = text.find(start);
        const size_t to = text.find(')', from);
        return {kRevoked, from == std::string::npos || to == std::string::npos
                              ? text
                              : text.substr(from + start.size(), to - from - start.size())};
    }
}

}  // namespace

Finding validateCertificate(ByteView certificate) {
    return findingOf(certificate,
                     [](const QMPKI::X509Certificate& decoded) { return decoded.validate(); });
}

Finding checkRevocation(ByteView certificate, bool crl, bool arl) {
    return findingOf(certificate, [&](const QMPKI::X509Certificate& decoded) {
        // The lists are fetched from where the certificate says only once its issuer is known.
        decoded.validateChain();
        if (arl && !decoded.isSelfSignedCA()) {
            decoded.validateARL();
        }
        if (crl && !decoded.isSelfSignedCA()) {
            decoded.validateCRL();
        }
        return true;
    });
}

Bytes loginMessage(ByteView sessionId, ByteView random, ByteView identityNumber,
                   ByteView userData) {
    LoginDataProcess message;
    message.setSessionID(ByteArray(sessionId));
    message.setRandom(ByteArray(random));
    message.setSSN(ByteArray(identityNumber));
    message.setUserData(ByteArray(userData));
    ByteArray out;
    require(message.encode(&out), kSigningFailed, "login data");
    return bytesOf(out);
}

namespace {

struct DirectoryUrl {
    std::string host;
    int port = 389;
    std::string dn;
};

int hexValue(char c) {
    return c >= '0' && c <= '9'                     ? c - '0'
           : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                    : -1;
}

/// RFC 4516: "ldap://host:port/dn", the DN with %-escapes.
DirectoryUrl directoryUrl(std::string_view url) {
    constexpr std::string_view kScheme = "ldap://";
    require(url.size() > kScheme.size() &&
                platform::equalsIgnoringCase(url.substr(0, kScheme.size()), kScheme),
            kBadDirectoryUrl);
    url.remove_prefix(kScheme.size());
    const size_t slash = url.find('/');
    require(slash != std::string_view::npos, kBadDirectoryUrl);
    DirectoryUrl parsed;
    const std::string_view server = url.substr(0, slash);
    const size_t colon = server.rfind(':');
    parsed.host = server.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string port(server.substr(colon + 1));
        require(!port.empty() && port.size() <= 5 &&
                    port.find_first_not_of("0123456789") == std::string::npos,
                kBadDirectoryUrl);
        parsed.port = std::stoi(port);
    }
    const std::string_view dn = url.substr(slash + 1);
    for (size_t i = 0; i < dn.size(); ++i) {
        if (dn[i] == '%' && i + 2 < dn.size() + 0 && hexValue(dn[i + 1]) >= 0 &&
            hexValue(dn[i + 2]) >= 0) {
            parsed.dn.push_back(static_cast<char>(hexValue(dn[i + 1]) * 16 + hexValue(dn[i + 2])));
            i += 2;
        } else {
            parsed.dn.push_back(dn[i]);
        }
    }
    require(!parsed.host.empty() && !parsed.dn.empty(), kBadDirectoryUrl);
    return parsed;
}

}  // namespace

Bytes directoryValue(std::string_view url, int item) {
    const DirectoryUrl where = directoryUrl(url);
    return translated(kDirectoryFailed, [&] {
        CLibLdap directory;
        directory.connect(where.host.c_str(), where.port);
        ByteArray out;
        const char* dn = where.dn.c_str();
        int result = 0;
        switch (item) {
            case kSigningCertificate:
                result = directory.searchUserCertByType(dn, &out, kUserCertForSigning);
                break;
            case kKeyManagementCertificate:
                result = directory.searchUserCertByType(dn, &out, kUserCertForKeyManagement);
                break;
            case kUserCertificate:
                result = directory.searchUserCert(dn, &out, 0);
                break;
            case kCaCertificate:
                result = directory.searchCACert(dn, &out, 0);
                break;
            case kRevocationList:
                result = directory.searchCRL(dn, &out, 0);
                break;
            case kAuthorityRevocationList:
                result = directory.searchARL(dn, &out, 0);
                break;
            default:
                fail(kNoSuchItem);
        }
        if (result != 0 || out.isEmpty()) {
            fail(kDirectoryFailed, result != 0 ? directory.getErrorString() : "no value");
        }
        return bytesOf(out);
    });
}

void quietToolkitLog() {
    LogWrapper::instance()->disableAll();
}

}  // namespace components::toolkit
