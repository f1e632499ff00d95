// The standard controls as widgets (offscreen): every control shows what the script sets and
// hands back what the operator changes; tab order; Enter and Esc; keys a handler swallows or
// replaces; a handler's error ends the shown dialog and reaches the runner.
#include "DialogTestSupport.h"
#include "platform/MessageBox.h"
#include "reportengine/dialogs/ControlView.h"
#include "reportengine/dialogs/DialogForm.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/dialogs/StandardViews.h"
#include "reportengine/script/ScriptError.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace dialogtest;

namespace {

// The page shared by the first two tests has one control of each standard kind, a radio pair with
// Radio1 checked, and a check box inside a group box. Edits, memo, combo and date call Changed;
// the check box, list and check list call Clicked; so the log names each control whose event
// fired.
const QByteArray kControls = R"(
  <TfrxDialogPage Name="Page" Caption="Элементы" Width="500" Height="400">
    <TfrxLabelControl Name="Label1" Left="8" Top="8" Width="100" Height="13" Caption="Метка"/>
    <TfrxEditControl Name="Edit1" Left="8" Top="24" Width="120" Height="21" OnChange="Changed"/>
    <TfrxMaskEditControl Name="Mask1" Left="140" Top="24" Width="120" Height="21"
        EditMask="!99/99/0000;1;_"/>
    <TfrxMemoControl Name="Memo1" Left="8" Top="50" Width="120" Height="60" OnChange="Changed"/>
    <TfrxCheckBoxControl Name="Check1" Left="140" Top="50" Width="120" Height="17"
        Caption="Флаг" OnClick="Clicked"/>
    <TfrxRadioButtonControl Name="Radio1" Left="140" Top="70" Width="60" Height="17"
        Caption="Да" Checked="True"/>
    <TfrxRadioButtonControl Name="Radio2" Left="200" Top="70" Width="60" Height="17"
        Caption="Нет"/>
    <TfrxListBoxControl Name="List1" Left="8" Top="120" Width="120" Height="60"
        Items.Text="a&#13;&#10;b&#13;&#10;c" OnClick="Clicked"/>
    <TfrxCheckListBoxControl Name="Checks1" Left="140" Top="120" Width="120" Height="60"
        Items.Text="x&#13;&#10;y" OnClickCheck="Clicked"/>
    <TfrxComboBoxControl Name="Combo1" Left="270" Top="24" Width="120" Height="21"
        Items.Text="Jan&#13;&#10;Feb&#13;&#10;Mar" OnChange="Changed"/>
    <TfrxDateEditControl Name="Date1" Left="270" Top="50" Width="120" Height="21"
        Date="46204" OnChange="Changed"/>
    <TfrxDateEditControl Name="Time1" Left="270" Top="300" Width="120" Height="21"
        Kind="dtkTime"/>
    <TfrxGroupBoxControl Name="Group1" Left="270" Top="80" Width="200" Height="80" Caption="Группа">
      <TfrxCheckBoxControl Name="Inner1" Left="10" Top="20" Width="100" Height="17" Caption="Внутри"/>
    </TfrxGroupBoxControl>
    <TfrxButtonControl Name="Ok" Left="8" Top="300" Width="75" Height="25" Caption="OK"
        Default="True" ModalResult="mrOk"/>
  </TfrxDialogPage>
)";

// Log collects "Name;" from Changed and "click Name;" from Clicked, in firing order. Apply is
// called directly by the first test and sets something on every control: list and combo indexes,
// one check-list item, date and time, visibility and enabled state, so each widget can be checked
// against it.
const QString kControlScript = QStringLiteral(R"(var Log: String;
procedure Changed(Sender: TfrxComponent); begin Log := Log + TfrxComponent(Sender).Name + ';' end;
procedure Clicked(Sender: TfrxComponent); begin Log := Log + 'click ' + TfrxComponent(Sender).Name + ';' end;
procedure Apply(Sender: TfrxComponent);
begin
  Label1.Caption := 'Новая';
  Edit1.Text := 'из сценария';
  Edit1.MaxLength := 5;
  Mask1.Text := '01/07/2026';
  Memo1.Lines.Text := 'первая' + #13#10 + 'вторая';
  Check1.Checked := True;
  Radio2.Checked := True;
  List1.Items.Add('d');
  List1.ItemIndex := 3;
  Checks1.Checked[1] := True;
  Combo1.ItemIndex := 1;
  Date1.Date := EncodeDate(2026, 7, 15);
  Time1.Time := EncodeTime(8, 30, 0, 0);
  Inner1.Enabled := False;
  Group1.Caption := 'Другая';
  Label1.Visible := False;
end;
begin end.)");

