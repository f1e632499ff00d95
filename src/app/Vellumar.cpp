// Program entry: creates the modules in their fixed order behind a splash, then runs the message
// loop. The process ends when the loop ends (or at once, when the control shell is missing).
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/DialogAboutUnit.h"
#include "app/LanguagesData.h"
#include "app/Main.h"
#include "app/ProgressForm.h"
#include "app/VellumarApplication.h"
#include "app/ZarinLangData.h"
#include "platform/AppPaths.h"
#include "platform/Termination.h"
#include "reportcontrols/ControlLib.h"
#include "reportfunctions/MyFunctionLibrary.h"
#include "reporthost/FrComponents.h"
#include "session/DataModule.h"

int main(int argc, char** argv) {
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(MainTexts()("CmdLineUsage").toUtf8().constData(), stdout);
            return 0;
        }
    // An installed program fills the operator's application folder before anything reads it.
    QString seedError;
    if (!platform::prepareAppDir(&seedError))
        std::fprintf(stderr, "vellumar: %s\n", seedError.toLocal8Bit().constData());

    // An installed program sets up its first language as the suite's installer would.
    if (platform::runsInstalled())
        TLanguages::SetUpFirstLanguage();

    VellumarApplication app(argc, argv);
    // The system's own dialog controls and script functions, before any template is read.
    reportcontrols::RegisterReportControls();
    reportfunctions::RegisterFunctionLibrary();
    std::unique_ptr<TZarinLang> zarinLang(CreateZarinLang());

    auto languages = std::make_unique<TLanguages>();
    // Qt's own dialogs (file, print, page set-up, colour, font) speak the operator's language:
    // Russian from Qt's translations, English as Qt has it.
    QTranslator qtTexts;
    if (languages->siLangDispatcher().activeLanguage() == 1 &&
        qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    app.setWindowIcon(QIcon(":/icons/mainicon.svg"));

    auto splash = std::make_unique<TDialogAbout>();
    splash->MakeSplash();
    splash->show();
    app.processEvents();

    auto mainForm = std::make_unique<TMainForm>(app.arguments());
    auto dataDB = std::make_unique<session::TDataDB>();
    mainForm->SetDataModule(dataDB.get());
    auto frComponents = std::make_unique<reporthost::TFrComponents>();
    mainForm->SetReportHost(frComponents.get());
    // The pass-code dialog is made afresh by each sign-in.
    auto formProgress = std::make_unique<TFormProgress>(mainForm.get());
    formProgress->OnCancel = [form = mainForm.get()] { form->CancelReportOperation(); };

    splash.reset();
    mainForm->show();
    mainForm->FormShow();

    int code = 0;
    if (!platform::terminationRequested())
        code = app.exec();
    formProgress.reset();
    mainForm.reset();      // saves the layout, also on the way out of a second instance
    frComponents.reset();  // the templates' queries before the database they use
    dataDB.reset();        // then the database disconnects
    return code;
}
