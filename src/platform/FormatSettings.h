// Regional settings that text conversions follow: decimal, date and time separators, the short
// date format (letters d, m, y as the order of day, month and year), the AM/PM markers, and the
// names of months and week days.
// Taken once from the system locale (the built-in defaults under the C locale); tests replace
// them with ScopedFormatSettings.
// Thread contract: read on any thread; replace only while no conversion runs (start-up, tests).
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace platform {

struct FormatSettings {
    QChar DecimalSeparator = '.';
    QChar DateSeparator = '.';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "dd.mm.yyyy";
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    // January first; the long names as a month is named alone ("Декабрь") and as it follows a
    // day's number ("13 декабря").
    QStringList ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};
    QStringList LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                  "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    QStringList DateMonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                  "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    // Sunday first.
    QStringList ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    QStringList LongDayNames = {"воскресенье", "понедельник", "вторник", "среда",
                                "четверг",     "пятница",     "суббота"};

    static FormatSettings fromSystemLocale();
    // The settings in force; the system locale's until replaced.
    static const FormatSettings& current();
    static void setCurrent(const FormatSettings& settings);
};

// Replaces the settings in force for its lifetime.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings)
        : FSaved(FormatSettings::current()) {
        FormatSettings::setCurrent(settings);
    }
    ~ScopedFormatSettings() { FormatSettings::setCurrent(FSaved); }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings FSaved;
};

}  // namespace platform
