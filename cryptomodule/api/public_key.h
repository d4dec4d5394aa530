// RSA, DSA, KCDSA and ECDSA.
//
// A signature is good only when verification returns CRYPT_OK AND writes the verdict
// CRYPT_VERIFY_VALID: some malformed signatures return CRYPT_VERIFY_INVALID and write no verdict.
// Key generation tests the new pair; after CRYPT_ERR_KEYPAIR_TEST the pair must not be used.
// An output _KOctetString whose data is null receives a buffer, to be released with cryptFree.
#pragma once

#include "cryptomodule/api/codes.h"
#include "cryptomodule/api/linkage.h"
#include "cryptomodule/api/records.h"

// These select a function below by the scheme in `id`, and take that function's records.
// CRYPT_RSA_CRT in `flags` selects the CRT form; for RSA key generation `flags` is the mode.
CRYPT_API ReturnCode PubKeyGenPair(void* pub, void* prv, uint32_t bits, AlgorithmID id,
                                   uint32_t flags, int32_t count);
CRYPT_API ReturnCode PubSign(void* signature, const _KOctetString* message, void* prv,
                             const void* pub, AlgorithmID id, uint32_t flags, AlgorithmID hashId);
CRYPT_API ReturnCode PubVerify(uint8_t* verdict, const void* signature, const void* pub,
                               const _KOctetString* message, AlgorithmID id, AlgorithmID hashId);
CRYPT_API ReturnCode PubEnc(_KOctetString* out, const _KOctetString* message, const void* pub,
                            AlgorithmID id, AlgorithmID hashId);
CRYPT_API ReturnCode PubDec(_KOctetString* out, const _KOctetString* ciphertext, const void* prv,
                            const void* pub, AlgorithmID id, uint32_t flags, AlgorithmID hashId);

CRYPT_API ReturnCode PubkKeyGenRSA(_KeyRSAPub* pub, _KeyRSAPrv* prv, uint32_t mode, uint32_t bits);
CRYPT_API ReturnCode PubkKeyGenRSACRT(_KeyRSAPub* pub, _kstKeyRSAPrvCRT* prv, uint32_t mode,
                                      uint32_t bits);

// A plain private key needs `pub` only while key blinding is on. The mask of PSS and OAEP is always
// made with SHA-1, so with any other hash they are not those of PKCS #1.
CRYPT_API ReturnCode PubSignRSA(_KOctetString* signature, const _KOctetString* message,
                                const _KeyRSAPrv* prv, const _KeyRSAPub* pub, AlgorithmID hashId);
CRYPT_API ReturnCode PubSignRSACRT(_KOctetString* signature, const _KOctetString* message,
                                   const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId);
CRYPT_API ReturnCode PubVerifyRSA(uint8_t* verdict, const _KOctetString* signature,
                                  const _KeyRSAPub* pub, const _KOctetString* message,
                                  AlgorithmID hashId);
CRYPT_API ReturnCode PubSignRSA_PSS(_KOctetString* signature, const _KOctetString* message,
                                    const _KeyRSAPrv* prv, const _KeyRSAPub* pub,
                                    AlgorithmID hashId);
CRYPT_API ReturnCode PubSignRSACRT_PSS(_KOctetString* signature, const _KOctetString* message,
                                       const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId);
CRYPT_API ReturnCode PubVerifyRSA_PSS(uint8_t* verdict, const _KOctetString* signature,
                                      const _KeyRSAPub* pub, const _KOctetString* message,
                                      AlgorithmID hashId);

