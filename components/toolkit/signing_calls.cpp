#include <iterator>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"
#include "keystead/kit/error.h"

namespace components::toolkit {

namespace {

enum DataType : int32_t { kDataText = 0, kDataBase64 = 1, kDataDigest = 2 };

Bytes digestFor(int32_t dataType, std::string_view data) {
    switch (dataType) {
        case kDataText:
            return digest(kHashSha256, bytesOfText(data));
        case kDataBase64:
            return digest(kHashSha256, decoded(data));
        case kDataDigest:
            return decoded(data);
        default:
            fail(kUnsupported, "data type");
    }
}

}  // namespace

// Signing and verification.

HResult Toolkit::SignData(Text data, Status* status) {
    return step(status, [&](Session& s) {
        s.product = toBase64(signContent(bytesOfText(data), s.signer(), s.signing));
    });
}

HResult Toolkit::SignDataWithTimeStampToken(Text data, Status* status) {
    return step(status, [&](Session& s) {
        const auto url = s.settings.find("TSA_URL");
        if (url == s.settings.end() || url->second.empty()) {
            fail(kNoTimeStampAuthority);
        }
        SigningSettings settings = s.signing;
        settings.timeStampUrl = url->second;
        s.product = toBase64(signContent(bytesOfText(data), s.signer(), settings));
    });
}

HResult Toolkit::LoginData(Text sessionId, Text identityNumber, Text userInfo, Status* status) {
    return step(status, [&](Session& s) {
        if (s.peer.empty()) {
            fail(kNoPeerCertificate);
        }
        // Signed by the subscriber, and sealed for the server.
        const Bytes message = loginMessage(bytesOfText(sessionId), s.credential().identityRandom(),
                                           bytesOfText(identityNumber), bytesOfText(userInfo));
        const Bytes signedMessage = signContent(message, s.signer(), s.signing);
        s.product = toBase64(envelope(signedMessage, s.peer, s.cipher));
    });
}

HResult Toolkit::GetDataFromLDAP(Text url, int32_t item, Status* status) {
    return step(status, [&](Session& s) { s.product = toBase64(directoryValue(url, item)); });
}

HResult Toolkit::SignFile(Text dataFile, Text signedFile, Status* status) {
    return step(status, [&](Session& s) {
        const StreamedFile content = streamedPageFile(dataFile);
        if (content.size == 0) {
            // Signed in memory, as it always was, since it has nothing to stream.
            s.product = s.outputs.write(
                signedFile, signContent(readPageFile(dataFile), s.signer(), s.signing), dataFile);
            return;
        }
        const MessageAround message = whileUnchanged(content, [&] {
            return signFileContent(content.opened(), content.size, s.signer(), s.signing);
        });
        s.product =
            s.outputs.write(signedFile, filledAround(message, content, 0, content.size), dataFile);
    });
}

HResult Toolkit::AddSignInSignedData(Text signedData, Status* status) {
    return step(status, [&](Session& s) {
        const Bytes earlier = decoded(signedData);
        s.product = toBase64(signContent({}, s.signer(), s.signing, &earlier));
    });
}

HResult Toolkit::AddSignInSignedFile(Text signedFile, Text addedFile, Status* status) {
    return step(status, [&](Session& s) {
        const StreamedFile file = streamedPageFile(signedFile);
        if (const auto around = whileUnchanged(
                file, [&] { return addSignerToFile(file.opened(), s.signer(), s.signing); })) {
            s.product = s.outputs.write(
                addedFile,
                filledAround(around->message, file, around->contentOffset, around->contentSize),
                signedFile);
            return;
        }
        const Bytes earlier = messageBytes(readPageFile(signedFile));
        s.product = s.outputs.write(addedFile, signContent({}, s.signer(), s.signing, &earlier),
                                    signedFile);
    });
}

HResult Toolkit::VerifySignedData(Text signedData, Text /*content*/, Status* status) {
    return step(status, [&](Session& s) {
        s.signers.clear();
        VerifiedMessage verified = verifySigned(decoded(signedData));
        s.requireCleared(verified.signers);
        s.signers = std::move(verified.signers);
        s.product = textOf(verified.content);
    });
}

HResult Toolkit::VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                                  Status* status) {
    return step(status, [&](Session& s) {
        s.signers.clear();
        if (!contentFile.empty()) {
            const Bytes message = messageBytes(readPageFile(signedFile));
            const StreamedFile content = streamedPageFile(contentFile);
            VerifiedMessage verified = whileUnchanged(content, [&] {
                return verifySignedWithFile(message, content.opened(), content.size);
            });
            // A message that carries its content was signed over that one, not over the file.
            if (!verified.content.empty() && !holdsOnly(content, verified.content)) {
                fail(kWrongSignature);
            }
            s.requireCleared(verified.signers);
            if (!dataFile.empty()) {
                s.product =
                    verified.content.empty() && content.size != 0
                        ? s.outputs.write(dataFile,
                                          [&](platform::StagedFile& staged) {
                                              return copyInto(staged, content, 0, content.size);
                                          })
                        : s.outputs.write(dataFile, verified.content);
            }
            s.signers = std::move(verified.signers);
            return;
        }
        const StreamedFile file = streamedPageFile(signedFile);
        if (auto verified = whileUnchanged(file, [&] { return verifySignedFile(file.opened()); })) {
            s.requireCleared(verified->signers);
            if (!dataFile.empty()) {
                s.product = s.outputs.write(dataFile, [&](platform::StagedFile& staged) {
                    return (verified->segmented ? copySegmentsInto : copyInto)(
                        staged, file, verified->contentOffset, verified->contentSize);
                });
            }
            s.signers = std::move(verified->signers);
            return;
        }
        const Bytes message = messageBytes(readPageFile(signedFile));
        VerifiedMessage verified = verifySigned(message);
        s.requireCleared(verified.signers);
        if (!dataFile.empty()) {
            s.product = s.outputs.write(dataFile, verified.content);
        }
        s.signers = std::move(verified.signers);
    });
}

