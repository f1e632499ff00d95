// Generic template reading: elements become objects through the class registry, attributes become
// properties through reflection (applied in declaration order, so Orientation is set before the
// paper size), references are resolved once every object exists.
#include "reportengine/io/PropData.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/io/TemplateValues.h"
#include "reportengine/model/ClassRegistry.h"
#include "reportengine/model/Pages.h"
#include "reportengine/model/ReportTexts.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <QHash>
#include <QPointer>
#include <climits>
#include <memory>

namespace reportengine {

namespace {

// Children passes depth + 1 for each nested object, and objects directly under the report are at
// depth 0. An element at depth 64 or more is warned about and dropped with its whole subtree; it
// is not kept for writing back, unlike an unknown element.
constexpr int MaxNesting = 64;

// A null libxml string becomes a null QString. Decoding as UTF-8 holds because ReadTemplate
// normalizes the bytes to UTF-8 before parsing.
QString Str(const xmlChar* s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Deleter that lets unique_ptr free the parsed document on every exit from ReadTemplate, including
// the throws that follow parsing.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// A reference attribute recorded while reading and resolved only once every object exists, so a
// reference may name an object declared later in the file. Target is the object that owns the
// property, which may differ from Owner. Path is used for the warning and for keeping the text.
// The QPointers go null if either object is destroyed first, and such entries are skipped.
struct PendingRef {
    QPointer<TfrxComponent> Owner;
    QPointer<QObject> Target;
    QMetaProperty Property;
    QString Path;
    QString Name;
    int Line = 0;
};

int LineOf(xmlNode* node) {
    return int(xmlGetLineNo(node));
}

// What a bad value should have been, for the warning.
QString Expected(const QMetaProperty& p) {
    // Lists the enum's key names, so the warning reads as one of those names joined by commas.
    if (p.isEnumType()) {
        QStringList names;
        const QMetaEnum e = p.enumerator();
        for (int i = 0; i < e.keyCount(); ++i)
            names << QString::fromLatin1(e.key(i));
        return ReportTexts()("ExpectedOneOf").arg(names.join(QStringLiteral(", ")));
    }
    switch (p.metaType().id()) {
        case QMetaType::Bool:
            return ReportTexts()("ExpectedBoolean");
        case QMetaType::Int:
            return ReportTexts()("ExpectedInteger");
        case QMetaType::Double:
            return ReportTexts()("ExpectedNumber");
        default:
            return ReportTexts()("ExpectedOther");
    }
}

// A page the engine could not print on: no paper, or margins that leave nothing between them.
// The report would come out as pages of nothing, or not at all, so the template is refused.
void CheckPageArea(const TfrxReportPage& page, const QString& url, int line) {
    // On the values as the writer keeps them, so that a template saved from one that loads loads.
    auto kept = [](double mm) { return FormatFloat(mm).toDouble(); };
    // Width is the paper minus both side margins. Paper 210 wide with left and right margins of
    // 105 each gives 0, and the template is refused.
    const double paperWidth = kept(page.PaperWidth()), paperHeight = kept(page.PaperHeight());
    const double width = paperWidth - kept(page.LeftMargin) - kept(page.RightMargin);
    const double height = paperHeight - kept(page.TopMargin) - kept(page.BottomMargin);
    // All four must be strictly positive. A NaN fails every one of these comparisons, so it is
    // refused too.
    if (paperWidth > 0 && paperHeight > 0 && width > 0 && height > 0)
        return;
    // The page element's line appears both in the message and as the exception's line.
    throw EReportFileError(ReportTexts()("NoPrintableArea")
                               .arg(url)
                               .arg(line)
                               .arg(page.objectName())
                               .arg(page.PaperWidth())
                               .arg(page.PaperHeight())
                               .arg(page.LeftMargin)
                               .arg(page.RightMargin)
                               .arg(page.TopMargin)
                               .arg(page.BottomMargin),
                           line);
}

// Created once per ReadTemplate call. It walks the tree depth-first, creating objects, collecting
// reference attributes in FRefs and first names in FNames, and then resolves the references.
class Reader {
public:
    Reader(TfrxReport& report, QString url) : FReport(report), FUrl(std::move(url)) {}

    // The report's own attributes go first, then its children. References come last, because they
    // need every object to exist.
    void Root(xmlNode* node) {
        Attributes(node, FReport);
        Children(node, FReport, 0);
        ResolveReferences();
    }

private:
    void Warn(xmlNode* node, const QString& text) { Warn(LineOf(node), text); }
    // Warnings only accumulate in LoadWarnings; reading carries on after each one.
    void Warn(int line, const QString& text) {
        FReport.LoadWarnings << TfrxLoadWarning{FUrl, line, text};
    }

    // Matching is case-insensitive. If two attributes differ only in case, index keeps the later
    // position, so the earlier one is never marked used and lands in ExtraAttributes.
    void Attributes(xmlNode* node, TfrxComponent& c) {
        QList<QPair<QString, QString>> attrs;
        QHash<QString, int> index;  // lower-case name -> position
        for (xmlAttr* a = node->properties; a; a = a->next) {
            xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
            index.insert(Str(a->name).toLower(), int(attrs.size()));
            attrs.append({Str(a->name), Str(v)});
            xmlFree(v);
        }
        std::vector<bool> used(size_t(attrs.size()), false);
        // ExtraAttributes is rebuilt from this element alone. It is filled by leftover attributes,
        // bad values and, later, unresolved references.
        c.ExtraAttributes.clear();
        ForEachStoredProperty(c, false, [&](const PropertySlot& slot) {
            auto it = index.find(slot.Path.toLower());
            // A slot whose path ends in ".Text" also accepts the attribute without that suffix.
            // For example, the slot "Memo.Text" takes an attribute named "memo".
            if (it == index.end() && slot.Path.endsWith(QLatin1String(".Text")))
                it = index.find(slot.Path.chopped(5).toLower());
            if (it == index.end())
                return;
            used[size_t(*it)] = true;
            Apply(node, c, slot, attrs[*it].second);
        });
        // PropData is decoded into lists and scalars. Any other unused attribute is kept verbatim,
        // so saving writes it back.
        for (int i = 0; i < attrs.size(); ++i) {
            if (used[size_t(i)])
                continue;
            if (attrs[i].first == QLatin1String("PropData"))
                PropDataLists(node, c, attrs[i].second);
            else
                c.ExtraAttributes.append(attrs[i]);
        }
    }

    void Apply(xmlNode* node, TfrxComponent& c, const PropertySlot& slot, const QString& text) {
        // Reference properties are deferred to ResolveReferences, and empty text means no
        // reference at all. For other properties, a failure either to parse or to write gives a
        // warning naming the expected form, and the raw text is kept under the slot path.
        if (IsReferenceType(slot.Property)) {
            if (!text.isEmpty())
                FRefs.push_back(
                    PendingRef{&c, slot.Target, slot.Property, slot.Path, text, LineOf(node)});
            return;
        }
        QVariant value;
        if (!ParseValue(slot.Property, text, value) || !slot.Property.write(slot.Target, value)) {
            Warn(node, ReportTexts()("BadValue")
                           .arg(text, c.objectName(), slot.Path, Expected(slot.Property)));
            c.ExtraAttributes.append({slot.Path, text});
        }
    }

    void Children(xmlNode* node, TfrxComponent& parent, int depth) {
        // Only element nodes count; text and comments are ignored. Datasets and Variables are item
        // lists only directly under the report, and Parameters only under a query. Anywhere else
        // these tags go through the class registry like any other element.
        for (xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const QString tag = Str(child->name);
            if (tag == QLatin1String("Datasets") && &parent == &FReport)
                DataSetItems(child);
            else if (tag == QLatin1String("Variables") && &parent == &FReport)
                VariableItems(child);
            else if (tag == QLatin1String("Parameters") && qobject_cast<TfrxCustomQuery*>(&parent))
                ParameterItems(child, static_cast<TfrxCustomQuery&>(parent));
            else
                Object(child, tag, parent, depth);
        }
    }

    void Object(xmlNode* node, const QString& tag, TfrxComponent& parent, int depth) {
        const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find(tag);
        // A tag the registry lacks, or a nested report class, is warned about and kept as raw XML
        // on the parent. Because this runs before the depth check, unknown elements are kept even
        // past the nesting limit.
        if (!info || info->Meta->inherits(&TfrxReport::staticMetaObject)) {
            Warn(node, ReportTexts()("UnknownElement").arg(tag));
            KeepElement(node, parent);
            return;
        }
        if (depth >= MaxNesting) {
            Warn(node, ReportTexts()("TooDeep").arg(tag));
            return;
        }
        TfrxComponent* c = info->Create(&parent);
        // Attaches to the parent only when Create did not already do so.
        if (c->Parent() != &parent)
            c->SetParent(&parent);
        c->SourceLine = LineOf(node);
        Attributes(node, *c);
        // The page is checked after its attributes are applied and before its children are read.
        // The throw aborts the whole read.
        if (auto* page = qobject_cast<TfrxReportPage*>(c))
            CheckPageArea(*page, FUrl, c->SourceLine);
        // Scripts and references reach objects by name: a second object of a name is unreachable.
        if (!c->objectName().isEmpty()) {
            // Names are compared in lower case. The first object keeps the entry, and each later
            // duplicate's warning cites the first one's line.
            const QString key = c->objectName().toLower();
            if (const auto first = FNames.constFind(key); first != FNames.constEnd())
                Warn(node, ReportTexts()("DuplicateName").arg(c->objectName()).arg(*first));
            else
                FNames.insert(key, c->SourceLine);
        }
        Children(node, *c, depth + 1);
    }

    // Serializes the element and its subtree unformatted and stores the bytes on the parent. If
    // the buffer cannot be created or the dump fails, the element is lost without a warning.
    static void KeepElement(xmlNode* node, TfrxComponent& parent) {
        xmlBuffer* buffer = xmlBufferCreate();
        if (!buffer)
            return;
        if (xmlNodeDump(buffer, node->doc, node, 0, 0) >= 0)
            parent.ExtraElements.append(QByteArray(
                reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
    }

    // Names keep their exact case. A repeated name overwrites the earlier value.
    static QHash<QString, QString> ItemAttributes(xmlNode* item) {
        QHash<QString, QString> values;
        for (xmlAttr* a = item->properties; a; a = a->next) {
            xmlChar* v = xmlNodeListGetString(item->doc, a->children, 1);
            values.insert(Str(a->name), Str(v));
            xmlFree(v);
        }
        return values;
    }

    template <class F>
    void Items(xmlNode* list, F each) {
        for (xmlNode* item = list->children; item; item = item->next)
            if (item->type == XML_ELEMENT_NODE)
                each(ItemAttributes(item));
    }

    void DataSetItems(xmlNode* list) {
        Items(list, [&](const QHash<QString, QString>& a) {
            AddDataSet(a.value(QStringLiteral("DataSet")), a.value(QStringLiteral("DataSetName")));
        });
    }
    // The DataSet pointer stays null until ResolveReferences. The user name falls back to the name
    // when it is empty.
    void AddDataSet(const QString& name, const QString& user) {
        FReport.DataSets.push_back(TfrxDataSetItem{nullptr, name, user.isEmpty() ? name : user});
    }

    void VariableItems(xmlNode* list) {
        Items(list, [&](const QHash<QString, QString>& a) {
            AddVariable(a.value(QStringLiteral("Name")), a.value(QStringLiteral("Value")));
        });
    }
    void AddVariable(const QString& name, const QString& value) {
        // A leading space marks a category, so " Totals" adds the category "Totals" and the value
        // is ignored.
        if (name.startsWith(QLatin1Char(' ')))
            FReport.Variables.AddCategory(name.mid(1));
        else
            FReport.Variables.Set(name, value);
    }

    void ParameterItems(xmlNode* list, TfrxCustomQuery& query) {
        Items(list, [&](const QHash<QString, QString>& a) {
            AddParameter(query, a.value(QStringLiteral("Name")),
                         a.value(QStringLiteral("DataType")),
                         a.value(QStringLiteral("Expression")));
        });
    }
    static void AddParameter(TfrxCustomQuery& query, const QString& name, const QString& type,
                             const QString& expression) {
        TfrxParamItem& item = query.Params.Add(name);
        // A type name the lookup does not know (negative code) becomes ftUnknown. The parameter is
        // added either way.
        int code = FieldTypeFromName(type);
        item.DataType = code < 0 ? platform::ftUnknown : platform::TFieldType(code);
        item.Expression = expression;
    }

    void PropDataLists(xmlNode* node, TfrxComponent& c, const QString& hex) {
        std::vector<PropEntry> entries;
        // A decode failure warns, but whatever entries were decoded are still applied.
        if (!DecodePropData(hex, entries))
            Warn(node, ReportTexts()("BadPropData").arg(c.objectName()));
        for (const PropEntry& e : entries) {
            if (e.Name == QLatin1String("Datasets") && &c == &FReport) {
                // Values come in pairs (name, user name). A last group holding only one value gets
                // an empty user name.
                for (const auto& g : e.Value.Groups(2))
                    AddDataSet(g.at(0), g.size() > 1 ? g[1] : QString());
            } else if (e.Name == QLatin1String("Variables") && &c == &FReport) {
                for (const auto& g : e.Value.Groups(2))
                    AddVariable(g.at(0), g.size() > 1 ? g[1] : QString());
            } else if ((e.Name == QLatin1String("Parameters") ||
                        e.Name == QLatin1String("Params")) &&
                       qobject_cast<TfrxCustomQuery*>(&c)) {
                // Values come in triples: name, data type and expression.
                for (const auto& g : e.Value.Groups(3))
                    AddParameter(static_cast<TfrxCustomQuery&>(c), g.at(0),
                                 g.size() > 1 ? g[1] : QString(), g.size() > 2 ? g[2] : QString());
            } else if (!e.Value.IsList) {
                ScalarFromPropData(node, c, e);
            }
        }
    }
    // Position of a non-visual component and similar plain values.
    void ScalarFromPropData(xmlNode* node, TfrxComponent& c, const PropEntry& e) {
        // The property is looked up by its exact name. Unknown, read-only or reference-typed
        // properties and unparseable values are dropped without a warning, unlike attributes.
        int i = c.metaObject()->indexOfProperty(e.Name.toLatin1().constData());
        if (i < 0)
            return;
        QMetaProperty p = c.metaObject()->property(i);
        QVariant value;
        if (p.isWritable() && !IsReferenceType(p) && ParseValue(p, e.Value.Text, value))
            p.write(&c, value);
    }

    void ResolveReferences() {
        QHash<QString, TfrxComponent*> names;
        const std::vector<TfrxComponent*> all = FReport.AllObjects();
        // Walking backwards lets earlier objects overwrite later ones in the hash. With two
        // objects named "Data1", the one first in AllObjects wins, which matches the DuplicateName
        // warning.
        for (auto it = all.rbegin(); it != all.rend(); ++it)  // backwards: the first one wins
            if (!(*it)->objectName().isEmpty())
                names.insert((*it)->objectName().toLower(), *it);
        auto find = [&](const QString& name) { return names.value(name.toLower()); };
        // A dataset name that is missing, or that belongs to a non-dataset, leaves the pointer
        // null without a warning.
        for (TfrxDataSetItem& item : FReport.DataSets)
            item.DataSet = qobject_cast<TfrxDataSet*>(find(item.Name));
        for (const PendingRef& ref : FRefs) {
            if (!ref.Owner || !ref.Target)
                continue;
            TfrxComponent* target = find(ref.Name);
            QVariant v = QVariant::fromValue<QObject*>(target);
            const QMetaObject* wanted = ref.Property.metaType().metaObject();
            // The write is attempted only when the property type has a meta object and the target
            // inherits it. A name found with the wrong class is therefore treated as missing.
            if (target && wanted && target->metaObject()->inherits(wanted) &&
                ref.Property.write(ref.Target, v))
                continue;
            // Kept as text so that saving the template loses nothing.
            ref.Owner->ExtraAttributes.append({ref.Path, ref.Name});
            Warn(ref.Line, MissingReferenceText(ref.Owner->objectName(), ref.Path, ref.Name));
        }
    }

    TfrxReport& FReport;
    QString FUrl;
    std::vector<PendingRef> FRefs;
    QHash<QString, int> FNames;  // lower-case object name -> line of its first object
};

}  // namespace

QString MissingReferenceText(const QString& owner, const QString& path, const QString& name) {
    return ReportTexts()("NoSuchObject").arg(owner, path, name);
}

void ReadTemplate(TfrxReport& report, const QByteArray& bytes, const QString& url) {
    const QByteArray text = NormalizeTemplateBytes(bytes);
    // xmlReadMemory takes an int length.
    if (text.size() > INT_MAX)
        throw EReportFileError(ReportTexts()("FileTooLarge").arg(url), 0);
    // NONET stops network fetches during parsing. NOERROR and NOWARNING silence libxml's own
    // output, and the error is read back through xmlGetLastError instead.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(text.constData(), int(text.size()),
                                                       url.toUtf8().constData(), "UTF-8", options));
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        int line = e ? e->line : 0;
        QString reason = e && e->message
                             ? Str(reinterpret_cast<const xmlChar*>(e->message)).trimmed()
                             : QStringLiteral("not an XML document");
        throw EReportFileError(QStringLiteral("%1:%2: %3").arg(url).arg(line).arg(reason), line,
                               e ? e->int2 : 0);
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The root name must be exactly TfrxReport. This check and the parse errors above come before
    // Clear, so the report is unchanged when they throw.
    if (!root || Str(root->name) != QLatin1String("TfrxReport"))
        throw EReportFileError(QStringLiteral("%1: not a report template (the root element is not "
                                              "TfrxReport)")
                                   .arg(url),
                               root ? int(xmlGetLineNo(root)) : 0);
    report.Clear();
    report.SetLoading(true);
    // Any exception, not only the page check, turns loading off, empties the report and is
    // rethrown.
    try {
        Reader(report, url).Root(root);
    } catch (...) {
        // Refused part-way (a page without a printable area): nothing half-read stays behind.
        report.SetLoading(false);
        report.Clear();
        throw;
    }
    report.SetLoading(false);
}

}  // namespace reportengine
