// The texts of the report engine an operator reads when a template cannot be read or run:
// template warnings and errors, and the engine's own errors. Russian built in; other languages
// from the language file (section "TfrxReport").
// Thread contract: the table is made on first use (the UI thread makes it at start-up); lookups
// only read it, so a report prepared on another thread may use it.
#pragma once

#include "platform/LangDispatcher.h"

namespace reportengine {

const platform::StringTable& ReportTexts();

}  // namespace reportengine
