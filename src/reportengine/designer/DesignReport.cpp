// TfrxReport::DesignReport, implemented here so that the object model needs no widgets: a host
// may set TfrxReport::DesignHook to open its own designer instead.
#include "reportengine/designer/DesignerForm.h"

#include <QApplication>

namespace reportengine {

bool TfrxReport::DesignReport() {
    if (DesignHook)
        return DesignHook(*this);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;  // no window system: nothing to design with
    auto* form = new TfrxDesignerForm(*this, QApplication::activeWindow());
    const bool saved = form->Execute();
    delete form;
    return saved;
}

}  // namespace reportengine
