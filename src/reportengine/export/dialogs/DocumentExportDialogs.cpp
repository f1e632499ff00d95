/*
 * Builds the option dialogs for the document-like export formats (plain text, dot-matrix printer,
 * RTF, ODT) and for sending the report by e-mail. Each dialog sits on ExportOptionsDialog, which
 * supplies the page range, the options box and the OK and Cancel buttons. Each constructor names
 * the window and adds controls through AddCheck, AddCombo, AddText or AddNumber, each tied to a
 * filter property by name; the base class writes them all back only when the dialog is accepted.
 * The mail dialog also places a letter group above the page range and lets the user set up the
 * attachment's format in a nested dialog. It checks the addresses before it accepts.
 */
#include "reportengine/export/dialogs/DocumentExportDialogs.h"
#include "reportengine/export/dialogs/ExportDialogTexts.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/MailExport.h"
#include "reportengine/export/SmtpMail.h"
#include "reportengine/export/TextExports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reportengine {

// Each check box below is bound to the boolean filter property of the same name, and its label is
// looked up in the shared text table under that same key.
TfrxSimpleTextExportDialog::TfrxSimpleTextExportDialog(TfrxCustomExportFilter& filter,
                                                       int currentPage, QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxSimpleTextExportDialog.Caption"));
    AddCheck("Frames", ExportDialogTexts()("Frames"));
    AddCheck("EmptyLines", ExportDialogTexts()("EmptyLines"));
    AddCheck("PageBreaks", ExportDialogTexts()("PageBreaks"));
    AddCheck("OEMCodepage", ExportDialogTexts()("OEMCodepage"));
}

TfrxDotMatrixExportDialog::TfrxDotMatrixExportDialog(TfrxCustomExportFilter& filter,
                                                     int currentPage, QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxDotMatrixExportDialog.Caption"));
    std::vector<std::pair<QString, QVariant>> models;
    // EscapeModel is asked for index 0, 1, 2 and so on until it returns null. Each model is
    // offered under its name with its index as the item value, so EscModel is stored as an index,
    // and the entry whose index equals the stored value is preselected.
    for (int i = 0; const PrinterEscapeModel* m = EscapeModel(i); ++i)
        models.emplace_back(QString::fromLatin1(m->Name), i);
    AddCombo("EscModel", ExportDialogTexts()("EscModel"), models);
    AddCheck("GraphicFrames", ExportDialogTexts()("GraphicFrames"));
    AddCheck("PageBreaks", ExportDialogTexts()("PageBreaks"));
    AddCheck("OEMCodepage", ExportDialogTexts()("OEMCodepage"));
}

TfrxRTFExportDialog::TfrxRTFExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                         QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxRTFExportDialog.Caption"));
    AddCheck("Wysiwyg", ExportDialogTexts()("Wysiwyg"));
    AddCheck("ExportPictures", ExportDialogTexts()("ExportPictures"));
    AddCheck("Background", ExportDialogTexts()("Background"));
    AddCheck("ExportPageBreaks", ExportDialogTexts()("ExportPageBreaks"));
    AddCheck("AutoSize", ExportDialogTexts()("AutoSize"));
}

TfrxODTExportDialog::TfrxODTExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                         QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    // The title is the generic caption filled with the filter's own description, the same title
    // the base constructor sets, and not a caption key of its own.
    setWindowTitle(ExportDialogTexts()("ExportCaption").arg(filter.GetDescription()));
    AddCheck("Wysiwyg", ExportDialogTexts()("Wysiwyg"));
    AddCheck("Background", ExportDialogTexts()("Background"));
    AddCheck("ExportPageBreaks", ExportDialogTexts()("ExportPageBreaks"));
    AddCheck("EmptyLines", ExportDialogTexts()("EmptyLines"));
}

// --- e-mail ------------------------------------------------------------------------------

