#include "components/toolkit/session.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "components/shared/certificate_choice.h"
#include "components/shared/certificate_properties.h"
#include "components/shared/page_files.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/status.h"
#include "keystead/kit/error.h"
#include "keystead/kit/identity.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace components::toolkit {
namespace {

namespace kit = keystead::kit;
using platform::toBase64;

/// The largest file that a page may have signed, enveloped or read back at once.
constexpr size_t kLargestFile = size_t{1} << 30;
constexpr int32_t kLargestRandom = 9999;
constexpr size_t kCertificatePolicies = 17;

enum DataType : int32_t { kDataText = 0, kDataBase64 = 1, kDataDigest = 2 };

std::string textOf(ByteView bytes) {
    return std::string(platform::asText(bytes));
}

ByteView bytesOfText(std::string_view text) {
    return platform::asBytes(text);
}

Bytes decoded(std::string_view text) {
    auto bytes = platform::fromBase64(text);
    if (!bytes) {
        fail(kNotBase64);
    }
    return std::move(*bytes);
}

/// A message as a file holds it: DER, or Base64 of it.
Bytes messageBytes(Bytes content) {
    if (!content.empty() && content.front() == 0x30) {
        return content;
    }
    return decoded(textOf(content));
}

Bytes readPageFile(std::string_view path) {
    auto bytes = platform::readFile(pagePath(path), kLargestFile);
    if (!bytes) {
        throw Failure(kFileNotRead);
    }
    return std::move(*bytes);
}

/// The files that a page's commands write. An existing file is never replaced: the output takes
/// the next free name, "name (1).ext" and so on. The one exception is a file that this session
/// wrote last and that nobody has changed since, when a step makes it anew from itself, as a
/// bidding document is signed, enveloped and signed again in one command.
class OutputFiles {
public:
    /// The page's path text with the name of the file written in place of the last name.
    std::string write(std::string_view path, ByteView content, std::string_view input = {}) {
        return write(
            path, [content](platform::StagedFile& staged) { return staged.write(content); }, input);
    }

    /// The same, with the content that `fill` writes into the staged file.
    std::string write(std::string_view path,
                      const std::function<std::error_code(platform::StagedFile&)>& fill,
                      std::string_view input = {}) {
        const platform::Path target = pagePath(path);
        const bool inPlace = !input.empty() && pagePath(input) == target && lastWritten_ &&
                             identityOf(target) == lastWritten_;
        if (!inPlace) {
            std::string written = writeNewPageFile(path, fill);
            lastWritten_ = identityOf(pagePath(written));
            return written;
        }
        // Written beside the target and renamed, so that no reader sees a part.
        platform::StagedFile staged(target, platform::Access::Everyone);
        if (fill(staged) || staged.commit()) {
            throw Failure(kFileNotWritten);
        }
        lastWritten_ = identityOf(target);
        return std::string(path);
    }

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        int64_t seconds;
        int64_t nanoseconds;
        bool operator==(const Identity&) const = default;
    };

    static std::optional<Identity> identityOf(const platform::Path& file) {
        struct stat status = {};
        if (stat(file.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return Identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                        status.st_mtim.tv_nsec};
    }

    std::optional<Identity> lastWritten_;
};

/// A page's file that is read in chunks: its size, and the state that it must keep while it is.
/// It is opened once, and every read of the command goes to that one file, also where a reader
/// takes a path: whoever may write its folder could otherwise swap another in under its name
/// between two reads, and have a signature made over bytes that the output does not hold.
struct StreamedFile {
    platform::Path path;
    platform::Descriptor descriptor;
    uint64_t size = 0;
    struct stat before = {};

