/*
 * Signs and verifies with RSA by choosing the module's function from a table keyed by padding and
 * by whether the data is already a digest. A run needs `initSign` or `initVerify`, then `update`,
 * then `sign` or `verify`; once the module step is over the keys and data are dropped, while mode
 * and digest stay for the next run.
 */
#include "pkitoolkit/src/crypto/rsa_signature.h"

#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

// The module's exports for one padding and one kind of input.
struct Scheme {
    SIGNATURE_OP_MODE mode;
    bool takesDigest;
    // The types come from the PKCS #1 v1.5 exports, so the PSS and digest variants must share
    // their parameters to fit the table.
    decltype(&PubSignRSACRT) signWithCrt;
    decltype(&PubSignRSA) signPlainly;
    decltype(&PubVerifyRSA) verify;
};

constexpr Scheme kSchemes[] = {
    {kSignaturePkcs15, false, PubSignRSACRT, PubSignRSA, PubVerifyRSA},
    {kSignaturePkcs15, true, NonHashPubSignRSACRT, NonHashPubSignRSA, NonHashPubVerifyRSA},
    {kSignaturePss, false, PubSignRSACRT_PSS, PubSignRSA_PSS, PubVerifyRSA_PSS},
    {kSignaturePss, true, NonHashPubSignRSACRT_PSS, NonHashPubSignRSA_PSS, NonHashPubVerifyRSA_PSS},
};

// PSS on a ready digest, for example, passes three rows and takes the fourth, with
// `NonHashPubSignRSACRT_PSS`. An unlisted mode throws with `refusal`.
const Scheme& schemeFor(const Logger& log, SIGNATURE_OP_MODE mode, bool takesDigest,
                        const std::string& refusal, Site site = Site::current()) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.mode == mode && scheme.takesDigest == takesDigest) {
            return scheme;
        }
    }
    log.fail<QMPKI::NoSuchAlgorithmException>({kUnknownAlgorithm, site}, refusal, mode);
}

}  // namespace

void RSASignature::sign(ByteArray* out) {
    // A key of another type becomes null here and is then reported as not set.
    auto* publicKey = dynamic_cast<RSAPublicKey*>(publicKey_);
    auto* privateKey = dynamic_cast<RSAPrivateKey*>(privateKey_);
    requireData();
    requirePublicKey(publicKey);
    requirePrivateKey(privateKey);
    requireOutput(out);
    const unsigned hashId = hashIdForSigning();
    const Scheme& scheme =
        schemeFor(logger(), mode_, dataIsDigest_, "알수 없는 RSA 모드(%d)입니다."_ko);

    ModuleOutput output;
    ReturnCode status =
        scheme.signWithCrt(output, ModuleInput(data_), privateKey->getRSARawPriKeyCRT(), hashId);
    // The faster CRT form does not take every key.
    if (status != CRYPT_OK) {
        status = scheme.signPlainly(output, ModuleInput(data_), privateKey->getRSAPriKey(),
                                    publicKey->getRawRSAPublicKey(), hashId);
    }
    // Clearing before the status check drops the keys and data after a failed signature too.
    clear();
    requireModuleSuccess<QMPKI::InitializationException>(logger(), kNotInitialized, status);
    out->assign(output.bytes());
}

bool RSASignature::verify(const ByteArray* signature) {
    requireData();
    const unsigned hashId = hashIdForVerifying();
    requirePublicKey(publicKey_);
    const Scheme& scheme =
        schemeFor(logger(), mode_, dataIsDigest_, "알수없는 RSA 모드(%d)입니다."_ko);

    auto* key = dynamic_cast<RSAPublicKey*>(publicKey_);
    uint8_t verdict = CRYPT_VERIFY_INVALID;
    // A null signature, a key of another type or a failed module call gives false, not an
    // exception.
    const bool checked = key != nullptr && signature != nullptr &&
                         scheme.verify(&verdict, ModuleInput(*signature), key->getRawRSAPublicKey(),
                                       ModuleInput(data_), hashId) == CRYPT_OK;
    if (!checked) {
        logger().error("fail");
    }
    clear();
    return checked && verdict == CRYPT_VERIFY_VALID;
}

void RSASignature::clear() {
    clearData();
    privateKey_ = nullptr;
    publicKey_ = nullptr;
}
