/*
 * Turns pages into picture files. The shared base class renders each page to a white RGB image at
 * the chosen resolution, optionally reduced to one bit per pixel, and hands it to the format's
 * WriteImage, one file per page named with the page number. BMP, JPEG and PNG are encoded by Qt
 * into memory and written by the filter. GIF is quantized to a 256-colour palette and written with
 * giflib. TIFF is written with libtiff, either as one file holding one page per directory, from
 * Start to Finish, or as one file per page.
 */
#include "reportengine/export/ImageExports.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/render/PageRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSet>

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace reportengine {

// --- common ------------------------------------------------------------------------------

QString TfrxCustomImageExport::PageFileName(const QString& fileName, int pageIndex) {
    // The folder is everything up to and including the last '/', so a bare name gets no folder.
    // For example, "/tmp/rep.png" with index 0 gives "/tmp/rep_1.png", and "rep" with index 2
    // gives "rep_3".
    const QFileInfo info(fileName);
    const QString folder = fileName.left(fileName.lastIndexOf(u'/') + 1);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return QStringLiteral("%1%2_%3%4")
        .arg(folder, info.completeBaseName())
        .arg(pageIndex + 1)
        .arg(suffix);
}

QImage TfrxCustomImageExport::RenderPageImage(const PreparedPage& page, int dpi, bool monochrome) {
    // Page pixels are at 96 dpi, so scale is the requested dpi over 96, with dpi held to 10–1200.
    // For example, 150 dpi gives a scale of 1.5625, and a page 794 px wide becomes ceil(1240.6) =
    // 1241 pixels wide.
    const double scale = double(std::clamp(dpi, 10, 1200)) / 96.0;
    QImage img(int(std::ceil(PageWidthPx(page) * scale)),
               int(std::ceil(PageHeightPx(page) * scale)), QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new RGB32 image holds no defined pixels, so it is filled white before the page is drawn on
    // it.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        RenderPage(p, page, scale);
    }
    // The painter's scope closes above, so painting has ended before the image is converted or
    // returned.
    return monochrome ? img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) : img;
}

bool TfrxCustomImageExport::Start(int pageCount) {
    FPageCount = pageCount;
    return true;
}

bool TfrxCustomImageExport::ExportPage(const PreparedPage& page, int pageIndex, int) {
    const QImage img = RenderPageImage(page, FResolution, FMonochrome);
    // A null image means the pixel buffer could not be made, as happens when the page at this
    // resolution is too large.
    if (img.isNull())
        return SetError(ExportTexts()("PageTooLarge").arg(FResolution));
    return WriteImage(img, PageFileName(TargetPath(), pageIndex));
}

bool TfrxCustomImageExport::Finish(bool) {
    return true;
}

void TfrxCustomImageExport::Committed(const std::vector<int>& chosen) {
    if (!OnePerPage() || chosen.empty())
        return;
    // Removes numbered files left from an earlier, longer export. For example, with pages {0, 2}
    // chosen, the files _4, _5 and onward are deleted. Removal stops at the first name that is
    // missing, not a regular file, a symbolic link, or cannot be deleted.
    const int last = *std::max_element(chosen.begin(), chosen.end());
    for (int index = last + 1;; ++index) {
        const QString stale = PageFileName(TargetPath(), index);
        const QFileInfo info(stale);
        if (!info.isFile() || info.isSymLink() || !QFile::remove(stale))
            return;
    }
}

namespace {

// Encoded in memory first: the file is then written by the filter, which can tell a full disk.
bool encodeWithQt(const QImage& image, const QString& fileName, const char* format, int quality,
                  QByteArray& bytes, QString* error) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves Qt's default for the format.
    if (quality >= 0)
        writer.setQuality(quality);
    if (writer.write(image))
        return true;
    *error = QStringLiteral("%1: %2").arg(fileName, writer.errorString());
    return false;
}

}  // namespace

// --- BMP, JPEG ---------------------------------------------------------------------------

QString TfrxBMPExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::BMP);
}

bool TfrxBMPExport::WriteImage(const QImage& image, const QString& fileName) {
    QString error;
    QByteArray bytes;
    if (!encodeWithQt(image, fileName, "bmp", -1, bytes, &error))
        return SetError(error);
    return WriteOutputFile(fileName, bytes);
}

QString TfrxJPEGExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::JPEG);
}

bool TfrxJPEGExport::WriteImage(const QImage& image, const QString& fileName) {
    QString error;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    if (!encodeWithQt(rgb, fileName, "jpeg", FJPEGQuality, bytes, &error))
        return SetError(error);
    return WriteOutputFile(fileName, bytes);
}

bool TfrxPNGExport::WriteImage(const QImage& image, const QString& fileName) {
    QString error;
    QByteArray bytes;
    if (!encodeWithQt(image, fileName, "png", -1, bytes, &error))
        return SetError(error);
    return WriteOutputFile(fileName, bytes);
}

// --- GIF ---------------------------------------------------------------------------------

QString TfrxGIFExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::GIF);
}