    /// A name of the opened file itself, for the readers that open a path.
    std::string opened() const { return "/proc/self/fd/" + std::to_string(descriptor.get()); }
};

bool sameState(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino &&
           one.st_size == other.st_size && one.st_mtim.tv_sec == other.st_mtim.tv_sec &&
           one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

StreamedFile streamedPageFile(std::string_view text) {
    StreamedFile file;
    file.path = pagePath(text);
    file.descriptor = platform::openRegularFile(file.path);
    if (!file.descriptor || fstat(file.descriptor.get(), &file.before) != 0) {
        throw Failure(kFileNotRead);
    }
    file.size = static_cast<uint64_t>(file.before.st_size);
    return file;
}

bool unchanged(const StreamedFile& file) {
    struct stat now = {};
    return fstat(file.descriptor.get(), &now) == 0 && sameState(now, file.before);
}

/// What `work` gives, which reads the file through its opened() name. A file that changed while
/// it did fails, since the result need not be of the bytes that were looked at; so does a failure
/// of the work then.
template <typename Work>
auto whileUnchanged(const StreamedFile& file, const Work& work) {
    try {
        auto result = work();
        if (!unchanged(file)) {
            throw Failure(kFileNotRead);
        }
        return result;
    } catch (const Failure&) {
        if (!unchanged(file)) {
            throw Failure(kFileNotRead);
        }
        throw;
    }
}

constexpr size_t kCopyChunk = size_t{1} << 20;

/// Hands `size` bytes of the file from `offset` to `take` in chunks of kCopyChunk, the last one
/// marked, and a file of nothing as one empty last chunk; a file that changed since `before`, or
/// ends early, fails. An error that `take` reports ends the reading.
std::error_code readChunks(const StreamedFile& file, uint64_t offset, uint64_t size,
                           const std::function<std::error_code(ByteView, bool last)>& take) {
    const platform::Descriptor& input = file.descriptor;
    Bytes chunk(static_cast<size_t>(std::min<uint64_t>(size, kCopyChunk)));
    uint64_t done = 0;
    do {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - done, kCopyChunk));
        // Whole chunks, so that a cipher sees whole blocks.
        for (size_t filled = 0; filled < wanted;) {
            const ssize_t got = pread(input.get(), chunk.data() + filled, wanted - filled,
                                      static_cast<off_t>(offset + done + filled));
            if (got <= 0) {
                throw Failure(kFileNotRead);
            }
            filled += static_cast<size_t>(got);
        }
        done += wanted;
        if (done == size) {
            // The last chunk waits for the check, so that a changed file releases nothing of it.
            if (!unchanged(file)) {
                throw Failure(kFileNotRead);
            }
        }
        if (const std::error_code error = take(ByteView(chunk).first(wanted), done == size)) {
            return error;
        }
    } while (done < size);
    return {};
}

/// Whether the file holds these bytes and no others.
bool holdsOnly(const StreamedFile& file, ByteView bytes) {
    if (file.size != bytes.size()) {
        return false;
    }
    bool same = true;
    size_t done = 0;
    // The taker fails never; a read that fails throws.
    static_cast<void>(readChunks(file, 0, file.size, [&](ByteView chunk, bool /*last*/) {
        same = same && std::ranges::equal(chunk, bytes.subspan(done, chunk.size()));
        done += chunk.size();
        return std::error_code();
    }));
    return same;
}

/// Copies `size` bytes of the file from `offset`.
std::error_code copyInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                         uint64_t size) {
    return readChunks(file, offset, size,
                      [&](ByteView chunk, bool /*last*/) { return staged.write(chunk); });
}

/// Hands the contents of the segments that fill `size` bytes of the file from `offset` to `take`
/// as readChunks() does, gathered into chunks of kCopyChunk, so that a cipher sees whole blocks.
std::error_code readSegments(const StreamedFile& file, uint64_t offset, uint64_t size,
                             const std::function<std::error_code(ByteView, bool last)>& take) {
    Bytes gathered;
    gathered.reserve(kCopyChunk);
    std::error_code error;
    forEachSegment(file.descriptor.get(), offset, size, [&](uint64_t at, uint64_t length) {
        for (uint64_t done = 0; done < length && !error;) {
            if (gathered.size() == kCopyChunk) {
                error = take(gathered, false);
                gathered.clear();
            }
            const size_t wanted = static_cast<size_t>(
                std::min<uint64_t>(length - done, kCopyChunk - gathered.size()));
            const size_t filled = gathered.size();
            gathered.resize(filled + wanted);
            if (pread(file.descriptor.get(), gathered.data() + filled, wanted,
                      static_cast<off_t>(at + done)) != static_cast<ssize_t>(wanted)) {
                throw Failure(kFileNotRead);
            }
            done += wanted;
        }
    });
    if (error) {
        return error;
    }
    // The last chunk waits for the check, so that a changed file releases nothing of it.
    if (!unchanged(file)) {
        throw Failure(kFileNotRead);
    }
    return take(gathered, true);
}

/// Copies the contents of the segments that fill `size` bytes of the file from `offset`.
std::error_code copySegmentsInto(platform::StagedFile& staged, const StreamedFile& file,
                                 uint64_t offset, uint64_t size) {
    return readSegments(file, offset, size,
                        [&](ByteView chunk, bool /*last*/) { return staged.write(chunk); });
}

/// Fills a staged file with the message's head, `size` bytes of the file from `offset`, and the
/// message's tail. The staged file keeps the first failure, which its last write gives.
std::function<std::error_code(platform::StagedFile&)> filledAround(const MessageAround& message,
                                                                   const StreamedFile& file,
                                                                   uint64_t offset, uint64_t size) {
    return [&message, &file, offset, size](platform::StagedFile& staged) {
        static_cast<void>(staged.write(message.head));
        static_cast<void>(copyInto(staged, file, offset, size));
        return staged.write(message.tail);
    };
}

