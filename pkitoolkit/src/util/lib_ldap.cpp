#include "pkitoolkit/src/util/lib_ldap.h"

// For ldap_init, which takes a host name where its successor would take any URL.
#define LDAP_DEPRECATED 1
#include <ldap.h>

#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/outside_wait.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"CLibLdap"};

constexpr timeval kConnectTimeout{10, 0};
constexpr timeval kAnswerTimeout{60, 0};
// Above the largest revocation list in use, and far below what a message may announce.
constexpr ber_len_t kLargestMessage = ber_len_t{64} << 20;
constexpr int kNoEntry = -1;

void freeIterator(BerElement* iterator) {
    ber_free(iterator, 0);
}

using Message = platform::CHandle<LDAPMessage, ldap_msgfree>;
using AttributeName = platform::CHandle<char, ldap_memfree>;
using AttributeIterator = platform::CHandle<BerElement, freeIterator>;
using ValueList = platform::CHandle<berval*, ldap_value_free_len>;

std::shared_ptr<LDAP> openConnection(const char* host, int port) {
    LDAP* handle = ldap_init(host, port);
    if (handle == nullptr) {
        return nullptr;
    }
    const int version = LDAP_VERSION3;
    const int dereferencing = LDAP_DEREF_ALWAYS;
    ldap_set_option(handle, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(handle, LDAP_OPT_DEREF, &dereferencing);
    ldap_set_option(handle, LDAP_OPT_NETWORK_TIMEOUT, &kConnectTimeout);
    ldap_set_option(handle, LDAP_OPT_TIMEOUT, &kAnswerTimeout);
    // The library allocates whatever length a message announces. The connections that it opens to
    // follow referrals would not have the limit.
    ldap_set_option(handle, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    Sockbuf* buffer = nullptr;
    if (ldap_get_option(handle, LDAP_OPT_SOCKBUF, &buffer) == LDAP_OPT_SUCCESS) {
        ber_len_t largest = kLargestMessage;
        ber_sockbuf_ctrl(buffer, LBER_SB_OPT_SET_MAX_INCOMING, &largest);
    }
    return {handle, [](LDAP* open) { ldap_unbind_ext_s(open, nullptr, nullptr); }};
}

std::vector<ByteArray> valuesOf(LDAP* connection, LDAPMessage* entry, const char* attribute) {
    std::vector<ByteArray> values;
    const ValueList list(ldap_get_values_len(connection, entry, attribute));
    for (berval** value = list.get(); value != nullptr && *value != nullptr; ++value) {
        values.emplace_back(std::string_view((*value)->bv_val, (*value)->bv_len));
    }
    return values;
}

std::string utf8OrEmpty(const char* text) {
    return platform::toUtf8(text != nullptr ? text : "");
}

bool isOfType(const ByteArray& der, USER_CERT_TYPE type) {
    QMPKI::X509Certificate certificate;
    certificate.decode(der);
    int state = kExtensionAbsent;
    const bool* usage = certificate.getKeyUsage(&state);
    return (type == kUserCertForSigning && usage[kDigitalSignature]) ||
           (type == kUserCertForKeyManagement && usage[kKeyEncipherment]);
}

}  // namespace

CLibLdap::CLibLdap() : LogUtil(kLog) {}

int CLibLdap::connect(const char* host, int port, const char* bindDn, const char* password) {
    disconnect();
    const platform::OutsideWait waiting;
    connection_ = openConnection(host, port);
    if (!connection_) {
        kLog.fail<QMPKI::LDAPException>(kDirectoryNotInitialized, "ldap_init에 실패하였습니다."_ko);
    }
    lastResult_ = ldap_simple_bind_s(connection_.get(), utf8OrEmpty(bindDn).c_str(), password);
    if (lastResult_ != LDAP_SUCCESS) {
        kLog.fail<QMPKI::LDAPException>(kDirectoryUnreachable,
                                        "ldap 서버 연결에 실패하였습니다. %s"_ko, getErrorString());
    }
    return 0;
}

void CLibLdap::disconnect() {
    lastResult_ = LDAP_SUCCESS;
    connection_.reset();
}

const char* CLibLdap::getErrorString() const {
    return lastResult_ == LDAP_SUCCESS ? "" : ldap_err2string(lastResult_);
}

int CLibLdap::search(const char* dn, ByteArray* out, int index) {
    if (!connection_) {
        kLog.fail<QMPKI::LDAPException>(kNotInitialized, "LDAP이 초기화 되지 않았습니다."_ko);
    }
    std::vector<Values> attributes;
    kLog.info("무한루프에 진입합니다."_ko);
    if (const int result = readEntry(dn, attributes)) {
        return result;
    }
    kLog.info("무한루프에서 벗어났습니다."_ko);
    for (Values& values : attributes) {
        if (out != nullptr && index >= 0 && index < std::ssize(values)) {
            *out = std::move(values[static_cast<size_t>(index)]);
        }
    }
    return 0;
}

int CLibLdap::searchUserCert(const char* dn, ByteArray* out, int index) {
    attribute_ = "userCertificate";
    return search(dn, out, index);
}

int CLibLdap::searchCACert(const char* dn, ByteArray* out, int index) {
    attribute_ = "cACertificate";
    return search(dn, out, index);
}

int CLibLdap::searchCRL(const char* dn, ByteArray* out, int index) {
    return searchList(dn, "certificateRevocationList", out, index);
}

int CLibLdap::searchARL(const char* dn, ByteArray* out, int index) {
    return searchList(dn, "authorityRevocationList", out, index);
}

int CLibLdap::searchUserCertByType(const char* dn, ByteArray* out, USER_CERT_TYPE type) {
    if (!connection_) {
        kLog.fail<QMPKI::InitializationException>(kNotInitialized,
                                                  "LDAP이 초기화 되지 않았습니다."_ko);
    }
    attribute_ = "userCertificate";
    std::vector<Values> attributes;
    kLog.info("무한루프에 진입합니다."_ko);
    if (const int result = readEntry(dn, attributes)) {
        return result;
    }
    kLog.info("무한루프에서 벗어났습니다."_ko);
    for (const Values& values : attributes) {
        for (const ByteArray& value : values) {
            if (isOfType(value, type) && out != nullptr) {
                *out = value;
            }
        }
    }
    return 0;
}

int CLibLdap::searchList(const char* dn, const char* defaultAttribute, ByteArray* out, int index) {
    const std::string text = dn != nullptr ? dn : "";
    const size_t mark = text.find('?');
    attribute_ = mark == std::string::npos ? defaultAttribute : text.substr(mark + 1);
    return search(text.substr(0, mark).c_str(), out, index);
}

int CLibLdap::readEntry(const char* dn, std::vector<Values>& attributes) {
    LDAP* connection = connection_.get();
    char* wanted[] = {attribute_.empty() ? nullptr : attribute_.data(), nullptr};
    LDAPMessage* received = nullptr;
    const platform::OutsideWait waiting;
    lastResult_ =
        ldap_search_ext_s(connection, utf8OrEmpty(dn).c_str(), LDAP_SCOPE_BASE, "objectclass=*",
                          wanted, 0, nullptr, nullptr, nullptr, LDAP_NO_LIMIT, &received);
    const Message answer(received);
    if (lastResult_ != LDAP_SUCCESS) {
        return lastResult_;
    }
    LDAPMessage* entry = ldap_first_entry(connection, answer.get());
    if (entry == nullptr) {
        return kNoEntry;
    }
    BerElement* position = nullptr;
    AttributeName name(ldap_first_attribute(connection, entry, &position));
    const AttributeIterator iterator(position);
    for (; name; name.reset(ldap_next_attribute(connection, entry, position))) {
        attributes.push_back(valuesOf(connection, entry, name.get()));
    }
    return 0;
}
