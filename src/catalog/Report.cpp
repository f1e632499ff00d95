// The report catalog frame: catalog file, tree, actions and pop-up menu.
#include "catalog/Report.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "catalog/CatalogTree.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/LangDispatcher.h"
#include "platform/MessageBox.h"

namespace {

// Built once, on the first call, as a function-local static, and shared by catalogText and
// catalogTexts. Keys follow "<object>.Caption" and "<object>.Hint" for each action and check item,
// so CreateActions and CreatePopupMenu find their texts by appending a suffix to the object name.
// The remaining keys are pieces of error messages and questions that callers join together.
const platform::StringTable& texts() {
    static const platform::StringTable table(
        "TReportForm", {
                           {"twReports.Hint", "Шаблоны отчетов"},
                           {"PreviewReport.Caption", "Просмотр"},
                           {"PreviewReport.Hint", "Предварительный просмотр отчета"},
                           {"PrintReport.Caption", "Печать"},
                           {"PrintReport.Hint", "Печать отчета без предварительного просмотра"},
                           {"NewReport.Caption", "Новый отчет"},
                           {"NewReport.Hint", "Создание нового шаблона отчета"},
                           {"EditReport.Caption", "Редактирование"},
                           {"EditReport.Hint", "Редактирование шаблона отчета"},
                           {"DeleteReport.Caption", "Удалить"},
                           {"DeleteReport.Hint", "Удаление шаблона отчета"},
                           {"NewFolder.Caption", "Новая папка"},
                           {"NewFolder.Hint", "Создание новой папки шаблонов отчетов"},
                           {"RenameFolder.Caption", "Переименовать"},
                           {"RenameFolder.Hint", "Переименование папки шаблонов отчетов"},
                           {"DeleteFolder.Caption", "Удалить"},
                           {"DeleteFolder.Hint", "Удаление папки шаблонов отчетов"},
                           {"PlugInReport.Caption", "Подключить"},
                           {"PlugInReport.Hint", "Подключение новых шаблонов отчетов отчетов"},
                           {"PopCheckShowTree.Caption", "Каталог отчетов"},
                           {"PopToolbars.Caption", "Панель инструментов"},
                           {"PopCheckReportTools.Caption", "Формирование отчетов"},
                           {"PopCheckReportToolsEdit.Caption", "Редактирование отчетов"},
                           {"ErrLoad", "Ошибка загрузки Reports.XML "},
                           {"ErrMsxml", "Ошибка MSXML : "},
                           {"ErrParseHead", "Ошибка при загрузке документа ["},
                           {"ErrParseLine", "строка "},
                           {"ErrParsePos", ", символ "},
                           {"ErrNoCatalog", "Каталог отчетов не загружен"},
                           {"ErrNoFolder", "В каталоге нет папки "},
                           {"ErrNoTemplate", "Файл отчета %1 не найден !"},
                           {"NewFolderName", "<Новая папка>"},
                           {"NewReportName", "Новый шаблон отчета"},
                           {"AskDeleteFolder", "Папка  "},
                           {"AskDeleteFolderEnd", " содержит шаблоны отчетов. Удалить?"},
                           {"AskDeleteReport", "Удалить шаблон отчета "},
                           {"AskMoveReport", "Перенести шаблон отчета "},
                           {"AskMoveReportTo", " в папку "},
                           {"AskMoveReportEnd", " ?"},
                           {"ErrBadName",
                            "Имя \"%1\" не годится для шаблона отчета или папки: "
                            "оно пустое или содержит символ / или \\"},
                           {"ErrNameTaken", "Шаблон отчета с именем \"%1\" уже есть"},
                           {"ErrRenameFile", "Не удалось переименовать файл отчета %1 в %2: %3"},
                           {"ErrDeleteFile", "Не удалось удалить файл отчета %1: %2"},
                           {"ErrNoReportEntry", "В каталоге нет шаблона отчета %1"},
                           {"PlugInFolder", "Новые шаблоны отчетов. Подключены "},
                       });
    return table;
}

// CatalogPath joins this name directly onto FAppDir and adds no separator of its own.
constexpr char kCatalogFile[] = "Reports.XML";
constexpr char kNameAttribute[] = "Name";
// Folder elements use kFolderTag and report elements use kReportTag. Both keep their caption in
// the kNameAttribute attribute, and that attribute is the only thing the tree shows.
constexpr char kFolderTag[] = "Groups";
constexpr char kReportTag[] = "Pattern";
constexpr int kHelpContext = 30206;
// Joins the lines of the parse error message that ParseErrorText builds.
const QString kCrLf = QStringLiteral("\r\n");

// Counts the ancestors of a model index: a top-level row gives 0, its child 1, and a grandchild 2.
// It is the index-based twin of NodeLevel, for the delegate, which is handed indexes rather than
// items.
int levelOf(QModelIndex index) {
    int level = 0;
    for (index = index.parent(); index.isValid(); index = index.parent())
        ++level;
    return level;
}

// Draws every node with the pictures of its current level, asked at paint time, so that a node
// moved to another level never shows a stale picture and no item data has to be rewritten.
class TreeImageDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to twReports, which the form owns, so the raw form pointer lives no
    // longer than the form itself.
    TreeImageDelegate(TReportForm* form, QObject* parent)
        : QStyledItemDelegate(parent), FForm(form) {}

