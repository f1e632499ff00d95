#include "reportengine/export/PdfExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/render/PageRenderer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHashSeed>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace reportengine {

namespace {

QPageLayout layoutFor(const PreparedPage& page) {
    // The prepared page is already oriented; give the paper as drawn, margins zero (items carry
    // their own positions from the paper's corner).
    const QPageSize size(QSizeF(page.PaperWidth, page.PaperHeight), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Replaces capture `group` of every match of `re` by replacement(captured text), which keeps
// the length, so that the writer's cross-reference offsets stay right.
template <typename F>
void replaceCapture(QByteArray& pdf, const QRegularExpression& re, int group, F replacement) {
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = re.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const QByteArray with = replacement(m.captured(group)).toLatin1();
        if (with.size() == m.capturedLength(group))
            pdf.replace(m.capturedStart(group), with.size(), with);
    }
}

// The dates of the info dictionary, "D:20261211095733Z" or "D:20261211125733+03'00'", become
// 2000-01-01 00:00:00 with every digit of the zone zeroed.
void fixDates(QByteArray& pdf) {
    static const QRegularExpression date(
        QStringLiteral(R"(/(?:CreationDate|ModDate)\s*\(D:(\d{14}[^)]*)\))"));
    replaceCapture(pdf, date, 1, [](const QString& found) {
        QString fixed = QStringLiteral("20000101000000") + found.mid(14);
        for (qsizetype i = 14; i < fixed.size(); ++i)
            if (fixed[i].isDigit())
                fixed[i] = u'0';
        return fixed;
    });
}

const QRegularExpression& idPattern() {
    static const QRegularExpression id(
        QStringLiteral(R"(/ID\s*\[\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*\])"));
    return id;
}

void blankIds(QByteArray& pdf) {
    for (int group = 1; group <= 2; ++group)
        replaceCapture(pdf, idPattern(), group,
                       [](const QString& found) { return QString(found.size(), u'0'); });
}

void fillIds(QByteArray& pdf, const QByteArray& md5) {
    const QString digest = QString::fromLatin1(md5.toHex());
    for (int group = 1; group <= 2; ++group)
        replaceCapture(pdf, idPattern(), group, [&](const QString& found) {
            return digest.repeated(int(found.size() / digest.size()) + 1).left(found.size());
        });
}

// How much of the head and the tail of a written file is read back: the info dictionary, the
// catalog and the trailer are a few hundred bytes each.
constexpr qint64 kWindow = 16 * 1024;

bool readAt(QFile& file, qint64 at, qint64 length, QByteArray& out) {
    if (!file.seek(at))
        return false;
    out = file.read(length);
    return out.size() == length;
}

bool writeAt(QFile& file, qint64 at, const QByteArray& bytes) {
    return file.seek(at) && file.write(bytes) == bytes.size();
}

// The incremental update that gives the catalog `entries`, for a document whose last trailer is
// in `tail`; catalogAt(number) reads the catalog object. Empty when the structure is not found.
template <typename CatalogReader>
QByteArray catalogUpdate(const QByteArray& tail, qint64 fileSize, bool endsWithNewline,
                         const QByteArray& entries, CatalogReader catalogAt) {
    static const QRegularExpression rootRe(QStringLiteral(R"(/Root\s+(\d+)\s+0\s+R)"));
    static const QRegularExpression sizeRe(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression startRe(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (trailerAt < 0)
        return {};
    const QString trailer = QString::fromLatin1(tail.mid(trailerAt));
    const auto root = rootRe.match(trailer), size = sizeRe.match(trailer),
               start = startRe.match(trailer);
    if (!root.hasMatch() || !size.hasMatch() || !start.hasMatch())
        return {};
    const QByteArray rootNo = root.captured(1).toLatin1();
    const QByteArray object = catalogAt(rootNo.toLongLong(), start.captured(1).toLongLong());
    if (!object.startsWith(rootNo + " 0 obj"))
        return {};
    const qsizetype dictOpen = object.indexOf("<<");
    const qsizetype objEnd = object.indexOf("endobj");
    const qsizetype dictClose = object.lastIndexOf(">>", objEnd);
    if (dictOpen < 0 || objEnd < 0 || dictClose < dictOpen)
        return {};
    const QByteArray body = object.mid(dictOpen + 2, dictClose - dictOpen - 2);
    QByteArray update = endsWithNewline ? QByteArray() : QByteArray("\n");
    const qint64 newObjAt = fileSize + update.size();
    update += rootNo + " 0 obj\n<<" + body + " " + entries + " >>\nendobj\n";
    const qint64 xrefAt = fileSize + update.size();
    QByteArray trailerDict = trailer.toLatin1();
    trailerDict = trailerDict.mid(trailerDict.indexOf("<<"));
    trailerDict = trailerDict.left(trailerDict.lastIndexOf(">>"));
    update += "xref\n0 1\n0000000000 65535 f \n" + rootNo + " 1\n" +
              QByteArray::number(newObjAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n" + trailerDict + " /Prev " + start.captured(1).toLatin1() + " >>\n";
    update += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return update;
}

// The offset the classic cross-reference table at xrefAt gives object `number`, or -1.
qint64 objectOffset(QFile& file, qint64 xrefAt, qint64 number) {
    QByteArray head;
    const qint64 headLength = std::min<qint64>(64, file.size() - xrefAt);
    if (headLength <= 0 || !readAt(file, xrefAt, headLength, head) || !head.startsWith("xref"))
        return -1;
    // "xref\n<first> <count>\n", then 20-byte entries "oooooooooo ggggg n \n".
    static const QRegularExpression section(QStringLiteral(R"(^xref\s+(\d+)\s+(\d+)\s*?\r?\n)"));
    const auto m = section.match(QString::fromLatin1(head));
    if (!m.hasMatch())
        return -1;
    const qint64 first = m.captured(1).toLongLong(), count = m.captured(2).toLongLong();
    if (number < first || number >= first + count)
        return -1;
    QByteArray entry;
    if (!readAt(file, xrefAt + m.capturedLength(0) + (number - first) * 20, 20, entry))
        return -1;
    bool ok = false;
    const qint64 offset = entry.left(10).toLongLong(&ok);
    return ok && entry.at(17) == 'n' ? offset : -1;
}

}  // namespace

TfrxPDFExport::TfrxPDFExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxPDFExport::~TfrxPDFExport() = default;

QString TfrxPDFExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::PDF);
}

bool TfrxPDFExport::Start(int) {
    // The writer keeps its embedded fonts in a hash and writes them in the hash's order, which
    // with Qt's per-process random seed differs from run to run. A fixed seed while this
    // document is written makes the order, and so the file, the same in every process.
    // Plain system calls, so that a missing folder or a full disk is told with its reason.
    const int fd = ::open(QFile::encodeName(StagingPath()).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileError(TargetPath(), errno);
    FFile = std::make_unique<QFile>();
    if (!FFile->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileError(TargetPath(), EIO);
    }
    if (FDeterministic)
        QHashSeed::setDeterministicGlobalSeed();
    FWriter = std::make_unique<QPdfWriter>(FFile.get());
    FWriter->setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    FWriter->setResolution(96);  // the prepared pages' own units: see the header
    FWriter->setCreator(FCreator);
    FWriter->setTitle(FTitle);
    return true;
}

bool TfrxPDFExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    if (ordinal == 0) {
        FWriter->setPageLayout(layoutFor(page));
        FPainter = std::make_unique<QPainter>();
        if (!FPainter->begin(FWriter.get()))
            return SetError(ExportTexts()("PdfNotStarted"));
    } else {
        FWriter->setPageLayout(layoutFor(page));
        if (!FWriter->newPage())
            return SetError(ExportTexts()("PdfPageNotAdded"));
    }
    RenderOptions options;
    options.Background = FBackground;
    RenderPage(*FPainter, page, FWriter->resolution() / 96.0, {}, options);
    // The writer does not stop at a failed write; a full disk should not cost the rest of the
    // report's drawing.
    if (FFile->error() != QFileDevice::NoError)
        return FileError(TargetPath(), errno ? errno : EIO);
    return true;
}

bool TfrxPDFExport::Finish(bool ok) {
    if (FPainter && FPainter->isActive())
        FPainter->end();
    FPainter.reset();
    FWriter.reset();
    if (FDeterministic)
        QHashSeed::resetRandomGlobalSeed();
    const std::unique_ptr<QFile> file = std::move(FFile);
    if (!ok || !file)
        return false;
    errno = 0;
    if (!file->flush() || file->error() != QFileDevice::NoError)
        return FileError(TargetPath(), errno ? errno : EIO);
    if (FDeterministic && !FixVolatileFieldsInFile(*file))
        return FileError(TargetPath(), errno ? errno : EIO);
    const QByteArray prefs = ViewerPreferences();
    if (!prefs.isEmpty() && !AppendCatalogEntries(*file, "/ViewerPreferences " + prefs))
        return SetError(ExportTexts()("PdfViewerNotSet"));
    if (!file->flush() || file->error() != QFileDevice::NoError)
        return FileError(TargetPath(), errno ? errno : EIO);
    file->close();
    return true;
}

QByteArray TfrxPDFExport::FixVolatileFields(QByteArray pdf) {
    fixDates(pdf);
    // A document id, where the writer puts one (Qt 6.4 does not for PDF 1.4; others do): a digest
    // of the file with the id blanked, so equal pages give equal ids.
    blankIds(pdf);
    fillIds(pdf, QCryptographicHash::hash(pdf, QCryptographicHash::Md5));
    return pdf;
}

bool TfrxPDFExport::FixVolatileFieldsInFile(QFile& file) {
    // Head, then tail, each read after the other is written back: in a small file they overlap.
    const qint64 size = file.size();
    const qint64 headLength = std::min(size, kWindow);
    const qint64 tailAt = std::max<qint64>(0, size - kWindow);
    QByteArray head, tail;
    if (!readAt(file, 0, headLength, head))
        return false;
    const QByteArray headBefore = head;
    fixDates(head);
    if (head != headBefore && !writeAt(file, 0, head))
        return false;
    if (!readAt(file, tailAt, size - tailAt, tail))
        return false;
    const QByteArray tailBefore = tail;
    fixDates(tail);
    blankIds(tail);  // the id lives in the trailer
    if (tail != tailBefore && !writeAt(file, tailAt, tail))
        return false;
    if (!idPattern().match(QString::fromLatin1(tail)).hasMatch())
        return file.flush();
    // The same digest as over the document in memory, read in blocks.
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!file.flush() || !file.seek(0))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = file.read(block.data(), block.size())) > 0;)
        md5.addData(QByteArrayView(block.constData(), n));
    if (file.error() != QFileDevice::NoError)
        return false;
    fillIds(tail, md5.result());
    return writeAt(file, tailAt, tail) && file.flush();
}

