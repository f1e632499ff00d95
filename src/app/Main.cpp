/*
 * Main window of the report program: the report catalog as a left tool window, a preview panel in
 * the centre with its own toolbar, two toolbars of its own, the menu bar and a status label. The
 * constructor builds in a fixed order. The catalog comes first because later actions, toolbars and
 * menus use ReportForm's actions and signals, and the preview panel comes before the toolbar
 * placed in it; then stored properties are registered and FormCreate restores the layout and loads
 * the catalog. SetDataModule attaches the data module later and fills the hooks that FormShow, the
 * File menu and closeEvent consult; without a module those hooks stay empty and closing is
 * allowed. The destructor's FormDestroy writes the selected node and the layout back.
 */
#include "app/Main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <thread>

#include "app/DialogAboutUnit.h"
#include "app/DlgSetServerName.h"
#include "app/HelpPages.h"
#include "app/LanguagesData.h"
#include "catalog/Report.h"
#include "platform/AppPaths.h"
#include "platform/ControlShell.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Termination.h"
#include "session/DataModule.h"

// Set by the constructor; the destructor clears it only while it still points at this window.
TMainForm* MainForm = nullptr;

// Section given to the form storage in FormCreate; toolbar positions are kept under
// kToolbarSection instead.
const QString TMainForm::kFormSection =
    QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\Form\\");
const QString TMainForm::kToolbarSection =
    QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\ToolBars\\");

const platform::StringTable& MainTexts() {
    static const platform::StringTable table(
        "TMainForm",
        {
            {"Caption", "Генератор отчетов"},
            {"IDS_1", "Экзампляр генератора отчетов уже выполняентся на Вашем компьютере"},
            {"IDS_2", "Зарин Про. Управляющая оболочка"},
            {"IDS_3", "Незапущена оболочка АРМ \"Зарин Про\""},
            {"IDS_4", "Формирование отчета"},
            {"IDS_5", "Экспорт отчета"},
            {"IDS_6", "Печать отчета"},
            // The language switch only takes effect at the next start, so the operator is told.
            {"Err1",
             "Язык интерфейса будет изменен при следующем запуске программы. "
             "Показать, как это сделать?"},
            {"Err2", "Закройте программу и запустите ее снова: она откроется на выбранном языке."},
            {"FileMenu", "Файл"},
            {"EditMenu", "Редактирование"},
            {"ViewMenu", "Вид"},
            {"Languages", "Язык"},
            {"HelpMenu", "Справка"},
            {"ItemServer", "Сервер..."},
            {"ItemServer.Hint", "Сервер для подключения"},
            {"DisconnectError", "Ошибка разъединения с KTS"},
            {"DisconnectError.Caption", "Ошибка"},
            {"KTS", "Переподключится"},
            {"KTS.Hint", "Переподключится к серверу"},
            {"ItemExit", "Выход"},
            {"CheckShowTree", "Каталог отчетов"},
            {"ToolbarsMenu", "Панели инструментов"},
            {"CheckReportTools", "Формирование отчетов"},
            {"CheckReportToolsEdit", "Редактирование отчетов"},
            {"CheckPreviewTools", "Предварительный просмотр"},
            {"ItemHelp", "Справка"},
            {"HelpFolder", "ru"},
            {"CmdLineUsage",
             "Использование: vellumar [ключ=значение ...] [/notshell]\n"
             "  /notshell      не проверять, запущена ли управляющая оболочка\n"
             "                 (действует только последним параметром)\n"
             "  ключ=значение  параметр для шаблонов (функция FindCmdLine)\n"
             "  --help         показать эту справку и выйти\n"},
            {"mnItemAbout", "О программе..."},
            {"ToolbarReport", "Каталог шаблонов отчетов"},
            {"ToolbarReportEdit", "Редактирование отчетов"},
            {"ToolbarPreview", "Предварительный просмотр"},
            {"TBToolWindowTree", "Каталог отчетов"},
            {"HistoryPreview", "HistoryPreview"},
            {"frPreview.Hint", "Просмотр сформированного отчета"},
            {"ItemToolsPreview", "Панель инструментов"},
            {"LoadPreview", "Загрузить"},
            {"LoadPreview.Hint", "Загрузить отчет из файла"},
            {"SavePreview", "Сохранить"},
            {"SavePreview.Hint", "Сохранить сформированный отчет в файл"},
            {"PrintPreview", "Печать"},
            {"PrintPreview.Hint", "Печать сформированного отчета"},
            {"FindPreview", "Поиск"},
            {"FindPreview.Hint", "Поиск в отчете"},
            {"PageSetup", "Установки страницы"},
            {"PageSetup.Hint", "Установки страницы"},
            {"FirstPage", "Первая страница"},
            {"FirstPage.Hint", "Первая страница"},
            {"PrevPage", "Предыдущая страница"},
            {"PrevPage.Hint", "Предыдущая страница"},
            {"NextPage", "Последующая страницы"},
            {"NextPage.Hint", "Последующая страницы"},
            {"NextPageButton", "Последующая страница"},
            {"LastPage", "Последняя страница"},
            {"LastPage.Hint", "Последняя страница"},
            {"ZoomIn", "ZoomIn"},
            {"ZoomIn.Hint", "Увеличить изображение"},
            {"ZoomOut", "ZoomOut"},
            {"ZoomOut.Hint", "Уменньшить изображение"},
            {"Miniature", "Miniature"},
            {"Miniature.Hint", "Показать миниатюры страниц"},
            {"ExportPopup.Hint", "Экспорт сформированного отчета"},
            {"PdfB", "PDF"},
            {"EmailB", "E-mail"},
            {"ZoomCB", "Масштаб"},
            {"ZoomCB.Hint", "Масштаб просмотра"},
            {"Zoom25", "25%"},
            {"Zoom50", "50%"},
            {"Zoom75", "75%"},
            {"Zoom100", "100%"},
            {"Zoom150", "150%"},
            {"Zoom200", "200%"},
            {"ZoomPageWidth", "по ширине"},
            {"ZoomWholePage", "целиком"},
            {"Incomplete", "отчет не завершен"},
            {"IncompleteStatus",
             "Отчет не завершен: показаны только страницы, сформированные до остановки"},
            {"TemplateWarnings", "Шаблон прочитан с предупреждениями (%1): "},
        });
    return table;
}

