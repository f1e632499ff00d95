// The standard functions and constants of report scripts: conversions, strings, dates, and the
// few that reach the host (ShowMessage). Each is registered by its declaration text, like any
// host function, so the designer lists them the same way. The further areas live in StdLib*.cpp.
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextToValue.h"
#include "reportengine/script/Library.h"
#include "reportengine/script/Script.h"
#include "reportengine/script/ScriptTexts.h"
#include "reportengine/script/StdLibParts.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace script {

using platform::Variant;
using platform::VarType;
using namespace stdlib;

namespace stdlib {

// Delphi-style Format: %[-][width][.precision]type with d, u, s, f, n, e, g, x, m and %%.
QString FormatText(const QString& format, const Variant& values) {
    // A single argument that is not an array is treated as a one-item list, so Format('%d', 5)
    // works as well as Format('%d', [5]). Each conversion takes the next item in order; items left
    // over at the end are ignored.
    const QList<Variant> items = values.IsArray() ? values.Items() : QList<Variant>{values};
    QString out;
    // This indexes the next item to consume. It only grows, so a format with more conversions than
    // items fails below rather than reusing a value.
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        // A lone '%' at the very end has no type letter, so the whole format is rejected.
        if (++i >= format.size())
            throw EScriptRuntime(ScriptTexts()("BadFormat").arg(format));
        // The sequence '%%' writes one percent sign and consumes no item.
        if (format[i] == u'%') {
            out += u'%';
            continue;
        }
        bool left = false;
        if (format[i] == u'-') {
            left = true;
            ++i;
        }
        // A width or precision beyond any page would only allocate; it is a bad format.
        constexpr int kMaxWidth = 4096;
        // Reads a run of digits for the width or the precision. The check runs after each digit,
        // so a long digit string stops at the 4097 limit before int overflow is possible.
        auto number = [&] {
            int n = 0;
            while (i < format.size() && format[i].isDigit()) {
                n = n * 10 + format[i++].digitValue();
                if (n > kMaxWidth)
                    throw EScriptRuntime(ScriptTexts()("BadFormat").arg(format));
            }
            return n;
        };
        // A precision of -1 means no '.' was given. This lets the 'f' family tell an absent
        // precision (two decimals) from '.0' (no decimals).
        int width = number(), precision = -1;
        if (i < format.size() && format[i] == u'.') {
            ++i;
            precision = number();
        }
        // This fails if the text ends before the type letter, or if there are more conversions
        // than items.
        if (i >= format.size() || next >= items.size())
            throw EScriptRuntime(ScriptTexts()("BadFormat").arg(format));
        const Variant& v = items[next++];
        QString piece;
        // Type letters are matched case-insensitively, so '%D' and '%S' behave like '%d' and '%s'.
        switch (format[i].toLower().unicode()) {
            case 'd':
            case 'u':
                piece = QString::number(v.ToInt64());
                // For integers the precision is a minimum digit count padded with zeros. For
                // example, '%.5d' of 42 gives "00042".
                if (precision > 0 && piece.size() < precision)
                    piece = piece.rightJustified(precision, u'0');
                break;
            case 's':
                // For strings the precision is a maximum length. For example, '%.3s' of 'abcdef'
                // gives "abc".
                piece = v.ToString();
                if (precision >= 0)
                    piece = piece.left(precision);
                break;
            // Regional decimal separator and halves away from zero, as FormatFloat.
            case 'f':
            case 'n':
            case 'm': {
                // Decimals default to 2 and are capped at 18. For example, '%.2f' of 3.14159
                // builds the pattern "0.00"; '%n' of the same value builds "#,##0.00" and adds
                // group separators.
                const int decimals = precision < 0 ? 2 : std::min(precision, 18);
                QString pattern = QStringLiteral("0");
                if (decimals > 0)
                    pattern += u'.' + QString(decimals, u'0');
                if (format[i].toLower() == u'n')
                    pattern.prepend(QStringLiteral("#,##"));
                piece = FormatFloatText(pattern, v.ToDouble());
                break;
            }
            case 'e':
                // Scientific form. The precision counts significant digits, so one is taken off
                // for the digit before the point; without a precision, 14 digits follow the point.
                piece = QString::number(v.ToDouble(), 'E', precision < 0 ? 14 : precision - 1);
                break;
            case 'g':
                piece = platform::FloatToStr(v.ToDouble());
                break;
            case 'x':
                // The value is reinterpreted as unsigned, so -1 prints as sixteen F's. The same
                // zero padding as '%d' then applies.
                piece = QString::number(qulonglong(v.ToInt64()), 16).toUpper();
                if (precision > 0 && piece.size() < precision)
                    piece = piece.rightJustified(precision, u'0');
                break;
            default:
                throw EScriptRuntime(ScriptTexts()("BadFormat").arg(format));
        }
        // The width only pads and never truncates. For example, '%-6d' of 42 gives "42    " and
        // '%6d' gives "    42".
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

// FormatDateTime with the common letters: yyyy yy m mm d dd h hh n nn s ss zzz; mmm and mmmm the
// month's short and long name (after a day's number, the form a date uses: "13 декабря"); ddd and
// dddd the week day's names, ddddd the short date; "/" and ":" as the regional separators, and
// quoted literal text.
QString FormatDateTimeText(const QString& format, platform::TDateTime value) {
    // The date and time parts are decoded once and reused by every letter in the format.
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDate(value, y, mo, d);
    platform::DecodeTime(value, h, mi, s, ms);
    const auto& settings = platform::FormatSettings::current();
    QString out;
    qsizetype i = 0;
    // Counts how many times the current letter repeats at position i, ignoring case, without
    // moving i. The caller advances i by the returned count.
    auto run = [&](QChar letter) {
        qsizetype n = 0;
        while (i + n < format.size() && format[i + n].toLower() == letter)
            ++n;
        return n;
    };
    // This is set only right after an 'h' run. Because the colon and the quote branches skip the
    // reset at the end of the loop, "hh:mm" still sees the hour.
    bool lastWasHour = false;
    bool dayWritten = false;  // a day's number since the last month: named as in a date
    while (i < format.size()) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Text inside single or double quotes is copied as is. An unclosed quote takes the rest of
        // the format as literal text and ends the loop.
        if (c == u'"' || c == u'\'') {
            qsizetype end = format.indexOf(c, i + 1);
            if (end < 0)
                end = format.size();
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lc == u'y') {
            qsizetype n = run(lc);
            // One or two 'y' give the last two digits, and three or more give four digits. For
            // example, year 2024 gives "24" or "2024".
            out += n <= 2 ? QString::number(y % 100).rightJustified(2, u'0')
                          : QString::number(y).rightJustified(4, u'0');
            i += n;
        } else if (lc == u'm') {
            qsizetype n = run(lc);
            // "hh:mm" means minutes, as in the platform.
            int v = lastWasHour ? mi : mo;
            // Month names only apply when the 'm' run does not follow an hour. After an hour,
            // "mmm" would print minutes as a number.
            if (n >= 3 && !lastWasHour) {
                // Names come from the regional lists by zero-based month, and a missing entry
                // yields an empty string. For example, "d mmmm" for 13 December uses the date
                // form, while "mmmm yyyy" uses the long name.
                out += n == 3 ? settings.ShortMonthNames.value(mo - 1)
                       : dayWritten ? settings.DateMonthNames.value(mo - 1)
                                    : settings.LongMonthNames.value(mo - 1);
                // The date form applies only to the first month name after a day number. A later
                // "mmmm" falls back to the long name until another 'd' appears.
                dayWritten = false;
            } else
                out += n >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v);
            i += n;
        } else if (lc == u'd' && run(lc) >= 3) {
            // The run is counted again because the branch condition consumed nothing. Three or
            // more 'd' are handled here, and shorter runs fall through to the numeric branch.
            const qsizetype n = run(lc);
            // Sunday first, as the names are kept; day 0 (30.12.1899) was a Saturday.
            const int weekDay = int(((int64_t(std::floor(value)) % 7) + 13) % 7);
            // Five or more 'd' insert the regional short date, formatted recursively from the date
            // part alone so that no time leaks in.
            out += n == 3   ? settings.ShortDayNames.value(weekDay)
                   : n == 4 ? settings.LongDayNames.value(weekDay)
                            : FormatDateTimeText(settings.ShortDateFormat, std::floor(value));
            i += n;
        } else if (lc == u'd' || lc == u'h' || lc == u'n' || lc == u's') {
            qsizetype n = run(lc);
            int v = lc == u'd' ? d : lc == u'h' ? h : lc == u'n' ? mi : s;
            // A day number makes a following "mmmm" use the date form of the month name.
            dayWritten = dayWritten || lc == u'd';
            out += n >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v);
            i += n;
            // The continue below skips the general reset, so only an 'h' run leaves the hour
            // context set. For example, in "hh:nn" the 'n' is minutes anyway, and "hh mm" also
            // yields minutes.
            lastWasHour = lc == u'h';
            continue;
        } else if (lc == u'z') {
            qsizetype n = run(lc);
            out += n >= 3 ? QString::number(ms).rightJustified(3, u'0') : QString::number(ms);
            i += n;
        } else if (c == u'/') {
            // '/' is always replaced by the regional date separator, so a format written with
            // slashes follows the locale.
            out += settings.DateSeparator;
            ++i;
        } else if (c == u':') {
            out += settings.TimeSeparator;
            ++i;
            continue;  // "hh:mm" keeps the hour context across the colon
        } else {
            out += c;
            ++i;
        }
        // Every other branch clears the hour context. For example, in "h/mm" the month is printed,
        // not the minutes.
        lastWasHour = false;
    }
    return out;
}

}  // namespace stdlib

