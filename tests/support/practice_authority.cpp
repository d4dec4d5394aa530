/*
 * Drives a child process by JSON, one line for a request and one for its answer. The constructor
 * starts the process and reads a first line, the description, which the accessors use from then
 * on. The commands go through call(), which must read the answer before the next request is
 * written, so one object must not be used from two threads at once.
 */
#include "tests/support/practice_authority.h"

#include <json/reader.h>
#include <json/writer.h>

#include <sstream>
#include <stdexcept>

namespace test {

Json::Value toJson(platform::ByteView bytes) {
    Json::Value value;
    // The object keeps bytes apart from plain text: the bytes 0x01 0x23 become {"hex": "0123"}.
    value["hex"] = platform::toHex(bytes);
    return value;
}

platform::Bytes bytesOf(const Json::Value& value) {
    return platform::fromHex(value["hex"].asString()).value();
}

Json::Value jsonList(std::initializer_list<Json::Value> items) {
    // The explicit type makes an empty list an empty array instead of null.
    Json::Value list(Json::arrayValue);
    for (const auto& item : items) {
        list.append(item);
    }
    return list;
}

// Members are set up in the order of their declaration: the process needs the folder, and
// readLine() needs the process. Destruction runs backwards, so the process has ended before its
// folder is removed.
PracticeAuthority::PracticeAuthority()
    : process_("practice.authority", folder_.path()), description_(readLine()) {}

Json::Value PracticeAuthority::readLine() {
    Json::Value value;
    std::istringstream(process_.readLine()) >> value;
    return value;
}

Json::Value PracticeAuthority::call(const std::string& command, const Arguments& arguments) {
    Json::Value request;
    request["command"] = command;
    for (const auto& [name, value] : arguments) {
        // A repeated name keeps its last value, and an argument named "command" would replace the
        // command.
        request[name] = value;
    }
    Json::FastWriter writer;
    // writeLine() adds the line end itself; a second one would send an empty line.
    writer.omitEndingLineFeed();
    process_.writeLine(writer.write(request));
    const Json::Value answer = readLine();
    // The answer has been read in full by now, so further calls stay in step after the exception.
    if (answer.isMember("error")) {
        throw std::runtime_error(answer["error"].asString());
    }
    return answer["result"];
}

const char* PracticeAuthority::encryptionCertificateUrl() const {
    // The pointer stays valid while this object lives, as description_ is not changed after
    // construction.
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
    // The child runs in the source folder, so a relative path would mean another place there.
    call("write_client_configuration",
         {{"folder", std::filesystem::absolute(folder).string()}, {"timeout", timeoutSeconds}});
}

}  // namespace test
