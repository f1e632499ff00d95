/*
 * Turns the items of prepared pages into a spreadsheet-like grid. Item edges become row and column
 * boundaries, each item is snapped to the boundaries nearest its edges, and the result is a list
 * of cells with spans, fills and frame sides. Content items are placed first, then background
 * rectangles, then straight lines as cell sides. ExportSheet stacks whole pages into one grid with
 * page-break rows. SheetStream first collects shared columns from every page, then builds one page
 * at a time under those columns. GridRowCursor walks the sorted cells row by row, and the helpers
 * below turn a cell into text, values, formats, pictures and border strings.
 */
#include "reportengine/export/ExportGrid.h"

#include "reportengine/render/Colors.h"
#include "reportengine/render/PageRenderer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace reportengine {

namespace {

bool hasArea(const PreparedItem& it) {
    return it.W > 0 && it.H > 0;
}

bool isBackground(const PreparedItem& it) {
    return it.Kind == ItemKind::Rect;
}

// Horizontal and vertical lines become cell sides; slanted ones have no place in a table.
bool isStraightLine(const PreparedItem& it) {
    const bool flat = std::abs(it.H) <= 0.5, upright = std::abs(it.W) <= 0.5;
    // The two tests must differ. A line under 0.5 in both directions is a point and is dropped; a
    // line over 0.5 in both directions is slanted and is dropped.
    return it.Kind == ItemKind::Line && flat != upright;
}

// Sorted edges, each run of edges closer than tolerance to the run's first reduced to that one.
std::vector<double> boundaries(std::vector<double> edges, double tolerance) {
    // Example with tolerance 0.5: edges {10, 10.3, 10.8, 20} give {10, 10.8, 20}. 10.3 lies within
    // 0.5 of the kept 10. 10.8 is compared with 10, not with 10.3, so it starts a new run.
    std::sort(edges.begin(), edges.end());
    std::vector<double> out;
    for (double e : edges)
        if (out.empty() || e - out.back() > tolerance)
            out.push_back(e);
    return out;
}

// Index of the boundary nearest to v.
int nearest(const std::vector<double>& b, double v) {
    // Example with b = {0, 10, 20}: v = 14 gives index 1, v = 15 ties and goes to the upper
    // boundary, index 2, and v = 25 gives the last index. An empty b would give -1, so callers
    // check first that the grid has rows and columns.
    const auto it = std::lower_bound(b.begin(), b.end(), v);
    if (it == b.end())
        return int(b.size()) - 1;
    if (it != b.begin() && v - *std::prev(it) < *it - v)
        return int(it - b.begin()) - 1;
    return int(it - b.begin());
}

struct Span {
    int R0, R1, C0, C1;  // half-open
};

// The boundaries an item's rectangle covers; never empty when the grid has a row and a column.
Span spanOf(const PreparedItem& it, const ExportGrid& g) {
    Span s{nearest(g.RowY, it.Y), nearest(g.RowY, it.Y + it.H), nearest(g.ColX, it.X),
           nearest(g.ColX, it.X + it.W)};
    // A thin item whose two edges snap to the same boundary still gets one row: the row below that
    // boundary, or the row above it when it is the last boundary.
    if (s.R1 <= s.R0)
        s.R1 = std::min(s.R0 + 1, g.RowCount()), s.R0 = s.R1 - 1;
    if (s.C1 <= s.C0)
        s.C1 = std::min(s.C0 + 1, g.ColCount()), s.C0 = s.C1 - 1;
    return s;
}

class GridBuilder {
public:
    GridBuilder(const std::vector<const PreparedItem*>& items,
                const std::vector<const PreparedItem*>& lines, const GridOptions& o,
                const std::vector<double>* columns = nullptr)
        : FItems(items), FLines(lines), FOptions(o), FColumns(columns) {}

