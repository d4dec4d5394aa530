/*
 * Drives a PKCS #11 token through the function table of a driver library loaded at run time. The
 * usual order is loadTokenDriver(), initialize(), openSession() and login(), undone by logout(),
 * closeSession() and finalize(). These steps share the function table, the current slot, the
 * session handle and the login flag, which must change together with the driver's own state. Most
 * failures are thrown with the driver's code in the message, and some of them also finalize the
 * library, so that initialize() has to run again. The slot searches return the code instead.
 */
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

using QMPKI::DeviceErrorException;
using QMPKI::InvalidParameterException;

namespace {

constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

// Guards only the creation and deletion of the single instance, not the calls made on it.
std::mutex instanceLock;

constexpr const char* kDefaultTokenLabel = "ZEVRA PKI Token";
// Only the notification machinery, which is not used, would read it.
char applicationName[] = "Licensed PKI Application";
// PKCS #11 fixes the token label at this many bytes, with no terminator.
constexpr size_t kTokenLabelSize = 32;
// The room made for a slot list whatever count the driver gives: one that claims more slots
// then answers that the room is too small, as for a list that grew between the two calls.
constexpr CK_ULONG kMostSlots = 1024;

// The return value as the "%d" of the messages shows it.
int shown(CK_RV result) {
    // CK_RV may be 64 bits wide, so it is cut to 32 bits first. 0xA0 shows as 160, while codes
    // with the top bit set show as negative: 0x80000001 becomes -2147483647.
    return static_cast<int>(static_cast<uint32_t>(result));
}

// Both values stand for "no particular slot"; getTokenInfo() then uses slot_.
bool isAny(CK_ULONG value) {
    return value == CryptokiUtil::kAny || value == CK_UNAVAILABLE_INFORMATION;
}

}  // namespace

std::atomic<CryptokiUtil*> CryptokiUtil::_instance{nullptr};

CryptokiUtil::CryptokiUtil() : LogUtil(kLog) {}

CryptokiUtil::~CryptokiUtil() {
    // The session has to be closed while the driver is still loaded, so freeTokenDriver() comes
    // last. The exception is caught because one that escaped a destructor would end the process.
    if (IsSessionOpen()) {
        try {
            closeSession();
        } catch (const QMPKI::PKIException&) {
            // Already logged; the driver is released below all the same.
        }
    }
    drivers_.clear();
    distribution_.clear();
    distributionRoot_.clear();
    rootWasGiven_ = false;
    freeTokenDriver();
}

// The first load avoids the lock once the instance exists. The second test, under the lock,
// catches a thread that created it while this one was waiting.
CryptokiUtil* CryptokiUtil::getInstance() {
    if (CryptokiUtil* instance = _instance.load()) {
        return instance;
    }
    const std::scoped_lock lock(instanceLock);
    if (_instance.load() == nullptr) {
        _instance.store(new CryptokiUtil);
    }
    return _instance.load();
}

// Pointers handed out by getInstance() dangle after this; the next getInstance() makes a new
// object. If another thread dropped it first, the exchange yields null and the delete does
// nothing.
void CryptokiUtil::drop() {
    if (_instance.load() == nullptr) {
        return;
    }
    const std::scoped_lock lock(instanceLock);
    delete _instance.exchange(nullptr);
}

// The common way to the driver: it throws when no table is set, so callers need no null test of
// their own.
const CK_FUNCTION_LIST& CryptokiUtil::functions() const {
    if (functions_ == nullptr) {
        logger().fail<DeviceErrorException>(pkitoolkit::kDriverUnusable,
                                            "구동 프로그램이 지정되지 않았습니다."_ko);
    }
    return *functions_;
}

// Tests the pointer itself because functions() could throw and hide the error being reported.
// C_Finalize ends the sessions and the login too, so the cached state is reset without further
// calls.
void CryptokiUtil::finalizeAfterFailure() {
    if (functions_ != nullptr) {
        functions_->C_Finalize(nullptr);
    }
    initialized_ = false;
    loggedIn_ = false;
    session_ = CK_INVALID_HANDLE;
}

// For calls whose failure makes the library state useless: it is finalized before the throw.
// `format` must take a string and then an int, as "%s(%d)".
void CryptokiUtil::checkOrFinalize(CK_RV result, pkitoolkit::CodeAt code,
                                   const std::string& format) {
    if (result != CKR_OK) {
        finalizeAfterFailure();
        logger().fail<DeviceErrorException>(code, format, getCryptokiRetCode(result),
                                            shown(result));
    }
}

