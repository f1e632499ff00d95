// The shipped language files against the program's windows: every text of every window in both
// languages, no key that no window has, and the language chosen by "LangActive" reaching every
// kind of window (main window, dialogs, message boxes, the engine's windows and errors).
#include <QDirIterator>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "AppFixture.h"
#include "app/TextTables.h"
#include "platform/Registry.h"
#include "reportcontrols/ProfileFrame.h"
#include "reportengine/designer/DesignerForm.h"
#include "reportengine/export/PdfExport.h"
#include "reportengine/export/dialogs/ExportOptionsDialog.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/preview/PreviewSearch.h"
#include "reportengine/script/Script.h"
#include "reportengine/script/ScriptError.h"

using platform::LangDispatcher;
using platform::LangFileContents;
using platform::StringTable;

namespace {

// The windows file holds the texts of every table whose scope is not Common; the test copies it
// into the "Lang" folder.
const char kWindowsFile[] = VELLUMAR_SOURCE_DIR "/resources/lang/Vellumar_lang.sib";
// The common file holds the texts of the Common-scope tables; the test copies it into the "lang"
// folder.
const char kCommonFile[] = VELLUMAR_SOURCE_DIR "/resources/lang/ZarinLang.sib";

// A file that will not open is recorded as a failure but the read goes on, so the test keeps
// running and reports the key faults as well.
LangFileContents readLangFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return platform::parseLangFile(file.readAll());
}

