#pragma once

#include <cstdint>
#include <span>

namespace bench {

/// Seconds for OpenSSL to sign `items` texts ("item 0", "item 1", ...) as the list signing does:
/// each one a SignedData in a ContentInfo that carries the text, the signer's certificate and the
/// content type, signing time and digest as signed attributes, with SHA-256 and RSA, then in
/// Base64. The fastest of `rounds`. Apart from the toolkit, since OpenSSL's names clash with the
/// agent's.
double secondsToSignWithCms(std::span<const uint8_t> certificate, std::span<const uint8_t> key,
                            int items, int rounds);

}  // namespace bench
