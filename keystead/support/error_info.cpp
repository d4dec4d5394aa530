/*
 * Keeps each number and its text in step, which holds only while callers use the setters.
 */
#include "keystead/support/error_info.h"

#include "platform/format.h"

namespace keystead {
namespace {

std::array<char, 8> textOf(int code) {
    std::array<char, 8> text{};
    // 7 becomes "0007"; at most seven characters are copied, so a zero byte always ends the text.
    platform::printfFormat("%04d", code).copy(text.data(), text.size() - 1);
    return text;
}

}  // namespace

void ErrorInfo::setCode(int value) {
    code = value;
    codeText = textOf(value);
}

void ErrorInfo::setDetail(int value) {
    detail = value;
    detailText = textOf(value);
}

}  // namespace keystead
