// The texts of the export filters an operator reads: the names of the formats in the export menu
// and the reasons an export failed. Russian built in; other languages from the language file
// (section "TfrxExport").
// Thread contract: the table is made on first use; look texts up on the UI thread.
#pragma once

#include "platform/LangDispatcher.h"

namespace reportengine {

const platform::StringTable& ExportTexts();

}  // namespace reportengine
