// The translation dispatcher of all windows, with the two languages of the program and the
// language file "Lang/Vellumar_lang.sib" beside the executable. Its creation picks the active
// language from the machine registry ("LangActive").
// Created once at start-up; lives until the program ends. Thread contract: UI thread.
#pragma once

#include <QObject>
#include <QStringList>

#include "platform/LangDispatcher.h"

class TLanguages : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultLanguage = 2;
    static QStringList builtInLanguageNames() { return {"Русский", "English"}; }
    static const QString kLanguageKey;    // "SOFTWARE\TAMUR\ZARIN_PRO\Vellumar"
    static const QString kLanguageValue;  // "LangActive"

    explicit TLanguages(QObject* parent = nullptr);
    ~TLanguages() override;

    platform::LangDispatcher& siLangDispatcher() { return FDispatcher; }

    // Remembers the language for the next start (the running program keeps its language).
    static void StoreActiveLanguage(int number);
    // What the suite's installer does on a new machine: "LangActive" = 1 unless the program's key
    // exists already. Without it the first start would be in the built-in default language and
    // every later one in the first (the key is made on exit and mended to 1 at the next start).
    static void SetUpFirstLanguage();

private:
    void LoadActiveLanguage();
    platform::LangDispatcher FDispatcher;
};

extern TLanguages* Languages;