// Goes from the named control to its view on the form, then to the view's widget cast to W. It
// yields nullptr when the form has no view for the control or the widget is not a W.
template <class W>
W* WidgetOf(TfrxDialogForm& form, TfrxReport& report, const char* name) {
    TfrxControlView* view = form.ViewOf(&Find<TfrxDialogControl>(report, name));
    return view ? qobject_cast<W*>(view->Widget()) : nullptr;
}

// Answers runModal with what a test does to the shown dialog.
class ScopedModal {
public:
    // Stands in for the event loop. The dialog is shown and the test's act runs on it at once. The
    // handler then answers with whatever result the dialog holds when act returns, so act must
    // itself do what ends the dialog.
    explicit ScopedModal(std::function<void(QDialog&)> act) {
        platform::setModalHandler([act](QDialog& d) {
            d.show();
            act(d);
            return d.result();
        });
    }
    // Removes the handler when the scope ends, so it answers only dialogs run inside this scope;
    // act holds references to the test's locals.
    ~ScopedModal() { platform::setModalHandler(nullptr); }
};

}  // namespace

TEST(DialogControls, ScriptChangesReachTheWidgets) {
    auto report = ReportFrom(kControls, kControlScript);
    // Starts the script so that CallEvent has a running script in which to find Apply.
    StartScript(*report);
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Page"));
    // Before Apply the widgets show the template: Radio1 is checked by its attribute, and Date1's
    // Date value is expected to show as 1 July 2026.
    EXPECT_EQ(WidgetOf<QRadioButton>(form, *report, "Radio1")->isChecked(), true);
    EXPECT_EQ(WidgetOf<QDateTimeEdit>(form, *report, "Date1")->date(), QDate(2026, 7, 1));
    // Apply is called by name, not through any widget, so none of its changes counts as the
    // operator's.
    form.CallEvent(QStringLiteral("Apply"));

    EXPECT_EQ(WidgetOf<QLabel>(form, *report, "Label1")->text(), "Новая");
    // Label1 takes the new caption and is hidden as well, so a hidden control still follows text
    // changes.
    EXPECT_TRUE(WidgetOf<QLabel>(form, *report, "Label1")->isHidden());
    EXPECT_EQ(WidgetOf<QLineEdit>(form, *report, "Edit1")->text(), "из сценария");
    EXPECT_EQ(WidgetOf<QLineEdit>(form, *report, "Mask1")->text(), "01/07/2026");
    EXPECT_EQ(WidgetOf<QPlainTextEdit>(form, *report, "Memo1")->toPlainText(), "первая\nвторая");
    EXPECT_TRUE(WidgetOf<QCheckBox>(form, *report, "Check1")->isChecked());
    EXPECT_TRUE(WidgetOf<QRadioButton>(form, *report, "Radio2")->isChecked());
    // Checking Radio2 unchecks Radio1 both on screen and in the model, since the two act as one
    // group.
    EXPECT_FALSE(WidgetOf<QRadioButton>(form, *report, "Radio1")->isChecked());
    EXPECT_FALSE(Find<TfrxRadioButtonControl>(*report, "Radio1").Checked);
    auto* list = WidgetOf<QListWidget>(form, *report, "List1");
    // Items.Add grows the list from three items to four, so ItemIndex 3 selects the added "d".
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), 3);
    auto* checks = WidgetOf<QListWidget>(form, *report, "Checks1");
    // Checked[1] checks the second item only; the first stays unchecked.
    EXPECT_EQ(checks->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(checks->item(1)->checkState(), Qt::Checked);
    auto* combo = WidgetOf<QComboBox>(form, *report, "Combo1");
    // ItemIndex 1 picks "Feb", and the model's Text follows the index.
    EXPECT_EQ(combo->currentText(), "Feb");
    EXPECT_EQ(Find<TfrxComboBoxControl>(*report, "Combo1").Text, "Feb");
    EXPECT_EQ(WidgetOf<QDateTimeEdit>(form, *report, "Date1")->date(), QDate(2026, 7, 15));
    // Kind dtkTime makes a time-only editor whose format has seconds; the script's 8:30:00
    // compares equal to QTime(8, 30).
    EXPECT_EQ(WidgetOf<QDateTimeEdit>(form, *report, "Time1")->time(), QTime(8, 30));
    EXPECT_EQ(WidgetOf<QDateTimeEdit>(form, *report, "Time1")->displayFormat(), "HH:mm:ss");
    EXPECT_FALSE(WidgetOf<QCheckBox>(form, *report, "Inner1")->isEnabled());
    // A control nested in the group box in the template is parented to the group box's widget, not
    // to the form.
    EXPECT_EQ(WidgetOf<QCheckBox>(form, *report, "Inner1")->parentWidget(),
              WidgetOf<QGroupBox>(form, *report, "Group1"));
    EXPECT_EQ(WidgetOf<QGroupBox>(form, *report, "Group1")->title(), "Другая");
    // Changes made by the script are not the operator's: no OnChange, no OnClick.
    EXPECT_EQ(Log(*report), "");
}

