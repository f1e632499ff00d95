/*
 * Implements the report preview widget: a large page view with an optional thumbnail strip beside
 * it, both showing one shared TfrxPreparedPages store. A report is either attached for good or
 * connected only for the length of one ShowReport call; its progress signals refresh the page
 * count while pages are being prepared. Preparing, printing and exporting each set FOperation
 * through OperationScope, which blocks a second operation from starting and lets Cancel reach the
 * running report or export filter. Navigation, zoom and search go through SetCurrent, ApplyZoom
 * and FHit, and all file dialogs share one remembered folder.
 */
#include "reportengine/preview/Preview.h"
#include "reportengine/preview/PreviewTexts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "reportengine/export/ExportFilter.h"
#include "reportengine/export/dialogs/ExportOptionsDialog.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/preview/PageSetupDialog.h"
#include "reportengine/preview/PageView.h"
#include "reportengine/preview/PreviewPrint.h"

namespace reportengine {

namespace {

// 16 << 20 = 16 777 216, the render-cache budget the thumbnail view gets instead of the main
// view's PageRenderCache::kDefaultBudget.
constexpr qint64 kThumbnailCache = 16ll << 20;

// Marks the preview busy for the length of an operation, also when it throws.
class OperationScope {
public:
    // Clears the cancel flag on entry, so a Cancel left over from an earlier operation cannot stop
    // this one.
    OperationScope(TfrxPreview::Operation& slot, bool& cancelled, TfrxPreview::Operation op)
        : FSlot(slot) {
        FSlot = op;
        cancelled = false;
    }
    ~OperationScope() { FSlot = TfrxPreview::Operation::None; }

private:
    TfrxPreview::Operation& FSlot;
};

// The folder the last file dialog was confirmed in, so that saving several reports in a row
// starts where the previous one went. The first dialog opens in the operator's documents, not in
// whatever folder the program was started from (for the demo, the source tree).
QString& LastFileFolder() {
    // Computed once per run; after that, only AskFileName changes it.
    static QString folder = [] {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }();
    return folder;
}

// proposed: a file name (no folder) the save dialog offers; empty offers none.
QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter,
                    const QString& suffix, const QString& proposed = QString()) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(LastFileFolder());
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    // A cancelled dialog returns an empty string, which callers treat as doing nothing; the
    // remembered folder changes only when the dialog is accepted.
    if (platform::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    LastFileFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

}  // namespace

TfrxPreview::TfrxPreview(QWidget* parent) : QWidget(parent) {
    setObjectName("TfrxPreview");
    // The main view gets the default render budget; the thumbnails start hidden and are scaled to
    // their column each time they are shown or resized.
    FView = new PageView(PageRenderCache::kDefaultBudget, this);
    FView->setObjectName("PreviewPages");
    FThumbnails = new PageView(kThumbnailCache, this);
    FThumbnails->setObjectName("PreviewThumbnails");
    FThumbnails->setMinimumWidth(60);
    FThumbnails->hide();
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->addWidget(FThumbnails);
    FSplitter->addWidget(FView);
    FSplitter->setStretchFactor(1, 1);
    // The page view takes any extra width (stretch factor 1), and the thumbnail column starts at
    // kThumbnailWidth.
    FSplitter->setSizes({kThumbnailWidth, 600});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FSplitter);
    setFocusProxy(FView);

