#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "agent/core/idle_time_checker.h"
#include "agent/core/module_store.h"
#include "common/json.h"
#include "platform/code_page.h"
#include "platform/outside_wait.h"
#include "platform/page_site.h"
#include "tests/agent/probe_module.h"

namespace {

using namespace std::chrono_literals;
using handler::Request;
using jxmodule::ModuleStore;
using test::ProbeModule;

Request request(const std::string& cmd, const std::string& sid = "A", int rid = 0) {
    return {R"({"module":"Probe","cmd":")" + cmd + R"(","sid":")" + sid + R"(","rid":)" +
                std::to_string(rid) + "}",
            "", ""};
}

void awaitIdle(const jxmodule::Module& module) {
    while (module.isBusy()) {
        std::this_thread::sleep_for(1ms);
    }
}

std::string results(jxmodule::Module& module, const std::string& sid) {
    awaitIdle(module);
    return Util::Json::ToString(module.exec(request("getResult", sid)).getDataValue());
}

/// Keeps workers inside a command until it opens.
class Gate {
public:
    void hold(jxmodule::Module& module) {
        auto entered = std::make_shared<std::promise<void>>();
        dynamic_cast<ProbeModule&>(module).commands["queuedHold"] = [=, this](const Request&) {
            entered->set_value();
            opened_.wait();
            return handler::Response();
        };
        module.exec(request("queuedHold"));
        entered->get_future().wait();
    }

    /// A command that stays until the gate opens, after `entering`.
    ProbeModule::Command command(std::function<void()> entering = [] {}) const {
        return [opened = opened_, entering](const Request&) {
            entering();
            opened.wait();
            return handler::Response();
        };
    }

    void open() { opening_.set_value(); }

private:
    std::promise<void> opening_;
    std::shared_future<void> opened_ = opening_.get_future();
};

TEST(Module, HandsOutQueuedResultsOnceInOrderAndOnlyToTheirSid) {
    ProbeModule module;
    EXPECT_EQ(module.exec(request("queuedEcho", "A", 1)).toString(),
              R"({"code":2,"data":"","errorMessage":""})");
    module.exec(request("queuedEcho", "a", 2));
    module.exec(request("queuedRefuse", "A", 3));

    EXPECT_EQ(results(module, "A"),
              R"([{"code":0,"data":{},"rid":1},)"
              R"({"code":3,"data":{"code":3,"errorMessage":"refused"},"rid":3}])");
    EXPECT_EQ(results(module, "A"), "[]");
    EXPECT_EQ(results(module, "a"), R"([{"code":0,"data":{},"rid":2}])");
}

TEST(Module, AsyncMemberQueuesButCannotPreventQueuing) {
    ProbeModule module;
    for (const auto& [json, code] : std::map<std::string, int>{
             {R"({"cmd":"echo","async":"TRUE"})", 2},
             {R"({"cmd":"echo","async":0})", 0},
             {R"({"cmd":"queuedEcho","async":false})", 2},
         }) {
        EXPECT_EQ(module.exec({json, "", ""}).getValue()["code"], code) << json;
    }
}

TEST(Module, TurnsEveryFailureIntoAResponse) {
    ProbeModule module;
    const auto reply = [&](const char* cmd) {
        return platform::toUtf8(module.exec(request(cmd)).toString());
    };
    EXPECT_EQ(reply("Echo"), R"({"code":5,"errorMessage":"알수 없는 Cmd : Echo"})");
    EXPECT_EQ(reply("comError"), R"({"code":5,"errorMessage":"Unspecified error"})");
    EXPECT_EQ(reply("exception"), R"({"code":4,"errorMessage":"thrown"})");

    reply("queuedComError");
    EXPECT_EQ(results(module, "A"), R"([{"code":5,"data":{"code":5,"errorMessage":)"
                                    R"("COM Exception : Unspecified error"},"rid":0}])");

    module.hasComponent = false;
    EXPECT_EQ(reply("echo"), R"({"code":5,"errorMessage":"모듈을 생성 실패 : Probe"})");
}

TEST(Module, CommandsAtOnceRunOffTheCallerOneAtATimeInOrderAndKeepTheInstanceBusy) {
    ProbeModule module;
    Gate gate;
    module.commands["hold"] = gate.command();
    std::vector<std::string> answers;
    std::promise<void> answered;
    module.exec(request("hold"), [&](handler::Response) { answers.emplace_back("hold"); });
    module.exec(request("count"), [&](handler::Response response) {
        answers.push_back(Util::Json::ToString(response.getDataValue()));
        answered.set_value();
    });
    EXPECT_TRUE(answers.empty());  // Neither waited for the held command.
    EXPECT_TRUE(module.isBusy());

    gate.open();
    answered.get_future().wait();
    EXPECT_EQ(answers, (std::vector<std::string>{"hold", "1"}));
    awaitIdle(module);
    module.exec(request("queuedEcho"), [&](handler::Response response) {
        EXPECT_EQ(response.getValue()["code"], 2);  // Queued: answered before exec() returns.
        answers.emplace_back("queued");
    });
    EXPECT_EQ(answers.back(), "queued");
}

// The serving thread hands a command at once to its instance and goes on: a slow one of one page
// holds back no other page's request on that thread, not even for a moment.
TEST(Module, ASlowCommandAtOnceHoldsBackNoOtherPagesRequestOnTheCallersThread) {
    constexpr int kTries = 50;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build hands over too slowly for the bound below; its answers still count.
    constexpr auto kQuickest = 1ms;
#else
    constexpr auto kQuickest = 50us;
#endif
    ProbeModule slowPage;
    ProbeModule otherPage;
    slowPage.commands["slow"] = [](const Request&) {
        std::this_thread::sleep_for(1ms);
        return handler::Response();
    };
    std::atomic<int> slowAnswers = 0;
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < kTries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        slowPage.exec(request("slow"), [&](const handler::Response&) { ++slowAnswers; });
        const handler::Response other = otherPage.exec(request("queuedEcho", "B"));
        quickest = std::min(quickest, std::chrono::steady_clock::now() - start);
        EXPECT_EQ(other.getValue()["code"], 2);
    }
    // Handing over takes some microseconds; waiting for the slow command, a millisecond.
    EXPECT_LT(quickest, kQuickest);
    awaitIdle(slowPage);
    EXPECT_EQ(slowAnswers, kTries);
}

