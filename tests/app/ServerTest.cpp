// The data module bound to the main window against a real ktsd: showing the window signs in and
// sets the rights, "Переподключится" is offered only while disconnected, and the server dialog's
// outcomes (cancel, unchanged host, empty box, exact comparison, no settings file). The computer
// browser's list and its effect on the dialog. Dialogs are answered by the test.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryFile>

#include "AppFixture.h"
#include "app/ComputerBrowser.h"
#include "app/DlgSetServerName.h"
#include "catalog/Report.h"
#include "session/DataModule.h"
#include "session/PasswordDlg.h"
#include "session/SignInServer.h"

namespace {

// Each test gets a form bound to a fresh data module whose default database talks to an in-process
// sign-in server, with zarin.ini pointing at 127.0.0.1. Every modal dialog goes to answer(), so
// the fields below script what the operator types.
class ServerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        testenv::Sandbox::writeFile(sandbox.appDir() + "zarin.ini",
                                    "[SrvVellumar]\r\nSrvAddr=127.0.0.1\r\n");
        server = std::make_unique<testenv::SignInServer>();
        // There are two people with pass codes. The first test shows that signing in with 4444
        // leaves report and folder creation disabled, while 1111 enables new folders.
        server->addMark(server->addPerson(4), "4444");
        server->addMark(server->addPerson(1), "1111");
        platform::setModalHandler([this](QDialog& d) { return answer(d); });
        // A termination request is only counted, so the form stays alive for later checks. A hard
        // exit throws ProcessExit, which nothing in this file catches.
        platform::setTerminationHandlers([this] { ++terminations; },
                                         [](int code) { throw ProcessExit{code}; });
        form = startProgram();
        data = std::make_unique<session::TDataDB>();
        data->DefaultDB->SetPort(server->port());
        form->SetDataModule(data.get());
    }
    void TearDown() override {
        // The form holds a raw pointer to the module, so it goes first. The server, declared first
        // among the members, is destroyed last with the fixture.
        form.reset();
        data.reset();
        AppTest::TearDown();
    }

    // Answers by dialog type: pass-code dialogs use passCode, server dialogs use serverName, and
    // any other dialog is cancelled.
    int answer(QDialog& d) {
        if (auto* pass = qobject_cast<session::TPasswordDlg*>(&d)) {
            ++signIns;
            // A shown dialog runs the event loop: whatever the session posted arrives meanwhile.
            QCoreApplication::processEvents();
            if (passCode.isEmpty())
                return QDialog::Rejected;
            pass->Password->setText(passCode);
            return QDialog::Accepted;
        }
        if (auto* dialog = qobject_cast<TDlgSetServerNameDialog*>(&d)) {
            // This is read before typing, so it records what the dialog proposed when it opened.
            offered = dialog->ServerName->text();
            if (!serverName)
                return QDialog::Rejected;
            dialog->ServerName->setText(*serverName);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    // Whether the File menu offers "Переподключится" when opened.
    bool reconnectOffered() {
        // Emitting the signal runs the form's own menu handler without showing the menu. That
        // leaves KTS enabled or disabled according to the current connection.
        emit form->FileMenu->aboutToShow();
        return form->KTS->isEnabled();
    }
    // Counts the requests of this kind the server has received; each new connection sends one.
    int logins() { return server->server().count("login mode=0"); }
    QByteArray settings() { return testenv::Sandbox::readFile(sandbox.appDir() + "zarin.ini"); }

    std::unique_ptr<testenv::SignInServer> server;  // outlives the database
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<session::TDataDB> data;
    QString passCode = "1111";
    std::optional<QString> serverName;
    QString offered;
    int signIns = 0;
    int terminations = 0;
};

// 4444 signs in as the person without catalog rights. Reconnecting with 1111 must replace those
// rights rather than keep the first ones.
TEST_F(ServerTest, ShowingTheWindowSignsInAndSetsTheRights) {
    passCode = "4444";
    form->FormShow();
    EXPECT_EQ(signIns, 1);
    EXPECT_TRUE(data->DefaultDB->Connected());
    EXPECT_FALSE(form->ReportForm->NewReport->isEnabled());
    EXPECT_FALSE(form->ReportForm->NewFolder->isEnabled());
    EXPECT_FALSE(reconnectOffered());

    // A lost connection offers the reconnection, which signs in again with the new rights.
    data->DefaultDB->Client()->SetActive(false);
    EXPECT_TRUE(reconnectOffered());
    passCode = "1111";
    // The reconnection shows the pass-code dialog again, now answered with 1111.
    form->KTS->trigger();
    EXPECT_EQ(signIns, 2);
    EXPECT_TRUE(form->ReportForm->NewFolder->isEnabled());
    EXPECT_FALSE(reconnectOffered());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ServerTest, ServerDialogOutcomes) {
    struct Case {
        const char* name;
        bool connected;                // before the item is used
        std::optional<QString> typed;  // nullopt: Cancel
        int signIns;                   // pass-code dialogs shown
        const char* offered;           // in the box when the dialog opens
        const char* host;              // afterwards
        const char* stored;            // SrvAddr afterwards
    };
    const Case cases[] = {
        {"cancel", true, std::nullopt, 0, "127.0.0.1", "127.0.0.1", "127.0.0.1"},
        {"unchanged while connected", true, "127.0.0.1", 0, "127.0.0.1", "127.0.0.1", "127.0.0.1"},
        {"unchanged while disconnected", false, "127.0.0.1", 1, "127.0.0.1", "127.0.0.1",
         "127.0.0.1"},
        {"another host", true, "localhost", 1, "127.0.0.1", "localhost", "localhost"},
        {"empty box", true, "", 1, "localhost", "127.0.0.1", "127.0.0.1"},
    };
    form->FormShow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case drops the connection, yet every case ends expecting the database
        // connected, so the item must reconnect it.
        if (!c.connected)
            data->DefaultDB->Client()->SetActive(false);
        signIns = 0;
        serverName = c.typed;
        const int before = logins();
        form->ItemServer->trigger();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(signIns, c.signIns);
        EXPECT_EQ(logins(), before + c.signIns);  // a new connection's request link
        EXPECT_EQ(data->DefaultDB->Host(), c.host);
        // The file is checked as raw bytes, so the stored host must follow "SrvAddr=" exactly.
        EXPECT_TRUE(settings().contains(QByteArray("SrvAddr=") + c.stored)) << settings().data();
        EXPECT_TRUE(data->DefaultDB->Connected());
    }
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ServerTest, HostComparisonIsExact) {
    // This is rewritten after SetUp but before the first use, and the dialog proposes localhost,
    // so the proposed host is read after this rewrite.
    testenv::Sandbox::writeFile(sandbox.appDir() + "zarin.ini",
                                "[SrvVellumar]\r\nSrvAddr=localhost\r\n");
    form->FormShow();
    signIns = 0;
    // This differs from the stored name only in letter case, yet counts as another host: there is
    // a new sign-in, and the typed spelling is kept in memory and in the file.
    serverName = "LocalHost";
    form->ItemServer->trigger();
    EXPECT_EQ(offered, "localhost");
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(data->DefaultDB->Host(), "LocalHost");
    EXPECT_TRUE(settings().contains("SrvAddr=LocalHost"));
}

