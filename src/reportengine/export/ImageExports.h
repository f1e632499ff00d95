// Picture exports: every chosen page is drawn by the page renderer onto a white image at
// Resolution dots per inch. BMP, JPEG, PNG and GIF write one file per page, page n to
// "<name>_<n>.<ext>" beside FileName, however many pages there are (n the 1-based page number of
// the report, so "report.bmp" gives "report_1.bmp", "report_2.bmp" ...; a reader of the folder
// never has to guess whether a report had one page). Pictures of an earlier, longer export to the
// same name would look like part of this one: after a successful export the pictures numbered on
// from the last page written ("<name>_<n+1>.<ext>", "<name>_<n+2>.<ext>" ... up to the first
// number that is missing) are removed; nothing else is touched.
// TIFF writes every page into one multi-page file (libtiff, LZW), or one file per page under the
// same naming when SeparateFiles is set. GIF goes through giflib with the picture reduced to at
// most 256 colours (exact when the page has that few, otherwise the nearest of a colour cube
// and a grey ramp).
//
// Thread contract: as TfrxCustomExportFilter.
#pragma once

#include "reportengine/export/ExportFilter.h"

#include <QImage>

namespace reportengine {

class TfrxCustomImageExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(int Resolution MEMBER FResolution)
    Q_PROPERTY(bool Monochrome MEMBER FMonochrome)
    Q_PROPERTY(bool SeparateFiles MEMBER FSeparateFiles)

public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    void SetResolution(int dpi) { FResolution = dpi; }

    // The file page pageIndex goes to when pages are exported one file each.
    static QString PageFileName(const QString& fileName, int pageIndex);
    // True when every page goes to a file of its own.
    virtual bool OnePerPage() const { return true; }
    // The page drawn at dpi on white, as the picture exports write it.
    static QImage RenderPageImage(const PreparedPage& page, int dpi, bool monochrome = false);

protected:
    bool Start(int pageCount) override;
    bool ExportPage(const PreparedPage& page, int pageIndex, int ordinal) override;
    bool Finish(bool ok) override;
    void Committed(const std::vector<int>& chosen) override;
    // Writes one picture as the output file fileName (through its staging path); false after
    // SetError.
    virtual bool WriteImage(const QImage& image, const QString& fileName) = 0;

    int FResolution = 96;
    bool FMonochrome = false;
    bool FSeparateFiles = true;
    int FPageCount = 0;
};

class TfrxBMPExport : public TfrxCustomImageExport {
    Q_OBJECT
public:
    using TfrxCustomImageExport::TfrxCustomImageExport;
    QString GetDescription() const override;
    QString DefaultExt() const override { return QStringLiteral(".bmp"); }

protected:
    bool WriteImage(const QImage& image, const QString& fileName) override;
};

class TfrxJPEGExport : public TfrxCustomImageExport {
    Q_OBJECT
    Q_PROPERTY(int JPEGQuality MEMBER FJPEGQuality)
public:
    using TfrxCustomImageExport::TfrxCustomImageExport;
    QString GetDescription() const override;
    QString DefaultExt() const override { return QStringLiteral(".jpg"); }

protected:
    bool WriteImage(const QImage& image, const QString& fileName) override;
    int FJPEGQuality = 90;
};

// PNG is not one of the menu's filters; the headless runner writes it for checks and previews.
class TfrxPNGExport : public TfrxCustomImageExport {
    Q_OBJECT
public:
    using TfrxCustomImageExport::TfrxCustomImageExport;
    QString GetDescription() const override { return QStringLiteral("PNG"); }
    QString DefaultExt() const override { return QStringLiteral(".png"); }

protected:
    bool WriteImage(const QImage& image, const QString& fileName) override;
};

class TfrxGIFExport : public TfrxCustomImageExport {
    Q_OBJECT
public:
    using TfrxCustomImageExport::TfrxCustomImageExport;
    QString GetDescription() const override;
    QString DefaultExt() const override { return QStringLiteral(".gif"); }

protected:
    bool WriteImage(const QImage& image, const QString& fileName) override;
};

class TfrxTIFFExport : public TfrxCustomImageExport {
    Q_OBJECT
public:
    explicit TfrxTIFFExport(QObject* parent = nullptr);
    ~TfrxTIFFExport() override;
    QString GetDescription() const override;
    QString DefaultExt() const override { return QStringLiteral(".tif"); }
    bool OnePerPage() const override { return FSeparateFiles; }

protected:
    bool Start(int pageCount) override;
    bool ExportPage(const PreparedPage& page, int pageIndex, int ordinal) override;
    bool Finish(bool ok) override;
    bool WriteImage(const QImage& image, const QString& fileName) override;

private:
    bool writeDirectory(void* tiff, const QImage& image, int pageNumber);
    void* FTiff = nullptr;  // TIFF*, open between Start and Finish for a multi-page file
};

}  // namespace reportengine
