// The object inspector and the report tree of the designer.
//
// The inspector lists the selection's stored properties grouped (layout, data, events, each
// sub-object such as Font or Frame) and sorted by name; with several objects it lists what they
// share, blank where the values differ (their names are not offered), and a change goes to all
// of them as one step. Each kind of property has its editor: text, numbers, lengths with units,
// Boolean, enumeration names, bit sets, colours (palette or custom), fonts (the font dialog),
// string lists, datasets and fields of the report, and script procedures for events. Refused
// input leaves the old value and is reported through `refused`. It re-reads the document after
// every change, undo included.
//
// The tree shows every page, band and object; its selection and the workspace's are one.
// Thread contract: UI thread.
#pragma once

#include "reportengine/designer/DesignerDocument.h"

#include <QTreeWidget>

namespace reportengine {

class TfrxObjectInspector : public QTreeWidget {
    Q_OBJECT
public:
    enum class Kind {
        Text,
        Integer,
        Float,
        Length,
        Bool,
        Enum,
        Set,
        Colour,
        Font,
        Lines,
        DataSet,
        DataField,
        Event,
        Reference
    };
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kKindRole = Qt::UserRole + 2;

    explicit TfrxObjectInspector(TfrxDesignerDocument& document, QWidget* parent = nullptr);

    // Re-reads the selection (called on every document change; coalesced).
    void Reload();
    // The row of a property path; null when the selection does not offer it.
    QTreeWidgetItem* Row(const QString& path) const;
    // Sets a property as typed; false (and `refused`) when the text does not fit.
    bool Apply(const QString& path, const QString& text);
    // Choices an editor offers for a row: enumeration names, datasets, fields, procedures.
    QStringList Choices(const QString& path, Kind kind) const;
    TfrxDesignerDocument& Document() const { return FDoc; }

signals:
    void refused(const QString& message);

private:
    void ScheduleReload();
    TfrxDesignerDocument& FDoc;
    bool FPending = false;
};

class TfrxReportTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TfrxReportTree(TfrxDesignerDocument& document, QWidget* parent = nullptr);
    void Reload();

private:
    void PushSelection();
    void PullSelection();
    TfrxDesignerDocument& FDoc;
    bool FSyncing = false;
    bool FPending = false;
};

// Script procedures a template declares, in text order: the choices for event properties.
QStringList ScriptProcedures(const TfrxReport& report);

}  // namespace reportengine
