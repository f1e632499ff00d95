// TfrxXLSExport: the chosen pages as one worksheet of an Excel workbook (.xlsx, written with
// libxlsxwriter). Numbers and dates typed by the memo's display format become number cells with
// a matching number format (a date is a number with a date format, as Excel keeps dates);
// merged cells, fonts, fills, frames, alignment and rotation as in the preview; a page break
// before each report page; pictures, check boxes, barcodes and shapes as PNG pictures placed
// over their cells.
//
// Options besides those of TfrxCustomSheetExport: AsText (every cell as its shown text, no
// numbers), ExportPictures, FastExport (the workbook goes out row by row through temporary
// files instead of being built in memory first; a sheet with a cell merged over several rows is
// built in memory all the same, since merges must then be declared out of row order),
// ExportEMF (kept for the settings: the pictures the engine has are bitmaps, written as PNG
// either way).
//
// With FastExport the sheet is also streamed: the pages are read once for the shared columns,
// then each page's grid is written as it comes (SheetStream), so neither the pages nor the cells
// are held; should a page hold a cell merged over several rows, the workbook is built in memory
// from all pages instead, as above. The sheet carries the report's paper, orientation and
// margins and fits its width on the page, so that it prints as the report does. The document's
// creation time is fixed (2000-01-01, as the PDF's), so that the same pages give the same bytes.
//
// Thread contract: as TfrxCustomExportFilter.
#pragma once

#include "reportengine/export/SheetExport.h"

#include <memory>

namespace reportengine {

class TfrxXLSExport : public TfrxCustomSheetExport {
    Q_OBJECT
    Q_PROPERTY(bool AsText MEMBER FAsText)
    Q_PROPERTY(bool ExportPictures MEMBER FExportPictures)
    Q_PROPERTY(bool FastExport MEMBER FFastExport)
    Q_PROPERTY(bool ExportEMF MEMBER FExportEMF)

public:
    explicit TfrxXLSExport(QObject* parent = nullptr);
    QString GetDescription() const override;
    QString DefaultExt() const override { return QStringLiteral(".xlsx"); }

    ~TfrxXLSExport() override;

protected:
    bool Start(int pageCount) override;
    bool ExportPage(const PreparedPage& page, int pageIndex, int ordinal) override;
    bool Finish(bool ok) override;
    bool WriteSheet(const ExportGrid& grid, const SheetRows& rows) override;

private:
    struct Stream;
    std::unique_ptr<Stream> FStream;  // while a streamed sheet is written

    bool FAsText = false;
    bool FExportPictures = true;
    bool FFastExport = true;
    bool FExportEMF = true;
};

}  // namespace reportengine
