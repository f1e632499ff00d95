/*
 * Draws the document's current page at a zoom and turns mouse, wheel and key input into edits of
 * its objects. Two coordinate spaces are in play. In page units, an object's Left/Top are relative
 * to its container. Widget pixels are page units scaled by FZoom and shifted by kPad;
 * ToPage/ToWidget convert between the two, and ContainerOrigin/PageRect place any component on the
 * page. A press chooses one gesture (insert, resize, band height, move or rubber band), and moving
 * the mouse changes the objects live, with snapping. The release commits through the document or
 * changes the selection. Prepared drawing items are cached per component and cleared on every
 * document, page or reload signal. A QPlainTextEdit edits memo text in place.
 */
#include "reportengine/designer/DesignerWorkspace.h"

#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/engine/ViewItems.h"
#include "reportengine/model/DialogControls.h"
#include "reportengine/model/Views.h"
#include "reportengine/render/PageRenderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace reportengine {

namespace {

// Because kPad includes kRuler, the page's corner always sits 12 px clear of the rulers. Every
// conversion and every size computation adds or subtracts this same margin.
constexpr double kPad = TfrxDesignerWorkspace::kRuler + 12;  // widget px around the page
// This is half the side of the square a press can hit. The square painted in PaintSelection uses
// kHandle / 1.4, so the grab area is larger than what is drawn.
constexpr double kHandle = 5;                                // widget px of a handle square
// Snap divides this by FZoom, so the reach looks the same on screen at any zoom. At zoom 2, for
// example, it is 2.5 page units.
constexpr double kSnapDistance = 5;                          // widget px

bool IsBand(const TfrxComponent* c) {
    return qobject_cast<const TfrxBand*>(c) != nullptr;
}

// These are the components whose children are hit-tested and snapped inside: bands, dialog pages,
// group boxes and panels.
bool IsContainer(const TfrxComponent* c) {
    return IsBand(c) || qobject_cast<const TfrxDialogPage*>(c) ||
           qobject_cast<const TfrxGroupBoxControl*>(c) || qobject_cast<const TfrxPanelControl*>(c);
}

QRectF Normalised(QPointF a, QPointF b) {
    return QRectF(a, b).normalized();
}

}  // namespace

TfrxDesignerWorkspace::TfrxDesignerWorkspace(TfrxDesignerDocument& document, QWidget* parent)
    : QWidget(parent), FDoc(document), FFonts(std::make_unique<FontCache>()) {
    setObjectName("Workspace");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent fills the whole rectangle before drawing, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Any edit may change drawing or page extent, so the cached items are dropped, the widget is
    // resized and it is repainted.
    connect(&FDoc, &TfrxDesignerDocument::changed, this, [this] {
        DropCache();
        UpdateSize();
        update();
    });
    // A reload resets all gesture state so that no drag, saved start rectangle or pending
    // Ctrl-click toggle carries over. The in-place editor is closed without keeping its text.
    connect(&FDoc, &TfrxDesignerDocument::reloaded, this, [this] {
        FinishTextEdit(false);
        DropCache();
        FGesture = Gesture::None;
        FStart.clear();
        FPrimary = nullptr;
        FToggleOnClick = nullptr;
    });
    connect(&FDoc, &TfrxDesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(&FDoc, &TfrxDesignerDocument::pageChanged, this, [this] {
        DropCache();
        UpdateSize();
        update();
    });
    UpdateSize();
}

TfrxDesignerWorkspace::~TfrxDesignerWorkspace() = default;

void TfrxDesignerWorkspace::DropCache() {
    FCache.clear();
}

// The zoom is clamped to [kMinZoom, kMaxZoom]. A value within 1e-9 of the current one returns
// early, so there is no resize and no zoomChanged emission when a listener sets the same zoom
// back.
void TfrxDesignerWorkspace::SetZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::fabs(zoom - FZoom) < 1e-9)
        return;
    FZoom = zoom;
    UpdateSize();
    update();
    emit zoomChanged(FZoom);
}

// This picks the zoom at which the page plus kPad on both sides fills the viewport width. The max
// with 1 guards against division by zero for a zero-width page.
void TfrxDesignerWorkspace::FitWidth(int viewportWidth) {
    SetZoom((viewportWidth - 2 * kPad) / std::max(1.0, PageSize().width()));
}

// The smaller of the width and height ratios is used, so the whole page fits in both directions.
void TfrxDesignerWorkspace::FitPage(const QSize& viewport) {
    const QSizeF page = PageSize();
    SetZoom(std::min((viewport.width() - 2 * kPad) / std::max(1.0, page.width()),
                     (viewport.height() - 2 * kPad) / std::max(1.0, page.height())));
}

void TfrxDesignerWorkspace::SetGrid(const DesignerGrid& grid) {
    FGrid = grid;
    // A grid step below 1 page unit is raised to 1. This keeps the drawing loops in
    // PaintReportPage and the round(v / Size) in Snap away from zero steps.
    FGrid.Size = std::max(1.0, FGrid.Size);
    update();
}

