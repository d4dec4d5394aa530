/*
 * Lists the certificates of a medium and reads the chosen one with its keys into chosen_. A
 * listing fills rows_, which the request's filter then thins out; a row is read either for a user
 * who picked it (ReadSelectedCert) or for a page that names a subject (SelectCertNoUI). Both meet
 * in tryRead, which counts tries of a secret before read() goes to the token or to the pair files.
 * A listing must come before a read, since reading uses its rows, its medium and, for a token, its
 * entries.
 */
#include "keystead/manager/cert_choice.h"

#include <optional>

#include "keystead/cltk/media/card.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/kit/digest.h"
#include "keystead/kit/error.h"
#include "keystead/manager/error_report.h"
#include "keystead/manager/password_throttle.h"
#include "keystead/manager/result_codes.h"
#include "keystead/manager/token_access.h"
#include "keystead/storage/pair_files.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead {
namespace {

// The modes that only show a certificate work without its key; for any other, an empty secret is
// refused in SelectCertNoUI.
bool needsSecret(SelectMode mode) {
    return mode != SelectMode::Print && mode != SelectMode::View && mode != SelectMode::SubjectDn;
}

// The same refusal has one code from the storage and another from the toolkit, and either may
// arrive here.
bool isWrongPin(int code) {
    return code == storage::kWrongTokenPin || code == cltk::kErrWrongTokenPin;
}

// Decides whether a failed read counts against the secret: tryRead takes back the try for any
// other code.
bool isWrongSecret(int code) {
    return isWrongPin(code) || code == storage::kWrongPassword || code == storage::kWrongCardPin ||
           code == cltk::kErrWrongKeyPassword || code == cltk::kErrWrongCardPin;
}

// The leading hexadecimal number of a text, in a form that compares as numbers of any length do.
std::pair<size_t, std::string> serialValue(std::string_view text) {
    // "00a1 (161)" becomes {2, "A1"}. The length comes first in the pair, so "9" as {1, "9"} sorts
    // below "10" as {2, "10"}, which plain text would not do. A serial of zeros becomes {0, ""}.
    text = text.substr(0, text.find(' '));
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    return {text.size(), platform::toUpper(text)};
}

// Serials are compared by value, so leading zeros and letter case in the listed text do not
// matter. An entry whose certificate cannot be parsed matches no row.
bool isCertificateOf(const TokenCertInfo& entry, const CertListItem& row) {
    std::string serial;
    return entry.subjectDn == row.subjectDn && kit::succeeds([&] {
               serial = platform::toHex(kit::Certificate(entry.certificate).serialNumber());
           }) &&
           serialValue(serial) == serialValue(row.serial);
}

std::string replaced(std::string_view text, char character, std::string_view replacement) {
    std::string result;
    for (const char each : text) {
        result += each == character ? replacement : std::string_view(&each, 1);
    }
    return result;
}

// Ten fields in a fixed order, each closed by a bar, so the record also ends with one. A version
// "V3" becomes "Version 3", and commas between policies become line breaks for display.
std::string displayRecordOf(const CertListItem& row) {
    std::string record;
    for (const std::string& field :
         {row.subjectDn, replaced(row.version, 'V', "Version "), row.serial, row.signatureAlgorithm,
          row.issuerDn, row.publicKeyAlgorithm, row.notBefore, row.notAfter, row.keyUsage,
          replaced(row.policyIds, ',', "<br>")}) {
        record += field + "|";
    }
    return record;
}

// Copies of one certificate on several media count as one key.
std::string keyOf(const CertListItem& row) {
    // Built from issuer, serial and subject, without medium or folder, so moving to another copy
    // does not start a new count of tries.
    return "certificate\n" + row.issuerDn + "\n" + serialValue(row.serial).second + "\n" +
           row.subjectDn;
}

// A secret that nobody knows, for the answer to a try that is not admitted.
platform::SecretString decoySecret() {
    // 16 random bytes written as 32 hexadecimal digits.
    return platform::SecretString(platform::toHex(kit::randomBytes(16)));
}

// The signing pair must be complete. The key management pair may be missing altogether, but its
// certificate without its key makes the folder incomplete.
bool hasKeyFiles(const CertListItem& row) {
    const auto has = [&](const char* name) {
        return platform::isFile(platform::nativePath(row.location + "\\" + name));
    };
    return !row.location.empty() && has("signCert.der") && has("signPri.key") &&
           (!has("kmCert.der") || has("kmPri.key"));
}

}  // namespace

