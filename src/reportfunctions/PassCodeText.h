// The card or key code a report shows for a pass code as the database stores it (escaped, in the
// program's 8-bit code page). Codes in the difference form read as the operator types them at
// sign-in; plain-form codes read as the hexadecimal of their bytes after the leading one, last
// byte first, which is how card readers print them.
// Thread contract: pure function; safe anywhere.
#pragma once

#include <QString>

namespace reportfunctions {

// Only the first 255 bytes of the stored code count; the result is at most 255 characters.
QString DecodePasswordToString(const QString& stored, int config);

}  // namespace reportfunctions