TEST(DialogControls, OperatorChangesReachTheModelAndFireEvents) {
    auto report = ReportFrom(kControls, kControlScript);
    StartScript(*report);
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Page"));
    // The form is shown so that simulated keys and clicks reach its widgets as input.
    form.show();

    // Each typed character is one change: "a" then "b" gives Text "ab" and two "Edit1;" entries.
    QTest::keyClicks(WidgetOf<QLineEdit>(form, *report, "Edit1"), "ab");
    EXPECT_EQ(Find<TfrxEditControl>(*report, "Edit1").Text, "ab");
    QTest::keyClicks(WidgetOf<QPlainTextEdit>(form, *report, "Memo1"), "z");
    // One character typed into the memo becomes a single line in Lines.
    EXPECT_EQ(Find<TfrxMemoControl>(*report, "Memo1").Lines, QStringList{"z"});
    // The check box toggles on, and its OnClick logs "click Check1".
    QTest::mouseClick(WidgetOf<QCheckBox>(form, *report, "Check1"), Qt::LeftButton, {},
                      QPoint(6, 8));
    EXPECT_TRUE(Find<TfrxCheckBoxControl>(*report, "Check1").Checked());
    // Radio2 has no OnClick, so this click adds nothing to the log; checking it unchecks Radio1 in
    // the model.
    QTest::mouseClick(WidgetOf<QRadioButton>(form, *report, "Radio2"), Qt::LeftButton, {},
                      QPoint(6, 8));
    EXPECT_TRUE(Find<TfrxRadioButtonControl>(*report, "Radio2").Checked);
    EXPECT_FALSE(Find<TfrxRadioButtonControl>(*report, "Radio1").Checked);
    // Setting the current row from code counts as a choice: ItemIndex becomes 2 and List1's
    // OnClick logs.
    WidgetOf<QListWidget>(form, *report, "List1")->setCurrentRow(2);
    EXPECT_EQ(Find<TfrxListBoxControl>(*report, "List1").ItemIndex, 2);
    // Checking item 0 fires OnClickCheck, which calls Clicked; the model reads that item's state
    // as cbChecked.
    WidgetOf<QListWidget>(form, *report, "Checks1")->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Find<TfrxCheckListBoxControl>(*report, "Checks1").StateOf(0),
              TfrxDialogControl::cbChecked);
    // The combo has no Style in the template and is editable; without a line edit the test stops
    // here.
    QLineEdit* comboText = WidgetOf<QComboBox>(form, *report, "Combo1")->lineEdit();
    ASSERT_TRUE(comboText);
    // Typing "Mar" fires three changes, one per letter, and since the text equals the third item,
    // the model's ItemIndex becomes 2.
    QTest::keyClicks(comboText, "Mar");
    EXPECT_EQ(Find<TfrxComboBoxControl>(*report, "Combo1").Text, "Mar");
    EXPECT_EQ(Find<TfrxComboBoxControl>(*report, "Combo1").ItemIndex, 2);
    // The model keeps the chosen day as the platform date-time of that day at midnight.
    WidgetOf<QDateTimeEdit>(form, *report, "Date1")->setDate(QDate(2026, 8, 2));
    EXPECT_EQ(Find<TfrxDateEditControl>(*report, "Date1").Date,
              platform::QDateTimeToDateTime(QDateTime(QDate(2026, 8, 2), QTime(0, 0))));

    // The whole log in firing order: two edit changes, one memo change, three clicks, three combo
    // changes and one date change; Radio2 adds nothing.
    EXPECT_EQ(Log(*report),
              "Edit1;Edit1;Memo1;click Check1;click List1;click Checks1;"
              "Combo1;Combo1;Combo1;Date1;");
}

