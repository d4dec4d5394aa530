// The certificate policies extension. Each class holds an ASN.1 value, which its setters change and
// which is encoded, and beside it what it read from the value it was given, which its getters
// answer from. A qualifier that cannot be decoded or encoded is `ASN1EncodingException` 2002.
#pragma once

#include <optional>
#include <vector>

#include "pkitoolkit/src/x509/extensions/basic_extension.h"

// The selection of a `QMPKI::DisplayText`.
enum DISPLAYTEXT_en : int {
    DISPLAYTEXT_IA5STRING_CHOSEN = 1,
    DISPLAYTEXT_VISIBLESTRING_CHOSEN,
    DISPLAYTEXT_BMPSTRING_CHOSEN,
    DISPLAYTEXT_UTF8STRING_CHOSEN,
};

class PKI_API PKIPolicyQualifierInfo : public LogUtil {
public:
    PKIPolicyQualifierInfo();
    explicit PKIPolicyQualifierInfo(const QMPKI::PolicyQualifierInfo* qualifier);

    // Of the first qualifier; null without one.
    const char* getPolicyQualifierId();
    // Null when the qualifier had none. An explicit text hides the organization.
    const char* getCPSUri() const { return cpsUri_ ? cpsUri_->c_str() : nullptr; }
    const char* getexplicitText() const { return explicitText_ ? explicitText_->c_str() : nullptr; }
    const char* getUserNoticeRef_organization() const {
        return organization_ ? organization_->c_str() : nullptr;
    }

    // Each puts a new qualifier in front of the others.
    void setCPSUri(const ByteArray& uri);
    void setexplicitText(const ByteArray& text, DISPLAYTEXT_en type);
    void setexplicitText(const char* text, DISPLAYTEXT_en type);
    // The numbers are encoded in reverse order. BMPString is not built.
    void setNoticeReference(const ByteArray& organization, DISPLAYTEXT_en type, const int* numbers,
                            int count);

    QMPKI::PolicyQualifierInfos* getPolicyQualifierInfos() { return &qualifiers_; }
    void clear() { qualifiers_.clear(); }

private:
    void addUserNotice(const QMPKI::UserNotice& notice);

    QMPKI::PolicyQualifierInfos qualifiers_;
    std::string idText_;
    std::optional<std::string> cpsUri_;
    std::optional<std::string> explicitText_;
    std::optional<std::string> organization_;
};

class PKI_API PKIPolicyInformation : public LogUtil {
public:
    PKIPolicyInformation();
    explicit PKIPolicyInformation(const QMPKI::PolicyInformation* value);

    // Sets the identifier, and appends the qualifiers if some are given.
    void addPolicyInformation(const char* oid, PKIPolicyQualifierInfo* qualifiers);
    const char* getPolicyIdentifier();
    int getPolicyQualifierInfoCount() const { return static_cast<int>(qualifiers_.size()); }
    PKIPolicyQualifierInfo* getPolicyQualifierInfo(int index);
    QMPKI::PolicyInformation* getPolicyInformation() { return &value_; }

    void clear();
    const char* toString();

private:
    QMPKI::PolicyInformation value_;
    std::vector<PKIPolicyQualifierInfo> qualifiers_;
    std::string text_;
};

class PKI_API CertificatePolicy : public BasicExtension {
public:
    explicit CertificatePolicy(bool critical);
    CertificatePolicy(const QMPKI::CertificatePolicies* list, bool critical);

    void set(const QMPKI::CertificatePolicies* list);
    void addCertficatePolicy(PKIPolicyInformation& policy);
    int getCertficatePolicyCount() const { return static_cast<int>(policies_.size()); }
    // Null for an index outside the list.
    PKIPolicyInformation* getCertficatePolicy(int index);
    QMPKI::CertificatePolicies* getCertificatePoliciesRaw() { return &list_; }

    void clear();
    const char* toString();
    QMPKI::Extension* toExtension() override;

private:
    QMPKI::CertificatePolicies list_;
    std::vector<PKIPolicyInformation> policies_;
    std::string text_;
};
