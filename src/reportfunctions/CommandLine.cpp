/*
 * Finds key=value parameters of the command line for scripts; the parameter list comes from a
 * replaceable function held in one static, and falls back to the application's own arguments when
 * none is set.
 */
#include "reportfunctions/CommandLine.h"

#include <QCoreApplication>

namespace reportfunctions {

namespace {

ArgumentSource& Source() {
    static ArgumentSource source;
    return source;
}

// Only ASCII A to Z are lowered, so the whole parameter, value included, comes back lowered; e.g.
// "Mode=Fast" looked up as "mode" gives "fast".
QString LowerAscii(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

}  // namespace

QString FindCmdLine(const QStringList& parameters, const QString& name) {
    for (const QString& parameter : parameters) {
        const QString lowered = LowerAscii(parameter);
        const qsizetype equals = lowered.indexOf(u'=');
        if (equals >= 0 &&
            QStringView(lowered).left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return lowered.mid(equals + 1);
    }
    return QString();
}

void SetArgumentSource(ArgumentSource source) {
    Source() = std::move(source);
}

QStringList ProgramParameters() {
    if (Source())
        return Source()();
    // Without a QCoreApplication object the list is empty rather than asking Qt for arguments.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

}  // namespace reportfunctions
