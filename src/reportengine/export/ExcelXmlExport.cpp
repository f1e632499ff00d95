/*
 * Writes one export grid as an XML spreadsheet workbook into the filter's staging file. Writer
 * makes two passes over the grid's cells. The first reduces each cell's look to a style key and
 * numbers the distinct styles. The second writes the table, in which each grid row is placed at
 * the output row that SheetRows assigns, cells carry merges, a style id and typed data, and row
 * page breaks follow. TfrxXMLExport::WriteSheet drives it and turns a failed file into the
 * filter's error text.
 */
#include "reportengine/export/ExcelXmlExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamWriter>

#include <cmath>

namespace reportengine {

namespace {

const char* const kSheetNs = "urn:schemas-microsoft-com:office:spreadsheet";
const char* const kExcelNs = "urn:schemas-microsoft-com:office:excel";

QString lineStyle(FrameStyle s) {
    switch (s) {
        case FrameStyle::Dash:
            return QStringLiteral("Dash");
        case FrameStyle::Dot:
            return QStringLiteral("Dot");
        case FrameStyle::DashDot:
            return QStringLiteral("DashDot");
        case FrameStyle::DashDotDot:
            return QStringLiteral("DashDotDot");
        case FrameStyle::Double:
            return QStringLiteral("Double");
        case FrameStyle::Solid:
            break;
    }
    // Solid, and any style not listed above, becomes a continuous line.
    return QStringLiteral("Continuous");
}

// Maps a border width in px to the format's weight of 1 to 3. For example 1 px gives 1, 2 px gives
// 2, and 3 px or more gives 3.
int weight(double px) {
    return px <= 1.5 ? 1 : px <= 2.5 ? 2 : 3;
}

// Seventeen significant digits, so that a double read back from the text is the same value.
QString number(double v) {
    return QString::number(v, 'g', 17);
}

class Writer {
public:
    Writer(QIODevice* out, const ExportGrid& grid, const SheetRows& rows, bool background)
        : w(out), FGrid(grid), FRows(rows), FBackground(background) {}

    // collectStyles must run before writeTable, because writeCell looks up each cell's id by the
    // same key that collectStyles stored.
    void Write() {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeProcessingInstruction(QStringLiteral("mso-application"),
                                     QStringLiteral("progid=\"Excel.Sheet\""));
        w.writeDefaultNamespace(kSheetNs);
        w.writeNamespace(QString::fromLatin1(kSheetNs), QStringLiteral("ss"));
        w.writeNamespace(QString::fromLatin1(kExcelNs), QStringLiteral("x"));
        w.writeStartElement(QStringLiteral("Workbook"));
        collectStyles();
        writeStyles();
        w.writeStartElement(QStringLiteral("Worksheet"));
        w.writeAttribute(kSheetNs, QStringLiteral("Name"), ExportTexts()("SheetName"));
        writeTable();
        writeOptions();
        w.writeEndElement();  // Worksheet
        w.writeEndElement();  // Workbook
        w.writeEndDocument();
    }

private:
    void collectStyles() {
        for (const GridCell& c : FGrid.Cells) {
            const SheetCellStyle s = SheetStyleOf(c, FBackground);
            const QString key = s.Key();
            if (!FStyleIds.contains(key)) {
                // Ids are handed out as s1, s2 and so on in first-seen order. writeStyles rebuilds
                // each id from the style's position, so the ids stored here and the ids written
                // there stay matched.
                FStyleIds.insert(key, QStringLiteral("s%1").arg(FStyles.size() + 1));
                FStyles.push_back(s);
            }
        }
    }

    void writeStyles() {
        w.writeStartElement(QStringLiteral("Styles"));
        for (std::size_t i = 0; i < FStyles.size(); ++i)
            writeStyle(FStyles[i], QStringLiteral("s%1").arg(i + 1));
        w.writeEndElement();
    }

