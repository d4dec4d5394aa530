#include "keystead/kit/cipher.h"

#include <numeric>
#include <utility>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/digest.h"
#include "keystead/kit/openssl.h"

namespace keystead::kit {
namespace {

struct CipherRow {
    Cipher cipher;
    const char* name;
    Oid oid;
    size_t keySize;
    size_t blockSize;
};

constexpr CipherRow kCiphers[] = {
    {Cipher::Des, "DES-CBC", oids::kDesCbc, 8, 8},
    {Cipher::TwoKeyTripleDes, "DES-EDE-CBC", {}, 16, 8},
    {Cipher::TripleDes, "DES-EDE3-CBC", oids::kTripleDesCbc, 24, 8},
    {Cipher::Seed, "SEED-CBC", oids::kSeedCbc, 16, 16},
    {Cipher::Rc2, "RC2-CBC", {}, 16, 8},
    {Cipher::Rc4, "RC4", {}, 16, 0},
    {Cipher::Aes, "AES-128-CBC", oids::kAes128Cbc, 16, 16},
    {Cipher::Aria, "ARIA-128-CBC", oids::kAriaCbc, 16, 16},
};

const CipherRow& rowOf(Cipher cipher) {
    const auto* row = std::ranges::find(kCiphers, cipher, &CipherRow::cipher);
    require(row != std::end(kCiphers), "unsupported cipher");
    return *row;
}

enum class Direction { Decrypt = 0, Encrypt = 1 };

// Runs the cipher over whole blocks, in place.
void transform(const CipherKey& key, Direction direction, ByteString& data) {
    constexpr size_t kLongestVariableKey = 128;
    const CipherRow& row = rowOf(key.cipher);
    size_t size = key.key.size();
    const bool variable = key.cipher == Cipher::Rc2 || key.cipher == Cipher::Rc4;
    require(variable ? size > 0 && size <= kLongestVariableKey : size == row.keySize,
            "wrong key length");
    require(row.blockSize == 0 || key.iv.size() == row.blockSize, "wrong IV length");
    require(row.blockSize == 0 || data.size() % row.blockSize == 0,
            "the data is not a whole number of blocks");

    size_t bits = size * 8;
    const OSSL_PARAM lengths[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &size),
                                  OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
                                  OSSL_PARAM_END};
    const Handle<EVP_CIPHER, EVP_CIPHER_free> cipher(
        check(EVP_CIPHER_fetch(libraryContext(), row.name, nullptr), "unsupported cipher"));
    const Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(
        check(EVP_CIPHER_CTX_new(), "out of memory"));
    const int enc = static_cast<int>(direction);
    int written = 0;
    check(EVP_CipherInit_ex2(context.get(), cipher.get(), nullptr, nullptr, enc,
                             variable ? lengths : nullptr) &&
              EVP_CipherInit_ex2(context.get(), nullptr, key.key.data(), key.iv.data(), enc,
                                 nullptr) &&
              EVP_CIPHER_CTX_set_padding(context.get(), 0) &&
              (data.empty() || EVP_CipherUpdate(context.get(), data.data(), &written, data.data(),
                                                intSize(data.size()))),
          "the cipher failed");
}

size_t paddingBias(Padding padding) {
    return padding == Padding::CountLessOne ? 1 : 0;
}

ByteString padded(ByteView data, size_t blockSize, Padding padding) {
    if (blockSize == 0 || padding == Padding::None) {
        return ByteString(data);
    }
    auto tail = ByteString::zeros(blockSize - data.size() % blockSize);
    std::ranges::fill(tail, static_cast<uint8_t>(tail.size() - paddingBias(padding)));
    ByteString result;
    result.reserve(data.size() + tail.size());
    result.append(data);
    result.append(tail);
    return result;
}

void removePadding(ByteString& data, size_t blockSize, Padding padding) {
    if (blockSize == 0 || padding == Padding::None) {
        return;
    }
    require(!data.empty(), "wrong padding");
    const uint8_t last = data.view().back();
    const size_t count = last + paddingBias(padding);
    require(count >= 1 && count <= blockSize &&
                std::cmp_equal(std::ranges::count(data.view().last(count), last), count),
            "wrong padding");
    data.resize(data.size() - count);
}

// OpenSSL does not hand out the state of RC4, which a chain must keep between calls. Ours is the
// permutation followed by the two indices; any 258 bytes are a harmless state.
constexpr size_t kRc4Permutation = 256;
constexpr size_t kRc4State = kRc4Permutation + 2;

ByteString rc4State(const ByteString& key) {
    require(!key.empty() && key.size() <= kRc4Permutation, "wrong key length");
    auto state = ByteString::zeros(kRc4State);
    std::iota(state.begin(), state.begin() + kRc4Permutation, uint8_t{0});
    uint8_t j = 0;
    for (size_t i = 0; i < kRc4Permutation; ++i) {
        j = static_cast<uint8_t>(j + state[i] + key[i % key.size()]);
        std::swap(state[i], state[j]);
    }
    return state;
}

ByteString continueRc4(ByteString& state, ByteView data) {
    ByteString result(data);
    if (state.size() != kRc4State) {
        state = rc4State(state);
    }
    uint8_t& i = state[kRc4Permutation];
    uint8_t& j = state[kRc4Permutation + 1];
    for (uint8_t& byte : result) {
        j = static_cast<uint8_t>(j + state[++i]);
        std::swap(state[i], state[j]);
        byte ^= state[static_cast<uint8_t>(state[i] + state[j])];
    }
    return result;
}

void advanceIv(CipherKey& state, ByteView cipherText) {
    if (!cipherText.empty()) {
        state.iv = ByteString(cipherText.last(state.iv.size()));
    }
}

// The next call goes on from the last cipher-text block: the output when encrypting, the input
// when decrypting.
ByteString runChained(CipherKey& state, Direction direction, ByteView data, Padding padding) {
    if (state.cipher == Cipher::Rc4) {
        return continueRc4(state.key, data);
    }
    const bool encrypting = direction == Direction::Encrypt;
    ByteString result = encrypting ? encrypt(state, data, padding) : decrypt(state, data, padding);
    advanceIv(state, encrypting ? result.view() : data);
    return result;
}

// RFC 8018, B.2.3.
size_t rc2KeySize(int64_t version) {
    constexpr std::pair<int64_t, size_t> kVersions[] = {{160, 5}, {120, 8}, {58, 16}, {256, 32}};
    for (const auto& [known, size] : kVersions) {
        if (version == known) {
            return size;
        }
    }
    throw Error("unsupported RC2 key length");
}

CipherParameters readRc2Parameters(ByteView encoding) {
    const auto fields = der::readFields(encoding, 1, 2);
    return {Cipher::Rc2, der::readOctetString(fields.back()),
            fields.size() == 2 ? rc2KeySize(der::readInteger(fields[0])) : 0};
}

CipherParameters readIvParameters(const der::Algorithm& algorithm) {
    const auto* row = std::ranges::find(kCiphers, algorithm.oid, &CipherRow::oid);
    require(row != std::end(kCiphers), "unsupported cipher");
    return {row->cipher, der::readOctetString(algorithm.parameters), row->keySize};
}

}  // namespace

