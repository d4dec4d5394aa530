#include "pkitoolkit/src/x509/names.h"

#include <algorithm>
#include <span>
#include <vector>

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kNameLog{"PKIName"};
constinit const Logger kStringLog{"DirectoryString"};
constinit const Logger kGeneralNameLog{"PKIGeneralName"};

constexpr size_t kMaxDnLength = 1023;

constexpr const char* kRdnTypeNames[] = {
    "NAME_UNSELECTED",
    "COMMON_NAME_CHOSEN",
    "SUR_NAME_CHOSEN",
    "COUNTRY_NAME_CHOSEN",
    "LOCALITY_NAME_CHOSEN",
    "STATE_OR_PROVINCE_NAME_CHOSEN",
    "ORGANIZATION_NAME_CHOSEN",
    "ORGANIZATIONAL_UNIT_NAME_CHOSEN",
    "TITLE_CHOSEN",
    "NAME_CHOSEN",
    "GIVEN_NAME_CHOSEN",
    "INITIALS_CHOSEN",
    "GENERATION_QUALIFIER_CHOSEN",
    "DN_QUALIFIER_CHOSEN",
};

constexpr const char* kGeneralNameTypeNames[] = {
    "GENERALNAME_UNSELECTED",
    "OTHER_NAME",
    "RFC822_NAME",
    "DNS_NAME",
    "X400_ADDRESS",
    "DIRECTORY_NAME",
    "EDI_PARTYNAME",
    "UNIFORM_RESOURCE_IDENTIFIER",
    "IP_ADDRESS",
    "REGISTERED_ID",
};

const char* nameAt(std::span<const char* const> names, int index) {
    return index >= 0 && index < std::ssize(names) ? names[static_cast<size_t>(index)] : "";
}

std::string localText(const QString& text) {
    std::string local(toNarrow(text).text());
    std::ranges::replace(local, '\0', '?');
    return local;
}

std::string localText(const OssString& cp949) {
    return localText(toQString(cp949.text()));
}

std::pair<DirectoryString_en, std::string> read(const QMPKI::DirectoryString& value) {
    if (const OssString* text = value.get_teletexString()) {
        return {TELETEXSTRING_CHOSEN, localText(*text)};
    }
    if (const OssString* text = value.get_printableString()) {
        return {PRINTABLESTRING_CHOSEN, localText(*text)};
    }
    if (const OssString* text = value.get_utf8String()) {
        return {UTF8STRING_CHOSEN, localText(QString::fromStdString(std::string(text->text())))};
    }
    if (const OssBMPString* text = value.get_bmpString()) {
        const std::u16string units(text->characters().begin(), text->characters().end());
        return {BMPSTRING_CHOSEN, localText(QString::fromStdU16String(units))};
    }
    if (const OssUniversalString* text = value.get_universalString()) {
        const std::u32string units(text->characters().begin(), text->characters().end());
        return {UNIVERSALSTRING_CHOSEN, localText(QString::fromStdU32String(units))};
    }
    return {DIRECTORYSTRING_UNSELECTED, {}};
}

template <class Pdu>
typename Pdu::Value valueOf(const QMPKI::AttributeTypeAndValue& attribute) {
    const auto* decoded = attribute.get_value().decoded<Pdu>();
    return decoded != nullptr ? *decoded
                              : decodeDer<Pdu>(kNameLog, attribute.get_value().encoded());
}

// The parts of one kind, which the text gives from the last to the first. Each is added at the end
// and the list turned round once: putting each in front would take time that grows with the square
// of the name's length.
class ReversedParts {
public:
    template <class Pdu>
    void add(const char* key, const QMPKI::AttributeTypeAndValue& entry) {
        parts_.push_back(key + read(valueOf<Pdu>(entry)).second + ",");
    }

    std::string text() const {
        std::string text;
        for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
            text += *part;
        }
        return text;
    }

private:
    std::vector<std::string> parts_;
};

