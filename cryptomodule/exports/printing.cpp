#include <algorithm>
#include <cstdio>

#include "cryptomodule/api/module.h"
#include "cryptomodule/exports/arguments.h"
#include "cryptomodule/exports/guard.h"

using namespace cryptomodule;

namespace {

struct Label {
    AlgorithmID id;
    const char* text;
};

constexpr Label kOperations[] = {
    {CRYPT_OP_ENCRYPT, "Enc:"},      {CRYPT_OP_DECRYPT, "Dec:"}, {CRYPT_OP_SIGN, "Signing:"},
    {CRYPT_OP_VERIFY, "Verifying:"}, {CRYPT_OP_HASH, "Hash:"},
};

constexpr Label kAlgorithms[] = {
    {CRYPT_HASH_MD5, "MD5:"},
    {CRYPT_HASH_SHA1, "SHA1:"},
    {CRYPT_HASH_HAS160, "HAS160:"},
    {CRYPT_HASH_SHA256, "SHA256:"},
    {CRYPT_HASH_SHA384, "SHA384:"},
    {CRYPT_HASH_SHA512, "SHA512:"},
    {CRYPT_CIPHER_DES, "DES:"},
    {CRYPT_CIPHER_TDES, "3DES:"},
    {CRYPT_CIPHER_SEED, "SEED:"},
    {CRYPT_CIPHER_ARIA, "ARIA:"},
    {CRYPT_CIPHER_ARCFOUR, "ARCFOUR:"},
    {CRYPT_SCHEME_RSA_V15, "RSA v1.5:"},
    {CRYPT_SCHEME_RSA_V21, "RSA v2.1:"},
    {CRYPT_SCHEME_DSA, "DSA:"},
    {CRYPT_SCHEME_KCDSA, "KCDSA:"},
    {CRYPT_SCHEME_ECDSA, "ECDSA:"},
};

constexpr Label kModes[] = {
    {CRYPT_MODE_ECB, "ECB:"},     {CRYPT_MODE_CBC, "CBC:"},     {CRYPT_MODE_OFB, "OFB:"},
    {CRYPT_MODE_CFB, "CFB:"},     {CRYPT_MODE_CTR, "CTR:"},     {CRYPT_MODE_CFB1, "CFB1:"},
    {CRYPT_MODE_CFB8, "CFB8:"},   {CRYPT_MODE_CFB16, "CFB16:"}, {CRYPT_MODE_CFB32, "CFB32:"},
    {CRYPT_MODE_CFB64, "CFB64:"},
};

void printLabel(std::span<const Label> labels, AlgorithmID id) {
    const auto label = std::ranges::find(labels, id, &Label::id);
    std::fputs(label != labels.end() ? label->text : "Unknown:", stdout);
}

void print(const char* label, const _KLongInteger& value) {
    require(value.length <= CRYPT_LI_WORDS);
    const char sign = value.sign == CRYPT_LI_POSITIVE   ? '+'
                      : value.sign == CRYPT_LI_NEGATIVE ? '-'
                                                        : '?';
    std::printf("%s[%c%u] ", label, sign, unsigned{value.length});
    for (size_t i = value.length; i != 0; --i) {
        std::printf("%u", value.data[i - 1]);
    }
    std::puts(value.length == 0 ? "00000000" : "");
}

void print(const char* title, const _PointEC& point) {
    std::puts(title);
    print("x: ", point.x);
    print("y: ", point.y);
}

void printPair(const _KeyRSAPub& pub, const _KeyRSAPrv& prv) {
    std::puts("Public Key for RSA");
    print("e = ", pub.e);
    print("n = ", pub.n);
    std::puts("Private Key for RSA");
    print("p = ", prv.p);
    print("q = ", prv.q);
    print("d = ", prv.d);
    print("n = ", prv.n);
}

template <typename Key>
void printDomain(const char* kind, const char* scheme, const Key& key) {
    std::printf("%s Key for %s\n", kind, scheme);
    print("p = ", key.p);
    print("q = ", key.q);
    print("g = ", key.g);
}

template <typename Public, typename Private>
void printPair(const char* scheme, const Public& pub, const Private& prv) {
    printDomain("Public", scheme, pub);
    print("y = ", pub.y[0]);
    printDomain("Private", scheme, prv);
    print("x = ", prv.x[0]);
}

void printPair(const _KeyECDSAPub& pub, const _KeyECDSAPrv& prv) {
    std::puts("Public Key for ECDSA");
    print("Q: ", pub.Q);
    std::puts("Private Key for ECDSA");
    print("d: ", prv.d);
    print("G: ", prv.G);
    std::puts("Curve for ECDSA\nE: ");
    print("a: ", pub.curve.a);
    print("b: ", pub.curve.b);
    print("n: ", pub.curve.n);
    print("h: ", pub.curve.h);
}

template <typename Key>
const Key& as(const void* record) {
    return required(static_cast<const Key*>(record));
}

}  // namespace