    // The catalog decides what the end of an edit means; the caption changes only when it
    // stored the change, so a refused rename never shows a name no file has.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The form hears about the node before the editor exists, so it can note which node is
        // being renamed before the user types.
        FForm->twReportsEditing(FForm->twReports->itemFromIndex(index));
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        // The base setModelData is never called, so the item keeps its old caption until
        // twReportsEdited sets a new one. The text is read through the editor's "text" property,
        // which the default line editor provides.
        const QString text = editor->property("text").toString();
        // A persistent index follows the row through any sorting done in the meantime. It turns
        // invalid if the node is deleted before the timer fires, and then the handler is skipped.
        const QPersistentModelIndex target(index);
        // After the editor has gone: the handler may ask questions and rebuild the tree.
        QTimer::singleShot(0, FForm, [form = FForm, target, text] {
            if (target.isValid())
                platform::guardAction(form, [&] {
                    form->twReportsEdited(form->twReports->itemFromIndex(target), text);
                });
        });
    }

protected:
    // The base fills text and state first. Only the icon and its size are overridden, so a caption
    // change never calls for item data to be rewritten.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = FForm->ImagesOfLevel(levelOf(index)).icon;
        // 16×16 matches the tree's icon size and the size of the pixmaps loaded in the
        // constructor.
        option->decorationSize = QSize(16, 16);
        // A level with no loaded pixmaps gets no decoration flag, so no empty icon space is
        // reserved for it.
        if (!option->icon.isNull())
            option->features |= QStyleOptionViewItem::HasDecoration;
    }

    // A caption cut off at the tree's edge shows whole in its tooltip (a plug-in folder's date is
    // at the end of a long caption).
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            // This returns an empty string when the caption fits. The base handling then takes
            // over and shows whatever tooltip data the item has.
            const QString whole = FForm->ClippedCaption(index);
            if (!whole.isEmpty()) {
                QToolTip::showText(event->globalPos(), whole, view, option.rect);
                return true;
            }
        }
        // Non-tooltip help events, and captions that fit, get the default behaviour.
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    TReportForm* FForm;
};

// How an action's enabled state follows the level of the selected node.
enum class Enable { Off, On, Rights };

}  // namespace

QString catalogText(const QString& key) {
    return texts()(key);
}

