// The objects that one session sees on a token. It borrows the driver; failures are ApiErrors whose
// texts call the object by the name that the caller gives.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "keystead/cltk/pkcs11/driver.h"

namespace keystead::cltk::pkcs11 {

enum class ObjectType { Data, PrivateKey, PublicKey, Certificate };

using Object = CK_OBJECT_HANDLE;

// A template that owns its values and keeps them in the order given.
class Attributes {
public:
    Attributes() = default;
    // Begins with the class and the key or certificate type.
    explicit Attributes(ObjectType type);

    Attributes& bytes(CK_ATTRIBUTE_TYPE type, ByteView value);
    Attributes& text(CK_ATTRIBUTE_TYPE type, std::string_view value);
    Attributes& flag(CK_ATTRIBUTE_TYPE type, bool value);
    Attributes& number(CK_ATTRIBUTE_TYPE type, CK_ULONG value);

    // Points into this object.
    std::vector<CK_ATTRIBUTE> list() const;

private:
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, ByteString>> values_;
};

// Throws kErrObjectMissing when there is none.
Object required(std::optional<Object> object, const char* name);

class ObjectStore {
public:
    ObjectStore(const Driver& driver, CK_SESSION_HANDLE session)
        : driver_(driver), session_(session) {}

    // Searches consider the first 100 objects of a type.
    std::vector<Object> list(ObjectType type) const;
    std::optional<Object> FindObjectByID(ObjectType type, ByteView keyId) const;
    std::optional<Object> FindObjectByLabel(ObjectType type, std::string_view label) const;

    // An object that is not there is no failure.
    void DeleteObjectByID(ObjectType type, ByteView keyId) const;
    void DeleteObjectByLabel(ObjectType type, std::string_view label) const;

    ByteString read(Object object, CK_ATTRIBUTE_TYPE type, size_t limit, const char* name) const;
    void change(Object object, const Attributes& attributes, const char* name) const;

    // Creates an object in place of the one that `findOld` gives, if any. The old one goes only
    // once the new one is there, so a failure leaves it as it was.
    void replace(const std::function<std::optional<Object>()>& findOld,
                 const Attributes& attributes, const char* name) const;

private:
    std::vector<Object> search(ObjectType type, const Attributes& attributes) const;
    std::optional<Object> findByValue(ObjectType type, CK_ATTRIBUTE_TYPE attribute, ByteView wanted,
                                      size_t limit) const;
    Result fetch(Object object, CK_ATTRIBUTE_TYPE type, ByteString& buffer) const;
    void destroy(std::optional<Object> object, const char* name) const;

    const Driver& driver_;
    CK_SESSION_HANDLE session_;
};

}  // namespace keystead::cltk::pkcs11
