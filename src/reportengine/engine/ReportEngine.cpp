/*
 * Lays out a report's pages. The engine checks data bindings, compiles the report script and runs
 * dialog pages, then walks each visible report page's band tree and places band output onto
 * prepared pages. Run makes one or two passes: a first pass that only counts pages (Emit drops
 * items while FFinalPass is false), taken when TotalPages may be shown, and a final pass that
 * stores pages into PreparedPages. Bands go PrintBand, BuildBand, PlaceOutput, Emit, and keep
 * marks (BeginKeep, EndKeep, BreakPage) move blocks of items that do not fit. The script reaches
 * the engine through the thread-local tEngine, which ActiveEngine sets for the length of Run or
 * Check.
 */
#include "reportengine/engine/ReportEngine.h"
#include "reportengine/model/ReportTexts.h"

#include "reportengine/model/DialogRunner.h"
#include "reportengine/model/Pages.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/script/Script.h"
#include "reportengine/script/VarOps.h"

#include "platform/DateTime.h"

#include <QDateTime>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>

namespace reportengine {

using platform::Variant;

namespace {

// The engine that __Aggregate, Set and Get reach; null outside an ActiveEngine scope, in which
// case they return an empty value or do nothing.
thread_local TfrxEngine* tEngine = nullptr;

// The standard library plus what only a preparing report offers.
std::shared_ptr<const script::FunctionLibrary> EngineLibrary() {
    // Built on the first call as a copy of the default library plus three engine functions, then
    // shared by every engine.
    static const std::shared_ptr<const script::FunctionLibrary> library = [] {
        auto lib = std::make_shared<script::FunctionLibrary>(*script::FunctionLibrary::Default());
        lib->AddFunction(QStringLiteral("function __Aggregate(Index: Integer): Variant"),
                         QString(), QString(),
                         [](script::Script&, const QString&, std::vector<Variant>& args) {
                             // The index is the position in FAggregates that CollectAggregates
                             // wrote into the rewritten text; AggregateValue returns an empty
                             // value for an index out of range.
                             return tEngine ? tEngine->AggregateValue(args[0].ToInt()) : Variant();
                         });
        // Report variables as the family's scripts set and read them: a text value is an
        // expression, as in the variables list (a quoted text stores a text).
        lib->AddFunction(QStringLiteral("procedure Set(Name: String; Value: Variant)"),
                         QStringLiteral("Прочие"),
                         QStringLiteral("Присваивает значение переменной отчета"),
                         [](script::Script&, const QString&, std::vector<Variant>& args) {
                             if (tEngine)
                                 tEngine->SetVariable(args[0].ToString(), args[1]);
                             return Variant();
                         });
        lib->AddFunction(QStringLiteral("function Get(Name: String): Variant"),
                         QStringLiteral("Прочие"), QStringLiteral("Значение переменной отчета"),
                         [](script::Script&, const QString&, std::vector<Variant>& args) {
                             // Resolved like a bare name: a system value such as Page wins over a
                             // variable, and a variable holding text is evaluated as an
                             // expression.
                             Variant value;
                             if (tEngine)
                                 tEngine->ResolveData(args[0].ToString(), QString(), value);
                             return value;
                         });
        return lib;
    }();
    return library;
}

// Matched case-insensitively as a substring of the script and memo texts to decide on a counting
// first pass.
const QString kTotalPages = QStringLiteral("TotalPages");

// Statements between two progress reports from a running script: a few dozen a second.
constexpr int kPollStatements = 1000000;

class ActiveEngine {
public:
    // Restores the engine that was active before, so a run started while another is active hands
    // the thread back to the outer one when it ends.
    explicit ActiveEngine(TfrxEngine* engine) : FPrevious(tEngine) { tEngine = engine; }
    ~ActiveEngine() { tEngine = FPrevious; }

private:
    TfrxEngine* FPrevious;
};

// Unwinds the band recursion once Stopped() is true; Run treats it as failure without setting an
// error text.
class EReportStopped : public std::exception {};

// Spreadsheet exports keep numbers and dates typed: a text showing one value remembers it.
void SetTypedValue(PreparedItem& item, const Variant& value, const ValueFormat& format) {
    // A date-kind format makes the value a date even when it is numeric, so date wins over number.
    const bool date = value.Type() == platform::VarType::Date || format.Kind == fkDateTime;
    bool number = value.IsNumeric();
    // Text under a numeric format still exports as a number when it parses, e.g. "12.5"; text such
    // as "n/a" does not.
    if (!number && format.Kind == fkNumeric && value.Type() == platform::VarType::String) {
        bool ok = false;
        value.ToString().toDouble(&ok);
        number = ok;
    }
    if (!number && !date)
        return;
    try {
        item.Value = date ? value.ToDateTime() : value.ToDouble();
    } catch (const std::exception&) {
        return;  // a text the format could not take stays text
    }
    // Kind and format are set only after a successful conversion, so they never describe a value
    // that was not stored.
    item.ValueKind = date ? ItemValueKind::Date : ItemValueKind::Number;
    item.ValueFormat = format.FormatStr;
}

// Identifier-like text: a letter or underscore, then letters, digits, underscores or '#', so
// "Page#" passes, while "Sum(x)", "1a" and empty text do not.
bool IsPlainName(const QString& text) {
    if (text.isEmpty() || !(text[0].isLetter() || text[0] == u'_'))
        return false;
    for (QChar c : text)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'#'))
            return false;
    return true;
}

}  // namespace

// A memo's text split into literal and expression parts, cached per memo; SingleExpression marks
// text that is one expression alone, whose value becomes the memo's typed value.
struct TfrxEngine::MemoPlan {
    std::vector<TextPart> Parts;
    bool SingleExpression = false;
};

// One running total. Band is the data band whose rows feed it; Holder is the non-data band whose
// memo holds the call and whose printing resets it.
struct TfrxEngine::Aggregate {
    AggregateCall Call;
    TfrxDataBand* Band = nullptr;
    const TfrxBand* Holder = nullptr;
    double Sum = 0;
    // While every value is ordinal, WholeSum keeps an exact integer sum; the first other value
    // switches the result to the double Sum.
    bool AllWhole = true;
    int64_t WholeSum = 0;
    int Count = 0;
    // The current MIN or MAX, empty until the first non-empty value arrives.
    Variant Extreme;

    // Clears only the running state; Call, Band and Holder stay.
    void Reset() {
        Sum = 0, AllWhole = true, WholeSum = 0, Count = 0, Extreme = Variant();
    }
};

TfrxEngine::TfrxEngine(TfrxReport& report) : FReport(report) {
    setObjectName(QStringLiteral("Engine"));
}

TfrxEngine::~TfrxEngine() = default;