ChosenCert::ChosenCert() = default;
ChosenCert::ChosenCert(const ChosenCert&) = default;
ChosenCert::ChosenCert(ChosenCert&&) noexcept = default;
ChosenCert& ChosenCert::operator=(const ChosenCert&) = default;
ChosenCert& ChosenCert::operator=(ChosenCert&&) noexcept = default;
ChosenCert::~ChosenCert() = default;

// A folder with just a signing pair is enough here, since only that pair is returned. Other
// failures become kCertNotRead, and the outputs are then left as they were.
int GetCertNKey(CStorageWrapper& storage, const std::string& folder, const ByteString& password,
                ByteString& certificate, ByteString& key) {
    const int code = storage.ReadDiskCertNKeys(folder, password);
    if (code != storage::kSuccess && code != CStorageWrapper::kSigningPairOnly) {
        return storage::kCertNotRead;
    }
    certificate = storage.signingPair().certificate;
    key = storage.signingPair().key;
    return storage::kSuccess;
}

// The session and the storage are held by reference and must outlive the choice. `tokenService`
// may be null, and a token is then opened through the toolkit.
CertChoice::CertChoice(ChoiceRequest request, CToolkitSession& session, CStorageWrapper& storage,
                       CPKCS11Util* tokenService)
    : request_(std::move(request)),
      session_(session),
      storage_(storage),
      tokenService_(tokenService),
      list_(&session) {}

CertChoice::~CertChoice() = default;

// start() runs first because the listing takes its medium name and PIN from chosen_.
int CertChoice::load(MediaType medium, std::string_view mediumName,
                     const platform::SecretString& cardPin) {
    start(medium, mediumName, cardPin);
    return admitted(
        list_.LoadCertList(medium, request_.caMask, chosen_.mediumName, chosen_.pin, rows_));
}

// The direct listing's code is not returned: if no row of the subject remains, a full listing
// follows and its result and error count instead.
int CertChoice::loadSubject(MediaType medium, std::string_view mediumName,
                            std::string_view subjectDn) {
    start(medium, mediumName, {});
    admitted(
        list_.LoadSubjectFolders(medium, request_.caMask, chosen_.mediumName, subjectDn, rows_));
    keepSubject(subjectDn);
    // A copy that was put into a folder of another name is found as a listing finds it.
    return rows_.empty() ? load(medium, mediumName, {}) : storage::kSuccess;
}

// Replaces the whole of chosen_, so no secret or key of an earlier choice survives a new listing.
// A token's PIN is not set here but just before its read.
void CertChoice::start(MediaType medium, std::string_view mediumName,
                       const platform::SecretString& cardPin) {
    chosen_ = {};
    chosen_.medium = medium;
    if (medium == kMediaRemovable || medium == kMediaToken) {
        chosen_.mediumName = mediumName;
    } else if (medium == kMediaSmartCard) {
        chosen_.pin = cardPin.view();
    }
}

// After a failed listing the rows are emptied and the error is kept. Otherwise the request's
// filter, if it has one, drops rows; the code stays that of the listing, so success with no rows
// is possible.
int CertChoice::admitted(int listed) {
    if (listed != storage::kSuccess) {
        rows_.clear();
        error_ = list_.GetErrorInfo();
    }
    for (auto row = rows_.begin(); request_.admit && row != rows_.end();) {
        row = request_.admit(*row) ? row + 1 : rows_.erase(row);
    }
    return listed;
}

void CertChoice::keepSubject(std::string_view subjectDn) {
    std::erase_if(rows_, [&](const CertListItem& row) {
        return !platform::equalsIgnoringCase(row.subjectDn, subjectDn);
    });
}

bool CertChoice::HasKeyFiles(size_t row) const {
    return row < rows_.size() && hasKeyFiles(rows_[row]);
}