// For a report page, the width is the paper width. The height is the paper height, or the lowest
// band bottom plus the bottom margin if that is greater. A dialog page is shown at least 100 ×
// 100, and with no page the result is 100 × 100.
QSizeF TfrxDesignerWorkspace::PageSize() const {
    TfrxPage* page = FDoc.CurrentPage();
    if (auto* rp = qobject_cast<TfrxReportPage*>(page)) {
        double height = rp->PaperHeight() * fr01cm;
        // Bands that reach past the paper still need room on the screen.
        double bottom = rp->TopMargin * fr01cm;
        for (TfrxBand* b : rp->Bands())
            bottom = std::max(bottom, rp->TopMargin * fr01cm + b->Top + b->Height);
        return {rp->PaperWidth() * fr01cm, std::max(height, bottom + rp->BottomMargin * fr01cm)};
    }
    if (page)
        return {std::max(100.0, page->Width), std::max(100.0, page->Height)};
    return {100, 100};
}

void TfrxDesignerWorkspace::UpdateSize() {
    const QSizeF page = PageSize();
    // Rounding up keeps the last page row and column inside the widget. sizeHint below truncates
    // instead, so the two can differ by one pixel.
    resize(int(std::ceil(page.width() * FZoom + 2 * kPad)),
           int(std::ceil(page.height() * FZoom + 2 * kPad)));
    updateGeometry();
}

QSize TfrxDesignerWorkspace::sizeHint() const {
    const QSizeF page = PageSize();
    return QSize(int(page.width() * FZoom + 2 * kPad), int(page.height() * FZoom + 2 * kPad));
}

// This is the exact inverse of ToWidget: kPad is taken off, then the result is divided by the
// zoom.
QPointF TfrxDesignerWorkspace::ToPage(QPointF w) const {
    return (w - QPointF(kPad, kPad)) / FZoom;
}

QPointF TfrxDesignerWorkspace::ToWidget(QPointF p) const {
    return p * FZoom + QPointF(kPad, kPad);
}

// Returns the page position from which a component's children measure their Left/Top. A band's
// origin is the margin corner plus the band's own Left/Top. A page returns (0,0). Any other
// component adds its own Left/Top to its parent's origin, recursively. A band whose parent is not
// a report page also gets (0,0).
QPointF TfrxDesignerWorkspace::ContainerOrigin(const TfrxComponent* c) const {
    if (!c)
        return {};
    if (auto* band = qobject_cast<const TfrxBand*>(c)) {
        auto* page = qobject_cast<const TfrxReportPage*>(band->Parent());
        if (!page)
            return {};
        return {page->LeftMargin * fr01cm + band->Left, page->TopMargin * fr01cm + band->Top};
    }
    if (qobject_cast<const TfrxPage*>(c))
        return {};
    return ContainerOrigin(c->Parent()) + QPointF(c->Left, c->Top);
}

// Gives the page-space rectangle of any component. A page covers PageSize. A band starts at its
// own origin. Any other component starts at its parent's origin plus its Left/Top, and in every
// case the stored Width/Height is used.
QRectF TfrxDesignerWorkspace::PageRect(const TfrxComponent* c) const {
    if (!c)
        return {};
    if (qobject_cast<const TfrxPage*>(c))
        return QRectF(QPointF(), PageSize());
    const QPointF origin =
        IsBand(c) ? ContainerOrigin(c) : ContainerOrigin(c->Parent()) + QPointF(c->Left, c->Top);
    return QRectF(origin, QSizeF(c->Width, c->Height));
}

// On a report page, the first band whose rectangle, stretched up by kBandGap, contains the point
// is returned. Margins and space between bands give null. On a dialog page, the page itself is
// taken when the point is inside it. Each later container in AllObjects order that also contains
// the point replaces the earlier one.
TfrxComponent* TfrxDesignerWorkspace::ContainerAt(QPointF pt) const {
    TfrxPage* page = FDoc.CurrentPage();
    if (!page)
        return nullptr;
    if (auto* rp = qobject_cast<TfrxReportPage*>(page)) {
        for (TfrxBand* b : rp->Bands()) {
            QRectF r = PageRect(b);
            r.setTop(r.top() - TfrxDesignerDocument::kBandGap);  // the caption strip belongs too
            if (r.contains(pt))
                return b;
        }
        return nullptr;
    }
    // Dialog pages: the innermost group box or panel.
    TfrxComponent* found = QRectF(QPointF(), PageSize()).contains(pt) ? page : nullptr;
    for (TfrxComponent* c : page->AllObjects())
        if (IsContainer(c) && PageRect(c).contains(pt))
            found = c;
    return found;
}

// Objects are scanned from last to first, skipping bands. The 3-pixel grip is converted to page
// units so that zero-height lines can still be hit. When no object is under the point, the
// container is returned, except for the page itself. A click in a band therefore yields the band,
// and a click on bare page yields null.
TfrxComponent* TfrxDesignerWorkspace::ObjectAt(QPointF pt) const {
    TfrxPage* page = FDoc.CurrentPage();
    if (!page)
        return nullptr;
    const auto all = page->AllObjects();
    // Last drawn is on top; lines get a few pixels of grip.
    const double grip = 3 / FZoom;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (IsBand(*it))
            continue;
        if (PageRect(*it).adjusted(-grip, -grip, grip, grip).contains(pt))
            return *it;
    }
    TfrxComponent* container = ContainerAt(pt);
    return container && container != page ? container : nullptr;
}

// Every non-band object whose rectangle, grown by half a unit so that flat lines count, touches
// the rubber rectangle is collected. Containers such as group boxes are included.
std::vector<TfrxComponent*> TfrxDesignerWorkspace::ObjectsIn(const QRectF& rect) const {
    std::vector<TfrxComponent*> out;
    TfrxPage* page = FDoc.CurrentPage();
    if (!page)
        return out;
    for (TfrxComponent* c : page->AllObjects())
        if (!IsBand(c) && rect.intersects(PageRect(c).adjusted(-0.5, -0.5, 0.5, 0.5)))
            out.push_back(c);
    return out;
}

