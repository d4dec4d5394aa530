// The choice of one certificate: lists a medium and reads the chosen row's certificates and keys.
// The selection dialog and the preset selection both work through it. It borrows the session, the
// storage wrapper and the token service, and needs no manager object.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/storage/cert_list.h"
#include "keystead/support/error_info.h"
#include "keystead/support/npki_folders.h"
#include "platform/secret.h"

namespace keystead {

class CPKCS11Util;
class CStorageWrapper;
class CToolkitSession;
enum class Entry;

inline bool isDisk(int medium) {
    return medium == kMediaHardDisk || medium == kMediaRemovable;
}

// What the certificate is chosen for.
enum class SelectMode {
    Print = 1,
    View = 2,
    Copy = 5,
    Password = 6,   // Also export and the certificate store.
    LifeCycle = 7,  // Renewal, suspension and revocation.
    SubjectDn = 8,
    Delete = 9,
    Sign = 16,  // Also the identity check.
};

struct ChoiceRequest {
    SelectMode mode = SelectMode::View;
    int caMask = 0;
    DriveList drives = DriveList::Readable;
    int hashAlgorithm = 1;
    std::string programFolder = {};
    MediaType firstMedium = kMediaHardDisk;
    // Whether a row is listed; it may change the row's display names. None lists every row.
    std::function<bool(CertListItem&)> admit = {};
    // On a disk the key-management key stays in its file until it is used: ChosenCert::openKmKey.
    bool signingKeyOnly = false;
};

struct ChosenCert {
    ChosenCert();
    ChosenCert(const ChosenCert&);
    ChosenCert(ChosenCert&&) noexcept;
    ChosenCert& operator=(const ChosenCert&);
    ChosenCert& operator=(ChosenCert&&) noexcept;
    ~ChosenCert();

    MediaType medium = kMediaHardDisk;
    // The drive root of a removable disk, or the driver of a token.
    std::string mediumName;
    ByteString pin;
    ByteString password;

    // A key is a decrypted PrivateKeyInfo, empty when no password was given, or a token's key ID.
    ByteString signCert;
    ByteString signKey;
    ByteString kmCert;
    ByteString kmKey;
    ByteString vidRandom;  // From a token only.
    // Where kmCert is set and kmKey was left in its file: opens that key with the password, into
    // `key`. Returns 0, or the code of a failed read with its record in `error`. A wrong password
    // counts as the choice counts one.
    std::function<int(const ByteString& password, ByteString& key, ErrorInfo& error)> openKmKey;

    std::string displayRecord;  // For Print and Sign.
    std::string notBefore;
    std::string notAfter;
    std::string serial;
    std::string subjectDn;
    std::string folder;
    std::string folderName;
};

// The signing pair of a subject's folder. Returns 0, or kCertNotRead with the wrapper's record.
int GetCertNKey(CStorageWrapper& storage, const std::string& folder, const ByteString& password,
                ByteString& certificate, ByteString& key);

class CertChoice {
public:
    enum ReadResult { kRead = 0, kReadFailed = -1, kWrongTokenPin = -2 };

    // Without a token service the driver is loaded only while a token is read. With one, reading
    // leaves it logged in, ready to use the key.
    CertChoice(ChoiceRequest request, CToolkitSession& session, CStorageWrapper& storage,
               CPKCS11Util* tokenService);
    CertChoice(const CertChoice&) = delete;
    CertChoice& operator=(const CertChoice&) = delete;
    ~CertChoice();

    const ChoiceRequest& request() const { return request_; }
    CToolkitSession& session() const { return session_; }
    CStorageWrapper& storage() const { return storage_; }
    CPKCS11Util* tokenService() const { return tokenService_; }

    // Replaces the rows and forgets the earlier choice. Returns the code of
    // CCertList::LoadCertList; after a failure there are no rows. `cardPin` serves the smart card.
    int load(MediaType medium, std::string_view mediumName, const platform::SecretString& cardPin);
    const std::vector<CertListItem>& rows() const { return rows_; }

    bool HasKeyFiles(size_t row) const;

    // `secret` is the PIN on a token and the password elsewhere. A row that is not there counts as
    // no selection. The user has been told of every failure.
    ReadResult ReadSelectedCert(size_t row, SelectMode mode, const platform::SecretString& secret);

    // Takes the subject's certificate with the greatest serial number. Returns 0 or the failure's
    // code. A token driver that the driver list does not name is refused.
    int SelectCertNoUI(MediaType medium, std::string_view mediumName,
                       const platform::SecretString& pin, std::string_view subjectDn,
                       const platform::SecretString& password);

    const ChosenCert& chosen() const { return chosen_; }
    // Of the last failure of load() or SelectCertNoUI().
    const ErrorInfo& error() const { return error_; }

private:
    // A failed read, with the message box that tells the user.
    struct Failure {
        int code = 0;
        std::string title = {};
        std::string text = {};
    };

    // The subject's rows on a disk from the folders named for it, or from a listing when none of
    // them holds its certificate. Returns the code of the listing.
    int loadSubject(MediaType medium, std::string_view mediumName, std::string_view subjectDn);
    // Forgets the earlier choice, and takes the medium.
    void start(MediaType medium, std::string_view mediumName,
               const platform::SecretString& cardPin);
    // Keeps the rows that the request admits, none after a failed listing; returns `listed`.
    int admitted(int listed);
    void keepSubject(std::string_view subjectDn);
    // Counts wrong secrets, and answers a try that the count does not admit as a wrong one.
    Failure tryRead(const CertListItem& row, SelectMode mode, Entry entry);
    Failure readAsWrong(const CertListItem& row, SelectMode mode);
    Failure read(const CertListItem& row, SelectMode mode);
    Failure readPairs(const CertListItem& row, SelectMode mode);
    static std::function<int(const ByteString&, ByteString&, ErrorInfo&)> kmKeyOpener(
        const CertListItem& row);
    // The failure of reading the pair of that cltk::PairKind, whose code the list has recorded.
    Failure pairFailure(int kind, int code, SelectMode mode);
    Failure readToken(const CertListItem& row, SelectMode mode);
    Failure logInThroughService(bool needsRandom);
    Failure OpenTokenSession(bool needsRandom);
    // Records the code, by default with its usual text, and returns it.
    int refuse(int code, const std::string& text = {});

    ChoiceRequest request_;
    CToolkitSession& session_;
    CStorageWrapper& storage_;
    CPKCS11Util* tokenService_;
    CCertList list_;
    std::vector<CertListItem> rows_;
    ChosenCert chosen_;
    ErrorInfo error_;
};

}  // namespace keystead
