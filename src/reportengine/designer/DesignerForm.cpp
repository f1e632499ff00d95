/*
 * Runs the report designer window around one TfrxDesignerDocument, with the page workspace in the
 * centre and the inspector, tree and load-warnings lists in docks around it. Every command is a
 * named QAction owned by the form, and menus, toolbars and enabling all look it up by that name
 * through Command. The document's changed, pageChanged and selectionChanged signals drive the
 * window title, the page tabs and which commands are enabled. Saving, checking, previewing and
 * recovery all first close any inline text edit and commit it, then work from the document's
 * template text. Execute shows the form modally and runs a local event loop until closeEvent emits
 * closed.
 */
#include "reportengine/designer/DesignerForm.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "reportengine/designer/DesignerPanels.h"
#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/designer/DesignerWorkspace.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/preview/PageSetupDialog.h"
#include "reportengine/preview/Preview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reportengine {

using namespace designertexts;

namespace {

// A recovery copy is written once a minute: 60 × 1000 ms.
constexpr int kRecoveryInterval = 60 * 1000;
// Copied template text goes on the clipboard under this MIME type and also as plain text; pasting
// takes this type first.
const char* const kClipboardMime = "application/x-vellumar-template";
// The engine's own view classes, in the order they head the Insert menu and the palette;
// registered classes that pass the filter in BuildMenus come after them.
const char* const kViewClasses[] = {"TfrxMemoView",     "TfrxPictureView", "TfrxLineView",
                                    "TfrxShapeView",    "TfrxBarCodeView", "TfrxCheckBoxView",
                                    "TfrxGradientView", "TfrxSysMemoView"};

// The designer constructed last; Current uses a function-local default when none has been made.
TfrxDesigner* gCurrent = nullptr;

}  // namespace

// Every new designer becomes the one Current returns, replacing any earlier one.
TfrxDesigner::TfrxDesigner(QObject* parent) : QObject(parent) {
    setObjectName("frxDesigner1");
    gCurrent = this;
}

// Callers always get an object: either the last designer constructed or a static one with its
// default settings.
TfrxDesigner& TfrxDesigner::Current() {
    static TfrxDesigner fallback;
    return gCurrent ? *gCurrent : fallback;
}

// Only a report with no pages is filled in, so reports read from a template keep their own script
// language, paper and fonts. Script text is set only when empty, to a bare begin / blank / end.
// block.
void TfrxDesigner::PrepareNewReport(TfrxReport& report) const {
    if (!report.Pages().empty())
        return;
    report.ScriptLanguage = DefaultScriptLanguage;
    if (report.ScriptText.isEmpty())
        report.ScriptText = QStringList{QStringLiteral("begin"), QString(), QStringLiteral("end.")};
    // The report is passed as the page's parent; no separate add call follows.
    auto* page = new TfrxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->PaperSize = DefaultPaperSize;
    page->SetOrientation(DefaultOrientation);
    page->LeftMargin = DefaultLeftMargin, page->RightMargin = DefaultRightMargin;
    page->TopMargin = DefaultTopMargin, page->BottomMargin = DefaultBottomMargin;
    page->Font.Name = DefaultFontName;
    page->Font.Height = DefaultFontHeight;
}

