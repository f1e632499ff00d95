/*
 * Writes the sheet grid as an Excel workbook through libxlsxwriter, in two ways. Without fast
 * export, the base class collects all pages and WriteSheet writes the whole grid at once; it picks
 * the row-by-row (constant memory) mode only when no merge spans sheet rows. With fast export,
 * Start reads every chosen page to fix the columns and opens a row-by-row workbook, and ExportPage
 * writes each page's rows at once, shifted below the rows before it. If a page has a merge
 * spanning sheet rows, the stream switches to InMemory and Finish redoes the whole export through
 * the base class path. Writer turns cells into cached formats, merges, values and pictures, and
 * holds the page breaks.
 */
#include "reportengine/export/XlsxExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/render/Colors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

namespace reportengine {

namespace {

constexpr int kMaxPageBreaks = 1023;  // Excel's limits per worksheet
constexpr int kMaxCellChars = 32767;

// Packs the color as 0xRRGGBB for the library; any alpha is dropped.
lxw_color_t rgb(std::int32_t color) {
    const QColor c = ColorFromInt(color);
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

// Dash styles take their medium variant above 1.5 width, while dot and double ignore width. Solid
// lines go thin, medium above 1.5, and thick above 2.5: for example, a solid frame of width 2
// becomes medium.
std::uint8_t borderStyle(const FrameSpec& f) {
    switch (f.Style) {
        case FrameStyle::Dash:
            return f.Width > 1.5 ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
        case FrameStyle::Dot:
            return LXW_BORDER_DOTTED;
        case FrameStyle::DashDot:
            return f.Width > 1.5 ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
        case FrameStyle::DashDotDot:
            return f.Width > 1.5 ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
        case FrameStyle::Double:
            return LXW_BORDER_DOUBLE;
        case FrameStyle::Solid:
            break;
    }
    return f.Width > 2.5 ? LXW_BORDER_THICK : f.Width > 1.5 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

// Holds pointers to the current grid and rows, which must outlive each write, plus a cache of
// formats, the picture buffers and the page-break list.
class Writer {
public:
    Writer(lxw_workbook* book, const ExportGrid& grid, const SheetRows& rows, bool background,
           bool asText)
        : FBook(book), FGrid(&grid), FRows(&rows), FBackground(background), FAsText(asText) {}

    // A streamed sheet: each page's grid in turn, its rows placed from rowBase on.
    void SetPage(const ExportGrid& grid, const SheetRows& rows) { FGrid = &grid, FRows = &rows; }

    // Formats are cached by style key, so each distinct style creates one library format. Two
    // cells that differ only in fill get two formats. A missing key returns a null pointer from
    // the hash, so a new format is made.
    lxw_format* Format(const GridCell& cell) {
        const SheetCellStyle s = SheetStyleOf(cell, FBackground, FAsText);
        const QString key = s.Key();
        if (lxw_format* f = FFormats.value(key))
            return f;
        lxw_format* f = workbook_add_format(FBook);
        format_set_font_name(f, s.Font.Name.toUtf8().constData());
        format_set_font_size(f, s.Font.Size);
        if (s.Font.Color != kColorNone)
            format_set_font_color(f, rgb(s.Font.Color));
        if (s.Font.Style & fsBold)
            format_set_bold(f);
        if (s.Font.Style & fsItalic)
            format_set_italic(f);
        if (s.Font.Style & fsUnderline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.Font.Style & fsStrikeOut)
            format_set_font_strikeout(f);
        if (s.Fill != kColorNone) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(s.Fill));
        }
        setBorders(f, s.Frame);
        // These arrays are indexed by the enum's integer value, so their order has to follow
        // HAlign and VAlign.
        static const std::uint8_t h[] = {LXW_ALIGN_LEFT, LXW_ALIGN_RIGHT, LXW_ALIGN_CENTER,
                                         LXW_ALIGN_JUSTIFY};
        static const std::uint8_t v[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_BOTTOM,
                                         LXW_ALIGN_VERTICAL_CENTER};
        format_set_align(f, h[int(s.HAlignment)]);
        format_set_align(f, v[int(s.VAlignment)]);
        if (s.Wrap)
            format_set_text_wrap(f);
        // Only 90 and 270 degrees rotate the text, with 270 written as -90; other angles are
        // ignored.
        if (s.Rotation == 90 || s.Rotation == 270)
            format_set_rotation(f, s.Rotation == 90 ? 90 : -90);
        if (!s.NumberFormat.isEmpty())
            format_set_num_format(f, s.NumberFormat.toUtf8().constData());
        FFormats.insert(key, f);
        return f;
    }

    // Rows go out strictly in order (fast export needs it). Each row's merges are declared
    // before its values: a merge writes a blank first cell, which the value then replaces.
    void Write(lxw_worksheet* sheet, bool pictures) {
        WriteColumns(sheet, FGrid->ColX);
        WriteRows(sheet, pictures);
        writePageBreaks(sheet, FRows->Breaks);
    }

    // Column widths come from the gaps between adjacent edges. For example, ColX {0,100,250} gives
    // two columns of 100 and 150 px.
    static void WriteColumns(lxw_worksheet* sheet, const std::vector<double>& colX) {
        for (std::size_t c = 0; c + 1 < colX.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 PxToExcelChars(colX[c + 1] - colX[c]), nullptr);
    }

    // Relies on Cells being ordered by Row: cells are picked up only while their Row equals r.
    void WriteRows(lxw_worksheet* sheet, bool pictures) {
        const ExportGrid& grid = *FGrid;
        // A cell stays in active from its first row through its last, so taller cells also write
        // blanks on their lower rows.
        std::vector<const GridCell*> active;  // cells whose rows are not all written yet
        std::size_t next = 0;
        for (int r = 0; r < grid.RowCount(); ++r) {
            const std::size_t first = next;
            for (; next < grid.Cells.size() && grid.Cells[next].Row == r; ++next)
                active.push_back(&grid.Cells[next]);
            const int out = FRows->OutRow[std::size_t(r)];
            if (out >= 0) {
                // Dropped rows get no height and no cells, but their cells still pass through
                // active.
                worksheet_set_row(sheet, lxw_row_t(out), PxToPt(grid.RowHeight(r)), nullptr);
                for (std::size_t i = first; i < next; ++i)
                    writeMerge(sheet, grid.Cells[i]);
                writeRow(sheet, r, lxw_row_t(out), active, pictures);
            }
            // Example: a cell at Row 2 with RowSpan 3 stays active for rows 2, 3 and 4 and is
            // removed after row 4.
            std::erase_if(active, [r](const GridCell* c) { return c->Row + c->RowSpan - 1 <= r; });
        }
    }

    // Row 0 is skipped because a break there starts nothing. The list is capped at kMaxPageBreaks
    // and ends with a 0, as the library's list format expects.
    void writePageBreaks(lxw_worksheet* sheet, const std::vector<int>& breaks) {
        if (breaks.empty())
            return;
        FBreaks.clear();
        for (int row : breaks)
            if (row > 0 && FBreaks.size() < kMaxPageBreaks)
                FBreaks.push_back(lxw_row_t(row));
        FBreaks.push_back(0);
        worksheet_set_h_pagebreaks(sheet, FBreaks.data());
    }

    // Whether a merged cell spans sheet rows: the row-by-row writer cannot declare those (a
    // merge over later rows would move it past the cells still to come in its first row).
    static bool HasTallMerge(const ExportGrid& grid, const SheetRows& rows) {
        // Example: a cell on grid rows 3..4 whose rows map to sheet rows 5 and 6 counts as tall;
        // if row 4 is dropped (-1), it does not.
        return std::any_of(grid.Cells.begin(), grid.Cells.end(), [&](const GridCell& c) {
            return rows.OutRow[std::size_t(c.Row + c.RowSpan - 1)] >
                   rows.OutRow[std::size_t(c.Row)];
        });
    }

private:
    // One style and one color serve every side, with a missing color shown as black; only the
    // sides set in Typ get a border.
    static void setBorders(lxw_format* f, const FrameSpec& frame) {
        const std::uint8_t style = borderStyle(frame);
        const lxw_color_t color = rgb(frame.Color == kColorNone ? kColorBlack : frame.Color);
        if (frame.Typ & ftLeft)
            format_set_left(f, style), format_set_left_color(f, color);
        if (frame.Typ & ftRight)
            format_set_right(f, style), format_set_right_color(f, color);
        if (frame.Typ & ftTop)
            format_set_top(f, style), format_set_top_color(f, color);
        if (frame.Typ & ftBottom)
            format_set_bottom(f, style), format_set_bottom_color(f, color);
    }

    void writeRow(lxw_worksheet* sheet, int r, lxw_row_t out, std::vector<const GridCell*>& active,
                  bool pictures) {
        // Sorting by column puts cells carried over from earlier rows in with this row's cells,
        // left to right.
        std::sort(active.begin(), active.end(),
                  [](const GridCell* a, const GridCell* b) { return a->Col < b->Col; });
        for (const GridCell* c : active) {
            lxw_format* f = Format(*c);
            // Each covered column gets the format, so fill and borders cover the whole span; only
            // the top-left of the cell's first row gets its value.
            for (int col = c->Col; col < c->Col + c->ColSpan; ++col) {
                if (col == c->Col && r == c->Row)
                    writeValue(sheet, out, *c, f, pictures);
                else
                    worksheet_write_blank(sheet, out, lxw_col_t(col), f);
            }
        }
    }

    void writeValue(lxw_worksheet* sheet, lxw_row_t row, const GridCell& c, lxw_format* f,
                    bool pictures) {
        const lxw_col_t col = lxw_col_t(c.Col);
        const CellValue v = CellValueOf(c);
        // Numeric and date values are written as numbers unless asText is on; otherwise the text
        // goes out, cut to kMaxCellChars, or the cell is left blank.
        if (v.Kind != ItemValueKind::None && !FAsText)
            worksheet_write_number(sheet, row, col, v.Value, f);
        else if (!v.Text.isEmpty())  // the library refuses longer text and writes nothing
            worksheet_write_string(sheet, row, col, v.Text.left(kMaxCellChars).toUtf8().constData(),
                                   f);
        else
            worksheet_write_blank(sheet, row, col, f);
        if (pictures && c.Item && !c.IsFiller && IsPictureItem(*c.Item)) {
            // The PNG is kept in a std::list, whose elements never move, so the buffer's address
            // stays valid. It is made with factor 2 and placed at half scale.
            const QByteArray& png = FPictures.emplace_back(ItemPicturePng(*c.Item, 2));
            lxw_image_options options{};
            options.x_scale = options.y_scale = 0.5;
            options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
            worksheet_insert_image_buffer_opt(sheet, row, col,
                                              reinterpret_cast<const unsigned char*>(png.data()),
                                              std::size_t(png.size()), &options);
        }
    }

    void writeMerge(lxw_worksheet* sheet, const GridCell& c) {
        const int first = FRows->OutRow[std::size_t(c.Row)];
        const int last = FRows->OutRow[std::size_t(c.Row + c.RowSpan - 1)];
        // A merge is declared only when the cell covers more than one column or more than one
        // sheet row. For example, ColSpan 3 on one kept row merges columns Col through Col+2 of
        // that row.
        if (c.ColSpan > 1 || last > first)
            worksheet_merge_range(sheet, lxw_row_t(first), lxw_col_t(c.Col), lxw_row_t(last),
                                  lxw_col_t(c.Col + c.ColSpan - 1), "", Format(c));
    }

    lxw_workbook* FBook;
    const ExportGrid* FGrid;
    const SheetRows* FRows;
    const bool FBackground, FAsText;
    QHash<QString, lxw_format*> FFormats;
    std::list<QByteArray> FPictures;  // alive until the workbook is closed
    std::vector<lxw_row_t> FBreaks;
};

// The report's paper as the sheet's page set-up, its width fitted on one page.
void setUpPage(lxw_worksheet* sheet, const PreparedPage& paper) {
    // Paper sizes are matched regardless of orientation: a listed size within 1 mm on both sides
    // sets its code, and an unlisted size leaves the library's default.
    const double shortSide = std::min(paper.PaperWidth, paper.PaperHeight);
    const double longSide = std::max(paper.PaperWidth, paper.PaperHeight);
    struct Paper {
        double Short, Long;
        std::uint8_t Code;
    };
    static const Paper kPapers[] = {{210, 297, 9},       {297, 420, 8},       {148, 210, 11},
                                    {215.9, 279.4, 1},   {215.9, 355.6, 5},   {182, 257, 13}};
    for (const Paper& p : kPapers)
        if (std::abs(p.Short - shortSide) < 1 && std::abs(p.Long - longSide) < 1)
            worksheet_set_paper(sheet, p.Code);
    if (paper.PaperWidth > paper.PaperHeight)
        worksheet_set_landscape(sheet);
    else
        worksheet_set_portrait(sheet);
    // Margins are divided by 25.4 to turn millimetres into inches; for example, 10 mm becomes
    // about 0.39 in.
    constexpr double mmPerInch = 25.4;
    worksheet_set_margins(sheet, paper.LeftMargin / mmPerInch, paper.RightMargin / mmPerInch,
                          paper.TopMargin / mmPerInch, paper.BottomMargin / mmPerInch);
    // One page wide; a height of 0 leaves the number of pages down open.
    worksheet_fit_to_pages(sheet, 1, 0);
}

// Every workbook carries this same fixed creation time instead of the current time.
constexpr time_t kDocumentTime = 946684800;  // 2000-01-01 00:00:00 UTC

lxw_workbook* newWorkbook(const QByteArray& path, bool rowByRow) {
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // Row-by-row mode keeps little in memory but accepts rows only in ascending order.
    options.constant_memory = rowByRow ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (book) {
        lxw_doc_properties properties{};
        properties.created = kDocumentTime;
        workbook_set_properties(book, &properties);
    }
    return book;
}

QString tooManyRows(int rows, int cols) {
    return QStringLiteral("Отчету нужно %1 строк и %2 столбцов, а лист Excel вмещает не больше "
                          "%3 строк и %4 столбцов")
        .arg(rows)
        .arg(cols)
        .arg(LXW_ROW_MAX)
        .arg(LXW_COL_MAX);
}

}  // namespace

// Holds the state of a streamed export. NextRow is the number of sheet rows used so far, and
// Breaks holds the sheet rows where later pages start. The destructor closes a workbook that is
// still open, so dropping a Stream ends its partial file.
struct TfrxXLSExport::Stream {
    SheetStream Sheet;
    lxw_workbook* Book = nullptr;
    lxw_worksheet* Sheet1 = nullptr;
    std::unique_ptr<Writer> Out;
    int NextRow = 0;
    std::vector<int> Breaks;
    bool InMemory = false;  // a page needs what only the in-memory workbook can do
    explicit Stream(GridOptions o) : Sheet(o) {}
    ~Stream() {
        if (Book)
            workbook_close(Book);
    }
};

TfrxXLSExport::TfrxXLSExport(QObject* parent) : TfrxCustomSheetExport(parent) {}
TfrxXLSExport::~TfrxXLSExport() = default;

bool TfrxXLSExport::Start(int pageCount) {
    // Drops any stream left from an earlier run before deciding which path to take.
    FStream.reset();
    if (!FFastExport)
        return TfrxCustomSheetExport::Start(pageCount);
    if (!QFileInfo(TargetPath()).dir().exists())  // the library would complain on stderr
        return SetError(ExportTexts()("NoSuchFolder").arg(TargetPath()));
    GridOptions options;
    options.Background = FBackground;
    auto stream = std::make_unique<Stream>(options);
    const std::vector<int>& chosen = ChosenPages();
    // Every chosen page is read first so the columns are fixed before any row is written, because
    // row-by-row mode writes columns up front.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const auto page = SourcePages().Page(chosen[i]);
        if (!page)
            return SetError(QStringLiteral("Не удалось прочитать страницу %1").arg(chosen[i] + 1));
        if (i == 0) {
            FPaper = *page;
            FPaper.Items.clear();
        }
        stream->Sheet.AddColumns(SheetPage(*page, int(i)));
    }
    // The row count is not known yet, so only the column limit is checked, and 0 is passed for
    // rows.
    if (stream->Sheet.ColCount() > LXW_COL_MAX)
        return SetError(tooManyRows(0, stream->Sheet.ColCount()));
    stream->Book = newWorkbook(QFile::encodeName(StagingPath()), true);
    if (!stream->Book)
        return SetError(ExportTexts()("CannotCreate").arg(TargetPath()));
    stream->Sheet1 = workbook_add_worksheet(stream->Book, "Лист1");
    if (!stream->Sheet1)
        return SetError(ExportTexts()("CannotCreate").arg(TargetPath()));
    setUpPage(stream->Sheet1, FPaper);
    Writer::WriteColumns(stream->Sheet1, stream->Sheet.ColX());
    static const ExportGrid kNoGrid;
    static const SheetRows kNoRows;
    // The writer starts on empty static data until ExportPage gives it a page with SetPage.
    stream->Out = std::make_unique<Writer>(stream->Book, kNoGrid, kNoRows, FBackground, FAsText);
    FStream = std::move(stream);
    return true;
}