/// Writes `size` bytes of the file from `offset` through the cipher; with `segmented`, the
/// contents of the segments that fill them.
std::error_code cipherInto(platform::StagedFile& staged, const StreamedFile& file, uint64_t offset,
                           uint64_t size, ChunkCipher& cipher, bool segmented = false) {
    return (segmented ? readSegments : readChunks)(
        file, offset, size, [&](ByteView chunk, bool last) {
            return staged.write(last ? cipher.finish(chunk) : cipher.update(chunk));
        });
}

std::string modificationTime(const platform::Path& file) {
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0) {
        throw Failure(kFileNotRead);
    }
    return timeText(status.st_mtime);
}

/// Only the base name counts: a sig document may come from anyone.
std::string baseName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (base.empty() || base == "." || base == "..") {
        fail(kMalformedMessage, "file name");
    }
    return base;
}

/// A sig document with the base name alone, as it is answered and signed anew.
SigDocument readSig(ByteView stored) {
    SigDocument read = readSigDocument(stored);
    read.fileName = baseName(read.fileName);
    return read;
}

Bytes digestFor(int32_t dataType, std::string_view data) {
    switch (dataType) {
        case kDataText:
            return digest(kHashSha256, bytesOfText(data));
        case kDataBase64:
            return digest(kHashSha256, decoded(data));
        case kDataDigest:
            return decoded(data);
        default:
            fail(kUnsupported, "data type");
    }
}

std::vector<std::string> listOf(std::string_view text, std::string_view separators) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        std::string item(platform::trimmed(text.substr(start, end - start)));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

/// Whether one of the certificate's policies is among the page's ("oid" or "oid:name", between
/// "|" or ";"), or the page names none.
bool hasAcceptedPolicy(ByteView certificate, std::string_view accepted) {
    std::vector<std::string> wanted;
    for (const std::string& entry : listOf(accepted, "|;")) {
        wanted.push_back(entry.substr(0, entry.find(':')));
    }
    const auto held = listOf(propertiesOf(certificate)[kCertificatePolicies - 1], "|");
    return wanted.empty() || std::ranges::any_of(held, [&](const std::string& oid) {
               return std::ranges::find(wanted, oid) != wanted.end();
           });
}

}  // namespace

Bytes certificateBytes(std::string_view text) {
    constexpr std::string_view kBegin = "-----BEGIN";
    if (const size_t begin = text.find(kBegin); begin != std::string_view::npos) {
        const size_t body = text.find('\n', begin);
        const size_t end = text.find("-----END", body);
        if (body == std::string_view::npos || end == std::string_view::npos) {
            throw Failure(kBadCertificate);
        }
        text = text.substr(body + 1, end - body - 1);
    }
    std::string compact;
    std::ranges::copy_if(text, std::back_inserter(compact),
                         [](char c) { return c != '\r' && c != '\n' && c != ' '; });
    auto bytes = platform::fromBase64(compact);
    if (!bytes || bytes->empty()) {
        throw Failure(kBadCertificate);
    }
    return std::move(*bytes);
}

struct Session::State {
    std::string policies;
    SigningSettings signing;
    // Whether a verification also checks each signer against its issuer's CRL, the root's ARL.
    bool crlCheck = false;
    bool arlCheck = false;
    std::map<std::string, std::string> settings;
    CipherChoice cipher;
    platform::SecretBytes key;
    Bytes iv;
    Bytes peer;
    std::shared_ptr<const Credential> credential;
    std::vector<FoundSigner> signers;
    std::optional<SigDocument> sig;
    OutputFiles outputs;
    // A signing answer asks for the properties of one certificate one by one.
    std::string describedCertificate;
    CertificateProperties described;

    Signer signer() const {
        if (!credential) {
            throw Failure(kNothingSelected);
        }
        const auto chosen = credential;
        return {platform::toBytes(chosen->certificate().encoding()), [chosen](ByteView digest) {
                    return chosen->signDigest(kit::Digest::Sha256, digest);
                }};
    }

    /// Fails for the first signer whose certificate the lists asked for do not clear.
    void requireCleared(const std::vector<FoundSigner>& found) const {
        if (!crlCheck && !arlCheck) {
            return;
        }
        for (const FoundSigner& one : found) {
            const Finding finding = checkRevocation(one.certificate, crlCheck, arlCheck);
            if (finding.status == kRevoked) {
                fail(kRevoked, finding.text);
            }
            if (finding.status != 0) {
                fail(kUntrustedCertificate, finding.text);
            }
        }
    }

