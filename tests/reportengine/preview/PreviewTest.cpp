// The preview control on the offscreen platform: navigation and its page-change event, zoom
// limits and modes, pages that arrive while a report is prepared, drawing from the render cache,
// search across pages, .fp3 load and save, printing to PDF, export cancel, page set-up, locking.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "PreviewSamples.h"
#include "platform/MessageBox.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"
#include "reportengine/preview/PageSetupDialog.h"
#include "reportengine/preview/PageView.h"
#include "reportengine/preview/Preview.h"
#include "reportengine/preview/PreviewPrint.h"

using namespace reportengine;
using previewsamples::EventReport;

namespace {

// Page count and paper size of a PDF, read back with pdfinfo.
struct PdfInfo {
    int Pages = -1;
    QString PageSize;
};
// Runs pdfinfo on the file, waits for it to exit and reads its standard output; a field keeps its
// default when its line is missing, so an absent file or a missing pdfinfo gives Pages -1 and an
// empty PageSize.
PdfInfo ReadPdfInfo(const QString& file) {
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    PdfInfo info;
    // The first run of digits after "Pages:" is the count; the "nothing" print case relies on this
    // line being absent so that -1 is kept.
    const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(out);
    if (pages.hasMatch())
        info.Pages = pages.captured(1).toInt();
    // By default a QRegularExpression dot does not match a newline, so the capture stops at the
    // end of the "Page size:" line; trimming drops the padding pdfinfo leaves around it.
    const auto size = QRegularExpression(R"(Page size:\s+(.*))").match(out);
    if (size.hasMatch())
        info.PageSize = size.captured(1).trimmed();
    return info;
}

// Gives each test a fresh preview, a record of the texts of every message box asked for, and a
// temporary folder that QTemporaryDir removes with its files when the fixture is destroyed.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 800x600 size is what the render and zoom tests reason about, such as a page at 100%
        // filling the 600-pixel-high view.
        preview.resize(800, 600);
        // Each message box request is recorded and answered Ok at once, so nothing blocks on a
        // modal box and tests can count what would have been shown.
        platform::setMessageHandler([this](const platform::MessageRequest& r) {
            messages.append(r.text);
            return platform::MsgResult::Ok;
        });
    }
    // Both handlers are cleared so that lambdas capturing the fixture or a test's locals are never
    // called after the test ends.
    void TearDown() override {
        platform::setMessageHandler(nullptr);
        platform::setModalHandler(nullptr);
    }
    // Paints the view once and delivers the renders it queued, then paints again.
    void PaintSettled() {
        // An unexposed window may not paint; the failure is recorded but the steps still run so
        // that the later checks report what went wrong.
        if (!QTest::qWaitForWindowExposed(&preview))
            ADD_FAILURE() << "the preview window was never exposed";
        preview.View()->viewport()->repaint();
        preview.View()->Cache().WaitForRenders();
        preview.View()->viewport()->repaint();
    }

    TfrxPreview preview;
    QStringList messages;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(PreviewTest, PageNumberStaysWithinOneToCountAndEveryChangeIsReported) {
    preview.SetPages(EventReport(5));
    QSignalSpy changes(&preview, &TfrxPreview::pageChanged);
    struct Case {
        int set, expected;
    } cases[] = {{3, 3}, {0, 1}, {-7, 1}, {99, 5}, {5, 5}};
    for (const Case& c : cases) {
        preview.SetPageNo(c.set);
        EXPECT_EQ(preview.PageNo(), c.expected) << "set " << c.set;
    }
    // 3, 1, 5: setting the page already shown reports nothing.
    ASSERT_EQ(changes.count(), 3);
    // The third signal carries 5, the page that the clamped 99 moved to.
    EXPECT_EQ(changes.at(2).at(0).toInt(), 5);

    // First, then two Next calls, walks 1 to 2 to 3; Prior goes back to 2, and Next on the last
    // page keeps 5 instead of wrapping.
    preview.First();
    preview.Next();
    preview.Next();
    EXPECT_EQ(preview.PageNo(), 3);
    preview.Prior();
    EXPECT_EQ(preview.PageNo(), 2);
    preview.Last();
    EXPECT_EQ(preview.PageNo(), 5);
    preview.Next();
    EXPECT_EQ(preview.PageNo(), 5);
}

