/*
 * Turns a query text into an sp_executesql call on a linked server. The text's parameter markers,
 * found by the client's own marker scan, are rewritten as @name inside a quoted N'' literal;
 * distinct names, compared ignoring case, are then declared with types mapped from the parameter
 * list and passed as :name arguments outside the literal. Lines are joined with CRLF for the
 * rewrite and split on CRLF afterwards.
 */
#include "reportdata/LinkedServerText.h"

#include "dataclient/UZRequest.h"

namespace reportdata {

using namespace platform;

// Fixed-point types are all declared money, every date or time type datetime, and any type not
// listed, ftUnknown included, nvarchar(max).
QString SqlServerTypeName(TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftAutoInc:
            return QStringLiteral("int");
        case ftLargeint:
            return QStringLiteral("bigint");
        case ftFloat:
            return QStringLiteral("float");
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return QStringLiteral("money");
        case ftBoolean:
            return QStringLiteral("bit");
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            return QStringLiteral("datetime");
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
            return QStringLiteral("varbinary(max)");
        case ftGuid:
            return QStringLiteral("uniqueidentifier");
        default:
            return QStringLiteral("nvarchar(max)");
    }
}

namespace {

// Doubles each single quote and prefixes N: it's becomes N'it''s'.
QString Quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("N'") + out + QLatin1Char('\'');
}

}  // namespace

QStringList WrapForLinkedServer(const QStringList& lines, const QString& server,
                                const QString& database, const TParams& params) {
    const QString text = lines.join(QStringLiteral("\r\n"));
    // Markers become @name inside the literal; the distinct names in order of appearance.
    QString inner;
    QStringList names;
    qsizetype at = 0;
    for (const dataclient::SQLMarker& m : dataclient::FindSQLMarkers(text)) {
        // One spelling per name, the first one's, as the client sends one value per name.
        qsizetype known = 0;
        // Case-insensitive linear search, so :Id then :ID both become @Id.
        while (known < names.size() && names[known].compare(m.Name, Qt::CaseInsensitive) != 0)
            ++known;
        if (known == names.size())
            names << m.Name;
        // Copies the text between the end of the previous marker and the start of this one.
        inner += QStringView(text).mid(at, m.Position - at);
        inner += QLatin1Char('@') + names[known];
        at = m.Position + m.Length;
    }
    inner += QStringView(text).mid(at);

    // Lines {"select * from t", "where id = :id"} with server S, database D and an integer id give
    // EXEC [S].D.dbo.sp_executesql N'select * from t' and then 'where id = @id', N'@id int', @id =
    // :id, split at the CRLF back into two lines.
    QString wrapped = QStringLiteral("EXEC [") + server + QStringLiteral("].") + database +
                      QStringLiteral(".dbo.sp_executesql ") + Quoted(inner);
    if (!names.isEmpty()) {
        QStringList declarations, arguments;
        for (const QString& name : names) {
            // A name missing from params falls back to ftUnknown and so to nvarchar(max).
            const TParam* p = params.FindParam(name);
            declarations << QLatin1Char('@') + name + QLatin1Char(' ') +
                                SqlServerTypeName(p ? p->DataType : ftUnknown);
            // These :name markers stand outside any literal, so the client binds them.
            arguments << QLatin1Char('@') + name + QStringLiteral(" = :") + name;
        }
        wrapped += QStringLiteral(", ") + Quoted(declarations.join(QStringLiteral(", "))) +
                   QStringLiteral(", ") + arguments.join(QStringLiteral(", "));
    }
    return wrapped.split(QStringLiteral("\r\n"));
}

}  // namespace reportdata
