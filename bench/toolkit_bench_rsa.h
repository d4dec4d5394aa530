#pragma once

namespace bench {

/// One RSASSA-PKCS1-v1_5 signature with SHA-256 by the cryptographic module's exports, with a
/// 2048-bit key. Apart from the toolkit, since OpenSSL's names clash with the agent's.
double secondsPerRsaSignature();

}  // namespace bench
