// The designer window driven offscreen: title and the question on closing, recovery after a
// crash, the inspector on several objects, the tree's shared selection, mouse gestures on the
// workspace, and the standard shortcuts.
#include "DesignerFixture.h"

#include "platform/AppPaths.h"
#include "reportengine/designer/DesignerForm.h"
#include "reportengine/designer/DesignerPanels.h"
#include "reportengine/designer/DesignerWorkspace.h"
#include "reportengine/model/Views.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// Each test gets a writable copy of the groups template in its own temporary folder, a report
// loaded from it and a shown designer. The dialog hooks are replaced by lambdas that record their
// text and reply from the fields, so no modal box blocks the run.
class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("groups.fr3");
        // The copy is made owner read/write, so a save on close can write it back without touching
        // the template in the source tree.
        QFile::copy(QStringLiteral(VELLUMAR_SOURCE_DIR "/resources/templates/groups.fr3"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Asserting here stops the test before a form is built on a report that failed to load.
        ASSERT_TRUE(report.LoadFromFile(path));
        form = std::make_unique<TfrxDesignerForm>(report);
        form->ShowMessage = [this](const QString& m) { messages << m; };
        // The hook reads answer when it is called, so a test can change answer between two closes
        // and the same hook gives a different reply.
        form->AskSave = [this](const QString& q) {
            questions << q;
            return answer;
        };
        // Restoring is always accepted here; only the recovery test installs its own counting
        // hook, on a second form.
        form->AskRestore = [](const QString&) { return true; };
        // The window is sized and shown so the workspace has real geometry for the widget
        // coordinates that At computes.
        form->resize(1200, 900);
        form->show();
    }
    TfrxComponent* Obj(const char* name) { return Named(report, name); }
    // Maps an object's page rectangle to workspace widget coordinates, adds the offset in widget
    // pixels and rounds for QTest. For example, At("Caption", {10, 8}) is 10 px right of and 8 px
    // below Caption's top-left corner.
    QPoint At(const char* name, QPointF offset = {}) {
        auto& ws = form->Workspace();
        return (ws.ToWidget(ws.PageRect(Obj(name)).topLeft()) + offset).toPoint();
    }

    // Members are destroyed in reverse order. The form goes before the report it was given, and
    // the temporary folder is removed last.
    QTemporaryDir dir;
    QString path;
    TfrxReport report;
    std::unique_ptr<TfrxDesignerForm> form;
    QStringList messages, questions;
    // With Cancel as the default, a close that a test did not plan for keeps the window open
    // instead of saving or discarding.
    int answer = QMessageBox::Cancel;
};

}  // namespace

TEST_F(DesignerWindow, TitleMarksChangesAndClosingAsksFirst) {
    EXPECT_TRUE(form->windowTitle().startsWith("groups.fr3")) << form->windowTitle().toStdString();
    auto& doc = form->Document();
    doc.Select({Obj("Caption")});
    // One property change is enough to mark the document modified and put the asterisk in the
    // title.
    ASSERT_TRUE(doc.SetProperty("Text", "Новый заголовок"));
    EXPECT_TRUE(form->windowTitle().startsWith("*groups.fr3"));

    answer = QMessageBox::Cancel;
    // Cancel makes close() return false after exactly one question, and the window stays visible.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(form->isVisible());

    // Discard: the caller's report is what the file holds again, and the file is untouched.
    const QByteArray file = [&] {
        // The file's bytes are captured before closing, so the later comparison shows that Discard
        // wrote nothing.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    answer = QMessageBox::Discard;
    EXPECT_TRUE(form->close());
    // After Discard, the report object the caller passed in holds the template's text again, not
    // the edited one.
    EXPECT_EQ(static_cast<TfrxMemoView*>(Obj("Caption"))->Text, "[Caption]");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), file);
    EXPECT_FALSE(form->WasSaved());
}

TEST_F(DesignerWindow, TextTypedInPlaceIsKeptWhenTheWindowCloses) {
    auto& ws = form->Workspace();
    ws.BeginTextEdit(Obj("Caption"));
    ASSERT_TRUE(ws.IsEditingText());
    auto* editor = ws.findChild<QPlainTextEdit*>("InPlaceEditor");
    ASSERT_TRUE(editor);
    // The in-place editor's text is not committed before closing, yet the close must still see it
    // as a change and save it.
    editor->setPlainText("Две\nстроки");
    answer = QMessageBox::Save;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(questions.size(), 1) << "the typed text counts as a change";
    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(path));
    // The line break typed as \n is read back from the saved file as \r\n.
    EXPECT_EQ(static_cast<TfrxMemoView*>(Named(again, "Caption"))->Text, "Две\r\nстроки");
}

