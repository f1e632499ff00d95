// Every window's string table, for checking a language file against the program: a key the file
// translates must belong to some window, and every text of every window needs each language.
// Thread contract: UI thread.
#pragma once

#include <QList>

#include "platform/LangDispatcher.h"

// All tables of the program and the engine (window texts and the common texts).
QList<const platform::StringTable*> AllTextTables();
