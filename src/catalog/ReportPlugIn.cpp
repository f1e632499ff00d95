// The template plug-in: template files dropped into the templates folder join the catalog under
// one new folder named after the moment they were found.
#include "catalog/ReportPlugIn.h"

#include <QDateTime>
#include <QDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "catalog/Report.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/TextToValue.h"

namespace {

const QString kTemplateExt = QStringLiteral(".fr3");

}  // namespace

// --- TIncForm ---------------------------------------------------------------------------------

TIncForm::TIncForm(QString appDir) : FAppDir(std::move(appDir)) {}

QString TIncForm::AsciiUpper(QString text) {
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

void TIncForm::FindNewTemplates(QStringList& names) {
    // The pattern matches whatever the case of the extension, as it does where templates come
    // from. Sorted by name, the order such folders list their files in, so that a run is
    // repeatable. Only files: a folder called "x.fr3" is no template.
    const QDir folder(platform::resolvePathIgnoringCase(FAppDir, QStringLiteral("Reports")));
    FFiles.clear();
    if (folder.exists())
        for (const QString& file : folder.entryList({QLatin1Char('*') + kTemplateExt},
                                                    QDir::Files | QDir::Hidden | QDir::System,
                                                    QDir::Name | QDir::IgnoreCase))
            FFiles.append(AsciiUpper(file));

    for (const QString& name : names) {
        const qsizetype found = FFiles.indexOf(AsciiUpper(name + kTemplateExt));
        if (found >= 0)
            FFiles.removeAt(found);
    }
    names = FFiles;
}

// --- TReportForm ------------------------------------------------------------------------------

void TReportForm::ConnectPlugInStep() {
    connect(this, &TReportForm::plugInStepRequested, this,
            [this] { platform::guardAction(this, [this] { PlugInNewTemplates(); }); });
    connect(PlugInReport, &QAction::triggered, this,
            [this] { platform::guardAction(this, [this] { PlugInNewTemplates(); }); });
}

void TReportForm::CollectCatalogNames() {
    FCatalogNames.clear();
    for (QTreeWidgetItemIterator it(twReports); *it; ++it)
        if (NodeLevel(*it) == 2)
            FCatalogNames.append((*it)->text(0));
}

void TReportForm::PlugInNewTemplates() {
    CollectCatalogNames();
    {
        TIncForm incForm(FAppDir);
        incForm.FindNewTemplates(FCatalogNames);
    }
    if (FCatalogNames.isEmpty())
        return;
    // A catalog that failed to load has no root to add under and no document to store in: every
    // file would count as new and every write fail with a box of its own, at each start. Nothing
    // is added; the files join once the catalog loads again.
    QTreeWidgetItem* root = twReports->topLevelItem(0);
    if (!root || Catalog().documentElement().isNull())
        return;

    const QString folderName =
        catalogText("PlugInFolder") +
        platform::DateTimeToStr(platform::QDateTimeToDateTime(QDateTime::currentDateTime()));
    QTreeWidgetItem* folderNode = CreateNode(folderName);
    root->addChild(folderNode);
    AddGroupElement(folderName);
    for (const QString& file : FCatalogNames) {
        const QString name = file.chopped(kTemplateExt.size());
        folderNode->addChild(CreateNode(name));
        AddPatternElement(folderNode, name);
    }
}
