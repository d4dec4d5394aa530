// The texts with which a component call's parameters and return values go into a LogRecord.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

/// A list of values, each followed by the separator.
class jxLogBase {
public:
    virtual ~jxLogBase() = default;

    /// The empty text shows as two double quotes.
    jxLogBase& operator<<(std::string_view text);

    /// A bool shows as "true" or "false", a number in decimal.
    template <std::integral Value>
    jxLogBase& operator<<(Value value) {
        if constexpr (std::same_as<Value, bool>) {
            return *this << (value ? "true" : "false");
        } else {
            return *this << std::to_string(value);
        }
    }

    [[nodiscard]] std::string getSeparator() const { return separator_; }
    [[nodiscard]] virtual std::string toString() const { return text_; }

protected:
    jxLogBase(const char* start, const char* separator) : text_(start), separator_(separator) {}

private:
    std::string text_;
    std::string separator_;
};

class jxLogParam : public jxLogBase {
public:
    jxLogParam() : jxLogBase("", "\r\n\t") {}

    [[nodiscard]] std::string toString() const override;
};

class jxLogRet : public jxLogBase {
public:
    jxLogRet() : jxLogBase("Return : ", "\r\n") {}
};
