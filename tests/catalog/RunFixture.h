// Shared set-up of the report-run and plug-in tests: a sandboxed application folder with a
// catalog and template files, a report host of the test's own (dialogs count as confirmed), the
// catalog frame wired to its history as the main window wires it, and every message box text.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTreeWidget>
#include <memory>

#include "TestEnv.h"
#include "TinyTemplate.h"
#include "catalog/Report.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "reportengine/model/Report.h"
#include "reporthost/FrComponents.h"

class RunTest : public ::testing::Test {
protected:
    RunTest() {
        platform::setMessageHandler([this](const platform::MessageRequest& request) {
            messages << request.text;
            return platform::MsgResult::Ok;
        });
        // The print dialog is cancelled: printing ends there, after the report was prepared.
        platform::setModalHandler([](QDialog&) { return 0; });
        host.SetDialogRunner(nullptr);
    }
    ~RunTest() override {
        platform::setMessageHandler(nullptr);
        platform::setModalHandler(nullptr);
    }

    QString catalogPath() const { return sandbox.appDir() + "Reports.XML"; }
    void writeCatalog(const QByteArray& utf8) { sandbox.writeFile(catalogPath(), utf8); }
    void writeTemplate(const QString& fileName) {
        sandbox.writeFile(sandbox.appDir() + "Reports/" + fileName, testenv::kTinyTemplate);
    }

    // The frame with the catalog loaded; its history requests refill the history as the main
    // window's do.
    std::unique_ptr<TReportForm> loadedForm() {
        auto form = std::make_unique<TReportForm>();
        TReportForm* raw = form.get();
        QObject::connect(raw, &TReportForm::loadHistoryRequested, raw,
                         [raw] { raw->ReadHistory(); });
        form->LoadCatalog();
        return form;
    }
    static QTreeWidgetItem* nodeByCaption(const TReportForm& form, const QString& caption) {
        for (int i = 0; i < form.nodeCount(); ++i)
            if (form.nodeAtAbsoluteIndex(i)->text(0) == caption)
                return form.nodeAtAbsoluteIndex(i);
        return nullptr;
    }
    static void select(TReportForm& form, const QString& caption) {
        QTreeWidgetItem* node = nodeByCaption(form, caption);
        ASSERT_NE(node, nullptr) << caption.toStdString();
        form.twReports->setCurrentItem(node);
    }

    // H1..H7 as stored; a missing value is "-".
    static QStringList storedHistory() {
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        QStringList values;
        if (!registry.OpenKey(TReportForm::kHistoryKey, false))
            return values;
        for (int k = 1; k <= 8; ++k) {
            const QString name = QStringLiteral("H%1").arg(k);
            values << (registry.ValueExists(name) ? registry.ReadString(name) : QString("-"));
        }
        return values;
    }
    static void storeHistory(const QList<QPair<QString, QString>>& values) {
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(TReportForm::kHistoryKey, true));
        for (const auto& [name, value] : values)
            registry.WriteString(name, value);
    }

    QString loadedFile() const { return host.frReport1->FileName; }

    testenv::Sandbox sandbox;
    reporthost::TFrComponents host;
    QStringList messages;
};
