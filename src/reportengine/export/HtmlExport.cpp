/*
 * Writes a report as one HTML document in three steps: Start opens a temporary body file, each
 * ExportPage appends one page as a div holding a table built from the page's grid, and Finish
 * writes the head and copies the body after it. The head comes last because it carries the style
 * sheet, and that only grows while pages are written. Each distinct cell style becomes one CSS
 * class, named in the order the styles are first met. Picture items become inline PNG data. Cells
 * whose item tag is a web or mail address become links.
 */
#include "reportengine/export/HtmlExport.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/ExportGrid.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/SheetExport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace reportengine {

namespace {

// Rounds to whole pixels. For example, 2.5 gives "3px" and 0.4 gives "0px".
QString px(double v) {
    return QString::number(qRound(v)) + QStringLiteral("px");
}

// A double line needs three pixels to show as two.
QString htmlBorder(const FrameSpec& f, FrameSide side) {
    // A solid frame of width 0.5 gives "1px", and a double frame of width 1 gives "3px". A frame
    // wider than the minimum keeps its own width, rounded.
    return FrameBorderText(f, side,
                           px(std::max(f.Width, f.Style == FrameStyle::Double ? 3.0 : 1.0)));
}

QString styleCss(const SheetCellStyle& s) {
    // Quotes and '<' are removed from the font name because it sits inside single quotes within a
    // <style> element, where either character would end the value early.
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt;")
                      .arg(QString(s.Font.Name).remove(u'\'').remove(u'<'))
                      .arg(s.Font.Size);
    if (s.Font.Style & fsBold)
        css += QStringLiteral("font-weight:bold;");
    if (s.Font.Style & fsItalic)
        css += QStringLiteral("font-style:italic;");
    // Both flags together give "underline line-through", and strike-out alone gives
    // "line-through".
    if (s.Font.Style & (fsUnderline | fsStrikeOut))
        css += QStringLiteral("text-decoration:%1%2;")
                   .arg(s.Font.Style & fsUnderline ? "underline " : "",
                        s.Font.Style & fsStrikeOut ? "line-through" : "");
    if (const QString c = HtmlColor(s.Font.Color); !c.isEmpty())
        css += QStringLiteral("color:%1;").arg(c);
    if (const QString f = HtmlColor(s.Fill); !f.isEmpty())
        css += QStringLiteral("background-color:%1;").arg(f);
    css += QStringLiteral("border-left:%1;border-right:%2;border-top:%3;border-bottom:%4;")
               .arg(htmlBorder(s.Frame, ftLeft), htmlBorder(s.Frame, ftRight),
                    htmlBorder(s.Frame, ftTop), htmlBorder(s.Frame, ftBottom));
    // The alignment enums' integer values index these arrays directly, so horizontal values 0–3
    // must mean left, right, center and justify, and vertical values 0–2 must mean top, bottom and
    // middle.
    static const char* const h[] = {"left", "right", "center", "justify"};
    static const char* const v[] = {"top", "bottom", "middle"};
    css += QStringLiteral("text-align:%1;vertical-align:%2;")
               .arg(QLatin1String(h[int(s.HAlignment)]), QLatin1String(v[int(s.VAlignment)]));
    return css;
}

bool isLink(const QString& tag) {
    // Only these three schemes, checked case-insensitively, make a tag a link. Any other tag is
    // left as plain text.
    return tag.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           tag.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           tag.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

}  // namespace

TfrxHTMLExport::TfrxHTMLExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxHTMLExport::~TfrxHTMLExport() = default;

QString TfrxHTMLExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::HTML);
}

bool TfrxHTMLExport::Start(int) {
    // The class map and style sheet are cleared so that a second export run numbers its classes
    // from s1 again.
    FClassOfKey.clear();
    FStyleSheet.clear();
    FBody = std::make_unique<QTemporaryFile>();
    return FBody->open() || SetError(ExportTexts()("TempNotCreated").arg(FBody->errorString()));
}

QString TfrxHTMLExport::styleClass(const SheetCellStyle& style) {
    // Memoized by style key, so equal styles share one class. The first new style becomes "s1";
    // once the map holds one entry, the next new style becomes "s2".
    const QString key = style.Key();
    if (const auto it = FClassOfKey.constFind(key); it != FClassOfKey.constEnd())
        return *it;
    const QString name = QStringLiteral("s%1").arg(FClassOfKey.size() + 1);
    FClassOfKey.insert(key, name);
    FStyleSheet += QStringLiteral("td.%1{%2}\n").arg(name, styleCss(style));
    return name;
}

bool TfrxHTMLExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    // Pages go straight to the temporary file rather than into memory. A short write counts as a
    // failure.
    const QByteArray html = pageHtml(page, ordinal);
    return FBody->write(html) == html.size() ||
           SetError(ExportTexts()("TempNotWritten").arg(FBody->errorString()));
}