TEST(DialogControls, TabOrderFollowsTabOrderInsideEachContainer) {
    // TabOrder ranks controls within their own container. C is 2, L and A are both 0, and group G
    // is 1. G holds G2 at 1 and G1 at 0, and Z has no TabOrder.
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Page">
    <TfrxEditControl Name="C" Left="8" Top="8" Width="50" Height="21" TabOrder="2"/>
    <TfrxLabelControl Name="L" Left="8" Top="30" Width="50" Height="13" TabOrder="0"/>
    <TfrxEditControl Name="A" Left="8" Top="50" Width="50" Height="21" TabOrder="0"/>
    <TfrxGroupBoxControl Name="G" Left="80" Top="8" Width="120" Height="90" TabOrder="1">
      <TfrxEditControl Name="G2" Left="8" Top="20" Width="50" Height="21" TabOrder="1"/>
      <TfrxEditControl Name="G1" Left="8" Top="50" Width="50" Height="21" TabOrder="0"/>
    </TfrxGroupBoxControl>
    <TfrxEditControl Name="Z" Left="8" Top="80" Width="50" Height="21"/>
  </TfrxDialogPage>
)",
                             QStringLiteral("begin end."));
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Page"));
    QStringList names;
    // L, a label, is left out of the chain although its TabOrder is 0 like A's.
    for (QWidget* w : form.TabChain())
        names << w->objectName();
    // A at 0 comes first, then the group at 1 opens into its own order G1, G2, then C at 2; Z,
    // without a TabOrder, comes last.
    EXPECT_EQ(names, QStringList({"A", "G1", "G2", "C", "Z"}));
    // Tab moves along that chain (widgets that take no focus are passed over).
    auto nextStop = [](QWidget* w) {
        // Walks Qt's focus chain from w until it reaches a widget that accepts Tab focus.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    // Each entry's next Tab stop must be the following entry, so Qt's focus chain agrees with
    // TabChain from A to Z.
    for (qsizetype i = 1; i < form.TabChain().size(); ++i)
        EXPECT_EQ(nextStop(form.TabChain()[i - 1])->objectName(), form.TabChain()[i]->objectName());
}

// A template laid out for other fonts: a button too narrow for its caption grows to its left,
// and a dialog too small for its grown controls grows with them.
TEST(DialogControls, ButtonsTooSmallForTheirCaptionsGrowAndTheDialogWithThem) {
    // The page is 208 by 128. Wide starts at Left 150, 40 wide and 12 high, far too small for its
    // caption, while Fits is already large enough for "OK".
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Page" BorderStyle="bsDialog" Width="208" Height="128">
    <TfrxButtonControl Name="Wide" Left="150" Top="80" Width="40" Height="12"
        Caption="Сформировать отчет за период"/>
    <TfrxButtonControl Name="Fits" Left="8" Top="8" Width="150" Height="30" Caption="OK"/>
  </TfrxDialogPage>
)",
                             QStringLiteral("begin end."));
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Page"));
    // Widgets carry their controls' names, so findChild finds the button by the control name.
    auto* wide = form.findChild<QPushButton*>("Wide");
    ASSERT_NE(wide, nullptr);
    // The button grew to at least its size hint in width and in height.
    EXPECT_GE(wide->width(), wide->sizeHint().width());
    EXPECT_GE(wide->height(), wide->sizeHint().height());
    // Growing to the left from Left 150 must not push the button past the form's left edge.
    EXPECT_GE(wide->x(), 0);
    // The form grew to contain the grown button; on failure its size is printed.
    EXPECT_TRUE(form.rect().contains(wide->geometry())) << form.width() << "x" << form.height();
    // A button that already fits keeps its template geometry exactly.
    EXPECT_EQ(form.findChild<QPushButton*>("Fits")->geometry(), QRect(8, 8, 150, 30));
}

