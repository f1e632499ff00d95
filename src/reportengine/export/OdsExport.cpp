/*
 * Writes a spreadsheet grid as an OpenDocument spreadsheet package. ContentWriter turns the grid
 * and its row mapping into content.xml: fonts, shared column, row and cell styles with their
 * number or date data styles, and one table whose rows follow the rows chosen for output. Pictures
 * met while writing cells are rendered to PNG and gathered in ContentWriter::Pictures. WriteSheet
 * then lists them in the manifest and stores them in the zip beside a fixed styles.xml, so the
 * content has to be built before the package is put together.
 */
#include "reportengine/export/OdsExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/OdfParts.h"
#include "reportengine/export/ZipPackage.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamWriter>

#include <cmath>
#include <map>

namespace reportengine {

namespace {

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kMime = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");

// Declares every prefix once on the root element, so the namespaced writer calls below need no
// further declarations.
void declareNamespaces(QXmlStreamWriter& w) {
    const std::pair<const QString*, const char*> spaces[] = {
        {&kOffice, "office"}, {&kStyle, "style"},   {&kText, "text"},
        {&kTable, "table"},   {&kDraw, "draw"},     {&kFo, "fo"},
        {&kXlink, "xlink"},   {&kNumber, "number"}, {&kSvg, "svg"}};
    for (const auto& [uri, prefix] : spaces)
        w.writeNamespace(*uri, QString::fromLatin1(prefix));
}

// The ODF data style for an Excel number-format code; written into `w`.
void writeDataStyle(QXmlStreamWriter& w, const QString& name, const QString& code, bool date) {
    if (!date) {
        w.writeStartElement(kNumber, "number-style");
        w.writeAttribute(kStyle, "name", name);
        // Decimals are the zeros directly after the first dot: "#,##0.00" gives 2, and "0" gives 0
        // because dot is -1 and the loop never runs.
        const qsizetype dot = code.indexOf(u'.');
        int decimals = 0;
        for (qsizetype i = dot + 1; dot >= 0 && i < code.size() && code[i] == u'0'; ++i)
            ++decimals;
        // An E anywhere makes the number scientific with two exponent digits, as in "0.00E+00";
        // otherwise a comma switches on thousands grouping.
        w.writeEmptyElement(kNumber, code.contains(u'E') ? "scientific-number" : "number");
        w.writeAttribute(kNumber, "decimal-places", QString::number(decimals));
        w.writeAttribute(kNumber, "min-decimal-places", QString::number(decimals));
        w.writeAttribute(kNumber, "min-integer-digits", "1");
        if (code.contains(u'E'))
            w.writeAttribute(kNumber, "min-exponent-digits", "2");
        else if (code.contains(u','))
            w.writeAttribute(kNumber, "grouping", "true");
        w.writeEndElement();
        return;
    }
    w.writeStartElement(kNumber, "date-style");
    w.writeAttribute(kStyle, "name", name);
    bool afterHours = false;
    // The code is read as runs of one letter, case ignored. A run of two or more asks for the long
    // form, so "d" is a short day and "dd" a long one.
    for (qsizetype i = 0; i < code.size();) {
        const QChar ch = code[i].toLower();
        qsizetype n = 1;
        while (i + n < code.size() && code[i + n].toLower() == ch)
            ++n;
        const bool longForm = n >= 2;
        // An m run means minutes when the last element written was hours or when an s still
        // follows; otherwise it is a month. In "dd.mm.yyyy hh:mm" the first mm is a month and the
        // second is minutes, because the literal ':' between hh and mm does not reset afterHours.
        const bool minutes = ch == u'm' && (afterHours || code.mid(i + n).contains(u's'));
        const char* element = ch == u'd'   ? "day"
                              : ch == u'y' ? "year"
                              : ch == u'h' ? "hours"
                              : ch == u's' ? "seconds"
                              : minutes    ? "minutes"
                              : ch == u'm' ? "month"
                                           : nullptr;
        if (element) {
            w.writeEmptyElement(kNumber, element);
            w.writeAttribute(kNumber, "style", longForm ? "long" : "short");
            afterHours = ch == u'h';
            i += n;
        } else {
            // Any other character becomes a literal text element of its own, one per character
            // even within a run of equal ones.
            w.writeTextElement(kNumber, "text", code.mid(i, 1));
            ++i;
        }
    }
    w.writeEndElement();
}

// Writes content.xml for one grid. FColumnStyle and FRowStyle are indexed by grid column and grid
// row, and FCellStyles maps a cell style key to its name. writeStyles fills all three before
// writeRows reads them, so Content keeps that order; Pictures is complete only after Content
// returns.
class ContentWriter {
public:
    ContentWriter(const ExportGrid& grid, const SheetRows& rows, bool background)
        : FGrid(grid), FRows(rows), FBackground(background) {}

