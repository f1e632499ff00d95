// Registration of the program's own dialog controls: TfrxTreeView and TfrxProfileControl in the
// class registry (designer description, palette image, default size 500 x 200), their widgets
// with the dialog runtime, and the script module TFunctions that declares both classes as
// descendants of TfrxDialogControl and gives the tree its nine methods, all served by one
// dispatcher that picks the operation by the called method's name.
//
// Thread contract: call RegisterReportControls on the UI thread at start-up, before any template
// is read; calling it again does nothing. The registrations last for the whole process.
#pragma once

namespace script {
class FunctionLibrary;
}

namespace reportcontrols {

void RegisterReportControls();

// The script module; added to every new script's library by RegisterReportControls.
struct TFunctions {
    static void AddTo(script::FunctionLibrary& library);
};

}  // namespace reportcontrols
