/*
 * Keeps the profile names of a template's profile control as subkeys of the template's profile key
 * under HKEY_LOCAL_MACHINE. Every public method that uses the list calls EnsureLoaded first, so
 * the registry is read once, on first use. After that, FProfiles and FItemIndex are kept in step
 * by hand: new names are inserted in sort order, and the registry is never read again. Registry
 * failures still leave a working list; its changes are just not stored.
 */
#include "reportcontrols/ProfileControl.h"

#include "platform/Exception.h"
#include "platform/Registry.h"
#include "reporthost/FrComponents.h"

#include <algorithm>

namespace reportcontrols {

namespace {

// Compares names while ignoring letter case. Names that differ only in case fall back to the
// case-sensitive UTF-16 comparison, so the order is total. For example, "ABC" sorts before "abc"
// because 'A' (65) is below 'a' (97).
bool ProfileLess(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Opens the profiles key, creating it when missing; false when it cannot be had.
bool OpenProfiles(platform::Registry& registry) {
    const QString path = TfrxProfileControl::CurrentPath();
    // Returns false without touching the registry when CurrentPath is empty.
    if (path.isEmpty())
        return false;
    // Exceptions thrown by OpenKey become false, so callers only learn whether the key is open.
    try {
        return registry.OpenKey(path, true);
    } catch (const platform::Exception&) {
        return false;
    }
}

}  // namespace

TfrxProfileControl::TfrxProfileControl(reportengine::TfrxComponent* parent)
    : TfrxDialogControl(parent) {
    Width = 500;
    Height = 200;
}

QString TfrxProfileControl::CurrentPath() {
    const reporthost::TFrComponents* host = reporthost::FrComponents;
    // Without a template name the key would be the parent of every template's profiles.
    if (!host || host->TemplateBaseName().isEmpty())
        return QString();
    return host->TemplateProfilesKey();
}

void TfrxProfileControl::LoadProfiles() {
    // Set before the open is tried, so a failed open still counts as loaded and EnsureLoaded does
    // not retry on every call.
    FLoaded = true;
    FProfiles.clear();
    FItemIndex = -1;
    platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
    if (!OpenProfiles(registry))
        return;
    FProfiles = registry.GetKeyNames();
    registry.CloseKey();
    // The list is sorted with the same ProfileLess order that CreateProfile's binary search relies
    // on.
    std::sort(FProfiles.begin(), FProfiles.end(), ProfileLess);
}

void TfrxProfileControl::EnsureLoaded() {
    if (!FLoaded)
        LoadProfiles();
}

const QStringList& TfrxProfileControl::Profiles() {
    EnsureLoaded();
    return FProfiles;
}

QString TfrxProfileControl::SelectedProfile() const {
    return FItemIndex >= 0 && FItemIndex < FProfiles.size() ? FProfiles[FItemIndex] : QString();
}

bool TfrxProfileControl::IsValidName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('\\'));
}

bool TfrxProfileControl::CreateProfile(const QString& name) {
    if (!IsValidName(name))
        return false;
    EnsureLoaded();
    platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
    if (OpenProfiles(registry)) {
        try {
            registry.CreateKey(name);
        } catch (const platform::Exception&) {
            // Listed all the same; the script's writes will fail silently too.
        }
        registry.CloseKey();
    }
    // upper_bound places the name after any entries that compare equal to it, so a duplicate goes
    // just behind its twin. For example, "b" in {"a","c"} lands at index 1.
    const auto at = std::upper_bound(FProfiles.begin(), FProfiles.end(), name, ProfileLess);
    FItemIndex = int(at - FProfiles.begin());
    // The name is listed even when the key could not be opened or created.
    FProfiles.insert(FItemIndex, name);
    return true;
}

void TfrxProfileControl::DeleteSelected() {
    EnsureLoaded();
    const int position = FItemIndex;
    if (position < 0 || position >= FProfiles.size())
        return;
    platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
    if (OpenProfiles(registry)) {
        registry.DeleteKey(FProfiles[position]);
        registry.CloseKey();
    }
    FProfiles.removeAt(position);
    // For example, deleting index 2 of 4 selects index 1, and deleting index 0 leaves nothing
    // selected.
    FItemIndex = position > 0 ? position - 1 : -1;
}

void TfrxProfileControl::Pick(int index) {
    EnsureLoaded();
    // Indexes outside the list, including -1, clear the selection, and OnClickLoad runs in every
    // case.
    FItemIndex = index >= 0 && index < FProfiles.size() ? index : -1;
    DoEvent(OnClickLoad);
}

void TfrxProfileControl::Highlight(int index) {
    EnsureLoaded();
    FItemIndex = index >= 0 && index < FProfiles.size() ? index : -1;
}

bool TfrxProfileControl::SelectProfile(const QString& name) {
    EnsureLoaded();
    qsizetype index = FProfiles.indexOf(name);
    // The case-insensitive scan runs only when indexOf found no exact match, and it stops at the
    // first hit.
    for (qsizetype i = 0; index < 0 && i < FProfiles.size(); ++i)
        if (FProfiles[i].compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return false;
    Pick(int(index));
    return true;
}

void TfrxProfileControl::ClickSave() {
    DoEvent(OnClickSave);
}

TfrxProfileControl* FindProfileControl(const reportengine::TfrxComponent& page) {
    // Returns the first profile control in the order AllObjects yields them.
    for (reportengine::TfrxComponent* c : page.AllObjects())
        if (auto* control = qobject_cast<TfrxProfileControl*>(c))
            return control;
    return nullptr;
}

}  // namespace reportcontrols