    const platform::SecretBytes& keyFor(std::string_view given) {
        if (!given.empty()) {
            const Bytes bytes = decoded(given);
            key.assign(bytes.begin(), bytes.end());
        }
        if (key.empty()) {
            fail(kNoSymmetricKey);
        }
        return key;
    }
};

Session::Session() : state_(std::make_shared<State>()) {}

Session::~Session() {
    forgetProduct();
}

void Session::forgetProduct() {
    platform::wipe(product.data(), product.size());
    product.clear();
}

// Settings.

void Session::configure(Text initPolicies, const Inclusions& inclusions) {
    state_->policies = initPolicies;
    state_->signing.includeCertificatePath = inclusions.certificatePath;
    state_->signing.includeCrl = inclusions.crl;
    state_->crlCheck = inclusions.crlCheck;
    state_->arlCheck = inclusions.arlCheck;
}

void Session::setEach(Text name, Text value) {
    state_->settings[std::string(name)] = value;
}

void Session::setCipher(int32_t algorithm, int32_t mode) {
    const CipherChoice cipher{algorithm, mode};
    // Refused at once, so that nothing runs under a cipher that is not there.
    static_cast<void>(keySize(cipher));
    if ((algorithm != kCipherSeed && algorithm != kCipherTripleDes) || mode < kModeEcb ||
        mode > kModeOfb) {
        fail(kUnsupportedAlgorithm);
    }
    state_->cipher = cipher;
}

void Session::setPeer(Text certificate) {
    state_->peer = certificateBytes(certificate);
}

void Session::setKeyAndIv(Text key, Text iv) {
    const Bytes keyBytes = decoded(key);
    const Bytes ivBytes = decoded(iv);
    if (keyBytes.size() != keySize(state_->cipher) ||
        (state_->cipher.mode != kModeEcb && ivBytes.size() != ivSize(state_->cipher))) {
        fail(kWrongKey);
    }
    state_->key.assign(keyBytes.begin(), keyBytes.end());
    state_->iv = ivBytes;
}

void Session::generateKey(Text keyText) {
    const size_t keyLength = keySize(state_->cipher);
    const size_t ivLength = ivSize(state_->cipher);
    // A text gives always the same key and IV: the first bytes of its SHA-512 digest. Without a
    // text they are random.
    const Bytes material = keyText.empty() ? randomBytes(keyLength + ivLength)
                                           : digest(kHashSha512, bytesOfText(keyText));
    state_->key.assign(material.begin(), material.begin() + static_cast<ptrdiff_t>(keyLength));
    state_->iv.assign(material.begin() + static_cast<ptrdiff_t>(keyLength),
                      material.begin() + static_cast<ptrdiff_t>(keyLength + ivLength));
    keyOut();
}

// The user's certificate.

void Session::select(int32_t medium, int32_t selector, Text selection) {
    state_->credential.reset();
    if (medium < 0 || medium > static_cast<int32_t>(Medium::Token)) {
        fail(kUnsupported, "medium");
    }
    Wish wish{static_cast<Medium>(medium), state_->policies, {}, {}};
    if (selector == kSelectBySubject) {
        wish.subjectDn = selection;
    } else if (selector == kSelectByPassword) {
        wish.password = selection;
    } else if (selector == kSelectSilently) {
        const size_t bar = selection.find('|');
        wish.subjectDn = selection.substr(0, bar);
        wish.password = bar == Text::npos ? Text() : selection.substr(bar + 1);
    } else {
        fail(kUnsupported, "selector");
    }
    state_->credential = chooseCredential(wish);
}

const Credential& Session::credential() const {
    if (!state_->credential) {
        throw Failure(kNothingSelected);
    }
    return *state_->credential;
}

void Session::selectedInfo(int32_t item) {
    switch (item) {
        case kSelectedMedium:
            number = static_cast<int32_t>(credential().medium());
            return;
        case kSelectedPath:
            product = credential().folder();
            return;
        case kSelectedKeyManagementCertificate:
            product = toBase64(credential().certificate(Pair::KeyManagement).encoding());
            return;
        default:
            fail(kNoSuchItem);
    }
}

void Session::certificateOut(int32_t pair) {
    if (pair != static_cast<int32_t>(Pair::Signing) &&
        pair != static_cast<int32_t>(Pair::KeyManagement)) {
        fail(kNoSuchItem);
    }
    product = toBase64(credential().certificate(static_cast<Pair>(pair)).encoding());
}

