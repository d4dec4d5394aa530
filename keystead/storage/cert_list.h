// Lists the certificates of one medium as rows for the dialogs, and reads the pair of a chosen row.
// The session is lent and must outlive the list. A result is 0 or a StorageCode, which the error
// record explains.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/storage/cert_list_item.h"
#include "keystead/storage/toolkit_session.h"

namespace keystead {

class CCertList {
public:
    using Rows = std::vector<CertListItem>;

    static constexpr size_t kMostRows = 300;
    // Results beside the codes.
    static constexpr int kRowRefused = -1;
    static constexpr int kUnknownMedium = -1;

    struct TokenCount {
        int slots = 0;
        int certificates = 0;
    };

    // Needs SetToolkitSession before any other use.
    CCertList() = default;
    explicit CCertList(CToolkitSession* session) : session_(session) {}
    // A session that is held already stays.
    void SetToolkitSession(CToolkitSession* session);

    // Replaces `rows`. `medium` is a MediaType and `caMask` a set of CaMask bits; `pathOrDrive` is
    // a token's driver or a removable disk's root. Warns the user at kMostRows, and of an empty
    // token.
    int LoadCertList(int medium, int caMask, const std::string& pathOrDrive,
                     const ByteString& cardPin, Rows& rows);
    // Rows as LoadCertList makes them on a disk, but only of the folders named for that subject
    // as its pairs are stored, without listing any folder: its cost does not grow with the
    // certificates on the disk. A copy in a folder of another name is not found.
    int LoadSubjectFolders(int medium, int caMask, const std::string& drive,
                           std::string_view subjectDn, Rows& rows);
    // The own authority's certificates that lie in its folders under other names than the usual
    // two. Such a row has the file's name, without extension, as its `location` and the whole
    // folder as its `subjectFolder`.
    int LoadLooseCertFiles(int medium, int caMask, const std::string& drive, Rows& rows);
    // kRowRefused for a certificate of the own authority whose policy has no display name.
    int MakeListItem(ByteView certificate, CertListItem& row);

    // For rows on disks and cards; a token never gives out its keys. A key that does not open is
    // kWrongPassword, and kKeyNotRead when its file cannot be read or the card refuses otherwise.
    int ReadSignCertNKey(const CertListItem& row, bool usePassword, const ByteString& pin,
                         const ByteString& password, CertKeyData& data);
    // kNoSuchPair when the row has no pair of that cltk::PairKind.
    int ReadCertNKeyByKind(const CertListItem& row, bool usePassword, const ByteString& pin,
                           const ByteString& password, int kind, CertKeyData& data);
    int ReadLooseCertNKey(const CertListItem& row, bool usePassword, const ByteString& password,
                          CertKeyData& data);

    // What the last token listing found, also where it made no row.
    const std::vector<TokenCertInfo>& signingTokenCerts() const { return signingTokenCerts_; }
    const std::vector<TokenCertInfo>& kmTokenCerts() const { return kmTokenCerts_; }
    static TokenCount CountTokenCerts(const std::string& driverPath);

    const ErrorInfo& GetErrorInfo() const { return error_; }
    void SetErrorInfo(int code, std::string_view text, int detail);

    static bool IsValidNow(std::string_view notBefore, std::string_view notAfter);
    // The last identifier in the toolkit's text of the certificate policies.
    static std::optional<std::string> GetPolicyIdentifier(std::string_view policyText);

private:
    // A strict reader needs the policy; a probing one tells a missing pair from a broken one.
    enum class Reader { Strict, Probing };

    int noted(int sessionResult);
    // What fails unforeseen on the way counts as a key that was not read.
    template <class Read>
    int guarded(const CertListItem& row, int kind, Read&& read);
    int readSigningPair(const CertListItem& row, bool usePassword, const ByteString& pin,
                        const ByteString& password, CertKeyData& data);
    int readPairOfKind(const CertListItem& row, bool usePassword, const ByteString& pin,
                       const ByteString& password, int kind, CertKeyData& data);
    // Records the key of that kind on that row, which failed with `cause`, and returns the code.
    int refusedKey(const CertListItem& row, int kind, const cltk::ApiError& cause);
    void readFields(CertListItem& row);
    CertListItem* addRow(ByteView certificate, std::string_view medium, Rows& rows);
    int LoadFolderList(std::string_view caFolder, int medium, const std::string& drive, Rows& rows);
    bool readSubjectCert(const std::string& userFolder, const std::string& subject,
                         ByteString& certificate);
    void addSubjectRow(ByteView certificate, const std::string& userFolder,
                       const std::string& subject, int medium, Rows& rows);
    void LoadLooseCertFolders(const std::string& userFolder, int medium, Rows& rows);
    void addLooseFiles(const std::string& folder, int medium, Rows& rows);
    int LoadCardList(const ByteString& pin, int caMask, Rows& rows);
    int LoadTokenList(const ByteString& pin, const std::string& driverPath, int caMask, Rows& rows);
    int readCardPair(const CertListItem& row, const ByteString& pin, const ByteString& password,
                     int kind, CertKeyData& data);
    // A disk's key file that is not there to read or that the kit does not open: its code and
    // record, made where the kit refused it.
    int openDiskKey(const std::string& path, const ByteString& password, ByteString& key);
    int refusedDiskKey(const cltk::ApiError& cause);
    int readDiskPair(const CertListItem& row, const std::string& certificatePath,
                     const std::string& keyPath, const ByteString& password, Reader reader,
                     CertKeyData& data);
    int complete(const CertListItem& row, Reader reader, CertKeyData read, CertKeyData& data);

    CToolkitSession* session_ = nullptr;
    ErrorInfo error_;
    std::vector<TokenCertInfo> signingTokenCerts_;
    std::vector<TokenCertInfo> kmTokenCerts_;
};

}  // namespace keystead