    QByteArray Content() {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument();
        declareNamespaces(w);
        w.writeStartElement(kOffice, "document-content");
        w.writeAttribute(kOffice, "version", "1.2");
        // Fonts are gathered first because their declarations must come before the automatic
        // styles that name them.
        collectFonts();
        w.writeStartElement(kOffice, "font-face-decls");
        for (const QString& font : FFonts) {
            w.writeEmptyElement(kStyle, "font-face");
            w.writeAttribute(kStyle, "name", font);
            w.writeAttribute(kSvg, "font-family", font);
        }
        w.writeEndElement();
        w.writeStartElement(kOffice, "automatic-styles");
        writeStyles(w);
        w.writeEndElement();
        w.writeStartElement(kOffice, "body");
        w.writeStartElement(kOffice, "spreadsheet");
        w.writeStartElement(kTable, "table");
        w.writeAttribute(kTable, "name", ExportTexts()("SheetName"));
        // One table-column element for each grid column, each naming the style writeStyles gave
        // its width.
        for (int c = 0; c < FGrid.ColCount(); ++c) {
            w.writeEmptyElement(kTable, "table-column");
            w.writeAttribute(kTable, "style-name", FColumnStyle[std::size_t(c)]);
        }
        writeRows(w);
        w.writeEndElement();  // table
        w.writeEndElement();  // spreadsheet
        w.writeEndElement();  // body
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

    // name -> PNG bytes of the pictures the content refers to.
    std::vector<std::pair<QString, QByteArray>> Pictures;

private:
    void collectFonts() {
        for (const GridCell& c : FGrid.Cells)
            if (c.Item && !FFonts.contains(c.Item->Font.Name))
                FFonts.push_back(c.Item->Font.Name);
        // Arial is always declared, since styles.xml uses it as the default cell font.
        if (!FFonts.contains(QStringLiteral("Arial")))
            FFonts.push_back(QStringLiteral("Arial"));
    }

    void writeStyles(QXmlStreamWriter& w) {
        std::map<QString, QString> widths;
        for (int c = 0; c < FGrid.ColCount(); ++c) {
            const QString width = OdfPoints(FGrid.ColWidth(c));
            // Columns of equal formatted width share a style. The number is taken before
            // insertion, so widths 10pt, 20pt, 10pt give co1, co2, co1.
            auto [it, added] = widths.emplace(width, QStringLiteral("co%1").arg(widths.size() + 1));
            if (added) {
                w.writeStartElement(kStyle, "style");
                w.writeAttribute(kStyle, "name", it->second);
                w.writeAttribute(kStyle, "family", "table-column");
                w.writeEmptyElement(kStyle, "table-column-properties");
                w.writeAttribute(kStyle, "column-width", width);
                w.writeEndElement();
            }
            FColumnStyle.push_back(it->second);
        }
        std::map<QString, QString> rowStyles;
        for (int r = 0; r < FGrid.RowCount(); ++r) {
            // Every grid row gets a style entry, even one with no output row (OutRow -1), so
            // FRowStyle stays indexed by grid row. Breaks must be sorted for binary_search.
            const int out = FRows.OutRow[std::size_t(r)];
            const bool pageBreak =
                out >= 0 && std::binary_search(FRows.Breaks.begin(), FRows.Breaks.end(), out);
            const QString height = OdfPoints(FGrid.RowHeight(r));
            // The "|p" suffix keeps a row that starts a printed page apart from a row of the same
            // height that does not, since only the first carries break-before.
            const QString key = height + (pageBreak ? "|p" : "");
            auto [it, added] =
                rowStyles.emplace(key, QStringLiteral("ro%1").arg(rowStyles.size() + 1));
            if (added) {
                w.writeStartElement(kStyle, "style");
                w.writeAttribute(kStyle, "name", it->second);
                w.writeAttribute(kStyle, "family", "table-row");
                w.writeEmptyElement(kStyle, "table-row-properties");
                w.writeAttribute(kStyle, "row-height", height);
                w.writeAttribute(kStyle, "use-optimal-row-height", "false");
                w.writeAttribute(kFo, "break-before", pageBreak ? "page" : "auto");
                w.writeEndElement();
            }
            FRowStyle.push_back(it->second);
        }
        for (const GridCell& c : FGrid.Cells) {
            const SheetCellStyle s = SheetStyleOf(c, FBackground);
            const QString key = s.Key();
            if (FCellStyles.contains(key))
                continue;
            // A cell style and its data style share one number: the third distinct key gets ce3
            // and, with a number format, N3. The data style is written before the cell style that
            // refers to it. Its date form is taken from the first cell seen with this key.
            const QString name = QStringLiteral("ce%1").arg(FCellStyles.size() + 1);
            FCellStyles.insert(key, name);
            QString dataStyle;
            if (!s.NumberFormat.isEmpty()) {
                dataStyle = QStringLiteral("N%1").arg(FCellStyles.size());
                writeDataStyle(w, dataStyle, s.NumberFormat,
                               c.Item && c.Item->ValueKind == ItemValueKind::Date);
            }
            writeCellStyle(w, name, s, dataStyle);
        }
    }

    void writeCellStyle(QXmlStreamWriter& w, const QString& name, const SheetCellStyle& s,
                        const QString& dataStyle) {
        w.writeStartElement(kStyle, "style");
        w.writeAttribute(kStyle, "name", name);
        w.writeAttribute(kStyle, "family", "table-cell");
        if (!dataStyle.isEmpty())
            w.writeAttribute(kStyle, "data-style-name", dataStyle);
        w.writeEmptyElement(kStyle, "table-cell-properties");
        if (const QString fill = HtmlColor(s.Fill); !fill.isEmpty())
            w.writeAttribute(kFo, "background-color", fill);
        w.writeAttribute(kFo, "border-left", OdfBorder(s.Frame, ftLeft));
        w.writeAttribute(kFo, "border-right", OdfBorder(s.Frame, ftRight));
        w.writeAttribute(kFo, "border-top", OdfBorder(s.Frame, ftTop));
        w.writeAttribute(kFo, "border-bottom", OdfBorder(s.Frame, ftBottom));
        // Both name tables are indexed by the integer value of the alignment enum, so their order
        // follows that enum.
        static const char* const v[] = {"top", "bottom", "middle"};
        w.writeAttribute(kStyle, "vertical-align", v[int(s.VAlignment)]);
        // With a fixed alignment source, the text-align below applies to every value type instead
        // of each type's default alignment.
        w.writeAttribute(kStyle, "text-align-source", "fix");
        if (s.Wrap)
            w.writeAttribute(kFo, "wrap-option", "wrap");
        if (s.Rotation)
            w.writeAttribute(kStyle, "rotation-angle", QString::number(s.Rotation));
        w.writeEmptyElement(kStyle, "paragraph-properties");
        static const char* const h[] = {"start", "end", "center", "justify"};
        w.writeAttribute(kFo, "text-align", h[int(s.HAlignment)]);
        w.writeEmptyElement(kStyle, "text-properties");
        w.writeAttribute(kStyle, "font-name", s.Font.Name);
        w.writeAttribute(kFo, "font-size", QString::number(s.Font.Size) + "pt");
        if (const QString c = HtmlColor(s.Font.Color); !c.isEmpty())
            w.writeAttribute(kFo, "color", c);
        if (s.Font.Style & fsBold)
            w.writeAttribute(kFo, "font-weight", "bold");
        if (s.Font.Style & fsItalic)
            w.writeAttribute(kFo, "font-style", "italic");
        if (s.Font.Style & fsUnderline) {
            w.writeAttribute(kStyle, "text-underline-style", "solid");
            w.writeAttribute(kStyle, "text-underline-width", "auto");
            w.writeAttribute(kStyle, "text-underline-color", "font-color");
        }
        if (s.Font.Style & fsStrikeOut)
            w.writeAttribute(kStyle, "text-line-through-style", "solid");
        w.writeEndElement();
    }

    void writeRows(QXmlStreamWriter& w) {
        // Grid rows without an output row are left out; their style slots from writeStyles keep
        // the lookups by grid row aligned.
        for (GridRowCursor cur(FGrid); !cur.AtEnd(); cur.Next())
            if (FRows.OutRow[std::size_t(cur.Row())] >= 0)
                writeRow(w, cur);
    }

    void writeRow(QXmlStreamWriter& w, const GridRowCursor& cur) {
        w.writeStartElement(kTable, "table-row");
        w.writeAttribute(kTable, "style-name", FRowStyle[std::size_t(cur.Row())]);
        // Runs of empty columns collapse into one cell with number-columns-repeated: three empty
        // columns before a cell give one empty cell repeated 3 times.
        int empty = 0;
        auto flushEmpty = [&] {
            if (!empty)
                return;
            w.writeEmptyElement(kTable, "table-cell");
            if (empty > 1)
                w.writeAttribute(kTable, "number-columns-repeated", QString::number(empty));
            empty = 0;
        };
        for (int c = 0; c < FGrid.ColCount(); ++c) {
            if (const GridCell* cell = cur.StartAt(c)) {
                flushEmpty();
                writeCell(w, *cell);
            } else if (cur.Covered(c)) {
                flushEmpty();
                w.writeEmptyElement(kTable, "covered-table-cell");
            } else {
                ++empty;
            }
        }
        flushEmpty();
        w.writeEndElement();
    }

    void writeCell(QXmlStreamWriter& w, const GridCell& c) {
        w.writeStartElement(kTable, "table-cell");
        w.writeAttribute(kTable, "style-name",
                         FCellStyles.value(SheetStyleOf(c, FBackground).Key()));
        // Spanned rows are counted in output rows, so rows dropped inside the span do not count.
        // Row 4 with RowSpan 3, OutRow[4] = 2 and OutRow[6] = 3 gives down = 1 and two spanned
        // rows.
        const int down =
            FRows.OutRow[std::size_t(c.Row + c.RowSpan - 1)] - FRows.OutRow[std::size_t(c.Row)];
        // Both span attributes are written as soon as either direction spans; the other is then
        // written as 1.
        if (c.ColSpan > 1 || down > 0) {
            w.writeAttribute(kTable, "number-columns-spanned", QString::number(c.ColSpan));
            w.writeAttribute(kTable, "number-rows-spanned", QString::number(down + 1));
        }
        const CellValue v = CellValueOf(c);
        if (v.Kind == ItemValueKind::Number) {
            w.writeAttribute(kOffice, "value-type", "float");
            // Seventeen significant digits let any double be read back unchanged.
            w.writeAttribute(kOffice, "value", QString::number(v.Value, 'g', 17));
        } else if (v.Kind == ItemValueKind::Date) {
            // Date values are day counts from the base below, in UTC, with the fraction as the
            // time of day: 0.25 adds 21600000 ms, that is 06:00:00. Milliseconds are rounded, then
            // dropped by the output format.
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
            w.writeAttribute(kOffice, "value-type", "date");
            w.writeAttribute(kOffice, "date-value",
                             base.addMSecs(qint64(std::llround(v.Value * 86400000.0)))
                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        } else if (!v.Text.isEmpty()) {
            w.writeAttribute(kOffice, "value-type", "string");
        }
        // A picture is placed before any text of the same cell; filler cells never get one.
        if (c.Item && !c.IsFiller && IsPictureItem(*c.Item))
            writePicture(w, *c.Item);
        // Each line of the text becomes its own paragraph, empty lines included; empty text gives
        // no paragraph.
        for (const QString& line : v.Text.split(u'\n', Qt::KeepEmptyParts))
            if (!v.Text.isEmpty())
                w.writeTextElement(kText, "p", line);
        w.writeEndElement();
    }

    void writePicture(QXmlStreamWriter& w, const PreparedItem& it) {
        // Pictures are numbered from 1 in the order cells are written. The same name goes into the
        // href and, through Pictures, into the manifest and the zip.
        const QString name = QStringLiteral("Pictures/%1.png").arg(Pictures.size() + 1);
        Pictures.emplace_back(name, ItemPicturePng(it, 2));
        w.writeStartElement(kDraw, "frame");
        w.writeAttribute(kDraw, "z-index", "0");
        w.writeAttribute(kSvg, "width", OdfPoints(it.W));
        w.writeAttribute(kSvg, "height", OdfPoints(it.H));
        // The frame sits at the cell's top-left corner with the item's own size.
        w.writeAttribute(kSvg, "x", "0pt");
        w.writeAttribute(kSvg, "y", "0pt");
        w.writeEmptyElement(kDraw, "image");
        w.writeAttribute(kXlink, "href", name);
        w.writeAttribute(kXlink, "type", "simple");
        w.writeAttribute(kXlink, "show", "embed");
        w.writeAttribute(kXlink, "actuate", "onLoad");
        w.writeEndElement();
    }

    const ExportGrid& FGrid;
    const SheetRows& FRows;
    const bool FBackground;
    QStringList FFonts;
    std::vector<QString> FColumnStyle, FRowStyle;
    QHash<QString, QString> FCellStyles;
};

// A fixed styles part holding only the default cell font, Arial 10pt, which collectFonts also
// declares in content.xml.
QByteArray stylesXml() {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    declareNamespaces(w);
    w.writeStartElement(kOffice, "document-styles");
    w.writeAttribute(kOffice, "version", "1.2");
    w.writeStartElement(kOffice, "font-face-decls");
    w.writeEmptyElement(kStyle, "font-face");
    w.writeAttribute(kStyle, "name", "Arial");
    w.writeAttribute(kSvg, "font-family", "Arial");
    w.writeEndElement();
    w.writeStartElement(kOffice, "styles");
    w.writeStartElement(kStyle, "default-style");
    w.writeAttribute(kStyle, "family", "table-cell");
    w.writeEmptyElement(kStyle, "text-properties");
    w.writeAttribute(kStyle, "font-name", "Arial");
    w.writeAttribute(kFo, "font-size", "10pt");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

}  // namespace

QString TfrxODSExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::ODS);
}

bool TfrxODSExport::WriteSheet(const ExportGrid& grid, const SheetRows& rows) {
    ContentWriter content(grid, rows, FBackground);
    // The content is built first because it fills Pictures, which the manifest must list.
    const QByteArray contentXml = content.Content();
    ZipPackage zip;
    QString error;
    // Each step runs only while the ones before it succeeded, and error keeps the message of the
    // first step that failed. mimetype goes in first, as ODF packages require.
    bool ok =
        zip.Open(StagingPath(), &error) && zip.Add("mimetype", kMime.toLatin1(), false, &error) &&
        zip.Add("META-INF/manifest.xml",
                OdfManifest(kMime, {QStringLiteral("content.xml"), QStringLiteral("styles.xml")},
                            content.Pictures),
                true, &error) &&
        zip.Add("content.xml", contentXml, true, &error) &&
        zip.Add("styles.xml", stylesXml(), true, &error);
    for (std::size_t i = 0; ok && i < content.Pictures.size(); ++i)
        ok = zip.Add(content.Pictures[i].first, content.Pictures[i].second, false, &error);
    ok = ok && zip.Close(&error);
    // The package is written to the staging path, but a failure message names the target path;
    // SetError makes the result false.
    return ok || SetError(QStringLiteral("%1: %2").arg(TargetPath(), error));
}

}  // namespace reportengine