TEST_F(DesignerWindow, SavingOnCloseWritesTheTemplatesOwnFile) {
    auto& doc = form->Document();
    doc.Select({Obj("Caption")});
    ASSERT_TRUE(doc.SetProperty("Text", "Сохранено"));
    answer = QMessageBox::Save;
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form->WasSaved());
    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(path));
    EXPECT_EQ(static_cast<TfrxMemoView*>(Named(again, "Caption"))->Text, "Сохранено");
    // A successful save shows no message through ShowMessage.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DesignerWindow, WorkLeftByACrashIsOfferedAtTheNextOpening) {
    auto& doc = form->Document();
    doc.Select({Obj("Caption")});
    ASSERT_TRUE(doc.SetProperty("Text", "Не сохранено"));
    // The recovery copy is written at once, so the test need not wait for any periodic write.
    form->WriteRecovery();
    ASSERT_TRUE(QFile::exists(form->RecoveryPath()));
    // Destroying the form skips close(), so no question is asked, nothing is saved and the
    // recovery copy stays on disk.
    form.reset();  // the window is gone without closing: as after a crash

    TfrxReport reopened;
    ASSERT_TRUE(reopened.LoadFromFile(path));
    // The second form is built on a report freshly loaded from the untouched file, as at the next
    // start.
    TfrxDesignerForm next(reopened);
    QStringList asked;
    next.AskRestore = [&](const QString& q) {
        asked << q;
        return true;
    };
    EXPECT_TRUE(next.OfferRecovery());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(static_cast<TfrxMemoView*>(Named(reopened, "Caption"))->Text, "Не сохранено");
    // The restored text counts as unsaved work, and the single Undo below returns to the file's
    // state, so restoring is one undo step.
    EXPECT_TRUE(next.Document().IsModified());
    next.Document().Undo();  // back to the file as it is
    EXPECT_FALSE(next.Document().IsModified());
    // A clean save removes the copy; nothing is offered again.
    ASSERT_TRUE(next.SaveTo(path, true));
    // After the save the recovery path no longer exists, so the next OfferRecovery has nothing to
    // offer.
    EXPECT_FALSE(QFile::exists(next.RecoveryPath()));
}