void Session::checkIdentity(Text identityNumber) {
    const auto vid = kit::findVid(credential().certificate());
    product = vid && vid->matches(identityNumber, credential().identityRandom()) ? "true" : "false";
}

void Session::identityRandomOut() {
    product = toBase64(credential().identityRandom());
}

void Session::envelopedKey(int32_t pair, Text recipient) {
    if (pair != static_cast<int32_t>(Pair::Signing) &&
        pair != static_cast<int32_t>(Pair::KeyManagement)) {
        fail(kNoSuchItem);
    }
    // The key leaves only as its password-protected key file, sealed for the recipient.
    const auto keyFile = credential().keyFile(static_cast<Pair>(pair));
    product = toBase64(envelope(keyFile, certificateBytes(recipient), state_->cipher));
}

// Signing and verification.

void Session::signData(Text data) {
    product = toBase64(signContent(bytesOfText(data), state_->signer(), state_->signing));
}

void Session::signDataStamped(Text data) {
    const auto url = state_->settings.find("TSA_URL");
    if (url == state_->settings.end() || url->second.empty()) {
        fail(kNoTimeStampAuthority);
    }
    SigningSettings settings = state_->signing;
    settings.timeStampUrl = url->second;
    product = toBase64(signContent(bytesOfText(data), state_->signer(), settings));
}

void Session::loginData(Text sessionId, Text identityNumber, Text userInfo) {
    if (state_->peer.empty()) {
        fail(kNoPeerCertificate);
    }
    // Signed by the subscriber, and sealed for the server.
    const Bytes message = loginMessage(bytesOfText(sessionId), credential().identityRandom(),
                                       bytesOfText(identityNumber), bytesOfText(userInfo));
    const Bytes signedMessage = signContent(message, state_->signer(), state_->signing);
    product = toBase64(envelope(signedMessage, state_->peer, state_->cipher));
}

void Session::directory(Text url, int32_t item) {
    product = toBase64(directoryValue(url, item));
}

void Session::signFile(Text dataFile, Text signedFile) {
    const StreamedFile content = streamedPageFile(dataFile);
    if (content.size == 0) {
        // Signed in memory, as it always was, since it has nothing to stream.
        product = state_->outputs.write(
            signedFile, signContent(readPageFile(dataFile), state_->signer(), state_->signing),
            dataFile);
        return;
    }
    const MessageAround message = whileUnchanged(content, [&] {
        return signFileContent(content.opened(), content.size, state_->signer(), state_->signing);
    });
    product = state_->outputs.write(signedFile, filledAround(message, content, 0, content.size),
                                    dataFile);
}

void Session::addSignToData(Text signedData) {
    const Bytes earlier = decoded(signedData);
    product = toBase64(signContent({}, state_->signer(), state_->signing, &earlier));
}

void Session::addSignToFile(Text signedFile, Text addedFile) {
    const StreamedFile file = streamedPageFile(signedFile);
    if (const auto around = whileUnchanged(file, [&] {
            return addSignerToFile(file.opened(), state_->signer(), state_->signing);
        })) {
        product = state_->outputs.write(
            addedFile,
            filledAround(around->message, file, around->contentOffset, around->contentSize),
            signedFile);
        return;
    }
    const Bytes earlier = messageBytes(readPageFile(signedFile));
    product = state_->outputs.write(
        addedFile, signContent({}, state_->signer(), state_->signing, &earlier), signedFile);
}

void Session::verifyData(Text signedData) {
    state_->signers.clear();
    VerifiedMessage verified = verifySigned(decoded(signedData));
    state_->requireCleared(verified.signers);
    state_->signers = std::move(verified.signers);
    product = textOf(verified.content);
}

void Session::verifyFile(Text signedFile, Text dataFile, Text contentFile) {
    state_->signers.clear();
    if (!contentFile.empty()) {
        const Bytes message = messageBytes(readPageFile(signedFile));
        const StreamedFile content = streamedPageFile(contentFile);
        VerifiedMessage verified = whileUnchanged(
            content, [&] { return verifySignedWithFile(message, content.opened(), content.size); });
        // A message that carries its content was signed over that one, not over the file.
        if (!verified.content.empty() && !holdsOnly(content, verified.content)) {
            fail(kWrongSignature);
        }
        state_->requireCleared(verified.signers);
        if (!dataFile.empty()) {
            product =
                verified.content.empty() && content.size != 0
                    ? state_->outputs.write(dataFile,
                                            [&](platform::StagedFile& staged) {
                                                return copyInto(staged, content, 0, content.size);
                                            })
                    : state_->outputs.write(dataFile, verified.content);
        }
        state_->signers = std::move(verified.signers);
        return;
    }
    const StreamedFile file = streamedPageFile(signedFile);
    if (auto verified = whileUnchanged(file, [&] { return verifySignedFile(file.opened()); })) {
        state_->requireCleared(verified->signers);
        if (!dataFile.empty()) {
            product = state_->outputs.write(dataFile, [&](platform::StagedFile& staged) {
                return (verified->segmented ? copySegmentsInto : copyInto)(
                    staged, file, verified->contentOffset, verified->contentSize);
            });
        }
        state_->signers = std::move(verified->signers);
        return;
    }
    const Bytes message = messageBytes(readPageFile(signedFile));
    VerifiedMessage verified = verifySigned(message);
    state_->requireCleared(verified.signers);
    if (!dataFile.empty()) {
        product = state_->outputs.write(dataFile, verified.content);
    }
    state_->signers = std::move(verified.signers);
}

