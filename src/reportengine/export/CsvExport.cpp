/*
 * Writes the chosen prepared pages as CSV text into a staging file. Start must run first: it feeds
 * every chosen page to the SheetStream so all pages share one set of columns, opens the file and,
 * for UTF-8, writes the byte-order mark. ExportPage then takes each page's grid from the stream in
 * the same order and appends its rows. Finish drops the stream and closes the descriptor that
 * Start opened.
 */
#include "reportengine/export/CsvExport.h"

#include "reportengine/export/ExportRegistry.h"
#include "reportengine/export/OemCodepage.h"

#include <unistd.h>
#include <cerrno>
#include <utility>

namespace reportengine {

namespace {

QString field(const QString& text, const QString& separator) {
    // A field is quoted only when it must be. For example a"b becomes "a""b", while text holding
    // none of these characters passes unchanged.
    const bool quote = text.contains(separator) || text.contains(u'"') || text.contains(u'\n') ||
                       text.contains(u'\r');
    if (!quote)
        return text;
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

}  // namespace

TfrxCSVExport::TfrxCSVExport(QObject* parent) : TfrxCustomExportFilter(parent) {}
TfrxCSVExport::~TfrxCSVExport() = default;

QString TfrxCSVExport::GetDescription() const {
    return ExportFilterDescription(ExportFormat::CSV);
}

QString TfrxCSVExport::GridText(const ExportGrid& grid, const QString& separator) {
    // An empty separator falls back to ";", so an unset option still yields readable columns.
    const QString sep = separator.isEmpty() ? QStringLiteral(";") : separator;
    QString out;
    std::size_t next = 0;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList fields(grid.ColCount());
        bool any = false;
        // The cells must be ordered by row, because the cursor next walks through them only once
        // across all rows. A three-column row with text only in columns 0 and 2 prints as "x;;y",
        // since empty columns keep empty fields.
        for (; next < grid.Cells.size() && grid.Cells[next].Row == r; ++next) {
            const GridCell& c = grid.Cells[next];
            if (c.IsFiller)  // a background or a line: no value
                continue;
            fields[c.Col] = field(CellText(c), sep);
            any = true;
        }
        // A row that holds only filler cells produces no line at all.
        if (any)
            out += fields.join(sep) + QStringLiteral("\r\n");
    }
    return out;
}

bool TfrxCSVExport::Start(int) {
    GridOptions options;
    options.Background = false;  // band rectangles hold no values
    FStream = std::make_unique<SheetStream>(options);
    const std::vector<int>& chosen = ChosenPages();
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const auto page = SourcePages().Page(chosen[i]);
        if (!page)
            return SetError(QStringLiteral("Не удалось прочитать страницу %1").arg(chosen[i] + 1));
        FStream->AddColumns(FContinuous
                                ? ContinuousPage(*page, i == 0, i + 1 == chosen.size())
                                : *page);
    }
    FFile = OpenStagingFile();
    if (FFile < 0)
        return false;
    // OEM output gets no mark, because the mark only identifies UTF-8.
    return FOEMCodepage || WriteAll(FFile, "\xEF\xBB\xBF");
}

bool TfrxCSVExport::ExportPage(const PreparedPage& page, int, int ordinal) {
    const bool last = std::size_t(ordinal) + 1 == ChosenPages().size();
    const ExportGrid& grid = FStream->NextPage(
        FContinuous ? ContinuousPage(page, ordinal == 0, last) : page);
    const QString text = GridText(grid, FSeparator);
    return WriteAll(FFile, FOEMCodepage ? toCp866(text) : text.toUtf8());
}

bool TfrxCSVExport::Finish(bool ok) {
    FStream.reset();
    if (FFile < 0)
        return false;
    const int fd = std::exchange(FFile, -1);
    // A close failure is reported only when the export had succeeded, so an earlier error keeps
    // its own text.
    if (::close(fd) != 0 && ok)
        return FileError(TargetPath(), errno);
    return ok;
}

}  // namespace reportengine
