// Picture filters: one readable file per page (or one multi-page TIFF) at the chosen resolution.
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ImageExports.h"
#include "reportengine/pages/SamplePage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <tiffio.h>

#include <sys/resource.h>
#include <csignal>

#include "TestEnv.h"

using namespace reportengine;

namespace {

// Each test gets a fresh temporary directory and three sample pages labelled "Страница 1" to
// "Страница 3".
struct ImageFixture : ::testing::Test {
    QTemporaryDir dir;
    TfrxPreparedPages pages;
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            pages.AddPage(testpages::samplePage(QStringLiteral("Страница %1").arg(i + 1)));
    }
};

}  // namespace

// Each case gives a format, the chosen file name and the format name QImageReader decodes it as.
// PageNumbers "1,3" leaves page 2 out.
TEST_F(ImageFixture, SinglePageFormatsWriteOneReadableFilePerPage) {
    struct Case {
        ExportFormat format;
        const char* name;
        const char* readAs;
    };
    const Case cases[] = {{ExportFormat::BMP, "r.bmp", "bmp"},
                          {ExportFormat::JPEG, "r.jpg", "jpeg"},
                          {ExportFormat::GIF, "r.gif", "gif"}};
    for (const Case& c : cases) {
        auto filter = CreateExportFilter(c.format);
        ASSERT_TRUE(filter);
        filter->setProperty("Resolution", 150);
        filter->setProperty("PageNumbers", "1,3");
        filter->SetFileName(dir.filePath(c.name));
        ASSERT_TRUE(filter->Export(pages)) << c.name << ": " << filter->ErrorText().toStdString();
        // For "r.bmp", section gives "r" and "bmp". Page files are then "<dir>/r_1.bmp" and
        // "<dir>/r_3.bmp".
        const QString base = dir.filePath(QString(c.name).section('.', 0, 0));
        const QString ext = QString(c.name).section('.', 1);
        EXPECT_FALSE(QFile::exists(base + "_2." + ext)) << "page 2 not chosen";
        for (int page : {1, 3}) {
            // The reader is given the format explicitly, so decoding does not depend on guessing
            // it from the file contents.
            QImageReader reader(QStringLiteral("%1_%2.%3").arg(base).arg(page).arg(ext), c.readAs);
            const QImage img = reader.read();
            ASSERT_FALSE(img.isNull())
                << c.name << " page " << page << ": " << reader.errorString().toStdString();
            // 80 x 50 mm at 150 dpi
            EXPECT_EQ(img.size(), QSize(473, 296)) << c.name;
            // The grey strip at the bottom survives every encoder.
            EXPECT_NEAR(qGray(img.pixel(236, 285)), 128, 12) << c.name;
        }
    }
}

// Even when only one page is chosen, its file carries the page number, and the plain chosen name
// is never created.
TEST_F(ImageFixture, OnePageIsNumberedAsAnyOther) {
    TfrxBMPExport filter;
    filter.setProperty("PageNumbers", "2");
    filter.SetFileName(dir.filePath("only.bmp"));
    ASSERT_TRUE(filter.Export(pages)) << filter.ErrorText().toStdString();
    EXPECT_FALSE(QImage(dir.filePath("only_2.bmp")).isNull());
    EXPECT_FALSE(QFile::exists(dir.filePath("only.bmp")));
}

TEST_F(ImageFixture, PicturesOfAnEarlierLongerExportToTheSameNameGo) {
    // An earlier export left pages 1..6 and there are look-alikes that are no such pages.
    const QStringList others = {"r_8.png", "r_04.png", "r.png", "r_x.png", "q_5.png", "r_5.bmp"};
    // Empty files are enough here; each QFile closes when it goes out of scope.
    for (const QString& name :
         QStringList{"r_1.png", "r_2.png", "r_3.png", "r_4.png", "r_5.png", "r_6.png"} + others) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TfrxPNGExport filter;
    filter.SetFileName(dir.filePath("r.png"));
    ASSERT_TRUE(filter.Export(pages)) << filter.ErrorText().toStdString();
    // Listing runs after a 3-page export to "r.png". The look-alikes survive for distinct reasons:
    // "r_04" is not the plain number, "r.png" is the base name, "r_x" is not numeric, "q_5" has
    // another base and "r_5.bmp" has another extension.
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // Pages 4..6 follow the last page written and go; r_8 is past the gap at 7 and stays.
    QStringList expected = QStringList{"r_1.png", "r_2.png", "r_3.png"} + others;
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(QImage(dir.filePath("r_3.png")).isNull());

    // A failed export removes nothing.
    QFile(dir.filePath("r_4.png")).open(QIODevice::WriteOnly);
    TfrxPNGExport cancelled;
    cancelled.SetFileName(dir.filePath("r.png"));
    // The export cancels at its first progress signal and so fails.
    QObject::connect(&cancelled, &TfrxCustomExportFilter::progress, [&] { cancelled.Terminate(); });
    EXPECT_FALSE(cancelled.Export(pages));
    EXPECT_TRUE(QFile::exists(dir.filePath("r_4.png")));
}

