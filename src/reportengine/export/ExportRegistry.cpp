/*
 * Keeps one fixed table of export formats and answers every question about them from it: the menu
 * text, the list offered to the user, the lookup by file extension and the creation of a filter
 * object. Each ExportFormat value is used directly as an index into the table, so the rows must
 * stay in the enum's order. Rows without a factory would be skipped by the listing and the name
 * lookup, and CreateExportFilter would return null for them. Rows without a short name can be
 * created but never chosen by name.
 */
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ExportTexts.h"

#include "reportengine/export/CsvExport.h"
#include "reportengine/export/ExcelXmlExport.h"
#include "reportengine/export/HtmlExport.h"
#include "reportengine/export/ImageExports.h"
#include "reportengine/export/MailExport.h"
#include "reportengine/export/OdsExport.h"
#include "reportengine/export/OdtExport.h"
#include "reportengine/export/PdfExport.h"
#include "reportengine/export/RtfExport.h"
#include "reportengine/export/TextExports.h"
#include "reportengine/export/XlsxExport.h"

namespace reportengine {

namespace {

// One factory per filter class, stored as a plain function pointer in the table so that no filter
// object is built until it is asked for.
template <typename T>
std::unique_ptr<TfrxCustomExportFilter> make() {
    return std::make_unique<T>();
}

}  // namespace

const std::vector<ExportFilterSlot>& ExportFilterSlots() {
    using F = ExportFormat;
    // Function-local static: built once, on the first call, and then shared by every caller. Row
    // order must match ExportFormat's values, because both ExportFilterDescription and
    // CreateExportFilter index this vector with the enum.
    static const std::vector<ExportFilterSlot> table = {
        {F::DotMatrix, "TfrxDotMatrixExport", QStringLiteral("Матричный принтер"),
         &make<TfrxDotMatrixExport>},
        {F::BMP, "TfrxBMPExport", QStringLiteral("Рисунок BMP"), &make<TfrxBMPExport>, "bmp"},
        {F::JPEG, "TfrxJPEGExport", QStringLiteral("Рисунок JPEG"), &make<TfrxJPEGExport>, "jpeg"},
        {F::TIFF, "TfrxTIFFExport", QStringLiteral("Рисунок TIFF"), &make<TfrxTIFFExport>, "tiff"},
        {F::RTF, "TfrxRTFExport", QStringLiteral("Документ RTF"), &make<TfrxRTFExport>, "rtf"},
        {F::SimpleText, "TfrxSimpleTextExport", QStringLiteral("Простой текст (TXT)"),
         &make<TfrxSimpleTextExport>, "txt"},
        {F::HTML, "TfrxHTMLExport", QStringLiteral("Документ HTML"), &make<TfrxHTMLExport>, "html"},
        {F::XLS, "TfrxXLSExport", QStringLiteral("Таблица Excel"), &make<TfrxXLSExport>, "xlsx"},
        {F::XML, "TfrxXMLExport", QStringLiteral("Таблица Excel (XML)"), &make<TfrxXMLExport>,
         "xml"},
        {F::PDF, "TfrxPDFExport", QStringLiteral("Файл PDF"), &make<TfrxPDFExport>, "pdf"},
        {F::ODS, "TfrxODSExport", QStringLiteral("Таблица OpenDocument"), &make<TfrxODSExport>,
         "ods"},
        {F::ODT, "TfrxODTExport", QStringLiteral("Текст OpenDocument"), &make<TfrxODTExport>,
         "odt"},
        {F::Mail, "TfrxMailExport", QStringLiteral("Отправить по E-mail"), &make<TfrxMailExport>},
        {F::GIF, "TfrxGIFExport", QStringLiteral("Рисунок GIF"), &make<TfrxGIFExport>, "gif"},
        {F::CSV, "TfrxCSVExport", QStringLiteral("Файл CSV"), &make<TfrxCSVExport>, "csv"},
    };
    return table;
}

QString ExportFilterDescription(ExportFormat format) {
    // The display text is looked up by class name in the export string table, not taken from the
    // slot's own text, so a translated language file can replace it. An enum value past the
    // table's end would read out of range.
    return ExportTexts()(QString::fromLatin1(ExportFilterSlots()[std::size_t(format)].ClassName));
}

std::vector<RegisteredExportFilter> RegisteredExportFilters() {
    // Numbers are given in list order among the rows that have a factory. With every row above
    // having one, the number equals the row's position.
    std::vector<RegisteredExportFilter> out;
    for (const ExportFilterSlot& slot : ExportFilterSlots())
        if (slot.Create)
            out.push_back({int(out.size()), &slot});
    return out;
}

bool ExportFormatByShortName(const QString& name, ExportFormat& format) {
    // Case-insensitive, first match wins. For example, "XLSX" finds the XLS row, whose extension
    // is "xlsx". DotMatrix and Mail have no short name, so no name selects them.
    for (const ExportFilterSlot& slot : ExportFilterSlots())
        if (slot.ShortName && slot.Create &&
            name.compare(QLatin1String(slot.ShortName), Qt::CaseInsensitive) == 0) {
            format = slot.Format;
            return true;
        }
    return false;
}

std::unique_ptr<TfrxCustomExportFilter> CreateExportFilter(ExportFormat format) {
    const ExportFilterSlot& slot = ExportFilterSlots()[std::size_t(format)];
    return slot.Create ? slot.Create() : nullptr;
}

}  // namespace reportengine
