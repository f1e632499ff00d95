// The twelve global functions every report script gets besides the engine's own: reading and
// writing named values of a saved profile of the loaded template (ProfileValues.h), the shown form
// of a stored pass code (PassCodeText.h) and a key=value parameter of the command line
// (CommandLine.h). They are registered by their declarations, in a fixed order, with the category
// and description the designer lists them by, and all served by one dispatcher.
//
// Lifetime: RegisterFunctionLibrary adds them as a module of the script library; the library is
// built at the first script, so register at start-up before any report runs. Thread contract:
// the functions run on the UI thread, inside scripts of the report host's reports.
#pragma once

#include "platform/Variant.h"

#include <QString>
#include <vector>

namespace script {
class FunctionLibrary;
}

namespace reportfunctions {

class TMyFunctionLibrary {
public:
    // Adds the twelve functions to library, in order.
    static void AddTo(script::FunctionLibrary& library);
    // Serves any of the twelve by its name in any letter case. Registry failures of the profile
    // functions are silent (fallbacks); anything else, such as an argument that is no date,
    // reaches the script as its error.
    static platform::Variant CallMethod(const QString& methodName,
                                        std::vector<platform::Variant>& args);
};

// Adds TMyFunctionLibrary to every script the engine creates from now on; calling it again does
// nothing.
void RegisterFunctionLibrary();

}  // namespace reportfunctions
