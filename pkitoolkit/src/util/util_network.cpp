// Addresses and URLs.
#include <arpa/inet.h>

#include <QHostInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/http_pki.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"
#include "platform/process.h"

using namespace pkitoolkit;

namespace {

// Parses and prints IP addresses, finds the machine's own ones, and opens, downloads and takes
// apart URLs. The address methods keep the C convention of 1 for success and 0 for failure, and
// both parsers share parseAddress. Opening and downloading are best effort and give the caller no
// error code, while parsingLDAPUrl throws on a missing argument or a malformed URL.
constinit const Logger kLog{"Util"};

constexpr int kDefaultLdapPort = 389;
constexpr size_t kMappedPrefixSize = 12;

int parseAddress(int family, const char* text, unsigned char* out, size_t size) {
    if (text == nullptr || out == nullptr) {
        return 0;
    }
    // The C library refuses leading zeros.
    static const QRegularExpression leadingZeros(R"((?<![0-9A-Fa-f])0+(?=[0-9A-Fa-f]))");
    const QByteArray plain = QString::fromLatin1(text).remove(leadingZeros).toLatin1();
    // Parsed into a local that is large enough for both families, so out is written only after
    // success. It must hold 4 octets for IPv4 and 16 for IPv6.
    in6_addr address{};
    if (inet_pton(family, plain.constData(), &address) != 1) {
        return 0;
    }
    std::memcpy(out, &address, size);
    return 1;
}

void store(QString* out, const QString& value) {
    if (out != nullptr) {
        *out = value;
    }
}

}  // namespace

int Util::inet_pton4(const char* text, unsigned char* out) {
    return parseAddress(AF_INET, text, out, sizeof(in_addr));
}

int Util::inet_pton6(const char* text, unsigned char* out) {
    return parseAddress(AF_INET6, text, out, sizeof(in6_addr));
}

const char* Util::inet_ntop4(const unsigned char* address, char* buffer, unsigned int size) {
    // Returns null when size is too small for the text and its terminator. The same holds for the
    // IPv6 variant.
    return inet_ntop(AF_INET, address, buffer, size);
}

const char* Util::inet_ntop6(const unsigned char* address, char* buffer, unsigned int size) {
    return inet_ntop(AF_INET6, address, buffer, size);
}

in6_addr Util::IPv4ToIPv6(in_addr address) {
    in6_addr mapped{};
    // The mapped form is ten zero octets, two of 0xFF, then the four of the IPv4 address. Those
    // are already in network order and are copied as they are.
    mapped.s6_addr[kMappedPrefixSize - 2] = 0xFF;
    mapped.s6_addr[kMappedPrefixSize - 1] = 0xFF;
    std::memcpy(&mapped.s6_addr[kMappedPrefixSize], &address, sizeof address);
    return mapped;
}

QString Util::IPv4ToIPv6(const QString& address) {
    in_addr parsed{};
    // The result is not looked at: text that does not parse leaves the zero address, which is then
    // mapped like any other.
    inet_pton4(address.toLatin1().constData(), reinterpret_cast<unsigned char*>(&parsed));
    char text[INET6_ADDRSTRLEN];
    return QString::fromLatin1(inet_ntop6(IPv4ToIPv6(parsed).s6_addr, text, sizeof text));
}

int Util::getAllLocalIPS(QList<QHostAddress>& addresses) {
    addresses.append(QHostInfo::fromName(QHostInfo::localHostName()).addresses());
    // Counts the whole list, including addresses that were in it before the call.
    return static_cast<int>(addresses.size());
}

QString Util::getLocalIpv4Address() {
    QList<QHostAddress> addresses;
    getAllLocalIPS(addresses);
    const auto found =
        std::ranges::find(addresses, QAbstractSocket::IPv4Protocol, &QHostAddress::protocol);
    // The first IPv4 address in the resolver's order, with loopback as the fallback when there is
    // none.
    return found != addresses.end() ? found->toString() : QStringLiteral("127.0.0.1");
}

void Util::openUrl(const char* url) {
    if (const auto error = platform::openInDesktop(platform::toUtf8(url != nullptr ? url : ""))) {
        kLog.error(error.message());
    }
}

void Util::downloadData(const QString& url, ByteArray* out) {
    ByteArray answer;
    // Received into a separate array first, so out keeps its content unless the download succeeds.
    // New data is appended, not assigned.
    if (out != nullptr && HttpPki().download(toNarrow(url).c_str(), &answer)) {
        out->append(answer);
    }
}

void Util::parsingLDAPUrl(const char* url, QString* scheme, QString* host, int* port, QString* dn,
                          QString* query) {
    // Only url and port are required. The other outputs may be null and are then left out by
    // store.
    if (url == nullptr || port == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                               "Util::parsingLDAPUrl 파라미터가 Null입니다."_ko);
    }
    const QUrl parsed(toQString(url));
    if (!parsed.isValid()) {
        kLog.fail<QMPKI::CRLDPNotExistException>(
            kDistributionPointMissing,
            "인증서의 CRLDP의 형식이 잘못 되었습니다. LDAP서버가 없거나 CRL의 DN이 없습니다.\t%s"_ko,
            url);
    }
    store(scheme, parsed.scheme());
    store(host, parsed.host());
    *port = parsed.port(kDefaultLdapPort);
    // The path is decoded and loses its leading slash, so "/ou=a,o=b" gives the DN "ou=a,o=b". The
    // query below stays percent-encoded, and query keeps its old value when the URL has none.
    const QString path = parsed.path(QUrl::FullyDecoded);
    store(dn, path.startsWith(u'/') ? path.mid(1) : path);
    if (parsed.hasQuery()) {
        store(query, parsed.query(QUrl::FullyEncoded));
    }
}
