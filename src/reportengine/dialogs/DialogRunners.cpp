/*
 * Runs dialog pages either as a modal form for the operator or unattended from preset answers.
 * ApplyAnswer finds a property by case-insensitive name, or through the class's ValueProperty
 * information, and restricts drop-down lists to their items. It turns date, time or number texts
 * for double properties into values and writes them through script::WriteProperty, adding the
 * control's name to any error. The unattended run fires the show events, lets BeforeAnswers act,
 * applies the answers meant for this page and clicks the default button. It fails when that click
 * left the page without a result, and rethrows a handler error after each step.
 */
#include "reportengine/dialogs/DialogRunners.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "reportengine/dialogs/ControlView.h"
#include "reportengine/dialogs/DialogForm.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"
#include "reportengine/script/HostValues.h"
#include "reportengine/script/Script.h"

#include <QAbstractButton>
#include <QMetaClassInfo>

namespace reportengine {

using platform::Variant;

namespace {

// A date, a date and time or a time of day as a TDateTime; false for other texts.
bool ParseDateTime(const QString& text, double& result) {
    const QString t = text.trimmed();
    // The dates with no time are tried first, then ISO date and time, then a time of day;
    // "01.07.2026" gives that day at midnight.
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) {
            result = platform::QDateTimeToDateTime(QDateTime(d, QTime(0, 0)));
            return true;
        }
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid()) {
        result = platform::QDateTimeToDateTime(dt);
        return true;
    }
    for (const char* format : {"HH:mm", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid()) {
            // A time alone is a fraction of a day with no date part: 08:30 is 30600000 ms, about
            // 0.354.
            result = time.msecsSinceStartOfDay() / double(platform::MSecsPerDay);
            return true;
        }
    }
    return false;
}

QString ValuePropertyOf(const QObject& control) {
    const QMetaObject* meta = control.metaObject();
    const int i = meta->indexOfClassInfo("ValueProperty");
    // Empty when the class declares no ValueProperty; ApplyAnswer then finds no property and
    // throws.
    return i < 0 ? QString() : QString::fromLatin1(meta->classInfo(i).value());
}

}  // namespace

void ApplyAnswer(TfrxDialogControl& control, const QString& property, const Variant& value) {
    const QString name = property.isEmpty() ? ValuePropertyOf(control) : property;
    const QMetaObject* meta = control.metaObject();
    int index = -1;
    // Stops at the first case-insensitive match; an empty name matches nothing.
    for (int i = 0; i < meta->propertyCount() && index < 0 && !name.isEmpty(); ++i)
        if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0 || !meta->property(index).isWritable())
        throw platform::Exception(QStringLiteral("Ответ для \"%1\": нет свойства \"%2\"")
                                      .arg(control.objectName(), name));
    const QMetaProperty p = meta->property(index);
    // A list the operator can only choose from takes only one of its items.
    auto* combo = qobject_cast<TfrxComboBoxControl*>(&control);
    // Only a csDropDownList combo's Text property is checked against its items.
    if (combo && combo->Style == TfrxDialogControl::csDropDownList &&
        qstrcmp(p.name(), "Text") == 0 && !combo->Items.contains(value.ToString()))
        throw platform::Exception(QStringLiteral("Ответ для \"%1\": в списке нет \"%2\"")
                                      .arg(control.objectName(), value.ToString()));
    Variant v = value;
    double when = 0;
    if (p.metaType().id() == QMetaType::Double && v.Type() == platform::VarType::String) {
        bool number = false;
        // A comma is accepted as the decimal separator only for this test; the original string
        // goes on unchanged, and WriteProperty converts it.
        QString(v.ToString().trimmed())
            .replace(QLatin1Char(','), QLatin1Char('.'))
            .toDouble(&number);
        // The date parse comes first, so "2026-07-01" becomes a date rather than failing as a
        // number.
        if (ParseDateTime(v.ToString(), when))
            v = Variant(when);
        else if (!number)
            throw platform::Exception(
                QStringLiteral("Ответ для \"%1\": \"%2\" - не дата и не число; ожидается дата "
                               "ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, дата и время ГГГГ-ММ-ДДTЧЧ:ММ:СС, "
                               "время ЧЧ:ММ или ЧЧ:ММ:СС, или число")
                    .arg(control.objectName(), v.ToString()));
    }
    try {
        script::WriteProperty(&control, p, v);
    } catch (const platform::Exception& e) {
        // Rethrown with the control and property name in front of the original message.
        throw platform::Exception(
            QStringLiteral("Ответ для \"%1.%2\": %3")
                .arg(control.objectName(), QLatin1String(p.name()), e.Message()));
    }
}

