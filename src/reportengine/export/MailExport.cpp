/*
 * Sends the report as an e-mail attachment. Start checks the recipients, the sender address and
 * the attachment format, then opens an empty page store. ExportPage copies each chosen page into
 * that store. Finish, only when everything before it succeeded, has the attachment filter export
 * the collected pages into a temporary folder, attaches every file found there and sends the
 * message over SMTP. The attachment filter is looked up by class name in the export registry and
 * kept until ExportFilter names another class.
 */
#include "reportengine/export/MailExport.h"
#include "reportengine/export/ExportTexts.h"

#include "platform/Exception.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ExportSettings.h"
#include "reportengine/export/SmtpMail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace reportengine {

namespace {

// Builds a fresh filter of the registry slot whose class name matches. Mail slots are passed over,
// so a mail export never gets another mail export as its attachment. An unknown name gives null.
std::unique_ptr<TfrxCustomExportFilter> createByClassName(const QString& className) {
    for (const ExportFilterSlot& slot : ExportFilterSlots())
        if (className == QLatin1String(slot.ClassName) && slot.Format != ExportFormat::Mail)
            return CreateExportFilter(slot.Format);
    return nullptr;
}

}  // namespace

TfrxMailExport::TfrxMailExport(QObject* parent) : TfrxCustomExportFilter(parent) {
    FFileName = ExportTexts()("AttachmentName");
}

TfrxMailExport::~TfrxMailExport() = default;

QString TfrxMailExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::Mail);
}

QString TfrxMailExport::DefaultExt() const {
    // Builds a throwaway filter only to ask it for its extension; an unknown ExportFilter gives an
    // empty extension.
    const auto probe = createByClassName(FExportFilter);
    return probe ? probe->DefaultExt() : QString();
}

// The property names read by SetSettingsKey and written by SaveSettings; Password is not among
// them.
QStringList TfrxMailExport::StoredProperties() {
    return {"Address",  "Subject",     "Lines",           "ExportFilter", "FromMail",
            "FromName", "FromCompany", "Signature",       "SmtpHost",     "SmtpPort",
            "Login",    "Timeout",     "ShowExportDialog"};
}

void TfrxMailExport::SetSettingsKey(const QString& key) {
    FSettingsKey = key;
    // FUseIniFile has to be set before the key is given, or the stored values are not loaded here.
    if (FUseIniFile && !key.isEmpty())
        LoadFilterSettings(*this, key, StoredProperties());
}

void TfrxMailExport::SaveSettings() const {
    SaveFilterSettings(*this, FSettingsKey, StoredProperties());
}

TfrxCustomExportFilter* TfrxMailExport::AttachmentFilter() {
    QString current =
        FAttachment ? QString::fromLatin1(FAttachment->metaObject()->className()) : QString();
    // With no colon in the name, lastIndexOf gives -1 and the whole name is kept.
    current = current.mid(current.lastIndexOf(u':') + 1);  // without "reportengine::"
    // Keeping the existing instance lets properties set on it survive between calls, until the
    // format name changes.
    if (!FAttachment || current != FExportFilter)
        FAttachment = createByClassName(FExportFilter);
    return FAttachment.get();
}

bool TfrxMailExport::Start(int) {
    QStringList to;
    QString bad;
    if (!SplitAddresses(FAddress, &to, &bad))
        return SetError(ExportTexts()("BadRecipient").arg(bad));
    if (to.isEmpty())
        return SetError(ExportTexts()("NoRecipient"));
    if (!IsPlainAddress(FFromMail.trimmed()))
        return SetError(ExportTexts()("BadSender").arg(FFromMail));
    if (!AttachmentFilter())
        return SetError(ExportTexts()("UnknownAttachmentFormat").arg(FExportFilter));
    FPages = std::make_unique<TfrxPreparedPages>();
    return true;
}

bool TfrxMailExport::ExportPage(const PreparedPage& page, int, int) {
    FPages->AddPage(page);
    return true;
}

bool TfrxMailExport::Finish(bool ok) {
    // The mail goes out only when every page was collected; the pages are released in either case.
    ok = ok && send();
    FPages.reset();
    return ok;
}

bool TfrxMailExport::send() {
    // The folder, with whatever the attachment wrote into it, is deleted when it goes out of
    // scope, on success and on failure.
    QTemporaryDir folder;
    if (!folder.isValid())
        return SetError(ExportTexts()("TempFolderNotCreated").arg(folder.errorString()));
    TfrxCustomExportFilter& attachment = *AttachmentFilter();
    QString base = QFileInfo(FFileName).fileName();
    if (base.isEmpty())
        base = ExportTexts()("AttachmentName");
    attachment.SetFileName(folder.filePath(base + attachment.DefaultExt()));
    // Clearing DefaultPath and PageNumbers makes the attachment write all collected pages, and
    // only into the temporary folder.
    attachment.setProperty("DefaultPath", QString());
    attachment.setProperty("PageNumbers", QString());
    if (!attachment.Export(*FPages))
        return SetError(attachment.ErrorText());

    MailMessage message;
    message.FromAddress = FFromMail.trimmed();
    message.FromName = FFromName;
    message.FromCompany = FFromCompany;
    QString bad;
    // The addresses were already checked in Start, so the result is not looked at again.
    SplitAddresses(FAddress, &message.To, &bad);
    message.Subject = FSubject;
    message.Text = FLines.join(u'\n');
    if (!FSignature.isEmpty())
        message.Text += QStringLiteral("\n\n") + FSignature.join(u'\n');
    // A picture format writes one file per page: send them all, in page order.
    const QFileInfoList files =
        QDir(folder.path()).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Every file in the folder is attached, taken in case-insensitive name order.
    for (const QFileInfo& file : files) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly))
            return SetError(QStringLiteral("%1: %2").arg(file.fileName(), f.errorString()));
        message.Attachments.push_back({file.fileName(), f.readAll()});
    }
    if (message.Attachments.empty())
        return SetError(ExportTexts()("AttachmentNotWritten"));

    SmtpServer server;
    server.Host = FSmtpHost;
    server.Port = FSmtpPort;
    server.Login = FLogin;
    server.Password = FPassword;
    // A timeout of zero or less is raised to one second.
    server.TimeoutSeconds = std::max(FTimeout, 1);
    QString error;
    if (!SendMail(server, message, &error))
        return SetError(error);
    // Settings are saved only after SendMail has succeeded.
    if (FUseIniFile && !FSettingsKey.isEmpty()) {
        try {
            SaveSettings();
        } catch (const platform::Exception&) {
            // The mail is gone; settings that could not be kept are no reason to report failure.
        }
    }
    return true;
}

}  // namespace reportengine
