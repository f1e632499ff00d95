// vellumar-design: the report designer alone, for template authors.
//   vellumar-design [FILE.fr3]
// No sign-in: the designer opens at once. The data server named in the application folder's
// zarin.ini is reached only when something needs data (the preview), and a failure to reach it
// is said in a message, not fatal. A template that cannot be read opens nothing and the reason
// (file, line, column) is shown; the exit status is then 2. A missing FILE starts a new report
// that saves to that name.
// Thread contract: the main thread runs everything.
#include "app/LanguagesData.h"
#include "app/ZarinLangData.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "reportcontrols/ControlLib.h"
#include "reportengine/designer/DesignerForm.h"
#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/dialogs/DialogRunners.h"
#include "reportengine/model/DataSets.h"
#include "reportengine/model/Report.h"
#include "reportfunctions/MyFunctionLibrary.h"
#include "reporthost/FrComponents.h"
#include "session/DataModule.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kUsage[] =
    "usage: vellumar-design [FILE.fr3]\n"
    "       vellumar-design --help\n"
    "Opens the report designer on FILE.fr3 (a new report saved to that name when it does not\n"
    "exist yet), or on an empty report.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace reportengine;
    // Answered before a display is needed.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    QApplication app(argc, argv);
    // The same language as the program's: its language files and "LangActive".
    if (platform::runsInstalled())
        TLanguages::SetUpFirstLanguage();
    std::unique_ptr<TZarinLang> zarinLang(CreateZarinLang());
    TLanguages languages;
    reportcontrols::RegisterReportControls();
    reportfunctions::RegisterFunctionLibrary();
    session::TDataDB dataDB;
    reporthost::TFrComponents host;  // the query class, the export filters, the settings key
    TfrxDesigner designer;
    TfrxReport& report = *host.frReport1;
    TfrxModalDialogRunner dialogs;
    report.DialogRunner = &dialogs;

    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1String("-")))) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (args.size() == 2) {
        const QString path = QFileInfo(args[1]).absoluteFilePath();
        try {
            if (!report.LoadFromFile(path)) {
                report.Clear();
                report.FileName = path;  // a new template saved under that name
            }
        } catch (const EReportFileError& e) {
            const QString message = designertexts::LoadFailure(path, e);
            std::fprintf(stderr, "vellumar-design: %s\n", message.toUtf8().constData());
            QMessageBox::critical(nullptr, designertexts::T(designertexts::kTitle), message);
            return 2;
        }
    }

    TfrxDesignerForm form(report);
    // Data only when the preview needs it: connect then, and say why when the server is away.
    form.BeforePreview = [&dataDB, &report](QString* error) {
        bool queries = false;
        for (TfrxComponent* c : report.AllObjects())
            queries = queries || qobject_cast<TfrxCustomQuery*>(c);
        if (!queries || dataDB.DefaultDB->Connected())
            return true;
        const QString settings = session::TDataDB::SettingsFileName();
        dataDB.DefaultDB->SetHost(platform::IniFile(settings).ReadString(
            session::TDataDB::kSection, session::TDataDB::kAddrKey,
            session::TDataDB::kDefaultHost));
        dataDB.DefaultDB->SetClientType(dataclient::TClientType::Reports);
        try {
            dataDB.DefaultDB->SetConnected(true);
        } catch (const std::exception& e) {
            *error = designertexts::T(designertexts::kNoServer)
                         .arg(dataDB.DefaultDB->Host(), QString::fromUtf8(e.what()));
            return false;
        }
        dataDB.ZTable->SetZDBCommand(dataDB.DefaultDB->DBCommand());
        return true;
    };
    form.OfferRecovery();
    form.show();
    return app.exec();
}
