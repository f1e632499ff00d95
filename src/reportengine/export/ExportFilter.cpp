/*
 * Implements the shared path of every export filter. Export checks the target name and the page
 * list, and run then calls Start, ExportPage for each chosen page, and Finish. Filters write into
 * hidden staging files beside their targets, which StagingPath hands out and FStaged records. Only
 * after the whole run succeeds does commitStaged give each file its mode, sync it and rename it
 * into place; otherwise discardStaged removes the staging files. FSource and FChosen are set only
 * while run is executing, and FError holds the last error text.
 */
#include "reportengine/export/ExportFilter.h"
#include "reportengine/export/ExportTexts.h"

#include "platform/StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace reportengine {

// Turns an errno value into a message the operator can read. Any code not listed is shown with its
// number and the system's own text.
QString SystemErrorText(int code) {
    switch (code) {
        case ENOSPC:
            return ExportTexts()("ErrNoSpace");
        case EDQUOT:
            return ExportTexts()("ErrQuota");
        case EFBIG:
            return ExportTexts()("ErrFileTooBig");
        case EACCES:
        case EPERM:
            return ExportTexts()("ErrNoAccess");
        case EROFS:
            return ExportTexts()("ErrReadOnlyDisk");
        case ENOENT:
            return ExportTexts()("ErrNoFolder");
        case ENOTDIR:
            return ExportTexts()("ErrNotFolder");
        case EISDIR:
            return ExportTexts()("ErrIsFolder");
        case ENAMETOOLONG:
            return ExportTexts()("ErrNameTooLong");
        case EIO:
            return ExportTexts()("ErrIo");
        case EMFILE:
        case ENFILE:
            return ExportTexts()("ErrTooManyFiles");
        default:
            return ExportTexts()("ErrSystem")
                .arg(code)
                .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

// Always returns false through SetError, so callers can write return FileError(...).
bool TfrxCustomExportFilter::FileError(const QString& finalPath, int code) {
    return SetError(ExportTexts()("FileNotWritten").arg(finalPath, SystemErrorText(code)));
}

TfrxCustomExportFilter::TfrxCustomExportFilter(QObject* parent) : QObject(parent) {}

QString TfrxCustomExportFilter::FilterText() const {
    return QStringLiteral("%1 (*%2)").arg(GetDescription(), DefaultExt());
}

QString TfrxCustomExportFilter::TargetPath() const {
    // A relative name is joined to the default folder: "out.csv" with the default "exports" gives
    // "exports/out.csv". An empty name or an absolute path is returned unchanged.
    if (FFileName.isEmpty() || QFileInfo(FFileName).isAbsolute() || FDefaultPath.isEmpty())
        return FFileName;
    return QDir(FDefaultPath).filePath(FFileName);
}

bool TfrxCustomExportFilter::SetError(const QString& text) {
    FError = text;
    return false;
}

// The text lists 1-based page numbers and ranges separated by commas, and the result holds 0-based
// indices in ascending order with duplicates merged. For example, "2-3, 7" with five pages gives 1
// and 2, because 7 is out of range and dropped. Malformed parts are skipped, and a reversed range
// such as "5-2" selects nothing. When no page at all is chosen, including for empty text, every
// page is exported.
std::vector<int> TfrxCustomExportFilter::ParsePageNumbers(const QString& text, int count) {
    std::vector<bool> chosen(std::size_t(std::max(count, 0)), false);
    bool any = false;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        bool ok1 = false, ok2 = false;
        const int from = ends.value(0).trimmed().toInt(&ok1);
        const int to = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : from;
        if (!ok1 || (ends.size() == 2 && !ok2) || ends.size() > 2)
            continue;
        for (int n = std::max(from, 1); n <= std::min(to, count); ++n)
            chosen[std::size_t(n - 1)] = true, any = true;
    }
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (!any || chosen[std::size_t(i)])
            out.push_back(i);
    return out;
}

// Reset first, so that an error, cancel or staging list left by an earlier call does not carry
// over.
bool TfrxCustomExportFilter::Export(const TfrxPreparedPages& pages) {
    FError.clear();
    FTerminated = false;
    FStaged.clear();
    // These two checks fail before progressStart, so they emit no progress signals.
    if (TargetPath().isEmpty())
        return SetError(ExportTexts()("NoFileName"));
    const std::vector<int> chosen = ParsePageNumbers(FPageNumbers, pages.Count());
    if (chosen.empty())
        return SetError(ExportTexts()("NoPages"));
    emit progressStart(kProgressExporting, int(chosen.size()));
    FSource = &pages;
    FChosen = chosen;
    bool ok = run(pages, chosen);
    FSource = nullptr;
    FChosen.clear();
    // Commit only after the writers succeed. On any failure, the staging files still listed are
    // deleted and the targets keep their old content.
    ok = ok && commitStaged();
    if (!ok)
        discardStaged();
    FStaged.clear();
    if (ok)
        Committed(chosen);
    emit progressStop(kProgressExporting);
    return ok;
}

// Start runs before any page, and pages are passed with both their source index and their ordinal
// among the chosen pages. A missing page stops the loop without an error text of its own.
bool TfrxCustomExportFilter::run(const TfrxPreparedPages& pages, const std::vector<int>& chosen) {
    bool ok = false;
    try {
        ok = Start(int(chosen.size()));
        for (std::size_t i = 0; ok && i < chosen.size(); ++i) {
            const auto page = pages.Page(chosen[i]);
            ok = page && ExportPage(*page, chosen[i], int(i));
            emit progress(kProgressExporting, chosen[i] + 1);
            // A cancel is checked after each page, so the page being written is finished first.
            if (ok && FTerminated)
                ok = SetError(ExportTexts()("Cancelled"));
        }
    } catch (const std::exception& e) {
        // An exception from a writer becomes the error text, and Finish still runs.
        ok = SetError(QString::fromUtf8(e.what()));
    }
    try {  // also after a failed Start: Finish releases what Start got
        return Finish(ok) && ok;
    } catch (const std::exception& e) {
        return SetError(QString::fromUtf8(e.what()));
    }
}

// --- staged output files -------------------------------------------------------------------

namespace {

mode_t CurrentUmask() {
    // umask can only be read by setting it; export runs on one thread at a time.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

QString TfrxCustomExportFilter::StagingPath(const QString& name) {
    // A link is replaced through the link: the file it points to gets the new content.
    const QFileInfo named(name);
    const QString finalPath = named.isSymLink() ? named.symLinkTarget() : name;
    // The same target asked for twice gets the same staging file, so a writer can call this
    // repeatedly.
    for (const Staged& s : FStaged)
        if (s.Final == finalPath)
            return s.Temp;
    const QFileInfo info(finalPath);
    // The staging file lies in the target's own folder, so the later rename stays within one file
    // system. Its hidden name is ".<name>.<16 hex digits>.part", and the random part keeps two
    // exports to one folder from colliding.
    const QString temp = info.dir().filePath(
        QStringLiteral(".%1.%2.part")
            .arg(info.fileName())
            .arg(qulonglong(QRandomGenerator::global()->generate64()), 16, 16, QChar(u'0')));
    FStaged.push_back({temp, finalPath});
    platform::registerStagedFile(temp);
    return temp;
}

int TfrxCustomExportFilter::OpenStagingFile() {
    const int fd = ::open(QFile::encodeName(StagingPath()).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // On failure the error text is already set and the negative descriptor is returned, so callers
    // only test for fd < 0.
    if (fd < 0)
        FileError(TargetPath(), errno);
    return fd;
}

bool TfrxCustomExportFilter::WriteAll(int fd, const QByteArray& data) {
    return WriteAll(fd, data, TargetPath());
}

bool TfrxCustomExportFilter::WriteAll(int fd, const QByteArray& data, const QString& finalPath) {
    const char* at = data.constData();
    qsizetype left = data.size();
    // Loops because write may store only part of the data. An interrupted call is retried, and a
    // call that writes nothing is reported as a full disk.
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return FileError(finalPath, written < 0 ? errno : ENOSPC);
        at += written;
        left -= written;
    }
    return true;
}

bool TfrxCustomExportFilter::WriteOutputFile(const QString& finalPath, const QByteArray& data) {
    // Plain system calls, so that a full disk is told as such (and of the file the operator chose,
    // not of the hidden staging file).
    const int fd = ::open(QFile::encodeName(StagingPath(finalPath)).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileError(finalPath, errno);
    // The descriptor is closed on the failure path as well, and the write error is the one kept.
    if (!WriteAll(fd, data, finalPath)) {
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0)
        return FileError(finalPath, errno);
    return true;
}

// Works in two loops. The first checks and syncs every file before any name changes, and the
// second renames them all.
bool TfrxCustomExportFilter::commitStaged() {
    for (const Staged& s : FStaged) {
        const QByteArray temp = QFile::encodeName(s.Temp), target = QFile::encodeName(s.Final);
        struct stat old;
        const bool replacing = ::stat(target.constData(), &old) == 0;
        // An existing target that is a folder or carries no write bit stops the commit before any
        // rename, so no target is touched.
        if (replacing &&
            (S_ISDIR(old.st_mode) || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
            return SetError(ExportTexts()("ReadOnlyTarget").arg(s.Final));
        const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return SetError(ExportTexts()("TargetNotWritten").arg(s.Final));
        // Writers that create their own files (giflib, temporary files) make them private; the
        // result gets the mode of the file it replaces, or that of any new file.
        ::fchmod(fd, replacing ? (old.st_mode & 07777) : (0666 & ~CurrentUmask()));
        // The data is synced to disk before the rename, so the target name never points at a
        // half-written file.
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return FileError(s.Final, errno);
    }
    // Only now that every file is complete do the chosen names change.
    for (std::size_t i = 0; i < FStaged.size(); ++i) {
        const Staged& s = FStaged[i];
        // If a rename fails, the files already renamed are in place and are dropped from FStaged.
        // discardStaged then deletes only the staging files that were not yet renamed.
        if (::rename(QFile::encodeName(s.Temp).constData(),
                     QFile::encodeName(s.Final).constData()) != 0) {
            FileError(s.Final, errno);
            for (std::size_t j = 0; j < i; ++j)  // in place now
                platform::unregisterStagedFile(FStaged[j].Temp);
            FStaged.erase(FStaged.begin(), FStaged.begin() + std::ptrdiff_t(i));
            return false;
        }
    }
    for (const Staged& s : FStaged)
        platform::unregisterStagedFile(s.Temp);
    FStaged.clear();
    return true;
}

// Deletes every staging file still listed and takes each off the platform list. Export clears
// FStaged afterwards.
void TfrxCustomExportFilter::discardStaged() {
    for (const Staged& s : FStaged) {
        QFile::remove(s.Temp);
        platform::unregisterStagedFile(s.Temp);
    }
}

}  // namespace reportengine
