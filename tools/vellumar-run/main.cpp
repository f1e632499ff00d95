// vellumar-run: runs one catalog report without a screen and writes it to a file, as the preview's
// export would; what cron jobs and scripts use.
//   vellumar-run --home DIR --report NAME --format FORMAT --out FILE
//                [--profile NAME] [--set Control=value ...] [--set Control.Property=value ...]
//                [--port P] [--passcode-file FILE] [--timeout SECONDS]
//   vellumar-run --template FILE.fr3 [--data NAME=FILE.csv ...] --format FORMAT --out FILE ...
//   vellumar-run --check FILE.fr3 [--data NAME=FILE.csv ...]
// --template runs a template file outside the catalog; --data supplies a dataset the template
// names but does not define (or whose component class is not known here) from a CSV file, so
// that templates can be tried against sample data. A template without queries of this system
// needs no data server and no pass code. --check loads and compiles a template without running
// it, prints its warnings and errors, and exits 0 when it would run.
// The operator's pass code comes from the first line of the --passcode-file (a service's
// credentials file), else from the environment variable VELLUMAR_PASSCODE, never from the command
// line (other users can read command lines). The report runs exactly as the catalog runs
// it: its template is found by the catalog's rule, its queries use the data module's database
// (the server named in DIR/zarin.ini, port 2001 unless --port says otherwise), and its dialog is
// answered by the --set values, then confirmed with its default button. With --profile, the
// dialog's profile selector first picks that saved profile, so its values load (as the operator's
// pick would) before the --set values override them.
// Exit status: 0 written; 1 bad command line; 2 sign-in failed; 3 no such report;
// 4 the report failed (its template could not be read, its dialog refused the answers, it has no
// such profile, or it did not finish within --timeout seconds, 3600 unless given; 0: no limit);
// 5 the file could not be written. A failure leaves no file behind, and so does an end by
// SIGTERM, SIGINT or SIGHUP (exit status 128 + the signal's number). What the template holds that
// makes no sense is printed to stderr as warnings, with file and line, and the run goes on.
// Thread contract: the main thread runs everything; the session's link threads are the library's;
// a watchdog thread of our own takes the termination signals and the time limit, and ends the
// process itself (after removing the staging files of the export in progress).
#include "catalog/TemplatePath.h"
#include "platform/Exception.h"
#include "platform/StagedFiles.h"
#include "platform/Variant.h"
#include "reportcontrols/ControlLib.h"
#include "reportcontrols/ProfileControl.h"
#include "reportdata/ZarinComponents.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ImageExports.h"
#include "reportengine/io/CsvDataSet.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/Fp3File.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportfunctions/MyFunctionLibrary.h"
#include "reporthost/FrComponents.h"
#include "session/DataModule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

