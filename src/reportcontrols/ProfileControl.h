// TfrxProfileControl: the list of saved profiles of the loaded template on its dialog page. A
// profile is a named set of answers the template's script stores (OnClickSave) and reads back
// (OnClickLoad) through the profile functions of the script library; this control keeps only the
// names: the subkeys of CurrentPath in the HKEY_LOCAL_MACHINE registry hive.
//
// The list is the model (sorted, duplicates allowed until the next load, as the operator made
// them); TProfileFrame shows it. It is read from the registry once per control, on first use
// (when its dialog is built, or SelectProfile): by then the host's report carries the template's
// file name, which it does not yet while the template is being read. When the key cannot be
// opened or created (or no template is loaded) the list stays empty, new names are listed without
// being stored and deletions touch no registry; no message is shown.
//
// Lifetime: created with the template that holds it, lives as long as that template is loaded.
// Thread contract: UI thread only.
#pragma once

#include "reportengine/model/DialogControls.h"

#include <QStringList>

namespace reportengine {
class TfrxComponent;
}

namespace reportcontrols {

class TfrxProfileControl : public reportengine::TfrxDialogControl {
    Q_OBJECT
    Q_PROPERTY(QString OnClickSave MEMBER OnClickSave)
    Q_PROPERTY(QString OnClickLoad MEMBER OnClickLoad)
    Q_PROPERTY(QString Selected READ SelectedProfile STORED false)
public:
    explicit TfrxProfileControl(reportengine::TfrxComponent* parent = nullptr);

    QString OnClickSave;  // run when Save is pressed, and after a new profile is created
    QString OnClickLoad;  // run when the operator picks a profile

    // The registry key of the loaded template's profiles; empty when no template is loaded.
    static QString CurrentPath();
    // (Re)reads the list from the registry, creating the key when missing; nothing selected.
    void LoadProfiles();
    const QStringList& Profiles();
    int ItemIndex() const { return FItemIndex; }
    // The selected profile's name; "" when none. Scripts read it as the property Selected.
    QString SelectedProfile() const;

    // A new profile: its key is created (reused when it exists), the name is listed (a second
    // time when it was) and selected. False, changing nothing, for an empty name or one holding
    // a backslash, which the registry would take as a path (a leading one even as a key outside
    // the template's profiles).
    bool CreateProfile(const QString& name);
    static bool IsValidName(const QString& name);
    // Deletes the selected profile's key with its values and the list entry; the entry before
    // it becomes selected, none when it was the first. OnClickLoad does not run.
    void DeleteSelected();
    // The operator picked entry index (-1: none): OnClickLoad runs.
    void Pick(int index);
    // The operator moved to entry index without picking it (arrow keys, focus): it becomes the
    // selected one for Save and Delete, and nothing loads.
    void Highlight(int index);
    // Picks the profile of that name (exact spelling first, then ignoring letter case as the
    // registry does) as the operator would; false when the list has none.
    bool SelectProfile(const QString& name);
    // Save pressed: OnClickSave runs; what is stored is up to the script.
    void ClickSave();

private:
    void EnsureLoaded();

    QStringList FProfiles;
    int FItemIndex = -1;
    bool FLoaded = false;
};

// The first profile control on a dialog page (inside group boxes and panels too); null for none.
TfrxProfileControl* FindProfileControl(const reportengine::TfrxComponent& page);

}  // namespace reportcontrols
