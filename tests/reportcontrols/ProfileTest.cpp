// Profiles: the list of a template's profiles in the registry stand-in (sorted, duplicates,
// the selection after a deletion), profiles kept per template file, picking a profile by name
// for a run without a screen, the frame's New/Delete/pick, the New dialog, and a registry that
// cannot be written.
#include "ControlsFixture.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "reportcontrols/ProfileControl.h"
#include "reportcontrols/ProfileFrame.h"
#include "reportengine/dialogs/DialogForm.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reporthost/FrComponents.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace controlstest;
using platform::Registry;
using platform::RootKey;
using reportcontrols::TFormNewProfile;
using reportcontrols::TfrxProfileControl;
using reportcontrols::TProfileFrame;

namespace {

const QByteArray kDialog = R"(
  <TfrxDialogPage Name="Ask" Caption="Отчет">
    <TfrxProfileControl Name="Profiles" Left="8" Top="8" Width="200" Height="150"
        OnClickSave="ProfileSave" OnClickLoad="ProfileLoad"/>
    <TfrxEditControl Name="Who" Left="220" Top="8" Width="120" Height="21" Text="никто"/>
    <TfrxButtonControl Name="Ok" Left="220" Top="40" Width="75" Height="25" Caption="OK"
        Default="True" ModalResult="mrOk" OnClick="OkClick"/>
  </TfrxDialogPage>
)";

const QString kScript = QStringLiteral(R"(var Log: String;
procedure ReportStart(Sender: TfrxComponent); begin end;
procedure ProfileSave(Sender: TfrxComponent);
begin
  Log := Log + 'save(' + Profiles.Selected + ');';
end;
procedure ProfileLoad(Sender: TfrxComponent);
begin
  Log := Log + 'load(' + Profiles.Selected + ');';
  Who.Text := 'из ' + Profiles.Selected;
end;
procedure OkClick(Sender: TfrxComponent);
begin
  Result.Text := Who.Text;
end;
begin end.)");

const QString kProfiles =
    QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\");

// A sandboxed registry and a host whose frReport1 loads templates of the same dialog.
struct HostRun {
    testenv::Sandbox Sandbox;
    reporthost::TFrComponents Host;
    HostRun() { Registered(); }

    TfrxProfileControl& Load(const QString& baseName) {
        const QString path = Sandbox.appDir() + "Reports/" + baseName + ".fr3";
        if (!QFileInfo::exists(path))
            testenv::Sandbox::writeFile(path, TemplateText(kDialog, kScript));
        EXPECT_TRUE(Host.LoadTemplate(path)) << Host.LastError().toStdString();
        return Find<TfrxProfileControl>(*Host.frReport1, "Profiles");
    }
    static void Seed(const QString& baseName, const QStringList& names) {
        Registry registry(RootKey::HKEY_LOCAL_MACHINE);
        for (const QString& name : names)
            registry.CreateKey(kProfiles + baseName + "\\" + name);
    }
    static QStringList Stored(const QString& baseName) {
        Registry registry(RootKey::HKEY_LOCAL_MACHINE);
        if (!registry.OpenKeyReadOnly(kProfiles + baseName))
            return {"<no key>"};
        QStringList names = registry.GetKeyNames();
        names.sort(Qt::CaseInsensitive);
        return names;
    }
};

}  // namespace

