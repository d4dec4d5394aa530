/*
 * Computes the password-based MAC of a message: it checks the parameters, joins code and salt into
 * a secret, iterates the named digest over that secret to get a key, and runs HMAC-SHA1 over the
 * data with it. The dialect decides the order of the secret's parts and the length of the key. A
 * refused parameter returns as Malformed, while a toolkit exception from the computation itself
 * returns as NotBuilt.
 */
#include <memory>

#include "pkitoolkit/src/crypto/hmac.h"
#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/service/engine/cmp_engine.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/util.h"

namespace pkitoolkit::engine::cmp {
namespace {

using platform::Bytes;
using platform::ByteView;

constexpr char kHmacSha1[] = "1.3.6.1.5.5.8.1.2";
// The toolkit's authorities key the MAC with the first octets of the digest alone.
constexpr unsigned kToolkitKeySize = 8;
constexpr long kManagerMostIterations = 100'000;

Failure malformed(const char* text) {
    return {Failure::Kind::Malformed, text};
}

ByteArray bytesOf(std::string_view text) {
    return ByteArray(platform::asBytes(text));
}

// The secret that the one-way function is iterated over.
ByteArray secretOf(Dialect dialect, std::string_view code, const Bytes& salt) {
    // For the code "12-34" and a salt S, the manager's secret is "12-34" followed by S, and the
    // toolkit's is S followed by "1234". Swapping the parts gives another key and so a MAC that
    // the peer cannot match.
    if (dialect == Dialect::Manager) {
        return bytesOf(code) + ByteArray(ByteView(salt));
    }
    std::string kept;
    for (const char c : code) {
        if (c != ' ' && c != '-') {
            kept += c;
        }
    }
    return ByteArray(ByteView(salt)) + bytesOf(kept);
}

}  // namespace

Result<Bytes> passwordMac(Dialect dialect, std::string_view code, const MacParameters& parameters,
                          ByteView data) {
    if (code.empty() || data.empty()) {
        return malformed("no code or no data");
    }
    // The row translates the dotted identifier into the name that `MessageDigest::getInstance`
    // takes below.
    const auto* row = Util::find_algorithm_info_by_oid(parameters.oneWayFunction.c_str());
    if (row == nullptr) {
        return malformed("unsupported digest algorithm");
    }
    const bool manager = dialect == Dialect::Manager;
    if (manager ? parameters.iterations < 1 || parameters.iterations > kManagerMostIterations
                : parameters.iterations > kMaxIterations) {
        return malformed("unsupported iteration count");
    }
    // The computation below is HMAC-SHA1 in either dialect, so going on under another name would
    // return a value that the named MAC does not yield.
    if (manager && parameters.mac != kHmacSha1) {
        return malformed("unsupported MAC algorithm");
    }
    try {
        const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(row->name));
        ByteArray key = iteratedDigest(*digest, secretOf(dialect, code, parameters.salt),
                                       parameters.iterations);
        if (!manager) {
            // Of a 32-octet SHA-256 result the first 8 octets stay. The cut must come after the
            // iteration and before the MAC.
            key.resize(kToolkitKeySize);
        }
        ByteArray mac;
        HMac::generateHMacSHA1(mac, ByteArray(data), key);
        key.fill(0);
        return Bytes(mac.view().begin(), mac.view().end());
    } catch (const QMPKI::PKIException& failure) {
        return Failure{Failure::Kind::NotBuilt, failure.what()};
    }
}

}  // namespace pkitoolkit::engine::cmp
