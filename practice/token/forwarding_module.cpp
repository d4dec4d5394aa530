// A PKCS#11 module that passes every call on to SoftHSM2, except where rules.h asks it to fail,
// to run low on memory or to show more slots. Functions that it does not export by name are
// SoftHSM2's own in the function list.

#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "practice/token/rules.h"
#include "practice/token/unwrapping.h"

namespace {

// The table is loaded on the first call and kept for the life of the process. RTLD_NODELETE keeps
// the library mapped, so the function pointers stay valid. Without SoftHSM2 there is nothing to
// pass calls on to, so the process aborts instead of handing the client an error code.
const CK_FUNCTION_LIST& target() {
    static const CK_FUNCTION_LIST* const functions = [] {
        void* module = dlopen(PRACTICE_TOKEN_TARGET, RTLD_NOW | RTLD_NODELETE);
        // A null handle must not reach dlsym: glibc takes it for RTLD_DEFAULT, and the search
        // could then find the C_GetFunctionList of this very module.
        void* entry = module != nullptr ? dlsym(module, "C_GetFunctionList") : nullptr;
        CK_FUNCTION_LIST* list = nullptr;
        if (entry == nullptr || reinterpret_cast<CK_C_GetFunctionList>(entry)(&list) != CKR_OK) {
            std::fputs("practice token: cannot load " PRACTICE_TOKEN_TARGET "\n", stderr);
            std::abort();
        }
        return list;
    }();
    return *functions;
}

// An injected failure is returned without calling the token, whose state stays as it was. Callers
// pass their own __func__, so a rule finds a call by the exact name of the exported function.
// injectedFailure counts calls down, so it must run just once for each call.
template <typename Function, typename... Arguments>
CK_RV forward(const char* name, Function function, Arguments... arguments) {
    const auto failure = practice::injectedFailure(name);
    return failure ? *failure : function(arguments...);
}

// A final call ends its operation even when it fails, so the token sees it in any case.
template <typename Function, typename... Arguments>
CK_RV finish(const char* name, Function function, Arguments... arguments) {
    const auto failure = practice::injectedFailure(name);
    // The token's own result is dropped when a failure is injected, although the operation has
    // ended there and the buffer may already be written.
    const CK_RV result = function(arguments...);
    return failure ? *failure : result;
}

// A call that answers into a buffer, of which the rules may overstate the length written.
template <typename Function, typename... Arguments>
CK_RV answer(const char* name, CK_BYTE* out, CK_ULONG* outSize, Function function,
             Arguments... arguments) {
    // The buffer and its size go last, where C_Encrypt, C_Decrypt and C_Sign take them. The
    // changes below need a successful call with a buffer, so a query for the size with a null out
    // keeps the token's answer.
    const CK_RV result = forward(name, function, arguments..., out, outSize);
    // The order of the three changes counts: the last byte is altered while outSize is still what
    // the token wrote. With 00 5A 10 and an overstatement of 4, the bytes become 00 5A 11, then 5A
    // 11, and the size goes from 3 to 2 to 6.
    if (result == CKR_OK && out != nullptr && *outSize > 0 && practice::garbles(name)) {
        out[*outSize - 1] ^= 1;
    }
    // Only leading zeros are cut; an answer made of zeros alone ends with size 0.
    if (result == CKR_OK && out != nullptr && practice::trims(name)) {
        const auto zeros =
            std::find_if(out, out + *outSize, [](CK_BYTE b) { return b != 0; }) - out;
        // The two ranges may overlap, which memmove allows and memcpy does not.
        std::memmove(out, out + zeros, *outSize - zeros);
        *outSize -= zeros;
    }
    // Only the reported size grows; no byte is written beyond the token's answer.
    if (const auto extra = practice::overstatement(name); extra && result == CKR_OK && out) {
        *outSize += *extra;
    }
    return result;
}

// Answers as if there were as many slots as the rule says, all with the ID of the first slot that
// holds a token. With times 3, a null slots sets count to 3, a buffer for 2 gets
// CKR_BUFFER_TOO_SMALL with count 3, and a buffer for 5 gets three equal IDs.
CK_RV repeatFirstSlot(CK_ULONG times, CK_SLOT_ID* slots, CK_ULONG* count) {
    std::array<CK_SLOT_ID, 64> actual{};
    CK_ULONG actualCount = actual.size();
    CK_RV result = target().C_GetSlotList(CK_TRUE, nullptr, &actualCount);
    if (result == CKR_OK && slots != nullptr) {
        // The query above replaced the capacity with the number of slots found, so it is set back
        // to 64 before the IDs are fetched.
        actualCount = actual.size();
        result = *count < times ? CKR_BUFFER_TOO_SMALL
                                : target().C_GetSlotList(CK_TRUE, actual.data(), &actualCount);
        // The smaller number keeps the write inside the caller's buffer when that holds fewer than
        // times entries.
        std::fill_n(slots, std::min(times, *count), actual[0]);
    }
    *count = times;
    return result;
}

}  // namespace