// Never in the middle of a character.
std::string cutTo(std::string text, size_t limit) {
    size_t end = 0;
    while (text.size() > limit) {
        const size_t next = end + platform::ansiCharacterSize(std::string_view(text).substr(end));
        if (next > limit) {
            text.resize(end);
        }
        end = next;
    }
    return text;
}

std::string dnText(const QMPKI::RDNSequence* rdns, size_t limit = kMaxDnLength) {
    if (rdns == nullptr) {
        return {};
    }
    ReversedParts commonNames;
    ReversedParts units;
    ReversedParts organizations;
    std::string countries;
    for (const auto& rdn : *rdns) {
        for (const QMPKI::AttributeTypeAndValue& entry : rdn) {
            const OssEncOID& type = entry.get_type();
            if (type == QMPKI::oid::id_at_commonName) {
                commonNames.add<QMPKI::CommonName_WITH_SYNTAX_PDU>("cn=", entry);
            } else if (type == QMPKI::oid::id_at_organizationalUnitName) {
                units.add<QMPKI::OrganizationalUnitName_WITH_SYNTAX_PDU>("ou=", entry);
            } else if (type == QMPKI::oid::id_at_organizationName) {
                organizations.add<QMPKI::OrganizationName_WITH_SYNTAX_PDU>("o=", entry);
            } else if (type == QMPKI::oid::id_at_countryName) {
                countries += "c=" + localText(valueOf<QMPKI::CountryName_WITH_SYNTAX_PDU>(entry));
            }
        }
    }
    return cutTo(commonNames.text() + units.text() + organizations.text() + countries, limit);
}

const OssString* stringOf(const QMPKI::GeneralName& name) {
    for (const OssString* text : {name.get_rfc822Name(), name.get_dNSName(),
                                  name.get_uniformResourceIdentifier(), name.get_iPAddress()}) {
        if (text != nullptr) {
            return text;
        }
    }
    return nullptr;
}

}  // namespace

PKIName::PKIName() : LogUtil(kNameLog) {}

int PKIName::parseName(const QMPKI::Name* name, char* buffer, int size) {
    return parseRDNSequence(name != nullptr ? name->get_rdnSequence() : nullptr, buffer, size);
}

int PKIName::parseName(const QMPKI::Name* name, ByteArray* out) {
    const std::string text = name != nullptr ? textOf(*name) : std::string();
    if (name != nullptr && out != nullptr) {
        out->assign(text);
    }
    return static_cast<int>(text.size());
}

