/*
 * Turns a report's chosen pages into one spreadsheet grid and works out how it looks and where its
 * rows go. Start makes the ExportSheet, and it has to run before ExportPage, which adds each page
 * to it. Finish builds the grid, lays out its rows and passes both to the format's WriteSheet.
 * SheetStyleOf gives the style of each cell, and Key turns a style into a string for
 * de-duplication. LayOutSheetRows maps grid rows to sheet rows and page starts to printed breaks.
 */
#include "reportengine/export/SheetExport.h"

namespace reportengine {

QString SheetCellStyle::Key() const {
    // Joins all nine style fields with '|'. The frame and the alignment are each packed into one
    // comma-separated field, so styles that differ in any field get different strings.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(Font.Name)
        .arg(Font.Size)
        .arg(Font.Style)
        .arg(Font.Color)
        .arg(Fill)
        .arg(QStringLiteral("%1,%2,%3,%4")
                 .arg(Frame.Typ)
                 .arg(Frame.Width)
                 .arg(Frame.Color)
                 .arg(int(Frame.Style)))
        .arg(QStringLiteral("%1,%2,%3").arg(int(HAlignment)).arg(int(VAlignment)).arg(Rotation))
        .arg(NumberFormat)
        .arg(Wrap);
}

SheetCellStyle SheetStyleOf(const GridCell& cell, bool background, bool asText) {
    SheetCellStyle s;
    s.Fill = background ? cell.Fill : kColorNone;
    s.Frame = cell.Frame;
    if (s.Frame.Typ == 0)
        s.Frame = FrameSpec{};  // one key for every frameless cell
    // Cells with no item, and filler cells, keep only fill and frame; font, alignment, wrap and
    // number format stay at their defaults.
    if (!cell.Item || cell.IsFiller)
        return s;
    const PreparedItem& it = *cell.Item;
    s.Font = it.Font;
    s.HAlignment = it.HAlignment;
    s.VAlignment = it.VAlignment;
    s.Rotation = it.Rotation;
    // A merged cell wraps even with a single line, so its text can use the whole merged area.
    s.Wrap = it.Lines.size() > 1 || !cell.Merged.empty();
    // A number format is set only for numeric or date values, and never when they are written as
    // text.
    if (!asText && CellValueOf(cell).Kind != ItemValueKind::None)
        s.NumberFormat = SpreadsheetNumberFormat(it);
    return s;
}

SheetRows LayOutSheetRows(const ExportGrid& grid, bool emptyLines, bool pageBreaks) {
    SheetRows rows;
    const std::vector<bool> used = grid.RowsInUse();
    rows.OutRow.assign(used.size(), -1);
    // Example: used {true,false,true} with emptyLines off gives OutRow {0,-1,1} and Count 2.
    for (std::size_t r = 0; r < used.size(); ++r)
        if (emptyLines || used[r])
            rows.OutRow[r] = rows.Count++;
    if (!pageBreaks)
        return rows;
    for (int breakRow : grid.PageBreaks) {
        // The first kept row at or after the page's first row.
        for (int r = breakRow; r < int(used.size()); ++r)
            if (rows.OutRow[std::size_t(r)] >= 0) {
                // Keeps Breaks strictly increasing. A page whose first kept row is not past the
                // last break adds nothing, and a page with no kept row at or after its start adds
                // nothing.
                if (rows.Breaks.empty() || rows.Breaks.back() < rows.OutRow[std::size_t(r)])
                    rows.Breaks.push_back(rows.OutRow[std::size_t(r)]);
                break;
            }
    }
    return rows;
}

TfrxCustomSheetExport::TfrxCustomSheetExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxCustomSheetExport::~TfrxCustomSheetExport() = default;

bool TfrxCustomSheetExport::Start(int) {
    GridOptions options;
    options.Background = FBackground;
    FSheet = std::make_unique<ExportSheet>(options);
    return true;
}

PreparedPage TfrxCustomSheetExport::SheetPage(const PreparedPage& page, int ordinal) const {
    if (!FContinuous)
        return page;
    // Tells ContinuousPage whether this is the first and whether it is the last of the chosen
    // pages.
    return ContinuousPage(page, ordinal == 0, std::size_t(ordinal) + 1 == ChosenPages().size());
}

bool TfrxCustomSheetExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    // The first page gives the paper and margins the writers use for page set-up; its items are
    // dropped because only the layout is needed.
    if (ordinal == 0) {
        FPaper = page;
        FPaper.Items.clear();
    }
    if (FContinuous)
        FSheet->AddPage(SheetPage(page, ordinal));
    else
        FSheet->AddPage(page);
    return true;
}

bool TfrxCustomSheetExport::Finish(bool ok) {
    // Moves the sheet out so it is freed on every return and a second Finish returns false.
    std::unique_ptr<ExportSheet> sheet = std::move(FSheet);
    if (!ok || !sheet)
        return false;
    const ExportGrid grid = sheet->Build();
    // Under Continuous, KeepEmptyLines and KeepPageBreaks are false, so empty rows and breaks are
    // dropped.
    return WriteSheet(grid, LayOutSheetRows(grid, KeepEmptyLines(), KeepPageBreaks()));
}

}  // namespace reportengine
