/*
 * Gives the query builder a table list, a field list and a query text through its own TZTable.
 * Both lists are read with temporary tables on the same database command as FQuery, so they need
 * SetZDBCommand on Query() first, as TfrxZarinQuery::QBEngine does.
 */
#include "reportdata/ZarinEngine.h"

namespace reportdata {

using dataclient::TZTable;

TfrxEngineZarin::TfrxEngineZarin(QObject* owner)
    : QObject(owner), FQuery(std::make_unique<TZTable>()) {}

TfrxEngineZarin::~TfrxEngineZarin() = default;

void TfrxEngineZarin::ReadTableList(QStringList& list) {
    list.clear();
    if (!FQuery->ZDBCommand())
        return;
    TZTable table;
    table.SetZDBCommand(FQuery->ZDBCommand());
    // Names of user and system tables, excluding those flagged as shipped or as system tables,
    // sorted by name.
    table.SetSQL({
        QStringLiteral("SELECT tbl.name AS [Name] FROM dbo.sysobjects AS tbl"),
        QStringLiteral("WHERE ((tbl.type='U' or tbl.type='S'))and(CAST(CASE WHEN "
                       "(OBJECTPROPERTY(tbl.id, N'IsMSShipped')=1) THEN 1 WHEN 1 = "
                       "OBJECTPROPERTY(tbl.id, N'IsSystemTable') THEN 1 ELSE 0 END AS bit)=0)"),
        QStringLiteral("ORDER BY [Name] ASC"),
    });
    table.Open();
    // A table that did not open leaves the list empty.
    if (!table.Active())
        return;
    // Reads the first column of each of RecordCount rows, in query order.
    const int count = table.RecordCount();
    table.First();
    for (int i = 0; i < count; ++i) {
        list << table.Fields().at(0)->AsString();
        table.Next();
    }
    table.Close();
}

void TfrxEngineZarin::ReadFieldList(const QString& tableName, std::vector<TfqbField>& list) {
    list.clear();
    TZTable table;
    table.SetZDBCommand(FQuery->ZDBCommand());
    // top 0 returns the columns without any rows; the table name is inserted as given.
    table.SetSQL({QStringLiteral("select top 0 * from ") + tableName});
    try {
        table.Open();
        // The "*" entry comes first with type 0, ahead of the real columns.
        list.push_back({QStringLiteral("*"), 0});
        for (const platform::TField* f : table.Fields())
            list.push_back({f->FieldName, int(f->DataType())});
    } catch (const std::exception&) {
        // The builder shows what could be read.
    }
}

void TfrxEngineZarin::SetSQL(const QString& text) {
    QString lines = text;
    // CRLF is reduced to LF before splitting, so lines do not keep a trailing CR.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FQuery->SetSQL(lines.split(QLatin1Char('\n')));
}

}  // namespace reportdata
