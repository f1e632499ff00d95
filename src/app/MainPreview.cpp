// The main window's preview side: the preview commands, the page and zoom boxes, the export
// submenu, the wheel, template editing with the reports detached, and the progress handlers.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "app/Main.h"
#include "app/ProgressForm.h"
#include "catalog/Report.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/model/Report.h"

using reportengine::TfrxReport;

namespace {

// Positions of the two fit modes in the zoom box's item list. PreviewZoomExecute chooses a zoom
// mode instead of reading a percentage when the current index equals one of them, so reordering
// the box's items breaks this mapping.
constexpr int kZoomPageWidthItem = 6;
constexpr int kZoomWholePageItem = 7;

}  // namespace

void TMainForm::BindPreviewCommands() {
    // Table of action and member-handler pairs, so that one loop makes all twelve connections. A
    // new preview command needs only a row here and its handler.
    const std::pair<QAction*, void (TMainForm::*)()> commands[] = {
        {LoadPreview, &TMainForm::LoadPreviewExecute},
        {SavePreview, &TMainForm::SavePreviewExecute},
        {PrintPreview, &TMainForm::PrintPreviewExecute},
        {FindPreview, &TMainForm::FindPreviewExecute},
        {PageSetup, &TMainForm::PageSetupExecute},
        {FirstPage, &TMainForm::FirstPageExecute},
        {PrevPage, &TMainForm::PrevPageExecute},
        {NextPage, &TMainForm::NextPageExecute},
        {LastPage, &TMainForm::LastPageExecute},
        {ZoomIn, &TMainForm::ZoomInExecute},
        {ZoomOut, &TMainForm::ZoomOutExecute},
        {Miniature, &TMainForm::MiniatureExecute},
    };
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    // The filter is read from FPdfFilter or FMailFilter at click time, not at connection, so the
    // button always exports with whatever SetQuickPdf or SetQuickEmail stored last.
    connect(PdfB, &QAction::triggered, this, [this] { frPreview->Export(FPdfFilter); });
    connect(EmailB, &QAction::triggered, this, [this] { frPreview->Export(FMailFilter); });
    connect(frPreview, &reportengine::TfrxPreview::pageChanged, this,
            &TMainForm::frPreviewPageChanged);
    connect(frPreview, &reportengine::TfrxPreview::reportShown, this,
            &TMainForm::frPreviewReportShown);
    connect(PageE, &QLineEdit::returnPressed, this, &TMainForm::AcceptPageBox);
    // activated also fires when the same item is picked again. Comparing with FZoomCBText skips a
    // needless zoom change, e.g. picking "100%" while the box already shows "100%".
    connect(ZoomCB, &QComboBox::activated, this, [this](int index) {
        const QString text = ZoomCB->itemText(index);
        if (text != FZoomCBText)
            ZoomCBChange(text);
    });
    connect(ReportForm->EditReport, &QAction::triggered, this,
            &TMainForm::ReportFormEditReportExecute);
    BuildExportMenu();
    // Called by hand so that the navigation actions, the export commands and the page box start in
    // the right state before the preview emits any pageChanged.
    frPreviewPageChanged(frPreview->PageNo());
    UpdateZoomBox();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::LoadPreviewExecute() {
    frPreview->LoadFromFile();
}
void TMainForm::SavePreviewExecute() {
    frPreview->SaveToFile();
}
void TMainForm::PrintPreviewExecute() {
    frPreview->Print();
}
void TMainForm::FindPreviewExecute() {
    frPreview->Find();
}
void TMainForm::PageSetupExecute() {
    frPreview->PageSetup();
}
void TMainForm::FirstPageExecute() {
    frPreview->First();
}
void TMainForm::PrevPageExecute() {
    // Steps one page back from the preview's current page. frPreviewPageChanged disables this
    // action on page 1, and SetPageNo decides what happens past either end.
    frPreview->SetPageNo(frPreview->PageNo() - 1);
}
void TMainForm::NextPageExecute() {
    frPreview->SetPageNo(frPreview->PageNo() + 1);
}
void TMainForm::LastPageExecute() {
    frPreview->SetPageNo(frPreview->PageCount());
}
void TMainForm::ZoomInExecute() {
    // Relative to the current zoom factor, which is a fraction (PreviewZoomExecute passes value /
    // 100), so each click moves it by one kZoomStep.
    frPreview->SetZoom(frPreview->Zoom() + reportengine::TfrxPreview::kZoomStep);
}
void TMainForm::ZoomOutExecute() {
    frPreview->SetZoom(frPreview->Zoom() - reportengine::TfrxPreview::kZoomStep);
}
void TMainForm::MiniatureExecute() {
    frPreview->SetThumbnailsVisible(Miniature->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Page box

void TMainForm::frPreviewPageChanged(int PageNo) {
    // Recomputes every page-dependent state from the page count. With no pages, every command and
    // the export menu are off and the box is empty. On page 1 of 5, First and Prev are off and
    // Next and Last are on.
    const int count = frPreview->PageCount();
    FirstPage->setEnabled(count > 0 && PageNo != 1);
    PrevPage->setEnabled(count > 0 && PageNo != 1);
    LastPage->setEnabled(count > 0 && PageNo != count);
    NextPage->setEnabled(count > 0 && PageNo != count);
    for (QAction* handOn : {SavePreview, PrintPreview, FindPreview, PdfB, EmailB})
        handOn->setEnabled(count > 0);
    ExportPopup->setEnabled(count > 0);
    // FPageEText is the last page text the box accepted. PageEAcceptText falls back to it on bad
    // input, and AcceptPageBox writes it back into the box.
    FPageEText = count > 0 ? QString::number(PageNo) : QString();
    PageE->setText(FPageEText);
}

// Runs once a report is on show. The title gets the incomplete marker, the status panel shows
// either the incomplete notice or the warning count with the first warning, and the page states
// are refreshed because the page count may have changed.
void TMainForm::frPreviewReportShown() {
    const bool incomplete = frPreview->IsIncomplete();
    setWindowTitle(incomplete ? MainTexts()("Caption") + QStringLiteral(" (") +
                                    MainTexts()("Incomplete") + u')'
                              : MainTexts()("Caption"));
    // What the template reader could not take is said too, whole in the tooltip.
    const TfrxReport* shown = frPreview->ShownReport();
    // With no shown report there are no warnings, so the status is cleared unless the report is
    // incomplete.
    const QStringList warnings = shown ? shown->LoadWarnings.Lines() : QStringList();
    // Incomplete outranks warnings: the tooltip still lists every warning, but the status text
    // speaks only of the incomplete report.
    if (incomplete)
        FReportStatus = MainTexts()("IncompleteStatus");
    else if (!warnings.isEmpty())
        FReportStatus = MainTexts()("TemplateWarnings").arg(warnings.size()) + warnings.first();
    else
        FReportStatus.clear();
    StatusPanel->setText(FReportStatus);
    StatusPanel->setToolTip(warnings.join(u'\n'));
    frPreviewPageChanged(frPreview->PageNo());
}

// Returns true only for numeric text, and then NewText may be rewritten to the page the preview
// actually landed on. On bad text the preview goes back to the page in FPageEText. Focus returns
// to the preview in every case.
bool TMainForm::PageEAcceptText(QString& NewText) {
    bool ok = false;
    const int n = NewText.toInt(&ok);
    bool accepted = false;
    if (!ok) {
        // Back to the page in the box; an empty or non-numeric box (before any page change)
        // leaves the page as it is.
        bool previousOk = false;
        const int previous = FPageEText.toInt(&previousOk);
        if (previousOk)
            frPreview->SetPageNo(previous);
    } else {
        frPreview->SetPageNo(n);
        // For a page past the end, below 1, or equal to the last page, the text becomes the
        // preview's real page number. With 5 pages, typing 9 shows whatever PageNo() reports after
        // SetPageNo(9).
        if (n >= frPreview->PageCount() || n < 1)
            NewText = QString::number(frPreview->PageNo());
        accepted = true;
    }
    frPreview->setFocus();
    return accepted;
}

// On Return, a number becomes the new remembered text; anything else keeps FPageEText. Either way
// the box is reset to FPageEText, so typing "abc" turns back into the last page shown.
void TMainForm::AcceptPageBox() {
    QString text = PageE->text();
    if (PageEAcceptText(text))
        FPageEText = text;
    PageE->setText(FPageEText);
}

// ---------------------------------------------------------------------------------------------
// Zoom box

void TMainForm::ZoomCBChange(const QString& Text) {
    // Stored first, so the activated handler in BindPreviewCommands can recognise a repeat pick of
    // the same text.
    FZoomCBText = Text;
    PreviewZoomExecute();
}

void TMainForm::PreviewZoomExecute() {
    frPreview->setFocus();
    const int index = ZoomCB->currentIndex();
    // No selected item counts as page width, like the page-width item itself. This is the state
    // UpdateZoomBox leaves, since it sets the index to -1.
    if (index == kZoomPageWidthItem || index < 0) {
        frPreview->SetZoomMode(reportengine::zmPageWidth);
        return;
    }
    if (index == kZoomWholePageItem) {
        frPreview->SetZoomMode(reportengine::zmWholePage);
        return;
    }
    // Other items are read as a percentage: the first '%' is blanked, every space is dropped and a
    // decimal comma is accepted. "150 %" gives 150 and zoom 1.5; "12,5%" gives 12.5 and zoom
    // 0.125. Text left empty changes nothing, and unreadable text falls back to page width.
    QString text = ZoomCB->currentText();
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0)
        text[percent] = u' ';
    text.remove(u' ');
    if (text.isEmpty())
        return;
    bool ok = false;
    const double value = text.replace(u',', u'.').toDouble(&ok);
    if (ok)
        frPreview->SetZoom(value / 100);
    else
        frPreview->SetZoomMode(reportengine::zmPageWidth);
}

// Shows the effective zoom as a rounded percentage with no item selected, e.g. 0.874 becomes
// "87%". The blocker keeps both programmatic changes from emitting the box's signals. FZoomCBText
// is updated so that a later pick of the same text is ignored.
void TMainForm::UpdateZoomBox() {
    FZoomCBText = QString::number(qRound(frPreview->EffectiveZoom() * 100)) + u'%';
    const QSignalBlocker quiet(ZoomCB);
    ZoomCB->setCurrentIndex(-1);
    ZoomCB->setEditText(FZoomCBText);
}

// ---------------------------------------------------------------------------------------------
// Export

void TMainForm::BuildExportMenu() {
    // Rebuilt from scratch from the export registry on each call, leaving out dot-matrix filters.
    // Each item's tag is the filter's Position, which ExportItemClick looks up later.
    ClearExportItems();
    for (const reportengine::RegisteredExportFilter& filter :
         reportengine::RegisteredExportFilters())
        if (filter.Slot->Format != reportengine::ExportFormat::DotMatrix)
            AddExportItem(
                reportengine::ExportFilterDescription(filter.Slot->Format) + QStringLiteral("..."),
                filter.Position);
}

void TMainForm::ClearExportItems() {
    ExportMenu->clear();
}

void TMainForm::AddExportItem(const QString& caption, int tag) {
    QAction* item = ExportMenu->addAction(caption);
    const auto filters = reportengine::RegisteredExportFilters();
    // Here the tag is also used as an index into the registry, to name the action after the
    // filter's class. A tag outside the list leaves the action unnamed.
    if (tag >= 0 && tag < int(filters.size()))
        item->setObjectName(QString::fromLatin1(filters[size_t(tag)].Slot->ClassName));
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { ExportItemClick(tag); });
}

void TMainForm::SetQuickPdf(reportengine::TfrxCustomExportFilter* filter, bool visible) {
    FPdfFilter = filter;
    PdfB->setVisible(visible);
}

void TMainForm::SetQuickEmail(reportengine::TfrxCustomExportFilter* filter, bool visible) {
    FMailFilter = filter;
    EmailB->setVisible(visible);
}

// The hook reads FReportHost on each call, so it does nothing while no host is set. A host
// reconnect runs KTSClick again.
void TMainForm::SetReportHost(reporthost::TFrComponents* host) {
    FReportHost = host;
    if (host)
        host->OnReconnect = [this] { KTSClick(); };
    PrepareReportHostHook = [this] {
        if (FReportHost)
            FReportHost->PrepareReportHost(*this);
    };
}

// With a host, the host supplies the filter for the tag. Without one, a fresh filter is made for
// the registry entry whose Position equals the tag and is freed when the export returns. An
// unknown tag or a failed creation does nothing.
void TMainForm::ExportItemClick(int tag) {
    if (FReportHost) {
        frPreview->Export(FReportHost->ExportFilter(tag));
        return;
    }
    const auto filters = reportengine::RegisteredExportFilters();
    const auto found = std::find_if(filters.begin(), filters.end(),
                                    [tag](const auto& f) { return f.Position == tag; });
    if (found == filters.end())
        return;
    std::unique_ptr<reportengine::TfrxCustomExportFilter> filter =
        reportengine::CreateExportFilter(found->Slot->Format);
    if (filter)
        frPreview->Export(filter.get());
}

// ---------------------------------------------------------------------------------------------
// Wheel and template editing

void TMainForm::FormMouseWheel(int delta) {
    frPreview->MouseWheelScroll(delta);
}

void TMainForm::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel delta is passed on. The event is accepted so that it does not
    // propagate to a parent widget.
    FormMouseWheel(event->angleDelta().y());
    event->accept();
}

