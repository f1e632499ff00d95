// The spreadsheet exports and CSV read back: packages and XML parse, Russian text survives,
// numbers and dates stay typed with their formats, merged cells and page breaks are where the
// pages have them.
#include "reportengine/export/CsvExport.h"
#include "reportengine/export/ExcelXmlExport.h"
#include "reportengine/export/OdsExport.h"
#include "reportengine/export/OemCodepage.h"
#include "reportengine/export/XlsxExport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "ExportSamples.h"
#include "TestEnv.h"
#include "ZipRead.h"

using namespace reportengine;
using namespace exportsamples;

namespace {

// Each test starts from eventReport's pages in order; tests that need other pages clear or append
// to pages.
struct SheetFixture : ::testing::Test {
    QTemporaryDir dir;
    TfrxPreparedPages pages;
    void SetUp() override {
        for (PreparedPage& p : eventReport())
            pages.AddPage(std::move(p));
    }
    // Returns the path rather than the bytes, so each test reads the result as a zip or as raw
    // bytes as it needs.
    QString exportTo(TfrxCustomExportFilter& filter, const QString& name) {
        const QString path = dir.filePath(name);
        filter.SetFileName(path);
        EXPECT_TRUE(filter.Export(pages)) << filter.ErrorText().toStdString();
        return path;
    }
};

// Empty when the XML is well-formed, else the parser's message.
QString xmlProblem(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? QStringLiteral("%1 at line %2").arg(r.errorString()).arg(r.lineNumber())
                        : QString();
}

// The attributes of every element named `element` (qualified name), in document order.
std::vector<QXmlStreamAttributes> elements(const QByteArray& xml, const QString& element) {
    std::vector<QXmlStreamAttributes> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == element)
            out.push_back(r.attributes());
    return out;
}

// The pattern is a regular expression counted over the UTF-8 text; "<row " with its trailing space
// matches row elements but not "<rowBreaks".
int count(const QByteArray& text, const QString& pattern) {
    return int(QString::fromUtf8(text).count(QRegularExpression(pattern)));
}

}  // namespace

TEST_F(SheetFixture, XlsxKeepsNumbersDatesMergesAndBreaks) {
    // The row-by-row streamed writer and the in-memory workbook must produce the same cells,
    // merges and breaks.
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast export" : "in-memory workbook");
        TfrxXLSExport filter;
        filter.setProperty("FastExport", fast);
        const auto zip = readZip(exportTo(filter, fast ? "fast.xlsx" : "slow.xlsx"));
        ASSERT_FALSE(zip.empty()) << "not a readable zip";
        const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");
        const QByteArray styles = zipEntry(zip, "xl/styles.xml");
        const QByteArray strings = zipEntry(zip, "xl/sharedStrings.xml");
        const QByteArray types = zipEntry(zip, "[Content_Types].xml");
        for (const QByteArray* part : {&sheet, &styles, &types})
            EXPECT_EQ(xmlProblem(*part), "");

        // C4 is 1 234,50: a number cell (no t attribute), its raw value.
        const QRegularExpression c4("<c r=\"C4\" s=\"(\\d+)\"><v>1234.5</v></c>");
        EXPECT_TRUE(c4.match(QString::fromUtf8(sheet)).hasMatch()) << sheet.toStdString();
        // A4 is 01.06.2026: a number with a date format.
        const QRegularExpressionMatch a4 =
            QRegularExpression("<c r=\"A4\" s=\"(\\d+)\"><v>46174</v></c>").match(sheet);
        ASSERT_TRUE(a4.hasMatch()) << sheet.toStdString();
        // elements gathers every xf in the file in order, the single cellStyleXfs entry first and
        // then the cellXfs, so style index s is element s + 1 of this list.
        const auto xfs = elements(styles, "xf");
        const auto formats = elements(styles, "numFmt");
        // cellXfs follow the one cellStyleXfs entry.
        const int xf = a4.captured(1).toInt() + 1;
        ASSERT_LT(xf, int(xfs.size()));
        const QString fmtId = xfs[std::size_t(xf)].value("numFmtId").toString();
        bool dateFormat = false;
        for (const auto& f : formats)
            dateFormat |= f.value("numFmtId") == fmtId && f.value("formatCode") == u"dd.mm.yyyy";
        EXPECT_TRUE(dateFormat) << styles.toStdString();

        // The fast writer puts strings inline in the sheet, while the in-memory one puts them in
        // sharedStrings, so both are searched together.
        const QString text = QString::fromUtf8(sheet + strings);
        for (const char* s : {"Журнал событий", "Петров Андрей", "Смирнова Ольга", "Итого:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
        // A1:C1 is the title across the three columns, and A11:B11 lies on the last of the 11
        // rows.
        EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A1:C1\"/>"));
        EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A11:B11\"/>"));
        // With both pages' gap rows kept, page one fills rows 1 to 5, and a break after row 5 puts
        // the second title on row 6.
        EXPECT_TRUE(sheet.contains("<brk id=\"5\"")) << "a break above the second page's title";
        // 11 rows is both pages with their gap rows; the Excel XML test drops those two and counts
        // 9.
        EXPECT_EQ(count(sheet, "<row "), 11);
    }
}