namespace {

// Each toolbar carries this as its "helpContext" property. Its value 24 matches
// app::kToolbarHelpContext, which helpPageFor maps to the running page.
constexpr int kToolbarHelpContext = 24;

// The guide's pages stand in for the compiled help file, in the language file's language.
void openHelpPage(int context) {
    // The language file's "HelpFolder" text chooses the guide's language folder; when no page
    // exists, nothing opens.
    const QString page = app::helpPageFor(platform::helpDir(), MainTexts()("HelpFolder"), context);
    if (!page.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}
// Starting size of the main window, set before any stored placement is restored; kTreeDesignWidth
// is the catalog width passed to resizeDocks.
constexpr int kDesignWidth = 830;
constexpr int kDesignHeight = 617;
constexpr int kTreeDesignWidth = 320;

// Creates an action captioned by the text under key name and also named name. When the table has
// name + ".Hint", that text becomes both tooltip and status tip; a non-empty icon loads
// ":/icons/<icon>.svg".
QAction* makeAction(QObject* owner, const char* name, const QString& icon = {}) {
    const auto& t = MainTexts();
    auto* action = new QAction(t(name), owner);
    action->setObjectName(name);
    const QString hintKey = QString::fromLatin1(name) + ".Hint";
    if (t.contains(hintKey)) {
        action->setToolTip(t(hintKey));
        action->setStatusTip(t(hintKey));
    }
    if (!icon.isEmpty())
        action->setIcon(QIcon(":/icons/" + icon + ".svg"));
    return action;
}

// The catalog's own close button hides the tool window; the main window wants to know, so that
// the "Каталог отчетов" checks follow.
class ToolWindow : public QDockWidget {
public:
    using QDockWidget::QDockWidget;
    // Called after a close the dock accepted; left empty, closing only hides the dock.
    std::function<void()> onClosedByUser;

protected:
    void closeEvent(QCloseEvent* event) override {
        QDockWidget::closeEvent(event);
        if (event->isAccepted() && onClosedByUser)
            onClosedByUser();
    }
};

}  // namespace

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    MainForm = this;
    setObjectName("MainForm");
    setWindowTitle(MainTexts()("Caption"));
    setWindowIcon(QIcon(":/icons/mainicon.svg"));
    setDockOptions(QMainWindow::AnimatedDocks);
    // Resized before centring so that rect() already has the design size; the top-left becomes the
    // screen centre minus half of 830 by 617.
    resize(kDesignWidth, kDesignHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    BuildCatalogWindow();
    BuildPreviewPanel();
    BuildActions();
    BuildToolbars();
    BuildMenus();
    BuildStatusBar();
    BindPreviewCommands();

    // Created after the builders so that the getters and setters below refer to widgets that
    // already exist.
    FFormStorage = std::make_unique<FormStorage>(this);
    // The selected catalog node is kept through the hidden label's text, which FormDestroy writes
    // as an index.
    FFormStorage->addStoredProperty({"SelectedTreeNode.Caption",
                                     [this] { return SelectedTreeNode->text(); },
                                     [this](const QString& v) { SelectedTreeNode->setText(v); }});
    // Each check is stored as "True" or "False". Reading compares case-insensitively, so "true"
    // sets the check and any other text, such as "1", clears it.
    for (QAction* check :
         {CheckPreviewTools, CheckReportTools, CheckReportToolsEdit, CheckShowTree}) {
        FFormStorage->addStoredProperty(
            {check->objectName() + ".Checked",
             [check] {
                 return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
             },
             [check](const QString& v) {
                 check->setChecked(v.compare("True", Qt::CaseInsensitive) == 0);
             }});
    }

    // Runs last because it needs every widget built and the stored properties registered.
    FormCreate(arguments);
}

TMainForm::~TMainForm() {
    // Runs while the child widgets still exist, since it reads the catalog selection and the
    // toolbar layout.
    FormDestroy();
    if (MainForm == this)
        MainForm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout

void TMainForm::BuildCatalogWindow() {
    ReportForm = new TReportForm(this);
    // Hook that starts report editing through guardAction, with this window as the owner.
    EditReportHook = [this] {
        platform::guardAction(this, [this] { ReportForm->EditReportExecute(); });
    };
    auto* dock = new ToolWindow(MainTexts()("TBToolWindowTree"), this);
    dock->setObjectName("TBToolWindowTree");
    // Closable only: the catalog can neither float nor move off the left area.
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(ReportForm);
    dock->setMinimumWidth(kMinTreeWidth);
    // Keeps the check marks in step when the dock's own close button hides it.
    dock->onClosedByUser = [this] { TBToolWindowTreeClose(); };
    TBToolWindowTree = dock;
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Gives the dock its design width of 320 pixels.
    resizeDocks({dock}, {kTreeDesignWidth}, Qt::Horizontal);

    // Hidden holder of the selected node's absolute index, kept as text. It holds "0" until the
    // stored property's setter or FormDestroy writes another value.
    SelectedTreeNode = new QLabel("0", this);
    SelectedTreeNode->setObjectName("SelectedTreeNode");
    SelectedTreeNode->hide();
}

void TMainForm::BuildPreviewPanel() {
    // A main window of its own, so that the preview toolbar has docks on every side.
    PreviewPanel = new QMainWindow(this);
    PreviewPanel->setWindowFlags(Qt::Widget);  // the constructor always makes a top-level window
    PreviewPanel->setObjectName("PreviewPanel");
    frPreview = new reportengine::TfrxPreview(PreviewPanel);
    frPreview->setObjectName("frPreview");
    frPreview->setToolTip(MainTexts()("frPreview.Hint"));
    frPreview->setStatusTip(MainTexts()("frPreview.Hint"));
    PreviewPanel->setCentralWidget(frPreview);
    setCentralWidget(PreviewPanel);
}

void TMainForm::BuildActions() {
    ItemServer = makeAction(this, "ItemServer", "server");
    KTS = makeAction(this, "KTS", "reconnect");
    connect(ItemServer, &QAction::triggered, this, &TMainForm::ItemServerClick);
    connect(KTS, &QAction::triggered, this, &TMainForm::KTSClick);
    ItemExit = makeAction(this, "ItemExit", "exit");
    connect(ItemExit, &QAction::triggered, this, &TMainForm::ItemExitClick);
    // Shown: the guide ships with the program and F1 alone is easy to miss.
    ItemHelp = makeAction(this, "ItemHelp", "help");
    // The menu opens the contents; F1 the topic of where the operator is.
    connect(ItemHelp, &QAction::triggered, this, [] { openHelpPage(0); });
    mnItemAbout = makeAction(this, "mnItemAbout", "about");
    connect(mnItemAbout, &QAction::triggered, this, &TMainForm::mnItemAboutClick);

    CheckShowTree = makeAction(this, "CheckShowTree");
    CheckReportTools = makeAction(this, "CheckReportTools");
    CheckReportToolsEdit = makeAction(this, "CheckReportToolsEdit");
    CheckPreviewTools = makeAction(this, "CheckPreviewTools");
    ItemToolsPreview = makeAction(this, "ItemToolsPreview");
    // Each view item is bound through BindViewToggle, so its handler sees the check as it was
    // before the click.
    BindViewToggle(CheckShowTree, &TMainForm::CheckShowTreeClick);
    BindViewToggle(CheckReportTools, &TMainForm::CheckReportToolsClick);
    BindViewToggle(CheckReportToolsEdit, &TMainForm::CheckReportToolsEditClick);
    BindViewToggle(CheckPreviewTools, &TMainForm::CheckPreviewToolsClick);
    // The preview context-menu item shares the handler of CheckPreviewTools, which sets both check
    // marks.
    BindViewToggle(ItemToolsPreview, &TMainForm::CheckPreviewToolsClick);
    // The catalog pop-up's mirrors ask; the handlers set every check mark themselves.
    connect(ReportForm, &TReportForm::showTreeToggleRequested, this,
            &TMainForm::CheckShowTreeClick);
    connect(ReportForm, &TReportForm::reportToolsToggleRequested, this,
            &TMainForm::CheckReportToolsClick);
    connect(ReportForm, &TReportForm::reportToolsEditToggleRequested, this,
            &TMainForm::CheckReportToolsEditClick);

    // The preview's commands; the preview module binds what they do.
    LoadPreview = makeAction(this, "LoadPreview", "load");
    SavePreview = makeAction(this, "SavePreview", "save");
    PrintPreview = makeAction(this, "PrintPreview", "print");
    FindPreview = makeAction(this, "FindPreview", "find");
    PageSetup = makeAction(this, "PageSetup", "page-setup");
    FirstPage = makeAction(this, "FirstPage", "first-page");
    PrevPage = makeAction(this, "PrevPage", "prev-page");
    NextPage = makeAction(this, "NextPage", "next-page");
    LastPage = makeAction(this, "LastPage", "last-page");
    ZoomIn = makeAction(this, "ZoomIn", "zoom-in");
    ZoomOut = makeAction(this, "ZoomOut", "zoom-out");
    Miniature = makeAction(this, "Miniature", "thumbnails");
    Miniature->setCheckable(true);
    PdfB = makeAction(this, "PdfB", "export-pdf");
    EmailB = makeAction(this, "EmailB", "email");
    // Built and placed on the preview toolbar, but hidden.
    PdfB->setVisible(false);
    EmailB->setVisible(false);
}

// A view item's handler flips the check itself, as when it is called directly; the automatic
// flip of a checkable QAction is undone first so a click toggles exactly once.
void TMainForm::BindViewToggle(QAction* item, void (TMainForm::*handler)()) {
    item->setCheckable(true);
    // Trace for an unchecked item: Qt checks it and emits checked = true, and the lambda unchecks
    // it again. ToggleView then reads false, checks it and shows the target. Without the undo,
    // ToggleView would turn it straight back off.
    connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
        item->setChecked(!checked);
        (this->*handler)();
    });
}

