// Texts the designer shows to operators, in one table so that they are translated in one place,
// and the Russian names of the object classes the palette and the band menu offer.
// Thread contract: constants; any thread.
#pragma once

#include "reportengine/model/Report.h"

#include <QString>

namespace reportengine::designertexts {

inline QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Captions of the window, its menus and commands.
inline const char* const kTitle = "Дизайнер отчетов";
inline const char* const kNewReport = "Новый отчет";
inline const char* const kModifiedMark = "*";
inline const char* const kMenuFile = "&Файл";
inline const char* const kMenuEdit = "&Правка";
inline const char* const kMenuInsert = "&Вставка";
inline const char* const kMenuArrange = "&Расположение";
inline const char* const kMenuView = "&Вид";
inline const char* const kMenuPage = "С&траница";
inline const char* const kSave = "Сохранить";
inline const char* const kSaveAs = "Сохранить как...";
inline const char* const kPreview = "Предварительный просмотр";
inline const char* const kCheck = "Проверить";
inline const char* const kClose = "Закрыть";
inline const char* const kUndo = "Отменить";
inline const char* const kRedo = "Повторить";
inline const char* const kCut = "Вырезать";
inline const char* const kCopy = "Копировать";
inline const char* const kPaste = "Вставить";
inline const char* const kDelete = "Удалить";
inline const char* const kSelectAll = "Выделить все";
inline const char* const kEditText = "Изменить текст";
inline const char* const kBand = "Бэнд";
inline const char* const kAlignLefts = "Выровнять по левому краю";
inline const char* const kAlignHCentres = "Выровнять по центру (горизонтально)";
inline const char* const kAlignRights = "Выровнять по правому краю";
inline const char* const kAlignTops = "Выровнять по верхнему краю";
inline const char* const kAlignVCentres = "Выровнять по центру (вертикально)";
inline const char* const kAlignBottoms = "Выровнять по нижнему краю";
inline const char* const kSameWidth = "Одинаковая ширина";
inline const char* const kSameHeight = "Одинаковая высота";
inline const char* const kSameSize = "Одинаковый размер";
inline const char* const kSpaceH = "Распределить по горизонтали";
inline const char* const kSpaceV = "Распределить по вертикали";
inline const char* const kCentreH = "Центрировать в бэнде по горизонтали";
inline const char* const kCentreV = "Центрировать в бэнде по вертикали";
inline const char* const kFront = "На передний план";
inline const char* const kBack = "На задний план";
inline const char* const kZoomIn = "Увеличить";
inline const char* const kZoomOut = "Уменьшить";
inline const char* const kZoom100 = "Масштаб 100%";
inline const char* const kFitWidth = "По ширине страницы";
inline const char* const kFitPage = "Страница целиком";
inline const char* const kShowGrid = "Показывать сетку";
inline const char* const kSnapGrid = "Привязка к сетке";
inline const char* const kGridSize = "Шаг сетки...";
inline const char* const kGridSizePrompt = "Шаг сетки (например, 2.5 мм):";
inline const char* const kAddPage = "Добавить страницу";
inline const char* const kAddDialog = "Добавить диалог";
inline const char* const kDeletePage = "Удалить страницу";
inline const char* const kPageLeft = "Переместить страницу влево";
inline const char* const kPageRight = "Переместить страницу вправо";
inline const char* const kPageSettings = "Параметры страницы...";
inline const char* const kInspector = "Инспектор объектов";
inline const char* const kTree = "Дерево отчета";
inline const char* const kWarnings = "Предупреждения шаблона";
inline const char* const kPalette = "Объекты";
inline const char* const kProperty = "Свойство";
inline const char* const kValue = "Значение";
inline const char* const kGroupCommon = "Общие";
inline const char* const kGroupData = "Данные";
inline const char* const kGroupEvents = "События";
inline const char* const kGroupLayout = "Положение и размер";
inline const char* const kGroupOther = "Прочее";

// Questions and messages.
inline const char* const kAskSave = "Сохранить изменения в шаблоне «%1»?";
inline const char* const kSaveFailed =
    "Не удалось сохранить шаблон «%1»:\n%2\n\nПрежний файл не изменен.";
inline const char* const kLoadFailed = "Не удалось открыть шаблон «%1»:\n%2";
inline const char* const kBadValue = "Недопустимое значение";
inline const char* const kRecoveryFound =
    "Найдена несохраненная работа над шаблоном «%1» от %2 (программа была закрыта аварийно).\n"
    "Восстановить ее?";
inline const char* const kNoServer = "Нет связи с сервером данных %1:\n%2";
inline const char* const kPreviewFailed = "Не удалось построить отчет:\n%1";
inline const char* const kTemplateFilter = "Шаблоны отчетов (*.%1);;Все файлы (*)";
inline const char* const kPasteNothing = "В буфере обмена нет объектов отчета";
inline const char* const kMoreColours = "Другой...";
inline const char* const kEventsNone = "(нет)";
inline const char* const kZoomLabel = "Масштаб: %1%";

inline const char* const kLoadPlace = "строка %1, столбец %2";
inline const char* const kLoadWarnings =
    "Шаблон прочитан с предупреждениями (%1), их список внизу окна";
inline const char* const kWarningAt = "Строка %1: %2";
inline const char* const kCheckError = "Ошибка: %1";
inline const char* const kCheckFailed = "Шаблон не выполнится: ошибка в списке внизу окна";
inline const char* const kCheckPassed = "Проверка пройдена: шаблон выполнится";
inline const char* const kCheckWarned =
    "Шаблон выполнится, но есть предупреждения (%1), их список внизу окна";

// The operator's text for a template that cannot be read: file, place and reason.
QString LoadFailure(const QString& path, const EReportFileError& error);

// Russian names of the classes the designer offers, by class name.
QString ClassCaption(const QString& className);

}  // namespace reportengine::designertexts
