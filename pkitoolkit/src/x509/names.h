// The names of X.509 as CP949 text. Each object owns its value and the texts that it returns.
#pragma once

#include <optional>
#include <string>

#include "pkitoolkit/src/asn1/modules/x509_extensions.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class QString;

enum RdnSequence_en : int {
    NAME_UNSELECTED,
    COMMON_NAME_CHOSEN,
    SUR_NAME_CHOSEN,
    COUNTRY_NAME_CHOSEN,
    LOCALITY_NAME_CHOSEN,
    STATE_OR_PROVINCE_NAME_CHOSEN,
    ORGANIZATION_NAME_CHOSEN,
    ORGANIZATIONAL_UNIT_NAME_CHOSEN,
    TITLE_CHOSEN,
    NAME_CHOSEN,
    GIVEN_NAME_CHOSEN,
    INITIALS_CHOSEN,
    GENERATION_QUALIFIER_CHOSEN,
    DN_QUALIFIER_CHOSEN,
};

// The last two are not in the order of the ASN.1 CHOICE.
enum DirectoryString_en : int {
    DIRECTORYSTRING_UNSELECTED,
    TELETEXSTRING_CHOSEN,
    PRINTABLESTRING_CHOSEN,
    UNIVERSALSTRING_CHOSEN,
    UTF8STRING_CHOSEN,
    BMPSTRING_CHOSEN,
};

// The selection of a `QMPKI::GeneralName`.
enum GeneralName_en : int {
    GENERALNAME_UNSELECTED,
    OTHER_NAME,
    RFC822_NAME,
    DNS_NAME,
    X400_ADDRESS,
    DIRECTORY_NAME,
    EDI_PARTYNAME,
    UNIFORM_RESOURCE_IDENTIFIER,
    IP_ADDRESS,
    REGISTERED_ID,
};

class PKI_API PKIName : public LogUtil {
public:
    PKIName();

    // The toolkit's DN text, "cn=…,ou=…,o=…,c=KR": these four types only, in this order, unescaped,
    // and with a closing comma when there is no country. They return its length. A text is cut to
    // its buffer, or to 1023 bytes; a value that breaks its syntax is `ASN1DecodingException` 2001.
    static int parseName(const QMPKI::Name* name, char* buffer, int size);
    static int parseName(const QMPKI::Name* name, ByteArray* out);
    static int parseRDNSequence(const QMPKI::RDNSequence* rdns, char* buffer, int size);
    static int parseRDNSequence(const QMPKI::RDNSequence* rdns, QString* out);
    static std::string textOf(const QMPKI::Name& name);

    // Empty outside the enumeration.
    static const char* getTypeName(RdnSequence_en type);

    // An object never holds a name, so these have nothing to give.
    RdnSequence_en getType() const;
    RdnSequence_en getValue(ByteArray* out) const;
    const char* toString() const;
    void clear() {}
};

class PKI_API DirectoryString : public LogUtil {
public:
    DirectoryString();

    // A zero character becomes "?", so that it cannot hide the rest of the text.
    static DirectoryString_en parseDirectoryString(const QMPKI::DirectoryString* value,
                                                   ByteArray* out);

    // UniversalString and BMPString are not built: they leave nothing chosen.
    void setValue(DirectoryString_en type, const ByteArray& text);
    // `setValue` records no type, and `out` is not written.
    DirectoryString_en getValue(ByteArray* /*out*/) const { return getType(); }
    DirectoryString_en getType() const { return DIRECTORYSTRING_UNSELECTED; }
    // The text of the last `setValue`; in UTF-8 for a UTF8String.
    int length() const { return static_cast<int>(text_.size()); }
    const char* constData() const { return text_.c_str(); }
    QMPKI::DirectoryString* getDirectoryString() { return value_ ? &*value_ : nullptr; }
    const char* toString() const { return "\n"; }
    void clear() { value_.reset(); }

private:
    std::optional<QMPKI::DirectoryString> value_;
    std::string text_;
};

class PKI_API PKIGeneralName : public LogUtil {
public:
    PKIGeneralName();
    explicit PKIGeneralName(const QMPKI::GeneralName* value);

    // `out` receives a string, an address's octets or a DN text; other kinds leave it as it was.
    static GeneralName_en getGeneralName(const QMPKI::GeneralName* value, ByteArray* out);
    GeneralName_en getGeneralName(ByteArray* out) const;
    GeneralName_en getType() const;
    // Empty outside the enumeration.
    static const char* getTypeName(GeneralName_en type);

    // Only the three strings and the address take `bytes`; X.400, directory and EDI names are
    // chosen empty. The last argument is not read.
    void setGeneralName(GeneralName_en type, const ByteArray& bytes,
                        DirectoryString_en = DIRECTORYSTRING_UNSELECTED);
    QMPKI::GeneralName* getGeneralNameData() { return value_ ? &*value_ : nullptr; }
    const QMPKI::GeneralName* getGeneralNameData() const { return value_ ? &*value_ : nullptr; }
    const char* toString();

private:
    std::optional<QMPKI::GeneralName> value_;
    std::string text_;
};