void TMainForm::BuildToolbars() {
    const auto& t = MainTexts();
    // Every toolbar gets 16-pixel icons and the toolbar help context, and starts in the top area
    // of the given window.
    auto makeToolbar = [&t](QMainWindow* window, const char* name) {
        auto* bar = new QToolBar(t(name), window);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        bar->setProperty("helpContext", kToolbarHelpContext);
        window->addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };

    ToolbarReport = makeToolbar(this, "ToolbarReport");
    ToolbarReport->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea |
                                   Qt::RightToolBarArea);
    auto* historyMenu = new QMenu(ToolbarReport);
    // Seven history slots, H1 to H7, hidden until LoadHistory fills them.
    for (int k = 0; k < 7; ++k) {
        auto* item = new QAction(t("HistoryPreview"), historyMenu);
        item->setObjectName(QStringLiteral("H%1").arg(k + 1));
        item->setVisible(false);
        historyMenu->addAction(item);
        HistoryItems[k] = item;
        // Each slot passes itself, so H1Click reads the caption of the slot that was clicked.
        connect(item, &QAction::triggered, this, [this, item] { H1Click(item); });
    }
    connect(ReportForm, &TReportForm::loadHistoryRequested, this, &TMainForm::LoadHistory);
    connect(ReportForm, &TReportForm::zoomBoxUpdateRequested, this, &TMainForm::UpdateZoomBox);
    PreviewReportButton = new QToolButton(ToolbarReport);
    PreviewReportButton->setObjectName("PreviewReportButton");
    // The button runs the catalog's preview action, and its arrow opens the history menu.
    PreviewReportButton->setDefaultAction(ReportForm->PreviewReport);
    PreviewReportButton->setMenu(historyMenu);
    PreviewReportButton->setPopupMode(QToolButton::MenuButtonPopup);
    ToolbarReport->addWidget(PreviewReportButton);
    ToolbarReport->addAction(ReportForm->PrintReport);

    ToolbarReportEdit = makeToolbar(this, "ToolbarReportEdit");
    // Takes the same areas as ToolbarReport: top, bottom or right.
    ToolbarReportEdit->setAllowedAreas(ToolbarReport->allowedAreas());
    ToolbarReportEdit->addActions(
        {ReportForm->NewReport, ReportForm->EditReport, ReportForm->DeleteReport});
    // Hidden at first; SyncViewChecks later reflects this state in the check marks.
    ToolbarReportEdit->hide();

    // This toolbar belongs to PreviewPanel, so it docks only around the preview.
    ToolbarPreview = makeToolbar(PreviewPanel, "ToolbarPreview");
    ToolbarPreview->addActions({PrintPreview, LoadPreview, SavePreview});
    ExportMenu = new QMenu(ToolbarPreview);
    ExportPopup = new QToolButton(ToolbarPreview);
    ExportPopup->setObjectName("ExportPopup");
    ExportPopup->setIcon(QIcon(":/icons/export.svg"));
    ExportPopup->setToolTip(t("ExportPopup.Hint"));
    ExportPopup->setStatusTip(t("ExportPopup.Hint"));
    ExportPopup->setMenu(ExportMenu);
    ExportPopup->setPopupMode(QToolButton::InstantPopup);
    ToolbarPreview->addWidget(ExportPopup);
    ToolbarPreview->addActions({PdfB, EmailB, FindPreview});
    ToolbarPreview->addSeparator();
    ToolbarPreview->addActions({FirstPage, PrevPage});
    PageE = new QLineEdit(ToolbarPreview);
    PageE->setObjectName("PageE");
    PageE->setFixedWidth(40);
    ToolbarPreview->addWidget(PageE);
    ToolbarPreview->addAction(NextPage);
    // The next-page button gets its own tooltip and status tip from "NextPageButton" instead of
    // the action's hint; if the cast fails, the action's hint stays.
    if (auto* nextButton = qobject_cast<QToolButton*>(ToolbarPreview->widgetForAction(NextPage))) {
        nextButton->setToolTip(t("NextPageButton"));
        nextButton->setStatusTip(t("NextPageButton"));
    }
    ToolbarPreview->addAction(LastPage);
    ToolbarPreview->addSeparator();
    ToolbarPreview->addActions({Miniature, ZoomIn});
    ZoomCB = new QComboBox(ToolbarPreview);
    ZoomCB->setObjectName("ZoomCB");
    ZoomCB->setFixedWidth(80);
    // Read-only to the user, but able to show a zoom that is not in the list ("87%").
    ZoomCB->setEditable(true);
    ZoomCB->lineEdit()->setReadOnly(true);
    // Nothing typed or selected is ever added to the list.
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    ZoomCB->setToolTip(t("ZoomCB.Hint"));
    ZoomCB->setStatusTip(t("ZoomCB.Hint"));
    // The order fixes the indices: 0 to 5 are the percentages, 6 is page width and 7 is whole
    // page.
    for (const char* key : {"Zoom25", "Zoom50", "Zoom75", "Zoom100", "Zoom150", "Zoom200",
                            "ZoomPageWidth", "ZoomWholePage"})
        ZoomCB->addItem(t(key));
    ToolbarPreview->addWidget(ZoomCB);
    ToolbarPreview->addActions({ZoomOut, PageSetup});

    PopupMenuPreView = new QMenu(frPreview);
    PopupMenuPreView->setObjectName("PopupMenuPreView");
    PopupMenuPreView->addAction(ItemToolsPreview);
    PopupMenuPreView->addSeparator();
    PopupMenuPreView->addActions({LoadPreview, SavePreview, PrintPreview, FindPreview, PageSetup});
    PopupMenuPreView->addSeparator();
    PopupMenuPreView->addActions({FirstPage, PrevPage, NextPage, LastPage});
    PopupMenuPreView->addSeparator();
    // A right click on the preview opens PopupMenuPreView at the click point, mapped from preview
    // coordinates to screen coordinates.
    frPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frPreview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuPreView->popup(frPreview->mapToGlobal(at)); });
}

