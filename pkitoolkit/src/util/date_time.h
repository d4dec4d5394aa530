// A calendar date and time, in local time or UTC, and its ASN.1 forms. Comparisons are between
// instants. A refused value is `InvalidParameterException` 1009.
#pragma once

#include <compare>
#include <memory>

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"

class EncodedBuffer;
class OssGeneralizedTime;
class OssString;
class OssUTCTime;
class QDateTime;

namespace QMPKI {

class PKI_API DateTime : public LogUtil {
public:
    // 1970-01-01 00:00:00 UTC.
    DateTime();
    explicit DateTime(const QDateTime& value);
    // In local time.
    DateTime(int year, int month, int day, int hour, int minute, int second);
    DateTime(const DateTime& other);
    DateTime& operator=(const DateTime& other);
    ~DateTime() override;

    void clear();

    // The fields as stored, whether in local time or in UTC.
    int getYear() const;
    int getMonth() const;
    int getDay() const;
    int getHours() const;
    int getMinutes() const;
    int getSeconds() const;

    // A date that the calendar lacks leaves the value invalid; only `setMonth` does so silently.
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);
    void setHours(int hours);
    void setMinutes(int minutes);
    void setSeconds(int seconds);

    // Seconds since 1970 as an unsigned 32-bit number, less the toolkit's UTC offset if `isLocal`.
    void setTime(long long seconds, bool isLocal);
    // "yyyyMMddHHmmss" or "yyMMddHHmmss" (20yy), in UTC if a "Z" follows; "-", ":" and blanks are
    // skipped. Returns `getTime()`. A refused text leaves the value as it was.
    long long setTime(const char* text);
    // Seconds since 1970, held to the range of an unsigned 32-bit number.
    long long getTime() const;

    void getCurrentTime();
    void getCurrentGMT();
    // `milliseconds` receives the low 16 bits of the milliseconds since 1970.
    void getCurrentTimeAndMilliseconds(long long* seconds, unsigned short* milliseconds) const;

    void plus(int years, int months, int days, int hours, int minutes, int seconds);

    bool operator==(const DateTime& other) const;
    std::weak_ordering operator<=>(const DateTime& other) const;
    // In seconds.
    long operator-(const DateTime& other) const;

    // At most 19 characters in a Qt pattern, valid until the next call.
    const char* toString(const char* pattern, bool inLocalTime) const;
    const char* toString(bool inLocalTime) const;

    // The result belongs to this object.
    OssGeneralizedTime* toGeneralizedTimeTime();
    void toASN1Time(OssUTCTime* time) const;
    void toASN1Time(OssGeneralizedTime* time) const;
    // UTCTime from 1950 to 2049, else GeneralizedTime (RFC 5280, 4.1.2.5).
    void toASN1Time(Time* time) const;
    // The DER of the GeneralizedTime.
    void toExtValue(OssString* value) const;

    // Null changes nothing. UTCTime years from 50 to 99 are 19yy.
    void fromASN1Time(const OssUTCTime* time);
    void fromASN1Time(const OssGeneralizedTime* time);
    void fromASN1Time(const Time* time);
    void fromASN1Time(const EncodedBuffer* generalizedTimeDer);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace QMPKI
