/*
 * Fetches certificates and revocation lists from an HTTP or LDAP address or from a local file. An
 * address is first split by `parseDirURL`, then `getDataByUrl` picks the transport by its
 * protocol. Failures travel as `ApiError`; `getCRLFromDP` alone collects them, since it tries one
 * distribution point after another and gives up only when none has delivered.
 */
#include "keystead/cltk/net/directory_access.h"

#include <cstdlib>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/net/http_cmp.h"
#include "keystead/cltk/trace.h"
#include "keystead/kit/digest.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

using platform::printfFormat;

constexpr std::string_view kSchemeEnd = "://";
constexpr int kHttpPort = 80;
constexpr int kLdapPort = 389;

bool isUrl(std::string_view text) {
    return text.find(kSchemeEnd) != std::string_view::npos;
}

// The list comes with a second value: the path itself for LDAP, and for HTTP the MD5 of the path
// as 32 hex digits. Host and port do not enter it, so the same path on two servers gives the same
// value.
FetchedList fetchList(const CLTK_API_CTX& ctx, const DirectoryUrl& url, const char* attribute) {
    const Stopwatch stopwatch;
    ByteString list = getDataByUrl(ctx, url, attribute).front();
    // Reached only on success, as a failed fetch has thrown by now.
    writeTrace(ctx, "     +- 성공 ... (획득 시간 : %-2.4fs)"_ko, stopwatch.seconds());
    if (url.protocol == DirectoryUrl::Ldap) {
        return {std::move(list), url.path};
    }
    return {std::move(list),
            platform::toHex(kit::digest(kit::Digest::Md5, platform::asBytes(url.path)))};
}

}  // namespace

DirectoryUrl parseDirURL(std::string_view url) {
    ensure(isUrl(url), kErrBadUrl);
    const std::string scheme = platform::toLower(url.substr(0, url.find(kSchemeEnd)));
    if (scheme != "http" && scheme != "ldap") {
        throw ApiError::filled(kErrUnsupportedScheme, scheme);
    }
    url.remove_prefix(scheme.size() + kSchemeEnd.size());
    const std::string authority(url.substr(0, url.find('/')));
    const std::string_view path = url.substr(authority.size());

    DirectoryUrl parts{DirectoryUrl::Http, authority, kHttpPort, std::string(path)};
    if (scheme == "ldap") {
        // The slash is dropped and the query cut off, which leaves `cn=a,o=b`. An empty path has
        // no slash to skip, and `substr(1)` on it would throw.
        const std::string_view dn = path.substr(path.empty() ? 0 : 1);
        parts = {DirectoryUrl::Ldap, authority, kLdapPort, std::string(dn.substr(0, dn.find('?')))};
    }
    if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        parts.host.resize(colon);
        // `strtol` needs the terminating null of the `authority` string, which a view would not
        // promise. In the example above, 1389 replaces the default 389.
        parts.port = static_cast<int>(std::strtol(authority.c_str() + colon + 1, nullptr, 10));
    }
    return parts;
}

// Only spaces change: `a b` becomes `a%20b`, while a `%` stays, so sequences already escaped are
// not escaped twice.
std::string escapeSpaces(std::string_view text) {
    std::string escaped;
    for (const char letter : text) {
        escaped += letter == ' ' ? "%20" : std::string(1, letter);
    }
    return escaped;
}

int directoryTimeOut(const CLTK_API_CTX& ctx) {
    // The client's default is set first and holds unless the option overwrites it.
    int seconds = CHttpClient::kDefaultTimeOut;
    getTimeOutOption(ctx, &seconds);
    return seconds;
}