TEST_F(PreviewTest, ZoomFactorHasAFloorAndModesLeaveItAlone) {
    preview.SetPages(EventReport(2));
    preview.SetZoom(1.5);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.5);
    EXPECT_DOUBLE_EQ(preview.View()->Scale(), 1.5);

    // The fitting modes change only the scale used for drawing, reported by EffectiveZoom, while
    // the stored factor stays 1.5.
    preview.SetZoomMode(zmWholePage);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.5);
    const double whole = preview.EffectiveZoom();
    // A default page's height in pixels times the whole-page scale has to fit in the viewport's
    // height.
    EXPECT_LE(PageHeightPx(PreparedPage{}) * whole, preview.View()->viewport()->height());
    preview.SetZoomMode(zmPageWidth);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.5);
    EXPECT_GE(preview.EffectiveZoom(), whole);  // a landscape-shaped view: width fits later

    preview.SetZoom(0.1);  // raised to the floor, and back to the plain factor
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
    EXPECT_EQ(preview.ZoomMode(), zmDefault);
    // Far too large a factor is clamped to the class's maximum.
    preview.SetZoom(1000);
    EXPECT_DOUBLE_EQ(preview.Zoom(), TfrxPreview::kMaxZoom);
}

TEST_F(PreviewTest, PagesOfAReportBeingPreparedAppearAndAreDrawnAsTheyCome) {
    // The engine's side is played here: it appends to the report's store and reports progress.
    TfrxReport report;
    // Attaching makes the preview follow the report's progress calls; sharing its prepared-pages
    // store means pages the report appends are the ones the preview counts.
    preview.AttachReport(&report);
    preview.show();
    preview.SetPages(report.SharedPreparedPages());
    QSignalSpy painted(&preview, &TfrxPreview::pagePainted);
    QList<int> countsSeen;
    report.DoProgressStart(ptRunning, 0);
    for (int n = 1; n <= 3; ++n) {
        report.PreparedPages().AddPage(previewsamples::EventPage(n, 3));
        report.DoProgress(ptRunning, n);
        // The count is read right after each progress call, so the preview has to pick up the new
        // page at once, giving 1, 2 and 3 in turn.
        countsSeen << preview.PageCount();
        // Painting after only the first page has arrived checks that drawing does not wait for the
        // run to finish.
        if (n == 1) {
            PaintSettled();
            EXPECT_TRUE(painted.contains(QVariantList{0})) << "first page drawn before the rest";
        }
    }
    report.DoProgressStop(ptRunning, 3);
    EXPECT_EQ(countsSeen, (QList<int>{1, 2, 3}));
    // Pages arriving during the run leave the current page on the first.
    EXPECT_EQ(preview.PageNo(), 1);

    // A new run empties the store: the preview starts over from its first page.
    preview.SetPageNo(3);
    report.PreparedPages().Clear();
    report.DoProgressStart(ptRunning, 0);
    EXPECT_EQ(preview.PageCount(), 0);
    EXPECT_EQ(preview.PageNo(), 1);

    // Detached, its preparations no longer reach the preview.
    preview.DetachReport(&report);
    report.PreparedPages().AddPage(previewsamples::EventPage(1, 1));
    report.DoProgress(ptRunning, 1);
    EXPECT_EQ(preview.PageCount(), 0);
}

TEST_F(PreviewTest, VisiblePagesAreRenderedAndOnlyThoseAndZoomDropsThePictures) {
    preview.SetPages(EventReport(50));
    preview.SetZoom(1.0);
    preview.show();
    PaintSettled();
    PageRenderCache& cache = preview.View()->Cache();
    // Page 1 at 100% fills the 600-pixel view: only it (and perhaps page 2) was drawn.
    const QImage* first = cache.Picture(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Picture(40), nullptr);  // never shown: not rendered
    // The picture holds ink: the renderer drew the text, not just the white paper.
    bool ink = false;
    // Scans the band x 30 to 399, y 30 to 79 for a dark pixel; white paper has gray 255, and
    // anything below 100 counts as drawn text.
    for (int y = 30; y < 80 && !ink; ++y)
        for (int x = 30; x < 400 && !ink; ++x)
            ink = qGray(first->pixel(x, y)) < 100;
    EXPECT_TRUE(ink);

    // After a zoom change the picture cached at scale 1.0 is gone at once, before any paint.
    preview.SetZoom(2.0);
    EXPECT_EQ(cache.Picture(0), nullptr);  // a picture at the old scale is never shown
    PaintSettled();
    ASSERT_NE(cache.Picture(0), nullptr);
    // Two pixels of slack allow for rounding the page width times 2.
    EXPECT_NEAR(cache.Picture(0)->width(), PageWidthPx(PreparedPage{}) * 2, 2);
}

