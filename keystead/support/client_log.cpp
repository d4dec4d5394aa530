#include "keystead/support/client_log.h"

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

std::string timeText(Precision precision) {
    const auto now = platform::clock().now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const std::string text = kit::localTimeText(milliseconds / 1000, "%Y-%m-%d %H:%M:%S");
    return precision == Precision::Seconds ? text
                                           : text + "." + std::to_string(milliseconds % 1000);
}

void append(std::string_view folder, Precision precision, std::string_view text) {
    const platform::Path file = platform::nativePath(std::string(folder) + "\\Client_log.log");
    if (!file.empty()) {
        platform::appendToLog(file, platform::printfFormat("\r\n%s %s", timeText(precision), text),
                              kRolling);
    }
}

std::string logFolder() {
    return ProgramFolder + "\\log";
}

}  // namespace

void WriteClientLog(std::string_view text) {
    append(logFolder(), Precision::Seconds, text);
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
