// Sample data from CSV: columns typed by what they hold, quoting as spreadsheets write it, text
// that is not a table refused with its line, and references left open by the template bound.
#include "reportengine/io/CsvDataSet.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/Bands.h"

#include "platform/Cp1251.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

using namespace reportengine;

namespace {

QStringList Rows(TfrxCsvDataSet& data) {
    QStringList rows;
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (const QString& field : data.FieldNames()) {
            const platform::Variant v = data.Value(field);
            values << (v.IsNull() ? QStringLiteral("~") : v.ToString());
        }
        rows << values.join(u'|');
    }
    return rows;
}

}  // namespace

TEST(CsvDataSet, ColumnsAreTypedByWhatTheyHold) {
    TfrxCsvDataSet data;
    // Semicolons (a Russian spreadsheet's), a quoted separator, doubled quotes, a line break in a
    // value, decimal commas, both date forms, an empty value and a short last row.
    data.LoadFromText("\xEF\xBB\xBFName;Count;Amount;Day;Code\r\n"
                      "\"Иванов; И.\";1;12,5;01.02.2026;007\r\n"
                      "\"Say \"\"hi\"\"\nthere\";-2;3;2026-02-03 10:00;x\r\n"
                      "Петров;;0.25\r\n\r\n",
                      QStringLiteral("s.csv"));
    EXPECT_EQ(data.FieldNames(), QStringList({"Name", "Count", "Amount", "Day", "Code"}));
    EXPECT_EQ(data.ColumnTypes(), QStringList({"text", "integer", "number", "date", "text"}));
    EXPECT_EQ(data.RecordCount(), 3);
    data.First();
    EXPECT_EQ(data.Value("amount").ToDouble(), 12.5);
    int y, m, d;
    platform::DecodeDate(data.Value("Day").ToDouble(), y, m, d);
    EXPECT_EQ(QList<int>({y, m, d}), QList<int>({2026, 2, 1}));
    EXPECT_EQ(Rows(data).mid(1), QStringList({"Say \"hi\"\nthere|-2|3|03.02.2026 10:00:00|x",
                                              "Петров|~|0.25|~|~"}));
    EXPECT_THROW(data.Value("Nope"), platform::Exception);

    // Not UTF-8: Windows-1251, with commas.
    TfrxCsvDataSet legacy;
    legacy.LoadFromText(platform::toCp1251(QStringLiteral("Имя,Сумма\nСидоров,1e3\n")), "l.csv");
    EXPECT_EQ(Rows(legacy), QStringList({"Сидоров|1000"}));
}

TEST(CsvDataSet, TextThatIsNotATableIsRefusedWithItsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "x.csv: нет строки заголовка с именами столбцов"},
        {"A,,C\n1,2,3\n", "x.csv:1: столбец 2 без имени"},
        {"A,a\n", "x.csv:1: имя столбца \"a\" повторяется"},
        {"A,B\n1,2\n1,2,3\n", "x.csv:3: значений 3, а столбцов в заголовке 2"},
        {"A,B\n1,\"2\n3\n", "x.csv:2: кавычка не закрыта до конца файла"},
    };
    for (const auto& c : cases) {
        TfrxCsvDataSet data;
        try {
            data.LoadFromText(c.text, QStringLiteral("x.csv"));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EReportFileError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

// A template made elsewhere names its dataset component, which this program does not have: the
// sample data takes its place, under the name the expressions use.
TEST(CsvDataSet, TakesThePlaceOfADatasetTheTemplateNamesButLacks) {
    TfrxReport report;
    ReadTemplate(report, R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="Rows" Height="20" Top="40" Width="700" DataSet="ADOQuery1" DataSetName="Sales"/>
  </TfrxReportPage>
</TfrxReport>)",
                 QStringLiteral("t.fr3"));
    ASSERT_EQ(report.LoadWarnings.size(), 1);
    TfrxCsvDataSet data;
    data.setObjectName(QStringLiteral("ADOQuery1"));
    data.LoadFromText("Name\nx\n", QStringLiteral("s.csv"));
    EXPECT_EQ(BindDataSet(report, data), 1);
    auto* band = report.findChild<TfrxDataBand*>(QStringLiteral("Rows"));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->DataSet(), &data);
    EXPECT_EQ(report.GetDataset(QStringLiteral("Sales")), &data);
    EXPECT_TRUE(report.LoadWarnings.isEmpty()) << report.LoadWarnings.join('\n').toStdString();
}
