// vellumar-run as cron jobs use it: a catalog report to a file, or a clear message, a non-zero
// status and no file at all.
#include "DemoFolder.h"

#include "platform/Registry.h"
#include "reportengine/pages/Fp3File.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class Runner : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new testenv::DemoFolder(); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    struct Result {
        int code = -1;
        QString out, err;
    };
    Result run(const QStringList& args, const QString& passCode = testenv::kDemoPassCode,
               quint16 port = 0) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VELLUMAR_PASSCODE");
        if (!passCode.isNull())
            env.insert("VELLUMAR_PASSCODE", passCode);
        process.setProcessEnvironment(env);
        process.start(VELLUMAR_RUNNER, QStringList{"--home", folder->appDir(), "--port",
                                                   QString::number(port ? port : folder->port())} +
                                           args);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QString out(const QString& name) const { return dir.filePath(name); }

    static testenv::DemoFolder* folder;
    QTemporaryDir dir;
};

testenv::DemoFolder* Runner::folder = nullptr;

QString pdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST_F(Runner, WritesTheReportAsPdfWithItsRussianText) {
    const Result r =
        run({"--report", "Журнал событий", "--format", "pdf", "--out", out("events.pdf"), "--set",
             "DateFromEdit=01.06.2026", "--set", "DateToEdit=2026-06-30"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("events.pdf")) << r.out.toStdString();
    const QString text = pdfText(out("events.pdf"));
    EXPECT_TRUE(text.contains("Журнал событий")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("с 01.06.2026 по 30.06.2026"));
}

TEST_F(Runner, ASavedProfileAnswersTheDialogAndSetValuesOverrideIt) {
    // What the events dialog's Save stores: the period as date-times, the direction's index.
    {
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(
            "\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\Журнал событий\\Июнь", true));
        auto date = [](double days) {
            return QByteArray(reinterpret_cast<const char*>(&days), sizeof days);
        };
        registry.WriteBinaryData("DateFrom", date(46174));  // 01.06.2026
        registry.WriteBinaryData("DateTo", date(46203));    // 30.06.2026
        registry.WriteInteger("Direction", 1);
    }
    Result r = run({"--report", "Журнал событий", "--profile", "Июнь", "--format", "pdf", "--out",
                    out("june.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(out("june.pdf")).contains("с 01.06.2026 по 30.06.2026"));

    r = run({"--report", "Журнал событий", "--profile", "Июнь", "--set", "DateToEdit=15.06.2026",
             "--format", "pdf", "--out", out("half.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(out("half.pdf")).contains("с 01.06.2026 по 15.06.2026"));

    r = run({"--report", "Журнал событий", "--profile", "Июль", "--format", "pdf", "--out",
             out("none.pdf")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("Июль")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out("none.pdf")));

    r = run({"--report", "Список устройств", "--profile", "Июнь", "--format", "pdf", "--out",
             out("devices.pdf")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("profile")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out("devices.pdf")));
}

TEST_F(Runner, WritesPreparedPagesAndPictures) {
    ASSERT_EQ(run({"--report", "Список устройств", "--format", "fp3", "--out", out("d.fp3")}).code,
              0);
    int pages = 0;
    QString error;
    EXPECT_TRUE(reportengine::ReadFp3File(
        out("d.fp3"), [&](reportengine::PreparedPage&&) { ++pages; }, &error))
        << error.toStdString();
    EXPECT_EQ(pages, 1);

    ASSERT_EQ(run({"--report", "Список устройств", "--format", "png", "--out", out("d.png")}).code,
              0);
    EXPECT_TRUE(QFileInfo(out("d.png")).size() > 0);
}

TEST_F(Runner, FailuresSayWhyExitNonZeroAndLeaveNoFile) {
    struct Case {
        QStringList args;
        QString passCode;
        int code;
        QString message;
    } const cases[] = {
        {{"--report", "Нет такого отчета"}, testenv::kDemoPassCode, 3, "Нет такого отчета"},
        {{"--report", "Список устройств"}, "0000", 2, "sign-in failed"},
        {{"--report", "Список устройств"}, QString(), 2, "VELLUMAR_PASSCODE"},
        {{"--report", "Журнал событий (старый формат)"}, testenv::kDemoPassCode, 4, "EventLogOld"},
        {{"--report", "Журнал событий", "--set", "NoSuchControl=1"},
         testenv::kDemoPassCode,
         4,
         "NoSuchControl"},
        {{"--report", "Список устройств", "--format", "doc"}, testenv::kDemoPassCode, 1, "doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString target = out("failed.pdf");
        QStringList args = c.args;
        if (!args.contains("--format"))
            args << "--format"
                 << "pdf";
        const Result r = run(args + QStringList{"--out", target}, c.passCode);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());  // no staging left
    }
}

// A server that goes away in the middle of a report's query: the report fails, naming the report
// and the reason, instead of coming out short with exit 0.
TEST_F(Runner, ALinkLostMidQueryFailsTheReport) {
    testenv::Ktsd dropping({"--db", folder->databasePath(), "--drop-after-rows", "1"});
    const QString target = out("short.txt");
    const Result r = run({"--report", "Список сотрудников", "--format", "txt", "--out", target},
                         testenv::kDemoPassCode, dropping.port());
    EXPECT_EQ(r.code, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Список сотрудников")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Связь с сервером данных прервана")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace

namespace {

// A service hands the pass code over in a credentials file: its first line, the line end aside,
// and it wins over the environment.
TEST_F(Runner, PassCodeFileSignsInInsteadOfTheEnvironment) {
    struct Case {
        const char* content;  // nullptr: no file at all
        int code;
        QString message;
    } const cases[] = {
        {"1001\r\n", 0, QString()},
        {"1001", 0, QString()},
        {"0000\n1001\n", 2, "sign-in failed"},
        {"\n", 2, "empty"},
        {nullptr, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        const QString codeFile = out("passcode");
        QFile::remove(codeFile);
        if (c.content) {
            QFile file(codeFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const QString target = out("devices.csv");
        const Result r = run({"--report", "Список устройств", "--format", "csv", "--out", target,
                              "--passcode-file", codeFile},
                             "0000");
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(target), c.code == 0);
        if (!c.message.isEmpty())
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        QFile::remove(target);
    }
}

}  // namespace
