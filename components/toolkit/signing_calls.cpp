#include <iterator>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"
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

void Session::signData(Text data) {
    product = toBase64(signContent(bytesOfText(data), state_->signer(), state_->signing));
}

void Session::signDataStamped(Text data) {
    const auto url = state_->settings.find("TSA_URL");
    if (url == state_->settings.end() || url->second.empty()) {
        fail(kNoTimeStampAuthority);
    }
    SigningSettings settings = state_->signing;
    settings.timeStampUrl = url->second;
    product = toBase64(signContent(bytesOfText(data), state_->signer(), settings));
}

void Session::loginData(Text sessionId, Text identityNumber, Text userInfo) {
    if (state_->peer.empty()) {
        fail(kNoPeerCertificate);
    }
    // Signed by the subscriber, and sealed for the server.
    const Bytes message = loginMessage(bytesOfText(sessionId), credential().identityRandom(),
                                       bytesOfText(identityNumber), bytesOfText(userInfo));
    const Bytes signedMessage = signContent(message, state_->signer(), state_->signing);
    product = toBase64(envelope(signedMessage, state_->peer, state_->cipher));
}

void Session::directory(Text url, int32_t item) {
    product = toBase64(directoryValue(url, item));
}

void Session::signFile(Text dataFile, Text signedFile) {
    const StreamedFile content = streamedPageFile(dataFile);
    if (content.size == 0) {
        // Signed in memory, as it always was, since it has nothing to stream.
        product = state_->outputs.write(
            signedFile, signContent(readPageFile(dataFile), state_->signer(), state_->signing),
            dataFile);
        return;
    }
    const MessageAround message = whileUnchanged(content, [&] {
        return signFileContent(content.opened(), content.size, state_->signer(), state_->signing);
    });
    product = state_->outputs.write(signedFile, filledAround(message, content, 0, content.size),
                                    dataFile);
}

void Session::addSignToData(Text signedData) {
    const Bytes earlier = decoded(signedData);
    product = toBase64(signContent({}, state_->signer(), state_->signing, &earlier));
}

void Session::addSignToFile(Text signedFile, Text addedFile) {
    const StreamedFile file = streamedPageFile(signedFile);
    if (const auto around = whileUnchanged(file, [&] {
            return addSignerToFile(file.opened(), state_->signer(), state_->signing);
        })) {
        product = state_->outputs.write(
            addedFile,
            filledAround(around->message, file, around->contentOffset, around->contentSize),
            signedFile);
        return;
    }
    const Bytes earlier = messageBytes(readPageFile(signedFile));
    product = state_->outputs.write(
        addedFile, signContent({}, state_->signer(), state_->signing, &earlier), signedFile);
}

void Session::verifyData(Text signedData) {
    state_->signers.clear();
    VerifiedMessage verified = verifySigned(decoded(signedData));
    state_->requireCleared(verified.signers);
    state_->signers = std::move(verified.signers);
    product = textOf(verified.content);
}

void Session::verifyFile(Text signedFile, Text dataFile, Text contentFile) {
    state_->signers.clear();
    if (!contentFile.empty()) {
        const Bytes message = messageBytes(readPageFile(signedFile));
        const StreamedFile content = streamedPageFile(contentFile);
        VerifiedMessage verified = whileUnchanged(
            content, [&] { return verifySignedWithFile(message, content.opened(), content.size); });
        // A message that carries its content was signed over that one, not over the file.
        if (!verified.content.empty() && !holdsOnly(content, verified.content)) {
            fail(kWrongSignature);
        }
        state_->requireCleared(verified.signers);
        if (!dataFile.empty()) {
            product =
                verified.content.empty() && content.size != 0
                    ? state_->outputs.write(dataFile,
                                            [&](platform::StagedFile& staged) {
                                                return copyInto(staged, content, 0, content.size);
                                            })
                    : state_->outputs.write(dataFile, verified.content);
        }
        state_->signers = std::move(verified.signers);
        return;
    }
    const StreamedFile file = streamedPageFile(signedFile);
    if (auto verified = whileUnchanged(file, [&] { return verifySignedFile(file.opened()); })) {
        state_->requireCleared(verified->signers);
        if (!dataFile.empty()) {
            product = state_->outputs.write(dataFile, [&](platform::StagedFile& staged) {
                return (verified->segmented ? copySegmentsInto : copyInto)(
                    staged, file, verified->contentOffset, verified->contentSize);
            });
        }
        state_->signers = std::move(verified->signers);
        return;
    }
    const Bytes message = messageBytes(readPageFile(signedFile));
    VerifiedMessage verified = verifySigned(message);
    state_->requireCleared(verified.signers);
    if (!dataFile.empty()) {
        product = state_->outputs.write(dataFile, verified.content);
    }
    state_->signers = std::move(verified.signers);
}

void Session::signerItem(int32_t signer, int32_t item) {
    if (item == kCount) {
        number = static_cast<int32_t>(state_->signers.size());
        return;
    }
    if (signer < 1 || static_cast<size_t>(signer) > state_->signers.size()) {
        fail(kNoSuchItem);
    }
    const FoundSigner& found = state_->signers[static_cast<size_t>(signer - 1)];
    switch (item) {
        case kDn:
            product = found.subjectDn;
            return;
        case kCertificate:
            product = toBase64(found.certificate);
            return;
        case kTime:
            product = found.signingTime;
            return;
        default:
            break;
    }
    if (!found.timeStamp) {
        fail(kNoSuchItem, "time stamp");
    }
    switch (item) {
        case kTimeStampServer:
            product = found.timeStamp->serverDn;
            return;
        case kTimeStampTime:
            product = found.timeStamp->genTime;
            return;
        case kTimeStampSerial:
            product = found.timeStamp->serialNumber;
            return;
        default:
            fail(kNoSuchItem);
    }
}

void Session::signatureOf(int32_t dataType, Text data) {
    product = toBase64(credential().signDigest(kit::Digest::Sha256, digestFor(dataType, data)));
}

void Session::verifySignature(int32_t dataType, Text data, Text signature, Text certificate) const {
    // The DigestInfo of SHA-256 (RFC 8017, 9.2) before the digest.
    constexpr uint8_t kSha256Info[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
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
        holds = platform::equalInConstantTime(signer.publicKey().decrypt(given).view(), expected);
    });
    if (!holds) {
        fail(kWrongSignature);
    }
}

}  // namespace components::toolkit
