#include "pkitoolkit/src/util/date_time.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "platform/clock.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

constinit const Logger kLog{"DateTime"};

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr size_t kMaxTextLength = 19;
constexpr size_t kDigitCount = 14;
constexpr int kFirstUtcTimeYear = 1950;
constexpr int kLastUtcTimeYear = 2049;

QDateTime utcAt(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

qint64 currentMilliseconds() {
    const auto sinceEpoch = platform::clock().now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

// Reads "yyyyMMddHHmmss" and an optional "Z". `given` is the text that a refusal quotes.
QDateTime parse(std::string_view text, std::string_view given, Site site = Site::current()) {
    const bool isUtc = text.ends_with('Z');
    const std::string_view digits = text.substr(0, text.size() - (isUtc ? 1 : 0));
    if (digits.size() == kDigitCount && digits.find_first_not_of("0123456789") == digits.npos) {
        const auto field = [&](size_t start, size_t width) {
            return std::stoi(std::string(digits.substr(start, width)));
        };
        const QDate date(field(0, 4), field(4, 2), field(6, 2));
        const QTime time(field(8, 2), field(10, 2), field(12, 2));
        if (date.isValid() && time.isValid()) {
            // Without a zone the time is local.
            return isUtc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
        }
    }
    kLog.fail<InvalidParameterException>({kInvalidArgument, site},
                                         "DateTime 문자열(%s)이 형식에 맞지 않습니다."_ko, given);
}

void requireRange(int value, int lowest, int highest, const std::string& format,
                  Site site = Site::current()) {
    if (value < lowest || value > highest) {
        kLog.fail<InvalidParameterException>({kInvalidArgument, site}, format, value);
    }
}

std::string asn1Text(const QDateTime& value, const char* pattern) {
    return value.toUTC().toString(QLatin1String(pattern)).toStdString() + "Z";
}

bool isGiven(const void* time, Site site = Site::current()) {
    if (time == nullptr) {
        kLog.debug("입력한 데이터가 NULL입니다. : return"_ko, site);
    }
    return time != nullptr;
}

}  // namespace

struct DateTime::State {
    QDateTime value = utcAt(0);
    std::string text;
    OssGeneralizedTime generalizedTime;
};

DateTime::DateTime() : LogUtil(kLog), state_(std::make_unique<State>()) {}

DateTime::DateTime(const QDateTime& value) : DateTime() {
    state_->value = value;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : DateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second))) {}

DateTime::DateTime(const DateTime& other) : DateTime(other.state_->value) {}

DateTime& DateTime::operator=(const DateTime& other) {
    if (this != &other) {
        state_->value = other.state_->value;
    }
    return *this;
}

DateTime::~DateTime() = default;

void DateTime::clear() {
    *state_ = State();
}

int DateTime::getYear() const {
    return state_->value.date().year();
}

int DateTime::getMonth() const {
    return state_->value.date().month();
}

int DateTime::getDay() const {
    return state_->value.date().day();
}

int DateTime::getHours() const {
    return state_->value.time().hour();
}

int DateTime::getMinutes() const {
    return state_->value.time().minute();
}

int DateTime::getSeconds() const {
    return state_->value.time().second();
}

void DateTime::setYear(int year) {
    requireRange(year, 1, std::numeric_limits<int>::max(),
                 "년 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    state_->value.setDate({year, getMonth(), getDay()});
    if (!state_->value.date().isValid()) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument, "년 단위 값(%d)이 올바른 값의 범주를 벗어납니다."_ko, year);
    }
}

void DateTime::setMonth(int month) {
    requireRange(month, 1, 12, "월 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    state_->value.setDate({getYear(), month, getDay()});
}

void DateTime::setDay(int day) {
    requireRange(day, 1, 31, "일 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    const int month = getMonth();
    state_->value.setDate({getYear(), month, day});
    if (!state_->value.date().isValid()) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument, "일 단위 값(%d)이 %d월에 맞지 않습니다."_ko, day, month);
    }
}

