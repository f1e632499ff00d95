// Shared by the control tests: the controls registered once, templates built from a dialog page
// and a script (on the dialog tests' support), and the texts of a prepared report.
#pragma once

#include "TinyTemplate.h"
#include "reportcontrols/ControlLib.h"
#include "reportengine/dialogs/DialogTestSupport.h"
#include "reportengine/pages/PreparedPages.h"

namespace controlstest {

using namespace dialogtest;

inline bool Registered() {
    reportcontrols::RegisterReportControls();
    return true;
}

// A whole template: the dialog page body, a report page whose title shows the memo "Result",
// and the script (the report's OnStartReport is "ReportStart").
inline QByteArray TemplateText(const QByteArray& dialog, const QString& script) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<TfrxReport ScriptLanguage=\"PascalScript\" OnStartReport=\"ReportStart\" "
           "ScriptText.Text=\"" +
           testenv::ScriptAttribute(script).toUtf8() + "\">\n" + dialog +
           R"(  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TfrxReportTitle Name="ReportTitle1" Height="22.67718" Top="18.89765" Width="718.1107">
      <TfrxMemoView Name="Result" Width="718.1107" Height="18.89765" Text=""/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";
}

// Every text the prepared report shows, in page order.
inline QStringList PreparedTexts(const TfrxReport& report) {
    QStringList out;
    const TfrxPreparedPages& pages = report.PreparedPages();
    for (int i = 0; i < pages.Count(); ++i)
        for (const PreparedItem& item : pages.Page(i)->Items)
            for (const TextLine& line : item.Lines)
                out << line.Text;
    return out;
}

}  // namespace controlstest