ByteString getDataByHttp(const CLTK_API_CTX& ctx, const DirectoryUrl& url) {
    CHttpCmp transport;
    transport.SetServer(url.host, url.port);
    transport.SetTimeOut(directoryTimeOut(ctx));
    platform::Bytes body;
    if (transport.GetData(url.path, body) != 0) {
        throw ApiError(kErrCmpRefused, printfFormat("HTTP를 이용한 데이터 획득 실패 : %s"_ko,
                                                    transport.GetErrorText()));
    }
    ByteString data{ByteView(body)};
    try {
        // The path decides, not the content: `pem` anywhere in it, in lower case, means that the
        // body is decoded as PEM.
        if (url.path.find("pem") != std::string::npos) {
            data = fromPem(data.text());
        }
    } catch (const ApiError&) {
        // Replaces the decoder's error with one that names the host, port and path.
        throw ApiError::filled(kErrHttpFetch, url.host, url.port, url.path,
                               "잘못된 PEM 형식입니다."_ko);
    }
    // DER data here starts with the SEQUENCE byte 0x30, whose upper six bits are 12, the Base64
    // letter `M`. Raw DER starts with 0x30 itself, the character `0`, so the two cannot be
    // confused.
    if (data.text().starts_with('M')) {
        data = fromBase64(data.text(), kErrBase64Decode);
    }
    // Catches answers that arrive without an HTTP error but hold something else, such as an HTML
    // page.
    if (!kit::der::hasTag(data, kit::der::kSequence)) {
        throw ApiError::filled(kErrHttpBadData, url.host, url.port, url.path,
                               "찾고자 하는 데이터가 해당 위치에 존재하지 않습니다."_ko);
    }
    return data;
}

// `attribute` matters for LDAP only. Callers here take `front()`, so the result must never be
// empty.
std::vector<ByteString> getDataByUrl(const CLTK_API_CTX& ctx, const DirectoryUrl& url,
                                     const char* attribute) {
    return url.protocol == DirectoryUrl::Http ? std::vector{getDataByHttp(ctx, url)}
                                              : getDataByLdap(ctx, url, attribute);
}

ByteString getDataByLocation(const CLTK_API_CTX& ctx, std::string_view location) {
    const std::string lowered = platform::toLower(location);
    // Only the beginning is tested, so an `https` address also goes to `parseDirURL` and is
    // refused there as an unsupported scheme instead of being sought as a file.
    if (lowered.starts_with("http") || lowered.starts_with("ldap")) {
        return getDataByUrl(ctx, parseDirURL(location), kUserCertificateAttribute).front();
    }
    const auto content = platform::readFile(platform::nativePath(location));
    if (!content) {
        throw ApiError::filled(kErrFileRead, location);
    }
    return ByteString(ByteView(*content));
}

FetchedList getCRLFromDP(const CLTK_API_CTX& ctx, const char* attribute,
                         const std::vector<std::string>& points) {
    std::string notes;
    for (size_t i = 0; i < points.size(); ++i) {
        writeTrace(ctx, "     +- 획득 위치 : %s"_ko, points[i]);
        // A directory name takes its server from the next point; the last one has none.
        const bool isName = !isUrl(points[i]);
        const size_t urlIndex = isName ? i + 1 : i;
        DirectoryUrl url;
        try {
            url = urlIndex < points.size() ? parseDirURL(points[urlIndex]) : DirectoryUrl();
        } catch (const ApiError& error) {
            // Only `parseDirURL` brings control here, so `urlIndex` is within the list.
            notes += printfFormat("%d 번째 배포 지점 - %s : URL 처리 실패 (%s)\r\n"_ko,
                                  static_cast<int>(urlIndex), points[urlIndex], error.what());
            continue;
        }
        if (isName) {
            url.path = points[i];
        }
        try {
            // The first success ends the search, and the notes gathered so far are dropped.
            return fetchList(ctx, url, attribute);
        } catch (const ApiError& error) {
            notes +=
                printfFormat(standardText(kErrNoCrlFetched), static_cast<int>(i), error.what());
        }
    }
    // Also reached with an empty list of points, and then the notes are empty.
    throw ApiError(kErrNoCrlFetched, notes);
}

}  // namespace keystead::cltk
