// Templates with queries prepared to pages through TfrxReport::PrepareReport on the demo
// database: a parameter from an expression, a detail query following its master by parameter
// name, scripts calling ExecSQL and using Query, and a template saved and read back unchanged.
#include "DemoServer.h"

#include "reportengine/engine/EngineFixture.h"
#include "reportengine/model/ClassRegistry.h"

#include <QFile>

#include <QTemporaryDir>

using namespace reportdata;
using namespace reportengine;
using namespace enginetest;
using reportdatatest::Connected;

namespace {

// Two queries: Devices takes its Kind parameter from the expression <WantedKind>, and Events names
// Devices as its master and leaves the ID expression empty, so ID comes from the master's current
// row by name. The &#13;&#10; in the attribute splits the Devices text into two SQL lines.
const char kData[] = R"(
<TfrxZarinQuery Name="Devices" SQL.Text="SELECT ID, Name FROM Devices&#13;&#10;WHERE Kind = :Kind ORDER BY ID">
  <Parameters><item Name="Kind" DataType="ftInteger" Expression="&lt;WantedKind&gt;"/></Parameters>
</TfrxZarinQuery>
<TfrxZarinQuery Name="Events" Master="Devices" SQL.Text="SELECT COUNT(*) AS N FROM EventLog WHERE Device = :ID">
  <Parameters><item Name="ID" DataType="ftInteger" Expression=""/></Parameters>
</TfrxZarinQuery>)";

// The master band prints each device's name and the detail band below it prints that device's
// event count, so the page text alternates name, count, name, count.
const char kBands[] = R"(
<TfrxMasterData Name="M" Height="20" Top="30" Width="700" DataSet="Devices" DataSetName="Devices">
  <TfrxMemoView Name="Device" Width="300" Height="18" Text="[Devices.&quot;Name&quot;]"/>
</TfrxMasterData>
<TfrxDetailData Name="D" Height="18" Top="70" Width="700" DataSet="Events" DataSetName="Events">
  <TfrxMemoView Name="Count" Left="20" Width="300" Height="18" Text="[Events.&quot;N&quot;]"/>
</TfrxDetailData>)";

using ZarinReport = Connected;

TEST_F(ZarinReport, MasterDetailQueriesPreparedToPages) {
    TfrxReport report;
    Read(report, Template(QString::fromUtf8(kBands), QString::fromUtf8(kData)));
    ASSERT_TRUE(report.LoadWarnings.isEmpty()) << report.LoadWarnings.join("\n").toStdString();
    // The variable holds an expression, so the Kind parameter evaluates it to 2, the value the
    // direct query below uses.
    report.Variables.Set("WantedKind", platform::Variant(QStringLiteral("1 + 1")));
    ASSERT_TRUE(report.PrepareReport()) << report.ErrorText.toStdString();

    // The same rows the direct way: kind 2 devices, each with its event count.
    QStringList expected;
    // Builds the expected text the direct way, in band order: each kind 2 device's name followed
    // by its event count from a separate COUNT query.
    dataclient::TZTable devices;
    devices.SetZDBCommand(db.DBCommand());
    devices.SetSQL({"SELECT ID, Name FROM Devices WHERE Kind = 2 ORDER BY ID"});
    devices.Open();
    for (devices.First(); !devices.Eof(); devices.Next())
        expected << devices.FieldByName("Name")->AsString()
                 << Scalar("SELECT COUNT(*) FROM EventLog WHERE Device = " +
                           devices.FieldByName("ID")->AsString());
    // At least four entries means at least two devices, so the master moved and the detail was
    // queried more than once.
    ASSERT_GE(expected.size(), 4);
    QStringList printed;
    // The texts of all prepared pages are joined, so a page break in the middle does not change
    // the comparison.
    for (int i = 0; i < report.PreparedPages().Count(); ++i)
        printed << Texts(*report.PreparedPages().Page(i));
    EXPECT_EQ(printed, expected);
    EXPECT_NE(expected.mid(1).join(","), QStringList(expected.size() - 1, expected[1]).join(","))
        << "the counts should differ between devices to show the detail follows";
}

// Touch's update matches no row (ID = -1), so it only exercises ExecSQL. Counter is driven through
// its inner Query. For the title memo, Rows is 1 because COUNT(*) returns one row, and WasClosed
// is True because closing the inner table also leaves the component inactive.
TEST_F(ZarinReport, ScriptsCallExecSqlAndUseQuery) {
    const QString data = QStringLiteral(R"(
<TfrxZarinQuery Name="Touch" SQL.Text="UPDATE Devices SET Address = Address WHERE ID = -1"/>
<TfrxZarinQuery Name="Counter" SQL.Text="SELECT COUNT(*) AS N FROM Devices"/>)");
    const QString bands = QStringLiteral(R"(
<TfrxReportTitle Name="T" Height="20" Top="10" Width="700">
  <TfrxMemoView Name="Out" Width="600" Height="18" Text="[Total] [Rows] [WasOpen] [WasClosed]"/>
</TfrxReportTitle>)");
    const QString script = QStringLiteral(
        "var Total, Rows: Integer; WasOpen, WasClosed: Boolean;\n"
        "begin\n"
        "  Touch.ExecSQL;\n"
        "  Counter.Query.Open;\n"
        "  WasOpen := Counter.Query.Active;\n"
        "  Total := Counter.Query.FieldByName('N');\n"
        "  Rows := Counter.Query.RecordCount;\n"
        "  Counter.Query.Close;\n"
        "  WasClosed := not Counter.Active;\n"
        "end.");
    TfrxReport report;
    Read(report, Template(bands, data, script));
    // Counts the execution packets logged before preparing, so the wait below can see exactly one
    // more, sent by Touch.ExecSQL.
    const int executed = server.count("packet kind 30");
    ASSERT_TRUE(report.PrepareReport()) << report.ErrorText.toStdString();
    EXPECT_EQ(Texts(*report.PreparedPages().Page(0), "Out"),
              QStringList({Scalar("SELECT COUNT(*) FROM Devices") + " 1 True True"}));
    EXPECT_TRUE(server.waitForLog("packet kind 30", executed + 1));
}

