#include "components/toolkit/formats.h"

#include <fstream>
#include <memory>
#include <mutex>

#include "components/shared/failure.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/status.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/key.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/log/log_wrapper.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_reg.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "platform/code_page.h"

namespace components::toolkit {
namespace {

using QMPKI::CMSSignedData;
using QMPKI::PKIException;

constexpr size_t kFileChunk = size_t{1} << 20;

Bytes bytesOf(const ByteArray& array) {
    return platform::toBytes(array.view());
}

/// Runs a step of the PKI toolkit, and turns its exception into the toolkit's failure.
template <typename Work>
auto translated(Status status, const Work& work) {
    try {
        return work();
    } catch (const Failure&) {
        throw;
    } catch (const PKIException& error) {
        fail(status, error.what());
    }
}

// The toolkit's shared failures in the place of its own.
template <typename Work>
auto translated(SharedStatus status, const Work& work) {
    try {
        return work();
    } catch (const PKIException& error) {
        throw Failure(status, error.what());
    }
}

const char* hashName(int algorithm) {
    switch (algorithm) {
        case kHashMd5:
            return "MD5";
        case kHashSha1:
            return "SHA1";
        case kHashHas160:
            return "HAS160";
        case kHashSha256:
            return "SHA256";
        case kHashSha384:
            return "SHA384";
        case kHashSha512:
            return "SHA512";
        default:
            fail(kUnsupportedAlgorithm);
    }
}

std::unique_ptr<MessageDigest> digestOf(int algorithm) {
    return std::unique_ptr<MessageDigest>(MessageDigest::getInstance(hashName(algorithm)));
}

std::string transformation(CipherChoice cipher) {
    const char* algorithm = cipher.algorithm == kCipherSeed        ? "SEED"
                            : cipher.algorithm == kCipherTripleDes ? "3DES"
                                                                   : nullptr;
    const char* mode = cipher.mode == kModeEcb   ? "ECB"
                       : cipher.mode == kModeCbc ? "CBC"
                       : cipher.mode == kModeCfb ? "CFB"
                       : cipher.mode == kModeOfb ? "OFB"
                                                 : nullptr;
    if (!algorithm || !mode) {
        fail(kUnsupportedAlgorithm);
    }
    return std::string(algorithm) + "/" + mode + "/PKCS5Padding";
}

AlgorithmType envelopeAlgorithm(CipherChoice cipher) {
    // CMS names its content ciphers with the mode: these two are CBC.
    if (cipher.mode != kModeCbc ||
        (cipher.algorithm != kCipherSeed && cipher.algorithm != kCipherTripleDes)) {
        fail(kUnsupportedAlgorithm);
    }
    return cipher.algorithm == kCipherSeed ? kAlgSeedCbc : kAlgTripleDesCbc;
}

std::vector<FoundSigner> verifiedSigners(CMSSignedData& message, const ByteArray& content) {
    const int count = message.getSignerInfoCount();
    require(count > 0, kNoSigner);
    std::vector<FoundSigner> signers;
    for (int index = 0; index < count; ++index) {
        ByteArray certificate;
        message.getSignerCertificate(&certificate, index);
        require(!certificate.isEmpty(), kNoSignerCertificate);
        require(message.verify(content, ByteArray(), index), kWrongSignature);
        FoundSigner signer;
        signer.certificate = bytesOf(certificate);
        const char* dn = message.getSignerDN(index);
        signer.subjectDn = dn ? dn : "";
        try {
            const char* time = message.getSigningTime(index);
            signer.signingTime = time ? time : "";
        } catch (const PKIException&) {
            // A signer need not say when.
        }
        try {
            ByteArray token;
            message.getTimeStampToken(&token, 0, index);
            signer.timeStampToken = bytesOf(token);
        } catch (const PKIException&) {
            // Nor carry a time stamp.
        }
        signers.push_back(std::move(signer));
    }
    return signers;
}

/// Adds the one signer whose key is held elsewhere, and signs.
Bytes signWith(CMSSignedData& message, const Signer& signer, const SigningSettings& settings) {
    message.setSignatureAlgorithm(kAlgSha256WithRsa);
    message.setSignerCertNKey(ByteArray(ByteView(signer.certificate)), ByteArray(), nullptr,
                              kSameCertAdded);
    if (settings.signingTime) {
        message.setSigningTime(nullptr);
    }
    ByteArray toBeSigned;
    message.getTobeSigned(true, &toBeSigned);
    message.setSignature(ByteArray(ByteView(signer.sign(toBeSigned.view()))));
    ByteArray out;
    message.sign(&out);
    return bytesOf(out);
}

}  // namespace

Bytes signContent(ByteView content, const Signer& signer, const SigningSettings& settings,
                  const Bytes* earlier) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        const ByteArray given(content);
        if (earlier) {
            translated(kMalformedMessage, [&] { message.decode(ByteArray(ByteView(*earlier))); });
            ByteArray carried;
            message.getContent(&carried);
            // Every earlier signature must hold over what is signed anew.
            verifiedSigners(message, carried.isEmpty() ? given : carried);
        } else {
            message.setContent(given, nullptr, settings.includeContent);
        }
        return signWith(message, signer, settings);
    });
}

