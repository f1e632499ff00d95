/*
 * Implements the report root: the variable list, dataset lookup and reset, plus the bridges to the
 * script, the expression evaluator and the progress listeners. Each bridge does nothing when its
 * target is unset: DoEvent needs a compiled script and the handler routine, and Calc needs an
 * evaluator. The progress methods call the callback only when it is set but always emit the
 * signal.
 */
#include "reportengine/model/Report.h"
#include "reportengine/model/ReportTexts.h"

#include "reportengine/model/Pages.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/script/Script.h"

namespace reportengine {

using platform::Variant;

// Categories are always appended and IndexOf never finds them, so duplicate category names are
// allowed.
void TfrxVariables::AddCategory(const QString& name) {
    FItems.push_back(TfrxVariable{name, Variant(), true});
}

// A case-insensitive match replaces only the value and keeps the stored name's spelling and
// position; a new variable goes to the end, under whatever category came last.
void TfrxVariables::Set(const QString& name, const Variant& value) {
    int i = IndexOf(name);
    if (i >= 0)
        FItems[size_t(i)].Value = value;
    else
        FItems.push_back(TfrxVariable{name, value, false});
}

int TfrxVariables::IndexOf(const QString& name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (!FItems[i].IsCategory && FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Variant TfrxVariables::Get(const QString& name) const {
    int i = IndexOf(name);
    return i < 0 ? Variant() : FItems[size_t(i)].Value;
}

// The prepared pages exist from construction and are shared, so readers can keep them beyond a
// run. The owner becomes only the QObject parent, never a component parent.
TfrxReport::TfrxReport(QObject* owner) : FPreparedPages(std::make_shared<TfrxPreparedPages>()) {
    if (owner)
        setParent(owner);
}

TfrxReport::~TfrxReport() = default;

std::vector<TfrxPage*> TfrxReport::Pages() const {
    std::vector<TfrxPage*> pages;
    for (TfrxComponent* c : Objects())
        if (auto* p = qobject_cast<TfrxPage*>(c))
            pages.push_back(p);
    return pages;
}

std::vector<TfrxReportPage*> TfrxReport::ReportPages() const {
    std::vector<TfrxReportPage*> pages;
    for (TfrxComponent* c : Objects())
        if (auto* p = qobject_cast<TfrxReportPage*>(c))
            pages.push_back(p);
    return pages;
}

TfrxDataSet* TfrxReport::GetDataset(const QString& userName) const {
    for (const TfrxDataSetItem& item : DataSets)
        if (item.DataSet && item.DataSet->UserName().compare(userName, Qt::CaseInsensitive) == 0)
            return item.DataSet;
    for (TfrxComponent* c : AllObjects())
        if (auto* d = qobject_cast<TfrxDataSet*>(c))
            if (d->UserName().compare(userName, Qt::CaseInsensitive) == 0)
                return d;
    return nullptr;
}

void TfrxReport::AddDataSet(TfrxDataSet* dataSet) {
    for (const TfrxDataSetItem& item : DataSets)
        if (item.DataSet == dataSet)
            return;
    DataSets.push_back(TfrxDataSetItem{dataSet, dataSet->objectName(), dataSet->UserName()});
}

// Objects go first, then every stored property, sub-objects included, is copied from a freshly
// constructed report. Copying from the blank report also empties the kept unknown attributes and
// elements.
void TfrxReport::Clear() {
    ClearObjects();
    TfrxReport blank;
    AssignProperties(blank);
    setObjectName(QString());
    Variables.Clear();
    DataSets.clear();
    LoadWarnings.clear();
    FileName.clear();
    Terminated = false;
}

void TfrxReport::SetScriptEngine(std::unique_ptr<script::Script> script) {
    FScript = std::move(script);
}

// The sender is inserted as the first argument; args is taken by value, so the caller's vector is
// untouched.
Variant TfrxReport::DoEvent(const QString& handler, QObject* sender, std::vector<Variant> args) {
    if (handler.isEmpty() || !FScript)
        return Variant();
    // A handler the script lacks was listed as a warning when the script was compiled; the
    // event does nothing, as templates written elsewhere expect.
    if (!FScript->HasRoutine(handler))
        return Variant();
    args.insert(args.begin(), Variant::FromObject(sender));
    return FScript->CallProcedure(handler, std::move(args));
}

Variant TfrxReport::Calc(const QString& expression) const {
    return ExpressionEvaluator ? ExpressionEvaluator(expression) : Variant();
}

void TfrxReport::DoProgressStart(int kind, int page) {
    if (OnProgressStart)
        OnProgressStart(kind, page);
    emit progressStarted(kind, page);
}

void TfrxReport::DoProgress(int kind, int page) {
    if (OnProgress)
        OnProgress(kind, page);
    emit progressed(kind, page);
}

void TfrxReport::DoProgressStop(int kind, int page) {
    if (OnProgressStop)
        OnProgressStop(kind, page);
    emit progressStopped(kind, page);
}

// The report's geometry is never written into the template.
bool TfrxReport::IsStoredProperty(const char* name) const {
    for (const char* derived : {"Left", "Top", "Width", "Height"})
        if (qstrcmp(name, derived) == 0)
            return false;
    return true;
}

}  // namespace reportengine