// The multiplied list goes through forward as well, so a rule that fails C_GetSlotList still works
// beside one that sets the number of slots. tokenPresent is not passed there, because
// repeatFirstSlot asks for slots with a token in any case.
CK_RV C_GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID* slots, CK_ULONG* count) {
    if (const auto times = practice::slotCount()) {
        return forward(__func__, repeatFirstSlot, *times, slots, count);
    }
    return forward(__func__, target().C_GetSlotList, tokenPresent, slots, count);
}

// The token fills info first and the rules then replace single fields, so the others stay as the
// token gave them. The memory figures are only reported: how much the token can really store does
// not change.
CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
    const CK_RV result = forward(__func__, target().C_GetTokenInfo, slot, info);
    if (const auto memory = practice::freeMemory(); memory && result == CKR_OK) {
        info->ulFreePublicMemory = memory->publicBytes;
        info->ulFreePrivateMemory = memory->privateBytes;
    }
    // The flag tells a client that it may log in with a null PIN, which C_Login then fills in from
    // the same rule.
    if (practice::pinPadEntry() && result == CKR_OK) {
        info->flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
    }
    return result;
}

CK_RV C_Initialize(void* arguments) {
    return forward(__func__, target().C_Initialize, arguments);
}

CK_RV C_Finalize(void* reserved) {
    return forward(__func__, target().C_Finalize, reserved);
}

CK_RV C_GetInfo(CK_INFO* info) {
    return forward(__func__, target().C_GetInfo, info);
}

CK_RV C_GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO* info) {
    return forward(__func__, target().C_GetSlotInfo, slot, info);
}

CK_RV C_GetMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE* list, CK_ULONG* count) {
    return forward(__func__, target().C_GetMechanismList, slot, list, count);
}

CK_RV C_InitToken(CK_SLOT_ID slot, CK_BYTE* pin, CK_ULONG pinSize, CK_BYTE* label) {
    return forward(__func__, target().C_InitToken, slot, pin, pinSize, label);
}

CK_RV C_InitPIN(CK_SESSION_HANDLE session, CK_BYTE* pin, CK_ULONG pinSize) {
    return forward(__func__, target().C_InitPIN, session, pin, pinSize);
}

CK_RV C_SetPIN(CK_SESSION_HANDLE session, CK_BYTE* oldPin, CK_ULONG oldSize, CK_BYTE* newPin,
               CK_ULONG newSize) {
    return forward(__func__, target().C_SetPIN, session, oldPin, oldSize, newPin, newSize);
}

CK_RV C_OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, void* application, CK_NOTIFY notify,
                    CK_SESSION_HANDLE* session) {
    return forward(__func__, target().C_OpenSession, slot, flags, application, notify, session);
}

CK_RV C_CloseSession(CK_SESSION_HANDLE session) {
    return forward(__func__, target().C_CloseSession, session);
}

CK_RV C_Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_BYTE* pin, CK_ULONG pinSize) {
    // A PIN pad takes no PIN from the caller.
    if (auto typed = practice::pinPadEntry(); typed && pin == nullptr && pinSize == 0) {
        return forward(__func__, target().C_Login, session, user,
                       reinterpret_cast<CK_BYTE*>(typed->data()), typed->size());
    }
    return forward(__func__, target().C_Login, session, user, pin, pinSize);
}

CK_RV C_Logout(CK_SESSION_HANDLE session) {
    return forward(__func__, target().C_Logout, session);
}