// Returns the cached prepared item for a component, or builds one. Components of a kind not
// handled below return null and are not cached, so PaintObjects gives them its plain framed box.
const PreparedItem* TfrxDesignerWorkspace::ItemOf(const TfrxComponent* c) {
    auto it = FCache.find(c);
    if (it != FCache.end())
        return &it->Item;
    PreparedItem item;
    bool drawn = true;
    if (auto* memo = qobject_cast<const TfrxCustomMemoView*>(c)) {
        QString text = memo->Text;
        // A data-bound memo shows its binding instead of its text; for example, dataset "Orders"
        // and field "Sum" display as [Orders."Sum"].
        if (memo->IsDataBound())
            text = QStringLiteral("[%1.\"%2\"]").arg(memo->DataSetName(), memo->DataField);
        item = MemoItem(*memo, text, FontSpecOf(memo->UsedFont()), memo->Color, *FFonts);
    } else if (auto* line = qobject_cast<const TfrxLineView*>(c)) {
        item = LineItem(*line);
    } else if (auto* shape = qobject_cast<const TfrxShapeView*>(c)) {
        item = ShapeItem(*shape);
    } else if (auto* picture = qobject_cast<const TfrxPictureView*>(c)) {
        item = PictureItem(*picture);
    } else if (auto* box = qobject_cast<const TfrxCheckBoxView*>(c)) {
        item = CheckBoxItem(*box, box->Checked);
    } else if (auto* gradient = qobject_cast<const TfrxGradientView*>(c)) {
        item = GradientItem(*gradient);
    } else if (auto* barcode = qobject_cast<const TfrxBarCodeView*>(c)) {
        item = BarcodeItem(*barcode, barcode->Text, *FFonts);
    } else {
        drawn = false;
    }
    if (!drawn)
        return nullptr;
    // The builders place the item at the object's Left/Top. Subtracting these makes the item
    // relative to the object, because PaintObjects translates to the object's page corner before
    // rendering.
    item.X -= c->Left;
    item.Y -= c->Top;
    // The key is the component pointer. Entries are cleared by DropCache on each document signal
    // and removed by the resize gesture, so none outlives the geometry it was built for.
    it = FCache.insert(c, Cached{std::move(item)});
    return &it->Item;
}

// The caption is the band name, followed by ": " and the dataset name for a data band that has
// one, or the condition for a group header that has one.
QString TfrxDesignerWorkspace::BandCaption(const TfrxBand& band) const {
    QString caption = band.Name();
    if (auto* data = qobject_cast<const TfrxDataBand*>(&band);
        data && !data->DataSetName().isEmpty())
        caption += QStringLiteral(": ") + data->DataSetName();
    else if (auto* group = qobject_cast<const TfrxGroupHeader*>(&band);
             group && !group->Condition.isEmpty())
        caption += QStringLiteral(": ") + group->Condition;
    return caption;
}

// Painting runs in layers. First comes the grey backdrop, then the page in page units under the
// zoom transform. After restore, the selection, guides and rubber band are drawn in widget pixels,
// and the rulers come last so that they cover anything scrolled beneath them.
void TfrxDesignerWorkspace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    TfrxPage* page = FDoc.CurrentPage();
    if (page) {
        p.save();
        p.translate(kPad, kPad);
        p.scale(FZoom, FZoom);
        if (auto* rp = qobject_cast<TfrxReportPage*>(page))
            PaintReportPage(p, *rp);
        else if (auto* dp = qobject_cast<TfrxDialogPage*>(page))
            PaintDialogPage(p, *dp);
        p.restore();
        PaintSelection(p);
    }
    PaintRulers(p);
}

void TfrxDesignerWorkspace::PaintReportPage(QPainter& p, TfrxReportPage& page) {
    const QSizeF size = PageSize();
    p.fillRect(QRectF(QPointF(), size), Qt::white);
    // The printable rectangle spans from the left/top margins to the height of the possibly
    // extended page, less both margins. Pen width 0 below is cosmetic, one pixel wide at any zoom.
    const QRectF printable(page.LeftMargin * fr01cm, page.TopMargin * fr01cm, page.PrintableWidth(),
                           size.height() - (page.TopMargin + page.BottomMargin) * fr01cm);
    // The grid is drawn only when a step is at least 4 pixels on screen; for example, a grid of 2
    // units at zoom 1.5 is 3 px and is skipped.
    if (FGrid.Visible && FGrid.Size * FZoom >= 4) {
        p.setPen(QPen(QColor(0xE0, 0xE0, 0xE8), 0));
        for (double x = printable.left(); x <= printable.right(); x += FGrid.Size)
            p.drawLine(QPointF(x, printable.top()), QPointF(x, printable.bottom()));
        for (double y = printable.top(); y <= printable.bottom(); y += FGrid.Size)
            p.drawLine(QPointF(printable.left(), y), QPointF(printable.right(), y));
    }
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0, Qt::DashLine));
    p.drawRect(printable);
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    for (TfrxBand* band : page.Bands()) {
        const QRectF r = PageRect(band);
        // The caption strip fills the kBandGap space above the band's top, leaving a 2-unit gap
        // above it. ContainerAt counts this strip as part of the band.
        const QRectF caption(r.left(), r.top() - TfrxDesignerDocument::kBandGap + 2, r.width(),
                             TfrxDesignerDocument::kBandGap - 2);
        const bool selected = FDoc.IsSelected(band);
        p.fillRect(caption, selected ? QColor(0xB0, 0xC8, 0xF0) : QColor(0xE4, 0xE4, 0xEC));
        p.setPen(Qt::black);
        p.setFont(captionFont);
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   BandCaption(*band));
        p.fillRect(r, QColor(0xFA, 0xFA, 0xFF));
        p.setPen(QPen(QColor(0xB0, 0xB0, 0xC0), 0));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        PaintObjects(p, *band);
    }
}

