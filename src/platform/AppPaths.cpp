// Application, runtime and case-insensitive path look-ups.
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

// Adds one '/' when it is missing, so an empty string becomes "/".
QString withSlash(QString dir) {
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (static set-up, tools) the kernel still knows.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // If the link cannot be read, the current working folder is used instead, and it need not be
    // the executable's folder.
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

// Joins with exactly one '/' between the parts: join("a", "b") and join("a/", "b") both give
// "a/b". An empty folder yields name alone, which is a relative path.
QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// Copies a file, or a folder recursively, without overwriting anything. Inside a folder, entries
// already present at the target are skipped, so an incomplete earlier copy is completed rather
// than replaced. It stops at the first failure with *error set, so error must not be null; hidden
// entries are copied too.
bool copyTree(const QString& from, const QString& to, QString* error) {
    const QFileInfo info(from);
    if (!info.isDir()) {
        // QFile::copy does not overwrite, so a file already present at the target makes this fail.
        if (QFile::copy(from, to)) {
            // Packaged files are read-only; the operator's copies are theirs to edit.
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
            return true;
        }
        *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
        return false;
    }
    if (!QDir().mkpath(to)) {
        *error = QStringLiteral("cannot create %1").arg(to);
        return false;
    }
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (!QFileInfo::exists(join(to, entry)) &&
            !copyTree(join(from, entry), join(to, entry), error))
            return false;
    return true;
}

}  // namespace

// Cleaning the path lets "/usr/bin/" or "/usr/bin/." count as a bin folder. For /usr/bin the
// result is /usr/share/vellumar/ and /etc/vellumar/; for /opt/x/bin it is /opt/x/share/vellumar/
// and /opt/x/etc/vellumar/. Without an existing share folder the executable counts as not
// installed.
std::optional<InstalledLayout> installedLayout(const QString& executableDir) {
    const QDir bin(QDir::cleanPath(executableDir));
    if (bin.dirName() != u"bin")
        return std::nullopt;
    QDir prefix = bin;
    if (!prefix.cdUp())
        return std::nullopt;
    const QString share = prefix.absoluteFilePath(QStringLiteral("share/vellumar"));
    if (!QFileInfo(share).isDir())
        return std::nullopt;
    // /usr keeps its settings in /etc, beside it; other prefixes (/usr/local, /opt/x) inside.
    const QString config =
        prefix.dirName() == u"usr"
            ? QDir::cleanPath(prefix.absoluteFilePath(QStringLiteral("../etc/vellumar")))
            : prefix.absoluteFilePath(QStringLiteral("etc/vellumar"));
    return InstalledLayout{withSlash(share), withSlash(config)};
}

// With XDG_DATA_HOME unset and a home folder of /home/op, the result is
// /home/op/.local/share/vellumar/.
QString userAppDir() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, as for every XDG folder variable: it would mean another place
    // for each working folder.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(QDir::cleanPath(data + QStringLiteral("/vellumar")));
}

QStringList seededEntries() {
    // Not "Lang": its second language would replace the Russian texts of every operator; whoever
    // wants it copies the packaged file in.
    return {QStringLiteral("Reports.XML"), QStringLiteral("Reports"), QStringLiteral("zarin.ini"),
            QStringLiteral("lang")};
}

// Each entry comes from the first source that has it, so the order of sources decides which copy
// wins. An entry already in target is never touched, even if a source holds a newer one.
bool seedAppDir(const QString& target, const QStringList& sources, QString* error) {
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("cannot create %1").arg(target);
        return false;
    }
    for (const QString& entry : seededEntries()) {
        if (QFileInfo::exists(join(target, entry)))
            continue;
        for (const QString& source : sources) {
            const QString from = join(source, entry);
            if (!QFileInfo::exists(from))
                continue;
            // Copied aside and renamed into place, so that a copy cut short is not taken for
            // the operator's own at the next start.
            const QString partial = join(target, QStringLiteral(".seeding-") + entry);
            QDir(partial).removeRecursively();
            QFile::remove(partial);
            if (!copyTree(from, partial, error) || !QDir().rename(partial, join(target, entry))) {
                // copyTree writes its own message, but a failed rename writes none, so the message
                // for that case is set here.
                if (error->isEmpty())
                    *error = QStringLiteral("cannot move %1 into place").arg(partial);
                QDir(partial).removeRecursively();
                QFile::remove(partial);
                return false;
            }
            // Only the first source that has the entry is used.
            break;
        }
    }
    return true;
}

