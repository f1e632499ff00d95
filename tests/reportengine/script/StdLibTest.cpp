// Tests of the standard library functions beyond the language core: number patterns, text to
// date and time under both regional presets, moving dates by months, maths edges, and the operator
// dialogs with and without host hooks. Every case runs through a compiled script, as templates
// call these functions.
#include "RegionalSettings.h"
#include "TestEnv.h"
#include "reportengine/script/Script.h"
#include "reportengine/script/StdLibHooks.h"

#include <gtest/gtest.h>

using namespace script;

namespace {

// Error holds the full message, place included, of the first script error from compiling or
// running, and stays empty when both succeed.
struct Outcome {
    QString Output;  // ShowMessage lines joined by '|'
    QString Error;
};

// Replaces the script's ShowMessage hook with one that collects lines, so a hook the caller set
// earlier is lost. Lines are joined after the catch, so output shown before an error is still
// returned alongside it.
Outcome RunScript(Script& script, const QString& program) {
    Outcome o;
    QStringList lines;
    script.ShowMessageHook = [&lines](const QString& text) { lines << text; };
    try {
        script.Compile(program);
        script.Run();
    } catch (const EScriptError& e) {
        o.Error = e.Message();
    }
    o.Output = lines.join('|');
    return o;
}

// A fresh script for each run, so globals and hooks from one case never reach the next.
Outcome RunScript(const QString& program) {
    Script script;
    return RunScript(script, program);
}

// The text ShowMessage shows for one expression.
Outcome Show(const QString& expression) {
    // The expression is pasted unchanged into a one-statement program, so its quotes are script
    // quotes and it may call any library function.
    return RunScript("begin ShowMessage(" + expression + ") end.");
}

// The comma preset groups thousands with this character, which '_' stands for in the expected
// texts.
const QChar Nbsp(0x00A0);

struct PresetCase {
    const char* Expression;
    const char* Point;  // under point decimals, year-month-day dates
    const char* Comma;  // under comma decimals, day-month-year dates ('_' stands for U+00A0)
};

// Every case runs under the point preset and then the comma preset. The scoped settings hold for
// one pass of the outer loop, and the preset's decimal separator picks which expected text
// applies.
void CheckBothPresets(const PresetCase* cases, size_t count) {
    for (auto preset : {testenv::pointYmd(), testenv::commaDmy()}) {
        platform::ScopedFormatSettings scoped(preset);
        const bool comma = preset.DecimalSeparator == u',';
        for (size_t i = 0; i < count; ++i) {
            const PresetCase& c = cases[i];
            const Outcome o = Show(QString::fromUtf8(c.Expression));
            QString expected = QString::fromUtf8(comma ? c.Comma : c.Point);
            expected.replace(u'_', Nbsp);
            EXPECT_EQ(o.Output, expected) << c.Expression << (comma ? " (comma)" : " (point)")
                                          << " " << o.Error.toStdString();
        }
    }
}

}  // namespace

