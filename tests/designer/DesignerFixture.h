// Helpers of the designer tests: every stored template, a report read from text, prepared pages
// as comparable text, and the host classes the demo templates use.
#pragma once

#include "reportcontrols/ControlLib.h"
#include "reportdata/ZarinComponents.h"
#include "reportengine/designer/DesignerDocument.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/pages/PreparedPages.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace designertest {

using namespace reportengine;

inline void RegisterHostClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    reportcontrols::RegisterReportControls();
    reportdata::RegisterZarinComponents();
}

// Every template shipped in resources/.
inline QStringList ResourceTemplates() {
    QStringList out;
    for (const char* folder : {"/resources/templates", "/resources/demo/Reports"}) {
        QDir dir(QStringLiteral(VELLUMAR_SOURCE_DIR) + QLatin1String(folder));
        for (const QString& name : dir.entryList({"*.fr3"}, QDir::Files, QDir::Name))
            out << dir.filePath(name);
    }
    return out;
}

inline std::unique_ptr<TfrxReport> FromText(const QByteArray& text) {
    auto report = std::make_unique<TfrxReport>();
    ReadTemplate(*report, text, QStringLiteral("test.fr3"));
    return report;
}

// Every item of every page: kind, place, size and text, one line each.
inline QStringList PagesText(const TfrxPreparedPages& pages) {
    QStringList out;
    for (int i = 0; i < pages.Count(); ++i) {
        out << QStringLiteral("page %1").arg(i + 1);
        for (const PreparedItem& item : pages.Page(i)->Items) {
            QStringList lines;
            for (const TextLine& line : item.Lines)
                lines << line.Text;
            out << QStringLiteral("%1 %2 %3,%4 %5x%6 %7")
                       .arg(int(item.Kind))
                       .arg(item.Name)
                       .arg(item.X, 0, 'f', 2)
                       .arg(item.Y, 0, 'f', 2)
                       .arg(item.W, 0, 'f', 2)
                       .arg(item.H, 0, 'f', 2)
                       .arg(lines.join(u'|'));
        }
    }
    return out;
}

inline TfrxComponent* Named(const TfrxReport& report, const char* name) {
    return report.FindObject(QString::fromLatin1(name));
}

}  // namespace designertest
