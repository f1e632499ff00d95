/*
 * Supplies the designer's operator-facing texts from one keyed table and builds two composed
 * messages from it. DesignerTexts owns a function-local static table for section
 * "TfrxDesignerForm"; the header's inline T helper and both functions below look keys up in it.
 * LoadFailure puts the file name and, when known, the failing line and column in front of the
 * error text. ClassCaption looks for a class name in the table first, then in the class registry,
 * and finally falls back to the bare class name.
 */
#include "reportengine/designer/DesignerTexts.h"

#include "reportengine/model/ClassRegistry.h"

#include <QFileInfo>

namespace reportengine::designertexts {

// Returns the same table object on every call: the function-local static is built once, on the
// first call, so callers may keep the reference. Every key here must match a k-constant in the
// header. Each "Class." entry must carry the exact class name that ClassCaption is asked for.
const platform::StringTable& DesignerTexts() {
    // The first argument names the language-file section. Each pair that follows is a key and its
    // text, and "%1"/"%2" mark the places that callers fill with QString::arg.
    static const platform::StringTable table(
        "TfrxDesignerForm",
        {
            {"Title", "Дизайнер отчетов"},
            {"NewReport", "Новый отчет"},
            {"ModifiedMark", "*"},
            {"MenuFile", "&Файл"},
            {"MenuEdit", "&Правка"},
            {"MenuInsert", "&Вставка"},
            {"MenuArrange", "&Расположение"},
            {"MenuView", "&Вид"},
            {"MenuPage", "С&траница"},
            {"Save", "Сохранить"},
            {"SaveAs", "Сохранить как..."},
            {"Preview", "Предварительный просмотр"},
            {"Check", "Проверить"},
            {"Close", "Закрыть"},
            {"Undo", "Отменить"},
            {"Redo", "Повторить"},
            {"Cut", "Вырезать"},
            {"Copy", "Копировать"},
            {"Paste", "Вставить"},
            {"Delete", "Удалить"},
            {"SelectAll", "Выделить все"},
            {"EditText", "Изменить текст"},
            {"Band", "Бэнд"},
            {"AlignLefts", "Выровнять по левому краю"},
            {"AlignHCentres", "Выровнять по центру (горизонтально)"},
            {"AlignRights", "Выровнять по правому краю"},
            {"AlignTops", "Выровнять по верхнему краю"},
            {"AlignVCentres", "Выровнять по центру (вертикально)"},
            {"AlignBottoms", "Выровнять по нижнему краю"},
            {"SameWidth", "Одинаковая ширина"},
            {"SameHeight", "Одинаковая высота"},
            {"SameSize", "Одинаковый размер"},
            {"SpaceH", "Распределить по горизонтали"},
            {"SpaceV", "Распределить по вертикали"},
            {"CentreH", "Центрировать в бэнде по горизонтали"},
            {"CentreV", "Центрировать в бэнде по вертикали"},
            {"Front", "На передний план"},
            {"Back", "На задний план"},
            {"ZoomIn", "Увеличить"},
            {"ZoomOut", "Уменьшить"},
            {"Zoom100", "Масштаб 100%"},
            {"FitWidth", "По ширине страницы"},
            {"FitPage", "Страница целиком"},
            {"ShowGrid", "Показывать сетку"},
            {"SnapGrid", "Привязка к сетке"},
            {"GridSize", "Шаг сетки..."},
            {"GridSizePrompt", "Шаг сетки (например, 2.5 мм):"},
            {"AddPage", "Добавить страницу"},
            {"AddDialog", "Добавить диалог"},
            {"DeletePage", "Удалить страницу"},
            {"PageLeft", "Переместить страницу влево"},
            {"PageRight", "Переместить страницу вправо"},
            {"PageSettings", "Параметры страницы..."},
            {"ObjectProperties", "Инспектор объектов"},
            {"Tree", "Дерево отчета"},
            {"Warnings", "Предупреждения шаблона"},
            {"Palette", "Объекты"},
            {"Property", "Свойство"},
            {"Value", "Значение"},
            {"GroupCommon", "Общие"},
            {"GroupData", "Данные"},
            {"GroupEvents", "События"},
            {"GroupLayout", "Положение и размер"},
            {"GroupOther", "Прочее"},
            {"AskSave", "Сохранить изменения в шаблоне «%1»?"},
            {"SaveFailed", "Не удалось сохранить шаблон «%1»:\n%2\n\nПрежний файл не изменен."},
            {"LoadFailed", "Не удалось открыть шаблон «%1»:\n%2"},
            {"BadValue", "Недопустимое значение"},
            {"RecoveryFound",
             "Найдена несохраненная работа над шаблоном «%1» от %2 (программа была закрыта "
             "аварийно).\nВосстановить ее?"},
            {"NoServer", "Нет связи с сервером данных %1:\n%2"},
            {"PreviewFailed", "Не удалось построить отчет:\n%1"},
            {"TemplateFilter", "Шаблоны отчетов (*.%1);;Все файлы (*)"},
            {"PasteNothing", "В буфере обмена нет объектов отчета"},
            {"MoreColours", "Другой..."},
            {"EventsNone", "(нет)"},
            {"ZoomLabel", "Масштаб: %1%"},
            {"LoadPlace", "строка %1, столбец %2"},
            {"LoadWarnings", "Шаблон прочитан с предупреждениями (%1), их список внизу окна"},
            {"WarningAt", "Строка %1: %2"},
            {"CheckError", "Ошибка: %1"},
            {"CheckFailed", "Шаблон не выполнится: ошибка в списке внизу окна"},
            {"CheckPassed", "Проверка пройдена: шаблон выполнится"},
            {"CheckWarned", "Шаблон выполнится, но есть предупреждения (%1), их список внизу окна"},
            {"GridSizeValue", "%1 мм"},
            {"Columns", "Колонки"},
            // Why the properties panel refused a value.
            {"NameOfOne", "Имя задается одному объекту"},
            {"NameRule",
             "Имя должно начинаться с латинской буквы и состоять из латинских букв, цифр и знаков "
             "подчёркивания"},
            {"NameTaken", "Имя «%1» уже занято"},
            {"NoFittingObject", "Нет объекта «%1» подходящего вида"},
            {"NotALength", "«%1» не является длиной (например, 5 мм, 1 cm, 0.5 in)"},
            {"BadValueOf", "Недопустимое значение «%1»"},
            {"NoSuchProperty", "У выделенных объектов нет свойства %1"},
            // Names of the classes the palette and the band menu offer, by class name.
            {"Class.TfrxReportTitle", "Заголовок отчета"},
            {"Class.TfrxReportSummary", "Подвал отчета"},
            {"Class.TfrxPageHeader", "Заголовок страницы"},
            {"Class.TfrxPageFooter", "Подвал страницы"},
            {"Class.TfrxColumnHeader", "Заголовок колонки"},
            {"Class.TfrxColumnFooter", "Подвал колонки"},
            {"Class.TfrxMasterData", "Данные 1 уровня"},
            {"Class.TfrxDetailData", "Данные 2 уровня"},
            {"Class.TfrxSubdetailData", "Данные 3 уровня"},
            {"Class.TfrxHeader", "Заголовок данных"},
            {"Class.TfrxFooter", "Подвал данных"},
            {"Class.TfrxGroupHeader", "Заголовок группы"},
            {"Class.TfrxGroupFooter", "Подвал группы"},
            {"Class.TfrxChild", "Дочерний бэнд"},
            {"Class.TfrxOverlay", "Фон страницы"},
            {"Class.TfrxMemoView", "Текст"},
            {"Class.TfrxSysMemoView", "Системный текст"},
            {"Class.TfrxPictureView", "Рисунок"},
            {"Class.TfrxLineView", "Линия"},
            {"Class.TfrxShapeView", "Фигура"},
            {"Class.TfrxBarCodeView", "Штрихкод"},
            {"Class.TfrxCheckBoxView", "Флажок"},
            {"Class.TfrxGradientView", "Градиент"},
            {"Class.TfrxReportPage", "Страница"},
            {"Class.TfrxDialogPage", "Диалог"},
            {"Class.TfrxLabelControl", "Надпись"},
            {"Class.TfrxButtonControl", "Кнопка"},
            {"Class.TfrxEditControl", "Поле ввода"},
            {"Class.TfrxMemoControl", "Многострочное поле"},
            {"Class.TfrxCheckBoxControl", "Флажок"},
            {"Class.TfrxRadioButtonControl", "Переключатель"},
            {"Class.TfrxListBoxControl", "Список"},
            {"Class.TfrxComboBoxControl", "Раскрывающийся список"},
            {"Class.TfrxDateEditControl", "Дата"},
            {"Class.TfrxGroupBoxControl", "Группа"},
            {"Class.TfrxPanelControl", "Панель"},
            {"Class.TfrxCheckListBoxControl", "Список с флажками"},
            {"Class.TfrxMaskEditControl", "Поле ввода по маске"},
            {"Class.TfrxBevelControl", "Рамка"},
            {"Class.TfrxImageControl", "Изображение"},
            {"Class.TfrxTreeView", "Элемент управления TreeView"},
            {"Class.TfrxProfileControl", "Элемент управления профилями"},
        });
    // The table is returned by reference; no copy is made per lookup.
    return table;
}

// Builds the message for a template that could not be read. Only the file name reaches %1, since
// QFileInfo::fileName drops the directory. The place and the reason together fill %2.
QString LoadFailure(const QString& path, const EReportFileError& error) {
    QString reason = error.Message();
    if (error.Line > 0)
        reason = T(kLoadPlace).arg(error.Line).arg(error.Column) + QStringLiteral(": ") + reason;
    // The two-string arg fills %1 and %2 in a single pass, so a '%' sequence inside the file name
    // or the reason is not taken as a later placeholder.
    return T(kLoadFailed).arg(QFileInfo(path).fileName(), reason);
}

// Gives the caption the palette and band menu show for a class, in three steps: the table, then
// the registry's description, then the name itself.
QString ClassCaption(const QString& className) {
    // Class keys are "Class." followed by the exact class name; for example, "TfrxMemoView" is
    // looked up as "Class.TfrxMemoView".
    const QString key = QStringLiteral("Class.") + className;
    // Testing with contains first means a class without an entry falls through to the registry. It
    // does not take whatever the table's lookup yields for an absent key.
    if (DesignerTexts().contains(key))
        return DesignerTexts()(key);
    // Other host classes: the description they registered, else the class name itself.
    const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find(className);
    // A registry entry with an empty description counts the same as no entry. In both cases the
    // class name itself is shown, so a non-empty className never gives an empty caption.
    return info && !info->Description.isEmpty() ? info->Description : className;
}

}  // namespace reportengine::designertexts
