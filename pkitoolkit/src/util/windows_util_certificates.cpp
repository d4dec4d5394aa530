// The questions about a certificate's path and policy, and the copies of the national roots.
#include <vector>

#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/util/windows_util.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "pkitoolkit/src/x509/extensions/policies.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"Util"};

constexpr const char* kNationalRoots[] = {
    "cn=KISA RootCA 1,ou=Korea Certification Authority Central,o=KISA,c=KR",
    "cn=KISA RootCA 4,ou=Korea Certification Authority Central,o=KISA,c=KR",
};

ByteArray encodingOf(const X509Certificate& certificate) {
    ByteArray der;
    certificate.getEncoded(&der);
    return der;
}

QList<ByteArray> pathFrom(const X509Certificate* current) {
    QList<ByteArray> path;
    while (const X509Certificate* issuer = CAList::getIssuerCert(current)) {
        const ByteArray der = encodingOf(*current);
        // CAs that certify each other lead to no root.
        if (path.contains(der)) {
            break;
        }
        path.append(der);
        if (std::string_view(current->getSubjectDN()) == issuer->getSubjectDN()) {
            return path;
        }
        current = issuer;
    }
    return {};
}

X509Certificate decoded(const ByteArray& der) {
    try {
        X509Certificate certificate;
        withPlainFailure(kLog, [&] { certificate.decode(der); });
        return certificate;
    } catch (const QMPKI::PKIException&) {
        throw;
    } catch (const std::exception&) {
        kLog.fail<QMPKI::PKIException>(kCertificateUnreadable, "인증서 분석에 실패하였습니다."_ko);
    }
}

QString lastPolicyOf(const X509Certificate& certificate) {
    CertificatePolicy* policies = certificate.getCertificatePolicies();
    if (policies == nullptr) {
        kLog.fail<QMPKI::PKIException>(kPoliciesMissing, "인증서 정책 꺼내기에 실패하였습니다."_ko);
    }
    auto* last = policies->getCertficatePolicy(policies->getCertficatePolicyCount() - 1);
    if (last == nullptr) {
        kLog.fail<QMPKI::PKIException>(kPoliciesMissing, "인증서에 정책이 없습니다."_ko);
    }
    return toQString(last->getPolicyIdentifier());
}

// Empty unless the CA list has them all.
std::vector<X509Certificate> nationalRoots() {
    const ToolkitLock lock(kLog);
    std::vector<X509Certificate> roots;
    for (const char* dn : kNationalRoots) {
        const X509Certificate* root = CAList::getIssuerCert(dn);
        if (root == nullptr) {
            return {};
        }
        roots.push_back(*root);
    }
    return roots;
}

std::string rootFileName(const X509Certificate& root) {
    ByteArray keyId;
    if (const SubjectKeyIdentifier* extension = root.getSubjectKeyID()) {
        extension->getSubjectKeyIdentifier(&keyId);
    }
    const ByteArray hexSerial = root.getSerialNumber();
    ByteArray serial;
    Util::HexStringToDecimalString(&hexSerial, &serial);
    return platform::toHex(keyId, platform::LetterCase::Upper) + "_" + serial.c_str() + ".der";
}

}  // namespace

QList<ByteArray> WindowsUtil::makeCertPath(const X509Certificate* certificate) {
    const ToolkitLock lock(kLog);
    return withPlainFailure(kLog, [&] { return pathFrom(certificate); });
}

ByteArray WindowsUtil::makeRootCAHashvalue(const char* dn) {
    const ToolkitLock lock(kLog);
    ByteArray digest;
    if (const X509Certificate* root = CAList::getRootCACertificate(dn)) {
        withPlainFailure(kLog, [&] { SHA1().digest(encodingOf(*root), &digest); });
    }
    return digest;
}

ByteArray WindowsUtil::makeRootCAHashvalue(const X509Certificate* certificate) {
    return withPlainFailure(kLog, [&] {
        return makeRootCAHashvalue(certificate != nullptr ? certificate->getIssuerName() : nullptr);
    });
}

int WindowsUtil::checkCertPolicy(const ByteArray& der, const QMap<QString, QString>* names,
                                 bool* found, QString* name) {
    if (found == nullptr || name == nullptr) {
        kLog.fail<QMPKI::PKIException>(kNullArgument, "입력된 매개변수가 없습니다."_ko);
    }
    *found = false;
    const QString policy = lastPolicyOf(decoded(der));
    const QString known = names == nullptr || names->isEmpty() ? policy : names->value(policy);
    if (!known.isEmpty()) {
        *found = true;
        *name = known;
    }
    return 0;
}

void WindowsUtil::installKisaCerts() {
    std::vector<X509Certificate> roots = nationalRoots();
    if (roots.empty()) {
        kLog.write(LogLevel::Error,
                   "::saveKisaCerts : 최상위 인증기관 인증서를 설정하는데 실패하였습니다."_ko);
    }
    withPlainFailure(kLog, [&] {
        for (X509Certificate& root : roots) {
            const std::string file = toPathText(getNPKIDirPath()) + "KISA\\" + rootFileName(root);
            if (!FileUtil::isExist(file.c_str())) {
                root.encodeFile(file.c_str(), true);
            }
        }
    });
}
