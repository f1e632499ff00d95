// FormatFloat patterns; see StdLibParts.h.
#include "platform/FormatSettings.h"
#include "platform/TextToValue.h"
#include "reportengine/script/StdLibParts.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace script::stdlib {

// Render puts this between groups of three integer digits when the section has a ','.
QChar ThousandSeparator() {
    // Comma decimals go with a no-break space between thousands, point decimals with a comma.
    return platform::FormatSettings::current().DecimalSeparator == u',' ? QChar(0x00A0)
                                                                        : QChar(u',');
}

namespace {

// What one section of a pattern asks for.
struct Layout {
    // Count of '0' and '#' places before the decimal point and before any exponent, e.g. 4 for
    // "#,##0.00".
    int IntPlaces = 0;
    int FirstIntZero = -1;  // index of the first '0' among the integer places
    // Count of '0' and '#' places after the decimal point; fixed-point rounding keeps exactly this
    // many.
    int FracPlaces = 0;
    int FracZeros = 0;  // fraction places up to the last '0': always shown
    // Set by a ',' anywhere outside quotes, even after the point; the comma itself is never
    // printed.
    bool Grouping = false;
    // Set by 'E' or 'e' directly followed by '+' or '-'; the mantissa then shows a fixed count of
    // significant digits.
    bool Scientific = false;
    // The '0's right after the exponent sign, at most 4: the least width of the exponent.
    int ExpDigits = 0;
};

// The digits of a magnitude: Digits with the decimal point after Point of them (Point may be
// negative or past the end).
struct Decimal {
    std::string Digits;
    int Point = 0;
};

// The 15 significant digits a double shows, so that 1.005 rounds as it reads.
Decimal SignificantDigits(double magnitude) {
    char buffer[40];
    // "%.14e" prints one digit before the point and 14 after: 123.4 gives "1.23400000000000e+02",
    // so Digits is "123400000000000" and Point is 2 + 1 = 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    Decimal d;
    const char* p = buffer;
    // Collects the digits before 'e' and skips the '.'; the magnitude has no sign.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits += *p;
    // p stands on 'e', and the printed exponent counts from the first digit, hence + 1. Zero gives
    // all '0' digits with Point 1.
    d.Point = std::atoi(p + 1) + 1;
    return d;
}

// Keeps the first `keep` digits, rounding the half away from zero.
void RoundTo(Decimal& d, int keep) {
    // Keeping every digit needs no rounding, only '0' padding up to keep.
    if (keep >= int(d.Digits.size())) {
        d.Digits.append(size_t(keep) - d.Digits.size(), '0');
        return;
    }
    // A negative keep means the value lies wholly below the last place shown: no digit is kept and
    // Point stays for the caller to pad zeros.
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    // Only the first dropped digit decides, so a 5 rounds up whatever follows it.
    const bool up = d.Digits[size_t(keep)] >= '5';
    d.Digits.resize(size_t(keep));
    if (!up)
        return;
    // The carry turns trailing '9's into '0's; if every kept digit was '9', a new leading '1'
    // moves the point: "996" kept to 2 becomes "100" with Point one larger, so Digits then holds
    // keep + 1 digits. With keep 0, 0.6 becomes "1" with Point 1.
    int i = keep - 1;
    while (i >= 0 && d.Digits[size_t(i)] == '9')
        d.Digits[size_t(i--)] = '0';
    if (i >= 0) {
        ++d.Digits[size_t(i)];
    } else {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Point;
    }
}

// An empty string counts as zero.
bool IsZero(const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

// Finds the digit places of one section; quoted text is skipped whole, an unclosed quote runs to
// the end, and a second '.' changes nothing.
Layout Analyse(const QString& section) {
    Layout l;
    bool afterPoint = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            // i lands on the closing quote and the loop step moves past it.
            i = end < 0 ? section.size() : end;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++l.FracPlaces;
                if (c == u'0')
                    l.FracZeros = l.FracPlaces;
            } else {
                // E.g. "#,##0.00" gives IntPlaces 4, FirstIntZero 3, FracPlaces 2, FracZeros 2 and
                // Grouping true.
                if (c == u'0' && l.FirstIntZero < 0)
                    l.FirstIntZero = l.IntPlaces;
                ++l.IntPlaces;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            l.Grouping = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            l.Scientific = true;
            // Skips the 'E' and its sign; the '0's counted here are not integer places.
            for (i += 2; i < section.size() && section[i] == u'0' && l.ExpDigits < 4; ++i)
                ++l.ExpDigits;
            break;  // the mantissa places end at the exponent
        }
    }
    return l;
}