TfrxMailExportDialog::TfrxMailExportDialog(TfrxCustomExportFilter& filter, int currentPage,
                                           QWidget* parent)
    : ExportOptionsDialog(filter, currentPage, parent) {
    setWindowTitle(ExportDialogTexts()("TfrxMailExportDialog.Caption"));
    // The box is hidden, not removed: the base class keeps the pointer, and OpenAfterExport still
    // reads it.
    OpenAfterCB->setVisible(false);

    auto* message = new QGroupBox(ExportDialogTexts()("Letter"), this);
    auto* form = new QFormLayout(message);
    AddressE = new QLineEdit(filter.property("Address").toString(), message);
    AddressE->setPlaceholderText(ExportDialogTexts()("AddressHint"));
    SubjectE = new QLineEdit(filter.property("Subject").toString(), message);
    // The filter keeps the body as a list of lines; they are joined with newlines for editing and
    // split back on newlines in accept.
    TextM = new QPlainTextEdit(filter.property("Lines").toStringList().join(u'\n'), message);
    FormatCB = new QComboBox(message);
    const QString current = filter.property("ExportFilter").toString();
    // Every registered filter except the mail and dot-matrix ones is offered, shown by its
    // description with its class name as item data. The entry matching the stored ExportFilter
    // class name is selected; with no match the combo keeps its first entry, which QComboBox
    // selects when the first item is added.
    for (const RegisteredExportFilter& r : RegisteredExportFilters()) {
        const ExportFormat f = r.Slot->Format;
        if (f == ExportFormat::Mail || f == ExportFormat::DotMatrix)
            continue;
        FormatCB->addItem(ExportFilterDescription(r.Slot->Format),
                          QString::fromLatin1(r.Slot->ClassName));
        if (current == QLatin1String(r.Slot->ClassName))
            FormatCB->setCurrentIndex(FormatCB->count() - 1);
    }
    FormatOptionsB = new QPushButton(ExportDialogTexts()("FormatOptions"), message);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(FormatCB, 1);
    formatRow->addWidget(FormatOptionsB);
    form->addRow(ExportDialogTexts()("Address"), AddressE);
    form->addRow(ExportDialogTexts()("Subject"), SubjectE);
    form->addRow(ExportDialogTexts()("Text"), TextM);
    form->addRow(ExportDialogTexts()("Attachment"), formatRow);
    // The label stays hidden until accept finds a bad or missing address, and then shows the
    // reason in red.
    ErrorL = new QLabel(message);
    ErrorL->setStyleSheet(QStringLiteral("color: #c00000"));
    ErrorL->setWordWrap(true);
    ErrorL->setVisible(false);
    form->addRow(ErrorL);
    // Above the page range: the message is what the operator came for.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, message);
    connect(FormatOptionsB, &QPushButton::clicked, this, [this] { showFormatOptions(); });

    AddText("FromMail", ExportDialogTexts()("FromMail"));
    AddText("FromName", ExportDialogTexts()("FromName"));
    AddText("FromCompany", ExportDialogTexts()("FromCompany"));
    AddText("SmtpHost", ExportDialogTexts()("SmtpHost"));
    // The port is limited to 1–65535. A stored value outside that range is clamped by the spin box
    // and written back clamped on accept.
    AddNumber("SmtpPort", ExportDialogTexts()("SmtpPort"), 1, 65535);
    AddText("Login", ExportDialogTexts()("Login"));
    // Only the echo is masked; the base-class writer stores the text in the Password property as
    // typed, like the other text fields.
    PasswordE = AddText("Password", ExportDialogTexts()("Password"));
    PasswordE->setEchoMode(QLineEdit::Password);
}

// The cast is unchecked, so this dialog must be constructed with a TfrxMailExport filter.
TfrxMailExport& TfrxMailExportDialog::Mail() {
    return static_cast<TfrxMailExport&>(Filter());
}

void TfrxMailExportDialog::showFormatOptions() {
    // The combo's format is stored first so that AttachmentFilter sees the format now chosen, not
    // the one saved earlier; if it yields no filter, nothing opens.
    Mail().setProperty("ExportFilter", FormatCB->currentData());
    TfrxCustomExportFilter* attachment = Mail().AttachmentFilter();
    if (!attachment)
        return;
    const auto dialog = CreateExportOptionsDialog(*attachment, 0, this);
    // The mail chooses the pages; the attachment always takes all of them.
    dialog->AllPagesRB->parentWidget()->setVisible(false);
    dialog->OpenAfterCB->setVisible(false);
    dialog->exec();
    // Cleared whether the nested dialog was accepted or cancelled, because its accept writes its
    // own, hidden page range; an empty value is what the range group reads as all pages.
    attachment->setProperty("PageNumbers", QString());
}

void TfrxMailExportDialog::accept() {
    QStringList to;
    QString bad;
    QString problem;
    // Nothing is stored until the addresses parse. An unparseable part is quoted in the message,
    // an empty list gives the no-address text, and the dialog stays open with focus on the address
    // field.
    if (!SplitAddresses(AddressE->text(), &to, &bad))
        problem = ExportDialogTexts()("BadAddress").arg(bad);
    else if (to.isEmpty())
        problem = ExportDialogTexts()("NoAddress");
    if (!problem.isEmpty()) {
        ErrorL->setText(problem);
        ErrorL->setVisible(true);
        AddressE->setFocus();
        return;
    }
    // The address is stored trimmed. Lines gets one entry per line of the body, so an empty body
    // gives a list of one empty string.
    Mail().setProperty("Address", AddressE->text().trimmed());
    Mail().setProperty("Subject", SubjectE->text());
    Mail().setProperty("Lines", TextM->toPlainText().split(u'\n'));
    // The index is -1 only when the combo has no entries; the previous ExportFilter then stays.
    if (FormatCB->currentIndex() >= 0)
        Mail().setProperty("ExportFilter", FormatCB->currentData());
    // The base accept then stores the sender and SMTP fields and the page range, and closes the
    // dialog.
    ExportOptionsDialog::accept();
}

}  // namespace reportengine
