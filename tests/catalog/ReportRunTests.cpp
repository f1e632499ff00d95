// Running catalog reports: the template look-up, the preview and print commands through the real
// report host, and the history kept in the registry (order, case-insensitive de-duplication,
// seven entries, holes closed when read, write errors).
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include "RunFixture.h"
#include "platform/Exception.h"

namespace {

// Six reports sit in two folders. "Отчет" and "ОТЧЕТ" differ only in letter case and share one
// template. SetUp writes no template for "Нет файла", which makes it the missing-file case.
const QByteArray kCatalog = R"(<Catalog Name="Отчеты">
  <Groups Name="Персонал">
    <Pattern Name="Отчет"/>
    <Pattern Name="Report B"/>
    <Pattern Name="Нет файла"/>
  </Groups>
  <Groups Name="Архив">
    <Pattern Name="ОТЧЕТ"/>
    <Pattern Name="Третий"/>
    <Pattern Name="Четвертый"/>
  </Groups>
</Catalog>)";

// Each test starts from the fixture's sandbox with this catalog, four templates and a loaded frame
// whose history request refills FHistory from the registry.
class ReportRunTest : public RunTest {
protected:
    void SetUp() override {
        writeCatalog(kCatalog);
        writeTemplate("Отчет.fr3");
        writeTemplate("report b.FR3");  // capitals in the catalog, not in the file
        writeTemplate("Третий.fr3");
        writeTemplate("Четвертый.fr3");
        form = loadedForm();
        // A message box while loading means the catalog or its history did not load, so the test
        // stops here and prints the texts.
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    // The actions work on the tree's current node, so the node is made current before the trigger.
    void preview(const QString& caption) {
        select(*form, caption);
        form->PreviewReport->trigger();
    }
    // appDir() ends in a separator, so the folder name is appended directly.
    QString templateFile(const QString& fileName) const {
        return sandbox.appDir() + "Reports/" + fileName;
    }

    std::unique_ptr<TReportForm> form;
};

// TemplatePath compares file names without regard to case, extension included. When nothing
// matches, it falls back to Reports/<name>.fr3 below the application folder.
TEST_F(ReportRunTest, TemplatePathFindsTheFileWhateverTheLetterCase) {
    struct Case {
        const char* name;
        const char* file;  // the path found, below the application folder
    } cases[] = {
        {"Отчет", "Reports/Отчет.fr3"},
        {"ОТЧЕТ", "Reports/Отчет.fr3"},  // Cyrillic capitals too
        {"Report B", "Reports/report b.FR3"},
        {"Нет файла", "Reports/Нет файла.fr3"},  // nothing found: the rule's own path
    };
    // The name streamed into a failure says which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(form->TemplatePath(c.name), sandbox.appDir() + c.file) << c.name;

    // The lower-case "report b" still finds "report b.FR3", and no box is shown.
    EXPECT_TRUE(form->TemplateExists("report b"));
    EXPECT_TRUE(messages.isEmpty());
    // A folder with the template's name is no template.
    QDir().mkpath(templateFile("Папка.fr3"));
    // A directory exists under the template's name, yet TemplateExists answers false and shows the
    // not-found box once.
    EXPECT_FALSE(form->TemplateExists("Папка"));
    EXPECT_EQ(messages, QStringList{"Файл отчета Папка не найден !"});
}

TEST_F(ReportRunTest, PreviewLoadsTheTemplateAndPutsItOnTopOfTheHistory) {
    // The spy counts successful previews, since each one emits the zoom request once.
    QSignalSpy zoom(form.get(), &TReportForm::zoomBoxUpdateRequested);
    preview("Report B");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The host holds the file's own spelling, not the catalog caption's.
    EXPECT_EQ(loadedFile(), templateFile("report b.FR3"));
    EXPECT_EQ(zoom.count(), 1);
    // The history keeps the catalog caption, not the file name.
    EXPECT_EQ(form->FHistory, QStringList{"Report B"});

    preview("Третий");
    preview("Четвертый");
    EXPECT_EQ(form->FHistory, QStringList({"Четвертый", "Третий", "Report B"}));
    // The middle one moves to the top; the one below it keeps its place.
    preview("Третий");
    EXPECT_EQ(form->FHistory, QStringList({"Третий", "Четвертый", "Report B"}));
    // Eight values are read, H1 to H8. Only the first three were written; the rest read as "-".
    EXPECT_EQ(storedHistory(),
              QStringList({"Третий", "Четвертый", "Report B", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(zoom.count(), 4);
}

TEST_F(ReportRunTest, SameReportInAnotherCaseKeepsOneEntrySpelledAsTheLatest) {
    preview("Отчет");
    preview("Третий");
    preview("ОТЧЕТ");  // another catalog entry, the same file
    EXPECT_EQ(loadedFile(), templateFile("Отчет.fr3"));
    // The older "Отчет" entry is dropped and the new spelling goes on top, leaving two entries.
    EXPECT_EQ(form->FHistory, QStringList({"ОТЧЕТ", "Третий"}));
    EXPECT_EQ(storedHistory(), QStringList({"ОТЧЕТ", "Третий", "-", "-", "-", "-", "-", "-"}));
}

// Eight additions keep only the newest seven, so "Отчет 1" falls off. H8, written beforehand, is
// left as it was.
TEST_F(ReportRunTest, SevenEntriesAtMostAndValuesBeyondH7NeverTouched) {
    // H8 is stored before any addition, so any write to it would show.
    storeHistory({{"H8", "Восьмой"}});
    for (int i = 1; i <= 8; ++i)
        form->AddToHistory(QStringLiteral("Отчет %1").arg(i));
    const QStringList newestSeven = {"Отчет 8", "Отчет 7", "Отчет 6", "Отчет 5",
                                     "Отчет 4", "Отчет 3", "Отчет 2"};
    EXPECT_EQ(form->FHistory, newestSeven);
    EXPECT_EQ(storedHistory(), newestSeven + QStringList{"Восьмой"});
}

// Only non-empty string values from H1 to H7 count: H4 is empty, H7 is an integer and H8 lies
// beyond the range. The three names found are packed together, with no gaps for H2 and H5.
TEST_F(ReportRunTest, ReadingClosesHolesAndSkipsWhatIsNoName) {
    storeHistory({{"H1", "Первый"}, {"H3", "Третий"}, {"H4", ""}, {"H6", "Шестой"}, {"H8", "X"}});
    {
        // The block ends this registry object's life before the form reads the key.
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(TReportForm::kHistoryKey, false));
        // This is an integer, not a string, in a slot that is otherwise in range.
        registry.WriteInteger("H7", 7);
    }
    form->ReadHistory();
    EXPECT_EQ(form->FHistory, QStringList({"Первый", "Третий", "Шестой"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportRunTest, UnreadableHistoryIsEmptyWithoutAWord) {
    // The registry folder is pointed at a path that a plain file then occupies, so the key cannot
    // be opened.
    testenv::ScopedEnv noRegistry("VELLUMAR_REGISTRY_DIR", sandbox.path() + "/missing");
    sandbox.writeFile(sandbox.path() + "/missing", "a file where the folder should be");
    form->ReadHistory();
    EXPECT_TRUE(form->FHistory.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ReportRunTest, HistoryItemPreviewsWithoutTouchingTheHistory) {
    preview("Третий");
    preview("Четвертый");
    const QStringList before = storedHistory();
    // The spy is created after the earlier previews, so it counts only the history run.
    QSignalSpy zoom(form.get(), &TReportForm::zoomBoxUpdateRequested);
    // The argument is the history menu's caption: a position, a dot and the report name. The run
    // previews the report and leaves FHistory and the stored values as they were.
    form->PreviewReportExecuteHistory("2. Третий");
    EXPECT_EQ(loadedFile(), templateFile("Третий.fr3"));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(form->FHistory, QStringList({"Четвертый", "Третий"}));
    EXPECT_EQ(storedHistory(), before);
    EXPECT_TRUE(messages.isEmpty());
}

// A missing template: the box, nothing loaded, the history as it was; the same from the history
// once the file has gone.
TEST_F(ReportRunTest, MissingTemplateLoadsNothingAndLeavesTheHistory) {
    preview("Третий");
    // This is a byte snapshot of the hive file. It is compared at the end to show that no failed
    // run wrote to it.
    const QByteArray hive = testenv::Sandbox::readFile(
        platform::Registry::hiveFilePath(platform::RootKey::HKEY_LOCAL_MACHINE));
    QSignalSpy zoom(form.get(), &TReportForm::zoomBoxUpdateRequested);

    // The missing template shows the box; it neither loads a file nor touches the history.
    preview("Нет файла");
    ASSERT_EQ(messages, QStringList{"Файл отчета Нет файла не найден !"});
    EXPECT_EQ(loadedFile(), templateFile("Третий.fr3"));
    EXPECT_EQ(form->FHistory, QStringList{"Третий"});

    // Removing the file makes the later history run fail the same way.
    ASSERT_TRUE(QFile::remove(templateFile("Третий.fr3")));
    form->PreviewReportExecuteHistory("1. Третий");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "Файл отчета Третий не найден !");
    // Printing checks the same template and adds a third box.
    form->PrintReport->trigger();  // "Нет файла" is still selected
    EXPECT_EQ(messages.size(), 3);

    // None of the three failed runs asked for a zoom update.
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_EQ(form->FHistory, QStringList{"Третий"});
    EXPECT_EQ(testenv::Sandbox::readFile(
                  platform::Registry::hiveFilePath(platform::RootKey::HKEY_LOCAL_MACHINE)),
              hive);
}

// The fixture's modal handler cancels the print dialog, so printing stops after the report is
// prepared, with the template loaded.
TEST_F(ReportRunTest, PrintingLoadsTheTemplateButLeavesTheHistory) {
    preview("Третий");
    select(*form, "Четвертый");
    form->PrintReport->trigger();
    EXPECT_EQ(loadedFile(), templateFile("Четвертый.fr3"));
    EXPECT_EQ(form->FHistory, QStringList{"Третий"});
    // H1 keeps the earlier preview, and H2 is still absent.
    EXPECT_EQ(storedHistory().first(), "Третий");
    EXPECT_EQ(storedHistory()[1], "-");
}

TEST_F(ReportRunTest, DoubleClickPreviewsReportsOnly) {
    QSignalSpy zoom(form.get(), &TReportForm::zoomBoxUpdateRequested);
    // With no node selected, the request does nothing.
    emit form->previewRequested();  // nothing selected yet
    // Double clicks on the root and on a folder run nothing.
    for (const char* caption : {"Отчеты", "Персонал"}) {
        QTreeWidgetItem* node = nodeByCaption(*form, caption);
        form->twReports->setCurrentItem(node);
        emit form->twReports->itemDoubleClicked(node, 0);
    }
    // The double click runs through the event loop, so events are processed before the checks.
    QCoreApplication::processEvents();  // the double click runs once its event is handled
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_TRUE(loadedFile().isEmpty());
    EXPECT_TRUE(form->FHistory.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    QTreeWidgetItem* report = nodeByCaption(*form, "Отчет");
    form->twReports->setCurrentItem(report);
    // The same double click on a report previews it and puts it in the history.
    emit form->twReports->itemDoubleClicked(report, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(loadedFile(), templateFile("Отчет.fr3"));
    EXPECT_EQ(form->FHistory, QStringList{"Отчет"});
}

// Without write access to the machine hive the registry's own error stops the preview before
// anything is loaded, and the history in memory stays what the registry holds.
TEST_F(ReportRunTest, HistoryWriteErrorStopsThePreview) {
    preview("Третий");
    const QString hive = platform::Registry::hiveFilePath(platform::RootKey::HKEY_LOCAL_MACHINE);
    // The hive becomes read-only for everyone, so the next history write fails.
    ASSERT_TRUE(
        QFile::setPermissions(hive, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The history is written before the template is loaded. The write fails, the box shows the
    // registry's text, and nothing is loaded.
    preview("Четвертый");
    // Called directly, AddToHistory lets the registry exception through. The preview above is what
    // turned it into the box.
    EXPECT_THROW(form->AddToHistory("Четвертый"), platform::ERegistryException)
        << "the error is the caller's to show";
    // Owner write access is restored before the remaining checks.
    QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(messages, QStringList{"Failed to set data for 'H1'"});
    EXPECT_EQ(loadedFile(), templateFile("Третий.fr3"));
    EXPECT_EQ(form->FHistory, QStringList{"Третий"});
}

}  // namespace