namespace {

// A request that a biometric token answers in the object's value.
bool isBiometricRequest(const CK_ATTRIBUTE* attributes, CK_ULONG count) {
    for (CK_ULONG i = 0; i < count; ++i) {
        // The first label that has a value decides; later attributes are not looked at.
        if (attributes[i].type == CKA_LABEL && attributes[i].pValue != nullptr) {
            // Attribute values carry a length and no terminating zero, so the view is built from
            // both fields.
            const std::string_view label(static_cast<const char*>(attributes[i].pValue),
                                         attributes[i].ulValueLen);
            // Case counts: "DevAuth=1" is a request, "person" is not.
            return label == "Person" || label == "Corporation" || label.starts_with("DevAuth=");
        }
    }
    return false;
}

}  // namespace

// With a biometric rule the object is created with the answer already in it, so a client that
// reads CKA_VALUE back finds it there. Other objects are created as the client asked.
CK_RV C_CreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count,
                     CK_OBJECT_HANDLE* object) {
    if (auto answer = practice::biometricAnswer();
        answer && isBiometricRequest(attributes, count)) {
        // The caller's template stays untouched. Its own CKA_VALUE is left out of the copy, so the
        // new template names that attribute once.
        std::vector<CK_ATTRIBUTE> request;
        for (CK_ULONG i = 0; i < count; ++i) {
            if (attributes[i].type != CKA_VALUE) {
                request.push_back(attributes[i]);
            }
        }
        // The entry points into answer, which lives to the end of this block and so outlasts the
        // call.
        request.push_back({CKA_VALUE, answer->data(), answer->size()});
        return forward(__func__, target().C_CreateObject, session, request.data(),
                       static_cast<CK_ULONG>(request.size()), object);
    }
    return forward(__func__, target().C_CreateObject, session, attributes, count, object);
}

CK_RV C_DestroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
    return forward(__func__, target().C_DestroyObject, session, object);
}

// The token answers first and the rules then change the caller's array in place. They do so only
// on CKR_OK, so a call that fails for one attribute leaves the others as the token gave them.
CK_RV C_GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                          CK_ATTRIBUTE* attributes, CK_ULONG count) {
    const CK_RV result =
        forward(__func__, target().C_GetAttributeValue, session, object, attributes, count);
    // Only attributes read into a buffer are overstated, while the announced length below touches
    // only queries for the size. An attribute is thus changed by one of the two at most.
    if (const auto extra = practice::overstatement(__func__); extra && result == CKR_OK) {
        for (CK_ULONG i = 0; i < count; ++i) {
            if (attributes[i].pValue != nullptr) {
                attributes[i].ulValueLen += *extra;
            }
        }
    }
    if (const auto length = practice::announcedLength(); length && result == CKR_OK) {
        for (CK_ULONG i = 0; i < count; ++i) {
            // CK_UNAVAILABLE_INFORMATION means that the attribute cannot be read, and it must stay
            // recognisable to the client.
            if (attributes[i].pValue == nullptr &&
                attributes[i].ulValueLen != CK_UNAVAILABLE_INFORMATION) {
                attributes[i].ulValueLen = *length;
            }
        }
    }
    // The size check keeps the write inside the caller's buffer. It also sees the overstated
    // length: where a key type takes 8 bytes, an overstatement of 4 makes that 12, and the type is
    // left alone.
    if (const auto type = practice::keyType(); type && result == CKR_OK) {
        for (CK_ULONG i = 0; i < count; ++i) {
            if (attributes[i].type == CKA_KEY_TYPE && attributes[i].pValue != nullptr &&
                attributes[i].ulValueLen == sizeof(CK_KEY_TYPE)) {
                *static_cast<CK_KEY_TYPE*>(attributes[i].pValue) = *type;
            }
        }
    }
    return result;
}

CK_RV C_SetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                          CK_ATTRIBUTE* attributes, CK_ULONG count) {
    return forward(__func__, target().C_SetAttributeValue, session, object, attributes, count);
}

CK_RV C_FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count) {
    return forward(__func__, target().C_FindObjectsInit, session, attributes, count);
}