QByteArray TfrxPDFExport::ViewerPreferences() const {
    QByteArray d;
    auto flag = [&](bool on, const char* key) {
        if (on)
            d += QByteArray(" /") + key + " true";
    };
    flag(FHideToolbar, "HideToolbar");
    flag(FHideMenubar, "HideMenubar");
    flag(FHideWindowUI, "HideWindowUI");
    flag(FFitWindow, "FitWindow");
    flag(FCenterWindow, "CenterWindow");
    if (!FPrintScaling)
        d += " /PrintScaling /None";
    return d.isEmpty() ? d : "<<" + d + " >>";
}

bool TfrxPDFExport::AppendCatalogEntries(QFile& file, const QByteArray& entries) {
    if (!file.flush())
        return false;
    const qint64 size = file.size();
    QByteArray tail;
    if (!readAt(file, std::max<qint64>(0, size - 4096), std::min<qint64>(size, 4096), tail))
        return false;
    const QByteArray update =
        catalogUpdate(tail, size, tail.endsWith('\n'), entries, [&](qint64 number, qint64 xrefAt) {
            const qint64 at = objectOffset(file, xrefAt, number);
            QByteArray object;
            if (at < 0 || !readAt(file, at, std::min(kWindow, size - at), object))
                return QByteArray();
            return object;
        });
    return !update.isEmpty() && writeAt(file, size, update) && file.flush();
}

}  // namespace reportengine