HResult Toolkit::signerItem(int32_t signer, int32_t item, Status* status) {
    return step(status, [&](Session& s) {
        if (item == kCount) {
            s.number = static_cast<int32_t>(s.signers.size());
            return;
        }
        if (signer < 1 || static_cast<size_t>(signer) > s.signers.size()) {
            fail(kNoSuchItem);
        }
        const FoundSigner& found = s.signers[static_cast<size_t>(signer - 1)];
        switch (item) {
            case kDn:
                s.product = found.subjectDn;
                return;
            case kCertificate:
                s.product = toBase64(found.certificate);
                return;
            case kTime:
                s.product = found.signingTime;
                return;
            default:
                break;
        }
        if (!found.timeStamp) {
            fail(kNoSuchItem, "time stamp");
        }
        switch (item) {
            case kTimeStampServer:
                s.product = found.timeStamp->serverDn;
                return;
            case kTimeStampTime:
                s.product = found.timeStamp->genTime;
                return;
            case kTimeStampSerial:
                s.product = found.timeStamp->serialNumber;
                return;
            default:
                fail(kNoSuchItem);
        }
    });
}

HResult Toolkit::GetSignerCount(Status* status) {
    return signerItem(0, kCount, status);
}
HResult Toolkit::GetSignerDN(int32_t index, Status* status) {
    return signerItem(index, kDn, status);
}
HResult Toolkit::GetSignerCert(int32_t index, Status* status) {
    return signerItem(index, kCertificate, status);
}
HResult Toolkit::GetSigningTime(int32_t index, Status* status) {
    return signerItem(index, kTime, status);
}
HResult Toolkit::GetTimeStampServerDN(int32_t index, Status* status) {
    return signerItem(index, kTimeStampServer, status);
}
HResult Toolkit::GetTimeStampTokenGenTime(int32_t index, Status* status) {
    return signerItem(index, kTimeStampTime, status);
}
HResult Toolkit::GetTimeStampTokenSerialNumber(int32_t index, Status* status) {
    return signerItem(index, kTimeStampSerial, status);
}

HResult Toolkit::GenSignature(int32_t dataType, Text data, Status* status) {
    return step(status, [&](Session& s) {
        s.product =
            toBase64(s.credential().signDigest(kit::Digest::Sha256, digestFor(dataType, data)));
    });
}

HResult Toolkit::VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                                 Status* status) {
    return step(status, [&](Session& /*session*/) {
        // The DigestInfo of SHA-256 (RFC 8017, 9.2) before the digest.
        constexpr uint8_t kSha256Info[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                           0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                           0x01, 0x05, 0x00, 0x04, 0x20};
        const kit::Certificate signer = decodeCertificate(certificateBytes(certificate));
        // Only RSA signs so: an ECDSA or DSA key's signature is not offered, rather than wrong.
        require(signer.publicKey().kind() == kit::KeyKind::Rsa, kUnsupportedAlgorithm,
                "signature algorithm");
        Bytes expected(std::begin(kSha256Info), std::end(kSha256Info));
        const Bytes digest = digestFor(dataType, data);
        expected.insert(expected.end(), digest.begin(), digest.end());
        const Bytes given = decoded(signature);
        bool holds = false;
        kit::succeeds([&] {
            holds =
                platform::equalInConstantTime(signer.publicKey().decrypt(given).view(), expected);
        });
        if (!holds) {
            fail(kWrongSignature);
        }
    });
}

}  // namespace components::toolkit
