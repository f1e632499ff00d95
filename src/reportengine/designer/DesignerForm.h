// The designer window (TfrxDesignerForm) and the designer component (TfrxDesigner) that carries
// the settings for new reports and opens the window.
//
// The window edits one report in place: page tabs over the workspace, the palette of object
// classes, the object inspector and the report tree in docks, menus with every command and its
// shortcut. Saving writes the template canonically through the crash-safe writer; a failed save
// says why and keeps the old file. Unsaved work is copied every minute beside the engine's
// settings and offered again when the same template is opened after a crash. Closing with
// unsaved changes asks whether to save. The window layout is kept under the report's settings
// key.
// Thread contract: UI thread.
#pragma once

#include "reportengine/designer/DesignerDocument.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class QScrollArea;
class QTabBar;
class QTimer;
class QToolBar;

namespace reportengine {

class TfrxDesignerWorkspace;
class TfrxObjectInspector;
class TfrxReportTree;

// Settings of the designer: what a new report gets, the template extension, the settings key.
class TfrxDesigner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DefaultScriptLanguage MEMBER DefaultScriptLanguage)
    Q_PROPERTY(QString DefaultFontName MEMBER DefaultFontName)
    Q_PROPERTY(int DefaultFontHeight MEMBER DefaultFontHeight)
    Q_PROPERTY(double DefaultLeftMargin MEMBER DefaultLeftMargin)
    Q_PROPERTY(double DefaultRightMargin MEMBER DefaultRightMargin)
    Q_PROPERTY(double DefaultTopMargin MEMBER DefaultTopMargin)
    Q_PROPERTY(double DefaultBottomMargin MEMBER DefaultBottomMargin)
    Q_PROPERTY(int DefaultPaperSize MEMBER DefaultPaperSize)
    Q_PROPERTY(reportengine::TPrinterOrientation DefaultOrientation MEMBER DefaultOrientation)
    Q_PROPERTY(QString TemplateExt MEMBER TemplateExt)
    Q_PROPERTY(int Restrictions MEMBER Restrictions)
public:
    explicit TfrxDesigner(QObject* parent = nullptr);
    QString DefaultScriptLanguage = QStringLiteral("PascalScript");
    QString DefaultFontName = QStringLiteral("Arial");
    int DefaultFontHeight = -13;
    double DefaultLeftMargin = 10, DefaultRightMargin = 10;
    double DefaultTopMargin = 10, DefaultBottomMargin = 10;
    int DefaultPaperSize = 9;
    TPrinterOrientation DefaultOrientation = poPortrait;
    QString TemplateExt = QStringLiteral("fr3");
    int Restrictions = 0;

    // The designer the report opens with (the last one created; one with defaults otherwise).
    static TfrxDesigner& Current();
    // A report with no pages gets one report page with the settings for new reports.
    void PrepareNewReport(TfrxReport& report) const;
};

class TfrxDesignerForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrxDesignerForm(TfrxReport& report, QWidget* parent = nullptr);
    ~TfrxDesignerForm() override;

    TfrxDesignerDocument& Document() { return *FDoc; }
    TfrxDesignerWorkspace& Workspace() { return *FWorkspace; }
    TfrxObjectInspector& Inspector() { return *FInspector; }
    TfrxReportTree& Tree() { return *FTree; }
    QTabBar& PageTabs() { return *FTabs; }
    // The action of a command by its object name ("SaveCmd", "UndoCmd" ...); null when none.
    QAction* Command(const char* name) const;

    // Writes the template to path; on failure shows why (unless quiet) and returns false.
    bool SaveTo(const QString& path, bool quiet = false);
    // Saves to the template's own file (a bare name, as a new catalog report has, lies in the
    // application folder's Reports/); asks for a name when there is none.
    bool Save();
    QString SavePath() const;
    bool SaveAs();
    // Prepares a copy of the report as it stands and shows it; nothing is saved.
    void Preview();
    // Compiles the script and checks the bindings of the template as it stands, running nothing;
    // the error (with its line) and the warnings are listed under the workspace. True when the
    // template would run.
    bool CheckTemplate();
    // Runs the window modally until it closes; true when the template was saved meanwhile.
    bool Execute();
    bool WasSaved() const { return FSaved; }

    // --- Recovery of unsaved work
    // Where the recovery copy of this template is kept.
    QString RecoveryPath() const;
    // Writes the recovery copy now when there are unsaved changes.
    void WriteRecovery();
    // Offers the recovery copy left by a crash; true when it was taken.
    bool OfferRecovery();
    static QString RecoveryFolder();

    // The text asked when closing with unsaved changes; tests replace it.
    std::function<int(const QString& question)> AskSave;
    // Whether to take recovered work; tests replace it.
    std::function<bool(const QString& question)> AskRestore;
    // Runs before the preview prepares (a host connects its data here); false with a reason
    // stops the preview and shows the reason.
    std::function<bool(QString* error)> BeforePreview;
    // Messages shown to the operator; tests replace it.
    std::function<void(const QString& message)> ShowMessage;

signals:
    // The window closed (after the question about unsaved changes was answered).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildPalette(QToolBar& bar);
    void UpdateTitle();
    void UpdateTabs();
    void UpdateCommands();
    void CopyToClipboard(bool cut);
    void PasteFromClipboard();
    void EditPageSettings();
    void RestoreLayout();
    void SaveLayout();
    QString SettingsKey() const;
    QMenu* BandMenu();

    TfrxReport& FReport;
    std::unique_ptr<TfrxDesignerDocument> FDoc;
    TfrxDesignerWorkspace* FWorkspace = nullptr;
    QScrollArea* FScroll = nullptr;
    TfrxObjectInspector* FInspector = nullptr;
    TfrxReportTree* FTree = nullptr;
    QListWidget* FWarnings = nullptr;  // what the template's reading skipped, line by line
    QDockWidget* FWarningsDock = nullptr;
    void ShowWarnings(const TfrxLoadWarnings& warnings, const QString& error);
    QTabBar* FTabs = nullptr;
    QLabel* FZoomLabel = nullptr;
    QTimer* FRecoveryTimer = nullptr;
    QMenu* FBandMenu = nullptr;
    bool FSaved = false;
    bool FSyncingTabs = false;
};

}  // namespace reportengine
