// The designer's workspace: the current page at a zoom, with rulers in centimetres, the grid,
// bands as stacked strips with their captions, and the objects drawn by the engine's own page
// renderer (so what the designer shows is what prints). Mouse and keyboard editing: selection by
// click, Shift/Ctrl-click and rubber band; moving and resizing with snapping to the grid and to
// the edges and centres of neighbouring objects and bands (Alt bypasses it); Ctrl+drag copies;
// in-place text editing on double click; inserting an object chosen in the palette by dragging
// its rectangle.
//
// Drawn items are cached per object relative to the object's corner, so dragging repaints
// without laying text out again; any model change drops the cache.
// Thread contract: UI thread.
#pragma once

#include "reportengine/designer/DesignerDocument.h"
#include "reportengine/pages/PreparedPage.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QPlainTextEdit;

namespace reportengine {

class FontCache;

struct DesignerGrid {
    bool Visible = true;
    bool Snap = true;
    double Size = 0.25 * fr1cm;  // px: a quarter of a centimetre
};

class TfrxDesignerWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8.0;
    static constexpr int kRuler = 20;  // px of the rulers along the top and left

    explicit TfrxDesignerWorkspace(TfrxDesignerDocument& document, QWidget* parent = nullptr);
    ~TfrxDesignerWorkspace() override;

    double Zoom() const { return FZoom; }
    void SetZoom(double zoom);
    // Zooms so that the page's width (or the whole page) fits a viewport of that size.
    void FitWidth(int viewportWidth);
    void FitPage(const QSize& viewport);
    DesignerGrid& Grid() { return FGrid; }
    void SetGrid(const DesignerGrid& grid);

    // The next press on a band (or dialog page) inserts an object of this class; empty: none.
    void SetInsertClass(const QString& className) { FInsertClass = className; }
    QString InsertClass() const { return FInsertClass; }

    // Page pixels of the current page: where an object, band or dialog page lies.
    QRectF PageRect(const TfrxComponent* c) const;
    // The band or dialog page (or group box) under a page point; null outside.
    TfrxComponent* ContainerAt(QPointF pagePoint) const;
    // The topmost object under a page point: a view or control, else a band, else null.
    TfrxComponent* ObjectAt(QPointF pagePoint) const;
    QPointF ToPage(QPointF widgetPoint) const;
    QPointF ToWidget(QPointF pagePoint) const;
    // The band the cursor was last over (paste with no band selected goes there).
    TfrxComponent* HoverContainer() const { return FHover; }
    // The objects a rubber band over that page rectangle selects.
    std::vector<TfrxComponent*> ObjectsIn(const QRectF& pageRect) const;

    // Snaps a moving rectangle: the offset to add so that one of its edges or centres meets the
    // grid or a line of another object or band; lines found are kept for drawing.
    QPointF Snap(const QRectF& moving, const std::vector<const TfrxComponent*>& ignore);

    void BeginTextEdit(TfrxComponent* memo);
    // Keeps the text of an open in-place editor (before saving, closing, previewing).
    void CommitTextEdit() { FinishTextEdit(true); }
    bool IsEditingText() const { return FEditor != nullptr; }
    QSize sizeHint() const override;

signals:
    void zoomChanged(double zoom);
    void objectInserted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { None, Move, Resize, Rubber, Insert, BandHeight };
    struct Cached {
        PreparedItem Item;  // relative to the object's corner
    };
    void UpdateSize();
    QSizeF PageSize() const;
    QPointF ContainerOrigin(const TfrxComponent* c) const;
    const PreparedItem* ItemOf(const TfrxComponent* c);
    void DropCache();
    void PaintReportPage(QPainter& p, TfrxReportPage& page);
    void PaintDialogPage(QPainter& p, TfrxDialogPage& page);
    void PaintObjects(QPainter& p, const TfrxComponent& container);
    void PaintSelection(QPainter& p);
    void PaintRulers(QPainter& p);
    int HandleAt(QPointF widgetPoint) const;
    QString BandCaption(const TfrxBand& band) const;
    void FinishTextEdit(bool accept);

    TfrxDesignerDocument& FDoc;
    double FZoom = 1.0;
    DesignerGrid FGrid;
    QString FInsertClass;
    std::unique_ptr<FontCache> FFonts;
    QHash<const TfrxComponent*, Cached> FCache;

    // The gesture under way
    Gesture FGesture = Gesture::None;
    QPointF FPressPage;
    QPointF FPressWidget;
    bool FMoved = false;
    bool FCopyOnDrop = false;
    TfrxComponent* FToggleOnClick = nullptr;
    TfrxComponent* FPrimary = nullptr;
    int FHandle = -1;
    std::vector<std::pair<TfrxComponent*, QRectF>> FStart;  // geometry at the press
    QRectF FRubber;
    std::vector<QLineF> FGuides;  // page coordinates
    QPointer<TfrxComponent> FHover;
    QPointer<TfrxComponent> FInsertInto;

    QPlainTextEdit* FEditor = nullptr;
    QPointer<TfrxComponent> FEdited;
};

}  // namespace reportengine