// ---- the run ----

bool TfrxEngine::NeedsTwoPasses() const {
    // TotalPages is known only after all pages are counted, so any mention of it in the script or
    // in a memo's text, even inside a comment, asks for a counting pass.
    if (FReport.EngineOptions.DoublePass)
        return true;
    if (FReport.ScriptText.join(u'\n').contains(kTotalPages, Qt::CaseInsensitive))
        return true;
    for (TfrxComponent* c : FReport.AllObjects())
        if (auto* memo = qobject_cast<TfrxCustomMemoView*>(c))
            if (memo->Text.contains(kTotalPages, Qt::CaseInsensitive))
                return true;
    return false;
}

// Order: queries' BeforeStartReport, bindings check, script compile and main body, OnStartReport,
// dialogs, passes; then OnStopReport, closing datasets and detaching the script, which also run
// after a failure.
bool TfrxEngine::Run(bool clearLastReport) {
    ActiveEngine active(this);
    FStartTime = platform::QDateTimeToDateTime(QDateTime::currentDateTime());
    // A run starts unterminated and without an error, so a cancel or error from an earlier run
    // does not carry over.
    FReport.Terminated = false;
    FReport.ErrorText.clear();
    if (clearLastReport)
        FReport.PreparedPages().Clear();
    FReport.DoProgressStart(ptRunning, 0);
    bool ok = false;
    try {
        for (TfrxComponent* c : FReport.AllObjects())
            if (auto* query = qobject_cast<TfrxCustomQuery*>(c))
                query->BeforeStartReport();
        CheckDataBindings();
        SetUpScript();
        // The script's main body runs once, before OnStartReport and before any dialog.
        FScript->Run();
        FireEvent(FReport.OnStartReport, &FReport);
        if (RunDialogs() && !Stopped()) {
            // The counting pass builds no items; its page count becomes FTotalPages so the final
            // pass can show, e.g., "Page 3 of 7".
            if (NeedsTwoPasses()) {
                FFinalPass = false;
                RunPass();
                FTotalPages = FPageCount;
            }
            if (!Stopped()) {
                FFinalPass = true;
                RunPass();
                FTotalPages = FPageCount;
            }
        }
        ok = !Stopped();
    } catch (const EReportStopped&) {
        ok = false;
    } catch (const std::exception& e) {
        if (!FReport.Terminated)  // a cancel is no error, even when it stopped a script
            FReport.ErrorText = QString::fromUtf8(e.what());
        ok = false;
    }
    // OnStopReport fires after failures too; an error it raises is kept only when no earlier error
    // was recorded.
    try {
        FireEvent(FReport.OnStopReport, &FReport);
    } catch (const std::exception& e) {
        if (FReport.ErrorText.isEmpty())
            FReport.ErrorText = QString::fromUtf8(e.what());
        ok = false;
    }
    // Only datasets this engine opened are considered, and of those only DB datasets with
    // CloseDataSource set are closed.
    for (TfrxDataSet* ds : std::as_const(FOpened))
        if (auto* db = qobject_cast<TfrxDBDataset*>(ds); db && db->CloseDataSource)
            db->Close();
    DetachScript();
    FReport.DoProgressStop(ptRunning, FReport.PreparedPages().Count());
    return ok;
}

// Validates without laying out: checks bindings and compiles the script, leaving the first error
// in ErrorText.
bool TfrxEngine::Check() {
    ActiveEngine active(this);
    FReport.ErrorText.clear();
    bool ok = true;
    try {
        CheckDataBindings();
        SetUpScript();
    } catch (const std::exception& e) {
        FReport.ErrorText = QString::fromUtf8(e.what());
        ok = false;
    }
    DetachScript();
    return ok;
}

// A data band whose dataset is missing would print nothing and the run would look fine; a
// template that names datasets the report lacks is broken, so say so, all of them at once,
// before anything runs.
void TfrxEngine::CheckDataBindings() const {
    // Gathers every unresolved data band so that one exception names them all.
    QList<QPair<QString, QString>> bindings;  // band, dataset
    for (TfrxComponent* c : FReport.AllObjects()) {
        auto* band = qobject_cast<TfrxDataBand*>(c);
        if (!band || band->DataSet())
            continue;
        // A DataSet attribute kept by the reader means the reference never resolved; the last such
        // attribute wins.
        QString missing;  // a reference the reader could not resolve stays as text
        for (const auto& [name, value] : band->ExtraAttributes)
            if (name == QLatin1String("DataSet"))
                missing = value;
        if (missing.isEmpty() && !band->DataSetName().isEmpty() &&
            !FReport.GetDataset(band->DataSetName()))
            missing = band->DataSetName();
        if (!missing.isEmpty())
            bindings.append({band->objectName(), missing});
    }
    // One missing binding gives the NoDataset text; several are joined with "; " into the
    // NoDatasets text.
    if (bindings.size() == 1)
        throw platform::Exception(
            ReportTexts()("NoDataset").arg(bindings[0].first, bindings[0].second));
    if (bindings.size() > 1) {
        QStringList each;
        for (const auto& [band, dataset] : bindings)
            each << ReportTexts()("NoDatasetItem").arg(band, dataset);
        throw platform::Exception(
            ReportTexts()("NoDatasets").arg(each.join(QStringLiteral("; "))));
    }
}

// The script outlives this run (dialog and preview events may still call it): its resolvers must
// not reach the engine any more. Fields and plain variables stay readable through the report.
void TfrxEngine::DetachScript() {
    // The new resolvers capture the report, not this engine, because PrepareReport and CheckReport
    // destroy the engine on return. A bare name reads only stored variables, with no system values
    // and no expression evaluation.
    if (!FScript)
        return;
    TfrxReport* report = &FReport;
    FScript->SetDataResolver([report](const QString& name, const QString& field, Variant& value) {
        if (field.isNull()) {
            if (report->Variables.IndexOf(name) < 0)
                return false;
            value = report->Variables.Get(name);
            return true;
        }
        TfrxDataSet* ds = report->GetDataset(name);
        if (!ds)
            return false;
        value = ds->Value(field);
        return true;
    });
    FScript->SetNameResolver([report](const QString& name, Variant& value) {
        if (report->Variables.IndexOf(name) < 0)
            return false;
        value = report->Variables.Get(name);
        return true;
    });
}

