// Which page of the guide F1 and the Help menu open.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/HelpPages.h"

using testenv::Sandbox;

TEST(HelpPages, TopicOfTheContextInTheLanguageElseContentsElseRussian) {
    Sandbox box;
    const QString help = box.path() + "/help/";
    for (const char* page : {"ru/index.html", "ru/running.html", "ru/catalog.html", "en/index.html",
                             "en/catalog.html"})
        Sandbox::writeFile(help + page, "<html/>");

    struct Case {
        QString language;
        int context;
        QString expected;  // below help/; empty: no page
    } const cases[] = {
        {"ru", 0, "ru/index.html"},
        {"ru", app::kToolbarHelpContext, "ru/running.html"},
        {"ru", app::kCatalogHelpContext, "ru/catalog.html"},
        {"ru", 12345, "ru/index.html"},
        {"en", app::kCatalogHelpContext, "en/catalog.html"},
        {"en", app::kToolbarHelpContext, "en/index.html"},  // the language has no such topic
        {"de", app::kToolbarHelpContext, "ru/running.html"},
        {"../ru", 0, "ru/index.html"},  // not a folder name: the Russian guide
        {"", 0, "ru/index.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::helpPageFor(help, c.language, c.context), help + c.expected)
            << c.language.toStdString() << " " << c.context;

    EXPECT_EQ(app::helpPageFor(box.path() + "/none", "ru", 0), QString());
}
