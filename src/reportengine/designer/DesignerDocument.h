// The designer's document: the report being edited, the selection, and every editing command as
// one undoable step. A step is recorded as the template text before and after it, so that undo
// covers every kind of change (objects, properties, pages, lists kept from reading) by reading the
// earlier text back; the selection is kept as index paths from the report root, which survive
// that re-reading. The "modified" flag compares the current text with the text last saved, so
// undoing back to the saved state clears it.
//
// Live gestures (dragging) change the objects directly and call Commit once at the end: one
// gesture is one step.
// Thread contract: UI thread; the document and the report belong to the same thread.
#pragma once

#include "reportengine/model/Bands.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <vector>

namespace reportengine {

// Lengths typed by an operator: a number with an optional unit (mm, cm, in, pt, px, мм, см); a
// bare number is in the property's own unit. False for anything else, value untouched.
enum class LengthUnit { Pixels, Millimetres };
bool ParseLength(const QString& text, LengthUnit unit, double& value);
// The unit of a property that holds a length, or false when it holds none.
bool PropertyLengthUnit(const TfrxComponent& object, const QString& path, LengthUnit& unit);

// Colours by the names templates and scripts know ("clRed", "clNone"), and back for the few
// that read better as names than as numbers.
bool ColourByName(const QString& text, int& colour);
QString ColourName(int colour);

enum class AlignKind { Lefts, HCentres, Rights, Tops, VCentres, Bottoms };
enum class SizeKind { Width, Height, Both };

class TfrxDesignerDocument : public QObject {
    Q_OBJECT
public:
    static constexpr double kBandGap = 20;  // px above each band for its caption strip

    explicit TfrxDesignerDocument(TfrxReport& report, QObject* parent = nullptr);

    TfrxReport& Report() const { return FReport; }

    // --- Pages shown as tabs: report pages and dialog pages in report order.
    std::vector<TfrxPage*> DesignPages() const;
    TfrxPage* CurrentPage() const;
    int CurrentPageIndex() const { return FPageIndex; }
    void SetCurrentPage(int index);

    // --- Selection (the first object is the anchor of align and same-size).
    const std::vector<TfrxComponent*>& Selection() const { return FSelection; }
    void Select(std::vector<TfrxComponent*> objects);
    bool IsSelected(const TfrxComponent* c) const;

    // --- Steps
    // Records what changed since the last step as one step; false when nothing changed.
    bool Commit();
    // Runs change and records it as one step.
    bool Change(const std::function<void()>& change);
    bool CanUndo() const { return FPosition > 0; }
    bool CanRedo() const { return FPosition < int(FSteps.size()); }
    void Undo();
    void Redo();
    bool IsModified() const { return FState != FSaved; }
    // The template text as it stands (what saving writes), and as it was last saved.
    const QByteArray& State() const { return FState; }
    const QByteArray& SavedState() const { return FSaved; }
    // Back to the text last saved, dropping the steps (closing without saving).
    void RevertToSaved();
    // Replaces the whole report by another template text as one step (recovered work).
    bool Replace(const QByteArray& state);
    // Throws platform::EFileError; the old file stays whole when writing fails.
    void SaveToFile(const QString& path);

    // --- Commands; each is one step and selects what it made or changed.
    TfrxReportPage* AddReportPage();
    TfrxDialogPage* AddDialogPage();
    void DeletePage(int index);
    void MovePage(int from, int to);
    // The band classes that fit the current page now (a group footer once a group header is
    // there, a detail band under a master band ...), in menu order.
    QStringList InsertableBands() const;
    TfrxBand* InsertBand(const QString& className);
    // A new object of a registered class in band (or dialog page) at rect, in page pixels
    // relative to the band.
    TfrxComponent* InsertObject(const QString& className, TfrxComponent* container,
                                const QRectF& rect);
    // A data component (dataset, query) on the report's data page, listed among the report's
    // datasets when it is one.
    TfrxComponent* InsertDataComponent(const QString& className);
    void MoveSelection(double dx, double dy);
    void ResizeSelection(double dw, double dh);
    // Sets a property given as text on every selected object; false with a reason when the text
    // does not fit (nothing changes then).
    bool SetProperty(const QString& path, const QString& text, QString* error = nullptr);
    // Several properties at once (a font from the font dialog), as one step; all or nothing.
    bool SetProperties(const QList<QPair<QString, QString>>& values, QString* error = nullptr);
    // The property's text on every selected object when they agree; empty otherwise.
    QString CommonValue(const QString& path, bool* differs = nullptr) const;
    void DeleteSelection();
    void SelectAll();
    void Align(AlignKind kind);
    void SameSize(SizeKind kind);
    void Distribute(bool horizontally);
    void CentreInBand(bool horizontally);
    void BringToFront();
    void SendToBack();
    // Template text of the selected objects (bands with their objects, or views).
    QByteArray CopySelection() const;
    // Pastes objects copied by CopySelection (or any template text holding bands or views):
    // views go to the selected band, else to target; bands to the current page. False when the
    // text holds nothing that fits.
    bool Paste(const QByteArray& text, TfrxComponent* target = nullptr);
    // Copies of the selection moved by (dx, dy): Ctrl+drag.
    void DuplicateSelection(double dx, double dy);

    // Names not yet used in the report: "Memo1", "MasterData2" ...
    QString UniqueName(const QString& className) const;
    // Places bands one under another in their list order, each with room for its caption.
    void StackBands(TfrxReportPage& page);

    // Index path of an object from the report root, and back.
    std::vector<int> PathOf(const TfrxComponent* c) const;
    TfrxComponent* ObjectAt(const std::vector<int>& path) const;

signals:
    // The model changed (a step, undo or redo): views redraw, the inspector re-reads.
    void changed();
    // Objects were rebuilt (undo, redo): pointers held by views are stale.
    void reloaded();
    void selectionChanged();
    void pageChanged();

private:
    struct Step {
        QByteArray Before, After;
        std::vector<std::vector<int>> SelectionBefore, SelectionAfter;
        int PageBefore = 0, PageAfter = 0;
    };
    bool CommitStep(const std::vector<std::vector<int>>& selectionBefore);
    void Restore(const QByteArray& state, const std::vector<std::vector<int>>& selection, int page);
    std::vector<TfrxComponent*> Movable() const;

    TfrxReport& FReport;
    QByteArray FState, FSaved;
    std::vector<Step> FSteps;
    int FPosition = 0;
    std::vector<TfrxComponent*> FSelection;
    std::vector<std::vector<int>> FSelectionPaths;  // at the last step
    int FPageIndex = 0;
};

}  // namespace reportengine