// PrepareNewReport runs before the document is built, so a new report already has its first page
// when the document takes it over.
TfrxDesignerForm::TfrxDesignerForm(TfrxReport& report, QWidget* parent)
    : QMainWindow(parent), FReport(report) {
    setObjectName("TfrxDesignerForm");
    // Closing does not delete the form: Execute's loop ends on the closed signal and the caller
    // keeps ownership.
    setAttribute(Qt::WA_DeleteOnClose, false);
    TfrxDesigner::Current().PrepareNewReport(FReport);
    FReport.IsDesigning = true;
    FDoc = std::make_unique<TfrxDesignerDocument>(FReport);

    // AskSave, AskRestore and ShowMessage are replaceable members; these message-box defaults are
    // used unless another is set. AskSave returns the QMessageBox button, and closeEvent compares
    // it with Save, Discard and Cancel.
    AskSave = [this](const QString& question) {
        return QMessageBox::question(this, T(kTitle), question,
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::Save);
    };
    AskRestore = [this](const QString& question) {
        return QMessageBox::question(this, T(kTitle), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowMessage = [this](const QString& message) {
        QMessageBox::warning(this, T(kTitle), message);
    };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTabs = new QTabBar(central);
    FTabs->setObjectName("PageTabs");
    FTabs->setMovable(true);
    FTabs->setExpanding(false);
    layout->addWidget(FTabs);
    FScroll = new QScrollArea(central);
    FScroll->setObjectName("WorkspaceScroll");
    FWorkspace = new TfrxDesignerWorkspace(*FDoc, FScroll);
    FScroll->setWidget(FWorkspace);
    // The workspace keeps its own size (the page at the current zoom) and the scroll area scrolls
    // it instead of stretching it.
    FScroll->setWidgetResizable(false);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(FScroll, 1);
    setCentralWidget(central);

    FInspector = new TfrxObjectInspector(*FDoc);
    auto* inspectorDock = new QDockWidget(T(kPropertiesPanel), this);
    inspectorDock->setObjectName("InspectorDock");
    inspectorDock->setWidget(FInspector);
    addDockWidget(Qt::LeftDockWidgetArea, inspectorDock);
    FTree = new TfrxReportTree(*FDoc);
    auto* treeDock = new QDockWidget(T(kTree), this);
    treeDock->setObjectName("TreeDock");
    treeDock->setWidget(FTree);
    addDockWidget(Qt::RightDockWidgetArea, treeDock);
    // A template read with warnings looks whole on the workspace; what was skipped must be in
    // sight before the operator saves it back without those parts.
    FWarnings = new QListWidget(this);
    FWarnings->setObjectName("LoadWarnings");
    FWarningsDock = new QDockWidget(T(kWarnings), this);
    FWarningsDock->setObjectName("WarningsDock");
    FWarningsDock->setWidget(FWarnings);
    addDockWidget(Qt::BottomDockWidgetArea, FWarningsDock);
    // Text the inspector refuses for a property is reported to the operator with the reason it
    // gives.
    connect(FInspector, &TfrxObjectInspector::refused, this, [this](const QString& why) {
        ShowMessage(T(kBadValue) + QStringLiteral(":\n") + why);
    });

    FZoomLabel = new QLabel(this);
    statusBar()->addPermanentWidget(FZoomLabel);

    BuildActions();
    BuildMenus();

    // UpdateTabs sets FSyncingTabs while it adds, removes and selects tabs; without the guard
    // those calls would emit currentChanged and feed a page switch back into the document.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!FSyncingTabs)
            FDoc->SetCurrentPage(index);
    });
    // Dragging a tab moves the page in the document as one step; the document's changed signal
    // then makes UpdateTabs rename the tabs to match.
    connect(FTabs, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (FSyncingTabs)
            return;
        FDoc->MovePage(from, to);
    });
    // A step, undo or redo may change the modified mark, page names and count, and what can be
    // undone, so all three views are refreshed.
    connect(FDoc.get(), &TfrxDesignerDocument::changed, this, [this] {
        UpdateTitle();
        UpdateTabs();
        UpdateCommands();
    });
    connect(FDoc.get(), &TfrxDesignerDocument::pageChanged, this, [this] {
        UpdateTabs();
        UpdateCommands();
    });
    connect(FDoc.get(), &TfrxDesignerDocument::selectionChanged, this,
            &TfrxDesignerForm::UpdateCommands);
    connect(FWorkspace, &TfrxDesignerWorkspace::zoomChanged, this,
            [this](double zoom) { FZoomLabel->setText(T(kZoomLabel).arg(qRound(zoom * 100))); });
    FZoomLabel->setText(T(kZoomLabel).arg(100));

    // Started at construction and stopped only in closeEvent; each tick runs WriteRecovery.
    FRecoveryTimer = new QTimer(this);
    FRecoveryTimer->setInterval(kRecoveryInterval);
    connect(FRecoveryTimer, &QTimer::timeout, this, &TfrxDesignerForm::WriteRecovery);
    FRecoveryTimer->start();

    resize(1280, 860);
    // Must follow BuildActions: it checks the grid commands through Command, which finds nothing
    // before the actions exist.
    RestoreLayout();
    // After the saved layout, which may have closed the dock when another template had none.
    ShowWarnings(FReport.LoadWarnings, QString());
    if (FWarnings->count() > 0)
        statusBar()->showMessage(T(kLoadWarnings).arg(FWarnings->count()));
    UpdateTitle();
    UpdateTabs();
    UpdateCommands();
}

TfrxDesignerForm::~TfrxDesignerForm() {
    FReport.IsDesigning = false;
}

