// Variants, day arithmetic and the regional text converters under two regional settings.
#include "TestEnv.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Params.h"
#include "platform/TextToValue.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>
#include <QDate>

#include <cmath>

#include "RegionalSettings.h"

using namespace platform;

namespace {

using testenv::commaDmy;
using testenv::pointYmd;

// Encodes a calendar date as a day number. If the date is invalid, the failure is recorded and 0
// is returned, so the test goes on.
TDateTime date(int y, int m, int d) {
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

TEST(DateTime, DayNumbersAndWireForms) {
    // Day 0 is 1899-12-30. Time stamps count 0001-01-01 as day 1, which puts day 0 at 693594.
    EXPECT_EQ(date(1899, 12, 30), 0);
    EXPECT_EQ(DateTimeToTimeStamp(0).Date, 693594);
    EXPECT_EQ(DateTimeToTimeStamp(date(1, 1, 1)).Date, 1);
    TDateTime noon;
    ASSERT_TRUE(TryEncodeTime(12, 0, 0, 0, noon));
    // Milliseconds are stamp days times 86400000 plus the time of day. 2024-02-29 is day 45351, so
    // (693594 + 45351) days, plus 43200000 for noon.
    EXPECT_EQ(DateTimeToMSecs(date(2024, 2, 29) + noon), (693594.0 + 45351) * 86400000 + 43200000);
    // Before 1899-12-30 the fraction still counts forward: -1.25 is 1899-12-29 06:00.
    const TTimeStamp ts = DateTimeToTimeStamp(-1.25);
    EXPECT_EQ(ts.Date, 693593);
    EXPECT_EQ(ts.Time, 6 * 3600000);
    // Both the time-stamp and the millisecond round trips must give back exactly -1.25.
    EXPECT_EQ(TimeStampToDateTime(ts), -1.25);
    EXPECT_EQ(MSecsToDateTime(DateTimeToMSecs(-1.25)), -1.25);
    int y, m, d;
    DecodeDate(date(2000, 12, 31), y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2000, 12, 31));
    TDateTime bad;
    // 2023 has no 29 February, and hour 24 is out of range.
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, bad));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, bad));
}

// When ok is false, value is never compared.
struct TextCase {
    const char* text;
    bool ok;
    double value;  // expected number or date-time
};

TEST(TextToValue, NumbersUnderTwoSettings) {
    // Going by the cases, pointYmd reads only a point as the decimal separator and accepts no
    // thousands separator. Under commaDmy the comma takes over and a point fails.
    const std::pair<FormatSettings, std::vector<TextCase>> sets[] = {
        {pointYmd(),
         {{"2.5", true, 2.5},
          {"-1", true, -1},
          {"+3e2", true, 300},
          {" 7 ", true, 7},
          {"1E-2", true, 0.01},
          {".5", true, 0.5},
          {"2,5", false, 0},
          {"1,000", false, 0},
          {"1.2.3", false, 0},
          {"e5", false, 0},
          {"1e", false, 0},
          {"", false, 0}}},
        {commaDmy(), {{"2,5", true, 2.5}, {"2.5", false, 0}, {"-0,25", true, -0.25}}},
    };
    for (const auto& [settings, cases] : sets) {
        // The scoped object holds the set's regional settings while its cases run.
        ScopedFormatSettings regional(settings);
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.text);
            double v = 0;
            EXPECT_EQ(TryTextToNumber(c.text, v), c.ok);
            if (c.ok) {
                // EXPECT_DOUBLE_EQ allows a few units of last-place error, since 1E-2 need not
                // parse bit-exactly to 0.01.
                EXPECT_DOUBLE_EQ(v, c.value);
            }
        }
    }
}

TEST(TextToValue, DateTimesUnderTwoSettings) {
    // Dates written without a year take the current year, so the expected values are built from
    // it.
    const int year = QDate::currentDate().year();
    TDateTime t1230, t1530;
    TryEncodeTime(12, 30, 0, 0, t1230);
    TryEncodeTime(15, 30, 0, 0, t1530);
    // Twelve-hour markers may come before or after the time, and 13 is no twelve-hour value. Under
    // commaDmy "1.5" is 1 May. In "12:30:15,5" the part after the decimal comma is read as 5
    // milliseconds, not 500.
    const std::pair<FormatSettings, std::vector<TextCase>> sets[] = {
        {pointYmd(),
         {{"2024-02-29", true, date(2024, 2, 29)},
          {"2024-02-29 12:30", true, date(2024, 2, 29) + t1230},
          {"03-15", true, date(year, 3, 15)},  // month then day of the current year
          {"12:30", true, t1230},
          {"3:30 PM", true, t1530},
          {"PM 3:30", true, t1530},
          {"13:30 PM", false, 0},
          {"2023-02-29", false, 0},
          {"12:60", false, 0},
          {"2024-02-29x", false, 0},
          {"1899-12-29 06:00", true, -1.25}}},
        {commaDmy(),
         {{"29.02.2024", true, date(2024, 2, 29)},
          {"1.5", true, date(year, 5, 1)},
          {"31.12.", false, 0},
          {"12:30:15,5", true, t1230 + (15 * 1000 + 5) / 86400000.0}}},
    };
    for (const auto& [settings, cases] : sets) {
        ScopedFormatSettings regional(settings);
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.text);
            TDateTime v = 0;
            EXPECT_EQ(TryTextToDateTime(c.text, v), c.ok);
            if (c.ok) {
                // 1e-9 of a day is under 0.1 ms, which tolerates rounding in the fraction.
                EXPECT_NEAR(v, c.value, 1e-9);
            }
        }
    }
    ScopedFormatSettings regional(pointYmd());
    TDateTime v;
    // Two-digit years fall in the 100-year window that ends 50 years from now.
    ASSERT_TRUE(TryTextToDateTime("30-01-02", v));
    int y, m, d;
    DecodeDate(v, y, m, d);
    // Worked case for 2025: 1975 / 100 * 100 = 1900, and 1900 + 30 = 1930 is below 1975, so 100 is
    // added and the expected year is 2030.
    int expected = 30 + (year - 50) / 100 * 100;
    if (expected < year - 50)
        expected += 100;
    EXPECT_EQ(y, expected);
}

