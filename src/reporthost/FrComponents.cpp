/*
 * Implements the report host. The constructor builds both reports and the query component family,
 * configures them, creates one configured export filter per registered format, installs the
 * default designer hook and publishes itself in the global FrComponents. PrepareReportHost binds a
 * window. After that, LoadTemplate followed by ShowReport, PrintReport or ExportReport work on
 * frReport1. All three go through Prepare, which refuses re-entry through FPreparing and records
 * failures in FLastError.
 */
#include "reporthost/FrComponents.h"

#include "dataclient/UZTable.h"
#include "platform/Exception.h"
#include "platform/LangDispatcher.h"
#include "platform/MessageBox.h"
#include "reportdata/ZarinComponents.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/PdfExport.h"
#include "reportengine/export/RtfExport.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/preview/Preview.h"
#include "session/DataModule.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QVariant>

namespace reporthost {

using namespace reportengine;

// Set by the constructor and cleared only by the destructor of the same instance; null before
// construction and after destruction.
TFrComponents* FrComponents = nullptr;

namespace {

// Texts looked up by key; the table is built on first use and is shared with ReportHostTexts.
const platform::StringTable& HostTexts() {
    static const platform::StringTable table(
        "TFrComponents", {{"ReportFailed", "Ошибка формирования отчета \"%1\""},
                          {"NoDesigner", "Конструктор отчетов недоступен"},
                          {"NewTemplateFailed", "Не удалось создать шаблон отчета %1: %2"},
                          {"AskReconnect", "Переподключится к серверу данных?"}});
    return table;
}

// The engine's settings key: preview, page set-up, export and e-mail settings live under it.
const QString kSettingsKey = QStringLiteral("\\Software\\Tamur\\ZarinPro\\Vellumar\\Fast Reports");

constexpr int kPreviewButtons = pbPrint | pbLoad | pbSave | pbExport | pbZoom | pbFind | pbOutline |
                                pbPageSetup | pbTools | pbEdit | pbNavigator;

// One property set on filters of one format; Property must name a property the filter class
// declares, which CreateExportFilters asserts in debug builds.
struct FilterOption {
    ExportFormat Format;
    const char* Property;
    QVariant Value;
};

// What operators get from each filter; everything else stays the engine's default.
const std::vector<FilterOption>& FilterOptions() {
    using F = ExportFormat;
    // Several rows per format; CreateExportFilters applies each row, in list order, to the filter
    // whose format matches.
    static const std::vector<FilterOption> options = {
        {F::DotMatrix, "EscModel", 0},
        {F::DotMatrix, "GraphicFrames", false},
        {F::DotMatrix, "SaveToFile", false},
        {F::DotMatrix, "UseIniSettings", true},
        {F::RTF, "ExportEMF", true},
        {F::RTF, "Wysiwyg", true},
        {F::RTF, "HeaderFooterMode", int(hfText)},
        {F::RTF, "AutoSize", false},
        {F::SimpleText, "Frames", false},
        {F::SimpleText, "EmptyLines", false},
        {F::SimpleText, "OEMCodepage", false},
        {F::HTML, "FixedWidth", true},
        {F::HTML, "Background", false},
        {F::HTML, "Centered", false},
        {F::HTML, "EmptyLines", true},
        {F::XLS, "ExportEMF", true},
        {F::XLS, "AsText", false},
        {F::XLS, "Background", true},
        {F::XLS, "FastExport", true},
        {F::XLS, "PageBreaks", true},
        {F::XLS, "EmptyLines", true},
        {F::XML, "Background", true},
        {F::XML, "EmptyLines", true},
        {F::PDF, "PrintOptimized", false},
        {F::PDF, "Outline", false},
        {F::PDF, "Background", false},
        {F::PDF, "HTMLTags", true},
        {F::PDF, "ProtectionFlags", int(ePrint | eModify | eCopy | eAnnot)},
        {F::PDF, "HideToolbar", false},
        {F::PDF, "HideMenubar", false},
        {F::PDF, "HideWindowUI", false},
        {F::PDF, "FitWindow", false},
        {F::PDF, "CenterWindow", false},
        {F::PDF, "PrintScaling", false},
        {F::ODS, "Background", true},
        {F::ODS, "EmptyLines", true},
        {F::ODT, "Background", true},
        {F::ODT, "EmptyLines", true},
        {F::ODT, "SuppressPageHeadersFooters", false},
        {F::Mail, "SmtpPort", 25},
        {F::Mail, "ShowExportDialog", true},
        {F::Mail, "UseIniFile", true},
        {F::Mail, "SettingsKey", kSettingsKey},
        {F::CSV, "Separator", QStringLiteral(";")},
        {F::CSV, "OEMCodepage", false},
    };
    return options;
}

}  // namespace

TFrComponents::TFrComponents(QObject* owner)
    : QObject(owner),
      frReport1(new TfrxReport()),
      frReport2(new TfrxReport()),
      frxZarinComponents1(new reportdata::TfrxZarinComponents()),
      PreviewButtons(kPreviewButtons) {
    frReport1->setObjectName(QStringLiteral("frReport1"));
    frReport2->setObjectName(QStringLiteral("frReport2"));
    frxZarinComponents1->setObjectName(QStringLiteral("frxZarinComponents1"));
    // With the host as parent, frxZarinComponents1 goes with QObject's child cleanup; the reports
    // are deleted explicitly earlier and leave the child list at that point.
    frReport1->setParent(this);
    frReport2->setParent(this);
    frxZarinComponents1->setParent(this);
    reportdata::RegisterZarinComponents();
    // Without a data module the component family keeps no default database.
    if (session::DataDB)
        frxZarinComponents1->SetDefaultDatabase(session::DataDB->DefaultDB);
    // ConfigureReport reads PreviewButtons and FDialogRunner, so both are set before this call;
    // FDialogRunner is still empty here, so no dialog runner is bound yet.
    ConfigureReport(*frReport1);
    ConfigureReport(*frReport2);
    // Only frReport2 runs two passes; ConfigureReport never touches EngineOptions, so
    // reconfiguring later keeps this setting.
    frReport2->EngineOptions.DoublePass = true;
    CreateExportFilters();
    DesignerHook = [](TfrxReport& report) { return report.DesignReport(); };
    // Published last, once the object is fully configured.
    FrComponents = this;
}

TFrComponents::~TFrComponents() {
    if (FrComponents == this)
        FrComponents = nullptr;
    // The reports go before the database component family their queries read.
    delete frReport1;
    delete frReport2;
}

// Called at construction, on binding a window and after each Clear, so every fresh report gets the
// host's options again.
void TFrComponents::ConfigureReport(TfrxReport& report) {
    report.ScriptLanguage = QStringLiteral("PascalScript");
    report.IniFile = kSettingsKey;
    report.DotMatrixReport = false;
    report.PreviewOptions.AllowEdit = false;
    report.PreviewOptions.Buttons = PreviewButtons;
    report.PreviewOptions.Maximized = false;
    report.PreviewOptions.Zoom = 1.0;
    report.PreviewOptions.ZoomMode = zmPageWidth;
    report.PrintOptions.Printer = QStringLiteral("По умолчанию");
    // This is a raw pointer into FDialogRunner, so whenever FDialogRunner changes, both reports
    // must be given the new pointer, as SetDialogRunner and LoadTemplate do.
    report.DialogRunner = FDialogRunner.get();
}

void TFrComponents::CreateExportFilters() {
    // Filters are appended in registration order; the vector index is the tag that ExportFilter
    // looks up.
    for (const RegisteredExportFilter& registered : RegisteredExportFilters()) {
        std::unique_ptr<TfrxCustomExportFilter> filter =
            CreateExportFilter(registered.Slot->Format);
        // The object name is the class name without its first character; e.g. "TfrxPDFExport"
        // becomes "frxPDFExport".
        filter->setObjectName(QString::fromLatin1(registered.Slot->ClassName).mid(1));
        filter->setProperty("UseFileCache", true);
        filter->setProperty("ShowProgress", true);
        filter->setProperty("OverwritePrompt", false);
        for (const FilterOption& option : FilterOptions())
            if (option.Format == registered.Slot->Format) {
                // QObject::setProperty returns false when the name is not a declared property (it
                // then adds a dynamic one), so the assert catches misspelled option names.
                const bool known = filter->setProperty(option.Property, option.Value);
                Q_ASSERT_X(known, "TFrComponents", option.Property);
            }
        FExportFilters.push_back(std::move(filter));
    }
}

TfrxCustomExportFilter* TFrComponents::ExportFilter(int tag) const {
    // A negative or out-of-range tag gives null rather than an exception.
    if (tag < 0 || tag >= int(FExportFilters.size()))
        return nullptr;
    return FExportFilters[size_t(tag)].get();
}

void TFrComponents::SetDialogRunner(std::shared_ptr<TfrxDialogRunner> runner) {
    // Shared ownership keeps the runner alive while either report holds its raw pointer.
    FDialogRunner = std::move(runner);
    frReport1->DialogRunner = FDialogRunner.get();
    frReport2->DialogRunner = FDialogRunner.get();
}

void TFrComponents::PrepareReportHost(TReportHostWindow& window) {
    // Only a raw pointer is kept, so the window must outlive this binding.
    FWindow = &window;
    ConfigureReport(*frReport1);
    ConfigureReport(*frReport2);
    TfrxPreview* preview = window.HostPreview();
    // Dialogs become modal on the preview's top-level window, or get no parent when there is no
    // preview.
    SetDialogRunner(std::make_shared<TfrxModalDialogRunner>(preview ? preview->window() : nullptr));
    window.AttachReports({frReport1, frReport2});
    if (preview) {
        preview->SetZoom(frReport1->PreviewOptions.Zoom);
        preview->SetZoomMode(frReport1->PreviewOptions.ZoomMode);
    }
    // Runs after FWindow is set, so the blank page is shown in the bound preview.
    ResetToBlankReport();

    window.ClearExportItems();
    const int buttons = frReport1->PreviewOptions.Buttons;
    const bool quick = buttons & pbExportQuick;
    const bool noEmail = buttons & pbNoEmail;
    // With e-mail disabled, the quick e-mail button is cleared and hidden up front, and the Mail
    // branch below is skipped.
    if (noEmail)
        window.SetQuickEmail(nullptr, false);
    for (const RegisteredExportFilter& registered : RegisteredExportFilters()) {
        const ExportFormat format = registered.Slot->Format;
        // Dot-matrix output gets no menu item or quick button, though its filter still exists.
        if (format == ExportFormat::DotMatrix)
            continue;
        // Each caption is the format's description followed by "..."; the item's tag is the
        // registration position.
        window.AddExportItem(
            reportengine::ExportFilterDescription(registered.Slot->Format) + QStringLiteral("..."),
            registered.Position);
        if (format == ExportFormat::PDF)
            window.SetQuickPdf(ExportFilter(registered.Position), quick);
        if (!noEmail && format == ExportFormat::Mail)
            window.SetQuickEmail(ExportFilter(registered.Position), quick);
    }
}

void TFrComponents::ResetToBlankReport() {
    // Clear removes the pages, so a new page parented to frReport1 is created; the cleared file
    // name marks the blank report and makes TemplateBaseName empty.
    frReport1->Clear();
    ConfigureReport(*frReport1);
    auto* page = new TfrxReportPage(frReport1);
    page->setObjectName(QStringLiteral("Page1"));
    frReport1->FileName.clear();
    if (FWindow && FWindow->HostPreview())
        FWindow->HostPreview()->ShowReport(*frReport1, true);
}

bool TFrComponents::LoadTemplate(const QString& path) {
    FLastError.clear();
    // The preparation under way processes events (progress, the cancel button): a second run
    // asked for meanwhile must not replace the template the first one is reading.
    if (FPreparing)
        return false;
    try {
        // A false return without an exception leaves LastError empty.
        if (!frReport1->LoadFromFile(path))
            return false;
    } catch (const platform::Exception& e) {
        FLastError = e.Message();
        // The message is shown only when a window is bound; callers without a window read
        // LastError.
        if (FWindow)
            platform::showError(nullptr, FLastError);
        return false;
    }
    // A template names its own preview and engine options; the settings key is the host's.
    frReport1->IniFile = kSettingsKey;
    // Reassigned after loading, as the settings key is, so the host's dialog runner stays in
    // effect.
    frReport1->DialogRunner = FDialogRunner.get();
    return true;
}

bool TFrComponents::Prepare() {
    if (FPreparing)
        return false;
    // QScopedValueRollback holds FPreparing true for the whole call and restores it on every exit,
    // including exceptions that are not caught below.
    const QScopedValueRollback preparing(FPreparing, true);
    FLastError.clear();
    TfrxPreview* preview = FWindow ? FWindow->HostPreview() : nullptr;
    bool ok = false;
    try {
        ok = preview ? preview->ShowReport(*frReport1, true) : frReport1->PrepareReport(true);
    } catch (const platform::Exception& e) {
        // An engine exception becomes the report's error text, so both kinds of failure are
        // handled alike below.
        frReport1->ErrorText = e.Message();
    }
    if (!ok) {
        FLastError = frReport1->ErrorText;
        // Nothing is shown when the failure left no text.
        if (preview && !FLastError.isEmpty())
            ShowFailure(preview->window());
    }
    return ok;
}

QString TFrComponents::FailureMessage(const QString& reason) const {
    // e.g. template "Sales.fr3" and reason "timeout" give the heading with "Sales" in place of %1,
    // then a line break, then "timeout".
    return HostTexts()("ReportFailed").arg(TemplateBaseName()) + u'\n' + reason;
}

void TFrComponents::ShowFailure(QWidget* parent) const {
    const QString message = FailureMessage(FLastError);
    // The lost link is recognised only by the data client's texts appearing in the message.
    const bool linkLost = FLastError.contains(dataclient::NotConnectedText()) ||
                          FLastError.contains(dataclient::LinkLostText());
    if (!linkLost || !OnReconnect) {
        platform::showError(parent, message);
        return;
    }
    const platform::MsgResult answer = platform::showMessage(
        parent, {QString(), message + QStringLiteral("\n\n") + HostTexts()("AskReconnect"),
                 platform::MsgType::Error, platform::MsgButtons::YesNo, platform::MsgResult::Yes});
    if (answer == platform::MsgResult::Yes)
        OnReconnect();
}

bool TFrComponents::ShowReport() {
    return Prepare();
}

bool TFrComponents::PrintReport() {
    if (!Prepare())
        return false;
    if (FWindow && FWindow->HostPreview()) {
        FWindow->HostPreview()->Print();
        return true;
    }
    // Without a window the pages are printed through a preview of their own, never shown.
    TfrxPreview preview;
    preview.SetPages(frReport1->SharedPreparedPages());
    preview.Print();
    return true;
}

bool TFrComponents::ExportReport(TfrxCustomExportFilter& filter, const QString& fileName) {
    if (!Prepare())
        return false;
    filter.SetFileName(fileName);
    if (!filter.Export(frReport1->PreparedPages())) {
        // The filter's own error text goes into LastError, which Prepare has already cleared.
        FLastError = filter.ErrorText();
        return false;
    }
    return true;
}

bool TFrComponents::NewTemplate(const QString& fileName, const QString& path) {
    FLastError.clear();
    if (FPreparing)
        return false;
    frReport1->Clear();
    ConfigureReport(*frReport1);
    auto* page = new TfrxReportPage(frReport1);
    page->setObjectName(QStringLiteral("Page1"));
    const TfrxDesignerSettings& settings = frxDesigner1;
    page->PaperSize = settings.DefaultPaperSize;
    page->SetPaperWidth(210);  // A4, the default paper
    page->SetPaperHeight(297);
    page->SetOrientation(settings.DefaultPortrait ? poPortrait : poLandscape);
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin =
        settings.DefaultMargin;
    page->Font.Name = settings.DefaultFontName;
    page->Font.SetSize(settings.DefaultFontSize);
    // The new template's script language comes from the designer settings and replaces the one
    // ConfigureReport just set.
    frReport1->ScriptLanguage = settings.DefaultScriptLanguage;
    frReport1->FileName = fileName;
    try {
        // Only platform exceptions are caught; the message names the target path and the writer's
        // reason.
        frReport1->SaveToFile(path);
    } catch (const platform::Exception& e) {
        FLastError = HostTexts()("NewTemplateFailed").arg(path, e.Message());
        return false;
    }
    return true;
}

bool TFrComponents::DesignReport() {
    FLastError.clear();
    if (!DesignerHook) {
        FLastError = HostTexts()("NoDesigner");
        return false;
    }
    // A replaced hook alone decides the result.
    return DesignerHook(*frReport1);
}

QString TFrComponents::TemplateBaseName() const {
    const QString name = QFileInfo(frReport1->FileName).fileName();
    // Drops the last four characters, whatever they are; e.g. "C:/t/Sales.fr3" gives "Sales", and
    // names shorter than four characters give "".
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

QString TFrComponents::TemplateProfilesKey() const {
    // Only the base name varies the key, so templates with the same file name in different folders
    // share their profiles.
    return QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\") +
           TemplateBaseName();
}

// Exposes the same table, built on first use.
const platform::StringTable& ReportHostTexts() {
    return HostTexts();
}

}  // namespace reporthost