// Finds the action by its object name among the form's children; an unknown name gives null, and
// UpdateCommands uses the result unchecked, so names there must match those given in BuildActions.
QAction* TfrxDesignerForm::Command(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TfrxDesignerForm::BuildActions() {
    // Each action is parented to and added on the form itself, so its shortcut works anywhere in
    // the window even when it sits in no menu; an empty key sequence leaves it without a shortcut.
    auto add = [this](const char* name, const char* text, QKeySequence key,
                      std::function<void()> run) {
        auto* a = new QAction(T(text), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        addAction(a);
        return a;
    };
    auto* doc = FDoc.get();
    add("SaveCmd", kSave, QKeySequence::Save, [this] { Save(); });
    add("SaveAsCmd", kSaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveAs(); });
    add("PreviewCmd", kPreview, QKeySequence(Qt::Key_F9), [this] { Preview(); });
    add("CheckCmd", kCheck, QKeySequence(Qt::CTRL | Qt::Key_F9), [this] { CheckTemplate(); });
    add("CloseCmd", kClose, QKeySequence(Qt::ALT | Qt::Key_F4), [this] { close(); });
    add("UndoCmd", kUndo, QKeySequence::Undo, [doc] { doc->Undo(); });
    QAction* redo = add("RedoCmd", kRedo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        [doc] { doc->Redo(); });
    // Replaces the single shortcut given by add, so redo answers both Ctrl+Shift+Z and Ctrl+Y.
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    add("CutCmd", kCut, QKeySequence::Cut, [this] { CopyToClipboard(true); });
    add("CopyCmd", kCopy, QKeySequence::Copy, [this] { CopyToClipboard(false); });
    add("PasteCmd", kPaste, QKeySequence::Paste, [this] { PasteFromClipboard(); });
    add("DeleteCmd", kDelete, QKeySequence(Qt::Key_Delete), [doc] { doc->DeleteSelection(); });
    add("SelectAllCmd", kSelectAll, QKeySequence::SelectAll, [doc] { doc->SelectAll(); });
    // Inline text editing starts only when exactly one object is selected; with none or several,
    // F2 does nothing.
    add("EditTextCmd", kEditText, QKeySequence(Qt::Key_F2), [this] {
        if (FDoc->Selection().size() == 1)
            FWorkspace->BeginTextEdit(FDoc->Selection().front());
    });
    add("AlignLeftsCmd", kAlignLefts, {}, [doc] { doc->Align(AlignKind::Lefts); });
    add("AlignHCentresCmd", kAlignHCentres, {}, [doc] { doc->Align(AlignKind::HCentres); });
    add("AlignRightsCmd", kAlignRights, {}, [doc] { doc->Align(AlignKind::Rights); });
    add("AlignTopsCmd", kAlignTops, {}, [doc] { doc->Align(AlignKind::Tops); });
    add("AlignVCentresCmd", kAlignVCentres, {}, [doc] { doc->Align(AlignKind::VCentres); });
    add("AlignBottomsCmd", kAlignBottoms, {}, [doc] { doc->Align(AlignKind::Bottoms); });
    add("SameWidthCmd", kSameWidth, {}, [doc] { doc->SameSize(SizeKind::Width); });
    add("SameHeightCmd", kSameHeight, {}, [doc] { doc->SameSize(SizeKind::Height); });
    add("SameSizeCmd", kSameSize, {}, [doc] { doc->SameSize(SizeKind::Both); });
    add("SpaceHCmd", kSpaceH, {}, [doc] { doc->Distribute(true); });
    add("SpaceVCmd", kSpaceV, {}, [doc] { doc->Distribute(false); });
    add("CentreHCmd", kCentreH, {}, [doc] { doc->CentreInBand(true); });
    add("CentreVCmd", kCentreV, {}, [doc] { doc->CentreInBand(false); });
    add("FrontCmd", kFront, QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
        [doc] { doc->BringToFront(); });
    add("BackCmd", kBack, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
        [doc] { doc->SendToBack(); });
    // Each step multiplies or divides by 1.25: from 100% in gives 125%, and out from 125% gives
    // 100% again.
    add("ZoomInCmd", kZoomIn, QKeySequence::ZoomIn,
        [this] { FWorkspace->SetZoom(FWorkspace->Zoom() * 1.25); });
    add("ZoomOutCmd", kZoomOut, QKeySequence::ZoomOut,
        [this] { FWorkspace->SetZoom(FWorkspace->Zoom() / 1.25); });
    add("Zoom100Cmd", kZoom100, QKeySequence(Qt::CTRL | Qt::Key_0),
        [this] { FWorkspace->SetZoom(1.0); });
    add("FitWidthCmd", kFitWidth, QKeySequence(Qt::CTRL | Qt::Key_1),
        [this] { FWorkspace->FitWidth(FScroll->viewport()->width()); });
    add("FitPageCmd", kFitPage, QKeySequence(Qt::CTRL | Qt::Key_2),
        [this] { FWorkspace->FitPage(FScroll->viewport()->size()); });
    // The run function is empty: grid state follows toggled, so both a menu click and setChecked
    // from RestoreLayout reach the workspace. The initial setChecked comes before connect and so
    // does not call SetGrid.
    QAction* grid = add("ShowGridCmd", kShowGrid, {}, [] {});
    grid->setCheckable(true);
    grid->setChecked(FWorkspace->Grid().Visible);
    connect(grid, &QAction::toggled, this, [this](bool on) {
        DesignerGrid g = FWorkspace->Grid();
        g.Visible = on;
        FWorkspace->SetGrid(g);
    });
    QAction* snap = add("SnapGridCmd", kSnapGrid, {}, [] {});
    snap->setCheckable(true);
    snap->setChecked(FWorkspace->Grid().Snap);
    connect(snap, &QAction::toggled, this, [this](bool on) {
        DesignerGrid g = FWorkspace->Grid();
        g.Snap = on;
        FWorkspace->SetGrid(g);
    });
    // The prompt offers the current size divided by fr01cm with up to four significant digits. The
    // answer is read by ParseLength with pixels as the bare unit, so "12" means 12 px and a value
    // with a unit is converted; anything unreadable or under 1 px is refused and the grid is left
    // as it was.
    add("GridSizeCmd", kGridSize, {}, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, T(kTitle), T(kGridSizePrompt), QLineEdit::Normal,
            T("GridSizeValue").arg(FWorkspace->Grid().Size / fr01cm, 0, 'g', 4), &ok);
        double px = 0;
        if (!ok)
            return;
        if (!ParseLength(text, LengthUnit::Pixels, px) || px < 1) {
            ShowMessage(T(kBadValue));
            return;
        }
        DesignerGrid g = FWorkspace->Grid();
        g.Size = px;
        FWorkspace->SetGrid(g);
    });
    add("AddPageCmd", kAddPage, {}, [doc] { doc->AddReportPage(); });
    add("AddDialogCmd", kAddDialog, {}, [doc] { doc->AddDialogPage(); });
    // The last page is never deleted; UpdateCommands also disables the command then.
    add("DeletePageCmd", kDeletePage, {}, [doc] {
        if (doc->DesignPages().size() > 1)
            doc->DeletePage(doc->CurrentPageIndex());
    });
    // The neighbour index is passed as is, so at the first page MovePage gets -1 and at the last
    // page it gets the page count.
    add("PageLeftCmd", kPageLeft, {},
        [doc] { doc->MovePage(doc->CurrentPageIndex(), doc->CurrentPageIndex() - 1); });
    add("PageRightCmd", kPageRight, {},
        [doc] { doc->MovePage(doc->CurrentPageIndex(), doc->CurrentPageIndex() + 1); });
    add("PageSettingsCmd", kPageSettings, {}, [this] { EditPageSettings(); });
}