// '#,##0' rounds 999999.5 up to 1000000, which gains a group. '#' prints no zero, so 0.5 under
// '#.##' loses its integer digit and 0 under '#' gives nothing. 'E+' always shows the exponent's
// sign, 'E-' only a minus, so 12300 gives 1.23E04. Two integer zeros before the exponent keep two
// mantissa digits, so 12345 becomes 12.3E+3.
TEST(StdLibTest, FormatFloatPatterns) {
    // Sections run positive;negative;zero, and the negative section adds no minus of its own, so
    // -3.456 shows as (3.46). An empty negative section falls back to the first with a minus. Text
    // in double quotes or doubled single quotes is copied as is, and an empty pattern gives the
    // general form.
    const PresetCase cases[] = {
        // Halves round away from zero on the 15-digit form, so 1.005 rounds as it reads.
        {"FormatFloat('0.00', 1.005)", "1.01", "1,01"},
        {"FormatFloat('0.00', 2.675)", "2.68", "2,68"},
        {"FormatFloat('0', 2.5) + FormatFloat('0', -2.5)", "3-3", "3-3"},
        {"FormatFloat('0.00', -0.001)", "0.00", "0,00"},  // no minus on a zero result
        {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89", "1_234_567,89"},
        {"FormatFloat('#,##0.00', -1234.5)", "-1,234.50", "-1_234,50"},
        {"FormatFloat('#,##0', 999999.5)", "1,000,000", "1_000_000"},
        {"FormatFloat('#.##', 0.5)", ".5", ",5"},
        {"FormatFloat('0.##', 1)", "1", "1"},  // no decimal point without decimals
        {"FormatFloat('0.0#', 1.5) + ' ' + FormatFloat('0.0#', 1.256)", "1.5 1.26", "1,5 1,26"},
        {"FormatFloat('00000', 42)", "00042", "00042"},
        {"FormatFloat('#', 0)", "", ""},
        {"FormatFloat('0.###E+00', 12345)", "1.235E+04", "1,235E+04"},
        {"FormatFloat('0.###E+00', 10000)", "1E+04", "1E+04"},
        {"FormatFloat('0.00E-00', 0.000123) + ' ' + FormatFloat('0.00E-00', 12300)",
         "1.23E-04 1.23E04", "1,23E-04 1,23E04"},
        {"FormatFloat('00.0E+0', 12345)", "12.3E+3", "12,3E+3"},
        // Places stop at the exponent: what follows is text, not more digits (it used to read
        // integer digits past their end).
        {"FormatFloat('0E+0 ##0.0,0', 7)", "7E+0 ##0.0,0", "7E+0 ##0.0,0"},
        {"FormatFloat('0e-0000000#', 1234)", "1e0003000#", "1e0003000#"},  // four exponent digits
        {"FormatFloat('0.00;(0.00);\"zero\"', -3.456)", "(3.46)", "(3,46)"},
        // The zero section also takes values that round to zero.
        {"FormatFloat('0.00;(0.00);\"zero\"', 0.001)", "zero", "zero"},
        {"FormatFloat('0.00;;\"zero\"', -1)", "-1.00", "-1,00"},  // empty section: the first
        {"FormatFloat('\"Итого: \"0.00'' руб.''', 12.5)", "Итого: 12.50 руб.", "Итого: 12,50 руб."},
        {"FormatFloat('', 1.5)", "1.5", "1,5"},
        // Format's f and n follow the same rules.
        {"Format('%n|%.1f|%.0f', [1234.5, 2.25, 0.5])", "1,234.50|2.3|1", "1_234,50|2,3|1"},
    };
    // std::size counts the array, so adding a case needs no other change.
    CheckBothPresets(cases, std::size(cases));
}

// Each value goes to text under the preset and must come back exactly equal. 2024-02-29 checks a
// leap day, and 1999-12-31 23:59:59 a time close to a whole day. All checks fold into one flag,
// shown as True.
TEST(StdLibTest, ConversionsRoundTripUnderBothPresets) {
    const char* program = R"(
        var d, t, dt: TDateTime; x: Double; ok: Boolean;
        begin
          d := EncodeDate(2024, 2, 29);
          t := EncodeTime(13, 45, 30, 0);
          dt := EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0);
          ok := (StrToDate(DateToStr(d)) = d) and (StrToTime(TimeToStr(t)) = t) and
                (StrToDateTime(DateTimeToStr(dt)) = dt) and ValidDate(DateToStr(d));
          x := -1234.5678;
          ok := ok and (StrToFloat(FloatToStr(x)) = x) and (StrToFloatDef(FloatToStr(x), 0) = x)
                and (StrToFloat(FormatFloat('0.00', 2.5)) = 2.5);
          ShowMessage(ok);
        end.)";
    // FormatFloat('0.00', 2.5) gives 2.50 or 2,50, and StrToFloat must read it back under the same
    // separator.
    for (auto preset : {testenv::pointYmd(), testenv::commaDmy()}) {
        platform::ScopedFormatSettings scoped(preset);
        const Outcome o = RunScript(program);
        EXPECT_EQ(o.Output, "True")
            << preset.ShortDateFormat.toStdString() << " " << o.Error.toStdString();
    }
}