TEST(Profiles, ListCreateDuplicateAndDeleteSelection) {
    HostRun run;
    HostRun::Seed("Смена", {"Б", "а", "В"});
    TfrxProfileControl& p = run.Load("Смена");
    EXPECT_EQ(TfrxProfileControl::CurrentPath(), kProfiles + "Смена");
    EXPECT_EQ(p.Profiles(), QStringList({"а", "Б", "В"}));
    EXPECT_EQ(p.SelectedProfile(), "");

    // A name that exists is listed twice (the key is reused) and the new entry is selected.
    ASSERT_TRUE(p.CreateProfile("Б"));
    EXPECT_EQ(p.Profiles(), QStringList({"а", "Б", "Б", "В"}));
    EXPECT_EQ(p.ItemIndex(), 2);
    ASSERT_TRUE(p.CreateProfile("Г"));
    EXPECT_EQ(p.SelectedProfile(), "Г");
    EXPECT_EQ(HostRun::Stored("Смена"), QStringList({"а", "Б", "В", "Г"}));

    // Deleting any entry but the first selects the one before it ...
    p.DeleteSelected();
    EXPECT_EQ(p.SelectedProfile(), "В");
    EXPECT_EQ(HostRun::Stored("Смена"), QStringList({"а", "Б", "В"}));
    // ... deleting the first leaves nothing selected, and with nothing selected nothing goes.
    ASSERT_TRUE(p.SelectProfile("а"));
    p.DeleteSelected();
    EXPECT_EQ(p.ItemIndex(), -1);
    p.DeleteSelected();
    EXPECT_EQ(p.Profiles(), QStringList({"Б", "Б", "В"}));

    // Loaded again, the duplicate shows once.
    EXPECT_EQ(run.Load("Смена").Profiles(), QStringList({"Б", "В"}));
}

TEST(Profiles, ANewTemplateListsNothingButItsKeyExists) {
    HostRun run;
    EXPECT_EQ(HostRun::Stored("Пустой"), QStringList{"<no key>"});
    EXPECT_TRUE(run.Load("Пустой").Profiles().isEmpty());
    EXPECT_EQ(HostRun::Stored("Пустой"), QStringList());
    EXPECT_FALSE(TfrxProfileControl::IsValidName(""));
}

TEST(Profiles, BelongToTheirTemplateFile) {
    HostRun run;
    ASSERT_TRUE(run.Load("Журнал А").CreateProfile("Утро"));
    EXPECT_TRUE(run.Load("Журнал Б").Profiles().isEmpty());
    EXPECT_EQ(run.Load("Журнал А").Profiles(), QStringList{"Утро"});
}

// A run without a screen picks a saved profile before the answers, as vellumar-run's --profile.
TEST(Profiles, SelectProfileRunsOnClickLoadBeforeTheAnswers) {
    HostRun run;
    HostRun::Seed("Смена", {"Ночь", "День"});
    run.Load("Смена");
    auto runner = std::make_shared<TfrxHeadlessDialogRunner>();
    QString asked = "ночь";  // letter case as the registry ignores it
    bool known = false;
    runner->BeforeAnswers = [&](TfrxDialogPage& page) {
        TfrxProfileControl* control = reportcontrols::FindProfileControl(page);
        ASSERT_NE(control, nullptr);
        known = control->SelectProfile(asked);
    };
    run.Host.SetDialogRunner(runner);
    ASSERT_TRUE(run.Host.ShowReport()) << run.Host.LastError().toStdString();
    EXPECT_TRUE(known);
    EXPECT_TRUE(PreparedTexts(*run.Host.frReport1).contains("из Ночь"));
    EXPECT_EQ(Log(*run.Host.frReport1), "load(Ночь);");

    // An unknown name selects nothing and runs nothing; an answer still wins over a profile.
    asked = "Вечер";
    runner->SetAnswer("Who", "ответ");
    ASSERT_TRUE(run.Host.ShowReport());
    EXPECT_FALSE(known);
    EXPECT_EQ(Log(*run.Host.frReport1), "");
    EXPECT_TRUE(PreparedTexts(*run.Host.frReport1).contains("ответ"));
}

