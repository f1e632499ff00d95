// The client library's texts an operator reads when the data server cannot be reached or answers
// with an error: socket errors, the server's error codes, a lost or timed-out link. Russian built
// in; other languages from the language file (section "TZarinClient").
// Thread contract: link threads look texts up too. The table is made at its first use and only
// read afterwards; the language is chosen before any session starts.
#pragma once

#include "platform/LangDispatcher.h"

namespace dataclient {

const platform::StringTable& ClientTexts();

}  // namespace dataclient