void TfrxDesignerWorkspace::PaintDialogPage(QPainter& p, TfrxDialogPage& page) {
    const QRectF r(QPointF(), PageSize());
    p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QPen(Qt::darkGray, 0));
    p.drawRect(r);
    PaintObjects(p, page);
}

// Children are drawn in Objects() order, and each object's own children are drawn right after it,
// so nested objects end up on top of their container.
void TfrxDesignerWorkspace::PaintObjects(QPainter& p, const TfrxComponent& container) {
    RenderOptions options;
    options.Background = false;
    for (const TfrxComponent* c : container.Objects()) {
        const QRectF r = PageRect(c);
        if (const PreparedItem* item = ItemOf(c)) {
            p.save();
            p.translate(r.topLeft());
            RenderItem(p, *item, options);
            p.restore();
            // Objects without a frame still show where they are.
            if (item->Frame.Typ == 0 && item->Kind == ItemKind::Text) {
                p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine));
                p.drawRect(r);
            }
        } else {
            // Dialog controls and host classes: their frame, caption and name.
            p.setPen(QPen(Qt::gray, 0));
            p.fillRect(r, QColor(0xFF, 0xFF, 0xFF, 0x60));
            p.drawRect(r);
            // The caption is read through the Qt property system, so any class with a "Caption"
            // property shows it. Otherwise the object's name is shown.
            QString text = c->property("Caption").toString();
            if (text.isEmpty())
                text = c->Name();
            p.setPen(Qt::black);
            p.drawText(r.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        if (!c->Objects().empty())
            PaintObjects(p, *c);
    }
}

// Handles exist only for a single selected object that is not a page. They are numbered clockwise
// from the top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6
// bottom-left, 7 left. The cursor table and the resize gesture depend on this numbering. A band
// offers handle 5 only.
int TfrxDesignerWorkspace::HandleAt(QPointF w) const {
    if (FDoc.Selection().size() != 1)
        return -1;
    const TfrxComponent* c = FDoc.Selection().front();
    if (qobject_cast<const TfrxPage*>(c))
        return -1;
    const QRectF r(ToWidget(PageRect(c).topLeft()), ToWidget(PageRect(c).bottomRight()));
    const QPointF points[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                               r.topRight(),    QPointF(r.right(), r.center().y()),
                               r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                               r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    for (int i = 0; i < 8; ++i) {
        if (IsBand(c) && i != 5)
            continue;  // a band only grows or shrinks from its bottom edge
        if (QRectF(points[i] - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle))
                .contains(w))
            return i;
    }
    return -1;
}

// Every selected component except a page gets a dashed outline and handles, drawn in widget pixels
// so that they stay the same size at any zoom. The first entry in the selection is the one filled
// dark.
void TfrxDesignerWorkspace::PaintSelection(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    bool first = true;
    for (const TfrxComponent* c : FDoc.Selection()) {
        if (qobject_cast<const TfrxPage*>(c))
            continue;
        const QRectF r(ToWidget(PageRect(c).topLeft()), ToWidget(PageRect(c).bottomRight()));
        p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        const QPointF points[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                                   r.topRight(),    QPointF(r.right(), r.center().y()),
                                   r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                                   r.bottomLeft(),  QPointF(r.left(), r.center().y())};
        // The anchor of align and same-size is filled dark; others light.
        const QColor fill = first ? QColor(0x20, 0x50, 0xC0) : QColor(0xA0, 0xC0, 0xF0);
        for (int i = 0; i < 8; ++i) {
            if (IsBand(c) && i != 5)
                continue;
            QRectF h(points[i] - QPointF(kHandle / 1.4, kHandle / 1.4),
                     QSizeF(2 * kHandle / 1.4, 2 * kHandle / 1.4));
            p.fillRect(h, fill);
            p.setPen(QPen(Qt::white, 0));
            p.drawRect(h);
        }
        first = false;
    }
    // Guides are drawn after the outlines so that they remain visible over the selection.
    p.setPen(QPen(QColor(0xE0, 0x20, 0x80), 1));
    for (const QLineF& guide : FGuides)
        p.drawLine(QLineF(ToWidget(guide.p1()), ToWidget(guide.p2())));
    if (FGesture == Gesture::Rubber || FGesture == Gesture::Insert) {
        p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 1, Qt::DotLine));
        p.setBrush(QColor(0x20, 0x50, 0xC0, 0x20));
        p.drawRect(QRectF(ToWidget(FRubber.topLeft()), ToWidget(FRubber.bottomRight())));
    }
}

