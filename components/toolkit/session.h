// What one thread holds on the component between its calls: its settings, its chosen certificate,
// its cipher and key, and the product of its last call; and the texts and files that the calls
// share. Texts are CP949; failures are components::Failure.
#pragma once

#include <cstdint>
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

struct Session {
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    /// Wipes the product, which may be a key or a decrypted text, and forgets it.
    void forgetProduct();

    /// Fails with kNothingSelected.
    const Credential& credential() const;
    /// The chosen credential as the signer of a message. Fails with kNothingSelected.
    Signer signer() const;
    /// Fails for the first signer whose certificate the lists asked for do not clear.
    void requireCleared(const std::vector<FoundSigner>& found) const;
    /// The key given in Base64, which is kept, or else the one kept. Fails with kNoSymmetricKey.
    const platform::SecretBytes& keyFor(std::string_view given);

    std::string product;
    int32_t number = 0;
    std::string errorMessage;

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
    std::shared_ptr<const Credential> chosen;
    std::vector<FoundSigner> signers;
    std::optional<SigDocument> sig;
    OutputFiles outputs;
    // The chosen certificate as GetCertificate() gives it, and its properties, made once from the
    // certificate that the credential decoded when a page first asks for them.
    std::string chosenText;
    std::optional<CertificateProperties> chosenProperties;
    // A signing answer asks for the properties of one certificate one by one.
    std::string describedCertificate;
    CertificateProperties described;
};

std::string textOf(ByteView bytes);
ByteView bytesOfText(std::string_view text);
Bytes decoded(std::string_view text);
/// A message as a file holds it: DER, or Base64 of it.
Bytes messageBytes(Bytes content);
Bytes readPageFile(std::string_view path);

/// A certificate as pages give it: Base64 of its DER, or PEM.
Bytes certificateBytes(std::string_view text);

}  // namespace components::toolkit