// The order matters: the tree and delegate come first, then the images, the actions and the menu.
// Only after that are the connections made, because the edit-command table and the popup menu read
// the action members that CreateActions fills.
TReportForm::TReportForm(QWidget* owner) : QWidget(owner) {
    setObjectName("ReportForm");
    setProperty("helpContext", kHelpContext);

    twReports = new TCatalogTree(*this, this);
    twReports->setObjectName("twReports");
    twReports->setColumnCount(1);
    twReports->setHeaderHidden(true);
    // View sorting would reorder rows on its own, alongside SetNodeCaption's moves, and
    // SetNodeCaption's careful restoring of expansion and selection would then be undone.
    twReports->setSortingEnabled(false);  // sorted by SetNodeCaption only
    twReports->setToolTip(catalogText("twReports.Hint"));
    twReports->setStatusTip(catalogText("twReports.Hint"));
    twReports->setProperty("helpContext", kHelpContext);
    twReports->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without edit rights the tree is read-only and takes no drops; the rights switch opens it.
    twReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // When drag and drop is later enabled, the decisions go through the form's twReportsStartDrag,
    // twReportsDragOver and twReportsDragDrop.
    twReports->setDragDropMode(QAbstractItemView::NoDragDrop);
    twReports->setIconSize(QSize(16, 16));
    auto* delegate = new TreeImageDelegate(this, twReports);
    twReports->setItemDelegate(delegate);
    // RevertModelCache is the hint an editor closes with when the edit is abandoned, as with
    // Escape. A committed edit arrives through the delegate's setModelData instead, so each ending
    // reaches the form by exactly one path.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    twReportsEditCancelled();
            });
    // Needed for customContextMenuRequested to be emitted; the handler is connected further down.
    twReports->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(twReports);

    // The position in this list is the image index used by ImagesOfLevel: 0 root, 1 folder, 2
    // report, 3 selected report.
    static const char* const kTreeImages[] = {"tree-root", "tree-folder", "tree-report",
                                              "tree-report-selected"};
    // A resource that fails to load yields a null pixmap. ImagesOfLevel skips null pixmaps, so a
    // missing icon leaves the node without a picture rather than breaking painting.
    for (size_t i = 0; i < ImageListTree.size(); ++i)
        ImageListTree[i] =
            QIcon(QStringLiteral(":/icons/%1.svg").arg(kTreeImages[i])).pixmap(QSize(16, 16));

    CreateActions();
    CreatePopupMenu();
    ConnectRunActions();
    // Each edit command is a user action: an error it raises stops at its boundary.
    const std::pair<QAction*, void (TReportForm::*)()> editCommands[] = {
        {NewFolder, &TReportForm::NewFolderExecute},
        {NewReport, &TReportForm::NewReportExecute},
        {RenameFolder, &TReportForm::RenameFolderExecute},
        {DeleteFolder, &TReportForm::DeleteFolderExecute},
        {DeleteReport, &TReportForm::DeleteFolderExecute},
    };
    for (const auto& [action, handler] : editCommands)
        connect(action, &QAction::triggered, this, [this, handler] {
            platform::guardAction(this, [this, handler] { (this->*handler)(); });
        });
    ConnectPlugInStep();

    // Only the new current item is passed on. twReportsChange refreshes the actions from its
    // level.
    connect(twReports, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { twReportsChange(current); });
    // The report runs once the double click is fully handled. The view stops its
    // click-on-the-selected-node rename timer only after this signal returns; a dialog or a
    // preview run from inside it would let that timer fire and open a rename editor on the report.
    connect(twReports, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        // Taken at signal time, because the node may be removed or moved before the queued call
        // runs.
        const QPersistentModelIndex index(twReports->indexFromItem(node));
        QTimer::singleShot(0, this, [this, index] {
            if (index.isValid())
                twReportsDblClick(twReports->itemFromIndex(index));
        });
    });
    connect(twReports, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position arrives in viewport coordinates, so it is mapped through the viewport. The
        // menu opens wherever the click lands, including empty space below the nodes.
        PopupMenuTree->popup(twReports->viewport()->mapToGlobal(pos));
    });
    // Only keys the tree widget itself receives pass through eventFilter. An open caption editor
    // has its own focus, so Return typed there commits the edit and does not preview.
    twReports->installEventFilter(this);
}

// Returns the full caption only when the row runs past the viewport's right edge, and an empty
// string otherwise. For example, a rect starting at x 40 with a size-hint width of 220 in a
// 200-wide viewport gives 260 > 200, so the caption is returned. Rows that are not visible
// (invalid visualRect) also return empty.
QString TReportForm::ClippedCaption(const QModelIndex& index) const {
    const QRect shown = twReports->visualRect(index);
    if (!shown.isValid())
        return {};
    QStyleOptionViewItem option;
    option.initFrom(twReports);
    option.rect = shown;
    const QSize needed = twReports->itemDelegate()->sizeHint(option, index);
    const bool clipped = shown.left() + needed.width() > twReports->viewport()->width();
    return clipped ? index.data().toString() : QString();
}

