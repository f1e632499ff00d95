/*
 * Moves paper size, orientation and margins between a report's pages and a small modal dialog.
 * ReadPageSettings takes them from the first report page, the dialog shows and edits them through
 * SetSettings and Settings, and ApplyPageSettings writes the result to every report page. Choosing
 * a named paper in the combo box fills in its size and locks it; only the custom entry lets width
 * and height be typed.
 */
#include "reportengine/preview/PageSetupDialog.h"
#include "reportengine/preview/PreviewTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include "reportengine/model/Pages.h"
#include "reportengine/model/Report.h"

namespace reportengine {

namespace {

// A paper code as stored in a page's PaperSize, a display name, and the portrait size in
// millimetres.
struct Paper {
    int Code;
    const char* Name;
    double Width, Height;  // mm, portrait
};
// The combo box is filled from this array in order and PaperChanged indexes the array by combo
// index, so the two must keep the same order; the last, unnamed entry is the custom size.
constexpr Paper kPapers[] = {
    {9, "A4", 210, 297},         {8, "A3", 297, 420},        {11, "A5", 148, 210},
    {1, "Letter", 215.9, 279.4}, {5, "Legal", 215.9, 355.6}, {256, nullptr, 0, 0},
};
constexpr int kCustomPaper = 256;

// A millimetre field from 0 to max with one decimal; callers raise the minimum where zero would
// make no sense.
QDoubleSpinBox* MillimetreBox(QWidget* parent, const char* name, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSuffix(PreviewTexts()("Millimetres"));
    return box;
}

}  // namespace

bool ReadPageSettings(const TfrxReport& report, PageSettings& s) {
    const auto pages = report.ReportPages();
    if (pages.empty())
        return false;
    const TfrxReportPage& page = *pages.front();
    s.PaperSize = page.PaperSize;
    s.Landscape = page.Orientation() == poLandscape;
    // The dialog works in portrait sizes, as kPapers lists them, so for a landscape page width and
    // height are taken crosswise.
    s.Width = s.Landscape ? page.PaperHeight() : page.PaperWidth();
    s.Height = s.Landscape ? page.PaperWidth() : page.PaperHeight();
    s.Left = page.LeftMargin, s.Top = page.TopMargin;
    s.Right = page.RightMargin, s.Bottom = page.BottomMargin;
    return true;
}

void ApplyPageSettings(TfrxReport& report, const PageSettings& s) {
    for (TfrxReportPage* page : report.ReportPages()) {
        // s.Width and s.Height are portrait sizes, so they are written while the page is portrait,
        // and the requested orientation is set only after that.
        page->SetOrientation(poPortrait);
        page->SetPaperWidth(s.Width);
        page->SetPaperHeight(s.Height);
        page->SetOrientation(s.Landscape ? poLandscape : poPortrait);
        page->PaperSize = s.PaperSize;
        page->LeftMargin = s.Left, page->TopMargin = s.Top;
        page->RightMargin = s.Right, page->BottomMargin = s.Bottom;
    }
}

TfrxPageSetupDialog::TfrxPageSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrxPageSetupDialog");
    setWindowTitle(PreviewTexts()("PageSetup.Caption"));
    PaperCB = new QComboBox(this);
    PaperCB->setObjectName("PaperCB");
    // Each entry stores its paper code as item data, which SetSettings and Settings use to map
    // between the combo box and PageSettings.PaperSize.
    for (const Paper& p : kPapers)
        PaperCB->addItem(p.Name ? QString::fromLatin1(p.Name) : PreviewTexts()("CustomPaper"),
                         p.Code);
    WidthE = MillimetreBox(this, "WidthE", 2000);
    HeightE = MillimetreBox(this, "HeightE", 2000);
    // Paper sizes start at 10 mm and go up to 2000; margins range from 0 to 500.
    WidthE->setMinimum(10), HeightE->setMinimum(10);
    PortraitRB = new QRadioButton(PreviewTexts()("Portrait"), this);
    LandscapeRB = new QRadioButton(PreviewTexts()("Landscape"), this);
    LeftE = MillimetreBox(this, "LeftE", 500);
    TopE = MillimetreBox(this, "TopE", 500);
    RightE = MillimetreBox(this, "RightE", 500);
    BottomE = MillimetreBox(this, "BottomE", 500);

    auto* orientation = new QHBoxLayout;
    orientation->addWidget(PortraitRB);
    orientation->addWidget(LandscapeRB);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(PreviewTexts()("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(PreviewTexts()("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(PreviewTexts()("Paper"), PaperCB);
    form->addRow(PreviewTexts()("PaperWidth"), WidthE);
    form->addRow(PreviewTexts()("PaperHeight"), HeightE);
    form->addRow(PreviewTexts()("Orientation"), orientation);
    form->addRow(PreviewTexts()("LeftMargin"), LeftE);
    form->addRow(PreviewTexts()("TopMargin"), TopE);
    form->addRow(PreviewTexts()("RightMargin"), RightE);
    form->addRow(PreviewTexts()("BottomMargin"), BottomE);
    form->addRow(buttons);
    // activated fires only when the user makes a choice, not on setCurrentIndex, so SetSettings
    // can select a paper without its preset size overwriting the stored one.
    connect(PaperCB, &QComboBox::activated, this, &TfrxPageSetupDialog::PaperChanged);
    // Puts the widgets into a consistent state from a default PageSettings before the caller
    // supplies real ones.
    SetSettings({});
}

void TfrxPageSetupDialog::PaperChanged(int index) {
    // index matches kPapers because the combo box was filled from it in order.
    const Paper& p = kPapers[index];
    const bool custom = p.Code == kCustomPaper;
    WidthE->setEnabled(custom);
    HeightE->setEnabled(custom);
    if (!custom) {
        WidthE->setValue(p.Width);
        HeightE->setValue(p.Height);
    }
}

void TfrxPageSetupDialog::SetSettings(const PageSettings& s) {
    // A paper code not found in kPapers falls back to the custom entry, so its stored size stays
    // editable.
    int index = PaperCB->findData(s.PaperSize);
    if (index < 0)
        index = PaperCB->findData(kCustomPaper);
    PaperCB->setCurrentIndex(index);
    const bool custom = PaperCB->currentData().toInt() == kCustomPaper;
    WidthE->setEnabled(custom);
    HeightE->setEnabled(custom);
    // The stored sizes are shown even for a named paper, so a page that differs slightly from the
    // preset keeps its own values until the operator picks a paper.
    WidthE->setValue(s.Width);
    HeightE->setValue(s.Height);
    (s.Landscape ? LandscapeRB : PortraitRB)->setChecked(true);
    LeftE->setValue(s.Left), TopE->setValue(s.Top);
    RightE->setValue(s.Right), BottomE->setValue(s.Bottom);
}

PageSettings TfrxPageSetupDialog::Settings() const {
    PageSettings s;
    // The selected item's data gives the paper code, so a preset reports its own code and the
    // custom entry reports kCustomPaper.
    s.PaperSize = PaperCB->currentData().toInt();
    s.Width = WidthE->value(), s.Height = HeightE->value();
    s.Landscape = LandscapeRB->isChecked();
    s.Left = LeftE->value(), s.Top = TopE->value();
    s.Right = RightE->value(), s.Bottom = BottomE->value();
    return s;
}

}  // namespace reportengine
