// The query component against the real ktsd: the linked-server wrapper (quotes doubled, the text
// always put back, a second attempt after a failure wraps once, parameters carried as the
// wrapper's arguments), no wrapper without both names, nothing opened without a connected
// database, ExecSQL on an open query, the master hook, the ActiveComponents chain and a database
// going away.
#include "DemoServer.h"

#include "platform/DataSet.h"
#include "platform/DataSource.h"
#include "reportdata/LinkedServerText.h"

using namespace reportdata;
using namespace platform;
using reportdatatest::Connected;

namespace {

// Records the text the inner table holds when it opens, i.e. the text sent.
struct SentTexts {
    explicit SentTexts(TfrxZarinQuery& q) {
        q.Query()->BeforeOpen = [this](TDataSet* ds) {
            texts << static_cast<dataclient::TZTable*>(ds)->SQL().join(QStringLiteral("\n"));
        };
    }
    QStringList texts;
};

QString OpenError(TfrxZarinQuery& q) {
    try {
        q.SetActive(true);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

using LinkedServer = Connected;

TEST_F(LinkedServer, QuotedTextIsWrappedAndPutBack) {
    db.SetLinkedServerName("KTS-SRV");
    db.SetLinkedDataBaseName("Zarin");
    TfrxZarinQuery q;
    SentTexts sent(q);
    const QStringList text = {"SELECT 'it''s' AS Q, Name FROM Devices", "WHERE ID = 1"};
    q.SetSQL(text);
    q.SetActive(true);
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(sent.texts, QStringList({"EXEC [KTS-SRV].Zarin.dbo.sp_executesql N'SELECT "
                                       "''it''''s'' AS Q, Name FROM Devices\nWHERE ID = 1'"}));
    EXPECT_EQ(q.SQL(), text);  // put back, and the result still open
    EXPECT_EQ(q.Value("Q").ToString(), "it's");
    EXPECT_EQ(q.Value("Name").ToString(), Scalar("SELECT Name FROM Devices WHERE ID = 1"));
    q.SetActive(true);  // already open: nothing is sent again
    EXPECT_EQ(sent.texts.size(), 1);
}

TEST_F(LinkedServer, FailedOpenPutsTextBackAndWrapsOnceNextTime) {
    db.SetLinkedServerName("S");
    db.SetLinkedDataBaseName("D");
    TfrxZarinQuery q;
    SentTexts sent(q);
    const QStringList text = {"SELECT NoSuchColumn FROM Devices WHERE Name <> 'x'"};
    q.SetSQL(text);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(OpenError(q).contains("NoSuchColumn"));
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(q.SQL(), text);
    }
    const QString once =
        "EXEC [S].D.dbo.sp_executesql N'SELECT NoSuchColumn FROM Devices WHERE Name <> ''x'''";
    EXPECT_EQ(sent.texts, QStringList({once, once}));
}

TEST_F(LinkedServer, TextGoesUnchangedUnlessBothNamesAreSet) {
    const struct {
        const char* server;
        const char* database;
    } cases[] = {{"", ""}, {"", "Zarin"}, {"KTS-SRV", ""}};
    for (const auto& c : cases) {
        db.SetLinkedServerName(c.server);
        db.SetLinkedDataBaseName(c.database);
        TfrxZarinQuery q;
        SentTexts sent(q);
        q.SetSQL({"SELECT COUNT(*) AS N FROM Devices WHERE Name <> 'x'"});
        q.SetActive(true);
        ASSERT_TRUE(q.Active()) << c.server << "/" << c.database;
        EXPECT_EQ(sent.texts, QStringList({"SELECT COUNT(*) AS N FROM Devices WHERE Name <> 'x'"}));
    }
}

// The markers become the wrapper's arguments, so the values go as ordinary parameters and
// arrive; a repeated name is declared once; the values survive the put-back.
TEST_F(LinkedServer, ParametersInsideWrappedTextArrive) {
    db.SetLinkedServerName("S");
    db.SetLinkedDataBaseName("D");
    TfrxZarinQuery q;
    SentTexts sent(q);
    q.SetSQL({"SELECT ID, Name FROM Devices", "WHERE ID = :Id OR Name = :Name OR ID = :id + 1",
              "ORDER BY ID"});
    q.Params.Add("Id").DataType = ftInteger;
    q.Params.Add("Name").DataType = ftString;
    q.Params.Add("id").DataType = ftInteger;
    q.Params[0].Value = 3;
    q.Params[1].Value = Scalar("SELECT Name FROM Devices WHERE ID = 1");
    q.Open();  // parameter transfer, then the open
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(sent.texts,
              QStringList({"EXEC [S].D.dbo.sp_executesql N'SELECT ID, Name FROM Devices\n"
                           "WHERE ID = @Id OR Name = @Name OR ID = @Id + 1\nORDER BY ID', "
                           "N'@Id int, @Name nvarchar(max)', @Id = :Id, @Name = :Name"}));
    QStringList ids;
    for (q.First(); !q.Eof(); q.Next())
        ids << q.Value("ID").ToString();
    EXPECT_EQ(ids, QStringList({"1", "3", "4"}));
    ASSERT_EQ(q.Query()->Params().Count(), 3);
    EXPECT_EQ(q.Query()->Params()[0].AsInteger(), 3);
    EXPECT_EQ(q.Query()->Params()[1].AsString(), q.Params[1].Value.ToString());
}

TEST(LinkedServerText, MarkersOnlyOutsideLiteralsAndTypesByDataType) {
    TParams params;
    params.CreateParam(ftDateTime, "From");
    params.CreateParam(ftCurrency, "Sum");
    params.CreateParam(ftUnknown, "x");
    const QStringList wrapped = WrapForLinkedServer(
        {"SELECT ':no', a::b FROM t WHERE d > :From AND s = :Sum AND x = :x"}, "S", "D", params);
    EXPECT_EQ(wrapped, QStringList({"EXEC [S].D.dbo.sp_executesql N'SELECT '':no'', a::b FROM t "
                                    "WHERE d > @From AND s = @Sum AND x = @x', N'@From datetime, "
                                    "@Sum money, @x nvarchar(max)', @From = :From, @Sum = :Sum, "
                                    "@x = :x"}));
}

// Without a connected database the query sends nothing and says why: an empty result would
// print as a report of no rows.
TEST_F(Connected, NoConnectedDatabaseSendsNothingAndSaysSo) {
    dataclient::TZarinDatabase offline;
    TfrxZarinQuery bound;
    bound.SetDatabase(&offline);
    EXPECT_TRUE(bound.DatabaseConnected());  // it has a command, not a connection
    components.SetDefaultDatabase(nullptr);
    TfrxZarinQuery unbound;
    EXPECT_FALSE(unbound.DatabaseConnected());
    const int before = QueriesSent();
    for (TfrxZarinQuery* q : {&bound, &unbound}) {
        q->SetSQL({"SELECT * FROM Devices"});
        EXPECT_EQ(OpenError(*q), "Нет соединения с сервером данных, запрос не выполнен");
        EXPECT_THROW(q->Prepare(), std::exception);
        EXPECT_FALSE(q->Active());
    }
    EXPECT_EQ(QueriesSent(), before);
}

TEST_F(Connected, ExecSqlOnOpenQueryOnlyRaisesTheEvent) {
    TfrxZarinQuery q;
    q.SetSQL({"SELECT ID FROM Devices"});
    q.SetActive(true);
    ASSERT_TRUE(q.Active());
    int events = 0;
    q.Query()->OnBeforeExecSQL = [&](dataclient::TZTable*) { ++events; };
    const int rows = q.RecordCount();
    const int before = QueriesSent();
    q.ExecSQL();
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), rows);
    EXPECT_EQ(QueriesSent(), before);
    // Closed, the statement runs (as an execution request) and the query stays closed.
    q.SetActive(false);
    q.SetSQL({"UPDATE Devices SET Address = Address WHERE ID = -1"});
    const int executed = server.count("packet kind 30");
    q.ExecSQL();
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(server.waitForLog("packet kind 30", executed + 1));
}

