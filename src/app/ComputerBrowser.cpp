/*
 * Lets the operator choose a server from a list of computer names. KnownComputerNames builds the
 * list from the servers used before, then the host names read from a hosts file, each name once.
 * BrowseComputerName shows that list in a TComputerNameDialog, runs it modally and, after OK or a
 * double click, returns the current row's text. The OK button stays disabled until a row becomes
 * current, and a cancelled dialog or an empty row yields nullopt.
 */
#include "app/ComputerBrowser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "platform/LangDispatcher.h"
#include "platform/MessageBox.h"

const QString TComputerNameDialog::kDefaultHostsFile = QStringLiteral("/etc/hosts");

namespace {

const platform::StringTable& Texts() {
    static const platform::StringTable table("TComputerNameDialog", {
                                                                        {"OkButton", "Ok"},
                                                                        {"CancelButton", "Отмена"},
                                                                    });
    return table;
}

// Skips empty names and exact duplicates; the comparison is case-sensitive, so "db1" and "DB1" are
// both kept.
void appendOnce(QStringList& names, const QString& name) {
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

}  // namespace

QStringList HostNamesOfHostsFile(const QByteArray& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList names;
    for (const QByteArray& rawLine : text.split('\n')) {
        QString line = QString::fromUtf8(rawLine);
        line.truncate(line.indexOf(u'#') < 0 ? line.size() : line.indexOf(u'#'));
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        // Starts at field 1 to skip the address, so a line holding only an address adds nothing.
        for (qsizetype i = 1; i < fields.size(); ++i)
            appendOnce(names, fields[i]);
    }
    return names;
}

QStringList KnownComputerNames(const QStringList& usedServers, const QString& hostsFile) {
    QStringList names;
    for (const QString& server : usedServers)
        appendOnce(names, server);
    QFile file(hostsFile);
    // A missing or unreadable hosts file leaves only the used servers.
    if (file.open(QIODevice::ReadOnly))
        for (const QString& name : HostNamesOfHostsFile(file.readAll()))
            appendOnce(names, name);
    return names;
}

TComputerNameDialog::TComputerNameDialog(const QStringList& names, const QString& caption,
                                         QWidget* owner)
    : QDialog(owner) {
    setObjectName("SCD");
    setWindowTitle(caption);
    setFont(QApplication::font());  // not the owner's smaller dialog font
    Computers = new QListWidget(this);
    Computers->setObjectName("Computers");
    Computers->addItems(names);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(Texts()("OkButton"));
    ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setText(Texts()("CancelButton"));
    connect(Computers, &QListWidget::currentRowChanged, ok,
            [ok](int row) { ok->setEnabled(row >= 0); });
    // A double click accepts like OK; ComputerName then reads the clicked row, which the click has
    // made current.
    connect(Computers, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Computers);
    layout->addWidget(buttons);
    resize(300, 320);
}

std::optional<QString> TComputerNameDialog::ComputerName() const {
    const QListWidgetItem* item = Computers->currentItem();
    // A row with empty text counts as no pick, the same as no current row.
    if (!item || item->text().isEmpty())
        return std::nullopt;
    return item->text();
}

std::optional<QString> BrowseComputerName(QWidget* owner, const QString& caption,
                                          const QStringList& names) {
    TComputerNameDialog dialog(names, caption, owner);
    if (platform::runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.ComputerName();
}

const platform::StringTable& ComputerBrowserTexts() {
    return Texts();
}