TEST_F(SheetFixture, XlsxAsTextWritesWhatThePreviewShows) {
    TfrxXLSExport filter;
    filter.setProperty("AsText", true);
    filter.setProperty("FastExport", false);  // shared strings: the cell holds an index
    const auto zip = readZip(exportTo(filter, "text.xlsx"));
    const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");
    // t="s" marks a shared-string cell, so the preview text "1 234,50" is stored as a string
    // instead of the number 1234.5.
    EXPECT_TRUE(QRegularExpression("<c r=\"C4\" s=\"\\d+\" t=\"s\">").match(sheet).hasMatch())
        << sheet.toStdString();
    EXPECT_TRUE(zipEntry(zip, "xl/sharedStrings.xml").contains("<t>1 234,50</t>"));
    // With every value written as text, no date format is needed in the styles.
    EXPECT_FALSE(zipEntry(zip, "xl/styles.xml").contains("dd.mm.yyyy"));
}

// A cell merged over rows cannot be declared by the row-by-row writer; fast export must still
// keep the merge and every value.
TEST_F(SheetFixture, XlsxFastExportKeepsTallMerges) {
    PreparedPage page;
    // The first text is 40 high, while the other two items split that height into two 20-high
    // rows, so it must merge over A1:A2; column B holds 7 on row 1 and "ниже" on row 2.
    page.Items = {text(0, 0, 40, 40, QStringLiteral("высокая")), number(40, 0, 60, 20, 7, "7,00"),
                  text(40, 20, 60, 20, QStringLiteral("ниже"))};
    TfrxPreparedPages tall;
    tall.AddPage(page);
    TfrxXLSExport filter;
    filter.SetFileName(dir.filePath("tall.xlsx"));
    ASSERT_TRUE(filter.Export(tall)) << filter.ErrorText().toStdString();
    const auto zip = readZip(dir.filePath("tall.xlsx"));
    const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");
    const QString text = QString::fromUtf8(sheet + zipEntry(zip, "xl/sharedStrings.xml"));
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A1:A2\"/>")) << sheet.toStdString();
    // The number keeps its raw value 7, not the preview text "7,00".
    EXPECT_TRUE(QRegularExpression("<c r=\"B1\" s=\"\\d+\"><v>7</v></c>").match(text).hasMatch());
    EXPECT_TRUE(text.contains(QStringLiteral("высокая")));
    EXPECT_TRUE(text.contains(QStringLiteral("ниже")));
}

