/*
 * Builds the widgets of the profile control: TFormNewProfile asks for a new name, and
 * TProfileFrame shows the control's list. The frame turns toolbar actions, clicks and Enter into
 * calls on TfrxProfileControl, which holds the list and the selection. After each change it
 * causes, the frame copies them into lbProfile with Sync. FSyncing marks the time Sync is changing
 * the widget, so the signals raised then are not passed on as the operator's actions.
 */
#include "reportcontrols/ProfileFrame.h"
#include "reportcontrols/ControlTexts.h"

#include "platform/MessageBox.h"
#include "reportcontrols/ProfileControl.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace reportcontrols {

TFormNewProfile::TFormNewProfile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormNewProfile"));
    setWindowTitle(ProfileTexts()("NewProfile.Caption"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(ProfileTexts()("ProfileName"), this);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    label->setBuddy(EditName);
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(ProfileTexts()("Create"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("btnOk"));
    OkButton->setDefault(true);
    CancelButton = buttons->addButton(ProfileTexts()("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(label);
    layout->addWidget(EditName);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(EditName, &QLineEdit::textChanged, this, &TFormNewProfile::EditNameChange);
    // Called once directly, so the Create button starts disabled for the empty name before any
    // textChanged arrives.
    EditNameChange();
    EditName->setFocus();
}

QString TFormNewProfile::ProfileName() const {
    return EditName->text();
}

void TFormNewProfile::EditNameChange() {
    // Uses the control's own validity rule, so the dialog cannot accept a name that CreateProfile
    // would refuse.
    OkButton->setEnabled(TfrxProfileControl::IsValidName(EditName->text()));
}

TProfileFrame::TProfileFrame(TfrxProfileControl& control, QWidget* parent)
    : QGroupBox(ProfileTexts()("Caption"), parent), FControl(control) {
    ToolBar = new QToolBar(this);
    ToolBar->setIconSize(QSize(16, 16));
    // The action's text stays a fixed word, and the translated text goes into the tooltip.
    Save = ToolBar->addAction(QIcon(QStringLiteral(":/icons/save.svg")), QStringLiteral("Save"));
    Save->setObjectName(QStringLiteral("Save"));
    Save->setToolTip(ProfileTexts()("SaveProfile"));
    ToolBar->addSeparator();
    New =
        ToolBar->addAction(QIcon(QStringLiteral(":/icons/new-report.svg")), QStringLiteral("New"));
    New->setObjectName(QStringLiteral("New"));
    New->setToolTip(ProfileTexts()("NewProfile"));
    Delete = ToolBar->addAction(QIcon(QStringLiteral(":/icons/delete-report.svg")),
                                QStringLiteral("Delete"));
    Delete->setObjectName(QStringLiteral("Delete"));
    Delete->setToolTip(ProfileTexts()("DeleteProfile"));
    lbProfile = new QListWidget(this);
    lbProfile->setObjectName(QStringLiteral("lbProfile"));
    lbProfile->setToolTip(ProfileTexts()("ProfileList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(ToolBar);
    layout->addWidget(lbProfile);
    connect(Save, &QAction::triggered, this, &TProfileFrame::SaveClick);
    connect(New, &QAction::triggered, this, &TProfileFrame::NewClick);
    connect(Delete, &QAction::triggered, this, &TProfileFrame::DeleteClick);
    // Moving through the list (arrow keys, or the focus arriving by Tab) only selects; a click,
    // Enter or a double click loads, so that answers typed before are never replaced unasked.
    connect(lbProfile, &QListWidget::currentRowChanged, this, [this](int row) {
        // currentRowChanged also fires when Sync clears, refills or moves the list. FSyncing stops
        // those rows from reaching the control as highlights.
        if (!FSyncing)
            FControl.Highlight(row);
    });
    connect(lbProfile, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ProfileClick(lbProfile->row(item)); });
    // The filter sees key presses before the list widget handles them.
    lbProfile->installEventFilter(this);
    // Fills the list at once. This call to Profiles is the control's first use, which reads the
    // registry.
    Sync();
}

void TProfileFrame::Sync() {
    FSyncing = true;
    const QStringList& names = FControl.Profiles();
    // Compares the names row by row and rebuilds the widget only when they differ, so an unchanged
    // list is left as it is.
    bool same = lbProfile->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = lbProfile->item(i)->text() == names[i];
    if (!same) {
        lbProfile->clear();
        lbProfile->addItems(names);
    }
    // setCurrentRow(-1) clears the current row when the control has nothing selected.
    if (lbProfile->currentRow() != FControl.ItemIndex())
        lbProfile->setCurrentRow(FControl.ItemIndex());
    FSyncing = false;
}

bool TProfileFrame::eventFilter(QObject* watched, QEvent* event) {
    // Enter on an entry loads it and goes no further: the dialog's default button must not take
    // it as the answer to the whole dialog.
    if (watched == lbProfile && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row, the key is passed on to the normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lbProfile->currentRow() >= 0) {
            ProfileClick(lbProfile->currentRow());
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TProfileFrame::ProfileClick(int row) {
    // Clicks that arrive while Sync runs are ignored.
    if (!FSyncing)
        FControl.Pick(row);
}

void TProfileFrame::SaveClick() {
    FControl.ClickSave();
}

void TProfileFrame::NewClick() {
    // The form lives on the stack for its modal run and is destroyed when NewClick returns.
    TFormNewProfile form(window());
    if (platform::runModal(form) != QDialog::Accepted)
        return;
    // A refused name means nothing was listed, so neither Sync nor Save runs.
    if (!FControl.CreateProfile(form.ProfileName()))
        return;
    Sync();
    // The script stores the answers once this handler is done, as if the operator pressed Save.
    QMetaObject::invokeMethod(this, &TProfileFrame::SaveClick, Qt::QueuedConnection);
}

void TProfileFrame::DeleteClick() {
    // With no selection, the early return also skips Sync.
    if (FControl.ItemIndex() < 0)
        return;
    FControl.DeleteSelected();
    // Sync shows the shorter list and the new selection, and OnClickLoad does not run.
    Sync();
}

}  // namespace reportcontrols
