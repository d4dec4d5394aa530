/*
 * Fetches one certificate or revocation list from an LDAP directory. The URL is first split into
 * host, port and DN, so a malformed one fails before any connection is made. The item number then
 * picks the search to run on that DN, and the bytes found are returned.
 */
#include "components/toolkit/directory_urls.h"

#include <string>

#include "components/toolkit/pki_calls.h"
#include "pkitoolkit/src/util/lib_ldap.h"
#include "platform/code_page.h"

namespace components::toolkit {

namespace {

// The port stays 389, the standard LDAP port, when the URL names none.
struct DirectoryUrl {
    std::string host;
    int port = 389;
    std::string dn;
};

// The value of a hex digit in either case, or -1 for another character. Setting bit 0x20 folds
// upper case to lower: 'F' (0x46) becomes 'f' (0x66), which gives 15.
int hexValue(char c) {
    return c >= '0' && c <= '9'                     ? c - '0'
           : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                    : -1;
}

/// RFC 4516: "ldap://host:port/dn", the DN with %-escapes.
DirectoryUrl directoryUrl(std::string_view url) {
    constexpr std::string_view kScheme = "ldap://";
    require(url.size() > kScheme.size() &&
                platform::equalsIgnoringCase(url.substr(0, kScheme.size()), kScheme),
            kBadDirectoryUrl);
    url.remove_prefix(kScheme.size());
    const size_t slash = url.find('/');
    require(slash != std::string_view::npos, kBadDirectoryUrl);
    DirectoryUrl parsed;
    const std::string_view server = url.substr(0, slash);
    // Without a colon the position is npos, and the substr() below takes the whole server part as
    // the host.
    const size_t colon = server.rfind(':');
    parsed.host = server.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string port(server.substr(colon + 1));
        // Digits only, and at most five of them, so that std::stoi() can neither throw nor
        // overflow. A colon with nothing after it is refused and does not fall back to 389.
        require(!port.empty() && port.size() <= 5 &&
                    port.find_first_not_of("0123456789") == std::string::npos,
                kBadDirectoryUrl);
        parsed.port = std::stoi(port);
    }
    const std::string_view dn = url.substr(slash + 1);
    for (size_t i = 0; i < dn.size(); ++i) {
        // An escape needs two hex digits after the percent sign; otherwise the sign is kept as it
        // stands, as in "50%". Decoding is done once: "cn%3DA" gives "cn=A", and "%2541" gives
        // "%41", not "A".
        if (dn[i] == '%' && i + 2 < dn.size() + 0 && hexValue(dn[i + 1]) >= 0 &&
            hexValue(dn[i + 2]) >= 0) {
            parsed.dn.push_back(static_cast<char>(hexValue(dn[i + 1]) * 16 + hexValue(dn[i + 2])));
            i += 2;
        } else {
            parsed.dn.push_back(dn[i]);
        }
    }
    require(!parsed.host.empty() && !parsed.dn.empty(), kBadDirectoryUrl);
    return parsed;
}

}  // namespace

Bytes directoryValue(std::string_view url, int item) {
    const DirectoryUrl where = directoryUrl(url);
    return translated(kDirectoryFailed, [&] {
        CLibLdap directory;
        directory.connect(where.host.c_str(), where.port);
        ByteArray out;
        const char* dn = where.dn.c_str();
        int result = 0;
        switch (item) {
            case kSigningCertificate:
                result = directory.searchUserCertByType(dn, &out, kUserCertForSigning);
                break;
            case kKeyManagementCertificate:
                result = directory.searchUserCertByType(dn, &out, kUserCertForKeyManagement);
                break;
            case kUserCertificate:
                result = directory.searchUserCert(dn, &out, 0);
                break;
            case kCaCertificate:
                result = directory.searchCACert(dn, &out, 0);
                break;
            case kRevocationList:
                result = directory.searchCRL(dn, &out, 0);
                break;
            case kAuthorityRevocationList:
                result = directory.searchARL(dn, &out, 0);
                break;
            default:
                fail(kNoSuchItem);
        }
        // A search can succeed and still bring nothing, so an empty value is a failure too, with a
        // text of its own as the directory has no error to tell.
        if (result != 0 || out.isEmpty()) {
            fail(kDirectoryFailed, result != 0 ? directory.getErrorString() : "no value");
        }
        return bytesOf(out);
    });
}

}  // namespace components::toolkit