void TfrxEngine::SetUpScript() {
    // The report owns the script; FScript only points at it.
    auto owned = std::make_unique<script::Script>(EngineLibrary());
    FScript = owned.get();
    FReport.SetScriptEngine(std::move(owned));
    FScript->AddObject(QStringLiteral("Report"), &FReport);
    FScript->AddObject(QStringLiteral("Engine"), this);
    FScript->SetRootObject(&FReport);
    FScript->SetDataResolver([this](const QString& name, const QString& field, Variant& value) {
        return ResolveData(name, field, value);
    });
    // Bare names pass a null QString as field, which is how ResolveData tells a name from a
    // dataset field.
    FScript->SetNameResolver([this](const QString& name, Variant& value) {
        return ResolveData(name, QString(), value);
    });
    // A script that loops long (or for ever) produces no pages and so no progress: report
    // progress from inside it, so that the preview keeps its cancel button answering, and stop
    // the script once the run is terminated.
    FScript->SetPollHook(kPollStatements, [this] {
        // Runs every kPollStatements statements; once the run is terminated it asks the script to
        // stop, and the resulting exception is caught in Run without an error text.
        FReport.DoProgress(ptRunning, FReport.PreparedPages().Count());
        if (FReport.Terminated)
            FScript->RequestStop();
    });
    // Objects and resolvers are registered before compiling, and the handler check needs the
    // compiled routines for HasRoutine.
    FScript->Compile(FReport.ScriptText.join(u'\n'));
    WarnOfMissingHandlers();
}

void TfrxEngine::WarnOfMissingHandlers() {
    // Templates often keep an event whose procedure was later deleted from the script. Such an
    // event does nothing (TfrxReport::DoEvent skips it); the warning says which and where.
    std::vector<TfrxComponent*> objects = FReport.AllObjects();
    // The report itself is checked first, then every object.
    objects.insert(objects.begin(), &FReport);
    for (TfrxComponent* c : objects) {
        const QMetaObject* meta = c->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            const QString name = QString::fromLatin1(p.name());
            // Only QString properties named "On" plus an uppercase letter count as events, e.g.
            // "OnBeforePrint"; "Once" or "On" alone do not.
            if (!name.startsWith(QLatin1String("On")) || name.size() < 3 || !name[2].isUpper() ||
                p.metaType().id() != QMetaType::QString)
                continue;
            const QString handler = p.read(c).toString();
            if (handler.isEmpty() || FScript->HasRoutine(handler))
                continue;
            const TfrxLoadWarning warning{
                FReport.FileName, c->SourceLine,
                ReportTexts()("MissingHandler").arg(c->objectName(), name, handler)};
            // Prepared again (a new preview), the same template has the same fault: said once.
            const bool said = std::any_of(
                FReport.LoadWarnings.cbegin(), FReport.LoadWarnings.cend(),
                [&](const TfrxLoadWarning& w) { return w.ToString() == warning.ToString(); });
            // Warnings are compared by text, so preparing the same template again adds no
            // duplicate.
            if (!said)
                FReport.LoadWarnings << warning;
        }
    }
}

bool TfrxEngine::RunDialogs() {
    // With no OnRunDialogs handler, each visible, non-empty dialog page is shown in order; without
    // a DialogRunner none is shown.
    if (!FReport.OnRunDialogs.isEmpty()) {
        // The report's own handler replaces the default loop; it stops the report through
        // Terminated or Engine.StopReport.
        FireEvent(FReport.OnRunDialogs, &FReport);
        return !Stopped();
    }
    for (TfrxPage* page : FReport.Pages()) {
        auto* dialog = qobject_cast<TfrxDialogPage*>(page);
        if (!dialog || !dialog->Visible || dialog->Objects().empty())
            continue;
        if (!FReport.DialogRunner)
            continue;
        // A cancelled dialog stops the report through FStopped, so Run returns false with no error
        // text.
        if (FReport.DialogRunner->RunDialogPage(*dialog) == mrCancel) {
            FStopped = true;
            return false;
        }
        if (Stopped())
            return false;
    }
    return true;
}

void TfrxEngine::RunPass() {
    // Each pass restarts page counts and clears every aggregate, so totals from the counting pass
    // do not leak into the final one.
    FPageCount = 0;
    FPageNo = 0;
    for (auto& aggregate : FAggregates)
        aggregate->Reset();
    for (TfrxReportPage* page : FReport.ReportPages()) {
        if (!page->Visible)
            continue;
        RunReportPage(*page);
        if (Stopped())
            return;
    }
}

bool TfrxEngine::Stopped() const {
    // True when the engine was asked to stop (StopReport, a cancelled dialog) or the report was
    // terminated from outside.
    return FStopped || FReport.Terminated;
}

void TfrxEngine::StopReport() {
    FStopped = true;
}

void TfrxEngine::FireEvent(const QString& handler, QObject* sender) {
    if (!handler.isEmpty())
        FReport.DoEvent(handler, sender);
}

// ---- report pages ----

void TfrxEngine::RunReportPage(TfrxReportPage& page) {
    // Per-page state; sizes are in page units, margins scaled by fr01cm, and band positions
    // measured from the top margin.
    FPage = &page;
    FTree = BuildBandTree(page);
    FPageWidth = page.PrintableWidth();
    FPageHeight = (page.PaperHeight() - page.TopMargin - page.BottomMargin) * fr01cm;
    FOriginX = page.LeftMargin * fr01cm;
    FOriginY = page.TopMargin * fr01cm;
    // Room kept at the bottom for visible page and column footers; FreeSpace subtracts it so
    // content stops above them.
    FFooterReserve = (FTree.PageFooter && FTree.PageFooter->Visible ? FTree.PageFooter->Height : 0) +
                     (FTree.ColumnFooter && FTree.ColumnFooter->Visible ? FTree.ColumnFooter->Height : 0);
    if (page.ResetPageNumbers)
        FPageNo = 0;
    FReprint.clear();
    // Aggregates are collected once per page object, so the final pass reuses the counters and
    // rewritten memo text of the first.
    if (!FCollected.contains(&page)) {  // once per page: the second pass reuses them
        FCollected.insert(&page);
        CollectAggregates(page, FTree);
    }
    FireEvent(page.OnBeforePrint, &page);
    StartPage();
    for (auto& master : FTree.Masters) {
        RunDataBand(*master);
        if (Stopped())
            break;
    }
    if (!Stopped() && FTree.Summary) {
        // A bottom summary that fits is moved down to end just above the footer reserve, e.g.
        // height 1000, reserve 50, summary 100 gives FCurY 850; one that does not fit prints where
        // it is.
        if (FTree.Summary->PrintAtBottom) {
            BandOutput out = BuildBand(*FTree.Summary);
            if (out.Height <= FreeSpace())
                FCurY = FPageHeight - FFooterReserve - out.Height;
            PlaceOutput(std::move(out), FTree.Summary->AllowSplit);
        } else {
            PrintBand(FTree.Summary);
        }
    }
    // The last page of each report page is flagged for the footer's PrintOnLastPage test.
    EndPage(true);
    FireEvent(page.OnAfterPrint, &page);
}