void TMainForm::ReportFormEditReportExecute() {
    // The list is taken before detaching, so exactly these reports return afterwards.
    const std::vector<TfrxReport*> reports = AttachedReports();
    for (TfrxReport* report : reports)
        frPreview->DetachReport(report);
    // The preview stays locked while the template editor runs. The Reattach guard below unlocks it
    // and attaches the same reports again when the function leaves, also when EditReportHook
    // throws.
    frPreview->Lock();
    // The reports come back to the preview however the edit ends.
    struct Reattach {
        TMainForm* form;
        // A reference to the local vector. It stays valid because reattach is declared after
        // reports and is destroyed before it.
        const std::vector<TfrxReport*>& reports;
        ~Reattach() {
            form->frPreview->Unlock();
            for (TfrxReport* report : reports)
                form->frPreview->AttachReport(report);
        }
    } reattach{this, reports};
    if (EditReportHook)
        EditReportHook();
}

// Null entries are skipped. Each report is kept in FReports, attached to the preview, and its
// three progress callbacks are routed to this form with the report passed along. A report given
// twice is stored and attached twice.
void TMainForm::AttachReports(const std::vector<TfrxReport*>& reports) {
    for (TfrxReport* report : reports) {
        if (!report)
            continue;
        FReports.emplace_back(report);
        frPreview->AttachReport(report);
        report->OnProgressStart = [this, report](int kind, int page) {
            ReportProgressStart(report, kind, page);
        };
        report->OnProgress = [this, report](int kind, int page) {
            ReportProgress(report, kind, page);
        };
        report->OnProgressStop = [this, report](int kind, int page) {
            ReportProgressStop(report, kind, page);
        };
    }
}