namespace {

enum ExitCode {
    kOk = 0,
    kBadUsage = 1,
    kSignIn = 2,
    kNoReport = 3,
    kReportFailed = 4,
    kWriteFailed = 5
};

const char kUsage[] =
    "usage: vellumar-run --home DIR --report NAME --format FORMAT --out FILE\n"
    "                    [--profile NAME] [--set Control=value ...] [--port P]\n"
    "                    [--passcode-file FILE] [--option Name=value ...]\n"
    "                    [--timeout SECONDS]   (default 3600; 0: no limit)\n"
    "       vellumar-run --template FILE.fr3 [--data NAME=FILE.csv ...] --format FORMAT\n"
    "                    --out FILE [other options as above; --home only for its zarin.ini]\n"
    "       vellumar-run --check FILE.fr3 [--data NAME=FILE.csv ...]\n"
    "  --data supplies a dataset the template names from a CSV file with a header row.\n"
    "  --check loads and compiles the template, prints its warnings and errors, and\n"
    "          exits 0 when it would run.\n"
    "  FORMAT: fp3 (prepared report), png (one picture per page), or an export filter:\n"
    "          pdf html rtf txt csv xlsx xml ods odt bmp jpeg tiff gif\n"
    "  --option sets an option of the export filter by its property name, as the\n"
    "          options dialog would (e.g. Continuous=false, Separator=, , OEMCodepage=true);\n"
    "          booleans as true/false/1/0.\n"
    "  The pass code is read from the first line of FILE, else from the environment\n"
    "  variable VELLUMAR_PASSCODE.\n"
    "  --help prints this help.\n";

struct Options {
    QString home, report, format, out, profile, passCodeFile;
    QString templateFile;  // --template or --check: a file outside the catalog
    bool checkOnly = false;
    QList<QPair<QString, QString>> answers;
    QList<QPair<QString, QString>> data;  // dataset name, CSV file
    QList<QPair<QString, QString>> filterOptions;
    int port = 0;
    int timeout = 3600;
};

int fail(int code, const QString& message) {
    std::fprintf(stderr, "vellumar-run: %s\n", message.toUtf8().constData());
    return code;
}

bool parse(const QStringList& args, Options& o, QString* error) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            *error = QString();
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        const QString value = args[++i];
        if (a == "--home") {
            o.home = value;
        } else if (a == "--report") {
            o.report = value;
        } else if (a == "--format") {
            o.format = value.toLower();
        } else if (a == "--out") {
            o.out = value;
        } else if (a == "--profile") {
            o.profile = value;
        } else if (a == "--passcode-file") {
            o.passCodeFile = value;
        } else if (a == "--port") {
            bool ok = false;
            o.port = value.toInt(&ok);
            if (!ok || o.port <= 0 || o.port > 65535) {
                *error = QStringLiteral("--port %1 is not a port number").arg(value);
                return false;
            }
        } else if (a == "--timeout") {
            bool ok = false;
            o.timeout = value.toInt(&ok);
            if (!ok || o.timeout < 0) {
                *error = QStringLiteral("--timeout %1 is not a number of seconds").arg(value);
                return false;
            }
        } else if (a == "--template" || a == "--check") {
            o.templateFile = value;
            o.checkOnly = o.checkOnly || a == "--check";
        } else if (a == "--data") {
            const qsizetype eq = value.indexOf(u'=');
            if (eq <= 0 || eq + 1 == value.size()) {
                *error = QStringLiteral("--data %1: expected NAME=FILE.csv").arg(value);
                return false;
            }
            o.data.append({value.left(eq), value.mid(eq + 1)});
        } else if (a == "--set") {
            const qsizetype eq = value.indexOf(u'=');
            if (eq <= 0) {
                *error = QStringLiteral("--set %1: expected Control=value").arg(value);
                return false;
            }
            o.answers.append({value.left(eq), value.mid(eq + 1)});
        } else if (a == "--option") {
            const qsizetype eq = value.indexOf(u'=');
            if (eq <= 0) {
                *error = QStringLiteral("--option %1: expected Name=value").arg(value);
                return false;
            }
            o.filterOptions.append({value.left(eq), value.mid(eq + 1)});
        } else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    reportengine::ExportFormat format{};
    if (!o.format.isEmpty() && o.format != "fp3" && o.format != "png" &&
        !reportengine::ExportFormatByShortName(o.format, format)) {
        *error = QStringLiteral("unknown format %1").arg(o.format);
        return false;
    }
    if (!o.templateFile.isEmpty()) {
        if (!o.report.isEmpty()) {
            *error = QStringLiteral("--report and --template/--check exclude each other");
            return false;
        }
        o.report = QFileInfo(o.templateFile).completeBaseName();
        if (o.checkOnly)
            return true;
    } else if (!o.data.isEmpty()) {
        *error = QStringLiteral("--data needs --template or --check");
        return false;
    }
    for (const auto& [name, value] :
         {std::pair{"--home", o.templateFile.isEmpty() ? o.home : QStringLiteral("-")},
          std::pair{"--report", o.report}, std::pair{"--format", o.format},
          std::pair{"--out", o.out}})
        if (value.isEmpty()) {
            *error = QStringLiteral("%1 is required").arg(QLatin1String(name));
            return false;
        }
    return true;
}

// The filter that writes the format: the host's own, configured as the export menu uses it, or
// a picture filter of the runner's (own) for png. Null for fp3 and for unknown formats.
reportengine::TfrxCustomExportFilter* FilterFor(
    const QString& format, const reporthost::TFrComponents& host,
    std::unique_ptr<reportengine::TfrxCustomExportFilter>& own) {
    using namespace reportengine;
    if (format == "png") {
        own = std::make_unique<TfrxPNGExport>();
        return own.get();
    }
    ExportFormat wanted{};
    if (!ExportFormatByShortName(format, wanted))
        return nullptr;
    for (const RegisteredExportFilter& registered : RegisteredExportFilters())
        if (registered.Slot->Format == wanted)
            return host.ExportFilter(registered.Position);
    return nullptr;
}

// The operator's pass code: the first line of --passcode-file, else VELLUMAR_PASSCODE. Empty with
// the reason in *error when there is none.
QByteArray ReadPassCode(const Options& o, QString* error) {
    if (o.passCodeFile.isEmpty()) {
        const QByteArray code = qgetenv("VELLUMAR_PASSCODE");
        if (code.isEmpty())
            *error = QStringLiteral("set the operator's pass code in VELLUMAR_PASSCODE");
        return code;
    }
    QFile file(o.passCodeFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the pass code file %1: %2")
                     .arg(o.passCodeFile, file.errorString());
        return {};
    }
    // Only the line end goes: spaces may belong to a pass code.
    QByteArray code = file.readLine(4096);
    while (code.endsWith('\n') || code.endsWith('\r'))
        code.chop(1);
    if (code.isEmpty())
        *error = QStringLiteral("the pass code file %1 is empty").arg(o.passCodeFile);
    return code;
}

