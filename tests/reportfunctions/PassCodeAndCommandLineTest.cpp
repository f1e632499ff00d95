// The shown form of stored pass codes and the command-line look-up, as pure functions.
#include "TestEnv.h"

#include "platform/Cp1251.h"
#include "reportfunctions/CommandLine.h"
#include "reportfunctions/PassCodeText.h"
#include "session/PassCode.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using reportfunctions::DecodePasswordToString;
using reportfunctions::FindCmdLine;

namespace {

// A stored code as the database delivers it: bytes in the 8-bit code page.
QString Stored(const QByteArray& bytes) {
    return platform::fromCp1251(bytes);
}

TEST(PassCodeText, PlainCodesReadAsReversedHexadecimal) {
    struct Case {
        QByteArray Code;
        const char* Expected;
    } const cases[] = {
        {QByteArray("\x01\x0A\xFF", 3), "FF0A"},
        {QByteArray(), ""},
        {QByteArray("\x37", 1), ""},
        {QByteArray("\x37\x00", 2), "00"},
        // Escapes are resolved first: FE 02 is one FE byte, FE 01 a zero, a stray FE dropped.
        {QByteArray("\x01\xFE\x02\x41\xFE\x01", 6), "0041FE"},
        {QByteArray("\xFE\x01\x12\x34", 4), "3412"},
        {QByteArray("\x01\x12\xFE", 3), "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePasswordToString(Stored(c.Code), 0), c.Expected) << c.Code.toHex().data();
    // Bits other than the difference form's change nothing.
    EXPECT_EQ(DecodePasswordToString(Stored(QByteArray("\x01\x0A\xFF", 3)), 1024 | 0x3F), "FF0A");
}

TEST(PassCodeText, DifferenceFormCodesReadAsTheSignInReadsThem) {
    const int config = 1024 | session::PassCodeDifferenceForm;
    for (const char* code : {"1001", "Smena2", "Пароль"}) {
        const QByteArray plain = platform::toCp1251(QString::fromUtf8(code));
        const QString stored = Stored(session::EncodePassCode(plain, config, 0xFB));
        EXPECT_EQ(DecodePasswordToString(stored, config), QString::fromUtf8(code));
        EXPECT_EQ(DecodePasswordToString(stored, config),
                  session::DecodePassCodeText(stored, config));
    }
    // A falling pair wraps around: 0x50 then 0x40 is 0xF0.
    EXPECT_EQ(DecodePasswordToString(Stored("\x50\x40"), config), Stored("\xF0"));
}

// Only the first 255 stored bytes count, escapes included; the shown text stops at 255.
TEST(PassCodeText, InputAndResultAreCutAt255) {
    const QByteArray blanks = QByteArray(1, '\x01') + QByteArray("\xFE\x03").repeated(150);
    // 255 stored bytes: the leading byte, 127 escaped blanks, and half an escape that is dropped.
    EXPECT_EQ(DecodePasswordToString(Stored(blanks), 0), QString("20").repeated(127));
    EXPECT_EQ(DecodePasswordToString(Stored(blanks), 0x40),
              QString(QChar(0x20 - 0x01)) + QString(126, QChar(0)));

    QByteArray longCode(1, '\x01');
    for (int i = 0; i < 299; ++i)
        longCode.append(char('A' + i % 26));
    const QString shown = DecodePasswordToString(Stored(longCode), 0);
    ASSERT_EQ(shown.size(), 255);
    // The 255th stored byte comes first; nothing stored after it shows.
    EXPECT_EQ(shown.left(2), QString::number(uchar(longCode[254]), 16).toUpper());
    EXPECT_EQ(shown.right(1), QString::number(uchar(longCode[127]) >> 4, 16).toUpper());
    EXPECT_EQ(DecodePasswordToString(Stored(longCode), 0x40).size(), 254);
}

TEST(CommandLine, FindsTheFirstKeyInAnyLetterCase) {
    const QStringList parameters = {
        "/notshell",         "Period",     "SERVER=Main-KTS", "server=backup",
        "Отдел=Охрана GATE", "ЗОНА=Север", "Filter=a=b=C",    "mode",
        "model=x",
    };
    struct Case {
        const char* Name;
        const char* Expected;
    } const cases[] = {
        {"server", "main-kts"},  // capitals found by small letters; the first of two
        {"SERVER", "main-kts"},
        {"отдел", "Охрана gate"},  // ASCII letters lowered, Cyrillic ones
                                   // kept
        {"зона", "Север"},
        {"filter", "a=b=c"},  // everything after the first equals sign
        {"mode", ""},         // a parameter without '=' never matches
        {"period", ""},
        {"/notshell", ""},
        {"missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCmdLine(parameters, QString::fromUtf8(c.Name)), QString::fromUtf8(c.Expected))
            << c.Name;
    EXPECT_EQ(FindCmdLine({"=x", "a="}, ""), "x");
    EXPECT_EQ(FindCmdLine({"a=", "a=y"}, "A"), "");
}

TEST(CommandLine, TheProgramsParametersLeaveOutTheProgram) {
    reportfunctions::SetArgumentSource(nullptr);
    EXPECT_EQ(reportfunctions::ProgramParameters(), QCoreApplication::arguments().mid(1));
    reportfunctions::SetArgumentSource([] { return QStringList{"a=1"}; });
    EXPECT_EQ(reportfunctions::ProgramParameters(), QStringList{"a=1"});
    reportfunctions::SetArgumentSource(nullptr);
}

}  // namespace