void TfrxEngine::StartPage() {
    // Each prepared page copies paper size, margins and orientation from its template page.
    FCurrent = std::make_unique<PreparedPage>();
    PreparedPage& p = *FCurrent;
    p.PaperWidth = FPage->PaperWidth();
    p.PaperHeight = FPage->PaperHeight();
    p.LeftMargin = FPage->LeftMargin;
    p.TopMargin = FPage->TopMargin;
    p.RightMargin = FPage->RightMargin;
    p.BottomMargin = FPage->BottomMargin;
    p.Landscape = FPage->Orientation() == poLandscape;
    FCurY = 0;
    // Numbers count per pass and restart at a report page with ResetPageNumbers.
    ++FPageNo;
    // While FInPageBand is set, PlaceOutput places bands without page-break checks, so headers and
    // titles never break or start a page.
    FInPageBand = true;
    FPageBand = PageBandKind::Top;
    // Overlays without PrintOnTop go first, under every other item.
    for (TfrxOverlay* overlay : FTree.Overlays)
        if (!overlay->PrintOnTop)
            PrintPageBand(overlay, 0);
    // FPageCount grows only in EndPage and resets only per pass, so only the very first page of
    // the whole pass counts as first, even across several report pages.
    const bool first = FPageCount == 0;
    auto header = [&] {
        if (FTree.PageHeader && (!first || FTree.PageHeader->PrintOnFirstPage))
            PrintBand(FTree.PageHeader);
    };
    if (first && FTree.Title && FPage->TitleBeforeHeader) {
        PrintBand(FTree.Title);
        header();
    } else {
        header();
        if (first && FTree.Title)
            PrintBand(FTree.Title);
    }
    if (FTree.ColumnHeader)
        PrintBand(FTree.ColumnHeader);
    // Walks a copy of FReprint, so bands printed here cannot disturb the list; null slots stand
    // for group levels whose header does not reprint.
    for (TfrxBand* band : std::vector<TfrxBand*>(FReprint))
        if (band)
            PrintBand(band);
    FInPageBand = false;
    FPageBand = PageBandKind::None;
    // FEmptyPage stays set until a content band is placed; FContentTop is the top of the content
    // area, and BreakPage only moves blocks begun below it.
    FEmptyPage = true;
    FContentTop = FCurY;
}

void TfrxEngine::EndPage(bool last) {
    FInPageBand = true;
    FPageBand = PageBandKind::Bottom;
    if (FTree.ColumnFooter)
        PrintBand(FTree.ColumnFooter);
    const bool first = FPageCount == 0;
    // The page footer sits at a fixed place at the bottom, not at FCurY.
    if (TfrxPageFooter* footer = FTree.PageFooter;
        footer && (!first || footer->PrintOnFirstPage) && (!last || footer->PrintOnLastPage))
        PrintPageBand(footer, FPageHeight - footer->Height);
    for (TfrxOverlay* overlay : FTree.Overlays)
        if (overlay->PrintOnTop)
            PrintPageBand(overlay, 0);
    FInPageBand = false;
    FPageBand = PageBandKind::None;
    ++FPageCount;
    // Only the final pass stores pages; in the counting pass the page is only counted and then
    // discarded.
    if (FFinalPass) {
        FReport.PreparedPages().AddPage(std::move(*FCurrent));
        FReport.DoProgress(ptRunning, FPageCount);
    }
    FCurrent.reset();
}

void TfrxEngine::NewPage() {
    EndPage(false);
    StartPage();
}

// Can go negative when in-page bands or an oversized band have run past the reserve.
double TfrxEngine::FreeSpace() const {
    return FPageHeight - FFooterReserve - FCurY;
}

// A band at a fixed place on the page (page footer, overlays): printed without moving CurY.
void TfrxEngine::PrintPageBand(TfrxBand* band, double y) {
    // Visibility is checked again after OnBeforePrint, since the handler may hide the band.
    if (!band->Visible)
        return;
    FireEvent(band->OnBeforePrint, band);
    if (!band->Visible)
        return;
    BandOutput out = BuildBand(*band);
    Emit(out, y);
    FireEvent(band->OnAfterPrint, band);
    // Aggregates held by this band restart after it prints, e.g. a page footer total restarts on
    // every page.
    ResetAggregates(band);
}

// ---- bands ----

bool TfrxEngine::PrintBand(TfrxBand* band) {
    // Returns whether the band itself printed, which Accumulate uses to skip rows hidden by their
    // handler.
    if (!band)
        return false;
    FireEvent(band->OnBeforePrint, band);
    const bool visible = band->Visible;
    // With KeepChild, a keep mark makes the band and its child move together; otherwise the index
    // is FKeeps.size(), and EndKeep on it ends no open block.
    const std::size_t keep = band->KeepChild && band->Child() ? BeginKeep() : FKeeps.size();
    if (visible) {
        // StartNewPage is ignored on an empty page and inside page bands, so it never produces a
        // blank page.
        if (band->StartNewPage && !FEmptyPage && !FInPageBand)
            NewPage();
        PlaceOutput(BuildBand(*band), band->AllowSplit);
        FireEvent(band->OnAfterPrint, band);
        ResetAggregates(band);
    }
    // The child prints after a hidden parent only with PrintChildIfInvisible.
    if (TfrxBand* child = band->Child(); child && (visible || band->PrintChildIfInvisible))
        PrintBand(child);
    EndKeep(keep);
    // Checked after every band, so a stop from a handler ends the layout at the next band.
    if (Stopped())
        throw EReportStopped();
    return visible;
}

void TfrxEngine::PlaceOutput(BandOutput out, bool allowSplit) {
    // The guard bounds the attempts, so a band that never comes to fit cannot loop for ever.
    for (int guard = 0; guard < 100000; ++guard) {
        const double free = FreeSpace();
        // The 0.01 tolerance absorbs rounding; bands printed inside page bands are always placed.
        if (out.Height <= free + 0.01 || FInPageBand) {
            Emit(out, FCurY);
            FCurY += out.Height;
            if (!FInPageBand)
                FEmptyPage = false;
            return;
        }
        const double fullRoom = FPageHeight - FFooterReserve;
        // Splits when allowed, or when the band is taller than a whole empty page and so could
        // never fit, provided more than one unit is free; what out holds after the split is
        // emitted here and rest continues on a new page.
        if ((allowSplit || out.Height > fullRoom) && free > 1) {
            BandOutput rest = SplitBandOutput(out, free, fullRoom);
            Emit(out, FCurY);
            FCurY += out.Height;
            FEmptyPage = false;
            out = std::move(rest);
            NewPage();
            continue;
        }
        // A band that is neither splittable nor small enough is printed anyway on an empty page,
        // since a new page would be no roomier.
        if (FEmptyPage) {  // nothing more can be done on an empty page: print what fits
            Emit(out, FCurY);
            FCurY += out.Height;
            FEmptyPage = false;
            return;
        }
        // May move a kept block to the next page; the loop then retries on the new page.
        BreakPage();
    }
}

