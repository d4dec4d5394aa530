// The extension that lists a key's purposes. After `clear`, and after a `set` with bytes that are
// no such list, the object has no list, which is not the same as an empty one.
#pragma once

#include <optional>

#include "pkitoolkit/src/x509/extensions/basic_extension.h"

enum EXTENDED_KEY_USAGE_en : int {
    kPurposeServerAuth = 1,
    kPurposeClientAuth,
    kPurposeCodeSigning,
    kPurposeEmailProtection,
    kPurposeTimeStamping,
    kPurposeOcspSigning,
    // The national scheme's mark of a key in a security token.
    kPurposeKisaHsm,
};

class PKI_API ExtendedKeyUsage : public BasicExtension {
public:
    explicit ExtendedKeyUsage(bool critical);
    ExtendedKeyUsage(const EncodedBuffer* der, bool critical);

    // Throws nothing.
    void set(const EncodedBuffer* der);
    // Both go in front of the list; only the first makes one where there is none.
    void addExtendedKeyUsage(const char* oid);
    void addExtendedKeyUsage(EXTENDED_KEY_USAGE_en purpose);
    bool hasExtendedKeyUsage(EXTENDED_KEY_USAGE_en purpose) const;
    // Every identifier, each followed by ","; null when there are none.
    const char* getExtendedKeyUsage();
    // Null for an index outside the list; empty without a list.
    const char* getExtendedKeyUsage(int index);
    int count() const { return list_ ? static_cast<int>(list_->size()) : 0; }

    void clear();
    // Null without a list.
    QMPKI::Extension* toExtension() override;

private:
    bool hasList(const char* outcome, pkitoolkit::Site site = pkitoolkit::Site::current()) const;

    std::optional<QMPKI::ExtKeyUsageSyntax> list_{std::in_place};
    std::string text_;
};
