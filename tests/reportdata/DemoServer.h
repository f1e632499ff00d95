// The reportdata tests' data server: one ktsd on a small demo database for the whole run (built
// once, on first use), a connected database per test with a palette component naming it as the
// default, and a plain TZTable to read expected values the direct way.
#pragma once

#include "KtsdProcess.h"
#include "TestEnv.h"

#include "DemoDatabase.h"
#include "dataclient/UZTable.h"
#include "dataclient/ZarinDatabase.h"
#include "reportdata/ZarinComponents.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace reportdatatest {

inline testenv::Ktsd& DemoKtsd() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.sqlite"));
        QString error;
        if (!demodb::BuildDemoDatabase(p, {2000, 100}, &error))
            ADD_FAILURE() << error.toStdString();
        return p;
    }();
    static testenv::Ktsd server({QStringLiteral("--db"), path});
    return server;
}

struct Connected : ::testing::Test {
    Connected() {
        reportdata::RegisterZarinComponents();
        db.SetPort(server.port());
        db.SetConnected(true);
        components.SetDefaultDatabase(&db);
    }
    // The first column of the first row of a query run the direct way.
    QString Scalar(const QString& sql) {
        dataclient::TZTable t;
        t.SetZDBCommand(db.DBCommand());
        t.SetSQL({sql});
        t.Open();
        return t.Fields().at(0)->AsString();
    }
    // Query packets (kinds 5, 29, 30) the server has received so far.
    int QueriesSent() const {
        int n = 0;
        for (int kind : server.kinds())
            n += kind == 5 || kind == 29 || kind == 30;
        return n;
    }

    testenv::Ktsd& server = DemoKtsd();
    dataclient::TZarinDatabase db;
    reportdata::TfrxZarinComponents components;
};

}  // namespace reportdatatest
