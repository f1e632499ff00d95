/*
 * Builds message boxes from a MessageRequest and runs them and other dialogs modally, with two
 * checks made in order before anything is shown. A pending termination answers Cancel or Rejected
 * at once. Otherwise an installed test handler answers in place of the widget. Each handler lives
 * in a function-local static, so a setter replaces it for every later call. showMessage itself
 * goes through runModal, so a modal handler also decides real message boxes when no message
 * handler is installed. Button and caption texts come from one shared string table.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Exception.h"
#include "platform/LangDispatcher.h"
#include "platform/Termination.h"

namespace platform {
namespace {

// Stays empty until setMessageHandler stores one; an empty std::function tests false, which is
// what sends showMessage to the real box.
MessageHandler& messageHandler() {
    static MessageHandler handler;
    return handler;
}

ModalHandler& modalHandler() {
    static ModalHandler handler;
    return handler;
}

// The common texts of every dialog: button and caption texts, translatable through the common
// language file.
const platform::StringTable& commonTexts() {
    // Built once on first use and shared by every box; it is registered under the common language
    // scope rather than a per-form one.
    static const platform::StringTable table("TZarinLang",
                                             {{"Ok", "OK"},
                                              {"Yes", "&Да"},
                                              {"No", "&Нет"},
                                              {"Cancel", "Отмена"},
                                              {"Error", "Ошибка"},
                                              {"Warning", "Предупреждение"},
                                              {"Information", "Информация"},
                                              {"Confirmation", "Подтверждение"}},
                                             platform::LangDispatcher::Scope::Common);
    return table;
}

QString defaultCaption(MsgType type) {
    switch (type) {
        case MsgType::Error:
            return commonTexts()("Error");
        case MsgType::Warning:
            return commonTexts()("Warning");
        case MsgType::Information:
            return commonTexts()("Information");
        case MsgType::Confirmation:
            return commonTexts()("Confirmation");
    }
    // Reached only for a value outside the four enumerators; the caller then shows a null, that is
    // empty, caption.
    return {};
}

QMessageBox::Icon iconOf(MsgType type) {
    switch (type) {
        case MsgType::Error:
            return QMessageBox::Critical;
        case MsgType::Warning:
            return QMessageBox::Warning;
        case MsgType::Information:
            return QMessageBox::Information;
        case MsgType::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgResult showMessage(QWidget* parent, const MessageRequest& request) {
    if (terminationRequested())
        return MsgResult::Cancel;
    // A handler answers instead of the widget, so no box is built and runModal is never reached.
    if (messageHandler())
        return messageHandler()(request);

    // A null caption picks the type's text, so caption QString() with Warning shows
    // commonTexts()("Warning"), while an empty caption stays empty.
    QMessageBox box(iconOf(request.type),
                    request.caption.isNull() ? defaultCaption(request.type) : request.caption,
                    request.text, QMessageBox::NoButton, parent);
    // Any other buttons value gets the Yes/No pair.
    if (request.buttons == MsgButtons::Ok) {
        box.addButton(QMessageBox::Ok)->setText(commonTexts()("Ok"));
    } else {
        auto* yes = box.addButton(QMessageBox::Yes);
        auto* no = box.addButton(QMessageBox::No);
        yes->setText(commonTexts()("Yes"));
        no->setText(commonTexts()("No"));
        box.setDefaultButton(request.defaultButton == MsgResult::No ? no : yes);
        // Escape answers No rather than Cancel, so a Yes/No box only yields Cancel when it is
        // closed without any button.
        box.setEscapeButton(no);
    }
    // When runModal returns early (termination or a modal handler that does not exec), no button
    // is clicked and the result below is Cancel.
    runModal(box);
    if (box.clickedButton() == nullptr)  // closed without an answer
        return MsgResult::Cancel;
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Ok:
            return MsgResult::Ok;
        default:
            return MsgResult::Cancel;
    }
}

void showError(QWidget* parent, const QString& text, const QString& caption) {
    showMessage(parent, {caption, text, MsgType::Error, MsgButtons::Ok, MsgResult::Ok});
}

bool askYesNo(QWidget* parent, const QString& text, const QString& caption,
              MsgResult defaultButton) {
    return showMessage(parent, {caption, text, MsgType::Confirmation, MsgButtons::YesNo,
                                defaultButton}) == MsgResult::Yes;
}

void guardAction(QWidget* parent, const std::function<void()>& action) {
    try {
        // Exception is caught before std::exception so its own Message() is shown; anything thrown
        // that is neither still propagates to the caller.
        action();
    } catch (const Exception& e) {
        showError(parent, e.Message());
    } catch (const std::exception& e) {
        showError(parent, QString::fromUtf8(e.what()));
    }
}

int runModal(QDialog& dialog) {
    if (terminationRequested())
        return QDialog::Rejected;
    if (modalHandler())
        return modalHandler()(dialog);
    return dialog.exec();
}

void setMessageHandler(MessageHandler handler) {
    // Passing nullptr leaves an empty function, which restores the real boxes.
    messageHandler() = std::move(handler);
}
void setModalHandler(ModalHandler handler) {
    modalHandler() = std::move(handler);
}

const platform::StringTable& CommonTexts() {
    return commonTexts();
}

}  // namespace platform
