// The script engine's texts an operator reads when a report's script fails: compile and run-time
// errors, with the place they happened. Russian built in; other languages from the language file
// (section "TfrxScript").
// Thread contract: a report may run its script off the UI thread; the table is made at its first
// use and only read afterwards.
#pragma once

#include "platform/LangDispatcher.h"

namespace script {

const platform::StringTable& ScriptTexts();

}  // namespace script
