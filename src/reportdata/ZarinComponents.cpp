/*
 * Supplies the template query over the data-server client. A process-wide QPointer names the
 * latest palette component, whose default database a query falls back on when none is set. Opening
 * a query optionally rewrites its text for a linked server, copies parameter values onto the
 * rewritten list, opens, and then restores the original text and parameters through
 * ReplaceSQLKeepingResult, which keeps the inner table's close from firing. TransferParam fills
 * each inner parameter from its template item's value, expression or master field.
 */
#include "reportdata/ZarinComponents.h"

#include "reportdata/LinkedServerText.h"
#include "reportdata/ZarinEngine.h"
#include "reportengine/model/Report.h"
#include "reportengine/script/Script.h"

namespace reportdata {

using namespace platform;

namespace {

QPointer<TfrxZarinComponents>& Active() {
    // A QPointer, so it reads null once that component is destroyed.
    static QPointer<TfrxZarinComponents> active;
    return active;
}

bool IsDateType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// Types whose values the request carries in binary; text of a float would depend on the regional
// decimal separator.
bool IsBinaryType(TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
        case ftFloat:
        case ftCurrency:
        case ftAutoInc:
        case ftLargeint:
            return true;
        default:
            return false;
    }
}

// The engine's evaluation: its evaluator when one is attached, else the script of the run, which
// is what the engine evaluates texts with (names, variables and <Dataset."Field"> included).
Variant Evaluate(reportengine::TfrxReport& report, const QString& expression) {
    if (report.ExpressionEvaluator)
        return report.Calc(expression);
    if (script::Script* script = report.ScriptEngine())
        return script->Evaluate(expression);
    return Variant();
}

void SetParamValue(TParam& p, TFieldType type, const Variant& value) {
    if (IsDateType(type))
        p.SetAsDateTime(value.ToDateTime());
    else if (IsBinaryType(type))
        p.SetValue(value);  // keeps the declared type
    else
        p.SetAsString(value.ToString());
    p.Bound = true;
}

}  // namespace

// --- TfrxZarinComponents

TfrxZarinComponents::TfrxZarinComponents(reportengine::TfrxComponent* owner)
    : TfrxDBComponents(owner), FPrevious(Active()) {
    // Each new instance remembers the one before it; the destructor restores that only while it is
    // still the current one.
    Active() = this;
    RegisterZarinComponents();
}

TfrxZarinComponents::~TfrxZarinComponents() {
    if (Active() == this)
        Active() = FPrevious;
}

TfrxZarinComponents* TfrxZarinComponents::ActiveComponents() {
    return Active();
}

// --- TZarinQueryTable

void TZarinQueryTable::ReplaceSQLKeepingResult(const QStringList& lines) {
    // Replacing the lines closes the table through SetActive(false); the flag suppresses that
    // close, and is cleared before a failure propagates.
    FKeepOpen = true;
    try {
        SetSQL(lines);
    } catch (...) {
        FKeepOpen = false;
        throw;
    }
    FKeepOpen = false;
}

void TZarinQueryTable::SetActive(bool value) {
    // Only a close is suppressed; opening passes through.
    if (!value && FKeepOpen)
        return;
    TZTable::SetActive(value);
}

// --- TfrxZarinQuery

TfrxZarinQuery::TfrxZarinQuery(reportengine::TfrxComponent* parent)
    : TfrxCustomQuery(parent), FQuery(std::make_unique<TZarinQueryTable>()) {
    FQuery->RepairSQL = true;
    SetDataSet(FQuery.get());
    // Null binds to the default database of the active palette component, if any.
    SetDatabase(nullptr);
}

TfrxZarinQuery::~TfrxZarinQuery() {
    // Disconnecting first keeps a database destroyed later from calling into this destroyed query.
    QObject::disconnect(FDatabaseWatch);
    SetDataSet(nullptr);
}

void TfrxZarinQuery::SetDatabase(dataclient::TZarinDatabase* database) {
    FDatabase = database;
    if (database) {
        FQuery->SetZDBCommand(database->DBCommand());
    } else if (TfrxZarinComponents* active = TfrxZarinComponents::ActiveComponents();
               active && active->DefaultDatabase()) {
        FDatabase = active->DefaultDatabase();
        FQuery->SetZDBCommand(FDatabase->DBCommand());
    } else {
        FQuery->SetZDBCommand(nullptr);
    }
    // The old watch is dropped each time, so at most one connection exists, on whichever database
    // ended up bound.
    QObject::disconnect(FDatabaseWatch);
    if (FDatabase)
        FDatabaseWatch = connect(FDatabase.data(), &QObject::destroyed, this,
                                 &TfrxZarinQuery::DatabaseDestroyed);
    // Means a command exists, not that the database is connected.
    SetDatabaseConnected(FQuery->ZDBCommand() != nullptr);
}

