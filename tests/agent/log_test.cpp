#include "agent/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "agent/core/call_log.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "tests/support/files.h"
#include "tests/support/temp_home.h"

namespace {

using namespace std::chrono_literals;

void setLevel(const char* level) {
    ASSERT_TRUE(
        platform::Registry::forUser().setText(R"(Software\ZEVRA\TALVE)", "logLevel", level));
}

TEST(Log, WritesWhatTheLevelOfTheMomentAdmits) {
    platform::ManualClock clock;
    ASSERT_FALSE(clock.set(platform::Clock::Time(1425719102041ms)));
    const auto file = test::home() / "home/.local/share/zevra/ZEVRA/TALVE/jxqx_log.txt";

    LogRecord(LogLevel::Error, "silent") << "no level is set";
    EXPECT_FALSE(std::filesystem::exists(file));
    setLevel("2");
    LogRecord(LogLevel::Info, "a::b::entry") << "";
    LogRecord(LogLevel::Debug, "silent") << "too fine";
    setLevel("3");
    LogRecord(LogLevel::Debug, "whole") << "text " << 5;

    const std::string middle = "][2015-03-07 09:05:02 041][" + std::to_string(getpid()) + "][" +
                               std::to_string(gettid()) + "][";
    EXPECT_EQ(test::readText(file),
              "[I" + middle + "entry] \r\n\r\n[D" + middle + "whole] text 5\r\n");
}

// The level is read again when the file changes, also after a reading that took it for settled.
TEST(Log, TakesALevelFromAChangedFileAfterAnOldOne) {
    const auto registry = test::home() / "home/.local/share/zevra/registry.ini";
    const auto age = [&] {
        std::filesystem::last_write_time(
            registry, std::filesystem::last_write_time(registry) - std::chrono::hours(1));
    };
    setLevel("2");
    age();
    EXPECT_EQ(Util::Log::GetLogLevel(), 2);
    EXPECT_EQ(Util::Log::GetLogLevel(), 2);
    setLevel("3");
    age();
    EXPECT_EQ(Util::Log::GetLogLevel(), 3);
    std::filesystem::remove(registry);
    EXPECT_EQ(Util::Log::GetLogLevel(), -1);
    setLevel("1");
    EXPECT_EQ(Util::Log::GetLogLevel(), 1);
}

// The folder of the file is watched: a folder removed and made again, and a file written in place
// with its old size and times, are seen at the next call.
TEST(Log, TakesALevelFromAFolderMadeAgainAndAFileWrittenInPlace) {
    const auto folder = test::home() / "home/.local/share/zevra";
    setLevel("2");
    EXPECT_EQ(Util::Log::GetLogLevel(), 2);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Util::Log::GetLogLevel(), -1);
    setLevel("3");
    EXPECT_EQ(Util::Log::GetLogLevel(), 3);
    EXPECT_EQ(Util::Log::GetLogLevel(), 3);

    const auto registry = folder / "registry.ini";
    const auto written = std::filesystem::last_write_time(registry);
    std::string text = test::readText(registry);
    text[text.find('3')] = '1';
    std::ofstream(registry, std::ios::in | std::ios::out | std::ios::binary) << text;
    std::filesystem::last_write_time(registry, written);
    EXPECT_EQ(Util::Log::GetLogLevel(), 1);
}

TEST(Log, ListsTheValuesOfAComponentCall) {
    EXPECT_EQ((jxLogParam() << "abc" << std::string() << true << 5).toString(),
              "\r\n\tabc\r\n\t\"\"\r\n\ttrue\r\n\t5\r\n\t");
    EXPECT_EQ(jxLogParam().toString(), "\r\n\t-----\r\n\t");
    EXPECT_EQ((jxLogRet() << -5).toString(), "Return : -5\r\n");
}

}  // namespace
