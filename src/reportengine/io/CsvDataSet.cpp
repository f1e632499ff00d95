/*
 * Loads a delimited text file into memory as a dataset. The bytes are decoded (a UTF-8 byte-order
 * mark dropped, UTF-8 if valid, otherwise CP1251), the separator is guessed from the first line,
 * and the text is split into records. The first record supplies the column names, each column is
 * typed from all its values, and every row is converted to Variants. FRow is the cursor; MarkRow
 * and GotoRow save and restore it as a decimal bookmark. BindDataSet adds a dataset to a report
 * and binds the pending component references kept in ExtraAttributes that name it. Format errors
 * throw EReportFileError carrying the url and line.
 */
#include "reportengine/io/CsvDataSet.h"

#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/Report.h"

#include "platform/Cp1251.h"
#include "platform/DateTime.h"

#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>

#include <cmath>

namespace reportengine {

namespace {

using platform::Variant;

// One record of the text: its values and the line it starts on. Quoted values may hold the
// separator, doubled quotes and line breaks.
struct Record {
    QStringList Values;
    // The 1-based line on which the record starts, used in error messages.
    int Line = 0;
};

// Picks the most frequent of comma, semicolon and tab in the header line. Ties go to the earlier
// one because the test is strict, and a line with none gives comma; for example, "a;b;c,d" has two
// semicolons and one comma, so semicolon wins.
QChar SeparatorOf(const QString& headerLine) {
    QChar best = u',';
    qsizetype most = 0;
    for (QChar c : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        const qsizetype n = headerLine.count(c);
        if (n > most)
            best = c, most = n;
    }
    return best;
}

// A character state machine. Inside quotes a doubled quote adds one quote character and newlines
// are kept but still counted. A CR directly before LF is skipped, so CRLF, LF and a lone CR each
// end one record. The flag any marks that a record has content or a separator, so a line holding
// only ",," still yields three empty values; for example, a,"b""c",d gives a, b"c and d.
std::vector<Record> Split(const QString& text, QChar separator, const QString& url) {
    std::vector<Record> records;
    Record current;
    QString value;
    int line = 1;
    current.Line = line;
    bool quoted = false, wasQuoted = false, any = false;
    int quoteLine = 0;
    const auto endValue = [&] {
        current.Values << value;
        value.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endValue();
        // A blank line between records is no record (a last line end, a spreadsheet's gap).
        if (!(current.Values.size() == 1 && current.Values[0].isEmpty() && !any))
            records.push_back(std::move(current));
        current = Record();
        current.Line = line;
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"')
                    value += u'"', ++i;
                else
                    quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                value += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a value that has not been quoted yet.
        // Elsewhere it is a literal character: ab"c stays as it is, and text after a closing quote
        // joins the same value, so "ab"cd gives abcd.
        if (c == u'"' && value.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = any = true;
            quoteLine = line;
        } else if (c == separator) {
            endValue();
            any = true;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;
        } else if (c == u'\n' || c == u'\r') {
            ++line;
            endRecord();
        } else {
            value += c;
            any = true;
        }
    }
    // The error names the line where the unclosed quote opened, not the end of the file.
    if (quoted)
        throw EReportFileError(
            QStringLiteral("%1:%2: кавычка не закрыта до конца файла").arg(url).arg(quoteLine),
            quoteLine);
    // Text without a final line break still closes its last record, while a final line break adds
    // no empty record.
    if (any || !value.isEmpty())
        endRecord();
    return records;
}

bool ParseInteger(const QString& s, Variant& out) {
    // At most 18 digits, so toLongLong cannot overflow. Values within int become int and larger
    // ones int64; for example, 3000000000 becomes int64.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,18}$"));
    if (!re.match(s).hasMatch())
        return false;
    const qint64 v = s.toLongLong();
    out = v >= INT_MIN && v <= INT_MAX ? Variant(int(v)) : Variant(int64_t(v));
    return true;
}

bool ParseNumber(const QString& s, Variant& out) {
    // Comma or period is accepted as the decimal mark, with no thousands separators, so "12," is
    // 12 and ".5" is 0.5. An exponent such as 1e999 matches the pattern but overflows to infinity,
    // which the finite check rejects.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d{1,3})?$"));
    if (!re.match(s).hasMatch())
        return false;
    bool ok = false;
    const double v = QString(s).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = Variant(v);
    return true;
}

// dd.mm.yyyy or yyyy-mm-dd, each with an optional time hh:mm[:ss].
bool ParseDate(const QString& s, Variant& out) {
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})|(\\d{4})-(\\d{1,2})-(\\d{1,2}))"
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    const bool dotted = !m.captured(1).isEmpty();
    // The dotted form gives day, month, year in captures 1–3 and the dashed form year, month, day
    // in 4–6. Missing seconds read as 0, and TryEncodeDate rejects impossible dates such as
    // 31.02.2024.
    const int day = (dotted ? m.captured(1) : m.captured(6)).toInt();
    const int month = (dotted ? m.captured(2) : m.captured(5)).toInt();
    const int year = (dotted ? m.captured(3) : m.captured(4)).toInt();
    platform::TDateTime date = 0, time = 0;
    if (!platform::TryEncodeDate(year, month, day, date))
        return false;
    if (!m.captured(7).isEmpty() &&
        !platform::TryEncodeTime(m.captured(7).toInt(), m.captured(8).toInt(),
                                 m.captured(9).toInt(), 0, time))
        return false;
    out = Variant::FromDateTime(date + time);
    return true;
}

}  // namespace