TEST_F(PreviewTest, WheelScrollsAndTheCurrentPageFollowsTheScroll) {
    preview.SetPages(EventReport(10));
    preview.SetZoom(1.0);
    preview.show();
    QSignalSpy changes(&preview, &TfrxPreview::pageChanged);
    const int before = preview.View()->verticalScrollBar()->value();
    // Thirty wheel steps of 120 units each; the negative delta scrolls down.
    preview.MouseWheelScroll(-120 * 30);  // down
    EXPECT_GT(preview.View()->verticalScrollBar()->value(), before);
    EXPECT_GT(preview.PageNo(), 1);
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.0);  // the wheel never zooms
}

TEST_F(PreviewTest, SearchFindsAcrossPagesForwardAndBackwardWithoutWrapping) {
    auto pages = std::make_shared<TfrxPreparedPages>();
    for (int n = 1; n <= 4; ++n) {
        PreparedPage page;
        // Every page carries "Страница", which never matches, so pages 1 and 3 give no hits.
        page.Items.push_back(previewsamples::Text(40, 40, 500, 22, QStringLiteral("Страница")));
        if (n == 2 || n == 4)  // two hits on page 2, one on page 4
            page.Items.push_back(previewsamples::Text(
                40, 80, 500, 22,
                n == 2 ? QStringLiteral("Турникет 1, ТУРНИКЕТ 2") : QStringLiteral("турникет")));
        pages->AddPage(std::move(page));
    }
    preview.SetPages(pages);

    // The false flag ignores case; the first hit is on page 2, shown as page index 1, hit 0.
    EXPECT_TRUE(preview.Find({QStringLiteral("турникет"), false}));
    EXPECT_EQ(preview.PageNo(), 2);
    EXPECT_EQ(preview.CurrentHit(), (SearchHit{1, 0}));
    // From the first hit, FindNext moves to the second hit on the same page before it moves to
    // page 4.
    EXPECT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.CurrentHit(), (SearchHit{1, 1}));
    EXPECT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.PageNo(), 4);
    EXPECT_FALSE(preview.FindNext());  // the end: no wrap, the hit stays
    EXPECT_EQ(preview.PageNo(), 4);
    EXPECT_TRUE(preview.FindPrev());
    EXPECT_EQ(preview.CurrentHit(), (SearchHit{1, 1}));
    EXPECT_TRUE(preview.FindPrev());
    // At the first hit, FindPrev returns false and the current hit does not move.
    EXPECT_FALSE(preview.FindPrev());
    EXPECT_EQ(preview.CurrentHit(), (SearchHit{1, 0}));

    // Case matters when asked; the highlight sits on the word, inside its item.
    EXPECT_EQ(FindOnPage(*pages->Page(1), {QStringLiteral("ТУРНИКЕТ"), true}).size(), 1u);
    const auto hits = FindOnPage(*pages->Page(1), {QStringLiteral("турникет"), false});
    ASSERT_EQ(hits.size(), 2u);
    // Both hits are inside one item's text, and the second one starts to the right of where the
    // first one ends.
    EXPECT_GT(hits[1].left(), hits[0].right());
    // The item spans y 80 to 102; one pixel of slack on the bottom allows for rectangle edge
    // rounding.
    EXPECT_GE(hits[0].top(), 80);
    EXPECT_LE(hits[0].bottom(), 102 + 1);
    EXPECT_FALSE(preview.Find({QStringLiteral("нет такого"), false}));
}

