// HAS-160 and KCDSA, which OpenSSL lacks, through the cryptographic module. For the kit's own
// use: callers go through digest.h and keys.h.
#pragma once

#include "keystead/kit/keys.h"

namespace keystead::kit {

ByteString has160(ByteView data);

// Parameters are SEQUENCE { p, q, g, ... }, both keys are an INTEGER, and a signature is
// SEQUENCE { r BIT STRING, s INTEGER }.
ByteString signKcdsa(const PrivateKey& key, Digest digest, ByteView data);
bool verifyKcdsa(const PublicKey& key, Digest digest, ByteView data, ByteView signature);
PublicKey kcdsaPublicKey(const PrivateKey& key);

}  // namespace keystead::kit
