/*
 * Writes reports as plain text and as a byte stream for dot-matrix printers. Each page goes to the
 * staging file as soon as it is exported, through shared open, write and close helpers that put
 * the chosen file's name in their messages. Start opens the output and has to run before
 * ExportPage; Finish flushes and closes it. The text export sizes its character grid from the
 * first page's text, separates pages with form feeds and encodes as CP866 or UTF-8. The printer
 * export uses a fixed printer cell and writes escape sequences for the start, page length and
 * style changes, encoding as CP866 or CP1251.
 */
#include "reportengine/export/TextExports.h"
#include "reportengine/export/ExportTexts.h"

#include "platform/Cp1251.h"
#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/ExportSettings.h"
#include "reportengine/export/OemCodepage.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace reportengine {

namespace {

// Both exports end lines with CR LF.
const QByteArray kLineEnd = "\r\n";
constexpr char kFormFeed = '\f';

// --- output file: streamed to the base's staging path ----------------------------------
// Messages name the file the operator chose (shown), never the hidden staging file.

bool openTextOutput(std::unique_ptr<QFile>& file, const QString& stagingPath, const QString& shown,
                    QString* error) {
    file = std::make_unique<QFile>(stagingPath);
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    *error = QStringLiteral("%1: %2").arg(shown, file->errorString());
    // On failure the pointer is cleared, so a later writeTextOutput reports that the output is not
    // open.
    file.reset();
    return false;
}

bool writeTextOutput(QFile* file, const QByteArray& bytes, const QString& shown, QString* error) {
    // A short write counts as a failure, the same as an error.
    if (file && file->write(bytes) == bytes.size())
        return true;
    *error = file ? QStringLiteral("%1: %2").arg(shown, file->errorString())
                  : QStringLiteral("The output file is not open");
    return false;
}

// Closes the output; the base renames or removes the staged file afterwards.
bool closeTextOutput(std::unique_ptr<QFile>& file, bool ok, const QString& shown, QString* error) {
    // Flushes only after a successful export; after a failed one the file is just closed and no
    // new error replaces the earlier one.
    if (file && ok && !file->flush()) {
        *error = QStringLiteral("%1: %2").arg(shown, file->errorString());
        ok = false;
    }
    file.reset();
    return ok;
}

}  // namespace

// --- simple text -------------------------------------------------------------------------

TfrxSimpleTextExport::TfrxSimpleTextExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxSimpleTextExport::~TfrxSimpleTextExport() = default;

QString TfrxSimpleTextExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::SimpleText);
}

bool TfrxSimpleTextExport::Start(int) {
    // Clears the cell size so every run measures it again from its own first page.
    FCell.reset();
    QString error;
    // The open error goes to SetError, whose result is returned.
    return openTextOutput(FOut, StagingPath(), TargetPath(), &error) || SetError(error);
}

bool TfrxSimpleTextExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    if (!FCell)
        FCell = CellSizeFromText(page);
    const CharGrid grid(page, *FCell, FFrames ? FrameGlyphs::Box : FrameGlyphs::None);
    // Blank rows after the last text are the page's bottom margin, not content.
    int last = grid.RowCount() - 1;
    while (last >= 0 && !grid.RowHasContent(last))
        --last;
    QString text;
    // The form feed goes before every page except the first, so the file never ends with one.
    if (ordinal > 0 && FPageBreaks)
        text += QChar(kFormFeed);
    for (int r = 0; r <= last; ++r)
        if (FEmptyLines || grid.RowHasContent(r))
            text += grid.RowText(r) + QString::fromLatin1(kLineEnd);
    const QByteArray bytes = FOEMCodepage ? toCp866(text) : text.toUtf8();
    QString error;
    return writeTextOutput(FOut.get(), bytes, TargetPath(), &error) || SetError(error);
}

bool TfrxSimpleTextExport::Finish(bool ok) {
    QString error;
    // A close error is reported only after a successful export; a failed export just returns
    // false.
    return closeTextOutput(FOut, ok, TargetPath(), &error) || (ok && SetError(error));
}

// --- dot-matrix printer ------------------------------------------------------------------