TEST_F(PreviewTest, SavedPagesLoadBackAndABadFileLeavesThePreviewAsItWas) {
    preview.SetPages(EventReport(3));
    const QString file = dir.filePath("report.fp3");
    // The saved file has to reproduce the pages exactly, checked by comparing the third page of
    // both previews.
    ASSERT_TRUE(preview.SaveToFile(file));

    TfrxPreview other;
    ASSERT_TRUE(other.LoadFromFile(file));
    EXPECT_EQ(other.PageCount(), 3);
    EXPECT_EQ(*other.Pages()->Page(2), *preview.Pages()->Page(2));

    QFile broken(dir.filePath("broken.fp3"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The text is cut off before its closing tag and holds an element the loader does not know.
    broken.write("<preparedreport version=\"1\"><page><bogus/></page>");
    broken.close();
    EXPECT_FALSE(other.LoadFromFile(broken.fileName()));
    // A failed load keeps the three pages loaded before, and the failure is reported in exactly
    // one message box.
    EXPECT_EQ(other.PageCount(), 3);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());

    // The command's own dialog: the chosen file is the one loaded.
    platform::setModalHandler([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        files.selectFile(file);
        return int(QDialog::Accepted);
    });
    TfrxPreview third;
    third.LoadFromFile();
    EXPECT_EQ(third.PageCount(), 3);
}

TEST_F(PreviewTest, PrintingToPdfGivesEveryChosenPageOnItsPaper) {
    preview.SetPages(EventReport(3));
    struct Case {
        const char* name;
        PrintJob job;
        int sheets;
    } cases[] = {
        {"all", {{0, 1, 2}, 1}, 3},
        {"range 2-3, two copies", {{1, 2}, 2}, 4},
        {"nothing", {{}, 1}, -1},  // no file at all
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString("%1.pdf").arg(c.name));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        EXPECT_TRUE(preview.Print(printer, c.job)) << c.name;
        EXPECT_EQ(ReadPdfInfo(file).Pages, c.sheets) << c.name;
    }

    // A landscape page prints on landscape paper.
    auto wide = std::make_shared<TfrxPreparedPages>();
    PreparedPage landscape;
    // A 297 by 210 mm page marked as landscape.
    landscape.PaperWidth = 297, landscape.PaperHeight = 210, landscape.Landscape = true;
    wide->AddPage(landscape);
    preview.SetPages(wide);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("wide.pdf"));
    ASSERT_TRUE(preview.Print(printer, {{0}, 1}));
    // 297 mm and 210 mm at 72 points per inch are about 841.9 and 595.3 points, which pdfinfo
    // shows as 842 x 595.
    EXPECT_TRUE(ReadPdfInfo(dir.filePath("wide.pdf")).PageSize.startsWith("842 x 595"))
        << ReadPdfInfo(dir.filePath("wide.pdf")).PageSize.toStdString();
}

TEST_F(PreviewTest, PrintCommandUsesTheDialogsRangeAndTheReportsProgress) {
    TfrxReport report;
    for (int n = 1; n <= 4; ++n)
        report.PreparedPages().AddPage(previewsamples::EventPage(n, 4));
    preview.AttachReport(&report);
    preview.SetPages(report.SharedPreparedPages());
    QList<QPair<int, int>> progress;
    // Records each progress call's kind and page number so that the whole sequence can be
    // compared.
    report.OnProgress = [&](int kind, int page) { progress.append({kind, page}); };
    const QString file = dir.filePath("dialog.pdf");
    platform::setModalHandler([&](QDialog& d) {
        QPrinter* printer = dynamic_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // The dialog's range 2 to 3 is one-based, so two sheets come out; the progress numbers 1
        // and 2 that follow count printed pages and do not name pages 2 and 3.
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    preview.Print();
    EXPECT_EQ(ReadPdfInfo(file).Pages, 2);
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{ptPrinting, 1}, {ptPrinting, 2}}));
}

TEST_F(PreviewTest, CancelStopsAnExportAfterThePageUnderWayWithoutAnErrorBox) {
    TfrxReport report;
    for (int n = 1; n <= 5; ++n)
        report.PreparedPages().AddPage(previewsamples::EventPage(n, 5, 5));
    preview.AttachReport(&report);
    preview.SetPages(report.SharedPreparedPages());
    QList<int> kinds;
    int pages = 0;
    report.OnProgressStart = [&](int kind, int) { kinds << kind; };
    report.OnProgress = [&](int kind, int) {
        // Cancel is called from inside the second progress call; Export then returns false and
        // makes no further progress calls, so the counter stays at 2.
        if (++pages == 2)
            preview.Cancel();
        EXPECT_EQ(kind, ptExporting);
    };
    auto filter = CreateExportFilter(ExportFormat::PDF);
    ASSERT_TRUE(filter);
    EXPECT_FALSE(preview.Export(*filter, dir.filePath("cancelled.pdf")));
    EXPECT_EQ(kinds, QList<int>{ptExporting});
    EXPECT_EQ(pages, 2);
    // A cancelled export shows no message, and afterwards the preview reports no operation under
    // way.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(preview.CurrentOperation(), TfrxPreview::Operation::None);

    // Uncancelled, the same filter writes every page.
    report.OnProgress = nullptr;
    EXPECT_TRUE(preview.Export(*filter, dir.filePath("whole.pdf")));
    EXPECT_EQ(ReadPdfInfo(dir.filePath("whole.pdf")).Pages, 5);
}