int TfrxModalDialogRunner::RunDialogPage(TfrxDialogPage& page) {
    TfrxDialogForm form(page, FParent);
    const int result = form.RunModal();
    // A script error surfaces here even though the dialog itself ended as cancelled.
    form.Rethrow();
    return result;
}

void TfrxHeadlessDialogRunner::SetAnswer(const QString& key, const Variant& value) {
    // Answers are kept in order with duplicates, so a later answer for the same key is written
    // last and wins.
    FAnswers.append({key, value});
}

void TfrxHeadlessDialogRunner::ApplyAnswers(TfrxDialogPage& page) {
    TfrxReport* report = page.Report();
    for (const auto& [key, value] : FAnswers) {
        // The key is split at its first dot: "ComboBox1.ItemIndex" names ComboBox1 and ItemIndex,
        // while "CheckBox1" leaves the property empty for the value property.
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const QString name = dot < 0 ? key : key.left(dot);
        const QString property = dot < 0 ? QString() : key.mid(dot + 1);
        // The whole report is searched, so an answer for a control on another dialog page is
        // accepted here and written only while that page runs.
        TfrxComponent* found = report ? report->FindObject(name) : page.FindObject(name);
        auto* control = qobject_cast<TfrxDialogControl*>(found);
        if (!control)
            throw platform::Exception(
                QStringLiteral("Ответ для \"%1\": в диалогах отчета нет такого элемента")
                    .arg(name));
        if (control->Page() == &page)
            ApplyAnswer(*control, property, value);
    }
}

namespace {

// What the script tells the operator while the dialog runs (ShowMessage): unattended, nobody
// reads it, so it is kept for the message of a refusal.
class HeardMessages {
public:
    // Chains the previous hook so it still receives each message and restores it on destruction;
    // copying is deleted because the hook captures this.
    explicit HeardMessages(TfrxDialogPage& page)
        : FScript(page.Report() ? page.Report()->ScriptEngine() : nullptr) {
        if (!FScript)
            return;
        FPrevious = FScript->ShowMessageHook;
        FScript->ShowMessageHook = [this](const QString& text) {
            Said << text;
            if (FPrevious)
                FPrevious(text);
        };
    }
    ~HeardMessages() {
        if (FScript)
            FScript->ShowMessageHook = FPrevious;
    }
    HeardMessages(const HeardMessages&) = delete;
    HeardMessages& operator=(const HeardMessages&) = delete;
    QStringList Said;

private:
    script::Script* FScript;
    std::function<void(const QString&)> FPrevious;
};

}  // namespace

int TfrxHeadlessDialogRunner::RunDialogPage(TfrxDialogPage& page) {
    HeardMessages heard(page);
    TfrxDialogForm form(page);
    // ModalResult is reset before any handler runs, so only this run's handlers decide the result.
    page.ModalResult = mrNone;
    form.PlayShow();
    form.Rethrow();
    if (BeforeAnswers) {
        BeforeAnswers(page);
        form.Rethrow();
    }
    ApplyAnswers(page);
    // The widgets take the answered values before the default button is clicked.
    form.RefreshAll();
    TfrxButtonControl* button = form.DefaultButton();
    if (button) {
        static_cast<QAbstractButton*>(form.ViewOf(button)->Widget())->click();
        form.Rethrow();
    }
    int result = page.ModalResult;
    // Still mrNone after clicking a button that has a ModalResult means the handler vetoed
    // closing; messages the script showed are added to the error.
    if (result == mrNone) {
        if (button && button->ModalResult != mrNone) {
            QString text = QStringLiteral("Диалог \"%1\" не принял ответы")
                               .arg(page.Caption.isEmpty() ? page.objectName() : page.Caption);
            if (!heard.Said.isEmpty())
                text += QStringLiteral(": ") + heard.Said.join(QStringLiteral("; "));
            throw platform::Exception(text);
        }
        // With no default button, or one without a ModalResult, the run ends with OK.
        result = mrOk;
    }
    form.Close(result);
    // Surfaces an error raised while closing.
    form.Rethrow();
    return result;
}

}  // namespace reportengine