TEST_F(ServerTest, WithoutSettingsFileTheNewHostStaysInMemoryDisconnected) {
    form->FormShow();
    // The file disappears while connected. The item then changes the host in memory and drops the
    // connection without signing in or writing a new file.
    QFile::remove(sandbox.appDir() + "zarin.ini");
    signIns = 0;
    serverName = "localhost";
    form->ItemServer->trigger();
    EXPECT_EQ(signIns, 0);
    EXPECT_EQ(data->DefaultDB->Host(), "localhost");
    EXPECT_FALSE(data->DefaultDB->Connected());
    EXPECT_FALSE(QFile::exists(sandbox.appDir() + "zarin.ini"));
    EXPECT_TRUE(messages.isEmpty());

    // The reconnection then misses the file and ends the program.
    ASSERT_TRUE(reconnectOffered());
    // The registered termination handler only counts, so the program keeps running after asking to
    // end.
    form->KTS->trigger();
    // The missing file is named with the folder the program looked in.
    EXPECT_EQ(messages, QStringList{"Файл \\zarin.ini не найден !\nПапка программы: " +
                                    QDir::toNativeSeparators(sandbox.appDir())});
    EXPECT_EQ(terminations, 1);
}

// The expected list shows the following. The first field of each line is dropped, and '#' starts a
// comment. A line with one field yields nothing, and an exact duplicate appears once. Names
// differing only in letter case both stay.
TEST(ComputerBrowser, HostNamesOfTheHostsFile) {
    const QByteArray hosts =
        "127.0.0.1\tlocalhost\n"
        "# 10.0.0.9 commented\n"
        "10.0.0.5   kts-main kts-main.corp  # the data server\n"
        "::1 localhost ip6-localhost\n"
        "bare-address-only\n"
        "\n"
        "10.0.0.6 KTS-Main\n";
    EXPECT_EQ(HostNamesOfHostsFile(hosts),
              (QStringList{"localhost", "kts-main", "kts-main.corp", "ip6-localhost", "KTS-Main"}));
}

// The browser lists the used servers and the hosts file's names, each once, since "backup" is in
// both. Cancelling leaves the box alone, and picking fills it.
TEST_F(AppTest, ComputerBrowserFillsTheServerBox) {
    QTemporaryFile hosts;
    ASSERT_TRUE(hosts.open());
    hosts.write("10.0.0.5 kts-main\n10.0.0.6 backup\n");
    hosts.close();
    TDlgSetServerNameDialog dialog(nullptr);
    EXPECT_EQ(dialog.size(), QSize(312, 139));
    dialog.HostsFile = hosts.fileName();
    dialog.UsedServers = {"127.0.0.1", "backup"};

    QStringList listed;
    std::optional<QString> pick;
    // Only the browser is answered. The handler records the listed names, cancels when there is no
    // pick, and otherwise selects the pick's row and accepts.
    platform::setModalHandler([&](QDialog& d) {
        auto* browser = qobject_cast<TComputerNameDialog*>(&d);
        if (!browser)
            return int(QDialog::Rejected);
        EXPECT_EQ(browser->windowTitle(), "Выберите сервер БД \"Зарин Про\"");
        listed.clear();
        for (int i = 0; i < browser->Computers->count(); ++i)
            listed << browser->Computers->item(i)->text();
        if (!pick)
            return int(QDialog::Rejected);
        browser->Computers->setCurrentRow(int(listed.indexOf(*pick)));
        return int(QDialog::Accepted);
    });
    dialog.ServerName->setText("typed");
    dialog.SelectComputerButtonClick();  // cancelled: the typed text stays
    EXPECT_EQ(dialog.ServerName->text(), "typed");
    EXPECT_EQ(listed, (QStringList{"127.0.0.1", "backup", "kts-main"}));
    pick = "kts-main";
    dialog.SelectComputerButtonClick();
    EXPECT_EQ(dialog.ServerName->text(), "kts-main");
}

}  // namespace
