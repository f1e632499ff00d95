// The query component of templates over the data-server client.
// TfrxZarinComponents: the palette component naming the default database of every query; the
// most recently created one is ActiveComponents() (the one before it comes back when it goes).
// TfrxZarinQuery: a template query whose rows come from an inner TZTable on a TZarinDatabase;
// opening wraps the text for a linked server when the database names one, and always puts the
// text back. TZarinQueryTable: that inner table as scripts see it (script class "TQuery").
// RegisterZarinComponents: the class (palette image ":/icons/ZARINQUERY.svg") and its script
// module; idempotent; call it before the first script is compiled.
//
// Lifetime: a query owns its inner table; a database is never owned, and a query or the palette
// component forgets it when it is destroyed.
// Thread contract: the UI thread (or the thread preparing the report); ActiveComponents is an
// unguarded process-wide reference.
#pragma once

#include "dataclient/UZTable.h"
#include "dataclient/ZarinDatabase.h"
#include "reportengine/model/DataSets.h"

#include <QPointer>
#include <memory>

namespace reportdata {

class TfrxZarinComponents : public reportengine::TfrxDBComponents {
    Q_OBJECT
    Q_PROPERTY(
        dataclient::TZarinDatabase* DefaultDatabase READ DefaultDatabase WRITE SetDefaultDatabase)
public:
    explicit TfrxZarinComponents(reportengine::TfrxComponent* owner = nullptr);
    ~TfrxZarinComponents() override;

    // Null once that database object is destroyed.
    dataclient::TZarinDatabase* DefaultDatabase() const { return FDefaultDatabase; }
    void SetDefaultDatabase(dataclient::TZarinDatabase* database) { FDefaultDatabase = database; }
    QString GetDescription() const override { return QStringLiteral("Zarin Database"); }

    // The most recently created instance still alive; null when none.
    static TfrxZarinComponents* ActiveComponents();

private:
    QPointer<dataclient::TZarinDatabase> FDefaultDatabase;
    QPointer<TfrxZarinComponents> FPrevious;
};

// The inner table of a query. A put-back of the query text must not close the result it has just
// opened, which replacing the lines of an open TZTable would do.
class TZarinQueryTable : public dataclient::TZTable {
    Q_OBJECT
public:
    using TZTable::TZTable;
    // Replaces the lines (and so the parameter list) of an open table without closing it.
    void ReplaceSQLKeepingResult(const QStringList& lines);
    void SetActive(bool value) override;

private:
    bool FKeepOpen = false;
};

class TfrxZarinQuery : public reportengine::TfrxCustomQuery {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive STORED false)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE SetAutoCalcFields)
public:
    explicit TfrxZarinQuery(reportengine::TfrxComponent* parent = nullptr);
    ~TfrxZarinQuery() override;

    static QString GetDescription() { return QStringLiteral("Zarin Query"); }

    // Binds the query to a database, or with null to the default database of
    // ActiveComponents() (unbound when there is none).
    void SetDatabase(dataclient::TZarinDatabase* database);
    dataclient::TZarinDatabase* Database() const { return FDatabase; }
    TZarinQueryTable* Query() const { return FQuery.get(); }

    bool Active() const { return FQuery->Active(); }
    // true: raises EDatabaseError without a connected database; otherwise opens the inner
    // table, through the linked-server wrapper when the database names both a server and a
    // database; the text and the parameter values are put back afterwards, also when the open fails
    // (and the failure then propagates). false: closes.
    void SetActive(bool value);
    QString Filter() const { return FQuery->Filter(); }
    void SetFilter(const QString& text) { FQuery->SetFilter(text); }
    bool Filtered() const { return FQuery->Filtered(); }
    void SetFiltered(bool value) { FQuery->SetFiltered(value); }
    bool AutoCalcFields() const { return FQuery->AutoCalcFields; }
    void SetAutoCalcFields(bool value) { FQuery->AutoCalcFields = value; }

    // Statements without a result: on a closed query the parameters are transferred first (so
    // their expressions count); then the before-execute event, and nothing more on an open query.
    void ExecSQL();

    void BeforeStartReport() override;
    void Prepare() override;
    QStringList GetQueryText() const override { return FQuery->SQL(); }
    void SetQueryText(const QStringList& lines) override { FQuery->SetSQL(lines); }
    void SetMasterSource(platform::TDataSource* source) override;
    void UpdateParams() override;
    // A new TfrxEngineZarin on this query's command; the caller owns it.
    QObject* QBEngine() override;

private:
    void DatabaseDestroyed(QObject* database);
    void TransferParam(int index);

    std::unique_ptr<TZarinQueryTable> FQuery;
    QPointer<dataclient::TZarinDatabase> FDatabase;
    QMetaObject::Connection FDatabaseWatch;
};

void RegisterZarinComponents();

}  // namespace reportdata
