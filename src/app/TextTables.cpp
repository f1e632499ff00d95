/*
 * Collects the string table of every window and module of the application and the report engine
 * into one list, so a language file can be checked against all the texts the program uses. The
 * list is built afresh on each call, in a fixed order, from each module's table accessor.
 */
#include "app/TextTables.h"

#include "app/ComputerBrowser.h"
#include "app/DialogAboutUnit.h"
#include "app/DlgSetServerName.h"
#include "app/Main.h"
#include "app/ProgressForm.h"
#include "catalog/Report.h"
#include "dataclient/ClientTexts.h"
#include "platform/MessageBox.h"
#include "platform/XmlDocument.h"
#include "reportcontrols/ControlTexts.h"
#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/export/ExportTexts.h"
#include "reportengine/export/dialogs/ExportDialogTexts.h"
#include "reportengine/model/ReportTexts.h"
#include "reportengine/preview/PreviewTexts.h"
#include "reportengine/script/ScriptTexts.h"
#include "reporthost/FrComponents.h"
#include "session/DataModule.h"
#include "session/PasswordDlg.h"

// Twenty tables. A window with its own texts must have its table added here, or its keys are
// absent from the list.
QList<const platform::StringTable*> AllTextTables() {
    return {
        &MainTexts(),
        &DlgSetServerNameTexts(),
        &ProgressTexts(),
        &ComputerBrowserTexts(),
        &AboutTexts(),
        &catalogTexts(),
        &platform::CommonTexts(),
        &platform::XmlDocumentTexts(),
        &dataclient::ClientTexts(),
        &session::DataDBTexts(),
        &session::PasswordDlgTexts(),
        &reporthost::ReportHostTexts(),
        &reportcontrols::ProfileTexts(),
        &reportcontrols::TreeViewTexts(),
        &reportengine::ReportTexts(),
        &reportengine::PreviewTexts(),
        &reportengine::ExportTexts(),
        &reportengine::ExportDialogTexts(),
        &script::ScriptTexts(),
        &reportengine::designertexts::DesignerTexts(),
    };
}