// Spaces around the text and one-digit day and month are accepted, and the date shows with zeros
// again. StrToDate refuses Feb 31, a bare time, a date with time, year-first text and empty text.
// StrToTime reads 7:05 PM as 19:05 but refuses hour 25 and a date. StrToDateDef turns bad text
// into its default 5.
TEST(StdLibTest, TextToDateAndTimeRefusesWhatItIsNot) {
    platform::ScopedFormatSettings scoped(testenv::commaDmy());
    const struct {
        const char* Expression;
        const char* Error;  // empty when the call succeeds
        const char* Output;
    } cases[] = {
        {"DateToStr(StrToDate(' 1.2.2024 '))", "", "01.02.2024"},
        {"StrToDate('31.02.2024')", "'31.02.2024' is not a valid date", ""},
        {"StrToDate('12:30')", "'12:30' is not a valid date", ""},
        {"StrToDate('01.02.2024 10:00')", "'01.02.2024 10:00' is not a valid date", ""},
        {"StrToDate('2024-02-01')", "'2024-02-01' is not a valid date", ""},
        {"StrToDate('')", "'' is not a valid date", ""},
        {"TimeToStr(StrToTime('7:05 PM'))", "", "19:05:00"},
        {"StrToTime('25:00')", "'25:00' is not a valid time", ""},
        {"StrToTime('01.02.2024')", "'01.02.2024' is not a valid time", ""},
        {"StrToDateTime('01.02.2024 x')", "'01.02.2024 x' is not a valid date and time", ""},
        {"Format('%d %s %s', [Trunc(StrToDateDef('x', 5)), ValidDate('29.02.2023'), "
         "ValidDate('29.02.2024')])",
         "", "5 False True"},
    };
    // Error cases expect empty output, since ShowMessage never runs once the call throws. The
    // error is matched with contains because the full message starts with the place.
    for (const auto& c : cases) {
        const Outcome o = Show(QString::fromUtf8(c.Expression));
        EXPECT_EQ(o.Output, QString::fromUtf8(c.Output)) << c.Expression;
        // A non-empty expected error means the call must fail; its first character tells the two
        // kinds of case apart.
        if (*c.Error)
            EXPECT_TRUE(o.Error.contains(QString::fromUtf8(c.Error)))
                << c.Expression << ": " << o.Error.toStdString();
        else
            EXPECT_TRUE(o.Error.isEmpty()) << c.Expression << ": " << o.Error.toStdString();
    }
}

// Point preset, so dates format year first.
TEST(StdLibTest, MovingDates) {
    platform::ScopedFormatSettings scoped(testenv::pointYmd());
    const struct {
        const char* Expression;
        const char* Output;
    } cases[] = {
        // IncMonth keeps the day when the month has it, else takes the month's last day.
        {"IncMonth(EncodeDate(2024, 1, 31))", "2024-02-29"},
        {"IncMonth(EncodeDate(2023, 1, 31), 1)", "2023-02-28"},
        {"IncMonth(EncodeDate(2024, 3, 31), -1)", "2024-02-29"},
        {"IncMonth(EncodeDate(2024, 1, 31), -13)", "2022-12-31"},
        {"IncMonth(EncodeDate(2024, 1, 15), 24)", "2026-01-15"},
        {"IncMonth(EncodeDate(2024, 5, 31) + 0.75, 1)", "2024-06-30 18:00"},  // keeps the time
        {"IncDay(EncodeDate(2023, 12, 31), 60)", "2024-02-29"},
        {"IncDay(EncodeDate(2024, 3, 1), -1)", "2024-02-29"},
    };
    for (const auto& c : cases) {
        // Each expression appears twice in the built text, once for the date and once for its time
        // of day.
        const Outcome o = Show(QStringLiteral("FormatDateTime('yyyy-mm-dd', %1) + "
                                              "FormatDateTime(' hh:nn', Frac(%1) + 1) ")
                                   .arg(QString::fromUtf8(c.Expression)));
        QString out = o.Output;
        // Removing " 00:00" lets midnight results compare as bare dates. A kept time, such as the
        // 0.75 day in the IncMonth case, still shows as 18:00.
        out.remove(QStringLiteral(" 00:00"));
        EXPECT_EQ(out, QString::fromUtf8(c.Output)) << c.Expression << o.Error.toStdString();
    }
    // DaysBetween counts only whole days: 1 January 12:00 to 2 January 06:00 is 0.75 day, so 0.
    EXPECT_EQ(
        Show("DaysBetween(EncodeDate(2024, 1, 2) + 0.25, EncodeDate(2024, 1, 1) + 0.5)").Output,
        "0");
    // 31 days of January plus 29 of leap February give 60.
    EXPECT_EQ(Show("DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1))").Output, "60");
    EXPECT_EQ(Show("Format('%d %d %d', [YearOf(EncodeDate(2024, 3, 9)), "
                   "MonthOf(EncodeDate(2024, 3, 9)), DayOf(EncodeDate(2024, 3, 9))])")
                  .Output,
              "2024 3 9");
    // Before 1899-12-30 the date part counts toward zero and the time forward.
    EXPECT_EQ(Show("DateToStr(-1.25)").Output, "1899-12-29");
    // One month past 9999-12-01 lands in year 10000, which cannot be encoded as a date, so the
    // call fails instead of wrapping.
    EXPECT_TRUE(Show("IncMonth(EncodeDate(9999, 12, 1))")
                    .Error.contains("Invalid argument to date encode"));
    // Likewise, IncDay's default step moves past 9999-12-31 and fails.
    EXPECT_TRUE(
        Show("IncDay(EncodeDate(9999, 12, 31))").Error.contains("Invalid argument to date encode"));
}

