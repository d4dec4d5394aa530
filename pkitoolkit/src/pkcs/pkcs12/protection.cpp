// All that the file's password is used for.
#include "pkitoolkit/src/asn1/modules/pkcs5.h"
#include "pkitoolkit/src/crypto/hmac.h"
#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12_impl.h"

namespace {

constexpr int kMacKeyBits = 160;
constexpr int kRc2KeyBits = 40;
// RC2 works on blocks of 8 bytes and CBC needs one block as its IV, hence 64 bits.
constexpr int kRc2IvBits = 64;
constexpr int kShroudingIterations = 2000;

// Any choice of algorithm or iteration count must be made on `scheme` before this call, since
// `encode` runs here.
ByteArray encrypt(PBES& scheme, const ByteArray& keyInfo, const ByteArray& password) {
    scheme.setPassword(password);
    scheme.setPriKey(keyInfo);
    ByteArray encrypted;
    scheme.encode(&encrypted);
    return encrypted;
}

}  // namespace

ByteArray PKCS12_Impl::plainKey(const PKCS12BagEntry& entry) const {
    return entry.kind == PKCS12BagEntry::kShroudedKeyBag
               ? pkitoolkit::openKeyFile(entry.value, password_.value_or(ByteArray()))
               : entry.value;
}

// A shrouded key is opened first, so its old algorithm does not carry over: the result uses the
// defaults of PBES. Each call pays for the key stretching again.
ByteArray PKCS12_Impl::keyFile(const PKCS12BagEntry& entry) const {
    PBES scheme;
    return encrypt(scheme, plainKey(entry), password_.value_or(ByteArray()));
}

// Unlike `derive`, this takes a password that was never set for an empty one.
ByteArray PKCS12_Impl::shroud(const ByteArray& keyInfo) const {
    PBES scheme;
    scheme.setPBES2(false);
    scheme.setEncryptionAlgorithm(kAlgPkcs12TripleDesWith3Keys);
    scheme.setIterationCount(kShroudingIterations);
    return encrypt(scheme, keyInfo, password_.value_or(ByteArray()));
}

// `purpose` keeps the results apart: the same password, salt and count give unrelated bytes for a
// key, an IV and a MAC key.
ByteArray PKCS12_Impl::derive(PKCS12_KDF_ID purpose, int bits, const OssString& salt,
                              int iterations) const {
    // An empty password is a password; one that was never set is refused as null.
    const char* password = password_ ? password_->c_str() : nullptr;
    ByteArray key;
    PKCS12::p12_kdf(purpose, bits, reinterpret_cast<const unsigned char*>(password),
                    password_ ? static_cast<int>(password_->size()) : 0, salt.bytes().data(),
                    static_cast<int>(salt.length()), iterations, &key);
    return key;
}

// Salt and count come from the MacData itself, so the same call serves to check a MAC that was
// read. A count left out of the file takes its default.
ByteArray PKCS12_Impl::macOf(platform::ByteView data, const QMPKI::MacData& parameters) const {
    const ByteArray key = derive(kKdfMacKey, kMacKeyBits, parameters.get_macSalt(),
                                 parameters.iterations_or_default());
    ByteArray mac;
    HMac::generateHMacSHA1(mac, ByteArray(data), key);
    return mac;
}

// Key and IV are derived separately from one salt and count, 5 and 8 bytes long. Each fits in one
// SHA-1 output of 20 bytes, so a count of 2000 costs 2 * 2000 rounds.
ByteArray PKCS12_Impl::processRC2encryption(CIPHER_MODE direction,
                                            const QMPKI::PBEParameter& parameters,
                                            platform::ByteView input) const {
    const OssString& salt = parameters.get_salt();
    const int iterations = parameters.get_iterationCount();
    const std::unique_ptr<Cipher> cipher(Cipher::getInstance("40BITRC2/CBC/PKCS5Padding"));
    cipher->init(direction, SecretKey(derive(kKdfKey, kRc2KeyBits, salt, iterations)),
                 derive(kKdfIv, kRc2IvBits, salt, iterations));
    ByteArray output;
    cipher->doFinal(input.data(), static_cast<int>(input.size()), &output);
    return output;
}
