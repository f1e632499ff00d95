/*
 * Option dialogs for the table-like formats: HTML, Excel, SpreadsheetXML and CSV. Each constructor
 * sets the window title and binds controls to filter properties by name, through the
 * ExportOptionsDialog helpers. Values reach the filter only in the base accept. The SpreadsheetXML
 * dialog uses the generic caption filled with the filter description, while the others use a
 * caption key named after their dialog class.
 */
#include "reportengine/export/dialogs/TableExportDialogs.h"
#include "reportengine/export/dialogs/ExportDialogTexts.h"

#include <QComboBox>
#include <QLineEdit>

namespace reportengine {

TfrxHTMLExportDialog::TfrxHTMLExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                           QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxHTMLExportDialog.Caption"));
    AddCheck("FixedWidth", ExportDialogTexts()("FixedWidth"));
    AddCheck("Centered", ExportDialogTexts()("Centered"));
    AddCheck("Background", ExportDialogTexts()("Background"));
    AddCheck("ExportPictures", ExportDialogTexts()("ExportPictures"));
    AddCheck("EmptyLines", ExportDialogTexts()("EmptyLines"));
}

TfrxXLSExportDialog::TfrxXLSExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                         QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxXLSExportDialog.Caption"));
    AddCheck("AsText", ExportDialogTexts()("AsText"));
    // Background, Continuous, PageBreaks and EmptyLines are options of TfrxCustomSheetExport;
    // AsText, ExportPictures and FastExport are the XLSX filter's own.
    AddCheck("Background", ExportDialogTexts()("Background"));
    AddCheck("ExportPictures", ExportDialogTexts()("ExportPictures"));
    AddCheck("FastExport", ExportDialogTexts()("FastExport"));
    AddCheck("Continuous", ExportDialogTexts()("Continuous"));
    AddCheck("PageBreaks", ExportDialogTexts()("PageBreaks"));
    AddCheck("EmptyLines", ExportDialogTexts()("EmptyLines"));
}

TfrxSpreadsheetXMLExportDialog::TfrxSpreadsheetXMLExportDialog(TfrxCustomExportFilter& filter,
                                                               int currentPage, QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("ExportCaption").arg(filter.GetDescription()));
    AddCheck("Background", ExportDialogTexts()("Background"));
    AddCheck("Continuous", ExportDialogTexts()("Continuous"));
    AddCheck("PageBreaks", ExportDialogTexts()("PageBreaks"));
    AddCheck("EmptyLines", ExportDialogTexts()("EmptyLines"));
}

TfrxCSVExportDialog::TfrxCSVExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                         QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxCSVExportDialog.Caption"));
    // AddText returns its edit so the length can be capped at four characters; the separator is
    // stored as typed, without trimming.
    AddText("Separator", ExportDialogTexts()("Separator"))->setMaxLength(4);
    AddCheck("OEMCodepage", ExportDialogTexts()("OEMCodepage"));
    AddCheck("Continuous", ExportDialogTexts()("Continuous"));
}

}  // namespace reportengine
