// The consistency tests that every new key pair undergoes, through the exports that its owner
// will call. A pair that fails throws Error(CRYPT_ERR_KEYPAIR_TEST).
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/records.h"

namespace cryptomodule {

// "This is a test message."
const _KOctetString& selfTestMessage();

// Whether PubVerify accepts the signature.
bool verifies(const void* signature, const void* pub, const _KOctetString& message,
              AlgorithmID scheme, AlgorithmID hashId);

void testKeyPair(const _KeyRSAPub& pub, _KeyRSAPrv& prv);
void testKeyPair(const _KeyRSAPub& pub, _kstKeyRSAPrvCRT& prv);
void testKeyPair(const _KeyDSAPub& pub, _KeyDSAPrv& prv);
void testKeyPair(const _KeyKCDSAPub& pub, const _KeyKCDSAPrv& prv);
void testKeyPair(const _KeyECDSAPub& pub, const _KeyECDSAPrv& prv);

}  // namespace cryptomodule