TEST_F(SheetFixture, ExcelXmlIsWellFormedAndTyped) {
    TfrxXMLExport filter;
    // Dropping empty lines removes one gap row per page: 11 rows become 9.
    filter.setProperty("EmptyLines", false);
    const QByteArray xml = testenv::Sandbox::readFile(exportTo(filter, "book.xml"));
    ASSERT_EQ(xmlProblem(xml), "");
    EXPECT_TRUE(xml.contains("<?mso-application progid=\"Excel.Sheet\"?>"));
    EXPECT_EQ(count(xml, "<Row "), 9) << "the two gap rows dropped";
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"Number\">1234.5</Data>"));
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"DateTime\">2026-06-01T00:00:00.000</Data>"));
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"String\">Петров Андрей</Data>"));
    // MergeAcross counts the extra columns, so 2 means the title covers three.
    EXPECT_TRUE(xml.contains("ss:MergeAcross=\"2\""));
    // Without its gap, page one has 4 rows, so page two begins on the fifth row, zero-based index
    // 4.
    EXPECT_TRUE(xml.contains("<x:Row>4</x:Row>")) << "page 2 starts on sheet row 5";

    // The date cell's style carries the date format.
    const QRegularExpressionMatch dateCell =
        QRegularExpression("ss:StyleID=\"(s\\d+)\">\\s*<Data ss:Type=\"DateTime\"").match(xml);
    ASSERT_TRUE(dateCell.hasMatch());
    // The tempered pattern (?:(?!</Style>).)* keeps the match inside that one Style element, so a
    // NumberFormat from a later style cannot satisfy it.
    const QRegularExpression style(
        "<Style ss:ID=\"" + dateCell.captured(1) +
            "\">(?:(?!</Style>).)*<NumberFormat ss:Format=\"dd.mm.yyyy\"/>",
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(style.match(xml).hasMatch());
}

TEST_F(SheetFixture, OdsPackageIsValidAndTyped) {
    TfrxODSExport filter;
    const auto zip = readZip(exportTo(filter, "book.ods"));
    ASSERT_GE(zip.size(), 4u);
    EXPECT_EQ(zip[0].Name, "mimetype");
    // The package rules require the mimetype entry to come first and uncompressed, so it can be
    // read at a fixed place in the file.
    EXPECT_TRUE(zip[0].Stored) << "mimetype must be stored uncompressed";
    EXPECT_EQ(zip[0].Data, "application/vnd.oasis.opendocument.spreadsheet");

    const QByteArray manifest = zipEntry(zip, "META-INF/manifest.xml");
    const QByteArray content = zipEntry(zip, "content.xml");
    const QByteArray styles = zipEntry(zip, "styles.xml");
    for (const QByteArray* part : {&manifest, &content, &styles}) {
        ASSERT_FALSE(part->isEmpty());
        EXPECT_EQ(xmlProblem(*part), "");
    }
    std::vector<QString> listed;
    for (const auto& e : elements(manifest, "manifest:file-entry"))
        listed.push_back(e.value("manifest:full-path").toString());
    // Unlike the text export, no meta.xml is listed; the order of the entries is checked too.
    EXPECT_EQ(listed, (std::vector<QString>{"/", "content.xml", "styles.xml"}));

    EXPECT_EQ(count(content, "<table:table-row "), 11);
    EXPECT_TRUE(content.contains("office:value-type=\"float\" office:value=\"1234.5\""));
    EXPECT_TRUE(
        content.contains("office:value-type=\"date\" office:date-value=\"2026-06-01T00:00:00\""));
    EXPECT_TRUE(content.contains("<text:p>Смирнова Ольга</text:p>"));
    EXPECT_TRUE(content.contains("table:number-columns-spanned=\"3\""));
    // Exactly one break: before page two, none before page one.
    EXPECT_EQ(count(content, "fo:break-before=\"page\""), 1);
    // Every row lists all three columns: cells, covered cells or repeated empty ones.
    QXmlStreamReader r(content);
    // -1 until the first row opens; each row start resets the width to zero.
    int rowWidth = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"table-row") {
            rowWidth = 0;
        } else if (r.isStartElement() && r.name().endsWith(u"table-cell")) {
            // name() is the local name, so endsWith matches both table-cell and
            // covered-table-cell; a missing repeat attribute reads as 0, so each element counts at
            // least 1.
            rowWidth += std::max(1, r.attributes().value("table:number-columns-repeated").toInt());
        } else if (r.isEndElement() && r.name() == u"table-row") {
            // Checked at each row end, so every row must add up to the three columns.
            EXPECT_EQ(rowWidth, 3) << "row ending at line " << r.lineNumber();
        }
    }
}