// Throws but leaves the session and login state alone, so the caller can try again, for instance
// after a wrong PIN.
void CryptokiUtil::failCall(pkitoolkit::CodeAt code, const std::string& format,
                            CK_RV result) const {
    logger().fail<DeviceErrorException>(code, format, getCryptokiRetCode(result), shown(result));
}

// The driver.

void CryptokiUtil::loadTokenDriver(const char* path, unsigned int length, bool probe) {
    if (length > 260) {
        logger().fail<InvalidParameterException>(pkitoolkit::kInvalidArgument,
                                                 "드라이버 경로의 길이가 너무 깁니다."_ko);
    }
    // Reads at most `length` characters and stops at an earlier terminator. A null path becomes an
    // empty name.
    const std::string wanted(path != nullptr ? path : "",
                             path != nullptr ? strnlen(path, length) : 0);
    // A probe skips this, so it does not change biometric_ for the driver in use.
    if (!probe) {
        biometric_ = false;
        if (drivers_.empty()) {
            readTokenCnfListFromCnfFile();
        }
        // An entry counts when its library name begins with the wanted name and its info begins
        // with "BIO_". One such entry is enough.
        for (const auto& entry : drivers_) {
            const char* library = entry->getDriverName();
            const char* info = entry->getDriverInfo();
            if (library != nullptr && info != nullptr &&
                std::string_view(library).starts_with(wanted) &&
                std::string_view(info).starts_with("BIO_")) {
                biometric_ = true;
            }
        }
    }
    // The file that the certificate manager would load for that name.
    platform::SharedLibrary library{platform::libraryFile(wanted)};
    if (!library) {
        logger().error("::loadTokenDriver " + library.error());
        logger().fail<DeviceErrorException>(pkitoolkit::kDriverUnusable,
                                            "보안토큰 구동프로그램을 읽을 수 없습니다."_ko);
    }
    // The one symbol looked up by name; the other driver functions are reached through the table
    // it returns. Success with a null table is treated as a failure.
    const auto getFunctionList = library.find<CK_RV(CK_FUNCTION_LIST_PTR_PTR)>("C_GetFunctionList");
    CK_FUNCTION_LIST* list = nullptr;
    if (getFunctionList == nullptr || getFunctionList(&list) != CKR_OK || list == nullptr) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kDriverUnusable, "보안토큰 구동프로그램에서 함수를 읽을 수 없습니다."_ko);
    }
    if (probe) {
        // The library unloads with `library`; the driver in use is left alone.
        return;
    }
    // The old driver goes only after the new one has proved usable, so a failed load leaves it
    // working. The two assignments must follow, because this call clears both members.
    freeTokenDriver();
    driver_ = std::move(library);
    functions_ = list;
}

void CryptokiUtil::freeTokenDriver() {
    // Without a library of its own the object leaves a table given to setFunctionList() untouched.
    if (!driver_) {
        return;
    }
    // The order is session, C_Finalize, then unloading, since the first two run code inside the
    // library. A session that fails to close does not stop the rest.
    if (IsSessionOpen()) {
        try {
            closeSession();
        } catch (const QMPKI::PKIException&) {
            session_ = CK_INVALID_HANDLE;
        }
    }
    if (initialized_ && functions_ != nullptr) {
        functions_->C_Finalize(nullptr);
    }
    initialized_ = false;
    loggedIn_ = false;
    session_ = CK_INVALID_HANDLE;
    // The table lies in the library, so the pointer is dropped before the library is released
    // below.
    functions_ = nullptr;
    currentKey_ = CK_INVALID_HANDLE;
    driver_ = platform::SharedLibrary();
}

// Takes a table from elsewhere without touching driver_. Null is ignored and keeps the current
// table, and the result is 0 in both cases.
int CryptokiUtil::setFunctionList(CK_FUNCTION_LIST* list) {
    if (list != nullptr) {
        functions_ = list;
    }
    return 0;
}

int CryptokiUtil::isBioToken() const {
    // Called only for its check: it throws when no driver is set.
    functions();
    return biometric_ ? 1 : 0;
}

// The library and its slots.

