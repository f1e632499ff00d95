/*
 * Holds the preview window's user-visible texts (file filter, prompts, search and page set-up
 * labels, button captions) as one table that pairs each lookup key with its built-in Russian text,
 * filed under the section name given first.
 */
#include "reportengine/preview/PreviewTexts.h"

namespace reportengine {

const platform::StringTable& PreviewTexts() {
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid until the program ends; C++ runs that first construction only once even if two threads
    // reach it together.
    static const platform::StringTable table(
        "TfrxPreviewForm",
        {
            {"Fp3Filter", "Подготовленный отчет (*.fp3)"},
            {"IncompleteQuestion",
             "Отчет не завершен: в нем только страницы, сформированные до остановки. "
             "Продолжить?"},
            {"TextNotFound", "Текст не найден"},
            {"PrintNotStarted", "Не удалось начать печать"},
            {"OK", "ОК"},
            {"Cancel", "Отмена"},
            // Search.
            {"Search.Caption", "Поиск"},
            {"SearchText", "Текст:"},
            {"MatchCase", "С учетом регистра"},
            {"Find", "Найти"},
            // Page set-up.
            {"PageSetup.Caption", "Параметры страницы"},
            {"Paper", "Бумага:"},
            {"CustomPaper", "Другой"},
            {"PaperWidth", "Ширина:"},
            {"PaperHeight", "Высота:"},
            {"Orientation", "Ориентация:"},
            {"Portrait", "Книжная"},
            {"Landscape", "Альбомная"},
            {"LeftMargin", "Левое поле:"},
            {"TopMargin", "Верхнее поле:"},
            {"RightMargin", "Правое поле:"},
            {"BottomMargin", "Нижнее поле:"},
            {"Millimetres", " мм"},
        });
    return table;
}

}  // namespace reportengine