    void writeStyle(const SheetCellStyle& s, const QString& id) {
        w.writeStartElement(QStringLiteral("Style"));
        w.writeAttribute(kSheetNs, QStringLiteral("ID"), id);
        w.writeEmptyElement(QStringLiteral("Alignment"));
        // Both tables are indexed by the alignment's numeric value, so their order has to follow
        // the order of the alignment enums.
        static const char* const h[] = {"Left", "Right", "Center", "Justify"};
        static const char* const v[] = {"Top", "Bottom", "Center"};
        w.writeAttribute(kSheetNs, QStringLiteral("Horizontal"), h[int(s.HAlignment)]);
        w.writeAttribute(kSheetNs, QStringLiteral("Vertical"), v[int(s.VAlignment)]);
        if (s.Wrap)
            w.writeAttribute(kSheetNs, QStringLiteral("WrapText"), QStringLiteral("1"));
        // A rotation of 270 is written as -90. Any other angle, such as 180, gets no Rotate
        // attribute and the text stays unturned.
        if (s.Rotation == 90 || s.Rotation == 270)  // the format turns text by -90..90 only
            w.writeAttribute(kSheetNs, QStringLiteral("Rotate"),
                             QString::number(s.Rotation == 90 ? 90 : -90));
        writeBorders(s.Frame);
        w.writeEmptyElement(QStringLiteral("Font"));
        w.writeAttribute(kSheetNs, QStringLiteral("FontName"), s.Font.Name);
        w.writeAttribute(kExcelNs, QStringLiteral("CharSet"), QStringLiteral("204"));
        w.writeAttribute(kSheetNs, QStringLiteral("Size"), number(s.Font.Size));
        // An empty colour text leaves the attribute out, so the format's default colour applies.
        if (const QString c = HtmlColor(s.Font.Color); !c.isEmpty())
            w.writeAttribute(kSheetNs, QStringLiteral("Color"), c);
        if (s.Font.Style & fsBold)
            w.writeAttribute(kSheetNs, QStringLiteral("Bold"), QStringLiteral("1"));
        if (s.Font.Style & fsItalic)
            w.writeAttribute(kSheetNs, QStringLiteral("Italic"), QStringLiteral("1"));
        if (s.Font.Style & fsUnderline)
            w.writeAttribute(kSheetNs, QStringLiteral("Underline"), QStringLiteral("Single"));
        if (s.Font.Style & fsStrikeOut)
            w.writeAttribute(kSheetNs, QStringLiteral("StrikeThrough"), QStringLiteral("1"));
        if (const QString fill = HtmlColor(s.Fill); !fill.isEmpty()) {
            w.writeEmptyElement(QStringLiteral("Interior"));
            w.writeAttribute(kSheetNs, QStringLiteral("Color"), fill);
            w.writeAttribute(kSheetNs, QStringLiteral("Pattern"), QStringLiteral("Solid"));
        }
        if (!s.NumberFormat.isEmpty()) {
            w.writeEmptyElement(QStringLiteral("NumberFormat"));
            w.writeAttribute(kSheetNs, QStringLiteral("Format"), s.NumberFormat);
        }
        w.writeEndElement();
    }

    void writeBorders(const FrameSpec& f) {
        // A frame with no side bits set writes no Borders element at all.
        if (!f.Typ)
            return;
        w.writeStartElement(QStringLiteral("Borders"));
        const std::pair<FrameSide, const char*> sides[] = {
            {ftLeft, "Left"}, {ftRight, "Right"}, {ftTop, "Top"}, {ftBottom, "Bottom"}};
        // Each side is written only when its bit is set in the frame type, and all written sides
        // share one style, weight and colour.
        for (const auto& [side, name] : sides) {
            if (!(f.Typ & side))
                continue;
            w.writeEmptyElement(QStringLiteral("Border"));
            w.writeAttribute(kSheetNs, QStringLiteral("Position"), name);
            w.writeAttribute(kSheetNs, QStringLiteral("LineStyle"), lineStyle(f.Style));
            w.writeAttribute(kSheetNs, QStringLiteral("Weight"), QString::number(weight(f.Width)));
            if (const QString c = HtmlColor(f.Color); !c.isEmpty())
                w.writeAttribute(kSheetNs, QStringLiteral("Color"), c);
        }
        w.writeEndElement();
    }

