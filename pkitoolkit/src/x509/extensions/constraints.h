// The extensions that limit what a CA certificate may certify.
#pragma once

#include "pkitoolkit/src/x509/extensions/basic_extension.h"

class PKI_API PKIBasicConstraints : public BasicExtension {
public:
    // Leaves the path length out of the encoding. One that a certificate lacks reads as 0.
    static constexpr int kNoPathLength = -1;

    explicit PKIBasicConstraints(bool critical) : PKIBasicConstraints(critical, false, 0) {}
    PKIBasicConstraints(bool critical, bool ca, int pathLenConstraint);

    bool isCA() const { return ca_; }
    void setCA(bool ca) { ca_ = ca; }
    int getPathLenConstraint() const { return pathLenConstraint_; }
    void setPathLenConstraint(int length) { pathLenConstraint_ = length; }

    void clear();
    const char* toString();
    QMPKI::Extension* toExtension() override;

private:
    bool ca_;
    int pathLenConstraint_;
    std::string text_;
};

class PKI_API PKIPolicyConstraints : public BasicExtension {
public:
    // What a getter gives for an absent field.
    static constexpr unsigned kAbsent = 0xFFFFFFFF;

    explicit PKIPolicyConstraints(bool critical);

    void set(const QMPKI::PolicyConstraints& value) { value_ = value; }
    unsigned getRequireExplicitPolicy() const;
    void setRequireExplicitPolicy(unsigned count) { value_.set_requireExplicitPolicy(count); }
    unsigned getInhibitPolicyMapping() const;
    void setInhibitPolicyMapping(unsigned count) { value_.set_inhibitPolicyMapping(count); }

    void clear() { value_ = {}; }
    const char* toString();
    QMPKI::Extension* toExtension() override;

private:
    QMPKI::PolicyConstraints value_;
    std::string text_;
};
