// The catalog's tree widget. Dragging a report hands every decision to the catalog form (what may
// be dragged, where it may land, what a drop does), so that the widget never moves an item by
// itself: a move touches the catalog file first, and only then the tree.
// Thread contract: UI thread only.
#pragma once

#include <QTreeWidget>

class TReportForm;

class TCatalogTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TCatalogTree(TReportForm& form, QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool IsOwnDrag(const QDropEvent& event) const;

    TReportForm& FForm;
};
