// Attribute templates, searches, and what objects hold.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/attributes.h"
#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

using QMPKI::DeviceErrorException;
using QMPKI::InvalidParameterException;

using namespace pkitoolkit::pkcs11;

namespace {

constinit const pkitoolkit::Logger kLog{"CryptokiUtil"};

constexpr CK_ULONG kSearchBlock = 1000;
// Far more objects than any token holds: a token that goes on finding is counted no further.
constexpr unsigned long kMostObjects = 100 * kSearchBlock;
constexpr const char* kRandomLabelPrefix = "R4VID=";

bool isAny(CK_ULONG value) {
    return value == CryptokiUtil::kAny || value == CK_UNAVAILABLE_INFORMATION;
}

[[noreturn]] void unsuitableAttribute() {
    const std::string& text = "속성 종류가 적절하지 않습니다."_ko;
    kLog.error("::setAttributeTemplateItem " + text);
    throw new DeviceErrorException(pkitoolkit::kTokenAttributeUnsuitable, "%s", text);
}

void fill(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type, void* value, CK_ULONG length) {
    item->type = type;
    item->pValue = value;
    item->ulValueLen = length;
}

// Null for a kind that has no type of key or certificate of its own.
struct KindInfo {
    CK_OBJECT_CLASS objectClass;
    CK_ULONG subType;
    bool typed;
};

std::optional<KindInfo> kindInfo(CryptokiUtil::ENUM_OBJECT_CLASS kind) {
    switch (kind) {
        case CryptokiUtil::OC_PUBLIC_KEY:
            return KindInfo{CKO_PUBLIC_KEY, CryptokiUtil::kAny, false};
        case CryptokiUtil::OC_PRIVATE_KEY:
            return KindInfo{CKO_PRIVATE_KEY, CryptokiUtil::kAny, false};
        case CryptokiUtil::OC_RSA_PUBLIC_KEY:
            return KindInfo{CKO_PUBLIC_KEY, CKK_RSA, true};
        case CryptokiUtil::OC_RSA_PRIVATE_KEY:
            return KindInfo{CKO_PRIVATE_KEY, CKK_RSA, true};
        case CryptokiUtil::OC_KCDSA_PUBLIC_KEY:
            return KindInfo{CKO_PUBLIC_KEY, CKK_KCDSA, true};
        case CryptokiUtil::OC_KCDSA_PRIVATE_KEY:
            return KindInfo{CKO_PRIVATE_KEY, CKK_KCDSA, true};
        case CryptokiUtil::OC_ECDSA_PUBLIC_KEY:
            return KindInfo{CKO_PUBLIC_KEY, CKK_ECDSA, true};
        case CryptokiUtil::OC_ECDSA_PRIVATE_KEY:
            return KindInfo{CKO_PRIVATE_KEY, CKK_ECDSA, true};
        case CryptokiUtil::OC_X509_CERTIFICATE:
            return KindInfo{CKO_CERTIFICATE, CKC_X_509, true};
        case CryptokiUtil::OC_SECRET_KEY:
            return KindInfo{CKO_SECRET_KEY, CryptokiUtil::kAny, false};
        case CryptokiUtil::OC_DATA:
        case CryptokiUtil::OC_RANDOM_VALUE:
            return KindInfo{CKO_DATA, CryptokiUtil::kAny, false};
    }
    return std::nullopt;
}

}  // namespace

// Template items.

void CryptokiUtil::setAttributeTemplateBoolItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                CK_BBOOL* value) {
    const bool suits = type == CKA_TOKEN || type == CKA_PRIVATE ||
                       (type >= CKA_SENSITIVE && type <= CKA_DERIVE) || type == CKA_EXTRACTABLE ||
                       (type >= CKA_LOCAL && type <= CKA_ALWAYS_SENSITIVE) ||
                       type == CKA_MODIFIABLE;
    if (!suits) {
        unsuitableAttribute();
    }
    fill(item, type, value, 1);
}

void CryptokiUtil::setAttributeTemplateCharArrayItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                     char* text) {
    if (type != CKA_LABEL && type != CKA_APPLICATION) {
        unsuitableAttribute();
    }
    fill(item, type, text, text != nullptr ? std::strlen(text) : 0);
}

