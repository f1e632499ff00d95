// The report host: the one module that owns and configures the report engine. It holds the two
// report objects (frReport1 runs every catalog template; frReport2 is configured and bound but
// never loaded), the designer's settings for new templates, the query component family's default
// database, and the export filters in menu order with the options operators get.
//
// Everything the catalog, the main window and the headless runner do with a template goes
// through here: load a file, prepare and show it in the bound preview, prepare and print, or
// prepare and export to a file. With no window bound (the headless runner, tests) showing only
// prepares.
//
// Lifetime: created once after the data module, lives until the program ends; reachable through
// the global `FrComponents` while it exists. Thread contract: UI thread only.
#pragma once

#include "platform/LangDispatcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace reportengine {
class TfrxReport;
class TfrxPreview;
class TfrxCustomExportFilter;
class TfrxDialogRunner;
}  // namespace reportengine

namespace reportdata {
class TfrxZarinComponents;
}

namespace reporthost {

// What the report designer gives a new template.
struct TfrxDesignerSettings {
    QString DefaultScriptLanguage = QStringLiteral("PascalScript");
    QString DefaultFontName = QStringLiteral("Arial");
    int DefaultFontSize = 10;   // height -13 at 96 dpi
    double DefaultMargin = 10;  // mm, every side
    int DefaultPaperSize = 9;   // A4
    bool DefaultPortrait = true;
    QString TemplateExt = QStringLiteral("fr3");
    bool Restrictions = false;
};

// What the host needs of the window that shows reports (the main window).
class TReportHostWindow {
public:
    virtual ~TReportHostWindow() = default;
    virtual reportengine::TfrxPreview* HostPreview() = 0;
    // Binds the reports to the preview and their progress events to the window's handlers.
    virtual void AttachReports(const std::vector<reportengine::TfrxReport*>& reports) = 0;
    // The export submenu: cleared, then one item per call, in order.
    virtual void ClearExportItems() = 0;
    virtual void AddExportItem(const QString& caption, int tag) = 0;
    // The quick buttons: the filter each runs (null when none) and whether it is shown.
    virtual void SetQuickPdf(reportengine::TfrxCustomExportFilter* filter, bool visible) = 0;
    virtual void SetQuickEmail(reportengine::TfrxCustomExportFilter* filter, bool visible) = 0;
};

class TFrComponents : public QObject {
    Q_OBJECT
public:
    explicit TFrComponents(QObject* owner = nullptr);
    ~TFrComponents() override;

    // --- components
    reportengine::TfrxReport* const frReport1;
    reportengine::TfrxReport* const frReport2;
    TfrxDesignerSettings frxDesigner1;
    reportdata::TfrxZarinComponents* const frxZarinComponents1;
    // The preview buttons both reports get (TfrxPreviewButton bits); PrepareReportHost shows the
    // quick export buttons by them.
    int PreviewButtons;

    // The export filters in registration order, configured; the index is the filter's tag.
    const std::vector<std::unique_ptr<reportengine::TfrxCustomExportFilter>>& ExportFilters()
        const {
        return FExportFilters;
    }
    reportengine::TfrxCustomExportFilter* ExportFilter(int tag) const;

    // Binds both reports to the window's preview and progress handlers, starts frReport1 as one
    // blank page shown in the preview, and builds the export submenu and the quick buttons.
    void PrepareReportHost(TReportHostWindow& window);
    TReportHostWindow* Window() const { return FWindow; }

    // --- what the catalog and the runner ask of frReport1
    // Loads the template file (a missing file is no error: the catalog checks first). False
    // with the reader's message in LastError when the file cannot be read, and false without a
    // word while frReport1 is being prepared.
    bool LoadTemplate(const QString& path);
    // Prepares frReport1 (dropping earlier pages; its dialog runs) and shows it in the bound
    // preview; without a window it only prepares. False when cancelled or failed; the failure's
    // reason is left in LastError and, when a window is bound, shown under a heading naming the
    // report (FailureMessage), with the offer to reconnect when the data server was lost.
    bool ShowReport();
    // Prepares frReport1, then prints the prepared pages through the preview's print command.
    bool PrintReport();
    // Prepares frReport1, then writes the prepared pages through the filter into fileName
    // (replaced only on success). False with LastError on failure.
    bool ExportReport(reportengine::TfrxCustomExportFilter& filter, const QString& fileName);
    // The base name of the template loaded in frReport1: its file name without the folder and
    // without the last four characters (".fr3"); empty for the blank report. It keys the saved
    // profiles of a template.
    QString TemplateBaseName() const;
    // The registry key (under HKEY_LOCAL_MACHINE) holding one subkey per saved profile of that
    // template: "\Software\TAMUR\ZARIN_PRO\Vellumar\TemplateProfile\" + TemplateBaseName().
    QString TemplateProfilesKey() const;
    const QString& LastError() const { return FLastError; }

    // --- templates made and changed from the catalog
    // Clears frReport1 to one empty page with the settings for new reports (A4 portrait, margins
    // 10 mm, Arial 10), names it fileName (as the designer shows it) and writes it to path. False
    // with LastError when the file cannot be written; no file is then left behind.
    bool NewTemplate(const QString& fileName, const QString& path);
    // Opens the report designer modally on frReport1, where the operator saves to the template's
    // own file. True when the operator saved; false with LastError when no designer is available.
    bool DesignReport();
    // The designer; the engine's own unless replaced (tests, hosts without a window system).
    std::function<bool(reportengine::TfrxReport&)> DesignerHook;
    // "Ошибка формирования отчета "<template name>"", then the reason as it came (a server's text
    // stays as the server sent it).
    QString FailureMessage(const QString& reason) const;
    // Asked to reconnect to the data server after a report failed for the lost link (the main
    // window's "Переподключится"); unset, no offer is made.
    std::function<void()> OnReconnect;

    // The dialog runner of frReport1 and frReport2 (modal on the window when bound, otherwise
    // whatever the runner set; none means every dialog counts as confirmed).
    void SetDialogRunner(std::shared_ptr<reportengine::TfrxDialogRunner> runner);

private:
    void CreateExportFilters();
    void ConfigureReport(reportengine::TfrxReport& report);
    void ResetToBlankReport();
    bool Prepare();
    void ShowFailure(QWidget* parent) const;

    std::vector<std::unique_ptr<reportengine::TfrxCustomExportFilter>> FExportFilters;
    TReportHostWindow* FWindow = nullptr;
    std::shared_ptr<reportengine::TfrxDialogRunner> FDialogRunner;
    QString FLastError;
    bool FPreparing = false;  // frReport1 is being prepared: it is not to be replaced meanwhile
};

// The host while it exists.
extern TFrComponents* FrComponents;

// The module's texts (for checking the language file against every window).
const platform::StringTable& ReportHostTexts();

}  // namespace reporthost
