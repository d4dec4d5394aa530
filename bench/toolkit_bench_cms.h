#pragma once

#include <string>

namespace bench {

/// Seconds for OpenSSL to do what a list signing does once the user has said yes: read the
/// signer's certificate and key files and decrypt the key, then sign `items` texts ("item 0",
/// "item 1", ...), each one a SignedData in a ContentInfo that carries the text, the signer's
/// certificate and the content type, signing time and digest as signed attributes, with SHA-256
/// and RSA, then in Base64. The fastest of `rounds`. Apart from the toolkit, since OpenSSL's names
/// clash with the agent's.
double secondsToSignWithCms(const std::string& certificateFile, const std::string& keyFile,
                            const std::string& password, int items, int rounds);

}  // namespace bench