bool TReportForm::eventFilter(QObject* watched, QEvent* event) {
    // While a caption is edited the keys go to the editor, not to the tree.
    if (watched == twReports && event->type() == QEvent::KeyPress) {
        // Return or Enter on a level-2 node (a report) acts like a double click and is consumed,
        // so the tree does not handle the key as well. Any other key, or a folder or root node,
        // passes on to the base handling.
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* node = twReports->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && node && NodeLevel(node) == 2) {
            twReportsDblClick(node);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TReportForm::~TReportForm() = default;

// Each row binds a member pointer, an object name and an icon name. The loop creates the action
// with the form as its owner, takes caption and hint from the text table through name +
// ".Caption"/".Hint", and stores the action in its member.
void TReportForm::CreateActions() {
    struct ActionDef {
        QAction* TReportForm::*member;
        const char* name;
        const char* icon;
    };
    static const ActionDef kActions[] = {
        {&TReportForm::PreviewReport, "PreviewReport", "preview-report"},
        {&TReportForm::PrintReport, "PrintReport", "print-report"},
        {&TReportForm::NewReport, "NewReport", "new-report"},
        {&TReportForm::EditReport, "EditReport", "edit-report"},
        {&TReportForm::DeleteReport, "DeleteReport", "delete-report"},
        {&TReportForm::NewFolder, "NewFolder", "new-folder"},
        {&TReportForm::RenameFolder, "RenameFolder", "rename-folder"},
        {&TReportForm::DeleteFolder, "DeleteFolder", "delete-folder"},
        {&TReportForm::PlugInReport, "PlugInReport", "plugin-report"},
    };
    for (const ActionDef& def : kActions) {
        const QString name = QString::fromLatin1(def.name);
        auto* action = new QAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(def.icon)),
                                   catalogText(name + ".Caption"), this);
        action->setObjectName(name);
        action->setToolTip(catalogText(name + ".Hint"));
        action->setStatusTip(catalogText(name + ".Hint"));
        // Nothing is selected and nobody has signed in yet; only the plug-in is always there.
        action->setEnabled(def.member == &TReportForm::PlugInReport);
        this->*def.member = action;
    }
}

void TReportForm::CreatePopupMenu() {
    // These check actions only forward their triggered signal to the form's own signals; this
    // frame never reads their checked state.
    auto makeCheck = [this](const QString& name) {
        auto* action = new QAction(catalogText(name + ".Caption"), this);
        action->setObjectName(name);
        action->setCheckable(true);
        return action;
    };
    PopCheckShowTree = makeCheck("PopCheckShowTree");
    PopCheckReportTools = makeCheck("PopCheckReportTools");
    PopCheckReportToolsEdit = makeCheck("PopCheckReportToolsEdit");
    connect(PopCheckShowTree, &QAction::triggered, this, &TReportForm::showTreeToggleRequested);
    connect(PopCheckReportTools, &QAction::triggered, this,
            &TReportForm::reportToolsToggleRequested);
    connect(PopCheckReportToolsEdit, &QAction::triggered, this,
            &TReportForm::reportToolsEditToggleRequested);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName("PopupMenuTree");
    PopupMenuTree->addAction(PopCheckShowTree);
    // addMenu creates the submenu as a child of PopupMenuTree.
    PopToolbars = PopupMenuTree->addMenu(catalogText("PopToolbars.Caption"));
    PopToolbars->setObjectName("PopToolbars");
    PopToolbars->addAction(PopCheckReportTools);
    PopToolbars->addAction(PopCheckReportToolsEdit);
    PopupMenuTree->addSeparator();
    // The menu holds the very same QAction objects, so the enabled states set in twReportsChange
    // show up in the menu with no extra work.
    PopupMenuTree->addAction(PreviewReport);
    PopupMenuTree->addAction(PrintReport);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(NewReport);
    PopupMenuTree->addAction(EditReport);
    PopupMenuTree->addAction(DeleteReport);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(NewFolder);
    PopupMenuTree->addAction(RenameFolder);
    PopupMenuTree->addAction(DeleteFolder);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(PlugInReport);
}

QString TReportForm::CatalogPath() const {
    return FAppDir + QLatin1String(kCatalogFile);
}

// --- catalog file and tree ------------------------------------------------------------------

