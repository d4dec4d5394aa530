/*
 * Collects a call's values as separated text; an empty parameter list shows as dashes between two
 * separators.
 */
#include "agent/core/call_log.h"

jxLogBase& jxLogBase::operator<<(std::string_view text) {
    text_.append(text.empty() ? "\"\"" : text).append(separator_);
    return *this;
}

std::string jxLogParam::toString() const {
    const std::string list = jxLogBase::toString();
    return getSeparator() + (list.empty() ? "-----" + getSeparator() : list);
}