namespace {

// The local wall-clock time converted to the day-number form that the date functions below use.
platform::TDateTime NowValue() {
    return platform::QDateTimeToDateTime(QDateTime::currentDateTime());
}

// Each entry pairs a declaration text, a category, a description and a body. The body receives the
// arguments already converted as the declaration states, and writes back to var parameters through
// the same Args slots.
const Entry Entries[] = {
    {"procedure ShowMessage(Msg: Variant)", Other, "Показывает сообщение",
     [](Script& s, Args& a) {
         // The message is shown through the running Script, so the host decides how to present it.
         s.ShowMessage(a[0].ToString());
         return Variant();
     }},
    {"function IntToStr(i: Int64): String", Conv, "Целое число в строку",
     [](Script&, Args& a) { return Variant(QString::number(a[0].ToInt64())); }},
    {"function StrToInt(s: String): Int64", Conv, "Строку в целое число",
     [](Script&, Args& a) {
         bool ok = false;
         // The text is trimmed and parsed as base 10. Surrounding spaces are accepted, but "12abc"
         // or an empty string fails and raises EConvertError with the original text.
         qlonglong v = a[0].ToString().trimmed().toLongLong(&ok);
         if (!ok)
             throw platform::EConvertError(
                 QStringLiteral("'%1' is not a valid integer value").arg(a[0].ToString()));
         return Variant(int64_t(v));
     }},
    {"function StrToIntDef(s: String; Default: Int64): Int64", Conv,
     "Строку в целое число, при ошибке - значение по умолчанию",
     [](Script&, Args& a) {
         bool ok = false;
         qlonglong v = a[0].ToString().trimmed().toLongLong(&ok);
         // On failure the Default argument is returned as given, without conversion to an integer.
         return ok ? Variant(int64_t(v)) : a[1];
     }},
    {"function FloatToStr(e: Extended): String", Conv, "Число в строку",
     [](Script&, Args& a) { return Variant(platform::FloatToStr(a[0].ToDouble())); }},
    {"function StrToFloat(s: String): Extended", Conv, "Строку в число",
     [](Script&, Args& a) { return Variant(platform::StrToFloat(a[0].ToString())); }},
    {"function VarToStr(v: Variant): String", Conv, "Значение в строку (NULL - пустая строка)",
     [](Script&, Args& a) { return Variant(a[0].ToString()); }},
    {"function DateToStr(e: Extended): String", Conv, "Дату в строку",
     [](Script&, Args& a) {
         // The date part counts toward zero: -1.25 is 1899-12-29 06:00.
         return Variant(platform::DateTimeToStr(std::trunc(a[0].ToDouble())));
     }},
    {"function DateTimeToStr(e: Extended): String", Conv, "Дату и время в строку",
     [](Script&, Args& a) { return Variant(platform::DateTimeToStr(a[0].ToDouble())); }},
    {"function VarIsNull(v: Variant): Boolean", Other, "Значение равно NULL",
     [](Script&, Args& a) { return Variant(a[0].IsNull()); }},
    {"function Length(s: Variant): Integer", Str, "Длина строки",
     [](Script&, Args& a) {
         // Arrays report their item count. Every other value is measured as its string form in
         // UTF-16 units, so a number's length is the length of its text.
         return Variant(int(a[0].IsArray() ? a[0].Items().size() : a[0].ToString().size()));
     }},
    {"function Copy(s: String; from, count: Integer): String", Str, "Часть строки",
     [](Script&, Args& a) {
         const QString s = a[0].ToString();
         // A start below 1 is moved to 1. For example, Copy('abcdef', 0, 2) gives "ab", like
         // Copy('abcdef', 1, 2).
         int64_t from = std::max<int64_t>(a[1].ToInt64(), 1), count = a[2].ToInt64();
         // A start past the end or a non-positive count gives an empty string instead of an error.
         if (from > s.size() || count <= 0)
             return Variant(QString());
         // Positions are 1-based, and mid clips the count at the end. For example, Copy('abcdef',
         // 3, 2) gives "cd" and Copy('abcdef', 5, 10) gives "ef".
         return Variant(s.mid(qsizetype(from - 1), qsizetype(std::min<int64_t>(count, s.size()))));
     }},
    {"function StringOfChar(c: String; count: Integer): String", Str,
     "Строка из count символов c",
     [](Script&, Args& a) {
         const QString c = a[0].ToString();
         const int64_t count = a[1].ToInt64();
         // A runaway count must stop the script, not exhaust the memory of the program.
         constexpr int64_t kLongest = int64_t(1) << 24;
         // The limit is 2^24, or 16,777,216 characters. The count is checked before any
         // allocation.
         if (count > kLongest)
             throw EScriptRuntime(ScriptTexts()("StringTooLong").arg("StringOfChar").arg(count));
         // A zero or negative count, or an empty character string, gives an empty result without
         // an error.
         if (count <= 0 || c.isEmpty())
             return Variant(QString());
         // Only the first character of c is repeated. For example, StringOfChar('ab', 3) gives
         // "aaa".
         return Variant(QString(qsizetype(count), c[0]));
     }},
    {"function Pos(substr, s: String): Integer", Str, "Позиция подстроки (с 1; 0 - нет)",
     [](Script&, Args& a) {
         const QString sub = a[0].ToString();
         // The 0-based indexOf plus 1 turns "not found" (-1) into 0. An empty substring is
         // answered with 0 before searching.
         return Variant(sub.isEmpty() ? 0 : int(a[1].ToString().indexOf(sub)) + 1);
     }},
    {"function UpperCase(s: String): String", Str, "Строку в верхний регистр",
     [](Script&, Args& a) { return Variant(a[0].ToString().toUpper()); }},
    {"function LowerCase(s: String): String", Str, "Строку в нижний регистр",
     [](Script&, Args& a) { return Variant(a[0].ToString().toLower()); }},
    {"function Trim(s: String): String", Str, "Строка без пробелов по краям",
     [](Script&, Args& a) { return Variant(a[0].ToString().trimmed()); }},
    {"function TrimLeft(s: String): String", Str, "Строка без пробелов слева",
     [](Script&, Args& a) {
         QString s = a[0].ToString();
         qsizetype i = 0;
         // Unlike Trim, this strips every code unit up to and including the space, including
         // control characters such as tab and line feed.
         while (i < s.size() && s[i] <= u' ')
             ++i;
         return Variant(s.mid(i));
     }},
    {"function TrimRight(s: String): String", Str, "Строка без пробелов справа",
     [](Script&, Args& a) {
         QString s = a[0].ToString();
         qsizetype n = s.size();
         // Strips the same set of characters as TrimLeft, but from the end.
         while (n > 0 && s[n - 1] <= u' ')
             --n;
         return Variant(s.left(n));
     }},
    {"function Chr(i: Integer): String", Str, "Символ по коду",
     [](Script&, Args& a) { return Variant(QString(QChar(char16_t(a[0].ToInt() & 0xFFFF)))); }},
    {"function Ord(ch: Variant): Integer", Str, "Код символа или порядковое значение",
     [](Script&, Args& a) {
         // A string must be exactly one UTF-16 unit long. An empty string or a longer one raises
         // OneCharacterExpected rather than using the first character.
         if (a[0].Type() == VarType::String) {
             const QString s = a[0].ToString();
             if (s.size() != 1)
                 throw EScriptRuntime(ScriptTexts()("OneCharacterExpected"));
             return Variant(int(s[0].unicode()));
         }
         // Booleans map to 0 and 1. Any other type goes through its integer conversion.
         if (a[0].Type() == VarType::Bool)
             return Variant(a[0].ToBool() ? 1 : 0);
         return Variant(a[0].ToInt64());
     }},
    {"function Format(Fmt: String; Args: array of const): String", Str, "Форматирование по образцу",
     [](Script&, Args& a) { return Variant(FormatText(a[0].ToString(), a[1])); }},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", Conv,
     "Дату и время в строку по образцу",
     [](Script&, Args& a) {
         // The second argument is converted to a date-time before formatting, so numbers and date
         // values are both accepted.
         return Variant(FormatDateTimeText(a[0].ToString(), a[1].ToDateTime()));
     }},
    {"function Now: TDateTime", Dates, "Текущие дата и время",
     [](Script&, Args&) { return Variant::FromDateTime(NowValue()); }},
    {"function Date: TDateTime", Dates, "Текущая дата",
     [](Script&, Args&) { return Variant::FromDateTime(std::floor(NowValue())); }},
    {"function Time: TDateTime", Dates, "Текущее время",
     [](Script&, Args&) {
         // Now is read once, so the date and the fraction come from the same instant.
         double now = NowValue();
         return Variant::FromDateTime(now - std::floor(now));
     }},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", Dates, "Дата по году, месяцу, дню",
     [](Script&, Args& a) {
         platform::TDateTime result;
         // Out-of-range parts, such as month 13 or 30 February, raise EConvertError instead of
         // rolling over.
         if (!platform::TryEncodeDate(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), result))
             throw platform::EConvertError(QStringLiteral("Invalid argument to date encode"));
         return Variant::FromDateTime(result);
     }},
    {"procedure Inc(var i: Variant; incr: Integer = 1)", Other, "Увеличивает переменную",
     [](Script&, Args& a) {
         // The result replaces the var argument. The step comes from a[1], which the declaration
         // defaults to 1.
         a[0] = BinaryOp(Tok::Plus, a[0], a[1]);
         return Variant();
     }},
    {"procedure Dec(var i: Variant; decr: Integer = 1)", Other, "Уменьшает переменную",
     [](Script&, Args& a) {
         // Mirrors Inc with subtraction. Dec(x) lowers x by 1 through the declared default.
         a[0] = BinaryOp(Tok::Minus, a[0], a[1]);
         return Variant();
     }},
    {"function Round(e: Extended): Int64", Math, "Округление (половины - к чётному)",
     [](Script&, Args& a) { return Variant(FloatToInt64(std::nearbyint(a[0].ToDouble()))); }},
    {"function Trunc(e: Extended): Int64", Math, "Целая часть числа",
     [](Script&, Args& a) { return Variant(FloatToInt64(std::trunc(a[0].ToDouble()))); }},
    {"function Abs(e: Variant): Variant", Math, "Модуль числа",
     [](Script&, Args& a) {
         // The comparison and the negation are done on Variants, so the result keeps the
         // argument's type instead of always becoming a float.
         return VarCompare(a[0], Variant(0)) < 0 ? UnaryOp(Tok::Minus, a[0]) : a[0];
     }},
    {"function Int(e: Extended): Extended", Math, "Целая часть числа (дробным)",
     [](Script&, Args& a) { return Variant(std::trunc(a[0].ToDouble())); }},
    {"function Frac(X: Extended): Extended", Math, "Дробная часть числа",
     [](Script&, Args& a) {
         // The sign of the argument is kept. For example, Frac(-1.25) gives -0.25.
         double x = a[0].ToDouble();
         return Variant(x - std::trunc(x));
     }},
    {"function Sqrt(e: Extended): Extended", Math, "Квадратный корень",
     [](Script&, Args& a) {
         double x = a[0].ToDouble();
         // A negative argument raises the FloatingPoint error instead of returning NaN.
         if (x < 0)
             throw EScriptRuntime(ScriptTexts()("FloatingPoint"));
         return Variant(std::sqrt(x));
     }},
    {"function Sin(e: Extended): Extended", Math, "Синус",
     [](Script&, Args& a) { return Variant(std::sin(a[0].ToDouble())); }},
    {"function Cos(e: Extended): Extended", Math, "Косинус",
     [](Script&, Args& a) { return Variant(std::cos(a[0].ToDouble())); }},
    {"function ArcTan(X: Extended): Extended", Math, "Арктангенс",
     [](Script&, Args& a) { return Variant(std::atan(a[0].ToDouble())); }},
    {"function Exp(X: Extended): Extended", Math, "Экспонента",
     [](Script&, Args& a) { return Variant(std::exp(a[0].ToDouble())); }},
    {"function Ln(X: Extended): Extended", Math, "Натуральный логарифм",
     [](Script&, Args& a) {
         double x = a[0].ToDouble();
         // Zero and negative arguments raise the FloatingPoint error instead of returning an
         // infinity or NaN.
         if (x <= 0)
             throw EScriptRuntime(ScriptTexts()("FloatingPoint"));
         return Variant(std::log(x));
     }},
    {"function IsLeapYear(Year: Word): Boolean", Dates, "Високосный год",
     [](Script&, Args& a) { return Variant(platform::IsLeapYear(a[0].ToInt())); }},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", Dates, "Число дней в месяце",
     [](Script&, Args& a) {
         int m = a[1].ToInt();
         // The month is checked here so an invalid one raises the same error as EncodeDate. The
         // year is passed on unchecked.
         if (m < 1 || m > 12)
             throw platform::EConvertError(QStringLiteral("Invalid argument to date encode"));
         return Variant(platform::DaysInMonth(a[0].ToInt(), m));
     }},
    // 1 is Sunday, as in the platform.
    {"function DayOfWeek(aDate: TDateTime): Integer", Dates, "День недели (1 - воскресенье)",
     [](Script&, Args& a) {
         int64_t days = int64_t(std::floor(a[0].ToDouble()));
         // Day 1 (31.12.1899) is a Sunday. The offset of -1 and the +7 keep the remainder
         // non-negative for days before 1899. For example, day 0 gives ((-1 % 7) + 7) % 7 = 6,
         // plus 1, which is 7 (Saturday).
         return Variant(int(((days - 1) % 7 + 7) % 7) + 1);
     }},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", Dates,
     "Время по часам, минутам, секундам",
     [](Script&, Args& a) {
         platform::TDateTime result;
         // Each part must be within the range of a clock, and otherwise EConvertError is raised.
         // The resulting value holds only a fraction of a day.
         if (!platform::TryEncodeTime(a[0].ToInt(), a[1].ToInt(), a[2].ToInt(), a[3].ToInt(),
                                      result))
             throw platform::EConvertError(QStringLiteral("Invalid argument to time encode"));
         return Variant::FromDateTime(result);
     }},
    {"procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word)", Dates,
     "Год, месяц и день даты",
     [](Script&, Args& a) {
         int y, m, d;
         platform::DecodeDate(a[0].ToDouble(), y, m, d);
         // Year, month and day are written back into the three var arguments in declaration order.
         a[1] = Variant(y);
         a[2] = Variant(m);
         a[3] = Variant(d);
         return Variant();
     }},
    {"procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word)", Dates,
     "Часы, минуты, секунды и миллисекунды времени",
     [](Script&, Args& a) {
         int h, m, s, ms;
         platform::DecodeTime(a[0].ToDouble(), h, m, s, ms);
         // The four var arguments receive hour, minute, second and millisecond, in that order.
         a[1] = Variant(h);
         a[2] = Variant(m);
         a[3] = Variant(s);
         a[4] = Variant(ms);
         return Variant();
     }},
    {"function TimeToStr(e: Extended): String", Conv, "Время в строку",
     [](Script&, Args& a) {
         // Uses the regional time separator through ':'. For example, 0.75 gives "18:00:00" when
         // the separator is a colon.
         return Variant(FormatDateTimeText(QStringLiteral("hh:nn:ss"), a[0].ToDouble()));
     }},
    {"procedure Delete(var s: String; from, count: Integer)", Str, "Удаляет часть строки",
     [](Script&, Args& a) {
         QString s = a[0].ToString();
         int64_t from = a[1].ToInt64(), count = a[2].ToInt64();
         // A start outside 1..length or a non-positive count leaves the text unchanged, but the
         // var argument is still rewritten with its string form.
         if (from >= 1 && from <= s.size() && count > 0)
             s.remove(qsizetype(from - 1), qsizetype(std::min<int64_t>(count, s.size())));
         a[0] = Variant(s);
         return Variant();
     }},
    {"procedure Insert(s: String; var s2: String; pos: Integer)", Str, "Вставляет строку",
     [](Script&, Args& a) {
         QString target = a[1].ToString();
         // The position is clamped to 1..length+1. For example, Insert('x', s, 0) prepends to s,
         // and a position past the end appends.
         int64_t pos = std::clamp<int64_t>(a[2].ToInt64(), 1, target.size() + 1);
         target.insert(qsizetype(pos - 1), a[0].ToString());
         a[1] = Variant(target);
         return Variant();
     }},
    {"procedure SetLength(var S: Variant; L: Integer)", Str, "Меняет длину строки",
     [](Script&, Args& a) {
         QString s = a[0].ToString();
         int64_t n = std::max<int64_t>(a[1].ToInt64(), 0);
         // Shrinking cuts from the right, and growing pads with spaces. A negative length becomes
         // 0 and empties the string.
         s = n <= s.size() ? s.left(qsizetype(n)) : s.leftJustified(qsizetype(n), u' ');
         a[0] = Variant(s);
         return Variant();
     }},
    {"function StringReplace(S, OldPattern, NewPattern: String; Flags: Variant = 0): String", Str,
     "Заменяет подстроку ([rfReplaceAll, rfIgnoreCase])",
     [](Script&, Args& a) {
         int flags = 0;
         // A set literal arrives as an array and its items are OR-ed. For example, [rfReplaceAll,
         // rfIgnoreCase] gives 1 | 2 = 3. A single integer is used as given, and Null or
         // Unassigned means no flags.
         if (a[3].IsArray()) {
             for (const Variant& f : a[3].Items())
                 flags |= f.ToInt();
         } else if (!a[3].IsNullOrEmpty()) {
             flags = a[3].ToInt();
         }
         const QString s = a[0].ToString(), from = a[1].ToString(), to = a[2].ToString();
         // An empty pattern returns S unchanged. Without this, replacing an empty pattern would
         // insert the new text around every character.
         if (from.isEmpty())
             return Variant(s);
         // Bit 2 (rfIgnoreCase) selects case-insensitive matching, for both the replace-all and
         // the first-only paths.
         const Qt::CaseSensitivity cs = flags & 2 ? Qt::CaseInsensitive : Qt::CaseSensitive;
         // Bit 1 (rfReplaceAll) replaces every occurrence. Without it, only the first match found
         // below is replaced.
         if (flags & 1)
             return Variant(QString(s).replace(from, to, cs));
         qsizetype at = s.indexOf(from, 0, cs);
         return Variant(at < 0 ? s : QString(s).replace(at, from.size(), to));
     }},
    {"function QuotedStr(s: String): String", Str, "Строка в кавычках",
     [](Script&, Args& a) { return Variant("'" + a[0].ToString().replace("'", "''") + "'"); }},
    {"function CompareText(s1, s2: String): Integer", Str, "Сравнение строк без учёта регистра",
     [](Script&, Args& a) {
         // Only the sign of the result carries meaning; its size is not limited to -1 and 1.
         return Variant(a[0].ToString().compare(a[1].ToString(), Qt::CaseInsensitive));
     }},
    {"function ValidInt(cInt: String): Boolean", Conv, "Строка - целое число",
     [](Script&, Args& a) {
         bool ok = false;
         // Uses the same trimmed base-10 parse as StrToInt, so ValidInt is true exactly when
         // StrToInt would not raise.
         a[0].ToString().trimmed().toLongLong(&ok);
         return Variant(ok);
     }},
    {"function ValidFloat(cFlt: String): Boolean", Conv, "Строка - число",
     [](Script&, Args& a) {
         double v;
         // The parsed number is discarded; only whether the text reads as a number is returned.
         return Variant(platform::TryTextToNumber(a[0].ToString(), v));
     }},
    // The interpreter evaluates IIF itself, taking only the chosen branch; this body serves
    // hosts that call it directly.
    {"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", Other,
     "Значение по условию", [](Script&, Args& a) { return a[0].ToBool() ? a[1] : a[2]; }},
    {"procedure RaiseException(Param: String)", Other, "Возбуждает исключение",
     [](Script&, Args& a) -> Variant { throw EScriptRuntime(a[0].ToString()); }},
    {"function ExceptionMessage: String", Other, "Текст обрабатываемого исключения",
     [](Script& s, Args&) { return Variant(s.CurrentExceptionMessage()); }},
};

}  // namespace

