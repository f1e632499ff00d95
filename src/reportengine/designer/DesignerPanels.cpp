/*
 * Builds the designer's two panels: the object inspector, a two-column tree of the stored
 * properties of the selected objects, and the report tree of every object. Both rebuild from the
 * TfrxDesignerDocument. Its changed and selectionChanged signals queue one rebuild per turn of the
 * event loop through ReloadOnce, and reloaded empties them at once. In the inspector, KindOf picks
 * each row's kind and GroupOf its group, and Delegate builds the editor for that kind; edited text
 * goes back through Apply to the document's SetProperty. The report tree copies the selection both
 * ways, and FSyncing stops each direction from echoing the other.
 */
#include "reportengine/designer/DesignerPanels.h"

#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/io/TemplateValues.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/model/DataSets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <map>

namespace reportengine {

namespace {

// Runs reload once from the event loop, however many changes asked for it meanwhile (reload
// clears pending).
void ReloadOnce(QObject& owner, bool& pending, std::function<void()> reload) {
    // A pending flag still set means a call is already queued, so bursts of signals in one turn
    // cost one rebuild.
    if (pending)
        return;
    pending = true;
    // The queued call runs only if pending is still set. A direct call to reload in the meantime
    // clears it and cancels this run; owner going away drops the call with it.
    QTimer::singleShot(0, &owner, [&pending, reload = std::move(reload)] {
        if (pending)
            reload();
    });
}

}  // namespace

using namespace designertexts;

namespace {

using Kind = TfrxObjectInspector::Kind;

// The part after the last dot: "Frame.Typ" gives "Typ", and a plain "Left" stays "Left".
QString Last(const QString& path) {
    return path.section(QLatin1Char('.'), -1);
}

// Order matters: reference and enum types are decided before the metatype switch, and the name
// rules after it apply only to types the switch leaves, such as strings.
Kind KindOf(const TfrxComponent& c, const PropertySlot& slot) {
    const QMetaProperty& p = slot.Property;
    const QString name = Last(slot.Path);
    LengthUnit unit;
    if (IsReferenceType(p))
        return name == QLatin1String("DataSet") ? Kind::DataSet : Kind::Reference;
    if (p.isEnumType())
        return Kind::Enum;
    switch (p.metaType().id()) {
        case QMetaType::Bool:
            return Kind::Bool;
        case QMetaType::Int:
            // Colours are int properties whose name ends in Color, as in "Font.Color" or "Color".
            if (name.endsWith(QLatin1String("Color")))
                return Kind::Colour;
            if (slot.Path == QLatin1String("Frame.Typ") || name == QLatin1String("Style"))
                return qobject_cast<TfrxFont*>(slot.Target) || slot.Path == "Frame.Typ"
                           ? Kind::Set
                           : Kind::Integer;
            return Kind::Integer;
        case QMetaType::Double:
            // A double with a length unit (PropertyLengthUnit succeeds) becomes Length; any other
            // double is Float.
            return PropertyLengthUnit(c, slot.Path, unit) ? Kind::Length : Kind::Float;
        case QMetaType::QStringList:
            return Kind::Lines;
        default:
            break;
    }
    if (name == QLatin1String("DataField"))
        return Kind::DataField;
    if (name == QLatin1String("DataSetName"))
        return Kind::DataSet;
    // The third character must be upper case, so "OnBeforePrint" is an event but "Once" is text.
    if (name.startsWith(QLatin1String("On")) && name.size() > 2 && name[2].isUpper())
        return Kind::Event;
    if (name == QLatin1String("Text") || name == QLatin1String("Condition"))
        return Kind::Lines;
    return Kind::Text;
}

// A dotted path groups under its sub-object, so "Font.Name" goes to "Font" and "Frame.Typ" to
// "Frame"; this test runs before the kind, so a sub-object's event stays in the sub-object's
// group.
QString GroupOf(const QString& path, Kind kind) {
    if (path.contains(QLatin1Char('.')))
        return path.section(QLatin1Char('.'), 0, -2);
    if (kind == Kind::Event)
        return T(kGroupEvents);
    static const QStringList layout = {"Left", "Top", "Width", "Height"};
    if (layout.contains(path))
        return T(kGroupLayout);
    if (kind == Kind::DataSet || kind == Kind::DataField)
        return T(kGroupData);
    return T(kGroupCommon);
}

// The bits of the two sets the inspector knows, by their names.
QList<QPair<QString, int>> SetBits(const QString& path) {
    if (path.endsWith(QLatin1String("Frame.Typ")))
        return {{"ftLeft", 1}, {"ftRight", 2}, {"ftTop", 4}, {"ftBottom", 8}};
    return {{"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}, {"fsStrikeOut", 8}};
}

// Colours are stored as blue-green-red integers: 0x0000FF unpacks to red 255, green 0, blue 0,
// which the palette below calls clRed.
QColor FromBgr(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
// Inverse of FromBgr: pure blue (0,0,255) packs to 0xFF0000.
int ToBgr(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A cell editor: a line for typing and a button for the kind's dialog or list.
class ButtonEditor : public QWidget {
public:
    QLineEdit* Line;
    QToolButton* Button;
    explicit ButtonEditor(QWidget* parent) : QWidget(parent) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        Line = new QLineEdit(this);
        Button = new QToolButton(this);
        Button->setText(QStringLiteral("..."));
        l->addWidget(Line);
        l->addWidget(Button);
        // Focus goes to the text line, so the editor can be typed into as soon as it opens.
        setFocusProxy(Line);
    }
};

// Builds and applies the value cell's editor from two data roles on the row: kPathRole holds the
// property path and kKindRole the Kind.
class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TfrxObjectInspector& inspector)
        : QStyledItemDelegate(&inspector), FInspector(inspector) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // Only the value column is editable, and rows without a path, which are the group headers
        // other than fonts, get no editor.
        if (index.column() != 1)
            return nullptr;
        const QString path = index.data(TfrxObjectInspector::kPathRole).toString();
        if (path.isEmpty())
            return nullptr;
        const auto kind = Kind(index.data(TfrxObjectInspector::kKindRole).toInt());
        const QString value = index.data(Qt::EditRole).toString();
        switch (kind) {
            case Kind::Bool:
            case Kind::Enum:
            case Kind::DataSet:
            case Kind::DataField:
            case Kind::Event:
            case Kind::Reference: {
                auto* combo = new QComboBox(parent);
                // Only the data field list accepts typed text, since a field may be absent from
                // the data set's list.
                combo->setEditable(kind == Kind::DataField);
                combo->addItems(FInspector.Choices(path, kind));
                combo->setCurrentText(value);
                return combo;
            }
            case Kind::Colour:
            case Kind::Set:
            case Kind::Font:
            case Kind::Lines: {
                auto* editor = new ButtonEditor(parent);
                editor->Line->setText(value);
                QObject::connect(editor->Button, &QToolButton::clicked, editor,
                                 [this, editor, path, kind] { Dialog(*editor, path, kind); });
                return editor;
            }
            default:
                return new QLineEdit(parent);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString value = index.data(Qt::EditRole).toString();
        // Combo boxes and button editors are filled once in createEditor; only a plain line takes
        // its text here.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(value);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        const QString path = index.data(TfrxObjectInspector::kPathRole).toString();
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        else if (auto* pair = dynamic_cast<ButtonEditor*>(editor))
            text = pair->Line->text();
        else
            return;
        // The events list shows a "none" entry first; choosing it clears the handler name.
        if (Kind(index.data(TfrxObjectInspector::kKindRole).toInt()) == Kind::Event &&
            text == T(kEventsNone))
            text.clear();
        // UserRole holds whether the selected objects differ. A differing row shows empty text, so
        // even unchanged empty text is then passed to Apply.
        if (text == index.data(Qt::EditRole).toString() && !index.data(Qt::UserRole).toBool())
            return;  // untouched
        // A font group row changes nothing here, since its dialog has already written all three
        // font properties.
        if (Kind(index.data(TfrxObjectInspector::kKindRole).toInt()) == Kind::Font)
            return;  // the font dialog applied itself
        // Applied after the editor closes: applying rebuilds the rows.
        QTimer::singleShot(0, &FInspector,
                           [inspector = &FInspector, path, text] { inspector->Apply(path, text); });
    }

private:
    // Runs the dialog or menu for the kinds that have a button, and writes the result into the
    // editor's line as text.
    void Dialog(ButtonEditor& editor, const QString& path, Kind kind) const {
        switch (kind) {
            case Kind::Colour: {
                QMenu menu;
                // Values are in blue-green-red order, so clRed is 0x0000FF and clBlue 0xFF0000.
                static const std::pair<const char*, int> palette[] = {
                    {"clNone", clNone},     {"clBlack", 0x000000}, {"clMaroon", 0x000080},
                    {"clGreen", 0x008000},  {"clNavy", 0x800000},  {"clGray", 0x808080},
                    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},
                    {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},
                    {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF}};
                for (const auto& [name, value] : palette) {
                    QPixmap swatch(12, 12);
                    // clNone gets a transparent swatch, since its value is not a real colour.
                    swatch.fill(value == clNone ? QColor(Qt::transparent) : FromBgr(value));
                    QAction* a = menu.addAction(QIcon(swatch), QString::fromLatin1(name));
                    a->setData(value);
                }
                menu.addSeparator();
                QAction* more = menu.addAction(T(kMoreColours));
                // The menu pops up just below the editor and blocks until something is chosen or
                // it is dismissed.
                QAction* chosen = menu.exec(editor.mapToGlobal(QPoint(0, editor.height())));
                if (!chosen)
                    return;
                if (chosen == more) {
                    // The colour dialog starts from the number now in the line and returns a
                    // packed value; a cancelled dialog gives an invalid colour and changes
                    // nothing.
                    QColor c =
                        QColorDialog::getColor(FromBgr(editor.Line->text().toInt()), &editor);
                    if (!c.isValid())
                        return;
                    editor.Line->setText(QString::number(ToBgr(c)));
                } else {
                    editor.Line->setText(QString::number(chosen->data().toInt()));
                }
                break;
            }
            case Kind::Set: {
                QDialog dialog(&editor);
                auto* layout = new QVBoxLayout(&dialog);
                // Each bit of the current value ticks its box: 5 ticks fsBold (1) and fsUnderline
                // (4).
                const int mask = editor.Line->text().toInt();
                QList<QPair<QCheckBox*, int>> boxes;
                for (const auto& [name, bit] : SetBits(path)) {
                    auto* box = new QCheckBox(name, &dialog);
                    box->setChecked(mask & bit);
                    layout->addWidget(box);
                    boxes.append({box, bit});
                }
                auto* buttons =
                    new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
                QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
                QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
                layout->addWidget(buttons);
                if (dialog.exec() != QDialog::Accepted)
                    return;
                // The new mask ORs the ticked bits, so bold with underline gives 1|4 = 5.
                int out = 0;
                for (const auto& [box, bit] : boxes)
                    out |= box->isChecked() ? bit : 0;
                editor.Line->setText(QString::number(out));
                break;
            }
            case Kind::Lines: {
                QDialog dialog(&editor);
                dialog.setWindowTitle(path);
                auto* layout = new QVBoxLayout(&dialog);
                auto* text = new QPlainTextEdit(&dialog);
                // Lines are held with CRLF breaks in the cell; the text box works with LF and
                // turns back to CRLF on OK.
                text->setPlainText(QString(editor.Line->text())
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                layout->addWidget(text);
                auto* buttons =
                    new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
                QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
                QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
                layout->addWidget(buttons);
                dialog.resize(420, 300);
                if (dialog.exec() != QDialog::Accepted)
                    return;
                editor.Line->setText(text->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
                break;
            }
            case Kind::Font: {
                auto& doc = FInspector.Document();
                const QString prefix = path + QLatin1Char('.');
                // Height is stored as negative pixels at 96 per inch: -13 opens as 13*72/96 = 9.75
                // points.
                QFont initial(doc.CommonValue(prefix + "Name"));
                initial.setPointSizeF(-doc.CommonValue(prefix + "Height").toInt() * 72.0 / 96.0);
                const int style = doc.CommonValue(prefix + "Style").toInt();
                initial.setBold(style & 1), initial.setItalic(style & 2);
                initial.setUnderline(style & 4), initial.setStrikeOut(style & 8);
                bool ok = false;
                QFont f = QFontDialog::getFont(&ok, initial, &editor);
                if (!ok)
                    return;
                // Back to negative pixels: 9.75 points gives -lround(13.0) = -13.
                const int height = -int(std::lround(f.pointSizeF() * 96.0 / 72.0));
                const int bits = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) |
                                 (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
                // One step for the whole font.
                doc.SetProperties({{prefix + "Name", f.family()},
                                   {prefix + "Height", QString::number(height)},
                                   {prefix + "Style", QString::number(bits)}});
                // Rebuilding at once shows the new font values, since this path bypasses
                // setModelData and Apply.
                FInspector.Reload();
                break;
            }
            default:
                break;
        }
    }

    TfrxObjectInspector& FInspector;
};

}  // namespace

// Names of the procedures and functions declared at the start of a script line, in first-seen
// order with duplicates dropped; "procedure Band1OnBeforePrint(Sender: TfrxComponent);" gives
// Band1OnBeforePrint. Matching ignores case.
QStringList ScriptProcedures(const TfrxReport& report) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:procedure|function)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList out;
    const QString text = report.ScriptText.join(QLatin1Char('\n'));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!out.contains(name))
            out << name;
    }
    return out;
}

