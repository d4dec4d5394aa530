#include "pkitoolkit/src/x509/ca_bundles.h"

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/built_in_bundles.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"CAPubsTrans"};

std::string base64Of(std::string_view hex) {
    return platform::toBase64(platform::fromHex(hex).value_or(platform::Bytes()));
}

ByteArray contentOf(const char* path) {
    ByteArray content;
    FileUtil::load(path, &content);
    return content;
}

std::unique_ptr<X509Certificate> decoded(platform::ByteView der) {
    auto certificate = std::make_unique<X509Certificate>();
    certificate->decode(ByteArray(der));
    return certificate;
}

// Each certificate keeps the bytes that its signature covers: the list's elements are written as
// they were received, and the codec writes the list around them.
ByteArray bundleOf(const ByteArray& certificates) {
    const QMPKI::CAPubs empty;
    const Surrounding around =
        encodeDerAround<QMPKI::CAPubs_PDU>(kLog, empty, &empty, certificates.length());
    return around.head + certificates + around.tail;
}

// False for a subject that names no file.
bool writeCertificateFile(const char* folder, X509Certificate& certificate) {
    const char* dn = certificate.getSubjectDN();
    if (!isFitAsFileName(dn)) {
        return false;
    }
    certificate.encodeFile((ByteArray(folder) + dn + ".der").c_str(), true);
    return true;
}

}  // namespace

const char* CAPubsArchive::getRealCapubs() {
    static const std::string text = base64Of(kProductionBundleHex);
    return text.c_str();
}

const char* CAPubsArchive::getRealAndTestCapubs() {
    static const std::string text = base64Of(kProductionAndTestBundleHex);
    return text.c_str();
}

CAPubsTrans::CAPubsTrans() : LogUtil(kLog) {}

CAPubsTrans::~CAPubsTrans() {
    qDeleteAll(certificates_);
}

void CAPubsTrans::clear() {
    displaceAll();
    displaced_.clear();
}

template <class Body>
bool CAPubsTrans::recordingFailure(Body body, Site site) {
    try {
        return body();
    } catch (const std::exception& failure) {
        errorText_ = toQString(failure.what());
        kLog.error(std::string("PKIException occured ") + failure.what(), site);
        return false;
    }
}

bool CAPubsTrans::loadCAPubs(const char* path) {
    displaceAll();
    return addCAPubs(path);
}

bool CAPubsTrans::addCAPubs(const char* path) {
    return recordingFailure([&] {
        const ByteArray bundle = contentOf(path);
        // This only checks the list: each certificate is decoded from its own bytes, to keep them.
        decodeDer<QMPKI::CAPubs_PDU>(kLog, bundle);
        for (const platform::ByteView der : elementsOf(bundle)) {
            insert(decoded(der));
        }
        return true;
    });
}

bool CAPubsTrans::loadCert(const char* path) {
    displaceAll();
    return addCert(path);
}

bool CAPubsTrans::addCert(const char* path) {
    return recordingFailure([&] {
        insert(decoded(contentOf(path)));
        return true;
    });
}

bool CAPubsTrans::makeCAPubsFile(const char* path) {
    if (certificates_.isEmpty()) {
        errorText_ = QStringLiteral("map 안에 데이타가 없습니다.");
        kLog.debug(": map 안에 데이타가 없습니다. : return false"_ko);
        return false;
    }
    return recordingFailure([&] {
        ByteArray contents;
        for (const X509Certificate* certificate : std::as_const(certificates_)) {
            ByteArray der;
            certificate->getEncoded(&der);
            contents += der;
        }
        return FileUtil::save(path, bundleOf(contents), true) != 0;
    });
}

bool CAPubsTrans::makeAllCertificateFiles(const char* folder) {
    if (certificates_.isEmpty()) {
        kLog.debug("CAPubs에 데이터가 없습니다. : return false"_ko);
        return false;
    }
    return recordingFailure([&] {
        bool allWritten = true;
        for (X509Certificate* certificate : std::as_const(certificates_)) {
            allWritten = writeCertificateFile(folder, *certificate) && allWritten;
        }
        return allWritten;
    });
}

bool CAPubsTrans::makeOneCertificateFile(const char* folder, const char* dn) {
    if (certificates_.isEmpty()) {
        kLog.debug("CAPubs에 데이터가 없습니다. : return false"_ko);
        return false;
    }
    X509Certificate* certificate = dn != nullptr ? certificates_.value(toQString(dn)) : nullptr;
    return certificate != nullptr &&
           withPlainFailure(kLog, [&] { return writeCertificateFile(folder, *certificate); });
}

void CAPubsTrans::insert(std::unique_ptr<X509Certificate> certificate) {
    X509Certificate*& place = certificates_[toQString(certificate->getSubjectDN())];
    if (place != nullptr) {
        displaced_.emplace_back(place);
    }
    place = certificate.release();
}

void CAPubsTrans::displaceAll() {
    for (X509Certificate* certificate : std::exchange(certificates_, {})) {
        displaced_.emplace_back(certificate);
    }
}
