/*
 * Turns a stored pass code into display text. It converts the code to the 8-bit code page and caps
 * its length, then either decodes the difference form or prints the unescaped bytes as reversed
 * hex, clearing each buffer after use.
 */
#include "reportfunctions/PassCodeText.h"

#include "platform/Cp1251.h"
#include "session/PassCode.h"

namespace reportfunctions {

namespace {

constexpr qsizetype kMaxTextLength = 255;

QString ReversedHex(const QByteArray& raw) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(2 * raw.size());
    // Starts at the last byte and stops before index 0, so byte 0 is never printed; e.g. bytes 01
    // A2 3F give "3FA2".
    for (qsizetype i = raw.size() - 1; i >= 1; --i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        out += QLatin1Char(kDigits[byte >> 4]);
        out += QLatin1Char(kDigits[byte & 0x0F]);
    }
    // Two characters per byte, so 255 characters hold 127 whole bytes plus the high digit of one
    // more.
    out.truncate(kMaxTextLength);
    return out;
}

}  // namespace

QString DecodePasswordToString(const QString& stored, int config) {
    QByteArray code = platform::toCp1251(stored).left(session::MaxPassCodeBytes);
    QString text;
    if (config & session::PassCodeDifferenceForm) {
        QByteArray decoded = session::DecodePassCode(code, config);
        text = platform::fromCp1251(decoded);
        // Every buffer that held the code is cleared before returning, so only the returned text
        // keeps it.
        session::SecureClear(decoded);
    } else {
        QByteArray raw = session::UnescapePassCode(code);
        text = ReversedHex(raw);
        session::SecureClear(raw);
    }
    session::SecureClear(code);
    return text;
}

}  // namespace reportfunctions
