// Template text for tests: a report template that needs no data and no dialog (one title band
// with one text) for tests that run a template through the catalog or the main window, and the
// form a script takes inside a template's ScriptText.Text attribute.
#pragma once

#include <QByteArray>
#include <QString>

namespace testenv {

// The script escaped for the attribute, its line breaks as the stored CR LF.
inline QString ScriptAttribute(QString script) {
    return script.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("&#13;&#10;"))
        .replace(u'\n', QStringLiteral("&#13;&#10;"));
}

inline const QByteArray kTinyTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="22.67718" Top="18.89765" Width="718.1107">
      <TfrxMemoView Name="Title" Width="718.1107" Height="18.89765" Text="Отчет"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

}  // namespace testenv
