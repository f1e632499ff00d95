// The twelve functions as a template's script sees them: registered for the designer's list, and
// called from a real template prepared by the report host's report.
#include "FunctionsFixture.h"

#include "reportengine/pages/PreparedPages.h"
#include "reportengine/script/Library.h"
#include "reportfunctions/CommandLine.h"

namespace functionstest {
namespace {

using platform::Registry;
using platform::RootKey;

// FindFunction must give a strictly rising index for each name in turn, which proves the twelve
// are registered in this order; each also needs its category and a description.
TEST_F(FunctionsTest, TheTwelveAreListedInOrderWithTheirCategories) {
    const auto library = script::FunctionLibrary::Default();
    const struct {
        const char* Name;
        const char* Category;
    } expected[] = {
        {"ReadProfileStr", "Работа с профилями"},
        {"ReadProfileDate", "Работа с профилями"},
        {"ReadProfileTime", "Работа с профилями"},
        {"ReadProfileBool", "Работа с профилями"},
        {"ReadProfileInt", "Работа с профилями"},
        {"WriteProfileStr", "Работа с профилями"},
        {"WriteProfileDate", "Работа с профилями"},
        {"WriteProfileTime", "Работа с профилями"},
        {"WriteProfileBool", "Работа с профилями"},
        {"WriteProfileInt", "Работа с профилями"},
        {"DecodePasswordToString", "Работа c секретными словами"},
        {"FindCmdLine", "Командная строка"},
    };
    // Starting at -1 lets the first function have any index from 0 up.
    int previous = -1;
    for (const auto& e : expected) {
        const int index = library->FindFunction(e.Name);
        ASSERT_GT(index, previous) << e.Name;
        previous = index;
        const script::LibraryFunction& f = library->Function(index);
        EXPECT_EQ(f.Name, e.Name);
        EXPECT_EQ(f.Category, QString::fromUtf8(e.Category)) << e.Name;
        EXPECT_FALSE(f.Description.isEmpty()) << e.Name;
    }
    const script::LibraryFunction& decode =
        library->Function(library->FindFunction("DecodePasswordToString"));
    // The declaration is compared as exact text, spelling and spacing included.
    EXPECT_EQ(decode.Declaration,
              "function DecodePasswordToString(Pasword: String; Config : Integer ) : string");
    // The Latin "c" is part of the category's name.
    EXPECT_EQ(decode.Category.at(7), QChar(u'c'));
}

// The program's arguments come from a fixed list for this test, and the source is reset at the end
// so later tests see the real ones.
TEST_F(FunctionsTest, ATemplateScriptKeepsItsAnswersInAProfileAndReadsTheCommandLine) {
    reportfunctions::SetArgumentSource([] {
        return QStringList{"/notshell", "PERIOD=Month", "Отдел=Охрана"};
    });
    Run("Список сотрудников", R"(var
  S, Cmd, Dept, Code: String;
  I, Mixed: Integer;
  B, Missing: Boolean;
  D, T: TDateTime;
begin
  WriteProfileStr('Смена', 'Оператор', 'Петров');
  WriteProfileInt('Смена', 'Зона', 12);
  WriteProfileBool('Смена', 'Все', True);
  WriteProfileDate('Смена', 'С', EncodeDate(2026, 6, 1) + EncodeTime(8, 30, 0, 0));
  WriteProfileTime('Смена', 'До', EncodeDate(2026, 6, 2) + EncodeTime(17, 45, 0, 0));
  S := ReadProfileStr('Смена', 'Оператор');
  I := ReadProfileInt('Смена', 'Зона') + 1;
  B := ReadProfileBool('Смена', 'Зона');
  Missing := ReadProfileBool('Нет такого', 'Все');
  D := ReadProfileTime('Смена', 'С');
  T := ReadProfileDate('Смена', 'До');
  Mixed := readprofileint('СМЕНА', 'все');
  Cmd := FindCmdLine('period');
  Dept := findcmdline('ОТДЕЛ');
  Code := DecodePasswordToString('A123', 0);
  Title.Text := S + ' ' + Cmd + ' ' + Code;
end.)");

    EXPECT_EQ(Global("S").ToString(), "Петров");
    // 12 read back plus 1.
    EXPECT_EQ(Global("I").ToInt(), 13);
    // The integer 12 read as a boolean is true, because a nonzero integer reads as true.
    EXPECT_TRUE(Global("B").ToBool());
    EXPECT_FALSE(Global("Missing").ToBool());
    // Written as a date and read as a time, the value keeps both parts: the day 46174 plus 510 of
    // 1440 minutes.
    EXPECT_EQ(Global("D").ToDateTime(), 46174 + (8 * 60 + 30) / 1440.0);
    EXPECT_EQ(Global("T").ToDateTime(), 46175 + (17 * 60 + 45) / 1440.0);
    // The profile and value names match whatever their letter case, Cyrillic included: 'СМЕНА' and
    // 'все' find the true stored as 1.
    EXPECT_EQ(Global("Mixed").ToInt(), 1);
    // The ASCII letters of the found value are lowered, so "Month" reads as "month".
    EXPECT_EQ(Global("Cmd").ToString(), "month");
    EXPECT_EQ(Global("Dept").ToString(), "Охрана");
    // With config 0 the first character is dropped and the rest is shown reversed as hexadecimal:
    // '3', '2', '1' give 33 32 31.
    EXPECT_EQ(Global("Code").ToString(), "333231");

    // The script's assignment to Title.Text must reach the prepared page.
    const auto& pages = host->frReport1->PreparedPages();
    ASSERT_EQ(pages.Count(), 1);
    QStringList texts;
    for (const auto& item : pages.Page(0)->Items)
        for (const auto& line : item.Lines)
            texts << line.Text;
    EXPECT_TRUE(texts.contains("Петров month 333231")) << texts.join('|').toStdString();

    // The profile lives under the template's file name, and the missing one was created.
    Registry registry(RootKey::HKEY_LOCAL_MACHINE);
    // The key of the missing profile was created by the read of 'Нет такого'.
    EXPECT_TRUE(registry.KeyExists(ProfilesKey("Список сотрудников") + "\\Нет такого"));
    ASSERT_TRUE(registry.OpenKeyReadOnly(ProfilesKey("Список сотрудников") + "\\Смена"));
    // The value names come back in the order the script wrote them.
    EXPECT_EQ(registry.GetValueNames(), (QStringList{"Оператор", "Зона", "Все", "С", "До"}));
    reportfunctions::SetArgumentSource(nullptr);
}

// The script fails on its third line; the write on the line before it has already happened, and
// the bad time leaves no "До" value behind.
TEST_F(FunctionsTest, AnArgumentThatIsNoDateIsAScriptError) {
    Load("Ошибка",
         "begin\n  WriteProfileStr('Смена', 'Оператор', 'Петров');\n"
         "  WriteProfileTime('Смена', 'До', 'не время');\nend.");
    EXPECT_FALSE(host->frReport1->PrepareReport());
    EXPECT_TRUE(host->frReport1->ErrorText.contains("Строка 3"))
        << host->frReport1->ErrorText.toStdString();
    Registry registry(RootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly(ProfilesKey("Ошибка") + "\\Смена"));
    EXPECT_EQ(registry.GetValueNames(), QStringList{"Оператор"});
}

}  // namespace
}  // namespace functionstest