void Session::signerItem(int32_t signer, int32_t item) {
    if (item == kCount) {
        number = static_cast<int32_t>(state_->signers.size());
        return;
    }
    if (signer < 1 || static_cast<size_t>(signer) > state_->signers.size()) {
        fail(kNoSuchItem);
    }
    const FoundSigner& found = state_->signers[static_cast<size_t>(signer - 1)];
    switch (item) {
        case kDn:
            product = found.subjectDn;
            return;
        case kCertificate:
            product = toBase64(found.certificate);
            return;
        case kTime:
            product = found.signingTime;
            return;
        default:
            break;
    }
    if (!found.timeStamp) {
        fail(kNoSuchItem, "time stamp");
    }
    switch (item) {
        case kTimeStampServer:
            product = found.timeStamp->serverDn;
            return;
        case kTimeStampTime:
            product = found.timeStamp->genTime;
            return;
        case kTimeStampSerial:
            product = found.timeStamp->serialNumber;
            return;
        default:
            fail(kNoSuchItem);
    }
}

void Session::signatureOf(int32_t dataType, Text data) {
    product = toBase64(credential().signDigest(kit::Digest::Sha256, digestFor(dataType, data)));
}

void Session::verifySignature(int32_t dataType, Text data, Text signature, Text certificate) const {
    // The DigestInfo of SHA-256 (RFC 8017, 9.2) before the digest.
    constexpr uint8_t kSha256Info[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    const kit::Certificate signer = decodeCertificate(certificateBytes(certificate));
    // Only RSA signs so: an ECDSA or DSA key's signature is not offered, rather than wrong.
    require(signer.publicKey().kind() == kit::KeyKind::Rsa, kUnsupportedAlgorithm,
            "signature algorithm");
    Bytes expected(std::begin(kSha256Info), std::end(kSha256Info));
    const Bytes digest = digestFor(dataType, data);
    expected.insert(expected.end(), digest.begin(), digest.end());
    const Bytes given = decoded(signature);
    bool holds = false;
    kit::succeeds([&] {
        holds = platform::equalInConstantTime(signer.publicKey().decrypt(given).view(), expected);
    });
    if (!holds) {
        fail(kWrongSignature);
    }
}

void Session::makeSigData(Text content, Text fileName, Text time) {
    // A document needs a time, and a page that gives none means now.
    const std::string given =
        time.empty() ? timeText(std::chrono::system_clock::to_time_t(platform::clock().now()))
                     : std::string(time);
    product = toBase64(makeSigDocument(bytesOfText(content), baseName(fileName), given,
                                       state_->signer(), state_->signing));
}

void Session::makeSigFile(Text contentFile, Text sigFile) {
    const platform::Path path = pagePath(contentFile);
    const StreamedFile content = streamedPageFile(contentFile);
    if (content.size == 0) {
        product =
            state_->outputs.write(sigFile,
                                  makeSigDocument({}, baseName(contentFile), modificationTime(path),
                                                  state_->signer(), state_->signing),
                                  contentFile);
        return;
    }
    const MessageAround document = whileUnchanged(content, [&] {
        return sigDocumentAround(content.opened(), 0, content.size, baseName(contentFile),
                                 timeText(content.before.st_mtime), state_->signer(),
                                 state_->signing);
    });
    product = state_->outputs.write(sigFile, filledAround(document, content, 0, content.size),
                                    contentFile);
}

void Session::addSignToSigData(Text sigData) {
    const SigDocument earlier = readSig(decoded(sigData));
    const Bytes stored = decoded(sigData);
    product = toBase64(makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime,
                                       state_->signer(), state_->signing, &stored));
}

