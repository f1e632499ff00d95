// The query builder's engine on the demo database: the user tables, the columns of a table with
// their field types, errors of the field list swallowed, no tables without a command.
#include "DemoServer.h"

#include "reportdata/ZarinEngine.h"

using namespace reportdata;
using reportdatatest::Connected;

namespace {

std::unique_ptr<TfrxEngineZarin> EngineOf(TfrxZarinQuery& q) {
    return std::unique_ptr<TfrxEngineZarin>(qobject_cast<TfrxEngineZarin*>(q.QBEngine()));
}

TEST_F(Connected, TableAndFieldLists) {
    TfrxZarinQuery q;
    auto engine = EngineOf(q);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Query()->ZDBCommand(), db.DBCommand());

    QStringList tables = {"stale"};
    engine->ReadTableList(tables);
    EXPECT_EQ(tables, QStringList({"Devices", "EventCodes", "EventLog", "pList", "pMark"}));

    std::vector<TfqbField> fields(1);
    engine->ReadFieldList("Devices", fields);
    QStringList described;
    for (const TfqbField& f : fields)
        described << f.Name + ":" + platform::FieldTypeName(f.FieldType);
    EXPECT_EQ(described, QStringList({"*:ftUnknown", "ID:ftInteger", "Name:ftString",
                                      "Kind:ftSmallint", "Address:ftString"}));

    engine->ReadFieldList("NoSuchTable", fields);  // the server's error is swallowed
    EXPECT_TRUE(fields.empty());

    engine->SetSQL("SELECT Code, Name FROM EventCodes\r\nORDER BY Code");
    EXPECT_EQ(engine->Query()->SQL(),
              QStringList({"SELECT Code, Name FROM EventCodes", "ORDER BY Code"}));
    engine->ResultDataSet()->Open();
    EXPECT_EQ(engine->ResultDataSet()->RecordCount(),
              Scalar("SELECT COUNT(*) FROM EventCodes").toInt());
}

TEST_F(Connected, NoCommandNoLists) {
    components.SetDefaultDatabase(nullptr);
    TfrxZarinQuery q;
    auto engine = EngineOf(q);
    QStringList tables = {"stale"};
    engine->ReadTableList(tables);
    EXPECT_TRUE(tables.isEmpty());
    // Opening without a command is no error: the list has only its "*".
    std::vector<TfqbField> fields(3);
    engine->ReadFieldList("Devices", fields);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Name, "*");
}

}  // namespace
