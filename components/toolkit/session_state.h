// What a Session holds between the calls of its thread, and the texts and files that its calls
// share. For the session's own sources alone.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/shared/certificate_properties.h"
#include "components/shared/credential.h"
#include "components/shared/failure.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/session.h"
#include "components/toolkit/status.h"
#include "components/toolkit/streamed_files.h"
#include "keystead/kit/error.h"
#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/secret.h"

namespace components::toolkit {

namespace kit = keystead::kit;
using platform::toBase64;

/// The largest file that a page may have signed, enveloped or read back at once.
constexpr size_t kLargestFile = size_t{1} << 30;

std::string textOf(ByteView bytes);
ByteView bytesOfText(std::string_view text);
Bytes decoded(std::string_view text);
/// A message as a file holds it: DER, or Base64 of it.
Bytes messageBytes(Bytes content);
Bytes readPageFile(std::string_view path);

struct Session::State {
    std::string policies;
    SigningSettings signing;
    // Whether a verification also checks each signer against its issuer's CRL, the root's ARL.
    bool crlCheck = false;
    bool arlCheck = false;
    std::map<std::string, std::string> settings;
    CipherChoice cipher;
    platform::SecretBytes key;
    Bytes iv;
    Bytes peer;
    std::shared_ptr<const Credential> credential;
    std::vector<FoundSigner> signers;
    std::optional<SigDocument> sig;
    OutputFiles outputs;
    // A signing answer asks for the properties of one certificate one by one.
    std::string describedCertificate;
    CertificateProperties described;

    Signer signer() const {
        if (!credential) {
            throw Failure(kNothingSelected);
        }
        const auto chosen = credential;
        return {platform::toBytes(chosen->certificate().encoding()), [chosen](ByteView digest) {
                    return chosen->signDigest(kit::Digest::Sha256, digest);
                }};
    }

    /// Fails for the first signer whose certificate the lists asked for do not clear.
    void requireCleared(const std::vector<FoundSigner>& found) const {
        if (!crlCheck && !arlCheck) {
            return;
        }
        for (const FoundSigner& one : found) {
            const Finding finding = checkRevocation(one.certificate, crlCheck, arlCheck);
            if (finding.status == kRevoked) {
                fail(kRevoked, finding.text);
            }
            if (finding.status != 0) {
                fail(kUntrustedCertificate, finding.text);
            }
        }
    }

    const platform::SecretBytes& keyFor(std::string_view given) {
        if (!given.empty()) {
            const Bytes bytes = decoded(given);
            key.assign(bytes.begin(), bytes.end());
        }
        if (key.empty()) {
            fail(kNoSymmetricKey);
        }
        return key;
    }
};

}  // namespace components::toolkit