CRYPT_API ReturnCode NonHashPubSignRSA(_KOctetString* signature, const _KOctetString* digest,
                                       const _KeyRSAPrv* prv, const _KeyRSAPub* pub,
                                       AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubSignRSACRT(_KOctetString* signature, const _KOctetString* digest,
                                          const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubVerifyRSA(uint8_t* verdict, const _KOctetString* signature,
                                         const _KeyRSAPub* pub, const _KOctetString* digest,
                                         AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubSignRSA_PSS(_KOctetString* signature, const _KOctetString* digest,
                                           const _KeyRSAPrv* prv, const _KeyRSAPub* pub,
                                           AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubSignRSACRT_PSS(_KOctetString* signature, const _KOctetString* digest,
                                              const _kstKeyRSAPrvCRT* prv, AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubVerifyRSA_PSS(uint8_t* verdict, const _KOctetString* signature,
                                             const _KeyRSAPub* pub, const _KOctetString* digest,
                                             AlgorithmID hashId);

CRYPT_API ReturnCode PubEncRSA_PKCS1_OAEP(_KOctetString* out, const _KOctetString* message,
                                          AlgorithmID hashId, const _KeyRSAPub* pub);
CRYPT_API ReturnCode PubdecryptRSA_PKCS1_OAEP(_KOctetString* out, const _KOctetString* ciphertext,
                                              AlgorithmID hashId, const _KeyRSAPrv* prv,
                                              const _KeyRSAPub* pub);
CRYPT_API ReturnCode PubdecryptRSACRT_PKCS1_OAEP(_KOctetString* out,
                                                 const _KOctetString* ciphertext,
                                                 AlgorithmID hashId, const _kstKeyRSAPrvCRT* prv);

// Not approved.
CRYPT_API ReturnCode PubEncRSA_PKCS1_V15(_KOctetString* out, const _KOctetString* message,
                                         const _KeyRSAPub* pub);
CRYPT_API ReturnCode PubdecryptRSA_PKCS1_V15(_KOctetString* out, const _KOctetString* ciphertext,
                                             const _KeyRSAPrv* prv, const _KeyRSAPub* pub);
CRYPT_API ReturnCode PubdecryptRSACRT_PKCS1_V15(_KOctetString* out, const _KOctetString* ciphertext,
                                                const _kstKeyRSAPrvCRT* prv);

// DSA is not approved. The caller of a signing function sets signature->keyIndex.
CRYPT_API ReturnCode PubkeyGenDSA(_KeyDSAPub* pub, _KeyDSAPrv* prv, uint32_t bits, int32_t count);
CRYPT_API ReturnCode PubkeyGenDSA_FIPS186_2(_KeyDSAPub* pub, _KeyDSAPrv* prv,
                                            const _KOctetString* seed, const _KOctetString* h,
                                            uint32_t bits);
CRYPT_API ReturnCode generate_DSAKey(_KeyDSAPub* pub, _KeyDSAPrv* prv, const _KOctetString* xseed,
                                     const _KOctetString* xkey, const _KOctetString* kkey,
                                     int32_t count);
CRYPT_API ReturnCode PubSignDSA(_SigDSA* signature, const _KOctetString* message, _KeyDSAPrv* prv,
                                AlgorithmID hashId);
CRYPT_API ReturnCode PubSignDSAWithRandom(_SigDSA* signature, const _KOctetString* message,
                                          _KeyDSAPrv* prv, AlgorithmID hashId,
                                          const _KLongInteger* k);
CRYPT_API ReturnCode PubVerifyDSA(uint8_t* verdict, const _SigDSA* signature, const _KeyDSAPub* pub,
                                  const _KOctetString* message, AlgorithmID hashId);

// The caller of a KCDSA signing function sets signature->keyIndex.
CRYPT_API ReturnCode PubkeyGenKCDSA(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv, uint32_t bits,
                                    int32_t count);
// q has (sizeCode + 5) * 32 bits.
CRYPT_API ReturnCode PubkeyGenKCDSA_TTA(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv,
                                        const _KOctetString* seed, uint32_t bits,
                                        uint32_t sizeCode);
CRYPT_API ReturnCode PubkeyGenKCDSA_x_gen(_KeyKCDSAPrv* prv, const _KOctetString* xkey,
                                          const _KOctetString* xseed, uint32_t bits, int32_t count);
CRYPT_API ReturnCode generateKeyPair(_KeyKCDSAPub* pub, _KeyKCDSAPrv* prv,
                                     const _KOctetString* xkey, const _KOctetString* xseed,
                                     const _KOctetString* kkey, const _KOctetString* kseed,
                                     uint32_t bits, int32_t count);
CRYPT_API ReturnCode PubSignKCDSA(_SigKCDSA* signature, const _KOctetString* message,
                                  const _KeyKCDSAPrv* prv, AlgorithmID hashId);
CRYPT_API ReturnCode PubSignKCDSAWithRandom(_SigKCDSA* signature, const _KOctetString* message,
                                            const _KeyKCDSAPrv* prv, AlgorithmID hashId,
                                            const _KLongInteger* k);
CRYPT_API ReturnCode PubVerifyKCDSA(uint8_t* verdict, const _SigKCDSA* signature,
                                    const _KeyKCDSAPub* pub, const _KOctetString* message,
                                    AlgorithmID hashId);

// `index` is a row of the curve table; `bits` must be 192.
CRYPT_API ReturnCode PubKeyGenECDSAFp(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, int32_t index);
CRYPT_API ReturnCode PubKeyGenECDSAF2m(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, int32_t index);
CRYPT_API ReturnCode PubKeyGenECDSAGFp(_KeyECDSAPub* pub, _KeyECDSAPrv* prv, uint32_t bits);

// The digest is used whole, never cut to the length of the order. A private value d outside 1 to
// n - 1 is CRYPT_ERR_INVALID_PARAMETER.
CRYPT_API ReturnCode PubSignECDSA(_SigECDSA* signature, const _KOctetString* message,
                                  const _KeyECDSAPrv* prv, AlgorithmID hashId);
CRYPT_API ReturnCode PubSignECDSAWithRandom(_SigECDSA* signature, const _KOctetString* message,
                                            const _KeyECDSAPrv* prv, AlgorithmID hashId,
                                            const _KLongInteger* k);
CRYPT_API ReturnCode PubVerifyECDSA(uint8_t* verdict, const _SigECDSA* signature,
                                    const _KeyECDSAPub* pub, const _KOctetString* message,
                                    AlgorithmID hashId);
CRYPT_API ReturnCode NonHashPubSignECDSA(_SigECDSA* signature, const _KOctetString* digest,
                                         const _KeyECDSAPrv* prv);
CRYPT_API ReturnCode NonHashPubSignECDSAWithRandom(_SigECDSA* signature,
                                                   const _KOctetString* digest,
                                                   const _KeyECDSAPrv* prv, const _KLongInteger* k);
CRYPT_API ReturnCode NonHashPubVerifyECDSA(uint8_t* verdict, const _SigECDSA* signature,
                                           const _KeyECDSAPub* pub, const _KOctetString* digest);