bool prepareAppDir(QString* error) {
    if (!qEnvironmentVariableIsEmpty("VELLUMAR_HOME"))
        return true;
    const auto layout = installedLayout(executableDir());
    if (!layout)
        return true;
    // The configuration folder comes first, so for entries found in both, the machine's settings
    // win over the packaged defaults.
    return seedAppDir(userAppDir(), {layout->configDir, layout->shareDir}, error);
}

// Outside an installed layout, the application folder's help/ is returned even when it does not
// exist.
QString helpDir() {
    const QString own = appDir() + QStringLiteral("help/");
    if (QFileInfo(own).isDir())
        return own;
    if (const auto layout = installedLayout(executableDir()))
        return layout->shareDir + QStringLiteral("help/");
    return own;
}

// The installed share folder is searched only when the application folder's own copy does not
// exist, and both lookups ignore letter case.
QString languageFilePath(const QString& relativePath) {
    const QString own = resolvePathIgnoringCase(appDir(), relativePath);
    if (QFileInfo::exists(own))
        return own;
    if (const auto layout = installedLayout(executableDir()))
        return resolvePathIgnoringCase(layout->shareDir, relativePath);
    return own;
}

bool runsInstalled() {
    return qEnvironmentVariableIsEmpty("VELLUMAR_HOME") &&
           installedLayout(executableDir()).has_value();
}

// A relative VELLUMAR_HOME is made absolute against the current working folder.
QString appDir() {
    const QString home = qEnvironmentVariable("VELLUMAR_HOME");
    if (!home.isEmpty())
        return withSlash(QDir::cleanPath(QDir(home).absolutePath()));
    const QString exe = executableDir();
    if (installedLayout(exe))
        return userAppDir();
    return withSlash(exe);
}

// Trailing slashes are stripped but a lone "/" is kept, so "/tmp//" gives "/tmp". An unset
// variable falls back to QDir::tempPath().
QString runtimeDir() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

QString runtimeDirProblem() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable or an absolute path is no problem: runtimeDir then uses the temporary
    // folder or the value as it stands.
    if (dir.isEmpty() || QDir::isAbsolutePath(dir))
        return {};
    return QStringLiteral(
               "Переменная окружения XDG_RUNTIME_DIR задает относительный путь \"%1\"; "
               "папка служебных файлов сеанса должна быть задана абсолютным путем.")
        .arg(dir);
}

// Tries the exact path first. Otherwise it walks the parts, keeping each one that exists as
// spelled and else taking the first entry, in name order, that equals it ignoring case; a part
// with no match returns the exact path unchanged. With /app/Lang/vellumar_lang.sib on disk,
// ("/app/", "lang/Vellumar_lang.sib") turns "lang" into "Lang", then matches the file name, giving
// "/app/Lang/vellumar_lang.sib".
QString resolvePathIgnoringCase(const QString& folder, const QString& relativePath) {
    const QString direct = join(folder, relativePath);
    if (QFileInfo::exists(direct))
        return direct;

    QString current = folder;
    const QStringList parts = relativePath.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i + 1 == parts.size();
        // Empty, "." and ".." parts are appended as they stand, without a lookup. A trailing empty
        // part keeps the final '/', and a doubled '/' collapses because join adds none after an
        // existing one.
        if (part.isEmpty() || part == u"." || part == u"..") {
            current = last && part.isEmpty() ? join(current, QString()) : join(current, part);
            continue;
        }
        const QString exact = join(current, part);
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // An empty current comes from an empty folder, so the working folder is listed instead.
        const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList entries = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QString match;
        for (const QString& entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        }
        // A folder that does not exist lists no entries, so this case also covers a missing
        // parent.
        if (match.isEmpty())
            return direct;
        current = join(current, match);
    }
    return current;
}

}  // namespace platform
