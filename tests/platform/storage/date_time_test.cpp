#include "platform/storage/DateTime.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace mf {
namespace {

TEST(DateTime, CalendarAndTicksAgreeWithDotNet)
{
    struct Case {
        CalendarTime calendar;
        std::int64_t ticks;
        const char* iso;
    };
    const Case cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, 0, "0001-01-01T00:00:00.0000000"},
        {{1970, 1, 1, 0, 0, 0, 0}, DateTime::UnixEpochTicks, "1970-01-01T00:00:00.0000000"},
        {{2000, 1, 1, 0, 0, 0, 0}, 630822816000000000, "2000-01-01T00:00:00.0000000"},
        {{2024, 2, 29, 12, 0, 0, 0}, 638448048000000000, "2024-02-29T12:00:00.0000000"},
        {{2026, 12, 20, 10, 11, 12, 5}, 639333582720000005, "2026-12-20T10:11:12.0000005"},
        {{9999, 12, 31, 23, 59, 59, 9999999}, DateTime::MaxTicks, "9999-12-31T23:59:59.9999999"},
    };
    for (const Case& c : cases) {
        const DateTime t = DateTime::FromCalendar(c.calendar, DateTimeKind::Local);
        EXPECT_EQ(t.Ticks(), c.ticks) << c.iso;
        EXPECT_EQ(t.ToCalendar(), c.calendar) << c.iso;
        EXPECT_EQ(t.ToIsoString(), c.iso);
        const auto parsed = DateTime::ParseIso(c.iso, DateTimeKind::Utc);
        ASSERT_TRUE(parsed) << c.iso;
        EXPECT_EQ(parsed->Ticks(), c.ticks);
        EXPECT_EQ(parsed->Kind(), DateTimeKind::Utc);
    }
}

TEST(DateTime, RejectsWhatIsNoDate)
{
    for (const char* text : {"2026-02-29T00:00:00", "2026-13-01T00:00:00", "2026-01-01T24:00:00", "2026-01-01 10:00:00",
                             "2026-01-01T10:00:00.", "2026-01-01T10:00:00.12345678", "0000-01-01T00:00:00", "26-01-01T0:0:0"})
        EXPECT_FALSE(DateTime::ParseIso(text, DateTimeKind::Local)) << text;
    EXPECT_EQ(DateTime::ParseIso("2026-01-01T10:00:00.5", DateTimeKind::Local)->ToCalendar().fraction, 5'000'000);
    EXPECT_THROW(DateTime(-1, DateTimeKind::Local), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks, DateTimeKind::Local).AddTicks(1), std::out_of_range);
    EXPECT_THROW(DateTime().AddDays(-1), std::out_of_range);
}

TEST(DateTime, ArithmeticAndOrderUseTicksOnly)
{
    const DateTime now = DateTime::FromCalendar({2026, 3, 1, 8, 0, 0, 0}, DateTimeKind::Local);
    const DateTime before = now.AddDays(-10);
    EXPECT_EQ(before.ToCalendar(), (CalendarTime{2026, 2, 19, 8, 0, 0, 0}));
    EXPECT_EQ(before.Kind(), DateTimeKind::Local);
    EXPECT_LT(before, now);
    EXPECT_LT(DateTime(), before); // the minimum date is earlier than any
    // As in .NET, the kind does not take part in comparisons.
    EXPECT_EQ(DateTime(now.Ticks(), DateTimeKind::Utc), now);
}

TEST(DateTime, NowComesFromTheSourceSetForTests)
{
    const DateTime fixed = DateTime::FromCalendar({2026, 12, 20, 10, 11, 12, 0}, DateTimeKind::Local);
    DateTime::SetNowSource([&] { return fixed; });
    EXPECT_EQ(DateTime::Now().Ticks(), fixed.Ticks());
    DateTime::SetNowSource({});
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
}

TEST(DateTime, ToLocalTimeMovesUtcOntoTheLocalClock)
{
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "XYZ-3", 1); // three hours east of UTC, no daylight saving
    ::tzset();
    const DateTime utc = DateTime::FromCalendar({2026, 12, 31, 22, 30, 0, 7}, DateTimeKind::Utc);
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.ToCalendar(), (CalendarTime{2027, 1, 1, 1, 30, 0, 7}));
    EXPECT_EQ(local.ToLocalTime().Ticks(), local.Ticks());
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace mf