void TfrxCsvDataSet::LoadFromText(const QByteArray& bytes, const QString& url) {
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    const QString text =
        platform::isValidUtf8(raw) ? QString::fromUtf8(raw) : platform::fromCp1251(raw);
    // The separator is guessed only from the text before the first CR or LF, or from the whole
    // text if it has no line break.
    const qsizetype firstBreak = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const QChar separator = SeparatorOf(firstBreak < 0 ? text : text.left(firstBreak));
    std::vector<Record> records = Split(text, separator, url);
    // No records means the text held only blank lines or nothing at all.
    if (records.empty())
        throw EReportFileError(
            QStringLiteral("%1: нет строки заголовка с именами столбцов").arg(url), 0);

    const Record& header = records.front();
    QStringList fields;
    // Names are trimmed. An empty name or a case-insensitive repeat is an error, with the column
    // counted from 1.
    for (const QString& raw : header.Values) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            throw EReportFileError(QStringLiteral("%1:%2: столбец %3 без имени")
                                       .arg(url)
                                       .arg(header.Line)
                                       .arg(fields.size() + 1),
                                   header.Line);
        if (fields.contains(name, Qt::CaseInsensitive))
            throw EReportFileError(
                QStringLiteral("%1:%2: имя столбца \"%3\" повторяется").arg(url).arg(header.Line).arg(name),
                header.Line);
        fields << name;
    }
    // Rows with fewer values than the header are accepted, and their missing cells stay null; only
    // more values than columns is an error.
    for (size_t r = 1; r < records.size(); ++r)
        if (records[r].Values.size() > fields.size())
            throw EReportFileError(QStringLiteral("%1:%2: значений %3, а столбцов в заголовке %4")
                                       .arg(url)
                                       .arg(records[r].Line)
                                       .arg(records[r].Values.size())
                                       .arg(fields.size()),
                                   records[r].Line);

    // A column takes the narrowest type that every one of its non-empty values fits.
    std::vector<Kind> kinds(size_t(fields.size()), Kind::Integer);
    // A column's first non-empty value sets its kind. Later values can only widen it, from Integer
    // to Number to Text, or from Number or Date to Text: 1 then 2.5 gives Number, and 1 then
    // 01.02.2024 gives Text.
    std::vector<bool> seen(kinds.size(), false);
    Variant scratch;
    for (size_t r = 1; r < records.size(); ++r)
        for (qsizetype c = 0; c < records[r].Values.size(); ++c) {
            const QString v = records[r].Values[c].trimmed();
            if (v.isEmpty())
                continue;
            Kind& k = kinds[size_t(c)];
            if (!seen[size_t(c)]) {
                seen[size_t(c)] = true;
                k = ParseInteger(v, scratch) ? Kind::Integer
                    : ParseNumber(v, scratch) ? Kind::Number
                    : ParseDate(v, scratch)   ? Kind::Date
                                              : Kind::Text;
                continue;
            }
            if (k == Kind::Integer && !ParseInteger(v, scratch))
                k = ParseNumber(v, scratch) ? Kind::Number : Kind::Text;
            else if (k == Kind::Number && !ParseNumber(v, scratch))
                k = Kind::Text;
            else if (k == Kind::Date && !ParseDate(v, scratch))
                k = Kind::Text;
        }
    // A column with no non-empty value, including every column when there are no data rows,
    // becomes Text.
    for (size_t c = 0; c < kinds.size(); ++c)
        if (!seen[c])
            kinds[c] = Kind::Text;

    std::vector<std::vector<Variant>> rows;
    rows.reserve(records.size() - 1);
    for (size_t r = 1; r < records.size(); ++r) {
        std::vector<Variant> row(kinds.size(), Variant::Null());
        for (qsizetype c = 0; c < records[r].Values.size(); ++c) {
            const QString& value = records[r].Values[c];
            const QString v = value.trimmed();
            Variant& out = row[size_t(c)];
            // Empty cells in typed columns stay null, and typed values are parsed from the trimmed
            // text. Text cells keep the untrimmed original, so empty strings and surrounding
            // spaces survive.
            if (v.isEmpty() && kinds[size_t(c)] != Kind::Text)
                continue;  // null
            switch (kinds[size_t(c)]) {
                case Kind::Integer:
                    ParseInteger(v, out);
                    break;
                case Kind::Number:
                    ParseNumber(v, out);
                    break;
                case Kind::Date:
                    ParseDate(v, out);
                    break;
                case Kind::Text:
                    out = Variant(value);
                    break;
            }
        }
        rows.push_back(std::move(row));
    }
    // Assigned only after every check has passed, so a throw above leaves the previous contents
    // and cursor intact; the cursor then restarts at the first row.
    FFields = fields;
    FKinds = std::move(kinds);
    FRows = std::move(rows);
    FRow = 0;
}

