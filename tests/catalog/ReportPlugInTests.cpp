// The template plug-in: which files count as new (ASCII letters compared in capitals, Cyrillic as
// it is, one file per catalog name), the dated folder they join, nothing the second time, and
// what happens when the catalog cannot be loaded or written.
#include <QDateTime>
#include <QFile>

#include "RegionalSettings.h"
#include "RunFixture.h"
#include "catalog/ReportPlugIn.h"
#include "platform/DateTime.h"
#include "platform/TextToValue.h"

namespace {

const QString kPrefix = "Новые шаблоны отчетов. Подключены ";

QStringList childCaptions(const QTreeWidgetItem* node) {
    QStringList list;
    for (int i = 0; i < node->childCount(); ++i)
        list << node->child(i)->text(0);
    return list;
}

class PlugInTest : public RunTest {
protected:
    void writeFiles(const QStringList& names) {
        for (const QString& name : names)
            writeTemplate(name);
    }
};

TEST_F(PlugInTest, EachCatalogNameClaimsOneFile) {
    writeFiles({"A.fr3", "b.FR3", "Б.fr3"});
    sandbox.writeFile(sandbox.appDir() + "Reports/a.fr3.txt", "not a template");
    struct Case {
        QStringList names;
        QStringList left;
    } cases[] = {
        {{}, {"A.FR3", "B.FR3", "Б.FR3"}},
        {{"a", "a"}, {"B.FR3", "Б.FR3"}},  // the second "a" finds nothing left to claim
        {{"B", "Нет"}, {"A.FR3", "Б.FR3"}},
        {{"б"}, {"A.FR3", "B.FR3", "Б.FR3"}},  // Cyrillic letters keep their case
        {{"Б", "A", "b"}, {}},
    };
    for (const Case& c : cases) {
        TIncForm incForm(sandbox.appDir());
        QStringList names = c.names;
        incForm.FindNewTemplates(names);
        EXPECT_EQ(names, c.left) << c.names.join(',').toStdString();
    }

    QStringList names = {"x"};
    TIncForm(sandbox.path() + "/nowhere/").FindNewTemplates(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(PlugInTest, NewFilesJoinOneDatedFolderOnce) {
    const platform::ScopedFormatSettings regional(testenv::commaDmy());
    writeCatalog(R"(<Catalog Name="Отчеты">
  <Groups Name="Папка"><Pattern Name="Отчет"/><Pattern Name="Report"/><Pattern Name="Без файла"/></Groups>
  <Groups Name="Архив"/>
</Catalog>)");
    writeFiles(
        {"Отчет.fr3", "report.fr3", "отчет.fr3", "Новый.fr3", "new one.fr3", "Mixed Кир.Fr3"});
    QDir().mkpath(sandbox.appDir() + "Reports/folder.fr3");
    QDateTime before = QDateTime::currentDateTime();
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));

    auto form = loadedForm();  // the plug-in step ends the load
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    QTreeWidgetItem* root = form->nodeAtAbsoluteIndex(0);
    ASSERT_EQ(root->childCount(), 3);
    QTreeWidgetItem* added = root->child(2);  // the last child, not sorted in
    const QString caption = added->text(0);
    ASSERT_TRUE(caption.startsWith(kPrefix)) << caption.toStdString();
    const QDateTime stamp =
        platform::DateTimeToQDateTime(platform::StrToDateTime(caption.mid(kPrefix.size())));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Latin letters in capitals, Cyrillic as found; "отчет" is not the catalog's "Отчет".
    EXPECT_EQ(childCaptions(added), QStringList({"MIXED Кир", "NEW ONE", "Новый", "отчет"}));
    EXPECT_EQ(form->TemplatePath("NEW ONE"), sandbox.appDir() + "Reports/new one.fr3");
    EXPECT_EQ(form->TemplatePath("MIXED Кир"), sandbox.appDir() + "Reports/Mixed Кир.Fr3");
    EXPECT_EQ(form->TemplatePath("отчет"), sandbox.appDir() + "Reports/отчет.fr3");

    // Stored at once; nothing new the second time, nor at the next start.
    const QByteArray saved = testenv::Sandbox::readFile(catalogPath());
    form->PlugInReport->trigger();
    EXPECT_EQ(root->childCount(), 3);
    EXPECT_TRUE(form->FCatalogNames.isEmpty());
    auto next = loadedForm();
    EXPECT_EQ(next->nodeAtAbsoluteIndex(0)->childCount(), 3);
    EXPECT_EQ(testenv::Sandbox::readFile(catalogPath()), saved);
    for (const QString& name : childCaptions(added))
        EXPECT_EQ(next->FindPatternElement(name).parentElement().attribute("Name"), caption)
            << name.toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

// No catalog: every file counts as new, but there is nowhere to put it; the load's own box is the
// only one, at every start and on every "Подключить".
TEST_F(PlugInTest, NothingIsAddedWithoutACatalog) {
    writeFiles({"Первый.fr3", "second.fr3"});
    auto form = loadedForm();
    form->PlugInReport->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ошибка загрузки Reports.XML "));
    EXPECT_EQ(form->nodeCount(), 0);
    EXPECT_EQ(form->FCatalogNames, QStringList({"SECOND.FR3", "Первый.FR3"}));
    EXPECT_FALSE(QFile::exists(catalogPath()));
}

TEST_F(PlugInTest, EachFailedWriteHasItsBoxAndTheTreeKeepsTheNodes) {
    writeCatalog(R"(<Catalog Name="Отчеты"><Groups Name="Папка"/></Catalog>)");
    QFile::setPermissions(catalogPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    writeFiles({"Первый.fr3", "Второй.fr3"});
    auto form = loadedForm();
    QFile::setPermissions(catalogPath(), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(messages.size(), 3);  // the folder, then each report
    for (const QString& message : messages)
        EXPECT_TRUE(message.endsWith(" " + catalogPath())) << message.toStdString();
    QTreeWidgetItem* root = form->nodeAtAbsoluteIndex(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(childCaptions(root->child(1)), QStringList({"Второй", "Первый"}));
    EXPECT_EQ(testenv::Sandbox::readFile(catalogPath()),
              R"(<Catalog Name="Отчеты"><Groups Name="Папка"/></Catalog>)");
}

}  // namespace
