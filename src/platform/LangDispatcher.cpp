/*
 * Turns language files into per-window, per-language texts and answers lookups from them.
 * parseLangFile walks the lines and tracks the current section. LangDispatcher keeps the parsed
 * contents and the active language number. StringTable asks the dispatcher installed for its
 * scope, then its built-in texts, then returns the key itself. Two file-level statics are shared
 * by every caller: one dispatcher slot per scope and the list of living tables.
 */
#include "platform/LangDispatcher.h"

#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

// Returned by reference so that install() assigns through it; every scope other than Windows
// shares the common slot.
LangDispatcher*& installedDispatcher(LangDispatcher::Scope scope) {
    static LangDispatcher* windows = nullptr;
    static LangDispatcher* common = nullptr;
    return scope == LangDispatcher::Scope::Windows ? windows : common;
}

QString unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += next;  // "\\" and any other escaped character stand for themselves
        }
    }
    return out;
}

// A line without the white space around it, except that a space escaped with a backslash at its
// end stays: "Folder\ " keeps the space a text needs before what follows it.
QStringView trimmedLine(QStringView line) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.size() == line.size() || !trimmed.endsWith('\\'))
        return trimmed;
    qsizetype backslashes = 0;
    while (backslashes < trimmed.size() && trimmed[trimmed.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 0)
        return trimmed;  // "\\" is an escaped backslash, not an escaped space
    // The trimmed view points into line, so the pointer difference is its offset there.
    const qsizetype start = trimmed.data() - line.data();
    const qsizetype end = start + trimmed.size();
    // Only a space directly after the backslash is kept; a tab or nothing there leaves the plain
    // trimmed text.
    if (end >= line.size() || line[end] != ' ')
        return trimmed;
    return line.mid(start, trimmed.size() + 1);
}

// "IDS_1.2" -> ("IDS_1", 2); nullopt when there is no numeric language suffix.
std::optional<std::pair<QString, int>> splitKey(QStringView key) {
    const qsizetype dot = key.lastIndexOf('.');
    // No dot, or a dot at the very start, leaves no key name to split off.
    if (dot <= 0)
        return std::nullopt;
    bool ok = false;
    const int number = key.mid(dot + 1).toInt(&ok);
    // Language numbers start at 1, so "IDS_1.0" and "IDS_1.x" are not language texts.
    if (!ok || number < 1)
        return std::nullopt;
    return std::make_pair(key.left(dot).toString(), number);
}

QList<const StringTable*>& livingTables() {
    static QList<const StringTable*> tables;
    return tables;
}

}  // namespace

LangFileContents parseLangFile(const QByteArray& bytes) {
    LangFileContents contents;
    QString section;
    const QString text = QString::fromUtf8(bytes);
    // Splits on '\n' only; the '\r' of a CRLF line goes with the trimming.
    for (QStringView line : QStringView(text).split('\n')) {
        line = trimmedLine(line);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // The section stays in force for every following line until the next header.
            section = line.mid(1, line.size() - 2).trimmed().toString();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before the first section header, and lines with no key before '=', are dropped.
        if (eq <= 0 || section.isEmpty())
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QString value = unescape(trimmedLine(line.mid(eq + 1)));
        if (section.compare(QLatin1String("Languages"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int number = key.toInt(&ok);
            if (ok && number >= 1)
                contents.languageNames[number] = value;
            continue;
        }
        if (auto split = splitKey(key))
            contents.texts[LangFileContents::slot(section, split->first)][split->second] = value;
    }
    return contents;
}

LangDispatcher::LangDispatcher(QStringList languageNames, int defaultLanguage)
    : FLanguageNames(std::move(languageNames)), FActive(defaultLanguage) {}

bool LangDispatcher::setFileName(const QString& path) {
    FFileName = path;
    // Cleared first, so a missing or unreadable file leaves no texts from the previous file; the
    // path is kept either way.
    FFile = {};
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FFile = parseLangFile(file.readAll());
    for (auto it = FFile.languageNames.cbegin(); it != FFile.languageNames.cend(); ++it) {
        // A file can rename only languages the constructor listed. With two names, "3=..." is
        // ignored; the parser already drops numbers below 1.
        if (it.key() <= FLanguageNames.size())
            FLanguageNames[it.key() - 1] = it.value();
    }
    return true;
}

QString LangDispatcher::languageName(int number) const {
    return number >= 1 && number <= FLanguageNames.size() ? FLanguageNames[number - 1] : QString();
}

bool LangDispatcher::setActiveLanguage(int number) {
    if (number < 1 || number > FLanguageNames.size())
        return false;
    // Only this setter checks the range; the constructor's default language is taken as given.
    FActive = number;
    return true;
}

std::optional<QString> LangDispatcher::fileText(const QString& window, const QString& key) const {
    const auto slot = FFile.texts.constFind(LangFileContents::slot(window, key));
    if (slot == FFile.texts.cend())
        return std::nullopt;
    const auto text = slot->constFind(FActive);
    if (text == slot->cend())
        return std::nullopt;
    return *text;
}

void LangDispatcher::install(LangDispatcher* dispatcher, Scope scope) {
    installedDispatcher(scope) = dispatcher;
}
LangDispatcher* LangDispatcher::installed(Scope scope) {
    return installedDispatcher(scope);
}

StringTable::StringTable(QString window,
                         std::initializer_list<std::pair<const char*, const char*>> builtIn,
                         LangDispatcher::Scope scope)
    : FWindow(std::move(window)), FScope(scope) {
    for (const auto& [key, text] : builtIn)
        FBuiltIn.insert(QString::fromUtf8(key), QString::fromUtf8(text));
    // Registered for its whole life and removed in the destructor, so living() lists only existing
    // tables.
    livingTables().append(this);
}

StringTable::~StringTable() {
    livingTables().removeOne(this);
}

QList<const StringTable*> StringTable::living() {
    return livingTables();
}

QString StringTable::operator()(const QString& key) const {
    // Without an installed dispatcher, or without a file text for the active language, the
    // built-in text is used, and failing that the key.
    if (const LangDispatcher* d = LangDispatcher::installed(FScope)) {
        if (auto text = d->fileText(FWindow, key))
            return *text;
    }
    const auto it = FBuiltIn.constFind(key);
    return it != FBuiltIn.cend() ? *it : key;
}

QString StringTable::builtIn(const QString& key) const {
    return FBuiltIn.value(key);
}

}  // namespace platform
