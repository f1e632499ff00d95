// The operator's guide: HTML pages in <help folder>/<language>/, one folder per language named by
// the language file (key "HelpFolder" of the main window's texts), opened in the desktop's browser.
// Thread contract: pure functions; safe anywhere.
#pragma once

#include <QString>

namespace app {

// Help contexts the windows carry ("helpContext" property).
inline constexpr int kToolbarHelpContext = 24;
inline constexpr int kCatalogHelpContext = 30206;

// The page for a help context (0: none): its topic page when the language has it, else the
// language's contents page, else the same in the Russian guide. Empty when there is no guide.
QString helpPageFor(const QString& helpFolder, const QString& language, int context);

}  // namespace app
