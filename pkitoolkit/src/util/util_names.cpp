// The rules for distinguished names, passwords and policy names.
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <map>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

// Builds X.509 names from comma-separated text, judges new passwords and reads lists of policy
// names. For a name, splitDn sorts the parts by attribute type, and createName then prepends them
// type by type to an RDNSequence, so the order of its calls fixes the order of the encoded name.
// Values that break a rule throw, whereas parts of unknown type are only logged. The password
// check reports the first broken rule as text for the user and throws nothing itself.
constinit const Logger kLog{"Util"};

constexpr int kCommonNameRow = 1;
constexpr int kOrganizationRow = 6;
constexpr int kUnitRow = 7;
constexpr int kMinPasswordLength = 10;

using ValuesByType = std::map<QString, QStringList>;

// A part without "=" has no value, and is skipped like one of an unknown type.
ValuesByType splitDn(const char* dn) {
    // The keys entered here are also the list of known types, since the loop accepts a part only
    // if its type is already in the map.
    ValuesByType values{{"CN", {}}, {"OU", {}}, {"O", {}}, {"C", {}}, {"E", {}}};
    // Commas always split, with no quoting or escaping: "CN=A, B" gives CN the value "A" and
    // leaves " B" to be skipped with a warning.
    for (const QString& part : toQString(dn != nullptr ? dn : "").split(u',', Qt::SkipEmptyParts)) {
        // Only the type is cleaned of blanks and case. The value keeps its own, so " cn = A" is
        // stored under CN as " A".
        const QString type = part.section(u'=', 0, 0).toUpper().remove(u' ').remove(u'\t');
        if (part.contains(u'=') && values.contains(type)) {
            // Takes all that follows the first "=", so "CN=a=b" gives "a=b".
            values[type].append(part.section(u'=', 1));
        } else {
            kLog.warn("미 구현된 기능입니다. type = "_ko + toNarrow(type).c_str());
        }
    }
    return values;
}

OssString narrowString(const QString& value) {
    return OssString(toNarrow(value).view());
}

OssString utf8String(const QString& value) {
    return OssString(platform::asBytes(value.toStdString()));
}

// An unknown kind chooses nothing, which the encoder then refuses.
template <class Choice>
Choice directoryString(const QString& value, int stringKind) {
    Choice choice;
    switch (stringKind) {
        case NameType::kTeletex:
            choice.set_teletexString(narrowString(value));
            break;
        case NameType::kPrintable:
            choice.set_printableString(narrowString(value));
            break;
        case NameType::kUtf8:
            choice.set_utf8String(utf8String(value));
            break;
        case NameType::kUtf8BytesAsPrintable:
            // Puts UTF-8 octets under the PrintableString tag, where kPrintable above uses the
            // narrow code page.
            choice.set_printableString(utf8String(value));
            break;
        default:
            break;
    }
    return choice;
}

template <class Pdu>
void prependAttribute(QMPKI::RDNSequence& rdns, const char* oid, const typename Pdu::Value& value) {
    // Encoded once now, so that a value that breaks its bounds is refused here and not later.
    encodeDer<Pdu>(kLog, value);
    const QMPKI::AttributeTypeAndValue attribute(oid, OssOpen::of<Pdu>(value));
    // Each attribute gets a relative name of its own. Prepending makes the attribute added last
    // the first one in the sequence.
    rdns.prepend(QMPKI::RelativeDistinguishedName{attribute});
}

template <class Pdu>
void prependDirectoryStrings(QMPKI::RDNSequence& rdns, const char* oid, const QStringList& values,
                             int stringKind) {
    // Equal types end up reversed: "OU=a,OU=b" is encoded as b, then a. Text names run from the
    // most specific part to the widest, and the encoded sequence runs the other way.
    for (const QString& value : values) {
        prependAttribute<Pdu>(rdns, oid, directoryString<typename Pdu::Value>(value, stringKind));
    }
}

void requireAtMostOne(const QStringList& values, const std::string& message,
                      Site site = Site::current()) {
    if (values.size() > 1) {
        kLog.fail<QMPKI::InvalidParameterException>({kInvalidArgument, site}, message);
    }
}

bool repeatsACharacter(const QString& password) {
    // Three equal characters in a row, compared with case: "aaa" matches, "aab" and "aAa" do not.
    // With Unicode properties \w also covers Hangul, but "!!!" passes because it is no word
    // character.
    static const QRegularExpression triple(R"((\w)\1\1)",
                                           QRegularExpression::UseUnicodePropertiesOption);
    return password.contains(triple);
}

