// The toolkit's stateless helpers. Narrow texts are CP949. Unless a comment says otherwise, a null
// argument is logged and gives a neutral result.
#pragma once

#include <netinet/in.h>

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class OssBitString;
class OssControl;
class OssEncOID;
class OssHugeInt;
class OssList;
class OssString;
class QByteArray;
class QHostAddress;
class QString;
struct _KLongInteger;
template <typename T>
class QList;
template <class Key, class T>
class QMap;

// How `Util::createName` stores the values of one attribute. A table of these is indexed by
// attribute number, of which 1 (CN), 6 (O) and 7 (OU) are read.
struct NameType {
    enum StringKind : int {
        kTeletex = 1,
        kPrintable = 2,
        kUtf8 = 4,
        kUtf8BytesAsPrintable = 5,
    };

    int attribute;
    int stringKind;
};

class PKI_API Util {
public:
    // The algorithm table. A miss gives null and leaves `oidOut` as it was.
    static const pki_algorithm_info* find_algorithm_info_by_name(const char* name,
                                                                 OssEncOID* oidOut = nullptr);
    static const pki_algorithm_info* find_algorithm_info_by_type(AlgorithmType type,
                                                                 OssEncOID* oidOut = nullptr);
    static const pki_algorithm_info* find_algorithm_info_by_oid(const OssEncOID* oid,
                                                                OssEncOID* oidOut = nullptr);
    static const pki_algorithm_info* find_algorithm_info_by_oid(const char* oid,
                                                                OssEncOID* oidOut = nullptr);
    static const char* find_oid_by_type(AlgorithmType type);

    // The constant identifier of a digest type's digest, or null.
    static const OssEncOID* getHashAlgorithm(AlgorithmType digestType);
    // The same for the identifier of a digest, or of an RSA or HAS-160 signature algorithm.
    static const OssEncOID* getHashAlgorithm(const OssEncOID* oid);
    static const OssEncOID* getHashAlgorithm(const char* oid);
    static void getHashAlgorithm(const char* oid, ByteArray* dottedOut);
    // Digests with the digest of `type` and returns the length. Empty input is refused with 1008.
    static int generateHashValue(AlgorithmType type, const ByteArray& in, ByteArray* out);

    // Selects DER and relaxed decoding, and with `automatic` the decoding of open values.
    static void set_oss_control_flags(OssControl* control, int automatic);
    static void setDebugMode(bool on);
    static bool isDebugMode();
    static int countOssList(const OssList* list);
    static void* getOssIndex(const OssList* list, int index);
    static void* getOssLastIndex(const OssList* list);
    // Copies the text of a `QMPKI::Time` as strncpy does: a text that fills `size` has no NUL.
    static void parseTime(const void* time, char* out, int size);

    // Unsigned big integers. Null is `NullPointerException` 1008, except where -1 or 0 is named.
    // Returns the word count. More than 1024 bytes are `InvalidParameterException` 1009.
    static int HugeIntToLongInt(_KLongInteger* out, const OssHugeInt* in);
    // Gives whole words, so up to three zero bytes may lead. Returns eight times the word count.
    static int LongIntToHugeInt(OssHugeInt* out, const _KLongInteger* in);
    // Drops the byte that only marks the sign. Returns the length, or -1.
    static int HugeIntToByteArray(const OssHugeInt* in, ByteArray* out);
    // Both return the number of bytes stored, or 0.
    static int ByteArrayToHugeInt(const ByteArray* in, OssHugeInt* out);
    static int HexStringToHugeInt(const char* hex, OssHugeInt* out);
    // Gives and returns what `LongIntToHugeInt` does.
    static int HexStringToHugeInt(const ByteArray* hex, OssHugeInt* out);
    // "0x" and every stored byte in lower case. Returns the value's word count.
    static int HugeIntToHexString(const OssHugeInt* in, ByteArray* out);
    // Both return the length of `out`. The hexadecimal result is "0x" and whole upper-case words.
    static int HexStringToDecimalString(const ByteArray* hex, ByteArray* out);
    static int DecimalStringToHexString(const ByteArray* decimal, ByteArray* out);
    // Drops the zero bytes that whole words put in front of an element of a field of `bits` bits.
    static void RefineHugeIntforECC(OssHugeInt& value, int bits);

    // The digits of `value` as byte values, in a base that is a power of two. Returns their number.
    static int LongToHex(unsigned long value, unsigned char* out, int base);
    // The length octets of DER. Returns their number.
    static int LongToASN1Length(unsigned long value, unsigned char* out);

    static void toUtf8String(const char* text, OssString* out);
    static void fromUtf8String(const OssString* utf8, ByteArray* out);
    static void bmpStringToByteArray(const unsigned short* units, int count, ByteArray* out);
    // Reads up to the first zero unit, whatever `count` is.
    static void bmpStringToByteArray(const unsigned short* units, int count, QByteArray* out);
    // Big-endian units that the caller frees with delete[], and their length in bytes. A text with
    // Hanja writes nothing.
    static void ByteArrayToBMPString(const ByteArray& in, unsigned short** out, int* byteLength);
    // The current time as "yyyyMMddHHmmssZ".
    static void getThisGeneralTime(ByteArray* out);

    // As the C library's functions, except that numbers may have leading zeros.
    static int inet_pton4(const char* text, unsigned char* out);
    static int inet_pton6(const char* text, unsigned char* out);
    static const char* inet_ntop4(const unsigned char* address, char* buffer, unsigned int size);
    static const char* inet_ntop6(const unsigned char* address, char* buffer, unsigned int size);
    static in6_addr IPv4ToIPv6(in_addr address);
    static QString IPv4ToIPv6(const QString& address);
    // Appends the addresses of this machine's name and returns the list's length.
    static int getAllLocalIPS(QList<QHostAddress>& addresses);
    // The first IPv4 address among them, else "127.0.0.1".
    static QString getLocalIpv4Address();

    // Empty for a bit that RFC 4210 does not name.
    static const char* getPKIFailureInfoMsg(int bit);
    // Both leave whole bytes with only `bit` set. Null is 1008, a bit outside 0 to 31 is 1009.
    static void setPKIFailureInfo(OssBitString* bits, int bit);
    static void setRevocationReason(OssBitString* bits, int bit);
    // The lowest bit that is set; -1 for null, and when none is.
    static int getPKIFailureInfo(const OssBitString* bits);
    // The status strings, one a line.
    static QString makePKIStatusInfoString(const QMPKI::PKIStatusInfo& info);

    static void openUrl(const char* url);
    // Appends the answer to `out`, which a failure leaves as it was.
    static void downloadData(const QString& url, ByteArray* out);
    // The port defaults to 389, and `query` is only written when the URL has one. A malformed URL
    // is `CRLDPNotExistException` 3003.
    static void parsingLDAPUrl(const char* url, QString* scheme, QString* host, int* port,
                               QString* dn, QString* query);

    // Builds C, O, OU, CN, E from "type=value" parts, and drops other types. A second C or E is
    // `InvalidParameterException` 1009. Without `types`, values are stored as UTF8String.
    static int createName(const char* dn, QMPKI::Name* out, const NameType* types = nullptr);
    // The message of the first rule that a new password breaks; empty if it is acceptable.
    static QString checkPasswordStrength(const QString& password);
    // Reads "identifier:name" parts between "|".
    static void parseCertPoliciesToMap(const QString& text, QMap<QString, QString>* names);
};