// Once bytes already in memory had taken the budget past its limit, every reservation fitted.
TEST(MemoryBudget, NothingFitsWhileBytesReservedAnywayHoldItPastItsLimit) {
    agent::MemoryBudget budget(1024);
    const auto most = budget.tryReserve(1000);
    ASSERT_TRUE(most);
    {
        const auto anyway = budget.reserveAnyway(100);
        EXPECT_EQ(budget.used(), 1100U);
        EXPECT_FALSE(budget.tryReserve(1));
        EXPECT_THROW(budget.reserve(1 << 20), agent::BudgetExceeded);
    }
    EXPECT_TRUE(budget.tryReserve(24));
    EXPECT_FALSE(budget.tryReserve(25));
}

// Large requests that waited behind a slow command of their instance once held memory without
// limit. A small one, such as the "getResult" that gives room back, still waits in a full budget.
TEST(Module, ALargeRequestThatMustWaitIsRefusedInAFullBudgetAndASmallOneWaits) {
    ProbeModule module;
    Gate gate;
    module.commands["hold"] = gate.command();
    module.exec(request("hold"), [](const handler::Response&) {});
    agent::MemoryBudget& budget = agent::memoryBudget();
    // Filled to the last byte, the part that only small shares may take included.
    std::vector<agent::MemoryBudget::Share> full;
    for (std::size_t piece = budget.limit(); piece > 0; piece /= 2) {
        while (auto share = budget.tryReserve(piece)) {
            full.push_back(std::move(*share));
        }
    }
    ASSERT_EQ(budget.used(), budget.limit());

    Request large(R"({"module":"Probe","cmd":"echo","sid":"A","data":{"text":")" +
                      std::string(1U << 20, 'x') + R"("}})",
                  "", "");
    std::vector<int> codes;
    std::promise<void> answered;
    module.exec(std::move(large), [&](const handler::Response& response) {
        codes.push_back(response.getValue()["code"].asInt());
    });
    EXPECT_EQ(codes, std::vector<int>{handler::kModuleFailure});  // At once, without waiting.
    module.exec(request("getResult"), [&](const handler::Response& response) {
        codes.push_back(response.getValue()["code"].asInt());
        answered.set_value();
    });
    full.clear();
    gate.open();
    answered.get_future().wait();
    EXPECT_EQ(codes, (std::vector<int>{handler::kModuleFailure, 0}));
}

