// Canonical template writing: one element per object, two-space indentation, LF line ends,
// attributes in property declaration order followed by the attributes kept from reading.
#include "reportengine/io/TemplateFile.h"
#include "reportengine/io/TemplateValues.h"
#include "reportengine/model/ClassRegistry.h"

namespace reportengine {

namespace {

// Makes text fit for an attribute value. Markup characters and the quote become entities, and CR,
// LF and tab become character references, because XML attribute normalisation would turn the
// literal characters into spaces. For example, "a<b\n" becomes "a&lt;b&#10;". Other characters
// below 0x20 and U+FFFE/U+FFFF are dropped.
QString Escape(const QString& text) {
    QString out;
    // Only a lower bound, since entities make the output longer.
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\r':
                out += QLatin1String("&#13;");
                break;
            case '\n':
                out += QLatin1String("&#10;");
                break;
            case '\t':
                out += QLatin1String("&#9;");
                break;
            default:
                // Other control characters cannot appear in XML 1.0 at all.
                if (c.unicode() >= 0x20 && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                    out += c;
        }
    }
    return out;
}

// Builds the whole document in Out. Element is the entry point and recurses through owned objects,
// with depth giving two spaces of indentation per level.
class Writer {
public:
    QString Out;

    // The start tag is left open; the first child of any kind calls begin, which finishes it with
    // ">\n", and with no children Close ends it as "/>". Children come in a fixed order: datasets,
    // variables, query parameters, owned objects, then kept unknown elements.
    void Element(const TfrxComponent& c, int depth) {
        Open(c.ClassName(), Attributes(c), depth);
        bool any = false;
        auto begin = [&] {
            if (!any)
                Out += QLatin1String(">\n");
            any = true;
        };
        // Only the report carries Datasets and Variables lists; an empty list writes nothing.
        if (auto* report = qobject_cast<const TfrxReport*>(&c)) {
            if (!report->DataSets.empty()) {
                begin();
                DataSets(*report, depth + 1);
            }
            if (report->Variables.Count() > 0) {
                begin();
                Variables(*report, depth + 1);
            }
        }
        if (auto* query = qobject_cast<const TfrxCustomQuery*>(&c);
            query && query->Params.Count()) {
            begin();
            Parameters(*query, depth + 1);
        }
        for (const TfrxComponent* child : c.Objects()) {
            begin();
            Element(*child, depth + 1);
        }
        // Each kept element is raw XML text written unchanged after one level of indentation; its
        // inner lines keep whatever indentation they had.
        for (const QByteArray& kept : c.ExtraElements) {
            begin();
            Indent(depth + 1);
            Out += QString::fromUtf8(kept) + QLatin1Char('\n');
        }
        Close(c.ClassName(), any, depth);
    }

private:
    using Attrs = QList<QPair<QString, QString>>;

    // Builds attributes in stored-property order and leaves out any value equal to the registered
    // prototype's, so mainly changes from defaults are written.
    static Attrs Attributes(const TfrxComponent& c) {
        Attrs attrs;
        const TfrxComponent* proto = TfrxClassRegistry::Instance().Prototype(c.ClassName());
        ForEachStoredProperty(const_cast<TfrxComponent&>(c), true, [&](const PropertySlot& slot) {
            QVariant value = slot.Property.read(slot.Target);
            // A reference is written as its target's name, and not at all when it is unset or the
            // target has no name; it skips the prototype comparison.
            if (IsReferenceType(slot.Property)) {
                auto* target = qvariant_cast<QObject*>(value);
                if (target && !target->objectName().isEmpty())
                    attrs.append({slot.Path, target->objectName()});
                return;
            }
            // Name also skips the prototype comparison and is written exactly when the object has
            // a name.
            if (slot.Path == QLatin1String("Name")) {
                if (!c.objectName().isEmpty())
                    attrs.append({slot.Path, c.objectName()});
                return;
            }
            // Without a registered prototype for the class, every stored value is written;
            // otherwise the prototype's value, read through the same slot chain, is compared as a
            // QVariant.
            if (proto && ReadChain(*proto, slot.Chain) == value)
                return;
            attrs.append({slot.Path, FormatValue(slot.Property, value)});
        });
        // A kept attribute is appended only when no earlier attribute has its name, so a written
        // property wins and duplicates among kept ones appear once.
        for (const auto& extra : c.ExtraAttributes) {
            bool known = false;
            for (const auto& a : attrs)
                known = known || a.first == extra.first;
            if (!known)
                attrs.append(extra);
        }
        return attrs;
    }

