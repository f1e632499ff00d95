// A list report end to end: prepare a 20,000-row, 8-column list (page header, page footer with
// "[Page#] / [TotalPages#]", about 45 rows per A4 page) from an in-memory table and export it to
// PDF; in the same run, time the floor, a bare QPdfWriter program drawing the same cells without
// any layout, and, when Chromium is installed, Chromium headless printing an equivalent HTML
// table. Reports pages/s, the ratios and the peak resident memory. With --million, prepares a
// 1,000,000-row report into pages without exporting and reports the peak memory instead; its rows
// come from a user dataset that makes each row when asked, so that the process's peak is the
// engine's and not a million rows of test data. With --handler, the data band has an
// OnBeforePrint event that sets the first text's colour on every row (the script's cost per band,
// to compare with the same run without it).
// With --fp3 FILE, exports the prepared report of that file (for instance the events report of
// the million-event demo database, written by `vellumar-run --format fp3`) to PDF, beside the
// floor for those very pages: a bare QPdfWriter drawing each page's items (fills, frame sides,
// text lines, one drawText per line) with nothing else; reports both times, the ratio and the
// peak memory each added.
// A whole-process run, no assertions:
//   report_bench [--rows N] [--million] [--prepare-only] [--handler] [--no-chromium] [--keep DIR]
//                [--fp3 FILE]
#include "BenchSupport.h"
#include "dataclient/UZMemTableBuilder.h"
#include "reportengine/export/PdfExport.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/Report.h"
#include "reportengine/pages/Fp3File.h"
#include "reportengine/pages/PreparedPages.h"
#include "reportengine/render/Colors.h"
#include "reportengine/render/FontMapping.h"
#include "reportengine/script/Script.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace reportengine;
using bench::Clock;
using bench::secondsSince;

// The eight widths below add up to 718, the Width of the page header, data band and footer in the
// template, so the cells fill the band exactly.
constexpr int kColumns = 8;
const char* const kFields[kColumns] = {"ID", "EventTime", "Device", "Person",
                                       "Mark", "Code", "Direction", "Text"};
const double kWidths[kColumns] = {60, 120, 90, 150, 70, 50, 60, 118};
// One value serves as the data band's height in the template and as the row pitch of the floor
// drawing, so both lay out the same number of rows per page.
constexpr double kRowHeight = 22;

// Each cell's text depends only on its row and column, so the engine, the bare QPdfWriter floor
// and the Chromium table all print the same strings. For example, row 30 gives ID "31", day 03,
// hour 06, minute 30 and person 31; column 6 alternates with the row's parity.
QString Cell(int row, int column) {
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        // Day, hour and minute come from the row modulo 28, 24 and 60, each padded to two digits
        // with '0'; the rest of the string is fixed.
        return QStringLiteral("%1.11.2026 %2:%3")
            .arg(row % 28 + 1, 2, 10, QChar(u'0'))
            .arg(row % 24, 2, 10, QChar(u'0'))
            .arg(row % 60, 2, 10, QChar(u'0'));
    case 2:
        return QStringLiteral("Дверь %1").arg(row % 17 + 1);
    case 3:
        return QStringLiteral("Сотрудник %1").arg(row % 2003 + 1);
    case 4:
        return QString::number(100000 + row % 9000);
    case 5:
        return QString::number(row % 40);
    case 6:
        return row % 2 ? QStringLiteral("Вход") : QStringLiteral("Выход");
    default:
        return QStringLiteral("Проход разрешён");
    }
}

// Odd and even rows in two colours, as templates stripe their lists.
const char* const kHandlerScript =
    "var Row: Integer;&#13;&#10;"
    "procedure MDOnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
    "begin&#13;&#10;"
    "  Row := Row + 1;&#13;&#10;"
    "  if Row mod 2 = 0 then C0.Color := 15790320 else C0.Color := 16777215;&#13;&#10;"
    "end;&#13;&#10;"
    "begin&#13;&#10;end.";