// The error message carries Qt's reason for the failure to open; the path doubles as the url in
// parse errors.
void TfrxCsvDataSet::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportFileError(
            QStringLiteral("%1: не удалось прочитать файл: %2").arg(path, file.errorString()), 0);
    LoadFromText(file.readAll(), path);
}

// One type name per column, in header order.
QStringList TfrxCsvDataSet::ColumnTypes() const {
    QStringList out;
    for (Kind k : FKinds)
        out << (k == Kind::Integer  ? QStringLiteral("integer")
                : k == Kind::Number ? QStringLiteral("number")
                : k == Kind::Date   ? QStringLiteral("date")
                                    : QStringLiteral("text"));
    return out;
}

// A case-insensitive linear search; -1 means no such field.
int TfrxCsvDataSet::Column(const QString& field) const {
    for (qsizetype i = 0; i < FFields.size(); ++i)
        if (FFields[i].compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An unknown field throws, while a cursor past the last row, as after reaching the end, gives
// null.
Variant TfrxCsvDataSet::Value(const QString& field) {
    const int c = Column(field);
    if (c < 0)
        throw platform::Exception(
            QStringLiteral("В наборе данных \"%1\" нет поля \"%2\"").arg(UserName(), field));
    if (FRow >= FRows.size())
        return Variant::Null();
    return FRows[FRow][size_t(c)];
}

// The bookmark is FRow in decimal text, paired with RecNo; every mark made here is valid.
TfrxDataSet::RowMark TfrxCsvDataSet::MarkRow() {
    return RowMark{QByteArray::number(qulonglong(FRow)), RecNo(), true};
}

// An invalid mark is ignored; a valid one restores both the row index and RecNo.
void TfrxCsvDataSet::GotoRow(const RowMark& mark) {
    if (!mark.Valid)
        return;
    FRow = size_t(mark.Bookmark.toULongLong());
    SetRecNo(mark.RecNo);
}

// A pending entry is bound when its referenced name or the component's DataSetName equals the
// dataset's object name, compared case-insensitively with empty never matching. The property must
// also be a QObject type the dataset inherits, and the write must succeed. Bound entries are
// removed along with their load warning, and the count is returned.
int BindDataSet(TfrxReport& report, TfrxDataSet& dataSet) {
    report.AddDataSet(&dataSet);
    int bound = 0;
    const QString name = dataSet.objectName();
    const auto same = [](const QString& a, const QString& b) {
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    for (TfrxComponent* c : report.AllObjects()) {
        // The name expressions use for the dataset; a reference bound by it takes it too.
        const QString userName = c->property("DataSetName").toString();
        auto& extras = c->ExtraAttributes;
        // The index advances only for entries that stay, because removeAt shifts the next entry
        // into place.
        for (qsizetype i = 0; i < extras.size();) {
            const auto& [path, value] = extras[i];
            // The path is looked up as a property name of the component itself; a path that names
            // no such property gets no binding.
            const int index = c->metaObject()->indexOfProperty(path.toLatin1().constData());
            const QMetaProperty p = index >= 0 ? c->metaObject()->property(index) : QMetaProperty();
            const QMetaObject* wanted = p.isValid() ? p.metaType().metaObject() : nullptr;
            if (!(same(value, name) || same(userName, name)) || !wanted ||
                !dataSet.metaObject()->inherits(wanted) ||
                !p.write(c, QVariant::fromValue<QObject*>(&dataSet))) {
                ++i;
                continue;
            }
            // A dataset still named only by its object name takes the component's DataSetName as
            // its user name.
            if (!userName.isEmpty() && dataSet.UserName() == dataSet.objectName())
                dataSet.SetUserName(userName);
            const QString warning = MissingReferenceText(c->objectName(), path, value);
            report.LoadWarnings.removeIf(
                [&](const TfrxLoadWarning& w) { return w.Text == warning; });
            extras.removeAt(i);
            ++bound;
        }
    }
    return bound;
}

}  // namespace reportengine
