// A report template that needs no data and no dialog: one title band with one text, for tests
// that run a template through the catalog or the main window.
#pragma once

#include <QByteArray>

namespace testenv {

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
