#pragma once

#include <json/value.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "tests/support/practice_process.h"
#include "tests/support/temp_home.h"

namespace test {

/// Bytes to and from the authority's JSON.
Json::Value toJson(platform::ByteView bytes);
platform::Bytes bytesOf(const Json::Value& value);
Json::Value jsonList(std::initializer_list<Json::Value> items);

/// A practice authority of the test's own, which runs while this object lives. Its texts are
/// UTF-8; a command that fails throws.
class PracticeAuthority {
public:
    using Arguments = std::vector<std::pair<std::string, Json::Value>>;

    struct Enrolment {
        std::string reference;
        std::string code;
        std::string subject;
        std::string idn;
    };

    /// The key is an unencrypted PrivateKeyInfo.
    struct Pair {
        platform::Bytes certificate;
        platform::Bytes key;
    };

    struct Subscriber {
        Pair sign;
        Pair km;
        std::string subject;
        std::string idn;
    };

    PracticeAuthority();

    /// Calls any method of the class Authority in practice/authority/authority.py.
    Json::Value call(const std::string& command, const Arguments& arguments = {});

    /// A text of its description, such as "ldap_url", "ca_dn" or "policy".
    std::string text(const char* name) const { return description_[name].asString(); }
    const char* host() const { return description_["host"].asCString(); }
    const char* encryptionCertificateUrl() const;
    int tcpPort() const { return description_["tcp_port"].asInt(); }
    int httpPort() const { return description_["http_port"].asInt(); }
    platform::Bytes root() const { return bytesOf(description_["root"]); }
    platform::Bytes ca() const { return bytesOf(description_["ca"]); }

    /// Holds root, ca and encryption, each as .pem and .der.
    const std::filesystem::path& folder() const { return folder_.path(); }

    Enrolment enrol(const Arguments& arguments = {});
    Subscriber issuePairs(const Arguments& arguments = {});
    Pair issue(const Arguments& arguments = {});
    void revoke(platform::ByteView certificate, const std::string& reason = "keyCompromise");
    std::string status(platform::ByteView certificate);
    void misbehave(const std::string& step, const std::string& fault);
    void writeClientConfiguration(const std::filesystem::path& folder, int timeoutSeconds = 60);

private:
    Json::Value readLine();

    TempFolder folder_;
    PracticeProcess process_;
    Json::Value description_;
};

}  // namespace test
