// F1 and the Help menu open the guide's pages through the desktop's URL opener.
#include "AppFixture.h"

#include <QDesktopServices>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "catalog/Report.h"

namespace {

// Stands in for the desktop's opener, so the test sees which pages would open and no browser
// starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(AppTest, HelpMenuOpensTheContentsAndF1TheTopicOfTheFocusedCatalog) {
    for (const char* page : {"help/ru/index.html", "help/ru/catalog.html", "help/en/index.html"})
        testenv::Sandbox::writeFile(sandbox.appDir() + page, "<html/>");
    UrlRecorder recorder;
    // Each file URL given to QDesktopServices::openUrl now goes to the recorder's open slot, which
    // is named as a string.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    auto form = startProgram();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    ASSERT_TRUE(form->ItemHelp->isVisible());
    form->ItemHelp->trigger();
    // F1 picks its topic from the focused widget, so the catalog tree gets focus first.
    form->ReportForm->twReports->setFocus();
    QTest::keyClick(form->ReportForm->twReports, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler("file");

    // One URL from the menu item, then one from F1.
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), sandbox.appDir() + "help/ru/index.html");
    EXPECT_EQ(recorder.urls[1].toLocalFile(), sandbox.appDir() + "help/ru/catalog.html");
}

}  // namespace

#include "HelpTest.moc"
