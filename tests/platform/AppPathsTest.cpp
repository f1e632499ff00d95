// Application folder, runtime folder and the case-blind path look-up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestEnv.h"
#include "platform/AppPaths.h"

using testenv::Sandbox;
using testenv::ScopedEnv;

TEST(AppPaths, AppDirFollowsHomeVariableElseExecutable) {
    Sandbox box;
    EXPECT_EQ(platform::appDir(), box.appDir());
    {
        const ScopedEnv home("VELLUMAR_HOME", box.path() + "/other//");
        EXPECT_EQ(platform::appDir(), box.path() + "/other/");
    }
    const ScopedEnv unset("VELLUMAR_HOME", QString());
    EXPECT_EQ(platform::appDir(), QCoreApplication::applicationDirPath() + "/");
}

TEST(AppPaths, RuntimeDirHasNoTrailingSlash) {
    {
        const ScopedEnv run("XDG_RUNTIME_DIR", "/run/user/1000/");
        EXPECT_EQ(platform::runtimeDir(), "/run/user/1000");
    }
    const ScopedEnv unset("XDG_RUNTIME_DIR", QString());
    EXPECT_EQ(platform::runtimeDir(), QDir::tempPath());
    EXPECT_TRUE(platform::runtimeDirProblem().isEmpty());
}

// Each process resolves a relative folder against its own working folder, so the shell and the
// program would not meet: it is named as the problem, and the locator does not look there.
TEST(AppPaths, RelativeRuntimeDirIsAProblemThatNamesIt) {
    {
        const ScopedEnv run("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_TRUE(platform::runtimeDirProblem().isEmpty());
    }
    const ScopedEnv relative("XDG_RUNTIME_DIR", "build/release/demo/run");
    EXPECT_TRUE(platform::runtimeDirProblem().contains("\"build/release/demo/run\""));
    EXPECT_TRUE(platform::runtimeDirProblem().contains("абсолютным"));
}

TEST(AppPaths, ResolvesEveryComponentIgnoringCase) {
    Sandbox box;
    const QString app = box.appDir();
    Sandbox::writeFile(app + "Reports/Daily/Events.FR3", "x");
    Sandbox::writeFile(app + "zarin.ini", "x");

    struct Case {
        const char* relative;
        QString expected;
    } cases[] = {
        {"zarin.ini", app + "zarin.ini"},
        {"ZARIN.INI", app + "zarin.ini"},
        {"reports/daily/events.fr3", app + "Reports/Daily/Events.FR3"},
        {"REPORTS/Daily/EVENTS.fr3", app + "Reports/Daily/Events.FR3"},
        // Nothing matches: the path comes back as asked, for the caller's error message.
        {"reports/weekly/events.fr3", app + "reports/weekly/events.fr3"},
        {"missing.ini", app + "missing.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolvePathIgnoringCase(app, c.relative), c.expected) << c.relative;
}

// Only a bin folder beside share/vellumar is an installed program; /usr keeps its settings in
// /etc, other prefixes inside themselves.
TEST(AppPaths, InstalledLayoutNeedsBinBesideShare) {
    Sandbox box;
    const QString root = box.path();
    QDir().mkpath(root + "/usr/bin");
    QDir().mkpath(root + "/usr/share/vellumar");
    QDir().mkpath(root + "/opt/v/bin");
    QDir().mkpath(root + "/opt/v/share/vellumar");
    QDir().mkpath(root + "/build/bin");  // a bin folder without share/vellumar

    const auto usr = platform::installedLayout(root + "/usr/bin/");
    ASSERT_TRUE(usr);
    EXPECT_EQ(usr->shareDir, root + "/usr/share/vellumar/");
    EXPECT_EQ(usr->configDir, root + "/etc/vellumar/");
    const auto opt = platform::installedLayout(root + "/opt/v/bin");
    ASSERT_TRUE(opt);
    EXPECT_EQ(opt->configDir, root + "/opt/v/etc/vellumar/");
    EXPECT_FALSE(platform::installedLayout(root + "/build/bin"));
    EXPECT_FALSE(platform::installedLayout(root + "/usr/share/vellumar"));
}

TEST(AppPaths, UserAppDirFollowsXdgDataHomeWhenAbsolute) {
    {
        const ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        EXPECT_EQ(platform::userAppDir(), "/srv/data/vellumar/");
    }
    const QString fallback = QDir::homePath() + "/.local/share/vellumar/";
    {
        const ScopedEnv relative("XDG_DATA_HOME", "data");
        EXPECT_EQ(platform::userAppDir(), fallback);
    }
    const ScopedEnv unset("XDG_DATA_HOME", QString());
    EXPECT_EQ(platform::userAppDir(), fallback);
}

// The machine's settings win over the packaged defaults, whatever the operator already has stays,
// and nothing else (the guide, the second language) is copied.
TEST(AppPaths, SeedingFillsOnlyMissingEntriesFromTheFirstSourceThatHasThem) {
    Sandbox box;
    const QString etc = box.path() + "/etc/", share = box.path() + "/share/",
                  user = box.path() + "/user/";
    Sandbox::writeFile(etc + "zarin.ini", "machine");
    Sandbox::writeFile(share + "zarin.ini", "packaged");
    Sandbox::writeFile(share + "Reports.XML", "catalog");
    Sandbox::writeFile(share + "Reports/A.fr3", "a");
    Sandbox::writeFile(share + "Reports/Sub/B.fr3", "b");
    Sandbox::writeFile(share + "help/ru/index.html", "help");
    Sandbox::writeFile(share + "Lang/Vellumar_lang.sib", "lang");
    QFile::setPermissions(share + "Reports.XML", QFile::ReadOwner | QFile::ReadOther);
    Sandbox::writeFile(user + "Reports/A.fr3", "mine");

    QString error;
    ASSERT_TRUE(platform::seedAppDir(user, {etc, share}, &error)) << error.toStdString();
    EXPECT_EQ(Sandbox::readFile(user + "zarin.ini"), "machine");
    EXPECT_EQ(Sandbox::readFile(user + "Reports.XML"), "catalog");
    EXPECT_TRUE(QFileInfo(user + "Reports.XML").isWritable());
    EXPECT_EQ(Sandbox::readFile(user + "Reports/A.fr3"), "mine");  // an existing folder is kept
    EXPECT_FALSE(QFileInfo::exists(user + "Reports/Sub"));
    EXPECT_FALSE(QFileInfo::exists(user + "help"));
    EXPECT_FALSE(QFileInfo::exists(user + "Lang"));

    // A second start changes nothing the operator edited.
    Sandbox::writeFile(user + "zarin.ini", "edited");
    ASSERT_TRUE(platform::seedAppDir(user, {etc, share}, &error));
    EXPECT_EQ(Sandbox::readFile(user + "zarin.ini"), "edited");

    // A fresh folder gets the templates' folder whole.
    ASSERT_TRUE(platform::seedAppDir(box.path() + "/fresh/", {etc, share}, &error));
    EXPECT_EQ(Sandbox::readFile(box.path() + "/fresh/Reports/Sub/B.fr3"), "b");
    EXPECT_EQ(QDir(box.path() + "/fresh")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Reports", "Reports.XML", "zarin.ini"}));
}

TEST(AppPaths, SeedingReportsATargetItCannotCreate) {
    Sandbox box;
    Sandbox::writeFile(box.path() + "/file", "x");
    QString error;
    EXPECT_FALSE(platform::seedAppDir(box.path() + "/file/app/", {box.path()}, &error));
    EXPECT_TRUE(error.contains("file/app")) << error.toStdString();
}
