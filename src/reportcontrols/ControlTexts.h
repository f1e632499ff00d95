// The texts of the system's own dialog controls: the profile list with its "new profile" dialog,
// and the device tree's errors a template's script may cause. Russian built in; other languages
// from the language file (sections "TProfileFrame", "TfrxTreeView").
// Thread contract: UI thread.
#pragma once

#include "platform/LangDispatcher.h"

namespace reportcontrols {

const platform::StringTable& ProfileTexts();
const platform::StringTable& TreeViewTexts();

}  // namespace reportcontrols