// Built once and shared by the Insert menu and the toolbar's band button. clear deletes the
// actions from the last showing before the list is rebuilt from InsertableBands, so each entry
// reflects the page at the moment the menu opens.
QMenu* TfrxDesignerForm::BandMenu() {
    if (!FBandMenu) {
        FBandMenu = new QMenu(T(kBand), this);
        FBandMenu->setObjectName("BandMenu");
        // Offered anew each time: only the bands that fit the page as it is now.
        connect(FBandMenu, &QMenu::aboutToShow, this, [this] {
            FBandMenu->clear();
            for (const QString& name : FDoc->InsertableBands()) {
                QAction* a = FBandMenu->addAction(ClassCaption(name));
                a->setObjectName(name);
                connect(a, &QAction::triggered, this, [this, name] { FDoc->InsertBand(name); });
            }
        });
    }
    return FBandMenu;
}

// In the helper an empty name adds a separator, and a name Command does not find is skipped
// without notice.
void TfrxDesignerForm::BuildMenus() {
    auto menu = [this](const char* title, std::initializer_list<const char*> names) {
        QMenu* m = menuBar()->addMenu(T(title));
        for (const char* name : names) {
            if (!*name)
                m->addSeparator();
            else if (QAction* a = Command(name))
                m->addAction(a);
        }
        return m;
    };
    menu(kMenuFile, {"SaveCmd", "SaveAsCmd", "", "CheckCmd", "PreviewCmd", "", "CloseCmd"});
    menu(kMenuEdit, {"UndoCmd", "RedoCmd", "", "CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd",
                     "SelectAllCmd", "", "EditTextCmd"});
    QMenu* insert = menuBar()->addMenu(T(kMenuInsert));
    insert->addMenu(BandMenu());
    insert->addSeparator();
    // Objects: the engine's own first, then every other registered view with a palette image.
    QStringList classes;
    for (const char* name : kViewClasses)
        classes << QString::fromLatin1(name);
    for (const QString& name : TfrxClassRegistry::Instance().ClassNames()) {
        const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find(name);
        if (info && !classes.contains(info->ClassName) &&
            (info->Category == TfrxClassCategory::View ||
             info->Category == TfrxClassCategory::DialogControl ||
             !info->ImageResource.isEmpty()) &&
            info->Category != TfrxClassCategory::Page && info->Category != TfrxClassCategory::Band)
            classes << info->ClassName;
    }
    auto* palette = new QToolBar(T(kPalette), this);
    palette->setObjectName("Palette");
    addToolBar(Qt::LeftToolBarArea, palette);
    for (const QString& name : classes) {
        const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find(name);
        QAction* a = new QAction(ClassCaption(name), this);
        a->setObjectName(QStringLiteral("Insert_") + name);
        if (info && !info->ImageResource.isEmpty())
            a->setIcon(QIcon(info->ImageResource));
        // Every class goes into the Insert menu; the palette shows dialog controls only when they
        // have an icon.
        const bool data = info && info->Category == TfrxClassCategory::Data;
        // For a class that is not data, the workspace is put into insert mode and focused, so the
        // next click on the page places the object.
        connect(a, &QAction::triggered, this, [this, name, data] {
            // Data components have no place on a page: they join the report's data.
            if (data) {
                FDoc->InsertDataComponent(name);
                return;
            }
            FWorkspace->SetInsertClass(name);
            FWorkspace->setFocus();
        });
        insert->addAction(a);
        const bool dialogControl = info && info->Category == TfrxClassCategory::DialogControl;
        if (!dialogControl || a->icon().isNull() == false)
            palette->addAction(a);
    }
    menu(kMenuArrange,
         {"AlignLeftsCmd", "AlignHCentresCmd", "AlignRightsCmd", "AlignTopsCmd", "AlignVCentresCmd",
          "AlignBottomsCmd", "", "SameWidthCmd", "SameHeightCmd", "SameSizeCmd", "", "SpaceHCmd",
          "SpaceVCmd", "", "CentreHCmd", "CentreVCmd", "", "FrontCmd", "BackCmd"});
    menu(kMenuPage, {"AddPageCmd", "AddDialogCmd", "DeletePageCmd", "", "PageLeftCmd",
                     "PageRightCmd", "", "PageSettingsCmd"});
    menu(kMenuView, {"ZoomInCmd", "ZoomOutCmd", "Zoom100Cmd", "FitWidthCmd", "FitPageCmd", "",
                     "ShowGridCmd", "SnapGridCmd", "GridSizeCmd"});
    auto* tools = new QToolBar(T(kMenuFile), this);
    tools->setObjectName("StandardBar");
    addToolBar(Qt::TopToolBarArea, tools);
    // These share the actions of the menus, so enabling by UpdateCommands shows in both places.
    for (const char* name : {"SaveCmd", "PreviewCmd", "UndoCmd", "RedoCmd", "CutCmd", "CopyCmd",
                             "PasteCmd", "DeleteCmd", "ZoomInCmd", "ZoomOutCmd"})
        tools->addAction(Command(name));
    // The band button opens the same menu as Insert, rebuilt on each showing.
    auto* bands = new QToolButton(tools);
    bands->setText(T(kBand));
    bands->setMenu(BandMenu());
    bands->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(bands);
}