void CryptokiUtil::initialize() {
    const CK_FUNCTION_LIST& list = functions();
    // Clears an initialization left over in this process, for which C_Initialize would otherwise
    // report that it is already initialized. The result is ignored because "not initialized" is
    // the normal answer here.
    list.C_Finalize(nullptr);
    initialized_ = false;
    const std::string& failed = "초기화에 실패하였습니다.%s(%d)"_ko;
    checkOrFinalize(list.C_Initialize(nullptr), pkitoolkit::kCryptokiNotInitialized, failed);
    CK_INFO info{};
    checkOrFinalize(list.C_GetInfo(&info), pkitoolkit::kCryptokiNotInitialized, failed);
    // Accepts 2.1 and later: 1.x and 2.0 are refused, while 2.20 and 3.0 pass.
    if (info.cryptokiVersion.major < 2 ||
        (info.cryptokiVersion.major == 2 && info.cryptokiVersion.minor == 0)) {
        finalizeAfterFailure();
        logger().fail<DeviceErrorException>(pkitoolkit::kCryptokiNotInitialized,
                                            "토큰에 지원되는 버젼이 낮습니다."_ko);
    }
    CK_ULONG count = 0;
    // With a null list the driver only reports how many slots hold a token.
    checkOrFinalize(list.C_GetSlotList(CK_TRUE, nullptr, &count),
                    pkitoolkit::kCryptokiNotInitialized, failed);
    count = std::min(count, kMostSlots);
    // At least one element, so that data() is not null; a null pointer would turn the second call
    // into another count query.
    std::vector<CK_SLOT_ID> slots(std::max<CK_ULONG>(count, 1));
    checkOrFinalize(list.C_GetSlotList(CK_TRUE, slots.data(), &count),
                    pkitoolkit::kCryptokiNotInitialized, failed);
    // Only a single token leaves no choice. With none or several, slot_ keeps its value until
    // openSession() picks one, and an error from C_GetSlotInfo is not treated as fatal.
    if (count == 1) {
        CK_SLOT_INFO slotInfo{};
        if (list.C_GetSlotInfo(slots[0], &slotInfo) == CKR_OK &&
            (slotInfo.flags & CKF_TOKEN_PRESENT) != 0) {
            slot_ = slots[0];
        }
    }
    initialized_ = true;
}

void CryptokiUtil::finalize() {
    // The driver's answer is ignored and the cached state is reset whatever it says.
    functions().C_Finalize(nullptr);
    initialized_ = false;
    loggedIn_ = false;
    session_ = CK_INVALID_HANDLE;
}

void CryptokiUtil::getCryptokiInfo(CryptokiInfo* info) {
    CK_INFO raw{};
    checkOrFinalize(functions().C_GetInfo(&raw), pkitoolkit::kTokenInfoUnavailable,
                    "토큰 정보를 얻는 데에 실패하였습니다.%s(%d)"_ko);
    // A null `info` makes the call a plain test that the library answers; a failure has already
    // thrown.
    if (info == nullptr) {
        return;
    }
    info->cryptokiVersion = raw.cryptokiVersion;
    // The driver's text fields are 32 bytes, blank-padded and without a terminator. They are
    // copied by length and ended here, which needs 33 bytes in the target, and the trailing blanks
    // stay.
    std::memcpy(info->manufacturerID, raw.manufacturerID, 32);
    info->manufacturerID[32] = '\0';
    info->flags = raw.flags;
    std::memcpy(info->libraryDescription, raw.libraryDescription, 32);
    info->libraryDescription[32] = '\0';
    info->libraryVersion = raw.libraryVersion;
}

// A driver error also gives 0, so callers cannot tell it from having no slots.
unsigned long CryptokiUtil::getSlotCount(int tokenPresent) const {
    CK_ULONG count = 0;
    if (functions().C_GetSlotList(tokenPresent != 0 ? CK_TRUE : CK_FALSE, nullptr, &count) !=
        CKR_OK) {
        return 0;
    }
    return count;
}

// CKR_OK guarantees at least one slot, because an empty list is returned as CKR_TOKEN_NOT_PRESENT.
// A room of 0 is raised to 1 and one above kMostSlots is lowered to it.
CK_RV CryptokiUtil::listSlots(bool tokenPresent, CK_ULONG room,
                              std::vector<CK_SLOT_ID>* slots) const {
    slots->assign(std::clamp<CK_ULONG>(room, 1, kMostSlots), 0);
    CK_ULONG count = slots->size();
    const CK_RV result =
        functions().C_GetSlotList(tokenPresent ? CK_TRUE : CK_FALSE, slots->data(), &count);
    if (result != CKR_OK) {
        slots->clear();
        return result;
    }
    // Cuts the list to what the driver filled in. The minimum keeps a count larger than the room
    // from adding made-up zero entries.
    slots->resize(std::min<CK_ULONG>(count, slots->size()));
    return slots->empty() ? CKR_TOKEN_NOT_PRESENT : CKR_OK;
}