void CryptokiUtil::setAttributeTemplateByteArrayItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                     CK_BYTE* bytes, unsigned long length) {
    const bool suits = type == CKA_VALUE || type == CKA_ISSUER || type == CKA_SERIAL_NUMBER ||
                       type == CKA_SUBJECT || type == CKA_ID || type == CKA_MODULUS ||
                       (type >= CKA_PUBLIC_EXPONENT && type <= CKA_COEFFICIENT) ||
                       type == CKA_PRIME || type == CKA_SUBPRIME || type == CKA_BASE ||
                       type == CKA_EC_PARAMS || type == CKA_EC_POINT;
    if (!suits) {
        unsuitableAttribute();
    }
    fill(item, type, bytes, length);
}

void CryptokiUtil::setAttributeTemplateDateItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                CK_DATE* date) {
    if (type != CKA_START_DATE && type != CKA_END_DATE) {
        unsuitableAttribute();
    }
    fill(item, type, date, sizeof(CK_DATE));
}

void CryptokiUtil::setAttributeTemplateULongItem(CK_ATTRIBUTE* item, CK_ATTRIBUTE_TYPE type,
                                                 CK_ULONG* value) {
    const bool suits = type == CKA_MODULUS_BITS || type == CKA_PRIME_BITS ||
                       type == CKA_SUB_PRIME_BITS || type == CKA_VALUE_BITS ||
                       type == CKA_VALUE_LEN;
    if (!suits) {
        unsuitableAttribute();
    }
    fill(item, type, value, sizeof(CK_ULONG));
}

void CryptokiUtil::setAttributeTemplateObjectClassItem(CK_ATTRIBUTE* item, CK_OBJECT_CLASS* value) {
    fill(item, CKA_CLASS, value, sizeof(CK_OBJECT_CLASS));
}

void CryptokiUtil::setAttributeTemplateKeyTypeItem(CK_ATTRIBUTE* item, CK_KEY_TYPE* value) {
    fill(item, CKA_KEY_TYPE, value, sizeof(CK_KEY_TYPE));
}

void CryptokiUtil::setAttributeTemplateCertTypeItem(CK_ATTRIBUTE* item,
                                                    CK_CERTIFICATE_TYPE* value) {
    fill(item, CKA_CERTIFICATE_TYPE, value, sizeof(CK_CERTIFICATE_TYPE));
}

// One object.

CryptokiUtil::Handle CryptokiUtil::getObjectHandleByAttributeTemplate(CK_ATTRIBUTE* attributes,
                                                                      unsigned long count) const {
    const CK_FUNCTION_LIST& list = functions();
    const CK_RV started = list.C_FindObjectsInit(session_, attributes, count);
    if (started != CKR_OK) {
        list.C_FindObjectsFinal(session_);
        failCall(pkitoolkit::kTokenObjectNotFound,
                 "보안토큰에서 해당 개체를 찾을 수 없습니다.(findObjectByID) %s(%d)"_ko, started);
    }
    std::array<Handle, 2> found{};
    CK_ULONG number = 0;
    if (list.C_FindObjects(session_, found.data(), found.size(), &number) != CKR_OK) {
        number = 0;
    }
    list.C_FindObjectsFinal(session_);
    if (number == 0) {
        logger().fail<DeviceErrorException>(
            pkitoolkit::kTokenObjectNotFound,
            "보안토큰에서 해당 개체를 찾을 수 없습니다.(Object Count = 0)"_ko);
    }
    if (number > 1) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectNotFound,
                                            "보안토큰에서 같은 조건의 개체가 둘 이상입니다."_ko);
    }
    return found[0];
}

CryptokiUtil::Handle CryptokiUtil::findOne(std::vector<CK_ATTRIBUTE> attributes) const {
    return getObjectHandleByAttributeTemplate(attributes.data(), attributes.size());
}

CryptokiUtil::Handle CryptokiUtil::getObjectHandleByLabel(ENUM_OBJECT_CLASS kind,
                                                          const char* label) const {
    const auto info = kindInfo(kind);
    if (!info) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectNotFound,
                                            "보안토큰내에서 해당 개체를 찾을 수 없습니다."_ko);
    }
    std::vector<CK_ATTRIBUTE> search{attribute(CKA_CLASS, info->objectClass),
                                     textAttribute(CKA_LABEL, label)};
    if (info->typed) {
        search.push_back(
            attribute(info->objectClass == CKO_CERTIFICATE ? CKA_CERTIFICATE_TYPE : CKA_KEY_TYPE,
                      info->subType));
    }
    return findOne(search);
}

