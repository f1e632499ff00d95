// kts-query: runs one SQL text on the data server through TZTable and prints the result as an
// aligned table (or CSV), optionally with a line of column types; --exec runs ExecSQL instead.
//   kts-query --host H --port P [--param name=value ...] [--csv] [--types] [--exec] "SQL"
// A parameter value that reads as an integer or a number is sent as one, anything else as text;
// "--param name" without a value sends null. Null shows as NULL in the table and as an empty
// cell in CSV. Errors print the library's message and exit 1. CSV goes out row by row through one
// output buffer, never held as a whole; the aligned table must see every row for its widths.
// Thread contract: the main thread runs everything; the session's link threads are the library's.
#include "dataclient/UZMemTable.h"
#include "dataclient/UZTable.h"
#include "dataclient/ZarinDatabase.h"
#include "platform/DataSet.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextToValue.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

using namespace dataclient;
using namespace platform;

const char kUsage[] =
    "usage: kts-query --host H --port P [--param name=value ...] [--csv] [--types] [--exec] SQL\n"
    "  --host H             data server host (default 127.0.0.1)\n"
    "  --port P             data server port (default 2001)\n"
    "  --param name=value   a query parameter; without \"=value\" it is NULL\n"
    "  --csv                print comma-separated values\n"
    "  --types              print the column types under the header\n"
    "  --exec               run a statement that returns no rows\n"
    "  --help               print this help\n";

struct Options {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 2001;
    QList<QPair<QString, std::optional<QString>>> params;
    bool csv = false;
    bool types = false;
    bool exec = false;
    QString sql;
};

bool parse(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--host" && hasValue) {
            o.host = args[++i];
        } else if (a == "--port" && hasValue) {
            bool ok = false;
            o.port = args[++i].toUShort(&ok);
            if (!ok)
                return false;
        } else if (a == "--param" && hasValue) {
            const QString p = args[++i];
            const qsizetype eq = p.indexOf(u'=');
            if (eq < 0)
                o.params.append({p, std::nullopt});
            else
                o.params.append({p.left(eq), p.mid(eq + 1)});
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--types") {
            o.types = true;
        } else if (a == "--exec") {
            o.exec = true;
        } else if (a.startsWith("--") || !o.sql.isEmpty()) {
            return false;
        } else {
            o.sql = a;
        }
    }
    return !o.sql.isEmpty();
}

void setParam(TParam& p, const std::optional<QString>& value) {
    if (!value) {
        p.Clear();
        p.DataType = ftString;
        return;
    }
    bool ok = false;
    if (const int i = value->toInt(&ok); ok)
        return p.SetAsInteger(i);
    if (const double d = value->toDouble(&ok); ok)
        return p.SetAsFloat(d);
    p.SetAsString(*value);
}