    ExportGrid Build() {
        std::vector<double> xs, ys;
        edges(FItems, FLines, xs, ys);
        // Given shared columns, the page's own x edges only add to the row count through nothing;
        // the columns are kept exactly as given.
        FGrid.ColX = FColumns ? *FColumns : boundaries(std::move(xs), FOptions.Tolerance);
        FGrid.RowY = boundaries(std::move(ys), FOptions.Tolerance);
        if (FGrid.ColCount() < 1 || FGrid.RowCount() < 1)
            return {};
        // Each position holds the index of its cell in Cells, not a pointer, because push_back on
        // Cells may move the cells.
        FOcc.assign(std::size_t(FGrid.RowCount()) * std::size_t(FGrid.ColCount()), -1);
        // Content goes first so that backgrounds and lines only decorate cells that already exist
        // and fill the positions left free.
        for (const PreparedItem* it : FItems)
            if (!isBackground(*it))
                placeContent(*it);
        for (const PreparedItem* it : FItems)
            if (isBackground(*it))
                placeBackground(*it);
        for (const PreparedItem* line : FLines)
            placeLine(*line);
        // Sorting must come last because FOcc holds indexes into Cells in their old order.
        // GridRowCursor relies on this row-then-column order.
        std::sort(FGrid.Cells.begin(), FGrid.Cells.end(), [](const GridCell& a, const GridCell& b) {
            return std::tie(a.Row, a.Col) < std::tie(b.Row, b.Col);
        });
        return std::move(FGrid);
    }

    // The results are unsorted and may hold duplicates; boundaries() sorts and merges them.
    static void edges(const std::vector<const PreparedItem*>& items,
                      const std::vector<const PreparedItem*>& lines, std::vector<double>& xs,
                      std::vector<double>& ys) {
        for (const PreparedItem* it : items) {
            xs.push_back(it->X), xs.push_back(it->X + it->W);
            ys.push_back(it->Y), ys.push_back(it->Y + it->H);
        }
        for (const PreparedItem* line : lines) {  // a flat line adds its ends and its level
            const bool flat = std::abs(line->H) <= 0.5;
            (flat ? xs : ys).push_back(flat ? line->X : line->Y);
            (flat ? xs : ys).push_back(flat ? line->X + line->W : line->Y + line->H);
            (flat ? ys : xs).push_back(flat ? line->Y : line->X);
        }
    }

private:
    int& occ(int r, int c) { return FOcc[std::size_t(r) * std::size_t(FGrid.ColCount()) + c]; }

    // When any covered position is already taken, the whole item joins the first such cell found
    // in row-major order as a merged item. Its text is appended by CellText, and it adds no cell
    // of its own.
    void placeContent(const PreparedItem& it) {
        const Span s = spanOf(it, FGrid);
        for (int r = s.R0; r < s.R1; ++r)
            for (int c = s.C0; c < s.C1; ++c)
                if (occ(r, c) >= 0) {
                    FGrid.Cells[std::size_t(occ(r, c))].Merged.push_back(&it);
                    return;
                }
        GridCell cell;
        cell.Row = s.R0, cell.Col = s.C0, cell.RowSpan = s.R1 - s.R0, cell.ColSpan = s.C1 - s.C0;
        cell.Item = &it;
        cell.Fill = it.FillColor;
        cell.Frame = it.Frame;
        mark(s, int(FGrid.Cells.size()));
        FGrid.Cells.push_back(std::move(cell));
    }

    void mark(const Span& s, int index) {
        for (int r = s.R0; r < s.R1; ++r)
            for (int c = s.C0; c < s.C1; ++c)
                occ(r, c) = index;
    }

    // The frame sides of the rectangle's edges that the position (r, c) lies on.
    static std::uint8_t edgeSides(const PreparedItem& rect, const Span& s, int r, int c) {
        std::uint8_t sides = 0;
        if (c == s.C0)
            sides |= ftLeft;
        if (c == s.C1 - 1)
            sides |= ftRight;
        if (r == s.R0)
            sides |= ftTop;
        if (r == s.R1 - 1)
            sides |= ftBottom;
        return sides & rect.Frame.Typ;
    }

    void placeBackground(const PreparedItem& rect) {
        // A fill only counts when backgrounds are enabled. A rectangle with neither fill nor frame
        // sides contributes nothing.
        const bool fill = FOptions.Background && rect.FillColor != kColorNone;
        if (!fill && rect.Frame.Typ == 0)
            return;
        const Span s = spanOf(rect, FGrid);
        for (int r = s.R0; r < s.R1; ++r)
            for (int c = s.C0; c < s.C1; ++c) {
                const std::uint8_t sides = edgeSides(rect, s, r, c);
                // Free positions inside a frame-only rectangle are left free. Only its edge
                // positions get filler cells to carry the sides.
                if (occ(r, c) < 0 && !fill && sides == 0)
                    continue;
                GridCell& cell = cellAt(r, c, rect);
                // The first fill wins. A content item's own fill, or an earlier rectangle's fill,
                // is never replaced.
                if (fill && cell.Fill == kColorNone)
                    cell.Fill = rect.FillColor;
                addSides(cell, rect.Frame, sides);
            }
    }

