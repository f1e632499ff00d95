// What every file-writing filter guarantees: a cancelled or failed export leaves no file under
// the chosen name (an existing one stays as it was), no temporary file beside it, and a
// successful one leaves nothing but its output.
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ImageExports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "ExportSamples.h"
#include "TestEnv.h"

using namespace reportengine;

namespace {

// Every test exports the same pages: SetUp moves each page of exportsamples::eventReport() into
// the fixture's TfrxPreparedPages. The helpers are static, so each test builds its own filters and
// directories.
struct SafetyFixture : ::testing::Test {
    TfrxPreparedPages pages;
    void SetUp() override {
        for (PreparedPage& p : exportsamples::eventReport())
            pages.AddPage(std::move(p));
    }
    // Hidden files are listed too, so a dot-named staging file left behind would show up. The list
    // is sorted by name, so it can be compared to an exact QStringList.
    static QStringList files(const QTemporaryDir& dir) {
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Creates or truncates the file and writes the three bytes "old", which later checks use to
    // tell a kept file from a replaced one. The ASSERT here returns only from this helper, not
    // from the calling test.
    static void writeOld(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // The file a filter writes page index (0-based) of a one-page export to.
    static QString outputOf(const TfrxCustomExportFilter& filter, const QString& path, int index) {
        // One-per-page picture filters never write the chosen name itself. Example: "out.bmp" at
        // index 1 becomes "out_2.bmp", as the PageFileNames cases show. Every other filter writes
        // the path unchanged.
        auto* picture = qobject_cast<const TfrxCustomImageExport*>(&filter);
        return picture && picture->OnePerPage() ? TfrxCustomImageExport::PageFileName(path, index)
                                                : path;
    }
    // Every filter that writes files: all registered but e-mail.
    static std::vector<const ExportFilterSlot*> fileFilters() {
        // Filter slots are collected in registration order, with only the Mail format skipped.
        std::vector<const ExportFilterSlot*> out;
        for (const RegisteredExportFilter& f : RegisteredExportFilters())
            if (f.Slot->Format != ExportFormat::Mail)
                out.push_back(f.Slot);
        return out;
    }
};

}  // namespace

// Two passes per filter. The first runs over an existing target and the second after that target
// is removed. Both use the same filter object, which cancels itself at its first progress signal.
TEST_F(SafetyFixture, CancelledExportLeavesNothingAndKeepsTheOldFile) {
    for (const ExportFilterSlot* slot : fileFilters()) {
        SCOPED_TRACE(slot->ClassName);
        QTemporaryDir dir;
        // This Create() is only used to read the extension; the filter under test is created
        // separately below.
        const QString target = dir.filePath("out" + slot->Create()->DefaultExt());
        writeOld(target);
        auto filter = slot->Create();
        filter->SetFileName(target);
        // The lambda holds a reference to the filter object, so calling Terminate inside the
        // signal acts on the export that is running.
        QObject::connect(filter.get(), &TfrxCustomExportFilter::progress,
                         [&f = *filter] { f.Terminate(); });
        EXPECT_FALSE(filter->Export(pages));
        EXPECT_TRUE(filter->ErrorText().contains("прерван")) << filter->ErrorText().toStdString();
        EXPECT_EQ(testenv::Sandbox::readFile(target), "old");
        EXPECT_EQ(files(dir), QStringList{QFileInfo(target).fileName()});

        // The same filter is reused after a failed export, so a second cancelled export must clean
        // up just as the first did.
        QFile::remove(target);
        filter->SetFileName(target);
        EXPECT_FALSE(filter->Export(pages));
        EXPECT_EQ(files(dir), QStringList{}) << "no file, not even a temporary one";
    }
}

// A missing folder must fail the export, and the error must name the path the caller chose. A
// read-only existing output must also fail the export and be left as it was.
TEST_F(SafetyFixture, FailedExportLeavesNothing) {
    for (const ExportFilterSlot* slot : fileFilters()) {
        SCOPED_TRACE(slot->ClassName);
        QTemporaryDir dir;
        auto missing = slot->Create();
        missing->SetFileName(dir.filePath("no/such/folder/x" + missing->DefaultExt()));
        EXPECT_FALSE(missing->Export(pages));
        EXPECT_TRUE(missing->ErrorText().contains("no/such/folder"))
            << missing->ErrorText().toStdString();
        // The chosen name, not the hidden one it is staged under.
        EXPECT_FALSE(missing->ErrorText().contains(".part")) << missing->ErrorText().toStdString();
        EXPECT_EQ(files(dir), QStringList{});

        // A read-only file is refused whoever runs the test (root included), and stays.
        auto readOnly = slot->Create();
        const QString chosen = dir.filePath("ro" + missing->DefaultExt());
        // With PageNumbers "1" a one-per-page filter writes only index 0, so the read-only file is
        // the exact file the export would target (e.g. "ro_1.bmp").
        const QString target = outputOf(*readOnly, chosen, 0);
        writeOld(target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        readOnly->setProperty("PageNumbers", "1");
        readOnly->SetFileName(chosen);
        EXPECT_FALSE(readOnly->Export(pages));
        EXPECT_EQ(testenv::Sandbox::readFile(target), "old");
        // The refused file is the only one left: no staging file and no other page.
        EXPECT_EQ(files(dir), QStringList{QFileInfo(target).fileName()});
    }
}

// PageNumbers "2" makes picture filters write index 1 only. So the expected output is, for
// example, "out_2.gif" for them and "out.pdf" for others. It is pre-filled with "old" to prove it
// gets replaced.
TEST_F(SafetyFixture, SuccessfulExportLeavesOnlyItsOutput) {
    for (const ExportFilterSlot* slot : fileFilters()) {
        SCOPED_TRACE(slot->ClassName);
        QTemporaryDir dir;
        auto filter = slot->Create();
        const QString chosen = dir.filePath("out" + filter->DefaultExt());
        const QString output = outputOf(*filter, chosen, 1);
        writeOld(output);  // replaced
        filter->setProperty("PageNumbers", "2");
        filter->SetFileName(chosen);
        ASSERT_TRUE(filter->Export(pages)) << filter->ErrorText().toStdString();
        EXPECT_EQ(files(dir), QStringList{QFileInfo(output).fileName()});
        EXPECT_NE(testenv::Sandbox::readFile(output), "old");
    }
}

// With umask 022 a new file gets 0666 & ~022 = 0644. The saved mask is put back after the loop.
TEST_F(SafetyFixture, OutputsGetTheModeOfTheFileTheyReplaceOrOfANewFile) {
    // Some writers create private files of their own (giflib does); the output must not be.
    const mode_t mask = ::umask(022);
    for (const ExportFilterSlot* slot : fileFilters()) {
        SCOPED_TRACE(slot->ClassName);
        QTemporaryDir dir;
        auto fresh = slot->Create();
        fresh->setProperty("PageNumbers", "1");
        fresh->SetFileName(dir.filePath("new" + fresh->DefaultExt()));
        ASSERT_TRUE(fresh->Export(pages)) << fresh->ErrorText().toStdString();
        // The directory holds only this export's output here, so every file listed must carry the
        // default mode.
        for (const QString& file : files(dir)) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(file)).constData(), &st), 0);
            // Masking with 0777 keeps just the permission bits and drops the file-type bits.
            EXPECT_EQ(st.st_mode & 0777, 0644u) << file.toStdString();
        }
        auto replacing = slot->Create();
        const QString chosen = dir.filePath("kept" + replacing->DefaultExt());
        const QString kept = outputOf(*replacing, chosen, 0);
        writeOld(kept);
        ::chmod(QFile::encodeName(kept).constData(), 0640);
        replacing->setProperty("PageNumbers", "1");
        replacing->SetFileName(chosen);
        ASSERT_TRUE(replacing->Export(pages)) << replacing->ErrorText().toStdString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_NE(testenv::Sandbox::readFile(kept), "old");
    }
    ::umask(mask);
}

// book.csv is a symlink to real/book.csv. The export must leave the link in place and put the new
// CSV text into the file the link points to.
TEST_F(SafetyFixture, ALinkedTargetIsWrittenThroughTheLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString real = dir.filePath("real/book.csv"), link = dir.filePath("book.csv");
    writeOld(real);
    ASSERT_TRUE(QFile::link(real, link));
    auto filter = CreateExportFilter(ExportFormat::CSV);
    filter->SetFileName(link);
    ASSERT_TRUE(filter->Export(pages)) << filter->ErrorText().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(testenv::Sandbox::readFile(real).contains("Журнал событий"));
}