// The chained arg calls fill %1 first with the row height. The multi-argument call then fills %2
// to %5 in one pass: the cells, the dataset class, the script text and the OnBeforePrint
// attribute. Because that pass does not rescan the inserted text, the cell markup passes through
// unchanged.
QByteArray ListTemplate(bool userData, bool handler) {
    QString cells;
    double left = 0;
    for (int c = 0; c < kColumns; ++c) {
        cells += QStringLiteral("<TfrxMemoView Name=\"C%1\" Left=\"%2\" Width=\"%3\" Height=\"%4\" "
                                "DataSet=\"Events\" DataSetName=\"Events\" DataField=\"%5\"/>")
                     .arg(c).arg(left).arg(kWidths[c]).arg(kRowHeight).arg(QString::fromLatin1(kFields[c]));
        left += kWidths[c];
    }
    // With userData the Events dataset is a TfrxUserDataSet whose rows come from RunEngine's
    // callbacks; otherwise it is a TfrxDBDataset that RunEngine binds to the in-memory table.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\"%4\">"
        "<Datasets><item DataSet=\"Events\" DataSetName=\"Events\"/></Datasets>"
        "<TfrxDataPage Name=\"Data\"><%3 Name=\"Events\"/></TfrxDataPage>"
        "<TfrxReportPage Name=\"Page1\">"
        "<TfrxPageHeader Name=\"PH\" Height=\"24\" Top=\"1\" Width=\"718\">"
        "<TfrxMemoView Name=\"Head\" Width=\"718\" Height=\"22\" Text=\"Журнал событий\"/></TfrxPageHeader>"
        "<TfrxMasterData Name=\"MD\" Height=\"%1\" Top=\"40\" Width=\"718\" DataSet=\"Events\" "
        "DataSetName=\"Events\"%5>%2</TfrxMasterData>"
        "<TfrxPageFooter Name=\"PF\" Height=\"24\" Top=\"80\" Width=\"718\">"
        "<TfrxMemoView Name=\"PageNo\" Left=\"518\" Width=\"200\" Height=\"22\" HAlign=\"haRight\" "
        "Text=\"[Page#] / [TotalPages#]\"/></TfrxPageFooter>"
        "</TfrxReportPage></TfrxReport>")
            .arg(kRowHeight)
            .arg(cells, userData ? QStringLiteral("TfrxUserDataSet") : QStringLiteral("TfrxDBDataset"),
                 handler ? QString::fromLatin1(kHandlerScript) : QStringLiteral("begin&#13;&#10;end."),
                 handler ? QStringLiteral(" OnBeforePrint=\"MDOnBeforePrint\"") : QString());
    return text.toUtf8();
}

// All eight columns are ftString with width 40. The row source receives an add callback and hands
// it each row in turn; one Row object is cleared and refilled for every row rather than built
// anew.
std::unique_ptr<dataclient::FilledMemTable> EventTable(int rows) {
    std::vector<dataclient::FilledColumn> columns;
    for (const char* f : kFields)
        columns.push_back({QString::fromLatin1(f), platform::ftString, 40});
    auto table = std::make_unique<dataclient::FilledMemTable>(std::move(columns));
    table->setRowSource([rows](const std::function<void(const dataclient::FilledMemTable::Row&)>& add) {
        dataclient::FilledMemTable::Row row;
        for (int r = 0; r < rows; ++r) {
            row.clear();
            for (int c = 0; c < kColumns; ++c)
                row.push_back(platform::Variant(Cell(r, c)));
            add(row);
        }
    });
    return table;
}

// The times are in seconds and the memory figures in kB. peakKb is the high-water mark reached
// while preparing and exporting, minus the RSS before preparing; tableKb is the RSS growth across
// opening the table, and stays 0 for user data.
struct EngineRun {
    double prepare = 0, exportSeconds = 0;
    int pages = 0;
    int64_t handlerRuns = 0;  // how often the OnBeforePrint handler ran (--handler)
    long peakKb = 0, tableKb = 0;
};

