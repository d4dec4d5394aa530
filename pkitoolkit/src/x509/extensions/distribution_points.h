// The extensions that say where revocation lists are published. An index outside a list gives null.
#pragma once

#include <vector>

#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/names.h"

// The selection of a `QMPKI::DistributionPointName`.
enum DistributionPointName_en : int { kNoPointName, kFullName, kNameRelativeToCrlIssuer };

// Reasons are neither read nor encoded.
enum ReasonFlags_en : int { kNoReasonFlags };

class PKI_API PKIDistributionPoint : public LogUtil {
public:
    PKIDistributionPoint();
    explicit PKIDistributionPoint(const QMPKI::DistributionPoint* value);

    DistributionPointName_en getDistributionPointNameType() const;
    int getDistributionPoint_FullNameCount() const { return static_cast<int>(fullName_.size()); }
    PKIGeneralName* getDistributionPoint_FullName(int index);
    // Adds a name; the encoding lists the names in reverse order.
    void setDistributionPoint_FullName(const PKIGeneralName* name);

    // The issuers are only kept here: they are neither decoded nor encoded.
    int getCRLIssuerCount() const { return static_cast<int>(crlIssuers_.size()); }
    PKIGeneralName* getCRLIssuer(int index);
    void setCRLIssuer(const PKIGeneralName* name);

    void setReasonFlags(ReasonFlags_en /*flags*/) {}
    ReasonFlags_en getReasonFlags() const { return kNoReasonFlags; }

    QMPKI::DistributionPoint* getDistributionPoint() { return &value_; }
    void clear() { *this = PKIDistributionPoint(); }

private:
    QMPKI::DistributionPoint value_;
    std::vector<PKIGeneralName> fullName_;
    std::vector<PKIGeneralName> crlIssuers_;
};

class PKI_API CRLDistributionPoint : public BasicExtension {
public:
    explicit CRLDistributionPoint(bool critical);
    CRLDistributionPoint(const QMPKI::CRLDistributionPoints* list, bool critical);

    void set(const QMPKI::CRLDistributionPoints* list);
    // Goes in front of the encoded list; the getters answer from what `set` received.
    void addDistributionPoint(PKIDistributionPoint* point);
    int getDistributionPointCount() const { return static_cast<int>(points_.size()); }
    PKIDistributionPoint* getDistributionPoint(int index);

    void clear();
    const char* toString();
    QMPKI::Extension* toExtension() override;

private:
    QMPKI::CRLDistributionPoints list_;
    std::vector<PKIDistributionPoint> points_;
    std::string text_;
};

// A plain record, filled through the operations of the base.
class PKI_API CRLIssuingDistributionPoint : public BasicExtension {
public:
    explicit CRLIssuingDistributionPoint(bool critical)
        : BasicExtension("CRLIssuingDistributionPoint", critical) {}

    void clear() { setCritical(false); }
};
