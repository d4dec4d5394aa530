#include "pkitoolkit/src/crypto/pbe_parameters.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "pkitoolkit/src/asn1/modules/pkcs5.h"
#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/crypto/block_ciphers.h"
#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

namespace pkitoolkit {
namespace {

using QMPKI::TypedAlgorithmIdentifier;

constinit const Logger kLog{"PBES"};

constexpr int kSaltSize = 8;

struct KeyAndIv {
    ByteArray key;
    ByteArray iv;
};

const _PKCS5_info& knownScheme(const TypedAlgorithmIdentifier& algorithm) {
    const _PKCS5_info* scheme = PBES::find_pkcs5_info_by_oid(&algorithm.get_algorithm());
    if (scheme == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "알수 없는 OID(%s) 입니다."_ko,
                                                   algorithm.get_algorithm().getDotValNotation());
    }
    return *scheme;
}

void requireSupported(const _PKCS5_info& scheme) {
    if (!scheme.supported) {
        kLog.fail<QMPKI::NotYetImplementationException>(
            kNotSupported, "지원하지 않는 OID(%s)입니다."_ko, Util::find_oid_by_type(scheme.type));
    }
}

platform::ByteView parametersOf(const TypedAlgorithmIdentifier& algorithm) {
    const OssOpen* parameters = algorithm.get_parameters();
    return parameters != nullptr ? parameters->encoded() : platform::ByteView();
}

QMPKI::PBKDF2_params readDerivation(const TypedAlgorithmIdentifier& function) {
    if (function.get_algorithm() != QMPKI::oid::id_PBKDF2) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "알수 없는 KDF OID(%s)입니다."_ko,
                                                   function.get_algorithm().getDotValNotation());
    }
    if (!function.parameters_is_present()) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                               "KDF 알고리즘 파라미터가 널입니다."_ko);
    }
    return decodeDer<QMPKI::PBKDF2_params_PDU>(kLog, parametersOf(function));
}

// Keys are derived with HMAC-SHA-1 alone, under either of its names: a file that names another
// function would open to garbage, and its right password would read as a wrong one.
void requireHmacSha1(const QMPKI::PBKDF2_params& derivation) {
    constexpr std::string_view kHmacSha1OfIpsec = "1.3.6.1.5.5.8.1.2";
    const TypedAlgorithmIdentifier* prf = derivation.get_prf();
    if (prf != nullptr && prf->get_algorithm() != QMPKI::oid::id_hmacWithSHA1 &&
        prf->get_algorithm().getDotValNotation() != kHmacSha1OfIpsec) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "알수 없는 PRF OID(%s)입니다."_ko,
                                                   prf->get_algorithm().getDotValNotation());
    }
}

PbeParameters readPbes2(platform::ByteView der) {
    const auto parameters =
        decodeDer<QMPKI::PBES2_params_PDU>(kLog, der, Coding::OpenValuesEncoded);
    const QMPKI::PBKDF2_params derivation = readDerivation(parameters.get_keyDerivationFunc());
    const OssString* salt = derivation.get_salt().get_specified();
    if (salt == nullptr) {
        kLog.error("현재 이 부분은 구현되지 않은 부분입니다."_ko);
    }
    const TypedAlgorithmIdentifier& encryption = parameters.get_encryptionScheme();
    const _PKCS5_info& scheme = knownScheme(encryption);
    requireHmacSha1(derivation);
    if (!encryption.parameters_is_present()) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "IVData가 NULL 입니다."_ko);
    }
    const unsigned iterations =
        std::min<unsigned>(derivation.get_iterationCount(), std::numeric_limits<int>::max());
    return {&scheme, true, salt != nullptr ? ByteArray(salt->bytes()) : ByteArray(),
            static_cast<int>(iterations),
            ByteArray(decodeDer<QMPKI::IVData_PDU>(kLog, parametersOf(encryption)).bytes())};
}

KeyAndIv deriveWithPbkdf1(const PbeParameters& parameters, const ByteArray& password) {
    const _PKCS5_info& scheme = *parameters.scheme;
    if (scheme.type != kAlgSeedCbc && scheme.type != kAlgSeedCbcWithSha1) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm,
            "해당 알고리즘(%s)은 PBKDF1으로 사용할수 없습니다. PBES2를 true로 설정하십시오."_ko,
            scheme.cipher);
    }
    const SHA1 sha1;
    KeyAndIv derived{iteratedDigest(sha1, password + parameters.salt, parameters.iterations),
                     parameters.iv};
    if (!parameters.hasFixedIv()) {
        sha1.digest(ByteArray(derived.key.view().subspan(scheme.keyLength)), &derived.iv);
        derived.iv.resize(scheme.ivLength);
    }
    derived.key.resize(scheme.keyLength);
    return derived;
}

