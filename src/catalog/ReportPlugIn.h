// The template plug-in's file side: which template files of the templates folder the catalog does
// not list yet. Names are compared with their ASCII letters in capitals and every other letter as
// it is, as the catalog has always matched them; so a file whose name differs from a catalog
// entry only in the case of Cyrillic letters counts as new.
//
// Lifetime: made for one plug-in run and dropped at its end; it is never shown. Thread contract:
// any one thread.
#pragma once

#include <QString>
#include <QStringList>

class TIncForm {
public:
    // appDir: the application folder, with its trailing '/'.
    explicit TIncForm(QString appDir);

    // Replaces names (the report names of the catalog) with the template files that none of them
    // claims: file names without folder, ASCII letters in capitals, in the folder's name order.
    // Each catalog name claims at most one file.
    void FindNewTemplates(QStringList& names);

    // The template files of the folder, ASCII letters in capitals (filled by FindNewTemplates).
    const QStringList& Files() const { return FFiles; }

    static QString AsciiUpper(QString text);

private:
    QString FAppDir;
    QStringList FFiles;
};
