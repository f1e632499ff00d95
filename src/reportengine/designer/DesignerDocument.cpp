/*
 * Keeps the designer's editable state for one report: which page is current, what is selected, and
 * an undo history made of whole-report snapshots that WriteTemplate produces. Every edit runs
 * inside Change. Change runs the mutation and then has CommitStep serialise the report again. If
 * the bytes differ from FState, CommitStep records a before/after step and drops any redo steps.
 * The selection is kept twice, as pointers and as index paths (PathOf/ObjectAt). After Restore
 * re-reads a snapshot, the pointers are rebuilt from the paths. FSaved holds the bytes last
 * written to disk, and RevertToSaved returns to them. The changed, selectionChanged, pageChanged
 * and reloaded signals tell views when to refresh.
 */
#include "reportengine/designer/DesignerDocument.h"
#include "reportengine/designer/DesignerTexts.h"

#include "platform/AtomicFile.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/io/TemplateValues.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/model/DialogControls.h"
#include "reportengine/model/Views.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace reportengine {

namespace {

// Restore passes this name to ReadTemplate when it reads undo snapshots. Paste uses "clipboard"
// instead.
const QString kUrl = QStringLiteral("designer");

// Makes a deep copy by creating an object of the same class name through the registry. An unknown
// class returns null and its subtree is not copied. A child whose class cannot be created is
// skipped, because the recursive result is ignored. Callers that need unique names rename the copy
// afterwards.
TfrxComponent* Clone(const TfrxComponent& source, TfrxComponent* parent) {
    TfrxComponent* copy = TfrxClassRegistry::Instance().Create(source.ClassName(), parent);
    if (!copy)
        return nullptr;
    if (copy->Parent() != parent)
        copy->SetParent(parent);
    copy->AssignProperties(source);
    for (const TfrxComponent* child : source.Objects())
        Clone(*child, copy);
    return copy;
}

bool IsBand(const TfrxComponent* c) {
    return qobject_cast<const TfrxBand*>(c) != nullptr;
}
bool IsPage(const TfrxComponent* c) {
    return qobject_cast<const TfrxPage*>(c) != nullptr;
}

// Selected objects whose owner is not selected too: what copy, delete and move act on.
std::vector<TfrxComponent*> Outermost(const std::vector<TfrxComponent*>& selection) {
    // Keeps the selection's order. Example: {Band1, Memo1 inside Band1, Memo2 elsewhere} gives
    // {Band1, Memo2}. The memo inside is then handled only through its owner, never on its own as
    // well.
    QSet<const TfrxComponent*> chosen(selection.begin(), selection.end());
    std::vector<TfrxComponent*> out;
    for (TfrxComponent* c : selection) {
        bool inner = false;
        for (const TfrxComponent* p = c->Parent(); p && !inner; p = p->Parent())
            inner = chosen.contains(p);
        if (!inner)
            out.push_back(c);
    }
    return out;
}

// Matches the path case-insensitively, and the first match wins. Iteration runs to the end, but
// the ok flag stops later slots from overwriting the one found.
bool FindSlot(TfrxComponent& c, const QString& path, PropertySlot& found) {
    bool ok = false;
    ForEachStoredProperty(c, false, [&](const PropertySlot& slot) {
        if (!ok && slot.Path.compare(path, Qt::CaseInsensitive) == 0) {
            found = slot;
            ok = true;
        }
    });
    return ok;
}

// A reference property shows the name of the object it points to, or empty text when it points to
// nothing. Other types go through FormatValue.
QString SlotText(const PropertySlot& slot) {
    QVariant value = slot.Property.read(slot.Target);
    if (IsReferenceType(slot.Property)) {
        auto* target = qvariant_cast<QObject*>(value);
        return target ? target->objectName() : QString();
    }
    return FormatValue(slot.Property, value);
}

// References a pasted object names by text (kept as extra attributes when read on their own) are
// bound to the objects of this report of those names.
void BindReferences(TfrxComponent& c, const TfrxReport& report) {
    // Goes backwards because removeAt(i) shifts the later entries; this way the indices still to
    // visit stay valid. An attribute stays when it is not a reference, when no object has that
    // name, when the object's class does not fit, or when the write fails.
    for (int i = c.ExtraAttributes.size() - 1; i >= 0; --i) {
        PropertySlot slot;
        if (!FindSlot(c, c.ExtraAttributes[i].first, slot) || !IsReferenceType(slot.Property))
            continue;
        TfrxComponent* target = report.FindObject(c.ExtraAttributes[i].second);
        const QMetaObject* wanted = slot.Property.metaType().metaObject();
        if (target && wanted && target->metaObject()->inherits(wanted) &&
            slot.Property.write(slot.Target, QVariant::fromValue<QObject*>(target)))
            c.ExtraAttributes.removeAt(i);
    }
    for (TfrxComponent* child : c.Objects())
        BindReferences(*child, report);
}

// Unknown band classes get 15, the table size, so they sort after every known kind.
int BandRank(const TfrxBand* b) {
    // The order bands are offered in and the place a new one takes on the page.
    static const char* const order[] = {
        "TfrxReportTitle",  "TfrxPageHeader", "TfrxColumnHeader", "TfrxHeader",
        "TfrxGroupHeader",  "TfrxMasterData", "TfrxDetailData",   "TfrxSubdetailData",
        "TfrxGroupFooter",  "TfrxFooter",     "TfrxChild",        "TfrxReportSummary",
        "TfrxColumnFooter", "TfrxPageFooter", "TfrxOverlay"};
    const QString name = b->ClassName();
    for (int i = 0; i < int(std::size(order)); ++i)
        if (name == QLatin1String(order[i]))
            return i;
    return int(std::size(order));
}

// Counts every band that qobject_cast accepts as T, so subclasses of T count as well.
template <class T>
int CountOf(const std::vector<TfrxBand*>& bands) {
    return int(std::count_if(bands.begin(), bands.end(),
                             [](const TfrxBand* b) { return qobject_cast<const T*>(b); }));
}

}  // namespace

