// The query class in the class registry (palette image and description) and its script module:
// TfrxZarinQuery with ExecSQL and Query, and the inner table as script class TQuery.
#include "reportdata/ZarinComponents.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/script/Library.h"

namespace reportdata {

using platform::Variant;
using script::HostCall;

namespace {

// Only the exact class answers; anything else reads 0.
Variant ServeZarinQuery(HostCall& call) {
    // Two checks must both pass: the object must cast to TfrxZarinQuery and the call must name
    // exactly that script class. Anything else gives 0. Member names are upper-cased before
    // comparing, so scripts may write "execsql" or "ExecSQL". ExecSQL also returns 0 once it has
    // run.
    auto* query = qobject_cast<TfrxZarinQuery*>(call.Object);
    if (!query || call.ClassName != QLatin1String("TfrxZarinQuery"))
        return 0;
    const QString m = call.Member.toUpper();
    if (m == QLatin1String("EXECSQL"))
        query->ExecSQL();
    else if (m == QLatin1String("QUERY"))
        return Variant::FromObject(query->Query());
    return 0;
}

// The inner table's members scripts use on a "Query" object.
Variant ServeTable(HostCall& call) {
    // This handler returns an empty Variant, not 0, both for objects of another class and for
    // members it does not know.
    auto* t = qobject_cast<TZarinQueryTable*>(call.Object);
    if (!t)
        return Variant();
    const QString m = call.Member.toUpper();
    if (m == QLatin1String("OPEN"))
        t->Open();
    else if (m == QLatin1String("CLOSE"))
        t->Close();
    else if (m == QLatin1String("FIRST"))
        t->First();
    else if (m == QLatin1String("NEXT"))
        t->Next();
    else if (m == QLatin1String("PRIOR"))
        t->Prior();
    else if (m == QLatin1String("LAST"))
        t->Last();
    else if (m == QLatin1String("EXECSQL"))
        t->ExecSQL();
    else if (m == QLatin1String("EOF"))
        return t->Eof();
    else if (m == QLatin1String("BOF"))
        return t->Bof();
    else if (m == QLatin1String("ISEMPTY"))
        return t->IsEmpty();
    else if (m == QLatin1String("RECORDCOUNT"))
        return t->RecordCount();
    else if (m == QLatin1String("RECNO"))
        return t->RecNo();
    else if (m == QLatin1String("FIELDBYNAME") || m == QLatin1String("VALUE"))
        return t->FieldByName(call.Args.at(0).ToString())->Value();
    else if (m == QLatin1String("ACTIVE")) {
        // Active is the one member here that acts on writes. A read returns the current state. A
        // write sets it and then falls through to the empty Variant.
        if (!call.IsWrite)
            return t->Active();
        t->SetActive(call.Value.ToBool());
    }
    return Variant();
}

void AddZarinClasses(script::FunctionLibrary& lib) {
    // Every TQuery member goes to ServeTable, which tells them apart by name. The script class is
    // bound to TZarinQueryTable's meta-object. Active is the one property added with false, and it
    // is also the one whose handler accepts writes. Value and Query are added with true.
    lib.AddClass(QStringLiteral("TQuery"), QStringLiteral("TComponent"),
                 &TZarinQueryTable::staticMetaObject)
        .AddMethod(QStringLiteral("procedure Open"), ServeTable)
        .AddMethod(QStringLiteral("procedure Close"), ServeTable)
        .AddMethod(QStringLiteral("procedure First"), ServeTable)
        .AddMethod(QStringLiteral("procedure Next"), ServeTable)
        .AddMethod(QStringLiteral("procedure Prior"), ServeTable)
        .AddMethod(QStringLiteral("procedure Last"), ServeTable)
        .AddMethod(QStringLiteral("procedure ExecSQL"), ServeTable)
        .AddMethod(QStringLiteral("function Eof: Boolean"), ServeTable)
        .AddMethod(QStringLiteral("function Bof: Boolean"), ServeTable)
        .AddMethod(QStringLiteral("function IsEmpty: Boolean"), ServeTable)
        .AddMethod(QStringLiteral("function RecordCount: Integer"), ServeTable)
        .AddMethod(QStringLiteral("function RecNo: Integer"), ServeTable)
        .AddMethod(QStringLiteral("function FieldByName(Name: String): Variant"), ServeTable)
        .AddProperty(QStringLiteral("property Value[Field: String]: Variant"), true, ServeTable)
        .AddProperty(QStringLiteral("property Active: Boolean"), false, ServeTable);
    lib.AddClass(QStringLiteral("TfrxZarinQuery"), QStringLiteral("TfrxCustomQuery"))
        .AddMethod(QStringLiteral("procedure ExecSQL"), ServeZarinQuery)
        .AddProperty(QStringLiteral("property Query: TQuery"), true, ServeZarinQuery);
}

}  // namespace

void RegisterZarinComponents() {
    // The function-local static runs the lambda once. Later calls register nothing again, so the
    // class registry never gets duplicate entries.
    static const bool registered = [] {
        reportengine::TfrxClassRegistry::Instance().Register<TfrxZarinQuery>(
            reportengine::TfrxClassCategory::Data, TfrxZarinQuery::GetDescription(),
            QStringLiteral(":/icons/ZARINQUERY.svg"));
        // Only the AddZarinClasses callback is handed over here. The classes are built whenever
        // the script library calls it.
        script::FunctionLibrary::RegisterModule(AddZarinClasses);
        return true;
    }();
    (void)registered;
}

}  // namespace reportdata