namespace stdlib {

// Adds each of count entries to the library by its UTF-8 declaration, category and description.
void RegisterEntries(FunctionLibrary& library, const Entry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        // The body is copied into the closure by value, so the registered callback does not depend
        // on the entry table's storage.
        Fn serve = e.Serve;
        // The library's callback form carries an extra string argument that these bodies do not
        // use; the wrapper drops it.
        library.AddFunction(QString::fromUtf8(e.Declaration), QString::fromUtf8(e.Category),
                            QString::fromUtf8(e.Description),
                            [serve](Script& s, const QString&, Args& a) { return serve(s, a); });
    }
}

}  // namespace stdlib

// The base table is registered first, then the further areas, then the named constants.
void AddStandardLibrary(FunctionLibrary& library) {
    Register(library, Entries);
    AddTextFunctions(library);
    AddDateFunctions(library);
    AddMathFunctions(library);
    AddDialogFunctions(library);
    library.AddConstant("True", Variant(true));
    library.AddConstant("False", Variant(false));
    library.AddConstant("Null", Variant::Null());
    // Unassigned is an empty Variant, which is kept distinct from Null.
    library.AddConstant("Unassigned", Variant());
    library.AddConstant("Pi", Variant(M_PI));
    // These values are the bits StringReplace tests: 1 replaces all, 2 ignores case.
    library.AddConstant("rfReplaceAll", Variant(1));
    library.AddConstant("rfIgnoreCase", Variant(2));
}

}  // namespace script
