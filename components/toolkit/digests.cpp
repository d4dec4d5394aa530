/*
 * Computes digests of bytes in memory or of a file, and draws random bytes, through the PKI
 * toolkit's engines. An algorithm number becomes a name, the name an engine, and the engine is fed
 * and then asked once for its result. Engines live for one call, so no state passes between calls.
 */
#include "components/toolkit/digests.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "components/toolkit/pki_calls.h"
#include "components/toolkit/qm_toolkit.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "platform/files.h"

namespace components::toolkit {

namespace {

constexpr size_t kFileChunk = size_t{1} << 20;

// An unknown number fails here, before an engine is made and, in fileDigest(), before the file is
// opened.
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

}  // namespace

Bytes digest(int algorithm, ByteView data) {
    const auto engine = digestOf(algorithm);
    return translated(kInternalError, [&] {
        // Empty data skips the update, and the result is then the digest of no bytes, not an
        // error.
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
    // One buffer of 1 MiB serves the whole file, so memory use does not grow with the file's size.
    std::vector<unsigned char> chunk(kFileChunk);
    // A read of 0 bytes is the end of the file, and a read cut short by a signal is repeated. Only
    // the count read is hashed, because a short read leaves older bytes in the rest of the buffer.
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

}  // namespace components::toolkit