// Max(1, 2.5) is 2.5 and Min(-1.5, 0) is -1.5, summing to 1, while Power(2, 10) + Power(4, 0.5) is
// 1024 + 2. Ceil and Floor round toward plus and minus infinity, so -1.5 gives -1 and -2.
// Trunc(-1e19) fails, as -1e19 is below the least 64-bit integer.
TEST(StdLibTest, MathsKeepTypesAndRefuseWhatHasNoValue) {
    const struct {
        const char* Expression;
        const char* Output;
        const char* Error;
    } cases[] = {
        {"IntToStr(Max(2, 3)) + IntToStr(Min(2, 3))", "32", ""},  // integers stay integers
        {"Max(1, 2.5) + Min(-1.5, 0)", "1", ""},
        {"Format('%d %.2f %s', [Sqr(12), Sqr(1.5), Odd(-3)])", "144 2.25 True", ""},
        {"Power(2, 10) + Power(4, 0.5)", "1026", ""},
        {"Power(-8, 1 / 3)", "", "Недопустимая операция с плавающей точкой"},
        {"Format('%d %d %d %d', [Ceil(-1.5), Floor(-1.5), Ceil(1.2), Floor(1.8)])", "-1 -2 2 1",
         ""},
        {"Round(1e30)", "", "Целочисленное переполнение"},
        {"Trunc(-1e19)", "", "Целочисленное переполнение"},
        {"IntToHex(255, 4) + ' ' + IntToHex(-1, 2) + ' ' + IntToHex(-4294967297, 1)",
         "00FF FFFFFFFF FFFFFFFEFFFFFFFF", ""},
        {"CompareStr('a', 'B') > 0", "True", ""},
        {"AnsiUpperCase('привет') + AnsiLowerCase('МИР')", "ПРИВЕТмир", ""},
    };
    // IntToHex's width is a minimum: -1 shows as eight digits and -4294967297, outside 32 bits, as
    // sixteen. CompareStr goes by character code, where lower-case letters follow capitals.
    // Sqr(12) stays an integer so that %d accepts it.
    for (const auto& c : cases) {
        const Outcome o = Show(QString::fromUtf8(c.Expression));
        EXPECT_EQ(o.Output, QString::fromUtf8(c.Output)) << c.Expression;
        if (*c.Error)
            EXPECT_TRUE(o.Error.contains(QString::fromUtf8(c.Error)))
                << c.Expression << ": " << o.Error.toStdString();
        else
            EXPECT_TRUE(o.Error.isEmpty()) << c.Expression << ": " << o.Error.toStdString();
    }
}

// Random(0) must give 0, and a negative limit must give nothing above 0. 2000 turns after
// Randomize check that Random(7) stays in 0..6 and plain Random in [0, 1).
TEST(StdLibTest, RandomStaysInItsRange) {
    const Outcome o = RunScript(R"(
        var i, n: Integer; x: Double; ok: Boolean;
        begin
          ok := Random(0) = 0;
          Randomize;
          for i := 1 to 2000 do begin
            n := Random(7);
            x := Random;
            ok := ok and (n >= 0) and (n < 7) and (x >= 0) and (x < 1) and (Random(-3) <= 0);
          end;
          ShowMessage(ok);
        end.)");
    // The Boolean shows as the text True.
    EXPECT_EQ(o.Output, "True") << o.Error.toStdString();
}