TEST(DialogControls, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    // OnClose logs "close;", so each case shows both the button's handler and the closing.
    const QByteArray page = R"(
  <TfrxDialogPage Name="Page" OnClose="Closed">
    <TfrxEditControl Name="Edit1" Left="8" Top="8" Width="100" Height="21"/>
    <TfrxButtonControl Name="Ok" Left="8" Top="40" Width="75" Height="25" Caption="OK"
        Default="True" ModalResult="mrOk" OnClick="OkClick"/>
    <TfrxButtonControl Name="No" Left="90" Top="40" Width="75" Height="25" Caption="Отмена"
        Cancel="True" ModalResult="mrCancel" OnClick="NoClick"/>
  </TfrxDialogPage>
)";
    const QString script = QStringLiteral(R"(var Log: String;
procedure OkClick(Sender: TfrxComponent); begin Log := Log + 'ok;' end;
procedure NoClick(Sender: TfrxComponent); begin Log := Log + 'no;' end;
procedure Closed(Sender: TfrxComponent); begin Log := Log + 'close;' end;
begin end.)");
    // Return and keypad Enter both click Ok, the Default button, and give mrOk; Escape clicks No,
    // the Cancel button, and gives mrCancel. In each case the button's OnClick runs before
    // OnClose.
    const std::tuple<Qt::Key, int, const char*> cases[] = {
        {Qt::Key_Return, mrOk, "ok;close;"},
        {Qt::Key_Enter, mrOk, "ok;close;"},
        {Qt::Key_Escape, mrCancel, "no;close;"},
    };
    // A fresh report per case, so each log starts empty.
    for (const auto& [key, result, log] : cases) {
        SCOPED_TRACE(int(key));
        auto report = ReportFrom(page, script);
        StartScript(*report);
        // The key goes to the edit box, not to a button; the dialog still turns it into a click on
        // the matching button.
        ScopedModal modal([&](QDialog& d) {
            QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("Edit1")), key);
        });
        // RunDialogPage returns the ModalResult of the button that the key pressed.
        TfrxModalDialogRunner runner;
        EXPECT_EQ(runner.RunDialogPage(Find<TfrxDialogPage>(*report, "Page")), result);
        EXPECT_EQ(Log(*report), log);
    }
}

TEST(DialogControls, KeyHandlersSwallowOrReplaceKeys) {
    // EditKeyDown logs each key code with its shift state and swallows key 65. EditKeyPress turns
    // the character 'x' into 'X' and drops 'q' by setting it to #0.
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Page">
    <TfrxEditControl Name="Edit1" Left="8" Top="8" Width="100" Height="21"
        OnKeyDown="EditKeyDown" OnKeyPress="EditKeyPress"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(var Log: String;
procedure EditKeyDown(Sender: TfrxComponent; var Key: Word; Shift: Integer);
begin
  Log := Log + IntToStr(Key) + '/' + IntToStr(Shift) + ';';
  if Key = 65 then Key := 0;
end;
procedure EditKeyPress(Sender: TfrxComponent; var Key: Char);
begin
  if Key = 'x' then Key := 'X';
  if Key = 'q' then Key := #0;
end;
begin end.)"));
    StartScript(*report);
    TfrxDialogForm form(Find<TfrxDialogPage>(*report, "Page"));
    form.show();
    auto* edit = WidgetOf<QLineEdit>(form, *report, "Edit1");
    // 'a' logs 65 and is swallowed at key down, and 'b' goes in. 'x' passes key down as 88 and
    // becomes 'X' at key press. 'q' logs 81 and is dropped at key press, leaving "bX".
    QTest::keyClicks(edit, "abxq");
    // Shift+B first logs the Shift key itself as 16 with shift state 1, then B as 66 with shift 1,
    // and appends another "b".
    QTest::keyClick(edit, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "bXb");  // the test's Shift+B carries the text "b"
    // The model's Text follows what the widget ends with, not the keys typed.
    EXPECT_EQ(Find<TfrxEditControl>(*report, "Edit1").Text, "bXb");
    EXPECT_EQ(Log(*report), "65/0;66/0;88/0;81/0;16/1;66/1;");
}