std::size_t TfrxEngine::BeginKeep() {
    // Records the page, the item count and CurY where the block starts; the returned index is what
    // EndKeep takes.
    FKeeps.push_back(KeepMark{FPageCount, FCurrent ? FCurrent->Items.size() : 0, FCurY, false});
    return FKeeps.size() - 1;
}

// Ends the block begun at index (and any still open inside it); blocks begun before it stay.
void TfrxEngine::EndKeep(std::size_t index) {
    // E.g. with marks 0, 1 and 2 open, EndKeep(1) ends 1 and 2 and pops them; a mark ended below
    // an open one stays until that one is popped.
    for (std::size_t i = index; i < FKeeps.size(); ++i)
        FKeeps[i].Ended = true;
    while (!FKeeps.empty() && FKeeps.back().Ended)
        FKeeps.pop_back();
}

void TfrxEngine::BreakPage() {
    // The outermost block begun on this page below its top moves whole to the next page.
    auto block = std::find_if(FKeeps.begin(), FKeeps.end(), [&](const KeepMark& k) {
        // The first match is the outermost block. A block begun at the content top would not fit
        // on a new page either, and Moved stops a block from being carried again, so neither can
        // loop.
        return !k.Ended && k.Page == FPageCount && !k.Moved && k.Y > FContentTop + 0.01;
    });
    if (block == FKeeps.end()) {
        NewPage();
        return;
    }
    std::vector<PreparedItem> moved;
    // Every item placed since the block began is taken off the current page.
    if (FCurrent && block->Items < FCurrent->Items.size()) {
        auto first = FCurrent->Items.begin() + std::ptrdiff_t(block->Items);
        moved.assign(std::make_move_iterator(first), std::make_move_iterator(FCurrent->Items.end()));
        FCurrent->Items.erase(first, FCurrent->Items.end());
    }
    // E.g. a block from Y 600 with CurY 900 has height 300; if the new page's headers end at 80,
    // shift is -520, the block lands at 80 and CurY ends at 380.
    const double height = FCurY - block->Y;
    const double from = block->Y;
    const std::size_t cut = block->Items;
    FCurY = from;
    NewPage();
    const double shift = FCurY - from;
    // Items already on the new page (headers, reprints) come first, so each moved mark's item
    // index is rebased: Items - cut + base.
    const std::size_t base = FCurrent ? FCurrent->Items.size() : 0;
    for (PreparedItem& item : moved) {
        item.Y += shift;
        if (FCurrent)
            FCurrent->Items.push_back(std::move(item));
    }
    // This block and every mark begun after it now start on the new page.
    for (auto k = block; k != FKeeps.end(); ++k) {
        k->Items = k->Items - cut + base;
        k->Y += shift;
        k->Page = FPageCount;
        k->Moved = true;
    }
    FCurY += height;
    FEmptyPage = false;
}

void TfrxEngine::Emit(const BandOutput& out, double y) {
    // In the counting pass nothing is stored; only heights matter.
    if (!FFinalPass || !FCurrent)
        return;
    for (const PreparedItem& item : out.Items) {
        PreparedItem placed = item;
        // Item positions are relative to the band; the page margins and the band's y make them
        // absolute.
        placed.X += FOriginX;
        placed.Y += FOriginY + y;
        placed.PageBand = FPageBand;
        FCurrent->Items.push_back(std::move(placed));
    }
}

BandOutput TfrxEngine::BuildBand(TfrxBand& band) {
    BandOutput out;
    out.Height = band.Height;
    // The counting pass builds items only for stretching memos, as only they change the height,
    // and drops them again at the end.
    const bool needItems = FFinalPass;
    double bottom = band.Height;
    std::vector<std::pair<std::size_t, TfrxCustomMemoView*>> maxHeight;
    for (TfrxComponent* c : band.Objects()) {
        auto* view = qobject_cast<TfrxView*>(c);
        if (!view)
            continue;
        // OnBeforePrint fires before the visibility test, so a handler can hide a view for this
        // band only.
        FireEvent(view->OnBeforePrint, view);
        if (!view->Visible || !view->Printable)
            continue;
        auto* memo = qobject_cast<TfrxCustomMemoView*>(view);
        const bool stretches = memo && memo->StretchMode != smDontStretch;
        if (!needItems && !stretches)
            continue;
        const std::size_t before = out.Items.size();
        try {
            AddViewItems(*view, out);
        } catch (const platform::Exception& e) {
            // Prefixes the view's name once; an error already carrying it is rethrown as is, so
            // names do not stack.
            const QString prefix = view->Name() + QStringLiteral(": ");
            if (e.Message().startsWith(prefix))
                throw;
            throw platform::Exception(prefix + e.Message());
        }
        // The first item a stretching memo adds sets how far the band reaches down.
        if (stretches && out.Items.size() > before) {
            const PreparedItem& item = out.Items[before];
            bottom = std::max(bottom, item.Y + item.H);
            if (memo->StretchMode == smMaxHeight)
                maxHeight.emplace_back(before, memo);
        }
        FireEvent(view->OnAfterPrint, view);
    }
    out.Height = bottom;
    // MaxHeight memos grow to the final band bottom, e.g. a memo at Y 10 in a band grown to 120
    // gets H 110.
    for (auto& [index, memo] : maxHeight) {
        PreparedItem& item = out.Items[index];
        item.H = out.Height - item.Y;
    }
    if (!needItems)
        out.Items.clear();
    return out;
}