CryptokiUtil::Handle CryptokiUtil::getObjectHandleByID(ENUM_OBJECT_CLASS kind,
                                                       const ByteArray& id) const {
    switch (kind) {
        case OC_PUBLIC_KEY:
        case OC_RSA_PUBLIC_KEY:
        case OC_KCDSA_PUBLIC_KEY:
        case OC_ECDSA_PUBLIC_KEY:
            return getAsymmetricPublicKeyHandleByID(id, kindInfo(kind)->subType);
        case OC_PRIVATE_KEY:
        case OC_RSA_PRIVATE_KEY:
        case OC_KCDSA_PRIVATE_KEY:
        case OC_ECDSA_PRIVATE_KEY:
            return getAsymmetricPrivateKeyHandleByID(id, kindInfo(kind)->subType);
        case OC_X509_CERTIFICATE:
            return getX509CertificateHandleByID(id);
        case OC_SECRET_KEY:
            return getSymmtricKeyHandleByID(id);
        case OC_DATA:
            return getDataHandleByLabel(std::string(id.text()).c_str());
        case OC_RANDOM_VALUE: {
            ByteArray digits(id);
            return getDataHandleByLabel(
                (std::string(kRandomLabelPrefix) + digits.toHexString()).c_str());
        }
    }
    logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectNotFound,
                                        "보안토큰에서 해당 개체를 찾을 수 없습니다."_ko);
}

namespace {

void requireKeyType(CK_KEY_TYPE keyType) {
    if (!isAny(keyType) && keyType != CKK_RSA && keyType != CKK_ECDSA && keyType != CKK_KCDSA) {
        kLog.fail<DeviceErrorException>(pkitoolkit::kTokenAlgorithmUnsupported,
                                        "해당 키 알고리즘은 지원하지 않습니다."_ko);
    }
}

}  // namespace

CryptokiUtil::Handle CryptokiUtil::getAsymmetricPublicKeyHandleByID(const ByteArray& id,
                                                                    CK_KEY_TYPE keyType) const {
    requireKeyType(keyType);
    const CK_OBJECT_CLASS objectClass = CKO_PUBLIC_KEY;
    std::vector<CK_ATTRIBUTE> search{attribute(CKA_CLASS, objectClass), attribute(CKA_ID, id)};
    if (!isAny(keyType)) {
        search.push_back(attribute(CKA_KEY_TYPE, keyType));
    }
    return findOne(search);
}

CryptokiUtil::Handle CryptokiUtil::getAsymmetricPrivateKeyHandleByID(const ByteArray& id,
                                                                     CK_KEY_TYPE keyType) const {
    requireKeyType(keyType);
    const CK_OBJECT_CLASS objectClass = CKO_PRIVATE_KEY;
    std::vector<CK_ATTRIBUTE> search{attribute(CKA_CLASS, objectClass), attribute(CKA_ID, id)};
    if (!isAny(keyType)) {
        search.push_back(attribute(CKA_KEY_TYPE, keyType));
    }
    return findOne(search);
}

CryptokiUtil::Handle CryptokiUtil::getX509CertificateHandleByID(const ByteArray& id) const {
    const CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    const CK_CERTIFICATE_TYPE type = CKC_X_509;
    return findOne({attribute(CKA_CLASS, objectClass), attribute(CKA_CERTIFICATE_TYPE, type),
                    attribute(CKA_ID, id)});
}

CryptokiUtil::Handle CryptokiUtil::getX509SignCertificateHandleByID(const ByteArray& id) const {
    return getX509CertificateHandleByID(id);
}

CryptokiUtil::Handle CryptokiUtil::getX509KMCertificateHandleByID(const ByteArray& id) const {
    return getX509CertificateHandleByID(id);
}

CryptokiUtil::Handle CryptokiUtil::getSymmtricKeyHandleByID(const ByteArray& id) const {
    const CK_OBJECT_CLASS objectClass = CKO_SECRET_KEY;
    return findOne({attribute(CKA_CLASS, objectClass), attribute(CKA_ID, id)});
}