bool mixesCharacterClasses(const QString& password) {
    static const QRegularExpression letter("[A-Za-z]");
    static const QRegularExpression digit("[0-9]");
    // Only the characters listed count as special. A password whose sole symbol is "+" or ":" is
    // turned down by the caller.
    static const QRegularExpression special(R"([,./<>?`~!@#$%^&*_\-=()])");
    return password.contains(letter) && password.contains(digit) && password.contains(special);
}

}  // namespace

// Prepends E, CN, OU, O and C in that order, so the name always reads C, O, OU, CN, E, however the
// text was arranged. Failures throw, and the return value is 0 in all other cases.
int Util::createName(const char* dn, QMPKI::Name* out, const NameType* types) {
    ValuesByType values = splitDn(dn);
    requireAtMostOne(values["E"], "SubjectDN의 EMail은 하나여야 합니다."_ko);
    requireAtMostOne(values["C"], "CountryName은 하나여야 합니다."_ko);
    const auto kindOf = [&](int row) {
        // When given, types must reach at least row 7, as it is indexed by fixed rows without a
        // length. Without it all three kinds are UTF-8. E and C ignore the table and stay narrow
        // strings.
        return types != nullptr ? types[row].stringKind : NameType::kUtf8;
    };

    QMPKI::RDNSequence rdns;
    for (const QString& address : values["E"]) {
        prependAttribute<QMPKI::Pkcs9email_WITH_SYNTAX_PDU>(rdns, "1.2.840.113549.1.9.1",
                                                            narrowString(address));
    }
    prependDirectoryStrings<QMPKI::CommonName_WITH_SYNTAX_PDU>(rdns, "2.5.4.3", values["CN"],
                                                               kindOf(kCommonNameRow));
    prependDirectoryStrings<QMPKI::OrganizationalUnitName_WITH_SYNTAX_PDU>(
        rdns, "2.5.4.11", values["OU"], kindOf(kUnitRow));
    prependDirectoryStrings<QMPKI::OrganizationName_WITH_SYNTAX_PDU>(rdns, "2.5.4.10", values["O"],
                                                                     kindOf(kOrganizationRow));
    for (const QString& country : values["C"]) {
        prependAttribute<QMPKI::CountryName_WITH_SYNTAX_PDU>(rdns, "2.5.4.6",
                                                             narrowString(country));
    }
    // A null out still runs all the checks and trial encodings above, so the call can serve to
    // validate a dn.
    if (out != nullptr) {
        out->set_rdnSequence(rdns);
    }
    return 0;
}

QString Util::checkPasswordStrength(const QString& password) {
    if (password.isEmpty()) {
        return QStringLiteral("발급받을 인증서 암호를 입력하십시오.");
    }
    // The rules run in a fixed order and the first one broken decides the message, so moving a
    // block changes what the user sees for a password that breaks several.
    for (const QChar forbidden : {u'\'', u'"', u'\\', u'|'}) {
        if (password.contains(forbidden)) {
            return QStringLiteral("암호에 특수문자 %1 는 사용할 수 없습니다.").arg(forbidden);
        }
    }
    if (password.startsWith(u' ') || password.endsWith(u' ')) {
        return QStringLiteral("암호에 시작과 끝에 공백문자는 사용할 수 없습니다.");
    }
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    if (password.size() < kMinPasswordLength) {
        return QStringLiteral("암호는 10자리 이상이어야 합니다.");
    }
    if (repeatsACharacter(password)) {
        return QStringLiteral("동일 문자는 3번 이상 반복하여 사용할 수 없습니다.");
    }
    if (!mixesCharacterClasses(password)) {
        return QStringLiteral(
            "암호에 최소 1개 이상의 영문자, 숫자, 특수문자가 모두 포함되어야 합니다.");
    }
    return QStringLiteral("");
}

void Util::parseCertPoliciesToMap(const QString& text, QMap<QString, QString>* names) {
    if (names == nullptr) {
        return;
    }
    for (const QString& part : text.split(u'|')) {
        // "1 2 3:A:B" becomes the key "1.2.3" with the name "A:B". Without a colon indexOf gives
        // -1, so mid(0) makes the whole part the name. A repeated key replaces the earlier entry,
        // and entries already in the map stay.
        names->insert(part.section(u':', 0, 0).replace(u' ', u'.'),
                      part.mid(part.indexOf(u':') + 1));
    }
}