void TMainForm::BuildMenus() {
    const auto& t = MainTexts();
    QMenuBar* bar = menuBar();

    FileMenu = bar->addMenu(t("FileMenu"));
    FileMenu->setObjectName("FileMenu");
    FileMenu->addActions({LoadPreview, SavePreview});
    FileMenu->addSeparator();
    FileMenu->addActions({ItemServer, KTS});
    FileMenu->addSeparator();
    FileMenu->addActions({PageSetup, PrintPreview});
    FileMenu->addSeparator();
    FileMenu->addAction(ItemExit);
    // Each time File opens, the reconnect item is enabled unless the data module reports a
    // connection; with no hook set, it stays enabled.
    connect(FileMenu, &QMenu::aboutToShow, this,
            [this] { KTS->setEnabled(!(DatabaseConnectedHook && DatabaseConnectedHook())); });

    EditMenu = bar->addMenu(t("EditMenu"));
    EditMenu->setObjectName("EditMenu");
    EditMenu->addActions({ReportForm->NewReport, ReportForm->EditReport, ReportForm->DeleteReport});
    EditMenu->addSeparator();
    EditMenu->addActions(
        {ReportForm->NewFolder, ReportForm->RenameFolder, ReportForm->DeleteFolder});
    EditMenu->addSeparator();
    EditMenu->addAction(ReportForm->PlugInReport);

    ViewMenu = bar->addMenu(t("ViewMenu"));
    ViewMenu->setObjectName("ViewMenu");
    ViewMenu->addAction(CheckShowTree);
    QMenu* toolbars = ViewMenu->addMenu(t("ToolbarsMenu"));
    toolbars->setObjectName("ToolbarsMenu");
    toolbars->addActions({CheckReportTools, CheckReportToolsEdit, CheckPreviewTools});

    LanguagesMenu = bar->addMenu(t("Languages"));
    LanguagesMenu->setObjectName("Languages");
    // Kept hidden, though BuildLanguageMenu still fills it with items.
    LanguagesMenu->menuAction()->setVisible(false);

    HelpMenu = bar->addMenu(t("HelpMenu"));
    HelpMenu->setObjectName("HelpMenu");
    HelpMenu->addActions({ItemHelp, mnItemAbout});

    // Must run after every menu exists, because it walks the bar's actions in order.
    AddMenuMnemonics(*bar);
    // F10 opens the menu bar, as in other desktop programs.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(FileMenu->menuAction()); });
}

