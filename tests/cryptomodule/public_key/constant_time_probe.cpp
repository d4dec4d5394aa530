// Runs private operations with the secrets marked as undefined, so that valgrind reports every
// branch and address that depends on them. Usage: constant_time_probe <key file> rsa|ecdsa|cbc|leak
#include <valgrind/memcheck.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "cryptomodule/zevra_crypt.h"
#include "tests/cryptomodule/public_key/constant_time_keys.h"

namespace {

constexpr AlgorithmID kHash = CRYPT_HASH_SHA256;

uint8_t text[] = "Pay the bearer";
const _KOctetString kMessage{sizeof text, text};

template <typename... Numbers>
void markSecret(Numbers&... numbers) {
    ([&] { VALGRIND_MAKE_MEM_UNDEFINED(numbers.data, 4 * numbers.length); }(), ...);
}

// The decrypted block is as undefined as the key, so this covers good and bad padding too.
bool useRsa(void* prv, const _KeyRSAPub& pub, uint32_t flags, AlgorithmID scheme) {
    uint8_t first[512];
    uint8_t second[512];
    _KOctetString ciphertext{0, first};
    _KOctetString out{0, second};
    if (PubSign(&out, &kMessage, prv, &pub, scheme, flags, kHash) != CRYPT_OK ||
        PubEnc(&ciphertext, &kMessage, &pub, scheme, kHash) != CRYPT_OK ||
        PubDec(&out, &ciphertext, prv, &pub, scheme, flags, kHash) != CRYPT_OK) {
        return false;
    }
    first[ciphertext.length - 1] ^= 1;
    const ReturnCode code = PubDec(&out, &ciphertext, prv, &pub, scheme, flags, kHash);
    return code == CRYPT_VERIFY_INVALID || code == CRYPT_OK;
}

bool probeRsa(ProbeKeys& keys) {
    _kstKeyRSAPrvCRT& crt = keys.rsaCrt;
    markSecret(keys.rsaPlain.d, crt.p, crt.q, crt.d, crt.dP, crt.dQ, crt.qInv);
    SetModuleOperateMode_NonAPPROVED();
    bool worked = true;
    for (const AlgorithmID scheme : {CRYPT_SCHEME_RSA_V15, CRYPT_SCHEME_RSA_V21}) {
        for (const auto setBlinding : {SetKeyBlindingMode_ON, SetKeyBlindingMode_OFF}) {
            setBlinding();
            worked = worked && useRsa(&crt, keys.rsaPublic, CRYPT_RSA_CRT, scheme) &&
                     useRsa(&keys.rsaPlain, keys.rsaPublic, 0, scheme);
        }
    }
    return worked;
}

bool probeEcdsa(ProbeKeys& keys) {
    markSecret(keys.ecdsa.d, keys.ecdsaNonce);
    _SigECDSA signature;
    return PubSignECDSA(&signature, &kMessage, &keys.ecdsa, kHash) == CRYPT_OK &&
           PubSignECDSAWithRandom(&signature, &kMessage, &keys.ecdsa, kHash, &keys.ecdsaNonce) ==
               CRYPT_OK;
}

// Good and bad paddings of decrypted blocks, as undefined as the key that decrypted them.
bool probeCbc(ProbeKeys&) {
    bool worked = true;
    for (const uint8_t last : {1, 5, 16, 0, 17, 200}) {
        uint8_t blocks[32];
        std::fill_n(blocks, sizeof blocks, last);
        blocks[20] ^= last == 5 ? 0 : 1;  // a padding of 5 is good, the others are not
        VALGRIND_MAKE_MEM_UNDEFINED(blocks, sizeof blocks);
        _KOctetString record{sizeof blocks, blocks};
        const ReturnCode code = Unpadding128(&record, 2);
        worked = worked && (code == CRYPT_OK) == (last == 5 || last == 1);
    }
    return worked;
}

// Division is not in constant time.
bool probeLeak(ProbeKeys& keys) {
    markSecret(keys.rsaPlain.d);
    char digits[2468];
    return kLIHexLIToDecStr(digits, &keys.rsaPlain.d) == CRYPT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    ProbeKeys keys{};
    if (argc != 3 || !std::ifstream(argv[1]).read(reinterpret_cast<char*>(&keys), sizeof keys)) {
        return 2;
    }
    const std::string_view name = argv[2];
    const auto probe = name == "rsa"     ? probeRsa
                       : name == "ecdsa" ? probeEcdsa
                       : name == "cbc"   ? probeCbc
                                         : probeLeak;
    return probe(keys) ? 0 : 1;
}
