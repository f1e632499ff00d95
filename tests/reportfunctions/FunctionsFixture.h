// A report host of the test's own with a template loaded from a private application folder, so
// that the profile functions have a template base name, and the registry of that folder.
#pragma once

#include "TestEnv.h"
#include "TinyTemplate.h"

#include "platform/Registry.h"
#include "reportengine/model/Report.h"
#include "reportengine/script/Script.h"
#include "reportfunctions/MyFunctionLibrary.h"
#include "reporthost/FrComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace functionstest {

// The profiles key of a template base name.
inline QString ProfilesKey(const QString& baseName) {
    return QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\TemplateProfile\\") + baseName;
}

// A template with one text and the given script.
inline QByteArray TemplateWithScript(const QString& script) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"") +
            testenv::ScriptAttribute(script) +
            QStringLiteral("\"><TfrxReportPage Name=\"Page1\">"
                           "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"22\" Top=\"18\" "
                           "Width=\"718\"><TfrxMemoView Name=\"Title\" Width=\"718\" "
                           "Height=\"18\" Text=\"Отчет\"/></TfrxReportTitle>"
                           "</TfrxReportPage></TfrxReport>\n"))
        .toUtf8();
}

class FunctionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reportfunctions::RegisterFunctionLibrary(); }

    // Writes the template "<app>/Reports/<baseName>.fr3" and loads it into the host.
    void Load(const QString& baseName, const QString& script = QStringLiteral("begin\nend.")) {
        const QString path = sandbox.appDir() + "Reports/" + baseName + ".fr3";
        testenv::Sandbox::writeFile(path, TemplateWithScript(script));
        ASSERT_TRUE(host->LoadTemplate(path)) << host->LastError().toStdString();
        ASSERT_EQ(host->TemplateBaseName(), baseName);
    }

    // Loads a template with the script and prepares it; the script's globals stay readable.
    void Run(const QString& baseName, const QString& script) {
        Load(baseName, script);
        ASSERT_TRUE(host->frReport1->PrepareReport()) << host->frReport1->ErrorText.toStdString();
    }
    platform::Variant Global(const QString& name) const {
        return host->frReport1->ScriptEngine()->Global(name);
    }

    testenv::Sandbox sandbox;
    std::unique_ptr<reporthost::TFrComponents> host = std::make_unique<reporthost::TFrComponents>();
};

}  // namespace functionstest
