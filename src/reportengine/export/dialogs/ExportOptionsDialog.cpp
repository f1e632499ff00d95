/*
 * Base dialog for every export format. It builds the page-range group, an options box that stays
 * hidden until a subclass adds a control, an open-after check box, and the OK and Cancel buttons.
 * Each Add method creates a control preset from the filter property of the given name and queues a
 * writer closure in FWriters. Nothing reaches the filter until accept, which runs the writers in
 * the order the controls were added and then stores PageNumbers, so Cancel leaves the filter
 * untouched. Subclasses add their controls in their constructors, after this layout exists, and
 * may hide or read the public radio buttons and check box.
 */
#include "reportengine/export/dialogs/ExportOptionsDialog.h"
#include "reportengine/export/dialogs/ExportDialogTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reportengine {

ExportOptionsDialog::ExportOptionsDialog(TfrxCustomExportFilter& filter, int currentPage,
                                         QWidget* parent)
    : QDialog(parent), FFilter(filter), FCurrentPage(currentPage) {
    setWindowTitle(ExportDialogTexts()("ExportCaption").arg(filter.GetDescription()));
    auto* root = new QVBoxLayout(this);

    auto* range = new QGroupBox(ExportDialogTexts()("PageRange"), this);
    auto* rangeLayout = new QGridLayout(range);
    AllPagesRB = new QRadioButton(ExportDialogTexts()("AllPages"), range);
    CurrentPageRB = new QRadioButton(ExportDialogTexts()("CurrentPage"), range);
    PageNumbersRB = new QRadioButton(ExportDialogTexts()("PageNumbers"), range);
    PageNumbersE = new QLineEdit(range);
    auto* hint = new QLabel(ExportDialogTexts()("PageNumbersHint"), range);
    hint->setWordWrap(true);
    rangeLayout->addWidget(AllPagesRB, 0, 0);
    rangeLayout->addWidget(CurrentPageRB, 1, 0);
    rangeLayout->addWidget(PageNumbersRB, 2, 0);
    rangeLayout->addWidget(PageNumbersE, 2, 1);
    rangeLayout->addWidget(hint, 3, 0, 1, 2);
    // A current page of 0 or less means there is none: the choice is disabled, and PageNumbers
    // ignores it even if it is checked.
    CurrentPageRB->setEnabled(currentPage > 0);
    const QString pages = filter.property("PageNumbers").toString();
    (pages.isEmpty() ? AllPagesRB : PageNumbersRB)->setChecked(true);
    PageNumbersE->setText(pages);
    // textEdited fires only on user typing, not on the setText above, so typing switches to the
    // numbers choice without the preset doing so.
    connect(PageNumbersE, &QLineEdit::textEdited, this,
            [this] { PageNumbersRB->setChecked(true); });
    root->addWidget(range);

    FOptionsBox = new QGroupBox(ExportDialogTexts()("Options"), this);
    FOptions = new QFormLayout(FOptionsBox);
    FOptionsBox->setVisible(false);  // shown once a format adds an option
    root->addWidget(FOptionsBox);

    OpenAfterCB = new QCheckBox(ExportDialogTexts()("OpenAfter"), this);
    root->addWidget(OpenAfterCB);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ExportDialogTexts()("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(ExportDialogTexts()("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

ExportOptionsDialog::~ExportOptionsDialog() = default;

// The property pointer is captured as is, not copied, so it must outlive the dialog, as string
// literals do. A property the filter lacks reads as an invalid QVariant, which toBool turns into
// false.
QCheckBox* ExportOptionsDialog::AddCheck(const char* property, const QString& label) {
    auto* box = new QCheckBox(label, FOptionsBox);
    box->setChecked(FFilter.property(property).toBool());
    FOptions->addRow(box);
    FOptionsBox->setVisible(true);
    FWriters.push_back([this, box, property] { FFilter.setProperty(property, box->isChecked()); });
    return box;
}

// The item whose value equals the current property is selected; for example, a stored EscModel of
// 2 selects the third model. With no match the first item stays selected and is written on accept.
QComboBox* ExportOptionsDialog::AddCombo(const char* property, const QString& label,
                                         const std::vector<std::pair<QString, QVariant>>& items) {
    auto* combo = new QComboBox(FOptionsBox);
    const QVariant current = FFilter.property(property);
    for (const auto& [text, value] : items) {
        combo->addItem(text, value);
        if (value == current)
            combo->setCurrentIndex(combo->count() - 1);
    }
    FOptions->addRow(label, combo);
    FOptionsBox->setVisible(true);
    FWriters.push_back([this, combo, property] {
        // The index is -1 only for an empty item list; the property is then left as it was.
        if (combo->currentIndex() >= 0)
            FFilter.setProperty(property, combo->currentData());
    });
    return combo;
}

QLineEdit* ExportOptionsDialog::AddText(const char* property, const QString& label) {
    auto* edit = new QLineEdit(FFilter.property(property).toString(), FOptionsBox);
    FOptions->addRow(label, edit);
    FOptionsBox->setVisible(true);
    FWriters.push_back([this, edit, property] { FFilter.setProperty(property, edit->text()); });
    return edit;
}

// The range is set before the value so that a stored value outside it is clamped; for example, a
// port of 0 with the range 1–65535 shows as 1 and is written back as 1.
QSpinBox* ExportOptionsDialog::AddNumber(const char* property, const QString& label, int min,
                                         int max) {
    auto* spin = new QSpinBox(FOptionsBox);
    spin->setRange(min, max);
    spin->setValue(FFilter.property(property).toInt());
    FOptions->addRow(label, spin);
    FOptionsBox->setVisible(true);
    FWriters.push_back([this, spin, property] { FFilter.setProperty(property, spin->value()); });
    return spin;
}

bool ExportOptionsDialog::OpenAfterExport() const {
    return OpenAfterCB->isChecked();
}

// Suppose current page 4 is checked: the result is "4". The numbers choice returns the edit's text
// trimmed but unvalidated, and all pages gives an empty string.
QString ExportOptionsDialog::PageNumbers() const {
    if (CurrentPageRB->isChecked() && FCurrentPage > 0)
        return QString::number(FCurrentPage);
    if (PageNumbersRB->isChecked())
        return PageNumbersE->text().trimmed();
    return {};
}

// Writers run in the order their controls were added, and PageNumbers is stored after them.
// Subclasses that override accept, such as the mail dialog, call this last.
void ExportOptionsDialog::accept() {
    for (const auto& write : FWriters)
        write();
    FFilter.setProperty("PageNumbers", PageNumbers());
    QDialog::accept();
}

}  // namespace reportengine
