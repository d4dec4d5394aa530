/*
 * Appends records to the log in the context's home folder and measures the time that some of them
 * mention. The list form and the pattern form both end in the single-text form, which puts a line
 * break before each record.
 */
#include "keystead/cltk/trace.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {

void writeTrace(const CLTK_API_CTX& ctx, std::string_view text) {
    constexpr size_t kLongestRecord = 2047;
    // An unfit text is dropped whole, not cut: 2047 bytes are written, 2048 are not. Callers
    // therefore pass a single blank to get an empty line.
    if (!text.empty() && text.size() <= kLongestRecord) {
        platform::appendToLog(platform::nativePath(ctx.pszHomeDir + "/zevra_log.txt"),
                              "\r\n" + std::string(text));
    }
}

void writeTrace(const CLTK_API_CTX& ctx, std::initializer_list<std::string_view> texts) {
    for (const std::string_view text : texts) {
        writeTrace(ctx, text);
    }
}

double Stopwatch::seconds() const {
    const auto elapsed =
        std::chrono::floor<std::chrono::milliseconds>(platform::clock().monotonic() - start_);
    return std::chrono::duration<double>(elapsed).count();
}

}  // namespace keystead::cltk
