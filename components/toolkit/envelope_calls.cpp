/*
 * Seals data or files for the session's peer certificate and opens envelopes with the subscriber's
 * key-management key. Files are streamed where possible: the message around the content is made
 * first, and the content passes through a ChunkCipher in between. Opening an envelope also stores
 * its content key, IV and cipher in the session, so a later EnvelopData() or EnvelopFile() seals
 * with that cipher unless it is changed in between.
 */
#include <optional>

#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"

namespace components::toolkit {

namespace {

// Passes the certificate through unchanged, so that the check can stand inside the call that uses
// it.
const Bytes& peerOf(const Bytes& peer) {
    if (peer.empty()) {
        fail(kNoPeerCertificate);
    }
    return peer;
}

}  // namespace

HResult Toolkit::EnvelopData(Text data, Status* status) {
    return step(status, [&](Session& s) {
        s.product = toBase64(envelope(bytesOfText(data), peerOf(s.peer), s.cipher));
    });
}

HResult Toolkit::EnvelopFile(Text dataFile, Text envelopedFile, Status* status) {
    return step(status, [&](Session& s) {
        const StreamedFile content = streamedPageFile(dataFile);
        if (content.size == 0) {
            // Sealed in memory, as it always was, since it has nothing to stream.
            s.product =
                s.outputs.write(envelopedFile, envelope({}, peerOf(s.peer), s.cipher), dataFile);
            return;
        }
        // The head is made for exactly this content size and holds the key wrapped for the peer,
        // so the cipher below must use this key and IV and run over all of the content. Padding
        // lengthens it: under SEED, with blocks of 16 bytes, 100 bytes become 112, and 16 become
        // 32.
        const EnvelopeAround around = envelopeAround(content.size, peerOf(s.peer), s.cipher);
        ChunkCipher cipher(s.cipher, around.key, around.iv, true, kEnvelopingFailed);
        s.product = s.outputs.write(
            envelopedFile,
            [&](platform::StagedFile& staged) {
                // The order of the writes is the layout of the message: head, ciphertext, tail.
                static_cast<void>(staged.write(around.message.head));
                static_cast<void>(cipherInto(staged, content, 0, content.size, cipher));
                return staged.write(around.message.tail);
            },
            dataFile);
    });
}

namespace {

/// The content key, decrypted with the subscriber's key-management key.
DecryptKey contentKeyOf(const Credential& credential) {
    // The credential is captured by reference, so the callback must not outlive it. An empty
    // result is reported by the envelope code as kNotForThisKey.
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

HResult Toolkit::DecryptEnvelopedData(Text enveloped, Status* status) {
    return step(status, [&](Session& s) {
        // If opening fails, the assignments below are not reached, and the session keeps its
        // earlier product, key, IV and cipher.
        OpenedEnvelope opened = openWith(s.credential(), decoded(enveloped));
        s.product = textOf(opened.content);
        s.key = std::move(opened.key);
        s.iv = std::move(opened.iv);
        s.cipher = opened.cipher;
    });
}

HResult Toolkit::DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) {
    return step(status, [&](Session& s) {
        const StreamedFile message = streamedPageFile(envelopedFile);
        const Credential& holder = s.credential();
        // This gives the key and the place of the ciphertext, but no content. An empty result
        // means a layout that cannot be streamed, not a wrong key, which throws; the file is then
        // read whole further down.
        if (auto found = openEnvelopeFile(message.opened(),
                                          holder.certificate(Pair::KeyManagement).encoding(),
                                          contentKeyOf(holder))) {
            // Nothing is published before the whole ciphertext has decrypted with a good padding.
            ChunkCipher cipher(found->opened.cipher, found->opened.key, found->opened.iv, false,
                               kNotForThisKey);
            s.product = s.outputs.write(
                dataFile,
                [&](platform::StagedFile& staged) {
                    return cipherInto(staged, message, found->ciphertextOffset,
                                      found->ciphertextSize, cipher, found->segmented);
                },
                envelopedFile);
            // The key is moved out only after the write has succeeded, so a failed decryption
            // leaves the session's earlier key in place.
            s.key = std::move(found->opened.key);
            s.iv = std::move(found->opened.iv);
            s.cipher = found->opened.cipher;
            return;
        }
        OpenedEnvelope opened = openWith(holder, messageBytes(readPageFile(envelopedFile)));
        s.product = s.outputs.write(dataFile, opened.content, envelopedFile);
        s.key = std::move(opened.key);
        s.iv = std::move(opened.iv);
        s.cipher = opened.cipher;
    });
}

}  // namespace components::toolkit
