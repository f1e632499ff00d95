/*
 * Holds the built-in Russian texts of the profile frame and the tree control in two string tables.
 * Each table is built once, on its function's first call, as a function-local static, and is named
 * by the section the language file uses.
 */
#include "reportcontrols/ControlTexts.h"

namespace reportcontrols {

const platform::StringTable& ProfileTexts() {
    static const platform::StringTable table("TProfileFrame",
                                             {
                                                 {"Caption", " Профили "},
                                                 {"SaveProfile", "Сохранить профиль"},
                                                 {"NewProfile", "Новый профиль"},
                                                 {"DeleteProfile", "Удалить профиль"},
                                                 {"ProfileList", "Список профилей"},
                                                 {"NewProfile.Caption", "Новый профиль"},
                                                 {"ProfileName", "Имя профиля"},
                                                 {"Create", "Создать"},
                                                 {"Cancel", "Отменить"},
                                             });
    return table;
}

const platform::StringTable& TreeViewTexts() {
    // AddChild fills the %1 with the tree control's object name.
    static const platform::StringTable table(
        "TfrxTreeView",
        {
            {"AddChildWithoutRoot", "%1: AddChild без корневого узла (сначала вызовите AddRoot)"},
        });
    return table;
}

}  // namespace reportcontrols