size_t keySize(Cipher cipher) {
    return rowOf(cipher).keySize;
}

size_t ivSize(Cipher cipher) {
    return rowOf(cipher).blockSize;
}

CipherKey randomKey(Cipher cipher) {
    return {cipher, randomBytes(keySize(cipher)), randomBytes(ivSize(cipher))};
}

ByteString encrypt(const CipherKey& key, ByteView data, Padding padding) {
    ByteString result = padded(data, ivSize(key.cipher), padding);
    transform(key, Direction::Encrypt, result);
    return result;
}

ByteString decrypt(const CipherKey& key, ByteView data, Padding padding) {
    ByteString result(data);
    transform(key, Direction::Decrypt, result);
    removePadding(result, ivSize(key.cipher), padding);
    return result;
}

ByteString encryptChained(CipherKey& state, ByteView data, Padding padding) {
    return runChained(state, Direction::Encrypt, data, padding);
}

ByteString decryptChained(CipherKey& state, ByteView data, Padding padding) {
    return runChained(state, Direction::Decrypt, data, padding);
}

ByteString cipherAlgorithm(Cipher cipher, ByteView iv) {
    const Oid oid = rowOf(cipher).oid;
    require(!oid.empty(), "the cipher has no algorithm identifier");
    const auto parameters = asn1::create<ASN1_OCTET_STRING>(ASN1_ITEM_rptr(ASN1_OCTET_STRING));
    asn1::setBytes(parameters.get(), iv);
    const auto algorithm =
        asn1::algorithm(oid, asn1::encode(ASN1_ITEM_rptr(ASN1_OCTET_STRING), parameters.get()));
    return asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), algorithm.get());
}

CipherParameters readCipherAlgorithm(const der::Algorithm& algorithm) {
    auto parameters = algorithm.oid == oids::kRc2Cbc ? readRc2Parameters(algorithm.parameters)
                                                     : readIvParameters(algorithm);
    require(parameters.iv.size() == ivSize(parameters.cipher), "wrong IV length");
    return parameters;
}

}  // namespace keystead::kit
