#include "components/toolkit/cms_signing.h"

#include "components/shared/credential.h"
#include "components/toolkit/cms_steps.h"
#include "components/toolkit/der_heads.h"
#include "components/toolkit/pki_calls.h"
#include "components/toolkit/time_stamp.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/messages/login_data.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/crl.h"

namespace components::toolkit {

Bytes signWith(CMSSignedData& message, const Signer& signer, const SigningSettings& settings,
               MessageAround* around) {
    message.setSignatureAlgorithm(kAlgSha256WithRsa);
    message.setSignerCertNKey(ByteArray(ByteView(signer.certificate)), ByteArray(), nullptr,
                              kSameCertAdded);
    if (settings.signingTime) {
        message.setSigningTime(nullptr);
    }
    if (settings.includeCertificatePath || settings.includeCrl) {
        loadCaList();
        QMPKI::X509Certificate certificate;
        translated(kBadCertificate,
                   [&] { certificate.decode(ByteArray(ByteView(signer.certificate))); });
        if (settings.includeCertificatePath) {
            // A CA that an earlier signer's path holds already is carried once.
            message.addAllCACertificate(&certificate, kSameCertSkipped);
        }
        if (settings.includeCrl) {
            // Only a genuine, current list that clears the signer goes in.
            certificate.validateChain();
            certificate.validateCRL();
            X509CRL list;
            ByteArray der;
            certificate.fetchCRL(&list, &der, false);
            message.setCRL(der);
        }
    }
    ByteArray toBeSigned;
    message.getTobeSigned(true, &toBeSigned);
    const Bytes signature =
        signer.credential->signDigest(keystead::kit::Digest::Sha256, toBeSigned.view());
    if (!settings.timeStampUrl.empty()) {
        // An unsigned attribute: the signature is made before it.
        message.addTimeStampToken(ByteArray(ByteView(stampOf(settings.timeStampUrl, signature))));
    }
    message.setSignature(ByteArray(ByteView(signature)));
    if (around != nullptr) {
        ByteArray head;
        ByteArray tail;
        message.signAround(&head, &tail);
        *around = {bytesOf(head), bytesOf(tail)};
        return {};
    }
    ByteArray out;
    message.sign(&out);
    return bytesOf(out);
}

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
            requireEarlierSigners(message, carried.isEmpty() ? given : carried);
        } else {
            message.setContent(given, nullptr, settings.includeContent);
        }
        return signWith(message, signer, settings);
    });
}

MessageAround signFileContent(const std::string& path, uint64_t size, const Signer& signer,
                              const SigningSettings& settings) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        message.setContentOfFile(path.c_str(), size, nullptr, settings.includeContent);
        MessageAround around;
        signWith(message, signer, settings, &around);
        return around;
    });
}

std::optional<SignedFileAround> addSignerToFile(const std::string& path, const Signer& signer,
                                                const SigningSettings& settings) {
    const auto parts = signedFileParts(path);
    if (!parts || parts->contentSize == 0) {
        return std::nullopt;
    }
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        decodeOverFile(message, parts->message, path, parts->contentOffset, parts->contentSize);
        requireEarlierSigners(message, ByteArray());
        SignedFileAround around;
        signWith(message, signer, settings, &around.message);
        around.contentOffset = parts->contentOffset;
        around.contentSize = parts->contentSize;
        return around;
    });
}

Bytes loginMessage(ByteView sessionId, ByteView random, ByteView identityNumber,
                   ByteView userData) {
    LoginDataProcess message;
    message.setSessionID(ByteArray(sessionId));
    message.setRandom(ByteArray(random));
    message.setSSN(ByteArray(identityNumber));
    message.setUserData(ByteArray(userData));
    ByteArray out;
    require(message.encode(&out), kSigningFailed, "login data");
    return bytesOf(out);
}

}  // namespace components::toolkit
