// The query text a query sends when its database reaches the data through a linked server: the
// whole text becomes the literal of an sp_executesql call on that server. Parameter markers
// cannot stay inside the literal (the client binds markers only outside literals), so each
// `:name` becomes `@name` inside, and the call declares the names and passes the markers as its
// arguments: EXEC [S].D.dbo.sp_executesql N'... @a ...', N'@a int', @a = :a
// Thread contract: pure functions; any thread.
#pragma once

#include "platform/Fields.h"
#include "platform/Params.h"

#include <QStringList>

namespace reportdata {

// The SQL Server type a parameter of that data type is declared with (nvarchar(max) for texts and
// for an unknown type).
QString SqlServerTypeName(platform::TFieldType type);

// The wrapped text as lines. params: the parameter list derived from lines, with their data
// types; each distinct name (letter case ignored) is declared once, with the type of its first
// parameter. Without markers the text is exactly EXEC [S].D.dbo.sp_executesql N'<text>'.
QStringList WrapForLinkedServer(const QStringList& lines, const QString& server,
                                const QString& database, const platform::TParams& params);

}  // namespace reportdata