// `index` is a position in the freshly read list, not a slot ID. With two slots, 0 and 1 are
// valid, while -1 and 2 give CKR_SLOT_ID_INVALID. Both output pointers may be null.
CK_RV CryptokiUtil::getSlotInfo(int tokenPresent, int index, CK_SLOT_ID* slotOut,
                                CK_SLOT_INFO* info) const {
    std::vector<CK_SLOT_ID> slots;
    CK_RV result = listSlots(tokenPresent != 0, getSlotCount(tokenPresent), &slots);
    if (result == CKR_OK && (index < 0 || static_cast<size_t>(index) >= slots.size())) {
        result = CKR_SLOT_ID_INVALID;
    }
    if (result == CKR_OK) {
        if (slotOut != nullptr) {
            *slotOut = slots[static_cast<size_t>(index)];
        }
        if (info != nullptr) {
            result = functions().C_GetSlotInfo(slots[static_cast<size_t>(index)], info);
        }
    }
    logger().error(
        platform::printfFormat("::getSlotInfo %s(%d)", getCryptokiRetCode(result), shown(result)));
    return result;
}

// Returns the first slot that passes the filters asked for; a zero flag or a null label switches
// its filter off. The unnamed int has no effect.
CK_RV CryptokiUtil::getSlot(int notWriteProtected, int userPinInitialised, const char* label, int,
                            CK_SLOT_ID* slotOut) const {
    std::vector<CK_SLOT_ID> slots;
    // The room is counted over all slots, while only those with a token are listed, so it is
    // normally ample.
    CK_RV result = listSlots(true, getSlotCount(0), &slots);
    bool found = false;
    for (size_t i = 0; result == CKR_OK && i < slots.size() && !found; ++i) {
        CK_TOKEN_INFO token{};
        const CK_RV tokenResult = functions().C_GetTokenInfo(slots[i], &token);
        // An unreadable token is skipped, and its error is returned only if it is the last in the
        // list. If the first of two fails and the second is filtered out, the result is
        // CKR_TOKEN_NOT_PRESENT.
        if (tokenResult != CKR_OK) {
            if (i + 1 == slots.size()) {
                result = tokenResult;
            }
            continue;
        }
        if (notWriteProtected != 0 && (token.flags & CKF_WRITE_PROTECTED) != 0) {
            continue;
        }
        if (userPinInitialised != 0 && (token.flags & CKF_USER_PIN_INITIALIZED) == 0) {
            continue;
        }
        // Compares the whole 32-byte field, so a shorter label must come blank-padded: "ABC" alone
        // differs from the token's "ABC" plus 29 blanks at the fourth byte.
        if (label != nullptr &&
            std::strncmp(reinterpret_cast<const char*>(token.label), label, 32) != 0) {
            continue;
        }
        if (slotOut != nullptr) {
            *slotOut = slots[i];
        }
        found = true;
    }
    if (result == CKR_OK && !found) {
        result = CKR_TOKEN_NOT_PRESENT;
    }
    logger().error(
        platform::printfFormat("::getSlot %s(%d)", getCryptokiRetCode(result), shown(result)));
    return result;
}

void CryptokiUtil::getTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
    CK_TOKEN_INFO local{};
    // A failure here finalizes the library, so the open session and the login are lost with it. A
    // null `info` is replaced by a local, which leaves only the check.
    checkOrFinalize(
        functions().C_GetTokenInfo(isAny(slot) ? slot_ : slot, info != nullptr ? info : &local),
        pkitoolkit::kTokenInfoUnavailable, "토큰 정보를 얻는 데에 실패하였습니다.%s(%d)"_ko);
}

unsigned long CryptokiUtil::getMechanismListCount() const {
    CK_ULONG count = 0;
    if (functions().C_GetMechanismList(slot_, nullptr, &count) != CKR_OK) {
        return 0;
    }
    return count;
}

