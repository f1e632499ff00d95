// vellumar-run as cron jobs use it: a catalog report to a file, or a clear message, a non-zero
// status and no file at all.
#include "DemoFolder.h"

#include "platform/Registry.h"
#include "reportengine/pages/Fp3File.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The demo folder is built once for the whole suite and shared. Each test gets its own
// QTemporaryDir for outputs.
class Runner : public ::testing::Test {
protected:
    // Templates written by writeReport go into this shared folder, so they stay visible to later
    // tests in the suite.
    static void SetUpTestSuite() { folder = new testenv::DemoFolder(); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // A code of -1 is the default, so a Result that was never filled cannot pass for success.
    struct Result {
        int code = -1;
        QString out, err;
    };
    // A template of the demo folder, written by the test; page holds the bands.
    static void writeReport(const QString& name, const QString& page,
                            const QString& script = QStringLiteral("begin end.")) {
        // The script is escaped for an XML attribute. '&' is replaced first, so the entities added
        // afterwards are not escaped a second time. For example, "a<b" becomes "a&lt;b", not
        // "a&amp;lt;b".
        QString text = script;
        text.replace('&', "&amp;")
            .replace('"', "&quot;")
            .replace('<', "&lt;")
            .replace('\n', "&#10;");
        // The file lands in the catalog's Reports folder under the given name, which is the name
        // --report looks up.
        testenv::Sandbox::writeFile(
            folder->appDir() + "Reports/" + name + ".fr3",
            (QStringLiteral(
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ScriptText.Text=\"") +
             text + "\">\n<TfrxReportPage Name=\"Page1\">\n" + page +
             "\n</TfrxReportPage>\n</TfrxReport>\n")
                .toUtf8());
    }
    // Unlike run, this returns at once with the process still running, and always passes the demo
    // pass code and the folder's port. It is for tests that must act while the runner works.
    void start(QProcess& process, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELLUMAR_PASSCODE", testenv::kDemoPassCode);
        process.setProcessEnvironment(env);
        process.start(VELLUMAR_RUNNER, QStringList{"--home", folder->appDir(), "--port",
                                                   QString::number(folder->port())} +
                                           args);
    }
    // run blocks until the runner exits. A null passCode leaves VELLUMAR_PASSCODE unset. A port of
    // 0 means the demo folder's own server.
    Result run(const QStringList& args, const QString& passCode = testenv::kDemoPassCode,
               quint16 port = 0) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is removed first, so a value inherited from the test's own environment
        // cannot stand in for a deliberately absent one.
        env.remove("VELLUMAR_PASSCODE");
        // isNull, not isEmpty: QString() means no variable, while "" sets it to an empty value.
        if (!passCode.isNull())
            env.insert("VELLUMAR_PASSCODE", passCode);
        process.setProcessEnvironment(env);
        process.start(VELLUMAR_RUNNER, QStringList{"--home", folder->appDir(), "--port",
                                                   QString::number(port ? port : folder->port())} +
                                           args);
        // On timeout only the expectation fails, and the Result is still built from whatever state
        // the process is in.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Every output goes into this test's own temporary directory, which later checks list for
    // leftovers.
    QString out(const QString& name) const { return dir.filePath(name); }

    static testenv::DemoFolder* folder;
    QTemporaryDir dir;
};

testenv::DemoFolder* Runner::folder = nullptr;

// The "-" argument sends pdftotext's output to stdout. If the tool is missing or fails, the text
// is empty and the callers' contains checks fail.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The two dates are given in different forms (dd.MM.yyyy and ISO), and the report shows both as
// dd.MM.yyyy.
TEST_F(Runner, WritesTheReportAsPdfWithItsRussianText) {
    const Result r =
        run({"--report", "Журнал событий", "--format", "pdf", "--out", out("events.pdf"), "--set",
             "DateFromEdit=01.06.2026", "--set", "DateToEdit=2026-06-30"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The runner prints the path of the file it wrote to stdout.
    EXPECT_TRUE(r.out.contains("events.pdf")) << r.out.toStdString();
    const QString text = pdfText(out("events.pdf"));
    EXPECT_TRUE(text.contains("Журнал событий")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("с 01.06.2026 по 30.06.2026"));
}

TEST_F(Runner, ASavedProfileAnswersTheDialogAndSetValuesOverrideIt) {
    // What the events dialog's Save stores: the period as date-times, the direction's index.
    {
        // The block scope closes the registry object before the runner is started.
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(
            "\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\Журнал событий\\Июнь", true));
        // Each date is stored as the raw in-memory bytes of a double day count, sizeof(double)
        // long, in host byte order.
        auto date = [](double days) {
            return QByteArray(reinterpret_cast<const char*>(&days), sizeof days);
        };
        registry.WriteBinaryData("DateFrom", date(46174));  // 01.06.2026
        // The two counts are 29 apart, matching 1 to 30 June.
        registry.WriteBinaryData("DateTo", date(46203));    // 30.06.2026
        registry.WriteInteger("Direction", 1);
    }
    Result r = run({"--report", "Журнал событий", "--profile", "Июнь", "--format", "pdf", "--out",
                    out("june.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(out("june.pdf")).contains("с 01.06.2026 по 30.06.2026"));

    // --set overrides only the control it names. DateFrom still comes from the profile, so the
    // period becomes 01.06 to 15.06.
    r = run({"--report", "Журнал событий", "--profile", "Июнь", "--set", "DateToEdit=15.06.2026",
             "--format", "pdf", "--out", out("half.pdf")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfText(out("half.pdf")).contains("с 01.06.2026 по 15.06.2026"));

    // A profile name with nothing saved under it stops the run with status 4 and no file.
    r = run({"--report", "Журнал событий", "--profile", "Июль", "--format", "pdf", "--out",
             out("none.pdf")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("Июль")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out("none.pdf")));

    // "Июнь" is saved only under the events report's key, so this report has no such profile. The
    // message says so with the word "profile".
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
    // The callback runs once per page read from the file. A read error is returned through error
    // and printed.
    EXPECT_TRUE(reportengine::ReadFp3File(
        out("d.fp3"), [&](reportengine::PreparedPage&&) { ++pages; }, &error))
        << error.toStdString();
    EXPECT_EQ(pages, 1);

    ASSERT_EQ(run({"--report", "Список устройств", "--format", "png", "--out", out("d.png")}).code,
              0);
    // The output name gets the page number appended: d.png becomes d_1.png.
    EXPECT_TRUE(QFileInfo(out("d_1.png")).size() > 0);  // numbered, even as the only page
}

// --option reaches the filter: CSV is "data only" unless told otherwise, and takes a separator.
TEST_F(Runner, OptionsReachTheExportFilter) {
    // Both runs share the report and its period. Only the output file and the filter options
    // differ.
    const QStringList report{"--report", "Журнал событий", "--format", "csv", "--set",
                             "DateFromEdit=2026-06-01", "--set", "DateToEdit=2026-11-30"};
    ASSERT_EQ(run(report + QStringList{"--out", out("data.csv")}).code, 0);
    ASSERT_EQ(run(report + QStringList{"--out", out("paged.csv"), "--option", "Continuous=false",
                                       "--option", "Separator=,"})
                  .code,
              0);
    const QString data = QString::fromUtf8(testenv::Sandbox::readFile(out("data.csv")));
    const QString paged = QString::fromUtf8(testenv::Sandbox::readFile(out("paged.csv")));
    // By default the whole table comes out once, with ';' as the separator. With Continuous=false
    // the header repeats per page, joined with ','.
    EXPECT_EQ(data.count(QStringLiteral("Время;Событие;Сотрудник")), 1);
    EXPECT_GT(paged.count(QStringLiteral("Время,Событие,Сотрудник")), 1) << "a page header per page";
}

// In these cases, bad arguments and options exit with 1, sign-in problems with 2, an unknown
// report with 3, and failures of the report itself with 4.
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
        // Options of the filter: the name must be one of its properties, the value of its kind.
        {{"--report", "Список устройств", "--option", "Bogus=1"},
         testenv::kDemoPassCode,
         1,
         "Bogus: the TfrxPDFExport filter has no such option"},
        {{"--report", "Список устройств", "--option", "HideToolbar=maybe"},
         testenv::kDemoPassCode,
         1,
         "HideToolbar=maybe"},
        {{"--report", "Список устройств", "--option", "FileName=x"}, testenv::kDemoPassCode, 1,
         "FileName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString target = out("failed.pdf");
        QStringList args = c.args;
        // PDF is the default format, which is why the option cases name the TfrxPDFExport filter.
        if (!args.contains("--format"))
            args << "--format"
                 << "pdf";
        // A null passCode in a case removes the variable entirely; see run.
        const Result r = run(args + QStringList{"--out", target}, c.passCode);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        // The directory must stay empty, which rules out both a partial target and any staging
        // file beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());  // no staging left
    }
}

// A server that goes away in the middle of a report's query: the report fails, naming the report
// and the reason, instead of coming out short with exit 0.
TEST_F(Runner, ALinkLostMidQueryFailsTheReport) {
    // This server drops the link after sending one row. run is pointed at its port instead of the
    // demo folder's server.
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
    // The environment always holds the wrong code "0000", so a success can only come from the
    // file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        const QString codeFile = out("passcode");
        // Any file left by the previous case is removed, so the nullptr case really has no file to
        // read.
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
        // The output exists exactly when the run succeeded.
        EXPECT_EQ(QFileInfo::exists(target), c.code == 0);
        if (!c.message.isEmpty())
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // The output is removed, so the next case's existence check starts clean.
        QFile::remove(target);
    }
}

TEST_F(Runner, TemplatesThatCannotRunFailWithTheReasonAndWarningsAreShown) {
    // %1 is a slot for one extra attribute on the band, filled by arg below; arg(QString()) leaves
    // the band plain.
    const QString rows = QStringLiteral(
        R"(<TfrxMasterData Name="Rows" Height="20" Top="30" Width="700" RowCount="2" %1>
<TfrxMemoView Name="Row" Width="300" Height="18" Text="строка [Line#]"/></TfrxMasterData>)");
    writeReport("Без набора", rows.arg("DataSet=\"NoSuchSet\""));
    // The script never ends, which the case below stops with --timeout 1.
    writeReport("Петля", rows.arg(QString()), "begin while True do ; end.");
    writeReport("С ошибками", rows.arg("StartNewPage=\"abc\""));
    writeReport("Без процедуры", rows.arg("OnBeforePrint=\"Gone\""));
    testenv::Sandbox::writeFile(folder->appDir() + "Reports/Испорчен.fr3", "<TfrxReport><Tfrx");
    struct Case {
        QStringList args;
        int code;
        QString message;
    } const cases[] = {
        {{"--report", "Без набора"}, 4, "Бэнд \"Rows\" связан с набором данных \"NoSuchSet\""},
        {{"--report", "Петля", "--timeout", "1"}, 4, "\"Петля\" не завершился за 1 с"},
        {{"--report", "Испорчен"}, 4, "Испорчен.fr3:1:"},
        // Loads and runs, and says what it could not take.
        {{"--report", "С ошибками"},
         0,
         "предупреждение: " + folder->appDir() +
             "Reports/С ошибками.fr3:4: недопустимое значение "
             "\"abc\" свойства Rows.StartNewPage"},
        {{"--report", "Без процедуры"},
         0,
         "предупреждение: " + folder->appDir() +
             "Reports/Без процедуры.fr3:4: объект \"Rows\" вызывает в событии OnBeforePrint "
             "процедуру \"Gone\", которой нет в сценарии; событие пропущено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args + QStringList{"--format", "pdf", "--out", out("r.pdf")});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Warnings alone still produce the file; any case that fails leaves none.
        EXPECT_EQ(QFileInfo::exists(out("r.pdf")), c.code == 0);
        QFile::remove(out("r.pdf"));
    }
}

TEST_F(Runner, ATerminationSignalDuringAnExportLeavesNoStagingFile) {
    // Enough pages that the one multi-page picture file is being written for a good while.
    writeReport("Много страниц",
                R"(<TfrxMasterData Name="Rows" Height="1000" Top="30" Width="700" RowCount="400">
<TfrxMemoView Name="Row" Width="300" Height="18" Text="страница [Line#]"/></TfrxMasterData>)");
    QProcess process;
    // start is used rather than run, because the signal must be sent while the export is still
    // running.
    start(process, {"--report", "Много страниц", "--format", "tiff", "--out", out("m.tif")});
    ASSERT_TRUE(process.waitForStarted());
    // The staging file is a hidden file named after the target with a .part suffix, written beside
    // it in the same directory.
    const auto staging = [&] {
        return QDir(dir.path()).entryList({".m.tif.*.part"}, QDir::Files | QDir::Hidden);
    };
    // This polls every 5 ms until a staging file appears or the runner exits on its own.
    while (staging().isEmpty() && process.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_FALSE(staging().isEmpty()) << "the export ended before it could be interrupted";
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    // The runner must handle the signal and exit with 128 plus its number (143 for SIGTERM), not
    // be killed by it.
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    // QDir::Hidden is needed here, or a leftover dotted staging file would not be listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace

namespace {

// A template made elsewhere, outside the catalog: its dataset component is of a class this program
// does not know, and one event names a procedure its script lost.
const char kForeignTemplate[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptText.Text="%1">
  <TfrxDataPage Name="Data"><TADOQuery Name="ADOQuery1"/></TfrxDataPage>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="Rows" Height="20" Top="40" Width="700" DataSet="ADOQuery1" DataSetName="Sales" OnBeforePrint="Gone">
      <TfrxMemoView Name="N" Width="300" Height="18" Text="[Sales.&#34;Name&#34;] [Sales.&#34;Amount&#34;]"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="S" Height="20" Top="100" Width="700">
      <TfrxMemoView Name="T" Width="300" Height="18" Text="Итого [SUM(&#60;Sales.&#34;Amount&#34;&#62;,Rows)]"/>
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>)";

}  // namespace

// Neither a server nor a pass code: --port names a closed port and none is given.
TEST_F(Runner, ATemplateFileRunsOnSampleDataAndCheckSaysWhetherItWould) {
    const QString good = out("foreign.fr3"), bad = out("broken.fr3"), csv = out("sales.csv");
    // The same foreign template is written twice: once with an empty script, once with a script
    // that does not compile.
    testenv::Sandbox::writeFile(good, QString::fromUtf8(kForeignTemplate).arg("begin end.").toUtf8());
    testenv::Sandbox::writeFile(bad, QString::fromUtf8(kForeignTemplate).arg("begin x := ; end.").toUtf8());
    // The sample data uses ';' separators, CRLF line ends and decimal commas: 12,5 and 3.
    testenv::Sandbox::writeFile(csv, "Name;Amount\r\nИванов;12,5\r\nПетров;3\r\n");
    // --data binds the template's dataset component, ADOQuery1, to the CSV file.
    const QStringList data{"--data", "ADOQuery1=" + csv};
    const QString gone = "процедуру \"Gone\", которой нет в сценарии";
    struct Case {
        QStringList args;
        int code;
        QString message;
    } const cases[] = {
        {QStringList{"--check", good} + data, 0, gone},
        {{"--check", good}, 4, "связан с набором данных \"ADOQuery1\""},
        {QStringList{"--check", bad} + data, 4, "Строка 1"},
        {QStringList{"--template", good, "--format", "txt", "--out", out("r.txt")} + data, 0, gone},
        {{"--data", "A=" + csv, "--report", "x", "--format", "txt", "--out", out("x.txt")},
         1,
         "--data needs --template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // None of these cases may need a server or a sign-in to get its result.
        const Result r = run(c.args, QString(), 1);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // Of all the cases, only the --template case writes r.txt.
    QFile result(out("r.txt"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(result.readAll());
    // The decimal comma was read as a number: 12,5 + 3 gives 15.5, printed with a point.
    EXPECT_TRUE(text.contains("Иванов 12.5") && text.contains("Итого 15.5")) << text.toStdString();
}
