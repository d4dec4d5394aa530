// Keeps the national roots and the CA certificates in place, and verifies certificates against
// them. Directories are not authenticated, so a root becomes a trust anchor only after the user has
// confirmed the hash of its very bytes. A result is 0, a toolkit code, a StorageCode or the result
// of a dialog that was declined; `text` then may receive a CP949 explanation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/storage/storage_codes.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/error_info.h"
#include "keystead/support/str_array.h"

namespace keystead {

class CRootCertProcess {
public:
    // The usual `caFolder`, below the Program Files folder.
    static constexpr std::string_view kCaFolder = "Quillmark\\Certs\\Ca\\";
    static constexpr int kDefaultRootCount = 2;
    static constexpr int kDeclined = 2;

    struct RootRecord {
        ByteString certificate;
        ByteString hash;  // The raw digest.
    };

    CRootCertProcess();
    // `rootCount` is the number of ROOT_CA sections in the folder's "Quillmark.conf".
    CRootCertProcess(std::string programFolder, int rootCount);

    void SetHashAlg(int number) { hashAlgorithm_ = number; }

    // Installs the configured roots that are missing.
    int CheckRootCert(std::string& text);
    // Downloads all of them.
    int GetRootCert(std::string& text);
    // Downloads those that are not among the files, where an installed root vouches for them.
    int InstallRootCert(const CStrArray& rootFiles, std::string& text);
    int InstallRootFile(ByteView root, bool confirm);
    // Adds the full paths and returns their number.
    static int FindRootCertFiles(CStrArray& paths);

    // Always 0: a failed download only sets `text`.
    int InstallMyCaCert(std::string_view caFolder, std::string& text);
    // Returns the number of files written.
    int DownloadCACerts(std::string_view caFolder, std::string& text);
    // 0 when the folder has a certificate with that subject, else -1.
    int FindCACertFile(const std::string& caDn, std::string_view caFolder);

    // `option` is a cltk::PairKind. After a success rootHash() is that of the anchoring root.
    int VerifyUserCert(ByteView certificate, int option, std::string& text);
    const std::string& rootHash() const { return rootHash_; }  // Lower-case hexadecimal.

    // Finds the root of one certificate; the record is empty when the user declines a new one.
    int LoadRootCertificates(ByteView certificate, RootRecord& record, std::string& text);
    // -1 when the user declines.
    int ConfirmRootInstall(RootRecord& record, std::string& text);
    int GetRootCertHash(RootRecord& record, std::string& text);
    int CheckRootForUserCert(ByteView certificate, ByteView root);
    // 0 without a certificate when the folder stays empty even after DownloadCACerts.
    int GetCACertByDN(std::string_view caFolder, const std::string& issuerDn,
                      ByteString& certificate, std::string& text);

    int MakeCertFileName(ByteView certificate, std::string& name);
    // Upper-case hexadecimal.
    int GetCertHash(ByteView certificate, std::string& hashText);

    const ErrorInfo& GetErrorInfo() const { return error_; }
    void SetErrorInfo(int code, std::string_view text, int detail);

private:
    struct Section {
        std::string dn;
        std::string url;
    };

    std::vector<Section> readSections(std::string_view file, std::string_view prefix,
                                      const std::vector<int>& numbers) const;
    std::vector<Section> rootSections() const;
    int explained(int result, const std::string& fallback, std::string& text) const;
    void recordFailure(int code, const char* place, int toolkitResult);
    static std::vector<std::string> caFiles(std::string_view caFolder);
    int download(const Section& section, ByteString& certificate, std::string& text);
    int readCertificate(const std::string& path, ByteString& certificate, std::string& subject);
    int readField(ByteView certificate, const CertField& field, int size, std::string& text);
    std::optional<ByteString> findRoot(const CStrArray& rootFiles, std::string_view dn);
    int writeCertificate(const std::string& folder, ByteView certificate, std::string& path);
    void installCaCert(const Section& section, std::string_view caFolder, std::string& text);
    int installRoot(ByteView root);
    int writeToStore(ByteView certificate) const;
    int ConfirmAndInstallRoots(const std::vector<ByteString>& shown,
                               const std::vector<ByteString>& installed, std::string& text);
    int installIfVouchedFor(const ByteString& root, const ByteString& trusted, bool isNewer,
                            std::string& text);
    int hashOf(ByteView certificate, ByteString& digest);
    int addInstalledRoots(const CStrArray& rootFiles);
    int addConfirmedRoot(ByteView certificate, std::string& text);
    bool takeInstalledRoot(ByteView certificate, const CStrArray& rootFiles, RootRecord& record);
    int addTrustedRoot(ByteView root);
    int verificationFailure(int result, std::string& text);
    int keepAnchoringRoot(std::string& text);

    std::string programFolder_;
    int rootCount_;
    int hashAlgorithm_ = 1;
    ErrorInfo error_;
    ToolkitContext context_;
    ByteString rootCertificate_;
    std::string rootHash_;
};

}  // namespace keystead