void CryptokiUtil::getMechanismList(CK_MECHANISM_TYPE* list, unsigned long* count) const {
    // `*count` goes in as the room in `list` and comes back as the number of mechanisms. With a
    // null `list` the driver reports just the number. If the call throws, `*count` is unchanged.
    CK_ULONG room = count != nullptr ? *count : 0;
    const CK_RV result = functions().C_GetMechanismList(slot_, list, &room);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenMechanismsUnavailable,
                 "보안토큰의 메커니즘 목록을 얻을 수 없습니다.%s(%d)"_ko, result);
    }
    if (count != nullptr) {
        *count = room;
    }
}

// The session.

void CryptokiUtil::openSession(CK_SLOT_ID slot, bool readOnly) {
    distribution_.clear();
    // An open session is kept even if another slot or mode is asked for; close it first to change
    // either.
    if (IsSessionOpen()) {
        return;
    }
    loggedIn_ = false;
    // PKCS #11 requires the serial flag on every session. Changing the PIN or storing token
    // objects also needs the read-write flag.
    CK_FLAGS flags = CKF_SERIAL_SESSION;
    if (!readOnly) {
        flags |= CKF_RW_SESSION;
    }
    const std::string& failed = "보안 장치의 세션을 열 수 없습니다. %s(%d)"_ko;
    CK_SLOT_ID found = 0;
    // The search runs even when the caller names a slot, so opening fails unless some present
    // token is not write-protected. Slot 0 means the one found: with 1 found, asking for 3 opens 3
    // and asking for 0 opens 1.
    const CK_RV searched = getSlot(1, 0, nullptr, 0, &found);
    checkOrFinalize(searched, pkitoolkit::kTokenSessionNotOpened, failed);
    slot_ = found;
    const CK_SLOT_ID chosen = slot != 0 ? slot : found;
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    checkOrFinalize(functions().C_OpenSession(chosen, flags, nullptr, nullptr, &session),
                    pkitoolkit::kTokenSessionNotOpened, failed);
    session_ = session;
    slot_ = chosen;
}

void CryptokiUtil::closeSession() {
    if (!IsSessionOpen()) {
        logger().info("::closeSession 닫을 세션이 없습니다. : return"_ko);
        return;
    }
    // Logs out first, while the session handle is still valid. If either call throws, session_ is
    // kept and the session still counts as open.
    if (loggedIn_) {
        logout();
    }
    const CK_RV result = functions().C_CloseSession(session_);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenSessionNotClosed,
                 "보안 장치의 세션을 닫는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
    session_ = CK_INVALID_HANDLE;
}

void CryptokiUtil::login(const char* pin, bool asUser) {
    CK_ULONG length = 0;
    // Must come before C_Login reads session_, because isUsePIN() opens a read-write session when
    // there is none. If the token has its own way of entering a PIN, `pin` may be null and the
    // length stays 0.
    if (isUsePIN()) {
        if (pin == nullptr) {
            logger().fail<InvalidParameterException>(pkitoolkit::kInvalidArgument,
                                                     "PIN을 입력해주세요."_ko);
        }
        length = std::strlen(pin);
    }
    const CK_RV result =
        functions().C_Login(session_, asUser ? CKU_USER : CKU_SO,
                            reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(pin)), length);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenLoginFailed, "보안 장치 로그인에 실패하였습니다. %s(%d)"_ko,
                 result);
    }
    // Set only on success, since logout() and closeSession() rely on it to decide whether there is
    // a login to end.
    loggedIn_ = true;
}

void CryptokiUtil::logout() {
    if (!loggedIn_) {
        logger().info("::logout 로그인 되어 있지 않습니다. : return"_ko);
        return;
    }
    const CK_RV result = functions().C_Logout(session_);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenLogoutFailed, "보안 장치 로그아웃에 실패하였습니다. %s(%d)"_ko,
                 result);
    }
    loggedIn_ = false;
}

// False when the token takes the PIN through its own protected path, such as a key pad. The
// session opened here also sets slot_, which getTokenInfo() reads for kAny.
bool CryptokiUtil::isUsePIN() {
    if (!IsSessionOpen()) {
        openSession(0, false);
    }
    CK_TOKEN_INFO info{};
    getTokenInfo(kAny, &info);
    return (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) == 0;
}