    // The cell at (r, c); a filler cell made of `source` when the position is free.
    GridCell& cellAt(int r, int c, const PreparedItem& source) {
        // A filler records the item that caused it, so CellText returns nothing for it while the
        // cell still points at its source.
        if (occ(r, c) < 0) {
            GridCell filler;
            filler.Row = r, filler.Col = c;
            filler.Item = &source;
            filler.IsFiller = true;
            occ(r, c) = int(FGrid.Cells.size());
            FGrid.Cells.push_back(std::move(filler));
        }
        return FGrid.Cells[std::size_t(occ(r, c))];
    }

    // The line becomes the side of the cells along it: for a flat line at row boundary b, the
    // top side of the cell that starts below it, else the bottom side of the one that ends
    // above it, else of a filler cell below (above on the last boundary). Upright lines alike,
    // with columns. A merged cell the line crosses keeps its sides.
    void placeLine(const PreparedItem& line) {
        const bool flat = std::abs(line.H) <= 0.5;
        const std::vector<double>& across = flat ? FGrid.RowY : FGrid.ColX;
        const std::vector<double>& along = flat ? FGrid.ColX : FGrid.RowY;
        const int count = flat ? FGrid.RowCount() : FGrid.ColCount();
        const double from =
            flat ? std::min(line.X, line.X + line.W) : std::min(line.Y, line.Y + line.H);
        const double to =
            flat ? std::max(line.X, line.X + line.W) : std::max(line.Y, line.Y + line.H);
        const int b = nearest(across, flat ? line.Y : line.X);
        const std::uint8_t before = flat ? ftTop : ftLeft, after = flat ? ftBottom : ftRight;
        // Only the line's pen (style, colour, width) is used. The sides come from placeLine's
        // choice of before or after.
        FrameSpec pen = line.Frame;
        pen.Typ = 0;
        // Example for a flat line from x 10 to 50 with column boundaries {0, 10, 30, 50}: k runs
        // over columns 1 and 2, and each gets one side at row boundary b.
        for (int k = nearest(along, from); k < nearest(along, to); ++k) {
            const auto at = [&](int i) -> int& { return flat ? occ(i, k) : occ(k, i); };
            if (b < count && at(b) >= 0) {
                GridCell& cell = FGrid.Cells[std::size_t(at(b))];
                if ((flat ? cell.Row : cell.Col) == b)
                    addSides(cell, pen, before);
            } else if (b > 0 && at(b - 1) >= 0) {
                GridCell& cell = FGrid.Cells[std::size_t(at(b - 1))];
                if ((flat ? cell.Row + cell.RowSpan : cell.Col + cell.ColSpan) == b)
                    addSides(cell, pen, after);
            } else {
                const int i = b < count ? b : b - 1;
                addSides(flat ? cellAt(i, k, line) : cellAt(k, i, line), pen,
                         b < count ? before : after);
            }
        }
    }

    static void addSides(GridCell& cell, const FrameSpec& frame, std::uint8_t sides) {
        if (!sides)
            return;
        // A cell without sides takes the whole frame of its first contributor. Later contributors
        // only add sides, keeping that first style and colour.
        if (cell.Frame.Typ == 0) {
            cell.Frame = frame;
            cell.Frame.Typ = 0;
        }
        cell.Frame.Typ |= sides;
    }

