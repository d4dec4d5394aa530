// The extensions that name a certificate's own key and its issuer's. They compute nothing.
#pragma once

#include "pkitoolkit/src/x509/extensions/basic_extension.h"

class PKI_API AuthorityKeyId : public BasicExtension {
public:
    explicit AuthorityKeyId(bool critical);
    AuthorityKeyId(const QMPKI::AuthorityKeyIdentifier* value, bool critical);

    void set(const QMPKI::AuthorityKeyIdentifier* value);
    // Without an identifier `out` stays as it was.
    void getKeyIdentifier(ByteArray* out) const;
    void setKeyIdentifier(const ByteArray& id) { value_.set_keyIdentifier(id.view()); }
    // Empty without issuer names; null for an index outside them.
    const char* getAuthorityCertIssuer(int index);
    // The kind of the name that `getAuthorityCertIssuer` found last; null before.
    const char* getAuthorityCertIssuerType() const { return issuerType_; }
    void setAuthorityCertIssuer(const QMPKI::GeneralNames* names);
    // Hexadecimal; null when absent.
    const char* getAuthorityCertSerialNumber();
    void setAuthorityCertSerialNumber(const char* hex);

    void clear();
    const char* toString();
    QMPKI::Extension* toExtension() override;

private:
    QMPKI::AuthorityKeyIdentifier value_;
    std::string text_;
    std::string serialText_;
    std::string issuerText_;
    const char* issuerType_ = nullptr;
};

class PKI_API SubjectKeyIdentifier : public BasicExtension {
public:
    explicit SubjectKeyIdentifier(bool critical);

    void getSubjectKeyIdentifier(ByteArray* out) const;
    void setSubjectKeyIdentifier(const ByteArray& id) { value_.set(id); }

    void clear();
    QMPKI::Extension* toExtension() override;

private:
    OssString value_;
};