// For a user who picked a row. A wrong token PIN gets its own result, while a wrong password is
// reported as kReadFailed after the warning.
CertChoice::ReadResult CertChoice::ReadSelectedCert(size_t row, SelectMode mode,
                                                    const platform::SecretString& secret) {
    if (row >= rows_.size()) {
        userInterface().inform("주의"_ko, "인증서를 선택하세요"_ko);
        return kReadFailed;
    }
    (chosen_.medium == kMediaToken ? chosen_.pin : chosen_.password) = secret.view();
    const Failure failure = tryRead(rows_[row], mode, Entry::User);
    if (failure.code == 0) {
        return kRead;
    }
    userInterface().warn(failure.title, failure.text);
    return isWrongPin(failure.code) ? kWrongTokenPin : kReadFailed;
}

// Chooses without a list on the screen: it lists the medium, keeps the rows of the subject, takes
// the one with the highest serial and reads it. Returns 0 or the code of the step that failed.
int CertChoice::SelectCertNoUI(MediaType medium, std::string_view mediumName,
                               const platform::SecretString& pin, std::string_view subjectDn,
                               const platform::SecretString& password) {
    const bool onToken = medium == kMediaToken;
    const auto name = onToken ? listedDriver(mediumName) : std::string(mediumName);
    if (!name) {
        return refuse(storage::kDriverNotLoaded, "보안토큰 드라이버를 로드할 수 없습니다."_ko);
    }
    // A card is listed only with its PIN.
    std::optional<PasswordAttempt> cardTry;
    if (medium == kMediaSmartCard) {
        cardTry.emplace(cardPinKey(), Entry::Page);
        // A try that is not admitted gets the code of a wrong PIN, and the card is not asked.
        if (!cardTry->admitted()) {
            return refuse(storage::kWrongCardPin);
        }
    }
    // A disk holds the subject's pairs in a folder named for it, which is opened directly.
    const int listed = isDisk(medium) && !subjectDn.empty() ? loadSubject(medium, *name, subjectDn)
                                                            : load(medium, *name, pin);
    if (cardTry && listed != storage::kWrongCardPin) {
        // A card without certificates has still accepted the PIN, so that counts as a success.
        // Another failure says nothing about the PIN and the try is taken back; after a wrong PIN
        // neither call is made.
        listed == 0 || listed == storage::kNoCertOnCard ? cardTry->succeeded()
                                                        : cardTry->notTried();
    }
    // An empty card and a missing pair go on, to end below as kMgmtNoSuchCertificate.
    if (listed != 0 && listed != storage::kNoCertOnCard && listed != storage::kNoSuchPair) {
        return listed;
    }

    keepSubject(subjectDn);
    if (rows_.empty()) {
        return refuse(kMgmtNoSuchCertificate);
    }
    // Needs at least one row, which the check above ensures. Of serials "09" and "0A1", the second
    // wins as the longer number.
    rows_ = {std::ranges::max(rows_, {}, [](const auto& row) { return serialValue(row.serial); })};
    if (isDisk(medium) && !HasKeyFiles(0)) {
        return refuse(storage::kCertNotRead);
    }

    // Without its secret a read checks nothing, and would pass for a right one.
    const platform::SecretString& secret = onToken ? pin : password;
    // A card needs both: its PIN for the listing above and the password for the key here.
    if (secret.empty() && needsSecret(request_.mode)) {
        return refuse(onToken ? storage::kWrongTokenPin : storage::kWrongPassword);
    }
    (onToken ? chosen_.pin : chosen_.password) = secret.view();
    if (onToken && tokenService_ && openTokenService(*tokenService_, *name) != cltk::kOk) {
        return refuse(storage::kSessionNotOpened);
    }
    return tryRead(rows_.front(), request_.mode, Entry::Page).code;
}

