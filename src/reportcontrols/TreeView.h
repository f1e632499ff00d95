// TfrxTreeView: the checkable two-level tree of a template's dialog page (roots such as "all
// devices", children such as one device each). The script fills it at run time through its nine
// methods and later reads which children the operator ticked; the operator's clicks are the only
// thing that changes check states and propagate between a root and its children.
//
// This object is the truth: the tree widget (TTreeViewFrame) reads its rows from here and shows
// what changed when the dialog refreshes it (Revision counters). Roots are addressed by position,
// children by root and position; a child position of -1 means the root itself.
//
// Lifetime: created with the template that holds it and lives as long as that template is
// loaded; the tree starts empty. Thread contract: the thread that owns the report (UI thread).
#pragma once

#include "reportengine/model/DialogControls.h"

#include <vector>

namespace reportcontrols {

class TfrxTreeView : public reportengine::TfrxDialogControl {
    Q_OBJECT
public:
    using TCheckState = reportengine::TfrxDialogControl::TCheckBoxState;

    struct TNode {
        QString ID;    // at most 255 characters
        QString Name;  // at most 255 characters; shown trimmed
        TCheckState State = cbUnchecked;
    };
    struct TRoot : TNode {
        std::vector<TNode> Children;
        bool Expanded = false;
    };

    explicit TfrxTreeView(reportengine::TfrxComponent* parent = nullptr);

    // --- the script's methods
    void AddRoot(const QString& id, const QString& name);
    // Throws platform::Exception naming the control when no root has been added since the tree
    // was created or emptied: a template that does so is broken, and an error shows it at once
    // instead of a dialog that silently offers nothing.
    void AddChild(const QString& id, const QString& name);
    // The checked children's IDs of the first root with this ID, in order, joined by ",".
    QString GetSelected(const QString& rootId) const;
    bool IsSelected(const QString& rootId) const;
    bool IsSelectedAll(const QString& rootId) const;
    void FreeTree();
    void FullExpand();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // --- the operator's side
    // A check box changed by the operator: the node takes the state, then a root passes it on to
    // its children, a child's root becomes checked, unchecked or mixed by its children.
    void OperatorCheck(int root, int child, TCheckState state);
    void SetExpanded(int root, bool expanded);

    const std::vector<TRoot>& Roots() const { return FRoots; }
    // The node at (root, child); null when there is none.
    const TNode* Node(int root, int child) const;
    int CurrentRoot() const { return FCurrentRoot; }
    // Bumped by every change of the rows (StructureRevision), of check states (CheckRevision)
    // and of expansion by the script (ExpandRevision).
    quint64 StructureRevision() const { return FStructureRevision; }
    quint64 CheckRevision() const { return FCheckRevision; }
    quint64 ExpandRevision() const { return FExpandRevision; }

    // The text a node shows: its Name without leading and trailing blanks.
    static QString DisplayText(const QString& name);
    static constexpr int MaxTextLength = 255;

private:
    const TRoot* FindRoot(const QString& id) const;

    std::vector<TRoot> FRoots;
    int FCurrentRoot = -1;
    int FUpdateCount = 0;
    quint64 FStructureRevision = 0;
    quint64 FCheckRevision = 0;
    quint64 FExpandRevision = 0;
};

}  // namespace reportcontrols