TEST_F(ImageFixture, AWriteThatFailsNamesTheChosenFileAndWhy) {
    // A file-size limit fails writes as a full disk does, without needing one.
    struct rlimit old {};
    // The old limit is read first so it can be restored exactly.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes an oversized write return an error instead of killing the test
    // process. std::signal returns the previous handler for restoring.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TfrxBMPExport bmp;
    bmp.SetFileName(dir.filePath("big.bmp"));
    const bool ok = bmp.Export(pages);
    // Both limit and handler are restored right after Export, before any check, so the rest of the
    // run is not capped at 4096 bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    // The message names the page file "big_1.bmp", not a staging name, and gives the cause ("file
    // too large").
    EXPECT_EQ(bmp.ErrorText(), QStringLiteral("Не удалось записать файл %1: файл слишком велик")
                                   .arg(dir.filePath("big_1.bmp")));
    // Hidden files are included, so a leftover staging file would fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ImageFixture, TiffHoldsEveryPageInOneFile) {
    TfrxTIFFExport filter;
    filter.SetFileName(dir.filePath("all.tif"));
    ASSERT_TRUE(filter.Export(pages)) << filter.ErrorText().toStdString();
    TIFF* tiff = TIFFOpen(QFile::encodeName(dir.filePath("all.tif")).constData(), "r");
    ASSERT_TRUE(tiff);
    // Each TIFF directory is one page; TIFFReadDirectory returns 0 when no further directory
    // follows.
    int directories = 0;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        // No Resolution is set here. 303 x 189 is what 80 x 50 mm gives at 96 dpi with the same
        // rounding up as 473 x 296 at 150 dpi.
        EXPECT_EQ(w, 303u);
        EXPECT_EQ(h, 189u);
        ++directories;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    EXPECT_EQ(directories, 3);
}

// QSignalSpy keeps each emission's arguments. For 3 pages the export should emit
// progressStart(kProgressExporting, 3) once, progress three times and progressStop once.
TEST_F(ImageFixture, ProgressAndFailures) {
    TfrxGIFExport filter;
    QSignalSpy start(&filter, &TfrxCustomExportFilter::progressStart);
    QSignalSpy step(&filter, &TfrxCustomExportFilter::progress);
    QSignalSpy stop(&filter, &TfrxCustomExportFilter::progressStop);
    filter.SetFileName(dir.filePath("p.gif"));
    ASSERT_TRUE(filter.Export(pages));
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start[0][0].toInt(), kProgressExporting);
    EXPECT_EQ(start[0][1].toInt(), 3);
    ASSERT_EQ(step.count(), 3);
    EXPECT_EQ(step[2][1].toInt(), 3) << "page numbers are 1-based";
    EXPECT_EQ(stop.count(), 1);

    // A handler that cancels stops the export after the current page, as a failure.
    QObject::connect(&filter, &TfrxCustomExportFilter::progress, [&] { filter.Terminate(); });
    EXPECT_FALSE(filter.Export(pages));
    EXPECT_TRUE(filter.ErrorText().contains("прерван"));

    // Names without an extension inside a missing folder: each picture format must fail and report
    // the folder. int(f) identifies the format in the failure message.
    for (ExportFormat f :
         {ExportFormat::BMP, ExportFormat::JPEG, ExportFormat::GIF, ExportFormat::TIFF}) {
        auto bad = CreateExportFilter(f);
        bad->SetFileName(dir.filePath("missing/folder/x"));
        EXPECT_FALSE(bad->Export(pages)) << int(f);
        EXPECT_TRUE(bad->ErrorText().contains("missing/folder")) << bad->ErrorText().toStdString();
    }
}

// Page numbers are 1-based text and the results are 0-based indices for 5 pages. For example,
// "1,3-4" gives 0, 2, 3. " 4 - 9 , 1" drops 6 to 9 and comes back sorted as 0, 3, 4. A reversed
// range such as "3-2" counts as nothing valid.
TEST(ExportFilters, ParsePageNumbers) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4}},    {"2", {1}},
        {"1,3-4", {0, 2, 3}},     {" 4 - 9 , 1", {0, 3, 4}},  // clipped to the pages there are
        {"x,7", {0, 1, 2, 3, 4}},                             // nothing valid: every page
        {"3-2", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrxCustomExportFilter::ParsePageNumbers(c.text, 5), c.expected) << c.text;
}

