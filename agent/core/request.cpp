#include "agent/core/request.h"

#include <algorithm>
#include <array>

#include "agent/core/response.h"
#include "common/hash.h"
#include "common/json.h"
#include "common/strings.h"

std::string QMUtil::getBrowserNameFromUserAgent(std::string_view userAgent) {
    // The order decides, since browsers name their ancestors too.
    static constexpr std::pair<const char*, const char*> kBrowsers[] = {
        {"msie", "ie"},
        {"trident", "ie"},
        {"edge", "edge"},
        {"navigator", "navigator"},
        {"opr", "opera"},
        {"firefox", "firefox"},
        {"chromeplus", "chromeplus"},
        {"chrome", "chrome"},
        {"safari", "safari"},
        {"opera", "opera"},
    };
    const std::string text = Util::String::ToLower(userAgent);
    for (const auto& [token, name] : kBrowsers) {
        if (text.find(token) != std::string::npos) {
            return name;
        }
    }
    return "unknown";
}

namespace handler {
namespace {

constexpr std::string_view kOpaqueOrigin = "null";

const Json::Value& memberOrEmptyObject(const Json::Value& source, std::string_view key) {
    static const Json::Value kEmptyObject(Json::objectValue);
    const Json::Value* member = Util::Json::Find(source, key);
    return member != nullptr ? *member : kEmptyObject;
}

// "cmd" may name both, as "module.command".
std::string commandOf(const std::string& cmd) {
    if (cmd.find('.') == std::string::npos) {
        return cmd;
    }
    const auto parts = Util::String::Split(cmd, '.');
    if (parts.size() == 1) {
        return cmd;
    }
    return parts.empty() ? std::string() : parts[1];
}

std::string moduleOf(std::string named, const std::string& cmd) {
    if (!named.empty()) {
        return named;
    }
    if (cmd.find('.') == std::string::npos) {
        return {};
    }
    const auto parts = Util::String::Split(cmd, '.');
    return parts.size() == 2 ? parts[0] : std::string();
}

}  // namespace

Request::Request(std::string_view utf8Text, std::string referrer, std::string userAgent,
                 std::string origin)
    : referrer_(std::move(referrer)), userAgent_(std::move(userAgent)), origin_(std::move(origin)) {
    if (!Util::Json::ParseUtf8(utf8Text, root_)) {
        root_ = Json::objectValue;
    }
    // Found in one pass over the root's members instead of a search for each.
    enum Named { kSid, kCmd, kModule, kRid, kReplyType, kNamed };
    static constexpr std::array<std::string_view, kNamed> kNames = {"sid", "cmd", "module",
                                                                    JsonKey::rid(), "rtype"};
    std::array<const Json::Value*, kNamed> found{};
    if (root_.isObject()) {
        for (auto member = root_.begin(); member != root_.end(); ++member) {
            const char* end = nullptr;
            const char* name = member.memberName(&end);
            const auto at = std::ranges::find(kNames, std::string_view(name, end));
            if (at != kNames.end()) {
                found[static_cast<std::size_t>(at - kNames.begin())] = &*member;
            }
        }
    }
    sid_ = Util::Json::TextOf(found[kSid]);
    const std::string cmd = Util::Json::TextOf(found[kCmd]);
    cmd_ = commandOf(cmd);
    module_ = moduleOf(Util::Json::TextOf(found[kModule]), cmd);
    rid_ = Util::Json::IntOf(found[kRid]);
    replyType_ = Util::Json::TextOf(found[kReplyType]);
}

// A header holds no line break, so the four forms never meet. Pages that hide both headers (a
// "no-referrer" policy, a file) would otherwise all share one instance, and what one user chose.
// An opaque origin, "null", is no origin of the referring page: a sandboxed frame sends it with
// its parent's URL, and must not share the parent's instance.
std::string Request::getClientId() const {
    std::string page = referrer_;
    if (origin_ == kOpaqueOrigin && referrer_.empty()) {
        page = "\n" + origin_ + "\n" + getSid();
    } else if (!origin_.empty()) {
        page += "\n" + origin_;
    } else if (referrer_.empty()) {
        page = "\n\n" + getSid();
    }
    // A thread serves a connection's requests in turn, and each of them names the same browser.
    thread_local std::string lastUserAgent;
    thread_local std::string lastBrowser;
    if (lastBrowser.empty() || userAgent_ != lastUserAgent) {
        lastBrowser = QMUtil::getBrowserNameFromUserAgent(userAgent_);
        lastUserAgent = userAgent_;
    }
    return Util::Hash::MakeClientKey(lastBrowser, page);
}

// Opaque origins are one site among others, whatever page they name: none can act as its referrer.
std::string Request::getSite() const {
    if (!origin_.empty()) {
        return origin_;
    }
    const auto scheme = referrer_.find("://");
    if (scheme == std::string::npos) {
        return referrer_;
    }
    return referrer_.substr(0, referrer_.find('/', scheme + 3));
}

const Json::Value& Request::getData() const {
    return memberOrEmptyObject(root_, JsonKey::data());
}

const Json::Value& Request::getOptions() const {
    return memberOrEmptyObject(getData(), JsonKey::options());
}

void Request::setData(Json::Value data) {
    root_[JsonKey::data()] = std::move(data);
}

Json::Value Request::takeData() {
    Json::Value data;
    if (root_.isObject() && root_.isMember(JsonKey::data())) {
        data.swap(root_[JsonKey::data()]);
    }
    return data;
}

}  // namespace handler
