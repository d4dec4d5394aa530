#include "pkitoolkit/src/pkcs/card/save_token_util.h"

#include <QString>
#include <exception>
#include <string>
#include <vector>

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/card/codes.h"
#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/card/card_error.h"
#include "platform/code_page.h"

namespace QMPKI {
namespace {

using pkitoolkit::openKeyFile;

constinit const pkitoolkit::Logger kLog{"SaveTokenUtil"};

// A shorter signing key cannot be what the password was meant to open.
constexpr unsigned kShortestSigningKey = 500;
// The signing key of a token without the marker, under PBES1 and without its random value.
constexpr const char* kLegacyKeyCopy = "newsignEncKey.ber";

// Whether the token keeps the random value inside the signing key. A token that cannot be reached
// or opened with the PIN fails at once; any other failure means that there is no marker.
bool hasMarker(SaveToken& token, const ByteArray& pin) {
    ByteArray marker;
    try {
        token.read(TOKEN_FORMAT_MARKER, pin, &marker);
    } catch (const PKIException& failure) {
        const int code = failure.getErrorCode();
        if (code >= pkitoolkit::kCardContextFailed && code <= pkitoolkit::kCardPinNotVerified) {
            throw;
        }
        return false;
    }
    return !marker.isEmpty();
}

template <class Password>
ByteArray sealWithPbes1(const ByteArray& plain, const Password& password) {
    PBES pbes;
    pbes.setPassword(password);
    pbes.setPBES2(false);
    pbes.setPriKey(plain);
    ByteArray sealed;
    pbes.encode(&sealed);
    return sealed;
}

ByteArray encoded(X509Certificate& certificate) {
    ByteArray der;
    certificate.encode(&der);
    return der;
}

void put(ByteArray* out, const ByteArray& value) {
    if (out != nullptr) {
        *out = value;
    }
}

}  // namespace

bool SaveTokenUtil::checkConnect(ByteArray pin, ByteArray* readerName) {
    SaveToken token;
    try {
        ByteArray certificate;
        token.read(TOKEN_SIGN_CERT, pin, &certificate);
    } catch (const PKIException& failure) {
        if (failure.getErrorCode() != pkitoolkit::kCardItemMissing) {
            return false;
        }
    }
    token.getReaderName(readerName);
    return true;
}

void SaveTokenUtil::readCerts(ByteArray pin, ByteArray* readerName, ByteArray* signCert,
                              ByteArray* kmCert) {
    SaveToken token;
    token.read(TOKEN_SIGN_CERT, pin, signCert);
    token.getReaderName(readerName);
    try {
        token.read(TOKEN_KM_CERT, pin, kmCert);
    } catch (const PKIException&) {
        // A token may hold a signing pair alone.
    }
}

void SaveTokenUtil::readKeys(ByteArray readerName, ByteArray pin, ByteArray password,
                             ByteArray* signEncKey, ByteArray* signPriKey, ByteArray* kmEncKey,
                             ByteArray* kmPriKey, ByteArray* signRandom) {
    SaveToken token;
    token.setReaderName(readerName);
    const bool legacy = !hasMarker(token, pin);
    ByteArray stored;
    token.read(TOKEN_SIGN_PRI_KEY, pin, &stored);
    ByteArray random;
    if (legacy) {
        token.read(TOKEN_SIGN_RANDOM, pin, &random);
    }

    ByteArray encrypted;
    ByteArray plain;
    try {
        plain = openKeyFile(stored, password);
        RSAPrivateKey key;
        key.decode(plain);
        if (legacy) {
            key.setRandom(random);
            key.encode(&plain);
            encrypted = sealWithPbes1(plain, password);
        } else {
            key.getRandom(&random);
            encrypted = stored;
        }
        if (plain.length() < kShortestSigningKey) {
            put(signEncKey, ByteArray());
            put(signPriKey, ByteArray());
            kLog.fail<InvalidPrivateKeyInfoException>(
                pkitoolkit::kCardKeyNotOpened,
                "개인키 복호화 결과에 이상이 있습니다.(길이부족)"_ko);
        }
    } catch (const PKIException& failure) {
        // A key under a scheme that is not offered opens with no password: it is not a wrong one.
        if (failure.getErrorCode() == pkitoolkit::kUnknownAlgorithm ||
            failure.getErrorCode() == pkitoolkit::kNotSupported) {
            throw;
        }
        kLog.fail<InvalidPrivateKeyInfoException>(
            pkitoolkit::kCardKeyNotOpened,
            "인증서 암호가 틀립니다. 다시 확인하시기 바랍니다.(%s)"_ko,
            std::string(failure.what()));
    }
    put(signEncKey, encrypted);
    put(signPriKey, plain);
    put(signRandom, random);

    try {
        ByteArray kmStored;
        token.read(TOKEN_KM_PRI_KEY, pin, &kmStored);
        const ByteArray kmPlain = openKeyFile(kmStored, password);
        put(kmEncKey, kmStored);
        put(kmPriKey, kmPlain);
    } catch (const PKIException&) {
        // A token may hold a signing pair alone.
    }
}

void SaveTokenUtil::writeCertAndKey(ByteArray readerName, ByteArray pin, QString password,
                                    X509Certificate* signCert, ByteArray* signEncKey,
                                    X509Certificate* kmCert, ByteArray* kmEncKey) {
    if (signCert == nullptr || signEncKey == nullptr) {
        kLog.fail<NullPointerException>(pkitoolkit::kNullArgument,
                                        "서명용 인증서와 개인키를 지정해 주세요."_ko);
    }
    SaveToken token;
    token.setReaderName(readerName);
    const bool legacy = !hasMarker(token, pin);

    struct Item {
        SaveTokenMapType type;
        ByteArray data;
    };
    std::vector<Item> items;
    if (legacy) {
        RSAPrivateKey key;
        key.decode(openKeyFile(*signEncKey, password));
        ByteArray random;
        key.getRandom(&random);
        key.useAttribute(false);
        ByteArray bare;
        key.encode(&bare);
        const ByteArray sealed = sealWithPbes1(bare, password);
        FileUtil::save(kLegacyKeyCopy, sealed, true);
        items.push_back({TOKEN_SIGN_RANDOM, random});
        items.push_back({TOKEN_SIGN_PRI_KEY, sealed});
    } else {
        items.push_back({TOKEN_SIGN_PRI_KEY, *signEncKey});
    }
    items.push_back({TOKEN_SIGN_CERT, encoded(*signCert)});
    if (kmCert != nullptr && kmEncKey != nullptr) {
        items.push_back(
            {TOKEN_KM_PRI_KEY,
             legacy ? sealWithPbes1(openKeyFile(*kmEncKey, password), password) : *kmEncKey});
        items.push_back({TOKEN_KM_CERT, encoded(*kmCert)});
    }

    // A pair of which one part does not fit must not replace the one on the token.
    for (const Item& item : items) {
        token.requireFits(item.type, item.data);
    }
    for (const Item& item : items) {
        token.write(item.type, pin, item.data);
    }
}

void SaveTokenUtil::removeAll(ByteArray readerName, ByteArray pin) {
    SaveToken token;
    token.setReaderName(readerName);
    token.remove(TOKEN_SIGN_CERT, pin);
    token.remove(TOKEN_SIGN_PRI_KEY, pin);
    try {
        token.remove(TOKEN_SIGN_RANDOM, pin);
    } catch (const PKIException&) {
        // Tokens with the marker keep no random value of their own.
    }
    std::exception_ptr firstFailure;
    for (const auto item : {TOKEN_KM_CERT, TOKEN_KM_PRI_KEY}) {
        try {
            token.remove(item, pin);
        } catch (const PKIException& failure) {
            // A token without a key-management pair may lack its application or files.
            const bool pairAbsent = token.cardStatus_ == platform::card::kFileNotFound ||
                                    (failure.getErrorCode() == pkitoolkit::kCardNotSelected &&
                                     token.cardStatus_ <= UINT16_MAX);
            if (!pairAbsent && !firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

}  // namespace QMPKI
