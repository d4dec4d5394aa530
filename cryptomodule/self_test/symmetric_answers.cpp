// The answers are those of the standards named, or else of OpenSSL and RHash; never this module's.
#include "cryptomodule/self_test/symmetric_answers.h"

#include <algorithm>
#include <numeric>

#include "cryptomodule/core/hex.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/zevra_crypt.h"

namespace cryptomodule {
namespace {

using platform::asBytes;

// The two-block examples of FIPS 180.
constexpr char kShortMessage[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// Both messages are sized to spill into a second block. The short one has 56 bytes: with a padding
// byte and an 8-byte length that is 65, over SHA-256's 64. This one has 112: with a padding byte
// and a 16-byte length that is 129, over the 128 of SHA-384 and SHA-512.
constexpr char kLongMessage[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
    "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// Values would wrap after 255, but the longest run here, 160 bytes from 32, ends at 191.
Bytes counting(uint8_t first, size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// An output record with room for any answer here.
struct Output {
    // The longest answer is ARIA's 160 bytes; the other 16 leave room for one more cipher block.
    uint8_t buffer[176] = {};
    // Points into this very object, so an Output must not be copied: the copy's record would still
    // refer to the first one's buffer.
    _KOctetString record = {0, buffer};

    // Compares the length too, so missing or surplus bytes fail.
    bool is(ByteView expected) const { return std::ranges::equal(inputOf(&record), expected); }

    // For outputs that may run on past the known part. The length is tested first, so that a short
    // output cannot match on bytes that were never written.
    bool beginsWith(ByteView expected) const {
        return record.length >= expected.size() &&
               std::ranges::equal(ByteView(buffer, expected.size()), expected);
    }
};

bool digestIs(AlgorithmID hashId, ByteView message, ByteView expected) {
    const _KOctetString in = recordOf(message);
    // The record starts with length 0, so a call that reports success but writes nothing still
    // fails.
    Output digest;
    return hash(&digest.record, &in, hashId) == CRYPT_OK && digest.is(expected);
}

// The key, the vector and the plaintext are the bytes 0, 1, 2 and so on, in that order.
bool cbcBeginsWith(AlgorithmID cipher, size_t plaintextSize, ByteView expected) {
    const Bytes keyBytes = counting(0, 16);
    Bytes vector = counting(16, 16);
    const Bytes plaintext = counting(32, plaintextSize);
    const _KOctetString key = recordOf(keyBytes);
    const _KOctetString in = recordOf(plaintext);
    // Both directions use this one vector, so the round trip also fails if encryption changes it:
    // the first block would decrypt wrongly.
    const CipherIV iv = {vector.data(), 16, nullptr};
    Output encrypted;
    Output decrypted;
    // The order matters, as decryption reads the record that encryption fills. The ciphertext need
    // only begin with the answer, but the decrypted text must equal the plaintext in length as
    // well.
    return SymmEncBlock(&encrypted.record, &in, &key, cipher, CRYPT_OP_ENCRYPT | CRYPT_MODE_CBC,
                        &iv) == CRYPT_OK &&
           encrypted.beginsWith(expected) &&
           SymmDecBlock(&decrypted.record, &encrypted.record, &key, cipher,
                        CRYPT_OP_DECRYPT | CRYPT_MODE_CBC, &iv) == CRYPT_OK &&
           decrypted.is(plaintext);
}

}  // namespace

bool has160KnownAnswer() {
    // A constexpr value, so the digits are converted at compile time and a run of the test does
    // not parse them.
    static constexpr auto kDigest = hexBytes("b13b30c15c9d27fcef0ec3a608a94a5cad80e14f");
    return digestIs(CRYPT_HASH_HAS160, counting(0, 64), kDigest);
}

bool sha1KnownAnswer() {
    static constexpr auto kDigest = hexBytes("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    return digestIs(CRYPT_HASH_SHA1, asBytes(kShortMessage), kDigest);
}

bool sha256KnownAnswer() {
    static constexpr auto kDigest =
        hexBytes("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    return digestIs(CRYPT_HASH_SHA256, asBytes(kShortMessage), kDigest);
}

bool sha384KnownAnswer() {
    static constexpr auto kDigest = hexBytes(
        "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712"
        "fcc7c71a557e2db966c3e9fa91746039");
    // Takes the long message, because the short one would fit a single 128-byte block: 56 + 1 + 16
    // = 73.
    return digestIs(CRYPT_HASH_SHA384, asBytes(kLongMessage), kDigest);
}

bool sha512KnownAnswer() {
    static constexpr auto kDigest = hexBytes(
        "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
        "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    return digestIs(CRYPT_HASH_SHA512, asBytes(kLongMessage), kDigest);
}

// RFC 2202, test case 4.
bool hmacKnownAnswer() {
    static constexpr auto kMac = hexBytes("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    // The bytes 1 to 25, not counted from 0 as in the cipher tests.
    const Bytes keyBytes = counting(1, 25);
    const Bytes data(50, 0xCD);
    const _KOctetString key = recordOf(keyBytes);
    const _KOctetString message = recordOf(data);
    Output mac;
    return HMAC(&mac.record, &message, &key, CRYPT_HASH_SHA1) == CRYPT_OK && mac.is(kMac);
}

bool seedKnownAnswer() {
    static constexpr auto kFirstBlock = hexBytes("09e4265e37662e9e0a37ab6ac8c09929");
    // Of the four blocks encrypted, only the first is compared with a known answer; the others are
    // covered by the round trip.
    return cbcBeginsWith(CRYPT_CIPHER_SEED, 64, kFirstBlock);
}

bool ariaKnownAnswer() {
    static constexpr auto kCiphertext = hexBytes(
        "c470559ea995b4bd39211a9c0ebe0d9a31d59081c06eb592d7f1d2bde7d27d08"
        "0c5892ae96ea6e948b8790365002ac5920ae42e1d3136812ba016c21b05b219b"
        "9321cecd7d55e6d27d0c7a722a3d571110bcf75b05e9129425182ad086f2f401"
        "71d90c52f18c1052553516e8b688eb2b0f64f09a525add9184703766179e7b25"
        "5e04db8ba7ad51cf296adcc02e1a264d9054eca467479df28491d3293df87489");
    // The plaintext is made as long as the answer, so all ten blocks are compared and the chaining
    // between them is tested too.
    return cbcBeginsWith(CRYPT_CIPHER_ARIA, kCiphertext.size(), kCiphertext);
}

// The example of the change notice to FIPS 186-2.
bool fips186KnownAnswer() {
    static constexpr auto kXkey = hexBytes("bd029bbe7f51960bcf9edb2b61f06f0feb5a38b6");
    static constexpr std::array<uint8_t, 20> kXseed = {};
    static constexpr auto kQ = hexBytes("b5afd2f93246b1efcd1f3a7c240c1e9e21a3630b");
    static constexpr auto kValue = hexBytes("47c27eb616dba41391e5165be9c5e3977e39a15d");
    // The three records only point at the static arrays above, which therefore outlast the call.
    const _KOctetString xkey = recordOf(kXkey);
    const _KOctetString xseed = recordOf(kXseed);
    const _KOctetString q = recordOf(kQ);
    Output value;
    // The comparison includes the length, so the generator must give exactly 20 bytes.
    return PRN_FIPS186_2_v2001(&value.record, &xkey, &xseed, 1, &q) == CRYPT_OK && value.is(kValue);
}

}  // namespace cryptomodule