TEST_F(DesignerWindow, TheInspectorShowsWhatTheSelectionSharesAndFollowsUndo) {
    auto& doc = form->Document();
    auto& inspector = form->Inspector();
    // With two objects selected, only properties they both have get a row, and a row shows a value
    // only where the values agree.
    doc.Select({Obj("EventTime"), Obj("EventText")});
    inspector.Reload();
    ASSERT_TRUE(inspector.Row("Height"));
    EXPECT_EQ(inspector.Row("Height")->text(1), "18");
    EXPECT_EQ(inspector.Row("Width")->text(1), "") << "the values differ";
    EXPECT_FALSE(inspector.Row("Name")) << "names are not shared";
    EXPECT_TRUE(
        inspector.Choices("DataSet", TfrxObjectInspector::Kind::DataSet).contains("Events"));

    EXPECT_TRUE(inspector.Apply("Height", "1 cm"));
    // The unit text "1 cm" is converted and shown as 37.7953, not kept as typed.
    EXPECT_EQ(inspector.Row("Height")->text(1), "37.7953");
    doc.Undo();
    // Pending events are processed before the check, so a queued refresh of the inspector has
    // happened by then.
    QApplication::processEvents();
    EXPECT_EQ(inspector.Row("Height")->text(1), "18");

    QSignalSpy refused(&inspector, &TfrxObjectInspector::refused);
    // A non-numeric value is rejected with exactly one refused signal, and the row keeps its old
    // value.
    EXPECT_FALSE(inspector.Apply("Height", "высокий"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(inspector.Row("Height")->text(1), "18");

    // Events offer the script's procedures; choosing none clears the handler.
    doc.Select({Obj("Caption")});
    // The script is assigned after the selection and just before the query, so Choices takes the
    // procedures from the script text current at the call.
    report.ScriptText = {"procedure CaptionBefore(Sender: TfrxComponent);", "begin", "end;",
                         "begin", "end."};
    EXPECT_TRUE(inspector.Choices("OnBeforePrint", TfrxObjectInspector::Kind::Event)
                    .contains("CaptionBefore"));
}

TEST_F(DesignerWindow, TheTreeAndTheWorkspaceShareOneSelection) {
    auto& doc = form->Document();
    auto& tree = form->Tree();
    tree.Reload();
    doc.Select({Obj("EventText")});
    ASSERT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(tree.selectedItems().front()->text(0), "EventText");
    tree.clearSelection();
    // The iterator walks every item in the tree, nested ones included, so objects inside bands are
    // reached.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->text(0) == "Caption" || (*it)->text(0) == "DeviceName")
            (*it)->setSelected(true);
    QStringList names;
    for (TfrxComponent* c : doc.Selection())
        names << c->objectName();
    // The names are sorted because the order of the selection is not part of what is checked.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Caption", "DeviceName"}));
}

TEST_F(DesignerWindow, MouseGesturesSelectMoveAndCopy) {
    auto& doc = form->Document();
    auto& ws = form->Workspace();
    // The zoom is fixed so the pixel offsets used below always map to the same page distances.
    ws.SetZoom(1.0);
    // Rubber band across both texts of the data band.
    const QPoint from = At("EventTime", {-4, -4});
    const QPoint to =
        (ws.ToWidget(ws.PageRect(Obj("EventText")).bottomRight()) + QPointF(4, 4)).toPoint();
    QTest::mousePress(&ws, Qt::LeftButton, {}, from);
    // The intermediate move makes the workspace see a drag rather than a plain click.
    QTest::mouseMove(&ws, (from + to) / 2);
    QTest::mouseMove(&ws, to);
    QTest::mouseRelease(&ws, Qt::LeftButton, {}, to);
    ASSERT_EQ(doc.Selection().size(), 2u);

    // A drag of one of them moves both by whole grid steps, as one undoable step.
    doc.Select({Obj("Caption")});
    const double left = Obj("Caption")->Left;
    const QPoint grip = At("Caption", {10, 8});
    QTest::mousePress(&ws, Qt::LeftButton, {}, grip);
    // Ten moves of 4 px give 40 px in all; the test only requires more than 30 because snapping to
    // the grid may round the distance down.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&ws, grip + QPoint(i * 4, 0));
    QTest::mouseRelease(&ws, Qt::LeftButton, {}, grip + QPoint(40, 0));
    const double moved = Obj("Caption")->Left - left;
    EXPECT_GT(moved, 30);
    const double step = ws.Grid().Size;
    EXPECT_NEAR(std::remainder(Obj("Caption")->Left, step), 0, 1e-6) << "snapped to the grid";
    doc.Undo();
    EXPECT_EQ(Obj("Caption")->Left, left);
    // CanUndo is false after one Undo, which proves the whole drag was recorded as a single step.
    EXPECT_FALSE(doc.CanUndo());

    // Ctrl+drag leaves the original where it was and drops a copy.
    const size_t before = Obj("ReportTitle1")->Objects().size();
    // Ctrl is held from press to release, about 10 px straight down, so the gesture copies rather
    // than moves.
    QTest::mousePress(&ws, Qt::LeftButton, Qt::ControlModifier, grip);
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(&ws, grip + QPoint(0, i * 2));
    QTest::mouseRelease(&ws, Qt::LeftButton, Qt::ControlModifier, grip + QPoint(0, 10));
    EXPECT_EQ(Obj("ReportTitle1")->Objects().size(), before + 1);
    EXPECT_EQ(Obj("Caption")->Left, left);

    // Arrows move by a grid step, Ctrl+arrow by a pixel, Shift+arrow resizes.
    doc.Select({Obj("EventText")});
    // Only the left edge and width are kept; the zero height is never read.
    const QRectF r(Obj("EventText")->Left, Obj("EventText")->Top, Obj("EventText")->Width, 0);
    QTest::keyClick(&ws, Qt::Key_Right);
    QTest::keyClick(&ws, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&ws, Qt::Key_Left, Qt::ShiftModifier);
    // Right adds one grid step and Ctrl+Right adds 1, so Left becomes left + step + 1. Shift+Left
    // shrinks the width by one step and leaves Left alone.
    EXPECT_DOUBLE_EQ(Obj("EventText")->Left, r.left() + step + 1);
    EXPECT_DOUBLE_EQ(Obj("EventText")->Width, r.width() - step);
}

TEST_F(DesignerWindow, SnapLinesMeetTheEdgesOfNeighbours) {
    auto& ws = form->Workspace();
    ws.SetZoom(1.0);
    // A rectangle 2 px right of EventText's right edge snaps onto it; far away, to the grid.
    const QRectF edge = ws.PageRect(Obj("EventText"));
    // The rectangle starts 2 px right of EventText's right edge. Snap returns the shift to apply,
    // so -2 pulls it back onto that edge.
    const QRectF near(edge.right() + 2, edge.top(), 50, 18);
    EXPECT_NEAR(ws.Snap(near, {}).x(), -2, 1e-6);
    DesignerGrid noGrid = ws.Grid();
    noGrid.Snap = false;
    ws.SetGrid(noGrid);
    const QRectF far(edge.right() + 300, edge.top() + 300, 50, 18);
    // With grid snapping turned off and no neighbour edge within reach, the shift is zero.
    EXPECT_EQ(ws.Snap(far, {}), QPointF(0, 0));
}

TEST_F(DesignerWindow, StandardShortcutsReachTheCommands) {
    struct Case {
        const char* Command;
        QKeySequence Key;
    };
    // Redo appears twice because an action may carry several shortcuts; each case only checks that
    // its key is among them.
    const Case cases[] = {
        {"SaveCmd", QKeySequence("Ctrl+S")},       {"UndoCmd", QKeySequence("Ctrl+Z")},
        {"RedoCmd", QKeySequence("Ctrl+Shift+Z")}, {"RedoCmd", QKeySequence("Ctrl+Y")},
        {"CopyCmd", QKeySequence("Ctrl+C")},       {"CutCmd", QKeySequence("Ctrl+X")},
        {"PasteCmd", QKeySequence("Ctrl+V")},      {"DeleteCmd", QKeySequence("Del")},
        {"SelectAllCmd", QKeySequence("Ctrl+A")},  {"PreviewCmd", QKeySequence("F9")},
    };
    for (const Case& c : cases) {
        QAction* a = form->Command(c.Command);
        // Asserting per case stops before a missing command would be dereferenced.
        ASSERT_TRUE(a) << c.Command;
        EXPECT_TRUE(a->shortcuts().contains(c.Key)) << c.Command;
    }
    // Copy and paste through the clipboard land in the band under the selection.
    auto& doc = form->Document();
    doc.Select({Obj("Caption")});
    form->Command("CopyCmd")->trigger();
    doc.Select({Obj("GroupFooter1")});
    // With a band selected, the pasted copy is placed inside that band and becomes the selection.
    form->Command("PasteCmd")->trigger();
    ASSERT_EQ(doc.Selection().size(), 1u);
    EXPECT_EQ(doc.Selection().front()->Parent(), Obj("GroupFooter1"));
    form->Command("DeleteCmd")->trigger();
    // Deleting the pasted copy leaves GroupFooter1 with one child.
    EXPECT_EQ(Obj("GroupFooter1")->Objects().size(), 1u);
}

TEST_F(DesignerWindow, PagesAreTabsThatCanBeAddedMovedAndDeleted) {
    auto& tabs = form->PageTabs();
    auto& doc = form->Document();
    EXPECT_EQ(tabs.count(), 1);
    // After adding a dialog and then a page there are three tabs. The new page, named Page2, is at
    // index 2 and becomes current.
    form->Command("AddDialogCmd")->trigger();
    form->Command("AddPageCmd")->trigger();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(2), "Page2");
    EXPECT_EQ(tabs.currentIndex(), 2);
    // PageLeftCmd moves the current page one place left, to index 1.
    form->Command("PageLeftCmd")->trigger();
    EXPECT_EQ(tabs.tabText(1), "Page2");
    form->Command("DeletePageCmd")->trigger();
    EXPECT_EQ(tabs.count(), 2);
    doc.Undo();
    // Undoing the deletion brings the tab back.
    EXPECT_EQ(tabs.count(), 3);
}

TEST(DesignReport, AHostHookReplacesTheDesigner) {
    TfrxReport report;
    int calls = 0;
    // DesignHook is static, so it is reset to nullptr at the end; other tests in the same process
    // then get the real designer.
    TfrxReport::DesignHook = [&](TfrxReport& r) {
        ++calls;
        EXPECT_EQ(&r, &report);
        return true;
    };
    // DesignReport returns the hook's true after exactly one call, made with this report.
    EXPECT_TRUE(report.DesignReport());
    EXPECT_EQ(calls, 1);
    TfrxReport::DesignHook = nullptr;
}

// A new catalog report carries only its file name; saving puts it with the other templates.
TEST(DesignerNewReport, ABareFileNameSavesIntoTheTemplatesFolder) {
    // The Reports folder under the application folder is created first, because a bare file name
    // is saved there.
    QDir().mkpath(platform::appDir() + "Reports");
    TfrxReport report;
    report.FileName = QStringLiteral("Новый отчет.fr3");
    TfrxDesignerForm form(report);
    // A report with no pages gets one when the form is built.
    ASSERT_EQ(form.Document().DesignPages().size(), 1u) << "an empty report gets a page";
    ASSERT_TRUE(form.Save());
    EXPECT_TRUE(QFile::exists(platform::appDir() + "Reports/Новый отчет.fr3"));
    // FileName stays bare after the save; only the written path includes the folder.
    EXPECT_EQ(report.FileName, "Новый отчет.fr3");
    // The saved file is removed so it does not remain in the application folder after the run.
    QFile::remove(platform::appDir() + "Reports/Новый отчет.fr3");
}

// What the reading of a template skipped is listed in the window, and only when there is any.
TEST(DesignerLoadWarnings, AreListedUnderTheWorkspace) {
    QFile file(QStringLiteral(VELLUMAR_SOURCE_DIR "/resources/templates/groups.fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray clean = file.readAll();
    QByteArray broken = clean;
    // The search finds the first Height=" after the opening <TfrxMasterData tag.
    const qsizetype at = broken.indexOf("Height=\"", broken.indexOf("<TfrxMasterData"));
    ASSERT_GT(at, 0);
    // Adding 8, the length of Height=", puts "abc" just inside the quote, so the value no longer
    // reads as a number.
    broken.insert(at + 8, "abc");
    for (const QByteArray& text : {clean, broken}) {
        auto report = FromText(text);
        TfrxDesignerForm form(*report);
        auto* list = form.findChild<QListWidget*>("LoadWarnings");
        auto* dock = form.findChild<QDockWidget*>("WarningsDock");
        ASSERT_TRUE(list && dock);
        // Only the broken text should produce a warning; the clean one must leave the list empty
        // and the dock hidden.
        const bool expected = text == broken;
        EXPECT_EQ(list->count(), expected ? 1 : 0);
        EXPECT_EQ(!dock->isHidden(), expected);
        if (expected) {
            EXPECT_TRUE(list->item(0)->text().startsWith("Строка "))
                << list->item(0)->text().toStdString();
        }
    }
}

// The check finds what would stop the report, and what it would skip, before anything runs.
TEST(DesignerCheck, ListsTheScriptErrorOrTheMissingProcedures) {
    // The %1 placeholder takes each script, and the Rows band names the procedure Gone for
    // OnBeforePrint.
    const QString text = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptText.Text="%1">
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="Rows" Height="20" Top="40" Width="700" RowCount="1" OnBeforePrint="Gone"/>
  </TfrxReportPage>
</TfrxReport>)");
    // The first script does not compile; the second compiles but defines no Gone.
    for (const char* script : {"begin x := ; end.", "begin end."}) {
        SCOPED_TRACE(script);
        auto report = FromText(text.arg(QLatin1String(script)).toUtf8());
        TfrxDesignerForm form(*report);
        auto* list = form.findChild<QListWidget*>("LoadWarnings");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->count(), 0) << "nothing is said before the check";
        // A script counts as broken when it contains ":=", which only the first one does.
        const bool broken = std::string(script).find(":=") != std::string::npos;
        // CheckTemplate returns true for the compiling script even though it still lists one item,
        // the missing procedure.
        EXPECT_EQ(form.CheckTemplate(), !broken);
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        // A script that does not compile has no procedures to look for yet.
        ASSERT_EQ(items.size(), 1) << items.join('\n').toStdString();
        if (broken) {
            EXPECT_EQ(items[0], "Ошибка: Строка 1, позиция 12: ожидается выражение около \";\"");
        } else {
            EXPECT_TRUE(items[0].startsWith("Строка 4: объект \"Rows\" вызывает в событии "
                                            "OnBeforePrint процедуру \"Gone\""))
                << items[0].toStdString();
        }
        // After the check, the warnings dock is shown in both cases.
        EXPECT_FALSE(form.findChild<QDockWidget*>("WarningsDock")->isHidden());
    }
}