// Every trigger opens an editor, so a single click on a value cell starts editing.
TfrxObjectInspector::TfrxObjectInspector(TfrxDesignerDocument& document, QWidget* parent)
    : QTreeWidget(parent), FDoc(document) {
    setObjectName("ObjectInspector");
    setColumnCount(2);
    setHeaderLabels({T(kProperty), T(kValue)});
    setItemDelegate(new Delegate(*this));
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setAlternatingRowColors(true);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->resizeSection(0, 150);
    // Both signals queue a rebuild instead of running one, so several changes in one turn rebuild
    // once.
    connect(&FDoc, &TfrxDesignerDocument::changed, this, &TfrxObjectInspector::ScheduleReload);
    connect(&FDoc, &TfrxDesignerDocument::selectionChanged, this,
            &TfrxObjectInspector::ScheduleReload);
    // A reloaded document empties the rows at once, so no row still shows an object from before
    // the reload.
    connect(&FDoc, &TfrxDesignerDocument::reloaded, this, [this] { clear(); });
    Reload();
}

void TfrxObjectInspector::ScheduleReload() {
    ReloadOnce(*this, FPending, [this] { Reload(); });
}

// Keeps the collapsed groups by title and the current row by path across the rebuild, since
// clear() destroys every item.
void TfrxObjectInspector::Reload() {
    FPending = false;
    QSet<QString> collapsed;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (!topLevelItem(i)->isExpanded())
            collapsed.insert(topLevelItem(i)->text(0));
    const QString current =
        currentItem() ? currentItem()->data(0, kPathRole).toString() : QString();
    clear();
    const auto& selection = FDoc.Selection();
    // With nothing selected the inspector stays empty.
    if (selection.empty())
        return;
    // Values of every selected object, path -> text, and the kinds from the first one.
    struct Row {
        Kind K;
        QString Text;
        int Count = 0;
        bool Differs = false;
    };
    std::map<QString, Row> rows;
    for (TfrxComponent* c : selection) {
        ForEachStoredProperty(*c, false, [&](const PropertySlot& slot) {
            QVariant v = slot.Property.read(slot.Target);
            QString text;
            if (IsReferenceType(slot.Property)) {
                auto* target = qvariant_cast<QObject*>(v);
                text = target ? target->objectName() : QString();
            } else {
                text = FormatValue(slot.Property, v);
            }
            // The kind comes from the first object that has the path; later objects only count it
            // and flag a differing value.
            auto [it, fresh] = rows.try_emplace(slot.Path, Row{KindOf(*c, slot), text, 0, false});
            if (!fresh && it->second.Text != text)
                it->second.Differs = true;
            ++it->second.Count;
        });
    }
    std::map<QString, QTreeWidgetItem*> groups;
    for (auto& [path, row] : rows) {
        // A property missing from any selected object is left out, so the rows are those shared by
        // the whole selection.
        if (row.Count != int(selection.size()))
            continue;  // not common to the whole selection
        // A name is unique per object, so it is not offered when several objects are selected.
        if (selection.size() > 1 && path == QLatin1String("Name"))
            continue;
        const QString group = GroupOf(path, row.K);
        QTreeWidgetItem*& g = groups[group];
        if (!g) {
            g = new QTreeWidgetItem(QStringList{group});
            QFont bold = g->font(0);
            bold.setBold(true);
            g->setFont(0, bold);
            g->setFirstColumnSpanned(false);
            // A font sub-object's group row gets an editable value cell of kind Font, which opens
            // the font dialog.
            if (group == QLatin1String("Font") || group.endsWith(QLatin1String(".Font"))) {
                // The group row opens the font dialog for the whole font.
                g->setData(1, kPathRole, group);
                g->setData(1, kKindRole, int(Kind::Font));
                g->setFlags(g->flags() | Qt::ItemIsEditable);
            }
        }
        auto* item =
            new QTreeWidgetItem(g, QStringList{Last(path), row.Differs ? QString() : row.Text});
        item->setData(0, kPathRole, path);
        item->setData(1, kPathRole, path);
        item->setData(1, kKindRole, int(row.K));
        item->setData(1, Qt::UserRole, row.Differs);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // A colour row shows the colour's name and a swatch; for clNone the swatch is transparent.
        if (row.K == Kind::Colour && !row.Differs) {
            const int bgr = row.Text.toInt();
            item->setText(1, ColourName(bgr));
            QPixmap swatch(12, 12);
            swatch.fill(bgr == clNone ? QColor(Qt::transparent) : FromBgr(bgr));
            item->setIcon(1, QIcon(swatch));
        }
        if (path == current)
            setCurrentItem(item);
    }
    // Common first, then layout, data, sub-objects, events: a stable order people can learn.
    QList<QTreeWidgetItem*> ordered;
    // The three fixed groups come first in this order. The rest follow alphabetically by the map's
    // key order, and events always come last.
    for (const QString& first : {T(kGroupCommon), T(kGroupLayout), T(kGroupData)})
        if (auto it = groups.find(first); it != groups.end())
            ordered << it->second, groups.erase(it);
    QTreeWidgetItem* events = nullptr;
    if (auto it = groups.find(T(kGroupEvents)); it != groups.end())
        events = it->second, groups.erase(it);
    for (auto& [name, g] : groups)
        ordered << g;
    if (events)
        ordered << events;
    addTopLevelItems(ordered);
    for (QTreeWidgetItem* g : ordered) {
        g->sortChildren(0, Qt::AscendingOrder);
        // New groups open expanded; a group the user had collapsed stays collapsed when its title
        // matches.
        g->setExpanded(!collapsed.contains(g->text(0)));
    }
}

