/*
 * Stores and reads the named values of a template profile in the registry. Each public function
 * passes a lambda to WithProfileKey. That helper builds the key from the report host, opens it,
 * runs the one registry call and closes it. It turns a missing host, a key that would not open or
 * a registry exception into nullopt, and the caller then uses its fallback.
 */
#include "reportfunctions/ProfileValues.h"

#include "platform/Exception.h"
#include "platform/Registry.h"
#include "reporthost/FrComponents.h"

#include <QDateTime>
#include <QtEndian>

#include <bit>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace reportfunctions {

using platform::Registry;
using platform::TDateTime;

namespace {

// 0001-01-01 and the day after 9999-12-31: what the date functions can take apart.
constexpr TDateTime kFirstDay = 1.0 - platform::DateDelta;
// Exclusive upper bound, shifted by DateDelta like kFirstDay, so every moment of the last day
// still passes the range check.
constexpr TDateTime kPastLastDay = platform::LastDayNumber + 1.0 - platform::DateDelta;

// Runs op on the open profile key; nullopt when the key cannot be opened or the registry fails.
template <typename Op>
auto WithProfileKey(const QString& profileName, Op op)
    -> std::optional<decltype(op(std::declval<Registry&>()))> {
    // An empty key means there is no report host, so the registry is not touched.
    const QString key = ProfileKey(profileName);
    if (key.isEmpty())
        return std::nullopt;
    try {
        Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        if (!registry.OpenKey(key, true))
            return std::nullopt;
        auto result = op(registry);
        registry.CloseKey();
        return result;
    } catch (const platform::ERegistryException&) {
        return std::nullopt;
    }
}

QByteArray DateTimeBytes(TDateTime value) {
    // bit_cast keeps the double's exact bits; swapping to little-endian first makes the eight
    // stored bytes the same on any host.
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    QByteArray bytes(sizeof bits, Qt::Uninitialized);
    std::memcpy(bytes.data(), &bits, sizeof bits);
    return bytes;
}

std::optional<TDateTime> DateTimeOfBytes(const QByteArray& bytes) {
    quint64 bits = 0;
    if (bytes.size() != qsizetype(sizeof bits))
        return std::nullopt;
    std::memcpy(&bits, bytes.constData(), sizeof bits);
    // The reverse of DateTimeBytes; the range test below is written negated so that NaN, for which
    // every comparison is false, is rejected too.
    const TDateTime value = std::bit_cast<TDateTime>(qFromLittleEndian(bits));
    // A hand-edited hive may hold anything; only a real date-time goes back to the script.
    if (!(value >= kFirstDay && value < kPastLastDay))
        return std::nullopt;
    return value;
}

}  // namespace

QString ProfileKey(const QString& profileName) {
    if (!reporthost::FrComponents)
        return QString();
    // e.g. profile "Daily" of template "Sales.fr3" gives TemplateProfilesKey(), which ends in
    // "Sales", followed by "\Daily".
    return reporthost::FrComponents->TemplateProfilesKey() + u'\\' + profileName;
}

QString ReadProfileStr(const QString& profileName, const QString& name) {
    return WithProfileKey(profileName, [&](Registry& r) { return r.ReadString(name); })
        .value_or(QString());
}

int ReadProfileInt(const QString& profileName, const QString& name) {
    return WithProfileKey(profileName, [&](Registry& r) { return r.ReadInteger(name); })
        .value_or(0);
}

bool ReadProfileBool(const QString& profileName, const QString& name) {
    return WithProfileKey(profileName, [&](Registry& r) { return r.ReadBool(name); })
        .value_or(false);
}

TDateTime ReadProfileDateTime(const QString& profileName, const QString& name) {
    const auto stored = WithProfileKey(
        profileName, [&](Registry& r) { return DateTimeOfBytes(r.ReadBinaryData(name)); });
    // The result is nested: the outer optional is empty when the key or registry failed, the inner
    // one when the bytes were not a date-time; only when both hold a value is the stored value
    // returned.
    if (stored && *stored)
        return **stored;
    return platform::QDateTimeToDateTime(QDateTime::currentDateTime());
}

void WriteProfileStr(const QString& profileName, const QString& name, const QString& value) {
    // The lambda returns true only so that WithProfileKey has a non-void result to wrap; whether
    // the write succeeded is not reported.
    WithProfileKey(profileName, [&](Registry& r) {
        r.WriteString(name, value);
        return true;
    });
}

void WriteProfileInt(const QString& profileName, const QString& name, int value) {
    WithProfileKey(profileName, [&](Registry& r) {
        r.WriteInteger(name, value);
        return true;
    });
}

void WriteProfileBool(const QString& profileName, const QString& name, bool value) {
    WithProfileKey(profileName, [&](Registry& r) {
        r.WriteBool(name, value);
        return true;
    });
}

void WriteProfileDateTime(const QString& profileName, const QString& name, TDateTime value) {
    WithProfileKey(profileName, [&](Registry& r) {
        // Dates and times both use this binary form, which ReadProfileDateTime accepts back only
        // as exactly eight bytes.
        r.WriteBinaryData(name, DateTimeBytes(value));
        return true;
    });
}

}  // namespace reportfunctions
