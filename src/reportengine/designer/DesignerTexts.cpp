#include "reportengine/designer/DesignerTexts.h"

#include "reportengine/model/ClassRegistry.h"

#include <QFileInfo>
#include <QHash>

namespace reportengine::designertexts {

QString LoadFailure(const QString& path, const EReportFileError& error) {
    QString reason = error.Message();
    if (error.Line > 0)
        reason = T(kLoadPlace).arg(error.Line).arg(error.Column) + QStringLiteral(": ") + reason;
    return T(kLoadFailed).arg(QFileInfo(path).fileName(), reason);
}

QString ClassCaption(const QString& className) {
    static const QHash<QString, const char*> captions = {
        {"TfrxReportTitle", "Заголовок отчета"},
        {"TfrxReportSummary", "Подвал отчета"},
        {"TfrxPageHeader", "Заголовок страницы"},
        {"TfrxPageFooter", "Подвал страницы"},
        {"TfrxColumnHeader", "Заголовок колонки"},
        {"TfrxColumnFooter", "Подвал колонки"},
        {"TfrxMasterData", "Данные 1 уровня"},
        {"TfrxDetailData", "Данные 2 уровня"},
        {"TfrxSubdetailData", "Данные 3 уровня"},
        {"TfrxHeader", "Заголовок данных"},
        {"TfrxFooter", "Подвал данных"},
        {"TfrxGroupHeader", "Заголовок группы"},
        {"TfrxGroupFooter", "Подвал группы"},
        {"TfrxChild", "Дочерний бэнд"},
        {"TfrxOverlay", "Фон страницы"},
        {"TfrxMemoView", "Текст"},
        {"TfrxSysMemoView", "Системный текст"},
        {"TfrxPictureView", "Рисунок"},
        {"TfrxLineView", "Линия"},
        {"TfrxShapeView", "Фигура"},
        {"TfrxBarCodeView", "Штрихкод"},
        {"TfrxCheckBoxView", "Флажок"},
        {"TfrxGradientView", "Градиент"},
        {"TfrxReportPage", "Страница"},
        {"TfrxDialogPage", "Диалог"},
        {"TfrxLabelControl", "Надпись"},
        {"TfrxButtonControl", "Кнопка"},
        {"TfrxEditControl", "Поле ввода"},
        {"TfrxMemoControl", "Многострочное поле"},
        {"TfrxCheckBoxControl", "Флажок"},
        {"TfrxRadioButtonControl", "Переключатель"},
        {"TfrxListBoxControl", "Список"},
        {"TfrxComboBoxControl", "Раскрывающийся список"},
        {"TfrxDateEditControl", "Дата"},
        {"TfrxGroupBoxControl", "Группа"},
        {"TfrxPanelControl", "Панель"},
        {"TfrxCheckListBoxControl", "Список с флажками"},
        {"TfrxMaskEditControl", "Поле ввода по маске"},
        {"TfrxBevelControl", "Рамка"},
        {"TfrxImageControl", "Изображение"},
    };
    if (const char* caption = captions.value(className))
        return QString::fromUtf8(caption);
    // Host classes: the description they registered, else the class name itself.
    const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find(className);
    return info && !info->Description.isEmpty() ? info->Description : className;
}

}  // namespace reportengine::designertexts