// The frame on a running dialog: New asks a name, lists and selects it, and only then, from the
// event loop, Save runs; picking an entry loads it; Delete removes it without loading another.
TEST(ProfileFrame, NewSavesFromTheEventLoopAndPickLoads) {
    HostRun run;
    HostRun::Seed("Смена", {"День"});
    TfrxReport& report = *run.Host.frReport1;
    run.Load("Смена");
    StartScript(report);
    TfrxDialogForm form(Find<TfrxDialogPage>(report, "Ask"));
    auto* frame = form.findChild<TProfileFrame*>("Profiles");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), " Профили ");
    EXPECT_EQ(frame->lbProfile->count(), 1);

    platform::setModalHandler([](QDialog& d) {
        auto* form = qobject_cast<TFormNewProfile*>(&d);
        form->EditName->setText("Утро");
        form->OkButton->click();
        return d.result();
    });
    frame->New->trigger();
    platform::setModalHandler(nullptr);
    EXPECT_EQ(Log(report), "");  // not yet: the press of Save waits for the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(Log(report), "save(Утро);");
    ASSERT_EQ(frame->lbProfile->count(), 2);
    EXPECT_EQ(frame->lbProfile->currentItem()->text(), "Утро");
    EXPECT_EQ(HostRun::Stored("Смена"), QStringList({"День", "Утро"}));

    // Moving to an entry (arrow keys, the focus arriving) loads nothing; Enter loads it and
    // stays in the list instead of answering the dialog; so does a click.
    form.show();
    form.findChild<QLineEdit*>("Who")->setText("набрано");
    frame->lbProfile->setFocus();
    frame->lbProfile->setCurrentRow(0);
    EXPECT_EQ(Log(report), "save(Утро);");
    EXPECT_EQ(form.findChild<QLineEdit*>("Who")->text(), "набрано");
    QTest::keyClick(frame->lbProfile, Qt::Key_Return);
    EXPECT_EQ(Log(report), "save(Утро);load(День);");
    EXPECT_EQ(form.findChild<QLineEdit*>("Who")->text(), "из День");
    EXPECT_EQ(form.result(), 0);

    frame->lbProfile->setCurrentRow(1);
    EXPECT_EQ(Log(report), "save(Утро);load(День);");
    const QRect second = frame->lbProfile->visualItemRect(frame->lbProfile->item(1));
    QTest::mouseClick(frame->lbProfile->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Log(report), "save(Утро);load(День);load(Утро);");
    frame->Delete->trigger();
    EXPECT_EQ(frame->lbProfile->currentRow(), 0);
    EXPECT_EQ(Log(report), "save(Утро);load(День);load(Утро);");
    frame->Save->trigger();
    EXPECT_EQ(Log(report), "save(Утро);load(День);load(Утро);save(День);");

    // Cancelled, New changes nothing.
    platform::setModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    frame->New->trigger();
    platform::setModalHandler(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->lbProfile->count(), 1);
}

TEST(ProfileFrame, NewDialogCreatesOnlyANameItCanKeep) {
    TFormNewProfile form;
    EXPECT_EQ(form.windowTitle(), "Новый профиль");
    EXPECT_EQ(form.OkButton->text(), "Создать");
    EXPECT_EQ(form.CancelButton->text(), "Отменить");
    EXPECT_TRUE(form.OkButton->isDefault());
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"Утро", true}, {" ", true}, {"a\\b", false}, {"\\Software", false}};
    EXPECT_FALSE(form.OkButton->isEnabled());
    for (const auto& [name, enabled] : cases) {
        form.EditName->setText(QString::fromUtf8(name));
        EXPECT_EQ(form.OkButton->isEnabled(), enabled) << name;
    }
}

// The registry folder cannot be made: the list is empty, New lists without storing, Delete
// removes from the list, and nobody is told.
TEST(Profiles, WithoutAWritableRegistryTheListLivesOnlyInTheDialog) {
    HostRun run;
    TfrxProfileControl& p = run.Load("Смена");
    const QString blocker = run.Sandbox.path() + "/file";
    testenv::Sandbox::writeFile(blocker, "not a folder");
    testenv::ScopedEnv registry("VELLUMAR_REGISTRY_DIR", blocker + "/registry");
    EXPECT_TRUE(p.Profiles().isEmpty());
    p.LoadProfiles();
    EXPECT_TRUE(p.Profiles().isEmpty());
    ASSERT_TRUE(p.CreateProfile("Утро"));
    ASSERT_TRUE(p.CreateProfile("Вечер"));
    EXPECT_EQ(p.Profiles(), QStringList({"Вечер", "Утро"}));
    p.DeleteSelected();
    EXPECT_EQ(p.Profiles(), QStringList{"Утро"});
    p.LoadProfiles();
    EXPECT_TRUE(p.Profiles().isEmpty());
}