void DateTime::setHours(int hours) {
    requireRange(hours, 0, 23, "시간 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    state_->value.setTime({hours, getMinutes(), getSeconds()});
}

void DateTime::setMinutes(int minutes) {
    requireRange(minutes, 0, 59, "분 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    state_->value.setTime({getHours(), minutes, getSeconds()});
}

void DateTime::setSeconds(int seconds) {
    requireRange(seconds, 0, 59, "초 단위 값(%d)이 형식에 맞지 않습니다."_ko);
    state_->value.setTime({getHours(), getMinutes(), seconds});
}

void DateTime::setTime(long long seconds, bool isLocal) {
    const int offset = isLocal ? PKIToolKitMain::getUTCTimeDiff() * kSecondsPerHour : 0;
    clear();
    state_->value = utcAt(static_cast<uint32_t>(seconds) - static_cast<uint32_t>(offset));
}

long long DateTime::setTime(const char* text) {
    const std::string_view given = text != nullptr ? text : "";
    std::string compact(given);
    std::erase_if(compact, [](char c) { return c == '-' || c == ':' || c == ' '; });
    state_->value = parse(compact.size() < kDigitCount ? "20" + compact : compact, given);
    return getTime();
}

long long DateTime::getTime() const {
    return std::clamp<long long>(state_->value.toSecsSinceEpoch(), 0,
                                 std::numeric_limits<uint32_t>::max());
}

void DateTime::getCurrentTime() {
    getCurrentGMT();
    state_->value = state_->value.toLocalTime();
}

void DateTime::getCurrentGMT() {
    clear();
    state_->value = utcAt(currentMilliseconds() / 1000);
}

void DateTime::getCurrentTimeAndMilliseconds(long long* seconds,
                                             unsigned short* milliseconds) const {
    const qint64 now = currentMilliseconds();
    if (seconds != nullptr) {
        *seconds = now / 1000;
    }
    if (milliseconds != nullptr) {
        *milliseconds = static_cast<unsigned short>(now);
    }
}

void DateTime::plus(int years, int months, int days, int hours, int minutes, int seconds) {
    const qint64 span =
        qint64{hours} * kSecondsPerHour + qint64{minutes} * kSecondsPerMinute + seconds;
    state_->value = state_->value.addYears(years).addMonths(months).addDays(days).addSecs(span);
}

bool DateTime::operator==(const DateTime& other) const {
    return std::is_eq(*this <=> other);
}

std::weak_ordering DateTime::operator<=>(const DateTime& other) const {
    return state_->value.toMSecsSinceEpoch() <=> other.state_->value.toMSecsSinceEpoch();
}

long DateTime::operator-(const DateTime& other) const {
    return other.state_->value.secsTo(state_->value);
}

const char* DateTime::toString(const char* pattern, bool inLocalTime) const {
    const QDateTime shown = inLocalTime ? state_->value.toLocalTime() : state_->value.toUTC();
    const ByteArray text = toNarrow(shown.toString(toQString(pattern != nullptr ? pattern : "")));
    state_->text = text.text().substr(0, kMaxTextLength);
    return state_->text.c_str();
}

const char* DateTime::toString(bool inLocalTime) const {
    return toString("yyyy-MM-dd HH:mm:ss", inLocalTime);
}

OssGeneralizedTime* DateTime::toGeneralizedTimeTime() {
    toASN1Time(&state_->generalizedTime);
    return &state_->generalizedTime;
}

void DateTime::toASN1Time(OssUTCTime* time) const {
    if (isGiven(time)) {
        time->set_value(asn1Text(state_->value, "yyMMddHHmmss"));
    }
}

void DateTime::toASN1Time(OssGeneralizedTime* time) const {
    if (isGiven(time)) {
        time->set_value(asn1Text(state_->value, "yyyyMMddHHmmss"));
    }
}

void DateTime::toASN1Time(Time* time) const {
    if (!isGiven(time)) {
        return;
    }
    const int year = state_->value.toUTC().date().year();
    if (year >= kFirstUtcTimeYear && year <= kLastUtcTimeYear) {
        time->set_utcTime({});
        toASN1Time(time->get_utcTime());
    } else {
        time->set_generalTime({});
        toASN1Time(time->get_generalTime());
    }
}

void DateTime::toExtValue(OssString* value) const {
    OssGeneralizedTime time;
    toASN1Time(&time);
    const ByteArray der = withFailure<ASN1DecodingException>(kLog, kDecodingFailed, "%s", [&] {
        return encodeDer<ASN1GeneralizedTime_PDU>(kLog, time);
    });
    if (value != nullptr) {
        *value = OssString(der.view());
    }
}

void DateTime::fromASN1Time(const OssUTCTime* time) {
    if (isGiven(time)) {
        const std::string text(time->get_value());
        state_->value = parse((text >= "50" ? "19" : "20") + text, text);
    }
}

void DateTime::fromASN1Time(const OssGeneralizedTime* time) {
    if (isGiven(time)) {
        state_->value = parse(time->get_value(), time->get_value());
    }
}

void DateTime::fromASN1Time(const Time* time) {
    if (!isGiven(time)) {
        return;
    }
    if (const auto* utcTime = time->get_utcTime()) {
        fromASN1Time(utcTime);
    } else if (const auto* generalTime = time->get_generalTime()) {
        fromASN1Time(generalTime);
    }
}

void DateTime::fromASN1Time(const EncodedBuffer* generalizedTimeDer) {
    if (isGiven(generalizedTimeDer)) {
        const auto time = decodeDer<ASN1GeneralizedTime_PDU>(kLog, generalizedTimeDer->bytes());
        fromASN1Time(&time);
    }
}

}  // namespace QMPKI
