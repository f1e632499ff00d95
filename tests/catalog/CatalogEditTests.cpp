// Catalog editing on the real tree widget and real files in a sandboxed application folder: new
// folders and reports, renames, deletes and moves, with what the catalog file and the Reports
// folder hold after each, and the refusals that must leave both as they were.
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include "RunFixture.h"

namespace {

class CatalogEditTest : public RunTest {
protected:
    CatalogEditTest() {
        // Questions are answered by the test; every box's text is kept.
        platform::setMessageHandler([this](const platform::MessageRequest& request) {
            messages << request.text;
            if (request.buttons == platform::MsgButtons::YesNo)
                return answerYes ? platform::MsgResult::Yes : platform::MsgResult::No;
            return platform::MsgResult::Ok;
        });
        host.DesignerHook = [this](reportengine::TfrxReport& report) {
            designed << report.FileName;
            return true;
        };
    }

    std::unique_ptr<TReportForm> editableForm() {
        auto form = loadedForm();
        form->SetCanEdit(true);
        return form;
    }
    QString catalogText() const { return QString::fromUtf8(sandbox.readFile(catalogPath())); }
    QStringList templateFiles() const {
        return QDir(sandbox.appDir() + "Reports").entryList(QDir::Files, QDir::Name);
    }

    bool answerYes = true;
    QStringList designed;
};

const QByteArray kCatalog = R"(<?xml version="1.0" encoding="utf-8"?>
<Catalog Name="Отчеты">
  <Groups Name="Журналы"><Pattern Name="События" Note="важно"/><Pattern Name="Нарушения"/></Groups>
  <Groups Name="Списки"><Pattern Name="Устройства"/></Groups>
</Catalog>
)";

}  // namespace