void TfrxEngine::AddViewItems(TfrxComponent& c, BandOutput& out) {
    if (auto* memo = qobject_cast<TfrxCustomMemoView*>(&c)) {
        Variant value;
        ValueFormat used;
        QString text = MemoText(*memo, value, used);
        FontSpec font = FontSpecOf(memo->UsedFont());
        std::int32_t fill = memo->Color;
        // The condition sees the memo's value as Value through FMemoValue, cleared afterwards so
        // no other expression sees it.
        if (!memo->Highlight.Condition.trimmed().isEmpty()) {
            FMemoValue = value;
            if (Evaluate(memo->Highlight.Condition, memo).ToBool()) {
                font = FontSpecOf(memo->Highlight.Font);
                if (memo->Highlight.Color != clNone)
                    fill = memo->Highlight.Color;
            }
            FMemoValue = Variant();
        }
        // Typed values go only with shown text, so hidden zeros and nulls export as empty cells.
        out.Items.push_back(MemoItem(*memo, text, font, fill, FFonts));
        if (!text.isEmpty())
            SetTypedValue(out.Items.back(), value, used);
    } else if (auto* line = qobject_cast<TfrxLineView*>(&c)) {
        out.Items.push_back(LineItem(*line));
    } else if (auto* shape = qobject_cast<TfrxShapeView*>(&c)) {
        out.Items.push_back(ShapeItem(*shape));
    } else if (auto* picture = qobject_cast<TfrxPictureView*>(&c)) {
        out.Items.push_back(PictureItem(*picture));
    } else if (auto* box = qobject_cast<TfrxCheckBoxView*>(&c)) {
        bool checked = box->Checked;
        // A data-bound box whose dataset is missing keeps its stored Checked.
        if (box->IsDataBound()) {
            if (TfrxDataSet* ds = FReport.GetDataset(box->DataSetName()))
                checked = ds->Value(box->DataField).ToBool();
        } else if (!box->Expression.trimmed().isEmpty()) {
            checked = Evaluate(box->Expression, box).ToBool();
        }
        out.Items.push_back(CheckBoxItem(*box, checked));
    } else if (auto* gradient = qobject_cast<TfrxGradientView*>(&c)) {
        out.Items.push_back(GradientItem(*gradient));
    } else if (auto* barcode = qobject_cast<TfrxBarCodeView*>(&c)) {
        QString text = barcode->Text;
        if (barcode->IsDataBound()) {
            if (TfrxDataSet* ds = FReport.GetDataset(barcode->DataSetName()))
                text = ds->Value(barcode->DataField).ToString();
        } else if (!barcode->Expression.trimmed().isEmpty()) {
            text = Evaluate(barcode->Expression, barcode).ToString();
        } else {
            // Text with embedded expressions is evaluated part by part and joined.
            QString joined;
            for (const TextPart& part : SplitExpressionText(text))
                joined += part.IsExpression ? Evaluate(part.Text, barcode).ToString() : part.Text;
            text = joined;
        }
        out.Items.push_back(BarcodeItem(*barcode, text, FFonts));
    }
}

// ---- data bands ----

TfrxDataSet* TfrxEngine::DataSetOf(TfrxDataBand& band) const {
    // The band's direct link wins; otherwise the name is looked up, and an empty name gives null.
    if (TfrxDataSet* ds = band.DataSet())
        return ds;
    const QString name = band.DataSetName();
    return name.isEmpty() ? nullptr : FReport.GetDataset(name);
}

// Without reopen, each dataset is opened once per engine; reopen closes and opens it again.
// FOpened is also the list Run closes at the end.
void TfrxEngine::OpenDataSet(TfrxDataSet& dataSet, bool reopen) {
    if (reopen && FOpened.contains(&dataSet))
        dataSet.Close();
    if (reopen || !FOpened.contains(&dataSet)) {
        dataSet.Open();
        FOpened.insert(&dataSet);
    }
}

void TfrxEngine::RunDataBand(DataNode& node) {
    TfrxDataBand& band = *node.Band;
    TfrxDataSet* ds = DataSetOf(band);
    // A band without a dataset prints RowCount times; with neither it prints nothing.
    if (!ds && band.RowCount <= 0)
        return;
    if (ds) {
        // A detail query follows its master by opening again with the master's current values.
        auto* query = qobject_cast<TfrxCustomQuery*>(ds);
        // Only a detail node whose dataset is a query with a master reopens for the current master
        // row; other datasets open once and rewind with First.
        OpenDataSet(*ds, node.Master && query && query->Master());
        ds->First();
    }
    int row = 0;
    auto atEnd = [&] { return ds ? ds->Eof() : row >= band.RowCount; };
    auto advance = [&] {
        if (ds)
            ds->Next();
        ++row;
    };
    // The header waits for the first row that passes the filter; without one neither the header
    // nor the footer prints.
    const std::size_t outerReprint = FReprint.size();
    // FReprint layout: outer entries, then this band's header, then one slot per group level from
    // groupReprint on.
    std::size_t groupReprint = outerReprint;  // where the group headers' entries start
    std::vector<Variant> groupValues(node.Groups.size());
    // SIZE_MAX means no keep block is open at that level.
    std::vector<std::size_t> groupKeeps(node.Groups.size(), SIZE_MAX);  // by group level
    std::size_t headerKeep = SIZE_MAX;
    // Where the last printed row began, pushed later as a keep block so that KeepFooter can move
    // it.
    KeepMark lastRow;
    TfrxDataSet::RowMark lastPrinted;  // the group's last row, for its footers
    bool firstRow = true;
    int line = 0;
    while (!atEnd()) {
        // Filtered rows get no line number, are not accumulated and do not count as the first row.
        if (!band.Filter.trimmed().isEmpty() && !Evaluate(band.Filter, &band).ToBool()) {
            advance();
            continue;
        }
        if (firstRow && node.Header) {
            if (band.KeepHeader)
                headerKeep = BeginKeep();
            PrintBand(node.Header);
            if (node.Header->ReprintOnNewPage)
                FReprint.push_back(node.Header);
        }
        if (firstRow)
            groupReprint = FReprint.size();
        // Groups: the outermost changed condition closes the groups inside it and opens them
        // again.
        std::size_t changed = node.Groups.size();
        std::vector<Variant> values(node.Groups.size());
        // changed becomes the outermost level whose value differs, 0 on the first row. E.g. with
        // groups Country and City, a row that changes only City gives 1: only the City footer and
        // header are printed.
        for (std::size_t g = 0; g < node.Groups.size(); ++g) {
            values[g] = Evaluate(node.Groups[g].Header->Condition, node.Groups[g].Header);
            if (changed == node.Groups.size() &&
                (firstRow || !script::VarEquals(values[g], groupValues[g])))
                changed = g;
        }
        if (changed < node.Groups.size()) {
            if (!firstRow) {
                // The footers belong to the group that ended: they show its last row.
                TfrxDataSet::RowMark here;
                // Footers are printed with the dataset back on the group's last row, so they show
                // its fields, then it returns to the current row.
                if (ds && lastPrinted.Valid) {
                    here = ds->MarkRow();
                    ds->GotoRow(lastPrinted);
                }
                // From the innermost level out to changed.
                for (std::size_t g = node.Groups.size(); g-- > changed;) {
                    PrintBand(node.Groups[g].Footer);
                    if (groupKeeps[g] != SIZE_MAX)
                        EndKeep(std::exchange(groupKeeps[g], SIZE_MAX));
                }
                if (ds && lastPrinted.Valid)
                    ds->GotoRow(here);
            }
            // Line numbers restart in each new group.
            line = 0;
            // Drops the slots of the closed levels; those opened below push their own slots again.
            FReprint.resize(std::min(FReprint.size(), groupReprint + changed));
            for (std::size_t g = changed; g < node.Groups.size(); ++g) {
                TfrxGroupHeader* header = node.Groups[g].Header;
                if (header->StartNewPage && !FEmptyPage)
                    NewPage();
                if (header->KeepTogether)
                    groupKeeps[g] = BeginKeep();
                PrintBand(header);
                // Every open group keeps its slot, so that the slots stay by group level.
                FReprint.push_back(header->ReprintOnNewPage ? header : nullptr);
            }
            groupValues = std::move(values);
        }
        firstRow = false;
        // FLine is the row's number in its group or band; restored after each detail band, which
        // sets its own.
        FLine = ++line;
        // Taken before the row prints, so it marks where the row began.
        lastRow = KeepMark{FPageCount, FCurrent ? FCurrent->Items.size() : 0, FCurY, false};
        const std::size_t rowKeep = band.KeepTogether ? BeginKeep() : FKeeps.size();
        const bool visible = PrintBand(&band);
        Accumulate(band, visible);
        for (auto& detail : node.Details) {
            RunDataBand(*detail);
            FLine = line;
        }
        EndKeep(rowKeep);
        // The last printed row is needed only for group footers.
        if (ds && !node.Groups.empty())
            lastPrinted = ds->MarkRow();
        // The header's block ends after the first row and its details, so the header moves with
        // them.
        if (headerKeep != SIZE_MAX)
            FKeeps[std::exchange(headerKeep, SIZE_MAX)].Ended = true;
        if (Stopped())
            throw EReportStopped();
        advance();
    }
    // With no row past the filter, neither group footers nor the footer print.
    if (firstRow)
        return;
    for (std::size_t g = node.Groups.size(); g-- > 0;) {
        PrintBand(node.Groups[g].Footer);
        if (groupKeeps[g] != SIZE_MAX)
            EndKeep(std::exchange(groupKeeps[g], SIZE_MAX));
    }
    FReprint.resize(outerReprint);
    // KeepFooter: a footer that does not fit takes the last row with it.
    const std::size_t footerKeep = FKeeps.size();
    // Only a last row on the current page is pushed; a footer that then does not fit moves with
    // that row through BreakPage.
    if (band.KeepFooter && node.Footer && lastRow.Page == FPageCount)
        FKeeps.push_back(lastRow);
    PrintBand(node.Footer);
    EndKeep(footerKeep);
}

