// Bundles of CA certificates, each a DER SEQUENCE OF Certificate: the built-in ones, and the tool
// that makes and takes apart bundle files.
#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

#include "pkitoolkit/src/x509/certificate.h"

// Base64 texts for `CAList::loadFromMemory`. Each is empty, which that function refuses, unless the
// build was given a bundle (docs/settings.md).
class PKI_API CAPubsArchive {
public:
    static const char* getRealCapubs();
    static const char* getRealAndTestCapubs();
};

// Collects certificates by subject DN. A false result leaves its reason in `getErrorMessage`.
class PKI_API CAPubsTrans : public LogUtil {
public:
    using Certificates = QMap<QString, QMPKI::X509Certificate*>;

    CAPubsTrans();
    CAPubsTrans(const CAPubsTrans&) = delete;
    CAPubsTrans& operator=(const CAPubsTrans&) = delete;
    ~CAPubsTrans() override;

    // The certificates live until `clear`, also those that a later file has displaced.
    Certificates& getInstance() { return certificates_; }
    QString& getErrorMessage() { return errorText_; }
    void clear();

    // `load…` empties the map first.
    bool loadCAPubs(const char* path);
    bool addCAPubs(const char* path);
    bool loadCert(const char* path);
    bool addCert(const char* path);

    bool makeCAPubsFile(const char* path);
    // A file is named `folder` + DN + ".der", so `folder` ends with a separator. A DN that is unfit
    // as a file name is not written, and gives false.
    bool makeAllCertificateFiles(const char* folder);
    // False also for an unknown DN. A failed write throws.
    bool makeOneCertificateFile(const char* folder, const char* dn);

private:
    void insert(std::unique_ptr<QMPKI::X509Certificate> certificate);
    void displaceAll();
    template <class Body>
    bool recordingFailure(Body body, pkitoolkit::Site site = pkitoolkit::Site::current());

    Certificates certificates_;
    std::vector<std::unique_ptr<QMPKI::X509Certificate>> displaced_;
    QString errorText_;
};