// Searches only the two levels Reload builds, matching the path kept on the value column; null
// when no row has it.
QTreeWidgetItem* TfrxObjectInspector::Row(const QString& path) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = topLevelItem(i);
        for (int j = 0; j < g->childCount(); ++j)
            if (g->child(j)->data(1, kPathRole).toString() == path)
                return g->child(j);
    }
    return nullptr;
}

// Rebuilds on success and on failure alike, and on failure emits refused with the document's
// reason.
bool TfrxObjectInspector::Apply(const QString& path, const QString& text) {
    QString error;
    if (FDoc.SetProperty(path, text, &error)) {
        Reload();
        return true;
    }
    Reload();  // the old value shows again
    emit refused(error);
    return false;
}

// Lists the entries of a kind's drop-down; kinds without a list give an empty one.
QStringList TfrxObjectInspector::Choices(const QString& path, Kind kind) const {
    QStringList out;
    const TfrxReport& report = FDoc.Report();
    switch (kind) {
        case Kind::Bool:
            return {QStringLiteral("False"), QStringLiteral("True")};
        case Kind::Enum: {
            if (FDoc.Selection().empty())
                return {};
            QObject* target = FDoc.Selection().front();
            const QStringList parts = path.split(QLatin1Char('.'));
            // The enum lives on the sub-object the path names: for "Frame.Style" the first
            // selected object's Frame is read before its Style. The chain stops when a step is no
            // QObject.
            for (int i = 0; i + 1 < parts.size() && target; ++i)
                target = qvariant_cast<QObject*>(target->property(parts[i].toLatin1()));
            if (!target)
                return {};
            const int index = target->metaObject()->indexOfProperty(parts.last().toLatin1());
            if (index < 0)
                return {};
            const QMetaEnum e = target->metaObject()->property(index).enumerator();
            for (int i = 0; i < e.keyCount(); ++i)
                out << QString::fromLatin1(e.key(i));
            return out;
        }
        case Kind::DataSet: {
            // An empty first entry lets the link be cleared.
            out << QString();
            // DataSetName lists data sets by their user names, a DataSet reference by their object
            // names; data set objects found in the report but not in its list are added once.
            const bool byUserName = path.endsWith(QLatin1String("DataSetName"));
            for (const TfrxDataSetItem& item : report.DataSets)
                out << (byUserName ? item.UserName : item.Name);
            for (TfrxComponent* c : report.AllObjects())
                if (auto* ds = qobject_cast<TfrxDataSet*>(c)) {
                    const QString name = byUserName ? ds->UserName() : ds->objectName();
                    if (!out.contains(name))
                        out << name;
                }
            return out;
        }
        case Kind::DataField: {
            out << QString();
            // Fields come from the data set named by the DataSetName common to the selection; with
            // no such data set only the empty entry is offered.
            const QString dataSet = FDoc.CommonValue(QStringLiteral("DataSetName"));
            if (TfrxDataSet* ds = report.GetDataset(dataSet))
                out << ds->FieldNames();
            return out;
        }
        case Kind::Event:
            return QStringList{T(kEventsNone)} + ScriptProcedures(report);
        case Kind::Reference: {
            out << QString();
            for (TfrxComponent* c : report.AllObjects())
                if (!c->objectName().isEmpty())
                    out << c->objectName();
            return out;
        }
        default:
            return {};
    }
}