void TReportForm::LoadCatalog() {
    // Both failure paths, a parse failure (load returns false) and a thrown exception, only show a
    // message and leave the tree unbuilt. The lines after the try block run in every case.
    try {
        // Must be set before CatalogPath is used, because the path is built from it.
        FAppDir = platform::appDir();
        if (!FCatalog.load(CatalogPath()))
            platform::showError(this,
                                catalogText("ErrLoad") + ParseErrorText(FCatalog.parseError()));
        else
            BuildTree();
    } catch (const platform::Exception& e) {
        platform::showError(this, catalogText("ErrMsxml") + e.Message());
    } catch (const std::exception& e) {
        platform::showError(this, catalogText("ErrMsxml") + QString::fromLocal8Bit(e.what()));
    }
    // History and cached names are cleared on every load, successful or not, and both requests are
    // then emitted, so listeners always run after a load attempt.
    FHistory.clear();
    FCatalogNames.clear();
    emit loadHistoryRequested();
    emit plugInStepRequested();
}

QString TReportForm::ParseErrorText(const platform::XmlParseError& error) {
    QString text =
        catalogText("ErrParseHead") + '"' + error.url + " ]" + kCrLf + error.reason + kCrLf + kCrLf;
    if (error.line > 0)
        text += catalogText("ErrParseLine") + QString::number(error.line) +
                catalogText("ErrParsePos") + QString::number(error.linepos) + kCrLf + error.srcText;
    return text;
}

// AddElementNode builds the whole tree from the document element. The root and its direct children
// (folders) are expanded, while deeper levels keep their default state. A null document element
// adds nothing.
void TReportForm::BuildTree() {
    QTreeWidgetItem* root = AddElementNode(nullptr, FCatalog.documentElement());
    if (!root)
        return;
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setExpanded(true);
    root->setExpanded(true);
}

// Recursive and tag-blind: every element becomes a node, and only its Name attribute gives it a
// caption. The node is inserted before it gets its caption, so SetNodeCaption places it in locale
// order among the siblings already built. Its own children are added afterwards and sort among
// themselves in the same way.
QTreeWidgetItem* TReportForm::AddElementNode(QTreeWidgetItem* parent,
                                             const platform::XmlElement& element) {
    if (element.isNull())
        return nullptr;
    QTreeWidgetItem* node = CreateNode(QString());
    if (parent)
        parent->addChild(node);
    else
        twReports->addTopLevelItem(node);
    for (const auto& [name, value] : element.attributes())
        if (name == QLatin1String(kNameAttribute))
            SetNodeCaption(node, value);
    // No images to set: the tree's delegate asks ImagesOfLevel when it paints the node.
    for (const platform::XmlElement& child : element.childElements())
        AddElementNode(node, child);
    return node;
}

// Looks only at direct children of the document element, whatever their tag, and returns the first
// one whose Name matches. A null result means no such folder.
platform::XmlElement TReportForm::FindGroupElement(const QString& name) const {
    const platform::XmlElement root = FCatalog.documentElement();
    for (const platform::XmlElement& child : root.childElements())
        for (const auto& [attrName, value] : child.attributes())
            if (attrName == QLatin1String(kNameAttribute) && value == name)
                return child;
    return {};
}

// Unlike FindGroupElement, this searches the whole document for report elements at any depth and
// returns the first match in document order.
platform::XmlElement TReportForm::FindPatternElement(const QString& name) const {
    const platform::XmlElement root = FCatalog.documentElement();
    for (const platform::XmlElement& report : root.elementsByTagName(kReportTag))
        if (report.hasAttribute(kNameAttribute) && report.attribute(kNameAttribute) == name)
            return report;
    return {};
}

// The new folder is appended at the end of the document, and the file is written at once. The
// result is false if there is no document element or if the save fails, in which case the reason
// has already been shown.
bool TReportForm::AddGroupElement(const QString& name) {
    platform::XmlElement root = FCatalog.documentElement();
    if (root.isNull()) {
        ShowCatalogWriteError(catalogText("ErrNoCatalog"));
        return false;
    }
    platform::XmlElement folder = FCatalog.createElement(kFolderTag);
    folder.setAttribute(kNameAttribute, name);
    root.appendChild(folder);
    return SaveCatalog();
}

// The folder is found by the caption of folderNode, so the tree caption and the document's Name
// attribute must agree. The error message tells a missing catalog apart from a missing folder.
bool TReportForm::AddPatternElement(QTreeWidgetItem* folderNode, const QString& name) {
    const QString folderName = folderNode ? folderNode->text(0) : QString();
    platform::XmlElement folder = FindGroupElement(folderName);
    if (folder.isNull()) {
        ShowCatalogWriteError(FCatalog.documentElement().isNull()
                                  ? catalogText("ErrNoCatalog")
                                  : catalogText("ErrNoFolder") + folderName);
        return false;
    }
    platform::XmlElement report = FCatalog.createElement(kReportTag);
    report.setAttribute(kNameAttribute, name);
    folder.appendChild(report);
    return SaveCatalog();
}