TEST_F(SheetFixture, CsvQuotesAndEncodes) {
    // A third page holds an extra text across all three columns whose content contains the
    // separator and quote marks.
    PreparedPage tricky = eventPage(false);
    tricky.Items.push_back(text(kCol0, 130, kCol3 - kCol0, 20, QStringLiteral("a;b \"c\"")));
    pages.AddPage(tricky);

    TfrxCSVExport utf8;
    const QByteArray bytes = testenv::Sandbox::readFile(exportTo(utf8, "t.csv"));
    // The UTF-8 byte order mark comes first; mid(3) strips it before the lines are split.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    // The title is merged over three columns but still gives three fields, two of them empty.
    EXPECT_EQ(lines[0], QStringLiteral("Журнал событий;;"));
    EXPECT_EQ(lines[1], QStringLiteral("Дата;Сотрудник;Сумма"));
    EXPECT_EQ(lines[2], QStringLiteral("01.06.2026;Петров Андрей;1 234,50"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Итого:;;1 333,50")));
    // A field holding the separator or quotes is wrapped in quotes with each inner quote doubled:
    // a;b "c" becomes "a;b ""c""".
    EXPECT_TRUE(lines.contains(QStringLiteral("\"a;b \"\"c\"\"\";;")));
    // Splitting text that ends in CR LF leaves an empty last element.
    EXPECT_EQ(lines.last(), "") << "every line ends in CR LF";

    TfrxCSVExport oem;
    oem.setProperty("OEMCodepage", true);
    oem.setProperty("Separator", ",");
    const QByteArray cp866 = testenv::Sandbox::readFile(exportTo(oem, "o.csv"));
    // Decoded with fromCp866, the output must start with the title and header, now separated by
    // commas.
    EXPECT_TRUE(fromCp866(cp866).startsWith(QStringLiteral("Журнал событий,,\r\nДата,Сотрудник,")));
}

// Text from the database may hold control characters, which XML cannot carry: every XML-based
// file must still parse, with the rest of the text intact.
TEST_F(SheetFixture, ControlCharactersKeepTheXmlReadable) {
    PreparedPage page;
    // \x01, \x0B and \x1F cannot appear in XML 1.0 text, while the tab can.
    page.Items = {text(0, 0, 100, 20, QStringLiteral("код\x01\x0B\x1Fконец\tтаб"))};
    // Clear drops the fixture's event pages, so only this one page is exported.
    pages.Clear();
    pages.AddPage(page);
    TfrxXMLExport xml;
    const QByteArray book = testenv::Sandbox::readFile(exportTo(xml, "c.xml"));
    EXPECT_EQ(xmlProblem(book), "");
    // Each forbidden character becomes one U+FFFD, and the tab is kept.
    EXPECT_TRUE(
        QString::fromUtf8(book).contains(QStringLiteral("код\uFFFD\uFFFD\uFFFDконец\tтаб")));
    TfrxODSExport ods;
    const QByteArray content = zipEntry(readZip(exportTo(ods, "c.ods")), "content.xml");
    EXPECT_EQ(xmlProblem(content), "");
    TfrxXLSExport xlsx;
    const auto zip = readZip(exportTo(xlsx, "c.xlsx"));
    // The default fast writer puts strings inline, so the tab text has to survive in the sheet
    // itself.
    const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");  // fast: strings inline
    EXPECT_EQ(xmlProblem(sheet), "");
    EXPECT_TRUE(QString::fromUtf8(sheet).contains(QStringLiteral("конец\tтаб")));
}

// --- streamed sheets and "data only" ----------------------------------------------------------

namespace {

// The sample report over `count` pages, its title and header marked as bands the page repeats
// and a page number at the bottom of each page.
void repeatingReport(TfrxPreparedPages& out, int count) {
    for (int i = 0; i < count; ++i) {
        // The flag is true only for the last page.
        PreparedPage page = eventPage(i + 1 == count);
        for (PreparedItem& it : page.Items)
            if (it.Y < 70)
                it.PageBand = PageBandKind::Top;
        PreparedItem footer = text(kCol2, 180, kCol3 - kCol2, 20, QStringLiteral("стр. %1").arg(i + 1));
        footer.PageBand = PageBandKind::Bottom;
        page.Items.push_back(footer);
        out.AddPage(std::move(page));
    }
}

}  // namespace

// Page by page on shared columns must give the rows of the one grid built from every page.
TEST(SheetStream, PagesGiveTheRowsOfTheWholeSheet) {
    // eventReport is followed by three more pages: a wide text that adds a column edge, a
    // horizontal rule at y 140, and an empty page.
    std::vector<PreparedPage> pages = eventReport();
    PreparedPage wide = eventPage(false);  // a column edge the other pages lack
    wide.Items.push_back(text(60, 130, 200, 20, QStringLiteral("шире")));
    pages.push_back(wide);
    PreparedPage lined = eventPage(true);
    PreparedItem rule;
    rule.Kind = ItemKind::Line;
    rule.X = kCol0, rule.Y = 140, rule.W = kCol3 - kCol0, rule.H = 0;
    lined.Items.push_back(rule);
    pages.push_back(lined);
    pages.push_back(PreparedPage{});  // nothing on it

    // The whole-sheet and streamed results must agree with Background on and off.
    for (bool background : {true, false}) {
        GridOptions options;
        options.Background = background;
        ExportSheet whole(options);
        SheetStream stream(options);
        for (const PreparedPage& p : pages)
            whole.AddPage(p), stream.AddColumns(p);
        const ExportGrid grid = whole.Build();
        QString streamed;
        int rows = 0;
        for (const PreparedPage& p : pages) {
            const ExportGrid& part = stream.NextPage(p);
            // RowBase is the sheet row where this page begins, the sum of the earlier pages' row
            // counts; the empty page adds zero.
            EXPECT_EQ(stream.RowBase(), rows);
            rows += part.RowCount();
            streamed += TfrxCSVExport::GridText(part, ";");
        }
        // The streamed columns equal the whole grid's, so the wide page's extra edge splits the
        // columns of every page.
        EXPECT_EQ(stream.ColX(), grid.ColX);
        EXPECT_EQ(rows, grid.RowCount());
        // Concatenating the text of each page's part must give exactly the text of the single
        // grid.
        EXPECT_EQ(streamed, TfrxCSVExport::GridText(grid, ";"));
    }
}

TEST(SheetStream, DataOnlyKeepsRepeatedBandsOnce) {
    TfrxPreparedPages pages;
    repeatingReport(pages, 3);
    QTemporaryDir dir;
    // Exports to e.csv, drops the byte order mark, and splits on CR LF, skipping empty parts.
    const auto csvLines = [&](bool continuous) {
        TfrxCSVExport csv;
        if (!continuous)
            csv.setProperty("Continuous", false);
        csv.SetFileName(dir.filePath("e.csv"));
        EXPECT_TRUE(csv.Export(pages)) << csv.ErrorText().toStdString();
        return QString::fromUtf8(testenv::Sandbox::readFile(dir.filePath("e.csv")).mid(3))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    const QStringList data = csvLines(true);  // the CSV default
    // In continuous mode the top bands survive once, from the first page, and only the last page's
    // footer is kept.
    EXPECT_EQ(data.count(QStringLiteral("Журнал событий;;")), 1);
    EXPECT_EQ(data.count(QStringLiteral("Дата;Сотрудник;Сумма")), 1);
    EXPECT_EQ(data.filter(QStringLiteral("стр.")), QStringList{QStringLiteral(";;стр. 3")});
    // The data rows are not bands, so they appear once for each of the three pages.
    EXPECT_EQ(data.count(QStringLiteral("01.06.2026;Петров Андрей;1 234,50")), 3);
    EXPECT_EQ(data.first(), QStringLiteral("Журнал событий;;"));
    EXPECT_EQ(data.last(), QStringLiteral(";;стр. 3"));
    const QStringList paged = csvLines(false);
    // With Continuous off, every page keeps its own header and footer.
    EXPECT_EQ(paged.count(QStringLiteral("Дата;Сотрудник;Сумма")), 3);
    EXPECT_EQ(paged.filter(QStringLiteral("стр.")).size(), 3);

    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "streamed" : "in memory");
        TfrxXLSExport xlsx;
        xlsx.setProperty("FastExport", fast);
        xlsx.setProperty("Continuous", true);
        xlsx.SetFileName(dir.filePath("e.xlsx"));
        ASSERT_TRUE(xlsx.Export(pages)) << xlsx.ErrorText().toStdString();
        const auto zip = readZip(dir.filePath("e.xlsx"));
        const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");
        // Title, header, 3 x 2 rows, the total, the last footer; no empty rows, no breaks.
        EXPECT_EQ(count(sheet, "<row "), 10) << sheet.toStdString();
        // A continuous sheet carries no page breaks.
        EXPECT_FALSE(sheet.contains("<rowBreaks"));
    }
}

// The same pages give the same bytes, and the sheet prints on the report's paper, its width on
// one page.
TEST_F(SheetFixture, XlsxIsReproducibleAndPrintsOnTheReportsPaper) {
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "streamed" : "in memory");
        TfrxXLSExport first, second;
        first.setProperty("FastExport", fast);
        second.setProperty("FastExport", fast);
        const QByteArray a = testenv::Sandbox::readFile(exportTo(first, "a.xlsx"));
        const QByteArray b = testenv::Sandbox::readFile(exportTo(second, "b.xlsx"));
        ASSERT_FALSE(a.isEmpty());
        // Two fresh filters with the same setting must write identical files.
        EXPECT_TRUE(a == b) << "two exports of the same pages differ";
        const auto zip = readZip(dir.filePath("a.xlsx"));
        // A fixed timestamp in the document properties keeps the two files equal.
        EXPECT_TRUE(zipEntry(zip, "docProps/core.xml").contains("2000-01-01T00:00:00Z"));
        const QByteArray sheet = zipEntry(zip, "xl/worksheets/sheet1.xml");
        // 100 x 80 mm: no paper of Excel's list, lying; 5 mm margins.
        EXPECT_TRUE(sheet.contains("orientation=\"landscape\"")) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains("fitToPage=\"1\""));
        EXPECT_TRUE(sheet.contains("fitToHeight=\"0\""));
        // 5 mm / 25.4 = 0.19685 inch.
        EXPECT_TRUE(sheet.contains("<pageMargins left=\"0.19685"));
        EXPECT_FALSE(sheet.contains("paperSize"));
    }
    PreparedPage a4 = eventPage(false);
    // The 210 x 297 mm portrait page must get a paperSize entry and no landscape orientation.
    a4.PaperWidth = 210, a4.PaperHeight = 297;
    pages.Clear();
    pages.AddPage(a4);
    TfrxXLSExport filter;
    const QByteArray sheet = zipEntry(readZip(exportTo(filter, "a4.xlsx")), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("paperSize=\"9\"")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("landscape"));
}
