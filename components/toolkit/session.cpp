#include "components/toolkit/session.h"

#include <string>

#include "platform/files.h"

namespace components::toolkit {

std::string textOf(ByteView bytes) {
    return std::string(platform::asText(bytes));
}

ByteView bytesOfText(std::string_view text) {
    return platform::asBytes(text);
}

Bytes decoded(std::string_view text) {
    auto bytes = platform::fromBase64(text);
    if (!bytes) {
        fail(kNotBase64);
    }
    return std::move(*bytes);
}

/// A message as a file holds it: DER, or Base64 of it.
Bytes messageBytes(Bytes content) {
    if (!content.empty() && content.front() == 0x30) {
        return content;
    }
    return decoded(textOf(content));
}

Bytes readPageFile(std::string_view path) {
    auto bytes = platform::readFile(pagePath(path), kLargestFile);
    if (!bytes) {
        throw Failure(kFileNotRead);
    }
    return std::move(*bytes);
}

Bytes certificateBytes(std::string_view text) {
    constexpr std::string_view kBegin = "-----BEGIN";
    if (const size_t begin = text.find(kBegin); begin != std::string_view::npos) {
        const size_t body = text.find('\n', begin);
        const size_t end = text.find("-----END", body);
        if (body == std::string_view::npos || end == std::string_view::npos) {
            throw Failure(kBadCertificate);
        }
        text = text.substr(body + 1, end - body - 1);
    }
    std::string compact;
    std::ranges::copy_if(text, std::back_inserter(compact),
                         [](char c) { return c != '\r' && c != '\n' && c != ' '; });
    auto bytes = platform::fromBase64(compact);
    if (!bytes || bytes->empty()) {
        throw Failure(kBadCertificate);
    }
    return std::move(*bytes);
}

Session::~Session() {
    forgetProduct();
}

void Session::forgetProduct() {
    platform::wipe(product.data(), product.size());
    product.clear();
}

const Credential& Session::credential() const {
    if (!chosen) {
        throw Failure(kNothingSelected);
    }
    return *chosen;
}

Signer Session::signer() const {
    return {platform::toBytes(credential().certificate().encoding()), chosen};
}

void Session::requireCleared(const std::vector<FoundSigner>& found) const {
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

const platform::SecretBytes& Session::keyFor(std::string_view given) {
    if (!given.empty()) {
        const Bytes bytes = decoded(given);
        key.assign(bytes.begin(), bytes.end());
    }
    if (key.empty()) {
        fail(kNoSymmetricKey);
    }
    return key;
}

}  // namespace components::toolkit
