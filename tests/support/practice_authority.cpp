#include "tests/support/practice_authority.h"

#include <json/reader.h>
#include <json/writer.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "tests/support/locations.h"

namespace test {
namespace {

/// The channel becomes the authority's standard input and output.
pid_t startAuthority(const std::filesystem::path& folder, int channel) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, sourceDir().c_str());
    const char* arguments[] = {PYTHON, "-B", "-m", "practice.authority", folder.c_str(), nullptr};
    pid_t process = -1;
    const int failure =
        posix_spawn(&process, PYTHON, &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failure == 0 ? process : -1;
}

}  // namespace

Json::Value toJson(platform::ByteView bytes) {
    Json::Value value;
    value["hex"] = platform::toHex(bytes);
    return value;
}

platform::Bytes bytesOf(const Json::Value& value) {
    return platform::fromHex(value["hex"].asString()).value();
}

Json::Value jsonList(std::initializer_list<Json::Value> items) {
    Json::Value list(Json::arrayValue);
    for (const auto& item : items) {
        list.append(item);
    }
    return list;
}

PracticeAuthority::PracticeAuthority() {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        throw std::runtime_error("no channel to the practice authority");
    }
    channel_ = ends[0];
    process_ = startAuthority(folder_.path(), ends[1]);
    close(ends[1]);
    try {
        description_ = readLine();
    } catch (...) {
        stop();
        throw;
    }
}

PracticeAuthority::~PracticeAuthority() {
    stop();
}

void PracticeAuthority::stop() {
    shutdown(channel_, SHUT_RDWR);  // Forked children of the test may hold the descriptor too.
    close(channel_);
    if (process_ > 0) {
        waitpid(process_, nullptr, 0);
    }
}

Json::Value PracticeAuthority::readLine() {
    std::string line;
    std::array<char, 4096> buffer{};
    while (!line.ends_with('\n')) {
        const ssize_t count = read(channel_, buffer.data(), buffer.size());
        if (count > 0) {
            line.append(buffer.data(), static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            throw std::runtime_error("the practice authority has ended");
        }
    }
    Json::Value value;
    std::istringstream(line) >> value;
    return value;
}

Json::Value PracticeAuthority::call(const std::string& command, const Arguments& arguments) {
    Json::Value request;
    request["command"] = command;
    for (const auto& [name, value] : arguments) {
        request[name] = value;
    }
    const std::string line = Json::FastWriter().write(request);
    if (send(channel_, line.data(), line.size(), MSG_NOSIGNAL) != std::ssize(line)) {
        throw std::runtime_error("the practice authority has ended");
    }
    const Json::Value answer = readLine();
    if (answer.isMember("error")) {
        throw std::runtime_error(answer["error"].asString());
    }
    return answer["result"];
}

const char* PracticeAuthority::encryptionCertificateUrl() const {
    return description_["encryption_certificate_url"].asCString();
}

PracticeAuthority::Enrolment PracticeAuthority::enrol(const Arguments& arguments) {
    const Json::Value result = call("enrol", arguments);
    return {result["reference"].asString(), result["code"].asString(), result["subject"].asString(),
            result["idn"].asString()};
}

PracticeAuthority::Subscriber PracticeAuthority::issuePairs(const Arguments& arguments) {
    const Json::Value result = call("issue_pairs", arguments);
    return {{bytesOf(result["sign_certificate"]), bytesOf(result["sign_key"])},
            {bytesOf(result["km_certificate"]), bytesOf(result["km_key"])},
            result["subject"].asString(),
            result["idn"].asString()};
}

PracticeAuthority::Pair PracticeAuthority::issue(const Arguments& arguments) {
    const Json::Value result = call("issue", arguments);
    return {bytesOf(result["certificate"]), bytesOf(result["key"])};
}

void PracticeAuthority::revoke(platform::ByteView certificate, const std::string& reason) {
    call("revoke", {{"certificate", toJson(certificate)}, {"reason", reason}});
}

std::string PracticeAuthority::status(platform::ByteView certificate) {
    return call("status", {{"certificate", toJson(certificate)}}).asString();
}

void PracticeAuthority::misbehave(const std::string& step, const std::string& fault) {
    call("misbehave", {{"step", step}, {"fault", fault}});
}

void PracticeAuthority::writeClientConfiguration(const std::filesystem::path& folder,
                                                 int timeoutSeconds) {
    call("write_client_configuration",
         {{"folder", std::filesystem::absolute(folder).string()}, {"timeout", timeoutSeconds}});
}

}  // namespace test
