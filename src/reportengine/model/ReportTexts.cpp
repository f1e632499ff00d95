/*
 * Builds one table of operator texts, keyed by name, whose values carry positional placeholders
 * %1, %2 and so on, and returns that same table to every caller.
 */
#include "reportengine/model/ReportTexts.h"

namespace reportengine {

// Callers fill placeholders by position; NoPrintableArea takes nine (%1 to %9), more than any
// other entry, so its caller must supply all of them in order.
const platform::StringTable& ReportTexts() {
    // A function-local static is built once, on the first call, with thread-safe initialisation
    // from the language, and is only read after that, so the returned reference stays valid for
    // the rest of the program.
    static const platform::StringTable table(
        "TfrxReport",
        {
            // Reading a template.
            {"FileNotRead", "%1: файл не удалось прочитать (%2)"},
            {"FileTooLarge", "%1: файл слишком велик"},
            {"NoPrintableArea",
             "%1:%2: у страницы \"%3\" нет области печати: бумага %4 x %5 мм, поля слева %6, "
             "справа %7, сверху %8, снизу %9 мм"},
            {"BadValue", "недопустимое значение \"%1\" свойства %2.%3 (%4)"},
            {"ExpectedOneOf", "ожидается одно из: %1"},
            {"ExpectedBoolean", "ожидается True или False"},
            {"ExpectedInteger", "ожидается целое число"},
            {"ExpectedNumber", "ожидается число"},
            {"ExpectedOther", "значение не подходит свойству"},
            {"UnknownElement", "неизвестный элемент <%1> пропущен"},
            {"TooDeep", "элемент <%1> вложен слишком глубоко и пропущен"},
            {"DuplicateName", "имя \"%1\" уже занято объектом в строке %2"},
            {"BadPropData", "повреждены данные PropData объекта %1"},
            {"NoSuchObject", "%1.%2: в отчете нет объекта \"%3\""},
            // Running a report.
            {"MissingHandler",
             "объект \"%1\" вызывает в событии %2 процедуру \"%3\", которой нет в сценарии; "
             "событие пропущено"},
            {"NoDataset", "Бэнд \"%1\" связан с набором данных \"%2\", которого нет в отчете"},
            {"NoDatasets", "В отчете нет наборов данных, с которыми связаны бэнды: %1"},
            {"NoDatasetItem", "бэнд \"%1\" с набором \"%2\""},
            {"SelfReference", "Переменная \"%1\" ссылается на себя"},
            {"ListIndex", "индекс %1 вне границ списка"},
        });
    return table;
}

}  // namespace reportengine