    void writeTable() {
        w.writeStartElement(QStringLiteral("Table"));
        for (int c = 0; c < FGrid.ColCount(); ++c) {
            w.writeEmptyElement(QStringLiteral("Column"));
            w.writeAttribute(kSheetNs, QStringLiteral("Width"), number(PxToPt(FGrid.ColWidth(c))));
        }
        std::size_t next = 0;
        for (int r = 0; r < FGrid.RowCount(); ++r) {
            // OutRow maps a grid row to its output row, and a negative value means the row is not
            // written. Because the 1-based Index attribute is explicit, the output can skip row
            // numbers.
            const int out = FRows.OutRow[std::size_t(r)];
            if (out < 0)
                continue;
            w.writeStartElement(QStringLiteral("Row"));
            w.writeAttribute(kSheetNs, QStringLiteral("Index"), QString::number(out + 1));
            w.writeAttribute(kSheetNs, QStringLiteral("Height"),
                             number(PxToPt(FGrid.RowHeight(r))));
            for (; next < FGrid.Cells.size() && FGrid.Cells[next].Row == r; ++next)
                writeCell(FGrid.Cells[next]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    void writeCell(const GridCell& c) {
        w.writeStartElement(QStringLiteral("Cell"));
        w.writeAttribute(kSheetNs, QStringLiteral("Index"), QString::number(c.Col + 1));
        if (c.ColSpan > 1)
            w.writeAttribute(kSheetNs, QStringLiteral("MergeAcross"),
                             QString::number(c.ColSpan - 1));
        // MergeDown is counted in output rows, not grid rows. For example, a cell spanning grid
        // rows 4 to 6 that map to output rows 3, 4 and 5 merges down 2.
        const int down =
            FRows.OutRow[std::size_t(c.Row + c.RowSpan - 1)] - FRows.OutRow[std::size_t(c.Row)];
        if (down > 0)
            w.writeAttribute(kSheetNs, QStringLiteral("MergeDown"), QString::number(down));
        // The key is built exactly as in collectStyles, so the id is always found.
        w.writeAttribute(kSheetNs, QStringLiteral("StyleID"),
                         FStyleIds.value(SheetStyleOf(c, FBackground).Key()));
        const CellValue v = CellValueOf(c);
        // A cell with no value kind and no text gets only its style, with no Data element.
        if (v.Kind != ItemValueKind::None || !v.Text.isEmpty()) {
            w.writeStartElement(QStringLiteral("Data"));
            if (v.Kind == ItemValueKind::Number) {
                w.writeAttribute(kSheetNs, QStringLiteral("Type"), QStringLiteral("Number"));
                w.writeCharacters(number(v.Value));
            } else if (v.Kind == ItemValueKind::Date) {
                w.writeAttribute(kSheetNs, QStringLiteral("Type"), QStringLiteral("DateTime"));
                w.writeCharacters(TfrxXMLExport::DateTimeText(v.Value));
            } else {
                w.writeAttribute(kSheetNs, QStringLiteral("Type"), QStringLiteral("String"));
                w.writeCharacters(v.Text);
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    void writeOptions() {
        w.writeStartElement(kExcelNs, QStringLiteral("WorksheetOptions"));
        // The page-break block is written only when there are breaks, and each row number goes out
        // as SheetRows holds it.
        if (!FRows.Breaks.empty()) {
            w.writeStartElement(kExcelNs, QStringLiteral("PageBreaks"));
            w.writeStartElement(kExcelNs, QStringLiteral("RowBreaks"));
            for (int row : FRows.Breaks) {
                w.writeStartElement(kExcelNs, QStringLiteral("RowBreak"));
                w.writeTextElement(kExcelNs, QStringLiteral("Row"), QString::number(row));
                w.writeEndElement();
            }
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    QXmlStreamWriter w;
    const ExportGrid& FGrid;
    const SheetRows& FRows;
    const bool FBackground;
    std::vector<SheetCellStyle> FStyles;
    QHash<QString, QString> FStyleIds;
};

}  // namespace

QString TfrxXMLExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::XML);
}

// Serial day numbers are counted from 1899-12-30, the spreadsheet epoch, and rounded to whole
// milliseconds. For example, 1.5 gives 1899-12-31T12:00:00.000. Working in UTC avoids shifts from
// daylight saving.
QString TfrxXMLExport::DateTimeText(double serial) {
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return base.addMSecs(qint64(std::llround(serial * 86400000.0)))
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Writes into the staging file, which Export renames to the chosen name only after the whole
// export succeeds. Any error names the target file, not the hidden staging file.
bool TfrxXMLExport::WriteSheet(const ExportGrid& grid, const SheetRows& rows) {
    QFile file(StagingPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return SetError(QStringLiteral("%1: %2").arg(TargetPath(), file.errorString()));
    Writer(&file, grid, rows, FBackground).Write();
    // The XML writer reports no failure of its own here, so the file's flush result and error
    // state decide the outcome.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return SetError(QStringLiteral("%1: %2").arg(TargetPath(), file.errorString()));
    return true;
}

}  // namespace reportengine
