/*
 * Holds the tree's data: a vector of roots, each with its children, check states and expansion
 * flag. Script calls fill it, and the operator's check clicks change it. AddRoot makes the new
 * root current and AddChild appends to that root, so children follow their root in call order.
 * Each change bumps one of three revision counters, which lets the widget tell what changed. IDs
 * and names are cut to MaxTextLength when they arrive.
 */
#include "reportcontrols/TreeView.h"
#include "reportcontrols/ControlTexts.h"

#include "platform/Exception.h"

namespace reportcontrols {

namespace {

QString Cut(const QString& text) {
    // left() returns the whole string when it is shorter. A 300-character ID keeps its first 255
    // characters.
    return text.left(TfrxTreeView::MaxTextLength);
}

}  // namespace

TfrxTreeView::TfrxTreeView(reportengine::TfrxComponent* parent) : TfrxDialogControl(parent) {
    Width = 500;
    Height = 200;
}

void TfrxTreeView::AddRoot(const QString& id, const QString& name) {
    TRoot root;
    root.ID = Cut(id);
    root.Name = Cut(name);
    FRoots.push_back(std::move(root));
    // AddChild fills the newest root, even when an older root has the same ID.
    FCurrentRoot = int(FRoots.size()) - 1;
    ++FStructureRevision;
}

void TfrxTreeView::AddChild(const QString& id, const QString& name) {
    if (FCurrentRoot < 0)
        throw platform::Exception(TreeViewTexts()("AddChildWithoutRoot").arg(objectName()));
    // New children start unchecked.
    FRoots[size_t(FCurrentRoot)].Children.push_back({Cut(id), Cut(name), cbUnchecked});
    ++FStructureRevision;
}

const TfrxTreeView::TRoot* TfrxTreeView::FindRoot(const QString& id) const {
    // Returns the first root with the ID, so later roots with the same ID are never found by the
    // script's lookups.
    for (const TRoot& root : FRoots)
        if (root.ID == id)
            return &root;
    return nullptr;
}

QString TfrxTreeView::GetSelected(const QString& rootId) const {
    const TRoot* root = FindRoot(rootId);
    if (!root)
        return QString();
    QStringList ids;
    for (const TNode& child : root->Children)
        if (child.State == cbChecked)
            ids << child.ID;
    // For example, children "a", "b" and "c" with a and c checked give "a,c". If none is checked,
    // the result is "".
    return ids.join(QLatin1Char(','));
}

bool TfrxTreeView::IsSelected(const QString& rootId) const {
    const TRoot* root = FindRoot(rootId);
    if (!root)
        return false;
    for (const TNode& child : root->Children)
        if (child.State == cbChecked)
            return true;
    return false;
}

bool TfrxTreeView::IsSelectedAll(const QString& rootId) const {
    const TRoot* root = FindRoot(rootId);
    // Only the root's own state counts, so a mixed root with some children checked gives false.
    return root && root->State == cbChecked;
}

void TfrxTreeView::FreeTree() {
    // The bracket balances itself and leaves FUpdateCount as it was before the call.
    BeginUpdate();
    FRoots.clear();
    // With no current root, AddChild throws until AddRoot is called again.
    FCurrentRoot = -1;
    ++FStructureRevision;
    EndUpdate();
}

void TfrxTreeView::FullExpand() {
    for (TRoot& root : FRoots)
        root.Expanded = true;
    ++FExpandRevision;
}

void TfrxTreeView::EndUpdate() {
    // The counter never drops below zero, so an extra EndUpdate is ignored.
    if (FUpdateCount > 0)
        --FUpdateCount;
}

const TfrxTreeView::TNode* TfrxTreeView::Node(int root, int child) const {
    if (root < 0 || size_t(root) >= FRoots.size())
        return nullptr;
    const TRoot& r = FRoots[size_t(root)];
    // A child of -1 returns the root itself, which works because TRoot derives from TNode.
    if (child < 0)
        return &r;
    return size_t(child) < r.Children.size() ? &r.Children[size_t(child)] : nullptr;
}

void TfrxTreeView::OperatorCheck(int root, int child, TCheckState state) {
    if (!Node(root, child))
        return;
    TRoot& r = FRoots[size_t(root)];
    if (child < 0) {
        // A root box has no third state of its own to give: mixed comes only from its children.
        state = state == cbUnchecked ? cbUnchecked : cbChecked;
        r.State = state;
        for (TNode& c : r.Children)
            c.State = state;
    } else {
        // A child takes only checked or unchecked.
        r.Children[size_t(child)].State = state == cbChecked ? cbChecked : cbUnchecked;
        size_t checked = 0;
        for (const TNode& c : r.Children)
            checked += c.State == cbChecked;
        // For example, 2 of 3 checked gives grayed, 3 of 3 gives checked, and 0 gives unchecked. A
        // root with no children ends up unchecked because checked is 0.
        r.State = checked == 0 ? cbUnchecked : checked == r.Children.size() ? cbChecked : cbGrayed;
    }
    ++FCheckRevision;
}

void TfrxTreeView::SetExpanded(int root, bool expanded) {
    // Unlike FullExpand, this bumps no revision counter.
    if (root >= 0 && size_t(root) < FRoots.size())
        FRoots[size_t(root)].Expanded = expanded;
}

QString TfrxTreeView::DisplayText(const QString& name) {
    qsizetype from = 0, to = name.size();
    // Every character up to U+0020 counts as a blank, control characters included. For example, "
    // Dev 1\t" shows as "Dev 1".
    while (from < to && name[from].unicode() <= ' ')
        ++from;
    while (to > from && name[to - 1].unicode() <= ' ')
        --to;
    return name.mid(from, to - from);
}

}  // namespace reportcontrols
