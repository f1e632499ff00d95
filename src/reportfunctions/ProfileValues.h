// The values of a saved profile of the template loaded in the report host, stored in the registry
// under HKEY_LOCAL_MACHINE, TemplateProfilesKey() + "\" + profile name, one value per name:
// strings as string values, integers and Booleans (0 or 1) as 32-bit integers, dates and times
// as 8 bytes holding the date-time as a little-endian double.
//
// Every call opens the profile's key (creating it and its parents, reads included), does its one
// read or write and closes it. Registry failures are silent: a read that cannot be served (no
// host, key not opened, value missing or of another type) gives its fallback, a write that
// cannot be done does nothing. Nothing else is caught.
//
// Thread contract: UI thread only (reads the global report host); each call uses its own
// registry accessor.
#pragma once

#include "platform/DateTime.h"

#include <QString>

namespace reportfunctions {

// The profile's key, or "" without a report host.
QString ProfileKey(const QString& profileName);

// Fallbacks: "", 0, false, and the current local date and time.
QString ReadProfileStr(const QString& profileName, const QString& name);
int ReadProfileInt(const QString& profileName, const QString& name);
bool ReadProfileBool(const QString& profileName, const QString& name);
// Dates and times share the storage and read back the whole date-time. A stored value that is not
// eight bytes, or no date-time at all (NaN, beyond the years 1..9999), counts as of another type.
platform::TDateTime ReadProfileDateTime(const QString& profileName, const QString& name);

void WriteProfileStr(const QString& profileName, const QString& name, const QString& value);
void WriteProfileInt(const QString& profileName, const QString& name, int value);
void WriteProfileBool(const QString& profileName, const QString& name, bool value);
void WriteProfileDateTime(const QString& profileName, const QString& name,
                          platform::TDateTime value);

}  // namespace reportfunctions
