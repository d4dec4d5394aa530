/*
 * Resolves a toolkit logger to its log4cplus logger on first use and hands it the records whose
 * level is on. `record` puts the function's name before the text and goes through `write`, which
 * converts the text to UTF-8 and passes the source position. One registry, guarded by a mutex,
 * holds the loggers named at run time and the log4cplus handles that `sink_` points to. Map nodes
 * do not move, so those pointers stay valid while entries are added.
 */
#include "pkitoolkit/src/log/logger.h"

#include <log4cplus/logger.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/code_page.h"
#include "platform/format.h"

namespace pkitoolkit {
namespace {

constinit const Logger kRoot{""};

struct NamedLoggers {
    std::mutex mutex;
    std::map<std::string, Logger, std::less<>> loggers;
    std::map<std::string, log4cplus::Logger, std::less<>> sinks;
};

// Never destroyed, since objects with static storage still log while the process ends.
NamedLoggers& namedLoggers() {
    static auto* const instance = new NamedLoggers;
    return *instance;
}

// "save" from "static int FileUtil::save(const char*)". A lambda counts as its enclosing function.
std::string_view functionName(std::string_view signature) {
    // Skips the parenthesis of an unnamed namespace: "void (anonymous namespace)::open(int)" is
    // cut before "(int)", and the text after the last colon is "open".
    size_t end = signature.find('(');
    while (end != std::string_view::npos && signature.substr(end).starts_with("(anonymous")) {
        end = signature.find('(', end + 1);
    }
    const std::string_view qualified = signature.substr(0, end);
    // Without a separator, npos + 1 wraps to 0 and the whole text is the name.
    return qualified.substr(qualified.find_last_of(": *&") + 1);
}

}  // namespace

const Logger& Logger::root() {
    return kRoot;
}

const Logger& Logger::named(std::string_view name) {
    NamedLoggers& all = namedLoggers();
    const std::lock_guard lock(all.mutex);
    // A new entry starts with an empty name, because its name must point into the map's own key,
    // which exists only after the insertion.
    auto& [storedName, logger] = *all.loggers.try_emplace(std::string(name), "").first;
    if (*logger.name_ == '\0') {
        logger.name_ = storedName.c_str();
    }
    return logger;
}

const log4cplus::Logger& Logger::sink() const {
    // Pairs with the release store below, so a thread that sees the pointer also sees the finished
    // handle. Threads that miss together find the same map entry and store the same address.
    if (const auto* known = sink_.load(std::memory_order_acquire)) {
        return *known;
    }
    NamedLoggers& all = namedLoggers();
    const std::lock_guard lock(all.mutex);
    const auto handle =
        *name_ == '\0' ? log4cplus::Logger::getRoot() : log4cplus::Logger::getInstance(name_);
    const log4cplus::Logger& stored = all.sinks.try_emplace(name_, handle).first->second;
    sink_.store(&stored, std::memory_order_release);
    return stored;
}

bool Logger::enabled(LogLevel level) const {
    return sink().isEnabledFor(static_cast<int>(level));
}

void Logger::write(LogLevel level, std::string_view text, Site site) const {
    if (enabled(level)) {
        sink().forcedLog(static_cast<int>(level), platform::toUtf8(text), site.file_name(),
                         static_cast<int>(site.line()), site.function_name());
    }
}

void Logger::record(LogLevel level, std::string_view text, Site site) const {
    // Tested before `write` tests it again, so that a record that is off builds no string.
    if (!enabled(level)) {
        return;
    }
    std::string line = "::";
    line += functionName(site.function_name());
    if (!text.empty()) {
        line.append(" ").append(text);
    }
    write(level, line, site);
}

void Logger::notImplemented(Site site) const {
    warn("미 구현된 기능입니다."_ko, site);
}

void Logger::recordFailure(const char* className, CodeAt code, const char* message) const {
    if (enabled(LogLevel::Error)) {
        // `code.site` makes the record name the function that gave the code instead of this one.
        error(platform::printfFormat("%s code : %d : %s", className, code.code, message),
              code.site);
    }
}

}  // namespace pkitoolkit