bool TfrxXLSExport::ExportPage(const PreparedPage& page, int pageIndex, int ordinal) {
    if (!FStream)
        return TfrxCustomSheetExport::ExportPage(page, pageIndex, ordinal);
    Stream& s = *FStream;
    // Once in memory, later pages are ignored here, because Finish reads all pages again.
    if (s.InMemory)
        return true;  // Finish starts over from the pages
    const ExportGrid& grid = s.Sheet.NextPage(SheetPage(page, ordinal));
    // Breaks are left out here and collected below in sheet coordinates, shifted by the earlier
    // pages.
    SheetRows rows = LayOutSheetRows(grid, KeepEmptyLines(), false);
    // A merge over several sheet rows cannot be written row by row, so the export switches to in
    // memory; the rows already written are thrown away in Finish.
    if (Writer::HasTallMerge(grid, rows)) {
        s.InMemory = true;
        return true;
    }
    // Shifts this page below the earlier ones. For example, with NextRow 40, OutRow {0,1,-1,2}
    // becomes {40,41,-1,42}, and NextRow becomes 43.
    for (int& out : rows.OutRow)
        if (out >= 0)
            out += s.NextRow;
    // Each page after the first breaks at its first kept row; rows.Count > 0 guarantees that
    // find_if finds one.
    if (KeepPageBreaks() && ordinal > 0 && rows.Count > 0 && s.Breaks.size() < kMaxPageBreaks)
        s.Breaks.push_back(*std::find_if(rows.OutRow.begin(), rows.OutRow.end(),
                                         [](int r) { return r >= 0; }));
    s.NextRow += rows.Count;
    if (s.NextRow > int(LXW_ROW_MAX))
        return SetError(
            QStringLiteral("В отчете больше %1 строк, а лист Excel вмещает не больше %1 строк")
                .arg(LXW_ROW_MAX));
    s.Out->SetPage(grid, rows);
    s.Out->WriteRows(s.Sheet1, FExportPictures);
    return true;
}

