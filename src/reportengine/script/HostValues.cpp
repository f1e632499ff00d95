// Qt reflection for scripts; see HostValues.h.
#include "reportengine/script/HostValues.h"
#include "reportengine/script/ScriptTexts.h"

#include "platform/DateTime.h"
#include "reportengine/script/VarOps.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QMetaMethod>
#include <QStringList>

namespace script {

using platform::Variant;

namespace {

// The engine keeps colours as 0x00BBGGRR integers; this one means "no colour".
constexpr int ColorNone = 0x1FFFFFFF;

// Invalid colours and fully transparent ones both become ColorNone, since the integer form has no
// alpha channel.
int ColorToInt(const QColor& c) {
    if (!c.isValid() || c.alpha() == 0)
        return ColorNone;
    // Example: red 0x12, green 0x34, blue 0x56 packs to 0x563412, with red in the lowest byte.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Reverses ColorToInt. A QColor that ColorToInt marked as ColorNone comes back as transparent, so
// the value survives a round trip.
QColor IntToColor(int64_t v) {
    if (v == ColorNone)
        return QColor(Qt::transparent);
    if (v < 0)
        return QColor();  // a system colour: the widget's own
    // Only the low three bytes are read, so any bits above blue are dropped.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Marked noreturn so that the switches below can end a case with it and need no return after.
[[noreturn]] void Fail(const QString& text) {
    throw EScriptRuntime(text);
}

// A value for a parameter of type QVariant: the nearest plain Qt type.
QVariant FromVariantNatural(const Variant& value) {
    // Word and Integer become int, and Currency becomes double. Empty and Null give an invalid
    // QVariant. Any other type falls to its string form.
    switch (value.Type()) {
        case platform::VarType::Bool:
            return QVariant(value.ToBool());
        case platform::VarType::Word:
        case platform::VarType::Integer:
            return QVariant(value.ToInt());
        case platform::VarType::Int64:
            return QVariant(qlonglong(value.ToInt64()));
        case platform::VarType::Double:
        case platform::VarType::Currency:
            return QVariant(value.ToDouble());
        case platform::VarType::Date:
            return QVariant(platform::DateTimeToQDateTime(value.ToDateTime()));
        // Each item is converted on its own, so nested arrays become nested QVariantLists.
        case platform::VarType::Array: {
            QVariantList list;
            for (const Variant& v : value.Items())
                list << (v.IsObject() ? QVariant::fromValue(v.ToObject()) : FromVariantNatural(v));
            return list;
        }
        case platform::VarType::Object:
            return QVariant::fromValue(value.ToObject());
        case platform::VarType::Empty:
        case platform::VarType::Null:
            return QVariant();
        default:
            return QVariant(value.ToString());
    }
}

}  // namespace

// Names are stored lowercased, so a caller looking them up by a lowercased name matches regardless
// of how it was written. Indices are absolute and start at 0, so inherited properties and methods
// are included.
MetaNames MetaNames::Build(const QMetaObject* meta) {
    MetaNames names;
    for (int i = 0; i < meta->propertyCount(); ++i)
        names.Properties.insert(QString::fromLatin1(meta->property(i).name()).toLower(), i);
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Only public, non-signal methods are kept, which means slots, invokables and plain
        // methods. Constructors are skipped too.
        if (m.access() != QMetaMethod::Public || m.methodType() == QMetaMethod::Signal ||
            m.methodType() == QMetaMethod::Constructor)
            continue;
        // Overloads share one lowercased key and are kept in meta index order. InvokeMethod tries
        // them in that order.
        names.Methods[QString::fromLatin1(m.name()).toLower()].push_back(i);
    }
    return names;
}

// Drops any namespace qualifier, so "ns::Widget" gives "Widget".
QString PlainClassName(const QMetaObject* meta) {
    const QString name = QString::fromLatin1(meta->className());
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

QString JoinLines(const QList<Variant>& items) {
    QStringList lines;
    for (const Variant& v : items)
        lines << v.ToString();
    // Lines are joined with CR LF, and SplitLines accepts that separator back.
    return lines.join(QStringLiteral("\r\n"));
}

QList<Variant> SplitLines(const QString& text) {
    QList<Variant> items;
    // Empty text gives no items rather than a single empty line.
    if (text.isEmpty())
        return items;
    QString t = text;
    // CR LF first, then any lone CR, so every line break is a single LF. For example "a\r\nb\rc"
    // becomes "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // A final line break does not start another line, as in a memo.
    if (t.endsWith(u'\n'))
        t.chop(1);
    // Example: "a\r\nb\r\n" gives ["a", "b"]. A lone "\n" chops to "" and still gives one empty
    // item.
    for (const QString& line : t.split(u'\n'))
        items.append(Variant(line));
    return items;
}

Variant FromQVariant(const QVariant& value) {
    // A null QObject pointer gives Null and an invalid QVariant gives an empty Variant. A valid
    // but null value of another type, such as a null QString, falls through and is converted
    // normally.
    if (!value.isValid() || value.isNull()) {
        if (value.metaType().flags() & QMetaType::PointerToQObject)
            return Variant::Null();
        if (!value.isValid())
            return Variant();
    }
    const QMetaType type = value.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* object = value.value<QObject*>();
        return object ? Variant::FromObject(object) : Variant::Null();
    }
    // Enumerations are passed to scripts as their integer values.
    if (type.flags() & QMetaType::IsEnumeration)
        return Variant(value.toInt());
    switch (type.id()) {
        case QMetaType::Bool:
            return Variant(value.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return Variant(value.toInt());
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // UInt joins the 64-bit group because its values can exceed the int range.
            return Variant(int64_t(value.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return Variant(value.toDouble());
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QChar:
            return Variant(value.toString());
        case QMetaType::QDateTime:
            return Variant::FromDateTime(platform::QDateTimeToDateTime(value.toDateTime()));
        case QMetaType::QDate:
            // A plain date is read as that day at midnight.
            return Variant::FromDateTime(
                platform::QDateTimeToDateTime(QDateTime(value.toDate(), QTime(0, 0))));
        case QMetaType::QColor:
            return Variant(ColorToInt(value.value<QColor>()));
        case QMetaType::QStringList: {
            QList<Variant> items;
            for (const QString& s : value.toStringList())
                items.append(Variant(s));
            return Variant(items);
        }
        case QMetaType::QVariantList: {
            QList<Variant> items;
            for (const QVariant& v : value.toList())
                items.append(FromQVariant(v));
            return Variant(items);
        }
        default:
            // An unlisted type is accepted if Qt can turn it into a string; otherwise it is an
            // error that names the type.
            if (value.canConvert<QString>())
                return Variant(value.toString());
            Fail(ScriptTexts()("TypeUnavailable").arg(type.name()));
    }
}

QVariant ToQVariant(const Variant& value, QMetaType type, const QMetaEnum* enumeration) {
    if (enumeration && enumeration->isValid()) {
        int number = 0;
        // A string is read as an enumerator key name. For a flag type, keysToValue also takes
        // combined keys. Any other value is used as its integer.
        if (value.Type() == platform::VarType::String) {
            bool ok = false;
            const QByteArray key = value.ToString().toLatin1();
            number = enumeration->isFlag() ? enumeration->keysToValue(key, &ok)
                                           : enumeration->keyToValue(key, &ok);
            if (!ok)
                Fail(ScriptTexts()("NoEnumValue")
                         .arg(value.ToString(), QString::fromLatin1(enumeration->name())));
        } else {
            number = value.ToInt();
        }
        QVariant v(number);
        // The number is converted only when the declared type is valid and is not int.
        if (type.isValid() && type.id() != QMetaType::Int)
            v.convert(type);
        return v;
    }
    // An object whose target has been freed, a non-object value that is not null or empty, and an
    // object of the wrong class each raise their own error. Null and empty pass a null pointer.
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* object = value.IsObject() ? value.ToObject() : nullptr;
        if (value.IsObject() && !object)
            Fail(ScriptTexts()("ObjectFreed"));
        if (!value.IsObject() && !value.IsNullOrEmpty())
            Fail(ScriptTexts()("ObjectExpected"));
        const QMetaObject* wanted = type.metaObject();
        if (object && wanted && !object->metaObject()->inherits(wanted))
            Fail(ScriptTexts()("ObjectOfClassExpected").arg(PlainClassName(wanted)));
        // The pointer is stored as the property's own pointer type.
        return QVariant(type, &object);
    }
    switch (type.id()) {
        // Objects are wrapped as QObject*, null and empty give an invalid QVariant, and everything
        // else takes the nearest plain Qt type.
        case QMetaType::QVariant:
            if (value.IsObject())
                return QVariant::fromValue(value.ToObject());
            if (value.IsNullOrEmpty())
                return QVariant();
            return FromVariantNatural(value);
        case QMetaType::Bool:
            return QVariant(value.ToBool());
        case QMetaType::Int:
            return QVariant(value.ToInt());
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            // Built as a 64-bit value first, then converted to the exact declared type.
            QVariant v(qlonglong(value.ToInt64()));
            v.convert(type);
            return v;
        }
        case QMetaType::Double:
            return QVariant(value.ToDouble());
        case QMetaType::Float:
            return QVariant(float(value.ToDouble()));
        case QMetaType::QString:
            return QVariant(value.ToString());
        case QMetaType::QDateTime:
            return QVariant(platform::DateTimeToQDateTime(value.ToDateTime()));
        case QMetaType::QDate:
            return QVariant(platform::DateTimeToQDateTime(value.ToDateTime()).date());
        case QMetaType::QColor:
            return QVariant(IntToColor(value.ToInt64()));
        case QMetaType::QStringList: {
            // An array gives one string per item. Any other value is split into lines as
            // SplitLines does.
            const QList<Variant> items =
                value.IsArray() ? value.Items() : SplitLines(value.ToString());
            QStringList list;
            for (const Variant& v : items)
                list << v.ToString();
            return QVariant(list);
        }
        // Goes through a string, so the type must be convertible from QString; otherwise it is an
        // error that names the type.
        default: {
            QVariant v(value.ToString());
            if (!v.convert(type))
                Fail(ScriptTexts()("TypeUnavailable").arg(type.name()));
            return v;
        }
    }
}

Variant ReadProperty(QObject* object, const QMetaProperty& property) {
    return FromQVariant(property.read(object));
}

void WriteProperty(QObject* object, const QMetaProperty& property, const Variant& value) {
    if (!property.isWritable())
        Fail(ScriptTexts()("ReadOnlyProperty").arg(property.name()));
    // Integers, numbers and flags, the properties band events set on every row, go straight to
    // the setter as QMetaProperty::write does once it has converted the value, without a QVariant.
    const int type = property.metaType().id();
    // Enum types are left to the general path because they may need key lookup by name.
    if (!property.isEnumType() &&
        (type == QMetaType::Int || type == QMetaType::Double || type == QMetaType::Bool)) {
        int number = 0;
        double real = 0;
        bool flag = false;
        // data points at whichever of the three locals matches the property's type.
        void* data = &number;
        if (type == QMetaType::Int)
            number = value.ToInt();
        else if (type == QMetaType::Double)
            real = value.ToDouble(), data = &real;
        else
            flag = value.ToBool(), data = &flag;
        QVariant unused;
        int status = -1;
        int flags = 0;
        // The argv layout that a WriteProperty metacall expects: the value, a QVariant slot, a
        // status and flags. Unlike property.write, this gives no result to check.
        void* argv[] = {data, &unused, &status, &flags};
        QMetaObject::metacall(object, QMetaObject::WriteProperty, property.propertyIndex(), argv);
        return;
    }
    const QMetaEnum enumeration = property.enumerator();
    QVariant v =
        ToQVariant(value, property.metaType(), property.isEnumType() ? &enumeration : nullptr);
    if (!property.write(object, v))
        Fail(ScriptTexts()("PropertyNotWritten").arg(property.name()));
}

// Uses the first overload whose parameter count equals the argument count; parameter types play no
// part in the choice. overloads must not be empty, because the error path reads front().
Variant InvokeMethod(QObject* object, const std::vector<int>& overloads,
                     const std::vector<Variant>& args) {
    const QMetaObject* meta = object->metaObject();
    for (int index : overloads) {
        const QMetaMethod method = meta->method(index);
        if (method.parameterCount() != int(args.size()))
            continue;
        // Arguments in their exact types; a QVariant parameter takes the QVariant itself.
        std::vector<QVariant> storage(args.size());
        std::vector<void*> argv(args.size() + 1);
        for (size_t i = 0; i < args.size(); ++i) {
            // A conversion error is thrown straight out; no other overload with the same count is
            // tried.
            storage[i] = ToQVariant(args[i], method.parameterMetaType(int(i)));
            argv[i + 1] = method.parameterMetaType(int(i)).id() == QMetaType::QVariant
                              ? static_cast<void*>(&storage[i])
                              : storage[i].data();
        }
        const QMetaType returnType = method.returnMetaType();
        const bool hasResult = returnType.isValid() && returnType.id() != QMetaType::Void;
        // A typed return value is default-constructed first so that the call writes into its data.
        // A QVariant return is written into result itself.
        QVariant result = hasResult && returnType.id() != QMetaType::QVariant
                              ? QVariant(returnType, nullptr)
                              : QVariant();
        argv[0] = !hasResult                               ? nullptr
                  : returnType.id() == QMetaType::QVariant ? static_cast<void*>(&result)
                                                           : result.data();
        QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, index, argv.data());
        return hasResult ? FromQVariant(result) : Variant();
    }
    Fail(ScriptTexts()("MethodParameterCount")
             .arg(QString::fromLatin1(meta->method(overloads.front()).name())));
}

}  // namespace script
