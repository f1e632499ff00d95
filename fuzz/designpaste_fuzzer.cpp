// Fuzz target for what the designer takes from the clipboard: any bytes pasted into a report
// with a band selected either paste nothing or paste objects, and the report then still saves
// to a template that reads back to the same text. Also typed lengths with units.
#include <cstdint>
#include <cstdlib>

#include "reportengine/designer/DesignerDocument.h"
#include "reportengine/io/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace reportengine;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    double length = 0;
    ParseLength(QString::fromUtf8(input.left(64)), LengthUnit::Pixels, length);

    TfrxReport report;
    ReadTemplate(report,
                 "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
                 "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"20\" Width=\"700\"/>"
                 "</TfrxReportPage></TfrxReport>",
                 QStringLiteral("base.fr3"));
    TfrxDesignerDocument doc(report);
    doc.Select({report.FindObject(QStringLiteral("MasterData1"))});
    doc.Paste(input);
    const QByteArray saved = WriteTemplate(report);
    TfrxReport again;
    ReadTemplate(again, saved, QStringLiteral("again.fr3"));  // must not throw
    if (WriteTemplate(again) != saved)
        std::abort();
    if (doc.CanUndo()) {
        doc.Undo();
        if (doc.IsModified())
            std::abort();
    }
    return 0;
}