// The name match ignores case, so "CLRED" gives the value listed for clRed. An unknown name
// returns false and leaves colour untouched.
bool ColourByName(const QString& text, int& colour) {
    static const std::pair<const char*, int> names[] = {
        {"clNone", clNone},     {"clBlack", 0x000000}, {"clMaroon", 0x000080},
        {"clGreen", 0x008000},  {"clOlive", 0x008080}, {"clNavy", 0x800000},
        {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF}, {"clBtnFace", clBtnFace}};
    for (const auto& [name, value] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            colour = value;
            return true;
        }
    return false;
}

// Only four values have names. Every other colour is written as its decimal number.
QString ColourName(int colour) {
    static const std::pair<int, const char*> names[] = {
        {clNone, "clNone"}, {0x000000, "clBlack"}, {0xFFFFFF, "clWhite"}, {clBtnFace, "clBtnFace"}};
    for (const auto& [value, name] : names)
        if (value == colour)
            return QString::fromLatin1(name);
    return QString::number(colour);
}

// The number may use a comma as decimal separator. The unit may be Latin or Cyrillic. With no
// unit, the number is taken in the property's own unit. Examples: "2 cm" on a millimetre property
// gives 20, "1 in" gives 25.4, and ".5" is accepted. "5." fails because the regex needs a digit
// after the separator. An unknown unit such as "2 km" returns false.
bool ParseLength(const QString& text, LengthUnit unit, double& value) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([-+]?\\d*[.,]?\\d+(?:[eE][-+]?\\d+)?)\\s*([A-Za-zА-Яа-я]*)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    QString number = m.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double n = number.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return false;
    const QString u = m.captured(2).toLower();
    double mm;
    if (u.isEmpty())
        mm = unit == LengthUnit::Pixels ? n / fr01cm : n;
    else if (u == QLatin1String("mm") || u == QStringLiteral("мм"))
        mm = n;
    else if (u == QLatin1String("cm") || u == QStringLiteral("см"))
        mm = n * 10;
    else if (u == QLatin1String("in") || u == QStringLiteral("дюйм"))
        mm = n * 25.4;
    else if (u == QLatin1String("pt") || u == QStringLiteral("пт"))
        mm = n * 25.4 / 72;
    else if (u == QLatin1String("px") || u == QStringLiteral("пкс"))
        mm = n / fr01cm;
    else
        return false;
    // The 1e6 limit is checked in the property's unit after conversion. For unitless input the mm
    // value is only used for this check; the typed number is kept afterwards.
    double out = unit == LengthUnit::Pixels ? mm * fr01cm : mm;
    if (std::fabs(out) > 1e6)
        return false;
    // Keep what was typed exactly when no conversion happened.
    if (u.isEmpty())
        out = n;
    value = out;
    return true;
}

// Only these exact, case-sensitive names have a unit. Any other property returns false, and
// SetProperties then tries colour names or generic parsing for it. ColumnWidth is in millimetres
// on a page and in pixels on anything else.
bool PropertyLengthUnit(const TfrxComponent& object, const QString& path, LengthUnit& unit) {
    static const QStringList pixels = {"Left", "Top", "Width", "Height", "GapX", "GapY"};
    static const QStringList millimetres = {"LeftMargin",   "RightMargin", "TopMargin",
                                            "BottomMargin", "PaperWidth",  "PaperHeight"};
    if (pixels.contains(path)) {
        unit = LengthUnit::Pixels;
        return true;
    }
    if (millimetres.contains(path)) {
        unit = LengthUnit::Millimetres;
        return true;
    }
    if (path == QLatin1String("ColumnWidth")) {
        unit = IsPage(&object) ? LengthUnit::Millimetres : LengthUnit::Pixels;
        return true;
    }
    return false;
}

// The first snapshot serves as both the current state and the saved state, so a report that was
// just opened compares as unmodified.
TfrxDesignerDocument::TfrxDesignerDocument(TfrxReport& report, QObject* parent)
    : QObject(parent), FReport(report) {
    FState = WriteTemplate(FReport);
    FSaved = FState;
}

// Only report and dialog pages count, in the report's child order. A data page among the children
// is left out, so indices here can differ from indices into FReport.Objects().
std::vector<TfrxPage*> TfrxDesignerDocument::DesignPages() const {
    std::vector<TfrxPage*> out;
    for (TfrxComponent* c : FReport.Objects())
        if (qobject_cast<TfrxReportPage*>(c) || qobject_cast<TfrxDialogPage*>(c))
            out.push_back(static_cast<TfrxPage*>(c));
    return out;
}

TfrxPage* TfrxDesignerDocument::CurrentPage() const {
    const auto pages = DesignPages();
    if (pages.empty())
        return nullptr;
    // Clamping lets a stale FPageIndex, for example after fewer pages are restored, still give a
    // valid page.
    return pages[size_t(std::clamp(FPageIndex, 0, int(pages.size()) - 1))];
}

void TfrxDesignerDocument::SetCurrentPage(int index) {
    const int count = int(DesignPages().size());
    // With no pages the index becomes 0. Changing page clears the selection, which emits
    // selectionChanged when something was selected, and only then emits pageChanged.
    index = count ? std::clamp(index, 0, count - 1) : 0;
    if (index == FPageIndex)
        return;
    FPageIndex = index;
    Select({});
    emit pageChanged();
}

