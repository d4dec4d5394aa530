// The manager's storage object: reads, writes, copies, exports, imports and deletes pairs on every
// medium, and holds the pairs that the manager is working on. Folders and files are path texts. A
// result is 0, a StorageCode, a toolkit code or one of the constants below, and the error record
// explains it. On a disk a certificate and its key are replaced together or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "keystead/storage/storage_codes.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/error_info.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/str_array.h"

namespace keystead {

class CStorageWrapper {
public:
    static constexpr int kPasswordRefused = -1;
    static constexpr int kNotCopied = -1;
    static constexpr int kSigningPairOnly = -2;
    // The folder is empty, or the user said no.
    static constexpr int kNothingDone = -3;

    // The key is a PrivateKeyInfo, or the stored bytes when it was read without a password.
    struct Pair {
        ByteString certificate;
        ByteString key;
    };

    struct CertInfo {
        std::string issuerDn;
        std::string subjectDn;
        std::string keyUsage;
    };

    // Three object sets in step; a prefix is "sign", "km" or another type name.
    struct PairSets {
        ByteString prefixes;
        ByteString certificates;
        ByteString keys;
    };

    explicit CStorageWrapper(std::string programFolder);
    CStorageWrapper(const CStorageWrapper&) = delete;
    CStorageWrapper& operator=(const CStorageWrapper&) = delete;
    ~CStorageWrapper();

    void SetHashAlg(int number) { hashAlgorithm_ = number; }
    // Where CertPairSave, and so every import, puts a pair. Nowhere until this is called.
    void setTarget(int medium, std::string driveRoot = {});
    const ErrorInfo& GetErrorInfo() const { return error_; }

    // The key-management key is kept only beside its certificate.
    int SetCertNKeys(ByteView signingCertificate, ByteView signingKey, ByteView kmCertificate,
                     ByteView kmKey);
    const Pair& signingPair() const { return signing_; }
    const Pair& kmPair() const { return km_; }

    static int GetCN(std::string_view dn, std::string& value);
    static int GetO(std::string_view dn, std::string& value);
    int GetCertBaseInfo(ByteView certificate, CertInfo& info);
    int VerifyUserCert(ByteView certificate, ByteView trustedRoot, std::string& message);
    int ReadRootCert(const std::string& path, ByteString& certificate, ByteString& digest);
    // Only tells whether the last of the files can be read.
    int ReadRootCert(const CStrArray& paths);
    int GetRootCert(ByteView certificate, ByteString& root);

    bool LoadCardLib();
    bool LoadTokenLib(const std::string& driverPath);
    bool UnloadMediaLib();

    // On the card these take the key of that cltk::PairKind, on other media the file.
    int CheckPWD(const std::string& keyPath, const ByteString& password, const ByteString& pin,
                 int medium, int kind);
    int ChangePWD(const std::string& keyPath, const ByteString& oldPassword,
                  const ByteString& newPassword, const ByteString& pin, int medium, int kind);

    // Disks. kSigningPairOnly is a usable result.
    int ReadDiskCertNKeys(const std::string& folder, const ByteString& password);
    int WriteDiskCerts(const std::string& folder);
    int WriteDiskCertNKeys(const std::string& folder, const ByteString& password);
    int WriteDiskCertPairs(const std::string& folder, const ByteString& password, int count,
                           const PairSets& sets);
    // Passes over pairs that do not open; the result is that of the last pair.
    int LoadCertsNKeysFromFolder(const std::string& folder, const ByteString& password,
                                 PairSets& sets);
    int CertPairSave(ByteView certificate, ByteView key, const ByteString& password);
    // Without a password, or without a signing key to try it on, every file goes.
    int DeleteDiskCert(const std::string& folder, const ByteString& password, bool quiet);
    int DeleteDiskCertByName(const std::string& name, const std::string& folder,
                             const ByteString& password);
    int CopyDiskCert(const std::string& sourceFolder, const std::string& targetFolder);
    int CopyDiskCertByName(const std::string& name, const std::string& sourceFolder,
                           const std::string& targetName, const std::string& targetFolder);

    // PKCS #12 files, under the same password as the keys.
    int ImportPFX(const std::string& path, const ByteString& password);
    // With kPasswordRefused in place of kErrWrongPfxPassword.
    int ImportPFXEx(const std::string& path, const ByteString& password);
    int ExportFolderToPFX(const std::string& folder, const std::string& path,
                          const ByteString& password);
    // Takes certificates and keys of any name.
    int ExportFolderFilesToPFX(const std::string& folder, const std::string& path,
                               const ByteString& password);
    // The loaded pairs; when their loading failed, its result.
    int ExportToPFX(const std::string& path, const ByteString& password);

