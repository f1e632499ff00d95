// TProfileFrame: the widget of a TfrxProfileControl on a running dialog page: a group box
// " Профили " with a toolbar (Save | New, Delete) over lbProfile, the sorted list of the
// template's profiles. TFormNewProfile: the small dialog that asks a new profile's name.
//
// The frame only shows the control and passes the operator's actions to it: picking an entry
// (mouse or keyboard) runs OnClickLoad, Save runs OnClickSave, New asks a name, creates and
// selects the profile and then presses Save from the event loop once NewClick has returned, so
// the script stores the current answers into it. Sync() shows the control's list and selection;
// what it changes is not the operator's and runs nothing.
//
// Lifetime: owned by the dialog form's widgets; the control outlives it (a queued Save press dies
// with the frame). Thread contract: UI thread only.
#pragma once

#include <QDialog>
#include <QGroupBox>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;

namespace reportcontrols {

class TfrxProfileControl;

class TFormNewProfile : public QDialog {
    Q_OBJECT
public:
    explicit TFormNewProfile(QWidget* parent = nullptr);
    QString ProfileName() const;

    QLineEdit* EditName;
    QPushButton* OkButton;  // "Создать": enabled only while the name can be a profile's
    QPushButton* CancelButton;

private:
    void EditNameChange();
};

class TProfileFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit TProfileFrame(TfrxProfileControl& control, QWidget* parent = nullptr);

    void Sync();
    void NewClick();
    void DeleteClick();
    void SaveClick();

    QToolBar* ToolBar;
    QAction* Save;
    QAction* New;
    QAction* Delete;
    QListWidget* lbProfile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ProfileClick(int row);

    TfrxProfileControl& FControl;
    bool FSyncing = false;
};

}  // namespace reportcontrols
