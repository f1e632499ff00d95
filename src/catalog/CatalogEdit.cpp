// Catalog editing: new, designed, renamed, moved and deleted templates and folders. Every change
// touches the template files, the catalog file and the tree, and is arranged so that a step that
// fails leaves the earlier ones undone or harmless: the catalog never names a file that a change
// removed, and a file is never lost to a catalog that could not be saved.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "catalog/Report.h"
#include "catalog/TemplatePath.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "reporthost/FrComponents.h"

namespace {

// Catalog XML names: each template entry is a "Pattern" element, and both folders and entries keep
// their caption in the "Name" attribute.
constexpr char kNameAttribute[] = "Name";
constexpr char kReportTag[] = "Pattern";
const QString kQuote = QStringLiteral("\"");

QString quoted(const QString& text) {
    return kQuote + text + kQuote;
}

// A name that cannot be a file name beside the others in "Reports/" (or would read as a folder).
bool IsUsableName(const QString& name) {
    // Rejects names that are blank after trimming, any slash or backslash, and "." or "..", e.g.
    // "a/b" or "   ". Names with leading or trailing spaces still pass.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

// --- label editing ------------------------------------------------------------------------------

void TReportForm::twReportsEditing(QTreeWidgetItem*) {
    // A rename started from the tree is marked only when no other edit mode is pending, so an edit
    // opened for a new folder or report keeps the mode it was given.
    if (FCanEdit && FEditMode == TEditMode::None)
        FEditMode = TEditMode::Rename;
}

void TReportForm::twReportsEdited(QTreeWidgetItem* node, const QString& text) {
    if (!FCanEdit)
        return;
    // The mode is cleared before dispatching, so the next edit starts clean whatever the handler
    // does. Each mode sends the edited text to its one catalog operation.
    const TEditMode mode = FEditMode;
    FEditMode = TEditMode::None;
    switch (mode) {
        case TEditMode::AddReport:
            AddPatternElement(node, text);
            break;
        case TEditMode::Delete:
            DeleteCatalogItem(node);
            break;
        case TEditMode::Rename:
            RenameCatalogItem(node, text);
            break;
        case TEditMode::None:
            break;
    }
}

void TReportForm::twReportsEditCancelled() {
    FEditMode = TEditMode::None;
}

// --- commands
// -------------------------------------------------------------------------------------

void TReportForm::NewFolderExecute() {
    // The folder is added under the root and to the catalog under the default caption, then opened
    // for renaming, which reaches RenameCatalogItem through twReportsEdited. If the catalog
    // refuses the folder, the node is deleted again.
    QTreeWidgetItem* root = twReports->topLevelItem(0);
    if (!root)
        return;
    const QString caption = catalogText("NewFolderName");
    QTreeWidgetItem* node = CreateNode(caption);
    root->insertChild(0, node);
    if (!AddGroupElement(caption)) {
        delete node;
        return;
    }
    FEditMode = TEditMode::Rename;
    root->setExpanded(true);
    twReports->setCurrentItem(node);
    twReports->editItem(node, 0);
}

QString TReportForm::NewReportName() const {
    const QString base = catalogText("NewReportName");
    QString name = base;
    // Appends _1, _2, ... to the default name until no template file has that name. If the base
    // name and base_1 both exist, the result is base_2.
    for (int counter = 1; QFileInfo::exists(TemplatePath(name)); ++counter)
        name = base + u'_' + QString::number(counter);
    return name;
}

// Needs a selected node below the root and a report host. The file is created first, then the node
// and the catalog entry. If the entry cannot be added, the document is reloaded from its bytes,
// the node is deleted and the new file removed. Otherwise the designer opens and the node goes
// into rename.
void TReportForm::NewReportExecute() {
    QTreeWidgetItem* selected = selectedNode();
    reporthost::TFrComponents* host = reporthost::FrComponents;
    if (!selected || NodeLevel(selected) == 0 || !host)
        return;
    const QString name = NewReportName();
    const QString path = NewTemplatePath(FAppDir, name);
    QDir().mkpath(FAppDir + QStringLiteral("Reports"));
    if (!host->NewTemplate(name + QStringLiteral(".fr3"), path)) {
        platform::showError(this, host->LastError());
        return;
    }
    // On a folder node the report goes into that folder; on a report node it goes into that
    // report's folder.
    QTreeWidgetItem* folder = NodeLevel(selected) == 1 ? selected : selected->parent();
    QTreeWidgetItem* node = CreateNode(name);
    folder->insertChild(0, node);
    const QByteArray before = FCatalog.toBytes();
    if (!AddPatternElement(folder, name)) {
        // Not in the catalog: neither the node nor an empty file nobody can reach stays.
        FCatalog.loadFromBytes(before, CatalogPath());
        delete node;
        QFile::remove(path);
        return;
    }
    SetNodeCaption(node, name);
    twReports->setCurrentItem(node);
    node->setExpanded(true);
    DesignLoadedReport();
    FEditMode = TEditMode::Rename;
    twReports->setCurrentItem(node);
    twReports->editItem(node, 0);
}

void TReportForm::EditReportExecute() {
    QTreeWidgetItem* node = selectedNode();
    // Only report nodes whose template file exists are loaded, and the designer opens only if the
    // host loaded the file.
    if (!node || NodeLevel(node) != 2 || !TemplateExists(node->text(0)))
        return;
    if (LoadIntoHost(TemplatePath(node->text(0))))
        DesignLoadedReport();
}

void TReportForm::DesignLoadedReport() {
    reporthost::TFrComponents* host = reporthost::FrComponents;
    // A failed design with no error text ends without a message.
    if (host && !host->DesignReport() && !host->LastError().isEmpty())
        platform::showError(this, host->LastError());
}

void TReportForm::RenameFolderExecute() {
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    FEditMode = TEditMode::Rename;
    twReports->editItem(node, 0);
}

void TReportForm::DeleteFolderExecute() {
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // Deletion runs at once through the same dispatch as a finished edit, with the node's current
    // text.
    FEditMode = TEditMode::Delete;
    twReportsEdited(node, node->text(0));
}

// --- catalog operations -------------------------------------------------------------------------

bool TReportForm::ChangeCatalog(const std::function<void()>& change) {
    // Snapshot taken before the change. When saving fails, the document is reloaded from it so it
    // matches the file again, and callers skip their tree update.
    const QByteArray before = FCatalog.toBytes();
    change();
    if (SaveCatalog())
        return true;
    // The file keeps what it had; the document in memory must say the same.
    FCatalog.loadFromBytes(before, CatalogPath());
    return false;
}

platform::XmlElement TReportForm::FindPatternElementIn(const QString& folder,
                                                       const QString& name) const {
    // The entry inside the named folder is preferred, so equal names in two folders find the right
    // one. When the folder or the entry is not found there, FindPatternElement searches the
    // catalog.
    const platform::XmlElement group = FindGroupElement(folder);
    if (!group.isNull())
        for (const platform::XmlElement& report : group.elementsByTagName(kReportTag))
            if (report.attribute(kNameAttribute) == name)
                return report;
    return FindPatternElement(name);
}

void TReportForm::RenameCatalogItem(QTreeWidgetItem* node, const QString& name) {
    if (!node)
        return;
    const QString old = node->text(0);
    if (name == old)
        return;
    // The root only changes its caption. A folder changes only its catalog entry. A report renames
    // its file first and then its entry, and the file gets its old name back if the catalog will
    // not save.
    const int level = NodeLevel(node);
    if (level == 0) {
        SetNodeCaption(node, name);  // the root's caption is not stored
        return;
    }
    if (!IsUsableName(name)) {
        platform::showError(this, catalogText("ErrBadName").arg(name));
        return;
    }
    if (level == 1) {
        platform::XmlElement group = FindGroupElement(old);
        if (group.isNull())
            throw platform::Exception(catalogText("ErrNoFolder") + old);
        if (ChangeCatalog([&] { group.setAttribute(kNameAttribute, name); }))
            SetNodeCaption(node, name);
        return;
    }
    platform::XmlElement report = FindPatternElementIn(node->parent()->text(0), old);
    if (report.isNull()) {
        platform::showError(this, catalogText("ErrNoReportEntry").arg(old));
        return;
    }
    if (!RenameTemplateFile(old, name))
        return;
    if (ChangeCatalog([&] { report.setAttribute(kNameAttribute, name); })) {
        SetNodeCaption(node, name);
        return;
    }
    // The catalog still names the old file: it gets its name back.
    QFile::rename(TemplatePath(name), NewTemplatePath(FAppDir, old));
}

bool TReportForm::RenameTemplateFile(const QString& oldName, const QString& newName) {
    bool renamed = false;
    // An error raised on the way is shown like any other and counts as a refusal.
    platform::guardAction(this, [&] {
        if (!TemplateExists(oldName))
            return;
        const QString from = TemplatePath(oldName);
        // Another template under that name (in any letter case) would be replaced without a word.
        const QString existing = TemplatePath(newName);
        // The same canonical path means the new name differs only in letter case on a file system
        // that ignores case, e.g. "Sales" to "SALES", and the rename goes ahead.
        if (QFileInfo::exists(existing) &&
            QFileInfo(existing).canonicalFilePath() != QFileInfo(from).canonicalFilePath()) {
            platform::showError(this, catalogText("ErrNameTaken").arg(newName));
            return;
        }
        QFile file(from);
        renamed = file.rename(NewTemplatePath(FAppDir, newName));
        if (!renamed)
            platform::showError(
                this, catalogText("ErrRenameFile").arg(oldName, newName, file.errorString()));
    });
    return renamed;
}

// Returns false both when the file is missing and when removal fails, but only the failure is
// reported.
bool TReportForm::DeleteTemplateFile(const QString& name) {
    bool deleted = false;
    platform::guardAction(this, [&] {
        if (!TemplateExists(name))
            return;
        QFile file(TemplatePath(name));
        deleted = file.remove();
        if (!deleted)
            platform::showError(this, catalogText("ErrDeleteFile").arg(name, file.errorString()));
    });
    return deleted;
}

void TReportForm::DeleteCatalogItem(QTreeWidgetItem* node) {
    if (!node)
        return;
    const QString caption = node->text(0);
    switch (NodeLevel(node)) {
        case 1: {
            // A folder with reports needs confirmation; an empty one goes without asking. A folder
            // node with no catalog entry throws.
            if (node->childCount() > 0 &&
                !platform::askYesNo(this, catalogText("AskDeleteFolder") + quoted(caption) +
                                              catalogText("AskDeleteFolderEnd")))
                return;
            platform::XmlElement group = FindGroupElement(caption);
            if (group.isNull())
                throw platform::Exception(catalogText("ErrNoFolder") + caption);
            // Captions are collected first because the files are deleted only after the catalog
            // has dropped the folder. A file that cannot be deleted stays on disk, unlisted.
            QStringList reports;
            for (int i = 0; i < node->childCount(); ++i)
                reports << node->child(i)->text(0);
            // The entries go first: stopped half-way, the catalog may miss a file that is still
            // there (the plug-in step offers it again), but never names one that is gone.
            if (!ChangeCatalog([&] { group.parentElement().removeChild(group); }))
                return;
            for (const QString& report : reports)
                DeleteTemplateFile(report);
            delete node;
            return;
        }
        case 2: {
            // Asked first. A report whose file is already gone is left alone, node and entry
            // included.
            if (!platform::askYesNo(this, catalogText("AskDeleteReport") + quoted(caption)))
                return;
            if (!TemplateExists(caption))
                return;
            platform::XmlElement report = FindPatternElementIn(node->parent()->text(0), caption);
            if (report.isNull()) {
                platform::showError(this, catalogText("ErrNoReportEntry").arg(caption));
                return;
            }
            // A second snapshot, because ChangeCatalog restores only on its own save failure. If
            // the file cannot be removed after a good save, the entry is restored and saved again,
            // so the catalog still names the file that remains.
            const QByteArray before = FCatalog.toBytes();
            if (!ChangeCatalog([&] { report.parentElement().removeChild(report); }))
                return;
            if (!DeleteTemplateFile(caption)) {
                // The file stays, so its entry comes back.
                FCatalog.loadFromBytes(before, CatalogPath());
                SaveCatalog();
                return;
            }
            delete node;
            return;
        }
        default:
            return;
    }
}

// --- moving a report by drag and drop -----------------------------------------------------------

bool TReportForm::twReportsStartDrag() {
    // Only report nodes can be dragged, and only while editing is allowed.
    const QTreeWidgetItem* node = selectedNode();
    return FCanEdit && node && NodeLevel(node) == 2;
}

// Maps a drop target to its folder: a folder maps to itself, a report to its parent, and the root
// or no item to nothing.
QTreeWidgetItem* TReportForm::DropFolder(QTreeWidgetItem* target) {
    if (!target)
        return nullptr;
    switch (NodeLevel(target)) {
        case 1:
            return target;
        case 2:
            return target->parent();
        default:
            return nullptr;
    }
}

// A drop into the report's own folder is refused; folders are compared by caption.
bool TReportForm::twReportsDragOver(QTreeWidgetItem* target) {
    const QTreeWidgetItem* dragged = selectedNode();
    const QTreeWidgetItem* folder = DropFolder(target);
    return FCanEdit && dragged && NodeLevel(dragged) == 2 && folder &&
           folder->text(0) != dragged->parent()->text(0);
}

void TReportForm::twReportsDragDrop(QTreeWidgetItem* target) {
    // The drag conditions are checked again before asking. The tree changes only after the catalog
    // save succeeds: a new node at the top of the target folder replaces the dragged one.
    if (!twReportsDragOver(target))
        return;
    QTreeWidgetItem* dragged = selectedNode();
    QTreeWidgetItem* folderNode = DropFolder(target);
    const QString report = dragged->text(0);
    const QString folder = folderNode->text(0);
    if (!platform::askYesNo(this, catalogText("AskMoveReport") + quoted(report) +
                                      QStringLiteral("\r\n") + catalogText("AskMoveReportTo") +
                                      quoted(folder) + catalogText("AskMoveReportEnd")))
        return;
    platform::XmlElement element = FindPatternElementIn(dragged->parent()->text(0), report);
    platform::XmlElement group = FindGroupElement(folder);
    if (element.isNull()) {
        platform::showError(this, catalogText("ErrNoReportEntry").arg(report));
        return;
    }
    if (group.isNull())
        throw platform::Exception(catalogText("ErrNoFolder") + folder);
    // A copy with every attribute is appended to the target folder and the original is removed,
    // both inside ChangeCatalog, so a failed save restores both.
    const bool moved = ChangeCatalog([&] {
        // Every attribute goes along: the entry may carry more than its name.
        platform::XmlElement copy = FCatalog.createElement(kReportTag);
        for (const auto& [name, value] : element.attributes())
            copy.setAttribute(name, value);
        element.parentElement().removeChild(element);
        group.appendChild(copy);
    });
    if (!moved)
        return;
    QTreeWidgetItem* node = CreateNode(report);
    folderNode->insertChild(0, node);
    SetNodeCaption(node, report);
    delete dragged;
    twReports->setCurrentItem(node);
}
