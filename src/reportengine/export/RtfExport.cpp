/*
 * Writes the pages as one RTF document in which each page becomes a section holding a single table
 * built from the page's export grid. Start clears the font and colour lists and opens a temporary
 * body file. ExportPage then appends each page's section and table to that file, adding fonts and
 * colours to the lists as cells use them. Finish writes the header, whose font and colour tables
 * need those complete lists, to the staging path and copies the body after it. Within a page,
 * section() must run before table(), because it sets the top margin and the trailer deficit that
 * table() reads.
 */
#include "reportengine/export/RtfExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportGrid.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/render/Colors.h"

#include <QFile>
#include <QTemporaryFile>

#include <cmath>

namespace reportengine {

namespace {

// RTF measures in twips: 1440 per inch, so 15 per pixel at 96 dpi.
int twips(double px) {
    // At 96 dpi one pixel is 1440 / 96 = 15 twips, so 10 px gives 150; lround rounds halves away
    // from zero.
    return int(std::lround(px * 15));
}

int mmTwips(double mm) {
    // For example, 210 mm gives 210 * 1440 / 25.4 = 11905.5, which rounds to 11906.
    return int(std::lround(mm * 1440 / 25.4));
}

QByteArray num(int n) {
    return QByteArray::number(n);
}

// Solid, and any value not listed, falls through to the single solid border \brdrs.
const char* borderStyle(FrameStyle style) {
    switch (style) {
        case FrameStyle::Dash:
            return "\\brdrdash";
        case FrameStyle::Dot:
            return "\\brdrdot";
        case FrameStyle::DashDot:
            return "\\brdrdashd";
        case FrameStyle::DashDotDot:
            return "\\brdrdashdd";
        case FrameStyle::Double:
            return "\\brdrdb";
        case FrameStyle::Solid:
            break;
    }
    return "\\brdrs";
}

const char* alignment(HAlign a) {
    switch (a) {
        case HAlign::Right:
            return "\\qr";
        case HAlign::Center:
            return "\\qc";
        case HAlign::Block:
            return "\\qj";
        case HAlign::Left:
            break;
    }
    return "\\ql";
}

const char* verticalAlignment(VAlign a) {
    switch (a) {
        case VAlign::Bottom:
            return "\\clvertalb";
        case VAlign::Center:
            return "\\clvertalc";
        case VAlign::Top:
            break;
    }
    return "\\clvertalt";
}

// The paragraph every table must be followed by takes this much height; the section's bottom
// margin gives it back (with as much again for the readers' rounding of row heights), so a page
// filled to its margin does not spill onto a new one.
constexpr int kTrailerTwips = 20;
constexpr int kTrailerRoom = 2 * kTrailerTwips;

// A negative \sl makes the line exactly h twips tall, and \fs2 keeps the font from raising it. For
// example, 2 px gives "\sl-30". A height that rounds to zero or below writes nothing.
QByteArray spacer(double heightPx) {
    const int h = twips(heightPx);
    return h > 0 ? "\\pard\\plain\\fs2\\sl-" + num(h) + "\\slmult0\\par\n" : QByteArray();
}

}  // namespace

TfrxRTFExport::TfrxRTFExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxRTFExport::~TfrxRTFExport() = default;

QString TfrxRTFExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::RTF);
}

QByteArray TfrxRTFExport::EscapeText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += '\\', out += char(c);
        else if (c == u'\n')
            out += "\\line ";
        else if (c == u'\t')
            out += "\\tab ";
        else if (c < 0x20)
            continue;
        else if (c < 0x80)
            out += char(c);
        else  // RTF numbers are signed 16-bit; a surrogate pair is two of them
            out += "\\u" + num(int(std::int16_t(c))) + '?';
    }
    return out;
}

// A linear search keeps each name once, and its position is the \f number the header gives it.
int TfrxRTFExport::fontIndex(const QString& name) {
    qsizetype at = FFonts.indexOf(name);
    if (at < 0) {
        FFonts << name;
        at = FFonts.size() - 1;
    }
    return int(at);
}