TEST(ExportFilters, RegistrationOrderAndDefaults) {
    // The slot table has one entry per ExportFormat, and entry i must carry format i.
    const auto& table = ExportFilterSlots();
    ASSERT_EQ(int(table.size()), kExportFormatCount);
    const char* order[] = {"TfrxDotMatrixExport", "TfrxBMPExport", "TfrxJPEGExport",
                           "TfrxTIFFExport",      "TfrxRTFExport", "TfrxSimpleTextExport",
                           "TfrxHTMLExport",      "TfrxXLSExport", "TfrxXMLExport",
                           "TfrxPDFExport",       "TfrxODSExport", "TfrxODTExport",
                           "TfrxMailExport",      "TfrxGIFExport", "TfrxCSVExport"};
    for (int i = 0; i < kExportFormatCount; ++i) {
        EXPECT_STREQ(table[std::size_t(i)].ClassName, order[i]);
        EXPECT_EQ(int(table[std::size_t(i)].Format), i);
    }
    QStringList built;
    // Each filter that can be built must have the Qt class name "reportengine::" plus its slot
    // name and its slot's description. Its defaults must be UseFileCache and ShowProgress on and
    // OverwritePrompt off.
    for (const RegisteredExportFilter& r : RegisteredExportFilters()) {
        auto f = r.Slot->Create();
        EXPECT_EQ(QString::fromLatin1(f->metaObject()->className()),
                  "reportengine::" + QString::fromLatin1(r.Slot->ClassName));
        built << r.Slot->ClassName;
        EXPECT_EQ(f->GetDescription(), r.Slot->Description);
        EXPECT_TRUE(f->property("UseFileCache").toBool());
        EXPECT_TRUE(f->property("ShowProgress").toBool());
        EXPECT_FALSE(f->property("OverwritePrompt").toBool());
    }
    // These ten must be among the registered filters; the others in the table are not required.
    for (const char* name :
         {"TfrxBMPExport", "TfrxJPEGExport", "TfrxTIFFExport", "TfrxHTMLExport", "TfrxXLSExport",
          "TfrxXMLExport", "TfrxPDFExport", "TfrxODSExport", "TfrxGIFExport", "TfrxCSVExport"})
        EXPECT_TRUE(built.contains(name)) << name;
}

TEST(ExportFilters, PageFileNames) {
    struct Case {
        const char* name;
        int index;
        const char* expected;
    };
    // The 1-based page number goes before the last extension of the file name only. Dots in the
    // folder or earlier in the name stay, and a name without an extension just gets the suffix.
    const Case cases[] = {
        {"/out/r.bmp", 0, "/out/r_1.bmp"},
        {"/out/r.bmp", 1, "/out/r_2.bmp"},
        {"/out.d/r.v1.gif", 0, "/out.d/r.v1_1.gif"},
        {"report", 4, "report_5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrxCustomImageExport::PageFileName(c.name, c.index), c.expected) << c.name;
}

TEST(ExportRegistry, ShortNamesNameEveryFileFormatOnce) {
    // Both "pdf" and "HTML" are accepted, and "xlsx" selects the XLS filter.
    const std::pair<const char*, ExportFormat> names[] = {
        {"pdf", ExportFormat::PDF},   {"HTML", ExportFormat::HTML},
        {"rtf", ExportFormat::RTF},   {"txt", ExportFormat::SimpleText},
        {"csv", ExportFormat::CSV},   {"xlsx", ExportFormat::XLS},
        {"xml", ExportFormat::XML},   {"ods", ExportFormat::ODS},
        {"odt", ExportFormat::ODT},   {"bmp", ExportFormat::BMP},
        {"jpeg", ExportFormat::JPEG}, {"tiff", ExportFormat::TIFF},
        {"gif", ExportFormat::GIF}};
    for (const auto& [name, expected] : names) {
        ExportFormat format{};
        EXPECT_TRUE(ExportFormatByShortName(QString::fromLatin1(name), format)) << name;
        EXPECT_EQ(format, expected) << name;
    }
    ExportFormat format{};
    // Unknown names return false. "pdf " shows that trailing spaces are not trimmed.
    for (const char* unknown : {"", "mail", "prn", "doc", "pdf "})
        EXPECT_FALSE(ExportFormatByShortName(QString::fromLatin1(unknown), format)) << unknown;
}
