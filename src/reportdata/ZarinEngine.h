// TfrxEngineZarin: what a visual query builder asks of the database behind a query: the list of
// user tables, the columns of one table, and a result dataset that runs the text it builds.
// Lifetime: owns its result table; the command it runs on belongs to the query's database and
// must outlive every call.
// Thread contract: the UI thread.
#pragma once

#include "dataclient/UZTable.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace reportdata {

// One entry of a field list: "*" first, then the columns with their field-type codes.
struct TfqbField {
    QString Name;
    int FieldType = 0;
};

class TfrxEngineZarin : public QObject {
    Q_OBJECT
public:
    explicit TfrxEngineZarin(QObject* owner = nullptr);
    ~TfrxEngineZarin() override;

    dataclient::TZTable* Query() const { return FQuery.get(); }

    // Clears the list; nothing more without a command. Server errors propagate.
    void ReadTableList(QStringList& list);
    // Clears the list; "*" and the table's columns. Errors are swallowed: the list then holds
    // what was read before the error.
    void ReadFieldList(const QString& tableName, std::vector<TfqbField>& list);
    platform::TDataSet* ResultDataSet() const { return FQuery.get(); }
    void SetSQL(const QString& text);

private:
    std::unique_ptr<dataclient::TZTable> FQuery;
};

}  // namespace reportdata