// A statement's parameters are transferred before it runs, so their expressions count (on a
// server of its own: the statement writes).
TEST(ZarinReportStatements, ExecSqlSendsParameterExpressions) {
    RegisterZarinComponents();
    testenv::Ktsd server;
    dataclient::TZarinDatabase db;
    db.SetPort(server.port());
    db.SetConnected(true);
    TfrxZarinComponents components;
    components.SetDefaultDatabase(&db);
    dataclient::TZTable table;
    table.SetZDBCommand(db.DBCommand());
    // Creates Probe on this test's own server before the report runs, so the INSERT has a table to
    // write to.
    table.SetSQL({"CREATE TABLE Probe (V INTEGER, W VARCHAR(20))"});
    table.ExecSQL();

    // The expressions are evaluated when the parameters are transferred: 40 + 2 gives 42 and
    // 'сорок ' + IntToStr(2) gives 'сорок 2'. The readback below checks both values.
    const QString data = QStringLiteral(R"xml(
<TfrxZarinQuery Name="Add" SQL.Text="INSERT INTO Probe VALUES (:V, :W)">
  <Parameters>
    <item Name="V" DataType="ftInteger" Expression="40 + 2"/>
    <item Name="W" DataType="ftString" Expression="'сорок ' + IntToStr(2)"/>
  </Parameters>
</TfrxZarinQuery>)xml");
    TfrxReport report;
    Read(report, Template(QString(), data, QStringLiteral("begin\n  Add.ExecSQL;\nend.")));
    ASSERT_TRUE(report.PrepareReport()) << report.ErrorText.toStdString();
    // The same table is reused to read Probe back. Exactly one row shows the script's ExecSQL ran
    // the insert once.
    table.SetSQL({"SELECT V, W FROM Probe"});
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("V")->AsInteger(), 42);
    EXPECT_EQ(table.FieldByName("W")->AsString(), "сорок 2");
}

// Loads a template, checks the parsed query properties, then saves it, loads that file, saves
// again and compares bytes. Equal files show that reading and writing neither drop nor add
// anything.
TEST_F(ZarinReport, TemplateRoundTrip) {
    const QString data = QStringLiteral(R"(
<TfrxZarinQuery Name="Devices" UserName="Устройства" Filter="ID &lt;&gt; 1" Filtered="True" AutoCalcFields="False" SQL.Text="SELECT ID, Name FROM Devices&#13;&#10;WHERE Name &lt;&gt; 'a:b' AND Kind = :Kind">
  <Parameters><item Name="Kind" DataType="ftSmallint" Expression="2"/></Parameters>
</TfrxZarinQuery>
<TfrxZarinQuery Name="Events" Master="Devices" SQL.Text="SELECT 1"/>)");
    QTemporaryDir dir;
    TfrxReport first;
    Read(first, Template(QString(), data));
    ASSERT_TRUE(first.LoadWarnings.isEmpty()) << first.LoadWarnings.join("\n").toStdString();
    auto* q = qobject_cast<TfrxZarinQuery*>(first.FindObject("Devices"));
    ASSERT_TRUE(q);
    // The CR LF entity became a line break. The colon inside the literal 'a:b' is not a parameter
    // marker, so only :Kind counts.
    EXPECT_EQ(q->SQL(), QStringList({"SELECT ID, Name FROM Devices",
                                     "WHERE Name <> 'a:b' AND Kind = :Kind"}));
    EXPECT_EQ(q->Query()->Params().Count(), 1);  // the inner list follows the text
    EXPECT_EQ(q->Filter(), "ID <> 1");
    EXPECT_TRUE(q->Filtered());
    EXPECT_FALSE(q->AutoCalcFields());
    EXPECT_FALSE(q->Active());
    auto* events = qobject_cast<TfrxZarinQuery*>(first.FindObject("Events"));
    ASSERT_TRUE(events);
    // The Master attribute is resolved by name to the Devices query object.
    EXPECT_EQ(events->Master(), q);

    const QString a = dir.filePath("a.fr3"), b = dir.filePath("b.fr3");
    first.SaveToFile(a);
    TfrxReport second;
    ASSERT_TRUE(second.LoadFromFile(a));
    second.SaveToFile(b);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const QByteArray bytes = fa.readAll();
    EXPECT_EQ(bytes, fb.readAll());
    // The active state is not saved. Together with the false Active check above, a loaded query
    // starts closed.
    EXPECT_FALSE(bytes.contains("Active="));
    EXPECT_TRUE(bytes.contains("Filter=\"ID &lt;&gt; 1\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Name=\"Kind\"")) << bytes.toStdString();
    // The class info comes from RegisterZarinComponents, called in the fixture's constructor. Its
    // image resource path must point to an existing file.
    const TfrxClassInfo* info = TfrxClassRegistry::Instance().Find("TfrxZarinQuery");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Description, "Zarin Query");
    EXPECT_TRUE(QFile::exists(info->ImageResource)) << info->ImageResource.toStdString();
}

}  // namespace