void Session::addSignToSigFile(Text sigFile, Text newSigFile) {
    const StreamedFile file = streamedPageFile(sigFile);
    if (const auto found = readSigDocumentFile(file.opened(), false)) {
        const MessageAround document = whileUnchanged(file, [&] {
            return sigDocumentAround(file.opened(), found->contentOffset, found->contentSize,
                                     baseName(found->document.fileName),
                                     found->document.modificationTime, state_->signer(),
                                     state_->signing, &found->signedData);
        });
        product = state_->outputs.write(
            newSigFile, filledAround(document, file, found->contentOffset, found->contentSize),
            sigFile);
        return;
    }
    const Bytes stored = readPageFile(sigFile);
    const SigDocument earlier = readSig(stored);
    product = state_->outputs.write(
        newSigFile,
        makeSigDocument(earlier.content, earlier.fileName, earlier.modificationTime,
                        state_->signer(), state_->signing, &stored),
        sigFile);
}

void Session::verifySigData(Text sigData, Text contentFolder) {
    state_->signers.clear();
    state_->sig.reset();
    SigDocument read = readSig(decoded(sigData));
    state_->requireCleared(read.signers);
    if (!contentFolder.empty()) {
        product =
            state_->outputs.write(std::string(contentFolder) + "/" + read.fileName, read.content);
    }
    state_->signers = read.signers;
    state_->sig = std::move(read);
}

void Session::verifySigFile(Text sigFile, Text contentFolder) {
    state_->signers.clear();
    state_->sig.reset();
    const StreamedFile file = streamedPageFile(sigFile);
    if (auto found =
            whileUnchanged(file, [&] { return readSigDocumentFile(file.opened(), true); })) {
        // The content is answered too, and so held once, within the limit of a file read whole.
        if (found->contentSize > kLargestFile) {
            throw Failure(kFileNotRead);
        }
        SigDocument& read = found->document;
        read.fileName = baseName(read.fileName);
        state_->requireCleared(read.signers);
        if (!contentFolder.empty()) {
            product = state_->outputs.write(std::string(contentFolder) + "/" + read.fileName,
                                            [&](platform::StagedFile& staged) {
                                                return copyInto(staged, file, found->contentOffset,
                                                                found->contentSize);
                                            });
        }
        read.content.reserve(static_cast<size_t>(found->contentSize));
        // The taker fails never; a read that fails throws.
        static_cast<void>(
            readChunks(file, found->contentOffset, found->contentSize, [&](ByteView chunk, bool) {
                read.content.insert(read.content.end(), chunk.begin(), chunk.end());
                return std::error_code();
            }));
        state_->signers = read.signers;
        state_->sig = std::move(read);
        return;
    }
    const Bytes stored = readPageFile(sigFile);
    verifySigData(toBase64(stored), contentFolder);
}

void Session::sigItem(int32_t item) {
    if (!state_->sig) {
        fail(kNoSuchItem);
    }
    switch (item) {
        case kSigFileName:
            product = state_->sig->fileName;
            return;
        case kSigModificationTime:
            product = state_->sig->modificationTime;
            return;
        case kSigContent:
            product = textOf(state_->sig->content);
            return;
        default:
            fail(kNoSuchItem);
    }
}

// Ciphers.

void Session::encryptData(Text data, Text key) {
    product = toBase64(
        runCipher(state_->cipher, state_->keyFor(key), state_->iv, bytesOfText(data), true));
}

void Session::decryptData(Text data, Text key) {
    product =
        textOf(runCipher(state_->cipher, state_->keyFor(key), state_->iv, decoded(data), false));
}

void Session::encryptFile(Text dataFile, Text encryptedFile, Text key) {
    const Bytes content = readPageFile(dataFile);
    product = state_->outputs.write(
        encryptedFile, runCipher(state_->cipher, state_->keyFor(key), state_->iv, content, true),
        dataFile);
}

void Session::decryptFile(Text dataFile, Text encryptedFile, Text key) {
    const Bytes content = readPageFile(encryptedFile);
    product = state_->outputs.write(
        dataFile, runCipher(state_->cipher, state_->keyFor(key), state_->iv, content, false),
        encryptedFile);
}

namespace {

const Bytes& peerOf(const Bytes& peer) {
    if (peer.empty()) {
        fail(kNoPeerCertificate);
    }
    return peer;
}

}  // namespace

void Session::envelopData(Text data) {
    product = toBase64(envelope(bytesOfText(data), peerOf(state_->peer), state_->cipher));
}