bool TfrxXLSExport::Finish(bool ok) {
    if (!FStream)
        return TfrxCustomSheetExport::Finish(ok);
    // Taking the stream out means its destructor closes the workbook on every return below.
    std::unique_ptr<Stream> stream = std::move(FStream);
    if (!ok)
        return false;
    if (stream->InMemory) {
        stream.reset();  // closes the partial workbook; the staging file is written anew
        const bool fast = FFastExport;
        // Turning fast export off makes WriteSheet use an in-memory workbook; the flag is restored
        // afterwards. The base Finish always runs, even after a failure, so the collected sheet is
        // released.
        FFastExport = false;
        bool done = TfrxCustomSheetExport::Start(0);
        for (std::size_t i = 0; done && i < ChosenPages().size(); ++i) {
            const auto page = SourcePages().Page(ChosenPages()[i]);
            done = page && TfrxCustomSheetExport::ExportPage(*page, ChosenPages()[i], int(i));
        }
        done = TfrxCustomSheetExport::Finish(done) && done;
        FFastExport = fast;
        return done;
    }
    // Breaks are written at the end, from the list collected page by page; std::exchange nulls
    // Book so the destructor does not close it a second time.
    stream->Out->writePageBreaks(stream->Sheet1, stream->Breaks);
    const lxw_error err = workbook_close(std::exchange(stream->Book, nullptr));
    if (err != LXW_NO_ERROR)
        return SetError(
            QStringLiteral("%1: %2").arg(TargetPath(), QString::fromUtf8(lxw_strerror(err))));
    return true;
}