// The integer digits, fraction digits and exponent that a section shows for a magnitude.
struct Parts {
    std::string Int, Frac;
    int Exponent = 0;
    // Whether the rounded digits are all '0', taken before optional fraction zeros are trimmed; it
    // picks the zero section and drops the minus sign.
    bool Zero = true;
};

Parts Digits(double magnitude, const Layout& l) {
    Parts p;
    Decimal d = SignificantDigits(magnitude);
    if (l.Scientific) {
        // Scientific keeps intPlaces + FracPlaces significant digits and moves the rest to the
        // exponent: 12345 with "0.00E+00" keeps "123" with exponent 5 - 1 = 4, shown 1.23E+04;
        // "00.0E+0" gives 12.3E+3.
        const int intPlaces = std::max(l.IntPlaces, 1);
        const bool zero = magnitude == 0;
        RoundTo(d, intPlaces + l.FracPlaces);
        d.Digits.resize(size_t(intPlaces + l.FracPlaces));  // a carry added one digit
        // Zero has Point 1, so it is forced to exponent 0 rather than 1 - intPlaces.
        p.Exponent = zero ? 0 : d.Point - intPlaces;
        p.Int = d.Digits.substr(0, size_t(intPlaces));
        p.Frac = d.Digits.substr(size_t(intPlaces));
    } else {
        // Fixed point keeps the digits down to the last fraction place: 1234.567 with "#,##0.00"
        // has Point 4, keeps 6 digits "123457" and splits into "1234" and "57".
        RoundTo(d, d.Point + l.FracPlaces);
        // Point is tested after rounding, so 0.996 with two places, carried to "100" with Point 1,
        // takes this branch and shows 1.00.
        if (d.Point > 0) {
            p.Int = d.Digits.substr(0, size_t(d.Point));
            p.Frac = d.Digits.substr(size_t(d.Point));
        } else {
            // Below 1 the fraction starts with -Point zeros, capped at the places shown: 0.0123
            // with three places keeps "12" (Point -1) and becomes "012".
            p.Frac = std::string(size_t(std::min(-d.Point, l.FracPlaces)), '0') + d.Digits;
            p.Frac.resize(size_t(l.FracPlaces), '0');
        }
        // Drops leading zeros, so zero has an empty integer part until the '0' places pad it back.
        p.Int.erase(0, std::min(p.Int.find_first_not_of('0'), p.Int.size()));
        // The integer places from the first '0' on are always filled: "#0.00" shows 0.5 as "0.50",
        // "#.00" as ".50".
        const int minInt = l.FirstIntZero < 0 ? 0 : l.IntPlaces - l.FirstIntZero;
        if (int(p.Int.size()) < minInt)
            p.Int.insert(0, size_t(minInt) - p.Int.size(), '0');
    }
    p.Zero = IsZero(p.Int) && IsZero(p.Frac);
    // Trailing zeros in '#' fraction places go; places up to the last '0' stay: "0.0##" shows 1.5
    // as "1.5" and 1.25 as "1.25".
    while (int(p.Frac.size()) > l.FracZeros && p.Frac.back() == '0')
        p.Frac.pop_back();
    return p;
}