    const std::vector<const PreparedItem*>& FItems;
    const std::vector<const PreparedItem*>& FLines;
    const GridOptions& FOptions;
    const std::vector<double>* FColumns;  // shared columns of a streamed sheet, else null
    ExportGrid FGrid;
    std::vector<int> FOcc;  // cell index per position, -1 free
};

// Straight lines go to lines. Other items with positive width and height go to items, and
// rectangles only when backgrounds are enabled. Slanted lines and zero-area items are dropped.
void collect(const PreparedPage& page, const GridOptions& o, std::vector<const PreparedItem*>& items,
             std::vector<const PreparedItem*>& lines) {
    for (const PreparedItem& it : page.Items) {
        if (isStraightLine(it))
            lines.push_back(&it);
        else if (it.Kind != ItemKind::Line && hasArea(it) && (o.Background || !isBackground(it)))
            items.push_back(&it);
    }
}

// The cells point at items inside the given pages, so those pages must outlive the returned grid.
ExportGrid buildGrid(const std::vector<const PreparedPage*>& pages, const GridOptions& o,
                     const std::vector<double>* columns = nullptr) {
    std::vector<const PreparedItem*> items, lines;
    for (const PreparedPage* page : pages)
        collect(*page, o, items, lines);
    return GridBuilder(items, lines, o, columns).Build();
}

// Moves the page's items so that its content starts at nextY, and advances nextY past it: pages
// follow one another with no margin in between. Returns the page's new top.
double stackPage(PreparedPage& page, double& nextY) {
    double top = 0, bottom = 0;
    bool any = false;
    for (const PreparedItem& it : page.Items) {
        const double y0 = std::min(it.Y, it.Y + it.H), y1 = std::max(it.Y, it.Y + it.H);
        top = any ? std::min(top, y0) : y0;
        bottom = any ? std::max(bottom, y1) : y1;
        any = true;
    }
    // Example: items spanning y 40 to 300 with nextY 500 move by 460 to 500–760, nextY becomes
    // 760, and 500 is returned. A page with no items is neither moved nor advances nextY.
    const double shift = nextY - top;
    for (PreparedItem& it : page.Items)
        it.Y += shift;
    const double pageTop = nextY;
    nextY += bottom - top;
    return pageTop;
}

// Control characters other than tab and line breaks (data from the database may hold any) would
// make the XML formats unreadable; they become U+FFFD, as in .fp3 files.
QString linesText(const PreparedItem& it) {
    QString out;
    for (std::size_t i = 0; i < it.Lines.size(); ++i) {
        if (i)
            out += u'\n';
        out += it.Lines[i].Text;
    }
    // The check runs per UTF-16 unit, so surrogate pairs pass unchanged.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return out;
}

}  // namespace

// A row that no cell's span reaches stays false.
std::vector<bool> ExportGrid::RowsInUse() const {
    std::vector<bool> used(std::size_t(std::max(RowCount(), 0)), false);
    for (const GridCell& c : Cells)
        for (int r = c.Row; r < c.Row + c.RowSpan; ++r)
            used[std::size_t(r)] = true;
    return used;
}

ExportGrid BuildExportGrid(const PreparedPage& page, const GridOptions& options) {
    return buildGrid({&page}, options);
}

// --- GridRowCursor -------------------------------------------------------------------------

GridRowCursor::GridRowCursor(const ExportGrid& grid)
    : FGrid(grid),
      FCoverEnd(std::size_t(std::max(grid.ColCount(), 0)), -1),
      FStart(FCoverEnd.size(), nullptr),
      FCovered(FCoverEnd.size(), false) {
    load();
}

// Before moving on, the rows reached by the spans of the cells that start here are recorded.
// Example: a cell at row 2, column 1 with RowSpan 3 and ColSpan 2 sets the cover end of columns 1
// and 2 to 4, so rows 3 and 4 see those columns covered.
void GridRowCursor::Next() {
    for (const GridCell* c : FStart)
        if (c)
            for (int col = c->Col; col < c->Col + c->ColSpan; ++col)
                FCoverEnd[std::size_t(col)] =
                    std::max(FCoverEnd[std::size_t(col)], c->Row + c->RowSpan - 1);
    ++FRow;
    load();
}

// A column is covered when an earlier row's cell still reaches it, or when it lies in the ColSpan
// tail of a cell starting in this row. The column where that cell starts is reported through
// FStart instead. Only the cells with Row equal to FRow are consumed here, which relies on the
// cells being sorted.
void GridRowCursor::load() {
    std::fill(FStart.begin(), FStart.end(), nullptr);
    for (std::size_t c = 0; c < FCovered.size(); ++c)
        FCovered[c] = FCoverEnd[c] >= FRow;
    for (; FNext < FGrid.Cells.size() && FGrid.Cells[FNext].Row == FRow; ++FNext) {
        const GridCell& cell = FGrid.Cells[FNext];
        FStart[std::size_t(cell.Col)] = &cell;
        for (int col = cell.Col + 1; col < cell.Col + cell.ColSpan; ++col)
            FCovered[std::size_t(col)] = true;
    }
}