// With no hooks bound, MessageDlg picks one button without asking, and it is not always the first
// listed: [mbCancel, mbOK] gives mrOk and [mbNo, mbCancel] gives mrNo. With no buttons it gives
// mrNone.
TEST(StdLibTest, UnattendedDialogsAnswerAsEnterWould) {
    const struct {
        const char* Buttons;
        int Result;
    } cases[] = {
        {"[mbYes, mbNo]", mrYes},
        {"mbYesNoCancel", mrYes},
        {"[mbCancel, mbOK]", mrOk},
        {"mbAbortRetryIgnore", mrRetry},
        {"[mbNo, mbCancel]", mrNo},
        {"mbCancel", mrCancel},
        {"[]", mrNone},
    };
    for (const auto& c : cases) {
        const Outcome o = Show(QStringLiteral("MessageDlg('?', mtConfirmation, %1, 0)")
                                   .arg(QString::fromUtf8(c.Buttons)));
        // The result is shown as its number, so the expected value is turned into text the same
        // way.
        EXPECT_EQ(o.Output, QString::number(c.Result)) << c.Buttons << o.Error.toStdString();
    }
    // Unattended, InputBox returns its default, and InputQuery returns True with the variable left
    // as it was.
    const Outcome o = RunScript(R"(
        var v: String;
        begin
          v := 'kept';
          ShowMessage(InputBox('Period', 'Year:', '2024'));
          ShowMessage(InputQuery('Period', 'Month:', v));
          ShowMessage(v);
        end.)");
    EXPECT_EQ(o.Output, "2024|True|kept") << o.Error.toStdString();
}

// While the binding lives, the hooks answer. InputBox also goes through the InputQuery hook, as
// its Cancelled prompt shows in seen.
TEST(StdLibTest, BoundDialogHooksAnswerUntilDropped) {
    const QString program = R"(
        var v: String;
        begin
          ShowMessage(MessageDlg('Delete?', mtWarning, [mbYes, mbNo], 0) = mrNo);
          v := 'old';
          ShowMessage(InputQuery('Caption', 'Prompt', v));
          ShowMessage(v);
          ShowMessage(InputBox('Caption', 'Cancelled', 'default'));
        end.)";
    Script script;
    QStringList seen;
    {
        DialogHooks hooks;
        // Reads two buttons, which holds for the program's one MessageDlg call. "Delete?/0/0,1"
        // records the text, then the dialog type and both buttons as numbers.
        hooks.MessageDlg = [&seen](const QString& text, int type, const QList<int>& buttons) {
            seen << QStringLiteral("%1/%2/%3,%4")
                        .arg(text)
                        .arg(type)
                        .arg(buttons[0])
                        .arg(buttons[1]);
            return int(mrNo);
        };
        // For the Cancelled prompt the hook changes value and then refuses. InputBox still returns
        // its default, so a refused answer discards what was typed.
        hooks.InputQuery = [&seen](const QString& caption, const QString& prompt, QString& value) {
            seen << caption + "/" + prompt + "/" + value;
            if (prompt == "Cancelled") {
                value = "typed before cancel";
                return false;
            }
            value = "new";
            return true;
        };
        // The binding ties the hooks to this script until the end of the enclosing block.
        DialogHookBinding binding(script, hooks);
        // The hook's mrNo makes the comparison True, InputQuery accepts and sets v to new, and
        // InputBox falls back to default.
        const Outcome o = RunScript(script, program);
        EXPECT_EQ(o.Output, "True|True|new|default") << o.Error.toStdString();
        EXPECT_EQ(seen, QStringList(
                            {"Delete?/0/0,1", "Caption/Prompt/old", "Caption/Cancelled/default"}));
    }
    // Dropped: the script runs unattended again.
    const Outcome o = RunScript(script, program);
    // Without hooks MessageDlg answers mrYes for [mbYes, mbNo], so the comparison is False, and
    // InputQuery leaves v as old.
    EXPECT_EQ(o.Output, "False|True|old|default") << o.Error.toStdString();
}
