// Certificates and keys on a smart card, through the storage library that CLTK_MEDIA_Load has put
// into the context. The low byte of `nKind` names the pair, and 0x1000 to 0xB000 above it a storage
// index. Every call presents the PIN, so a wrong one costs a try each time. Nothing is rolled back.
#pragma once

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/context.h"

namespace keystead::cltk {

enum PairKind : int { kSigningPair = 1, kKeyManagementPair = 2 };

inline constexpr const char* kCardLibraryName = "NpkiCard.dll";

// The password with which CLTK_MEDIA_CARD_DeletePriKey deletes a key without opening it.
ByteString uncheckedDeletionPassword();

// The CLTK_MEDIA_CARD_ functions below for callers inside the manager, with the same checks, codes
// and texts. They throw ApiError.
ByteString readCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin);
void writeCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin, ByteView certificate);
void deleteCardCert(const CLTK_API_CTX& ctx, int kind, std::string_view pin);
ByteString readCardKey(const CLTK_API_CTX& ctx, int kind, std::string_view pin,
                       std::string_view password);
void writeCardKey(const CLTK_API_CTX& ctx, int kind, int cipher, std::string_view pin,
                  std::string_view password, ByteView key);
void deleteCardKey(const CLTK_API_CTX& ctx, int kind, std::string_view pin,
                   std::string_view password);

}  // namespace keystead::cltk

// A card with this record keeps the identity-check random inside the key; others keep it apart.
int CLTK_MEDIA_CARD_CheckCardIDInfo(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                                    CLTK_BINSTR* pIdentificationInfo);

int CLTK_MEDIA_CARD_ReadCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN, CLTK_BINSTR* pCert);
int CLTK_MEDIA_CARD_WriteCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                              const CLTK_BINSTR* pCert);
int CLTK_MEDIA_CARD_DeleteCert(CLTK_API_CTX* ctx, int nKind, const char* pszPIN);

// Without a password the bytes pass through unchanged, and a deletion is not checked.
int CLTK_MEDIA_CARD_ReadPriKey(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                               const char* pszPasswd, CLTK_BINSTR* pPriKey);
int CLTK_MEDIA_CARD_WritePriKey(CLTK_API_CTX* ctx, int nKind, int nSymAlg, const char* pszPIN,
                                const char* pszPasswd, const CLTK_BINSTR* pPriKey);
int CLTK_MEDIA_CARD_DeletePriKey(CLTK_API_CTX* ctx, int nKind, const char* pszPIN,
                                 const char* pszPasswd);
