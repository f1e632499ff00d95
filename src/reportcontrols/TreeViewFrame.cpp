/*
 * Presents a control's two-level tree (roots, each with children) as a Qt item model and keeps a
 * QTreeView in step with it. The model caches only each root's child count and reads names and
 * check states from the control live, so only the row structure lags until the next SyncStructure,
 * which resets the whole model when the control's structure revision has moved. The frame compares
 * the control's check and expand revisions with the ones it last applied, re-applies expansion
 * after every reset, and sets FSyncing so that its own expand calls are not written back to the
 * control. Typed search walks all nodes as one flat running position.
 */
#include "reportcontrols/TreeViewFrame.h"

#include <QApplication>
#include <algorithm>

namespace reportcontrols {

using C = reportengine::TfrxDialogControl;

namespace {

// Root indexes carry id 0 so Address can tell them apart from children; for example, child 2 of
// root 4 has row 2 and internal id 5.
constexpr quintptr kRootId = 0;  // a child's internal id is its root's row + 1

// Any value other than checked or grayed shows as unchecked.
Qt::CheckState QtState(int state) {
    return state == C::cbChecked  ? Qt::Checked
           : state == C::cbGrayed ? Qt::PartiallyChecked
                                  : Qt::Unchecked;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TTreeViewModel::TTreeViewModel(TfrxTreeView& tree, QObject* parent)
    : QAbstractItemModel(parent), FTree(tree) {
    // FStructureSeen starts at all ones, so this first call finds a different revision and builds
    // the counts.
    SyncStructure();
}

bool TTreeViewModel::SyncStructure() {
    // An unchanged revision costs nothing; a changed one is announced as a full reset rather than
    // as row inserts and removals, which also drops the view's expansion, so the frame re-applies
    // it after a true result.
    if (FStructureSeen == FTree.StructureRevision())
        return false;
    beginResetModel();
    FChildCounts.clear();
    FChildCounts.reserve(FTree.Roots().size());
    for (const TfrxTreeView::TRoot& root : FTree.Roots())
        FChildCounts.push_back(int(root.Children.size()));
    FStructureSeen = FTree.StructureRevision();
    endResetModel();
    return true;
}

std::pair<int, int> TTreeViewModel::Address(const QModelIndex& index) {
    if (!index.isValid())
        return {-1, -1};
    if (index.internalId() == kRootId)
        return {index.row(), -1};
    // Undoes the id + 1 encoding: id 5 with row 2 gives {4, 2}.
    return {int(index.internalId() - 1), index.row()};
}

QModelIndex TTreeViewModel::IndexOf(int root, int child) const {
    // Bounds are checked against the announced counts, not the control, so a stale address gives
    // an invalid index instead of a row the view was never told about.
    if (root < 0 || size_t(root) >= FChildCounts.size())
        return {};
    if (child < 0)
        return createIndex(root, 0, kRootId);
    // A child number at or past the announced count gives an invalid index.
    return child < FChildCounts[size_t(root)] ? createIndex(child, 0, quintptr(root) + 1)
                                              : QModelIndex();
}

QModelIndex TTreeViewModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0)
        return {};
    if (!parent.isValid())
        return IndexOf(row, -1);
    const auto [root, child] = Address(parent);
    // Only roots have children; asking for rows under a child yields nothing, which keeps the tree
    // at two levels.
    return child < 0 ? IndexOf(root, row) : QModelIndex();
}

QModelIndex TTreeViewModel::parent(const QModelIndex& child) const {
    const auto [root, row] = Address(child);
    // A root's parent is the invisible top; a child's parent is its root at column 0.
    return row < 0 ? QModelIndex() : IndexOf(root, -1);
}

int TTreeViewModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(FChildCounts.size());
    const auto [root, child] = Address(parent);
    return child < 0 && size_t(root) < FChildCounts.size() ? FChildCounts[size_t(root)] : 0;
}

int TTreeViewModel::columnCount(const QModelIndex&) const {
    return 1;
}

// A root offers its expander from the start, children or not.
bool TTreeViewModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() || Address(parent).second < 0;
}

QVariant TTreeViewModel::data(const QModelIndex& index, int role) const {
    const auto [root, child] = Address(index);
    // A null node, for an address the control no longer has, gives an empty value rather than a
    // crash.
    const TfrxTreeView::TNode* node = FTree.Node(root, child);
    if (!node)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return TfrxTreeView::DisplayText(node->Name);
        case Qt::CheckStateRole:
            // Sent as int, the form Qt's check-box delegate reads for this role.
            return int(QtState(node->State));
        default:
            return {};
    }
}

bool TTreeViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const auto [root, child] = Address(index);
    if (role != Qt::CheckStateRole || !FTree.Node(root, child))
        return false;
    const int v = value.toInt();
    // The control propagates the change, so checking a root can change all its children, and a
    // child can turn its root grayed.
    FTree.OperatorCheck(root, child,
                        v == Qt::Checked            ? C::cbChecked
                        : v == Qt::PartiallyChecked ? C::cbGrayed
                                                    : C::cbUnchecked);
    // The root and all its children may have changed.
    const QModelIndex rootIndex = IndexOf(root, -1);
    emit dataChanged(rootIndex, rootIndex, {Qt::CheckStateRole});
    // One range signal covers the children; it is skipped for a root with no announced children,
    // where IndexOf(root, 0) would be invalid.
    if (const int n = FChildCounts[size_t(root)]; n > 0)
        emit dataChanged(IndexOf(root, 0), IndexOf(root, n - 1), {Qt::CheckStateRole});
    // Runs after the view has been told to repaint.
    if (OnOperatorCheck)
        OnOperatorCheck();
    return true;
}

