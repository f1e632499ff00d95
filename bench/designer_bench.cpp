// The designer's speed where users feel it: opening a template into the window (until its first
// paint), dragging an object on a page of 500 objects (frames per second of the workspace
// repainting after each mouse step), selecting 100 objects of a 10 x 10 grid by rubber band, and
// deleting them as one step. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//   designer_bench [--repeat N]
#include "BenchSupport.h"

#include "reportcontrols/ControlLib.h"
#include "reportdata/ZarinComponents.h"
#include "reportengine/designer/DesignerForm.h"
#include "reportengine/designer/DesignerWorkspace.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/Views.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace reportengine;

namespace {

// The 20,000-row list of the report benchmark: a page header, an 8-column data band and a page
// footer; the rows come at run time, so the template is what the designer opens.
QByteArray ListTemplate() {
    static const int widths[] = {70, 110, 90, 90, 90, 90, 70, 108};
    QString cells;
    double left = 0;
    for (int c = 0; c < 8; ++c) {
        cells += QStringLiteral(
                     "<TfrxMemoView Name=\"C%1\" Left=\"%2\" Width=\"%3\" Height=\"18\" "
                     "DataSet=\"Events\" DataSetName=\"Events\" DataField=\"F%1\"/>")
                     .arg(c)
                     .arg(left)
                     .arg(widths[c]);
        left += widths[c];
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
               "<Datasets><item DataSet=\"Events\" DataSetName=\"Events\"/></Datasets>"
               "<TfrxDataPage Name=\"Data\"><TfrxDBDataset Name=\"Events\"/></TfrxDataPage>"
               "<TfrxReportPage Name=\"Page1\">"
               "<TfrxPageHeader Name=\"PH\" Height=\"24\" Top=\"20\" Width=\"718\">"
               "<TfrxMemoView Name=\"Head\" Width=\"718\" Height=\"22\" Text=\"Журнал событий\"/>"
               "</TfrxPageHeader><TfrxMasterData Name=\"MD\" Height=\"18\" Top=\"64\" "
               "Width=\"718\" "
               "DataSet=\"Events\" DataSetName=\"Events\">%1</TfrxMasterData>"
               "<TfrxPageFooter Name=\"PF\" Height=\"24\" Top=\"102\" Width=\"718\">"
               "<TfrxMemoView Name=\"PageNo\" Left=\"518\" Width=\"200\" Height=\"22\" "
               "Text=\"[Page#] / [TotalPages#]\"/></TfrxPageFooter></TfrxReportPage></TfrxReport>")
        .arg(cells)
        .toUtf8();
}

// A page of 500 framed texts: a 10 x 10 grid of small ones in the title, 400 more below.
QByteArray CrowdedTemplate() {
    QString title, data;
    int n = 0;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col, ++n)
            title += QStringLiteral(
                         "<TfrxMemoView Name=\"G%1\" Left=\"%2\" Top=\"%3\" Width=\"60\" "
                         "Height=\"16\" Frame.Typ=\"15\" Text=\"Ячейка %1\"/>")
                         .arg(n)
                         .arg(col * 70)
                         .arg(row * 20);
    for (int i = 0; i < 400; ++i)
        data += QStringLiteral(
                    "<TfrxMemoView Name=\"M%1\" Left=\"%2\" Top=\"%3\" Width=\"34\" "
                    "Height=\"14\" Text=\"[Events.&quot;F%4&quot;]\"/>")
                    .arg(i)
                    .arg((i % 20) * 35)
                    .arg((i / 20) * 15)
                    .arg(i % 8);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage "
               "Name=\"Page1\">"
               "<TfrxReportTitle Name=\"Title\" Height=\"200\" Top=\"20\" Width=\"718\">%1"
               "</TfrxReportTitle><TfrxMasterData Name=\"MD\" Height=\"300\" Top=\"240\" "
               "Width=\"718\">%2</TfrxMasterData></TfrxReportPage></TfrxReport>")
        .arg(title, data)
        .toUtf8();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the template in the designer window and waits for its first paint.