    // The smart card.
    int ReadCardCertNKeys(const ByteString& password, const ByteString& pin);
    int WriteCardCertNKey(const ByteString& password, const ByteString& pin, bool certificatesOnly);
    int DeleteCardCert(const ByteString& password, const ByteString& pin, bool withoutPassword);
    int CopyCardCertToDisk(const ByteString& password, const ByteString& pin);
    int CopyDiskCertToCard(const std::string& folder, const ByteString& password,
                           const ByteString& pin);

    // Tokens. After LoadTokenLib, opens the token that holds the subject, else the last one.
    int OpenTokenSession(std::string_view operation, const ByteString& pin,
                         const std::string& driverPath, std::string_view subjectDn);
    int WriteTokenCert(const ByteString& pin, const std::string& driverPath,
                       std::string_view subjectDn);
    int DeleteTokenCert(const ByteString& pin, const std::string& driverPath, ByteView signingKeyId,
                        ByteView kmKeyId, std::string_view subjectDn);

private:
    using NameFilter = bool(std::string_view name);

    // Both return `code`. The second leaves the main code alone.
    int SetError(int code, int detail);
    int SetDetailError(int code);
    // These record `code` as the detail unless `result` is 0, and return `result` or `code`.
    int noting(int result, int code);
    int failingAs(int result, int code);
    int logVerificationFailure(int result, const char* place);

    int readKey(const std::string& path, const ByteString& password, ByteString& key);
    int unlockKey(const std::string& path, const ByteString& password, ByteString& key);
    int keyFailure(int result);
    int readKeyOn(int medium, int kind, const std::string& path, const ByteString& pin,
                  const ByteString& password, ByteString& key);
    cltk::PairWriteResult writePair(const cltk::PairPaths& paths, ByteView certificate,
                                    ByteView key, const ByteString& password);
    int writeCertificate(const std::string& path, ByteView certificate);
    int writeLoadedPair(const cltk::PairPaths& paths, const Pair& pair, const ByteString& password);
    int readDiskPairs(const std::string& folder, const ByteString& password);
    static int reportEmptyFolder();
    int deleteFiles(const std::string& folder, const std::vector<std::string>& names);
    int copyFile(const std::string& source, const std::string& target);
    int readPairUnchanged(const cltk::PairPaths& paths, Pair& pair);
    int copyPair(const cltk::PairPaths& source, const cltk::PairPaths& target);
    int exportFolder(const std::string& folder, const std::string& path, const ByteString& password,
                     NameFilter* isExported);
    int writePfx(const std::string& path, const ByteString& password,
                 const std::vector<ByteString>& certificates, const std::vector<ByteString>& keys);

    // Runs `work` with the card library loaded.
    int withCard(const std::function<int()>& work);
    int readCardCertificate(int kind, const ByteString& pin, ByteString& certificate);
    int readCardKey(int kind, const ByteString& pin, const ByteString& password, ByteString& key);
    int writeCardKey(int kind, const ByteString& pin, const ByteString& password, ByteView key);
    int writeCardPair(int kind, const Pair& pair, const ByteString& pin, const ByteString& password,
                      bool certificateOnly);
    int saveCardPair(const Pair& pair, const ByteString& password);
    int copyDiskPairToCard(int kind, const cltk::PairPaths& paths, const ByteString& password,
                           const ByteString& pin);
    int deleteCardCertificate(int kind, const ByteString& pin);
    int deleteCardKey(int kind, const ByteString& pin, const ByteString& password);
    int deleteCardPairs(const ByteString& password, const ByteString& pin);
    int deleteCardPairsUnchecked(const ByteString& pin);

    int openSlot(const TokenSlot& slot, const ByteString& pin, const std::string& driverPath);
    int findSubject(std::string_view subjectDn, bool& found);
    int openTokenFor(std::string_view operation, const ByteString& pin,
                     const std::string& driverPath, std::string_view subjectDn);
    int writeTokenPair(const Pair& pair);
    int deleteTokenPairs(ByteView signingKeyId, ByteView kmKeyId);

    Pair signing_;
    Pair km_;
    int loadResult_ = 0;
    std::string programFolder_;
    int hashAlgorithm_ = 1;
    ToolkitContext context_;
    ErrorInfo error_;
    int medium_ = kMediaRemovable;
    std::string driveRoot_;
};

}  // namespace keystead
