#include <unistd.h>

#include "keystead/cltk/key_steps.h"
#include "keystead/cltk/media/media.h"
#include "platform/files.h"
#include "platform/key_files.h"
#include "platform/paths.h"

using namespace keystead;
using namespace keystead::cltk;
using platform::nativePath;

namespace {

constexpr const char* kWriteCert = "CLTK_MEDIA_DISK_WriteCert";
constexpr const char* kWritePriKey = "CLTK_MEDIA_DISK_WritePriKey";

// Far above any key or certificate, and low enough that a stranger's disk cannot exhaust the
// memory.
constexpr size_t kLargestPairFile = 1 << 20;

std::string_view requirePath(const char* path) {
    return requireText(path, "파일경로를 지정해 주세요."_ko);
}

std::string_view requirePath(std::string_view path) {
    if (path.empty()) {
        throw ApiError(kErrBadArgument, "파일경로를 지정해 주세요."_ko);
    }
    return path;
}

ByteView requireData(ByteView data, const std::string& request) {
    if (data.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return data;
}

ApiError failureAt(int code, const std::string& text, std::string_view path) {
    return {code, platform::printfFormat("%s (location : %s)", text, path)};
}

ApiError certificateNotWritten(std::string_view path) {
    return failureAt(kErrCertificateWrite, "인증서를 저장하는데 실패하였습니다."_ko, path);
}

ApiError keyNotWritten(std::string_view path) {
    return failureAt(kErrKeyWrite, "개인키를 저장하는데 실패하였습니다."_ko, path);
}

std::optional<platform::SecretBytes> readPairFile(std::string_view path) {
    platform::finishInterruptedWrite(nativePath(path).parent_path());
    return platform::readSecretFile(nativePath(path), kLargestPairFile);
}

bool replaceFile(std::string_view path, ByteView content) {
    return !platform::writeKeyFile(nativePath(path), content);
}

bool removeFile(std::string_view path) {
    return unlink(nativePath(path).c_str()) == 0;
}

ByteView requireCertificateToWrite(ByteView certificate) {
    return requireData(certificate, "저장할 인증서를 지정해 주세요."_ko);
}

ByteString keyFileContent(int cipherNumber, std::string_view password, ByteView content) {
    const ByteView key = requireData(content, "저장할 개인키를 지정해 주세요."_ko);
    if (password.empty()) {
        return ByteString(key);
    }
    const kit::Cipher cipher = keyCipherByNumber(cipherNumber);
    return protectKey(decodeKey(key), password, cipher);
}

}  // namespace

ByteString cltk::readDiskFile(std::string_view path) {
    requirePath(path);
    auto content = platform::readSecretFile(nativePath(path));
    if (!content) {
        throw ApiError::filled(kErrFileRead, path);
    }
    ensure(!content->empty(), kErrEmptyContent);
    return ByteString(ByteView(*content));
}

void cltk::writeDiskFile(std::string_view path, ByteView data) {
    requirePath(path);
    if (!replaceFile(path, requireData(data, "저장할 데이터를 지정해 주세요."_ko))) {
        throw ApiError::filled(kErrFileWrite, path);
    }
}

ByteString cltk::readDiskCert(std::string_view path) {
    requirePath(path);
    const auto content = readPairFile(path);
    if (!content) {
        throw failureAt(kErrCertificateRead, "인증서를 읽는데 실패하였습니다."_ko, path);
    }
    return ByteString(ByteView(*content));
}

void cltk::writeDiskCert(std::string_view path, ByteView certificate) {
    requirePath(path);
    if (!replaceFile(path, requireCertificateToWrite(certificate))) {
        throw certificateNotWritten(path);
    }
}

platform::SecretBytes cltk::readDiskKeyFile(std::string_view path) {
    requirePath(path);
    auto content = readPairFile(path);
    if (!content) {
        throw failureAt(kErrKeyRead, "개인키를 읽는데 실패하였습니다."_ko, path);
    }
    return std::move(*content);
}

ByteString cltk::readDiskKey(std::string_view path, std::string_view password) {
    const auto content = readDiskKeyFile(path);
    if (!password.empty()) {
        return ByteString(openKey(content, password).key.encoding());
    }
    return ByteString(ByteView(content));
}

void cltk::writeDiskKey(int cipher, std::string_view path, std::string_view password,
                        ByteView key) {
    requirePath(path);
    if (!replaceFile(path, keyFileContent(cipher, password, key))) {
        throw keyNotWritten(path);
    }
}

int CLTK_MEDIA_DISK_ReadFile(CLTK_API_CTX* ctx, const char* pszPath, CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] {
        const auto path = requirePath(pszPath);
        requireOutput(pData, "pData");
        setOutput(pData, readDiskFile(path).view(), "priKey");
    });
}

