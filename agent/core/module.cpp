#include "agent/core/module.h"

#include <algorithm>
#include <iterator>

#include "agent/core/log.h"
#include "agent/core/running_slots.h"
#include "common/json.h"
#include "platform/code_page.h"
#include "platform/component.h"
#include "platform/outside_wait.h"
#include "platform/page_site.h"

namespace jxmodule {

using handler::kModuleFailure;
using handler::makeErrorResponse;
using handler::Request;
using handler::Response;

namespace {

constexpr const char* kComException = "COM Exception : ";
constexpr std::size_t kRunningAtOnce = 4;
// A request to run at once up to this size, as parsed, waits without a refusal, so that a
// "getResult", which gives room back, is served in a full budget. What this lets past the budget
// is bounded by kMaxOutstanding such requests for each instance: a request outlives the
// connection that sent it, so closed connections could otherwise pile them up.
constexpr std::size_t kAlwaysWaits = std::size_t{16} << 10;

RunningSlots& runningSlots() {
    static RunningSlots slots(kRunningAtOnce);
    return slots;
}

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

bool Module::isQuickCmd(const Request& /*request*/) const {
    return false;
}

bool Module::isIdle() const {
    return !running_ && queue_.empty() && !runningAtOnce_ && atOnce_.empty();
}

std::optional<Response> Module::answerWithoutRunning(Request& request) {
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
    return std::nullopt;
}

Response Module::exec(Request request) {
    if (auto answer = answerWithoutRunning(request)) {
        return std::move(*answer);
    }
    return runRequest(request, "");
}

void Module::exec(Request request, Answer answer) {
    if (auto ready = answerWithoutRunning(request)) {
        answer(std::move(*ready));
        return;
    }
    if (isQuickCmd(request) && runQuickly(request, answer)) {
        return;
    }
    // What its share, if any, does not count yet.
    const std::size_t parsedSize = agent::approximateSize(request.getRoot());
    const std::size_t waitingSize =
        parsedSize > request.countedBytes() ? parsedSize - request.countedBytes() : 0;
    {
        std::unique_lock lock(mutex_);
        if (stopped_) {
            return;  // Dropped: the page's connection closes.
        }
        if (atOnce_.size() >= kMaxOutstanding) {
            lock.unlock();
            answer(makeErrorResponse("대기 중인 Cmd가 너무 많음"_ko, kModuleFailure));
            return;
        }
        // A request that waits its turn is kept like a queued one, so that a page cannot pile
        // up large requests behind a slow command of its instance.
        auto share = waitingSize <= kAlwaysWaits ? agent::memoryBudget().reserveAnyway(waitingSize)
                                                 : agent::memoryBudget().tryReserve(waitingSize);
        if (!share) {
            lock.unlock();
            answer(makeErrorResponse(agent::BudgetExceeded().what(), kModuleFailure));
            return;
        }
        if (!atOnceWorker_.joinable()) {
            atOnceWorker_ = std::thread(&Module::processAtOnce, this);
        }
        atOnce_.push_back({std::move(request), std::move(answer), std::move(*share)});
    }
    // The caller goes on at once: a serving thread that waited here would hold back every other
    // page's request on it.
    wakeAtOnce_.notify_one();
}

Response Module::execCmdAsync(Request request) {
    const std::size_t parsedSize = agent::approximateSize(request.getRoot());
    auto share = agent::memoryBudget().tryReserve(
        parsedSize > request.countedBytes() ? parsedSize - request.countedBytes() : 0);
    if (!share) {
        return makeErrorResponse(agent::BudgetExceeded().what(), kModuleFailure);
    }
    {
        const std::scoped_lock lock(mutex_);
        if (queue_.size() + results_.size() + (running_ ? 1 : 0) >= kMaxOutstanding) {
            return makeErrorResponse("대기 중인 Cmd가 너무 많음"_ko, kModuleFailure);
        }
        if (!worker_.joinable()) {
            worker_ = std::thread(&Module::processRequests, this);
        }
        queue_.push_back({std::move(request), std::move(*share)});
    }
    wakeWorker_.notify_one();
    return Response(handler::kQueued);
}

Response Module::getResult(const Request& request) {
    Json::Value entries(Json::arrayValue);
    auto shares = std::make_shared<std::vector<agent::MemoryBudget::Share>>();
    std::size_t bytes = 0;
    for (ModuleResult& result : takeResultsBySid(request.getSid())) {
        entries.append(describe(result));
        bytes += result.share.size();
        shares->push_back(std::move(result.share));
    }
    // The results' room passes to the reply, so that no other command takes it in between.
    Response response = handler::makeSuccessResponse(std::move(entries));
    response.carry(std::move(shares), bytes);
    return response;
}

bool Module::isBusy() const {
    const std::scoped_lock lock(mutex_);
    return !isIdle();
}

void Module::stop() {
    std::deque<AtOnce> dropped;  // Their pages' connections close; outside the lock.
    const std::scoped_lock lock(mutex_);
    stopped_ = true;
    queue_.clear();
    dropped.swap(atOnce_);
    wakeWorker_.notify_one();
    wakeAtOnce_.notify_one();
}

void Module::clearProcessThread() {
    stop();
    for (std::thread* thread : {&worker_, &atOnceWorker_}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void Module::processRequests() {
    std::unique_lock lock(mutex_);
    while (true) {
        wakeWorker_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (stopped_) {
            return;
        }
        Queued queued = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;

        lock.unlock();
        ModuleResult result = keep(queued.request, runRequest(queued.request, kComException));
        lock.lock();

        results_.push_back(std::move(result));
        running_ = false;
    }
}

// A result that does not fit the budget is kept as a failure: the page still learns its outcome.
ModuleResult Module::keep(Request& request, Response response) {
    request.releaseShare();  // The result is counted in its place.
    std::string sid = request.getSid();
    const std::size_t size = sizeof(ModuleResult) + sid.size();
    if (auto share =
            agent::memoryBudget().tryReserve(size + agent::approximateSize(response.getValue()))) {
        return {std::move(sid), request.getRid(), std::move(response), std::move(*share)};
    }
    Response refusal = makeErrorResponse(agent::BudgetExceeded().what(), kModuleFailure);
    auto share =
        agent::memoryBudget().tryReserve(size + agent::approximateSize(refusal.getValue()));
    return {std::move(sid), request.getRid(), std::move(refusal),
            share ? std::move(*share) : agent::MemoryBudget::Share()};
}

void Module::processAtOnce() {
    std::unique_lock lock(mutex_);
    while (true) {
        wakeAtOnce_.wait(lock,
                         [this] { return stopped_ || (!atOnce_.empty() && !runningAtOnce_); });
        if (stopped_) {
            return;
        }
        std::optional<AtOnce> next(std::move(atOnce_.front()));
        atOnce_.pop_front();
        runningAtOnce_ = true;

        lock.unlock();
        Response response = [&] {
            const auto slot = runningSlots().take(next->request.getSite());
            // It waited for a slot as it waited for its turn. Running, it stays counted by the
            // share that it brought; what that does not count is bounded by its size.
            next->share = agent::MemoryBudget::Share();
            return runInSlot(next->request);
        }();
        next->answer(std::move(response));
        next.reset();  // What the answer held goes before the instance counts as idle.
        lock.lock();

        runningAtOnce_ = false;
    }
}

// A quick command runs here while the instance is idle and its site has a slot free; false when
// it must wait its turn instead. Only a request that waits is measured for the budget.
bool Module::runQuickly(Request& request, const Answer& answer) {
    std::unique_lock lock(mutex_);
    if (stopped_) {
        return true;  // Dropped: the page's connection closes.
    }
    if (!isIdle()) {
        return false;
    }
    auto slot = runningSlots().tryTake(request.getSite());
    if (!slot) {
        return false;
    }
    runningAtOnce_ = true;
    lock.unlock();
    Response response = runInSlot(request);
    slot.reset();
    lock.lock();
    runningAtOnce_ = false;
    lock.unlock();
    wakeAtOnce_.notify_one();     // A command handed over meanwhile may start.
    answer(std::move(response));  // Last: it may drop the instance's owner.
    return true;
}

// While the command waits on a peer or the GUI thread, other sites' commands run in its slot.
Response Module::runInSlot(Request& request) {
    const platform::PlaceWhileWaiting place([] { runningSlots().lend(); },
                                            [] { runningSlots().takeBack(); });
    Response response = runRequest(request, "");
    request.releaseShare();  // The result is counted in its place.
    return keepAtOnce(std::move(response));
}

// Results wait for the web-server thread in the budget, and one that does not fit is let go here.
Response Module::keepAtOnce(Response response) {
    if (response.carried()) {
        return response;  // "getResult": the results' room is the answer's already.
    }
    const std::size_t size = agent::approximateSize(response.getValue());
    auto share = agent::memoryBudget().tryReserve(size);
    if (!share) {
        return makeErrorResponse(agent::BudgetExceeded().what(), kModuleFailure);
    }
    response.carry(std::make_shared<agent::MemoryBudget::Share>(std::move(*share)), size);
    return response;
}

Response Module::runRequest(const Request& request, const char* comErrorPrefix) {
    const platform::ForPageSite site(request.getSite());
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

// So that the reply fits the memory budget, one takes at most kResultBytesPerReply, and at least
// one result; the page's next "getResult" takes the rest.
std::vector<ModuleResult> Module::takeResultsBySid(const std::string& sid) {
    const std::scoped_lock lock(mutex_);
    std::vector<ModuleResult> taken;
    std::vector<ModuleResult> kept;
    std::size_t bytes = 0;
    bool full = false;
    for (ModuleResult& result : results_) {
        const bool mine = result.sid == sid;
        full =
            full || (mine && !taken.empty() && bytes + result.share.size() > kResultBytesPerReply);
        if (mine && !full) {
            bytes += result.share.size();
            taken.push_back(std::move(result));
        } else {
            kept.push_back(std::move(result));
        }
    }
    results_ = std::move(kept);
    return taken;
}

}  // namespace jxmodule
