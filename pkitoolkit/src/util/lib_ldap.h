// Reads certificates and revocation lists from an LDAP directory. Copies share one connection,
// which is closed when the last of them lets go. Every wait on the server is bounded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

struct ldap;

// By key usage: digitalSignature, and keyEncipherment.
enum USER_CERT_TYPE : int { kUserCertForSigning = 1, kUserCertForKeyManagement = 2 };

class PKI_API CLibLdap : public LogUtil {
public:
    CLibLdap();

    // Binds, anonymously without a DN. Returns 0, or throws `LDAPException` 1010 or 1011.
    int connect(const char* host, int port, const char* bindDn = nullptr,
                const char* password = nullptr);
    void disconnect();
    // The text of the last LDAP result; empty after a success.
    const char* getErrorString() const;

    // A search reads one value of one attribute of the entry `dn`. It returns 0 when the entry was
    // found (without such a value `out` stays as it was), -1 for an empty answer, and else the LDAP
    // result code. Without a connection it throws `LDAPException` 2007.

    // Reads the attribute of the search before.
    int search(const char* dn, ByteArray* out, int index);
    int searchUserCert(const char* dn, ByteArray* out, int index);
    int searchCACert(const char* dn, ByteArray* out, int index);
    // "?" and the name of another attribute may follow the DN.
    int searchCRL(const char* dn, ByteArray* out, int index);
    int searchARL(const char* dn, ByteArray* out, int index);
    // The last user certificate of that type. Without a connection it throws
    // `InitializationException` 2007, and for a value that is no certificate what decoding throws.
    int searchUserCertByType(const char* dn, ByteArray* out, USER_CERT_TYPE type);

private:
    using Values = std::vector<ByteArray>;

    int searchList(const char* dn, const char* defaultAttribute, ByteArray* out, int index);
    // Options such as ";binary" can make several attributes answer to one name.
    int readEntry(const char* dn, std::vector<Values>& attributes);

    std::string attribute_;
    int lastResult_ = 0;
    std::shared_ptr<ldap> connection_;
};