int CLTK_MEDIA_DISK_WriteFile(CLTK_API_CTX* ctx, const char* pszPath, const CLTK_BINSTR* pData) {
    return apiCall(ctx, __func__, [&] { writeDiskFile(requirePath(pszPath), viewOf(pData)); });
}

int CLTK_MEDIA_DISK_ReadCert(CLTK_API_CTX* ctx, const char* pszPath, CLTK_BINSTR* pCert) {
    return apiCall(ctx, __func__, [&] {
        const auto path = requirePath(pszPath);
        requireOutput(pCert, "pCert");
        setOutput(pCert, readDiskCert(path).view(), "pCert");
    });
}

int CLTK_MEDIA_DISK_WriteCert(CLTK_API_CTX* ctx, const char* pszPath, const CLTK_BINSTR* pCert) {
    return apiCall(ctx, kWriteCert, [&] { writeDiskCert(requirePath(pszPath), viewOf(pCert)); });
}

int CLTK_MEDIA_DISK_DeleteCert(CLTK_API_CTX* ctx, const char* pszPath) {
    return apiCall(ctx, __func__, [&] {
        if (!removeFile(requirePath(pszPath))) {
            throw ApiError(kErrCertificateDelete, "인증서를 지우는데 실패하였습니다."_ko);
        }
    });
}

int CLTK_MEDIA_DISK_ReadPriKey(CLTK_API_CTX* ctx, const char* pszPath, const char* pszPasswd,
                               CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, __func__, [&] {
        const auto path = requirePath(pszPath);
        requireOutput(pPriKey, "pPriKey");
        setOutput(pPriKey, readDiskKey(path, pszPasswd ? pszPasswd : "").view(), "pPriKey");
    });
}

int CLTK_MEDIA_DISK_WritePriKey(CLTK_API_CTX* ctx, int nSymAlg, const char* pszPath,
                                const char* pszPasswd, const CLTK_BINSTR* pPriKey) {
    return apiCall(ctx, kWritePriKey, [&] {
        writeDiskKey(nSymAlg, requirePath(pszPath), pszPasswd ? pszPasswd : "", viewOf(pPriKey));
    });
}

int CLTK_MEDIA_DISK_DeletePriKey(CLTK_API_CTX* ctx, const char* pszPasswd, const char* pszPath) {
    return apiCall(ctx, __func__, [&] {
        const auto password = requirePassword(pszPasswd);
        const auto path = requirePath(pszPath);
        openKey(readDiskKeyFile(path), password);
        if (!removeFile(path)) {
            throw failureAt(kErrKeyDelete, "개인키를 지우는데 실패하였습니다."_ko, path);
        }
    });
}

PairWriteResult cltk::writeDiskPair(CLTK_API_CTX* ctx, int nSymAlg, const PairPaths& paths,
                                    const char* password, ByteView certificate, ByteView key) {
    if (const int code =
            apiCall(ctx, kWriteCert, [&] { requireCertificateToWrite(certificate); })) {
        return {code, false};
    }
    ByteString keyFile;
    if (const int code = apiCall(ctx, kWritePriKey, [&] {
            keyFile = keyFileContent(nSymAlg, password ? password : "", key);
        })) {
        return {code, true};
    }
    size_t failed = 0;
    if (!platform::writeKeyFiles(
            {{nativePath(paths.certificate), certificate}, {nativePath(paths.key), keyFile}},
            failed)) {
        return {};
    }
    if (failed == 0) {
        setApiError(*ctx, kWriteCert, certificateNotWritten(paths.certificate));
    } else {
        setApiError(*ctx, kWritePriKey, keyNotWritten(paths.key));
    }
    return {ctx->nErrCode, failed != 0};
}
