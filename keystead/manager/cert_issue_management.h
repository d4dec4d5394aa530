// The certificate life-cycle manager behind the library's exports, which keystead/keystead.h
// describes. It asks the user only through dialogs() and userInterface(), and serves one thread.
//
// An operation returns its result and gives the text of a failure in `message`. Its steps end it
// early by throwing Stop. No key, password or PIN of a chosen certificate outlives the operation.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keystead/cltk/cmp.h"
#include "keystead/manager/cert_choice.h"
#include "keystead/manager/error_report.h"
#include "keystead/manager/operation.h"
#include "keystead/manager/password_throttle.h"
#include "keystead/manager/preset.h"
#include "keystead/manager/token_access.h"
#include "keystead/manager/web_pages.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/dialogs.h"

namespace keystead {

struct CmpAddress {
    std::string host;
    int port = 0;

    bool operator==(const CmpAddress&) const = default;
};

struct ManagerSetup {
    std::string folderName;
    CmpAddress tcp;
    CmpAddress http;
    std::string caEncryptionCertificate;
    std::string policies;
    int mode = 0;

    bool operator==(const ManagerSetup&) const = default;
};

// What issuing or renewing reports.
struct IssuedCert {
    ByteString subjectDn;
    ByteString validity;
    ByteString medium;
    ByteString path;
    ByteString pin;
    ByteString tokenDriver;
};

// Fills the library set-up's policy lists from a run of "OID:name|".
void ParseCertPolicy(std::string_view table);

class CCertIssueManagement {
public:
    // Managers of one process share their callers: what a caller keeps between its calls, any of
    // them finds. The first serves the host as caller 0; one made for NoCaller serves none until
    // ServeCaller.
    struct NoCaller {};
    CCertIssueManagement();
    explicit CCertIssueManagement(NoCaller);
    ~CCertIssueManagement();
    CCertIssueManagement(const CCertIssueManagement&) = delete;
    CCertIssueManagement& operator=(const CCertIssueManagement&) = delete;

    int InitIssueManagement(const ManagerSetup& setup);
    SelectCertConfig& preset() { return preset_; }

    // For a host that serves several callers: the calls that follow serve this one. Each caller has
    // its own set-up, preset configuration, authority filter and description of its last choice,
    // and never finds another's; its set-up is made again when another's came in between. Until the
    // first call of this the host itself is caller 0.
    void ServeCaller(uint64_t caller);
    // Keeps what the caller being served set for its next call, whichever manager serves it, and
    // serves none until the next ServeCaller.
    void ReleaseCaller();
    // Wipes what a caller left, in whichever manager. Unlike the rest, from any thread, but not
    // during the caller's call.
    static void ForgetCaller(uint64_t caller);
    // Serves the next choice only.
    void SetLoadCertFlag(int caMask) { presetCaMask_ = caMask; }

    int CertIssue(IssuedCert& issued, ByteString& message);
    int CertUpdate(const WebPage& payPage, IssuedCert& issued, ByteString& message);
    int CertHold(ByteString& message);
    int CertRevoke(ByteString& message);

    int CertCopy(ByteString& message);
    int CertExport(ByteString& message);
    int CertImport(ByteString& message);
    int CertDelete(ByteString& message);
    int SaveCertToWindows(ByteString& message);
    int CheckPWD(ByteString& message);
    int ChangePWD(ByteString& message);
    int CheckVID(ByteString& message);
    int CertViewInfo(ByteString& message);

    // `result` receives the answer or the message.
    int GetCertDN(ByteString& result);
    int CertPrint(ByteString& result);
    int MakeSign(int caMask, ByteView data, ByteString& description, ByteString& result);

private:
    // The pairs that go to the authority, and those that it sends back.
    using CmpRecords = cltk::CmpSets;

    // The pairs may lie on the medium although the result is a failure.
    struct Saved {
        int result;
        bool pairsStored;
    };

    struct CardContent {
        int code;
        std::string errorText;
        ByteString certificate;
    };

    struct ProgressTexts {
        std::string first;
        std::string second = {};
    };

    // Every issuance and renewal request carries it. It is no secret.
    static constexpr const char* kIdentificationNumber = "739184";

    // What a caller keeps between its calls.
    struct CallerState {
        std::optional<ManagerSetup> setup;
        SelectCertConfig preset;
        int caMask = 0;
        std::string lastDisplayRecord;
    };

    // callers.cpp
    CallerState takeCallerState();
    void putCallerState(CallerState state);
    void Deinitialise();

    // cert_issue_management.cpp
    int run(const char* step, int failureCode, ByteString& message,
            const std::function<int()>& body, LoggedStep::End end = LoggedStep::End::UnlessStopped);
    void CheckInit();
    void installAuthorityCertificates(int rootCount) const;
    // Records the running operation's failure and stops it, by default with that failure's code.
    [[noreturn]] void fail(const ErrorInfo& cause, std::optional<int> result = std::nullopt);
    [[noreturn]] void failAs(int code, const ErrorInfo& cause, int result);
    // For a failure of which the user has been told: it is logged, and the caller gets no text.
    [[noreturn]] void failReported(int code);
    [[noreturn]] void cancel(std::string text = {}, int result = kMgmtCancelled);
    void showFailure(const std::string& title) const;
    ErrorInfo toolkitCause(int code) const;
    // Over TCP, and once more over HTTP when the authority could not be reached. Stops on failure.
    void sendToAuthority(const ProgressTexts& overTcp, const ProgressTexts& overHttp,
                         const std::function<int(const char* host, int port)>& request);
    void setProtocol(int protocol) const;
    // Whether a card's or token's library or session is in use, which others must not share.
    bool holdsMedium() const;
    // The authority at that address, with the identity data that every request carries.
    cltk::CmpAuthority authority(const char* host, int port) const;
    void logSuccess(std::string_view extra = {}) const;
    static const std::string& locationOf(const ChosenCert& cert);

