/*
 * Holds the operator-visible export texts as one lazily built table named "TfrxExport", with the
 * built-in text for each key. The keys are of two kinds: filter class names, which
 * ExportFilterDescription uses to name a format, and message keys, which callers look up and fill
 * with QString::arg. A "%1" or "%2" in a text is filled in at the call site. For example, the HTML
 * filter fills "TempNotCreated" with the temporary file's error string, and the image filters fill
 * "PageTooLarge" with the resolution.
 */
#include "reportengine/export/ExportTexts.h"

namespace reportengine {

const platform::StringTable& ExportTexts() {
    // Static local: constructed on the first call and then returned by reference. A key a caller
    // asks for must appear here for the built-in language to have a text. The format-name keys
    // must equal the ClassName strings in the registry table, or the menu lookup finds nothing.
    static const platform::StringTable table(
        "TfrxExport",
        {
            // Format names, keyed by the filter's class name.
            {"TfrxDotMatrixExport", "Матричный принтер"},
            {"TfrxBMPExport", "Рисунок BMP"},
            {"TfrxJPEGExport", "Рисунок JPEG"},
            {"TfrxTIFFExport", "Рисунок TIFF"},
            {"TfrxRTFExport", "Документ RTF"},
            {"TfrxSimpleTextExport", "Простой текст (TXT)"},
            {"TfrxHTMLExport", "Документ HTML"},
            {"TfrxXLSExport", "Таблица Excel"},
            {"TfrxXMLExport", "Таблица Excel (XML)"},
            {"TfrxPDFExport", "Файл PDF"},
            {"TfrxODSExport", "Таблица OpenDocument"},
            {"TfrxODTExport", "Текст OpenDocument"},
            {"TfrxMailExport", "Отправить по E-mail"},
            {"TfrxGIFExport", "Рисунок GIF"},
            {"TfrxCSVExport", "Файл CSV"},
            // Why a file could not be written (errno).
            {"ErrNoSpace", "на диске нет свободного места"},
            {"ErrQuota", "исчерпана дисковая квота"},
            {"ErrFileTooBig", "файл слишком велик"},
            {"ErrNoAccess", "нет прав на запись"},
            {"ErrReadOnlyDisk", "диск доступен только для чтения"},
            {"ErrNoFolder", "нет такой папки"},
            {"ErrNotFolder", "часть пути не является папкой"},
            {"ErrIsFolder", "это папка"},
            {"ErrNameTooLong", "слишком длинное имя"},
            {"ErrIo", "ошибка ввода-вывода"},
            {"ErrTooManyFiles", "открыто слишком много файлов"},
            {"ErrSystem", "системная ошибка %1 (%2)"},
            // Export failures.
            {"FileNotWritten", "Не удалось записать файл %1: %2"},
            {"NoFileName", "Не указано имя файла для экспорта"},
            {"NoPages", "В отчете нет страниц для экспорта"},
            {"Cancelled", "Экспорт прерван"},
            {"ReadOnlyTarget", "%1: файл доступен только для чтения или это папка"},
            {"TargetNotWritten", "%1: файл не записан"},
            {"TempNotCreated", "Не удалось создать временный файл: %1"},
            {"TempNotWritten", "Не удалось записать временный файл: %1"},
            {"PageTooLarge", "Страница слишком велика для разрешения %1 точек на дюйм"},
            {"NoSuchFolder", "%1: папки не существует"},
            {"SheetTooLarge",
             "В отчете %1 строк и %2 столбцов, а лист Excel вмещает не больше %3 строк и %4 "
             "столбцов"},
            {"CannotCreate", "Не удалось создать файл %1"},
            {"SheetName", "Лист1"},
            {"PdfNotStarted", "Не удалось начать документ PDF"},
            {"PdfPageNotAdded", "Не удалось добавить страницу в документ PDF"},
            {"PdfViewerNotSet", "Не удалось записать в документ PDF настройки просмотра"},
            {"UnknownEscModel", "Неизвестная модель команд принтера %1"},
            // Sending by e-mail.
            {"AttachmentName", "Отчет"},
            {"BadRecipient", "Неверный адрес получателя: \"%1\""},
            {"NoRecipient", "Не указан адрес получателя"},
            {"BadSender", "Неверный адрес отправителя: \"%1\""},
            {"UnknownAttachmentFormat", "Неизвестный формат вложения \"%1\""},
            {"TempFolderNotCreated", "Не удалось создать временную папку: %1"},
            {"AttachmentNotWritten", "Вложение не записано"},
        });
    // The same object is returned on every call, so a reference taken once stays valid for the
    // whole program run.
    return table;
}

}  // namespace reportengine