namespace {

// The page's own colours when it has at most 256 of them; otherwise a 6x6x6 colour cube plus a
// ramp of 40 greys, since report pages are mostly black, white and grey with a little colour.
QList<QRgb> gifPalette(const QImage& image) {
    QList<QRgb> exact;
    QSet<QRgb> seen;
    // Colours are gathered with alpha forced to opaque. Scanning stops as soon as a 257th colour
    // is found, since that alone decides which palette to use.
    for (int y = 0; y < image.height() && exact.size() <= 256; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && exact.size() <= 256; ++x)
            if (!seen.contains(row[x] | 0xFF000000))
                seen.insert(row[x] | 0xFF000000), exact.push_back(row[x] | 0xFF000000);
    }
    if (exact.size() <= 256)
        return exact;
    // 6 × 6 × 6 = 216 cube colours plus 40 greys gives exactly 256 entries.
    QList<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) {
        // The greys run from 255/41 = 6 up to 40 × 255/41 = 248, skipping 0 and 255, which the
        // cube already holds as black and white.
        const int level = (i + 1) * 255 / 41;
        palette.push_back(qRgb(level, level, level));
    }
    return palette;
}

}  // namespace

bool TfrxGIFExport::WriteImage(const QImage& image, const QString& fileName) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Every pixel is mapped to its nearest palette entry.
    const QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, gifPalette(rgb));
    QList<QRgb> table = indexed.colorTable();
    table.resize(256, qRgb(0, 0, 0));  // giflib wants a power of two
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                      GifByteType(qBlue(table[i]))};
    int err = 0;
    // errno is cleared so that a value found after closing can be traced to this file's own I/O.
    errno = 0;
    GifFileType* gif =
        EGifOpenFileName(QFile::encodeName(StagingPath(fileName)).constData(), false, &err);
    bool ok = gif != nullptr;
    if (ok) {
        // The second argument selects the GIF89 header.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) ==
                 GIF_OK;
        for (int y = 0; ok && y < indexed.height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifByteType*>(indexed.constScanLine(y)),
                             indexed.width()) == GIF_OK;
        if (!ok)
            err = gif->Error;
        // Closing releases the giflib handle even when the writes above failed, so it is done on
        // both paths.
        if (EGifCloseFile(gif, &err) != GIF_OK)
            ok = false;
    }
    // errno is read before the map is freed, so that no later call can change it.
    const int code = errno;
    GifFreeMapObject(map);
    if (ok)
        return true;
    // A system error is reported as a file error. Otherwise the message is giflib's text for its
    // own error code.
    return code ? FileError(fileName, code)
                : SetError(QStringLiteral("%1: %2").arg(fileName,
                                                        QString::fromUtf8(GifErrorString(err))));
}

// --- TIFF --------------------------------------------------------------------------------

TfrxTIFFExport::TfrxTIFFExport(QObject* parent) : TfrxCustomImageExport(parent) {
    // By default all pages go into one multi-page TIFF file instead of one file per page.
    FSeparateFiles = false;
}

TfrxTIFFExport::~TfrxTIFFExport() {
    // Closes a file left open when Finish was not reached.
    if (FTiff)
        TIFFClose(static_cast<TIFF*>(FTiff));
}

QString TfrxTIFFExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::TIFF);
}

bool TfrxTIFFExport::Start(int pageCount) {
    TfrxCustomImageExport::Start(pageCount);
    if (FSeparateFiles)
        return true;
    TIFFSetErrorHandler(nullptr);  // libtiff would print to stderr; we report through ErrorText
    TIFFSetWarningHandler(nullptr);
    errno = 0;
    // Used only in the single-file mode; it stays open until Finish. When libtiff fails without
    // setting errno, the error is reported as EIO.
    FTiff = TIFFOpen(QFile::encodeName(StagingPath()).constData(), "w");
    return FTiff || FileError(TargetPath(), errno ? errno : EIO);
}

bool TfrxTIFFExport::ExportPage(const PreparedPage& page, int pageIndex, int ordinal) {
    if (FSeparateFiles)
        return TfrxCustomImageExport::ExportPage(page, pageIndex, ordinal);
    // The ordinal becomes the page number stored in the page's directory.
    const QImage img = RenderPageImage(page, FResolution, FMonochrome);
    errno = 0;
    return writeDirectory(FTiff, img, ordinal) || FileError(TargetPath(), errno ? errno : EIO);
}

bool TfrxTIFFExport::Finish(bool ok) {
    if (FTiff)
        TIFFClose(static_cast<TIFF*>(FTiff));
    FTiff = nullptr;
    return ok;
}

bool TfrxTIFFExport::WriteImage(const QImage& image, const QString& fileName) {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    errno = 0;
    TIFF* tiff = TIFFOpen(QFile::encodeName(StagingPath(fileName)).constData(), "w");
    if (!tiff)
        return FileError(fileName, errno ? errno : EIO);
    const bool ok = writeDirectory(tiff, image, 0);
    // errno is captured before TIFFClose, which could change it.
    const int code = errno;
    TIFFClose(tiff);
    return ok || FileError(fileName, code ? code : EIO);
}

bool TfrxTIFFExport::writeDirectory(void* handle, const QImage& image, int pageNumber) {
    TIFF* tiff = static_cast<TIFF*>(handle);
    // RGB888 matches the tags below: 3 samples of 8 bits, stored interleaved, one scanline per
    // image row.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The resolution is read back from the image's dots per metre, which RenderPageImage sets. For
    // example, 5906 × 0.0254 gives about 150 dpi.
    const double dpi = image.dotsPerMeterX() * 0.0254;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // The tag holds this page's number and the total page count from Start.
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(pageNumber), uint16_t(FPageCount));
    for (int y = 0; y < rgb.height(); ++y)
        if (TIFFWriteScanline(tiff, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0) < 0)
            return false;
    // Writing the directory ends this page, so the next scanlines written to the same handle begin
    // a new page.
    return TIFFWriteDirectory(tiff) != 0;
}

}  // namespace reportengine