// Positions are shifted by one because the header's colour table opens with an empty entry, so the
// first colour added is \cf1.
int TfrxRTFExport::colorIndex(std::int32_t color) {
    qsizetype at = FColors.indexOf(color);
    if (at < 0) {
        FColors << color;
        at = FColors.size() - 1;
    }
    return int(at) + 1;  // 0 is the reader's automatic colour
}

// Clearing here keeps indices from an earlier run out of this document. The body goes to a
// temporary file because the header can only be written once every font and colour is known.
bool TfrxRTFExport::Start(int) {
    FFonts.clear();
    FColors.clear();
    FBody = std::make_unique<QTemporaryFile>();
    if (!FBody->open())
        return SetError(ExportTexts()("TempNotCreated").arg(FBody->errorString()));
    return true;
}

// The bottom margin is reduced by kTrailerRoom. For example, 20 px of bottom room is 300 twips, so
// \margbsxn is 260 and the deficit is 0. With 1 px (15 twips) the margin is 0 and the deficit is
// 25, which the last row gives up.
QByteArray TfrxRTFExport::section(const PreparedPage& page, const ExportGrid& grid, int ordinal) {
    // Items may reach into the margins (page headers and footers often do); the section's
    // margins then shrink to them, so the page holds what the preview shows on it.
    FTopPx = page.TopMargin * kPixelsPerMm;
    double bottomPx = page.BottomMargin * kPixelsPerMm;
    if (!grid.RowY.empty()) {
        // The top margin moves up to the first row when that row reaches into it, but never above
        // the paper's edge or below the page's own margin.
        FTopPx = std::clamp(grid.RowY.front(), 0.0, FTopPx);
        bottomPx = std::clamp(PageHeightPx(page) - grid.RowY.back(), 0.0, bottomPx);
    }
    // The first page opens the document's first section, so it needs no \sect. Later pages start a
    // new section, either on a new page or continuing on the same one.
    QByteArray s = ordinal == 0
                       ? "\\sectd"
                       : (FExportPageBreaks ? "\\sect\\sectd\\sbkpage" : "\\sect\\sectd\\sbknone");
    s += "\\pgwsxn" + num(mmTwips(page.PaperWidth)) + "\\pghsxn" + num(mmTwips(page.PaperHeight));
    s += "\\marglsxn" + num(mmTwips(page.LeftMargin)) + "\\margrsxn" +
         num(mmTwips(page.RightMargin));
    s += "\\margtsxn" + num(twips(FTopPx)) + "\\margbsxn" +
         num(std::max(0, twips(bottomPx) - kTrailerRoom));
    // Content down to the paper's edge: the last row gives the trailing paragraph its room.
    FTrailerDeficit = std::max(0, kTrailerRoom - twips(bottomPx));
    if (page.Landscape)
        s += "\\lndscpsxn";
    return s + "\n";
}

// A row-spanning cell is marked \clvmgf on its first row and \clvmrg on the rows it covers. Its
// top border is drawn only on the first row and its bottom border only on the last, so no line
// appears inside the span. Border widths are clamped to 1..75 twips.
QByteArray TfrxRTFExport::cellDefinition(const GridCell& cell, bool first, bool last,
                                         double rightPx) {
    QByteArray d;
    if (cell.RowSpan > 1)
        d += first ? "\\clvmgf" : "\\clvmrg";
    if (cell.Item)
        d += verticalAlignment(cell.Item->VAlignment);
    const FrameSpec& f = cell.Frame;
    const std::pair<std::uint8_t, const char*> sides[] = {{ftTop, "\\clbrdrt"},
                                                          {ftLeft, "\\clbrdrl"},
                                                          {ftBottom, "\\clbrdrb"},
                                                          {ftRight, "\\clbrdrr"}};
    for (const auto& [side, word] : sides) {
        if (!(f.Typ & side) || (side == ftTop && !first) || (side == ftBottom && !last))
            continue;
        d += QByteArray(word) + borderStyle(f.Style) + "\\brdrw" +
             num(std::clamp(twips(f.Width), 1, 75)) + "\\brdrcf" + num(colorIndex(f.Color));
    }
    if (FBackground && cell.Fill != kColorNone)
        d += "\\clcbpat" + num(colorIndex(cell.Fill));
    // \cellx takes the right edge relative to the left margin, which is why ExportPage sets
    // FLeftMarginPx first.
    return d + "\\cellx" + num(twips(rightPx - FLeftMarginPx)) + "\n";
}