// "%1", "%2"... in a text: a translation that drops or adds one shows the wrong value.
QList<QString> placeholders(const QString& text) {
    // Only one digit is taken after the percent sign, so "%12" counts as "%1".
    static const QRegularExpression number(QStringLiteral("%\\d"));
    QList<QString> found;
    for (auto it = number.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    // Sorting lets a translation reorder its placeholders; duplicates are kept, so "%1 %1" against
    // "%1" is still a mismatch. Example: "Текст %1" gives ["%1"] and "Text" gives [], so they
    // differ.
    std::sort(found.begin(), found.end());
    return found;
}

// What is wrong between one scope's tables and its file, one line per fault.
QStringList compare(const QList<const StringTable*>& tables, const LangFileContents& file) {
    QStringList faults;
    // A second table with the same window name is reported, and insert replaces the first, so the
    // reverse pass below checks keys against the later table.
    QHash<QString, const StringTable*> byWindow;
    for (const StringTable* t : tables) {
        if (byWindow.contains(t->window()))
            faults << "two tables for window " + t->window();
        byWindow.insert(t->window(), t);
        for (const QString& key : t->keys()) {
            const QString where = t->window() + "/" + key;
            // Each slot maps a language number to its text: 2 is English and 1 is Russian. A slot
            // the file lacks yields an empty map, which fails the English check.
            const auto texts = file.texts.value(LangFileContents::slot(t->window(), key));
            // Placeholders are compared only when an English text exists, so one key never gets
            // both faults from this branch.
            if (!texts.contains(2))
                faults << where + ": no English text";
            else if (placeholders(texts.value(2)) != placeholders(t->builtIn(key)))
                faults << where + ": the English text has other placeholders";
            // The file's Russian text must match the built-in text exactly. A missing Russian
            // entry reads as an empty string, which counts as a difference unless the built-in
            // text is empty too.
            if (texts.value(1) != t->builtIn(key))
                faults << where + ": the file's Russian text differs from the built-in one";
        }
    }
    // Reverse pass: every slot in the file must belong to a table of this scope. This catches keys
    // a window dropped and whole sections for windows that are not in the list.
    for (auto it = file.texts.cbegin(); it != file.texts.cend(); ++it) {
        // The slot string has the window before the first newline and the key after it; section(1)
        // keeps everything past that first newline.
        const QString window = it.key().section('\n', 0, 0), key = it.key().section('\n', 1);
        const StringTable* table = byWindow.value(window);
        // A window missing from this scope's list gives a null table, so each of its keys is
        // reported.
        if (!table || !table->contains(key))
            faults << window + "/" + key + ": no window has this text";
        // Languages other than 1 and 2 are reported even when the key itself belongs to a window.
        for (int language : it.value().keys())
            if (language != 1 && language != 2)
                faults << window + "/" + key + ": unknown language " + QString::number(language);
    }
    return faults;
}

// The windows whose tables the sources define, by the name their table is made with.
QSet<QString> windowsInSources() {
    // Only tables declared as a variable named exactly "table", with a string literal as the first
    // argument, are found. Group 1 captures that window name.
    static const QRegularExpression table(QStringLiteral("StringTable table\\(\\s*\"(\\w+)\""));
    QSet<QString> windows;
    // Walks every .cpp file under src, including subfolders.
    for (QDirIterator it(VELLUMAR_SOURCE_DIR "/src", {"*.cpp"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        // An unreadable source is skipped, and its tables then count as not found.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = table.globalMatch(text); m.hasNext();)
            windows << m.next().captured(1);
    }
    return windows;
}

}  // namespace

TEST(LanguageFiles, EveryTextOfEveryWindowHasBothLanguagesAndEveryKeyAWindow) {
    QList<const StringTable*> windows, common;
    QSet<QString> listed;
    // Common-scope tables are checked against the common file; all others are checked against the
    // windows file.
    for (const StringTable* t : AllTextTables()) {
        (t->scope() == LangDispatcher::Scope::Common ? common : windows) << t;
        listed << t->window();
    }
    // A window whose table the list forgot would escape every check below.
    EXPECT_EQ(windowsInSources() - listed, QSet<QString>{});

    // Each scope is compared separately, so a key is reported as having no window when it sits in
    // the other scope's file.
    const QStringList windowFaults = compare(windows, readLangFile(kWindowsFile));
    EXPECT_TRUE(windowFaults.isEmpty()) << windowFaults.join('\n').toStdString();
    const QStringList commonFaults = compare(common, readLangFile(kCommonFile));
    EXPECT_TRUE(commonFaults.isEmpty()) << commonFaults.join('\n').toStdString();
}

// Each line of the sample file triggers exactly one fault, five in all. X has only English, and 2
// is a known language, so no "unknown language" fault is added.
TEST(LanguageFiles, CheckCatchesAMissingEnglishTextAStrayKeyAndAChangedRussianText) {
    // A and B have Russian texts that match the file, so their only faults come from the English
    // side.
    const StringTable table("TLangCheckWindow", {{"A", "Текст %1"}, {"B", "Б"}, {"C", "В"}});
    const LangFileContents file = platform::parseLangFile(
        "[TLangCheckWindow]\n"
        "A.1=Текст %1\nA.2=Text\n"  // placeholder lost
        "B.1=Б\n"                   // no English
        "C.1=Старое В\nC.2=C\n"     // Russian changed since the translation
        "Gone.1=Был\nGone.2=Was\n"  // the window no longer has it
        "[TNoSuchWindow]\nX.2=x\n");
    const QStringList faults = compare({&table}, file);
    EXPECT_EQ(faults.size(), 5) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults.contains("TLangCheckWindow/A: the English text has other placeholders"));
    EXPECT_TRUE(faults.contains("TLangCheckWindow/B: no English text"));
    EXPECT_TRUE(faults.contains(
        "TLangCheckWindow/C: the file's Russian text differs from the built-in one"));
    EXPECT_TRUE(faults.contains("TLangCheckWindow/Gone: no window has this text"));
    EXPECT_TRUE(faults.contains("TNoSuchWindow/X: no window has this text"));
}

// The files installed as the demo folder and the package install them, and the language chosen
// through "LangActive" as the suite's installer writes it.
TEST_F(AppTest, LangActiveChoosesTheLanguageOfEveryKindOfWindow) {
    // Both folder spellings are created, one per file, so the test passes on a case-sensitive file
    // system.
    QDir().mkpath(sandbox.appDir() + "Lang");
    QDir().mkpath(sandbox.appDir() + "lang");
    ASSERT_TRUE(QFile::copy(kWindowsFile, sandbox.appDir() + "Lang/Vellumar_lang.sib"));
    ASSERT_TRUE(QFile::copy(kCommonFile, sandbox.appDir() + "lang/ZarinLang.sib"));

    struct Case {
        const char* what;
        std::function<QString()> text;
        QString russian, english;
    };
    // The report and pages are declared outside the lambdas, which capture them by reference, so
    // they outlive every call in both language passes.
    reportengine::TfrxReport report;
    reportengine::TfrxPreparedPages pages;
    const std::vector<Case> cases = {
        {"main window menu", [&] { return MainForm->FileMenu->title(); }, "&Файл", "&File"},
        {"dialog", [] { return reportengine::TfrxSearchDialog().windowTitle(); }, "Поиск", "Find"},
        {"message box button", [] { return platform::CommonTexts()("Yes"); }, "&Да", "&Yes"},
        {"profile dialog", [] { return reportcontrols::TFormNewProfile().windowTitle(); },
         "Новый профиль", "New profile"},
        {"export dialog",
         [] {
             reportengine::TfrxPDFExport pdf;
             return reportengine::CreateExportOptionsDialog(pdf, 0, nullptr)->windowTitle();
         },
         "Экспорт: Файл PDF", "Export: PDF file"},
        {"export error",
         [&] {
             // With no file name the export fails, and its error text is what the case compares.
             reportengine::TfrxPDFExport pdf;  // no file name
             pdf.Export(pages);
             return pdf.ErrorText();
         },
         "Не указано имя файла для экспорта", "No file name was given for the export"},
        {"script error",
         [] {
             try {
                 script::Script().Compile("begin Nothing := 1; end.");
             } catch (const script::EScriptError& e) {
                 return e.Message();
             }
             // A compile that throws nothing returns an empty string, which matches neither
             // expected text.
             return QString();
         },
         "Строка 1, позиция 7: неизвестный идентификатор \"Nothing\" около \"Nothing\"",
         "Line 1, column 7: unknown identifier \"Nothing\" near \"Nothing\""},
        {"designer",
         [&] {
             return reportengine::TfrxDesignerForm(report).menuBar()->actions().value(0)->text();
         },
         "&Файл", "&File"},
    };
    // English is checked first, then Russian, so a language left over from the previous pass
    // cannot pass by chance.
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        freshRuntimeFolder();
        {
            // The registry object lives only in this block, so the value is written before the
            // program starts.
            platform::Registry r(platform::RootKey::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(r.OpenKey(TLanguages::kLanguageKey, true));
            r.WriteInteger(TLanguages::kLanguageValue, language);
        }
        // The fixture's language objects are reset so this start does not reuse those from the
        // previous pass.
        languages.reset();
        zarinLang.reset();
        auto form = startProgram();
        EXPECT_EQ(form->windowTitle(), language == 2 ? "Report Generator" : "Генератор отчетов");
        // With the language chosen through "LangActive", the Languages menu is expected to be
        // hidden.
        EXPECT_FALSE(form->LanguagesMenu->menuAction()->isVisible());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each text is produced after the program starts, so it is built in the language just
            // chosen.
            EXPECT_EQ(c.text(), language == 2 ? c.english : c.russian);
        }
    }
}
