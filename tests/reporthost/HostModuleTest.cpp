// The report host bound to a window: the blank first page, the export submenu and its quick
// buttons, the filters' options.
#include "reporthost/FrComponents.h"

#include "reportengine/export/ExportFilter.h"
#include "reportengine/model/Report.h"
#include "reportengine/preview/Preview.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "TinyTemplate.h"

using namespace reportengine;
using reporthost::TFrComponents;

namespace {

// A window that records what the host asks of it.
class HostWindow : public reporthost::TReportHostWindow {
public:
    // The host draws into this preview: HostPreview returns its address, and AttachReports hands
    // it each report it receives, in order.
    TfrxPreview Preview;
    std::vector<TfrxReport*> Attached;
    // Caption and tag pairs in call order. ClearExportItems empties the list, so only the last
    // filling of the menu is seen.
    QList<QPair<QString, int>> Items;
    TfrxCustomExportFilter* Pdf = nullptr;
    TfrxCustomExportFilter* Mail = nullptr;
    // Both flags start false, so a visibility test passes only if SetQuick* was actually called
    // with false.
    bool PdfVisible = false, MailVisible = false;

    TfrxPreview* HostPreview() override { return &Preview; }
    void AttachReports(const std::vector<TfrxReport*>& reports) override {
        Attached = reports;
        for (TfrxReport* r : reports)
            Preview.AttachReport(r);
    }
    void ClearExportItems() override { Items.clear(); }
    void AddExportItem(const QString& caption, int tag) override { Items.append({caption, tag}); }
    void SetQuickPdf(TfrxCustomExportFilter* filter, bool visible) override {
        Pdf = filter;
        PdfVisible = visible;
    }
    void SetQuickEmail(TfrxCustomExportFilter* filter, bool visible) override {
        Mail = filter;
        MailVisible = visible;
    }
};

TEST(ReportHost, SetUpShowsOneBlankPageAndFourteenExportItems) {
    TFrComponents host;
    HostWindow window;
    host.PrepareReportHost(window);

    // The order matters: frReport1 comes first, then frReport2, as the host passes them.
    EXPECT_EQ(window.Attached, (std::vector<TfrxReport*>{host.frReport1, host.frReport2}));
    EXPECT_EQ(window.Preview.PageCount(), 1);
    EXPECT_TRUE(host.frReport1->FileName.isEmpty());
    EXPECT_EQ(host.frReport1->ReportPages().size(), 1u);

    // The host has 15 filters with tags 0 to 14 (see the next test), so 14 items means exactly one
    // filter is left out of the menu.
    ASSERT_EQ(window.Items.size(), 14);
    EXPECT_EQ(window.Items.front().second, 1);  // the dot-matrix printer at 0 is left out
    for (const auto& [caption, tag] : window.Items) {
        EXPECT_TRUE(caption.endsWith("...")) << caption.toStdString();
        // ASSERT ends the test here, so the next line never dereferences a null filter.
        ASSERT_NE(host.ExportFilter(tag), nullptr);
        EXPECT_EQ(caption, host.ExportFilter(tag)->GetDescription() + "...");
    }
    EXPECT_FALSE(window.PdfVisible);
    EXPECT_FALSE(window.MailVisible);
    // metaObject reports the namespace-qualified name, so this also pins the namespace the filter
    // class is declared in.
    EXPECT_EQ(QString(window.Pdf->metaObject()->className()), "reportengine::TfrxPDFExport");
    EXPECT_EQ(QString(window.Mail->metaObject()->className()), "reportengine::TfrxMailExport");
}

TEST(ReportHost, QuickButtonsFollowThePreviewButtons) {
    struct Case {
        int extra;
        bool pdf, mail;
    } const cases[] = {
        {0, false, false},
        {pbExportQuick, true, true},
        {pbExportQuick | pbNoEmail, true, false},
        {pbNoEmail, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host, so flags from one case never add to the next.
        TFrComponents host;
        // The case's flags are ORed onto the host's defaults. The table shows the PDF button needs
        // pbExportQuick, and the e-mail button also needs pbNoEmail to be absent.
        host.PreviewButtons |= c.extra;
        HostWindow window;
        host.PrepareReportHost(window);
        EXPECT_EQ(window.PdfVisible, c.pdf) << c.extra;
        EXPECT_EQ(window.MailVisible, c.mail) << c.extra;
        EXPECT_EQ(window.Items.size(), 14);  // the menu keeps the e-mail item either way
    }
}

TEST(ReportHost, ReportsAndFiltersCarryTheHostSettings) {
    TFrComponents host;
    for (TfrxReport* report : {host.frReport1, host.frReport2}) {
        EXPECT_EQ(report->IniFile, "\\Software\\Tamur\\ZarinPro\\Vellumar\\Fast Reports");
        EXPECT_EQ(report->ScriptLanguage, "PascalScript");
        EXPECT_FALSE(report->PreviewOptions.AllowEdit);
        EXPECT_EQ(report->PreviewOptions.ZoomMode, zmPageWidth);
        EXPECT_EQ(report->PrintOptions.Printer, "По умолчанию");
    }
    EXPECT_FALSE(host.frReport1->EngineOptions.DoublePass);
    EXPECT_TRUE(host.frReport2->EngineOptions.DoublePass);
    // This is the full set, including tag 0, which the menu omits.
    ASSERT_EQ(host.ExportFilters().size(), 15u);
    for (const auto& filter : host.ExportFilters()) {
        EXPECT_TRUE(filter->property("UseFileCache").toBool());
        EXPECT_FALSE(filter->property("OverwritePrompt").toBool());
        // Every option the host sets is one the filter has.
        EXPECT_TRUE(filter->dynamicPropertyNames().isEmpty()) << filter->objectName().toStdString();
    }
    EXPECT_EQ(host.ExportFilter(14)->property("Separator").toString(), ";");  // CSV
    EXPECT_EQ(host.ExportFilter(12)->property("SmtpPort").toInt(), 25);       // e-mail
}

// The preview's preparation processes events, so a second run can be asked for meanwhile (a
// double click and Enter): it must not replace the template the running one reads.
TEST(ReportHost, NoTemplateIsLoadedWhileAReportIsPrepared) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Отчет.fr3");
    testenv::Sandbox::writeFile(path, testenv::kTinyTemplate);
    TFrComponents host;
    HostWindow window;
    host.PrepareReportHost(window);
    ASSERT_TRUE(host.LoadTemplate(path));
    int reloads = 0, refused = 0;
    // The host reports progress while preparing. Each report tries both a reload and a second run.
    // The call counts as refused only if both are turned down.
    host.frReport1->OnProgress = [&](int, int) {
        ++reloads;
        // The && short-circuits: if the reload succeeds, ShowReport is not tried, and that call
        // does not count as refused.
        refused += !host.LoadTemplate(path) && !host.ShowReport();
    };
    EXPECT_TRUE(host.ShowReport()) << host.LastError().toStdString();
    // This guards against refused == reloads passing as 0 == 0 when no progress was ever reported.
    EXPECT_GT(reloads, 0);
    EXPECT_EQ(refused, reloads);
    EXPECT_GT(host.frReport1->PreparedPages().Count(), 0);
}

TEST(ReportHost, ATemplateThatDoesNotExistLoadsNothingAndRaisesNothing) {
    TFrComponents host;
    EXPECT_FALSE(host.LoadTemplate("/nonexistent/Отчет.fr3"));
    // A missing file is a plain false, with no error text left behind for the caller to show.
    EXPECT_TRUE(host.LastError().isEmpty());
    EXPECT_TRUE(host.frReport1->FileName.isEmpty());
    EXPECT_TRUE(host.TemplateBaseName().isEmpty());
}

}  // namespace