// Queries of this system need the data server; a template with none (sample data from --data,
// or no data at all) runs without signing in.
bool NeedsDataServer(const reportengine::TfrxReport& report) {
    for (reportengine::TfrxComponent* c : report.AllObjects())
        if (qobject_cast<reportdata::TfrxZarinQuery*>(c))
            return true;
    return false;
}

// Sets the filter's options by property name; false with the reason for an unknown name or a
// value of the wrong kind (the output file name is --out's alone).
bool ApplyOptions(QObject& filter, const QList<QPair<QString, QString>>& options,
                  QString* error) {
    const QMetaObject* meta = filter.metaObject();
    for (const auto& [name, text] : options) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0 || name == u"FileName") {
            QStringList known;
            for (int i = 0; i < meta->propertyCount(); ++i)
                if (meta->property(i).isWritable() && QLatin1String(meta->property(i).name()) !=
                                                          QLatin1String("FileName") &&
                    QLatin1String(meta->property(i).name()) != QLatin1String("objectName"))
                    known << QString::fromLatin1(meta->property(i).name());
            *error = QStringLiteral("--option %1: the %2 filter has no such option (it has: %3)")
                         .arg(name, QString::fromLatin1(meta->className()).section(u':', -1),
                              known.join(u' '));
            return false;
        }
        const QMetaProperty property = meta->property(index);
        QVariant value(text);
        bool ok = true;
        if (property.metaType().id() == QMetaType::Bool) {
            const QString t = text.trimmed().toLower();
            ok = t == u"true" || t == u"false" || t == u"1" || t == u"0";
            value = t == u"true" || t == u"1";
        } else if (property.metaType().id() == QMetaType::Int) {
            value = text.trimmed().toInt(&ok);
        } else if (property.metaType().id() != QMetaType::QString) {
            ok = value.convert(property.metaType());
        }
        if (!ok || !property.write(&filter, value)) {
            *error = QStringLiteral("--option %1=%2: not a valid value").arg(name, text);
            return false;
        }
    }
    return true;
}

