// The texts of the export options dialogs (one table for all of them: they share most labels).
// Option labels are keyed by the filter property they set. Russian built in; other languages from
// the language file (section "TfrxExportDialog").
// Thread contract: UI thread.
#pragma once

#include "platform/LangDispatcher.h"

namespace reportengine {

const platform::StringTable& ExportDialogTexts();

}  // namespace reportengine