// Alt and a letter open a menu: each menu gets the first letter of its caption that no earlier
// menu took. Only the underline shows; the words stay the translation's.
void TMainForm::AddMenuMnemonics(QMenuBar& bar) {
    // For captions "File", "Format" and "Help", File takes f, so Format gets "F&ormat" and Help
    // gets "&Help". Letters are compared in lower case, and a caption with no free letter gets no
    // mnemonic.
    QString taken;
    for (QAction* menu : bar.actions()) {
        QString caption = menu->text();
        // Literal ampersands are doubled first so that they show as text and are not read as
        // mnemonics.
        caption.replace(u'&', QLatin1String("&&"));
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar letter = caption[i].toLower();
            if (!letter.isLetter() || taken.contains(letter))
                continue;
            taken += letter;
            caption.insert(i, u'&');
            break;
        }
        menu->setText(caption);
    }
}

void TMainForm::BuildStatusBar() {
    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setMinimumWidth(50);
    // Stretch 1 lets the status label take the bar's free width.
    statusBar()->addWidget(StatusPanel, 1);
}

// Both windows that carry toolbars, each keyed by its name, for saving and loading toolbar
// positions.
QList<QPair<QString, QMainWindow*>> TMainForm::LayoutWindows() {
    return {{QStringLiteral("MainForm"), this}, {QStringLiteral("PreviewPanel"), PreviewPanel}};
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TMainForm::FormCreate(const QStringList& arguments) {
    BuildLanguageMenu();
    // A second instance skips the control-shell check.
    if (CheckSingleInstance())
        CheckControlShell(arguments);

    FFormStorage->setSection(kFormSection);
    FFormStorage->RestoreFormPlacement();
    // Restores the toolbar positions in both windows after the window placement.
    FormStorage::LoadToolbarPositions(kToolbarSection, LayoutWindows());

    // Help requests carry the help context of the nearest widget that has one.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TMainForm::HelpClick);

    // The catalog loads before RestoreSelectedNode so the node indices exist. SyncViewChecks runs
    // last so the check marks follow the visibility the restored layout left, whatever check
    // values were stored.
    ReportForm->LoadCatalog();
    RestoreSelectedNode();
    SyncViewChecks();
    frPreview->SetZoomMode(reportengine::zmWholePage);
}

void TMainForm::BuildLanguageMenu() {
    if (!Languages)
        return;
    platform::LangDispatcher& d = Languages->siLangDispatcher();
    auto* group = new QActionGroup(this);
    // Languages are numbered from 1, as the dispatcher counts them; item n sits at LanguageItems[n
    // - 1].
    for (int n = 1; n <= d.languageCount(); ++n) {
        auto* item = new QAction(d.languageName(n), LanguagesMenu);
        item->setCheckable(true);
        item->setActionGroup(group);
        connect(item, &QAction::triggered, this, [this, n] { LanguageItemClick(n); });
        LanguagesMenu->addAction(item);
        LanguageItems.append(item);
    }
    // An active number outside 1..count leaves every item unchecked.
    if (d.activeLanguage() >= 1 && d.activeLanguage() <= LanguageItems.size())
        LanguageItems[d.activeLanguage() - 1]->setChecked(true);
}

// True when this is the only instance. A second instance says so and asks to end, but still
// builds its window and saves its (unchanged) layout on the way out.
bool TMainForm::CheckSingleInstance() {
    if (platform::SingleInstanceGuard::acquire(QStringLiteral("ReportPro"), 10))
        return true;
    platform::showError(this, MainTexts()("IDS_1"));
    platform::requestTermination();
    return false;
}

void TMainForm::CheckControlShell(const QStringList& arguments) {
    // "/notshell" counts only as the last argument, in any letter case, and never when it is the
    // only argument.
    if (arguments.size() > 1 && arguments.last().toLower() == QLatin1String("/notshell"))
        return;
    const QString shellClass = QStringLiteral("TfrmZarinShell");
    // Without the shell window, the error is shown, followed on its own line by any runtime-folder
    // problem, and the process ends at once with status 0.
    if (!platform::ControlShellLocator::findWindow(shellClass, MainTexts()("IDS_2"))) {
        const QString problem = platform::runtimeDirProblem();
        platform::showError(this, problem.isEmpty() ? MainTexts()("IDS_3")
                                                    : MainTexts()("IDS_3") + u'\n' + problem);
        platform::terminateProcessNow(0);
    }
    // The shell receives this window's native id.
    platform::ControlShellLocator::postMessage(shellClass, kShellMessage, quint64(winId()),
                                               kShellMessageParam);
}

void TMainForm::RestoreSelectedNode() {
    bool ok = false;
    // A text that is not a number, or an index outside 0..nodeCount-1 such as the "-1" that
    // FormDestroy writes for no selection, leaves the tree's current item as it is.
    const int index = SelectedTreeNode->text().toInt(&ok);
    if (!ok || index < 0 || index >= ReportForm->nodeCount())
        return;
    ReportForm->twReports->setCurrentItem(ReportForm->nodeAtAbsoluteIndex(index));
}

void TMainForm::LoadHistory() {
    ReportForm->ReadHistory();
    const QStringList& history = ReportForm->FHistory;
    // Shows min(history size, 7) slots; slot k shows entry k - 1, captioned by HistoryCaption.
    for (int k = 1; k <= history.size() && k <= int(HistoryItems.size()); ++k) {
        HistoryItems[k - 1]->setText(TReportForm::HistoryCaption(k, history[k - 1]));
        HistoryItems[k - 1]->setVisible(true);
    }
}

void TMainForm::H1Click(QAction* item) {
    // Passes the slot's caption as HistoryCaption built it, not the bare history entry.
    platform::guardAction(this,
                          [this, item] { ReportForm->PreviewReportExecuteHistory(item->text()); });
}

void TMainForm::SyncViewChecks() {
    // Uses isHidden rather than isVisible: before the window is first shown nothing is visible,
    // whereas isHidden reports only widgets that were explicitly hidden.
    const bool tree = !TBToolWindowTree->isHidden();
    const bool preview = !ToolbarPreview->isHidden();
    const bool report = !ToolbarReport->isHidden();
    const bool reportEdit = !ToolbarReportEdit->isHidden();
    CheckShowTree->setChecked(tree);
    ReportForm->PopCheckShowTree->setChecked(tree);
    CheckPreviewTools->setChecked(preview);
    ItemToolsPreview->setChecked(preview);
    CheckReportTools->setChecked(report);
    ReportForm->PopCheckReportTools->setChecked(report);
    CheckReportToolsEdit->setChecked(reportEdit);
    ReportForm->PopCheckReportToolsEdit->setChecked(reportEdit);
}

void TMainForm::FormShow() {
    frPreview->setFocus();
    // The host hook runs before the data connection, and the zoom box is refreshed only when the
    // hook is set.
    if (PrepareReportHostHook) {
        PrepareReportHostHook();
        UpdateZoomBox();  // the host gave the preview the reports' zoom mode
    }
    if (DataConnectHook)
        DataConnectHook();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // With no confirm hook, as before a data module is attached, closing is always allowed.
    if (!ConfirmCloseHook || ConfirmCloseHook())
        event->accept();
    else
        event->ignore();
}

void TMainForm::FormDestroy() {
    QTreeWidgetItem* selected = ReportForm->selectedNode();
    // Nothing selected is stored as -1, which selects nothing at the next start.
    SelectedTreeNode->setText(QString::number(selected ? ReportForm->absoluteIndex(selected) : -1));
    try {
        // Toolbar positions are saved first, then the placement; an exception in either stops the
        // rest and is only logged.
        FormStorage::SaveToolbarPositions(kToolbarSection, LayoutWindows());
        FFormStorage->SaveFormPlacement();
    } catch (const platform::Exception& e) {
        // The window is going away; there is no one left to show a box to.
        qWarning("%s", qPrintable(e.Message()));
    }
}

// ---------------------------------------------------------------------------------------------
// Rights and view toggles

void TMainForm::SetEditRights(bool Value) {
    QTreeWidget* tree = ReportForm->twReports;
    // Dragging starts only with rights; the tree takes only its own drags, and where a dragged
    // report may land is the catalog's call.
    tree->setDragDropMode(Value ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    // With rights, editing starts with the edit key or with a click on an item that is already
    // selected.
    tree->setEditTriggers(Value ? QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::SelectedClicked
                                : QAbstractItemView::NoEditTriggers);
    ReportForm->SetCanEdit(Value);
    for (QAction* action :
         {ReportForm->NewReport, ReportForm->EditReport, ReportForm->DeleteReport,
          ReportForm->RenameFolder, ReportForm->DeleteFolder, ReportForm->NewFolder})
        action->setEnabled(Value);
    // The catalog's change handler runs again for the selected node, as after a selection change,
    // now under the new rights.
    if (QTreeWidgetItem* node = ReportForm->selectedNode())
        ReportForm->twReportsChange(node);
    // Focus moves to the tree only when the catalog window is shown.
    if (!TBToolWindowTree->isHidden())
        tree->setFocus();
}

void TMainForm::ToggleView(QAction* item, QAction* mirror, QWidget* target) {
    // The new state comes from the item's check mark, not from the target's visibility, and is
    // copied to the mirror and the target so that all three agree.
    const bool on = !item->isChecked();
    item->setChecked(on);
    mirror->setChecked(on);
    target->setVisible(on);
}

void TMainForm::CheckShowTreeClick() {
    ToggleView(CheckShowTree, ReportForm->PopCheckShowTree, TBToolWindowTree);
}
void TMainForm::CheckReportToolsClick() {
    ToggleView(CheckReportTools, ReportForm->PopCheckReportTools, ToolbarReport);
}
void TMainForm::CheckReportToolsEditClick() {
    ToggleView(CheckReportToolsEdit, ReportForm->PopCheckReportToolsEdit, ToolbarReportEdit);
}
void TMainForm::CheckPreviewToolsClick() {
    ToggleView(CheckPreviewTools, ItemToolsPreview, ToolbarPreview);
}

void TMainForm::TBToolWindowTreeClose() {
    // The dock's own close has already hidden it, so only the two check marks are cleared here.
    CheckShowTree->setChecked(false);
    ReportForm->PopCheckShowTree->setChecked(false);
}

bool TMainForm::SplitterCanResize(int NewSize) {
    // Sizes below kMinTreeWidth are refused; an accepted size is applied to the dock at once.
    if (NewSize < kMinTreeWidth)
        return false;
    resizeDocks({TBToolWindowTree}, {NewSize}, Qt::Horizontal);
    return true;
}

void TMainForm::ShowApplicationHint(const QString& hint) {
    // A passing hint must not wipe out what the status says of the report shown.
    StatusPanel->setText(hint.isEmpty() ? FReportStatus : hint);
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The tip goes to StatusPanel, and returning true keeps QMainWindow from also showing it
        // in the status bar's message area.
        ShowApplicationHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------------
// Menu items

void TMainForm::ItemExitClick() {
    // close() goes through closeEvent, so the data module may still refuse.
    close();
}

void TMainForm::mnItemAboutClick() {
    // Modal and on the stack; the dialog is freed when the method returns.
    TDialogAbout about(this);
    platform::runModal(about);
}

// The topic of the nearest widget's help context when the guide has one, else its contents.
void TMainForm::HelpClick() {
    int context = 0;
    // If focus is in the page box on the preview toolbar, the box has no context but its parent
    // toolbar carries 24, so the toolbar topic opens. With no context anywhere up the chain,
    // context 0 opens the contents.
    for (QWidget* w = QApplication::focusWidget(); w && !context; w = w->parentWidget())
        context = w->property("helpContext").toInt();
    openHelpPage(context);
}

void TMainForm::LanguageItemClick(int languageNumber) {
    if (!Languages)
        return;
    // Choosing the language that is already active does nothing.
    if (languageNumber == Languages->siLangDispatcher().activeLanguage())
        return;
    platform::guardAction(this, [&] {
        // The question defaults to No; only Yes shows the how-to message.
        if (platform::askYesNo(this, MainTexts()("Err1"), QString(""), platform::MsgResult::No))
            platform::showMessage(this,
                                  {QString(""), MainTexts()("Err2"), platform::MsgType::Information,
                                   platform::MsgButtons::Ok, platform::MsgResult::Ok});
        // The new number is stored whatever the answer, and the running program keeps its
        // language.
        TLanguages::StoreActiveLanguage(languageNumber);
    });
}

// ---------------------------------------------------------------------------------------------
// Data module and server items

void TMainForm::SetDataModule(session::TDataDB* dataModule) {
    FDataDB = dataModule;
    // A null data module clears all three hooks, so the File menu, FormShow and closeEvent behave
    // as with no data.
    if (!dataModule) {
        DataConnectHook = nullptr;
        DatabaseConnectedHook = nullptr;
        ConfirmCloseHook = nullptr;
        return;
    }
    dataModule->DialogOwner = this;
    dataModule->OnSetEditRights = [this](bool value) { SetEditRights(value); };
    // The hooks read FDataDB when called, not when created.
    DataConnectHook = [this] {
        if (FDataDB)
            FDataDB->DataConnect();
    };
    DatabaseConnectedHook = [this] { return FDataDB && FDataDB->DefaultDB->Connected(); };
    ConfirmCloseHook = [this] { return !FDataDB || FDataDB->ConfirmClose(); };
}

void TMainForm::KTSClick() {
    // Reconnects through the data module; without one, the item does nothing.
    if (FDataDB)
        FDataDB->DataConnect();
}

void TMainForm::ItemServerClick() {
    if (FDataDB)
        platform::guardAction(this, [this] { ChangeServer(*FDataDB); });
}

void TMainForm::ChangeServer(session::TDataDB& dataModule) {
    dataclient::TZarinDatabase& database = *dataModule.DefaultDB;
    TDlgSetServerNameDialog dialog(this);
    // The current host comes first, followed by the servers picked during this run.
    dialog.UsedServers = QStringList{database.Host()} + FUsedServers;
    dialog.ServerName->setText(database.Host());
    if (platform::runModal(dialog) != QDialog::Accepted)
        return;
    // An empty name stands for the data module's default host.
    if (dialog.ServerName->text().isEmpty())
        dialog.ServerName->setText(session::TDataDB::kDefaultHost);
    const QString host = dialog.ServerName->text();
    // Picking the host that is already connected changes nothing.
    if (database.Host() == host && database.Connected())
        return;

    // The session goes down at once, without closing the database session first: the old server
    // may be the one that no longer answers. The wait blocks on purpose: nothing may run meanwhile.
    database.Client()->SetActive(false);
    // Polls every 200 ms. If the database is still connected after kDisconnectPauses pauses, it
    // reports the error and keeps the old host.
    int pauses = 0;
    while (database.Connected()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (++pauses >= kDisconnectPauses) {
            platform::showMessage(
                nullptr,
                {MainTexts()("DisconnectError.Caption"), MainTexts()("DisconnectError"),
                 platform::MsgType::Error, platform::MsgButtons::Ok, platform::MsgResult::Ok});
            return;
        }
    }
    // Moves the new host to the front of FUsedServers without duplicates: picks a, b, a give [a,
    // b].
    database.SetHost(host);
    FUsedServers.removeAll(host);
    FUsedServers.prepend(host);
    dataModule.StoreServerAddress();
}