QString TfrxXLSExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::XLS);
}

bool TfrxXLSExport::WriteSheet(const ExportGrid& grid, const SheetRows& rows) {
    if (!QFileInfo(TargetPath()).dir().exists())  // the library would complain on stderr
        return SetError(ExportTexts()("NoSuchFolder").arg(TargetPath()));
    // Beyond these the library drops cells without a word; better no file than a cut one.
    if (rows.Count > LXW_ROW_MAX || grid.ColCount() > LXW_COL_MAX)
        return SetError(ExportTexts()("SheetTooLarge")
                            .arg(rows.Count)
                            .arg(grid.ColCount())
                            .arg(LXW_ROW_MAX)
                            .arg(LXW_COL_MAX));
    // Row-by-row is used only with fast export and no merge over sheet rows.
    const bool rowByRow = FFastExport && !Writer::HasTallMerge(grid, rows);
    lxw_workbook* book = newWorkbook(QFile::encodeName(StagingPath()), rowByRow);
    if (!book)
        return SetError(ExportTexts()("CannotCreate").arg(TargetPath()));
    lxw_worksheet* sheet =
        workbook_add_worksheet(book, ExportTexts()("SheetName").toUtf8().constData());
    Writer writer(book, grid, rows, FBackground, FAsText);
    // If the worksheet could not be made, the workbook is still closed to release it, and the
    // error is then reported.
    if (sheet) {
        setUpPage(sheet, FPaper);
        writer.Write(sheet, FExportPictures);
    }
    const lxw_error err = workbook_close(book);
    if (!sheet || err != LXW_NO_ERROR)
        return SetError(
            QStringLiteral("%1: %2").arg(TargetPath(), QString::fromUtf8(lxw_strerror(err))));
    return true;
}

}  // namespace reportengine
