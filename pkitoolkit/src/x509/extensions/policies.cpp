#include "pkitoolkit/src/x509/extensions/policies.h"

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kPolicyLog{"PKIPolicyInformation"};
constinit const Logger kQualifierLog{"PKIPolicyQualifierInfo"};

constexpr char kCpsQualifier[] = "1.3.6.1.5.5.7.2.1";
constexpr char kUserNoticeQualifier[] = "1.3.6.1.5.5.7.2.2";

// RFC 5280, 4.2.1.4, asks readers to accept notices beyond the 200 characters of the syntax.
template <class Pdu>
typename Pdu::Value contentOf(const QMPKI::PolicyQualifierInfo& qualifier) {
    return withFailure<QMPKI::ASN1EncodingException>(kQualifierLog, kEncodingFailed, "%s", [&] {
        return decodeDer<Pdu>(kQualifierLog, qualifier.get_qualifier().bytes(), Coding::Lenient);
    });
}

std::string localText(const QMPKI::DisplayText& value) {
    ByteArray text;
    if (const OssString* ia5 = value.get_ia5String()) {
        text.assign(ia5->bytes());
    } else if (const OssString* visible = value.get_visibleString()) {
        text.assign(visible->bytes());
    } else if (const OssBMPString* bmp = value.get_bmpString()) {
        Util::bmpStringToByteArray(bmp->get_buffer(), static_cast<int>(bmp->length()), &text);
    } else {
        Util::fromUtf8String(value.get_utf8String(), &text);
    }
    return std::string(text.text());
}

// An unknown type chooses nothing, which the encoder then refuses.
QMPKI::DisplayText displayText(const ByteArray& text, DISPLAYTEXT_en type) {
    QMPKI::DisplayText value;
    if (type == DISPLAYTEXT_IA5STRING_CHOSEN) {
        value.set_ia5String(text.view());
    } else if (type == DISPLAYTEXT_VISIBLESTRING_CHOSEN) {
        value.set_visibleString(text.view());
    } else if (type == DISPLAYTEXT_BMPSTRING_CHOSEN) {
        const QString wide = toQString(text.text());
        value.set_bmpString({static_cast<size_t>(wide.size()), wide.utf16()});
    } else if (type == DISPLAYTEXT_UTF8STRING_CHOSEN) {
        value.set_utf8String(platform::asBytes(platform::toUtf8(text.text())));
    }
    return value;
}

std::string lineIfGiven(const char* label, const char* text) {
    return text != nullptr && *text != '\0' ? std::string(label) + text : std::string();
}

std::string describe(PKIPolicyQualifierInfo& qualifier) {
    if (const char* uri = qualifier.getCPSUri()) {
        return std::string("\n\t\tCPSURI=") + uri;
    }
    if (ByteArray(qualifier.getPolicyQualifierId()) != kUserNoticeQualifier) {
        return {};
    }
    return "\n\t\tUserNotice=" +
           lineIfGiven("\n\t\t\torgaization=", qualifier.getUserNoticeRef_organization()) +
           lineIfGiven("\n\t\t\texplicitText=", qualifier.getexplicitText());
}

}  // namespace

PKIPolicyQualifierInfo::PKIPolicyQualifierInfo() : LogUtil(kQualifierLog) {}

PKIPolicyQualifierInfo::PKIPolicyQualifierInfo(const QMPKI::PolicyQualifierInfo* qualifier)
    : PKIPolicyQualifierInfo() {
    if (qualifier == nullptr) {
        return;
    }
    qualifiers_.push_back(*qualifier);
    if (qualifier->get_policyQualifierId() == kCpsQualifier) {
        cpsUri_ = contentOf<QMPKI::CPSuri_PDU>(*qualifier).text();
    } else if (qualifier->get_policyQualifierId() == kUserNoticeQualifier) {
        const QMPKI::UserNotice notice = contentOf<QMPKI::UserNotice_PDU>(*qualifier);
        if (const QMPKI::DisplayText* text = notice.get_explicitText()) {
            explicitText_ = localText(*text);
        } else if (const QMPKI::NoticeReference* reference = notice.get_noticeRef()) {
            organization_ = localText(reference->get_organization());
        }
    }
}

const char* PKIPolicyQualifierInfo::getPolicyQualifierId() {
    if (qualifiers_.empty()) {
        kQualifierLog.debug("PKIPolicyQualifierInfo 데이터가 없습니다.  : return NULL"_ko);
        return nullptr;
    }
    return hold(idText_, qualifiers_.front().get_policyQualifierId().getDotValNotation());
}

void PKIPolicyQualifierInfo::setCPSUri(const ByteArray& uri) {
    const ByteArray der = encodeDer<QMPKI::CPSuri_PDU>(kQualifierLog, uri.view());
    qualifiers_.prepend({kCpsQualifier, der.view()});
}