const PrinterEscapeModel* EscapeModel(int model) {
    // ESC is 0x1B; the letters and digits after it name the command.
    const QByteArray esc(1, '\x1b');
    static const PrinterEscapeModel models[] = {
        {"ESC/P", esc + "@" + esc + "2", esc + "C", esc + "E", esc + "F", esc + "4", esc + "5",
         esc + "-" + '\x01', esc + "-" + '\x00', QByteArray(1, kFormFeed)},
    };
    // Only index 0 exists; any other value returns null, and Start then fails with
    // UnknownEscModel.
    return model >= 0 && model < int(std::size(models)) ? &models[model] : nullptr;
}

TfrxDotMatrixExport::TfrxDotMatrixExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxDotMatrixExport::~TfrxDotMatrixExport() = default;

QString TfrxDotMatrixExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::DotMatrix);
}

QStringList TfrxDotMatrixExport::StoredProperties() {
    return {"EscModel", "GraphicFrames", "OEMCodepage", "PageBreaks"};
}

void TfrxDotMatrixExport::SetSettingsKey(const QString& key) {
    FSettingsKey = key;
    // Loads the four StoredProperties only when ini settings are enabled and the key is not empty.
    if (FUseIniSettings && !key.isEmpty())
        LoadFilterSettings(*this, key, StoredProperties());
}

QByteArray TfrxDotMatrixExport::encode(const QString& text) const {
    return FOEMCodepage ? toCp866(text) : platform::toCp1251(text);
}

// Emits sequences only for the bits that change between the two styles. For example, going from
// bold to italic gives BoldOff and then ItalicOn. Other style bits, such as strike-out, produce
// nothing.
QByteArray TfrxDotMatrixExport::styleChange(std::uint8_t from, std::uint8_t to) const {
    QByteArray out;
    auto toggle = [&](std::uint8_t bit, const QByteArray& on, const QByteArray& off) {
        if ((from & bit) != (to & bit))
            out += (to & bit) ? on : off;
    };
    toggle(fsBold, FModel->BoldOn, FModel->BoldOff);
    toggle(fsItalic, FModel->ItalicOn, FModel->ItalicOff);
    toggle(fsUnderline, FModel->UnderlineOn, FModel->UnderlineOff);
    return out;
}

bool TfrxDotMatrixExport::Start(int) {
    // FModel is set here and used unchecked by ExportPage and styleChange, so Start must come
    // first.
    FModel = EscapeModel(FEscModel);
    if (!FModel)
        return SetError(ExportTexts()("UnknownEscModel").arg(FEscModel));
    QString error;
    if (!openTextOutput(FOut, StagingPath(), TargetPath(), &error))
        return SetError(error);
    // The model's initialisation sequence is written first, before any page.
    return writeTextOutput(FOut.get(), FModel->Init, TargetPath(), &error) || SetError(error);
}

bool TfrxDotMatrixExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    const CharGrid grid(page, kPrinterCell, FGraphicFrames ? FrameGlyphs::Box : FrameGlyphs::None);
    int last = grid.RowCount() - 1;
    while (last >= 0 && !grid.RowHasContent(last))
        --last;
    QByteArray out;
    // The page length is sent once, from the first page, as a single byte clamped to 1..127. For
    // example, a 1100 px page with 20 px cells gives 55 lines.
    if (ordinal == 0 && !FModel->PageLength.isEmpty()) {
        const double lines = std::round(PageHeightPx(page) / kPrinterCell.Height);
        out += FModel->PageLength + char(std::clamp(int(lines), 1, 127));
    }
    for (int r = 0; r <= last; ++r) {
        // Each row starts plain, so style changes are worked out from zero.
        std::uint8_t style = 0;
        for (const CharGridCell& cell : grid.Row(r)) {
            out += styleChange(style, cell.Style);
            style = cell.Style;
            out += encode(cell.Char);
        }
        // Closes any styles still open before the line end, so each line starts plain.
        out += styleChange(style, 0) + kLineEnd;
    }
    // A form feed follows every page, the last one included, when PageBreaks is on.
    if (FPageBreaks)
        out += FModel->FormFeed;
    QString error;
    return writeTextOutput(FOut.get(), out, TargetPath(), &error) || SetError(error);
}

bool TfrxDotMatrixExport::Finish(bool ok) {
    QString error;
    return closeTextOutput(FOut, ok, TargetPath(), &error) || (ok && SetError(error));
}

}  // namespace reportengine