// Ruler zero is the printable corner on a report page and the page corner on a dialog. The loop
// for each direction draws a tick every step of fr01cm on screen. A tick is 10 px long at
// multiples of 10, 6 px at multiples of 5 and 3 px otherwise. Every tenth tick is labelled n/10,
// negative to the left of or above zero.
void TfrxDesignerWorkspace::PaintRulers(QPainter& p) {
    const int ruler = kRuler;
    p.fillRect(QRect(0, 0, width(), ruler), QColor(0xF4, 0xF4, 0xF4));
    p.fillRect(QRect(0, 0, ruler, height()), QColor(0xF4, 0xF4, 0xF4));
    p.setPen(QPen(Qt::darkGray, 0));
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    double origin = kPad;
    TfrxPage* page = FDoc.CurrentPage();
    QPointF zero(0, 0);
    if (auto* rp = qobject_cast<TfrxReportPage*>(page))
        zero = QPointF(rp->LeftMargin, rp->TopMargin) * fr01cm;
    // Centimetres from the printable area's corner, millimetre ticks when there is room.
    const double mm = fr01cm * FZoom;
    // Units are ticked one by one when one fr01cm is at least 3 px on screen; otherwise only every
    // fifth is ticked.
    const int step = mm >= 3 ? 1 : 5;
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
        const double start = origin + (horizontal ? zero.x() : zero.y()) * FZoom;
        const double extent = horizontal ? width() : height();
        for (int sign : {1, -1}) {
            // The forward pass starts at 0 and the backward pass at step, so zero is drawn once.
            // Each pass stops when it leaves the area between the ruler strip and the widget edge.
            for (int n = sign > 0 ? 0 : step;; n += step) {
                const double at = start + sign * n * mm;
                if (at < ruler || at > extent)
                    break;
                const int len = n % 10 == 0 ? 10 : (n % 5 == 0 ? 6 : 3);
                if (horizontal)
                    p.drawLine(QPointF(at, ruler - len), QPointF(at, ruler));
                else
                    p.drawLine(QPointF(ruler - len, at), QPointF(ruler, at));
                if (n % 10 == 0 && n > 0) {
                    const QString label = QString::number(sign * n / 10);
                    if (horizontal)
                        p.drawText(QPointF(at + 2, 9), label);
                    else
                        p.drawText(QPointF(1, at - 2), label);
                }
            }
        }
    }
    p.fillRect(QRect(0, 0, ruler, ruler), QColor(0xE0, 0xE0, 0xE0));
}

// Returns the offset to add to a moving rectangle. On each axis, the moving rectangle's
// left/centre/right (or top/centre/bottom) are compared with the same three lines of every other
// object within 200 units, and the closest match within reach wins. For example, at zoom 1 with a
// moving left edge at 98 and a neighbour's left at 100, the offset is 2 and a guide is drawn at x
// = 100.
QPointF TfrxDesignerWorkspace::Snap(const QRectF& moving,
                                    const std::vector<const TfrxComponent*>& ignore) {
    FGuides.clear();
    const double reach = kSnapDistance / FZoom;
    // Starting beyond reach means that any candidate in range beats the initial value, and that an
    // axis with no candidate in range fails the lineHit test below.
    double bestX = reach + 1, bestY = reach + 1;
    double lineX = 0, lineY = 0;
    const double xs[3] = {moving.left(), moving.center().x(), moving.right()};
    const double ys[3] = {moving.top(), moving.center().y(), moving.bottom()};
    auto tryX = [&](double target) {
        for (double x : xs)
            if (std::fabs(target - x) < std::fabs(bestX))
                bestX = target - x, lineX = target;
    };
    auto tryY = [&](double target) {
        for (double y : ys)
            if (std::fabs(target - y) < std::fabs(bestY))
                bestY = target - y, lineY = target;
    };
    TfrxPage* page = FDoc.CurrentPage();
    if (page) {
        for (const TfrxComponent* c : page->AllObjects()) {
            if (std::find(ignore.begin(), ignore.end(), c) != ignore.end())
                continue;
            const QRectF r = PageRect(c);
            // Only neighbours near the moving rectangle count, as a person would judge.
            if (!r.adjusted(-200, -200, 200, 200).intersects(moving))
                continue;
            tryX(r.left()), tryX(r.center().x()), tryX(r.right());
            tryY(r.top()), tryY(r.center().y()), tryY(r.bottom());
        }
    }
    const bool lineHitX = std::fabs(bestX) <= reach;
    const bool lineHitY = std::fabs(bestY) <= reach;
    QPointF offset(lineHitX ? bestX : 0, lineHitY ? bestY : 0);
    // Grid snapping applies only to an axis that no guide caught. On that axis the top-left corner
    // snaps to the grid, counted from the origin of the container under the corner, or from (0,0)
    // when there is none.
    if (FGrid.Snap) {
        // The grid counts from the container's corner.
        TfrxComponent* container = ContainerAt(moving.topLeft());
        const QPointF origin = container && !qobject_cast<TfrxPage*>(container) && IsBand(container)
                                   ? ContainerOrigin(container)
                                   : (container ? ContainerOrigin(container) : QPointF());
        auto grid = [&](double v, double o) {
            // For example, with origin 10, step 5 and corner 23: 10 + round(13 / 5) * 5 - 23 = 2,
            // so the corner moves to 25.
            return o + std::round((v - o) / FGrid.Size) * FGrid.Size - v;
        };
        if (!lineHitX)
            offset.setX(grid(moving.left(), origin.x()));
        if (!lineHitY)
            offset.setY(grid(moving.top(), origin.y()));
    }
    const QSizeF size = PageSize();
    if (lineHitX)
        FGuides.push_back(QLineF(lineX, 0, lineX, size.height()));
    if (lineHitY)
        FGuides.push_back(QLineF(0, lineY, size.width(), lineY));
    return offset;
}