// The tree rebuilds once per turn on changed, clears at once on reloaded, and copies the selection
// both ways.
TfrxReportTree::TfrxReportTree(TfrxDesignerDocument& document, QWidget* parent)
    : QTreeWidget(parent), FDoc(document) {
    setObjectName("ReportTree");
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto later = [this] { ReloadOnce(*this, FPending, [this] { Reload(); }); };
    connect(&FDoc, &TfrxDesignerDocument::changed, this, later);
    connect(&FDoc, &TfrxDesignerDocument::reloaded, this, [this] {
        // FSyncing stops clear() from passing an empty selection back to the document.
        FSyncing = true;
        clear();
        FSyncing = false;
    });
    connect(&FDoc, &TfrxDesignerDocument::selectionChanged, this, &TfrxReportTree::PushSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TfrxReportTree::PullSelection);
    Reload();
}

// Each item keeps its component pointer in UserRole and shows the object name, or the class name
// when the object has none.
void TfrxReportTree::Reload() {
    FPending = false;
    FSyncing = true;
    clear();
    std::function<void(TfrxComponent*, QTreeWidgetItem*)> add = [&](TfrxComponent* c,
                                                                    QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, c->objectName().isEmpty() ? c->ClassName() : c->objectName());
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(c));
        item->setToolTip(0, ClassCaption(c->ClassName()));
        for (TfrxComponent* child : c->Objects())
            add(child, item);
    };
    for (TfrxComponent* c : FDoc.Report().Objects())
        add(c, nullptr);
    expandAll();
    FSyncing = false;
    // The rebuilt tree takes the document's selection again, since clear() dropped it.
    PushSelection();
}

