#pragma once
// A date and time the way .NET keeps one, so that save files carry the same
// value: 100 ns ticks since 0001-01-01 00:00:00 of the proleptic Gregorian
// calendar, plus a kind that says on whose clock the ticks are counted.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mf {

enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

std::string_view ToString(DateTimeKind kind);
std::optional<DateTimeKind> ParseDateTimeKind(std::string_view text);

// Calendar fields of a DateTime, on the clock its kind names.
struct CalendarTime {
    int year = 1;       // 1 .. 9999
    int month = 1;      // 1 .. 12
    int day = 1;        // 1 .. days in the month
    int hour = 0;       // 0 .. 23
    int minute = 0;     // 0 .. 59
    int second = 0;     // 0 .. 59
    int fraction = 0;   // ticks below the second, 0 .. 9 999 999
    bool operator==(const CalendarTime&) const = default;
};

class DateTime {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
    // 9999-12-31 23:59:59.9999999, the last tick .NET accepts.
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
    // 1970-01-01 00:00:00.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // The minimum date: zero ticks, kind Unspecified.
    constexpr DateTime() = default;
    // Throws std::out_of_range when ticks lie outside 0 .. MaxTicks.
    DateTime(std::int64_t ticks, DateTimeKind kind);

    // Local date and time now: the system clock, or the source set for tests.
    static DateTime Now();
    // Throws std::out_of_range for a field outside its range.
    static DateTime FromCalendar(const CalendarTime& calendar, DateTimeKind kind);
    // "yyyy-MM-ddTHH:mm:ss" with an optional fraction of 1 to 7 digits.
    static std::optional<DateTime> ParseIso(std::string_view text, DateTimeKind kind);

    std::int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }

    CalendarTime ToCalendar() const;
    // "yyyy-MM-ddTHH:mm:ss.fffffff", the round-trip form of .NET without offset.
    std::string ToIsoString() const;
    // Throws std::out_of_range when the result leaves the calendar.
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddDays(int days) const;
    // Utc and Unspecified values are taken as UTC (as .NET does) and moved onto
    // the local clock; Local values come back unchanged.
    DateTime ToLocalTime() const;

    // Like .NET, equality and order look at the ticks only, not at the kind.
    friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend std::strong_ordering operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

    // While set, Now() returns what the source returns; an empty source restores
    // the system clock. For tests and replays, which must not read the wall clock.
    static void SetNowSource(std::function<DateTime()> source);

private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

} // namespace mf