Qt::ItemFlags TTreeViewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid node is checkable; without ItemIsEditable the names cannot be edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QModelIndex TTreeViewModel::FindFrom(const QModelIndex& start, const QString& text,
                                     bool includeStart) const {
    // Nodes in display order: root 0, its children, root 1 ... as one running position.
    std::vector<int> firstOf;  // position of each root
    // Counts {2, 0, 3} give firstOf {0, 3, 4} and total 7: root 0 at 0, its children at 1 and 2,
    // root 1 at 3, root 2 at 4, its children at 5 and 6.
    int total = 0;
    for (int count : FChildCounts) {
        firstOf.push_back(total);
        total += 1 + count;
    }
    if (total == 0 || text.isEmpty())
        return {};
    auto at = [&](int position) {
        // upper_bound finds the last root starting at or before the position: 5 gives root 2 and
        // child 5 - 4 - 1 = 0, while 4 gives child -1, that is the root itself.
        const int root =
            int(std::upper_bound(firstOf.begin(), firstOf.end(), position) - firstOf.begin()) - 1;
        return IndexOf(root, position - firstOf[size_t(root)] - 1);
    };
    int from = 0;
    if (start.isValid()) {
        const auto [root, child] = Address(start);
        // Child 1 of root 0 without includeStart gives 0 + 1 + 1 + 1 = 3; a root start has child
        // -1, so it lands on the root or the node just after it.
        from = firstOf[size_t(root)] + 1 + child + (includeStart ? 0 : 1);
    }
    for (int step = 0; step < total; ++step) {
        // Visits each node exactly once, wrapping round; a from equal to total (start at the last
        // node, excluded) wraps to 0.
        const QModelIndex candidate = at((from + step) % total);
        // Collapsed children are searched too, since the search runs over the model, not over the
        // visible rows.
        if (data(candidate).toString().startsWith(text, Qt::CaseInsensitive))
            return candidate;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
TTreeViewFrame::TTreeViewFrame(TfrxTreeView& tree, QWidget* parent)
    : QTreeView(parent), FTree(tree), FModel(new TTreeViewModel(tree, this)) {
    setModel(FModel);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(28);
    setRootIsDecorated(true);
    setUniformRowHeights(true);  // what keeps ten thousand rows cheap
    setExpandsOnDoubleClick(true);
    setAutoScroll(true);
    setAutoExpandDelay(500);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only operator edits reach this callback, since Sync never calls setData.
    FModel->OnOperatorCheck = [this] {
        if (!FSyncing && OnChecked)
            OnChecked();
    };
    // setExpanded inside ApplyExpansion also emits expanded and collapsed; FSyncing keeps those
    // from being written back to the control as if the operator had done them.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!FSyncing)
            FTree.SetExpanded(TTreeViewModel::Address(index).first, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!FSyncing)
            FTree.SetExpanded(TTreeViewModel::Address(index).first, false);
    });
    Sync();
}

void TTreeViewFrame::Sync() {
    // No revision is recorded here, so a Sync after the update has ended still sees every change
    // made inside it.
    if (FTree.Updating()) {
        setUpdatesEnabled(false);
        return;
    }
    FSyncing = true;
    const bool reset = FModel->SyncStructure();
    // After a reset the view has lost its expansion, so it is applied even when the expand
    // revision has not moved.
    if (reset || FExpandSeen != FTree.ExpandRevision())
        ApplyExpansion();
    // Check states are read live by data(), so a repaint suffices; after a reset the view repaints
    // anyway.
    if (!reset && FCheckSeen != FTree.CheckRevision())
        viewport()->update();
    FCheckSeen = FTree.CheckRevision();
    FSyncing = false;
    setUpdatesEnabled(true);
}

void TTreeViewFrame::ApplyExpansion() {
    const auto& roots = FTree.Roots();
    // Bounded by both the announced roots and the control's roots, in case they differ.
    for (int r = 0; r < FModel->rowCount() && size_t(r) < roots.size(); ++r)
        setExpanded(FModel->IndexOf(r, -1), roots[size_t(r)].Expanded);
    FExpandSeen = FTree.ExpandRevision();
}

void TTreeViewFrame::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    // Keys typed within the input interval extend the text, as in any Qt view.
    const bool fresh =
        !FSearchTimer.isValid() || FSearchTimer.elapsed() > QApplication::keyboardInputInterval();
    FSearch = fresh ? search : FSearch + search;
    FSearchTimer.start();
    // An extended text may still match the current node, so that node counts; a fresh key starts
    // after it, so repeating one letter cycles through the matches.
    const QModelIndex found = FModel->FindFrom(currentIndex(), FSearch, !fresh);
    if (!found.isValid())
        return;
    // Expanding the root reveals the found child; as FSyncing is false here, the control records
    // the expansion too.
    if (found.parent().isValid())
        expand(found.parent());
    setCurrentIndex(found);
    scrollTo(found);
}

}  // namespace reportcontrols
