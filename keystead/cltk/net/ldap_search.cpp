#include <ldap.h>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/trace.h"
#include "platform/c_handle.h"
#include "platform/outside_wait.h"

namespace keystead::cltk {
namespace {

void unbind(LDAP* connection) {
    ldap_unbind_ext(connection, nullptr, nullptr);
}

void freeIterator(BerElement* iterator) {
    ber_free(iterator, 0);
}

using Connection = platform::CHandle<LDAP, unbind>;
using Values = platform::CHandle<berval*, ldap_value_free_len>;

void debug(const CLTK_API_CTX& ctx, const char* step) {
    writeTrace(ctx, "debug - CLTK_DSAP_GetDataByURL - %s", step);
}

void requireSuccess(int result, int code, const std::string& message) {
    if (result != LDAP_SUCCESS) {
        throw ApiError::fromLdap(code, message, result, ldap_err2string(result));
    }
}

void setLimits(LDAP* connection, int seconds) {
    // The manager's set-up asks the directories, and runs before every command of the agent.
    constexpr int kLongestConnectSeconds = 10;
    const timeval connectLimit = {std::min(seconds, kLongestConnectSeconds), 0};
    const timeval limit = {seconds, 0};
    ldap_set_option(connection, LDAP_OPT_NETWORK_TIMEOUT, &connectLimit);
    ldap_set_option(connection, LDAP_OPT_TIMEOUT, &limit);
    // The library allocates whatever length a message announces, and the limit below would not
    // hold on the connections that it opens to follow referrals.
    ldap_set_option(connection, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ber_len_t largestMessage = 64 << 20;
    Sockbuf* buffer = nullptr;
    if (ldap_get_option(connection, LDAP_OPT_SOCKBUF, &buffer) == LDAP_OPT_SUCCESS) {
        ber_sockbuf_ctrl(buffer, LBER_SB_OPT_SET_MAX_INCOMING, &largestMessage);
    }
}

Connection openLdap(const CLTK_API_CTX& ctx, const DirectoryUrl& url) {
    debug(ctx, "openLdap");
    debug(ctx, "openLdap - ldap_init");
    // The library would take a host with a blank or comma for a list of URLs, of any scheme.
    ensure(url.host.find_first_of(" ,") == std::string::npos, kErrLdapInit);
    const std::string address = platform::printfFormat("ldap://%s:%d", url.host, url.port);
    LDAP* handle = nullptr;
    ensure(ldap_initialize(&handle, address.c_str()) == LDAP_SUCCESS, kErrLdapInit);
    Connection connection(handle);

    debug(ctx, "openLdap - ldap_set_option");
    const int version = LDAP_VERSION3;
    requireSuccess(
        ldap_set_option(handle, LDAP_OPT_PROTOCOL_VERSION, &version), kErrLdapOption,
        platform::printfFormat(standardText(kErrLdapOption), "LDAP_OPT_PROTOCOL_VERSION"));
    setLimits(handle, directoryTimeOut(ctx));

    debug(ctx, "openLdap - ldap_simple_bind_s");
    berval noPassword{};
    const platform::OutsideWait waiting;
    requireSuccess(
        ldap_sasl_bind_s(handle, nullptr, LDAP_SASL_SIMPLE, &noPassword, nullptr, nullptr, nullptr),
        kErrLdapBind, standardText(kErrLdapBind));
    return connection;
}

// The wanted attribute, in any case and with any options; else the first one, or none.
std::string chooseAttribute(LDAP* connection, LDAPMessage* entry, std::string_view wanted) {
    using Name = platform::CHandle<char, ldap_memfree>;
    BerElement* iterator = nullptr;
    Name name(ldap_first_attribute(connection, entry, &iterator));
    const platform::CHandle<BerElement, freeIterator> owner(iterator);
    std::string first = name ? name.get() : "";
    for (; name; name.reset(ldap_next_attribute(connection, entry, iterator))) {
        const std::string_view text = name.get();
        if (platform::equalsIgnoringCase(text.substr(0, text.find(';')), wanted)) {
            return std::string(text);
        }
    }
    return first;
}

Values searchLdap(const CLTK_API_CTX& ctx, LDAP* connection, const std::string& dn,
                  const char* attribute) {
    debug(ctx, "searchLdap");
    const bool forCrl = std::string_view(attribute) == kCrlAttribute;
    const char* attributes[] = {attribute, forCrl ? kArlAttribute : nullptr, nullptr};
    const std::string converted = platform::toUtf8(dn);
    const std::string& base = platform::fromUtf8(converted) == dn ? converted : dn;

    debug(ctx, "searchLdap - ldap_search_s");
    timeval limit = {directoryTimeOut(ctx), 0};
    LDAPMessage* found = nullptr;
    const platform::OutsideWait waiting;
    const int result =
        ldap_search_ext_s(connection, base.c_str(), LDAP_SCOPE_BASE, "(objectclass=*)",
                          const_cast<char**>(attributes), 0, nullptr, nullptr, &limit, 0, &found);
    const platform::CHandle<LDAPMessage, ldap_msgfree> owner(found);
    requireSuccess(result, kErrLdapSearch, standardText(kErrLdapSearch));

    debug(ctx, "searchLdap - ldap_first_entry");
    LDAPMessage* entry = ldap_first_entry(connection, found);
    ensure(entry != nullptr, kErrLdapNoEntry);

    debug(ctx, "searchLdap - ldap_first_attribute");
    const std::string name = chooseAttribute(connection, entry, attribute);
    ensure(!name.empty(), kErrNotPublished);
    Values values(ldap_get_values_len(connection, entry, name.c_str()));
    ensure(values != nullptr, kErrLdapNoValues);
    return values;
}

std::vector<ByteString> fetchValues(const CLTK_API_CTX& ctx, const DirectoryUrl& url,
                                    const char* attribute) {
    const Connection connection = openLdap(ctx, url);
    const Values values = searchLdap(ctx, connection.get(), url.path, attribute);
    std::vector<ByteString> published;
    for (berval** value = values.get(); *value; ++value) {
        debug(ctx, "getIndexedAttribute");
        const std::string_view bytes((*value)->bv_val, (*value)->bv_len);
        if (!bytes.empty() && bytes != "NULL" && !bytes.starts_with("-----")) {
            published.emplace_back(bytes);
        }
    }
    debug(ctx, "searchLdap - closeLdap");
    if (published.empty()) {
        throw ApiError(kErrNotPublished, "해당 위치에 게시된 데이터가 없습니다."_ko);
    }
    return published;
}

}  // namespace

std::vector<ByteString> getDataByLdap(const CLTK_API_CTX& ctx, const DirectoryUrl& url,
                                      const char* attribute) {
    try {
        return fetchValues(ctx, url, attribute);
    } catch (const ApiError& error) {
        throw ApiError(error.code(),
                       platform::printfFormat("접속 정보 : ldap://%s:%d/%s?%s - %s"_ko, url.host,
                                              url.port, url.path, attribute, error.what()));
    }
}

}  // namespace keystead::cltk
