#include "platform/storage/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace mf {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Day 0 of the tick count, 0001-01-01, in days since 1970-01-01.
constexpr std::int64_t kDayOfTickZero = -719162;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::function<DateTime()>& NowSource()
{
    static std::function<DateTime()> source;
    return source;
}

CalendarTime FromTm(const std::tm& tm, int fraction)
{
    // A leap second (tm_sec 60) folds onto the last ordinary second.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
            tm.tm_sec > 59 ? 59 : tm.tm_sec, fraction};
}

DateTime LocalFromUnix(std::int64_t unixSeconds, int fraction)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        throw std::out_of_range("time cannot be shown on the local clock");
    return DateTime::FromCalendar(FromTm(tm, fraction), DateTimeKind::Local);
}

// Reads exactly `count` decimal digits at text[pos].
std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t count)
{
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string_view ToString(DateTimeKind kind)
{
    switch (kind) {
    case DateTimeKind::Unspecified: return "Unspecified";
    case DateTimeKind::Utc: return "Utc";
    case DateTimeKind::Local: return "Local";
    }
    return "Unspecified";
}

std::optional<DateTimeKind> ParseDateTimeKind(std::string_view text)
{
    for (DateTimeKind kind : {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local})
        if (text == ToString(kind))
            return kind;
    return std::nullopt;
}

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind)
{
    if (ticks < 0 || ticks > MaxTicks)
        throw std::out_of_range("DateTime ticks " + std::to_string(ticks) + " lie outside 0.." +
                                std::to_string(MaxTicks));
}

DateTime DateTime::Now()
{
    if (const auto& source = NowSource())
        return source();
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto fraction = duration_cast<nanoseconds>(sinceEpoch - seconds).count() / 100;
    return LocalFromUnix(seconds.count(), static_cast<int>(fraction));
}

void DateTime::SetNowSource(std::function<DateTime()> source) { NowSource() = std::move(source); }

DateTime DateTime::FromCalendar(const CalendarTime& c, DateTimeKind kind)
{
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
        c.minute > 59 || c.second < 0 || c.second > 59 || c.fraction < 0 ||
        c.fraction >= TicksPerSecond)
        throw std::out_of_range("not a valid calendar date and time");
    const std::int64_t days = DaysFromCivil(c.year, c.month, c.day) - kDayOfTickZero;
    const std::int64_t seconds = (days * 24 + c.hour) * 3600 + c.minute * 60 + c.second;
    return DateTime(seconds * TicksPerSecond + c.fraction, kind);
}

CalendarTime DateTime::ToCalendar() const
{
    const std::int64_t days = ticks_ / TicksPerDay;
    const std::int64_t inDay = ticks_ % TicksPerDay;
    const Civil civil = CivilFromDays(days + kDayOfTickZero);
    const std::int64_t secondOfDay = inDay / TicksPerSecond;
    return {static_cast<int>(civil.year),
            civil.month,
            civil.day,
            static_cast<int>(secondOfDay / 3600),
            static_cast<int>(secondOfDay / 60 % 60),
            static_cast<int>(secondOfDay % 60),
            static_cast<int>(inDay % TicksPerSecond)};
}

std::string DateTime::ToIsoString() const
{
    const CalendarTime c = ToCalendar();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second, c.fraction);
    return text;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text, DateTimeKind kind)
{
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
               second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    int fraction = 0;
    if (text.size() > 19) {
        const std::size_t digits = text.size() - 20;
        if (text[19] != '.' || digits < 1 || digits > 7)
            return std::nullopt;
        const auto value = Digits(text, 20, digits);
        if (!value)
            return std::nullopt;
        fraction = *value;
        for (std::size_t i = digits; i < 7; ++i)
            fraction *= 10;
    }
    try {
        return FromCalendar({*year, *month, *day, *hour, *minute, *second, fraction}, kind);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

DateTime DateTime::AddTicks(std::int64_t ticks) const
{
    if ((ticks > 0 && ticks > MaxTicks - ticks_) || (ticks < 0 && ticks < -ticks_))
        throw std::out_of_range("DateTime arithmetic leaves the calendar");
    return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::AddDays(int days) const
{
    // The calendar spans fewer than 3.7 million days; more cannot be added.
    if (days > 4'000'000 || days < -4'000'000)
        throw std::out_of_range("DateTime arithmetic leaves the calendar");
    return AddTicks(days * TicksPerDay);
}

DateTime DateTime::ToLocalTime() const
{
    if (kind_ == DateTimeKind::Local)
        return *this;
    const std::int64_t sinceEpoch = ticks_ - UnixEpochTicks;
    std::int64_t seconds = sinceEpoch / TicksPerSecond;
    std::int64_t fraction = sinceEpoch % TicksPerSecond;
    if (fraction < 0) {
        fraction += TicksPerSecond;
        --seconds;
    }
    return LocalFromUnix(seconds, static_cast<int>(fraction));
}

} // namespace mf
