/*
 * Ties each digest to its identifier and its OpenSSL name in one table, and builds digests, MACs
 * and DER structures on that table. HAS-160 goes to a routine of the kit, the other digests to
 * OpenSSL under the kit's library context. digestInfo() hashes the data and hands the result to
 * digestInfoOfDigest(), which also serves callers that hold a digest already.
 */
#include "keystead/kit/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/national_algorithms.h"
#include "keystead/kit/openssl.h"
#include "platform/code_table.h"

namespace keystead::kit {
namespace {

struct DigestRow {
    Digest code;
    Oid oid;
    const char* name;
};

// A new digest needs a row here: digestByOid() searches these rows, and digest() and hmac() ask
// OpenSSL for the algorithm by the name.
constexpr auto kDigests = platform::codeTable<DigestRow>({
    {Digest::Md5, oids::kMd5, "MD5"},
    {Digest::Sha1, oids::kSha1, "SHA1"},
    {Digest::Sha224, oids::kSha224, "SHA224"},
    {Digest::Sha256, oids::kSha256, "SHA256"},
    {Digest::Sha384, oids::kSha384, "SHA384"},
    {Digest::Sha512, oids::kSha512, "SHA512"},
    {Digest::Has160, oids::kHas160, "HAS160"},
});

const DigestRow& rowOf(Digest kind) {
    return kDigests[kind];
}

}  // namespace

Oid digestOid(Digest kind) {
    return rowOf(kind).oid;
}

Digest digestByOid(Oid oid) {
    const auto* row = std::ranges::find(kDigests, oid, &DigestRow::oid);
    // Must come before the row is read: an unknown identifier leaves the search at the end of the
    // table.
    require(row != kDigests.end(), "unsupported digest algorithm");
    return row->code;
}

ByteString digestAlgorithm(Digest kind) {
    return asn1::encode(ASN1_ITEM_rptr(X509_ALGOR), asn1::algorithmWithNull(digestOid(kind)).get());
}

ByteString digest(Digest kind, ByteView data) {
    if (kind == Digest::Has160) {
        return has160(data);
    }
    // Room for the longest digest OpenSSL makes; the resize below cuts it to the reported length,
    // 32 bytes for SHA-256.
    auto result = ByteString::zeros(EVP_MAX_MD_SIZE);
    size_t size = 0;
    check(EVP_Q_digest(libraryContext(), rowOf(kind).name, nullptr, data.data(), data.size(),
                       result.data(), &size),
          "cannot compute a digest");
    result.resize(size);
    return result;
}

ByteString digestInfo(Digest kind, ByteView data) {
    return digestInfoOfDigest(kind, digest(kind, data));
}

ByteString digestInfoOfDigest(Digest kind, ByteView digest) {
    const auto info = asn1::create<X509_SIG>(ASN1_ITEM_rptr(X509_SIG));
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    // Both pointers lead into `info`, which stays their owner, so filling them changes the
    // structure encoded below.
    X509_SIG_getm(info.get(), &algorithm, &value);
    asn1::setAlgorithmWithNull(algorithm, digestOid(kind));
    asn1::setBytes(value, digest);
    return asn1::encode(ASN1_ITEM_rptr(X509_SIG), info.get());
}

ByteString hmac(Digest kind, ByteView key, ByteView data) {
    auto result = ByteString::zeros(EVP_MAX_MD_SIZE);
    size_t size = 0;
    check(EVP_Q_mac(libraryContext(), "HMAC", nullptr, rowOf(kind).name, nullptr, key.data(),
                    key.size(), data.data(), data.size(), result.data(), result.size(), &size),
          "cannot compute a MAC");
    result.resize(size);
    return result;
}

ByteString desMac(ByteView key, ByteView data) {
    constexpr size_t kBlock = 8;
    require(key.size() >= kBlock, "the key is too short");
    const CipherKey des{Cipher::Des, ByteString(key.first(kBlock)), ByteString::zeros(kBlock)};
    // 13 bytes get 3 zero bytes, 16 bytes get a further block of 8, and empty data becomes one
    // zero block. The cipher therefore adds no padding, and its last block is the MAC.
    const auto padded = ByteString(data) + ByteString::zeros(kBlock - data.size() % kBlock);
    return ByteString(encrypt(des, padded, Padding::None).view().last(kBlock));
}

ByteString randomBytes(size_t count) {
    auto result = ByteString::zeros(count);
    // A count of 0 gives an empty string without asking OpenSSL.
    check(count == 0 || RAND_priv_bytes_ex(libraryContext(), result.data(), count, 0) == 1,
          "cannot draw random bytes");
    return result;
}

}  // namespace keystead::kit