// Fillers, empty cells and pictures with FExportPictures cleared all give an empty cell.
QByteArray TfrxRTFExport::cellContent(const GridCell& cell) {
    QByteArray c = "\\pard\\intbl";
    const PreparedItem* it = cell.IsFiller ? nullptr : cell.Item;
    if (!it)
        return c + "\\cell\n";
    if (IsPictureItem(*it)) {
        if (!FExportPictures)
            return c + "\\cell\n";
        const QByteArray png = ItemPicturePng(*it, 2);
        // \picw and \pich carry the item's size in pixels, and the goal sizes carry it in twips (W
        // = 100 gives \picwgoal1500). The PNG follows as hex.
        return c + "\\qc{\\pict\\pngblip\\picw" + num(int(std::lround(it->W))) + "\\pich" +
               num(int(std::lround(it->H))) + "\\picwgoal" + num(twips(it->W)) + "\\pichgoal" +
               num(twips(it->H)) + "\n" + png.toHex() + "}\\cell\n";
    }
    const FontSpec& font = it->Font;
    c += alignment(it->HAlignment);
    // Outside a group, so that the cell's end mark has the text's size and cannot make the row
    // taller than the text.
    c += "\\plain\\f" + num(fontIndex(font.Name)) + "\\fs" + num(int(std::lround(font.Size * 2)));
    if (font.Style & fsBold)
        c += "\\b";
    if (font.Style & fsItalic)
        c += "\\i";
    if (font.Style & fsUnderline)
        c += "\\ul";
    if (font.Style & fsStrikeOut)
        c += "\\strike";
    c += "\\cf" + num(colorIndex(font.Color)) + " " + EscapeText(CellText(cell)) + "\\cell\n";
    return c;
}

QByteArray TfrxRTFExport::table(const ExportGrid& grid) {
    // Empty grid rows are added up in gap and written as one spacer just before the next row in
    // use. Rows after the last row in use are never written.
    QByteArray out = spacer(grid.RowY.empty() ? 0 : grid.RowY[0] - FTopPx);
    const int cols = grid.ColCount();
    // For each column, the cell from an earlier row whose row span still reaches down, or null.
    std::vector<const GridCell*> above(std::size_t(std::max(cols, 0)), nullptr);
    const std::vector<bool> inUse = grid.RowsInUse();
    int lastUsed = int(inUse.size()) - 1;
    while (lastUsed >= 0 && !inUse[std::size_t(lastUsed)])
        --lastUsed;
    double gap = 0;  // rows without cells, written as one spacer
    for (GridRowCursor cursor(grid); !cursor.AtEnd(); cursor.Next()) {
        const int r = cursor.Row();
        if (!inUse[std::size_t(r)]) {
            gap += grid.RowHeight(r);
            continue;
        }
        out += spacer(gap);
        gap = 0;
        // The last row in use gives up FTrailerDeficit but keeps at least 1 twip. For example, 20
        // px is 300 twips, and a deficit of 25 leaves 275.
        const int height =
            std::max(1, twips(grid.RowHeight(r)) - (r == lastUsed ? FTrailerDeficit : 0));
        QByteArray defs = "\\trowd\\trgaph0\\trpaddl30\\trpaddr30\\trpaddfl3\\trpaddfr3\\trleft" +
                          num(twips(grid.ColX[0] - FLeftMarginPx)) + "\\trrh" +
                          num(FWysiwyg ? -height : height);
        if (FAutoSize)
            defs += "\\trautofit1";
        defs += "\n";
        QByteArray cells;
        for (int c = 0; c < cols;) {
            const GridCell* start = cursor.StartAt(c);
            const GridCell* cover = start ? nullptr : above[std::size_t(c)];
            if (start || (cover && cursor.Covered(c))) {
                const GridCell& cell = start ? *start : *cover;
                // A cell's column span is written as one \cellx reaching its right column edge.
                // above is cleared on the cell's last row so the next row does not count it again.
                const bool last = cell.Row + cell.RowSpan - 1 == r;
                const int end = cell.Col + cell.ColSpan;
                defs += cellDefinition(cell, start != nullptr, last, grid.ColX[std::size_t(end)]);
                cells += start ? cellContent(cell) : QByteArray("\\pard\\intbl\\cell\n");
                for (int k = cell.Col; k < end; ++k)
                    above[std::size_t(k)] = last ? nullptr : &cell;
                c = end;
                continue;
            }
            // Uncovered columns up to the next starting or covered cell are merged into a single
            // empty cell.
            int end = c + 1;
            while (end < cols && !cursor.StartAt(end) &&
                   !(above[std::size_t(end)] && cursor.Covered(end)))
                ++end;
            defs += "\\cellx" + num(twips(grid.ColX[std::size_t(end)] - FLeftMarginPx)) + "\n";
            cells += "\\pard\\intbl\\cell\n";
            c = end;
        }
        out += defs + cells + "\\row\n";
    }
    // RTF requires a paragraph after a table; this one is kTrailerTwips tall, the height the
    // section's margin set aside.
    return out + "\\pard\\plain\\fs2\\sl-" + num(kTrailerTwips) + "\\slmult0\\par\n";
}

