/*
 * Builds the about window: a fixed-size panel holding the program icon and a column of labels,
 * with an OK button below it. The constructor first fills the labels from the translated texts,
 * then FillVersionLabels overwrites them from the build's version constants; a translation's text
 * remains only where the product version cannot be read. MakeSplash turns the same window into a
 * frameless, centred splash by hiding OK. changeEvent closes the window on losing activation only
 * while OK is visible, so the splash is never closed that way.
 */
#include "app/DialogAboutUnit.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/Version.h"
#include "platform/LangDispatcher.h"

namespace {

const platform::StringTable& texts() {
    static const platform::StringTable table(
        "TDialogAbout", {
                            {"Caption", "О программе"},
                            {"ProgramName", "Генератор отчетов"},
                            {"ProductName", ""},
                            {"Version", "Версия"},
                            {"ProductVersion", "Версия"},
                            {"VersionFormat", "Версия %1.%2 (выпуск %3, постройка %4)"},
                            {"ProductFormat", "%1"},
                            {"ProductVersionFormat", "Версия %1.%2 (выпуск %3)"},
                            {"Maker", "© Команда Vellumar, 2009–%1"},
                            {"OKButton", "OK"},
                        });
    return table;
}

}  // namespace

TDialogAbout::TDialogAbout(QWidget* owner) : QDialog(owner) {
    setObjectName("DialogAbout");
    setWindowTitle(texts()("Caption"));

    InfoPanel = new QFrame(this);
    InfoPanel->setObjectName("InfoPanel");
    InfoPanel->setFrameShape(QFrame::StyledPanel);
    // MakeSplash derives the splash size from this panel size.
    InfoPanel->setFixedSize(330, 150);

    ProgramIcon = new QLabel(InfoPanel);
    ProgramIcon->setPixmap(QIcon(":/icons/mainicon.svg").pixmap(48, 48));
    ProgramIcon->setAlignment(Qt::AlignTop);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, InfoPanel);
        l->setObjectName(name);
        return l;
    };
    ProgramName = label("ProgramName", texts()("ProgramName"));
    QFont bold = ProgramName->font();
    bold.setBold(true);
    // The program name is bold and 1.3 times the label's default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ProgramName->setFont(bold);
    ProductName = label("ProductName", texts()("ProductName"));
    Version = label("Version", texts()("Version"));
    ProductVersion = label("ProductVersion", texts()("ProductVersion"));
    Maker = label("Maker", QString());
    // The %1 of the maker line takes the current year.
    Maker->setText(texts()("Maker").arg(QDate::currentDate().year()));
    Maker->setWordWrap(true);

    auto* textColumn = new QVBoxLayout;
    for (QLabel* l : {ProgramName, ProductName, Version, ProductVersion})
        textColumn->addWidget(l);
    textColumn->addStretch();
    textColumn->addWidget(Maker);
    auto* panelLayout = new QHBoxLayout(InfoPanel);
    panelLayout->addWidget(ProgramIcon);
    panelLayout->addLayout(textColumn, 1);

    OKButton = new QPushButton(texts()("OKButton"), this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(InfoPanel);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    // The dialog takes its layout's size hint and cannot be resized by the operator.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FillVersionLabels();
}

// "3.2.17" gives {3, 2, 17}. "3.2", "3.2.256", "3.-1.0" and "3.2.x" all give nullopt: the count of
// parts must be three, each part must read as a non-negative integer, and the third is capped at
// 255.
std::optional<std::array<int, 3>> TDialogAbout::ParseProductVersion(const QString& text) {
    const QStringList parts = text.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0)
            return std::nullopt;
    }
    if (numbers[2] > 255)
        return std::nullopt;
    return numbers;
}

// Each label is filled on its own: a version string that does not read leaves its label as
// designed and the others still show.
void TDialogAbout::FillVersionLabels() {
    using namespace app::version;
    Version->setText(texts()("VersionFormat").arg(kMajor).arg(kMinor).arg(kRelease).arg(kBuild));
    ProductName->setText(texts()("ProductFormat").arg(QString::fromUtf8(kProductName)));
    ProgramName->setText(QString::fromUtf8(kFileDescription));
    // When the product version does not parse, the label keeps the translated "ProductVersion"
    // text.
    if (auto v = ParseProductVersion(QString::fromUtf8(kProductVersion)))
        ProductVersion->setText(
            texts()("ProductVersionFormat").arg((*v)[0]).arg((*v)[1]).arg((*v)[2]));
}

void TDialogAbout::MakeSplash() {
    OKButton->hide();
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // The fixed-size constraint is dropped first; otherwise the layout would keep sizing the
    // window to its hint instead of the size set below.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    // Adds the 5-pixel margin on each side: 330 + 10 by 150 + 10, which is 340 by 160.
    setFixedSize(InfoPanel->width() + 10, InfoPanel->height() + 10);
    // Centred on the primary screen's available area; with no screen the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TDialogAbout::changeEvent(QEvent* event) {
    // The base handler runs first. A hidden window's activation changes are ignored below, so
    // hiding never causes a reject.
    QDialog::changeEvent(event);
    // Like a tooltip-style window: it goes away as soon as the operator clicks elsewhere.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        OKButton->isVisible())
        reject();
}

const platform::StringTable& AboutTexts() {
    return texts();
}