QByteArray TfrxHTMLExport::pageHtml(const PreparedPage& page, int ordinal) {
    const ExportGrid grid = BuildExportGrid(page);
    // Rows whose OutRow is negative are dropped from the output. The remaining numbering is also
    // used by cellHtml to shrink row spans.
    const SheetRows rows = LayOutSheetRows(grid, FEmptyLines, false);
    QString out;
    QString pageStyle = FFixedWidth ? QStringLiteral("width:%1;min-height:%2;")
                                          .arg(px(PageWidthPx(page)), px(PageHeightPx(page)))
                                    : QString();
    if (FBackground && !HtmlColor(page.Color).isEmpty())
        pageStyle += QStringLiteral("background-color:%1;").arg(HtmlColor(page.Color));
    // Every page after the first gets the "next" class, which the head's CSS turns into a page
    // break before the div.
    out += QStringLiteral("<div class=\"page%1\" style=\"%2\">\n")
               .arg(ordinal > 0 ? " next" : "", pageStyle);
    if (grid.ColCount() > 0) {
        // The table's margins equal the first column and row boundaries, so the grid starts where
        // the page's first item starts. A page with no columns writes only the empty div.
        out +=
            QStringLiteral("<table style=\"margin-left:%1;margin-top:%2;%3\">\n<colgroup>")
                .arg(px(grid.ColX.front()), px(grid.RowY.front()),
                     FFixedWidth
                         ? QStringLiteral("width:%1;").arg(px(grid.ColX.back() - grid.ColX.front()))
                         : QString());
        for (int c = 0; c < grid.ColCount(); ++c)
            out += QStringLiteral("<col style=\"width:%1\">").arg(px(grid.ColWidth(c)));
        out += QStringLiteral("</colgroup>\n");
        for (GridRowCursor cur(grid); !cur.AtEnd(); cur.Next()) {
            const int r = cur.Row();
            if (rows.OutRow[std::size_t(r)] < 0)
                continue;
            out += QStringLiteral("<tr style=\"height:%1\">").arg(px(grid.RowHeight(r)));
            for (int c = 0; c < grid.ColCount(); ++c) {
                // Positions covered by a cell's colspan or rowspan get no td at all; HTML fills
                // them from the spanning cell. Positions that are neither covered nor a cell's
                // start get an empty td.
                if (const GridCell* cell = cur.StartAt(c))
                    out += cellHtml(*cell, rows);
                else if (!cur.Covered(c))
                    out += QStringLiteral("<td></td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    }
    out += QStringLiteral("</div>\n");
    return out.toUtf8();
}

QString TfrxHTMLExport::cellHtml(const GridCell& c, const SheetRows& rows) {
    QString td = QStringLiteral("<td");
    if (c.ColSpan > 1)
        td += QStringLiteral(" colspan=\"%1\"").arg(c.ColSpan);
    // The span is counted in output rows. For example, a cell at row 2 with RowSpan 3, where row 3
    // is dropped, OutRow[2] is 5 and OutRow[4] is 6, gives 6 - 5 + 1 = 2.
    const int rowSpan =
        rows.OutRow[std::size_t(c.Row + c.RowSpan - 1)] - rows.OutRow[std::size_t(c.Row)] + 1;
    if (rowSpan > 1)
        td += QStringLiteral(" rowspan=\"%1\"").arg(rowSpan);
    td += QStringLiteral(" class=\"%1\">").arg(styleClass(SheetStyleOf(c, true, true)));
    QString content;
    // Pictures are drawn at scale 2 but shown at the item's own size, so they stay sharp on
    // high-density screens. With FExportPictures off, the cell stays empty.
    if (c.Item && !c.IsFiller && IsPictureItem(*c.Item)) {
        if (FExportPictures)
            content = QStringLiteral(
                          "<img src=\"data:image/png;base64,%1\" width=\"%2\" "
                          "height=\"%3\" alt=\"\">")
                          .arg(QString::fromLatin1(ItemPicturePng(*c.Item, 2).toBase64()))
                          .arg(qRound(c.Item->W))
                          .arg(qRound(c.Item->H));
    } else {
        content = CellText(c).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    }
    // The check on content stops an omitted picture, or a cell with no text, from producing an
    // empty link.
    if (c.Item && !c.IsFiller && isLink(c.Item->Tag) && !content.isEmpty())
        content = QStringLiteral("<a href=\"%1\">%2</a>").arg(c.Item->Tag.toHtmlEscaped(), content);
    return td + content + QStringLiteral("</td>");
}

QByteArray TfrxHTMLExport::head() const {
    // A fixed width pairs "table-layout:fixed" with "white-space:pre", so cells keep the page's
    // geometry. Otherwise the layout is automatic and text wraps.
    QString css = QStringLiteral(
                      "body{margin:0;padding:8px;background-color:#FFFFFF}\n"
                      "div.page{box-sizing:border-box;overflow:hidden;margin:%1}\n"
                      "div.page.next{break-before:page;page-break-before:always}\n"
                      "table{border-collapse:collapse;border-spacing:0;table-layout:%2}\n"
                      "td{padding:0 2px;overflow:hidden;white-space:%3;line-height:1.15}\n"
                      "td a{color:inherit}\n")
                      .arg(FCentered ? "0 auto 8px auto" : "0 0 8px 0",
                           FFixedWidth ? "fixed" : "auto", FFixedWidth ? "pre" : "pre-wrap");
    // Without a title, the target's file name is used without its last extension. For example,
    // "out/a.b.html" gives "a.b".
    const QString title = FTitle.isEmpty() ? QFileInfo(TargetPath()).completeBaseName() : FTitle;
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>%1</title>\n<style>\n%2%3</style>\n</head>\n<body>\n")
        .arg(title.toHtmlEscaped(), css, FStyleSheet)
        .toUtf8();
}

bool TfrxHTMLExport::Finish(bool ok) {
    // Taking the file out of the member means it is released on every return path below, including
    // the early failure.
    std::unique_ptr<QTemporaryFile> body = std::move(FBody);
    if (!ok || !body)
        return false;
    QFile out(StagingPath());
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(head()) >= 0 &&
                   body->seek(0);
    while (written && !body->atEnd()) {
        // Copied in 1 MiB chunks. An empty read before the end counts as a failure, which also
        // ends the loop.
        const QByteArray chunk = body->read(1 << 20);
        written = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    written = written && out.write("</body>\n</html>\n") >= 0 && out.flush();
    return written || SetError(QStringLiteral("%1: %2").arg(TargetPath(), out.errorString()));
}

}  // namespace reportengine
