// The process-wide list of trusted root and CA certificates, by subject DN text. It takes no lock:
// hold the toolkit's around every call, and for as long as a certificate from it is in use, since
// each load destroys the certificates of the one before.
#pragma once

#include "pkitoolkit/src/x509/certificate.h"

// One entry of the list.
class PKI_API CAInfo : public LogUtil {
public:
    explicit CAInfo(std::unique_ptr<QMPKI::X509Certificate> certificate);

    const ByteArray& issuerDn() const { return issuerDn_; }
    const ByteArray& subjectDn() const { return subjectDn_; }
    QMPKI::X509Certificate* certificate() const { return certificate_.get(); }

private:
    ByteArray issuerDn_;
    ByteArray subjectDn_;
    std::unique_ptr<QMPKI::X509Certificate> certificate_;
};

class PKI_API CAList {
public:
    // Each replaces the list by a SEQUENCE OF Certificate; of two with one DN the later stays. Bad
    // data is `KCertificateParsingException` 3001, and the old list is gone even then.
    static void load(const char* path);
    static void load(const ByteArray& der);
    static void loadFromMemory(const char* base64);
    static void loadCMPCertificates(const ByteArray& der);
    static void _Finalize();

    // The certificate of that subject, a CA's before a root's; or null.
    static QMPKI::X509Certificate* getIssuerCert(const char* dn);
    static QMPKI::X509Certificate* getIssuerCert(const QMPKI::X509Certificate* certificate);
    // The root of that name, or the root directly above the CA of that name; or null.
    static QMPKI::X509Certificate* getRootCACertificate(const char* dn);
    // In the order of their DN texts.
    static QMPKI::X509Certificate* getRootCACertificate(int index);
    static int getRootCACount();

    static bool isEmpty();
    // That very certificate, not just one of its name.
    static bool contains(const QMPKI::X509Certificate& certificate);
};