// Three new reports in a row, none renamed: the base name, then "_1" and "_2"; each is written
// empty, listed in its folder, opened in the designer under its bare file name, and left in a
// rename edit that names it.
TEST_F(CatalogEditTest, NewReportsTakeTheNextFreeNameAndOpenTheDesigner) {
    writeCatalog(kCatalog);
    auto form = editableForm();
    select(*form, "События");
    for (int i = 0; i < 3; ++i) {
        form->NewReportExecute();
        EXPECT_EQ(form->EditMode(), TReportForm::TEditMode::Rename);
        form->twReportsEditCancelled();
    }
    const QStringList names = {"Новый шаблон отчета", "Новый шаблон отчета_1",
                               "Новый шаблон отчета_2"};
    EXPECT_EQ(designed, QStringList({names[0] + ".fr3", names[1] + ".fr3", names[2] + ".fr3"}));
    for (const QString& name : names) {
        EXPECT_TRUE(templateFiles().contains(name + ".fr3")) << name.toStdString();
        EXPECT_TRUE(catalogText().contains("<Pattern Name=\"" + name + "\"/>"));
        ASSERT_NE(nodeByCaption(*form, name), nullptr);
        EXPECT_EQ(nodeByCaption(*form, name)->parent()->text(0), "Журналы");
    }
    // The empty template is a real one: the host reads it back.
    EXPECT_TRUE(host.LoadTemplate(sandbox.appDir() + "Reports/" + names[0] + ".fr3"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The end of the rename edit names the new report: file, entry and caption.
    form->SetEditMode(TReportForm::TEditMode::Rename);
    form->twReportsEdited(nodeByCaption(*form, names[1]), "Пропуска");
    EXPECT_TRUE(templateFiles().contains("Пропуска.fr3"));
    EXPECT_FALSE(templateFiles().contains(names[1] + ".fr3"));
    EXPECT_TRUE(catalogText().contains("<Pattern Name=\"Пропуска\"/>"));
    EXPECT_NE(nodeByCaption(*form, "Пропуска"), nullptr);
}

TEST_F(CatalogEditTest, RenamesStoreTheNewNameOrNothing) {
    writeCatalog(kCatalog);
    writeTemplate("События.fr3");
    writeTemplate("нарушения.FR3");  // found whatever the letter case
    auto form = editableForm();
    struct Case {
        const char* node;
        const char* typed;
        bool stored;
        const char* message;  // start of the box's text; "" for none
    };
    const Case cases[] = {
        {"События", "Нарушения", false, "Шаблон отчета с именем \"Нарушения\" уже есть"},
        {"События", "", false, "Имя \"\" не годится"},
        {"События", "a/b", false, "Имя \"a/b\" не годится"},
        {"Устройства", "Приборы", false, "Файл отчета Устройства не найден !"},
        {"События", "Все события", true, ""},
        {"Журналы", "Протоколы", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        const QString before = catalogText();
        const QStringList filesBefore = templateFiles();
        QTreeWidgetItem* node = nodeByCaption(*form, c.node);
        ASSERT_NE(node, nullptr);
        form->SetEditMode(TReportForm::TEditMode::Rename);
        form->twReportsEdited(node, c.typed);
        EXPECT_EQ(form->EditMode(), TReportForm::TEditMode::None);
        EXPECT_EQ(node->text(0), c.stored ? c.typed : c.node);
        if (c.stored) {
            EXPECT_TRUE(catalogText().contains(QString("Name=\"%1\"").arg(c.typed)));
            EXPECT_FALSE(catalogText().contains(QString("Name=\"%1\"").arg(c.node)));
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        } else {
            EXPECT_EQ(catalogText(), before);
            EXPECT_EQ(templateFiles(), filesBefore);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        }
    }
    EXPECT_EQ(templateFiles(), QStringList({"Все события.fr3", "нарушения.FR3"}));
    // The moved entry kept its other attributes through the rename.
    EXPECT_TRUE(catalogText().contains("<Pattern Name=\"Все события\" Note=\"важно\"/>"));
}

// A catalog that cannot be saved keeps the file its old name: catalog and folder stay in step.
TEST_F(CatalogEditTest, RenameWhoseCatalogCannotBeSavedPutsTheFileBack) {
    writeCatalog(kCatalog);
    writeTemplate("События.fr3");
    auto form = editableForm();
    const QString before = catalogText();
    QFile::remove(catalogPath());
    ASSERT_TRUE(QDir().mkpath(catalogPath()));  // a folder where the file was: no save can work
    form->SetEditMode(TReportForm::TEditMode::Rename);
    form->twReportsEdited(nodeByCaption(*form, "События"), "Другое");
    EXPECT_EQ(templateFiles(), QStringList{"События.fr3"});
    EXPECT_NE(nodeByCaption(*form, "События"), nullptr);
    EXPECT_EQ(messages.size(), 1);
    QDir(catalogPath()).removeRecursively();
    sandbox.writeFile(catalogPath(), before.toUtf8());
    // The document in memory was put back too: the next change saves what the file had.
    form->SetEditMode(TReportForm::TEditMode::Rename);
    form->twReportsEdited(nodeByCaption(*form, "Списки"), "Перечни");
    EXPECT_TRUE(catalogText().contains("<Pattern Name=\"События\" Note=\"важно\"/>"));
    EXPECT_TRUE(catalogText().contains("<Groups Name=\"Перечни\">"));
}

TEST_F(CatalogEditTest, DeletesAskFirstAndNeverLeaveAnEntryWithoutItsFile) {
    writeCatalog(kCatalog);
    writeTemplate("Устройства.fr3");
    auto form = editableForm();

    // A report whose file is missing: the box, and the entry stays.
    select(*form, "События");
    form->DeleteFolderExecute();
    EXPECT_EQ(messages, QStringList({"Удалить шаблон отчета \"События\"",
                                     "Файл отчета События не найден !"}));
    EXPECT_TRUE(catalogText().contains("События"));
    EXPECT_NE(nodeByCaption(*form, "События"), nullptr);

    // Answered No, nothing happens.
    messages.clear();
    answerYes = false;
    select(*form, "Устройства");
    form->DeleteFolderExecute();
    EXPECT_EQ(templateFiles(), QStringList{"Устройства.fr3"});
    answerYes = true;
    form->DeleteFolderExecute();
    EXPECT_TRUE(templateFiles().isEmpty());
    EXPECT_FALSE(catalogText().contains("Устройства"));
    EXPECT_EQ(nodeByCaption(*form, "Устройства"), nullptr);

    // A folder whose reports have no files: the question, one box per report in tree order, then
    // it is gone.
    messages.clear();
    select(*form, "Журналы");
    form->DeleteFolderExecute();
    EXPECT_EQ(messages, QStringList({"Папка  \"Журналы\" содержит шаблоны отчетов. Удалить?",
                                     "Файл отчета Нарушения не найден !",
                                     "Файл отчета События не найден !"}));
    EXPECT_FALSE(catalogText().contains("Журналы"));
    EXPECT_FALSE(catalogText().contains("Pattern"));
    EXPECT_EQ(nodeByCaption(*form, "Журналы"), nullptr);

    // An empty folder goes without a question; the root is never deleted.
    messages.clear();
    select(*form, "Списки");
    form->DeleteFolderExecute();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(nodeByCaption(*form, "Списки"), nullptr);
    select(*form, "Отчеты");
    form->DeleteFolderExecute();
    EXPECT_NE(nodeByCaption(*form, "Отчеты"), nullptr);
}

TEST_F(CatalogEditTest, NewFolderIsStoredAtOnceAndNamedByItsEdit) {
    writeCatalog(kCatalog);
    auto form = editableForm();
    select(*form, "События");
    form->NewFolderExecute();
    EXPECT_EQ(form->EditMode(), TReportForm::TEditMode::Rename);
    EXPECT_EQ(form->selectedNode()->text(0), "<Новая папка>");
    EXPECT_TRUE(catalogText().contains("<Groups Name=\"&lt;Новая папка&gt;\"/>"));
    form->twReportsEdited(form->selectedNode(), "Архив");
    EXPECT_TRUE(catalogText().contains("<Groups Name=\"Архив\"/>"));
    EXPECT_EQ(nodeByCaption(*form, "Архив")->parent()->text(0), "Отчеты");
}

// Drop rules: own folder and its reports refused, a report of another folder means that folder;
// the move keeps the file and every attribute of the entry.
TEST_F(CatalogEditTest, ReportsMoveToAnotherFolderOnly) {
    writeCatalog(kCatalog);
    writeTemplate("События.fr3");
    auto form = editableForm();
    select(*form, "События");
    ASSERT_TRUE(form->twReportsStartDrag());
    EXPECT_FALSE(form->twReportsDragOver(nodeByCaption(*form, "Журналы")));
    EXPECT_FALSE(form->twReportsDragOver(nodeByCaption(*form, "Нарушения")));
    EXPECT_FALSE(form->twReportsDragOver(nodeByCaption(*form, "Отчеты")));
    EXPECT_TRUE(form->twReportsDragOver(nodeByCaption(*form, "Устройства")));

    form->twReportsDragDrop(nodeByCaption(*form, "Устройства"));
    EXPECT_EQ(messages,
              QStringList{"Перенести шаблон отчета \"События\"\r\n в папку \"Списки\" ?"});
    QTreeWidgetItem* moved = nodeByCaption(*form, "События");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent()->text(0), "Списки");
    EXPECT_EQ(form->selectedNode(), moved);
    EXPECT_TRUE(catalogText().contains(
        "<Groups Name=\"Списки\"><Pattern Name=\"Устройства\"/><Pattern Name=\"События\" "
        "Note=\"важно\"/></Groups>"));
    EXPECT_EQ(templateFiles(), QStringList{"События.fr3"});

    // A folder is never dragged; without rights nothing is.
    select(*form, "Журналы");
    EXPECT_FALSE(form->twReportsStartDrag());
    form->SetCanEdit(false);
    select(*form, "События");
    EXPECT_FALSE(form->twReportsStartDrag());
    EXPECT_FALSE(form->twReportsDragOver(nodeByCaption(*form, "Журналы")));
    form->SetEditMode(TReportForm::TEditMode::Rename);
    form->twReportsEdited(moved, "Новое");
    EXPECT_EQ(moved->text(0), "События");
}

TEST_F(CatalogEditTest, TwoFoldersWithOneCaptionRefuseMovesBetweenThem) {
    writeCatalog(R"(<Catalog Name="К"><Groups Name="П"><Pattern Name="А"/></Groups>)"
                 R"(<Groups Name="П"><Pattern Name="Б"/></Groups></Catalog>)");
    auto form = editableForm();
    QTreeWidgetItem* root = form->twReports->topLevelItem(0);
    select(*form, "А");
    EXPECT_FALSE(form->twReportsDragOver(root->child(1)));
    EXPECT_FALSE(form->twReportsDragOver(nodeByCaption(*form, "Б")));
}

TEST_F(CatalogEditTest, EditOpensTheTemplateInTheDesignerOrSaysItIsMissing) {
    writeCatalog(kCatalog);
    writeTemplate("События.fr3");
    auto form = editableForm();
    select(*form, "События");
    form->EditReportExecute();
    EXPECT_EQ(designed.size(), 1);
    EXPECT_TRUE(designed.value(0).endsWith("Reports/События.fr3"));
    select(*form, "Нарушения");
    form->EditReportExecute();
    EXPECT_EQ(designed.size(), 1);
    EXPECT_EQ(messages, QStringList{"Файл отчета Нарушения не найден !"});

    // Without a designer the operator is told so.
    messages.clear();
    host.DesignerHook = nullptr;
    select(*form, "События");
    form->EditReportExecute();
    EXPECT_EQ(messages, QStringList{"Конструктор отчетов недоступен"});
}
