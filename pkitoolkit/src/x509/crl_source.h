// Where one revocation list comes from: an entry of an LDAP directory, and its file in the cache.
// Nothing here verifies a list; whoever finds it to be bad calls `discardCached`.
#pragma once

#include <string>

#include "pkitoolkit/src/util/byte_array.h"

class X509CRL;

namespace pkitoolkit {

class CrlSource {
public:
    enum class Attribute { Crl, Arl };

    // A null or empty `cacheFolder` switches the cache off. A malformed URL is
    // `CRLDPNotExistException` 3003.
    CrlSource(const std::string& url, Attribute attribute, const char* cacheFolder);

    // Takes a cached list that is still current, else asks the directory and caches the answer. If
    // the directory has none, an expired one is better than `LDAPException` 1012. `crl` may be
    // null.
    void fetch(X509CRL* crl, ByteArray& der) const;
    void discardCached() const;

private:
    bool loadCurrentFromCache(X509CRL* crl, ByteArray& der) const;
    void searchDirectory(ByteArray& der) const;

    std::string host_;
    int port_ = 0;
    std::string dn_;
    Attribute attribute_;
    // Empty when the list is not cached.
    std::string cacheFile_;
};

}  // namespace pkitoolkit