void PKIPolicyQualifierInfo::setexplicitText(const ByteArray& text, DISPLAYTEXT_en type) {
    QMPKI::UserNotice notice;
    notice.set_explicitText(displayText(text, type));
    addUserNotice(notice);
}

void PKIPolicyQualifierInfo::setexplicitText(const char* text, DISPLAYTEXT_en type) {
    setexplicitText(ByteArray(text), type);
}

void PKIPolicyQualifierInfo::setNoticeReference(const ByteArray& organization, DISPLAYTEXT_en type,
                                                const int* numbers, int count) {
    QMPKI::NoticeReference reference;
    if (type == DISPLAYTEXT_BMPSTRING_CHOSEN) {
        kQualifierLog.warn("DISPLAYTEXT_BMPSTRING_CHOSEN은 미 구현된 기능입니다."_ko);
    } else if (!organization.isEmpty()) {
        reference.set_organization(displayText(organization, type));
    }
    for (int index = 0; numbers != nullptr && index < count; ++index) {
        reference.get_noticeNumbers().prepend(numbers[index]);
    }
    QMPKI::UserNotice notice;
    notice.set_noticeRef(reference);
    addUserNotice(notice);
}

void PKIPolicyQualifierInfo::addUserNotice(const QMPKI::UserNotice& notice) {
    const ByteArray der = encodeDer<QMPKI::UserNotice_PDU>(kQualifierLog, notice);
    qualifiers_.prepend({kUserNoticeQualifier, der.view()});
}

PKIPolicyInformation::PKIPolicyInformation() : LogUtil(kPolicyLog) {}

PKIPolicyInformation::PKIPolicyInformation(const QMPKI::PolicyInformation* value)
    : PKIPolicyInformation() {
    if (value != nullptr) {
        value_ = *value;
    }
    if (const QMPKI::PolicyQualifierInfos* qualifiers = value_.get_policyQualifiers()) {
        for (const QMPKI::PolicyQualifierInfo& qualifier : *qualifiers) {
            qualifiers_.emplace_back(&qualifier);
        }
    }
}

void PKIPolicyInformation::addPolicyInformation(const char* oid,
                                                PKIPolicyQualifierInfo* qualifiers) {
    value_.set_policyIdentifier(oid);
    if (qualifiers != nullptr) {
        for (const QMPKI::PolicyQualifierInfo& qualifier : *qualifiers->getPolicyQualifierInfos()) {
            value_.ensure_policyQualifiers().push_back(qualifier);
        }
    }
}

const char* PKIPolicyInformation::getPolicyIdentifier() {
    return hold(text_, value_.get_policyIdentifier().getDotValNotation());
}

PKIPolicyQualifierInfo* PKIPolicyInformation::getPolicyQualifierInfo(int index) {
    PKIPolicyQualifierInfo* qualifier = elementAt(qualifiers_, index);
    if (qualifier == nullptr) {
        kPolicyLog.debug("idx가 범위를 벗어납니다 : return NULL"_ko);
    }
    return qualifier;
}

void PKIPolicyInformation::clear() {
    value_ = {};
    qualifiers_.clear();
}

const char* PKIPolicyInformation::toString() {
    std::string text = "PolicyInformation\n\tPolicyIdentifier=" +
                       value_.get_policyIdentifier().getDotValNotation() + "\n\tPolicyQualifiers";
    for (PKIPolicyQualifierInfo& qualifier : qualifiers_) {
        text += describe(qualifier);
    }
    return hold(text_, text);
}

CertificatePolicy::CertificatePolicy(bool critical)
    : BasicExtension("CertificatePolicy", critical) {}

CertificatePolicy::CertificatePolicy(const QMPKI::CertificatePolicies* list, bool critical)
    : CertificatePolicy(critical) {
    set(list);
}

void CertificatePolicy::set(const QMPKI::CertificatePolicies* list) {
    if (list == nullptr) {
        return;
    }
    list_ = *list;
    policies_.clear();
    for (const QMPKI::PolicyInformation& policy : list_) {
        policies_.emplace_back(&policy);
    }
}

void CertificatePolicy::addCertficatePolicy(PKIPolicyInformation& policy) {
    list_.push_back(*policy.getPolicyInformation());
}

PKIPolicyInformation* CertificatePolicy::getCertficatePolicy(int index) {
    return elementAt(policies_, index);
}

void CertificatePolicy::clear() {
    list_.clear();
    policies_.clear();
}

const char* CertificatePolicy::toString() {
    std::string text;
    for (PKIPolicyInformation& policy : policies_) {
        text += policy.toString();
    }
    return hold(text_, text);
}

QMPKI::Extension* CertificatePolicy::toExtension() {
    return fillRecord<QMPKI::CertificatePolicies_PDU>(extension_id::kCertificatePolicies, list_);
}