void TfrxReportTree::PushSelection() {
    // While a rebuild is pending, the items may not match the report, so the selection waits for
    // Reload, which ends by calling this.
    if (FSyncing || FPending)
        return;
    FSyncing = true;
    clearSelection();
    QSet<void*> chosen;
    for (TfrxComponent* c : FDoc.Selection())
        chosen.insert(c);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (chosen.contains((*it)->data(0, Qt::UserRole).value<void*>())) {
            (*it)->setSelected(true);
            scrollToItem(*it);
        }
    FSyncing = false;
}

void TfrxReportTree::PullSelection() {
    if (FSyncing)
        return;
    std::vector<TfrxComponent*> objects;
    TfrxPage* page = nullptr;
    // The page of the first selected object with a page decides which page is shown.
    for (QTreeWidgetItem* item : selectedItems()) {
        auto* c = static_cast<TfrxComponent*>(item->data(0, Qt::UserRole).value<void*>());
        if (!c)
            continue;
        objects.push_back(c);
        if (!page)
            page = c->Page();
    }
    // Choosing an object of another page turns to that page first.
    if (page && page != FDoc.CurrentPage()) {
        const auto pages = FDoc.DesignPages();
        auto it = std::find(pages.begin(), pages.end(), page);
        if (it != pages.end())
            FDoc.SetCurrentPage(int(it - pages.begin()));
    }
    // FSyncing makes the echoing PushSelection return at once, so the user's selection in the tree
    // is left as it stands.
    FSyncing = true;
    FDoc.Select(objects);
    FSyncing = false;
}

}  // namespace reportengine