CryptokiUtil::Handle CryptokiUtil::getDataHandleByLabel(const char* label) const {
    const CK_OBJECT_CLASS objectClass = CKO_DATA;
    return findOne({attribute(CKA_CLASS, objectClass), textAttribute(CKA_LABEL, label)});
}

CryptokiUtil::Handle CryptokiUtil::getCertificateBySubjectDN(const ByteArray& subject) const {
    const CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    return findOne({attribute(CKA_CLASS, objectClass), attribute(CKA_SUBJECT, subject)});
}

// Counts and lists.

unsigned long CryptokiUtil::countObjects(CK_ATTRIBUTE* attributes, unsigned long count) const {
    const CK_FUNCTION_LIST& list = functions();
    const CK_RV started = list.C_FindObjectsInit(session_, attributes, count);
    if (started != CKR_OK) {
        list.C_FindObjectsFinal(session_);
        failCall(pkitoolkit::kTokenObjectNotFound,
                 "보안토큰에서 해당 개체를 찾을 수 없습니다.(getObjectHandleListCount) %s(%d)"_ko,
                 started);
    }
    std::vector<Handle> block(kSearchBlock);
    unsigned long total = 0;
    for (;;) {
        CK_ULONG number = 0;
        if (list.C_FindObjects(session_, block.data(), kSearchBlock, &number) != CKR_OK) {
            break;
        }
        // A count beyond the room asked for is the driver's fault; no more handles came.
        total += std::min(number, kSearchBlock);
        if (number < kSearchBlock || total >= kMostObjects) {
            break;
        }
    }
    list.C_FindObjectsFinal(session_);
    return total;
}

void CryptokiUtil::listObjects(CK_ATTRIBUTE* attributes, unsigned long count, unsigned long max,
                               Handle* handles) const {
    const CK_FUNCTION_LIST& list = functions();
    const CK_RV started = list.C_FindObjectsInit(session_, attributes, count);
    if (started != CKR_OK) {
        list.C_FindObjectsFinal(session_);
        failCall(pkitoolkit::kTokenObjectNotFound,
                 "보안토큰에서 해당 개체를 찾을 수 없습니다.(getObjectHandleList) %s(%d)"_ko,
                 started);
    }
    // A token may answer with fewer handles than asked for while more remain.
    unsigned long filled = 0;
    for (unsigned long asked = 0; asked < max;) {
        const CK_ULONG room = std::min<unsigned long>(kSearchBlock, max - asked);
        CK_ULONG number = 0;
        const CK_RV result = list.C_FindObjects(session_, handles + filled, room, &number);
        if (result != CKR_OK) {
            list.C_FindObjectsFinal(session_);
            failCall(
                pkitoolkit::kTokenObjectNotFound,
                "보안토큰에서 해당 개체를 찾는 중 실패하였습니다.(getObjectHandleList) %s(%d)"_ko,
                result);
        }
        filled += std::min(number, room);
        asked += room;
    }
    list.C_FindObjectsFinal(session_);
}

namespace {

// Null for a class that cannot be counted.
std::optional<std::vector<CK_ATTRIBUTE>> classTemplate(const CK_OBJECT_CLASS& objectClass,
                                                       const CK_ULONG& subType) {
    if (objectClass == CryptokiUtil::kAny) {
        return std::vector<CK_ATTRIBUTE>{};
    }
    std::vector<CK_ATTRIBUTE> search{attribute(CKA_CLASS, objectClass)};
    switch (objectClass) {
        case CKO_CERTIFICATE:
            search.push_back(attribute(CKA_CERTIFICATE_TYPE, subType));
            break;
        case CKO_PUBLIC_KEY:
        case CKO_PRIVATE_KEY:
        case CKO_SECRET_KEY:
            search.push_back(attribute(CKA_KEY_TYPE, subType));
            break;
        case CKO_DATA:
            break;
        default:
            return std::nullopt;
    }
    return search;
}

}  // namespace

unsigned long CryptokiUtil::getObjectCount(CK_OBJECT_CLASS objectClass, CK_ULONG subType) const {
    auto search = classTemplate(objectClass, subType);
    if (!search) {
        logger().fail<InvalidParameterException>(pkitoolkit::kInvalidArgument,
                                                 "개체 클래스가 잘못 지정되었습니다."_ko);
    }
    return countObjects(search->data(), search->size());
}

