/*
 * Registers the script functions from a static table of declaration, category and description, and
 * routes every call through one dispatcher. The dispatcher matches the upper-cased name against
 * the table's functions and passes the arguments on to the profile, pass-code and command-line
 * helpers. Registration goes through a once-only static, so the module is added a single time.
 */
#include "reportfunctions/MyFunctionLibrary.h"

#include "reportengine/script/Library.h"
#include "reportengine/script/VarOps.h"
#include "reportfunctions/CommandLine.h"
#include "reportfunctions/PassCodeText.h"
#include "reportfunctions/ProfileValues.h"

namespace reportfunctions {

using platform::Variant;

namespace {

// One table row: the declaration text handed to AddFunction, the category the function is listed
// under and its description; all three are UTF-8 literals converted in AddTo.
struct Entry {
    const char* Declaration;
    const char* Category;
    const char* Description;
};

const char* const kProfiles = "Работа с профилями";
// The "c" is a Latin letter: templates and designers already know the category by this name.
const char* const kSecrets = "Работа c секретными словами";
const char* const kCommandLine = "Командная строка";

// The row order is the order of registration; each name here needs a branch in CallMethod, or
// calling it throws the unknown-function error.
const Entry kEntries[] = {
    {"function ReadProfileStr(ProfileName, Name: String): String", kProfiles,
     "Функция читает строку для указанного профиля по имени"},
    {"function ReadProfileDate(ProfileName, Name: String): Date", kProfiles,
     "Функция читает дату для указанного профиля по имени"},
    {"function ReadProfileTime(ProfileName, Name: String ): Time", kProfiles,
     "Функция читает время для указанного профиля по имени"},
    {"function ReadProfileBool(ProfileName, Name: String ): Boolean", kProfiles,
     "Функция читает логическое значение для указанного профиля по имени"},
    {"function ReadProfileInt(ProfileName, Name: String ): integer", kProfiles,
     "Функция читает челое значение для указанного профиля по имени"},
    {"procedure WriteProfileStr(ProfileName, Name, s : String)", kProfiles,
     "Процедура записывает строку для указанного профиля по имени"},
    {"procedure WriteProfileDate(ProfileName, Name: String; d : Date)", kProfiles,
     "Процедура записывает дату для указанного профиля по имени"},
    {"procedure WriteProfileTime(ProfileName, Name: String; t : Time)", kProfiles,
     "Процедура записывает время для указанного профиля по имени"},
    {"procedure WriteProfileBool(ProfileName, Name: String; b : Boolean)", kProfiles,
     "Процедура записывает догическое значение для указанного профиля по имени"},
    {"procedure WriteProfileInt(ProfileName, Name: String; i : Integer)", kProfiles,
     "Процедура записывает целое значение для указанного профиля по имени"},
    {"function DecodePasswordToString(Pasword: String; Config : Integer ) : string", kSecrets,
     "Функция возвращаеет код карты/ключа"},
    {"function FindCmdLine(Name: String) : string", kCommandLine,
     "Функция возвращаеет значение параметра командной строки"},
};

}  // namespace

void TMyFunctionLibrary::AddTo(script::FunctionLibrary& library) {
    for (const Entry& e : kEntries)
        library.AddFunction(QString::fromUtf8(e.Declaration), QString::fromUtf8(e.Category),
                            QString::fromUtf8(e.Description),
                            [](script::Script&, const QString& name, std::vector<Variant>& args) {
                                // Every function gets this same lambda: the script is ignored and
                                // the call is dispatched by name, so adding a row needs no new
                                // callback.
                                return CallMethod(name, args);
                            });
}

Variant TMyFunctionLibrary::CallMethod(const QString& methodName, std::vector<Variant>& args) {
    // Upper-casing makes the match case-insensitive; e.g. "ReadProfileStr" and "readprofilestr"
    // both become "READPROFILESTR".
    const QString m = methodName.toUpper();
    // args.at throws std::out_of_range when the script passed fewer arguments than the index asks
    // for; nothing here catches it.
    auto text = [&](size_t i) { return args.at(i).ToString(); };
    if (m == u"READPROFILESTR")
        return ReadProfileStr(text(0), text(1));
    // Dates and times share one stored value, so both names read the same full date-time.
    if (m == u"READPROFILEDATE" || m == u"READPROFILETIME")
        return Variant::FromDateTime(ReadProfileDateTime(text(0), text(1)));
    if (m == u"READPROFILEBOOL")
        return ReadProfileBool(text(0), text(1));
    if (m == u"READPROFILEINT")
        return ReadProfileInt(text(0), text(1));
    // Reads return at once; writes fall through to the end and give an empty Variant.
    if (m == u"WRITEPROFILESTR")
        WriteProfileStr(text(0), text(1), text(2));
    else if (m == u"WRITEPROFILEDATE" || m == u"WRITEPROFILETIME")
        WriteProfileDateTime(text(0), text(1), args.at(2).ToDateTime());
    else if (m == u"WRITEPROFILEBOOL")
        WriteProfileBool(text(0), text(1), args.at(2).ToBool());
    else if (m == u"WRITEPROFILEINT")
        WriteProfileInt(text(0), text(1), args.at(2).ToInt());
    else if (m == u"DECODEPASSWORDTOSTRING")
        return DecodePasswordToString(text(0), args.at(1).ToInt());
    else if (m == u"FINDCMDLINE")
        return FindCmdLine(ProgramParameters(), text(0));
    else
        throw script::EScriptRuntime(QStringLiteral("Неизвестная функция %1").arg(methodName));
    // Reached only after one of the write procedures.
    return Variant();
}

void RegisterFunctionLibrary() {
    // A function-local static initialised by a lambda runs RegisterModule once, however often this
    // function is called; C++ makes that one-time initialisation thread-safe.
    static const bool registered = [] {
        script::FunctionLibrary::RegisterModule(&TMyFunctionLibrary::AddTo);
        return true;
    }();
    (void)registered;
}

}  // namespace reportfunctions
