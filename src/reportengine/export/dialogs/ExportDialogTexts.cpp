/*
 * Returns the single text table shared by all export dialogs, built on the first call as a
 * function-local static. C++ constructs such a static once, and that first construction is
 * thread-safe. The table lives until the program exits, so the returned reference stays valid. The
 * keys fall into four groups: window captions keyed by dialog class, the page-range and button
 * labels every dialog has, option labels keyed by filter property name, and the e-mail texts.
 */
#include "reportengine/export/dialogs/ExportDialogTexts.h"

namespace reportengine {

const platform::StringTable& ExportDialogTexts() {
    // ExportCaption and BadAddress carry a %1 that callers fill with arg: the filter's description
    // and the rejected address part. PageBreaks and ExportPageBreaks share one text because
    // different filters name that property differently.
    static const platform::StringTable table(
        "TfrxExportDialog",
        {
            {"ExportCaption", "Экспорт: %1"},
            {"TfrxSimpleTextExportDialog.Caption", "Экспорт в текст"},
            {"TfrxDotMatrixExportDialog.Caption", "Печать на матричный принтер"},
            {"TfrxRTFExportDialog.Caption", "Экспорт в RTF"},
            {"TfrxMailExportDialog.Caption", "Отправить по E-mail"},
            {"TfrxHTMLExportDialog.Caption", "Экспорт в HTML"},
            {"TfrxXLSExportDialog.Caption", "Экспорт в Excel"},
            {"TfrxCSVExportDialog.Caption", "Экспорт в CSV"},
            // The page range and the buttons every dialog has.
            {"PageRange", "Диапазон страниц"},
            {"AllPages", "Все"},
            {"CurrentPage", "Текущая"},
            {"PageNumbers", "Номера:"},
            {"PageNumbersHint",
             "Введите номера и/или диапазоны страниц через запятую, например: 1,3,5-12"},
            {"Options", "Параметры"},
            {"OpenAfter", "Открыть после экспорта"},
            {"OK", "ОК"},
            {"Cancel", "Отмена"},
            // Options, by the property they set.
            {"Frames", "Рамки"},
            {"EmptyLines", "Пустые строки"},
            {"Continuous", "Только данные"},
            {"PageBreaks", "Разрывы страниц"},
            {"ExportPageBreaks", "Разрывы страниц"},
            {"OEMCodepage", "Кодировка OEM (CP866)"},
            {"EscModel", "Команды принтера:"},
            {"GraphicFrames", "Псевдографические рамки"},
            {"Wysiwyg", "Как на экране (WYSIWYG)"},
            {"ExportPictures", "Рисунки"},
            {"Background", "Фон"},
            {"AutoSize", "Автоподбор ширины столбцов"},
            {"FixedWidth", "Фиксированная ширина"},
            {"Centered", "Выровнять по центру"},
            {"AsText", "Всё как текст"},
            {"FastExport", "Быстрый экспорт"},
            {"Separator", "Разделитель:"},
            // Sending by e-mail.
            {"Letter", "Письмо"},
            {"AddressHint", "адрес@домен; адрес2@домен"},
            {"FormatOptions", "Параметры..."},
            {"Address", "Адрес:"},
            {"Subject", "Тема:"},
            {"Text", "Текст:"},
            {"Attachment", "Вложение:"},
            {"BadAddress", "Неверный адрес: \"%1\""},
            {"NoAddress", "Укажите адрес получателя"},
            {"FromMail", "Адрес отправителя:"},
            {"FromName", "Имя отправителя:"},
            {"FromCompany", "Организация:"},
            {"SmtpHost", "Сервер SMTP:"},
            {"SmtpPort", "Порт:"},
            {"Login", "Пользователь:"},
            {"Password", "Пароль:"},
        });
    // A reference to the static, so callers may call this repeatedly without rebuilding the table.
    return table;
}

}  // namespace reportengine