    void Indent(int depth) { Out += QString(depth * 2, QLatin1Char(' ')); }

    // Leaves the tag unterminated so that the caller adds ">" or "/>".
    void Open(const QString& tag, const Attrs& attrs, int depth) {
        Indent(depth);
        Out += QLatin1Char('<') + tag;
        for (const auto& a : attrs)
            Out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + Escape(a.second) +
                   QLatin1Char('"');
    }

    void Close(const QString& tag, bool hadChildren, int depth) {
        if (!hadChildren) {
            Out += QLatin1String("/>\n");
            return;
        }
        Indent(depth);
        Out += QLatin1String("</") + tag + QLatin1String(">\n");
    }

    // Writes a wrapper element holding one self-closing <item> per entry; callers call it only for
    // non-empty lists.
    void List(const QString& tag, const QList<Attrs>& items, int depth) {
        Indent(depth);
        Out += QLatin1Char('<') + tag + QLatin1String(">\n");
        for (const Attrs& item : items) {
            Open(QStringLiteral("item"), item, depth + 1);
            Out += QLatin1String("/>\n");
        }
        Indent(depth);
        Out += QLatin1String("</") + tag + QLatin1String(">\n");
    }

    // A linked dataset supplies its current names; an entry whose dataset is gone writes the names
    // stored in the entry.
    void DataSets(const TfrxReport& r, int depth) {
        QList<Attrs> items;
        for (const TfrxDataSetItem& d : r.DataSets) {
            QString name = d.DataSet ? d.DataSet->objectName() : d.Name;
            QString user = d.DataSet ? d.DataSet->UserName() : d.UserName;
            items.append(
                {{QStringLiteral("DataSet"), name}, {QStringLiteral("DataSetName"), user}});
        }
        List(QStringLiteral("Datasets"), items, depth);
    }

    // A category is written as a Name with a leading space and no Value: category "Totals" becomes
    // Name=" Totals".
    void Variables(const TfrxReport& r, int depth) {
        QList<Attrs> items;
        for (const TfrxVariable& v : r.Variables.Items()) {
            if (v.IsCategory)
                items.append({{QStringLiteral("Name"), QLatin1Char(' ') + v.Name}});
            else
                items.append({{QStringLiteral("Name"), v.Name},
                              {QStringLiteral("Value"), v.Value.ToString()}});
        }
        List(QStringLiteral("Variables"), items, depth);
    }

    void Parameters(const TfrxCustomQuery& q, int depth) {
        QList<Attrs> items;
        for (int i = 0; i < q.Params.Count(); ++i) {
            const TfrxParamItem& p = q.Params[i];
            Attrs a{{QStringLiteral("Name"), p.Name},
                    {QStringLiteral("DataType"), FieldTypeName(p.DataType)}};
            if (!p.Expression.isEmpty())
                a.append({QStringLiteral("Expression"), p.Expression});
            items.append(a);
        }
        List(QStringLiteral("Parameters"), items, depth);
    }
};

}  // namespace

// Puts the XML declaration first, writes the tree from depth 0, and encodes to UTF-8 once at the
// end, matching the declared encoding.
QByteArray WriteTemplate(const TfrxReport& report) {
    Writer w;
    w.Out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
    w.Element(report, 0);
    return w.Out.toUtf8();
}

}  // namespace reportengine