TEST(TextToValue, Booleans) {
    bool b = false;
    // Surrounding spaces and letter case are accepted, while words such as "yes" are not.
    EXPECT_TRUE(TryTextToBool(" true ", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(TryTextToBool("False", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(TryTextToBool("yes", b));
}

TEST(Variant, ConversionsAndErrors) {
    ScopedFormatSettings regional(commaDmy());
    // Under commaDmy, doubles use a decimal comma and dates use dd.mm.yyyy, in both directions.
    EXPECT_EQ(Variant(2.5).ToString(), "2,5");
    EXPECT_EQ(Variant("2,5").ToDouble(), 2.5);
    // true converts to the integer -1.
    EXPECT_EQ(Variant(true).ToInt(), -1);
    EXPECT_EQ(Variant("12").ToInt(), 12);
    EXPECT_EQ(Variant(int64_t(1) << 40).ToDouble(), double(int64_t(1) << 40));
    // Currency keeps four decimals: 1.23456 becomes 1.2346.
    EXPECT_EQ(Variant::FromCurrency(1.23456).ToCurrency(), 1.2346);
    EXPECT_EQ(Variant::FromDateTime(date(2024, 2, 29)).ToString(), "29.02.2024");
    EXPECT_EQ(Variant("29.02.2024").ToDateTime(), date(2024, 2, 29));
    EXPECT_TRUE(Variant("TRUE").ToBool());
    EXPECT_EQ(Variant::Null().ToString(), "");
    EXPECT_EQ(Variant(QByteArray("\xC0", 1)).ToBytes(), QByteArray("\xC0", 1));

    // Each conversion must throw Exception with exactly this message. If nothing is thrown,
    // ADD_FAILURE names the missing message.
    struct ErrorCase {
        std::function<void()> convert;
        const char* message;
    };
    const ErrorCase errors[] = {
        {[] { Variant::Null().ToBool(); },
         "Could not convert variant of type (Null) into type (Boolean)"},
        {[] { Variant().ToInt(); }, "Could not convert variant of type (Empty) into type (Int64)"},
        {[] { Variant(int64_t(1) << 40).ToInt(); },
         "Could not convert variant of type (Int64) into type (Integer)"},
        {[] { Variant("abc").ToDouble(); }, "'abc' is not a valid floating point value"},
        {[] { Variant("abc").ToDateTime(); }, "'abc' is not a valid date and time"},
        {[] { Variant("maybe").ToBool(); }, "'maybe' is not a valid boolean value"},
    };
    for (const ErrorCase& e : errors) {
        try {
            e.convert();
            ADD_FAILURE() << e.message;
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), e.message);
        }
    }
}

TEST(Params, TypedSettersNullAndLookup) {
    TParams params;
    // Parameters created as ftUnknown start Null and unbound.
    params.CreateParam(ftUnknown, "Id");
    params.CreateParam(ftUnknown, "Name");
    EXPECT_TRUE(params[0].IsNull());
    EXPECT_FALSE(params[0].Bound);
    // The name lookup ignores letter case, and a typed setter sets both DataType and Bound.
    params.ParamByName("id").SetAsInteger(5);
    EXPECT_EQ(params[0].DataType, ftInteger);
    EXPECT_TRUE(params[0].Bound);
    params[1].SetAsString("x");
    // Clear makes the value Null again, and AsString then answers empty.
    params[1].Clear();
    EXPECT_TRUE(params[1].IsNull());
    EXPECT_EQ(params[1].AsString(), "");
    // The copy carries the parameter values.
    const TParams copy = params;
    EXPECT_EQ(copy[0].AsInteger(), 5);
    try {
        // An unknown name throws instead of returning anything.
        params.ParamByName("Missing");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Parameter 'Missing' not found");
    }
}

}  // namespace

// Dates from outside (a server's double, a damaged file) may be anything: far past the calendar
// and NaN saturate instead of overflowing (found by the row-stream fuzz target under UBSan).
TEST(DateTimeStamps, WildValuesSaturate) {
    // The test only asks that the time part stays within one day, that the result is never NaN,
    // and that DecodeDate returns; the decoded date itself is not checked.
    for (double wild : {1e300, -1e300, 4.79e196, std::nan(""), -2.1e9 * 1e3}) {
        SCOPED_TRACE(wild);
        const platform::TTimeStamp ts = platform::DateTimeToTimeStamp(wild);
        EXPECT_GE(ts.Time, 0);
        EXPECT_LT(ts.Time, 86400000);
        EXPECT_FALSE(std::isnan(platform::MSecsToDateTime(wild)));
        int y = 0, m = 0, d = 0;
        platform::DecodeDate(wild, y, m, d);
    }
    // Ordinary values are untouched.
    EXPECT_EQ(platform::DateTimeToTimeStamp(46174.5).Date, 46174 + platform::DateDelta);
    EXPECT_EQ(platform::DateTimeToTimeStamp(46174.5).Time, 43200000);
}