    connect(FView, &PageView::userScrolled, this, &TfrxPreview::FollowUserScroll);
    // The fit-to-window zoom modes depend on the view's size, so they are recomputed on every
    // resize; a fixed zoom is left alone.
    connect(FView, &PageView::resized, this, [this] {
        if (FZoomMode == zmWholePage || FZoomMode == zmPageWidth)
            ApplyZoom();
    });
    connect(FView, &PageView::pagePainted, this, &TfrxPreview::pagePainted);
    connect(FThumbnails, &PageView::resized, this,
            [this] { FThumbnails->SetScale(FThumbnails->PageWidthScale()); });
    connect(FThumbnails, &PageView::pageClicked, this,
            [this](int index) { SetCurrent(index + 1, true); });
    // The view calls back with a page index to get the rectangles of the current search on that
    // page.
    FView->SetHighlights([this](int page) { return HitsOn(page); });
    // Lets eventFilter see every wheel event on the page area before the view does.
    FView->viewport()->installEventFilter(this);
    // F3 and Shift+F3 step through the hits of the last search.
    auto* next = new QShortcut(QKeySequence::FindNext, this, [this] { FindNext(); });
    auto* prev = new QShortcut(QKeySequence::FindPrevious, this, [this] { FindPrev(); });
    next->setContext(Qt::WidgetWithChildrenShortcut);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    // Starts with one default page, so the widget has a store to show before any report arrives.
    ShowBlankPage();
}

TfrxPreview::~TfrxPreview() = default;

// ---------------------------------------------------------------------------------------------
// Pages and navigation

void TfrxPreview::SetPages(std::shared_ptr<TfrxPreparedPages> pages) {
    SetPagesShown(std::move(pages), nullptr);
}

// Resets the state that belonged to the previous content (the incomplete flag and the search
// position) and goes back to page 1; passing in the store already shown only repaints, because the
// views already hold it.
void TfrxPreview::SetPagesShown(std::shared_ptr<TfrxPreparedPages> pages, TfrxReport* report) {
    FShownReport = report;
    FIncomplete = false;
    FHit = {};
    if (pages != FPages) {
        FPages = std::move(pages);
        FView->SetPages(FPages);
        FThumbnails->SetPages(FPages);
    } else {
        FView->Invalidate();
        FThumbnails->Invalidate();
    }
    // Set before ApplyZoom, which scrolls to FPageNo.
    FPageNo = 1;
    ApplyZoom();
    FThumbnails->SetScale(FThumbnails->PageWidthScale());
    SetCurrent(1, true);
}

void TfrxPreview::ShowBlankPage() {
    auto pages = std::make_shared<TfrxPreparedPages>();
    pages->AddPage(PreparedPage{});
    SetPages(std::move(pages));
}

// Called while pages are still being added; while the preview is locked the count stays stale, and
// Unlock calls this again.
void TfrxPreview::RefreshPages() {
    if (IsLocked())
        return;
    const QSizeF slot = FView->SlotSize();
    FView->RefreshCount();
    FThumbnails->RefreshCount();
    if (FView->SlotSize() != slot) {  // the first page fixed the size
        ApplyZoom();
        FThumbnails->SetScale(FThumbnails->PageWidthScale());
    }
    // scroll is false, so a page added during preparation does not pull the view away from where
    // the operator is reading.
    SetCurrent(FPageNo, false);
}

int TfrxPreview::PageCount() const {
    return FView->Count();
}

void TfrxPreview::SetPageNo(int pageNo) {
    SetCurrent(pageNo, true);
}

void TfrxPreview::SetCurrent(int pageNo, bool scroll) {
    // Clamps to the pages present, and to at least 1 when there are none: with 12 pages, 0 becomes
    // 1 and 15 becomes 12.
    FPageNo = std::clamp(pageNo, 1, std::max(1, PageCount()));
    if (scroll)
        FView->ScrollToPage(FPageNo - 1);
    FView->SetCurrent(FPageNo - 1);
    FThumbnails->SetCurrent(FPageNo - 1);
    // Hidden thumbnails are not scrolled, and visible ones scroll only when the current page has
    // left their viewport.
    if (FThumbnails->isVisible()) {
        const QRectF r = FThumbnails->PageRect(FPageNo - 1);
        if (r.top() < 0 || r.bottom() > FThumbnails->viewport()->height())
            FThumbnails->ScrollToPage(FPageNo - 1);
    }
    NotifyPageChanged();
}

void TfrxPreview::NotifyPageChanged() {
    // Signals only on a real change, so repeated refreshes during preparation do not flood
    // listeners; a larger count on the same page still signals.
    if (FPageNo == FNotifiedPage && PageCount() == FNotifiedCount)
        return;
    FNotifiedPage = FPageNo;
    FNotifiedCount = PageCount();
    emit pageChanged(FPageNo);
}

