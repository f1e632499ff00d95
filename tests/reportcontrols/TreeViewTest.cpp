// The checkable tree: what its queries answer after the operator's clicks, that only clicks
// propagate, the 255-character cut, the widget (trimmed captions, check boxes, expansion, search)
// and a template whose script fills and reads the tree while the report is prepared.
#include "ControlsFixture.h"
#include "reportcontrols/TreeView.h"
#include "reportcontrols/TreeViewFrame.h"
#include "reportengine/dialogs/DialogForm.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/script/ScriptError.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>

using namespace controlstest;
using reportcontrols::TfrxTreeView;
using reportcontrols::TTreeViewFrame;

namespace {

// Root "1" with children a, b, c; root "2" with child x.
void Fill(TfrxTreeView& tree) {
    // AddChild attaches to the root added last. Root index 0 has id "1" with children a, b, c at
    // indexes 0..2, and root index 1 has id "2" with child x.
    tree.AddRoot("1", "Двери");
    tree.AddChild("a", "Дверь А");
    tree.AddChild("b", "Дверь Б");
    tree.AddChild("c", "Дверь В");
    tree.AddRoot("2", "Турникеты");
    tree.AddChild("x", "Турникет");
}

constexpr auto On = TfrxTreeView::cbChecked;
constexpr auto Off = TfrxTreeView::cbUnchecked;

}  // namespace

TEST(TreeView, SelectionAfterTheOperatorsClicks) {
    // Root is the id that is queried. RootState -1 skips the check of root index 0, and child
    // index -1 in OperatorCheck means the root itself.
    struct Case {
        const char* What;
        std::function<void(TfrxTreeView&)> Clicks;
        const char* Root;
        QString Selected;
        bool Any, All;
        int RootState;
    };
    // One ticked child grays its root, and all children ticked make it checked. A root click
    // passes its state to the children, and unticking one child grays the root again. Root "2" is
    // independent, and the unknown id "9" answers empty and false.
    const Case cases[] = {
        {"nothing ticked", [](TfrxTreeView&) {}, "1", "", false, false, Off},
        {"one child", [](TfrxTreeView& t) { t.OperatorCheck(0, 1, On); }, "1", "b", true, false,
         TfrxTreeView::cbGrayed},
        {"every child one by one",
         [](TfrxTreeView& t) {
             for (int c = 0; c < 3; ++c)
                 t.OperatorCheck(0, c, On);
         },
         "1", "a,b,c", true, true, On},
        {"root, then one child off",
         [](TfrxTreeView& t) {
             t.OperatorCheck(0, -1, On);
             t.OperatorCheck(0, 1, Off);
         },
         "1", "a,c", true, false, TfrxTreeView::cbGrayed},
        {"a mixed root clicked gives all its state",
         [](TfrxTreeView& t) {
             t.OperatorCheck(0, 0, On);
             t.OperatorCheck(0, -1, On);
         },
         "1", "a,b,c", true, true, On},
        {"root on, then off",
         [](TfrxTreeView& t) {
             t.OperatorCheck(0, -1, On);
             t.OperatorCheck(0, -1, Off);
         },
         "1", "", false, false, Off},
        {"the other root is its own", [](TfrxTreeView& t) { t.OperatorCheck(1, -1, On); }, "1", "",
         false, false, Off},
        {"no such root", [](TfrxTreeView& t) { t.OperatorCheck(0, -1, On); }, "9", "", false, false,
         -1},
    };
    for (const Case& c : cases) {
        TfrxTreeView tree;
        Fill(tree);
        c.Clicks(tree);
        // GetSelected joins the ticked child ids with commas in child order. IsSelected answers
        // whether any child is ticked, and IsSelectedAll whether every child is.
        EXPECT_EQ(tree.GetSelected(c.Root), c.Selected) << c.What;
        EXPECT_EQ(tree.IsSelected(c.Root), c.Any) << c.What;
        EXPECT_EQ(tree.IsSelectedAll(c.Root), c.All) << c.What;
        if (c.RootState >= 0) {
            EXPECT_EQ(tree.Roots()[0].State, c.RootState) << c.What;
        }
    }
}

