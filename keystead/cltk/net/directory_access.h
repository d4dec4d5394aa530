// Fetching certificates and lists from LDAP directories and HTTP locations. What comes back is
// unverified. Failures are ApiErrors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

inline constexpr const char* kCaCertificateAttribute = "cacertificate";
inline constexpr const char* kUserCertificateAttribute = "usercertificate";
inline constexpr const char* kArlAttribute = "authorityrevocationlist";
inline constexpr const char* kCrlAttribute = "certificaterevocationlist";
inline constexpr const char* kDeltaCrlAttribute = "deltaRevocationList";
inline constexpr const char* kTrustListAttribute = "certificatetrustlist";

struct DirectoryUrl {
    enum Protocol { Http = 1, Ldap = 2 };

    Protocol protocol = Ldap;
    std::string host;
    int port = 0;
    std::string path;  // For LDAP the entry's DN, which is not percent-decoded.
};

DirectoryUrl parseDirURL(std::string_view url);

// Each blank becomes "%20".
std::string escapeSpaces(std::string_view text);

// How long a directory may keep its client waiting, in seconds.
int directoryTimeOut(const CLTK_API_CTX& ctx);

// The attribute's values that hold something; at least one.
std::vector<ByteString> getDataByLdap(const CLTK_API_CTX& ctx, const DirectoryUrl& url,
                                      const char* attribute);

// DER, also where the location holds PEM or Base64.
ByteString getDataByHttp(const CLTK_API_CTX& ctx, const DirectoryUrl& url);

// Either of the two, as the URL says.
std::vector<ByteString> getDataByUrl(const CLTK_API_CTX& ctx, const DirectoryUrl& url,
                                     const char* attribute);

// A user certificate at an HTTP or LDAP URL, or in a file.
ByteString getDataByLocation(const CLTK_API_CTX& ctx, std::string_view location);

struct FetchedList {
    ByteString encoding;
    std::string cacheKey;
};

// From the first of a certificate's distribution points that delivers.
FetchedList getCRLFromDP(const CLTK_API_CTX& ctx, const char* attribute,
                         const std::vector<std::string>& points);

}  // namespace keystead::cltk
