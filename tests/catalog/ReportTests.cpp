// The catalog frame against real files in a sandboxed application folder: loading and its error
// texts, look-ups, the tree's levels, images and sorting, the action table, writing back (byte
// for byte, and never a truncated file), and the absolute node index used across runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "TestEnv.h"
#include "catalog/Report.h"
#include "platform/MessageBox.h"

namespace {

using platform::XmlParseError;

// This is the line separator the parse error texts are built with.
const QString kCrLf = "\r\n";

// A sandboxed application folder and every message box text shown meanwhile.
class CatalogTest : public ::testing::Test {
protected:
    // Every message box is answered Ok and its text recorded, so tests can check exactly which
    // boxes appeared and in what order.
    CatalogTest() {
        platform::setMessageHandler([this](const platform::MessageRequest& request) {
            messages << request.text;
            return platform::MsgResult::Ok;
        });
    }
    // Removing the handler lets the next test start without one.
    ~CatalogTest() override { platform::setMessageHandler(nullptr); }

    QString catalogPath() const { return sandbox.appDir() + "Reports.XML"; }
    void writeCatalog(const QByteArray& utf8) { sandbox.writeFile(catalogPath(), utf8); }
    // These are the reference catalog's bytes from the source tree. Round-trip tests compare saved
    // files against them exactly.
    static QByteArray demoBytes() {
        return testenv::Sandbox::readFile(VELLUMAR_SOURCE_DIR "/tests/support/Reports.XML");
    }
    // The frame with the catalog loaded from the sandbox.
    std::unique_ptr<TReportForm> loadedForm() {
        // Unlike the run fixture, nothing here answers the history request.
        auto form = std::make_unique<TReportForm>();
        form->LoadCatalog();
        return form;
    }
    // Scans the nodes in absolute-index order and returns the first caption match, or nullptr when
    // none matches.
    static QTreeWidgetItem* nodeByCaption(const TReportForm& form, const QString& caption) {
        for (int i = 0; i < form.nodeCount(); ++i)
            if (form.nodeAtAbsoluteIndex(i)->text(0) == caption)
                return form.nodeAtAbsoluteIndex(i);
        return nullptr;
    }
    // Returns direct children only, in the tree's current order, so the result shows the sort.
    static QStringList childCaptions(const QTreeWidgetItem* node) {
        QStringList list;
        for (int i = 0; i < node->childCount(); ++i)
            list << node->child(i)->text(0);
        return list;
    }

    testenv::Sandbox sandbox;
    QStringList messages;
};

// The fields are a code, the file, the reason, the line, the column and the source text. The text
// opens with the file in brackets, then the reason and a blank line. Only a line above zero adds
// "строка L, символ C" and the source line.
TEST(ParseErrorText, LinePartOnlyWhenTheLineIsKnown) {
    XmlParseError withLine{76, "/app/Reports.XML",      "Opening and ending tag mismatch", 3,
                           21, "  <b Name=\"При\"></c>"};
    EXPECT_EQ(TReportForm::ParseErrorText(withLine),
              "Ошибка при загрузке документа [\"/app/Reports.XML ]\r\n"
              "Opening and ending tag mismatch\r\n\r\n"
              "строка 3, символ 21\r\n  <b Name=\"При\"></c>");

    XmlParseError noLine{1549, "/app/Reports.XML", "Файл не найден", 0, 7, "ignored"};
    EXPECT_EQ(TReportForm::ParseErrorText(noLine),
              "Ошибка при загрузке документа [\"/app/Reports.XML ]\r\nФайл не найден\r\n\r\n");
}

TEST_F(CatalogTest, BrokenFileShowsTheParseErrorAndAnEmptyTree) {
    // windows-1251 on disk: the offending line must come back decoded.
    writeCatalog(
        QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Catalog>\n"
                   "  <Groups Name=\"\xCF\xE0\xEF\xEA\xE0\"></Group>\n</Catalog>\n"));
    auto form = loadedForm();
    ASSERT_EQ(messages.size(), 1);
    const QString expectedHead = "Ошибка загрузки Reports.XML Ошибка при загрузке документа [\"" +
                                 catalogPath() + " ]" + kCrLf;
    EXPECT_TRUE(messages[0].startsWith(expectedHead)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(kCrLf + kCrLf + "строка 3, символ 32" + kCrLf +
                                     "  <Groups Name=\"Папка\"></Group>"))
        << messages[0].toStdString();
    // A failed load leaves the tree empty.
    EXPECT_EQ(form->nodeCount(), 0);
}

