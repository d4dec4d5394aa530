// The extension that says where the issuer's services, such as its OCSP responder, are reached.
#pragma once

#include <optional>

#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/names.h"

class PKI_API AuthorityInfoAccess : public BasicExtension {
public:
    explicit AuthorityInfoAccess(bool critical);
    AuthorityInfoAccess(const QMPKI::AuthorityInfoAccessSyntax* list, bool critical);

    void set(const QMPKI::AuthorityInfoAccessSyntax* list);
    // Goes in front of the list. A null `method` is OCSP.
    void addAccessDescription(const PKIGeneralName* location, const char* method);
    int getAccessDescriptionCount() const { return list_ ? static_cast<int>(list_->size()) : 0; }
    // Empty for an index outside the list.
    const char* getAccessMethod(int index);
    const char* getAccessLocation(int index);

    void clear() { list_.reset(); }
    const char* toString();
    // Null after `clear`.
    QMPKI::Extension* toExtension() override;

private:
    const QMPKI::AccessDescription* descriptionAt(int index) const;

    std::optional<QMPKI::AuthorityInfoAccessSyntax> list_{std::in_place};
    std::string text_;
    std::string locationText_;
};