// Puts a read that needs a secret under the count of tries. The attempt is made before the read,
// so the answer to a refused try does not depend on whether the secret was right.
CertChoice::Failure CertChoice::tryRead(const CertListItem& row, SelectMode mode, Entry entry) {
    if (!needsSecret(mode)) {
        return read(row, mode);
    }
    // One PIN opens a whole token, so its tries are counted for the medium; elsewhere each
    // certificate has its own password and its own count.
    PasswordAttempt attempt(
        chosen_.medium == kMediaToken ? tokenPinKey(chosen_.mediumName) : keyOf(row), entry);
    if (!attempt.admitted()) {
        return readAsWrong(row, mode);
    }
    const Failure failure = read(row, mode);
    // A read may pass over the secret, as a deletion without key files does.
    const bool checked =
        !chosen_.signCert.empty() && (chosen_.medium == kMediaToken || !chosen_.password.empty());
    // A checked success settles the try, and a read that did not test the secret takes it back. A
    // wrong secret gets neither call.
    if (failure.code == 0 && checked) {
        attempt.succeeded();
    } else if (failure.code == 0 || !isWrongSecret(failure.code)) {
        attempt.notTried();
    }
    return failure;
}

CertChoice::Failure CertChoice::readAsWrong(const CertListItem& row, SelectMode mode) {
    if (chosen_.medium == kMediaToken) {
        // A token could not give its own answer without spending one of its tries.
        error_ = causeOf(storage::kWrongTokenPin);
        return {storage::kWrongTokenPin, "오류"_ko, "보안토큰 PIN 번호가 맞지 않습니다."_ko};
    }
    // The very answer of a wrong password.
    chosen_.password = decoySecret().view();
    // The real read runs with the decoy, so an unreadable file, for instance, gives the same error
    // as it would for an admitted try. The decoy and any key are removed afterwards.
    const Failure failure = read(row, mode);
    for (ByteString* opened : {&chosen_.password, &chosen_.signKey, &chosen_.kmKey}) {
        opened->clear();
    }
    if (failure.code != 0) {
        return failure;
    }
    // Reached when the read did not check the password, as when a deletion finds no key files. The
    // try must still fail.
    error_ = causeOf(storage::kWrongPassword);
    return {storage::kWrongPassword, "주의"_ko,
            "서명용 인증서 암호가 맞지 않습니다. 다시 입력하시기 바랍니다."_ko};
}

CertChoice::Failure CertChoice::read(const CertListItem& row, SelectMode mode) {
    // Emptied before the read, so a failure cannot leave a certificate or key of the previous row
    // behind. The secret stays, as the read needs it.
    for (ByteString* result : {&chosen_.signCert, &chosen_.signKey, &chosen_.kmCert, &chosen_.kmKey,
                               &chosen_.vidRandom}) {
        result->clear();
    }
    chosen_.openKmKey = {};
    if (mode == SelectMode::Print || mode == SelectMode::Sign) {
        chosen_.displayRecord = displayRecordOf(row);
    }
    chosen_.notBefore = row.notBefore;
    chosen_.notAfter = row.notAfter;
    chosen_.serial = row.serial;
    chosen_.subjectDn = row.subjectDn;
    chosen_.folder = row.location;
    chosen_.folderName = row.subjectFolder;
    return chosen_.medium == kMediaToken ? readToken(row, mode) : readPairs(row, mode);
}

CertChoice::Failure CertChoice::readPairs(const CertListItem& row, SelectMode mode) {
    // An empty password reads the pair without opening its key. That also lets a disk folder with
    // incomplete key files be deleted, as no password could be checked there.
    if (!needsSecret(mode) ||
        (mode == SelectMode::Delete && isDisk(chosen_.medium) && !hasKeyFiles(row))) {
        chosen_.password.clear();
    }

    CertKeyData signing;
    if (const int code =
            list_.ReadSignCertNKey(row, true, chosen_.pin, chosen_.password, signing)) {
        return pairFailure(cltk::kSigningPair, code, mode);
    }
    chosen_.signCert = signing.certificate;
    chosen_.signKey = signing.privateKey;

    // Opening the key management key is put off when the request wants just the signing key. It
    // depends on the password that the step above may have cleared, so it must come after it.
    const bool keyLater =
        request_.signingKeyOnly && isDisk(chosen_.medium) && !chosen_.password.empty();
    CertKeyData km;
    // Without a key file there is nothing to open later, so the choice ends with the signing pair
    // alone.
    if (keyLater &&
        !storage::fileExists(storage::pairWithPrefix(row.location, storage::kKmPrefix).key)) {
        return {};
    }
    if (const int code = list_.ReadCertNKeyByKind(row, !keyLater, chosen_.pin, chosen_.password,
                                                  cltk::kKeyManagementPair, km)) {
        return pairFailure(cltk::kKeyManagementPair, code, mode);
    }
    chosen_.kmCert = km.certificate;
    chosen_.kmKey = km.privateKey;
    if (keyLater) {
        chosen_.openKmKey = kmKeyOpener(row);
    }
    return {};
}