// The checks on a press run in a fixed order: insert mode first, then a handle of the selection,
// then an object, then a rubber band on empty space. Focus is taken and any in-place text kept
// before any of them. Only the left button starts a gesture.
void TfrxDesignerWorkspace::mousePressEvent(QMouseEvent* e) {
    setFocus();
    FinishTextEdit(true);
    if (e->button() != Qt::LeftButton)
        return;
    FPressWidget = e->position();
    FPressPage = ToPage(e->position());
    FMoved = false;
    FCopyOnDrop = false;
    FToggleOnClick = nullptr;
    FGuides.clear();
    const bool toggle = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    // In insert mode, a press outside any container does nothing and insert mode stays on.
    if (!FInsertClass.isEmpty()) {
        FInsertInto = ContainerAt(FPressPage);
        if (FInsertInto) {
            FGesture = Gesture::Insert;
            FRubber = QRectF(FPressPage, QSizeF());
        }
        return;
    }
    // Handles are tested before objects so that a handle stays grabbable even where it overlaps a
    // neighbouring object.
    const int handle = HandleAt(e->position());
    if (handle >= 0) {
        FPrimary = FDoc.Selection().front();
        FHandle = handle;
        FGesture = IsBand(FPrimary) ? Gesture::BandHeight : Gesture::Resize;
        // FStart keeps the original rectangle in container coordinates. Each mouse move applies
        // the total delta to it, so rounding and snapping never accumulate.
        FStart = {
            {FPrimary, QRectF(FPrimary->Left, FPrimary->Top, FPrimary->Width, FPrimary->Height)}};
        return;
    }
    TfrxComponent* hit = ObjectAt(FPressPage);
    if (hit && !IsBand(hit)) {
        // With Shift or Ctrl, an unselected object is added at once. For an object that is already
        // selected, removal is deferred to the release so that a drag can still move or copy the
        // whole selection. Copying on drop needs Ctrl; Shift alone never copies.
        if (toggle) {
            // Ctrl on a selected object may start a copying drag: decide at the release.
            if (FDoc.IsSelected(hit))
                FToggleOnClick = hit;
            else {
                auto sel = FDoc.Selection();
                sel.push_back(hit);
                FDoc.Select(sel);
            }
            FCopyOnDrop = e->modifiers() & Qt::ControlModifier;
        } else if (!FDoc.IsSelected(hit)) {
            FDoc.Select({hit});
        }
        FPrimary = hit;
        FGesture = Gesture::Move;
        FStart.clear();
        // Selected bands and pages are left out of FStart, so a move never shifts them.
        for (TfrxComponent* c : FDoc.Selection())
            if (!IsBand(c) && !qobject_cast<TfrxPage*>(c))
                FStart.push_back({c, QRectF(c->Left, c->Top, c->Width, c->Height)});
        return;
    }
    // This point is reached on empty page space or on a band. Without modifiers, the band under
    // the pointer is selected, or the selection is cleared.
    FGesture = Gesture::Rubber;
    FRubber = QRectF(FPressPage, QSizeF());
    if (!toggle)
        FDoc.Select(hit ? std::vector<TfrxComponent*>{hit} : std::vector<TfrxComponent*>{});
}

// FHover is updated on every move, with or without a gesture.
void TfrxDesignerWorkspace::mouseMoveEvent(QMouseEvent* e) {
    const QPointF at = ToPage(e->position());
    FHover = ContainerAt(at);
    // With no gesture running, only the cursor changes: a sizing shape that matches the handle
    // index, or a crosshair while insert mode is on.
    if (FGesture == Gesture::None) {
        const int handle = HandleAt(e->position());
        static const Qt::CursorShape shapes[8] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(handle >= 0 ? shapes[handle]
                              : (FInsertClass.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor));
        return;
    }
    // Nothing changes until the pointer has moved 3 px (Manhattan distance) from the press, so a
    // plain click never nudges an object.
    if (!FMoved && (e->position() - FPressWidget).manhattanLength() < 3)
        return;
    FMoved = true;
    QPointF delta = at - FPressPage;
    // Holding Alt turns off both guide and grid snapping for this step.
    const bool free = e->modifiers() & Qt::AltModifier;
    switch (FGesture) {
        // The primary object's start rectangle plus the raw delta is the rectangle that is
        // snapped. The resulting offset is added to the delta shared by every moved object, so
        // their relative layout is kept. All moved objects are ignored by Snap, so they never snap
        // to each other.
        case Gesture::Move: {
            if (FStart.empty())
                break;
            std::vector<const TfrxComponent*> ignore;
            QRectF moving;
            for (auto& [c, r] : FStart) {
                ignore.push_back(c);
                if (c == FPrimary)
                    moving = QRectF(ContainerOrigin(c->Parent()) + r.topLeft() + delta, r.size());
            }
            if (!free) {
                DesignerGrid keep = FGrid;
                delta += Snap(moving, ignore);
                FGrid = keep;
            } else {
                FGuides.clear();
            }
            for (auto& [c, r] : FStart) {
                c->Left = r.left() + delta.x();
                c->Top = r.top() + delta.y();
            }
            break;
        }
        // edge is the pointer in the parent's coordinates. Snapping tests a zero-size rectangle at
        // the pointer against every object except the one being resized.
        case Gesture::Resize: {
            auto& [c, r] = FStart.front();
            QRectF n = r;
            const QPointF origin = ContainerOrigin(c->Parent());
            QPointF edge = free ? at - origin : at - origin;
            if (!free) {
                QRectF probe(at, QSizeF());
                edge += Snap(probe, {c});
            } else {
                FGuides.clear();
            }
            // The handle index decides which sides follow the pointer; for example, handle 7 moves
            // only the left side, and handle 4 moves the right and bottom sides.
            const int h = FHandle;
            if (h == 0 || h == 6 || h == 7)
                n.setLeft(edge.x());
            if (h == 2 || h == 3 || h == 4)
                n.setRight(edge.x());
            if (h == 0 || h == 1 || h == 2)
                n.setTop(edge.y());
            if (h == 4 || h == 5 || h == 6)
                n.setBottom(edge.y());
            // Lines may be flat; everything else keeps at least a pixel.
            n = n.normalized();
            c->Left = n.left(), c->Top = n.top();
            c->Width = n.width(), c->Height = n.height();
            FCache.remove(c);
            break;
        }
        // The new height is the start height plus the vertical delta, never below 0. With grid
        // snap and no Alt, it is rounded to whole grid steps; for example, 23 with a step of 5
        // becomes 25. The page is passed to StackBands after each change, and the widget is
        // resized because the page may have grown.
        case Gesture::BandHeight: {
            auto& [c, r] = FStart.front();
            c->Height = std::max(0.0, r.height() + delta.y());
            if (!free && FGrid.Snap)
                c->Height = std::round(c->Height / FGrid.Size) * FGrid.Size;
            if (auto* page = qobject_cast<TfrxReportPage*>(c->Parent()))
                FDoc.StackBands(*page);
            UpdateSize();
            break;
        }
        case Gesture::Rubber:
        case Gesture::Insert:
            // The rubber rectangle is normalised, so dragging up or to the left works too.
            FRubber = Normalised(FPressPage, at);
            break;
        case Gesture::None:
            break;
    }
    // During a drag the objects are changed directly. Nothing reaches the document's Commit until
    // the mouse is released.
    update();
}