VerifiedMessage verifySigned(ByteView message, ByteView detached) {
    CMSSignedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kWrongSignature, [&] {
        ByteArray content;
        decoded.getContent(&content);
        if (content.isEmpty()) {
            content.assign(detached);
        }
        VerifiedMessage verified;
        verified.signers = verifiedSigners(decoded, content);
        verified.content = bytesOf(content);
        return verified;
    });
}

Bytes envelope(ByteView content, ByteView recipientCertificate, CipherChoice cipher) {
    const AlgorithmType algorithm = envelopeAlgorithm(cipher);
    return translated(kEnvelopingFailed, [&] {
        CMSEnvelopedData message;
        message.setMakeContentInfoType(true);
        message.setContentEncryptionAlgorithm(algorithm);
        translated(kBadRecipient,
                   [&] { message.addRecipientByCert(ByteArray(recipientCertificate)); });
        message.setContent(ByteArray(content), nullptr, true);
        ByteArray out;
        message.envelop(&out);
        return bytesOf(out);
    });
}

OpenedEnvelope openEnvelope(ByteView message, ByteView recipientCertificate,
                            const DecryptKey& decrypt) {
    CMSEnvelopedData decoded;
    translated(kMalformedMessage, [&] { decoded.decode(ByteArray(message)); });
    return translated(kNotForThisKey, [&] {
        const ByteArray certificate(recipientCertificate);
        ByteArray encryptedKey;
        decoded.getEncryptedKey(certificate, &encryptedKey);
        require(!encryptedKey.isEmpty(), kNotForThisKey);
        const auto contentKey = decrypt(encryptedKey.view());
        require(contentKey.has_value(), kNotForThisKey);
        decoded.setRecipientIdentifierAndConEncKey(certificate, ByteArray(ByteView(*contentKey)));
        OpenedEnvelope opened;
        ByteArray content;
        decoded.getContent(&content);
        opened.content = platform::SecretBytes(content.begin(), content.end());
        ByteArray key;
        ByteArray iv;
        decoded.getContentEncryptionKey(&key, &iv);
        opened.key = platform::SecretBytes(key.begin(), key.end());
        opened.iv = bytesOf(iv);
        const std::string oid = decoded.getContentEncryptionAlgorithmOID();
        // SEED-CBC (RFC 4269) or DES-EDE3-CBC (RFC 3370).
        opened.cipher = {oid == "1.2.410.200004.1.4" ? kCipherSeed : kCipherTripleDes, kModeCbc};
        return opened;
    });
}

size_t keySize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 24 : 16;
}

size_t ivSize(CipherChoice cipher) {
    return cipher.algorithm == kCipherTripleDes ? 8 : 16;
}

Bytes runCipher(CipherChoice cipher, ByteView key, ByteView iv, ByteView data, bool encrypt) {
    const std::unique_ptr<Cipher> engine(Cipher::getInstance(transformation(cipher).c_str()));
    require(key.size() == keySize(cipher), kWrongKey);
    require(cipher.mode == kModeEcb || iv.size() == ivSize(cipher), kWrongKey);
    return translated(encrypt ? kEncryptionFailed : kDecryptionFailed, [&] {
        engine->init(encrypt ? ENCRYPT_MODE : DECRYPT_MODE, SecretKey(ByteArray(key)),
                     ByteArray(iv));
        ByteArray out;
        if (!data.empty()) {
            engine->doFinal(ByteArray(data), &out);
        } else {
            engine->doFinal(nullptr, 0, &out);
        }
        return bytesOf(out);
    });
}

