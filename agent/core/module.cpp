#include "agent/core/module.h"

#include <algorithm>
#include <iterator>

#include "agent/core/log.h"
#include "common/json.h"
#include "platform/code_page.h"
#include "platform/component.h"

namespace jxmodule {

using handler::kModuleFailure;
using handler::makeErrorResponse;
using handler::Request;
using handler::Response;

namespace {

constexpr const char* kComException = "COM Exception : ";

Json::Value describe(const ModuleResult& result) {
    const Response& response = result.response;
    Json::Value entry;
    entry[JsonKey::data()] = response.isSuccess() ? response.getDataValue() : response.getValue();
    entry[JsonKey::code()] = Util::Json::GetInt(response.getValue(), JsonKey::code());
    entry[JsonKey::rid()] = result.rid;
    return entry;
}

}  // namespace

Module::~Module() {
    clearProcessThread();
}

bool Module::isExistCmd(const std::string& /*cmd*/) const {
    return false;
}

bool Module::isAsyncCmd(const std::string& /*cmd*/) const {
    return false;
}

Response Module::exec(Request request) {
    if (!isCreated()) {
        return makeErrorResponse("모듈을 생성 실패 : "_ko + request.getModule(), kModuleFailure);
    }
    const std::string cmd = request.getCmd();
    if (!isExistCmd(cmd)) {
        return makeErrorResponse("알수 없는 Cmd : "_ko + cmd, kModuleFailure);
    }
    if (isAsyncCmd(cmd) || Util::Json::GetBool(request.getRoot(), "async")) {
        return execCmdAsync(std::move(request));
    }
    return runRequest(request, "");
}

Response Module::execCmdAsync(Request request) {
    {
        const std::scoped_lock lock(mutex_);
        if (queue_.size() + results_.size() + (running_ ? 1 : 0) >= kMaxOutstanding) {
            return makeErrorResponse("대기 중인 Cmd가 너무 많음"_ko, kModuleFailure);
        }
        if (!worker_.joinable()) {
            worker_ = std::thread(&Module::processRequests, this);
        }
        queue_.push_back(std::move(request));
    }
    wakeWorker_.notify_one();
    return Response(handler::kQueued);
}

Response Module::getResult(const Request& request) {
    Json::Value entries(Json::arrayValue);
    for (const ModuleResult& result : takeResultsBySid(request.getSid())) {
        entries.append(describe(result));
    }
    return handler::makeSuccessResponse(std::move(entries));
}

bool Module::isBusy() const {
    const std::scoped_lock lock(mutex_);
    return running_ || !queue_.empty();
}

void Module::stop() {
    const std::scoped_lock lock(mutex_);
    stopped_ = true;
    queue_.clear();
    wakeWorker_.notify_one();
}

void Module::clearProcessThread() {
    stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Module::processRequests() {
    std::unique_lock lock(mutex_);
    while (true) {
        wakeWorker_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (stopped_) {
            return;
        }
        const Request request = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;

        lock.unlock();
        ModuleResult result{request.getSid(), request.getRid(), runRequest(request, kComException)};
        lock.lock();

        results_.push_back(std::move(result));
        running_ = false;
    }
}

Response Module::runRequest(const Request& request, const char* comErrorPrefix) {
    try {
        return execCmd(request);
    } catch (const platform::ComError& error) {
        LogRecord(LogLevel::Error, "jxmodule::Module::runRequest")
            << kComException << error.message();
        return makeErrorResponse(comErrorPrefix + error.message(), kModuleFailure);
    } catch (const std::exception& error) {
        return makeErrorResponse(error.what(), handler::kHandlerException);
    } catch (...) {
        return makeErrorResponse("알수 없는 오류"_ko, kModuleFailure);
    }
}

std::vector<ModuleResult> Module::takeResultsBySid(const std::string& sid) {
    const std::scoped_lock lock(mutex_);
    const auto first = std::stable_partition(results_.begin(), results_.end(),
                                             [&](const auto& result) { return result.sid != sid; });
    std::vector<ModuleResult> taken(std::make_move_iterator(first),
                                    std::make_move_iterator(results_.end()));
    results_.erase(first, results_.end());
    return taken;
}

}  // namespace jxmodule