TEST_F(PreviewTest, PageSetupWritesPaperOrientationAndMarginsToEveryReportPage) {
    TfrxReport report;
    auto* first = new TfrxReportPage(&report);
    auto* second = new TfrxReportPage(&report);
    preview.ShowReport(report);
    PageSettings wanted;
    wanted.PaperSize = 8;  // A3
    // Width and height are given as portrait values together with the landscape flag; the report
    // pages below end up with 420 by 297, the two dimensions swapped.
    wanted.Width = 297, wanted.Height = 420, wanted.Landscape = true;
    wanted.Left = 20, wanted.Top = 15, wanted.Right = 5, wanted.Bottom = 25;
    platform::setModalHandler([&](QDialog& d) {
        dynamic_cast<TfrxPageSetupDialog&>(d).SetSettings(wanted);
        return int(QDialog::Accepted);
    });
    preview.PageSetup();
    for (TfrxReportPage* page : {first, second}) {
        EXPECT_EQ(page->Orientation(), poLandscape);
        EXPECT_DOUBLE_EQ(page->PaperWidth(), 420);
        EXPECT_DOUBLE_EQ(page->PaperHeight(), 297);
        EXPECT_DOUBLE_EQ(page->LeftMargin, 20);
        EXPECT_DOUBLE_EQ(page->BottomMargin, 25);
        EXPECT_EQ(page->PaperSize, 8);
    }
    PageSettings read;
    // Reading the settings back from the report gives the same values that were set, including the
    // unswapped 297 by 420.
    ASSERT_TRUE(ReadPageSettings(report, read));
    EXPECT_EQ(read, wanted);
}

TEST_F(PreviewTest, ALockedPreviewIgnoresNewPagesUntilUnlocked) {
    auto pages = EventReport(1);
    preview.SetPages(pages);
    // Locks nest: two Lock calls need two Unlock calls, and RefreshPages while locked does not
    // take the new page.
    preview.Lock();
    preview.Lock();
    pages->AddPage(previewsamples::EventPage(2, 2));
    preview.RefreshPages();
    EXPECT_EQ(preview.PageCount(), 1);
    preview.Unlock();
    EXPECT_EQ(preview.PageCount(), 1);  // locks nest
    preview.Unlock();
    // The last Unlock takes in the page added while locked, without another RefreshPages call.
    EXPECT_EQ(preview.PageCount(), 2);
}

TEST_F(PreviewTest, ThumbnailsShowTheCurrentPageAndAClickChoosesOne) {
    preview.SetPages(EventReport(6));
    preview.show();
    preview.SetThumbnailsVisible(true);
    EXPECT_TRUE(preview.ThumbnailsVisible());
    PageView* thumbs = preview.Thumbnails();
    EXPECT_LT(thumbs->Scale(), 0.3);
    // The clicked thumbnail index is zero-based, so index 3 makes page 4 current.
    emit thumbs->pageClicked(3);
    EXPECT_EQ(preview.PageNo(), 4);
    preview.SetThumbnailsVisible(false);
    EXPECT_FALSE(preview.ThumbnailsVisible());
}

TEST_F(PreviewTest, ExportCommandAsksForOptionsThenForTheFile) {
    preview.SetPages(EventReport(3, TfrxPreparedPages::kDefaultBudget, 5));
    const QString file = dir.filePath("chosen.pdf");
    QStringList asked;
    platform::setModalHandler([&](QDialog& d) {
        asked << d.metaObject()->className();
        if (auto* files = dynamic_cast<QFileDialog*>(&d))
            files->selectFile(file);
        return int(QDialog::Accepted);
    });
    auto filter = CreateExportFilter(ExportFormat::PDF);
    preview.Export(filter.get());
    // Two dialogs are shown in order: the filter's options first, and then the file dialog.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], "QFileDialog");
    EXPECT_EQ(ReadPdfInfo(file).Pages, 3);

    // Cancel in the options dialog: nothing is asked or written after it.
    asked.clear();
    platform::setModalHandler([&](QDialog& d) {
        asked << d.metaObject()->className();
        // Rejecting the first dialog, the options one, ends the export; the file was removed first
        // so that its absence shows nothing was written.
        return int(QDialog::Rejected);
    });
    QFile::remove(file);
    preview.Export(filter.get());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFile::exists(file));
}