CK_RV C_FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* objects, CK_ULONG capacity,
                    CK_ULONG* count) {
    // A client ends its search when it gets fewer handles than it asked for, or none; here the
    // buffer comes back full each time. The token is not asked and the rules for failures are not
    // consulted, so none of them counts down.
    if (practice::endlessSearch()) {
        std::fill_n(objects, capacity, CK_OBJECT_HANDLE{1});
        *count = capacity;
        return CKR_OK;
    }
    return forward(__func__, target().C_FindObjects, session, objects, capacity, count);
}

CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE session) {
    return forward(__func__, target().C_FindObjectsFinal, session);
}

// A failure injected into this call, as into the other Init calls, leaves the token without a
// started operation.
CK_RV C_EncryptInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
    return forward(__func__, target().C_EncryptInit, session, mechanism, key);
}

CK_RV C_Encrypt(CK_SESSION_HANDLE session, CK_BYTE* in, CK_ULONG inSize, CK_BYTE* out,
                CK_ULONG* outSize) {
    return answer(__func__, out, outSize, target().C_Encrypt, session, in, inSize);
}

// This uses finish, so that the session is free for the next operation even after an injected
// failure. The rules that garble, trim or overstate do not reach this call.
CK_RV C_EncryptFinal(CK_SESSION_HANDLE session, CK_BYTE* out, CK_ULONG* outSize) {
    return finish(__func__, target().C_EncryptFinal, session, out, outSize);
}

CK_RV C_DecryptInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
    return forward(__func__, target().C_DecryptInit, session, mechanism, key);
}

CK_RV C_Decrypt(CK_SESSION_HANDLE session, CK_BYTE* in, CK_ULONG inSize, CK_BYTE* out,
                CK_ULONG* outSize) {
    return answer(__func__, out, outSize, target().C_Decrypt, session, in, inSize);
}

CK_RV C_DecryptFinal(CK_SESSION_HANDLE session, CK_BYTE* out, CK_ULONG* outSize) {
    return finish(__func__, target().C_DecryptFinal, session, out, outSize);
}

CK_RV C_SignInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
    return forward(__func__, target().C_SignInit, session, mechanism, key);
}

// Trimming shows here as a signature shorter than usual: 256 bytes that begin with one zero come
// back as 255.
CK_RV C_Sign(CK_SESSION_HANDLE session, CK_BYTE* in, CK_ULONG inSize, CK_BYTE* out,
             CK_ULONG* outSize) {
    return answer(__func__, out, outSize, target().C_Sign, session, in, inSize);
}

CK_RV C_VerifyInit(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
    return forward(__func__, target().C_VerifyInit, session, mechanism, key);
}

CK_RV C_Verify(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG dataSize, CK_BYTE* signature,
               CK_ULONG signatureSize) {
    return forward(__func__, target().C_Verify, session, data, dataSize, signature, signatureSize);
}

// This counts as a write for the rules, so a failure set for "write" reaches it as well as one set
// for its name.
CK_RV C_GenerateKeyPair(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism,
                        CK_ATTRIBUTE* publicTemplate, CK_ULONG publicCount,
                        CK_ATTRIBUTE* privateTemplate, CK_ULONG privateCount,
                        CK_OBJECT_HANDLE* publicKey, CK_OBJECT_HANDLE* privateKey) {
    return forward(__func__, target().C_GenerateKeyPair, session, mechanism, publicTemplate,
                   publicCount, privateTemplate, privateCount, publicKey, privateKey);
}