// The function loads the template and binds the rows, either as callbacks or as a filled table. It
// then prepares and, if pdf is not empty, exports. Only the prepare and export steps are timed and
// peak-measured.
EngineRun RunEngine(int rows, const QString& pdf, bool userData, bool handler = false) {
    EngineRun r;
    std::unique_ptr<dataclient::FilledMemTable> table;
    TfrxReport report;
    ReadTemplate(report, ListTemplate(userData, handler), QStringLiteral("bench.fr3"));
    // This is the cursor shared by the four user-dataset callbacks below; each captures it by
    // reference, so it must stay in scope until preparing ends.
    int row = 0;
    if (userData) {
        auto* events = qobject_cast<TfrxUserDataSet*>(report.FindObject(QStringLiteral("Events")));
        for (const char* f : kFields)
            events->Fields << QString::fromLatin1(f);
        // OnFirst rewinds the cursor and OnNext advances it. OnCheckEOF ends the data at row ==
        // rows, so the valid rows are 0 .. rows-1.
        events->OnFirst = [&row] { row = 0; };
        events->OnNext = [&row] { ++row; };
        events->OnCheckEOF = [&row, rows] { return row >= rows; };
        // Each value is looked up by a linear scan of the field names; a name that is not among
        // them yields a Null variant.
        events->OnGetValue = [&row](const QString& field) {
            for (int c = 0; c < kColumns; ++c)
                if (field == QLatin1String(kFields[c]))
                    return platform::Variant(Cell(row, c));
            return platform::Variant::Null();
        };
    } else {
        // The table is built and opened before the 'before' reading, so its memory counts in
        // tableKb and not in peakKb.
        table = EventTable(rows);
        const long beforeTable = bench::statusKb("VmRSS:");
        table->Open();
        r.tableKb = bench::statusKb("VmRSS:") - beforeTable;
        qobject_cast<TfrxDBDataset*>(report.FindObject(QStringLiteral("Events")))->SetDataSet(table.get());
    }
    // Resetting the peak right after reading the RSS means the later VmHWM reading minus 'before'
    // is the memory that preparing and exporting added.
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    auto start = Clock::now();
    // A failed prepare ends the whole process with the report's error text, since none of the
    // later numbers would mean anything.
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(report.ErrorText));
        std::exit(1);
    }
    r.prepare = secondsSince(start);
    r.pages = report.PreparedPages().Count();
    // The handler script increments its global Row once for each data band, so reading that global
    // gives how often the handler ran.
    if (handler)
        r.handlerRuns = report.ScriptEngine()->Global(QStringLiteral("Row")).ToInt64();
    // An empty path skips the export; the --million and --prepare-only runs use this.
    if (!pdf.isEmpty()) {
        start = Clock::now();
        TfrxPDFExport filter;
        filter.SetFileName(pdf);
        if (!filter.Export(report.PreparedPages())) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(filter.ErrorText()));
            std::exit(1);
        }
        r.exportSeconds = secondsSince(start);
    }
    r.peakKb = bench::statusKb("VmHWM:") - before;
    return r;
}