void TfrxDesignerWorkspace::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // The gesture is read, then cleared, before its work is done, so any document signals raised
    // below see no gesture in progress.
    const Gesture gesture = FGesture;
    FGesture = Gesture::None;
    FGuides.clear();
    switch (gesture) {
        case Gesture::Move:
            // For a copying drop, every moved object shares the same delta, so the delta taken
            // from the last one applies to all. The originals are put back, and the copies are
            // made at that offset.
            if (FMoved && FCopyOnDrop) {
                // Ctrl+drag: the originals go back, copies land where the drag ended.
                QPointF delta;
                for (auto& [c, r] : FStart) {
                    delta = QPointF(c->Left - r.left(), c->Top - r.top());
                    c->Left = r.left(), c->Top = r.top();
                }
                FDoc.DuplicateSelection(delta.x(), delta.y());
            } else if (FMoved) {
                FDoc.Commit();
            } else if (FToggleOnClick) {
                auto sel = FDoc.Selection();
                sel.erase(std::remove(sel.begin(), sel.end(), FToggleOnClick), sel.end());
                FDoc.Select(sel);
            }
            break;
        case Gesture::Resize:
        case Gesture::BandHeight:
            FDoc.Commit();
            break;
        case Gesture::Rubber: {
            const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
            // After a drag, the objects in the rectangle replace the selection, or are added to it
            // with Shift or Ctrl. A click with no drag and no modifier selects the object at the
            // press, or the page itself when there is none.
            if (FMoved) {
                std::vector<TfrxComponent*> sel =
                    add ? FDoc.Selection() : std::vector<TfrxComponent*>{};
                for (TfrxComponent* c : ObjectsIn(FRubber))
                    sel.push_back(c);
                FDoc.Select(sel);
            } else if (!add) {
                TfrxComponent* hit = ObjectAt(FPressPage);
                FDoc.Select(hit ? std::vector<TfrxComponent*>{hit}
                                : std::vector<TfrxComponent*>{FDoc.CurrentPage()});
            }
            break;
        }
        case Gesture::Insert: {
            if (!FInsertInto)
                break;
            // A plain click, or a drag less than 2 units wide, gives a default size of 2.5 × fr1cm
            // by 5 × fr01cm at the press point. A line always gets height 0.
            QRectF r = FRubber;
            if (!FMoved || r.width() < 2)
                r = QRectF(FPressPage, QSizeF(fr1cm * 2.5, fr01cm * 5));
            if (FInsertClass == QLatin1String("TfrxLineView"))
                r.setHeight(0);
            const QPointF origin = ContainerOrigin(FInsertInto);
            // The corner is made relative to the target container, then rounded to whole grid
            // steps from that container's corner unless Alt is held.
            QPointF corner = r.topLeft() - origin;
            if (FGrid.Snap && !(e->modifiers() & Qt::AltModifier))
                corner = QPointF(std::round(corner.x() / FGrid.Size) * FGrid.Size,
                                 std::round(corner.y() / FGrid.Size) * FGrid.Size);
            FDoc.InsertObject(FInsertClass, FInsertInto, QRectF(corner, r.size()));
            // Insert mode ends after a single object, and objectInserted is emitted so that
            // listeners can react.
            FInsertClass.clear();
            emit objectInserted();
            break;
        }
        case Gesture::None:
            break;
    }
    FStart.clear();
    update();
}

void TfrxDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent* e) {
    TfrxComponent* hit = ObjectAt(ToPage(e->position()));
    // A double click opens the text editor only on a memo; other objects are ignored.
    if (qobject_cast<TfrxCustomMemoView*>(hit))
        BeginTextEdit(hit);
}