// The returned function gives 0 and fills `key`, or gives a code and fills `error` with `key`
// untouched. It holds a copy of the row and makes its own session and list on each call.
std::function<int(const ByteString&, ByteString&, ErrorInfo&)> CertChoice::kmKeyOpener(
    const CertListItem& row) {
    // The choice and its session are gone by the time the key is used.
    return [row](const ByteString& password, ByteString& key, ErrorInfo& error) -> int {
        // Uses the same count as the signing password of this certificate, so the delayed opening
        // gives no extra tries.
        PasswordAttempt attempt(keyOf(row), Entry::Page);
        CToolkitSession session;
        CCertList list(&session);
        CertKeyData km;
        // A try that the count does not admit meets a secret that nobody knows.
        const ByteString secret = attempt.admitted() ? password : ByteString(decoySecret().view());
        const int code =
            list.ReadCertNKeyByKind(row, true, {}, secret, cltk::kKeyManagementPair, km);
        if (code == 0 && attempt.admitted()) {
            attempt.succeeded();
            key = km.privateKey;
            return 0;
        }
        // The decoy was accepted because nothing checked it; a try that was not admitted is still
        // answered as a wrong password.
        if (code == 0) {
            error = causeOf(storage::kWrongPassword);
            return storage::kWrongPassword;
        }
        if (code != storage::kWrongPassword) {
            attempt.notTried();
        }
        error = list.GetErrorInfo();
        return code;
    };
}

// A certificate without a key management pair is complete, so that code counts as success. In
// LifeCycle mode any failure of that pair is passed over; a failure of the signing pair never is.
CertChoice::Failure CertChoice::pairFailure(int kind, int code, SelectMode mode) {
    if (kind == cltk::kKeyManagementPair) {
        if (code == storage::kNoSuchPair || mode == SelectMode::LifeCycle) {
            return {};
        }
        error_ = list_.GetErrorInfo();
        return {code, "오류"_ko,
                code == storage::kWrongPassword ? "암호용 인증서 암호가 맞지 않습니다."_ko
                                                : "암호용 인증서 정보 읽기에 실패했습니다."_ko};
    }
    // Stored before the text is built, because the last message quotes it.
    error_ = list_.GetErrorInfo();
    if (code == storage::kWrongPassword) {
        return {code, "주의"_ko,
                "서명용 인증서 암호가 맞지 않습니다. 다시 입력하시기 바랍니다."_ko};
    }
    return {code, "오류"_ko,
            "서명용 인증서 정보 읽기에 실패했습니다.\n\r\n"_ko + error_.message.str()};
}

CertChoice::Failure CertChoice::readToken(const CertListItem& row, SelectMode mode) {
    const auto& signingCerts = list_.signingTokenCerts();
    const auto signing = std::ranges::find_if(
        signingCerts, [&](const TokenCertInfo& entry) { return isCertificateOf(entry, row); });
    if (signing == signingCerts.end()) {
        return {};
    }
    chosen_.signCert = signing->certificate;
    chosen_.signKey = signing->keyId;
    chosen_.vidRandom = signing->random;

    const auto& kmCerts = list_.kmTokenCerts();
    // The listing does not link the two certificates of a token, so the pair is recognised by
    // equal subject and validity period. Without a match the key management fields stay empty.
    const auto km = std::ranges::find_if(kmCerts, [&](const TokenCertInfo& entry) {
        return entry.subjectDn == signing->subjectDn && entry.notBefore == signing->notBefore &&
               entry.notAfter == signing->notAfter;
    });
    if (km != kmCerts.end()) {
        chosen_.kmCert = km->certificate;
        chosen_.kmKey = km->keyId;
    }

    if (!needsSecret(mode)) {
        return {};
    }
    const bool needsRandom = mode == SelectMode::Delete || mode == SelectMode::Sign;
    Failure failure =
        tokenService_ ? logInThroughService(needsRandom) : OpenTokenSession(needsRandom);
    // Either road may report the toolkit's code for a wrong PIN; callers get the storage's code
    // and one text for both.
    if (isWrongPin(failure.code)) {
        failure = {storage::kWrongTokenPin, "오류"_ko, "보안토큰 PIN 번호가 맞지 않습니다."_ko};
    }
    return failure;
}