int run(const Options& o) {
    using namespace reportengine;
    const bool fromCatalog = o.templateFile.isEmpty();
    if (!o.home.isEmpty() || fromCatalog) {
        if (!QFileInfo(o.home).isDir())
            return fail(kBadUsage, QStringLiteral("--home %1 is not a folder").arg(o.home));
        qputenv("VELLUMAR_HOME", QDir(o.home).absolutePath().toLocal8Bit());
    }
    session::TDataDB dataDB;
    if (o.port)
        dataDB.DefaultDB->SetPort(quint16(o.port));
    QString error;
    const auto signIn = [&]() -> int {
        const QByteArray passCode = ReadPassCode(o, &error);
        if (passCode.isEmpty())
            return fail(kSignIn, error);
        if (!dataDB.SignIn(QString::fromLocal8Bit(passCode), &error))
            return fail(kSignIn, QStringLiteral("sign-in failed: %1").arg(error));
        return kOk;
    };
    if (fromCatalog)
        if (const int code = signIn(); code != kOk)
            return code;

    reporthost::TFrComponents host;
    std::unique_ptr<TfrxCustomExportFilter> ownFilter;
    TfrxCustomExportFilter* filter = FilterFor(o.format, host, ownFilter);
    if (!o.filterOptions.isEmpty()) {
        if (!filter)
            return fail(kBadUsage, QStringLiteral("--option: the format %1 has no options")
                                       .arg(o.format));
        if (!ApplyOptions(*filter, o.filterOptions, &error))
            return fail(kBadUsage, error);
    }

    const QString path = fromCatalog ? TemplatePath(o.report) : o.templateFile;
    if (!QFileInfo(path).isFile())
        return fail(kNoReport,
                    QStringLiteral("report \"%1\" not found: no template %2").arg(o.report, path));
    auto answers = std::make_shared<TfrxHeadlessDialogRunner>();
    for (const auto& [control, value] : o.answers)
        answers->SetAnswer(control, platform::Variant(value));
    bool profilePicked = false;
    if (!o.profile.isEmpty())
        answers->BeforeAnswers = [&](TfrxDialogPage& page) {
            reportcontrols::TfrxProfileControl* profiles = reportcontrols::FindProfileControl(page);
            if (!profiles)
                return;
            if (!profiles->SelectProfile(o.profile))
                throw platform::Exception(QStringLiteral("no saved profile \"%1\" (saved: %2)")
                                              .arg(o.profile, profiles->Profiles().join(", ")));
            profilePicked = true;
        };
    host.SetDialogRunner(answers);
    if (!host.LoadTemplate(path)) {
        if (host.LastError().isEmpty())  // gone since it was found
            return fail(
                kNoReport,
                QStringLiteral("report \"%1\" not found: no template %2").arg(o.report, path));
        return fail(kReportFailed,
                    QStringLiteral("report \"%1\" failed: %2").arg(o.report, host.LastError()));
    }
    std::vector<std::unique_ptr<TfrxCsvDataSet>> samples;
    for (const auto& [name, file] : o.data) {
        auto sample = std::make_unique<TfrxCsvDataSet>();
        sample->setObjectName(name);
        try {
            sample->LoadFromFile(file);
        } catch (const platform::Exception& e) {
            return fail(kReportFailed, QStringLiteral("--data %1: %2").arg(name, e.Message()));
        }
        BindDataSet(*host.frReport1, *sample);
        samples.push_back(std::move(sample));
    }
    // Reading and then compiling the script (an event whose procedure is missing) add warnings.
    qsizetype warned = 0;
    const auto sayWarnings = [&] {
        const TfrxLoadWarnings& warnings = host.frReport1->LoadWarnings;
        for (; warned < warnings.size(); ++warned)
            std::fprintf(stderr, "vellumar-run: предупреждение: %s\n",
                         warnings[warned].ToString().toUtf8().constData());
    };
    if (o.checkOnly) {
        const bool ok = host.frReport1->CheckReport();
        sayWarnings();
        if (!ok)
            return fail(kReportFailed, QStringLiteral("report \"%1\" would fail: %2")
                                           .arg(o.report, host.frReport1->ErrorText));
        std::printf("vellumar-run: %s: the template would run\n", o.report.toUtf8().constData());
        return kOk;
    }
    sayWarnings();
    if (!fromCatalog && NeedsDataServer(*host.frReport1))
        if (const int code = signIn(); code != kOk)
            return code;

    const bool shown = host.ShowReport();
    sayWarnings();
    if (!shown) {
        const QString reason = host.LastError().isEmpty()
                                   ? QStringLiteral("the report was cancelled by its dialog")
                                   : host.LastError();
        return fail(kReportFailed,
                    QStringLiteral("report \"%1\" failed: %2").arg(o.report, reason));
    }
    if (!o.profile.isEmpty() && !profilePicked)
        return fail(
            kReportFailed,
            QStringLiteral("report \"%1\" has no profile selector for --profile").arg(o.report));
    const TfrxPreparedPages& pages = host.frReport1->PreparedPages();
    if (filter) {
        filter->SetFileName(o.out);
        if (!filter->Export(pages))
            return fail(kWriteFailed, filter->ErrorText());
    } else if (!WriteFp3File(o.out, pages, &error)) {
        return fail(kWriteFailed, error);
    }
    std::printf("vellumar-run: %s: %d page(s) written to %s\n", o.report.toUtf8().constData(),
                pages.Count(), o.out.toUtf8().constData());
    return kOk;
}

// ---- the watchdog: termination signals and the time limit ----

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    return set;
}

void Say(const std::string& text) {
    const std::string line = "vellumar-run: " + text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Waits for a termination signal or the end of the time limit (0: none), then removes the staging
// files of the export in progress and ends the process; never returns otherwise.
void Watch(std::string report, int seconds) {
    const sigset_t set = EndingSignals();
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
    for (;;) {
        int signal = 0;
        if (seconds > 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
            if (left.tv_nsec < 0)
                left.tv_sec -= 1, left.tv_nsec += 1000000000L;
            if (left.tv_sec < 0)
                left = {0, 0};
            signal = sigtimedwait(&set, nullptr, &left);
            if (signal < 0 && errno == EAGAIN) {
                platform::removeStagedFiles();
                Say("отчет \"" + report + "\" не завершился за " + std::to_string(seconds) +
                    " с (--timeout) и остановлен");
                std::_Exit(kReportFailed);
            }
        } else {
            signal = sigwaitinfo(&set, nullptr);
        }
        if (signal > 0) {
            platform::removeStagedFiles();
            Say("отчет \"" + report + "\" прерван сигналом " + std::to_string(signal));
            std::_Exit(128 + signal);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Every thread, Qt's included, inherits the blocked set: only the watchdog takes them.
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // Nothing is ever shown: dialogs are built and answered without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    reportcontrols::RegisterReportControls();
    reportfunctions::RegisterFunctionLibrary();
    Options options;
    QString error;
    if (!parse(app.arguments(), options, &error)) {
        std::fputs(kUsage, error.isEmpty() ? stdout : stderr);
        return error.isEmpty() ? kOk : fail(kBadUsage, error);
    }
    std::thread(Watch, options.report.toStdString(), options.timeout).detach();
    try {
        return run(options);
    } catch (const std::exception& e) {
        return fail(kReportFailed, QString::fromUtf8(e.what()));
    }
}
