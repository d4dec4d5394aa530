// One request of a page: its parsed JSON and the headers that tell pages apart. Nothing here
// fails: a member that is absent or of the wrong type reads as empty. All texts are CP949.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <string_view>

namespace QMUtil {

std::string getBrowserNameFromUserAgent(std::string_view userAgent);

}  // namespace QMUtil

namespace handler {

class Request {
public:
    /// `utf8Text` is the JSON as the page sent it. Text that is no JSON counts as "{}".
    Request(std::string_view utf8Text, std::string referrer, std::string userAgent,
            std::string origin = {});

    [[nodiscard]] int getRid() const { return rid_; }
    [[nodiscard]] const std::string& getSid() const { return sid_; }
    /// "rtype": the form of the reply.
    [[nodiscard]] const std::string& getReplyType() const { return replyType_; }

    /// "cmd" may name both, as "module.command".
    [[nodiscard]] const std::string& getCmd() const { return cmd_; }
    [[nodiscard]] const std::string& getModule() const { return module_; }

    [[nodiscard]] const std::string& getReferrer() const { return referrer_; }
    [[nodiscard]] const std::string& getUserAgent() const { return userAgent_; }
    /// Shared by the pages of one kind of browser, one referring URL and one origin, the opaque
    /// "null" too. A request that names no referring URL and no origin, or only "null", shares it
    /// only with its own session id.
    [[nodiscard]] std::string getClientId() const;
    /// The origin of the calling page ("null" for every opaque one), else that of its referring
    /// URL; empty for neither. Pages of one site share the agent's room fairly with other sites.
    [[nodiscard]] std::string getSite() const;

    [[nodiscard]] const Json::Value& getRoot() const { return root_; }
    [[nodiscard]] const Json::Value& getData() const;
    /// The command's parameters, once the dispatcher has deciphered them.
    [[nodiscard]] const Json::Value& getParam() const { return getData(); }
    [[nodiscard]] const Json::Value& getOptions() const;

    /// Replaces "data" of a request whose root is an object.
    void setData(Json::Value data);
    /// Takes "data" out, leaving null in its place.
    Json::Value takeData();

    /// The request's share of the memory budget, which it holds while it is handed over, waits
    /// and runs, until its answer is counted in its place.
    void keepShare(std::shared_ptr<void> share, std::size_t bytes) {
        share_ = std::move(share);
        counted_ = share_ ? bytes : 0;
    }
    /// The bytes that its share counts.
    [[nodiscard]] std::size_t countedBytes() const { return counted_; }
    void releaseShare() { keepShare(nullptr, 0); }

private:
    std::string referrer_;
    std::string userAgent_;
    std::string origin_;
    Json::Value root_;
    std::shared_ptr<void> share_;
    std::size_t counted_ = 0;
    // Read once from the root, which only ever changes its "data".
    std::string sid_;
    std::string cmd_;
    std::string module_;
    std::string replyType_;
    int rid_ = 0;
};

}  // namespace handler