// Drops nulls and repeats, keeping the first place of each object. Nothing is emitted when the
// result equals the current selection in the same order. The paths are recomputed so the selection
// can be found again after a reload.
void TfrxDesignerDocument::Select(std::vector<TfrxComponent*> objects) {
    std::vector<TfrxComponent*> unique;
    QSet<TfrxComponent*> seen;
    for (TfrxComponent* c : objects)
        if (c && !seen.contains(c)) {
            seen.insert(c);
            unique.push_back(c);
        }
    if (unique == FSelection)
        return;
    FSelection = std::move(unique);
    FSelectionPaths.clear();
    for (TfrxComponent* c : FSelection)
        FSelectionPaths.push_back(PathOf(c));
    emit selectionChanged();
}

bool TfrxDesignerDocument::IsSelected(const TfrxComponent* c) const {
    return std::find(FSelection.begin(), FSelection.end(), c) != FSelection.end();
}

// Walks from the object up to the report, collecting its index in each owner, then reverses the
// list. Example: the second child of the report's first page gives {0, 1}. Null or the report
// itself gives an empty path.
std::vector<int> TfrxDesignerDocument::PathOf(const TfrxComponent* c) const {
    std::vector<int> path;
    while (c && c != &FReport && c->Parent()) {
        const auto& list = c->Parent()->Objects();
        path.push_back(int(std::find(list.begin(), list.end(), c) - list.begin()));
        c = c->Parent();
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Inverse of PathOf. An empty path returns the report. Any index out of range returns null, so a
// path taken before a structural change can fail without crashing.
TfrxComponent* TfrxDesignerDocument::ObjectAt(const std::vector<int>& path) const {
    const TfrxComponent* c = &FReport;
    for (int i : path) {
        if (i < 0 || size_t(i) >= c->Objects().size())
            return nullptr;
        c = c->Objects()[size_t(i)];
    }
    return const_cast<TfrxComponent*>(c);
}

// Records edits made directly on objects outside Change. The current selection paths serve as the
// selection before the step.
bool TfrxDesignerDocument::Commit() {
    return CommitStep(FSelectionPaths);
}

// Compares bytes, so an edit that changes nothing (a move by 0, the same value written again)
// leaves no step and returns false. Example: with 5 steps and position 3 after two undos, a new
// edit cuts the list to 3, appends one, and ends with 4 steps at position 4.
bool TfrxDesignerDocument::CommitStep(const std::vector<std::vector<int>>& selectionBefore) {
    QByteArray after = WriteTemplate(FReport);
    if (after == FState)
        return false;
    Step step;
    step.Before = std::move(FState);
    step.After = after;
    step.SelectionBefore = selectionBefore;
    step.PageBefore = FPageIndex;
    step.SelectionAfter.clear();
    for (TfrxComponent* c : FSelection)
        step.SelectionAfter.push_back(PathOf(c));
    step.PageAfter = FPageIndex;
    FSelectionPaths = step.SelectionAfter;
    FSteps.resize(size_t(FPosition));
    FSteps.push_back(std::move(step));
    FPosition = int(FSteps.size());
    FState = std::move(after);
    emit changed();
    return true;
}

// The paths are copied before the change runs because it may call Select, which rewrites
// FSelectionPaths. Returns whether a step was recorded.
bool TfrxDesignerDocument::Change(const std::function<void()>& change) {
    const auto before = FSelectionPaths;  // the command may select what it made
    change();
    return CommitStep(before);
}

// FileName and IsDesigning are saved and put back around ReadTemplate, so they survive the reload
// whatever the snapshot holds. The selection pointers are cleared first so that none points into
// the objects being re-read. FSteps is left alone; callers adjust the history position.
void TfrxDesignerDocument::Restore(const QByteArray& state,
                                   const std::vector<std::vector<int>>& selection, int page) {
    const QString fileName = FReport.FileName;
    const bool designing = FReport.IsDesigning;
    FSelection.clear();
    ReadTemplate(FReport, state, kUrl);
    FReport.FileName = fileName;
    FReport.IsDesigning = designing;
    FState = state;
    FPageIndex = page;
    emit reloaded();
    std::vector<TfrxComponent*> objects;
    for (const auto& path : selection)
        if (TfrxComponent* c = ObjectAt(path))
            objects.push_back(c);
    FSelection = objects;
    FSelectionPaths = selection;
    emit pageChanged();
    emit selectionChanged();
    emit changed();
}

// FPosition counts the applied steps. Example: at position 2, Undo restores FSteps[1].Before and
// leaves position 1.
void TfrxDesignerDocument::Undo() {
    if (!CanUndo())
        return;
    const Step& step = FSteps[size_t(--FPosition)];
    // What the step changed is selected again, as it was before the step.
    Restore(step.Before, step.SelectionBefore, step.PageBefore);
}

// Applies FSteps[FPosition].After and then moves the position past that step.
void TfrxDesignerDocument::Redo() {
    if (!CanRedo())
        return;
    const Step& step = FSteps[size_t(FPosition++)];
    Restore(step.After, step.SelectionAfter, step.PageAfter);
}

// The history is cleared, so the discarded edits cannot be redone. The page index is kept and
// clamped later by CurrentPage.
void TfrxDesignerDocument::RevertToSaved() {
    if (FState == FSaved)
        return;
    FSteps.clear();
    FPosition = 0;
    Restore(FSaved, {}, FPageIndex);
}

// Loads a template produced elsewhere and records it as one undoable step, with an empty selection
// afterwards. Restore has already set FState, so no CommitStep is needed.
bool TfrxDesignerDocument::Replace(const QByteArray& state) {
    if (state == FState)
        return false;
    Step step;
    step.Before = FState;
    step.After = state;
    step.SelectionBefore = FSelectionPaths;
    step.PageBefore = step.PageAfter = FPageIndex;
    Restore(state, {}, FPageIndex);
    FSteps.resize(size_t(FPosition));
    FSteps.push_back(std::move(step));
    FPosition = int(FSteps.size());
    emit changed();
    return true;
}

// Commit runs first so that direct edits not yet recorded are part of the bytes written and of
// FSaved.
void TfrxDesignerDocument::SaveToFile(const QString& path) {
    Commit();
    platform::writeFileAtomically(path, FState);
    FSaved = FState;
    FReport.FileName = path;
    emit changed();
}

// Strips the "Tfrx" or "T" prefix and a trailing "View" or "Control", then appends the first free
// number; the comparison ignores case. Example: "TfrxMemoView" becomes "Memo1", or "Memo2" if
// memo1 exists. The size check keeps a bare "View" from being stripped to nothing. The loop ends
// because only finitely many names are in use.
QString TfrxDesignerDocument::UniqueName(const QString& className) const {
    QString base = className;
    if (base.startsWith(QLatin1String("Tfrx")))
        base = base.mid(4);
    else if (base.startsWith(QLatin1Char('T')))
        base = base.mid(1);
    for (const char* suffix : {"View", "Control"})
        if (base.endsWith(QLatin1String(suffix)) && base.size() > int(strlen(suffix)))
            base.chop(int(strlen(suffix)));
    if (base == QLatin1String("ReportPage"))
        base = QStringLiteral("Page");
    QSet<QString> used;
    for (const TfrxComponent* c : FReport.AllObjects())
        used.insert(c->objectName().toLower());
    for (int n = 1;; ++n) {
        QString name = base + QString::number(n);
        if (!used.contains(name.toLower()))
            return name;
    }
}

// Creating the page inside Change makes the addition one undo step. pageChanged is emitted
// afterwards because Change only emits changed.
TfrxReportPage* TfrxDesignerDocument::AddReportPage() {
    TfrxReportPage* page = nullptr;
    Change([&] {
        page = new TfrxReportPage(&FReport);
        page->SetName(UniqueName(QStringLiteral("TfrxReportPage")));
        // New pages take the report's first page's paper, the designer's default otherwise.
        if (auto pages = FReport.ReportPages(); pages.size() > 1)
            page->AssignProperties(*pages.front()), page->SetName(UniqueName("TfrxReportPage"));
        const auto all = DesignPages();
        FPageIndex = int(std::find(all.begin(), all.end(), page) - all.begin());
        Select({});
    });
    emit pageChanged();
    return page;
}

// Dialog pages start at 400 by 300 and become the current page.
TfrxDialogPage* TfrxDesignerDocument::AddDialogPage() {
    TfrxDialogPage* page = nullptr;
    Change([&] {
        page = new TfrxDialogPage(&FReport);
        page->SetName(UniqueName(QStringLiteral("TfrxDialogPage")));
        page->Width = 400;
        page->Height = 300;
        const auto all = DesignPages();
        FPageIndex = int(std::find(all.begin(), all.end(), page) - all.begin());
        Select({});
    });
    emit pageChanged();
    return page;
}

// The selection is cleared before the page is deleted, so no pointer into it stays selected. The
// new index is the previous page, or 0. Examples with 3 pages: deleting index 2 gives 1, deleting
// 0 gives 0, and deleting the only page gives max(0, -1) = 0.
void TfrxDesignerDocument::DeletePage(int index) {
    const auto pages = DesignPages();
    if (index < 0 || index >= int(pages.size()))
        return;
    Change([&] {
        Select({});
        delete pages[size_t(index)];
        FPageIndex = std::max(0, std::min(index, int(pages.size()) - 2));
    });
    emit pageChanged();
}

// from and to are indices into DesignPages. They are turned into the anchor's position in the
// report's full child list, which may also hold a data page. The moved page then becomes the
// current page index to.
void TfrxDesignerDocument::MovePage(int from, int to) {
    const auto pages = DesignPages();
    const int count = int(pages.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    Change([&] {
        TfrxPage* moving = pages[size_t(from)];
        TfrxPage* anchor = pages[size_t(to)];
        const auto& list = FReport.Objects();
        int at = int(std::find(list.begin(), list.end(), anchor) - list.begin());
        moving->SetParent(nullptr);
        moving->SetParent(&FReport, from < to ? at : at);
        FPageIndex = to;
    });
    emit pageChanged();
}

// Example: a page holding a ReportTitle, a MasterData and one GroupHeader offers, among others,
// DetailData, Header, Footer, GroupHeader and GroupFooter, but no ReportTitle. MasterData is
// always offered. DetailData needs a master, and SubdetailData needs a detail. Header, Footer and
// GroupHeader need a data band. GroupFooter needs fewer footers than group headers. Child needs a
// selected band without a child. InsertBand refuses anything not in this list.
QStringList TfrxDesignerDocument::InsertableBands() const {
    auto* page = qobject_cast<TfrxReportPage*>(CurrentPage());
    if (!page)
        return {};
    const auto bands = page->Bands();
    QStringList out;
    auto once = [&](const char* name, int count) {
        if (count == 0)
            out << QLatin1String(name);
    };
    once("TfrxReportTitle", CountOf<TfrxReportTitle>(bands));
    once("TfrxReportSummary", CountOf<TfrxReportSummary>(bands));
    once("TfrxPageHeader", CountOf<TfrxPageHeader>(bands));
    once("TfrxPageFooter", CountOf<TfrxPageFooter>(bands));
    once("TfrxColumnHeader", CountOf<TfrxColumnHeader>(bands));
    once("TfrxColumnFooter", CountOf<TfrxColumnFooter>(bands));
    out << QStringLiteral("TfrxMasterData");
    if (CountOf<TfrxMasterData>(bands))
        out << QStringLiteral("TfrxDetailData");
    if (CountOf<TfrxDetailData>(bands))
        out << QStringLiteral("TfrxSubdetailData");
    const int data = CountOf<TfrxDataBand>(bands);
    if (data) {
        out << QStringLiteral("TfrxHeader") << QStringLiteral("TfrxFooter")
            << QStringLiteral("TfrxGroupHeader");
        if (CountOf<TfrxGroupFooter>(bands) < CountOf<TfrxGroupHeader>(bands))
            out << QStringLiteral("TfrxGroupFooter");
    }
    for (const TfrxComponent* c : FSelection)
        if (auto* band = qobject_cast<const TfrxBand*>(c); band && !band->Child()) {
            out << QStringLiteral("TfrxChild");
            break;
        }
    once("TfrxOverlay", CountOf<TfrxOverlay>(bands));
    return out;
}

// Lays the bands out in Bands() order at full printable width, with kBandGap above each. Example:
// heights 20 and 30 give tops gap and 2*gap + 20.
void TfrxDesignerDocument::StackBands(TfrxReportPage& page) {
    double top = 0;
    for (TfrxBand* band : page.Bands()) {
        band->Top = top + kBandGap;
        band->Left = 0;
        band->Width = page.PrintableWidth();
        top = band->Top + band->Height;
    }
}

// A class that InsertableBands does not offer returns null and records no step, for example a
// second ReportTitle.
TfrxBand* TfrxDesignerDocument::InsertBand(const QString& className) {
    auto* page = qobject_cast<TfrxReportPage*>(CurrentPage());
    if (!page || !InsertableBands().contains(className))
        return nullptr;
    TfrxBand* band = nullptr;
    Change([&] {
        band = qobject_cast<TfrxBand*>(TfrxClassRegistry::Instance().Create(className, page));
        if (!band)
            return;
        if (band->Parent() != page)
            band->SetParent(page);
        band->SetName(UniqueName(className));
        band->Height = IsBand(band) && band->IsDataBand() ? 18.89765 : 22.67718;
        // The data band the new band belongs to: the selected one, else the last one.
        std::vector<TfrxBand*> bands = page->Bands();
        // Create has already put the new band under the page. It is taken out of this list so that
        // its position is chosen among the existing bands.
        bands.erase(std::remove(bands.begin(), bands.end(), band), bands.end());
        // If several bands are selected, the last one on this page wins.
        TfrxBand* selected = nullptr;
        for (TfrxComponent* c : FSelection)
            if (auto* b = qobject_cast<TfrxBand*>(c); b && b->Page() == page)
                selected = b;
        TfrxBand* data = selected && selected->IsDataBand() ? selected : nullptr;
        // The fallback is the last data band on the page. For a new MasterData, only existing
        // masters qualify.
        for (TfrxBand* b : bands)
            if (!data && b->IsDataBand() &&
                (qobject_cast<TfrxMasterData*>(b) || !qobject_cast<TfrxMasterData*>(band)))
                data = b;
        auto indexOf = [&](const TfrxBand* b) {
            return int(std::find(bands.begin(), bands.end(), b) - bands.begin());
        };
        int at = int(bands.size());
        const int rank = BandRank(band);
        // A Child goes right after the selected band and becomes its child.
        if (qobject_cast<TfrxChild*>(band) && selected) {
            at = indexOf(selected) + 1;
            selected->SetChild(band);
        } else if ((qobject_cast<TfrxGroupHeader*>(band) || qobject_cast<TfrxHeader*>(band)) &&
                   data) {
            at = indexOf(data);
            // A header goes above the data band's group headers; a new group nests inside.
            if (qobject_cast<TfrxHeader*>(band))
                while (at > 0 && qobject_cast<TfrxGroupHeader*>(bands[size_t(at - 1)]))
                    --at;
        } else if ((qobject_cast<TfrxGroupFooter*>(band) || qobject_cast<TfrxFooter*>(band) ||
                    qobject_cast<TfrxDetailData*>(band) ||
                    qobject_cast<TfrxSubdetailData*>(band)) &&
                   data) {
            // Goes past the data band and any children directly under it. For a band that is not a
            // TfrxDataBand, it also goes past group footers. Example: [Master, Child, GroupFooter]
            // with a new Footer gives at = 3, below the group footer.
            at = indexOf(data) + 1;
            while (at < int(bands.size()) && (qobject_cast<TfrxChild*>(bands[size_t(at)]) ||
                                              (!qobject_cast<TfrxDataBand*>(band) &&
                                               qobject_cast<TfrxGroupFooter*>(bands[size_t(at)]))))
                ++at;
        } else {
            // Page-level bands by kind: titles and headers first, summaries and footers last.
            at = 0;
            // Page-level bands go after every band of equal or lower rank. Example: a PageHeader
            // (rank 1) inserted into [ReportTitle, MasterData] lands at index 1.
            while (at < int(bands.size()) && BandRank(bands[size_t(at)]) <= rank)
                ++at;
        }
        bands.insert(bands.begin() + at, band);
        double top = 0;
        for (TfrxBand* b : bands) {  // renumber so that Bands() keeps this order
            b->Top = top + kBandGap;
            b->Left = 0;
            b->Width = page->PrintableWidth();
            top = b->Top + b->Height;
        }
        Select({band});
    });
    return band;
}

// rect is in the container's coordinates. A null container or an unknown class returns null; the
// second case records no step, because nothing changed.
TfrxComponent* TfrxDesignerDocument::InsertObject(const QString& className,
                                                  TfrxComponent* container, const QRectF& rect) {
    if (!container)
        return nullptr;
    TfrxComponent* object = nullptr;
    Change([&] {
        object = TfrxClassRegistry::Instance().Create(className, container);
        if (!object)
            return;
        if (object->Parent() != container)
            object->SetParent(container);
        object->SetName(UniqueName(className));
        object->Left = rect.left();
        object->Top = rect.top();
        object->Width = rect.width();
        object->Height = rect.height();
        if (auto* memo = qobject_cast<TfrxCustomMemoView*>(object); memo && memo->Text.isEmpty())
            memo->Text = QString();
        Select({object});
    });
    return object;
}

// The first data component creates a data page named "Data" at index 0 of the report, inside the
// same undo step. Datasets are also registered with the report.
TfrxComponent* TfrxDesignerDocument::InsertDataComponent(const QString& className) {
    TfrxComponent* object = nullptr;
    Change([&] {
        TfrxDataPage* data = nullptr;
        for (TfrxComponent* c : FReport.Objects())
            if (!data)
                data = qobject_cast<TfrxDataPage*>(c);
        if (!data) {
            data = new TfrxDataPage(nullptr);
            data->SetParent(&FReport, 0);
            data->SetName(QStringLiteral("Data"));
        }
        object = TfrxClassRegistry::Instance().Create(className, data);
        if (!object)
            return;
        if (object->Parent() != data)
            object->SetParent(data);
        object->SetName(UniqueName(className));
        if (auto* ds = qobject_cast<TfrxDataSet*>(object))
            FReport.AddDataSet(ds);
    });
    return object;
}

// Only the outermost selected objects that are neither bands nor pages. Moving, aligning,
// distributing, ordering and duplicating act on these alone.
std::vector<TfrxComponent*> TfrxDesignerDocument::Movable() const {
    std::vector<TfrxComponent*> out;
    for (TfrxComponent* c : Outermost(FSelection))
        if (!IsBand(c) && !IsPage(c))
            out.push_back(c);
    return out;
}

// A move by (0, 0) leaves the snapshot unchanged and so records no step.
void TfrxDesignerDocument::MoveSelection(double dx, double dy) {
    Change([&] {
        for (TfrxComponent* c : Movable())
            c->Left += dx, c->Top += dy;
    });
}

// Unlike Movable, this includes bands, but they change only in height. No size goes below 0, and
// pages are skipped.
void TfrxDesignerDocument::ResizeSelection(double dw, double dh) {
    Change([&] {
        for (TfrxComponent* c : Outermost(FSelection)) {
            if (IsPage(c))
                continue;
            if (!IsBand(c))
                c->Width = std::max(0.0, c->Width + dw);
            c->Height = std::max(0.0, c->Height + dh);
        }
    });
}

bool TfrxDesignerDocument::SetProperty(const QString& path, const QString& text, QString* error) {
    return SetProperties({{path, text}}, error);
}

// Works in two phases. Every value is parsed and checked for every selected object that has the
// property, and only then is everything written in one Change. One bad value therefore leaves the
// report untouched and records no step. Objects without the property are skipped.
bool TfrxDesignerDocument::SetProperties(const QList<QPair<QString, QString>>& values,
                                         QString* error) {
    struct Pending {
        PropertySlot Slot;
        QVariant Value;
        TfrxComponent* Object;
    };
    std::vector<Pending> pending;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const auto& [path, text] : values)
        for (TfrxComponent* c : FSelection) {
            PropertySlot slot;
            if (!FindSlot(*c, path, slot))
                continue;
            QVariant value;
            LengthUnit unit;
            // Renaming needs exactly one selected object and an identifier, so "2Memo" is
            // rejected. Keeping the object's current name is allowed.
            if (path == QLatin1String("Name")) {
                if (FSelection.size() > 1)
                    return fail(designertexts::T("NameOfOne"));
                static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
                if (!ident.match(text).hasMatch())
                    return fail(designertexts::T("NameRule"));
                TfrxComponent* other = FReport.FindObject(text);
                if (other && other != c)
                    return fail(designertexts::T("NameTaken").arg(text));
                value = text;
            } else if (IsReferenceType(slot.Property)) {
                TfrxComponent* target = text.isEmpty() ? nullptr : FReport.FindObject(text);
                const QMetaObject* wanted = slot.Property.metaType().metaObject();
                if (!text.isEmpty() &&
                    (!target || !wanted || !target->metaObject()->inherits(wanted)))
                    return fail(designertexts::T("NoFittingObject").arg(text));
                value = QVariant::fromValue<QObject*>(target);
            } else if (PropertyLengthUnit(*c, path, unit)) {
                double length = 0;
                if (!ParseLength(text, unit, length))
                    return fail(designertexts::T("NotALength").arg(text));
                value = length;
            } else if (int colour = 0;
                       slot.Path.endsWith(QLatin1String("Color")) && ColourByName(text, colour)) {
                value = colour;
            } else if (!ParseValue(slot.Property, text, value)) {
                return fail(designertexts::T("BadValueOf").arg(text));
            }
            pending.push_back({slot, value, c});
        }
    if (pending.empty())
        return fail(designertexts::T("NoSuchProperty")
                        .arg(values.isEmpty() ? QString() : values.front().first));
    // Every write is attempted even after one fails. A failed write makes the result false with
    // the kBadValue text, while the writes that did succeed are still committed as a step.
    bool written = true;
    Change([&] {
        for (Pending& p : pending) {
            // A font set on an object that borrowed its owner's becomes its own.
            if (p.Slot.Path.startsWith(QLatin1String("Font.")))
                if (p.Object->metaObject()->indexOfProperty("ParentFont") >= 0)
                    p.Object->setProperty("ParentFont", false);
            // Names go through SetName instead of a raw property write.
            if (p.Slot.Path == QLatin1String("Name"))
                p.Object->SetName(p.Value.toString());
            else
                written = p.Slot.Property.write(p.Slot.Target, p.Value) && written;
            // A band that changes height restacks its page, so the bands below it move.
            if (IsBand(p.Object) && (p.Slot.Path == QLatin1String("Height")))
                if (auto* page = qobject_cast<TfrxReportPage*>(p.Object->Page()))
                    StackBands(*page);
        }
    });
    return written ? true : fail(designertexts::T(designertexts::kBadValue));
}

// Objects that lack the property count as empty text. Example: mixing objects with and without it
// sets differs unless the value is empty. An empty selection gives empty text with differs false.
QString TfrxDesignerDocument::CommonValue(const QString& path, bool* differs) const {
    QString common;
    bool first = true, differ = false;
    for (TfrxComponent* c : FSelection) {
        PropertySlot slot;
        QString text = FindSlot(*c, path, slot) ? SlotText(slot) : QString();
        if (first)
            common = text, first = false;
        else if (text != common)
            differ = true;
    }
    if (differs)
        *differs = differ;
    return differ ? QString() : common;
}

// Pages are never deleted here; that is DeletePage's job. The selection is cleared, and its signal
// emitted, before the deletes, so views drop their pointers first.
void TfrxDesignerDocument::DeleteSelection() {
    std::vector<TfrxComponent*> doomed;
    for (TfrxComponent* c : Outermost(FSelection))
        if (!IsPage(c))
            doomed.push_back(c);
    if (doomed.empty())
        return;
    Change([&] {
        FSelection.clear();
        for (TfrxComponent* c : doomed)
            delete c;
        emit selectionChanged();
    });
}

// Selects everything that AllObjects returns for the current page except bands.
void TfrxDesignerDocument::SelectAll() {
    TfrxPage* page = CurrentPage();
    if (!page)
        return;
    std::vector<TfrxComponent*> all;
    for (TfrxComponent* c : page->AllObjects())
        if (!IsBand(c))
            all.push_back(c);
    Select(all);
}

// The first object in selection order is the reference and does not move. Example: a at Left 10,
// Width 100 and c of Width 40 give Rights c.Left = 70 and HCentres c.Left = 40.
void TfrxDesignerDocument::Align(AlignKind kind) {
    const auto objects = Movable();
    if (objects.size() < 2)
        return;
    const TfrxComponent* a = objects.front();
    Change([&] {
        for (size_t i = 1; i < objects.size(); ++i) {
            TfrxComponent* c = objects[i];
            switch (kind) {
                case AlignKind::Lefts:
                    c->Left = a->Left;
                    break;
                case AlignKind::HCentres:
                    c->Left = a->Left + (a->Width - c->Width) / 2;
                    break;
                case AlignKind::Rights:
                    c->Left = a->Left + a->Width - c->Width;
                    break;
                case AlignKind::Tops:
                    c->Top = a->Top;
                    break;
                case AlignKind::VCentres:
                    c->Top = a->Top + (a->Height - c->Height) / 2;
                    break;
                case AlignKind::Bottoms:
                    c->Top = a->Top + a->Height - c->Height;
                    break;
            }
        }
    });
}

// Both copies width and height. Width or Height copies only that one from the first object.
void TfrxDesignerDocument::SameSize(SizeKind kind) {
    const auto objects = Movable();
    if (objects.size() < 2)
        return;
    const TfrxComponent* a = objects.front();
    Change([&] {
        for (size_t i = 1; i < objects.size(); ++i) {
            if (kind != SizeKind::Height)
                objects[i]->Width = a->Width;
            if (kind != SizeKind::Width)
                objects[i]->Height = a->Height;
        }
    });
}

// The objects are sorted by start; the first and last keep their places and the gaps become equal.
// Example: lefts 0, 10, 50, each 10 wide, give total 30, span 60, gap 15, and new lefts 0, 25, 50.
// The gap is negative when the objects overlap.
void TfrxDesignerDocument::Distribute(bool horizontally) {
    auto objects = Movable();
    if (objects.size() < 3)
        return;
    auto start = [&](const TfrxComponent* c) { return horizontally ? c->Left : c->Top; };
    auto size = [&](const TfrxComponent* c) { return horizontally ? c->Width : c->Height; };
    std::stable_sort(
        objects.begin(), objects.end(),
        [&](const TfrxComponent* x, const TfrxComponent* y) { return start(x) < start(y); });
    double total = 0;
    for (const TfrxComponent* c : objects)
        total += size(c);
    const double span = start(objects.back()) + size(objects.back()) - start(objects.front());
    const double gap = (span - total) / double(objects.size() - 1);
    Change([&] {
        double at = start(objects.front());
        for (TfrxComponent* c : objects) {
            (horizontally ? c->Left : c->Top) = at;
            at += size(c) + gap;
        }
    });
}

// Centres within the direct owner's Width or Height, in the owner's own coordinates. An object
// without an owner is skipped.
void TfrxDesignerDocument::CentreInBand(bool horizontally) {
    Change([&] {
        for (TfrxComponent* c : Movable()) {
            const TfrxComponent* band = c->Parent();
            if (!band)
                continue;
            if (horizontally)
                c->Left = (band->Width - c->Width) / 2;
            else
                c->Top = (band->Height - c->Height) / 2;
        }
    });
}

// Each object is re-parented to its current owner without an index, whereas SendToBack passes
// index 0.
void TfrxDesignerDocument::BringToFront() {
    Change([&] {
        for (TfrxComponent* c : Movable())
            c->SetParent(c->Parent());
    });
}

// Going in reverse while inserting at 0 keeps the relative order. Example: [A, B] inserts B, then
// A, leaving A, B at the front.
void TfrxDesignerDocument::SendToBack() {
    Change([&] {
        auto objects = Movable();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            (*it)->SetParent((*it)->Parent(), 0);
    });
}

// Clones into a throwaway report and serialises that report. Pages are left out. Empty bytes mean
// there was nothing to copy.
QByteArray TfrxDesignerDocument::CopySelection() const {
    TfrxReport holder;
    for (TfrxComponent* c : Outermost(FSelection))
        if (!IsPage(c))
            Clone(*c, &holder);
    if (holder.Objects().empty())
        return {};
    return WriteTemplate(holder);
}

// Text that cannot be read returns false before any change. The destination is found in this
// order: the last selected band or dialog page, then the owner of a single selected non-page
// object, then target, then the current page when it is a dialog page.
bool TfrxDesignerDocument::Paste(const QByteArray& text, TfrxComponent* target) {
    TfrxReport holder;
    try {
        ReadTemplate(holder, text, QStringLiteral("clipboard"));
    } catch (const EReportFileError&) {
        return false;
    }
    TfrxPage* page = CurrentPage();
    TfrxComponent* band = nullptr;
    for (TfrxComponent* c : FSelection)
        if (IsBand(c) || qobject_cast<TfrxDialogPage*>(c))
            band = c;
    if (!band && FSelection.size() == 1 && FSelection.front()->Parent() &&
        !IsPage(FSelection.front()))
        band = FSelection.front()->Parent();
    if (!band)
        band = target;
    if (!band && qobject_cast<TfrxDialogPage*>(page))
        band = page;
    // Pasted objects may come from several levels: take the views (and bands) wherever they lie.
    std::vector<TfrxComponent*> pieces;
    std::function<void(TfrxComponent*)> collect = [&](TfrxComponent* c) {
        for (TfrxComponent* child : std::vector<TfrxComponent*>(c->Objects())) {
            if (IsPage(child))
                collect(child);
            else
                pieces.push_back(child);
        }
    };
    collect(&holder);
    std::vector<TfrxComponent*> pasted;
    Change([&] {
        // Bands go only to a report page and dialog controls only to a dialog page. Any other
        // object goes only to a band. A piece with no fitting destination stays out of the report.
        for (TfrxComponent* piece : pieces) {
            TfrxComponent* into = nullptr;
            if (IsBand(piece))
                into = qobject_cast<TfrxReportPage*>(page);
            else if (qobject_cast<TfrxDialogControl*>(piece))
                into = qobject_cast<TfrxDialogPage*>(page);
            else
                into = band && IsBand(band) ? band : nullptr;
            if (!into)
                continue;
            piece->SetParent(into);
            const QString wanted = piece->objectName();
            std::vector<TfrxComponent*> renamed{piece};
            for (TfrxComponent* inner : piece->AllObjects())
                renamed.push_back(inner);
            // The name is cleared first so that the object, now inside the report, is not found as
            // its own clash. A free name is kept, and a taken or empty one is replaced, so pasting
            // "Memo1" next to an existing Memo1 gives a new name such as "Memo2".
            for (TfrxComponent* r : renamed) {
                const QString name = r->objectName();
                r->SetName(QString());
                TfrxComponent* clash = name.isEmpty() ? nullptr : FReport.FindObject(name);
                r->SetName(clash || name.isEmpty() ? UniqueName(r->ClassName()) : name);
            }
            Q_UNUSED(wanted);
            // References the pasted text stores by name are resolved against this report's objects
            // once the pieces are renamed.
            BindReferences(*piece, FReport);
            pasted.push_back(piece);
        }
        if (auto* reportPage = qobject_cast<TfrxReportPage*>(page))
            for (TfrxComponent* p : pasted)
                if (IsBand(p)) {
                    StackBands(*reportPage);
                    break;
                }
        Select(pasted);
    });
    // True only if at least one piece was placed. Otherwise the report is unchanged and no step is
    // recorded.
    return !pasted.empty();
}

// Each copy is placed under the original's owner, offset by dx and dy. The copy and every object
// inside it get fresh unique names. Classes that cannot be created are skipped.
void TfrxDesignerDocument::DuplicateSelection(double dx, double dy) {
    const auto objects = Movable();
    if (objects.empty())
        return;
    Change([&] {
        std::vector<TfrxComponent*> copies;
        for (TfrxComponent* c : objects) {
            TfrxComponent* copy = Clone(*c, c->Parent());
            if (!copy)
                continue;
            copy->SetName(UniqueName(copy->ClassName()));
            for (TfrxComponent* inner : copy->AllObjects())
                inner->SetName(QString()), inner->SetName(UniqueName(inner->ClassName()));
            copy->Left += dx;
            copy->Top += dy;
            copies.push_back(copy);
        }
        Select(copies);
    });
}

}  // namespace reportengine
