// A loaded PKCS #11 driver. Its functions are reached by their exported names, since some drivers
// have no usable function list. Failures are ApiErrors.
#pragma once

#include <p11-kit/pkcs11.h>

#include <memory>
#include <string>

#include "keystead/cltk/api_call.h"
#include "platform/shared_library.h"

namespace keystead::cltk::pkcs11 {

template <class Pointer>
struct Function {
    const char* name;
};

inline constexpr Function<CK_C_Initialize> kInitialize{"C_Initialize"};
inline constexpr Function<CK_C_Finalize> kFinalize{"C_Finalize"};
inline constexpr Function<CK_C_GetSlotList> kGetSlotList{"C_GetSlotList"};
inline constexpr Function<CK_C_GetTokenInfo> kGetTokenInfo{"C_GetTokenInfo"};
inline constexpr Function<CK_C_InitToken> kInitToken{"C_InitToken"};
inline constexpr Function<CK_C_InitPIN> kInitPin{"C_InitPIN"};
inline constexpr Function<CK_C_SetPIN> kSetPin{"C_SetPIN"};
inline constexpr Function<CK_C_OpenSession> kOpenSession{"C_OpenSession"};
inline constexpr Function<CK_C_CloseSession> kCloseSession{"C_CloseSession"};
inline constexpr Function<CK_C_Login> kLogin{"C_Login"};
inline constexpr Function<CK_C_Logout> kLogout{"C_Logout"};
inline constexpr Function<CK_C_CreateObject> kCreateObject{"C_CreateObject"};
inline constexpr Function<CK_C_DestroyObject> kDestroyObject{"C_DestroyObject"};
inline constexpr Function<CK_C_GetAttributeValue> kGetAttributeValue{"C_GetAttributeValue"};
inline constexpr Function<CK_C_SetAttributeValue> kSetAttributeValue{"C_SetAttributeValue"};
inline constexpr Function<CK_C_FindObjectsInit> kFindObjectsInit{"C_FindObjectsInit"};
inline constexpr Function<CK_C_FindObjects> kFindObjects{"C_FindObjects"};
inline constexpr Function<CK_C_FindObjectsFinal> kFindObjectsFinal{"C_FindObjectsFinal"};
inline constexpr Function<CK_C_GenerateKeyPair> kGenerateKeyPair{"C_GenerateKeyPair"};
inline constexpr Function<CK_C_SignInit> kSignInit{"C_SignInit"};
inline constexpr Function<CK_C_Sign> kSign{"C_Sign"};
inline constexpr Function<CK_C_VerifyInit> kVerifyInit{"C_VerifyInit"};
inline constexpr Function<CK_C_Verify> kVerify{"C_Verify"};
inline constexpr Function<CK_C_EncryptInit> kEncryptInit{"C_EncryptInit"};
inline constexpr Function<CK_C_Encrypt> kEncrypt{"C_Encrypt"};
inline constexpr Function<CK_C_DecryptInit> kDecryptInit{"C_DecryptInit"};
inline constexpr Function<CK_C_Decrypt> kDecrypt{"C_Decrypt"};

// What a driver function returned.
struct Result {
    const char* function;
    CK_RV value;

    // With `code`, except that a wrong PIN is always kErrWrongTokenPin.
    ApiError failure(int code, const std::string& text) const;
    // Throws that failure unless the value is CKR_OK.
    void check(int code, const std::string& text) const;
    void check(int code) const { check(code, standardText(code)); }
};

// Drivers take input through pointers that are not const.
inline CK_BYTE* input(ByteView bytes) {
    return const_cast<CK_BYTE*>(bytes.data());
}

// For clearing up after a failure, which is the one to report.
template <class Step>
void ignoringFailure(Step&& step) {
    try {
        step();
    } catch (const ApiError&) {
    }
}

class Driver {
public:
    // Without a library every call fails with kErrNoLibraryLoaded.
    explicit Driver(std::shared_ptr<platform::SharedLibrary> library);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Fails unless the driver exports them all, so that no operation stops halfway for lack of one.
    template <class... Pointers>
    void require(Function<Pointers>... functions) const {
        (address(functions.name), ...);
    }

    template <class Pointer, class... Arguments>
    Result call(Function<Pointer> function, Arguments... arguments) const {
        return {function.name, reinterpret_cast<Pointer>(address(function.name))(arguments...)};
    }

    // Initialisation is process-wide, so the objects on one library count themselves as its users,
    // and it is finalised when the last one lets go, unless someone else had initialised it.
    void initialise();
    void use();
    Result release();

private:
    using Address = void (*)();
    Address address(const char* name) const;

    std::shared_ptr<platform::SharedLibrary> library_;
    bool isUser_ = false;
};

}  // namespace keystead::cltk::pkcs11
