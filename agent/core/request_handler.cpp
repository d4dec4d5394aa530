#include "agent/core/request_handler.h"

#include <optional>

#include "common/com_util.h"
#include "common/files.h"
#include "common/json.h"
#include "common/strings.h"
#include "platform/code_page.h"
#include "platform/component.h"

namespace handler {
namespace {

using Util::String::EqualsNoCase;

Response getVersion() {
    static constexpr std::pair<const char*, const char*> kComponents[] = {
        {"qmtoolkit", platform::class_id::kToolkit},
        {"qmxmltoolkit", platform::class_id::kXmlToolkit},
        {"axqmclientx", platform::class_id::kIssuanceControl},
        {"tarnhop", "{4143CA92-4C48-431B-A583-782128987B53}"},
    };
    Json::Value record;
    record["jx"] = kAgentVersion;
    for (const auto& [name, classId] : kComponents) {
        record[name] = Util::File::GetFileVersion(CComUtil::GetServer(classId));
    }
    return makeSuccessResponse(std::move(record));
}

bool decryptRequestData(Request& request, const sc::QMSecureChannel& channel) {
    const Json::Value& data = request.getData();
    if (!data.isString()) {
        return false;
    }
    const platform::SecretBytes plain = channel.decrypt(data.asString());
    if (plain.empty()) {
        return false;
    }
    // Parameters that are no JSON are no failure: the command finds its own missing.
    Json::Value parameters;
    Util::Json::ParseUtf8(platform::asText(plain), parameters);
    request.setData(std::move(parameters));
    return true;
}

// Failures and the answer "queued" travel in the clear.
void encryptResponseData(Response& response, const sc::QMSecureChannel& channel) {
    response.set("enc", response.isSuccess());
    if (response.isSuccess()) {
        const std::string json = Util::Json::ToString(response.getDataValue());
        response.setData(channel.invoke(Util::String::AnsiToUtf8(json)));
    }
}

// Each channel, instance and result keeps its sid.
std::optional<Response> refuseLongSid(const Request& request) {
    if (request.getSid().size() <= kMaxSidLength) {
        return std::nullopt;
    }
    return Response(kInvalidParameter, "SID가 너무 김"_ko);
}

}  // namespace

Response RequestHandler::exec(Request request) {
    const std::string cmd = request.getCmd();
    if (request.getModule().empty() || cmd.empty()) {
        return {kInvalidParameter, "Module 또는 Cmd 파라미터가 없음."_ko};
    }
    if (cmd == "jxGetVersion") {
        return getVersion();
    }
    if (request.getSid().empty()) {
        return {kInvalidParameter, "SID가 없음"_ko};
    }
    if (auto refusal = refuseLongSid(request)) {
        return std::move(*refusal);
    }
    try {
        return callModule(std::move(request));
    } catch (const sc::QMSecureChannelException& error) {
        return {kChannelFailure, error.getMessage()};
    } catch (const std::exception& error) {
        return {kModuleFailure, error.what()};
    }
}

Response RequestHandler::callModule(Request request) {
    modules_.clearOldModule();
    const auto info =
        modules_.findModuleInfo(request.getModule(), request.getClientId(), request.getSite());
    if (!info) {
        return {kModuleFailure, "모듈 이름이 없음"_ko};
    }
    const auto channel = channels_.getSecureChannel(request.getSid(), request.getSite());
    if (!decryptRequestData(request, *channel)) {
        return {kChannelFailure, "데이터 복호화 오류"_ko};
    }
    const bool keepsAlive = !EqualsNoCase(request.getCmd(), "getResult");
    Response response = info->exec(std::move(request));
    if (keepsAlive) {
        info->touch();
    }
    encryptResponseData(response, *channel);
    return response;
}

Response RequestHandler::exec_sc(const Request& request) {
    if (auto refusal = refuseLongSid(request)) {
        return std::move(*refusal);
    }
    const std::string cmd = request.getCmd();
    const Json::Value& data = request.getData();
    try {
        const auto channel = channels_.getSecureChannel(request.getSid(), request.getSite());
        if (EqualsNoCase(cmd, "init")) {
            return makeSuccessResponse(channel->init(Util::Json::GetString(data, "nonce")));
        }
        if (EqualsNoCase(cmd, "invoke")) {
            return makeSuccessResponse(channel->invoke(Util::Json::GetString(data, "data")));
        }
        return {kInvalidParameter, "잘못된 보안채널 파라미터"_ko};
    } catch (const sc::QMSecureChannelException& error) {
        return {kChannelFailure, error.getMessage() + " : " + std::to_string(error.getCode())};
    } catch (const agent::BudgetExceeded& error) {
        return {kModuleFailure, error.what()};
    }
}

}  // namespace handler