Bytes digest(int algorithm, ByteView data) {
    const auto engine = digestOf(algorithm);
    return translated(kInternalError, [&] {
        if (!data.empty()) {
            engine->update(data.data(), static_cast<int>(data.size()));
        }
        ByteArray out;
        engine->digest(&out);
        return bytesOf(out);
    });
}

Bytes fileDigest(int algorithm, const std::string& path) {
    const auto engine = digestOf(algorithm);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure(kFileNotRead);
    }
    std::vector<char> chunk(kFileChunk);
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           file.gcount() > 0) {
        engine->update(reinterpret_cast<const unsigned char*>(chunk.data()),
                       static_cast<int>(file.gcount()));
    }
    if (file.bad()) {
        throw Failure(kFileNotRead);
    }
    ByteArray out;
    engine->digest(&out);
    return bytesOf(out);
}

Bytes randomBytes(size_t count) {
    return translated(kInternalError, [&] {
        ByteArray out;
        SecureRandom::generateRandom(static_cast<int>(count), out);
        return bytesOf(out);
    });
}

Bytes makeSigDocument(ByteView content, const std::string& fileName, const std::string& time,
                      const Signer& signer, const SigningSettings& settings, const Bytes* earlier) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        const ByteArray bytes(content);
        if (earlier) {
            SignedReg previous;
            translated(kMalformedMessage, [&] { previous.decode(ByteArray(ByteView(*earlier))); });
            const std::unique_ptr<ByteArray> signedData(previous.getSignedData());
            message.decode(*signedData);
            verifiedSigners(message, bytes);
        } else {
            message.setContent(bytes, nullptr, false);
        }
        SigningSettings detached = settings;
        detached.includeContent = false;
        const Bytes signedData = signWith(message, signer, detached);
        SignedReg document;
        const ByteArray signedDer(ByteView{signedData});
        document.setSignedData(&signedDer);
        document.setContentFileName(fileName.c_str());
        const ByteArray timeText(time);
        document.setGenTime(&timeText);
        document.setContent(&bytes);
        const std::unique_ptr<ByteArray> stored(document.encode());
        return bytesOf(*stored);
    });
}

SigDocument readSigDocument(ByteView stored) {
    SignedReg document;
    translated(kMalformedMessage, [&] { document.decode(ByteArray(stored)); });
    return translated(kWrongSignature, [&] {
        SigDocument read;
        const std::unique_ptr<ByteArray> content(document.getContent());
        const std::unique_ptr<ByteArray> name(document.getContentFileName());
        const std::unique_ptr<ByteArray> time(document.getGenTime());
        const std::unique_ptr<ByteArray> signedData(document.getSignedData());
        CMSSignedData message;
        message.decode(*signedData);
        read.signers = verifiedSigners(message, *content);
        read.content = bytesOf(*content);
        read.fileName = std::string(name->text());
        read.modificationTime = std::string(time->text());
        return read;
    });
}

Finding validateCertificate(ByteView certificate) {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        try {
            // The installed list of CAs; without it no certificate is valid.
            PKIToolKitMain::CAChainInitialize(nullptr, nullptr);
            // The page names the policies that it accepts, and the session checks them.
            PKIToolKitMain::setAllowAnyPolcies(true);
        } catch (const std::exception&) {
            // Every validation then reports its certificate as untrusted.
        }
    });
    QMPKI::X509Certificate decoded;
    try {
        decoded.decode(ByteArray(certificate));
    } catch (const PKIException& error) {
        return {kBadCertificate, error.what()};
    }
    try {
        if (decoded.validate()) {
            return {};
        }
        return {kUntrustedCertificate, ""};
    } catch (const PKIException& error) {
        const std::string text = error.what();
        if (error.getErrorCode() != pkitoolkit::kCertificateRevoked) {
            return {kUntrustedCertificate, text};
        }
        const std::string& start = "폐지시간("_ko;
        const size_t from = text.find(start);
        const size_t to = text.find(')', from);
        return {kRevoked, from == std::string::npos || to == std::string::npos
                              ? text
                              : text.substr(from + start.size(), to - from - start.size())};
    }
}

void quietToolkitLog() {
    LogWrapper::instance()->disableAll();
}

}  // namespace components::toolkit
