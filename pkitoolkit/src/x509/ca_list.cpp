#include "pkitoolkit/src/x509/ca_list.h"

#include <map>
#include <string>

#include "pkitoolkit/src/asn1/modules/cmp.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"CAList"};
constinit const Logger kEntryLog{"CAInfo"};

using Entries = std::map<std::string, CAInfo>;

struct Lists {
    Entries roots;
    Entries subordinates;
};

// Never destroyed, since the toolkit is stopped while the library's statics are being destroyed.
Lists& lists() {
    static auto* const instance = new Lists;
    return *instance;
}

const CAInfo* find(const Entries& entries, const char* dn) {
    const auto found = dn != nullptr ? entries.find(dn) : entries.end();
    return found != entries.end() ? &found->second : nullptr;
}

X509Certificate* certificateOf(const CAInfo* entry) {
    return entry != nullptr ? entry->certificate() : nullptr;
}

void insert(platform::ByteView der) {
    auto certificate = std::make_unique<X509Certificate>();
    certificate->decode(ByteArray(der));
    Entries& entries = certificate->isSelfSignedCA() ? lists().roots : lists().subordinates;
    const std::string dn = certificate->getSubjectDN();
    entries.insert_or_assign(dn, CAInfo(std::move(certificate)));
}

template <class Pdu>
void load_internal(const ByteArray& der) {
    CAList::_Finalize();
    try {
        // This only checks the list: each certificate is decoded from its own bytes, to keep them.
        decodeDer<Pdu>(kLog, der);
        for (const platform::ByteView certificate : elementsOf(der)) {
            insert(certificate);
        }
    } catch (const std::exception& failure) {
        kLog.fail<QMPKI::KCertificateParsingException>(
            kBundleMalformed, "CAList::load CAPubs분석에 실패하였습니다. %s\n"_ko, failure.what());
    }
}

}  // namespace

CAInfo::CAInfo(std::unique_ptr<X509Certificate> certificate)
    : LogUtil(kEntryLog),
      issuerDn_(certificate->getIssuerName()),
      subjectDn_(certificate->getSubjectDN()),
      certificate_(std::move(certificate)) {}

void CAList::load(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    load(der);
}

void CAList::load(const ByteArray& der) {
    load_internal<QMPKI::CAPubs_PDU>(der);
}

void CAList::loadFromMemory(const char* base64) {
    ByteArray der;
    ByteArray::Base64Decode(base64, &der);
    load(der);
}

void CAList::loadCMPCertificates(const ByteArray& der) {
    load_internal<QMPKI::CMPCertificates_PDU>(der);
}

void CAList::_Finalize() {
    lists() = {};
}

X509Certificate* CAList::getIssuerCert(const char* dn) {
    const CAInfo* entry = find(lists().subordinates, dn);
    // Marks the end of each look-up, in the words by which readers of the log know that line.
    kLog.debug("goto clean");
    return certificateOf(entry != nullptr ? entry : find(lists().roots, dn));
}

X509Certificate* CAList::getIssuerCert(const X509Certificate* certificate) {
    return certificate != nullptr ? getIssuerCert(certificate->getIssuerName()) : nullptr;
}

X509Certificate* CAList::getRootCACertificate(const char* dn) {
    const CAInfo* below = find(lists().subordinates, dn);
    return certificateOf(find(lists().roots, below != nullptr ? below->issuerDn().c_str() : dn));
}

X509Certificate* CAList::getRootCACertificate(int index) {
    if (index < 0 || index >= getRootCACount()) {
        return nullptr;
    }
    return std::next(lists().roots.begin(), index)->second.certificate();
}

int CAList::getRootCACount() {
    return static_cast<int>(lists().roots.size());
}

bool CAList::isEmpty() {
    return lists().roots.empty() && lists().subordinates.empty();
}

bool CAList::contains(const X509Certificate& certificate) {
    const auto isIn = [&](const Entries& entries) {
        const X509Certificate* listed = certificateOf(find(entries, certificate.getSubjectDN()));
        return listed != nullptr &&
               *listed->getRawCertificate() == *certificate.getRawCertificate();
    };
    return isIn(lists().roots) || isIn(lists().subordinates);
}