// The title shows only the file name, prefixed by the modified mark while the text differs from
// what was last saved.
void TfrxDesignerForm::UpdateTitle() {
    const QString name =
        FReport.FileName.isEmpty() ? T(kNewReport) : QFileInfo(FReport.FileName).fileName();
    setWindowTitle((FDoc->IsModified() ? T(kModifiedMark) : QString()) + name +
                   QStringLiteral(" - ") + T(kTitle));
}

// Surplus tabs are removed from the end, the remaining ones renamed to the page object names in
// order and any missing ones appended; then the document's current page is selected, all under
// FSyncingTabs.
void TfrxDesignerForm::UpdateTabs() {
    FSyncingTabs = true;
    const auto pages = FDoc->DesignPages();
    while (FTabs->count() > int(pages.size()))
        FTabs->removeTab(FTabs->count() - 1);
    for (int i = 0; i < int(pages.size()); ++i) {
        const QString text = pages[size_t(i)]->objectName();
        if (i < FTabs->count())
            FTabs->setTabText(i, text);
        else
            FTabs->addTab(text);
    }
    FTabs->setCurrentIndex(FDoc->CurrentPageIndex());
    FSyncingTabs = false;
}

// Object commands stay off when nothing is selected or the first selected object is a page. Align
// and same-size need an anchor plus at least one more object, and spacing needs at least three,
// since the two outer objects stay where they are.
void TfrxDesignerForm::UpdateCommands() {
    const auto& sel = FDoc->Selection();
    const bool any = !sel.empty() && !qobject_cast<TfrxPage*>(sel.front());
    Command("UndoCmd")->setEnabled(FDoc->CanUndo());
    Command("RedoCmd")->setEnabled(FDoc->CanRedo());
    for (const char* name :
         {"CutCmd", "CopyCmd", "DeleteCmd", "FrontCmd", "BackCmd", "CentreHCmd", "CentreVCmd"})
        Command(name)->setEnabled(any);
    for (const char* name :
         {"AlignLeftsCmd", "AlignHCentresCmd", "AlignRightsCmd", "AlignTopsCmd", "AlignVCentresCmd",
          "AlignBottomsCmd", "SameWidthCmd", "SameHeightCmd", "SameSizeCmd"})
        Command(name)->setEnabled(sel.size() >= 2);
    Command("SpaceHCmd")->setEnabled(sel.size() >= 3);
    Command("SpaceVCmd")->setEnabled(sel.size() >= 3);
    Command("DeletePageCmd")->setEnabled(FDoc->DesignPages().size() > 1);
}

// The pending inline edit is committed first so that typed text is in the saved file. On failure
// the message is skipped when quiet, and FSaved stays as it was. On success FSaved, which Execute
// returns, is set, and the recovery file for the current file name is removed because the file now
// holds the work.
bool TfrxDesignerForm::SaveTo(const QString& path, bool quiet) {
    FWorkspace->CommitTextEdit();
    try {
        FDoc->SaveToFile(path);
    } catch (const platform::Exception& e) {
        if (!quiet)
            ShowMessage(T(kSaveFailed).arg(QFileInfo(path).fileName(), e.Message()));
        return false;
    }
    FSaved = true;
    QFile::remove(RecoveryPath());
    UpdateTitle();
    return true;
}