int PKIName::parseRDNSequence(const QMPKI::RDNSequence* rdns, char* buffer, int size) {
    if (rdns == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    const std::string text = dnText(rdns, static_cast<size_t>(size) - 1);
    std::copy_n(text.c_str(), text.size() + 1, buffer);
    return static_cast<int>(text.size());
}

int PKIName::parseRDNSequence(const QMPKI::RDNSequence* rdns, QString* out) {
    const std::string text = dnText(rdns);
    if (out != nullptr) {
        *out = toQString(text);
    }
    return static_cast<int>(text.size());
}

std::string PKIName::textOf(const QMPKI::Name& name) {
    return dnText(name.get_rdnSequence());
}

const char* PKIName::getTypeName(RdnSequence_en type) {
    return nameAt(kRdnTypeNames, type);
}

RdnSequence_en PKIName::getType() const {
    kNameLog.debug("PKIName 데이터가 없습니다. : return NAME_UNSELECTED"_ko);
    return NAME_UNSELECTED;
}

RdnSequence_en PKIName::getValue(ByteArray* /*out*/) const {
    kNameLog.notImplemented();
    return NAME_UNSELECTED;
}

const char* PKIName::toString() const {
    getValue(nullptr);
    return "\n";
}

DirectoryString::DirectoryString() : LogUtil(kStringLog) {}

DirectoryString_en DirectoryString::parseDirectoryString(const QMPKI::DirectoryString* value,
                                                         ByteArray* out) {
    if (value == nullptr || out == nullptr) {
        kStringLog.debug(
            "데이터를 반환받을 ByteArray 또는 directory_str이 NULL입니다. "
            ": return DIRECTORYSTRING_UNSELECTED"_ko);
        return DIRECTORYSTRING_UNSELECTED;
    }
    const auto [type, text] = read(*value);
    out->assign(text);
    return type;
}

void DirectoryString::setValue(DirectoryString_en type, const ByteArray& text) {
    if (type == DIRECTORYSTRING_UNSELECTED) {
        kStringLog.debug("DIRECTORYSTRING_UNSELECTED : return");
        return;
    }
    value_.emplace();
    const std::string utf8 = platform::toUtf8(text.text());
    text_ = type == UTF8STRING_CHOSEN ? utf8 : platform::fromUtf8(utf8);
    if (type == TELETEXSTRING_CHOSEN) {
        value_->set_teletexString(text.view());
    } else if (type == PRINTABLESTRING_CHOSEN) {
        value_->set_printableString(text.view());
    } else if (type == UTF8STRING_CHOSEN) {
        value_->set_utf8String(std::string_view(utf8));
    } else if (type == UNIVERSALSTRING_CHOSEN) {
        kStringLog.warn("ds_type == UNIVERSALSTRING_CHOSEN : 지원하지 않습니다."_ko);
    } else if (type == BMPSTRING_CHOSEN) {
        kStringLog.warn("ds_type == BMPSTRING_CHOSEN : 지원하지 않습니다."_ko);
    }
}

PKIGeneralName::PKIGeneralName() : LogUtil(kGeneralNameLog) {}

PKIGeneralName::PKIGeneralName(const QMPKI::GeneralName* value) : PKIGeneralName() {
    if (value != nullptr) {
        value_ = *value;
    }
}

GeneralName_en PKIGeneralName::getGeneralName(const QMPKI::GeneralName* value, ByteArray* out) {
    if (value == nullptr) {
        return GENERALNAME_UNSELECTED;
    }
    if (const OssString* text = stringOf(*value); text != nullptr && out != nullptr) {
        out->assign(text->bytes());
    }
    PKIName::parseName(value->get_directoryName(), out);
    return static_cast<GeneralName_en>(value->get_selection());
}

GeneralName_en PKIGeneralName::getGeneralName(ByteArray* out) const {
    return getGeneralName(getGeneralNameData(), out);
}

GeneralName_en PKIGeneralName::getType() const {
    if (!value_) {
        kGeneralNameLog.debug(
            "PKIGeneralName 데이터가 없습니다. : return GENERALNAME_UNSELECTED"_ko);
        return GENERALNAME_UNSELECTED;
    }
    return static_cast<GeneralName_en>(value_->get_selection());
}

const char* PKIGeneralName::getTypeName(GeneralName_en type) {
    return nameAt(kGeneralNameTypeNames, type);
}

void PKIGeneralName::setGeneralName(GeneralName_en type, const ByteArray& bytes,
                                    DirectoryString_en /*unused*/) {
    QMPKI::GeneralName& name = value_.emplace();
    switch (type) {
        case RFC822_NAME:
            return name.set_rfc822Name(bytes.view());
        case DNS_NAME:
            return name.set_dNSName(bytes.view());
        case UNIFORM_RESOURCE_IDENTIFIER:
            return name.set_uniformResourceIdentifier(bytes.view());
        case IP_ADDRESS:
            return name.set_iPAddress(bytes.view());
        case X400_ADDRESS:
            return name.set_x400Address({});
        case DIRECTORY_NAME:
            return name.set_directoryName({});
        case EDI_PARTYNAME:
            return name.set_ediPartyName({});
        case OTHER_NAME:
        case REGISTERED_ID:
            return kGeneralNameLog.notImplemented();
        default:
            return;
    }
}

const char* PKIGeneralName::toString() {
    ByteArray value;
    const GeneralName_en type = getGeneralName(&value);
    return hold(text_, platform::printfFormat("GeneralName Type=%dGeneralName Value=%s\n", type,
                                              value.c_str()));
}
