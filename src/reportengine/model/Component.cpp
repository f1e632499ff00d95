/*
 * Keeps each component's parent pointer and ordered child vector in step with QObject parenting,
 * so that SetParent, the destructor and ClearObjects update both sides of the link together.
 * Report, Page, FindObject and UsedFont climb the FParent chain, while AllObjects and FindIn walk
 * the child vectors depth first. Property copying goes through Qt meta-properties and recurses
 * into sub-object properties instead of replacing them.
 */
#include "reportengine/model/Component.h"

#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"

#include <QMetaProperty>
#include <algorithm>

namespace reportengine {

namespace {

// Non-null only when the property's type is a pointer to a QObject class; the result is that
// class's meta-object.
const QMetaObject* PropertyClass(const QMetaProperty& property) {
    QMetaType type = property.metaType();
    return (type.flags() & QMetaType::PointerToQObject) ? type.metaObject() : nullptr;
}

TfrxComponent* FindIn(const TfrxComponent* root, const QString& name) {
    for (TfrxComponent* c : root->Objects()) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
        if (TfrxComponent* found = FindIn(c, name))
            return found;
    }
    return nullptr;
}

}  // namespace

bool IsPersistentType(const QMetaProperty& property) {
    const QMetaObject* meta = PropertyClass(property);
    return meta && meta->inherits(&TfrxPersistent::staticMetaObject);
}

// Requiring a writable property excludes read-only pointer properties, such as the sub-object
// getters, from being treated as references.
bool IsReferenceType(const QMetaProperty& property) {
    const QMetaObject* meta = PropertyClass(property);
    return meta && property.isWritable() && meta->inherits(&TfrxComponent::staticMetaObject);
}

void CopyStoredProperties(const QObject& source, QObject& target) {
    const QMetaObject* meta = target.metaObject();
    // Starts past QObject's own properties, so objectName is not copied at this level.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        QMetaProperty p = meta->property(i);
        if (!p.isStored())
            continue;
        // Sub-object properties are read-only pointers to members, so the copy recurses into the
        // target's existing object rather than assigning a pointer; when either side reads null
        // the property is skipped.
        if (IsPersistentType(p)) {
            auto* from = qvariant_cast<QObject*>(p.read(&source));
            auto* to = qvariant_cast<QObject*>(p.read(&target));
            if (from && to)
                CopyStoredProperties(*from, *to);
        } else if (p.isWritable()) {
            p.write(&target, p.read(&source));
        }
    }
}

void TfrxPersistent::Assign(const TfrxPersistent& source) {
    CopyStoredProperties(source, *this);
}

// Converts points to 96-dpi pixels, rounds, and stores the result negated: 10 pt gives 10*96/72 =
// 13.33, plus 0.5 truncates to 13, so Height becomes -13.
void TfrxFont::SetSize(double points) {
    Height = -int(points * 96.0 / 72.0 + 0.5);
}

// Size is not compared because it is derived from Height.
bool TfrxFont::operator==(const TfrxFont& o) const {
    return Charset == o.Charset && Color == o.Color && Height == o.Height && Name == o.Name &&
           Style == o.Style;
}

TfrxComponent::TfrxComponent(TfrxComponent* parent) {
    if (parent)
        SetParent(parent);
}

// Children are deleted first; each child's destructor calls SetParent(nullptr), which unlinks it
// from this object's list before this object detaches from its own parent.
TfrxComponent::~TfrxComponent() {
    ClearObjects();
    SetParent(nullptr);
}

// Terminates only because each deleted child removes itself from FObjects in its destructor;
// taking the back element avoids shifting the vector.
void TfrxComponent::ClearObjects() {
    while (!FObjects.empty())
        delete FObjects.back();
}

// The object leaves its old list first, so re-parenting to the same parent moves it to the end or
// to index. An index past the end appends: with 3 children, index 3 or 5 both go last.
void TfrxComponent::SetParent(TfrxComponent* parent, int index) {
    if (FParent) {
        auto& list = FParent->FObjects;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FParent = parent;
    setParent(parent);
    if (!parent)
        return;
    auto& list = parent->FObjects;
    if (index < 0 || size_t(index) > list.size())
        list.push_back(this);
    else
        list.insert(list.begin() + index, this);
}

// Pre-order: each child comes before its own descendants.
std::vector<TfrxComponent*> TfrxComponent::AllObjects() const {
    std::vector<TfrxComponent*> result;
    for (TfrxComponent* c : FObjects) {
        result.push_back(c);
        std::vector<TfrxComponent*> below = c->AllObjects();
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

// The walk starts at this object, so a report returns itself.
TfrxReport* TfrxComponent::Report() const {
    for (const TfrxComponent* c = this; c; c = c->FParent)
        if (auto* r = qobject_cast<TfrxReport*>(const_cast<TfrxComponent*>(c)))
            return r;
    return nullptr;
}

TfrxPage* TfrxComponent::Page() const {
    for (const TfrxComponent* c = this; c; c = c->FParent)
        if (auto* p = qobject_cast<TfrxPage*>(const_cast<TfrxComponent*>(c)))
            return p;
    return nullptr;
}

QObject* TfrxComponent::ReportObject() const {
    return Report();
}
QObject* TfrxComponent::PageObject() const {
    return Page();
}

// Climbs to the topmost owner, tests it, then searches downward; the first depth-first match wins,
// and an empty name always gives null.
TfrxComponent* TfrxComponent::FindObject(const QString& name) const {
    const TfrxComponent* root = this;
    while (root->FParent)
        root = root->FParent;
    if (root->objectName().compare(name, Qt::CaseInsensitive) == 0 && !name.isEmpty())
        return const_cast<TfrxComponent*>(root);
    return name.isEmpty() ? nullptr : FindIn(root, name);
}

// Strips any namespace qualifier: "reportengine::TfrxMemoView" becomes "TfrxMemoView".
QString TfrxComponent::ClassName() const {
    QString name = QString::fromLatin1(metaObject()->className());
    int colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// At the top of the chain, falls back to one shared default-constructed font (Arial, Height -13).
const TfrxFont& TfrxComponent::UsedFont() const {
    static const TfrxFont defaultFont;
    return FParent ? FParent->UsedFont() : defaultFont;
}

// The kept unknown attributes and elements are copied too, so the copy writes back the same
// unknown content.
void TfrxComponent::AssignProperties(const TfrxComponent& source) {
    CopyStoredProperties(source, *this);
    ExtraAttributes = source.ExtraAttributes;
    ExtraElements = source.ExtraElements;
}

}  // namespace reportengine
