// Sample data for trying a template without its database: a CSV file with a header row becomes a
// dataset whose columns are typed by what they hold (whole numbers, numbers, dates, else text).
// Thread contract: the thread that owns the report.
#pragma once

#include "reportengine/model/DataSets.h"
#include "reportengine/model/Report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace reportengine {

class TfrxCsvDataSet : public TfrxDataSet {
    Q_OBJECT
public:
    using TfrxDataSet::TfrxDataSet;

    // Reads the text (UTF-8, or Windows-1251 when it is not UTF-8; separated by commas,
    // semicolons or tabs, whichever the header uses). Throws EReportFileError naming url and the
    // line for text that is not a table: no header, an empty or repeated column name, a row with
    // more values than the header has names, a quote left open.
    void LoadFromText(const QByteArray& text, const QString& url);
    // The same for a file; a file that cannot be read throws with the system's reason.
    void LoadFromFile(const QString& path);

    // How each column was typed: "integer", "number", "date" or "text".
    QStringList ColumnTypes() const;

    int RecordCount() override { return int(FRows.size()); }
    platform::Variant Value(const QString& field) override;
    bool HasField(const QString& field) override { return Column(field) >= 0; }
    QStringList FieldNames() override { return FFields; }
    RowMark MarkRow() override;
    void GotoRow(const RowMark& mark) override;

protected:
    void InternalFirst() override { FRow = 0; }
    void InternalNext() override { ++FRow; }
    bool InternalEof() override { return FRow >= FRows.size(); }

private:
    enum class Kind { Integer, Number, Date, Text };
    int Column(const QString& field) const;

    QStringList FFields;
    std::vector<Kind> FKinds;
    std::vector<std::vector<platform::Variant>> FRows;
    size_t FRow = 0;
};

// Binds the dataset to the report under its name: it joins the report's list, and every
// reference the template made to that name which the reader could not resolve (a band's DataSet,
// kept as text) now points at it. Returns how many references were bound.
int BindDataSet(TfrxReport& report, TfrxDataSet& dataSet);

}  // namespace reportengine