// Small requests wait past the budget, and each outlives the connection that sent it: behind a
// command that held its instance, a page that sent and hung up again and again once kept them
// without end. Past the limit of waiting ones they are refused as a full queue is.
TEST(Module, RequestsThatWaitForABusyInstanceStopAtTheLimitOfWaitingOnes) {
    ProbeModule module;
    std::promise<void> entering;
    Gate gate;
    module.commands["hold"] = gate.command([&] { entering.set_value(); });
    module.exec(request("hold"), [](const handler::Response&) {});
    entering.get_future().wait();

    std::atomic<std::size_t> served = 0;
    std::vector<std::string> refusals;
    std::mutex refusalsMutex;
    for (std::size_t n = 0; n <= jxmodule::Module::kMaxOutstanding; ++n) {
        module.exec(request("echo"), [&](const handler::Response& response) {
            if (response.getValue()["code"].asInt() == 0) {
                ++served;
                return;
            }
            const std::scoped_lock lock(refusalsMutex);
            refusals.push_back(platform::toUtf8(response.toString()));
        });
    }
    {
        const std::scoped_lock lock(refusalsMutex);
        EXPECT_EQ(refusals, std::vector<std::string>{
                                R"({"code":5,"errorMessage":"대기 중인 Cmd가 너무 많음"})"});
    }
    gate.open();
    awaitIdle(module);
    EXPECT_EQ(served, jxmodule::Module::kMaxOutstanding);
}

// While every slot runs another site's command, a large request of a fifth site still counts as
// waiting: sites without end once each held one outside the budget.
TEST(Module, ARequestThatWaitsForASlotStaysInTheBudget) {
    Gate gate;
    std::vector<std::unique_ptr<ProbeModule>> busySites;
    std::atomic<int> held = 0;
    for (int site = 0; site < 4; ++site) {
        auto& module = *busySites.emplace_back(std::make_unique<ProbeModule>());
        module.commands["hold"] = gate.command([&] { ++held; });
        module.exec(Request(R"({"module":"Probe","sid":"A","cmd":"hold"})", "", "",
                            "https://busy" + std::to_string(site) + ".example"),
                    [](const handler::Response&) {});
    }
    while (held < 4) {
        std::this_thread::sleep_for(1ms);
    }
    ProbeModule waiting;
    const std::size_t before = agent::memoryBudget().used();
    std::promise<void> answered;
    waiting.exec(Request(R"({"module":"Probe","sid":"A","cmd":"echo","data":{"text":")" +
                             std::string(1U << 20, 'x') + R"("}})",
                         "", "", "https://waiting.example"),
                 [&](const handler::Response&) { answered.set_value(); });
    std::this_thread::sleep_for(50ms);  // Long enough to be handed to its thread, which waits.
    EXPECT_GE(agent::memoryBudget().used(), before + (1U << 20));
    gate.open();
    answered.get_future().wait();
    for (const auto& module : busySites) {
        awaitIdle(*module);
    }
    awaitIdle(waiting);
    EXPECT_LT(agent::memoryBudget().used(), before + (1U << 20));
}

// A command may wait outside while holding what others need, as the toolkit's lock around a
// download: the commands that took its lent slot wait for that, and it must get back to work
// without waiting for one of their slots.
TEST(Module, ACommandBackFromWaitingOutsideNeedsNoSlotOfThoseWaitingForWhatItHolds) {
    constexpr int kOthers = 4;
    std::timed_mutex held;  // They give up after a while, so that a fault fails and ends.
    std::atomic<int> waitingForIt = 0;
    std::atomic<int> served = 0;
    std::vector<std::unique_ptr<ProbeModule>> others;
    const auto run = [](ProbeModule& module, const std::string& site, std::promise<void>* done) {
        module.exec(Request(R"({"module":"Probe","sid":"A","cmd":"run"})", "", "", site),
                    [done](const handler::Response&) {
                        if (done != nullptr) {
                            done->set_value();
                        }
                    });
    };
    ProbeModule holder;
    holder.commands["run"] = [&](const Request&) {
        const std::scoped_lock lock(held);
        {
            const platform::OutsideWait waiting;
            for (int other = 0; other < kOthers; ++other) {
                auto& module = *others.emplace_back(std::make_unique<ProbeModule>());
                module.commands["run"] = [&](const Request&) {
                    ++waitingForIt;
                    if (held.try_lock_for(3s)) {
                        held.unlock();
                        ++served;
                    }
                    return handler::Response();
                };
                run(module, "https://other" + std::to_string(other) + ".example", nullptr);
            }
            while (waitingForIt < kOthers) {
                std::this_thread::sleep_for(1ms);
            }
        }
        return handler::Response();
    };
    std::promise<void> answered;
    run(holder, "https://holder.example", &answered);
    answered.get_future().wait();
    for (const auto& module : others) {
        awaitIdle(*module);
    }
    EXPECT_EQ(served, kOthers);
}

