// Where the program finds its files. "Beside the executable" means the application folder: the
// executable's folder, unless VELLUMAR_HOME names another one (demo, tests, scheduled runs).
// An installed program (executable in <prefix>/bin beside <prefix>/share/vellumar) never writes
// below its prefix: its application folder is the user's $XDG_DATA_HOME/vellumar, filled on
// first start from the machine's settings (/etc/vellumar) and the packaged defaults.
// Thread contract: pure functions; safe anywhere.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The application folder with a trailing '/'.
QString appDir();

// Where an installed program keeps its read-only files, each with a trailing '/'.
struct InstalledLayout {
    QString shareDir;   // <prefix>/share/vellumar/: help, default catalog, templates, languages
    QString configDir;  // /etc/vellumar/ for the prefix /usr, else <prefix>/etc/vellumar/
};

// The layout when executableDir is the bin folder of an installed program; nothing for a build
// folder.
std::optional<InstalledLayout> installedLayout(const QString& executableDir);

// The per-user application folder of an installed program: $XDG_DATA_HOME/vellumar/, else
// ~/.local/share/vellumar/.
QString userAppDir();

// The entries an application folder is seeded with (catalog, templates, settings, common texts).
QStringList seededEntries();

// Copies each seeded entry missing from target (creating target) from the first of sources that
// has it; folders are copied whole. Entries already in target are left as they are, so an
// operator's catalog survives upgrades. False with *error set when something could not be copied.
bool seedAppDir(const QString& target, const QStringList& sources, QString* error);

// Program start: seeds appDir() from the configuration and share folders when the program runs
// installed and VELLUMAR_HOME is unset; otherwise does nothing.
bool prepareAppDir(QString* error);

// The help pages: the application folder's help/ when present (a build or demo folder), else the
// installed share folder's. Trailing '/'.
QString helpDir();

// A language file, relativePath below the application folder ("Lang/Vellumar_lang.sib"): the
// application folder's when present, else the installed share folder's (the files are the
// program's, not the operator's, so an upgrade brings new texts). Letter case is ignored.
QString languageFilePath(const QString& relativePath);

// True when the program runs installed and the application folder is the operator's own
// (VELLUMAR_HOME unset).
bool runsInstalled();

// Folder for per-session runtime files (instance lock, control-shell socket): $XDG_RUNTIME_DIR
// when set, else the system temporary folder. No trailing '/'. A relative $XDG_RUNTIME_DIR is
// invalid (each process would resolve it against its own working folder, so two programs meant to
// meet there would not): it is returned as it stands and runtimeDirProblem() says why it is wrong.
QString runtimeDir();

// Empty when runtimeDir() can be used; otherwise the reason, in the operator's language.
QString runtimeDirProblem();

// Resolves relativePath ('/'-separated) below folder, matching every component without regard to
// letter case when the exact spelling does not exist (files written on Windows keep their own
// case). Returns the existing path, or folder + relativePath unchanged when nothing matches.
QString resolvePathIgnoringCase(const QString& folder, const QString& relativePath);

}  // namespace platform
