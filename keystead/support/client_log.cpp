#include "keystead/support/client_log.h"

#include <mutex>
#include <vector>

#include "keystead/kit/text.h"
#include "keystead/support/setup.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace keystead {
namespace {

enum class Precision { Seconds, Milliseconds };

// Past 8 MiB the log becomes "Client_log.log.1", and the four newest old logs are kept.
constexpr platform::LogRolling kRolling{8U << 20U, 4};

// What the lines of one second share: the time's text, and the file that the folder's text names.
// Mapping a text looks at every folder on the way, so it is done again only when the text or the
// second changes; a name that exists as written maps to itself.
class LastLine {
public:
    struct Start {
        platform::Path file;
        std::string time;
    };

    Start startOf(std::string_view folder, int64_t seconds) {
        const std::scoped_lock held(lock_);
        if (folder != folder_ || seconds != seconds_) {
            folder_ = folder;
            file_ = platform::nativePath(folder_ + "\\Client_log.log");
        }
        if (seconds != seconds_) {
            time_ = kit::localTimeText(seconds, "%Y-%m-%d %H:%M:%S");
            seconds_ = seconds;
        }
        return {file_, time_};
    }

private:
    std::mutex lock_;
    std::string folder_;
    platform::Path file_;
    int64_t seconds_ = -1;
    std::string time_;
};

void append(std::string_view folder, Precision precision, std::span<const std::string_view> texts) {
    // Never destroyed: a log may be written while the program's statics are destroyed.
    static auto& last = *new LastLine;  // NOLINT(cppcoreguidelines-owning-memory)
    const auto now = platform::clock().now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const LastLine::Start start = last.startOf(folder, milliseconds / 1000);
    if (start.file.empty()) {
        return;
    }
    const std::string time = precision == Precision::Seconds
                                 ? start.time
                                 : start.time + "." + std::to_string(milliseconds % 1000);
    std::vector<std::string> records;
    records.reserve(texts.size());
    for (const std::string_view text : texts) {
        records.push_back(platform::printfFormat("\r\n%s %s", time, text));
    }
    platform::appendRecordsToLog(start.file, records, kRolling);
}

void append(std::string_view folder, Precision precision, std::string_view text) {
    append(folder, precision, std::span(&text, 1));
}

std::string logFolder() {
    return librarySetup().programFolder + "\\log";
}

}  // namespace

void WriteClientLog(std::string_view text) {
    append(logFolder(), Precision::Seconds, text);
}

void WriteClientLogLines(std::span<const std::string> texts) {
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    append(logFolder(), Precision::Seconds, views);
}

void WriteClientLogPair(std::string_view name, std::string_view value) {
    WriteClientLog(platform::printfFormat("%s : %s", name, value));
}

void WriteClientLogMs(std::string_view text) {
    append(logFolder(), Precision::Milliseconds, text);
}

void WriteClientLogTo(std::string_view folder, std::string_view text) {
    append(folder, Precision::Seconds, text);
}

void WriteErrorLog(std::string_view programFolder, std::string_view place, const ErrorInfo& error) {
    WriteClientLogTo(
        std::string(programFolder) + "\\log",
        platform::printfFormat(
            "%s\n오류번호 : %s\n오류내용 : %s\n상세오류번호 : %s\n상세오류내용 : %s\n\n"_ko, place,
            error.codeText.data(), error.message.c_str(), error.detailText.data(),
            error.detailMessage.c_str()));
}

}  // namespace keystead
