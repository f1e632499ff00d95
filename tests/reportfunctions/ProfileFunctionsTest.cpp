// The profile functions through their dispatcher, on the registry of a private folder: storage by
// type, the silent fallbacks (and only for registry failures), keys per template and profile.
#include "FunctionsFixture.h"

#include "platform/DateTime.h"

#include <QDateTime>
#include <QtEndian>

#include <bit>

#include <cmath>
#include <cstring>
#include <limits>

using platform::Registry;
using platform::RootKey;
using platform::Variant;
using platform::VarType;
using reportfunctions::TMyFunctionLibrary;

namespace functionstest {
namespace {

// Takes the arguments by value so that each test can pass a braced list of Variants; the
// dispatcher then picks the function by its name and gets the same vector.
Variant Call(const QString& name, std::vector<Variant> args) {
    return TMyFunctionLibrary::CallMethod(name, args);
}

// The current local moment as a TDateTime, used to bracket the results of reads that fall back to
// "now".
platform::TDateTime Now() {
    return platform::QDateTimeToDateTime(QDateTime::currentDateTime());
}

// Adds the whole-day date and the fraction-of-a-day time, so 8:30 adds 510 of the 1440 minutes,
// about 0.354, to the day number.
platform::TDateTime At(int y, int mo, int d, int h, int mi) {
    platform::TDateTime date = 0, time = 0;
    platform::TryEncodeDate(y, mo, d, date);
    platform::TryEncodeTime(h, mi, 0, 0, time);
    return date + time;
}

// The eight bytes of the double in little-endian order, which is how a date or a time is expected
// to sit as binary data in the registry.
QByteArray LittleEndian(double value) {
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    return QByteArray(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// Each test starts with the template "Журнал событий" loaded, so the profiles used below fall
// under that base name unless a test loads another template.
class ProfileFunctions : public FunctionsTest {
protected:
    void SetUp() override { Load(QStringLiteral("Журнал событий")); }

    // Opens the profile's key of the loaded template directly.
    void OpenProfile(Registry& registry, const QString& profile) {
        // Builds the same path the functions use: the profiles key of the current template base
        // name, a backslash, then the profile name.
        ASSERT_TRUE(registry.OpenKey(ProfilesKey(host->TemplateBaseName()) + "\\" + profile, true));
    }
};

// Strings and integers are stored as their own registry types, a boolean as the integer 1 or 0,
// and both dates and times as an eight-byte binary double.
TEST_F(ProfileFunctions, ValuesAreStoredByTypeWhereTheProfileLives) {
    const platform::TDateTime when = At(2026, 6, 1, 8, 30);
    Call("WriteProfileStr", {"Смена", "Оператор", "Петров"});
    Call("WriteProfileInt", {"Смена", "Зона", -7});
    Call("WriteProfileBool", {"Смена", "Все", true});
    Call("WriteProfileDate", {"Смена", "С", Variant::FromDateTime(when)});
    Call("WriteProfileTime", {"Смена", "До", Variant::FromDateTime(when + 0.5)});

    // A separate Registry on the sandbox's hive reads what the functions wrote, so these checks do
    // not go through the readers under test.
    Registry registry(RootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly(
        "\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\Журнал событий\\Смена"));
    EXPECT_EQ(registry.ReadString("Оператор"), "Петров");
    EXPECT_EQ(registry.ReadInteger("Зона"), -7);
    EXPECT_EQ(registry.ReadInteger("Все"), 1);
    // The time is stored in the same binary form as the date and keeps its date part: when + 0.5
    // is noon of the day after the start hour.
    EXPECT_EQ(registry.ReadBinaryData("С"), LittleEndian(when));
    EXPECT_EQ(registry.ReadBinaryData("До"), LittleEndian(when + 0.5));

    EXPECT_EQ(Call("ReadProfileStr", {"Смена", "Оператор"}).ToString(), "Петров");
    EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), -7);
    // Writing false over an existing true replaces the 1 with 0 under the same value name, and the
    // key that is already open sees the new value.
    Call("WriteProfileBool", {"Смена", "Все", false});
    EXPECT_EQ(registry.ReadInteger("Все"), 0);
}

// A value read with a reader of another type gives that reader's fallback and not a conversion: an
// integer 42 reads as an empty string, not "42", and a string "12" reads as the integer 0.
TEST_F(ProfileFunctions, AValueOfAnotherTypeReadsAsTheFallback) {
    struct Case {
        const char* Write;
        Variant Value;
        const char* Read;
        Variant Expected;
    } const cases[] = {
        {"WriteProfileBool", true, "ReadProfileInt", 1},
        {"WriteProfileBool", false, "ReadProfileInt", 0},
        {"WriteProfileInt", 5, "ReadProfileBool", true},
        {"WriteProfileInt", -1, "ReadProfileBool", true},
        {"WriteProfileInt", 0, "ReadProfileBool", false},
        {"WriteProfileInt", 42, "ReadProfileStr", QString()},
        {"WriteProfileStr", "12", "ReadProfileInt", 0},
        {"WriteProfileStr", "1", "ReadProfileBool", false},
        {"WriteProfileDate", Variant::FromDateTime(45000.25), "ReadProfileStr", QString()},
        {"WriteProfileDate", Variant::FromDateTime(45000.25), "ReadProfileInt", 0},
    };
    // Each case writes under a fresh name, V1 to V10, so no case reads a value that an earlier
    // case left behind.
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("V%1").arg(++n);
        Call(c.Write, {"Профиль", name, c.Value});
        const Variant got = Call(c.Read, {"Профиль", name});
        EXPECT_EQ(got.Type(), c.Expected.Type()) << c.Write << " -> " << c.Read;
        EXPECT_EQ(got.ToString(), c.Expected.ToString()) << c.Write << " -> " << c.Read;
    }
}

// A missing value and values of the wrong kind all read as the current moment: a string, an
// integer, four bytes, a NaN, or a double too large for a date.
TEST_F(ProfileFunctions, ADateThatCannotBeReadIsNowNeverZero) {
    {
        Registry registry(RootKey::HKEY_LOCAL_MACHINE);
        OpenProfile(registry, "Профиль");
        registry.WriteString("Text", "01.06.2026");
        registry.WriteInteger("Number", 46174);
        registry.WriteBinaryData("Short", QByteArray(4, '\x01'));
        registry.WriteBinaryData("NaN", LittleEndian(std::numeric_limits<double>::quiet_NaN()));
        registry.WriteBinaryData("Huge", LittleEndian(1e300));
    }
    for (const char* function : {"ReadProfileDate", "ReadProfileTime"})
        for (const char* name : {"Missing", "Text", "Number", "Short", "NaN", "Huge"}) {
            // The result must lie between two clock readings taken around the call, which proves
            // it is the moment of the call and not zero.
            const double before = Now();
            const Variant got = Call(function, {"Профиль", name});
            const double after = Now();
            EXPECT_EQ(got.Type(), VarType::Date) << function << " " << name;
            EXPECT_GE(got.ToDouble(), before) << function << " " << name;
            EXPECT_LE(got.ToDouble(), after) << function << " " << name;
        }
}

// The date and time readers return the full stored value whichever writer stored it: 23:15 plus
// 0.25 of a day is 5:15 on the next day, and ReadProfileDate gives that back whole.
TEST_F(ProfileFunctions, DatesAndTimesReadBackTheWholeDateTime) {
    const platform::TDateTime when = At(2026, 11, 30, 23, 15);
    Call("WriteProfileDate", {"Ночь", "Начало", Variant::FromDateTime(when)});
    Call("WriteProfileTime", {"Ночь", "Конец", Variant::FromDateTime(when + 0.25)});
    EXPECT_EQ(Call("ReadProfileTime", {"Ночь", "Начало"}).ToDouble(), when);
    EXPECT_EQ(Call("ReadProfileDate", {"Ночь", "Конец"}).ToDouble(), when + 0.25);
    // Before 1899-12-30 the fraction still counts forward from midnight.
    Call("WriteProfileDate", {"Ночь", "Давно", Variant::FromDateTime(-1.25)});
    // The exact comparison shows that the stored double round-trips bit for bit, with no rounding
    // to a whole day or a time of day.
    EXPECT_EQ(Call("ReadProfileDate", {"Ночь", "Давно"}).ToDouble(), -1.25);
}

// Reading from a profile that does not exist gives the fallback and leaves an empty key behind,
// with no value names in it.
TEST_F(ProfileFunctions, ReadingAProfileThatDoesNotExistCreatesItsKey) {
    const QString key = ProfilesKey("Журнал событий") + "\\Новый";
    Registry registry(RootKey::HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(registry.KeyExists(key));
    EXPECT_EQ(Call("ReadProfileInt", {"Новый", "Зона"}).ToInt(), 0);
    EXPECT_TRUE(registry.KeyExists(key));
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    EXPECT_TRUE(registry.GetValueNames().isEmpty());
}

// Each template base name has its own profiles, so the 3 and the 9 written under the same profile
// and name stay apart as the templates are switched.
TEST_F(ProfileFunctions, ProfilesBelongToTheTemplateFileName) {
    Call("WriteProfileInt", {"Смена", "Зона", 3});
    Load("Нарушения режима доступа");
    EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), 0);
    Call("WriteProfileInt", {"Смена", "Зона", 9});
    Load("Журнал событий");
    EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), 3);
    Load("Нарушения режима доступа");
    EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), 9);
}