void TfrxZarinQuery::DatabaseDestroyed(QObject*) {
    SetDatabase(nullptr);
}

void TfrxZarinQuery::SetActive(bool value) {
    if (!value) {
        FQuery->Close();
        return;
    }
    // An open query is not reopened, so its parameters are not read again.
    if (FQuery->Active())
        return;
    // Opening nothing would let the report print an empty list as if the database had no rows.
    if (!FDatabase || !FDatabase->Connected())
        throw platform::EDatabaseError(dataclient::NotConnectedText());
    // Copies taken before any wrapping, so putBack restores the template's own text and values on
    // both paths.
    const QStringList text = FQuery->SQL();
    const TParams params = FQuery->Params();
    auto putBack = [&] {
        FQuery->ReplaceSQLKeepingResult(text);
        // Set after the lines, because replacing the lines rebuilds the parameter list.
        FQuery->SetParams(params);
    };
    try {
        const QString server = FDatabase->LinkedServerName();
        const QString database = FDatabase->LinkedDataBaseName();
        // Both names are needed; otherwise the original text opens unchanged.
        if (!server.isEmpty() && !database.isEmpty()) {
            FQuery->SetSQL(WrapForLinkedServer(text, server, database, params));
            // The wrapper's markers are the distinct names: each takes its first value.
            TParams& wrapped = FQuery->Params();
            for (int i = 0; i < wrapped.Count(); ++i)
                if (const TParam* p = params.FindParam(wrapped[i].Name))
                    wrapped[i] = *p;
        }
        FQuery->Open();
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
}

void TfrxZarinQuery::ExecSQL() {
    // On an open query the transfer is skipped.
    if (!FQuery->Active())
        UpdateParams();
    FQuery->ExecSQL();
}

void TfrxZarinQuery::BeforeStartReport() {
    // Re-resolves the binding; a null database picks up the default of the component active now.
    SetDatabase(FDatabase);
}

void TfrxZarinQuery::Prepare() {
    SetActive(true);
}

void TfrxZarinQuery::SetMasterSource(TDataSource* source) {
    FQuery->SetDataSource(source);
}

void TfrxZarinQuery::UpdateParams() {
    for (int i = 0; i < Params.Count(); ++i)
        TransferParam(i);
}

void TfrxZarinQuery::TransferParam(int index) {
    // The template list and the inner list are matched by position, the template item by name.
    reportengine::TfrxParamItem* item = Params.Find(Params[index].Name);
    // Both lists come from the same text; a template whose list does not match it is not
    // allowed to write past the end of the inner one.
    if (!item || index >= FQuery->Params().Count())
        return;
    TParam& p = FQuery->Params()[index];
    p.Clear();
    p.DataType = item->DataType;
    reportengine::TfrxReport* report = Report();
    // While loading or designing no expression is evaluated: an expression parameter gets 0 as a
    // placeholder and counts as bound.
    const bool loading = report && (report->IsLoading() || report->IsDesigning);
    const bool hasExpression = !item->Expression.trimmed().isEmpty();
    if (loading) {
        if (hasExpression)
            p.SetValue(Variant(int(0)));
        p.Bound = true;
    } else {
        p.Bound = false;
    }
    // The result overwrites the item's stored value.
    if (hasExpression && !loading && report)
        item->Value = Evaluate(*report, item->Expression);
    // A set value wins; the master is consulted only when the value is null or empty.
    if (!item->Value.IsNullOrEmpty()) {
        SetParamValue(p, item->DataType, item->Value);
        return;
    }
    // A detail query follows its master by parameter name.
    reportengine::TfrxDBDataset* master = Master();
    if (!hasExpression && !loading && master && master->HasField(item->Name)) {
        const Variant value = master->Value(item->Name);
        // A null master value leaves the parameter cleared and unbound.
        if (value.IsNullOrEmpty())
            return;
        TFieldType type = item->DataType;
        // An untyped item takes the type of the master's field.
        if (type == ftUnknown)
            if (TField* f = master->FindField(item->Name))
                type = f->DataType();
        p.DataType = type;
        SetParamValue(p, type, value);
    }
}

QObject* TfrxZarinQuery::QBEngine() {
    auto* engine = new TfrxEngineZarin();
    // The engine shares this query's command but has its own table.
    engine->Query()->SetZDBCommand(FQuery->ZDBCommand());
    return engine;
}

}  // namespace reportdata
