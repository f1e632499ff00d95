// Drag and drop of the catalog tree, decided by the catalog form.
#include "catalog/CatalogTree.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QTimer>

#include "catalog/Report.h"

namespace {

constexpr char kDragFormat[] = "application/x-vellumar-catalog-report";

}  // namespace

TCatalogTree::TCatalogTree(TReportForm& form, QWidget* parent) : QTreeWidget(parent), FForm(form) {}

void TCatalogTree::startDrag(Qt::DropActions) {
    if (!FForm.twReportsStartDrag())
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragFormat), currentItem()->text(0).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(FForm.NodeImagesOf(currentItem()).icon.pixmap(16, 16));
    // A copy as far as the view knows: it must not take the dragged item out on its own.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TCatalogTree::IsOwnDrag(const QDropEvent& event) const {
    return event.source() == this && event.mimeData()->hasFormat(QString::fromLatin1(kDragFormat));
}

void TCatalogTree::dragEnterEvent(QDragEnterEvent* event) {
    if (IsOwnDrag(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCatalogTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (IsOwnDrag(*event) && FForm.twReportsDragOver(target)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TCatalogTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!IsOwnDrag(*event) || !FForm.twReportsDragOver(target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The question box must not run inside the drag's own event loop.
    const QPersistentModelIndex index(indexFromItem(target));
    QTimer::singleShot(0, this, [this, index] {
        if (index.isValid())
            FForm.twReportsDragDrop(itemFromIndex(index));
    });
}
