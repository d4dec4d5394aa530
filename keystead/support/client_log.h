// The client log, "log\Client_log.log" in the program folder. Texts are CP949. Nothing is written
// before the set-up has named that folder, and no failure is reported.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "keystead/kit/byte_string.h"
#include "keystead/support/error_info.h"

namespace keystead {

void WriteClientLog(std::string_view text);
void WriteClientLogPair(std::string_view name, std::string_view value);
// Records of one moment, as WriteClientLog would write them one by one, but in one write, or one
// more where the log rolls between two of them: a listing of many entries writes each one's lines.
void WriteClientLogLines(std::span<const std::string> texts);
// With milliseconds in the time.
void WriteClientLogMs(std::string_view text);
// Into the file of that name in another folder.
void WriteClientLogTo(std::string_view folder, std::string_view text);
// The place of a failure and its whole record, into the log of that program folder.
void WriteErrorLog(std::string_view programFolder, std::string_view place, const ErrorInfo& error);

// Writes nothing on purpose: protocol messages carry subscribers' secrets.
inline void DumpByteString(std::string_view /*label*/, ByteView /*bytes*/) {}

}  // namespace keystead
