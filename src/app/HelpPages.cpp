/*
 * Turns a help context into the path of an existing guide page, or an empty string when none
 * exists. Candidates are tried in order, the topic page before index.html, first in the requested
 * language and then in "ru"; the first one that is a file wins.
 */
#include "app/HelpPages.h"

#include <QFileInfo>
#include <QStringList>

namespace app {
namespace {

QString topicOf(int context) {
    switch (context) {
        case kToolbarHelpContext:
            return QStringLiteral("running.html");
        case kCatalogHelpContext:
            return QStringLiteral("catalog.html");
        default:
            return QString();
    }
}

}  // namespace

QString helpPageFor(const QString& helpFolder, const QString& language, int context) {
    QString root = helpFolder;
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString topic = topicOf(context);
    QStringList languages;
    // A language name is a plain folder name; anything else falls back to the Russian guide.
    if (!language.isEmpty() && !language.contains(u'/') && !language.startsWith(u'.'))
        languages << language;
    if (!languages.contains(QStringLiteral("ru")))
        languages << QStringLiteral("ru");
    // With language "en" and the catalog context, the order is en/catalog.html, en/index.html,
    // ru/catalog.html, ru/index.html; context 0 skips the topic pages.
    for (const QString& lang : languages) {
        for (const QString& page : {topic, QStringLiteral("index.html")}) {
            if (page.isEmpty())
                continue;
            const QString path = root + lang + u'/' + page;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

}  // namespace app