namespace {

// A template of `rows` tall rows (about five to a page), no data needed.
void ReadTallRows(TfrxReport& report, int rows) {
    // The row count fills the %1 in the template, and each data band is 200 units tall.
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage "
            "Name=\"Page1\">"
            "<TfrxMasterData Name=\"M\" Height=\"200\" Top=\"30\" Width=\"700\" RowCount=\"%1\">"
            "<TfrxMemoView Name=\"Row\" Width=\"300\" Height=\"18\" Text=\"[Line#]\"/>"
            "</TfrxMasterData></TfrxReportPage></TfrxReport>")
            .arg(rows);
    ReadTemplate(report, xml.toUtf8(), QStringLiteral("tall.fr3"));
}

}  // namespace

// The save dialogs offer the shown report's name with the format's extension, in the folder the
// previous file went to.
TEST_F(PreviewTest, SaveDialogsOfferTheReportsNameInTheLastFolder) {
    TfrxReport report;
    ReadTallRows(report, 3);
    // The report's file name is what the save dialogs base their offered names on.
    report.FileName = dir.filePath("Журнал событий.fr3");
    ASSERT_TRUE(preview.ShowReport(report)) << report.ErrorText.toStdString();
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList offered;
    platform::setModalHandler([&](QDialog& d) {
        auto* files = dynamic_cast<QFileDialog*>(&d);
        // Any dialog that is not a file dialog is the export's options dialog, accepted without
        // changes.
        if (!files)
            return int(QDialog::Accepted);  // the export's options
        // The name the dialog offers is recorded, then the file goes into the out folder under the
        // same file name, so the second dialog shows which folder it offers.
        offered << files->selectedFiles().value(0);
        files->selectFile(folder + "/" + QFileInfo(offered.last()).fileName());
        return int(QDialog::Accepted);
    });
    auto filter = CreateExportFilter(ExportFormat::PDF);
    preview.Export(filter.get());
    preview.SaveToFile();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(QFileInfo(offered[0]).fileName(), "Журнал событий.pdf");
    // The .fp3 dialog offers the full path inside the folder the PDF was just saved to.
    EXPECT_EQ(offered[1], folder + "/Журнал событий.fp3");
    EXPECT_TRUE(QFile::exists(folder + "/Журнал событий.pdf"));
    EXPECT_TRUE(QFile::exists(folder + "/Журнал событий.fp3"));
}

TEST_F(PreviewTest, ShowReportShowsPagesAsThePreparationAddsThemAndCancelStopsIt) {
    TfrxReport report;
    ReadTallRows(report, 40);
    QList<int> counts;
    // Records the page count each time the page-changed signal fires, so the counts seen while the
    // run goes on can be checked afterwards.
    auto link = QObject::connect(&preview, &TfrxPreview::pageChanged,
                                 [&](int) { counts << preview.PageCount(); });
    ASSERT_TRUE(preview.ShowReport(report)) << report.ErrorText.toStdString();
    QObject::disconnect(link);
    const int all = preview.PageCount();
    ASSERT_GE(all, 4);
    // The preview shows every page that the report prepared.
    EXPECT_EQ(all, report.PreparedPages().Count());
    // Every page count from the first page on was seen while the run went on.
    for (int n = 1; n <= all; ++n)
        EXPECT_TRUE(counts.contains(n)) << "count " << n << " never shown";
    EXPECT_EQ(preview.ShownReport(), &report);

    // Cancel once the third page is there: the run stops early and says so.
    link = QObject::connect(&preview, &TfrxPreview::pageChanged, [&](int) {
        // Cancelling from within the signal once three pages are present stops the preparation;
        // ShowReport then returns false, and fewer pages are shown than in the full run.
        if (preview.PageCount() == 3)
            preview.Cancel();
    });
    EXPECT_FALSE(preview.ShowReport(report));
    QObject::disconnect(link);
    EXPECT_LT(preview.PageCount(), all);
    EXPECT_EQ(preview.CurrentOperation(), TfrxPreview::Operation::None);
}
