// Named parameters of the program's command line ("key=value") for report scripts: a scheduled
// run can hand a template its own options next to the program's switches.
// Thread contract: FindCmdLine is pure; the argument source is set before scripts run (start-up,
// tests) and read on the UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace reportfunctions {

// The value of the first parameter whose part before its first '=' equals name in any letter
// case: everything after that '=', with ASCII letters lowered (other letters kept as they are);
// "" when none matches. A parameter without '=' never matches.
QString FindCmdLine(const QStringList& parameters, const QString& name);

// The program's parameters without the program itself: QCoreApplication::arguments() unless a
// source was set. A null source restores the program's own.
using ArgumentSource = std::function<QStringList()>;
void SetArgumentSource(ArgumentSource source);
QStringList ProgramParameters();

}  // namespace reportfunctions