void CryptokiUtil::changePin(const char* oldPin, unsigned long oldLength, const char* newPin,
                             unsigned long newLength) {
    CK_TOKEN_INFO info{};
    getTokenInfo(kAny, &info);
    const auto minimum = static_cast<int>(info.ulMinPinLen);
    const auto maximum = static_cast<int>(info.ulMaxPinLen);
    // The limits come from the token and count bytes, not characters. With limits of 4 and 8,
    // lengths 3 and 9 are refused. Checking the old PIN too keeps a hopeless attempt from reaching
    // the driver.
    if (oldLength < info.ulMinPinLen || oldLength > info.ulMaxPinLen) {
        logger().fail<InvalidParameterException>(
            pkitoolkit::kInvalidArgument, "기존 PIN의 길이가 %d Byte ~ %d Byte 여야 합니다."_ko,
            minimum, maximum);
    }
    if (newLength < info.ulMinPinLen || newLength > info.ulMaxPinLen) {
        logger().fail<InvalidParameterException>(
            pkitoolkit::kInvalidArgument, "신규 PIN의 길이가 %d Byte ~ %d Byte 여야 합니다."_ko,
            minimum, maximum);
    }
    // Needs a read-write session. PKCS #11 changes the PIN of whoever is logged in, or the normal
    // user's if nobody is.
    const CK_RV result = functions().C_SetPIN(
        session_, reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(oldPin)), oldLength,
        reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(newPin)), newLength);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenPinNotChanged,
                 "보안 장치의 PIN 변경에 실패하였습니다. %s(%d)"_ko, result);
    }
}

// Works on the given slot with a session of its own and leaves session_, slot_ and loggedIn_
// alone. C_InitToken destroys the token objects that can be destroyed, and PKCS #11 refuses it
// while a session with that token is open.
void CryptokiUtil::InitToken(CK_SLOT_ID slot, const char* soPin, const char* userPin,
                             const char* label) {
    const CK_FUNCTION_LIST& list = functions();
    const std::string_view text =
        label != nullptr && *label != '\0' ? std::string_view(label) : kDefaultTokenLabel;
    // The driver reads exactly this many bytes, blank-padded.
    std::string padded(text.substr(0, kTokenLabelSize));
    // A 4-byte label gets 28 blanks; one of 40 bytes has already been cut to its first 32.
    padded.resize(kTokenLabelSize, ' ');
    auto* so = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(soPin));
    const CK_ULONG soLength = soPin != nullptr ? std::strlen(soPin) : 0;
    CK_RV result =
        list.C_InitToken(slot, so, soLength, reinterpret_cast<CK_UTF8CHAR*>(padded.data()));
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenNotInitialized,
                 "보안 토큰을 초기화하는 데에 실패하였습니다. %s(%d)"_ko, result);
    }
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    // Read-write, because a security officer cannot log in while a read-only session exists.
    result = list.C_OpenSession(slot, CKF_RW_SESSION | CKF_SERIAL_SESSION, applicationName, nullptr,
                                &session);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenSessionNotOpened, "세션을 여는 데에 실패하였습니다.%s(%d)"_ko,
                 result);
    }
    // Every later failure closes the temporary session, which also logs its officer out.
    const auto failInSession = [&](pkitoolkit::CodeAt code, const std::string& format,
                                   CK_RV cause) {
        // The result is ignored so that the error reported is the one that caused the failure.
        list.C_CloseSession(session);
        failCall(code, format, cause);
    };
    result = list.C_Login(session, CKU_SO, so, soLength);
    if (result != CKR_OK) {
        failInSession(pkitoolkit::kTokenLoginFailed, "로그인 하는 데에 실패하였습니다.%s(%d)"_ko,
                      result);
    }
    // Only the security officer may set the user's first PIN, so this has to stand between the
    // login and the logout.
    result = list.C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(userPin)),
                            userPin != nullptr ? std::strlen(userPin) : 0);
    if (result != CKR_OK) {
        failInSession(pkitoolkit::kTokenPinNotInitialized,
                      "PIN을 초기화하는 데에 실패하였습니다.%s(%d)"_ko, result);
    }
    result = list.C_Logout(session);
    if (result != CKR_OK) {
        failInSession(pkitoolkit::kTokenLogoutFailed, "로그 아웃하는 데에 실패하였습니다.%s(%d)"_ko,
                      result);
    }
    result = list.C_CloseSession(session);
    if (result != CKR_OK) {
        // Uses failCall() directly, since closing the session is the very step that failed.
        failCall(pkitoolkit::kTokenSessionNotClosed, "세션을 닫는 데에 실패하였습니다.%s(%d)"_ko,
                 result);
    }
}