QString csvCell(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n'))
        return s;
    return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The text DateTimeToStr gives, without its string substitutions per value: the date part is
// formatted once per day (rows of a log come in runs of one day) and the time is three numbers.
// Whatever it does not recognise goes through DateTimeToStr itself.
class DateTimeText {
public:
    DateTimeText() : FSep(QString(FormatSettings::current().TimeSeparator).toUtf8()) {}

    void Append(QByteArray& out, TDateTime value) {
        int h = 0, mi = 0, s = 0, ms = 0, y = 0, m = 0, d = 0;
        if (value > 0 && std::trunc(value) != 0) {
            DecodeTime(value, h, mi, s, ms);
            DecodeDate(value, y, m, d);
            const int day = (y * 100 + m) * 100 + d;
            if (day != FDay && !learn(value, day, h, mi, s))
                FDay = -1;
            if (day == FDay && h < 24) {
                out += FDate;
                if (h || mi || s) {
                    out += ' ';
                    appendTime(out, h, mi, s);
                }
                return;
            }
        }
        out += DateTimeToStr(value).toUtf8();
    }

private:
    void appendTime(QByteArray& out, int h, int mi, int s) const {
        if (h >= 10)
            out += char('0' + h / 10);
        out += char('0' + h % 10);
        out += FSep;
        out += char('0' + mi / 10), out += char('0' + mi % 10);
        out += FSep;
        out += char('0' + s / 10), out += char('0' + s % 10);
    }

    // Takes the date part from the full text of one value of that day.
    bool learn(TDateTime value, int day, int h, int mi, int s) {
        const QByteArray full = DateTimeToStr(value).toUtf8();
        QByteArray time;
        if (h || mi || s) {
            time = " ";
            appendTime(time, h, mi, s);
        }
        if (!full.endsWith(time) || full.size() == time.size())
            return false;
        FDate = full.left(full.size() - time.size());
        FDay = day;
        return true;
    }

    QByteArray FSep, FDate;
    int FDay = -1;
};

void appendCsvCell(QByteArray& out, const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n'))
        out += s.toUtf8();
    else
        out += csvCell(s).toUtf8();
}

// CSV as the rows are walked: nothing kept but one output buffer.
void printCsv(TZTable& t, const Options& o) {
    QByteArray out;
    const std::vector<TField*>& fields = t.Fields();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k)
            out += ',';
        appendCsvCell(out, fields[k]->FieldName);
    }
    out += '\n';
    if (o.types) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k)
                out += ',';
            TField* f = fields[k];
            appendCsvCell(out, FieldTypeName(f->DataType()) +
                                   (f->Size() ? QStringLiteral("(%1)").arg(f->Size()) : QString()));
        }
        out += '\n';
    }
    DateTimeText dates;
    for (t.First(); !t.Eof(); t.Next()) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k)
                out += ',';
            const Variant v = fields[k]->Value();
            switch (v.Type()) {
                case VarType::Null:
                case VarType::Empty:
                    break;
                case VarType::Date:
                    dates.Append(out, v.ToDateTime());
                    break;
                case VarType::Word:
                case VarType::Integer:
                case VarType::Int64:
                    out += QByteArray::number(qlonglong(v.ToInt64()));
                    break;
                default:
                    appendCsvCell(out, v.ToString());
            }
        }
        out += '\n';
        if (out.size() >= (64 << 10)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

void print(TZTable& t, const Options& o) {
    if (o.csv)
        return printCsv(t, o);
    QList<QStringList> rows;
    QStringList head;
    for (TField* f : t.Fields())
        head << f->FieldName;
    rows << head;
    if (o.types) {
        QStringList types;
        for (TField* f : t.Fields())
            types << FieldTypeName(f->DataType()) +
                         (f->Size() ? QStringLiteral("(%1)").arg(f->Size()) : QString());
        rows << types;
    }
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (TField* f : t.Fields())
            cells << (f->IsNull() ? (o.csv ? QString() : QStringLiteral("NULL")) : f->AsString());
        rows << cells;
    }
    QList<qsizetype> widths(head.size(), 0);
    for (const QStringList& r : rows)
        for (qsizetype k = 0; k < r.size(); ++k)
            widths[k] = std::max(widths[k], r[k].size());
    for (const QStringList& r : rows) {
        QStringList out;
        for (qsizetype k = 0; k < r.size(); ++k)
            out << (o.csv ? csvCell(r[k]) : r[k].leftJustified(widths[k]));
        std::printf("%s\n", (o.csv ? out.join(u',') : out.join(QStringLiteral("  ")).trimmed())
                                .toUtf8()
                                .constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (app.arguments().contains("--help") || app.arguments().contains("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parse(app.arguments(), o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        TZarinDatabase db;
        db.SetHost(o.host);
        db.SetPort(o.port);
        db.SetConnected(true);
        TZTable table;
        table.setObjectName(QStringLiteral("Query"));
        table.SetZDBCommand(db.DBCommand());
        table.SetSQL(o.sql.split(u'\n'));
        for (const auto& [name, value] : o.params)
            setParam(table.ParamByName(name), value);
        if (o.exec)
            table.ExecSQL();
        else
            table.Open();
        if (table.Active())
            print(table, o);
        else if (!o.exec)
            std::fputs("(no result set)\n", stderr);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