// Empty means SaveAs must ask. An absolute name is used as is; a bare name such as "Invoice.fr3"
// becomes <app dir>/Reports/Invoice.fr3, with the folder found regardless of case, and is empty
// when no such folder exists.
QString TfrxDesignerForm::SavePath() const {
    if (FReport.FileName.isEmpty())
        return {};
    if (!QFileInfo(FReport.FileName).isRelative())
        return FReport.FileName;
    // A new catalog report carries only its file name: it belongs with the other templates.
    const QString folder = platform::resolvePathIgnoringCase(platform::appDir(), "Reports");
    return QFileInfo(folder).isDir() ? QDir(folder).filePath(FReport.FileName) : QString();
}

bool TfrxDesignerForm::Save() {
    const QString path = SavePath();
    if (path.isEmpty())
        return SaveAs();
    // Remembered before saving and put back after, so the report keeps the name it came with
    // whatever SaveTo leaves in FileName.
    const QString name = FReport.FileName;
    if (!SaveTo(path))
        return false;
    FReport.FileName = name;  // the caller renames by the name it gave
    UpdateTitle();
    return true;
}

// The dialog opens on the current file name; cancelling returns false. A chosen name without a
// suffix gets the designer's template extension, so "report" becomes "report." followed by
// TemplateExt.
bool TfrxDesignerForm::SaveAs() {
    const QString ext = TfrxDesigner::Current().TemplateExt;
    QString path = QFileDialog::getSaveFileName(this, T(kSaveAs), FReport.FileName,
                                                T(kTemplateFilter).arg(ext));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ext;
    return SaveTo(path);
}

// The list is rebuilt from scratch: the check error first in dark red, then each warning with its
// line. The dock is shown only when something is listed and hidden when nothing is.
void TfrxDesignerForm::ShowWarnings(const TfrxLoadWarnings& warnings, const QString& error) {
    FWarnings->clear();
    if (!error.isEmpty()) {
        auto* item = new QListWidgetItem(T(kCheckError).arg(error), FWarnings);
        item->setForeground(Qt::darkRed);
    }
    for (const TfrxLoadWarning& w : warnings)
        FWarnings->addItem(T(kWarningAt).arg(w.Line).arg(w.Text));
    FWarningsDock->setVisible(FWarnings->count() > 0);
}

// Commits first so State holds everything typed or dragged so far. An exception while reading and
// a failed CheckReport both end up in error. The status bar tells failure, a pass, or a pass with
// the warning count; the result is true whenever there is no error, even when there are warnings.
bool TfrxDesignerForm::CheckTemplate() {
    FWorkspace->CommitTextEdit();
    FDoc->Commit();
    // On a copy, as the preview does: compiling attaches a script to the report it checks.
    TfrxReport copy;
    QString error;
    try {
        ReadTemplate(copy, FDoc->State(), FReport.FileName);
        copy.FileName = FReport.FileName;
        if (!copy.CheckReport())
            error = copy.ErrorText;
    } catch (const platform::Exception& e) {
        error = e.Message();
    }
    ShowWarnings(copy.LoadWarnings, error);
    statusBar()->showMessage(!error.isEmpty()             ? T(kCheckFailed)
                             : copy.LoadWarnings.isEmpty() ? T(kCheckPassed)
                                                           : T(kCheckWarned).arg(copy.LoadWarnings.size()));
    return error.isEmpty();
}

// The pending edit and the current gesture are committed first, so the preview shows the template
// as it stands. BeforePreview, when set, can stop the preview and gives the message shown.
void TfrxDesignerForm::Preview() {
    FWorkspace->CommitTextEdit();
    FDoc->Commit();
    if (QString error; BeforePreview && !BeforePreview(&error)) {
        ShowMessage(error);
        return;
    }
    // A copy prepares, so that the script's changes of queries and objects stay out of the
    // template being edited.
    auto copy = std::make_unique<TfrxReport>();
    try {
        ReadTemplate(*copy, FDoc->State(), FReport.FileName);
    } catch (const platform::Exception& e) {
        ShowMessage(T(kPreviewFailed).arg(e.Message()));
        return;
    }
    copy->FileName = FReport.FileName;
    copy->IniFile = FReport.IniFile;
    copy->DialogRunner = FReport.DialogRunner;
    copy->ExpressionEvaluator = FReport.ExpressionEvaluator;
    // The dialog is shown before ShowReport so the preview has a window while it prepares. A
    // failure that leaves ErrorText set ends with a message and no exec; a failure with empty
    // ErrorText still opens the dialog.
    QDialog dialog(this);
    dialog.setObjectName("DesignerPreview");
    dialog.setWindowTitle(T(kPreview));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new TfrxPreview(&dialog);
    layout->addWidget(preview);
    dialog.resize(size() * 0.9);
    dialog.show();
    if (!preview->ShowReport(*copy) && !copy->ErrorText.isEmpty()) {
        ShowMessage(T(kPreviewFailed).arg(copy->ErrorText));
        return;
    }
    dialog.exec();
}