// Copies FReports, dropping entries that test as empty.
std::vector<TfrxReport*> TMainForm::AttachedReports() const {
    std::vector<TfrxReport*> reports;
    for (const auto& report : FReports)
        if (report)
            reports.push_back(report);
    return reports;
}

// ---------------------------------------------------------------------------------------------
// Progress

void TMainForm::ReportProgressStart(TfrxReport*, int ProgressType, int) {
    // ProgressType 0, 1 or 2 picks one of three text keys. Any other value, or a missing progress
    // form, leaves the label as it is.
    static const char* const keys[] = {"IDS_4", "IDS_5", "IDS_6"};
    if (!FormProgress || ProgressType < 0 || ProgressType > 2)
        return;
    FormProgress->lbWork->setText(MainTexts()(keys[ProgressType]));
}

void TMainForm::ReportProgress(TfrxReport*, int, int Progress) {
    if (!FormProgress)
        return;
    // The progress form appears on the first progress call, not at start. The repaint draws the
    // new page count straight away instead of waiting for the event loop.
    if (!FormProgress->isVisible())
        FormProgress->show();
    FormProgress->PageCount->setText(QString::number(Progress));
    FormProgress->repaint();
}

void TMainForm::ReportProgressStop(TfrxReport*, int, int) {
    if (FormProgress)
        FormProgress->hide();
}

// main connects the progress form's cancel to this.
void TMainForm::CancelReportOperation() {
    frPreview->Cancel();
}
