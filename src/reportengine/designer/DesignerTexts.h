// Texts the designer shows to operators, in one table so that they are translated in one place,
// and the names of the object classes the palette and the band menu offer.
// Thread contract: UI thread.
#pragma once

#include "platform/LangDispatcher.h"
#include "reportengine/model/Report.h"

#include <QString>

namespace reportengine::designertexts {

// The designer's texts in the operator's language (section "TfrxDesignerForm" of the language
// file); the constants below are their keys.
const platform::StringTable& DesignerTexts();
inline QString T(const char* key) {
    return DesignerTexts()(QString::fromLatin1(key));
}

// Captions of the window, its menus and commands.
inline const char* const kTitle = "Title";
inline const char* const kNewReport = "NewReport";
inline const char* const kModifiedMark = "ModifiedMark";
inline const char* const kMenuFile = "MenuFile";
inline const char* const kMenuEdit = "MenuEdit";
inline const char* const kMenuInsert = "MenuInsert";
inline const char* const kMenuArrange = "MenuArrange";
inline const char* const kMenuView = "MenuView";
inline const char* const kMenuPage = "MenuPage";
inline const char* const kSave = "Save";
inline const char* const kSaveAs = "SaveAs";
inline const char* const kPreview = "Preview";
inline const char* const kCheck = "Check";
inline const char* const kClose = "Close";
inline const char* const kUndo = "Undo";
inline const char* const kRedo = "Redo";
inline const char* const kCut = "Cut";
inline const char* const kCopy = "Copy";
inline const char* const kPaste = "Paste";
inline const char* const kDelete = "Delete";
inline const char* const kSelectAll = "SelectAll";
inline const char* const kEditText = "EditText";
inline const char* const kBand = "Band";
inline const char* const kAlignLefts = "AlignLefts";
inline const char* const kAlignHCentres = "AlignHCentres";
inline const char* const kAlignRights = "AlignRights";
inline const char* const kAlignTops = "AlignTops";
inline const char* const kAlignVCentres = "AlignVCentres";
inline const char* const kAlignBottoms = "AlignBottoms";
inline const char* const kSameWidth = "SameWidth";
inline const char* const kSameHeight = "SameHeight";
inline const char* const kSameSize = "SameSize";
inline const char* const kSpaceH = "SpaceH";
inline const char* const kSpaceV = "SpaceV";
inline const char* const kCentreH = "CentreH";
inline const char* const kCentreV = "CentreV";
inline const char* const kFront = "Front";
inline const char* const kBack = "Back";
inline const char* const kZoomIn = "ZoomIn";
inline const char* const kZoomOut = "ZoomOut";
inline const char* const kZoom100 = "Zoom100";
inline const char* const kFitWidth = "FitWidth";
inline const char* const kFitPage = "FitPage";
inline const char* const kShowGrid = "ShowGrid";
inline const char* const kSnapGrid = "SnapGrid";
inline const char* const kGridSize = "GridSize";
inline const char* const kGridSizePrompt = "GridSizePrompt";
inline const char* const kAddPage = "AddPage";
inline const char* const kAddDialog = "AddDialog";
inline const char* const kDeletePage = "DeletePage";
inline const char* const kPageLeft = "PageLeft";
inline const char* const kPageRight = "PageRight";
inline const char* const kPageSettings = "PageSettings";
inline const char* const kPropertiesPanel = "ObjectProperties";
inline const char* const kTree = "Tree";
inline const char* const kWarnings = "Warnings";
inline const char* const kPalette = "Palette";
inline const char* const kProperty = "Property";
inline const char* const kValue = "Value";
inline const char* const kGroupCommon = "GroupCommon";
inline const char* const kGroupData = "GroupData";
inline const char* const kGroupEvents = "GroupEvents";
inline const char* const kGroupLayout = "GroupLayout";
inline const char* const kGroupOther = "GroupOther";

// Questions and messages.
inline const char* const kAskSave = "AskSave";
inline const char* const kSaveFailed = "SaveFailed";
inline const char* const kLoadFailed = "LoadFailed";
inline const char* const kBadValue = "BadValue";
inline const char* const kRecoveryFound = "RecoveryFound";
inline const char* const kNoServer = "NoServer";
inline const char* const kPreviewFailed = "PreviewFailed";
inline const char* const kTemplateFilter = "TemplateFilter";
inline const char* const kPasteNothing = "PasteNothing";
inline const char* const kMoreColours = "MoreColours";
inline const char* const kEventsNone = "EventsNone";
inline const char* const kZoomLabel = "ZoomLabel";

inline const char* const kLoadPlace = "LoadPlace";
inline const char* const kLoadWarnings = "LoadWarnings";
inline const char* const kWarningAt = "WarningAt";
inline const char* const kCheckError = "CheckError";
inline const char* const kCheckFailed = "CheckFailed";
inline const char* const kCheckPassed = "CheckPassed";
inline const char* const kCheckWarned = "CheckWarned";

// The operator's text for a template that cannot be read: file, place and reason.
QString LoadFailure(const QString& path, const EReportFileError& error);

// The names of the classes the designer offers, by class name, in the operator's language.
QString ClassCaption(const QString& className);

}  // namespace reportengine::designertexts