// Recovery is offered before the form is shown, so a restored template is the first thing on
// screen. The loop ends on closed or when the form is destroyed; the result is true when any save
// succeeded during the session, even if later changes were discarded.
bool TfrxDesignerForm::Execute() {
    setWindowModality(Qt::ApplicationModal);
    OfferRecovery();
    show();
    QEventLoop loop;
    connect(this, &TfrxDesignerForm::closed, &loop, &QEventLoop::quit);
    connect(this, &TfrxDesignerForm::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return FSaved;
}

// Commits first so the question covers a gesture or text edit still open. Cancel, or a Save that
// fails or is cancelled in SaveAs, keeps the window open. Discard reverts to the saved text so the
// caller's report ends up matching the file. Only then are the recovery file, layout and timer
// dealt with and closed emitted, which ends Execute's loop.
void TfrxDesignerForm::closeEvent(QCloseEvent* event) {
    FWorkspace->CommitTextEdit();
    FDoc->Commit();
    if (FDoc->IsModified()) {
        const QString name =
            FReport.FileName.isEmpty() ? T(kNewReport) : QFileInfo(FReport.FileName).fileName();
        const int answer = AskSave(T(kAskSave).arg(name));
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !Save())) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Discard)
            FDoc->RevertToSaved();  // the caller's report is left as it was saved
    }
    QFile::remove(RecoveryPath());
    SaveLayout();
    FRecoveryTimer->stop();
    event->accept();
    emit closed();
}

// Nothing is copied when the selection yields no text, and then a cut deletes nothing. The
// plain-text copy lets the template text reach other programs. A cut is the copy followed by
// DeleteSelection as its own step.
void TfrxDesignerForm::CopyToClipboard(bool cut) {
    const QByteArray text = FDoc->CopySelection();
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kClipboardMime), text);
    data->setText(QString::fromUtf8(text));
    QApplication::clipboard()->setMimeData(data);
    if (cut)
        FDoc->DeleteSelection();
}

// Text without the private type is still tried as template text, so a fragment copied from a text
// editor pastes too. It goes to the container under the pointer; when nothing fits, a notice shows
// for four seconds.
void TfrxDesignerForm::PasteFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    QByteArray text = data->data(QString::fromLatin1(kClipboardMime));
    if (text.isEmpty())
        text = data->text().toUtf8();
    if (!FDoc->Paste(text, FWorkspace->HoverContainer()))
        statusBar()->showMessage(T(kPasteNothing), 4000);
}

// Dialog pages have no paper settings, so for them this does nothing.
void TfrxDesignerForm::EditPageSettings() {
    auto* page = qobject_cast<TfrxReportPage*>(FDoc->CurrentPage());
    if (!page)
        return;
    TfrxPageSetupDialog dialog(this);
    PageSettings s;
    s.PaperSize = page->PaperSize;
    s.Landscape = page->Orientation() == poLandscape;
    // In landscape the page's PaperHeight is given as Width and PaperWidth as Height; if the page
    // reports 297 wide and 210 high, the dialog gets 210 × 297.
    s.Width = s.Landscape ? page->PaperHeight() : page->PaperWidth();
    s.Height = s.Landscape ? page->PaperWidth() : page->PaperHeight();
    s.Left = page->LeftMargin, s.Top = page->TopMargin;
    s.Right = page->RightMargin, s.Bottom = page->BottomMargin;
    dialog.SetSettings(s);
    // The column count is added to the dialog: into its form layout if it has one, else into its
    // box layout before the last item.
    auto* columns = new QSpinBox(&dialog);
    columns->setObjectName("ColumnsE");
    columns->setRange(0, 20);
    columns->setValue(page->Columns);
    if (auto* form = dialog.findChild<QFormLayout*>())
        form->addRow(T("Columns"), columns);
    else if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout()))
        box->insertWidget(box->count() - 1, columns);
    if (dialog.exec() != QDialog::Accepted)
        return;
    s = dialog.Settings();
    // All changes are one step. The page is turned portrait, given the dialog's sizes, then turned
    // to the chosen orientation, which mirrors the swap done when the dialog was filled.
    // StackBands then re-places the bands for the new margins.
    FDoc->Change([&] {
        page->SetOrientation(poPortrait);
        page->SetPaperWidth(s.Width);
        page->SetPaperHeight(s.Height);
        page->SetOrientation(s.Landscape ? poLandscape : poPortrait);
        page->PaperSize = s.PaperSize;
        page->LeftMargin = s.Left, page->TopMargin = s.Top;
        page->RightMargin = s.Right, page->BottomMargin = s.Bottom;
        page->Columns = columns->value();
        FDoc->StackBands(*page);
    });
}

// With a settings file the layout is kept under that file's key, otherwise under a fixed designer
// key.
QString TfrxDesignerForm::SettingsKey() const {
    QString key = FReport.IniFile.isEmpty() ? QStringLiteral("\\Software\\Vellumar\\Designer")
                                            : FReport.IniFile + QStringLiteral("\\Designer");
    return key;
}