void Session::envelopFile(Text dataFile, Text envelopedFile) {
    const StreamedFile content = streamedPageFile(dataFile);
    if (content.size == 0) {
        // Sealed in memory, as it always was, since it has nothing to stream.
        product = state_->outputs.write(
            envelopedFile, envelope({}, peerOf(state_->peer), state_->cipher), dataFile);
        return;
    }
    const EnvelopeAround around =
        envelopeAround(content.size, peerOf(state_->peer), state_->cipher);
    ChunkCipher cipher(state_->cipher, around.key, around.iv, true, kEnvelopingFailed);
    product = state_->outputs.write(
        envelopedFile,
        [&](platform::StagedFile& staged) {
            static_cast<void>(staged.write(around.message.head));
            static_cast<void>(cipherInto(staged, content, 0, content.size, cipher));
            return staged.write(around.message.tail);
        },
        dataFile);
}

namespace {

/// The content key, decrypted with the subscriber's key-management key.
DecryptKey contentKeyOf(const Credential& credential) {
    return [&credential](ByteView block) -> std::optional<platform::SecretBytes> {
        const auto key = credential.decrypt(block);
        if (!key) {
            return std::nullopt;
        }
        return platform::toSecret(*key);
    };
}

OpenedEnvelope openWith(const Credential& credential, ByteView message) {
    return openEnvelope(message, credential.certificate(Pair::KeyManagement).encoding(),
                        contentKeyOf(credential));
}

}  // namespace

void Session::openData(Text enveloped) {
    OpenedEnvelope opened = openWith(credential(), decoded(enveloped));
    product = textOf(opened.content);
    state_->key = std::move(opened.key);
    state_->iv = std::move(opened.iv);
    state_->cipher = opened.cipher;
}

void Session::openFile(Text envelopedFile, Text dataFile) {
    const StreamedFile message = streamedPageFile(envelopedFile);
    const Credential& holder = credential();
    if (auto found =
            openEnvelopeFile(message.opened(), holder.certificate(Pair::KeyManagement).encoding(),
                             contentKeyOf(holder))) {
        // Nothing is published before the whole ciphertext has decrypted with a good padding.
        ChunkCipher cipher(found->opened.cipher, found->opened.key, found->opened.iv, false,
                           kNotForThisKey);
        product = state_->outputs.write(
            dataFile,
            [&](platform::StagedFile& staged) {
                return cipherInto(staged, message, found->ciphertextOffset, found->ciphertextSize,
                                  cipher, found->segmented);
            },
            envelopedFile);
        state_->key = std::move(found->opened.key);
        state_->iv = std::move(found->opened.iv);
        state_->cipher = found->opened.cipher;
        return;
    }
    OpenedEnvelope opened = openWith(holder, messageBytes(readPageFile(envelopedFile)));
    product = state_->outputs.write(dataFile, opened.content, envelopedFile);
    state_->key = std::move(opened.key);
    state_->iv = std::move(opened.iv);
    state_->cipher = opened.cipher;
}

void Session::cipherNumber(bool algorithm) {
    number = algorithm ? state_->cipher.algorithm : state_->cipher.mode;
}

void Session::keyOut() {
    if (state_->key.empty()) {
        fail(kNoSymmetricKey);
    }
    product = toBase64(state_->key);
}

void Session::ivOut() {
    if (state_->iv.empty()) {
        fail(kNoSymmetricKey);
    }
    product = toBase64(state_->iv);
}

// Products of no key.

void Session::hashData(int32_t algorithm, Text data) {
    product = toBase64(digest(algorithm, bytesOfText(data)));
}

void Session::hashFile(int32_t algorithm, Text dataFile) {
    product = toBase64(fileDigest(algorithm, pagePath(dataFile).string()));
}

void Session::random(int32_t length) {
    product = toBase64(randomBytes(static_cast<size_t>(std::clamp(length, 1, kLargestRandom))));
}

void Session::property(Text certificate, int32_t identifier) {
    if (identifier < 1 || identifier > kPropertyCount) {
        fail(kNoSuchItem);
    }
    if (state_->describedCertificate.empty() || certificate != state_->describedCertificate) {
        state_->described = propertiesOf(certificateBytes(certificate));
        state_->describedCertificate = certificate;
    }
    product = state_->described[static_cast<size_t>(identifier - 1)];
    if (identifier == kSerialNumberProperty) {
        // A serial number that does not fit is no number.
        number = product.size() <= 7 && !product.empty()
                     ? static_cast<int32_t>(std::stol(product, nullptr, 16))
                     : 0;
    }
}

void Session::validate(Text certificate) {
    const Bytes encoding = certificateBytes(certificate);
    Finding finding = validateCertificate(encoding);
    if (finding.status == 0 && !hasAcceptedPolicy(encoding, state_->policies)) {
        finding = {kUntrustedCertificate, "policy"};
    }
    product = finding.text;
    number = finding.status;
}

}  // namespace components::toolkit
