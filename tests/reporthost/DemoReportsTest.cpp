// The demo reports end to end: signed in on the demo database through the real ktsd, each catalog
// template is loaded by the host, its dialog answered without a screen, and prepared to pages.
#include "DemoFolder.h"

#include "catalog/TemplatePath.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/PreparedPages.h"
#include "reporthost/FrComponents.h"
#include "session/DataModule.h"

#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// The demo folder, with its database and ktsd, is built once for the suite, while each test gets a
// fresh data module signed in and a fresh host.
class DemoReports : public ::testing::Test {
protected:
    // Created with new so that one DemoFolder outlives every test of the suite and is deleted once
    // after the last.
    static void SetUpTestSuite() { folder = new testenv::DemoFolder(); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Points the default database at the suite's ktsd port, signs in with the demo code and hands
    // the host the shared headless runner, so the tests can change its answers afterwards.
    DemoReports() {
        data.DefaultDB->SetPort(folder->port());
        QString error;
        EXPECT_TRUE(data.SignIn(testenv::kDemoPassCode, &error)) << error.toStdString();
        host.SetDialogRunner(answers);
    }

    // The texts of every page, in order.
    QStringList pageTexts() const {
        QStringList texts;
        const TfrxPreparedPages& pages = host.frReport1->PreparedPages();
        for (int i = 0; i < pages.Count(); ++i)
            for (const PreparedItem& item : pages.Page(i)->Items)
                for (const TextLine& line : item.Lines)
                    texts << line.Text;
        return texts;
    }

    static testenv::DemoFolder* folder;
    session::TDataDB data;
    reporthost::TFrComponents host;
    std::shared_ptr<TfrxHeadlessDialogRunner> answers =
        std::make_shared<TfrxHeadlessDialogRunner>();
};

testenv::DemoFolder* DemoReports::folder = nullptr;

TEST_F(DemoReports, EachCatalogReportRunsToPagesOrSaysWhyNot) {
    struct Case {
        const char* report;
        QList<QPair<QString, QString>> answers;
        bool ok;
        QStringList texts;  // each must appear on some page
        QString error;      // part of the failure's text
    } const cases[] = {
        {"Журнал событий",
         {{"DateFromEdit", "01.06.2026"}, {"DateToEdit", "30.06.2026"}},
         true,
         {"Журнал событий", "с 01.06.2026 по 30.06.2026", "Турникет 1, центральная проходная"},
         {}},
        {"Нарушения режима доступа",
         {{"DateFromEdit", "01.06.2026"}, {"DateToEdit", "31.08.2026"}},
         true,
         {"Нарушения режима доступа"},
         {}},
        {"Список сотрудников", {}, true, {"Список сотрудников", "Всего сотрудников: 203"}, {}},
        {"Список устройств",
         {},
         true,
         {"Список устройств", "Охранная зона: касса", "турникет"},
         {}},
        // The demo operators' codes, decoded by the script function the template calls.
        {"Карты и пароли", {}, true, {"Карты и пароли", "1001"}, {}},
        {"Тревоги за сегодня", {}, true, {"Тревог не было"}, {}},
        {"Журнал событий (старый формат)", {}, false, {}, "EventLogOld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Clearing first keeps one report's dialog answers from reaching the next report.
        answers->ClearAnswers();
        for (const auto& [control, value] : c.answers)
            answers->SetAnswer(control, platform::Variant(value));
        // The host must report the catalog name itself as the template base name.
        ASSERT_TRUE(host.LoadTemplate(TemplatePath(c.report))) << host.LastError().toStdString();
        EXPECT_EQ(host.TemplateBaseName(), c.report);
        EXPECT_EQ(host.ShowReport(), c.ok) << host.LastError().toStdString();
        // A report that must fail is checked only for its reason, and its pages are not looked at.
        if (!c.ok) {
            EXPECT_TRUE(host.LastError().contains(c.error)) << host.LastError().toStdString();
            continue;
        }
        EXPECT_GE(host.frReport1->PreparedPages().Count(), 1);
        const QStringList texts = pageTexts();
        for (const QString& text : c.texts)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    }
}

// A period that ends before it starts makes ShowReport return false, with an error naming the
// report and no pages prepared.
TEST_F(DemoReports, TheEventsDialogRefusesAPeriodThatEndsBeforeItStarts) {
    answers->SetAnswer("DateFromEdit", platform::Variant(QStringLiteral("30.06.2026")));
    answers->SetAnswer("DateToEdit", platform::Variant(QStringLiteral("01.06.2026")));
    ASSERT_TRUE(host.LoadTemplate(TemplatePath("Журнал событий")));
    EXPECT_FALSE(host.ShowReport());
    EXPECT_TRUE(host.LastError().contains("Журнал событий")) << host.LastError().toStdString();
    EXPECT_EQ(host.frReport1->PreparedPages().Count(), 0);
}

}  // namespace