// Only one editor exists at a time: any open one is finished and its text kept first. The memo
// becomes the whole selection. Its CRLF line ends are shown as plain newlines and restored when
// the edit finishes. The editor covers the memo on screen and is at least 60 px tall. Both
// shortcuts are children of the editor, so they go away with it.
void TfrxDesignerWorkspace::BeginTextEdit(TfrxComponent* c) {
    auto* memo = qobject_cast<TfrxCustomMemoView*>(c);
    if (!memo)
        return;
    FinishTextEdit(true);
    FDoc.Select({memo});
    FEdited = memo;
    FEditor = new QPlainTextEdit(this);
    FEditor->setObjectName("InPlaceEditor");
    FEditor->setPlainText(
        QString(memo->Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QRectF r = PageRect(memo);
    FEditor->setGeometry(QRectF(ToWidget(r.topLeft()), ToWidget(r.bottomRight()))
                             .toRect()
                             .adjusted(0, 0, 0, std::max(0, 60 - int(r.height() * FZoom))));
    FEditor->installEventFilter(this);
    FEditor->show();
    FEditor->setFocus();
    // Ctrl+Enter keeps the text; Escape drops it; leaving the editor keeps it.
    auto* keep = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), FEditor);
    connect(keep, &QShortcut::activated, this, [this] { FinishTextEdit(true); });
    auto* drop = new QShortcut(QKeySequence(Qt::Key_Escape), FEditor);
    connect(drop, &QShortcut::activated, this, [this] { FinishTextEdit(false); });
}

// A focus loss, other than to a popup such as the editor's own context menu, finishes the edit and
// keeps the text. The finish is queued for the next event-loop turn rather than run inside the
// editor's own focus event.
bool TfrxDesignerWorkspace::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the editor (a click on the inspector, the tree, a menu) keeps what was typed.
    if (watched == FEditor && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] { FinishTextEdit(true); });
    return QWidget::eventFilter(watched, event);
}

// FEditor is cleared before anything else, so later calls (for example, Ctrl+Enter followed by the
// focus-out it causes) return at once. The text is stored only when accepted, when the memo is
// still set and still selected. Selecting it alone makes SetProperty apply to that memo only.
void TfrxDesignerWorkspace::FinishTextEdit(bool accept) {
    if (!FEditor)
        return;
    QPlainTextEdit* editor = FEditor;
    FEditor = nullptr;
    const QString text = editor->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    editor->hide();
    editor->deleteLater();
    if (accept && FEdited && FDoc.IsSelected(FEdited)) {
        FDoc.Select({FEdited.data()});
        FDoc.SetProperty(QStringLiteral("Text"), text);
    }
    FEdited = nullptr;
    setFocus();
}

// Ctrl+wheel zooms by 1.25 or by 0.8, which are reciprocals, so one step in and one step out
// return to the same zoom. Without Ctrl the event is ignored and passes on to the parent widget.
void TfrxDesignerWorkspace::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        const double factor = e->angleDelta().y() > 0 ? 1.25 : 0.8;
        SetZoom(FZoom * factor);
        e->accept();
        return;
    }
    e->ignore();
}

void TfrxDesignerWorkspace::keyPressEvent(QKeyEvent* e) {
    double dx = 0, dy = 0;
    switch (e->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        // Enter opens the editor only for a single selected object; BeginTextEdit ignores anything
        // that is not a memo.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (FDoc.Selection().size() == 1)
                BeginTextEdit(FDoc.Selection().front());
            return;
        // Escape leaves insert mode and clears the selection in one step.
        case Qt::Key_Escape:
            FInsertClass.clear();
            FDoc.Select({});
            return;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    // Arrows step by the grid, Ctrl by one pixel; Shift resizes instead of moving.
    const double step = e->modifiers() & Qt::ControlModifier ? 1.0 : FGrid.Size;
    if (e->modifiers() & Qt::ShiftModifier)
        FDoc.ResizeSelection(dx * step, dy * step);
    else
        FDoc.MoveSelection(dx * step, dy * step);
}

// Inside the editor, Tab follows Qt's default. Otherwise it cycles through the page's non-band
// objects in AllObjects order and wraps at the ends. Returning true keeps focus in the workspace
// even when the page has no such objects. Only a missing page returns false, which lets focus
// leave.
bool TfrxDesignerWorkspace::focusNextPrevChild(bool next) {
    if (FEditor)
        return QWidget::focusNextPrevChild(next);
    // Tab walks the objects of the page.
    TfrxPage* page = FDoc.CurrentPage();
    if (!page)
        return false;
    std::vector<TfrxComponent*> objects;
    for (TfrxComponent* c : page->AllObjects())
        if (!IsBand(c))
            objects.push_back(c);
    if (objects.empty())
        return true;
    auto it = FDoc.Selection().empty()
                  ? objects.end()
                  : std::find(objects.begin(), objects.end(), FDoc.Selection().front());
    // With no selection, or a selection not in the list, Tab picks the first object and Shift+Tab
    // the last. For example, with 3 objects and index 2 selected, Tab gives (2 + 1 + 3) % 3 = 0.
    int index = it == objects.end() ? (next ? -1 : 0) : int(it - objects.begin());
    index = (index + (next ? 1 : -1) + int(objects.size())) % int(objects.size());
    FDoc.Select({objects[size_t(index)]});
    return true;
}

}  // namespace reportengine
