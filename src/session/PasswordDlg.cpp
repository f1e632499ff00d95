/*
 * Builds the pass-code dialog: a fixed-size, always-on-top window with an icon, a labelled masked
 * line edit and two buttons at fixed pixel positions, all captions taken from a translatable
 * string table. OK accepts and Cancel rejects. Each text change enables OK only while the box
 * holds text. ClearPassword empties the box and disables OK itself. The destructor clears the box
 * too, so the dialog is never freed with a typed code still in it.
 */
#include "session/PasswordDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/LangDispatcher.h"

namespace session {

namespace {

const platform::StringTable& Texts() {
    static const platform::StringTable table("TPasswordDlg", {
                                                                 {"Caption", "Регистрация"},
                                                                 {"Label1", "Пароль"},
                                                                 {"OKBtn", "Да"},
                                                                 {"CancelBtn", "Отменить"},
                                                             });
    return table;
}

}  // namespace

TPasswordDlg::TPasswordDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    const auto& t = Texts();
    setObjectName("PasswordDlg");
    setWindowTitle(t("Caption"));
    // The size is fixed before the children are placed and before centring, since the centring
    // below works from rect() at this final size.
    setFixedSize(kClientWidth, kClientHeight);

    Picture = new QLabel(this);
    Picture->setObjectName("Picture");
    Picture->setGeometry(8, 8, 32, 32);
    // The application's window icon, drawn at the label's 32 by 32 size.
    Picture->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    PasswordLabel = new QLabel(t("Label1"), this);
    PasswordLabel->setObjectName("Label1");
    PasswordLabel->setGeometry(52, 8, 170, 16);

    Password = new QLineEdit(this);
    Password->setObjectName("Password");
    Password->setGeometry(52, 27, 172, 22);
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet("lineedit-password-character: 42");  // '*'
    // The buddy lets the label's mnemonic, if its text has one, move focus into the box.
    PasswordLabel->setBuddy(Password);

    OKBtn = new QPushButton(t("OKBtn"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(52, 70, 82, 26);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(t("CancelBtn"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(142, 70, 82, 26);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
    connect(Password, &QLineEdit::textChanged, this, &TPasswordDlg::PasswordChange);

    // Centred on the primary screen's available area, which leaves out taskbars; with no primary
    // screen the dialog keeps the position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Password->setFocus();
}

TPasswordDlg::~TPasswordDlg() {
    // Empties the box and disables OK, as any other clear does.
    ClearPassword();
}

// An empty box emits no change, so "Да" is disabled here as well: after an attempt nothing can
// be submitted until something is typed.
void TPasswordDlg::ClearPassword() {
    Password->clear();
    OKBtn->setEnabled(false);
}

void TPasswordDlg::PasswordChange(const QString& text) {
    OKBtn->setEnabled(!text.isEmpty());
}

const platform::StringTable& PasswordDlgTexts() {
    // Gives outside code the file-local table without exposing the anonymous-namespace function.
    return Texts();
}

}  // namespace session
