// TTreeViewFrame: the widget of a TfrxTreeView on a running dialog page, a QTreeView over
// TTreeViewModel, an item model that reads the control's rows in place (nothing is copied per
// row, so a tree of ten thousand devices opens at once). Roots have three-state check boxes and
// always show an expander; children have two-state ones. A check box the operator changes goes
// to TfrxTreeView::OperatorCheck, which propagates it; double click toggles expansion; typing
// searches all nodes, collapsed ones included, by the start of their shown text.
//
// Sync() brings the widget in step with the control after the script changed it; the model keeps
// the row counts it last announced, so the view never sees rows appear or vanish between two
// Syncs. While the control is inside BeginUpdate/EndUpdate the widget neither repaints nor syncs.
//
// Lifetime: owned by the dialog form's widgets; the control outlives it. Thread: UI thread only.
#pragma once

#include "reportcontrols/TreeView.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QTreeView>
#include <functional>

namespace reportcontrols {

class TTreeViewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TTreeViewModel(TfrxTreeView& tree, QObject* parent = nullptr);

    // Announces the control's rows anew when they changed since the last call; true if so.
    bool SyncStructure();
    // The (root, child) of an index; child -1 for a root.
    static std::pair<int, int> Address(const QModelIndex& index);
    QModelIndex IndexOf(int root, int child) const;
    // The first node after (or, with includeStart, at) start, in display order and wrapping
    // round, whose shown text starts with text (letter case ignored); invalid when none.
    QModelIndex FindFrom(const QModelIndex& start, const QString& text, bool includeStart) const;

    // Called after the operator changed a check box (the frame fires the control's OnChange).
    std::function<void()> OnOperatorCheck;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TfrxTreeView& FTree;
    std::vector<int> FChildCounts;         // as last announced; its size is the number of roots
    quint64 FStructureSeen = ~quint64(0);  // nothing announced yet
};

class TTreeViewFrame : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeViewFrame(TfrxTreeView& tree, QWidget* parent = nullptr);

    TTreeViewModel* Model() const { return FModel; }
    // The control's rows, check states and expansion into the widget.
    void Sync();

    void keyboardSearch(const QString& search) override;

    // Called after the operator changed a check box.
    std::function<void()> OnChecked;

private:
    void ApplyExpansion();

    TfrxTreeView& FTree;
    TTreeViewModel* FModel;
    quint64 FCheckSeen = 0;
    quint64 FExpandSeen = 0;
    bool FSyncing = false;
    QString FSearch;
    QElapsedTimer FSearchTimer;
};

}  // namespace reportcontrols
