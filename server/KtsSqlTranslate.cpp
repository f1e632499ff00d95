// SQL Server forms -> SQLite. Each form is one row of kForms, applied in order; literals are
// never rewritten except by the linked-server wrapper, which unwraps one whole N'...' literal
// (and puts the arguments of a parameterised wrapper in place of its @names).
#include "KtsSqlTranslate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ktsd {

namespace {

using Rewrite = QString (*)(const QString&);

// Replaces each @name of the map (letter case ignored) outside quoted literals by its argument.
QString substituteVariables(const QString& sql, const QHash<QString, QString>& arguments) {
    static const QRegularExpression re(QStringLiteral(R"((?<![\w@])@(\w+)(?![\w@$#]))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    qsizetype at = 0;
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] == u'\'') {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral || sql[i] != u'@')
            continue;
        const auto m = re.match(sql, i, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            continue;
        const auto it = arguments.find(m.captured(1).toLower());
        if (it == arguments.end())
            continue;
        out += QStringView(sql).mid(at, i - at);
        out += *it;
        at = m.capturedEnd();
        i = at - 1;
    }
    return out + sql.mid(at);
}

// The arguments of the wrapper after its text: N'<declarations>', @a = <value>, ... . The values
// are markers (already numbered by the caller), numbers, NULL or literals. False when the tail
// has any other form.
bool executeSqlArguments(const QString& tail, QHash<QString, QString>& arguments) {
    static const QRegularExpression none(QStringLiteral(R"(^\s*;?\s*$)"));
    if (none.match(tail).hasMatch())
        return true;
    static const QRegularExpression declarations(QStringLiteral(R"(^\s*,\s*N'((?:[^']|'')*)')"));
    const auto d = declarations.match(tail);
    if (!d.hasMatch())
        return false;
    static const QRegularExpression declared(QStringLiteral(R"(@(\w+))"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> names;
    for (const auto& n : declared.globalMatch(d.captured(1)))
        names.insert(n.captured(1).toLower());
    static const QRegularExpression argument(
        QStringLiteral(R"(\s*,\s*@(\w+)\s*=\s*(\?\d+|:\w+|N?'(?:[^']|'')*'|[-+]?[\w.]+))"),
        QRegularExpression::UseUnicodePropertiesOption);
    qsizetype at = d.capturedEnd();
    for (;;) {
        const auto a = argument.match(tail, at, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!a.hasMatch())
            break;
        const QString name = a.captured(1).toLower();
        if (names.contains(name))
            arguments.insert(name, a.captured(2));
        at = a.capturedEnd();
    }
    return none.match(tail.mid(at)).hasMatch();
}

// The text of the linked-server wrapper's literal, with doubled quotes undone; with parameters
// (sp_executesql's declarations and arguments), each declared @name inside takes its argument.
QString unwrapExecuteSql(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*EXEC(?:UTE)?\s+(?:\[[^\]]*\]|\w+)\.\w+\.(?:dbo)?\.sp_executesql\s+N'((?:[^']|'')*)')"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return sql;
    QHash<QString, QString> arguments;
    if (!executeSqlArguments(sql.mid(m.capturedEnd()), arguments))
        return sql;
    const QString inner = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    return arguments.isEmpty() ? inner : substituteVariables(inner, arguments);
}

// The user-table list of the template designer.
QString tableList(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(\bFROM\s+(?:dbo\.)?sysobjects\b.*\bOBJECTPROPERTY\s*\()"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (!re.match(sql).hasMatch())
        return sql;
    return QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
}

// Applies a regular-expression replacement outside quoted literals only.
QString outsideLiterals(const QString& sql, const QRegularExpression& re, const QString& with) {
    QString out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype open = sql.indexOf(u'\'', i);
        if (open < 0)
            open = n;
        out += QString(sql.mid(i, open - i)).replace(re, with);
        if (open == n)
            break;
        // A doubled quote inside a literal reads as two adjacent literals: same result.
        const qsizetype close = sql.indexOf(u'\'', open + 1);
        if (close < 0) {
            out += sql.mid(open);  // an unclosed literal goes to SQLite as it is
            break;
        }
        out += sql.mid(open, close + 1 - open);
        i = close + 1;
    }
    return out;
}

QString getDate(const QString& sql) {
    static const QRegularExpression re(QStringLiteral(R"(\bGETDATE\s*\(\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return outsideLiterals(sql, re, QStringLiteral("datetime('now', 'localtime')"));
}

QString dboPrefix(const QString& sql) {
    static const QRegularExpression re(QStringLiteral(R"((?:\[dbo\]|\bdbo)\.)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return outsideLiterals(sql, re, QString());
}

QString bracketNames(const QString& sql) {
    static const QRegularExpression re(QStringLiteral(R"(\[([^\]\[']*)\])"));
    return outsideLiterals(sql, re, QStringLiteral("\"\\1\""));
}

// SELECT TOP n ... -> SELECT ... LIMIT n (one statement; the limit goes at its end).
QString selectTop(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\s*SELECT\s+(?:DISTINCT\s+)?)TOP\s+(\d+)\s+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return sql;
    QString rest = sql.mid(m.capturedEnd());
    static const QRegularExpression tail(QStringLiteral(R"(\s*;?\s*$)"));
    rest.remove(tail);
    return m.captured(1) + rest + QStringLiteral(" LIMIT ") + m.captured(2);
}

struct Form {
    const char* name;
    Rewrite rewrite;
};

// Order matters: the wrapper first (its inner text is then translated like any other), the
// table list before the dbo. prefix it contains.
const Form kForms[] = {
    {"EXEC [srv].db.dbo.sp_executesql N'...'[, N'@a type', @a = :a]", unwrapExecuteSql},
    {"dbo.sysobjects with OBJECTPROPERTY", tableList},
    {"GETDATE()", getDate},
    {"dbo. prefix", dboPrefix},
    {"[name] quoting", bracketNames},
    {"SELECT TOP n", selectTop},
};

}  // namespace

QString translateSql(const QString& sql) {
    QString out = sql;
    for (const Form& form : kForms)
        out = form.rewrite(out);
    return out;
}

}  // namespace ktsd