// The floor: the same cells drawn straight onto a QPdfWriter, positions computed by arithmetic.
double RunFloor(int rows, const QString& pdf) {
    const auto start = Clock::now();
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(96);
    QPainter p(&writer);
    p.setFont(FontFor(FontSpec{}));
    // The margin is 10 mm at 96 dpi, about 37.8 px, on both the top and the left.
    const double top = 10 * 96 / 25.4, left = top;
    // 277 mm of printable height is about 1046.9 px; less 48 px for the header and footer that
    // leaves 998 px, and 998 / 22 gives 45 rows a page.
    const int perPage = int((297 - 20) * 96 / 25.4 - 48) / int(kRowHeight);
    // This is rounding-up division: 20,000 rows at 45 a page make 445 pages, the last holding 20
    // rows.
    const int pages = (rows + perPage - 1) / perPage;
    for (int page = 0; page < pages; ++page) {
        // The writer is already on its first page once the painter begins, so a new page is
        // started only before the second and later pages.
        if (page)
            writer.newPage();
        p.drawText(QPointF(left + 2, top + 14), QStringLiteral("Журнал событий"));
        for (int i = 0; i < perPage; ++i) {
            const int row = page * perPage + i;
            if (row >= rows)
                break;
            double x = left;
            // Each row is placed below the 24 px header and baselined 14 px into its 22 px slot.
            const double y = top + 24 + i * kRowHeight + 14;
            for (int c = 0; c < kColumns; ++c) {
                p.drawText(QPointF(x + 2, y), Cell(row, c));
                x += kWidths[c];
            }
        }
        // The page number is drawn near the bottom of the printable height computed above,
        // matching the template's "[Page#] / [TotalPages#]".
        p.drawText(QPointF(left + 650, top + 1046 - 10),
                   QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    }
    p.end();
    return secondsSince(start);
}

// The floor for given pages: each item drawn the plainest way a QPdfWriter allows.
double RunItemsFloor(const TfrxPreparedPages& pages, const QString& pdf) {
    const auto start = Clock::now();
    QPdfWriter writer(pdf);
    writer.setResolution(96);
    QPainter p;
    QHash<QString, QFont> fonts;
    QString currentFont;
    QColor currentInk;
    for (int i = 0; i < pages.Count(); ++i) {
        const auto page = pages.Page(i);
        // Each page takes its exact paper size from the prepared page. The layout is set before
        // begin for the first page and before newPage for the others, so that every page gets its
        // own size.
        const QPageSize size(QSizeF(page->PaperWidth, page->PaperHeight), QPageSize::Millimeter,
                             QString(), QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
        if (i == 0)
            p.begin(&writer);
        else
            writer.newPage();
        for (const PreparedItem& it : page->Items) {
            const QRectF r(it.X, it.Y, it.W, it.H);
            if (it.FillColor != kColorNone)
                p.fillRect(r, ColorFromInt(it.FillColor));
            if (it.Frame.Typ) {
                p.setPen(QPen(ColorFromInt(it.Frame.Color), it.Frame.Width));
                // The frame pen replaced the text pen, so the remembered ink is cleared; the next
                // text then sets its pen again.
                currentInk = QColor();
                // Frame.Typ is a set of side bits, each tested separately, so any combination of
                // the four sides is drawn.
                if (it.Frame.Typ & ftLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (it.Frame.Typ & ftRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (it.Frame.Typ & ftTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (it.Frame.Typ & ftBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
            // Items without text lines need no font or ink, so that state is left alone.
            if (it.Lines.empty())
                continue;
            // State changes only when they change anything, as any careful program would.
            const QString key = it.Font.Name + QString::number(it.Font.Size) + QString::number(it.Font.Style);
            if (key != currentFont) {
                auto font = fonts.find(key);
                if (font == fonts.end())
                    font = fonts.insert(key, FontForDevice(it.Font, &writer));
                p.setFont(*font);
                currentFont = key;
            }
            const QColor ink = ColorFromInt(it.Font.Color);
            // The pen is reset when the colour changes or when a frame pen of another width is
            // still set.
            if (ink != currentInk || p.pen().widthF() != 1) {
                p.setPen(ink);
                currentInk = ink;
            }
            // Each line is drawn with one drawText at the item's origin plus the line's X offset
            // and baseline.
            for (const TextLine& l : it.Lines)
                p.drawText(QPointF(it.X + l.X, it.Y + l.Baseline), l.Text);
        }
    }
    p.end();
    return secondsSince(start);
}

int RunFp3(const QString& fp3, const QString& dir) {
    TfrxPreparedPages pages;
    QString error;
    auto start = Clock::now();
    // Pages are streamed from the file into the collection one at a time. Loading is timed on its
    // own and is not part of the export time.
    if (!ReadFp3File(fp3, [&](PreparedPage&& page) { pages.AddPage(std::move(page)); }, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(fp3), qPrintable(error));
        return 1;
    }
    const double load = secondsSince(start);
    long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    start = Clock::now();
    TfrxPDFExport filter;
    filter.SetFileName(dir + QStringLiteral("/engine.pdf"));
    if (!filter.Export(pages)) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(filter.ErrorText()));
        return 1;
    }
    const double engine = secondsSince(start);
    // Each of the two exports gets its own RSS reading and peak reset, so enginePeak and floorPeak
    // each show only what that run added.
    const long enginePeak = bench::statusKb("VmHWM:") - before;
    before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    // The floor draws the very pages the engine just exported, so the two times are comparable.
    const double floor = RunItemsFloor(pages, dir + QStringLiteral("/floor.pdf"));
    const long floorPeak = bench::statusKb("VmHWM:") - before;
    std::printf("%s: %d pages read in %.2f s (%d spilled)\n", qPrintable(fp3), pages.Count(), load,
                pages.SpilledCount());
    std::printf("engine PDF export: %.2f s, %.0f pages/s, %.1f MB, peak +%.1f MB\n", engine,
                pages.Count() / engine, QFileInfo(dir + QStringLiteral("/engine.pdf")).size() / 1e6,
                enginePeak / 1024.0);
    std::printf("bare QPdfWriter drawing the same items: %.2f s, %.1f MB, peak +%.1f MB -> "
                "engine/floor %.2fx\n",
                floor, QFileInfo(dir + QStringLiteral("/floor.pdf")).size() / 1e6,
                floorPeak / 1024.0, engine / floor);
    return 0;
}

// The function returns -1 when no chromium executable is found, 1e9 when Chromium does not finish
// or writes no PDF, and otherwise the seconds Chromium took; main tells these cases apart.
double RunChromium(int rows, const QString& dir) {
    QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        return -1;
    // A row height of 5.8 mm is about 21.9 px at 96 dpi, close to kRowHeight. The 190 mm table
    // width is A4's 210 mm less the two 10 mm margins.
    QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
        "@page{size:A4;margin:10mm} body{font:10pt Arial,'Liberation Sans'} "
        "table{border-collapse:collapse;width:190mm} td{height:5.8mm;padding:0 2px;overflow:hidden;white-space:nowrap}"
        "thead td{font-weight:normal}</style></head><body><table>"
        "<thead><tr><td colspan=8>Журнал событий</td></tr></thead><tbody>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < kColumns; ++c)
            html += QStringLiteral("<td>") + Cell(r, c) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table></body></html>");
    const QString page = dir + QStringLiteral("/list.html");
    QFile f(page);
    f.open(QIODevice::WriteOnly);
    f.write(html.toUtf8());
    f.close();
    // The clock starts after the HTML file is written, so only Chromium's own run is timed.
    const auto start = Clock::now();
    QProcess chromium;
    chromium.start(browser, {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-sandbox"), QStringLiteral("--no-pdf-header-footer"),
                             QStringLiteral("--print-to-pdf=") + dir + QStringLiteral("/chromium.pdf"),
                             QStringLiteral("file://") + page});
    // Chromium paginates long tables slowly; give it half an hour before calling it out.
    const bool finished = chromium.waitForFinished(1800000) && QFile::exists(dir + QStringLiteral("/chromium.pdf"));
    if (!finished) {
        // The process is killed and then waited for, so it is reaped before the temporary
        // directory goes away.
        chromium.kill();
        chromium.waitForFinished();
        return 1e9;
    }
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set without checking the environment; the QGuiApplication is there
    // for fonts and for QPdfWriter.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rows = 20000;
    bool million = false, prepareOnly = false, chromiumWanted = true, handler = false;
    QString keep, fp3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value is ignored when it is the last argument. A --rows value
        // that is not a number gives 0.
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == u"--million")
            million = true;
        else if (args[i] == u"--prepare-only")
            prepareOnly = true;
        else if (args[i] == u"--handler")
            handler = true;
        else if (args[i] == u"--no-chromium")
            chromiumWanted = false;
        else if (args[i] == u"--keep" && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == u"--fp3" && i + 1 < args.size())
            fp3 = args[++i];
    }
    QTemporaryDir temp;
    // The temporary directory is deleted on exit; a --keep directory is created if needed and its
    // PDFs stay.
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);
    // --fp3 overrides every other option: only the export of that file is measured.
    if (!fp3.isEmpty())
        return RunFp3(fp3, dir);

    // --million always uses the user dataset with 1,000,000 rows, while --prepare-only uses the
    // in-memory table with --rows. Neither one exports.
    if (million || prepareOnly) {
        const int count = million ? 1000000 : rows;
        const EngineRun r = RunEngine(count, QString(), million, handler);
        std::printf("%d rows%s: %d pages prepared in %.2f s (%.0f pages/s); table %.1f MB; "
                    "peak added by preparing %.1f MB; process peak %.1f MB\n",
                    count, handler ? " with OnBeforePrint" : "", r.pages, r.prepare, r.pages / r.prepare, r.tableKb / 1024.0,
                    r.peakKb / 1024.0, bench::statusKb("VmHWM:") / 1024.0);
        if (handler)
            std::printf("the handler ran %lld times\n", static_cast<long long>(r.handlerRuns));
        return 0;
    }
    // The full comparison always uses the in-memory table and no handler; --handler affects only
    // the prepare-only runs above.
    const EngineRun engine = RunEngine(rows, dir + QStringLiteral("/engine.pdf"), false);
    const double floor = RunFloor(rows, dir + QStringLiteral("/floor.pdf"));
    const double chromium = chromiumWanted ? RunChromium(rows, dir) : -1;
    // The engine's total includes both preparing and exporting, while the floor does no layout at
    // all; the ratio therefore shows what the layout and export cost over the plainest drawing.
    const double total = engine.prepare + engine.exportSeconds;
    std::printf("%d rows, %d pages\n", rows, engine.pages);
    std::printf("engine: prepare %.2f s + PDF %.2f s = %.2f s, %.0f pages/s, peak +%.1f MB\n",
                engine.prepare, engine.exportSeconds, total, engine.pages / total,
                engine.peakKb / 1024.0);
    std::printf("bare QPdfWriter floor: %.2f s -> engine/floor %.2fx\n", floor, total / floor);
    // The 1e9 timeout value is checked before the normal case, because it too is not negative.
    if (chromium >= 1e9)
        std::printf("Chromium headless: did not finish within 30 minutes\n");
    else if (chromium >= 0)
        std::printf("Chromium headless: %.2f s -> engine/Chromium %.2fx\n", chromium, total / chromium);
    else
        std::printf("Chromium headless: not run (not installed or --no-chromium)\n");
    return 0;
}