void TfrxEngine::ShowBand(QObject* object) {
    // Prints a band from the script at the current place.
    if (auto* band = qobject_cast<TfrxBand*>(object))
        PrintBand(band);
}

// ---- values ----

Variant TfrxEngine::Evaluate(const QString& expression, const QObject* owner) {
    // Errors are prefixed with the owner's object name when it has one.
    try {
        return FScript->Evaluate(expression);
    } catch (const platform::Exception& e) {
        const QString who = owner ? owner->objectName() : QString();
        throw platform::Exception(who.isEmpty() ? e.Message() : who + QStringLiteral(": ") + e.Message());
    }
}

bool TfrxEngine::SystemValue(const QString& name, Variant& value) const {
    // Names match case-insensitively with or without '#'. Date and Time come from the run's start,
    // e.g. a start of 100.25 gives Date 100 and Time 0.25, fixed for the whole run.
    const QString key = name.toLower();
    if (key == u"page#" || key == u"page") {
        value = Variant(FPageNo);
    } else if (key == u"totalpages#" || key == u"totalpages") {
        value = Variant(FTotalPages);
    } else if (key == u"line#" || key == u"line") {
        value = Variant(FLine);
    } else if (key == u"date") {
        value = Variant::FromDateTime(std::floor(FStartTime));
    } else if (key == u"time") {
        value = Variant::FromDateTime(FStartTime - std::floor(FStartTime));
    } else if (key == u"value") {
        value = FMemoValue;
    } else {
        return false;
    }
    return true;
}

void TfrxEngine::SetVariable(const QString& name, const Variant& value) {
    FReport.Variables.Set(name, value);
}

