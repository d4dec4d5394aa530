// The one outside library through which a context reaches a card or a token, and whole files on a
// disk. Paths are path texts. A write replaces its file in one step, with mode 0600, and creates
// missing folders; when it fails the old file stays.
#pragma once

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/context.h"

// A name that ends with ".dll" stands for the installation's own library of that name.
int CLTK_MEDIA_Load(CLTK_API_CTX* ctx, const char* pszLibPath, uint8_t nOption);
// Also ends the context's token session, whose code goes away with the library.
int CLTK_MEDIA_Unload(CLTK_API_CTX* ctx);

int CLTK_MEDIA_DISK_ReadFile(CLTK_API_CTX* ctx, const char* pszPath, CLTK_BINSTR* pData);
int CLTK_MEDIA_DISK_WriteFile(CLTK_API_CTX* ctx, const char* pszPath, const CLTK_BINSTR* pData);
int CLTK_MEDIA_DISK_ReadCert(CLTK_API_CTX* ctx, const char* pszPath, CLTK_BINSTR* pCert);
int CLTK_MEDIA_DISK_WriteCert(CLTK_API_CTX* ctx, const char* pszPath, const CLTK_BINSTR* pCert);
int CLTK_MEDIA_DISK_DeleteCert(CLTK_API_CTX* ctx, const char* pszPath);

// Without a password these two pass the bytes through unchanged.
int CLTK_MEDIA_DISK_ReadPriKey(CLTK_API_CTX* ctx, const char* pszPath, const char* pszPasswd,
                               CLTK_BINSTR* pPriKey);
int CLTK_MEDIA_DISK_WritePriKey(CLTK_API_CTX* ctx, int nSymAlg, const char* pszPath,
                                const char* pszPasswd, const CLTK_BINSTR* pPriKey);
// Only a key that the password opens is deleted.
int CLTK_MEDIA_DISK_DeletePriKey(CLTK_API_CTX* ctx, const char* pszPasswd, const char* pszPath);

namespace keystead::cltk {

// The functions above for callers inside the manager, with the same checks, codes and texts. They
// throw ApiError.
void loadMedia(CLTK_API_CTX& ctx, std::string_view libraryPath, uint8_t option = 0);
void unloadMedia(CLTK_API_CTX& ctx);
ByteString readDiskFile(std::string_view path);
void writeDiskFile(std::string_view path, ByteView data);
ByteString readDiskCert(std::string_view path);
void writeDiskCert(std::string_view path, ByteView certificate);
ByteString readDiskKey(std::string_view path, std::string_view password);
// The key file's bytes as readDiskKey reads them, still encrypted.
platform::SecretBytes readDiskKeyFile(std::string_view path);
void writeDiskKey(int cipher, std::string_view path, std::string_view password, ByteView key);

struct PairPaths {
    std::string certificate;
    std::string key;
};

struct PairWriteResult {
    int code = kOk;
    bool keyFailed = false;  // Otherwise a nonzero code is the certificate's.
};

// CLTK_MEDIA_DISK_WriteCert and CLTK_MEDIA_DISK_WritePriKey as one step, with their codes and
// texts: both files are replaced, or neither.
PairWriteResult writeDiskPair(CLTK_API_CTX* ctx, int nSymAlg, const PairPaths& paths,
                              const char* password, ByteView certificate, ByteView key);

}  // namespace keystead::cltk
