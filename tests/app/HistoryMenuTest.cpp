// Reports run from the main window: a double click shows the prepared report in the preview with
// its zoom in the zoom box; the history items under the preview button are numbered from the
// stored values with holes closed, refreshed after a preview from the catalog, and a chosen item
// changes nothing.
#include <QComboBox>
#include <QCoreApplication>
#include <QTreeWidget>

#include "AppFixture.h"
#include "TinyTemplate.h"
#include "catalog/Report.h"
#include "platform/Registry.h"
#include "reportengine/model/Report.h"
#include "reporthost/FrComponents.h"

namespace {

void storeHistory(const QList<QPair<QString, QString>>& values) {
    platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(TReportForm::kHistoryKey, true));
    for (const auto& [name, value] : values)
        registry.WriteString(name, value);
}

// Captions of the visible items; the hidden ones must still read "HistoryPreview".
QStringList visibleItems(const TMainForm& form) {
    QStringList captions;
    for (QAction* item : form.HistoryItems) {
        if (item->isVisible())
            captions << item->text();
        else
            EXPECT_EQ(item->text(), "HistoryPreview");
    }
    return captions;
}

QTreeWidgetItem* nodeByCaption(const TReportForm& catalog, const QString& caption) {
    for (int i = 0; i < catalog.nodeCount(); ++i)
        if (catalog.nodeAtAbsoluteIndex(i)->text(0) == caption)
            return catalog.nodeAtAbsoluteIndex(i);
    return nullptr;
}

TEST_F(AppTest, DoubleClickShowsTheReportAndItsZoom) {
    const QString path = sandbox.appDir() + "Reports/Рабочее время.fr3";
    sandbox.writeFile(path, testenv::kTinyTemplate);
    auto form = startProgram();
    reporthost::TFrComponents host;
    host.PrepareReportHost(*form);
    form->ZoomCB->setEditText("stale");

    QTreeWidgetItem* node = nodeByCaption(*form->ReportForm, "Рабочее время");
    ASSERT_NE(node, nullptr);
    form->ReportForm->twReports->setCurrentItem(node);
    emit form->ReportForm->twReports->itemDoubleClicked(node, 0);
    QCoreApplication::processEvents();  // the double click runs once its event is handled

    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(host.frReport1->FileName, path);
    EXPECT_EQ(form->frPreview->PageCount(), 1);
    EXPECT_EQ(form->ZoomCB->currentText(),
              QString::number(qRound(form->frPreview->EffectiveZoom() * 100)) + "%");
    EXPECT_EQ(form->HistoryItems[0]->text(), "1. Рабочее время");
    EXPECT_TRUE(form->HistoryItems[0]->isVisible());
}

TEST_F(AppTest, HistoryItemsFollowTheStoredHistory) {
    storeHistory({{"H1", "Журнал событий"}, {"H3", "Список устройств"}, {"H4", ""}});
    auto form = startProgram();
    EXPECT_EQ(visibleItems(*form), QStringList({"1. Журнал событий", "2. Список устройств"}));

    // A preview from the catalog renumbers them (no report host here: nothing is shown, the
    // history moves all the same).
    sandbox.writeFile(sandbox.appDir() + "Reports/Рабочее время.fr3", "<TfrxReport/>");
    TReportForm* catalog = form->ReportForm;
    catalog->twReports->setCurrentItem(nodeByCaption(*catalog, "Рабочее время"));
    catalog->PreviewReport->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(visibleItems(*form),
              QStringList({"1. Рабочее время", "2. Журнал событий", "3. Список устройств"}));
    EXPECT_EQ(catalog->FHistory.size(), 3);

    // Choosing an item runs its report and leaves the order; a missing template says so.
    form->HistoryItems[2]->trigger();
    EXPECT_EQ(messages, QStringList{"Файл отчета Список устройств не найден !"});
    EXPECT_EQ(visibleItems(*form),
              QStringList({"1. Рабочее время", "2. Журнал событий", "3. Список устройств"}));
}

// A name with "&" shows it (doubled in the caption, where a single one marks a shortcut) and
// its item runs that very name.
TEST_F(AppTest, HistoryItemsShowAndRunNamesWithAmpersands) {
    storeHistory({{"H1", "Ремонт && ТО & связь"}});
    auto form = startProgram();
    EXPECT_EQ(visibleItems(*form), QStringList{"1. Ремонт &&&& ТО && связь"});
    form->HistoryItems[0]->trigger();
    EXPECT_EQ(messages, QStringList{"Файл отчета Ремонт && ТО & связь не найден !"});
}

}  // namespace