CertChoice::Failure CertChoice::logInThroughService(bool needsRandom) {
    const auto failure = [&](int code, const std::string& pattern) {
        error_ = errorOf(*tokenService_);
        return Failure{code, "오류"_ko,
                       platform::printfFormat(pattern, code, error_.message.text())};
    };
    // An earlier read may have logged in, and then this PIN would go unchecked.
    tokenService_->LogOut();
    if (const int code = tokenService_->Login(chosen_.pin.c_str())) {
        return failure(
            code, "보안토큰 슬롯을 여는데 실패하였습니다.\r\n에러코드 : %d\r\n에러메시지 : %s"_ko);
    }
    // The random value is read after the login and only for the modes that need it; otherwise the
    // code is 0 and the step is skipped.
    if (const int code = needsRandom
                             ? tokenService_->ReadRandomForVID(chosen_.signKey, &chosen_.vidRandom)
                             : 0) {
        return failure(code, "선택한 인증서의 정보를 읽을수 없습니다.\r\nErrcode( %d ) : %s"_ko);
    }
    return {};
}

// Does the work of logInThroughService with the toolkit alone. The context is declared before the
// session that uses it, so it is destroyed after it.
CertChoice::Failure CertChoice::OpenTokenSession(bool needsRandom) {
    const ToolkitContext context(".");
    const auto failure = [&](int code, const std::string& pattern) {
        error_ = causeOf(code, context.errorText());
        return Failure{code, "오류"_ko, platform::printfFormat(pattern, code)};
    };
    const std::string& notOpened = "보안토큰 슬롯을 여는데 실패하였습니다 Errcode( %d )"_ko;
    TokenSession token(context, chosen_.mediumName);
    int code = token.load();
    if (code == 0) {
        // Looks for the token by the key identifier in signKey, which readToken has set.
        code = token.findToken(chosen_.signKey);
    }
    if (code != 0) {
        return failure(code, notOpened);
    }
    try {
        token.logIn(chosen_.pin);
    } catch (const std::exception&) {
        // The one place where this road turns a PIN that the token refused into its code.
        const cltk::ApiError refusal = cltk::currentError();
        // The refusal is fetched before anything else in the handler, and its text serves both the
        // warning and error_. A wrong PIN keeps its own code, while any other refusal becomes
        // kSessionNotOpened.
        const std::string cause =
            failureText(refusal, cltk::operation::kPkcs11OpenSessionWithSlotID);
        userInterface().warn("오류"_ko, cause);
        if (isWrongPin(refusal.code())) {
            error_ = causeOf(storage::kWrongTokenPin, cause);
            return {storage::kWrongTokenPin, "오류"_ko, "보안토큰 PIN 번호가 맞지 않습니다."_ko};
        }
        error_ = causeOf(storage::kSessionNotOpened, cause);
        return {storage::kSessionNotOpened, "오류"_ko,
                platform::printfFormat(notOpened, storage::kSessionNotOpened)};
    }
    if (needsRandom) {
        ByteString random;
        code = context.run(cltk::operation::kPkcs11ReadRandomForVID, [&](CLTK_API_CTX& toolkit) {
            random = cltk::readTokenRandom(toolkit, chosen_.signKey.view());
        });
        if (code != 0) {
            return failure(code, "선택한 인증서의 정보를 읽을수 없습니다 Errcode( %d )"_ko);
        }
        // Replaced only after a successful read; until then vidRandom holds the value that came
        // with the listing.
        chosen_.vidRandom = std::move(random);
    }
    return {};
}

// Records the cause and gives the code back, so a caller can refuse and return in one statement.
// Without a text the cause is made from the code alone.
int CertChoice::refuse(int code, const std::string& text) {
    error_ = text.empty() ? causeOf(code) : causeOf(code, text);
    return code;
}

}  // namespace keystead
