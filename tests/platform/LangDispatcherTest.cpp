// Language files and the window string tables that read them.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/LangDispatcher.h"

using platform::LangDispatcher;
using platform::StringTable;

namespace {

// Installs the dispatcher for the guard's scope and installs nullptr again on exit, so later tests
// see no dispatcher and StringTable falls back to its built-in texts. The guard is declared after
// the dispatcher it points to, so it is destroyed first.
struct InstalledDispatcher {
    explicit InstalledDispatcher(LangDispatcher* d) { LangDispatcher::install(d); }
    ~InstalledDispatcher() { LangDispatcher::install(nullptr); }
};

}  // namespace

// Only well-formed entries inside a section survive. The input also holds comment lines, a key
// before any section, a CRLF section header, a non-numeric language id, keys with no language
// suffix or with language 0, a dotted key and an empty key.
TEST(LangFile, ParsesSectionsLanguagesEscapesAndIgnoresNoise) {
    const QByteArray text =
        "; comment\n"
        "# comment too\n"
        "orphan.2=before any section\n"
        "[Languages]\r\n"
        "2 = Deutsch\n"
        "x=not a number\n"
        "[TMainForm]\n"
        "IDS_1.2 =  Zwei Zeilen\\nund \\\\ Schrägstrich  \n"
        "IDS_1.1=Один\n"
        "NoLanguage=ignored\n"
        "Bad.0=ignored\n"
        "Dotted.Key.Hint.2=Hint\n"
        "=no key\n"
        "[Other]\n"
        "IDS_1.2=other window\n";
    const auto contents = platform::parseLangFile(text);
    // "x=not a number" is dropped, so only language 2 is named.
    EXPECT_EQ(contents.languageNames.value(2), "Deutsch");
    EXPECT_EQ(contents.languageNames.size(), 1);
    // A slot is a window name plus a key, and it maps language numbers to texts. "IDS_1.2 =  ... "
    // gives key IDS_1 and language 2; the text is trimmed, "\n" becomes a newline and "\\" becomes
    // one backslash.
    const auto slot = contents.texts.value(platform::LangFileContents::slot("TMainForm", "IDS_1"));
    EXPECT_EQ(slot.value(2), "Zwei Zeilen\nund \\ Schrägstrich");
    EXPECT_EQ(slot.value(1), "Один");
    // Only the part after the last dot is the language, so the key keeps its inner dots.
    EXPECT_EQ(contents.texts.value(platform::LangFileContents::slot("TMainForm", "Dotted.Key.Hint"))
                  .value(2),
              "Hint");
    EXPECT_FALSE(
        contents.texts.contains(platform::LangFileContents::slot("TMainForm", "NoLanguage")));
    // Language 0 is rejected, so "Bad" gets no slot at all.
    EXPECT_FALSE(contents.texts.contains(platform::LangFileContents::slot("TMainForm", "Bad")));
    // The same key under another section is a separate slot.
    EXPECT_EQ(contents.texts.value(platform::LangFileContents::slot("Other", "IDS_1")).value(2),
              "other window");
}

TEST(LangDispatcher, ActiveLanguageStaysWithinTheKnownOnes) {
    // Languages are numbered from 1 in list order: 1 is Русский and 2 is English, and 2 starts
    // active.
    LangDispatcher d({"Русский", "English"}, 2);
    EXPECT_EQ(d.activeLanguage(), 2);
    // Numbers outside 1..2 return false and leave the active language as it was.
    EXPECT_FALSE(d.setActiveLanguage(0));
    EXPECT_FALSE(d.setActiveLanguage(3));
    EXPECT_EQ(d.activeLanguage(), 2);
    EXPECT_TRUE(d.setActiveLanguage(1));
    EXPECT_EQ(d.languageName(1), "Русский");
    EXPECT_EQ(d.languageName(3), "");
}

TEST(LangDispatcher, TablesUseTheFileForTheActiveLanguageAndFallBackToBuiltIn) {
    testenv::Sandbox sandbox;
    const QString file = sandbox.path() + "/lang.sib";
    testenv::Sandbox::writeFile(file, "[Win]\nA.2=English A\nB.1=Русское B из файла\n");
    const StringTable table("Win", {{"A", "Русское A"}, {"B", "Русское B"}});

    // With no dispatcher installed, the built-in text is used, and an unknown key comes back as
    // itself.
    EXPECT_EQ(table("A"), "Русское A");  // no dispatcher: built-in
    EXPECT_EQ(table("Missing"), "Missing");

    LangDispatcher d({"Русский", "English"}, 2);
    ASSERT_TRUE(d.setFileName(file));
    InstalledDispatcher installed(&d);
    // The file has only A for language 2, so B falls back to the built-in text.
    EXPECT_EQ(table("A"), "English A");
    EXPECT_EQ(table("B"), "Русское B");  // language 2 has no B
    d.setActiveLanguage(1);
    // Under language 1 the file has no A, so A is built-in, while B is read from the file.
    EXPECT_EQ(table("A"), "Русское A");
    EXPECT_EQ(table("B"), "Русское B из файла");

    ASSERT_TRUE(d.setFileName(sandbox.path() + "/missing.sib"));  // missing: built-in texts
    EXPECT_EQ(table("B"), "Русское B");
}

TEST(LangFile, ABackslashKeepsASpaceAtEitherEndOfAText) {
    struct Case {
        const char* line;
        const char* text;
    };
    // Trimming at either end is undone only by backslash-space. "\\\\" is an escaped backslash, so
    // the spaces after it are still trimmed. A final lone backslash stays literal, and spaces
    // before the key are ignored.
    const Case cases[] = {
        {"K.2=Folder\\ ", "Folder "},
        {"K.2=Folder\\   \r", "Folder "},  // only the escaped space; CRLF line
        {"K.2=\\ to folder\\ ", " to folder "},
        {"K.2=  ends in a backslash \\\\  ", "ends in a backslash \\"},  // "\\" is no escape
        {"  K.2=lone backslash\\", "lone backslash\\"},                  // nothing after it
        {"K.2=\\ ", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is placed under section W and ended with a newline.
        const auto contents = platform::parseLangFile(QByteArray("[W]\n") + c.line + "\n");
        EXPECT_EQ(contents.texts.value(platform::LangFileContents::slot("W", "K")).value(2),
                  QString::fromUtf8(c.text));
    }
}
