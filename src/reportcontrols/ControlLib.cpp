/*
 * Registers the tree and profile controls with the class registry, pairs each with the view class
 * that builds its widget in a running dialog, and declares both classes to the script library.
 * TTreeViewView and TProfileView are thin adapters: the dialog runtime asks them once for a widget
 * and later asks them to refresh it, and they pass that on to the frame's Sync. Every script call
 * to a tree method lands in ServeTreeView, which reads the member name and calls the matching
 * TfrxTreeView method. RegisterReportControls runs all registration inside a function-local static
 * initialiser.
 */
#include "reportcontrols/ControlLib.h"

#include "reportcontrols/ProfileControl.h"
#include "reportcontrols/ProfileFrame.h"
#include "reportcontrols/TreeView.h"
#include "reportcontrols/TreeViewFrame.h"
#include "reportengine/dialogs/ControlView.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/script/Library.h"

namespace reportcontrols {

using platform::Variant;
using reportengine::TfrxControlView;

namespace {

class TTreeViewView : public TfrxControlView {
public:
    explicit TTreeViewView(TfrxTreeView& tree) : TfrxControlView(tree), FTree(tree) {}

protected:
    QWidget* CreateWidget(QWidget* parent) override {
        auto* frame = new TTreeViewFrame(FTree, parent);
        // Each tick the frame reports is turned into the control's OnChange script event, fired
        // through this view.
        frame->OnChecked = [this] { Fire(FTree.OnChange); };
        return frame;
    }
    // The cast depends on Widget() returning the frame that CreateWidget made. Sync then copies
    // the tree's current rows and states into it.
    void UpdateWidget() override { static_cast<TTreeViewFrame*>(Widget())->Sync(); }

private:
    TfrxTreeView& FTree;
};

class TProfileView : public TfrxControlView {
public:
    explicit TProfileView(TfrxProfileControl& control)
        : TfrxControlView(control), FControl(control) {}

protected:
    QWidget* CreateWidget(QWidget* parent) override { return new TProfileFrame(FControl, parent); }
    void UpdateWidget() override { static_cast<TProfileFrame*>(Widget())->Sync(); }

private:
    TfrxProfileControl& FControl;
};

// The tree's nine methods, told apart by name.
Variant ServeTreeView(script::HostCall& call) {
    // For any other object type the call returns an empty Variant and does nothing.
    auto* tree = qobject_cast<TfrxTreeView*>(call.Object);
    if (!tree)
        return Variant();
    // The member name is upper-cased, so the comparisons below ignore letter case. For example,
    // "AddRoot" and "addroot" both become "ADDROOT".
    const QString m = call.Member.toUpper();
    // Arguments are converted to strings only when a branch uses them. For AddRoot and AddChild,
    // arg(0) is the ID and arg(1) is the Name.
    auto arg = [&call](size_t i) { return call.Args.at(i).ToString(); };
    if (m == QLatin1String("ADDROOT"))
        tree->AddRoot(arg(0), arg(1));
    else if (m == QLatin1String("ADDCHILD"))
        tree->AddChild(arg(0), arg(1));
    else if (m == QLatin1String("GETSELECTED"))
        return Variant(tree->GetSelected(arg(0)));
    else if (m == QLatin1String("ISSELECTED"))
        return Variant(tree->IsSelected(arg(0)));
    else if (m == QLatin1String("ISSELECTEDALL"))
        return Variant(tree->IsSelectedAll(arg(0)));
    else if (m == QLatin1String("FREETREE"))
        tree->FreeTree();
    else if (m == QLatin1String("FULLEXPAND"))
        tree->FullExpand();
    else if (m == QLatin1String("BEGINUPDATE"))
        tree->BeginUpdate();
    else if (m == QLatin1String("ENDUPDATE"))
        tree->EndUpdate();
    // Procedures and names that match no branch return an empty Variant.
    return Variant();
}

}  // namespace

void TFunctions::AddTo(script::FunctionLibrary& lib) {
    // In the script library, both classes are declared as descendants of this single base class
    // name.
    const QString base = QStringLiteral("TfrxDialogControl");
    lib.AddClass(QStringLiteral("TfrxProfileControl"), base);
    // Every declaration points to the same dispatcher. The signature strings give the script its
    // parameter and result types, and ServeTreeView chooses the operation by name alone.
    lib.AddClass(QStringLiteral("TfrxTreeView"), base)
        .AddMethod(QStringLiteral("procedure AddRoot(ID, Name : string)"), ServeTreeView)
        .AddMethod(QStringLiteral("procedure AddChild(ID, Name : string)"), ServeTreeView)
        .AddMethod(QStringLiteral("function GetSelected(ID : string): string"), ServeTreeView)
        .AddMethod(QStringLiteral("function IsSelected(ID : string): boolean"), ServeTreeView)
        .AddMethod(QStringLiteral("function IsSelectedAll(ID : string): boolean"), ServeTreeView)
        .AddMethod(QStringLiteral("procedure FreeTree"), ServeTreeView)
        .AddMethod(QStringLiteral("procedure FullExpand"), ServeTreeView)
        .AddMethod(QStringLiteral("procedure BeginUpdate"), ServeTreeView)
        .AddMethod(QStringLiteral("procedure EndUpdate"), ServeTreeView);
}

void RegisterReportControls() {
    // The lambda runs on the first call only. The static bool keeps later calls from registering
    // the classes, views and module a second time.
    static const bool registered = [] {
        using reportengine::TfrxClassCategory;
        auto& registry = reportengine::TfrxClassRegistry::Instance();
        registry.Register<TfrxTreeView>(TfrxClassCategory::DialogControl,
                                        QStringLiteral("Элемент управления TreeView"),
                                        QStringLiteral(":/icons/TfrxTreeView.svg"));
        registry.Register<TfrxProfileControl>(TfrxClassCategory::DialogControl,
                                              QStringLiteral("Элемент управления профилями"),
                                              QStringLiteral(":/icons/TfrxProfileControl.svg"));
        // Each control type is paired with the view class that creates its widget when the dialog
        // runs.
        reportengine::TfrxControlViews::Register<TfrxTreeView, TTreeViewView>();
        reportengine::TfrxControlViews::Register<TfrxProfileControl, TProfileView>();
        // This call hands AddTo over as a module and does not run it here.
        script::FunctionLibrary::RegisterModule(&TFunctions::AddTo);
        return true;
    }();
    (void)registered;
}

}  // namespace reportcontrols
