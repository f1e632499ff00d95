// Arrays, the array intrinsics and "with" of the interpreter; see Script.h. Arrays are values
// (copy on assignment, shared storage until one copy changes); an item is changed in place through
// the address of the variable that holds it, so filling an array in a loop stays linear.
#include "reportengine/script/HostSite.h"
#include "reportengine/script/Script.h"
#include "reportengine/script/ScriptTexts.h"

#include <algorithm>

namespace script {

using platform::Variant;
using platform::VarType;

// Builds, reads and writes array values and string characters for the interpreter, and runs the
// Assigned, Low, High, cast and SetLength intrinsics and the with statement. Reads go through
// IndexValue on a copy of the value. Writes prefer Address, which finds the variable or array item
// itself so SetIndexed can store into it in place. When there is no address, AssignIndex changes a
// copy and assigns it back. ArrayType shapes carry the bounds: static shapes count from Low,
// dynamic ones from 0, and Inner describes the next dimension.
Variant Script::NewArray(const ArrayType& shape) {
    QList<Variant> items;
    // A dynamic shape starts empty. A static one gets High - Low + 1 items at once, so [2..4]
    // gives 3, each a nested array for a further dimension or the element type's default.
    if (!shape.Dynamic) {
        items.reserve(qsizetype(shape.High - shape.Low + 1));
        for (int64_t i = shape.Low; i <= shape.High; ++i)
            items.append(shape.Inner ? NewArray(*shape.Inner) : DefaultValue(shape.Element));
    }
    return Variant(items);
}

// The position of index in the array's items: static arrays count from their low bound, others
// from 0. Out of range fails with the index as written.
int64_t Script::ArrayOffset(const Variant& array, const ArrayType* shape, int64_t index,
                            const Pos& at) const {
    // Static shapes subtract their low bound: with [5..7], index 6 is offset 1. Without a shape,
    // as for a list, the index is the offset.
    const int64_t low = shape && !shape->Dynamic ? shape->Low : 0;
    const int64_t offset = index - low;
    if (offset < 0 || offset >= array.Items().size())
        Fail(at, ScriptTexts()("ArrayIndex").arg(index));
    return offset;
}

// Returns the storage of a local or global variable, or of an item inside one, so the caller can
// change it in place. Every other expression or binding gives nullptr, and the caller falls back
// to evaluating and assigning.
Variant* Script::Address(Expr& e, Frame& f) {
    if (e.Kind == ExprKind::Name) {
        const Binding* b = &e.Bound;
        // Inside a with, a name is a variable only if no with object has a member of that name; in
        // that case the binding outside the with applies.
        if (b->Kind == BindKind::With) {
            QObject* object = nullptr;
            if (WithObject(e, f, object))
                return nullptr;  // a property, not a variable
            b = &e.Site->Outer;
        }
        return b->Kind == BindKind::Local || b->Kind == BindKind::Global ? Slot(*b, f) : nullptr;
    }
    if (e.Kind != ExprKind::Index)
        return nullptr;
    // The indexes are evaluated before the left side's address is taken, for the reason given at
    // SetIndexed.
    const std::vector<int64_t> indexes = EvalIndexes(e, f);
    Variant* cell = Address(*e.Left, f);
    const ArrayType* shape = e.Array.get();
    // Each index steps one dimension deeper, so a[1,2] takes item 1 and then item 2 of it. A
    // non-array on the way, such as a string, gives nullptr, so string characters are changed
    // through a copy.
    for (int64_t index : indexes) {
        if (!cell || !cell->IsArray())
            return nullptr;
        cell = &cell->MutableItems()[qsizetype(ArrayOffset(*cell, shape, index, e.At))];
        shape = shape ? shape->Inner.get() : nullptr;
    }
    return cell;
}

namespace {

// Characters count from 1: for 'abc', index 2 gives 'b', and 0 or 4 fail.
Variant IndexString(const Variant& text, int64_t i, const Pos& at,
                    const std::function<void(const Pos&, const QString&)>& fail) {
    const QString s = text.ToString();
    if (i < 1 || i > s.size())
        fail(at, ScriptTexts()("StringIndex").arg(i));
    return Variant(QString(s[qsizetype(i - 1)]));
}

}  // namespace

// Applies each index of e in turn to container, which is a copy of the value, so a function called
// by a later index cannot change what is read. A string yields a one-character string, which a
// further index 1 can still read.
Variant Script::IndexValue(Variant container, Expr& e, Frame& f) {
    const ArrayType* shape = e.Array.get();
    for (auto& arg : e.Args) {
        const int64_t i = Eval(*arg, f).ToInt64();
        if (container.Type() == VarType::String) {
            container = IndexString(container, i, e.At,
                                    [this](const Pos& at, const QString& m) { Fail(at, m); });
        } else if (container.IsArray()) {
            // The item is copied out first, so container is never assigned from a reference into
            // its own items.
            Variant item = container.Items()[qsizetype(ArrayOffset(container, shape, i, e.At))];
            container = std::move(item);
            shape = shape ? shape->Inner.get() : nullptr;
        } else {
            Fail(e.At, ScriptTexts()("IndexOnlyStringOrArray"));
        }
    }
    return container;
}

std::vector<int64_t> Script::EvalIndexes(Expr& e, Frame& f) {
    std::vector<int64_t> indexes;
    indexes.reserve(e.Args.size());
    for (auto& arg : e.Args)
        indexes.push_back(Eval(*arg, f).ToInt64());
    return indexes;
}

// The indexes are evaluated before: nothing may run between taking an item's address and storing
// into it, or a function called by an index could free the item.
void Script::SetIndexed(Variant& container, Expr& target, const std::vector<int64_t>& indexes,
                        const Variant& value) {
    const ArrayType* shape = target.Array.get();
    Variant* cell = &container;
    for (size_t k = 0; k < indexes.size(); ++k) {
        const int64_t i = indexes[k];
        // A string can only be the last step. Its character at i, counted from 1, is replaced:
        // 'abc' with i 2 and 'x' gives 'axc'. The value must be exactly one character. A string
        // earlier on the way fails below as not indexable.
        if (cell->Type() == VarType::String && k + 1 == indexes.size()) {
            QString text = cell->ToString();
            if (i < 1 || i > text.size())
                Fail(target.At, ScriptTexts()("StringIndex").arg(i));
            const QString c = value.ToString();
            if (c.size() != 1)
                Fail(target.At, ScriptTexts()("OneCharacterExpected"));
            text[qsizetype(i - 1)] = c[0];
            *cell = Variant(text);
            return;
        }
        if (!cell->IsArray())
            Fail(target.At, ScriptTexts()("IndexOnlyStringOrArray"));
        const int64_t offset = ArrayOffset(*cell, shape, i, target.At);
        cell = &cell->MutableItems()[qsizetype(offset)];
        // The value is coerced to what the shape says is stored there: an array for a further
        // dimension, otherwise the element type. Without a shape it is stored unchanged.
        if (k + 1 == indexes.size()) {
            *cell = shape ? (shape->Inner ? Coerce(value, TypeKind::Array)
                                          : Coerce(value, shape->Element))
                          : value;
            return;
        }
        shape = shape ? shape->Inner.get() : nullptr;
    }
}

// A registered property with indexes (Items[i] served by a dispatcher), as opposed to a list
// property whose value is indexed after it is read.
bool Script::FindIndexedProperty(QObject* object, const QString& name, HostSite& site) {
    // Q_PROPERTY and invokable matches never count; only a registered property whose heading has
    // parameters does.
    return FindMember(object, name, site) && site.Member && site.Member->IsProperty &&
           !site.Member->Heading->Params.empty();
}

Variant Script::EvalIndex(Expr& e, Frame& f) {
    // With a member on the left, an indexed host property takes the indexes as its parameters; any
    // other member is read and its value is indexed.
    if (e.Left->Kind == ExprKind::Member) {
        Expr& m = *e.Left;
        Variant base = Eval(*m.Left, f);
        if (!base.IsArray()) {
            QObject* object = LiveObject(base, m.At);
            HostSite& site = SiteOf(m);
            if (FindIndexedProperty(object, m.Name, site)) {
                std::vector<Variant> indexes = EvalArgs(e.Args, f);
                return ServeHost(object, site, indexes, false, Variant(), nullptr, f, m.At);
            }
            return IndexValue(ReadMember(object, m.Name, site, nullptr, nullptr, f, m.At), e, f);
        }
        // Strings on a list is the list itself, so the list is indexed directly.
        if (m.Name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0)
            return IndexValue(base, e, f);
        return IndexValue(MemberValue(base, m, f), e, f);
    }
    return IndexValue(Eval(*e.Left, f), e, f);
}

void Script::AssignIndex(Expr& target, const Variant& value, Frame& f) {
    if (target.Left->Kind == ExprKind::Member) {
        Expr& m = *target.Left;
        Variant base = Eval(*m.Left, f);
        if (!base.IsArray()) {
            QObject* object = LiveObject(base, m.At);
            HostSite& site = SiteOf(m);
            if (FindIndexedProperty(object, m.Name, site)) {
                std::vector<Variant> indexes = EvalArgs(target.Args, f);
                WriteMember(object, m.Name, site, value, &indexes, m.At);
                return;
            }
            // A list property: change the list, then store it back (Memo1.Lines[0] := 'x').
            Variant list = ReadMember(object, m.Name, site, nullptr, nullptr, f, m.At);
            SetIndexed(list, target, EvalIndexes(target, f), value);
            WriteMember(object, m.Name, site, list, nullptr, m.At);
            return;
        }
        // Strings on a list variable: a copy of the list is changed and the whole list is assigned
        // back to the variable.
        if (m.Name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            SetIndexed(base, target, EvalIndexes(target, f), value);
            Assign(*m.Left, base, f);
            return;
        }
    }
    // In the plain case the item is changed in place through the variable's address. Otherwise,
    // for example for a with property or a host name, the container is evaluated, a copy is
    // changed and the copy is assigned back.
    const std::vector<int64_t> indexes = EvalIndexes(target, f);
    if (Variant* cell = Address(*target.Left, f)) {
        SetIndexed(*cell, target, indexes, value);
        return;
    }
    Variant container = Eval(*target.Left, f);
    SetIndexed(container, target, indexes, value);
    Assign(*target.Left, container, f);
}

namespace {

using ArrayMaker = Variant (*)(const ArrayType&);

// Sets the array in cell to lengths[k] items, cutting from the end or appending new ones, and then
// resizes each item to the next length. A non-array cell becomes an empty array first. Only
// dynamic inner shapes are resized further; a static inner array keeps its bounds. For example,
// SetLength(a, 2, 3) on an array of array of Integer gives 2 items of 3 default elements each.
void Resize(Variant& cell, const ArrayType& shape, const std::vector<int64_t>& lengths, size_t k,
            ArrayMaker make) {
    if (!cell.IsArray())
        cell = Variant(QList<Variant>());
    QList<Variant>& items = cell.MutableItems();
    const qsizetype n = qsizetype(lengths[k]);
    if (items.size() > n)
        items.resize(n);
    while (items.size() < n)
        items.append(shape.Inner ? make(*shape.Inner) : DefaultValue(shape.Element));
    if (k + 1 < lengths.size() && shape.Inner && shape.Inner->Dynamic)
        for (Variant& item : items)
            Resize(item, *shape.Inner, lengths, k + 1, make);
}

}  // namespace

Variant Script::EvalIntrinsic(Expr& e, Frame& f) {
    switch (Intrinsic(e.Bound.Index)) {
        // An object counts as assigned when it is not nil; any other value counts when it is not
        // null or empty.
        case Intrinsic::Assigned: {
            const Variant v = Eval(*e.Args[0], f);
            if (v.IsObject())
                return Variant(v.ToObject() != nullptr);
            return Variant(!v.IsNullOrEmpty());
        }
        case Intrinsic::Low:
        case Intrinsic::High: {
            const Variant v = Eval(*e.Args[0], f);
            const bool low = Intrinsic(e.Bound.Index) == Intrinsic::Low;
            // Arrays give 0 and count - 1, so an empty array has High -1. Strings give 1 and their
            // length, so an empty string has High 0.
            if (v.IsArray())
                return Variant(int(low ? 0 : v.Items().size() - 1));
            if (v.Type() == VarType::String)
                return Variant(int(low ? 1 : v.ToString().size()));
            Fail(e.At, ScriptTexts()("ArrayOrStringExpected"));
        }
        case Intrinsic::Cast:
            return Coerce(Eval(*e.Args[0], f), e.Bound.Type);
        case Intrinsic::SetLength: {
            std::vector<int64_t> lengths;
            int64_t total = 1;
            // The arguments after the first are the lengths, with negatives clamped to 0. Each
            // length, and their running product, must stay within MaxArrayItems. A zero counts as
            // 1 in the product, so lengths 0 and 5 give a total of 5.
            for (size_t i = 1; i < e.Args.size(); ++i) {
                lengths.push_back(std::max<int64_t>(Eval(*e.Args[i], f).ToInt64(), 0));
                if (lengths.back() > MaxArrayItems ||
                    (total *= std::max<int64_t>(lengths.back(), 1)) > MaxArrayItems)
                    Fail(e.Args[i]->At, ScriptTexts()("ArrayTooLarge"));
            }
            // The address is taken only after all lengths are evaluated, as at SetIndexed. An
            // array not held in a variable cannot be resized.
            Variant* cell = Address(*e.Args[0], f);
            if (!cell)
                Fail(e.Args[0]->At, ScriptTexts()("VariableExpected"));
            Resize(*cell, *e.Array, lengths, 0, &Script::NewArray);
            return Variant();
        }
    }
    return Variant();
}

// Each with expression must give a live object. That object is stored in its slot, where
// WithObject looks it up when names in the body are resolved.
Script::Flow Script::ExecWith(Stmt& s, Frame& f) {
    for (size_t i = 0; i < s.Args.size(); ++i) {
        Variant v = Eval(*s.Args[i], f);
        LiveObject(v, s.Args[i]->At);
        *Slot(s.WithSlots[i], f) = v;
    }
    return Exec(*s.Then, f);
}

}  // namespace script