double OpenSeconds(const QByteArray& text, const QString& name) {
    const auto start = bench::Clock::now();
    TfrxReport report;
    ReadTemplate(report, text, name);
    report.FileName = name;
    TfrxDesignerForm form(report);
    form.show();
    form.Workspace().repaint();
    QApplication::processEvents();
    return bench::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox;
    qputenv("VELLUMAR_REGISTRY_DIR", (sandbox.path() + "/registry").toUtf8());
    QApplication app(argc, argv);
    reportcontrols::RegisterReportControls();
    reportdata::RegisterZarinComponents();
    int repeat = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == u"--repeat")
            repeat = std::max(1, args[i + 1].toInt());

    // The largest demo template.
    QDir demo(QStringLiteral(VELLUMAR_SOURCE_DIR "/resources/demo/Reports"));
    QString largest;
    for (const QFileInfo& f : demo.entryInfoList({"*.fr3"}, QDir::Files, QDir::Size))
        if (largest.isEmpty())
            largest = f.filePath();
    QFile file(largest);
    file.open(QIODevice::ReadOnly);
    const QByteArray demoText = file.readAll();
    std::vector<double> demoOpen, listOpen;
    OpenSeconds(demoText, largest);  // warm the fonts and the style
    for (int i = 0; i < repeat; ++i) {
        demoOpen.push_back(OpenSeconds(demoText, largest));
        listOpen.push_back(OpenSeconds(ListTemplate(), QStringLiteral("list20000.fr3")));
    }
    std::printf("open %s in the designer: %.1f ms (median of %d)\n",
                QFileInfo(largest).fileName().toUtf8().constData(), Median(demoOpen) * 1000,
                repeat);
    std::printf("open the 20,000-row list template in the designer: %.1f ms\n",
                Median(listOpen) * 1000);

    // Dragging on a page of 500 objects: every mouse step moves the object and repaints.
    TfrxReport crowded;
    ReadTemplate(crowded, CrowdedTemplate(), QStringLiteral("crowded.fr3"));
    TfrxDesignerForm form(crowded);
    form.resize(1400, 1000);
    form.show();
    TfrxDesignerWorkspace& ws = form.Workspace();
    ws.repaint();
    TfrxComponent* target = crowded.FindObject(QStringLiteral("M210"));
    const QPointF from = ws.ToWidget(ws.PageRect(target).center());
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, ws.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&ws, &e);
    };
    // Painted into an image of the window's size: what a screen would show, without depending on
    // whether the platform exposes the window.
    QImage frame(ws.size().boundedTo(QSize(1100, 900)), QImage::Format_ARGB32_Premultiplied);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int frames = 120;
    const auto dragStart = bench::Clock::now();
    for (int i = 1; i <= frames; ++i) {
        mouse(QEvent::MouseMove, from + QPointF(i * 2, i), Qt::LeftButton);
        ws.render(&frame);
    }
    const double dragSeconds = bench::secondsSince(dragStart);
    mouse(QEvent::MouseButtonRelease, from + QPointF(frames * 2, frames), Qt::NoButton);
    std::printf("drag on a page of %zu objects: %.1f frames/s (%.1f ms a frame)\n",
                crowded.AllObjects().size() - 3, frames / dragSeconds, dragSeconds / frames * 1000);

    // Rubber band over the 10 x 10 grid, then delete: each timed with the window's repaint.
    std::vector<double> selectMs, deleteMs;
    for (int i = 0; i < repeat; ++i) {
        TfrxDesignerDocument& doc = form.Document();
        QRectF grid = ws.PageRect(crowded.FindObject(QStringLiteral("G0")))
                          .united(ws.PageRect(crowded.FindObject(QStringLiteral("G99"))));
        const QPointF a = ws.ToWidget(grid.topLeft() - QPointF(4, 4));
        const QPointF b = ws.ToWidget(grid.bottomRight() + QPointF(4, 4));
        doc.Select({});
        auto t0 = bench::Clock::now();
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
        mouse(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, b, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, b, Qt::NoButton);
        ws.render(&frame);
        QApplication::processEvents();
        selectMs.push_back(bench::secondsSince(t0) * 1000);
        if (doc.Selection().size() != 100) {
            std::printf("rubber band selected %zu objects, not 100\n", doc.Selection().size());
            return 1;
        }
        t0 = bench::Clock::now();
        doc.DeleteSelection();
        ws.render(&frame);
        QApplication::processEvents();
        deleteMs.push_back(bench::secondsSince(t0) * 1000);
        doc.Undo();  // the grid is back for the next round
        QApplication::processEvents();
    }
    std::printf("select 100 objects by rubber band: %.1f ms; delete them: %.1f ms (medians)\n",
                Median(selectMs), Median(deleteMs));
    return 0;
}