// Queries use only the first root with a given id, so ticking the second root index 1 shows
// nothing for "1". Ticking a, the only child of the first root, makes all of it selected.
TEST(TreeView, DuplicateRootIdsAnswerForTheFirst) {
    TfrxTreeView tree;
    tree.AddRoot("1", "Первый");
    tree.AddChild("a", "А");
    tree.AddRoot("1", "Второй");
    tree.AddChild("b", "Б");
    tree.OperatorCheck(1, -1, On);
    EXPECT_EQ(tree.GetSelected("1"), "");
    EXPECT_FALSE(tree.IsSelected("1"));
    EXPECT_FALSE(tree.IsSelectedAll("1"));
    tree.OperatorCheck(0, 0, On);
    EXPECT_EQ(tree.GetSelected("1"), "a");
    EXPECT_TRUE(tree.IsSelectedAll("1"));
}

// Ids and names are cut to 255 characters. The root id becomes base; the child ids base+"x" and
// base+"y" both become base; and the first child's name loses "  хвост".
TEST(TreeView, IdsAndNamesAreCutAt255) {
    TfrxTreeView tree;
    const QString base(255, QLatin1Char('7'));
    tree.AddRoot(base + "A", QString(300, QChar(u'Я')));
    tree.AddChild(base + "x", base + "  хвост");
    tree.AddChild(base + "y", "Б");
    tree.OperatorCheck(0, -1, On);
    EXPECT_EQ(tree.Roots()[0].Name.size(), 255);
    EXPECT_EQ(tree.Roots()[0].Children[0].Name, base);
    // The root is found by the cut ID; both children now carry the same one.
    EXPECT_EQ(tree.GetSelected(base), base + "," + base);
}

// The script fills and reads the tree; nothing it does changes a check box.
TEST(TreeView, ScriptMethodsNeverChangeCheckStates) {
    ASSERT_TRUE(Registered());
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Ask">
    <TfrxTreeView Name="Tree" Left="8" Top="8"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(var Log: String;
procedure Fill;
begin
  Tree.FreeTree;
  Tree.AddRoot('1', 'Двери');
  Tree.AddChild('a', 'А');
end;
procedure More;
begin
  Tree.AddChild('b', 'Б');
  Log := Tree.GetSelected('1') + '|' + IntToStr(Ord(Tree.IsSelected('1'))) + '|' +
    IntToStr(Ord(Tree.IsSelectedAll('1')));
end;
begin end.)"));
    script::Script& s = StartScript(*report);
    auto& tree = Find<TfrxTreeView>(*report, "Tree");
    // The template gives no size, so the control's default of 500 by 200 applies.
    EXPECT_EQ(tree.Width, 500);
    EXPECT_EQ(tree.Height, 200);
    s.CallProcedure("Fill", {});
    // Ticking the root ticks its only child a.
    tree.OperatorCheck(0, -1, On);
    s.CallProcedure("More", {});
    // The new child stays unticked and the root stays ticked: only clicks propagate.
    EXPECT_EQ(Log(*report), "a|1|1");
    EXPECT_EQ(tree.Roots()[0].Children[1].State, Off);
    // FreeTree empties the tree, so after Fill there is one root and no ticks.
    s.CallProcedure("Fill", {});
    EXPECT_EQ(tree.GetSelected("1"), "");
    EXPECT_EQ(tree.Roots().size(), 1u);
}

// The AddRoot call is undone by FreeTree, so AddChild has no root. The error must name both the
// control and AddRoot, and the failed call leaves the tree empty.
TEST(TreeView, AddChildWithoutARootIsAnErrorNamingTheControl) {
    ASSERT_TRUE(Registered());
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Ask">
    <TfrxTreeView Name="Devices"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(
procedure Orphan;
begin
  Devices.AddRoot('1', 'Двери');
  Devices.FreeTree;
  Devices.AddChild('a', 'А');
end;
begin end.)"));
    script::Script& s = StartScript(*report);
    try {
        s.CallProcedure("Orphan", {});
        FAIL() << "no error";
    } catch (const script::EScriptError& e) {
        EXPECT_TRUE(e.Message().contains("Devices")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("AddRoot")) << e.Message().toStdString();
    }
    EXPECT_TRUE(Find<TfrxTreeView>(*report, "Devices").Roots().empty());
}