// A file that does not exist is reported through the same parse-error text, with no line part.
TEST_F(CatalogTest, MissingFileIsAParseErrorAndLaterWritesFailWithThePath) {
    auto form = loadedForm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Ошибка загрузки Reports.XML Ошибка при загрузке документа [\"" +
                               catalogPath() + " ]\r\nФайл не найден\r\n\r\n");
    EXPECT_EQ(form->nodeCount(), 0);

    // Edits need a loaded catalog. The add fails, shows the not-loaded box with the path and
    // creates no file.
    EXPECT_FALSE(form->AddGroupElement("Папка"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "Каталог отчетов не загружен " + catalogPath());
    EXPECT_FALSE(QFile::exists(catalogPath()));  // the system never creates the catalog
}

// Loading ends by emitting the history request and then the plug-in request, in that order.
TEST_F(CatalogTest, LoadingEndsByAskingForHistoryThenPlugIn) {
    writeCatalog("<Catalog Name=\"К\"/>");
    TReportForm form;
    QStringList order;
    QObject::connect(&form, &TReportForm::loadHistoryRequested, [&] { order << "history"; });
    QObject::connect(&form, &TReportForm::plugInStepRequested, [&] { order << "plugin"; });
    form.LoadCatalog();
    EXPECT_EQ(order, QStringList({"history", "plugin"}));
    EXPECT_TRUE(messages.isEmpty());  // a root without folders is no error
    // A root with no children still makes one node.
    EXPECT_EQ(form.nodeCount(), 1);
    // AppDir matches the sandbox's application folder, trailing separator included.
    EXPECT_EQ(form.AppDir(), sandbox.appDir());
}

// Structure, not tag names, makes the tree; look-ups follow their own rules.
TEST_F(CatalogTest, LookUpsAndLevels) {
    // This file yields nine nodes: the root, both "Дубль" folders with their children, and the
    // three-deep "Другой тег" branch. The comment and the text yield none.
    writeCatalog(R"(<?xml version="1.0" encoding="UTF-8"?>
<Catalog>
  <!-- a comment is no node -->
  <Groups Name="Дубль" n="1">
    <Pattern Name="Отчет" n="1"/>
    <Report Name="Чужой тег"/>
  </Groups>
  <Folder Name="Другой тег">
    <Pattern Name="Вложенный">
      <Pattern Name="Глубже" n="deep"/>
    </Pattern>
  </Folder>
  <Groups Name="Дубль" n="2">
    <Pattern Name="Отчет" n="2"/>
  </Groups>
  text is no node either
</Catalog>
)");
    auto form = loadedForm();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(form->nodeCount(), 9);

    QTreeWidgetItem* root = form->nodeAtAbsoluteIndex(0);
    // The root is also expanded after loading.
    EXPECT_EQ(root->text(0), "");  // root without Name: empty caption, folders still work
    EXPECT_TRUE(root->isExpanded());

    // Two folders share a name, and the look-up returns the first in document order.
    EXPECT_EQ(form->FindGroupElement("Дубль").attribute("n"), "1");
    EXPECT_EQ(form->FindPatternElement("Отчет").attribute("n"), "1");
    // The folder look-up takes any element at level 1, whatever its tag.
    EXPECT_FALSE(form->FindGroupElement("Другой тег").isNull());
    // The report look-up finds a Pattern element at any depth, here level 3.
    EXPECT_EQ(form->FindPatternElement("Глубже").attribute("n"), "deep");
    // A level-2 element with another tag is no report to the look-up, though the tree shows it.
    EXPECT_TRUE(form->FindPatternElement("Чужой тег").isNull());
    EXPECT_NE(nodeByCaption(*form, "Чужой тег"), nullptr);    // shown all the same
    EXPECT_TRUE(form->FindGroupElement("Отчет").isNull());    // folders only at level 1
    EXPECT_TRUE(form->FindPatternElement("отчет").isNull());  // exact text

    // Level is the depth below the root. Image and selected image are indices into the tree's
    // images.
    struct Case {
        const char* caption;
        int level, image, selectedImage;
    } cases[] = {
        {"Другой тег", 1, 1, 1},
        {"Вложенный", 2, 2, 3},
        {"Глубже", 3, 3, 3},  // below a report: shown at level 3 with image 3
    };
    // For example, a folder shows image 1 both ways, and a report shows 2, or 3 when selected.
    // Anything deeper shows 3 both ways, and the root shows 0.
    for (const Case& c : cases) {
        QTreeWidgetItem* node = nodeByCaption(*form, c.caption);
        ASSERT_NE(node, nullptr) << c.caption;
        EXPECT_EQ(TReportForm::NodeLevel(node), c.level) << c.caption;
        EXPECT_EQ(form->NodeImagesOf(node).imageIndex, c.image) << c.caption;
        EXPECT_EQ(form->NodeImagesOf(node).selectedIndex, c.selectedImage) << c.caption;
    }
    EXPECT_EQ(form->NodeImagesOf(root).imageIndex, 0);
    EXPECT_EQ(form->NodeImagesOf(root).selectedIndex, 0);
}

// Loading sorts every level by caption, folders and reports alike.
TEST_F(CatalogTest, CaptionsSortWhenSetInTheTreeNotOnInsertion) {
    writeCatalog(R"(<Catalog Name="К">
  <Groups Name="Гамма"><Pattern Name="в"/><Pattern Name="а"/><Pattern Name="б"/></Groups>
  <Groups Name="Альфа"/>
  <Groups Name="Бета"/>
</Catalog>)");
    auto form = loadedForm();
    QTreeWidgetItem* root = form->nodeAtAbsoluteIndex(0);
    EXPECT_EQ(childCaptions(root), QStringList({"Альфа", "Бета", "Гамма"}));
    QTreeWidgetItem* gamma = root->child(2);
    EXPECT_EQ(childCaptions(gamma), QStringList({"а", "б", "в"}));

    // A node put in with its caption stays where it was put...
    form->twReports->setCurrentItem(gamma->child(1));
    // Inserted directly, the node keeps index 0, because nothing sorts on insertion.
    root->insertChild(0, new QTreeWidgetItem(QStringList{"Яблоко"}));
    EXPECT_EQ(childCaptions(root), QStringList({"Яблоко", "Альфа", "Бета", "Гамма"}));
    // ...until a sibling's caption is set; expansion and the current node survive the move.
    form->SetNodeCaption(root->child(1), "Дельта");
    EXPECT_EQ(childCaptions(root), QStringList({"Бета", "Гамма", "Дельта", "Яблоко"}));
    // The re-sort keeps gamma expanded and leaves the current node unchanged.
    EXPECT_TRUE(gamma->isExpanded());
    EXPECT_EQ(form->selectedNode(), gamma->child(1));
    // The sort runs once per caption change; the tree's own sorting stays off.
    EXPECT_FALSE(form->twReports->isSortingEnabled());
}

// Which actions the selected node enables, for every level and both rights, starting once from
// all enabled and once from all disabled so that "untouched" is seen as untouched.
TEST_F(CatalogTest, ActionTableByLevelAndRights) {
    // There is one node per level: root К, folder П, report О and Г below the report.
    writeCatalog(R"(<Catalog Name="К"><Groups Name="П"><Pattern Name="О">
                    <Pattern Name="Г"/></Pattern></Groups></Catalog>)");
    auto form = loadedForm();
    // The order of this list is the order of the characters in each expected string.
    QList<QAction*> actions = {form->PreviewReport, form->PrintReport,  form->NewReport,
                               form->EditReport,    form->DeleteReport, form->RenameFolder,
                               form->DeleteFolder,  form->NewFolder,    form->PlugInReport};
    // Per action, in the order above: 0 off, 1 on, R rights, - untouched.
    struct Case {
        const char* node;
        // There is one character per action: 0 off, 1 on, R on only with rights, - left as it was.
        const char* expected;
    } cases[] = {
        {"К", "0000000--"},
        {"П", "00R00RR--"},
        {"О", "11RRRR0--"},
        {"Г", "---------"},  // deeper than a report: nothing applies
    };
    // Four nodes times two rights times two starting states make 16 runs, so an untouched action
    // shows up in both states.
    for (const Case& c : cases)
        for (bool rights : {false, true})
            for (bool start : {false, true}) {
                for (QAction* a : actions)
                    a->setEnabled(start);
                form->SetCanEdit(rights);
                // The handler is called directly with the node, as a selection change would call
                // it.
                form->twReportsChange(nodeByCaption(*form, c.node));
                for (int i = 0; i < actions.size(); ++i) {
                    const char e = c.expected[i];
                    // For example, 'R' with rights false wants off, and '-' with start true wants
                    // on.
                    const bool want = e == '1' || (e == 'R' && rights) || (e == '-' && start);
                    EXPECT_EQ(actions[i]->isEnabled(), want)
                        << actions[i]->objectName().toStdString() << " at " << c.node
                        << " rights=" << rights << " start=" << start;
                }
            }
}

TEST_F(CatalogTest, SelectionChangeRunsTheTable) {
    writeCatalog(R"(<Catalog Name="К"><Groups Name="П"><Pattern Name="О"/></Groups></Catalog>)");
    auto form = loadedForm();
    // After loading there are no edit rights. With no node current, preview is off but plug-in is
    // on.
    EXPECT_FALSE(form->CanEdit());
    EXPECT_FALSE(form->PreviewReport->isEnabled());
    EXPECT_TRUE(form->PlugInReport->isEnabled());
    // Making a node current runs the action table.
    form->twReports->setCurrentItem(nodeByCaption(*form, "О"));
    EXPECT_TRUE(form->PreviewReport->isEnabled());
    EXPECT_FALSE(form->EditReport->isEnabled());

    QSignalSpy preview(form.get(), &TReportForm::previewRequested);
    emit form->twReports->itemDoubleClicked(nodeByCaption(*form, "О"), 0);
    // The double click's preview request arrives through the event loop, so the spy waits for it.
    EXPECT_TRUE(preview.wait(1000));
    EXPECT_EQ(preview.count(), 1);

    // Enter runs a report as a double click does; on a folder it runs nothing.
    QTest::keyClick(form->twReports, Qt::Key_Return);
    // Enter emits at once, without any waiting.
    EXPECT_EQ(preview.count(), 2);
    form->twReports->setCurrentItem(nodeByCaption(*form, "П"));
    QTest::keyClick(form->twReports, Qt::Key_Return);
    // On a folder, Enter emits nothing.
    EXPECT_EQ(preview.count(), 2);
}

// A caption cut off at the tree's edge is offered whole as a tooltip; one that fits is not.
TEST_F(CatalogTest, ClippedCaptionsShowWholeInTheirTooltip) {
    // The caption is long enough to be clipped in a frame 160 pixels wide.
    const QString longName = "Отчеты модуля расширения от 01.12.2026 12:00:00 и еще длиннее";
    writeCatalog(QStringLiteral(R"(<Catalog Name="К"><Groups Name="%1"><Pattern Name="О"/>)"
                                R"(</Groups></Catalog>)")
                     .arg(longName)
                     .toUtf8());
    auto form = loadedForm();
    // The frame is shown and events are processed so the tree has real geometry to clip against.
    form->resize(160, 300);
    form->show();
    QCoreApplication::processEvents();
    QTreeWidget& tree = *form->twReports;
    // The group row must be visible to be measured.
    tree.expandAll();
    EXPECT_EQ(form->ClippedCaption(tree.indexFromItem(nodeByCaption(*form, longName))), longName);
    // The root's caption fits, so there is no tooltip text.
    EXPECT_EQ(form->ClippedCaption(tree.indexFromItem(nodeByCaption(*form, "К"))), QString());
}

// With rights, a click on the selected report starts a rename after the double-click interval.
// Double-clicking the selected report runs it (here: an event loop as long as a dialog would
// keep one) and must not leave a rename editor open on it afterwards.
TEST_F(CatalogTest, DoubleClickOnTheSelectedReportRunsItWithoutStartingARename) {
    writeCatalog(R"(<Catalog Name="К"><Groups Name="П"><Pattern Name="О"/></Groups></Catalog>)");
    auto form = loadedForm();
    QTreeWidget* tree = form->twReports;
    // These triggers let a click on an already selected item start the rename editor.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree->resize(300, 200);
    tree->show();
    QTreeWidgetItem* report = nodeByCaption(*form, "О");
    tree->setCurrentItem(report);
    int runs = 0;
    // Each run waits past the double-click interval, the time a rename armed by the first click
    // would need to start.
    QObject::connect(form.get(), &TReportForm::previewRequested, [&] {
        ++runs;
        QTest::qWait(QApplication::doubleClickInterval() + 200);
    });

    const QPoint at = tree->visualItemRect(report).center();
    // The first click lands on the selected report and arms the rename. The double click that
    // follows must run the report once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Waiting past the interval again leaves time for any delayed editor to open.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tree->indexWidget(tree->indexFromItem(report)), nullptr);  // no editor on it
    EXPECT_EQ(report->text(0), "О");
}

TEST_F(CatalogTest, PopupMenuOrderAndCheckItems) {
    TReportForm form;
    QStringList entries;
    // Separators are listed as "-", a submenu by its menu's object name, and other entries by the
    // action's name.
    for (QAction* a : form.PopupMenuTree->actions())
        entries << (a->isSeparator() ? "-" : a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(entries,
              QStringList({"PopCheckShowTree", "PopToolbars", "-", "PreviewReport", "PrintReport",
                           "-", "NewReport", "EditReport", "DeleteReport", "-", "NewFolder",
                           "RenameFolder", "DeleteFolder", "-", "PlugInReport"}));
    EXPECT_EQ(form.PopToolbars->title(), "Панель инструментов");
    EXPECT_EQ(form.PopToolbars->actions(),
              QList<QAction*>({form.PopCheckReportTools, form.PopCheckReportToolsEdit}));

    QSignalSpy tree(&form, &TReportForm::showTreeToggleRequested);
    QSignalSpy tools(&form, &TReportForm::reportToolsToggleRequested);
    QSignalSpy toolsEdit(&form, &TReportForm::reportToolsEditToggleRequested);
    // Each check item emits only its own toggle request.
    form.PopCheckShowTree->trigger();
    form.PopCheckReportToolsEdit->trigger();
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(tools.count(), 0);
    EXPECT_EQ(toolsEdit.count(), 1);
}

TEST_F(CatalogTest, Windows1251RoundTripAndNamesOutsideIt) {
    const QByteArray demo = demoBytes();
    ASSERT_FALSE(demo.isEmpty());
    sandbox.writeFile(catalogPath(), demo);
    auto form = loadedForm();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Saving unchanged gives back the same bytes.
    ASSERT_TRUE(form->SaveCatalog());
    EXPECT_EQ(testenv::Sandbox::readFile(catalogPath()), demo);

    const QString folder = "Папка € ✓ 中";  // € is in windows-1251, ✓ and 中 are not
    ASSERT_TRUE(form->AddGroupElement(folder));
    // The new report goes under the existing folder "Архив".
    ASSERT_TRUE(form->AddPatternElement(nodeByCaption(*form, "Архив"), "Отчет ✓"));
    const QByteArray saved = testenv::Sandbox::readFile(catalogPath());
    // The windows-1251 declaration is kept.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"));
    // A character outside the encoding is saved as a numeric character reference.
    EXPECT_TRUE(saved.contains("&#10003;"));

    // A second frame loads the saved file, and no box appears.
    auto reloaded = loadedForm();
    ASSERT_EQ(messages.size(), 0);
    EXPECT_FALSE(reloaded->FindGroupElement(folder).isNull());
    EXPECT_EQ(reloaded->FindPatternElement("Отчет ✓").parentElement().attribute("Name"), "Архив");
    // Attributes besides Name, taken from the demo file, survive the saves.
    EXPECT_EQ(reloaded->FindPatternElement("Рабочее время").attribute("Owner"), "Отдел кадров");
}

TEST_F(CatalogTest, FailedSaveLeavesTheOldFileWhole) {
    const QByteArray demo = demoBytes();
    sandbox.writeFile(catalogPath(), demo);
    auto form = loadedForm();

    // A read-only catalog.
    QFile::setPermissions(catalogPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The save behind the add fails on the read-only file.
    EXPECT_FALSE(form->AddGroupElement("Новая"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" " + catalogPath()));
    // The box puts the failure reason before the path.
    EXPECT_GT(messages[0].size(), catalogPath().size() + 1);  // the reason comes first
    // The old file is unchanged byte for byte.
    EXPECT_EQ(testenv::Sandbox::readFile(catalogPath()), demo);
    // Owner write access is restored for the second half.
    QFile::setPermissions(catalogPath(), QFile::ReadOwner | QFile::WriteOwner);

    // The application folder gone, a regular file in its place: the write itself fails.
    const QString appDir = sandbox.appDir().chopped(1);
    // The catalog moves with its folder, and a plain file takes the folder's place, so writing
    // Reports.XML beneath it must fail.
    ASSERT_TRUE(QFile::rename(appDir, sandbox.path() + "/moved"));
    sandbox.writeFile(appDir, "not a folder");
    EXPECT_FALSE(form->SaveCatalog());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].endsWith(" " + catalogPath()));
    // The moved catalog keeps the original bytes.
    EXPECT_EQ(testenv::Sandbox::readFile(sandbox.path() + "/moved/Reports.XML"), demo);
    // The blocking file is not overwritten.
    EXPECT_EQ(testenv::Sandbox::readFile(appDir), "not a folder");
}

// The absolute index counts depth first, each parent before its children, over the sorted tree.
// Index 7 is "Рабочее время".
TEST_F(CatalogTest, AbsoluteIndexIsDepthFirstOverTheSortedTree) {
    sandbox.writeFile(catalogPath(), demoBytes());
    auto form = loadedForm();
    const QStringList expected = {"Отчеты",
                                  "Архив",
                                  "Оборудование",
                                  "Список устройств",
                                  "Персонал",
                                  "Карты и пароли",
                                  "Проходы сотрудников за период",
                                  "Рабочее время",
                                  "События",
                                  "Журнал событий",
                                  "Нарушения режима доступа"};
    // The demo catalog has eleven nodes.
    ASSERT_EQ(form->nodeCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QTreeWidgetItem* node = form->nodeAtAbsoluteIndex(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), expected[i]);
        // absoluteIndex and nodeAtAbsoluteIndex undo each other over the whole tree.
        EXPECT_EQ(form->absoluteIndex(node), i);
    }
    // An index equal to nodeCount, a negative index and a null node all fall outside the range.
    EXPECT_EQ(form->nodeAtAbsoluteIndex(form->nodeCount()), nullptr);
    EXPECT_EQ(form->nodeAtAbsoluteIndex(-1), nullptr);
    EXPECT_EQ(form->absoluteIndex(nullptr), -1);

    // No node is current after loading.
    EXPECT_EQ(form->selectedNode(), nullptr);
    form->twReports->setCurrentItem(form->nodeAtAbsoluteIndex(7));
    EXPECT_EQ(form->absoluteIndex(form->selectedNode()), 7);
}

}  // namespace