// SoftHSM2 unwraps no key under triple DES: the key is decrypted and created here instead.
CK_RV C_UnwrapKey(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE unwrapping,
                  CK_BYTE* wrapped, CK_ULONG wrappedSize, CK_ATTRIBUTE* attributes, CK_ULONG count,
                  CK_OBJECT_HANDLE* key) {
    // The rules are asked once, for C_UnwrapKey alone. The steps below call the token directly, so
    // rules for C_DecryptInit, C_Decrypt or C_CreateObject are neither applied nor counted down.
    if (const auto failure = practice::injectedFailure(__func__)) {
        return *failure;
    }
    // A null mechanism goes to the token too, which then chooses the error.
    if (mechanism == nullptr || mechanism->mechanism != CKM_DES3_CBC) {
        return target().C_UnwrapKey(session, mechanism, unwrapping, wrapped, wrappedSize,
                                    attributes, count, key);
    }
    // This takes up the decryption operation of the caller's own session, so it fails if one is
    // already active there.
    CK_RV result = target().C_DecryptInit(session, mechanism, unwrapping);
    // CBC gives as many bytes as it takes, so the wrapped size is enough room.
    practice::Bytes plain(wrappedSize);
    CK_ULONG plainSize = plain.size();
    if (result == CKR_OK) {
        result = target().C_Decrypt(session, wrapped, wrappedSize, plain.data(), &plainSize);
    }
    if (result != CKR_OK) {
        return result;
    }
    plain.resize(plainSize);
    practice::KeyAttributes values;
    // The padding must go first, since readPrivateKeyInfo is to see the key structure alone. Bad
    // padding and a bad structure give the client the same error.
    if (!practice::removePadding(&plain) || !practice::readPrivateKeyInfo(plain, &values)) {
        std::fill(plain.begin(), plain.end(), 0);
        return CKR_WRAPPED_KEY_INVALID;
    }
    // The values are used after this, so they must own their bytes and not point into plain.
    std::fill(plain.begin(), plain.end(), 0);
    std::vector<CK_ATTRIBUTE> all(attributes, attributes + count);
    // The loop binds by reference because the template keeps pointers to the bytes; a copy would
    // be gone before C_CreateObject reads them.
    for (auto& [type, value] : values.values) {
        all.push_back({type, value.data(), value.size()});
    }
    result = target().C_CreateObject(session, all.data(), all.size(), key);
    // This has to wait until the object is created, as the template points at these bytes.
    for (auto& entry : values.values) {
        std::fill(entry.second.begin(), entry.second.end(), 0);
    }
    return result;
}

// The table is built once and shared by all callers. A function added to this module is reached
// through the table only once it is assigned here; until then the entry leads straight to
// SoftHSM2, and no rule applies to it.
CK_RV C_GetFunctionList(CK_FUNCTION_LIST** out) {
    static CK_FUNCTION_LIST functions = [] {
        // Changing a copy leaves SoftHSM2's own table intact. If the entries were replaced in that
        // one, target() would lead back here and each call would recurse without end.
        CK_FUNCTION_LIST list = target();
        list.C_Initialize = C_Initialize;
        list.C_Finalize = C_Finalize;
        list.C_GetInfo = C_GetInfo;
        list.C_GetSlotInfo = C_GetSlotInfo;
        list.C_GetMechanismList = C_GetMechanismList;
        list.C_InitToken = C_InitToken;
        list.C_InitPIN = C_InitPIN;
        list.C_SetPIN = C_SetPIN;
        list.C_OpenSession = C_OpenSession;
        list.C_CloseSession = C_CloseSession;
        list.C_Login = C_Login;
        list.C_Logout = C_Logout;
        list.C_CreateObject = C_CreateObject;
        list.C_DestroyObject = C_DestroyObject;
        list.C_GetAttributeValue = C_GetAttributeValue;
        list.C_SetAttributeValue = C_SetAttributeValue;
        list.C_FindObjectsInit = C_FindObjectsInit;
        list.C_FindObjects = C_FindObjects;
        list.C_FindObjectsFinal = C_FindObjectsFinal;
        list.C_EncryptInit = C_EncryptInit;
        list.C_Encrypt = C_Encrypt;
        list.C_EncryptFinal = C_EncryptFinal;
        list.C_DecryptInit = C_DecryptInit;
        list.C_Decrypt = C_Decrypt;
        list.C_DecryptFinal = C_DecryptFinal;
        list.C_SignInit = C_SignInit;
        list.C_Sign = C_Sign;
        list.C_VerifyInit = C_VerifyInit;
        list.C_Verify = C_Verify;
        list.C_GenerateKeyPair = C_GenerateKeyPair;
        list.C_UnwrapKey = C_UnwrapKey;
        list.C_GetSlotList = C_GetSlotList;
        list.C_GetTokenInfo = C_GetTokenInfo;
        // A client that asks the table for the function list again gets this one, not SoftHSM2's.
        list.C_GetFunctionList = C_GetFunctionList;
        return list;
    }();
    *out = &functions;
    return CKR_OK;
}
