// The report catalog frame: the catalog file "Reports.XML" beside the executable, read once into
// an XML document that lives as long as the frame, shown as a tree of root (level 0), folders
// (level 1) and reports (level 2); the catalog actions, enabled for the selected node; the tree's
// pop-up menu; and the writers that append folders and reports and save the whole document back
// (atomically: a failed save leaves the old file whole).
//
// What the frame does not do itself it asks for with a signal, so that it never includes the
// main window: loading the history and its menu items (at the end of LoadCatalog and after each
// preview from the catalog), the zoom box after a preview, and the three check items of the
// pop-up menu (the main window toggles its catalog window and toolbars and keeps the check
// marks). LoadCatalog ends with the plug-in step, which the frame answers itself. The action
// handlers are connected by the units that implement them: preview, print and the history in
// ReportRun.cpp (through the report host), the template plug-in in ReportPlugIn.cpp.
//
// Sorting: the tree widget's own sorting stays off. A node's siblings are re-sorted by caption
// (locale-aware, case-sensitive, stable) exactly when its caption is set while it is in the tree
// (SetNodeCaption); a node inserted with its caption already given stays where it was put.
//
// Thread contract: UI thread only. Created with the main window and freed with it.
#pragma once

#include "platform/LangDispatcher.h"

#include <QAction>
#include <QIcon>
#include <QModelIndex>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

#include "platform/XmlDocument.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The texts of the frame (captions, hints, messages), by key; the built-in Russian text unless
// a language file supplies another.
QString catalogText(const QString& key);

class TReportForm : public QWidget {
    Q_OBJECT
public:
    // What the end of the next label edit means.
    enum class TEditMode { None, AddReport, Delete, Rename };

    // The images of a node: indexes into ImageListTree (root, folder, report, selected report)
    // and the icon the tree draws, holding the normal and the selected picture.
    struct NodeImages {
        int imageIndex = 0;
        int selectedIndex = 0;
        QIcon icon;
    };

    explicit TReportForm(QWidget* owner = nullptr);
    ~TReportForm() override;

    // --- components ---
    QTreeWidget* twReports = nullptr;
    QMenu* PopupMenuTree = nullptr;
    QMenu* PopToolbars = nullptr;  // "Панель инструментов"

    QAction* PreviewReport = nullptr;
    QAction* PrintReport = nullptr;
    QAction* NewReport = nullptr;
    QAction* EditReport = nullptr;
    QAction* DeleteReport = nullptr;
    QAction* NewFolder = nullptr;
    QAction* RenameFolder = nullptr;
    QAction* DeleteFolder = nullptr;
    QAction* PlugInReport = nullptr;

    QAction* PopCheckShowTree = nullptr;
    QAction* PopCheckReportTools = nullptr;
    QAction* PopCheckReportToolsEdit = nullptr;

    // 16x16 pictures: 0 root, 1 folder, 2 report, 3 selected report.
    std::array<QPixmap, 4> ImageListTree;

    // --- catalog file and tree ---
    // Loads FAppDir + "Reports.XML" and builds the tree; every failure is shown in an error box
    // and the run goes on (with an empty tree after a parse error). Ends by asking for the
    // history and the plug-in step, so connect those signals first.
    void LoadCatalog();
    void BuildTree();
    QTreeWidgetItem* AddElementNode(QTreeWidgetItem* parent, const platform::XmlElement& element);
    static QString ParseErrorText(const platform::XmlParseError& error);

    platform::XmlElement FindGroupElement(const QString& name) const;
    platform::XmlElement FindPatternElement(const QString& name) const;
    // Append the element, then save; false (after the error box) when either step failed. The
    // in-memory document may hold the new element even then.
    bool AddGroupElement(const QString& name);
    bool AddPatternElement(QTreeWidgetItem* folderNode, const QString& name);
    // Writes the whole document to FAppDir + "Reports.XML"; false after the error box.
    bool SaveCatalog();

    // Enables and disables the catalog actions for node (bound to the tree's current item).
    void twReportsChange(QTreeWidgetItem* node);

    // --- node helpers ---
    static int NodeLevel(const QTreeWidgetItem* node);
    // The image rule, from the node's current level; the tree's delegate asks it at paint time,
    // so a node moved to another level is drawn right without any item data to update.
    NodeImages ImagesOfLevel(int level) const;
    NodeImages NodeImagesOf(const QTreeWidgetItem* node) const;
    // Sets the caption; a node in the tree then has its siblings re-sorted.
    void SetNodeCaption(QTreeWidgetItem* node, const QString& text);
    // Depth-first, parent before children, root = 0; over the displayed tree.
    int nodeCount() const;
    int absoluteIndex(const QTreeWidgetItem* node) const;   // -1 when not in the tree
    QTreeWidgetItem* nodeAtAbsoluteIndex(int index) const;  // nullptr when out of range
    QTreeWidgetItem* selectedNode() const;                  // the current node or nullptr

    // --- state ---
    bool CanEdit() const { return FCanEdit; }
    void SetCanEdit(bool value) { FCanEdit = value; }
    TEditMode EditMode() const { return FEditMode; }
    void SetEditMode(TEditMode mode) { FEditMode = mode; }
    const QString& AppDir() const { return FAppDir; }
    const platform::XmlDocument& Catalog() const { return FCatalog; }
    QString CatalogPath() const;  // FAppDir + "Reports.XML"

