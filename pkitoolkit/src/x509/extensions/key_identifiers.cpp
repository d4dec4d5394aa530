/*
 * Reads and builds the two extensions that identify the issuer's key and the certificate's own
 * key. The authority's value has three optional fields, and its getters test for presence before
 * reading one. Issuer, serial number and summary are held in separate texts, so `toString` can
 * call the other getters without spoiling its own result. Reading an issuer also records the type
 * of that name, which `toString` needs.
 */
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"

#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "pkitoolkit/src/x509/names.h"
#include "platform/code_page.h"
#include "platform/format.h"

using namespace pkitoolkit;

AuthorityKeyId::AuthorityKeyId(bool critical) : BasicExtension("AuthorityKeyId", critical) {}

AuthorityKeyId::AuthorityKeyId(const QMPKI::AuthorityKeyIdentifier* value, bool critical)
    : AuthorityKeyId(critical) {
    set(value);
}

void AuthorityKeyId::set(const QMPKI::AuthorityKeyIdentifier* value) {
    if (value != nullptr) {
        value_ = *value;
    }
}

void AuthorityKeyId::getKeyIdentifier(ByteArray* out) const {
    // An absent identifier leaves `out` untouched, so a caller that reuses an array should empty
    // it first.
    if (out != nullptr && value_.keyIdentifier_is_present()) {
        out->assign(value_.get_keyIdentifier()->bytes());
    }
}

// There are two kinds of failure: an empty text when the field is absent, and null when the index
// is outside the names. Callers must be ready for both.
const char* AuthorityKeyId::getAuthorityCertIssuer(int index) {
    if (!value_.authorityCertIssuer_is_present()) {
        logger().debug("authority Cert 발급자가 NULL입니다. : return NULL"_ko);
        return "";
    }
    const QMPKI::GeneralName* name = elementAt(*value_.get_authorityCertIssuer(), index);
    if (name == nullptr) {
        return nullptr;
    }
    ByteArray text;
    // One call does both jobs: it writes the name's value to `text` and returns its type, whose
    // label is kept for `toString`.
    issuerType_ = PKIGeneralName::getTypeName(PKIGeneralName::getGeneralName(name, &text));
    return hold(issuerText_, text.c_str());
}

void AuthorityKeyId::setAuthorityCertIssuer(const QMPKI::GeneralNames* names) {
    if (names != nullptr) {
        value_.set_authorityCertIssuer(*names);
    }
}

const char* AuthorityKeyId::getAuthorityCertSerialNumber() {
    if (!value_.authorityCertSerialNumber_is_present()) {
        return nullptr;
    }
    ByteArray text;
    Util::HugeIntToHexString(value_.get_authorityCertSerialNumber(), &text);
    return hold(serialText_, text.text());
}

// Null keeps the serial number set before. The standard wants issuer and serial number both
// present or both absent, so a caller sets the two together.
void AuthorityKeyId::setAuthorityCertSerialNumber(const char* hex) {
    if (hex == nullptr) {
        logger().debug(" 입력한 Serial Number가 NULL입니다. : return"_ko);
        return;
    }
    OssHugeInt serial;
    Util::HexStringToHugeInt(hex, &serial);
    value_.set_authorityCertSerialNumber(serial);
}

void AuthorityKeyId::clear() {
    setCritical(false);
    value_ = {};
}

const char* AuthorityKeyId::toString() {
    ByteArray id;
    getKeyIdentifier(&id);
    // As arrays, since any of the texts may be null.
    const ByteArray issuer = getAuthorityCertIssuer(0);
    // Must follow the issuer call above, which sets `issuerType_`. `clear` does not reset that
    // member, so the presence test keeps the type of an earlier value out of the text.
    const ByteArray type = value_.authorityCertIssuer_is_present() ? issuerType_ : nullptr;
    const ByteArray serial = getAuthorityCertSerialNumber();
    return hold(text_, platform::printfFormat("\n\tKeyID=%s\n\tCertificateIssuer=\n\t\ttype=%s"
                                              "\n\t\tValue=%s\n\tCertificateSerial=%s",
                                              platform::toHex(id, platform::LetterCase::Upper),
                                              type.text(), issuer.text(), serial.text()));
}

// Every field is optional, so a value with none set is encoded as an empty sequence.
QMPKI::Extension* AuthorityKeyId::toExtension() {
    return fillRecord<QMPKI::AuthorityKeyIdentifier_PDU>(extension_id::kAuthorityKeyIdentifier,
                                                         value_);
}

SubjectKeyIdentifier::SubjectKeyIdentifier(bool critical)
    : BasicExtension("SubjectKeyIdentifier", critical) {}

// Always overwrites a non-null `out`, with nothing if no identifier is set, unlike
// `getKeyIdentifier`.
void SubjectKeyIdentifier::getSubjectKeyIdentifier(ByteArray* out) const {
    if (out != nullptr) {
        out->assign(value_.bytes());
    }
}

void SubjectKeyIdentifier::clear() {
    setCritical(false);
    value_.clear();
}

QMPKI::Extension* SubjectKeyIdentifier::toExtension() {
    // The identifier gets its own octet string header inside the extension value: 20 bytes become
    // 22, starting with 04 14.
    return fillRecord<QMPKI::PKIX1Implicit88_SubjectKeyIdentifier_PDU>(
        extension_id::kSubjectKeyIdentifier, value_);
}
