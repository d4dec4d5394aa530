#include <optional>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"

namespace components::toolkit {

namespace {

const Bytes& peerOf(const Bytes& peer) {
    if (peer.empty()) {
        fail(kNoPeerCertificate);
    }
    return peer;
}

}  // namespace

void Session::envelopData(Text data) {
    product = toBase64(envelope(bytesOfText(data), peerOf(state_->peer), state_->cipher));
}

void Session::envelopFile(Text dataFile, Text envelopedFile) {
    const StreamedFile content = streamedPageFile(dataFile);
    if (content.size == 0) {
        // Sealed in memory, as it always was, since it has nothing to stream.
        product = state_->outputs.write(
            envelopedFile, envelope({}, peerOf(state_->peer), state_->cipher), dataFile);
        return;
    }
    const EnvelopeAround around =
        envelopeAround(content.size, peerOf(state_->peer), state_->cipher);
    ChunkCipher cipher(state_->cipher, around.key, around.iv, true, kEnvelopingFailed);
    product = state_->outputs.write(
        envelopedFile,
        [&](platform::StagedFile& staged) {
            static_cast<void>(staged.write(around.message.head));
            static_cast<void>(cipherInto(staged, content, 0, content.size, cipher));
            return staged.write(around.message.tail);
        },
        dataFile);
}

namespace {

/// The content key, decrypted with the subscriber's key-management key.
DecryptKey contentKeyOf(const Credential& credential) {
    return [&credential](ByteView block) -> std::optional<platform::SecretBytes> {
        const auto key = credential.decrypt(block);
        if (!key) {
            return std::nullopt;
        }
        return platform::toSecret(*key);
    };
}

OpenedEnvelope openWith(const Credential& credential, ByteView message) {
    return openEnvelope(message, credential.certificate(Pair::KeyManagement).encoding(),
                        contentKeyOf(credential));
}

}  // namespace

void Session::openData(Text enveloped) {
    OpenedEnvelope opened = openWith(credential(), decoded(enveloped));
    product = textOf(opened.content);
    state_->key = std::move(opened.key);
    state_->iv = std::move(opened.iv);
    state_->cipher = opened.cipher;
}

void Session::openFile(Text envelopedFile, Text dataFile) {
    const StreamedFile message = streamedPageFile(envelopedFile);
    const Credential& holder = credential();
    if (auto found =
            openEnvelopeFile(message.opened(), holder.certificate(Pair::KeyManagement).encoding(),
                             contentKeyOf(holder))) {
        // Nothing is published before the whole ciphertext has decrypted with a good padding.
        ChunkCipher cipher(found->opened.cipher, found->opened.key, found->opened.iv, false,
                           kNotForThisKey);
        product = state_->outputs.write(
            dataFile,
            [&](platform::StagedFile& staged) {
                return cipherInto(staged, message, found->ciphertextOffset, found->ciphertextSize,
                                  cipher, found->segmented);
            },
            envelopedFile);
        state_->key = std::move(found->opened.key);
        state_->iv = std::move(found->opened.iv);
        state_->cipher = found->opened.cipher;
        return;
    }
    OpenedEnvelope opened = openWith(holder, messageBytes(readPageFile(envelopedFile)));
    product = state_->outputs.write(dataFile, opened.content, envelopedFile);
    state_->key = std::move(opened.key);
    state_->iv = std::move(opened.iv);
    state_->cipher = opened.cipher;
}

}  // namespace components::toolkit