TEST(DialogControls, AnErrorInAShownDialogEndsItAndReachesTheRunner) {
    // OkClick raises a script exception as soon as Ok is clicked.
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Page">
    <TfrxButtonControl Name="Ok" Left="8" Top="40" Width="75" Height="25" Caption="OK"
        ModalResult="mrOk" OnClick="OkClick"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(procedure OkClick(Sender: TfrxComponent);
begin RaiseException('сбой') end;
begin end.)"));
    StartScript(*report);
    bool closed = false;
    ScopedModal modal([&](QDialog& d) {
        // The click runs OkClick; the dialog must already be hidden when mouseClick returns, and
        // closed keeps that for the check after the runner throws.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
        closed = d.isHidden();
    });
    TfrxModalDialogRunner runner;
    // The handler's error leaves RunDialogPage as the script's exception type rather than as a
    // modal result.
    EXPECT_THROW(runner.RunDialogPage(Find<TfrxDialogPage>(*report, "Page")), script::EScriptError);
    EXPECT_TRUE(closed);
}

TEST(DialogControls, EditMasksConvert) {
    // Each pair is an edit mask and the Qt input mask expected from it. Digit symbols swap: a
    // required digit is 0 in the edit mask and 9 in Qt, an optional digit the reverse. L becomes
    // A, c becomes x, A becomes N. A leading ! and the middle field are dropped; the blank
    // character stays, or "_" when none is given. An escaped character stays escaped, and an empty
    // mask stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"!99/99/0000;1;_", "00/00/9999;_"},
        {"000-LL;0; ", "999-AA; "},
        {">ccc", ">xxx;_"},
        {"\\9A", "\\9N;_"},
    };
    for (const auto& [mask, qt] : cases)
        EXPECT_EQ(QtInputMask(QString::fromLatin1(mask)), QString::fromLatin1(qt)) << mask;
}

TEST(DialogControls, AVetoKeepsTheDialogOpenAndClosingWithoutCancelButtonCancels) {
    // The page has a default Ok button and no Cancel button. Edit1 starts as "нет", and OkClick
    // refuses by resetting the page's ModalResult to mrNone unless Edit1 holds "да".
    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Ask" OnClose="Closed">
    <TfrxEditControl Name="Edit1" Left="8" Top="8" Width="100" Height="21" Text="нет"/>
    <TfrxButtonControl Name="Ok" Left="8" Top="40" Width="75" Height="25" Caption="OK"
        Default="True" ModalResult="mrOk" OnClick="OkClick"/>
  </TfrxDialogPage>
)",
                             QStringLiteral(R"(var Log: String;
procedure OkClick(Sender: TfrxComponent);
begin
  if Edit1.Text <> 'да' then Ask.ModalResult := mrNone;
end;
procedure Closed(Sender: TfrxComponent); begin Log := Log + 'close;' end;
begin end.)"));
    StartScript(*report);
    TfrxDialogPage& page = Find<TfrxDialogPage>(*report, "Ask");
    // Two ways of closing without a Cancel button: Esc sent to the dialog itself, and a close
    // request such as the window's close button.
    const std::pair<const char*, std::function<void(QDialog&)>> closers[] = {
        {"Esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [how, close] : closers) {
        SCOPED_TRACE(how);
        bool stayedOpen = false;
        ScopedModal modal([&](QDialog& d) {
            // Clicking Ok runs the veto, so the dialog is still visible right after the click.
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
            stayedOpen = d.isVisible();
            close(d);
        });
        TfrxModalDialogRunner runner;
        // Either way of closing ends the run with mrCancel, and the page's own ModalResult reads
        // mrCancel too.
        EXPECT_EQ(runner.RunDialogPage(page), mrCancel);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(page.ModalResult, mrCancel);
    }
    // OnClose ran once per closing and not for the vetoed click.
    EXPECT_EQ(Log(*report), "close;close;");
}