// A quick command spares the hand-over only where that changes nothing that a page sees: behind
// a command of its instance, or of its site on another instance, it waits its turn as before.
TEST(Module, AQuickCommandRunsOnTheCallerOnlyWhenNeitherItsInstanceNorItsSiteIsAtWork) {
    ProbeModule module;
    ProbeModule sameSite;
    Gate gate;
    std::promise<void> entered;
    module.commands["hold"] = gate.command([&] { entered.set_value(); });
    std::vector<std::string> answers;
    std::mutex mutex;
    const auto note = [&](const std::string& name) {
        return [&, name](const handler::Response& response) {
            const std::scoped_lock lock(mutex);
            answers.push_back(name + Util::Json::ToString(response.getValue()["code"]));
        };
    };
    module.exec(request("quickEcho"), note("idle"));
    EXPECT_THAT(answers, testing::ElementsAre("idle0"));  // Answered before exec() returned.

    module.exec(request("hold"), note("hold"));
    entered.get_future().wait();  // It holds its site's slot.
    std::promise<void> last;
    module.exec(request("quickEcho"), note("behind its instance's"));
    sameSite.exec(request("quickRefuse", "B"), [&](const handler::Response& response) {
        note("behind its site's")(response);
        last.set_value();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_THAT(answers, testing::ElementsAre("idle0"));
    gate.open();
    last.get_future().wait();
    awaitIdle(module);
    EXPECT_THAT(answers, testing::UnorderedElementsAre("idle0", "hold0", "behind its instance's0",
                                                       "behind its site's3"));
    EXPECT_LT(std::ranges::find(answers, "hold0"),
              std::ranges::find(answers, "behind its instance's0"));
}

// Pages send such commands one after another with pauses between: between two, the instance's
// thread waits without spending the processor.
TEST(Module, WaitingForTheNextCommandAtOnceCostsNoProcessor) {
    constexpr int kCommands = 100;
    const auto cpuTime = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    ProbeModule module;
    std::vector<std::chrono::nanoseconds> waiting;
    for (int i = 0; i < kCommands; ++i) {
        std::promise<void> answered;
        module.exec(request("count"), [&](handler::Response) { answered.set_value(); });
        answered.get_future().wait();
        const auto start = cpuTime();
        std::this_thread::sleep_for(1ms);
        waiting.push_back(cpuTime() - start);
    }
    // The pause itself costs some microseconds; a thread that spins through it, hundreds, in
    // every pause. The median leaves out the pauses in which a busy machine let the last
    // command's own end run late.
    std::ranges::nth_element(waiting, waiting.begin() + kCommands / 2);
    EXPECT_LT(waiting[kCommands / 2], 100us);
}

// What a command's component keeps for later is kept for the command's site, whichever thread
// runs it.
TEST(Module, EachCommandRunsForTheSiteOfItsPage) {
    ProbeModule module;
    std::mutex mutex;
    std::vector<std::string> sites;
    const auto note = [&](const Request&) {
        const std::lock_guard lock(mutex);
        sites.push_back(platform::pageSite());
        return handler::Response();
    };
    module.commands["siteNow"] = note;
    module.commands["queuedSite"] = note;
    const auto from = [](const char* cmd, std::string referrer, std::string origin) {
        return Request(std::string(R"({"module":"Probe","sid":"A","cmd":")") + cmd + "\"}",
                       std::move(referrer), "", std::move(origin));
    };
    module.exec(from("queuedSite", "https://a.example/page.html", ""));
    awaitIdle(module);
    module.exec(from("siteNow", "", "https://b.example"));
    std::promise<void> answered;
    module.exec(from("siteNow", "https://a.example/x", "https://c.example"),
                [&](const handler::Response&) { answered.set_value(); });
    answered.get_future().wait();
    module.exec(from("siteNow", "", ""));
    EXPECT_THAT(sites, testing::ElementsAre("https://a.example", "https://b.example",
                                            "https://c.example", ""));
    EXPECT_EQ(platform::pageSite(), "");
}

TEST(Module, RefusesMoreThan4096OutstandingCommandsUntilResultsAreFetched) {
    ProbeModule module;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(module.exec(request("queuedEcho")).getValue()["code"], 2);
    }
    EXPECT_EQ(module.exec(request("queuedEcho")).getValue()["code"], 5);
    results(module, "A");
    EXPECT_EQ(module.exec(request("queuedEcho")).getValue()["code"], 2);
}

struct Store : testing::Test {
    std::weak_ptr<jxmodule::ModuleInfo> find(const std::string& client,
                                             const std::string& site = {}) {
        return store.findModuleInfo("Probe", client, site);
    }

    platform::ManualClock clock;
    Gate gate;
    ModuleStore store{{jxmodule::moduleClass<ProbeModule>("Probe")}};
};

TEST_F(Store, DropsAnInstanceAfter1500SecondsWithoutAccess) {
    store.clearOldModule();
    const auto left = find("left");
    const auto used = find("used");
    clock.advance(1500s);
    store.clearOldModule();
    EXPECT_FALSE(left.expired());

    used.lock()->touch();
    clock.advance(1s);
    store.clearOldModule();
    EXPECT_TRUE(left.expired());
    EXPECT_FALSE(used.expired());
}

TEST_F(Store, ExpiryLetsTheRunningCommandEndAndDropsTheQueuedOnes) {
    store.clearOldModule();
    const auto info = find("page");
    auto& module = dynamic_cast<ProbeModule&>(info.lock()->instance());
    module.commands["queuedNever"] = [](const Request&) {
        ADD_FAILURE() << "a dropped command ran";
        return handler::Response();
    };
    gate.hold(module);
    module.exec(request("queuedNever"));

    clock.advance(1501s);
    store.clearOldModule();
    EXPECT_FALSE(info.expired());
    EXPECT_NE(find("page").lock(), info.lock());
    EXPECT_FALSE(store.clear(1ms));

    gate.open();
    EXPECT_TRUE(store.clear(60s));
    EXPECT_TRUE(info.expired());
}

TEST_F(Store, ASiteBeyondItsShareGivesWayWithItsOwnLongestIdleInstance) {
    const auto bank = find("bank", "https://bank.example");
    std::vector<std::weak_ptr<jxmodule::ModuleInfo>> flood;
    for (std::size_t i = 0; i < ModuleStore::kSiteShare; ++i) {
        clock.advance(1s);
        flood.push_back(find(std::to_string(i), "https://flood.example"));
    }
    gate.hold(flood[0].lock()->instance());
    find("one more", "https://flood.example");
    EXPECT_FALSE(flood[0].expired());
    EXPECT_TRUE(flood[1].expired());
    EXPECT_FALSE(bank.expired());

    flood[1] = find("one more", "https://flood.example");
    for (const auto& info : std::span(flood).subspan(1)) {
        gate.hold(info.lock()->instance());
    }
    EXPECT_THROW(find("too many", "https://flood.example"), std::length_error);
    EXPECT_NE(find("another page", "https://bank.example").lock(), nullptr);
    gate.open();
}

TEST_F(Store, BusyInstancesLockNobodyOutAndTooManyIdleOnesComeFromTheBiggestSite) {
    const auto longestIdle = find("page", "https://bank.example");
    std::vector<std::weak_ptr<jxmodule::ModuleInfo>> sites;
    for (std::size_t i = 0; i < ModuleStore::kMaxInstances; ++i) {
        clock.advance(1s);
        const std::string site = "https://" + std::to_string(i % 4) + ".example";
        sites.push_back(find(std::to_string(i), site));
        gate.hold(sites.back().lock()->instance());
    }
    // 257 instances, one of them idle.
    EXPECT_NE(find("newcomer", "https://new.example").lock(), nullptr);
    gate.open();
    for (const auto& info : sites) {
        awaitIdle(info.lock()->instance());
    }
    find("latecomer", "https://late.example");
    EXPECT_FALSE(longestIdle.expired());
    // 258 idle, so three go: the longest idle of each of the three biggest sites.
    EXPECT_EQ(std::ranges::count_if(sites, [](const auto& info) { return info.expired(); }), 3);
    EXPECT_TRUE(sites[0].expired() && sites[1].expired() && sites[2].expired());
}

TEST(IdleTimeChecker, IsIdleThirtyMinutesAfterTheLastAnswerOnly) {
    platform::ManualClock clock;
    agent::IdleTimeChecker checker;
    checker.noteRequest();
    clock.advance(24h);
    EXPECT_FALSE(checker.check());

    checker.noteResponse();
    clock.advance(29min + 59s);
    checker.noteRequest();
    EXPECT_FALSE(checker.check());
    clock.advance(1s);
    EXPECT_TRUE(checker.check());
}

}  // namespace