// --- ExportSheet ---------------------------------------------------------------------------

ExportSheet::ExportSheet(GridOptions options) : FOptions(options) {}
ExportSheet::~ExportSheet() = default;

void ExportSheet::AddPage(const PreparedPage& page) {
    // The page is copied into a unique_ptr, so its items keep their addresses for the cells even
    // as FPages grows.
    auto copy = std::make_unique<PreparedPage>(page);
    FPageTops.push_back(stackPage(*copy, FNextY));
    FPages.push_back(std::move(copy));
}

ExportGrid ExportSheet::Build() const {
    std::vector<const PreparedPage*> pages;
    for (const auto& p : FPages)
        pages.push_back(p.get());
    ExportGrid grid = buildGrid(pages, FOptions);
    if (grid.RowCount() < 1)
        return grid;
    // The first page starts at row 0 and needs no break. A later page whose top snaps to the first
    // row, past the last row, or onto an earlier break adds none, so breaks stay strictly
    // increasing.
    for (std::size_t i = 1; i < FPageTops.size(); ++i) {
        const int row = nearest(grid.RowY, FPageTops[i]);
        if (row > 0 && row < grid.RowCount() &&
            (grid.PageBreaks.empty() || grid.PageBreaks.back() < row))
            grid.PageBreaks.push_back(row);
    }
    return grid;
}

// --- SheetStream -----------------------------------------------------------------------------

SheetStream::SheetStream(GridOptions options) : FOptions(options) {}

void SheetStream::AddColumns(const PreparedPage& page) {
    std::vector<const PreparedItem*> items, lines;
    collect(page, FOptions, items, lines);
    std::vector<double> xs, ys;
    GridBuilder::edges(items, lines, xs, ys);
    // Only distinct values matter to the boundaries, so the list stays as small as the columns.
    std::sort(xs.begin(), xs.end());
    std::vector<double> merged;
    merged.reserve(FEdges.size() + xs.size());
    std::set_union(FEdges.begin(), FEdges.end(), xs.begin(), xs.end(), std::back_inserter(merged));
    FEdges = std::move(merged);
}

const std::vector<double>& SheetStream::ColX() {
    // The columns are computed once, on the first call. Any AddColumns after that has no effect on
    // them, so every page's columns must be added before the first NextPage.
    if (!FColumnsDone) {
        FColX = boundaries(FEdges, FOptions.Tolerance);
        FEdges.clear();
        FEdges.shrink_to_fit();
        FColumnsDone = true;
    }
    return FColX;
}

const ExportGrid& SheetStream::NextPage(const PreparedPage& page) {
    const std::vector<double>& columns = ColX();
    // The grid points into FPage. Both are replaced on the next call, so the returned grid is
    // valid only until then.
    FPage = page;
    stackPage(FPage, FNextY);
    FGrid = buildGrid({&FPage}, FOptions, &columns);
    // A page's first boundary is the previous page's last one: the rows follow on.
    FRowBase = FNextRow;
    FNextRow += std::max(FGrid.RowCount(), 0);
    return FGrid;
}

PreparedPage ContinuousPage(const PreparedPage& page, bool first, bool last) {
    PreparedPage out = page;
    // Page header bands stay only on the first page and footer bands only on the last. A single
    // page passed with both flags true keeps both.
    std::erase_if(out.Items, [&](const PreparedItem& it) {
        return (it.PageBand == PageBandKind::Top && !first) ||
               (it.PageBand == PageBandKind::Bottom && !last);
    });
    return out;
}

// --- cell contents -------------------------------------------------------------------------

