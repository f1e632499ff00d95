// A demo application folder for the report tests: the demo templates and a zarin.ini naming this
// machine, in a sandbox (its own registry), and a real ktsd on a small demo database.
#pragma once

#include "DemoDatabase.h"
#include "KtsdProcess.h"
#include "TestEnv.h"

#include "reportcontrols/ControlLib.h"
#include "reportfunctions/MyFunctionLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testenv {

// The demo database's operator code that may edit templates.
inline const QString kDemoPassCode = QStringLiteral("1001");

class DemoFolder {
public:
    DemoFolder() {
        // The demo templates use the program's own dialog controls and script functions.
        reportcontrols::RegisterReportControls();
        reportfunctions::RegisterFunctionLibrary();
        QString error;
        const QString db = FDbDir.filePath("demo.sqlite");
        // Two thousand events over the demo's six months: a few dozen a day across the devices.
        EXPECT_TRUE(demodb::BuildDemoDatabase(db, {2000, 200}, &error)) << error.toStdString();
        FServer = std::make_unique<Ktsd>(QStringList{"--db", db});
        QDir source(VELLUMAR_SOURCE_DIR "/resources/demo/Reports");
        QDir().mkpath(FSandbox.appDir() + "Reports");
        for (const QString& name : source.entryList({"*.fr3"}, QDir::Files))
            QFile::copy(source.filePath(name), FSandbox.appDir() + "Reports/" + name);
        Sandbox::writeFile(FSandbox.appDir() + "zarin.ini",
                           "[SrvVellumar]\r\nSrvAddr=127.0.0.1\r\n");
    }

    quint16 port() const { return FServer->port(); }
    Sandbox& sandbox() { return FSandbox; }
    QString appDir() const { return FSandbox.appDir(); }
    QString databasePath() const { return FDbDir.filePath("demo.sqlite"); }

private:
    QTemporaryDir FDbDir;
    Sandbox FSandbox;
    std::unique_ptr<Ktsd> FServer;
};

}  // namespace testenv
