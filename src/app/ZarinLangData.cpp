#include "app/ZarinLangData.h"

#include <QFileInfo>

#include "app/LanguagesData.h"
#include "platform/AppPaths.h"

TZarinLang* ZarinLang = nullptr;

TZarinLang::TZarinLang(QObject* parent)
    : QObject(parent),
      FDispatcher(TLanguages::builtInLanguageNames(), TLanguages::kDefaultLanguage) {
    setObjectName("ZarinLang");
    const QString file = platform::languageFilePath("lang/ZarinLang.sib");
    // A broken common language file must never stop the program: the built-in texts serve.
    if (QFileInfo::exists(file) && !FDispatcher.setFileName(file))
        FDispatcher.setFileName(QString());
    platform::LangDispatcher::install(&FDispatcher, platform::LangDispatcher::Scope::Common);
    // The language module sets this module's language from "LangActive" through the global.
    if (!ZarinLang)
        ZarinLang = this;
}

TZarinLang::~TZarinLang() {
    if (platform::LangDispatcher::installed(platform::LangDispatcher::Scope::Common) ==
        &FDispatcher)
        platform::LangDispatcher::install(nullptr, platform::LangDispatcher::Scope::Common);
    if (ZarinLang == this)
        ZarinLang = nullptr;
}

TZarinLang* CreateZarinLang() {
    if (!ZarinLang)
        new TZarinLang;  // registers itself
    return ZarinLang;
}