QString CellText(const GridCell& cell) {
    // Fillers and cells without an item have no text.
    if (!cell.Item || cell.IsFiller)
        return {};
    QString out = linesText(*cell.Item);
    // Merged items add their non-empty texts on new lines. Example: "A" plus merged "" and "B"
    // gives "A\nB".
    for (const PreparedItem* extra : cell.Merged) {
        const QString more = linesText(*extra);
        if (more.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += more;
    }
    return out;
}

CellValue CellValueOf(const GridCell& cell) {
    CellValue v;
    v.Text = CellText(cell);
    const PreparedItem* it = cell.Item;
    // A typed value is given only for a lone, unmerged text item with a value kind and a finite
    // value. Any other cell exports as text.
    if (it && !cell.IsFiller && cell.Merged.empty() && it->Kind == ItemKind::Text &&
        it->ValueKind != ItemValueKind::None && std::isfinite(it->Value)) {
        v.Kind = it->ValueKind;
        v.Value = it->Value;
    }
    return v;
}

namespace {

QString numberFormat(const QString& f) {
    static const QRegularExpression printfLike(
        QStringLiteral("%-?(\\d*)(?:\\.(\\d+))?([dDeEfFgGnNmM])"));
    // The match may sit anywhere in the text, and only the first one counts. For example, "Total:
    // %2.2n" gives "#,##0.00".
    const QRegularExpressionMatch m = printfLike.match(f);
    if (!m.hasMatch())
        return f.trimmed();  // a picture such as "#,##0.00" reads the same in spreadsheets
    const QChar kind = m.captured(3).at(0).toLower();
    // Without an explicit precision, d gets 0 decimals and the others 2. Examples: "%d" gives "0",
    // "%.3f" gives "0.000", "%n" gives "#,##0.00", and "%.1e" gives "0.0E+00".
    int decimals = m.captured(2).isEmpty() ? (kind == u'd' ? 0 : 2) : m.captured(2).toInt();
    decimals = std::clamp(decimals, 0, 15);
    const QString frac = decimals ? "." + QString(decimals, u'0') : QString();
    // For g no format is returned.
    if (kind == u'g')
        return {};
    if (kind == u'e')
        return "0" + frac + "E+00";
    if (kind == u'f' || kind == u'd')
        return "0" + frac;
    return "#,##0" + frac;  // n, m
}

QString dateFormat(QString f) {
    f = f.trimmed();
    // An empty text or "ddddd" gives the date-only pattern, and "c" gives date plus time.
    // Otherwise "nn" is rewritten to "mm" and "ampm", in any case, to "AM/PM".
    if (f.isEmpty() || f == u"ddddd" || f == u"c")
        return f == u"c" ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : QStringLiteral("dd.mm.yyyy");
    f.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    f.replace(QStringLiteral("ampm"), QStringLiteral("AM/PM"), Qt::CaseInsensitive);
    return f;
}

}  // namespace

QString SpreadsheetNumberFormat(const PreparedItem& item) {
    switch (item.ValueKind) {
        case ItemValueKind::Number:
            return numberFormat(item.ValueFormat);
        case ItemValueKind::Date:
            return dateFormat(item.ValueFormat);
        case ItemValueKind::None:
            break;
    }
    return {};
}

bool IsPictureItem(const PreparedItem& item) {
    return item.Kind != ItemKind::Text && item.Kind != ItemKind::Rect &&
           item.Kind != ItemKind::Line;
}

QByteArray ItemPicturePng(const PreparedItem& item, double scale) {
    // The size is rounded up and is at least one pixel. Example: W 100.2 at scale 2 gives 201
    // pixels.
    const int w = std::max(1, int(std::ceil(item.W * scale)));
    const int h = std::max(1, int(std::ceil(item.H * scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends before the image is saved. The scale and
        // translation put the item's top-left corner at the image origin.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-item.X, -item.Y);
        RenderItem(p, item);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QString HtmlColor(std::int32_t color) {
    if (color == kColorNone)
        return {};
    const QColor c = ColorFromInt(color);
    // An invalid or fully transparent colour gives nothing. Otherwise the colour is written as
    // uppercase "#RRGGBB".
    return c.isValid() && c.alpha() > 0 ? c.name(QColor::HexRgb).toUpper() : QString();
}

QString FrameBorderText(const FrameSpec& frame, FrameSide side, const QString& width) {
    if (!(frame.Typ & side))
        return QStringLiteral("none");
    // Any style other than double, solid or dot is written as dashed.
    const char* style = frame.Style == FrameStyle::Double  ? "double"
                        : frame.Style == FrameStyle::Solid ? "solid"
                        : frame.Style == FrameStyle::Dot   ? "dotted"
                                                           : "dashed";
    const QString color = HtmlColor(frame.Color);
    // Example: a solid red side with width "1px" gives "1px solid #FF0000". A side without a
    // usable colour is written as black.
    return QStringLiteral("%1 %2 %3")
        .arg(width, QLatin1String(style), color.isEmpty() ? QStringLiteral("#000000") : color);
}

}  // namespace reportengine