void CryptokiUtil::getObjectHandleList(CK_OBJECT_CLASS objectClass, CK_ULONG subType,
                                       unsigned long max, Handle* handles) const {
    if (auto search = classTemplate(objectClass, subType)) {
        listObjects(search->data(), search->size(), max, handles);
    }
}

unsigned long CryptokiUtil::getKeyHandleListCount(CK_OBJECT_CLASS objectClass,
                                                  CK_KEY_TYPE keyType) const {
    std::array search{attribute(CKA_CLASS, objectClass), attribute(CKA_KEY_TYPE, keyType)};
    return countObjects(search.data(), search.size());
}

void CryptokiUtil::getKeyHandleList(CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType,
                                    unsigned long max, Handle* handles) const {
    std::array search{attribute(CKA_CLASS, objectClass), attribute(CKA_KEY_TYPE, keyType)};
    listObjects(search.data(), search.size(), max, handles);
}

namespace {

constexpr CK_OBJECT_CLASS kCertificateClass = CKO_CERTIFICATE;
constexpr CK_CERTIFICATE_TYPE kX509 = CKC_X_509;
constexpr CK_BBOOL kTrue = CK_TRUE;

}  // namespace

unsigned long CryptokiUtil::getX509CertificateCount() const {
    std::array search{attribute(CKA_CLASS, kCertificateClass),
                      attribute(CKA_CERTIFICATE_TYPE, kX509)};
    return countObjects(search.data(), search.size());
}

void CryptokiUtil::getX509CertificateHandleList(unsigned long max, Handle* handles) const {
    std::array search{attribute(CKA_CLASS, kCertificateClass),
                      attribute(CKA_CERTIFICATE_TYPE, kX509)};
    listObjects(search.data(), search.size(), max, handles);
}

unsigned long CryptokiUtil::getX509SignCertificateCount() const {
    std::array search{attribute(CKA_CLASS, kCertificateClass),
                      attribute(CKA_CERTIFICATE_TYPE, kX509), attribute(CKA_SIGN, kTrue)};
    return countObjects(search.data(), search.size());
}

void CryptokiUtil::getX509SignCertificateHandleList(unsigned long max, Handle* handles) const {
    std::array search{attribute(CKA_CLASS, kCertificateClass),
                      attribute(CKA_CERTIFICATE_TYPE, kX509), attribute(CKA_SIGN, kTrue)};
    listObjects(search.data(), search.size(), max, handles);
}

// What objects hold.

CK_RV CryptokiUtil::getObjectAttributes(Handle object, CK_ATTRIBUTE* attributes,
                                        unsigned long count) const {
    return functions().C_GetAttributeValue(session_, object, attributes, count);
}

void CryptokiUtil::getObjectSimpleInfo(Handle object, CK_OBJECT_CLASS* objectClass, bool* onToken,
                                       bool* isPrivate, bool* modifiable, CK_KEY_TYPE* keyType,
                                       ByteArray* label) const {
    CK_OBJECT_CLASS readClass = 0;
    CK_BBOOL token = CK_FALSE;
    CK_BBOOL secret = CK_FALSE;
    CK_BBOOL changeable = CK_FALSE;
    std::array<char, 1024> text{};
    std::array read{attribute(CKA_CLASS, readClass), attribute(CKA_TOKEN, token),
                    attribute(CKA_PRIVATE, secret), attribute(CKA_MODIFIABLE, changeable),
                    attribute(CKA_LABEL, text.data(), text.size())};
    if (getObjectAttributes(object, read.data(), read.size()) != CKR_OK ||
        read[4].ulValueLen > text.size()) {
        return;
    }
    CK_KEY_TYPE readType = kAny;
    if (readClass == CKO_PUBLIC_KEY || readClass == CKO_PRIVATE_KEY ||
        readClass == CKO_SECRET_KEY) {
        CK_ATTRIBUTE typeItem = attribute(CKA_KEY_TYPE, readType);
        if (getObjectAttributes(object, &typeItem, 1) != CKR_OK) {
            readType = kAny;
        }
    }
    if (objectClass != nullptr) {
        *objectClass = readClass;
    }
    if (onToken != nullptr) {
        *onToken = token == CK_TRUE;
    }
    if (isPrivate != nullptr) {
        *isPrivate = secret == CK_TRUE;
    }
    if (modifiable != nullptr) {
        *modifiable = changeable == CK_TRUE;
    }
    if (keyType != nullptr) {
        *keyType = readType;
    }
    if (label != nullptr) {
        label->assign(std::string_view(text.data(), read[4].ulValueLen));
    }
}

