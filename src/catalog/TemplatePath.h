// Where the template of a catalog report lives: the application folder + "Reports/" + the report's
// name + ".fr3". There is no search path and no other extension. Names are looked up without
// regard to letter case, since catalogs and plugged-in names (upper-cased Latin letters) were
// written for a file system that ignores it.
// Thread contract: pure function over the file system; safe anywhere.
#pragma once

#include <QString>

// appDir: the application folder, with its trailing '/'.
QString TemplatePath(const QString& appDir, const QString& reportName);
// Where a template of that name is written: the name exactly as given (a new or renamed file).
QString NewTemplatePath(const QString& appDir, const QString& reportName);
// The same below the program's application folder.
QString TemplatePath(const QString& reportName);