TEST_F(Connected, DefaultDatabaseBindsQueriesUntilItIsDestroyed) {
    auto other = std::make_unique<dataclient::TZarinDatabase>();
    components.SetDefaultDatabase(other.get());
    TfrxZarinQuery q;
    EXPECT_EQ(q.Database(), other.get());
    EXPECT_EQ(q.Query()->ZDBCommand(), other->DBCommand());
    // Before a report the query takes the default again when it has none of its own.
    q.SetDatabase(nullptr);
    components.SetDefaultDatabase(&db);
    q.BeforeStartReport();
    EXPECT_EQ(q.Database(), other.get());  // it had one of its own by then
    components.SetDefaultDatabase(other.get());
    other.reset();
    EXPECT_EQ(components.DefaultDatabase(), nullptr);
    EXPECT_EQ(q.Database(), nullptr);
    EXPECT_EQ(q.Query()->ZDBCommand(), nullptr);
    EXPECT_FALSE(q.DatabaseConnected());
    TfrxZarinQuery fresh;
    EXPECT_FALSE(fresh.DatabaseConnected());
    fresh.SetSQL({"SELECT 1"});
    EXPECT_FALSE(OpenError(fresh).isEmpty());
    EXPECT_FALSE(fresh.Active());
}

// The master hook hands the master's data source to the inner table, which then takes unbound
// parameters from the master's current row and follows it.
TEST_F(Connected, MasterSourceDrivesInnerTable) {
    dataclient::TZTable master;
    master.SetZDBCommand(db.DBCommand());
    master.SetSQL({"SELECT ID FROM Devices WHERE ID IN (2, 3) ORDER BY ID"});
    master.Open();
    TDataSource source;
    source.SetDataSet(&master);
    TfrxZarinQuery q;
    q.SetSQL({"SELECT Name FROM Devices WHERE ID = :ID"});
    q.SetMasterSource(&source);
    q.SetActive(true);
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.Value("Name").ToString(), Scalar("SELECT Name FROM Devices WHERE ID = 2"));
    master.Next();
    EXPECT_EQ(q.Value("Name").ToString(), Scalar("SELECT Name FROM Devices WHERE ID = 3"));
    q.SetMasterSource(nullptr);
}

TEST(ZarinComponents, ActiveComponentsChain) {
    EXPECT_EQ(TfrxZarinComponents::ActiveComponents(), nullptr);
    auto a = std::make_unique<TfrxZarinComponents>();
    auto b = std::make_unique<TfrxZarinComponents>();
    EXPECT_EQ(TfrxZarinComponents::ActiveComponents(), b.get());
    b.reset();
    EXPECT_EQ(TfrxZarinComponents::ActiveComponents(), a.get());
    auto c = std::make_unique<TfrxZarinComponents>();
    a.reset();  // not the current one: nothing changes
    EXPECT_EQ(TfrxZarinComponents::ActiveComponents(), c.get());
    c.reset();  // back to its predecessor, which is gone
    EXPECT_EQ(TfrxZarinComponents::ActiveComponents(), nullptr);
    EXPECT_EQ(TfrxZarinComponents().GetDescription(), "Zarin Database");
}

}  // namespace