    // --- running reports and history (ReportRun.cpp) ---
    // The history key under HKEY_LOCAL_MACHINE; values "H1" (newest) .. "H7".
    static const QString kHistoryKey;
    static constexpr int kHistorySize = 7;
    // The template file of report name below FAppDir, by the rule of TemplatePath.h (found
    // without regard to letter case).
    QString TemplatePath(const QString& name) const;
    // Whether the template file exists; if not, says so in an error box.
    bool TemplateExists(const QString& name);
    // The catalog's preview and print commands on the selected report. The preview puts the
    // report at the top of the history first; a history write error propagates (the preview then
    // does not take place). Nothing is loaded when the template is missing.
    void PreviewReportExecute();
    void PrintReportExecute();
    // A history item's caption (HistoryCaption): previews its name without touching the history.
    void PreviewReportExecuteHistory(const QString& caption);
    // "k. " and the name, its "&" doubled: a menu shows it instead of taking it for a shortcut.
    static QString HistoryCaption(int k, const QString& name);
    // Moves name to the top of the history (case-insensitive de-duplication, the latest spelling
    // kept), writes the first seven as H1..H7, then asks for the history to be loaded again.
    void AddToHistory(const QString& name);
    // Refills FHistory from H1..H7, skipping missing and empty values; an unreadable key gives
    // an empty history and no message.
    void ReadHistory();

    // --- catalog editing (CatalogEdit.cpp) ---
    // Label editing: an edit the operator starts is a rename; its end does what FEditMode says
    // (add report, delete, rename) and resets it. A cancelled edit only resets it.
    void twReportsEditing(QTreeWidgetItem* node);
    void twReportsEdited(QTreeWidgetItem* node, const QString& text);
    void twReportsEditCancelled();
    // The commands. New folder and new report end in a label edit that names them; a new report
    // is first written empty and opened in the designer; edit opens the selected report's
    // template in the designer.
    void NewFolderExecute();
    void NewReportExecute();
    void EditReportExecute();
    void RenameFolderExecute();
    void DeleteFolderExecute();
    // "Новый шаблон отчета", then with "_1", "_2" ... until no template file has the name.
    QString NewReportName() const;
    // Files first for a rename (a refused file rename stores nothing), entries first for a
    // delete (the catalog never names a deleted file). Each refusal is said in a box.
    void RenameCatalogItem(QTreeWidgetItem* node, const QString& name);
    void DeleteCatalogItem(QTreeWidgetItem* node);
    bool RenameTemplateFile(const QString& oldName, const QString& newName);
    bool DeleteTemplateFile(const QString& name);
    // A report's entry, looked up in its own folder first (two folders may list one name).
    platform::XmlElement FindPatternElementIn(const QString& folder, const QString& name) const;
    // Dragging a report to another folder: what may start, where it may land, and the move.
    bool twReportsStartDrag();
    bool twReportsDragOver(QTreeWidgetItem* target);
    void twReportsDragDrop(QTreeWidgetItem* target);

    // --- template plug-in (ReportPlugIn.cpp) ---
    // FCatalogNames := the captions of every report node, in tree order.
    void CollectCatalogNames();
    // Adds the template files the catalog does not list yet under one new dated folder. Does
    // nothing when the catalog failed to load (no root to add under, no document to store in).
    void PlugInNewTemplates();

    // A new node with caption, editable like every catalog node once editing is allowed.
    static QTreeWidgetItem* CreateNode(const QString& caption);

    // Recently previewed report names, newest first (filled by the main window's history load).
    QStringList FHistory;
    // Scratch list of the report names in the tree (the plug-in step).
    QStringList FCatalogNames;

    // The whole caption of the node at index when the tree cuts it off; empty when it fits.
    QString ClippedCaption(const QModelIndex& index) const;

signals:
    void loadHistoryRequested();    // end of LoadCatalog and AddToHistory: load the history
    void plugInStepRequested();     // then: add template files not yet in the catalog
    void previewRequested();        // double click on a node
    void zoomBoxUpdateRequested();  // after a preview: the main window shows the preview's zoom
    void showTreeToggleRequested();
    void reportToolsToggleRequested();
    void reportToolsEditToggleRequested();

protected:
    // Enter on a report runs it, as a double click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreatePopupMenu();
    void twReportsDblClick(QTreeWidgetItem* node);
    void ShowCatalogWriteError(const QString& reason);
    void ConnectRunActions();  // ReportRun.cpp
    void ConnectPlugInStep();  // ReportPlugIn.cpp
    // Loads name's template into the host's report and shows it, then asks for the zoom box.
    void ShowTemplate(const QString& name);
    // The host's report loaded with path; a file the reader refuses is shown (by the host itself
    // when it has a window) and false returned.
    bool LoadIntoHost(const QString& path);
    void DesignLoadedReport();
    // Applies change to the catalog document and saves it; when saving fails the document is put
    // back as it was (the file was not touched) and false returned.
    bool ChangeCatalog(const std::function<void()>& change);
    // The folder a drop onto target means: the folder itself, a report's folder, else none.
    static QTreeWidgetItem* DropFolder(QTreeWidgetItem* target);

    QString FAppDir;
    platform::XmlDocument FCatalog;
    TEditMode FEditMode = TEditMode::None;
    bool FCanEdit = false;
};

// The frame's texts (for checking the language file against every window).
const platform::StringTable& catalogTexts();