// The cipher's sizes count, not the scheme's: two-key triple DES gets three keys too.
KeyAndIv deriveWithPkcs12Kdf(const PbeParameters& parameters, const ByteArray& password,
                             const Cipher& cipher) {
    const auto derive = [&](PKCS12_KDF_ID id, int size) {
        ByteArray bytes;
        pkcs12Kdf(id, 8 * size, password.data(), static_cast<int>(password.length()),
                  parameters.salt.data(), static_cast<int>(parameters.salt.length()),
                  parameters.iterations, &bytes);
        return bytes;
    };
    return {derive(kKdfKey, cipher.getKeySize()), derive(kKdfIv, cipher.getIVSize())};
}

KeyAndIv derive(const PbeParameters& parameters, const ByteArray& password, const Cipher& cipher) {
    if (parameters.pbes2) {
        return {
            pbkdf2(password, parameters.salt, parameters.iterations, parameters.scheme->keyLength),
            parameters.iv};
    }
    return parameters.scheme->usesPkcs12Kdf ? deriveWithPkcs12Kdf(parameters, password, cipher)
                                            : deriveWithPbkdf1(parameters, password);
}

}  // namespace

PbeParameters PbeParameters::read(const TypedAlgorithmIdentifier& algorithm) {
    const _PKCS5_info& scheme = knownScheme(algorithm);
    requireSupported(scheme);
    if (scheme.type == kAlgPbes2) {
        return readPbes2(parametersOf(algorithm));
    }
    // PBES1 takes a salt of 8 octets; pkcs-12PbeParams (RFC 7292, appendix C) one of any length.
    const Coding coding = scheme.usesPkcs12Kdf ? Coding::Lenient : Coding::Standard;
    const auto stored = decodeDer<QMPKI::PBEParameter_PDU>(kLog, parametersOf(algorithm), coding);
    return {&scheme, false, ByteArray(stored.get_salt().bytes()), stored.get_iterationCount(),
            scheme.type == kAlgSeedCbc ? kDefaultIvOf16Bytes : ""};
}

PbeParameters PbeParameters::draw(const _PKCS5_info& scheme, bool pbes2, int iterations) {
    PbeParameters parameters{&scheme, pbes2, {}, iterations, {}};
    if (!pbes2) {
        requireSupported(scheme);
    }
    SecureRandom::generateRandom(kSaltSize, parameters.salt);
    if (parameters.hasFixedIv()) {
        parameters.iv = kDefaultIvOf16Bytes;
    } else if (pbes2 && scheme.ivLength > 0) {
        SecureRandom::generateRandom(static_cast<int>(scheme.ivLength), parameters.iv);
    }
    return parameters;
}

TypedAlgorithmIdentifier PbeParameters::describe() const {
    const char* schemeOid = Util::find_oid_by_type(scheme->type);
    if (!pbes2) {
        return {schemeOid, OssOpen::of<QMPKI::PBEParameter_PDU>({salt.view(), iterations})};
    }
    QMPKI::PBKDF2_params derivation;
    derivation.get_salt().set_specified(salt.view());
    derivation.set_iterationCount(static_cast<unsigned>(iterations));
    const QMPKI::PBES2_params parameters(
        {QMPKI::oid::id_PBKDF2, OssOpen::of<QMPKI::PBKDF2_params_PDU>(derivation)},
        {schemeOid, OssOpen::of<QMPKI::IVData_PDU>(iv.view())});
    return {Util::find_oid_by_type(kAlgPbes2), OssOpen::of<QMPKI::PBES2_params_PDU>(parameters)};
}

ByteArray PbeParameters::crypt(CIPHER_MODE direction, const ByteArray& password,
                               const ByteArray& data) const {
    const std::unique_ptr<Cipher> cipher(
        Cipher::getInstance(platform::printfFormat("%s/CBC/PKCS5Padding", scheme->cipher).c_str()));
    const KeyAndIv derived = derive(*this, password, *cipher);
    cipher->init(direction, SecretKey(derived.key), derived.iv);
    ByteArray result;
    cipher->doFinal(data, &result);
    return result;
}

}  // namespace pkitoolkit
