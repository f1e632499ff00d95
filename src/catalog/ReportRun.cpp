// Running the catalog's reports through the report host, and the history of recent previews.
#include <QFileInfo>
#include <QTreeWidget>

#include "catalog/Report.h"
#include "catalog/TemplatePath.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "reporthost/FrComponents.h"

namespace {

QString historyValueName(int k) {
    return QStringLiteral("H%1").arg(k);
}

// The selected node when it is a report, else nullptr.
QTreeWidgetItem* selectedReport(const TReportForm& form) {
    QTreeWidgetItem* node = form.selectedNode();
    return node && TReportForm::NodeLevel(node) == 2 ? node : nullptr;
}

}  // namespace

bool TReportForm::LoadIntoHost(const QString& path) {
    reporthost::TFrComponents* host = reporthost::FrComponents;
    if (!host)
        return false;
    if (host->LoadTemplate(path))
        return true;
    if (!host->Window() && !host->LastError().isEmpty())
        platform::showError(this, host->LastError());
    return false;
}

const QString TReportForm::kHistoryKey =
    QStringLiteral("\\Software\\TAMUR\\ZARIN_PRO\\Vellumar\\History\\");

void TReportForm::ConnectRunActions() {
    // Exceptions stop at the action's boundary, as every user action's do.
    connect(PreviewReport, &QAction::triggered, this,
            [this] { platform::guardAction(this, [this] { PreviewReportExecute(); }); });
    connect(PrintReport, &QAction::triggered, this,
            [this] { platform::guardAction(this, [this] { PrintReportExecute(); }); });
    connect(this, &TReportForm::previewRequested, this,
            [this] { platform::guardAction(this, [this] { PreviewReportExecute(); }); });
}

QString TReportForm::TemplatePath(const QString& name) const {
    return ::TemplatePath(FAppDir, name);
}

bool TReportForm::TemplateExists(const QString& name) {
    if (QFileInfo(TemplatePath(name)).isFile())
        return true;
    platform::showError(this, catalogText("ErrNoTemplate").arg(name));
    return false;
}

void TReportForm::PreviewReportExecute() {
    QTreeWidgetItem* node = selectedReport(*this);
    if (!node || !TemplateExists(node->text(0)))
        return;
    const QString name = node->text(0);
    AddToHistory(name);
    ShowTemplate(name);
}

void TReportForm::PrintReportExecute() {
    QTreeWidgetItem* node = selectedReport(*this);
    if (!node || !TemplateExists(node->text(0)))
        return;
    if (LoadIntoHost(TemplatePath(node->text(0))))
        reporthost::FrComponents->PrintReport();
}

QString TReportForm::HistoryCaption(int k, const QString& name) {
    return QStringLiteral("%1. ").arg(k) + QString(name).replace(u'&', QLatin1String("&&"));
}

void TReportForm::PreviewReportExecuteHistory(const QString& caption) {
    const QString name = caption.mid(3).replace(QLatin1String("&&"), QLatin1String("&"));
    if (TemplateExists(name))
        ShowTemplate(name);
}

void TReportForm::ShowTemplate(const QString& name) {
    if (!LoadIntoHost(TemplatePath(name)))
        return;
    reporthost::FrComponents->ShowReport();
    emit zoomBoxUpdateRequested();
}

void TReportForm::AddToHistory(const QString& name) {
    QStringList history = FHistory;
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (history[i].compare(name, Qt::CaseInsensitive) == 0) {
            history.removeAt(i);
            break;
        }
    }
    history.prepend(name);
    {
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        // A key that cannot be created leaves no key open: the first write then fails with the
        // registry's own text, and FHistory keeps what the registry holds.
        registry.OpenKey(kHistoryKey, true);
        for (int k = 1; k <= kHistorySize && k <= history.size(); ++k)
            registry.WriteString(historyValueName(k), history[k - 1]);
    }
    FHistory = history;
    emit loadHistoryRequested();
}

void TReportForm::ReadHistory() {
    FHistory.clear();
    try {
        platform::Registry registry(platform::RootKey::HKEY_LOCAL_MACHINE);
        if (!registry.OpenKey(kHistoryKey, true))
            return;
        for (int k = 1; k <= kHistorySize; ++k) {
            const QString value = historyValueName(k);
            // A value of another type is no name; skip it like a missing one.
            if (registry.GetDataType(value) != platform::RegDataType::String)
                continue;
            const QString name = registry.ReadString(value);
            if (!name.isEmpty())
                FHistory.append(name);
        }
    } catch (const platform::Exception&) {
        FHistory.clear();  // an unreadable history is an empty one, without a word
    }
}