CK_RV CryptokiUtil::getPrivateKeyInfo(Handle key, CK_KEY_TYPE* keyType, bool* sign, bool* sensitive,
                                      bool* decrypt, bool* unwrap) const {
    CK_OBJECT_CLASS readClass = 0;
    CK_KEY_TYPE readType = 0;
    std::array<CK_BBOOL, 4> flags{};
    std::array read{attribute(CKA_CLASS, readClass),  attribute(CKA_KEY_TYPE, readType),
                    attribute(CKA_SIGN, flags[0]),    attribute(CKA_SENSITIVE, flags[1]),
                    attribute(CKA_DECRYPT, flags[2]), attribute(CKA_UNWRAP, flags[3])};
    const CK_RV result = getObjectAttributes(key, read.data(), read.size());
    if (result != CKR_OK) {
        return result;
    }
    if (readClass != CKO_PRIVATE_KEY) {
        return CKR_KEY_HANDLE_INVALID;
    }
    const std::array<bool*, 4> outputs{sign, sensitive, decrypt, unwrap};
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i] != nullptr) {
            *outputs[i] = flags[i] == CK_TRUE;
        }
    }
    if (keyType != nullptr) {
        *keyType = readType;
    }
    return CKR_OK;
}

CK_RV CryptokiUtil::getPublicKeyInfo(Handle key, CK_KEY_TYPE* keyType, bool* encrypt, bool* verify,
                                     bool* wrap) const {
    CK_OBJECT_CLASS readClass = 0;
    CK_KEY_TYPE readType = 0;
    std::array<CK_BBOOL, 3> flags{};
    std::array read{attribute(CKA_CLASS, readClass), attribute(CKA_KEY_TYPE, readType),
                    attribute(CKA_ENCRYPT, flags[0]), attribute(CKA_VERIFY, flags[1]),
                    attribute(CKA_WRAP, flags[2])};
    const CK_RV result = getObjectAttributes(key, read.data(), read.size());
    if (result != CKR_OK) {
        return result;
    }
    if (readClass != CKO_PUBLIC_KEY) {
        return CKR_KEY_HANDLE_INVALID;
    }
    const std::array<bool*, 3> outputs{encrypt, verify, wrap};
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i] != nullptr) {
            *outputs[i] = flags[i] == CK_TRUE;
        }
    }
    if (keyType != nullptr) {
        *keyType = readType;
    }
    return CKR_OK;
}

void CryptokiUtil::getObjectID(Handle object, ByteArray* id) const {
    std::array<CK_BYTE, 128> buffer{};
    CK_ATTRIBUTE read = attribute(CKA_ID, buffer.data(), buffer.size());
    if (getObjectAttributes(object, &read, 1) != CKR_OK || read.ulValueLen > buffer.size()) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenAttributeUnreadable,
                                            "보안토큰에서 해당 개체의 ID를 얻을 수 없습니다."_ko);
    }
    if (id != nullptr) {
        id->assign(platform::ByteView(buffer.data(), read.ulValueLen));
    }
}

void CryptokiUtil::setLabel(Handle object, const char* label) {
    if (object == CK_INVALID_HANDLE) {
        logger().fail<DeviceErrorException>(pkitoolkit::kTokenObjectNotFound,
                                            "보안토큰에서 해당 개체를 찾을 수 없습니다."_ko);
    }
    CK_ATTRIBUTE item = textAttribute(CKA_LABEL, label);
    const CK_RV result = functions().C_SetAttributeValue(session_, object, &item, 1);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenAttributeUnsuitable,
                 "보안토큰의 해당 개체의 Label 변경에 실패하였습니다. %s(%d)"_ko, result);
    }
}

void CryptokiUtil::destroyObject(Handle object) {
    if (object == CK_INVALID_HANDLE) {
        object = currentKey_;
        currentKey_ = CK_INVALID_HANDLE;
    }
    const CK_RV result = functions().C_DestroyObject(session_, object);
    if (result != CKR_OK) {
        failCall(pkitoolkit::kTokenObjectNotDeleted,
                 "보안토큰의 해당 개체를 삭제할 수 없습니다. %s(%d)"_ko, result);
    }
}