// Function names match in any letter case, findcmdline included, while an unknown name throws a
// platform::Exception instead of giving a fallback.
TEST_F(ProfileFunctions, TheDispatcherTakesNamesInAnyLetterCase) {
    Call("wRiTePrOfIlEsTr", {"Смена", "Оператор", "Смирнова"});
    EXPECT_EQ(Call("READPROFILESTR", {"Смена", "Оператор"}).ToString(), "Смирнова");
    EXPECT_EQ(Call("findcmdline", {"nothing"}).ToString(), "");
    std::vector<Variant> args;
    EXPECT_THROW(TMyFunctionLibrary::CallMethod("ReadProfileFloat", args), platform::Exception);
}

// Without a host, and with a hive that cannot be read or written, every read gives its fallback
// and every write does nothing, silently.
TEST_F(ProfileFunctions, RegistryFailuresAreSilent) {
    // Every reader must give its fallback and no writer may throw; the date fallback is only
    // checked to be no earlier than the call.
    auto expectFallbacks = [](const char* when) {
        EXPECT_EQ(Call("ReadProfileStr", {"Смена", "Оператор"}).ToString(), "") << when;
        EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), 0) << when;
        EXPECT_FALSE(Call("ReadProfileBool", {"Смена", "Все"}).ToBool()) << when;
        const double before = Now();
        const double date = Call("ReadProfileDate", {"Смена", "С"}).ToDouble();
        EXPECT_GE(date, before) << when;
        EXPECT_NO_THROW(Call("WriteProfileStr", {"Смена", "Оператор", "x"})) << when;
        EXPECT_NO_THROW(Call("WriteProfileInt", {"Смена", "Зона", 1})) << when;
        EXPECT_NO_THROW(Call("WriteProfileBool", {"Смена", "Все", true})) << when;
        EXPECT_NO_THROW(Call("WriteProfileDate", {"Смена", "С", Variant::FromDateTime(1.5)}))
            << when;
    };
    // These values are stored first so that the later reads can show the failing writes left them
    // untouched.
    Call("WriteProfileStr", {"Смена", "Оператор", "Петров"});
    Call("WriteProfileInt", {"Смена", "Зона", 4});

    // Without a host: nothing is read from nor written to the stored profile.
    host.reset();
    expectFallbacks("without a host");
    // Once a host is back, the old "Петров" and 4 read again, so the "x" and 1 written without a
    // host reached nothing.
    host = std::make_unique<reporthost::TFrComponents>();
    Load("Журнал событий");
    EXPECT_EQ(Call("ReadProfileStr", {"Смена", "Оператор"}).ToString(), "Петров");
    EXPECT_EQ(Call("ReadProfileInt", {"Смена", "Зона"}).ToInt(), 4);

    // A hive the registry cannot parse is never written to.
    const QString hive = Registry::hiveFilePath(RootKey::HKEY_LOCAL_MACHINE);
    // An unclosed key line makes the hive unreadable for the registry.
    const QByteArray garbage = "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\A\r\n";
    testenv::Sandbox::writeFile(hive, garbage);
    expectFallbacks("on a broken hive");
    // The hive file is byte for byte unchanged after the writes, so a failed parse never leads to
    // the file being rewritten.
    EXPECT_EQ(testenv::Sandbox::readFile(hive), garbage);
}

// Only registry failures are swallowed: a value that is no date is the script's own error.
TEST_F(ProfileFunctions, OtherErrorsReachTheCaller) {
    // A string that is no date and a null both throw to the caller, and the profile then has no
    // values, so nothing is written before the argument is checked.
    EXPECT_THROW(Call("WriteProfileTime", {"Смена", "До", "не время"}), platform::Exception);
    EXPECT_THROW(Call("WriteProfileDate", {"Смена", "С", Variant::Null()}), platform::Exception);
    Registry registry(RootKey::HKEY_LOCAL_MACHINE);
    OpenProfile(registry, "Смена");
    EXPECT_TRUE(registry.GetValueNames().isEmpty());
}

}  // namespace
}  // namespace functionstest
