// Fuzz target for sample data files: any bytes either load as a table whose every value can be
// read, or are refused with a message that says why.
#include <cstdint>
#include <cstdlib>

#include "reportengine/io/CsvDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    reportengine::TfrxCsvDataSet table;
    try {
        table.LoadFromText(input, QStringLiteral("fuzz.csv"));
    } catch (const reportengine::EReportFileError& e) {
        if (e.Message().isEmpty())
            std::abort();
        return 0;
    }
    if (table.ColumnTypes().size() != table.FieldNames().size())
        std::abort();
    int rows = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        for (const QString& field : table.FieldNames())
            (void)table.Value(field).ToString();
        ++rows;
    }
    if (rows != table.RecordCount())
        std::abort();
    return 0;
}