    // selection.cpp
    int presetCaMaskOr(int fallback) const;
    // Returns 0 or kMgmtEndsSoon.
    int CertSelect(SelectMode mode, int caMask, DriveList drives = DriveList::Readable);
    int CheckValidity() const;
    void InputPWD();
    int SelectResonRevoke();

    // device_choice.cpp
    void SelectDevice(int sourceMedium);
    void askPin(PinStyle style);
    void offerHardDisk(const std::string& absent);
    void openCard();
    // `entry` says who gave the PIN.
    CardContent readCardCertificate(Entry entry = Entry::User);
    void openToken();
    void PKCS11OpenSession2(Entry entry = Entry::User);
    // Counts the PIN as PasswordAttempt does; a try that is not admitted is a wrong PIN.
    int logIn(Entry entry);
    // Returns 0 or a StorageCode.
    int PKCS11OpenSession(TokenSession& token, bool needsRoom) const;
    void closeSession(const TokenSession& token);

    // saving.cpp
    void takeReply(const CmpRecords& reply);
    CStorageWrapper::PairSets chosenPairSets() const;
    int MakeCertPath();
    Saved SaveCertNKey(const CmpRecords& reply);
    Saved SaveDISK(const CmpRecords& reply);
    int writePairs(const std::string& folder, const CmpRecords& reply);
    int writeCaPubs(const std::string& folder, const CmpRecords& reply);
    int SaveCARD(bool certificatesOnly);
    int SavePKCS11();
    int SaveCertBackup(const CmpRecords& reply);
    // A copy of pairs that the authority has certified, in a new folder below "Unstored" in their
    // subject's backup folder, for the time from the end of the exchange until they are stored: a
    // command whose turns are lent may wait long for them, and an agent that ends meanwhile must
    // leave the user the keys of a certificate that is confirmed. None when it cannot be written.
    std::optional<std::string> keepUntilStored(const CmpRecords& reply);
    // Once the pairs are stored, or backed up, elsewhere.
    static void dropKept(const std::optional<std::string>& folder);
    void report(IssuedCert& issued) const;

    // issuance.cpp
    void askForIssuance();
    void takePresetForIssuance();
    void openPresetToken();
    void issueOnToken();
    // False when the saving failed but the pairs are safe, as in the backup.
    bool issueInSoftware();
    bool storeIssued(const CmpRecords& reply);

    // renewal.cpp
    int LoadCertsNKeysFromDisk(CmpRecords& records);
    void requireGoodPassword();
    void CertUpdatePKCS11();
    // The folder of keepUntilStored.
    std::optional<std::string> CertUpatewithoutPKCS11(CmpRecords& records);

    // revocation.cpp
    // Whether the chosen certificate's place now holds another pair.
    bool holdsAnotherPair();
    void requestRevocation(int reason, const std::string& progressText);
    void logInForRevocation(TokenSession& token, bool isHold);

    // copying.cpp
    void chooseCopyTarget(const ChosenCert& source);
    void copyToDisk(const ChosenCert& source);
    void copyToCard(const ChosenCert& source);
    void copyToToken();
    void deleteFromToken(std::span<const TokenEntry> entries);
    // Empty when the card holds no certificate.
    ByteString GetSmartCardCertList();

    // pfx_files.cpp
    std::string FindPfxPath(FileRequest::Kind kind);
    ByteString MakePFX();

    // passwords.cpp
    void checkKeyPassword(int kind, const ByteString& password);
    void changeKeyPasswords(const ByteString& oldPassword, bool withKmKey);
    void VerifyCertNCheckVID(const char* identityNumber);

    // cert_actions.cpp
    int DeleteCert();
    ByteString signOnToken(ByteView data);
    ByteString signInSoftware(ByteView data);

    ManagerSetup setup_;
    std::string programFolder_;
    int hashAlgorithm_ = cltk::kSha1;
    ToolkitContext context_{""};
    std::unique_ptr<CToolkitSession> session_;
    std::unique_ptr<CStorageWrapper> storage_;

    // The caller's, while it is served.
    std::optional<ManagerSetup> ownSetup_;
    SelectCertConfig preset_;
    int presetCaMask_ = 0;
    std::string lastDisplayRecord_;

    // What the collaborators were made for; empty when they may be for none.
    std::optional<ManagerSetup> activeSetup_;
    uint64_t caller_ = 0;  // Written under callersMutex_.
    static inline std::mutex callersMutex_;
    static inline std::map<uint64_t, CallerState> callers_;  // Those that no manager serves.
    static inline std::vector<CCertIssueManagement*> managers_;

    // Of the running operation.
    const char* step_ = "";
    int failureCode_ = 0;
    ErrorReport errors_;
    ChosenCert cert_;
    IssueCodes codes_;
    std::unique_ptr<CPKCS11Util> tokenService_;
};

}  // namespace keystead