// Every write goes through here. Failures become a message naming the catalog path and a false
// result, so callers can leave the tree untouched when the file was not written.
bool TReportForm::SaveCatalog() {
    try {
        FCatalog.save(CatalogPath());
        return true;
    } catch (const platform::Exception& e) {
        ShowCatalogWriteError(e.Message());
    } catch (const std::exception& e) {
        ShowCatalogWriteError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TReportForm::ShowCatalogWriteError(const QString& reason) {
    platform::showError(this, reason + ' ' + CatalogPath());
}

// --- actions ----------------------------------------------------------------------------------

void TReportForm::twReportsChange(QTreeWidgetItem* node) {
    // A null current item, as happens when the tree is cleared, leaves every action as it was.
    if (!node)
        return;
    const int level = NodeLevel(node);
    // Keeps the index into byLevel, which has three entries, in range; deeper nodes leave the
    // actions unchanged.
    if (level > 2)
        return;
    using E = Enable;
    // For example, a folder (level 1) without edit rights: NewReport, RenameFolder and
    // DeleteFolder are Rights, so they follow FCanEdit and are disabled; Preview, Print, Edit and
    // DeleteReport are Off.
    struct Row {
        QAction* TReportForm::*action;
        Enable byLevel[3];  // root, folder, report
    };
    // NewFolder follows only the rights switch and PlugInReport is always enabled: not here.
    static const Row kTable[] = {
        {&TReportForm::PreviewReport, {E::Off, E::Off, E::On}},
        {&TReportForm::PrintReport, {E::Off, E::Off, E::On}},
        {&TReportForm::NewReport, {E::Off, E::Rights, E::Rights}},
        {&TReportForm::EditReport, {E::Off, E::Off, E::Rights}},
        {&TReportForm::DeleteReport, {E::Off, E::Off, E::Rights}},
        {&TReportForm::RenameFolder, {E::Off, E::Rights, E::Rights}},
        {&TReportForm::DeleteFolder, {E::Off, E::Rights, E::Off}},
    };
    for (const Row& row : kTable) {
        switch (row.byLevel[level]) {
            case E::Off:
                (this->*row.action)->setEnabled(false);
                break;
            case E::On:
                (this->*row.action)->setEnabled(true);
                break;
            case E::Rights:
                (this->*row.action)->setEnabled(FCanEdit);
                break;
        }
    }
}

// There is no level check here: a double click on a folder or the root also emits
// previewRequested.
void TReportForm::twReportsDblClick(QTreeWidgetItem* node) {
    if (node)
        emit previewRequested();
}

// --- node helpers -----------------------------------------------------------------------------

QTreeWidgetItem* TReportForm::CreateNode(const QString& caption) {
    // The node is editable from the start, but the tree's NoEditTriggers keeps it read-only until
    // edit triggers are switched on.
    auto* node = new QTreeWidgetItem(QStringList{caption});
    node->setFlags(node->flags() | Qt::ItemIsEditable);  // editing itself needs edit triggers
    return node;
}

// A null node and a top-level node both give 0; a folder gives 1 and a report 2.
int TReportForm::NodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// The image rule. Normal picture = level (root, folder, report); deeper nodes share the last
// picture. Selected picture: root and folder keep theirs, a report (or deeper) gets picture 3.
TReportForm::NodeImages TReportForm::ImagesOfLevel(int level) const {
    // Traced through the code: level 0 gives images 0/0, level 1 gives 1/1, level 2 gives 2/3, and
    // level 4 gives 3/3.
    NodeImages images;
    images.imageIndex = std::min(level, 3);
    images.selectedIndex = level <= 1 ? level : 3;
    const QPixmap& normal = ImageListTree[size_t(images.imageIndex)];
    const QPixmap& selected = ImageListTree[size_t(images.selectedIndex)];
    if (!normal.isNull())
        images.icon.addPixmap(normal, QIcon::Normal);
    if (!selected.isNull())
        images.icon.addPixmap(selected, QIcon::Selected);
    return images;
}

TReportForm::NodeImages TReportForm::NodeImagesOf(const QTreeWidgetItem* node) const {
    return ImagesOfLevel(NodeLevel(node));
}

// A node not yet placed in this tree, such as a fresh CreateNode result, only gets its text.
// Sorting applies once it is inside twReports.
void TReportForm::SetNodeCaption(QTreeWidgetItem* node, const QString& text) {
    if (!node)
        return;
    node->setText(0, text);
    if (node->treeWidget() != twReports)
        return;

    QTreeWidgetItem* parent = node->parent();
    auto childAt = [&](int i) { return parent ? parent->child(i) : twReports->topLevelItem(i); };
    const int count = parent ? parent->childCount() : twReports->topLevelItemCount();
    QList<QTreeWidgetItem*> sorted;
    for (int i = 0; i < count; ++i)
        sorted.append(childAt(i));
    // stable_sort keeps siblings with equal captions in their current relative order, so a rename
    // does not shuffle look-alike names.
    std::stable_sort(sorted.begin(), sorted.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });

    // Move only what is out of place. Taking an item out makes the view forget its expansion
    // and, when it holds the current node, the selection; both are put back, with the tree's
    // signals held so that nothing sees the transient state.
    QTreeWidgetItem* current = twReports->currentItem();
    // Read before any move, because taking out the item that holds the selection clears it.
    const QList<QTreeWidgetItem*> selected = twReports->selectedItems();
    std::vector<std::pair<QTreeWidgetItem*, bool>> expansion;
    // Whole subtrees are recorded, because taking an item out of the view loses the expansion of
    // its descendants too.
    std::function<void(QTreeWidgetItem*)> noteExpansion = [&](QTreeWidgetItem* item) {
        expansion.emplace_back(item, item->isExpanded());
        for (int i = 0; i < item->childCount(); ++i)
            noteExpansion(item->child(i));
    };

    // Held until the function returns, so the restoring of current item and selection emits no
    // currentItemChanged either, and twReportsChange is not called for a node that never really
    // changed.
    const QSignalBlocker blocker(twReports);
    bool moved = false;
    // Example: siblings B, C, A, after A was just captioned, sort to A, B, C. At i=0, B differs
    // from A, so A is taken out and inserted at 0, giving A, B, C. After that every position
    // matches and there are no further moves.
    for (int i = 0; i < count; ++i) {
        if (childAt(i) == sorted[i])
            continue;
        // Expansion is recorded once, before the first move, over all siblings and their subtrees.
        if (!moved)
            for (QTreeWidgetItem* sibling : sorted)
                noteExpansion(sibling);
        moved = true;
        if (parent) {
            parent->takeChild(parent->indexOfChild(sorted[i]));
            parent->insertChild(i, sorted[i]);
        } else {
            twReports->takeTopLevelItem(twReports->indexOfTopLevelItem(sorted[i]));
            twReports->insertTopLevelItem(i, sorted[i]);
        }
    }
    // An already ordered list costs no restore work.
    if (!moved)
        return;
    for (const auto& [item, wasExpanded] : expansion)
        if (item->isExpanded() != wasExpanded)
            item->setExpanded(wasExpanded);
    if (current)
        twReports->setCurrentItem(current);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

// Counts every item in pre-order, collapsed ones included.
int TReportForm::nodeCount() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(twReports); *it; ++it)
        ++count;
    return count;
}

// Gives the pre-order position (root 0, first folder 1, its first report 2) or -1 if the node is
// not in the tree. While the tree is unchanged, nodeAtAbsoluteIndex turns that number back into
// the same node.
int TReportForm::absoluteIndex(const QTreeWidgetItem* node) const {
    int index = 0;
    for (QTreeWidgetItemIterator it(twReports); *it; ++it, ++index)
        if (*it == node)
            return index;
    return -1;
}

// Negative or past-the-end indexes give null.
QTreeWidgetItem* TReportForm::nodeAtAbsoluteIndex(int index) const {
    if (index < 0)
        return nullptr;
    for (QTreeWidgetItemIterator it(twReports); *it; ++it)
        if (index-- == 0)
            return *it;
    return nullptr;
}

// The current item, which can be null; with single selection it is the node the actions were last
// set for.
QTreeWidgetItem* TReportForm::selectedNode() const {
    return twReports->currentItem();
}

// Gives callers the whole table, the same one catalogText reads from.
const platform::StringTable& catalogTexts() {
    return texts();
}
