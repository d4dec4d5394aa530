// Known-answer tests of the digests, ciphers and generator, made through the exports.
#pragma once

namespace cryptomodule {

bool has160KnownAnswer();
bool sha1KnownAnswer();
bool sha256KnownAnswer();
bool sha384KnownAnswer();
bool sha512KnownAnswer();
bool hmacKnownAnswer();
bool seedKnownAnswer();
bool ariaKnownAnswer();
bool fips186KnownAnswer();

}  // namespace cryptomodule
