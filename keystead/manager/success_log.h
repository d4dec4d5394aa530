// The blocks that the client log gets for what was stored and for each finished operation.
#pragma once

#include <string_view>

namespace keystead {

inline constexpr int kNoMedium = -1;

void SuccessLog(int medium, std::string_view path, std::string_view expiry,
                bool backupFailed = false);

// `step` is the operation's member of the manager, which also decides the label of `extra`.
void FuncProcessSuccessLog(std::string_view step, std::string_view location, int sourceMedium,
                           int targetMedium = kNoMedium, std::string_view extra = {});

}  // namespace keystead
