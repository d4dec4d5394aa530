#include "agent/core/request_handler.h"

#include <future>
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

// The enciphered text goes as soon as it is deciphered, and is read where it lies.
bool decryptRequestData(Request& request, const sc::QMSecureChannel& channel) {
    if (!request.getData().isString()) {
        return false;
    }
    platform::SecretBytes plain;
    {
        const Json::Value data = request.takeData();
        const char* begin = nullptr;
        const char* end = nullptr;
        data.getString(&begin, &end);
        plain = channel.decrypt(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    }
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
        std::string json = Util::Json::ToString(response.getDataValue());
        response.setData({});  // The plain data goes before its enciphered form is made.
        response.setData(channel.invoke(Util::String::TakeAnsiToUtf8(std::move(json))));
    }
}

// Each channel, instance and result keeps its sid.
std::optional<Response> refuseLongSid(const Request& request) {
    if (request.getSid().size() <= kMaxSidLength) {
        return std::nullopt;
    }
    return Response(kInvalidParameter, "SID가 너무 김"_ko);
}

// A result that did not fit the memory budget is answered as a reply that does not fit.
void refuseOverBudget(const Response& response) {
    static const Json::Value refusal =
        Response(kModuleFailure, agent::BudgetExceeded().what()).getValue();
    if (response.getValue() == refusal) {
        throw agent::BudgetExceeded();
    }
}

// The failures of a module call that the dispatcher turns into answers.
template <typename Answer, typename Work>
void answerFailures(const Answer& answer, const Work& work) {
    try {
        work();
    } catch (const sc::QMSecureChannelException& error) {
        answer({kChannelFailure, error.getMessage()});
    } catch (const std::exception& error) {
        answer({kModuleFailure, error.what()});
    }
}

}  // namespace

void RequestHandler::exec(Request request, const Resume& resume, Answer answer) {
    const std::string cmd = request.getCmd();
    if (request.getModule().empty() || cmd.empty()) {
        answer({kInvalidParameter, "Module 또는 Cmd 파라미터가 없음."_ko});
    } else if (cmd == "jxGetVersion") {
        answer(getVersion());
    } else if (request.getSid().empty()) {
        answer({kInvalidParameter, "SID가 없음"_ko});
    } else if (auto refusal = refuseLongSid(request)) {
        answer(std::move(*refusal));
    } else {
        answerFailures(answer, [&] { callModule(std::move(request), resume, answer); });
    }
}

Response RequestHandler::exec(Request request) {
    std::promise<Response> answered;
    exec(
        std::move(request), [](const std::function<void()>& work) { work(); },
        [&answered](Response response) { answered.set_value(std::move(response)); });
    return answered.get_future().get();
}

void RequestHandler::callModule(Request request, const Resume& resume, Answer answer) {
    modules_.clearOldModule();
    auto info =
        modules_.findModuleInfo(request.getModule(), request.getClientId(), request.getSite());
    if (!info) {
        answer({kModuleFailure, "모듈 이름이 없음"_ko});
        return;
    }
    auto channel = channels_.getSecureChannel(request.getSid(), request.getSite());
    if (!decryptRequestData(request, *channel)) {
        answer({kChannelFailure, "데이터 복호화 오류"_ko});
        return;
    }
    const bool keepsAlive = !EqualsNoCase(request.getCmd(), "getResult");
    jxmodule::Module& module = info->instance();
    // What the module's thread holds goes with the work that it hands back, so that the last
    // reference to the instance is never dropped on the instance's own thread.
    module.exec(std::move(request), [resume, answer = std::move(answer), info = std::move(info),
                                     channel = std::move(channel),
                                     keepsAlive](Response response) mutable {
        resume([answer = std::move(answer), info = std::move(info), channel = std::move(channel),
                keepsAlive, response = std::move(response)]() mutable {
            if (keepsAlive) {
                info->touch();
            }
            answerFailures([&response](Response failure) { response = std::move(failure); },
                           [&] {
                               refuseOverBudget(response);
                               encryptResponseData(response, *channel);
                           });
            answer(std::move(response));
        });
    });
}

Response RequestHandler::exec_sc(const Request& request) {
    if (auto refusal = refuseLongSid(request)) {
        return std::move(*refusal);
    }
    const std::string& cmd = request.getCmd();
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
