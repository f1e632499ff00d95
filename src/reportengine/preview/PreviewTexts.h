// The texts of the preview and its dialogs (search, page set-up) and of printing from it.
// Russian built in; other languages from the language file (section "TfrxPreviewForm").
// Thread contract: UI thread.
#pragma once

#include "platform/LangDispatcher.h"

namespace reportengine {

const platform::StringTable& PreviewTexts();

}  // namespace reportengine
