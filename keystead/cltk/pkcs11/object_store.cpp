/*
 * Finds, reads, changes and replaces token objects through one session. Attributes builds the
 * templates, search runs a complete find operation, and fetch reads one attribute into a buffer of
 * limited size. Lookups by label, and by ID except for private keys, list the objects of a type
 * and compare values here instead of in the driver. The public operations require their driver
 * functions before they start, except read and change, which make a single call each.
 */
#include "keystead/cltk/pkcs11/object_store.h"

#include <algorithm>

namespace keystead::cltk::pkcs11 {
namespace {

using platform::printfFormat;

constexpr size_t kSearchLimit = 100;
constexpr size_t kIdLimit = 100;
constexpr size_t kLabelLimit = 1000;

// The names follow the order of the ObjectType enumerators, because the value is used as an index.
// A new type needs its name at the same position.
const char* nameOf(ObjectType type) {
    constexpr const char* kNames[] = {"data", "private key", "public key", "certificate"};
    return kNames[static_cast<size_t>(type)];
}

// The standard text for the code is a format whose argument is the object's name.
void checkFor(const char* name, Result result, int code) {
    result.check(code, printfFormat(standardText(code), name));
}

// These say something about one object; any other failure says that the token cannot be read.
bool isUnreadableAttribute(CK_RV value) {
    // CKR_BUFFER_TOO_SMALL may come from the driver or from fetch, which sets it when the driver
    // reports success with a length beyond the buffer.
    return value == CKR_BUFFER_TOO_SMALL || value == CKR_ATTRIBUTE_TYPE_INVALID ||
           value == CKR_ATTRIBUTE_SENSITIVE;
}

}  // namespace

Attributes::Attributes(ObjectType type) {
    switch (type) {
        case ObjectType::Data:
            number(CKA_CLASS, CKO_DATA);
            break;
        case ObjectType::PrivateKey:
            number(CKA_CLASS, CKO_PRIVATE_KEY).number(CKA_KEY_TYPE, CKK_RSA);
            break;
        case ObjectType::PublicKey:
            number(CKA_CLASS, CKO_PUBLIC_KEY).number(CKA_KEY_TYPE, CKK_RSA);
            break;
        case ObjectType::Certificate:
            number(CKA_CLASS, CKO_CERTIFICATE).number(CKA_CERTIFICATE_TYPE, CKC_X_509);
            break;
    }
}

Attributes& Attributes::bytes(CK_ATTRIBUTE_TYPE type, ByteView value) {
    values_.emplace_back(type, ByteString(value));
    return *this;
}

Attributes& Attributes::text(CK_ATTRIBUTE_TYPE type, std::string_view value) {
    return bytes(type, platform::asBytes(value));
}

Attributes& Attributes::flag(CK_ATTRIBUTE_TYPE type, bool value) {
    const CK_BBOOL byte = value ? CK_TRUE : CK_FALSE;
    return bytes(type, {&byte, sizeof byte});
}

// Stored in native byte order and at the full width of CK_ULONG, as PKCS #11 expects for numeric
// attributes.
Attributes& Attributes::number(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
    return bytes(type, {reinterpret_cast<const uint8_t*>(&value), sizeof value});
}

std::vector<CK_ATTRIBUTE> Attributes::list() const {
    std::vector<CK_ATTRIBUTE> attributes;
    // The loop binds by reference because the pointers must lead to the stored values, not to
    // copies. Adding an attribute later may move those values, so a list has to be taken after the
    // last addition and used while this object lives.
    for (const auto& [type, value] : values_) {
        attributes.push_back({type, input(value), value.size()});
    }
    return attributes;
}

Object required(std::optional<Object> object, const char* name) {
    if (!object) {
        throw ApiError::filled(kErrObjectMissing, name);
    }
    return *object;
}

std::vector<Object> ObjectStore::list(ObjectType type) const {
    driver_.require(kFindObjectsInit, kFindObjects, kFindObjectsFinal);
    return search(type, Attributes(type));
}

std::vector<Object> ObjectStore::search(ObjectType type, const Attributes& attributes) const {
    auto wanted = attributes.list();
    std::vector<Object> found(kSearchLimit);
    CK_ULONG count = 0;
    driver_.call(kFindObjectsInit, session_, wanted.data(), wanted.size()).check(kErrSearchStart);
    const Result result = driver_.call(kFindObjects, session_, found.data(), found.size(), &count);
    // The search is ended before the result is checked. A session can have only one active search,
    // so throwing first would leave it open and make the next one fail.
    driver_.call(kFindObjectsFinal, session_);
    checkFor(nameOf(type), result, kErrSearch);
    // The count comes from the driver, so it is capped at the room that was offered. With 3
    // matches the vector shrinks from 100 handles to 3.
    found.resize(std::min<size_t>(count, found.size()));
    return found;
}

std::optional<Object> ObjectStore::findByValue(ObjectType type, CK_ATTRIBUTE_TYPE attribute,
                                               ByteView wanted, size_t limit) const {
    // The search is already over when the attributes are read, so these calls do not run inside
    // it. An object whose attribute cannot be read is passed over, and a longer value than the
    // limit counts as such. Other failures end the lookup, since "not found" would then be a
    // guess.
    for (const Object object : search(type, Attributes(type))) {
        auto value = ByteString::zeros(limit);
        const Result result = fetch(object, attribute, value);
        if (isUnreadableAttribute(result.value)) {
            continue;
        }
        checkFor(nameOf(type), result, kErrAttributeRead);
        if (std::ranges::equal(value, wanted)) {
            return object;
        }
    }
    return std::nullopt;
}

std::optional<Object> ObjectStore::FindObjectByID(ObjectType type, ByteView keyId) const {
    driver_.require(kFindObjectsInit, kFindObjects, kGetAttributeValue, kFindObjectsFinal);
    if (type != ObjectType::PrivateKey) {
        return findByValue(type, CKA_ID, keyId, kIdLimit);
    }
    // For private keys the ID goes into the template and the driver does the matching, so the
    // limit of 100 applies to matches and no ID is read back. With several matches the first one
    // is taken.
    const auto keys = search(type, Attributes(type).bytes(CKA_ID, keyId));
    return keys.empty() ? std::nullopt : std::optional(keys.front());
}

std::optional<Object> ObjectStore::FindObjectByLabel(ObjectType type,
                                                     std::string_view label) const {
    driver_.require(kFindObjectsInit, kFindObjects, kGetAttributeValue, kFindObjectsFinal);
    return findByValue(type, CKA_LABEL, platform::asBytes(label), kLabelLimit);
}

void ObjectStore::DeleteObjectByID(ObjectType type, ByteView keyId) const {
    // Checked before the lookup, so a driver that cannot delete fails even when there is nothing
    // to delete.
    driver_.require(kDestroyObject);
    destroy(FindObjectByID(type, keyId), nameOf(type));
}

void ObjectStore::DeleteObjectByLabel(ObjectType type, std::string_view label) const {
    driver_.require(kDestroyObject);
    destroy(FindObjectByLabel(type, label), nameOf(type));
}

void ObjectStore::destroy(std::optional<Object> object, const char* name) const {
    if (object) {
        checkFor(name, driver_.call(kDestroyObject, session_, *object), kErrObjectDelete);
    }
}

Result ObjectStore::fetch(Object object, CK_ATTRIBUTE_TYPE type, ByteString& buffer) const {
    CK_ATTRIBUTE attribute{type, buffer.data(), buffer.size()};
    Result result = driver_.call(kGetAttributeValue, session_, object, &attribute, 1);
    // On return ulValueLen is the real length, so a 20-byte ID read into 100 bytes leaves a buffer
    // of 20 that can be compared directly. For an unavailable value PKCS #11 reports a length of
    // all ones, which fails this test, and the buffer keeps its size.
    if (attribute.ulValueLen <= buffer.size()) {
        buffer.resize(attribute.ulValueLen);
    } else if (result.value == CKR_OK) {
        result.value = CKR_BUFFER_TOO_SMALL;
    }
    return result;
}

ByteString ObjectStore::read(Object object, CK_ATTRIBUTE_TYPE type, size_t limit,
                             const char* name) const {
    auto value = ByteString::zeros(limit);
    checkFor(name, fetch(object, type, value), kErrAttributeRead);
    return value;
}

void ObjectStore::change(Object object, const Attributes& attributes, const char* name) const {
    auto values = attributes.list();
    checkFor(name, driver_.call(kSetAttributeValue, session_, object, values.data(), values.size()),
             kErrAttributeChange);
}

void ObjectStore::replace(const std::function<std::optional<Object>()>& findOld,
                          const Attributes& attributes, const char* name) const {
    driver_.require(kDestroyObject, kCreateObject);
    std::optional<Object> old;
    // A certificate that was just issued is worth storing even beside an unseen predecessor.
    ignoringFailure([&] { old = findOld(); });
    auto values = attributes.list();
    Object created = CK_INVALID_HANDLE;
    checkFor(name, driver_.call(kCreateObject, session_, values.data(), values.size(), &created),
             kErrObjectCreate);
    try {
        // If the old object cannot be removed, the new one is taken away again, so that two do not
        // stay side by side. The result of that removal is not checked, and the caller gets the
        // original failure.
        destroy(old, name);
    } catch (const ApiError&) {
        driver_.call(kDestroyObject, session_, created);
        throw;
    }
}

}  // namespace keystead::cltk::pkcs11