// Each value is optional and missing ones keep their defaults. GridSize is stored in hundredths,
// so 1250 reads as 12.5. An exception skips the rest: geometry or dock state already applied
// stays, and the grid keeps its current values because SetGrid comes last.
void TfrxDesignerForm::RestoreLayout() {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(SettingsKey()))
        return;
    try {
        if (reg.ValueExists("Geometry"))
            restoreGeometry(reg.ReadBinaryData("Geometry"));
        if (reg.ValueExists("State"))
            restoreState(reg.ReadBinaryData("State"));
        DesignerGrid g = FWorkspace->Grid();
        if (reg.ValueExists("GridSize"))
            g.Size = reg.ReadInteger("GridSize") / 100.0;
        if (reg.ValueExists("ShowGrid"))
            g.Visible = reg.ReadBool("ShowGrid");
        if (reg.ValueExists("SnapToGrid"))
            g.Snap = reg.ReadBool("SnapToGrid");
        FWorkspace->SetGrid(g);
        Command("ShowGridCmd")->setChecked(g.Visible);
        Command("SnapGridCmd")->setChecked(g.Snap);
    } catch (const platform::Exception&) {
        // Damaged settings: the defaults stay.
    }
}

// The key is created when missing. The grid size is stored as a rounded integer of hundredths:
// 12.5 is stored as 1250 and 3.333 as 333.
void TfrxDesignerForm::SaveLayout() {
    platform::Registry reg;
    if (!reg.OpenKey(SettingsKey(), true))
        return;
    try {
        reg.WriteBinaryData("Geometry", saveGeometry());
        reg.WriteBinaryData("State", saveState());
        reg.WriteInteger("GridSize", qRound(FWorkspace->Grid().Size * 100));
        reg.WriteBool("ShowGrid", FWorkspace->Grid().Visible);
        reg.WriteBool("SnapToGrid", FWorkspace->Grid().Snap);
    } catch (const platform::Exception&) {
        // Settings that cannot be written are not worth interrupting the operator for.
    }
}

// A folder beside the current user's settings hive file.
QString TfrxDesignerForm::RecoveryFolder() {
    return QFileInfo(platform::Registry::hiveFilePath(platform::RootKey::HKEY_CURRENT_USER))
               .absolutePath() +
           QStringLiteral("/DesignerRecovery");
}

// All unnamed reports share "new.fr3". A named report uses the first 16 hex digits of the SHA-1 of
// its absolute path, and QFileInfo resolves a relative name against the working directory, so each
// file has its own recovery copy.
QString TfrxDesignerForm::RecoveryPath() const {
    const QString id =
        FReport.FileName.isEmpty()
            ? QStringLiteral("new")
            : QString::fromLatin1(
                  QCryptographicHash::hash(QFileInfo(FReport.FileName).absoluteFilePath().toUtf8(),
                                           QCryptographicHash::Sha1)
                      .toHex()
                      .left(16));
    return RecoveryFolder() + QLatin1Char('/') + id + QStringLiteral(".fr3");
}

// Commits first, so a tick closes the current run of changes as a step. Nothing is written while
// the text equals the saved text. The ".source" file beside the copy records which report file the
// work belongs to.
void TfrxDesignerForm::WriteRecovery() {
    FWorkspace->CommitTextEdit();
    FDoc->Commit();
    if (!FDoc->IsModified())
        return;
    QDir().mkpath(RecoveryFolder());
    try {
        platform::writeFileAtomically(RecoveryPath(), FDoc->State());
        platform::writeFileAtomically(RecoveryPath() + QStringLiteral(".source"),
                                      FReport.FileName.toUtf8());
    } catch (const platform::Exception&) {
        // The next minute tries again; the work itself is still in memory.
    }
}

// No file, an empty one, or one equal to the current text means nothing to offer, and the file is
// removed except when it could not be opened. Declining removes it too. Text that cannot be read
// into a probe report returns false and leaves the file where it is.
bool TfrxDesignerForm::OfferRecovery() {
    QFile file(RecoveryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray saved = file.readAll();
    file.close();
    if (saved.isEmpty() || saved == FDoc->State()) {
        QFile::remove(RecoveryPath());
        return false;
    }
    const QString name =
        FReport.FileName.isEmpty() ? T(kNewReport) : QFileInfo(FReport.FileName).fileName();
    const QString when = QFileInfo(RecoveryPath()).lastModified().toString("dd.MM.yyyy hh:mm");
    if (!AskRestore(T(kRecoveryFound).arg(name, when))) {
        QFile::remove(RecoveryPath());
        return false;
    }
    // Taken as a change of its own, so the operator can still undo back to the file.
    TfrxReport probe;
    try {
        ReadTemplate(probe, saved, RecoveryPath());
    } catch (const platform::Exception&) {
        return false;
    }
    FDoc->Replace(saved);
    return true;
}

}  // namespace reportengine