void TfrxPreview::FollowUserScroll() {
    // TopPage is zero-based; scroll is false because the operator has already scrolled.
    SetCurrent(FView->TopPage() + 1, false);
}

void TfrxPreview::First() {
    SetPageNo(1);
}
void TfrxPreview::Prior() {
    // Stepping past either end does no harm, because SetCurrent clamps.
    SetPageNo(FPageNo - 1);
}
void TfrxPreview::Next() {
    SetPageNo(FPageNo + 1);
}
void TfrxPreview::Last() {
    SetPageNo(PageCount());
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TfrxPreview::SetZoom(double zoom) {
    // An explicit zoom is clamped to kMinZoom..kMaxZoom and switches off any fit mode.
    FZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    FZoomMode = zmDefault;
    ApplyZoom();
}

void TfrxPreview::SetZoomMode(TfrxZoomMode mode) {
    FZoomMode = mode;
    ApplyZoom();
}

// The fit modes ask the view for their scale each time, so they follow the window size; zmDefault
// and any other mode use the stored FZoom.
double TfrxPreview::EffectiveZoom() const {
    switch (FZoomMode) {
        case zmWholePage:
            return FView->WholePageScale();
        case zmPageWidth:
            return FView->PageWidthScale();
        default:
            return FZoom;
    }
}

void TfrxPreview::ApplyZoom() {
    FView->SetScale(EffectiveZoom());
    // Keeps the current page in view after the new scale has moved the pages.
    FView->ScrollToPage(FPageNo - 1);
}

bool TfrxPreview::ThumbnailsVisible() const {
    // isHidden rather than isVisible, so the answer reflects the setting even while the preview
    // itself is not on screen.
    return !FThumbnails->isHidden();
}

void TfrxPreview::SetThumbnailsVisible(bool visible) {
    FThumbnails->setVisible(visible);
    if (visible) {
        FThumbnails->SetScale(FThumbnails->PageWidthScale());
        FThumbnails->ScrollToPage(FPageNo - 1);
    }
}

void TfrxPreview::MouseWheelScroll(int delta) {
    FView->ScrollByWheel(delta);
}

// The wheel scrolls only; Ctrl does not turn it into a zoom, so the zoom box stays true.
bool TfrxPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView->viewport() && event->type() == QEvent::Wheel) {
        // Returning true stops the event here, so the view's own wheel handling never runs.
        MouseWheelScroll(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Reports

void TfrxPreview::AttachReport(TfrxReport* report) {
    // Null reports and reports already attached are ignored, so each report is connected only
    // once.
    if (!report || IsAttached(report))
        return;
    // A QPointer entry turns null when its report is destroyed; ProgressReport skips such entries.
    FAttached.emplace_back(report);
    ConnectReport(report);
}

void TfrxPreview::DetachReport(TfrxReport* report) {
    if (!report)
        return;
    std::erase_if(FAttached, [report](const QPointer<TfrxReport>& r) { return r == report; });
    // Removes every connection from the report to this widget, including the ones ConnectReport
    // made.
    disconnect(report, nullptr, this, nullptr);
}

bool TfrxPreview::IsAttached(const TfrxReport* report) const {
    return std::any_of(FAttached.begin(), FAttached.end(),
                       [report](const QPointer<TfrxReport>& r) { return r == report; });
}

void TfrxPreview::ConnectReport(TfrxReport* report) {
    connect(report, &TfrxReport::progressStarted, this,
            [this, report](int kind, int) { OnReportProgressStart(report, kind); });
    connect(report, &TfrxReport::progressed, this,
            [this, report](int kind, int) { OnReportProgress(report, kind); });
    connect(report, &TfrxReport::progressStopped, this, [this, report](int kind, int) {
        // Once preparation stops, one last refresh picks up the final pages; reports that fill
        // some other store are ignored.
        if (kind == ptRunning && report->SharedPreparedPages() == FPages)
            RefreshPages();
    });
}

void TfrxPreview::OnReportProgressStart(TfrxReport* report, int kind) {
    // A new preparation may have emptied the store: start again from the first page.
    if (kind == ptRunning && report->SharedPreparedPages() == FPages && !IsLocked())
        SetPagesShown(FPages, report);
}

// Pages appear while the report is prepared: the engine keeps the UI thread, so the preview
// takes the new count here and lets the event loop paint (and the cancel button answer) at once
// for the first page, then a few dozen times a second.
void TfrxPreview::OnReportProgress(TfrxReport* report, int kind) {
    if (kind != ptRunning || report->SharedPreparedPages() != FPages)
        return;
    RefreshPages();
    // Events are processed on the very first call, whenever at most one page exists, and then each
    // time kEventsInterval has passed; in between, only the count is refreshed.
    if (PageCount() <= 1 || !FEventsTimer.isValid() || FEventsTimer.elapsed() >= kEventsInterval) {
        FEventsTimer.start();
        QCoreApplication::processEvents();
    }
}

bool TfrxPreview::ShowReport(TfrxReport& report, bool clearLastReport) {
    // Refuses while another operation runs, including a re-entrant call made from processEvents
    // during preparation.
    if (FOperation != Operation::None)
        return false;
    // A report that is not attached is connected only for this call, so its progress still fills
    // the view; it is disconnected again on both the normal and the exception path.
    const bool temporary = !IsAttached(&report);
    if (temporary)
        ConnectReport(&report);
    bool ok = false;
    {
        // On the normal path the inner scope ends FOperation before RefreshPages and reportShown,
        // so handlers of that signal may start another operation.
        OperationScope scope(FOperation, FCancelled, Operation::Preparing);
        // Cleared so that a Terminated flag left over from an earlier run does not stop this one
        // at once.
        report.Terminated = false;
        // Shown before preparing, so pages appear in the view as they are added to the store.
        SetPagesShown(report.SharedPreparedPages(), &report);
        try {
            ok = report.PrepareReport(clearLastReport);
        } catch (...) {
            if (temporary)
                disconnect(&report, nullptr, this, nullptr);
            // On an exception the pages made so far stay visible, marked incomplete, and the
            // exception is passed on.
            FIncomplete = true;
            RefreshPages();
            emit reportShown(false);
            throw;
        }
    }
    if (temporary)
        disconnect(&report, nullptr, this, nullptr);
    FShownReport = &report;
    // A false result marks the pages incomplete, so ConfirmHandingOn asks before they are saved,
    // printed or exported.
    FIncomplete = !ok;
    RefreshPages();
    emit reportShown(ok);
    return ok;
}

// Progress of printing and exporting goes through this report: the one last shown, otherwise the
// first attached report still alive, otherwise none.
TfrxReport* TfrxPreview::ProgressReport() const {
    if (FShownReport)
        return FShownReport;
    for (const auto& r : FAttached)
        if (r)
            return r;
    return nullptr;
}

void TfrxPreview::Lock() {
    // Locks nest and are counted; only the first one turns off painting of the page view.
    if (FLockCount++ == 0)
        FView->setUpdatesEnabled(false);
}

void TfrxPreview::Unlock() {
    // An extra Unlock is ignored; only the last one turns painting back on and catches up on the
    // page count missed while locked.
    if (FLockCount == 0 || --FLockCount > 0)
        return;
    FView->setUpdatesEnabled(true);
    RefreshPages();
    FView->viewport()->update();
}

void TfrxPreview::Cancel() {
    FCancelled = true;
    // FCancelled is set for any operation; preparing is stopped through the shown report's
    // Terminated flag and exporting through the filter, while printing polls FCancelled in its
    // progress callback.
    switch (FOperation) {
        case Operation::Preparing:
            if (FShownReport)
                FShownReport->Terminated = true;
            break;
        case Operation::Exporting:
            if (FExportFilter)
                FExportFilter->Terminate();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Files

void TfrxPreview::LoadFromFile() {
    const QString name =
        AskFileName(this, QFileDialog::AcceptOpen, PreviewTexts()("Fp3Filter"), "fp3");
    if (!name.isEmpty())
        LoadFromFile(name);
}

bool TfrxPreview::LoadFromFile(const QString& fileName) {
    if (FOperation != Operation::None)
        return false;
    auto pages = std::make_shared<TfrxPreparedPages>();
    // Loads into a new store, so a failed load leaves the pages shown untouched.
    if (!pages->LoadFromFile(fileName)) {
        platform::showError(this, pages->ErrorText());
        return false;
    }
    SetPages(std::move(pages));
    return true;
}

bool TfrxPreview::ConfirmHandingOn() {
    // An empty preview has nothing to hand on; complete pages go through without a question,
    // incomplete ones only if the operator answers Yes, with No as the default.
    if (PageCount() == 0)
        return false;
    if (!FIncomplete)
        return true;
    const QString question = PreviewTexts()("IncompleteQuestion");
    return platform::showMessage(this, {QString(), question, platform::MsgType::Confirmation,
                                        platform::MsgButtons::YesNo, platform::MsgResult::No}) ==
           platform::MsgResult::Yes;
}

void TfrxPreview::SaveToFile() {
    if (!ConfirmHandingOn())
        return;
    const QString name = AskFileName(this, QFileDialog::AcceptSave, PreviewTexts()("Fp3Filter"),
                                     "fp3", ProposedFileName(".fp3"));
    if (!name.isEmpty())
        SaveToFile(name);
}

QString TfrxPreview::ProposedFileName(const QString& extension) const {
    // Proposes the report's file name with the given extension: "Invoice.xml" with ".pdf" gives
    // "Invoice.pdf", and completeBaseName keeps inner dots, so "a.b.xml" gives "a.b.pdf".
    if (!FShownReport || FShownReport->FileName.isEmpty())
        return QString();
    return QFileInfo(FShownReport->FileName).completeBaseName() + extension;
}

bool TfrxPreview::SaveToFile(const QString& fileName) {
    // Saves whatever store is shown at the moment, whichever report it came from.
    if (!FPages->SaveToFile(fileName)) {
        platform::showError(this, FPages->ErrorText());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Printing and page set-up

void TfrxPreview::ApplyPrintOptions(QPrinter& printer) const {
    TfrxReport* report = FShownReport;
    if (!report)
        return;
    // The printer is changed only when the template names one the system knows; otherwise the
    // printer's default stays.
    const QString name = report->PrintOptions.Printer;
    // "Default" and "По умолчанию" both mean the system's default printer.
    if (!name.isEmpty() && name != QLatin1String("Default") &&
        name != QStringLiteral("По умолчанию") && QPrinterInfo::printerInfo(name).isNull() == false)
        printer.setPrinterName(name);
    // A copy count below 1 in the template becomes 1.
    printer.setCopyCount(std::max(1, report->PrintOptions.Copies));
    printer.setCollateCopies(report->PrintOptions.Collate);
}

void TfrxPreview::Print() {
    if (FOperation != Operation::None || !ConfirmHandingOn())
        return;
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintOptions(printer);
    const int count = PageCount();
    PrintJob job;
    job.Copies = printer.copyCount();
    // With no shown report, as after loading pages from a file, there is no page list, and the
    // print dialog is always shown.
    const QString numbers = FShownReport ? FShownReport->PrintOptions.PageNumbers : QString();
    const bool ask = !FShownReport || FShownReport->PrintOptions.ShowDialog;
    if (ask) {
        QPrintDialog dialog(&printer, this);
        // PrintCurrentPage adds the current-page choice that the CurrentPage branch below handles.
        dialog.setMinMax(1, count);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
        if (platform::runModal(dialog) != QDialog::Accepted)
            return;
        job.Copies = std::max(1, printer.copyCount());
    }
    // Pages are numbered from 1 here and in the dialog, but job.Pages holds 0-based indexes: a
    // range of 3 to 5 out of 10 gives {2, 3, 4}, and a 'to' of 0 means the last page.
    int from = 1, to = count;
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = FPageNo;
    }
    // The template's page-number list applies only when all pages are chosen, so a range picked in
    // the dialog overrides it.
    if (printer.printRange() == QPrinter::AllPages && !numbers.isEmpty()) {
        job.Pages = TfrxCustomExportFilter::ParsePageNumbers(numbers, count);
    } else {
        for (int p = from; p <= to; ++p)
            job.Pages.push_back(p - 1);
    }
    Print(printer, job);
}

bool TfrxPreview::Print(QPrinter& printer, const PrintJob& job) {
    if (FOperation != Operation::None)
        return false;
    // The scope is set before any printing starts, so a cancel pressed during printing reaches the
    // callback below.
    OperationScope scope(FOperation, FCancelled, Operation::Printing);
    TfrxReport* report = ProgressReport();
    if (report) {
        report->Terminated = false;
        report->DoProgressStart(ptPrinting, 0);
    }
    QString error;
    const bool ok = PrintPreparedPages(
        printer, *FPages, job,
        [&](int sheet) {
            if (report) {
                report->DoProgress(ptPrinting, sheet);
                QCoreApplication::processEvents();
            }
            return !FCancelled && !(report && report->Terminated);
        },
        &error);
    // Progress is stopped on every path, including failure, so the progress display closes.
    if (report)
        report->DoProgressStop(ptPrinting, 0);
    if (!error.isEmpty())
        platform::showError(this, error);
    return ok;
}

void TfrxPreview::PageSetup() {
    TfrxReport* report = FShownReport;
    PageSettings settings;
    // Page set-up changes the template itself, so it needs a shown report with at least one page;
    // pages loaded from a file cannot be set up.
    if (FOperation != Operation::None || !report || !ReadPageSettings(*report, settings))
        return;
    TfrxPageSetupDialog dialog(this);
    dialog.SetSettings(settings);
    // Confirming unchanged settings rebuilds nothing.
    if (platform::runModal(dialog) != QDialog::Accepted || dialog.Settings() == settings)
        return;
    ApplyPageSettings(*report, dialog.Settings());
    // The page number is kept across the rebuild, which starts again at page 1; SetPageNo clamps
    // it if the report now has fewer pages.
    const int page = FPageNo;
    if (!ShowReport(*report) && !report->ErrorText.isEmpty())
        platform::showError(this, report->ErrorText);
    SetPageNo(page);
}

// ---------------------------------------------------------------------------------------------
// Search

void TfrxPreview::Find() {
    TfrxSearchDialog dialog(this);
    dialog.SetQuery(FQuery);
    // An empty query is treated like a cancel.
    if (platform::runModal(dialog) != QDialog::Accepted || dialog.Query().Empty())
        return;
    if (!Find(dialog.Query()))
        platform::showMessage(
            this, {QString(), PreviewTexts()("TextNotFound"), platform::MsgType::Information,
                   platform::MsgButtons::Ok, platform::MsgResult::Ok});
}

bool TfrxPreview::Find(const SearchQuery& query) {
    FQuery = query;
    // From the start of the current page, so a hit on the page shown is found first.
    FHit = {FPageNo - 1, -1};
    return FindNext();
}

bool TfrxPreview::FindNext() {
    if (FQuery.Empty())
        return false;
    // The last argument is the only difference from FindPrev, which passes false.
    const SearchHit next = FindNextHit(*FPages, FQuery, FHit, true);
    if (!next.Valid())
        return false;
    // FHit moves only on success, so a failed step keeps the current hit selected.
    FHit = next;
    ShowHit();
    return true;
}

bool TfrxPreview::FindPrev() {
    if (FQuery.Empty())
        return false;
    const SearchHit prev = FindNextHit(*FPages, FQuery, FHit, false);
    if (!prev.Valid())
        return false;
    FHit = prev;
    ShowHit();
    return true;
}

void TfrxPreview::ShowHit() {
    // Changes page only when the hit lies on another page; a full viewport repaint then redraws
    // the highlights.
    if (FHit.Valid() && FHit.Page + 1 != FPageNo)
        SetPageNo(FHit.Page + 1);
    FView->viewport()->update();
}

std::vector<QRectF> TfrxPreview::HitsOn(int page) const {
    // Called during painting, so it must not throw: an empty query, a missing store or an
    // unreadable page gives no highlights.
    if (FQuery.Empty() || !FPages)
        return {};
    try {
        auto prepared = FPages->Page(page);
        return prepared ? FindOnPage(*prepared, FQuery) : std::vector<QRectF>{};
    } catch (const platform::Exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Export

void TfrxPreview::Export(TfrxCustomExportFilter* filter) {
    if (!filter || FOperation != Operation::None || !ConfirmHandingOn())
        return;
    bool openAfter = false;
    // The filter's ShowDialog property decides both whether options are asked for and whether a
    // file name is always asked for; without it, the filter's own file name is used when set.
    if (filter->property("ShowDialog").toBool()) {
        std::unique_ptr<ExportOptionsDialog> options =
            CreateExportOptionsDialog(*filter, FPageNo, this);
        if (platform::runModal(*options) != QDialog::Accepted)
            return;
        openAfter = options->OpenAfterExport();
    }
    QString name = filter->FileName();
    if (filter->property("ShowDialog").toBool() || name.isEmpty()) {
        name = AskFileName(this, QFileDialog::AcceptSave, filter->FilterText(),
                           filter->DefaultExt().mid(1), ProposedFileName(filter->DefaultExt()));
        if (name.isEmpty())
            return;
    }
    // The result is opened only when the export succeeded and the operator asked for it.
    if (Export(*filter, name) && openAfter)
        QDesktopServices::openUrl(QUrl::fromLocalFile(filter->TargetPath()));
}

bool TfrxPreview::Export(TfrxCustomExportFilter& filter, const QString& fileName) {
    if (FOperation != Operation::None)
        return false;
    filter.SetFileName(fileName);
    const bool ok = RunExport(filter);
    // A cancelled export, or one with no error text, fails silently.
    if (!ok && !FCancelled && !filter.ErrorText().isEmpty())
        platform::showError(this, filter.ErrorText());
    return ok;
}

bool TfrxPreview::RunExport(TfrxCustomExportFilter& filter) {
    OperationScope scope(FOperation, FCancelled, Operation::Exporting);
    // While the export runs, Cancel reaches this filter through FExportFilter; it is cleared again
    // before returning.
    FExportFilter = &filter;
    TfrxReport* report = ProgressReport();
    // The filter's progress signals are forwarded to the report for this export only; the
    // connections are collected so they can be removed afterwards.
    QList<QMetaObject::Connection> links;
    if (report) {
        report->Terminated = false;
        links << connect(&filter, &TfrxCustomExportFilter::progressStart, report,
                         [report](int kind, int) { report->DoProgressStart(kind, 0); });
        links << connect(&filter, &TfrxCustomExportFilter::progress, report,
                         [report, &filter](int kind, int page) {
                             report->DoProgress(kind, page);
                             QCoreApplication::processEvents();
                             // A cancel pressed in the report's progress display arrives as
                             // Terminated and is passed on to the filter.
                             if (report->Terminated)
                                 filter.Terminate();
                         });
        links << connect(&filter, &TfrxCustomExportFilter::progressStop, report,
                         [report](int kind) { report->DoProgressStop(kind, 0); });
    }
    bool ok = false;
    try {
        ok = filter.Export(*FPages);
    } catch (const platform::Exception& e) {
        platform::showError(this, e.Message());
    }
    // Removed so that the next export with the same filter does not report through this report a
    // second time.
    for (const auto& link : links)
        disconnect(link);
    FExportFilter = nullptr;
    return ok;
}

}  // namespace reportengine