bool TfrxRTFExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    FLeftMarginPx = page.LeftMargin * kPixelsPerMm;
    GridOptions options;
    options.Background = FBackground;
    const ExportGrid grid = BuildExportGrid(page, options);
    QByteArray bytes = section(page, grid, ordinal);  // sets the margins table() uses
    QByteArray body = table(grid);
    if (ordinal > 0 && FExportPageBreaks) {
        // LibreOffice keeps a table that follows a page-breaking section on the page before; a
        // page break before the page's first paragraph holds in every reader.
        const qsizetype first = body.indexOf("\\pard");
        if (first >= 0)
            body.insert(first + 5, "\\pagebb");
    }
    bytes += body;
    if (FBody->write(bytes) != bytes.size())
        return SetError(ExportTexts()("TempNotWritten").arg(FBody->errorString()));
    return true;
}

QByteArray TfrxRTFExport::header() const {
    QByteArray h = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\n{\\fonttbl";
    // When no text cell used a font, Arial is still declared as \f0 so the table is not empty.
    const QStringList fonts = FFonts.isEmpty() ? QStringList{QStringLiteral("Arial")} : FFonts;
    for (qsizetype i = 0; i < fonts.size(); ++i)
        h += "{\\f" + num(int(i)) + "\\fnil\\fcharset204 " + EscapeText(fonts[i]) + ";}";
    h += "}\n{\\colortbl;";
    for (const std::int32_t value : FColors) {
        const QColor c = ColorFromInt(value);
        h += "\\red" + num(c.red()) + "\\green" + num(c.green()) + "\\blue" + num(c.blue()) + ";";
    }
    h += "}\n{\\*\\generator " + EscapeText(FCreator) + ";}\n";
    return h;
}

bool TfrxRTFExport::Finish(bool ok) {
    // Moving the body into a local releases the temporary file on every return path, failed ones
    // included.
    std::unique_ptr<QTemporaryFile> body = std::move(FBody);
    if (!ok)
        return false;
    QFile out(StagingPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(header()) < 0)
        return SetError(QStringLiteral("%1: %2").arg(TargetPath(), out.errorString()));
    body->seek(0);
    while (!body->atEnd()) {
        const QByteArray chunk = body->read(1 << 20);
        if (out.write(chunk) != chunk.size())
            return SetError(QStringLiteral("%1: %2").arg(TargetPath(), out.errorString()));
    }
    // The closing brace ends the group that the header's "{\rtf1" opened.
    if (out.write("}\n") != 2 || !out.flush())
        return SetError(QStringLiteral("%1: %2").arg(TargetPath(), out.errorString()));
    return true;
}

}  // namespace reportengine