// Writes the section with the digits in their places.
QString Render(const QString& section, const Layout& l, const Parts& p) {
    const auto& settings = platform::FormatSettings::current();
    const QChar group = ThousandSeparator();
    QString out;
    const int intCount = int(p.Int.size());
    // Writes integer digit j, then a separator when a nonzero multiple of three digits remains to
    // its right: "1234567" gives 1,234,567.
    auto putInt = [&](int j) {
        if (j < 0 || j >= intCount)
            return;
        out += QChar(p.Int[size_t(j)]);
        const int rest = intCount - 1 - j;
        if (l.Grouping && rest > 0 && rest % 3 == 0)
            out += group;
    };
    auto putLeading = [&](int upTo) {
        for (int j = 0; j < upTo; ++j)
            putInt(j);
    };
    // With a positive offset the first offset places have no digit and print nothing; with a
    // negative one the surplus digits are written before the first integer place.
    const int offset = l.IntPlaces - intCount;  // negative: more digits than places
    int intIndex = 0, fracIndex = 0;
    bool afterPoint = false, afterExponent = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (afterExponent) {
            // Analyse counted no places past the exponent, so nothing here is a digit place.
            if (c != u'"' && c != u'\'')
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            qsizetype end = section.indexOf(c, i + 1);
            if (end < 0)
                end = section.size();
            out += section.mid(i + 1, end - i - 1);
            i = end;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            // E.g. "#0" with digits "123": offset -1, so "1" goes first, then the two places take
            // "2" and "3".
            if (intIndex == 0 && offset < 0)
                putLeading(-offset);
            const int j = intIndex++ - offset;
            if (j >= 0)
                putInt(j);
        } else if ((c == u'0' || c == u'#') && afterPoint) {
            // Places past the trimmed fraction print nothing.
            if (fracIndex < int(p.Frac.size()))
                out += QChar(p.Frac[size_t(fracIndex)]);
            ++fracIndex;
        } else if (c == u'.') {
            if (afterPoint)
                continue;
            afterPoint = true;
            // A pattern with no integer places writes all integer digits at the point.
            if (l.IntPlaces == 0)
                putLeading(intCount);
            // The separator appears only with fraction digits left, so "0.##" shows 2 as "2".
            if (!p.Frac.empty())
                out += settings.DecimalSeparator;
        } else if (c == u',') {
            // putInt does the grouping, wherever the commas stood.
            continue;
        } else if ((c == u'E' || c == u'e') && l.Scientific && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            out += c;
            // Only a negative exponent gets '-'; an 'E+' pattern also shows '+' for zero or
            // positive ones, e.g. exponent 4 with "E+00" gives "E+04".
            if (p.Exponent < 0)
                out += u'-';
            else if (section[i + 1] == u'+')
                out += u'+';
            out += QString::number(std::abs(p.Exponent)).rightJustified(l.ExpDigits, u'0');
            // Skips the sign and the exponent '0's Analyse counted; the loop step moves past the
            // last.
            i += 1 + l.ExpDigits;
            afterExponent = true;
        } else {
            // Any other character is literal text.
            out += c;
        }
    }
    // With no integer places and no point, the integer digits go at the end.
    if (l.IntPlaces == 0 && !afterPoint)
        putLeading(intCount);
    return out;
}

// Splits on ';' outside quotes and keeps the quote marks in the section text; there is always at
// least one section, and "a;" yields "a" and an empty one.
QList<QString> SplitSections(const QString& format) {
    QList<QString> sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

}  // namespace

QString FormatFloatText(const QString& format, double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QList<QString> sections = SplitSections(format);
    // A section counts only when it is present and not empty.
    auto has = [&](int i) { return sections.size() > i && !sections[i].isEmpty(); };
    QString section = sections[0];
    bool minus = false;
    // Negative values use the second section with no sign added; without one, the first section
    // gets a '-' in front.
    if (value < 0) {
        if (has(1))
            section = sections[1];
        else
            minus = true;
    }
    Layout layout = Analyse(section);
    // An empty format, and fixed-point values of 1e18 or more, go to platform::FloatToStr.
    if (format.isEmpty() || (!layout.Scientific && std::abs(value) >= 1e18))
        return platform::FloatToStr(value);
    Parts parts = Digits(std::abs(value), layout);
    // The zero section applies when the value rounds to zero in the chosen one: -0.001 with
    // "0.00;(0.00);zero" shows "zero".
    if (parts.Zero && has(2)) {
        section = sections[2];
        layout = Analyse(section);
        parts = Digits(0, layout);
        minus = false;
    }
    const QString text = Render(section, layout, parts);
    // No '-' before a value that rounds to zero: -0.001 with "0.00" shows "0.00".
    return minus && !parts.Zero ? u'-' + text : text;
}

}  // namespace script::stdlib