ReturnCode ShowLI(const _KLongInteger* value) {
    return gated([&] { print("", required(value)); });
}

ReturnCode ShowOctetString(const _KOctetString* bytes) {
    return gated([&] {
        if (required(bytes).length == 0) {
            std::puts("NULL");
            return;
        }
        const ByteView view = inputOf(bytes);
        std::printf("size:%zu, cont: ", view.size());
        for (size_t i = 0; i < view.size(); ++i) {
            std::printf("%02x%c", view[i], i + 1 < view.size() ? ':' : '\n');
        }
    });
}

ReturnCode showPointEC(const _PointEC* point, const char* name) {
    return gated([&] {
        require(point != nullptr && name != nullptr);
        std::fputs(name, stdout);
        print(".x : ", point->x);
        std::fputs(name, stdout);
        print(".y : ", point->y);
    });
}

ReturnCode showCurveEC(const _KCurveEC* curve) {
    return gated([&] {
        require(curve != nullptr);
        std::puts("    curve is .... y^2 = x^3 + ax + b (defined over GF(p))");
        print("    a = ", curve->a);
        print("    b = ", curve->b);
        print("    p = ", curve->p);
        print("    n = ", curve->n);
        print("    h = ", curve->h);
    });
}

ReturnCode ShowAlgorithm(AlgorithmID id) {
    return gated([&] {
        const AlgorithmID operation = id & CRYPT_OP_MASK;
        const AlgorithmID algorithm = id & CRYPT_ALGORITHM_MASK;
        printLabel(kOperations, operation);
        printLabel(kAlgorithms, operation == CRYPT_OP_HASH ? algorithm | operation : algorithm);
        if ((operation == CRYPT_OP_ENCRYPT || operation == CRYPT_OP_DECRYPT) &&
            (algorithm == CRYPT_CIPHER_SEED || algorithm == CRYPT_CIPHER_ARIA)) {
            printLabel(kModes, id & CRYPT_MODE_MASK);
        }
    });
}

ReturnCode ShowPubKeyPair(const void* publicKey, const void* privateKey, AlgorithmID id) {
    return gated([&] {
        switch (id & CRYPT_ALGORITHM_MASK) {
            case CRYPT_SCHEME_RSA_V15:
                return printPair(as<_KeyRSAPub>(publicKey), as<_KeyRSAPrv>(privateKey));
            case CRYPT_SCHEME_DSA:
                return printPair("DSA", as<_KeyDSAPub>(publicKey), as<_KeyDSAPrv>(privateKey));
            case CRYPT_SCHEME_KCDSA:
                return printPair("KCDSA", as<_KeyKCDSAPub>(publicKey),
                                 as<_KeyKCDSAPrv>(privateKey));
            case CRYPT_SCHEME_ECDSA:
                return printPair(as<_KeyECDSAPub>(publicKey), as<_KeyECDSAPrv>(privateKey));
            default:
                throw Error(CRYPT_ERR_UNKNOWN_ALGORITHM);
        }
    });
}