TEST(TreeViewFrame, ShowsTrimmedCaptionsAndPropagatesTheOperatorsChecks) {
    TfrxTreeView tree;
    tree.AddRoot("1", "  Двери\t");
    tree.AddChild("a", " Дверь А ");
    tree.AddChild("b", "Дверь Б");
    tree.AddRoot("2", "Пусто");
    TTreeViewFrame frame(tree);
    int checkedEvents = 0;
    frame.OnChecked = [&] { ++checkedEvents; };
    auto* model = frame.Model();
    const QModelIndex root = model->index(0, 0);
    const QModelIndex a = model->index(0, 0, root);
    // The model shows captions trimmed of spaces and tabs, while the stored names keep them.
    EXPECT_EQ(model->data(root).toString(), "Двери");
    EXPECT_EQ(model->data(a).toString(), "Дверь А");
    EXPECT_EQ(tree.Roots()[0].Children[0].Name, " Дверь А ");
    // A root offers its expander even without children.
    EXPECT_TRUE(model->hasChildren(model->index(1, 0)));
    EXPECT_FALSE(model->hasChildren(a));

    // What the check box delegate does for a click: the root passes its state on.
    ASSERT_TRUE(model->setData(root, int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(model->data(a, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A child makes its root mixed; clicking the mixed root ticks every child again.
    model->setData(a, int(Qt::Unchecked), Qt::CheckStateRole);
    EXPECT_EQ(model->data(root, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    frame.setCurrentIndex(root);
    // Space on the grayed root ticks every child. checkedEvents counts the three operator changes:
    // the root tick, the child untick and the Space.
    QTest::keyClick(&frame, Qt::Key_Space);
    EXPECT_EQ(tree.GetSelected("1"), "a,b");
    EXPECT_TRUE(tree.IsSelectedAll("1"));
    EXPECT_EQ(checkedEvents, 3);
}

TEST(TreeViewFrame, DoubleClickTogglesExpansionAndSearchReachesCollapsedChildren) {
    TfrxTreeView tree;
    tree.AddRoot("1", "Двери");
    // Thirty children make expansion matter for what is visible.
    for (int i = 1; i <= 30; ++i)
        tree.AddChild(QString::number(i), QStringLiteral("Дверь %1").arg(i));
    tree.AddRoot("2", "Турникеты");
    tree.AddChild("t", "  Турникет проходной");
    TTreeViewFrame frame(tree);
    frame.resize(300, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QModelIndex doors = frame.Model()->index(0, 0);
    const QPoint at = frame.visualRect(doors).center();
    // A real double click arrives as a click followed by a double-click event, so both are sent.
    // Each double click toggles the root, and the control's Expanded follows the toggle.
    auto doubleClick = [&] {
        QTest::mouseClick(frame.viewport(), Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, frame.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.viewport(), &event);
    };
    doubleClick();
    EXPECT_TRUE(frame.isExpanded(doors));
    EXPECT_TRUE(tree.Roots()[0].Expanded);  // the operator's expansion is kept by the control
    doubleClick();
    EXPECT_FALSE(frame.isExpanded(doors));
    EXPECT_FALSE(tree.Roots()[0].Expanded);

    // The search ignores letter case and matches the trimmed caption. It expands the collapsed
    // root to reach the match.
    frame.keyboardSearch("тУрНиКеТ п");
    const QModelIndex found = frame.currentIndex();
    EXPECT_EQ(frame.Model()->data(found).toString(), "Турникет проходной");
    EXPECT_TRUE(frame.isExpanded(found.parent()));
}

TEST(TreeViewFrame, UpdateBracketsNestAndHoldBackTheNewRows) {
    TfrxTreeView tree;
    tree.AddRoot("1", "Двери");
    TTreeViewFrame frame(tree);
    // Update brackets nest: after two Begins and one End the rows are still held back, Sync adds
    // nothing and the frame's updates stay off.
    tree.BeginUpdate();
    tree.BeginUpdate();
    tree.AddChild("a", "А");
    tree.EndUpdate();
    frame.Sync();
    EXPECT_EQ(frame.Model()->rowCount(frame.Model()->index(0, 0)), 0);
    EXPECT_FALSE(frame.updatesEnabled());
    tree.EndUpdate();
    // The count does not go below zero, so the last End still releases everything.
    tree.EndUpdate();  // one too many is harmless
    frame.Sync();
    EXPECT_EQ(frame.Model()->rowCount(frame.Model()->index(0, 0)), 1);
    EXPECT_TRUE(frame.updatesEnabled());
}

// Ten thousand devices filled by the script in the dialog's OnShow, shown, expanded, all ticked
// with one click and read back.
TEST(TreeViewFrame, TenThousandChildren) {
    ASSERT_TRUE(Registered());
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Ask" Width="600" Height="400" OnShow="AskShow">
    <TfrxTreeView Name="Tree" Left="8" Top="8"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(var Log: String;
procedure AskShow(Sender: TfrxComponent);
var i: Integer;
begin
  Tree.BeginUpdate;
  Tree.FreeTree;
  Tree.AddRoot('1', 'Все устройства');
  for i := 1 to 10000 do
    Tree.AddChild(IntToStr(i), 'Устройство ' + IntToStr(i));
  Tree.EndUpdate;
  Tree.FullExpand;
end;
begin end.)"));
    // The report must be started before the form is built, since showing the form runs the
    // script's AskShow.
    StartScript(*report);
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Ask"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* frame = form.findChild<TTreeViewFrame*>("Tree");
    ASSERT_NE(frame, nullptr);
    const QModelIndex root = frame->Model()->index(0, 0);
    ASSERT_EQ(frame->Model()->rowCount(root), 10000);
    EXPECT_TRUE(frame->isExpanded(root));
    const QModelIndex last = frame->Model()->index(9999, 0, root);
    // Scrolling must bring the last of the 10000 rows into the viewport.
    frame->scrollTo(last);
    EXPECT_TRUE(frame->viewport()->rect().intersects(frame->visualRect(last)));
    // One check-state change on the root ticks all children, and GetSelected returns all 10000 ids
    // in order.
    frame->Model()->setData(root, int(Qt::Checked), Qt::CheckStateRole);
    const QStringList ids = Find<TfrxTreeView>(*report, "Tree").GetSelected("1").split(',');
    ASSERT_EQ(ids.size(), 10000);
    EXPECT_EQ(ids.back(), "10000");
}

// The typical template: the start event fills the tree, the OK button reads it into the report.
// The operator's ticks come in before the answers, through the headless runner's hook.
TEST(TreeView, TemplateFillsAndReadsTheTreeWhilePreparing) {
    ASSERT_TRUE(Registered());
    const QByteArray dialog = R"(
  <TfrxDialogPage Name="Ask" Caption="Устройства">
    <TfrxTreeView Name="Devices" Left="8" Top="8" Width="300" Height="150"/>
    <TfrxButtonControl Name="Ok" Left="8" Top="170" Width="75" Height="25" Caption="OK"
        Default="True" ModalResult="mrOk" OnClick="OkClick"/>
  </TfrxDialogPage>
)";
    // ReportStart gives the four children the ids 10, 20, 30 and 40.
    const QString script = QStringLiteral(R"(
procedure ReportStart(Sender: TfrxComponent);
var i: Integer;
begin
  Devices.FreeTree;
  Devices.AddRoot('1', 'Двери');
  for i := 1 to 4 do
    Devices.AddChild(IntToStr(i * 10), 'Дверь ' + IntToStr(i));
  Devices.FullExpand;
end;
procedure OkClick(Sender: TfrxComponent);
begin
  if Devices.IsSelected('1') then
    Result.Text := 'AND ID IN (' + Devices.GetSelected('1') + ')'
  else
    Result.Text := 'все';
end;
begin end.)");
    struct Case {
        std::vector<int> Ticks;
        QString Shown;
    };
    // Ticking child indexes 0 and 2 selects ids 10 and 30. With no ticks IsSelected is false, so
    // "все" is shown.
    for (const Case& c : {Case{{0, 2}, "AND ID IN (10,30)"}, Case{{}, "все"}}) {
        // Each case uses a fresh report, so ticks from one case do not carry into the next.
        TfrxReport report;
        ReadTemplate(report, TemplateText(dialog, script), QStringLiteral("devices.fr3"));
        TfrxHeadlessDialogRunner runner;
        runner.BeforeAnswers = [&](TfrxDialogPage& page) {
            auto* tree = qobject_cast<TfrxTreeView*>(page.FindObject("Devices"));
            ASSERT_NE(tree, nullptr);
            ASSERT_EQ(tree->Roots().at(0).Children.size(), 4u);
            for (int child : c.Ticks)
                tree->OperatorCheck(0, child, On);
        };
        report.DialogRunner = &runner;
        // The expected text can appear only if the OK button's OkClick ran after the hook's ticks.
        ASSERT_TRUE(report.PrepareReport()) << report.ErrorText.toStdString();
        EXPECT_TRUE(PreparedTexts(report).contains(c.Shown))
            << PreparedTexts(report).join('|').toStdString();
    }
}