bool TfrxEngine::ResolveData(const QString& name, const QString& field, Variant& value) {
    // A field reference reads the named dataset, opening it on first use; a bare name tries system
    // values, then variables.
    if (!field.isNull()) {
        TfrxDataSet* ds = FReport.GetDataset(name);
        if (!ds)
            return false;
        if (!FOpened.contains(ds))
            OpenDataSet(*ds, false);
        value = ds->Value(field);
        return true;
    }
    if (SystemValue(name, value))
        return true;
    const int index = FReport.Variables.IndexOf(name);
    if (index < 0)
        return false;
    const Variant stored = FReport.Variables.Items()[std::size_t(index)].Value;
    // A stored non-text value is returned as is; only text is evaluated.
    if (stored.Type() != platform::VarType::String) {
        value = stored;
        return true;
    }
    // A variable holding text is an expression; one that refers to itself is an error, not a
    // stack overflow.
    int& depth = FVariableDepth[name.toLower()];
    if (depth > 0)
        throw platform::Exception(ReportTexts()("SelfReference").arg(name));
    ++depth;
    try {
        // Blank text gives an empty value instead of an evaluation error.
        value = stored.ToString().trimmed().isEmpty() ? Variant() : FScript->Evaluate(stored.ToString());
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    return true;
}

const TfrxEngine::MemoPlan& TfrxEngine::PlanOf(TfrxCustomMemoView& memo) {
    // Plans are cached per memo; CollectAggregates edits the cached parts in place, so later
    // MemoText calls read the rewritten text.
    auto it = FPlans.find(&memo);
    if (it != FPlans.end())
        return *it->second;
    auto plan = std::make_unique<MemoPlan>();
    const QString delimiters = memo.ExpressionDelimiters;
    // The first and third characters of ExpressionDelimiters open and close expressions, e.g.
    // "[,]"; '[' and ']' when it is too short.
    const QChar open = delimiters.size() >= 1 ? delimiters[0] : u'[';
    const QChar close = delimiters.size() >= 3 ? delimiters[2] : u']';
    // With expressions off, the whole text is one literal part.
    plan->Parts = memo.AllowExpressions ? SplitExpressionText(memo.Text, open, close)
                                        : std::vector<TextPart>{TextPart{false, memo.Text, false, {}}};
    plan->SingleExpression = plan->Parts.size() == 1 && plan->Parts[0].IsExpression;
    return *FPlans.emplace(&memo, std::move(plan)).first->second;
}

QString TfrxEngine::MemoText(TfrxCustomMemoView& memo, Variant& value, ValueFormat& used) {
    ValueFormat display{memo.DisplayFormat.Kind, memo.DisplayFormat.FormatStr,
                        memo.DisplayFormat.DecimalSeparator};
    // HideZeros blanks zero values; null or empty values are blank unless ConvertNulls is set.
    auto shown = [&](const Variant& v, const ValueFormat& format) {
        if (memo.HideZeros && IsZeroValue(v))
            return QString();
        if (v.IsNullOrEmpty() && !FReport.EngineOptions.ConvertNulls)
            return QString();
        return FormatValue(v, format);
    };
    // A data-bound memo whose dataset is missing falls back to its text.
    if (memo.IsDataBound()) {
        if (TfrxDataSet* ds = FReport.GetDataset(memo.DataSetName())) {
            if (!FOpened.contains(ds))
                OpenDataSet(*ds, false);
            value = ds->Value(memo.DataField);
            used = display;
            return shown(value, display);
        }
    }
    const MemoPlan& plan = PlanOf(memo);
    QString text;
    for (const TextPart& part : plan.Parts) {
        if (!part.IsExpression) {
            text += part.Text;
            continue;
        }
        // A bare name is a system value or a report variable before it is an object: a memo
        // named "Caption" showing [Caption] shows the variable.
        Variant v;
        // A plain name is tried as a system value or variable first and evaluated only when that
        // fails.
        if (!IsPlainName(part.Text) || !ResolveData(part.Text, QString(), v))
            v = Evaluate(part.Text, &memo);
        // Only a single-expression memo passes its value and format out, for typed export and the
        // highlight condition.
        if (plan.SingleExpression) {
            value = v;
            used = part.HasFormat ? part.Format : display;
        }
        text += shown(v, part.HasFormat ? part.Format : display);
    }
    return text;
}

// ---- aggregates ----

void TfrxEngine::CollectAggregates(TfrxReportPage& page, const BandTree& tree) {
    // Tells FindAggregateCalls which names are data bands on this page.
    auto isBand = [&](const QString& name) {
        return qobject_cast<TfrxDataBand*>(page.FindObject(name)) != nullptr;
    };
    TfrxDataBand* firstMaster = tree.Masters.empty() ? nullptr : tree.Masters.front()->Band;
    for (TfrxBand* band : page.Bands()) {
        // Only memos on non-data bands such as footers hold aggregates.
        if (band->IsDataBand())
            continue;
        for (TfrxComponent* c : band->AllObjects()) {
            auto* memo = qobject_cast<TfrxCustomMemoView*>(c);
            if (!memo)
                continue;
            auto& plan = const_cast<MemoPlan&>(PlanOf(*memo));
            for (TextPart& part : plan.Parts) {
                if (!part.IsExpression)
                    continue;
                std::vector<AggregateCall> calls = FindAggregateCalls(part.Text, isBand);
                // Calls are replaced from last to first, so earlier Start offsets stay valid while
                // each replacement changes the text's length.
                for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
                    auto aggregate = std::make_unique<Aggregate>();
                    aggregate->Call = *call;
                    aggregate->Holder = band;
                    // The named band, else the data band the holder belongs to, else the first
                    // master band.
                    aggregate->Band = call->BandName.isEmpty()
                                          ? tree.DataBandOf(band)
                                          : qobject_cast<TfrxDataBand*>(page.FindObject(call->BandName));
                    if (!aggregate->Band)
                        aggregate->Band = firstMaster;
                    // The index is FAggregates.size() before the push, so it matches the
                    // aggregate's position.
                    part.Text.replace(call->Start, call->Length,
                                      QStringLiteral("__Aggregate(%1)").arg(FAggregates.size()));
                    FAggregates.push_back(std::move(aggregate));
                }
            }
            plan.SingleExpression = plan.Parts.size() == 1 && plan.Parts[0].IsExpression;
        }
    }
}

void TfrxEngine::Accumulate(TfrxDataBand& band, bool visible) {
    for (auto& a : FAggregates) {
        // Flag bit 1 lets rows hidden by their handler count; bit 2 keeps the total from resetting
        // when its holder prints.
        if (a->Band != &band || (!visible && !(a->Call.Flags & 1)))
            continue;
        // COUNT counts every row it sees; the other functions skip null and empty values.
        if (a->Call.Function == u"COUNT") {
            ++a->Count;
            continue;
        }
        const Variant v = Evaluate(a->Call.Expression, a->Holder);
        if (v.IsNullOrEmpty())
            continue;
        ++a->Count;
        if (a->Call.Function == u"MIN" || a->Call.Function == u"MAX") {
            const bool isMin = a->Call.Function == u"MIN";
            if (a->Extreme.IsNullOrEmpty() ||
                (isMin ? script::VarCompare(v, a->Extreme) < 0 : script::VarCompare(v, a->Extreme) > 0))
                a->Extreme = v;
            continue;
        }
        // E.g. 2 and 3 give WholeSum 5 as an integer; a following 1.5 clears AllWhole and the
        // result becomes Sum, 6.5.
        if (a->AllWhole && v.IsOrdinal())
            a->WholeSum += v.ToInt64();
        else
            a->AllWhole = false;
        a->Sum += v.ToDouble();
    }
}

void TfrxEngine::ResetAggregates(const TfrxBand* holder) {
    // Called after the holder prints, so a group footer total restarts with each group.
    for (auto& a : FAggregates)
        if (a->Holder == holder && !(a->Call.Flags & 2))
            a->Reset();
}

Variant TfrxEngine::AggregateValue(int index) const {
    if (index < 0 || index >= int(FAggregates.size()))
        return Variant();
    const Aggregate& a = *FAggregates[std::size_t(index)];
    const QString& f = a.Call.Function;
    if (f == u"COUNT")
        return Variant(a.Count);
    if (f == u"MIN" || f == u"MAX")
        return a.Extreme;
    // AVG of no values is 0.0; MIN and MAX then stay empty.
    if (f == u"AVG")
        return a.Count ? Variant(a.Sum / a.Count) : Variant(0.0);
    // Any other function name, including SUM, gives the sum, as an integer while every value was
    // whole.
    return a.AllWhole ? Variant(int64_t(a.WholeSum)) : Variant(a.Sum);
}

// ---- the report's entry point ----

bool TfrxReport::PrepareReport(bool ClearLastReport) {
    // The engine lives for this call only; DetachScript leaves the script usable after it.
    TfrxEngine engine(*this);
    return engine.Run(ClearLastReport);
}

bool TfrxReport::CheckReport() {
    TfrxEngine engine(*this);
    return engine.Check();
}

}  // namespace reportengine
