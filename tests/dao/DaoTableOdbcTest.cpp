// The table component on an ODBC source, as the configuration store and
// the other Parts drive it: reading, editing, adding and deleting records,
// the table types (dynamic for ODBC connections only), index seeks, SQL with
// parameters, filters and sorting, a linked table and a pass-through query
// of an Access database.
#include "dao/DaoDatabase.h"
#include "dao/DaoTable.h"
#include "dao/Daoaddons.h"

#include "DaoTestFixture.h"
#include "tests/platform/jet/odbc/OdbcFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace daotest;
using jettest::Direct;
using jettest::DirectValue;

namespace {

using Strings = std::vector<std::string>;

// Runs the action and returns the message of a std::exception it throws, or an empty string when
// it returns normally, so a test can assert "no error" by comparing with "". Anything thrown that
// does not derive from std::exception passes through uncaught.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Each test gets a fresh lab source, built by MakeLabSource, and an open database component on it
// in Lab. Table owns the one table component a test works with at a time.
class DaoTableOdbcTest : public DaoDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the lab source is built before Open, so the
        // database opens on a source that already holds its tables.
        DaoDatabaseTest::SetUp();
        jettest::MakeLabSource();
        Lab = std::make_unique<TDaoDatabase>();
        Lab->SetName("KDBLab");
        Lab->ReadProperties({{"DatabaseType", "ODBC"}, {"Database", "LabData"}, {"Version", "3.6"}});
        // Loaded comes between ReadProperties and Open. The test that builds a second database on
        // the same source keeps the same order.
        Lab->Loaded();
        Lab->Open();
    }
    void TearDown() override
    {
        // The table holds a plain pointer to its database (see F_Set_Database below), so it is
        // destroyed before Lab, while that database still exists.
        Table.reset();
        Lab.reset();
        DaoDatabaseTest::TearDown();
    }

    // Creates a new table component on the given database and table name, and replaces whatever
    // Table held before. A reference returned by an earlier call is then no longer usable. The
    // table is not opened here, and the type defaults to a dynaset.
    TDaoTable& TableOn(TDaoDatabase& database, const std::string& tableName, int tableType = jet::dbOpenDynaset)
    {
        Table = std::make_unique<TDaoTable>();
        Table->SetName("KTableLab");
        Table->F_Set_Database(&database);
        Table->F_Set_TableType(tableType);
        Table->F_Set_TableName(tableName);
        return *Table;
    }

    // Walks from First until Eof and collects each record's field as text, so the table is left at
    // Eof afterwards. An empty table gives an empty list.
    static Strings Values(TDaoTable& table, const std::string& field)
    {
        Strings values;
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.FieldByName(field).AsString());
        return values;
    }

    std::unique_ptr<TDaoDatabase> Lab;
    std::unique_ptr<TDaoTable> Table;
};

TEST_F(DaoTableOdbcTest, TheConfigurationTableReadsAndWritesAtTheSource)
{
    // The source's config table holds the records 551, 702 and Stage. An open table is listed in
    // the database's ActiveTables until it is closed.
    TDaoTable& table = TableOn(*Lab, "config");
    table.Open();
    EXPECT_EQ(table.FieldDefs().Count(), 3);
    EXPECT_EQ(Values(table, "OptionName"), Strings({"551", "702", "Stage"}));
    EXPECT_EQ(Lab->ActiveTables.size(), 1u);

    table.First();
    table.Edit();
    table.FieldByName("OptionValue").SetAsString("1");
    table.Post();
    // DirectValue queries the source itself, beside the component, so this shows the post reached
    // the source and was not only kept in the table.
    EXPECT_EQ(DirectValue("SELECT OptionValue FROM config WHERE OptionName = '551'"), "1");

    table.Append();
    table.FieldByName("ConfigName").SetAsString("DEFAULT");
    table.FieldByName("OptionName").SetAsString("714");
    table.FieldByName("OptionValue").SetAsString("3");
    table.Post();
    EXPECT_EQ(DirectValue("SELECT OptionValue FROM config WHERE OptionName = '714'"), "3");
    // The appended 714 makes four records, counted by the table as well as stored at the source.
    EXPECT_EQ(table.RecordCount(), 4);

    table.Locate("OptionName", jet::Variant("702"), {});
    // Locate stands on 702, so Delete removes that row. The count drops back from 4 to 3.
    table.Delete();
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM config WHERE OptionName = '702'"), "0");
    EXPECT_EQ(table.RecordCount(), 3);
    table.Close();
    EXPECT_TRUE(Lab->ActiveTables.empty());
}

TEST_F(DaoTableOdbcTest, DynamicTablesAreForOdbcConnectionsOnly)
{
    TDaoTable& table = TableOn(*Lab, "parts", jet::dbOpenDynamic);
    table.Open();
    EXPECT_EQ(Values(table, "Name"), Strings({"washer", "bolt", "gear"}));
    // The row is inserted directly at the source, not through the table. The dynamic table sees it
    // only after RefreshDatasets.
    Direct("INSERT INTO parts (Name) VALUES ('spring')");
    Lab->RefreshDatasets();  // the engine's cache refreshed: a dynamic table finds the new row
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(Values(table, "Name"), Strings({"washer", "bolt", "gear", "spring"}));
    table.Close();

    auto access = OpenConfigDatabase();
    TDaoTable& local = TableOn(*access, "config", jet::dbOpenDynamic);
    // On a database file the same table type fails at Open, and the message names the check that
    // rejected it.
    EXPECT_EQ(ErrorOf([&] { local.Open(); }), "TDaoTable.OpenDaoRecordset: DynamicTables are for ODBC connections only!");
}

// Rows deleted through the connection before and after the table's record:
// a refresh shows the rows left, in the count, the walk and the record
// numbers, also of a bookmark taken before.
TEST_F(DaoTableOdbcTest, ARefreshShowsTheRowsLeftAtTheSource)
{
    // The same steps run for dynaset, table-type and dynamic tables. The parts rows are reset on
    // each pass, so every type starts from the five rows a to e.
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenDynamic}) {
        Direct("DELETE FROM parts; INSERT INTO parts (Name) VALUES ('a'), ('b'), ('c'), ('d'), ('e')");
        TDaoTable& table = TableOn(*Lab, "parts", type);
        if (type == jet::dbOpenTable)
            table.F_Set_IndexName("PartName");
        table.Open();
        // Record 5 is e; its bookmark is kept. The table then stands on record 4, d.
        table.SetRecNo(5);
        const TDataSet::TBookmark fifth = table.GetBookmark();
        table.SetRecNo(4);
        ASSERT_EQ(table.RecordCount(), 5) << type;
        // The delete runs on the database's connection, not through the table, so the table does
        // not know of it until Refresh.
        Lab->DatabaseObject->Execute("DELETE FROM parts WHERE Name IN ('a', 'c')");
        table.Refresh();
        EXPECT_EQ(table.FieldByName("Name").AsString(), "d") << type;
        // With a and c gone the rows are b, d, e, so d moves from place 4 to place 2. The earlier
        // bookmark of e now leads to place 3.
        EXPECT_EQ(table.RecNo(), 2) << type;
        EXPECT_EQ(table.RecordCount(), 3) << type;
        EXPECT_EQ(Values(table, "Name"), Strings({"b", "d", "e"})) << type;
        table.GotoBookmark(fifth);
        EXPECT_EQ(table.FieldByName("Name").AsString(), "e") << type;
        EXPECT_EQ(table.RecNo(), 3) << type;
        table.Close();
    }
}

// A row appended with the key of a row the table deleted is a new record:
// the post succeeds, the table counts it and stands on it.
TEST_F(DaoTableOdbcTest, ARowAppendedWithTheKeyOfADeletedRowIsANewRecord)
{
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenDynamic}) {
        // Two rows per type, so the count after each re-append stays 2.
        Direct("DELETE FROM config; INSERT INTO config VALUES ('DEFAULT', '551', '2'), ('DEFAULT', '702', '0.5')");
        TDaoTable& table = TableOn(*Lab, "config", type);
        table.Open();
        // The second round deletes the row appended in the first round, so re-adding a key is
        // tested on a row the table itself created as well.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(table.Locate("OptionName", jet::Variant("702"), {})) << type;
            table.Delete();
            table.Append();
            table.FieldByName("ConfigName").SetAsString("DEFAULT");
            table.FieldByName("OptionName").SetAsString("702");
            table.FieldByName("OptionValue").SetAsString("again " + std::to_string(round));
            // The post of the same key must not raise an error. The table then returns to browse
            // state, standing on the new record with its new value.
            EXPECT_EQ(ErrorOf([&] { table.Post(); }), "") << type;
            EXPECT_EQ(table.State(), dsBrowse) << type;
            EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "again " + std::to_string(round)) << type;
            EXPECT_EQ(table.RecordCount(), 2) << type;
            EXPECT_EQ(DirectValue("SELECT OptionValue FROM config WHERE OptionName = '702'"),
                      "again " + std::to_string(round))
                << type;
        }
        table.Close();
    }
}

TEST_F(DaoTableOdbcTest, AKeyedTableLoadsBackWhatItSaved)
{
    TDaoTable& table = TableOn(*Lab, "config");
    table.Open();
    std::stringstream stream;
    table.SaveToStream(stream);
    // The saved records are loaded back with lmEmptyAppend. The source ends up with the same three
    // values in the same order, and the table counts three records.
    table.LoadFromStream(stream, lmEmptyAppend);
    EXPECT_EQ(Values(table, "OptionName"), Strings({"551", "702", "Stage"}));
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(DirectValue("SELECT group_concat(OptionValue, '|') FROM config"), "2|0.5|100");
}

// A table-type table keeps the order of its index for the records posted
// through it, as on a database file.
TEST_F(DaoTableOdbcTest, ATableTypeTableKeepsItsIndexOrderForPostedRecords)
{
    // items has a unique index ById and the rows 17, 20 and 27. The table-type table below walks
    // them in ById order.
    Direct("CREATE TABLE items (Id INTEGER NOT NULL, Name TEXT); CREATE UNIQUE INDEX ById ON items (Id);"
           "INSERT INTO items VALUES (17, 'q'), (20, 't'), (27, 'z')");
    TDaoTable& table = TableOn(*Lab, "items", jet::dbOpenTable);
    table.F_Set_IndexName("ById");
    table.Open();
    table.Append();
    table.FieldByName("Id").SetAsInteger(1);
    table.FieldByName("Name").SetAsString("a");
    table.Post();
    // The appended Id 1 sorts before 17, and Next from it reaches 17. RefreshData keeps the table
    // on that record.
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1);
    table.Next();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 17);
    table.RefreshData();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 17);
    table.Last();
    table.Edit();
    // Last is 27. Editing its Id to 18 moves it between 17 and 20, so Next reaches 20 and the walk
    // reads 1, 17, 18, 20.
    table.FieldByName("Id").SetAsInteger(18);
    table.Post();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 18);
    table.Next();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 20);
    EXPECT_EQ(Values(table, "Id"), Strings({"1", "17", "18", "20"}));
}

// Refresh reads the rows again, it does not run the query anew: records
// appended through a dynaset or a dynamic table stay at its end, as on a
// database file, also after a rollback.
TEST_F(DaoTableOdbcTest, RefreshKeepsAppendedRecordsAtTheEnd)
{
    Direct("CREATE TABLE items (Id INTEGER PRIMARY KEY, Name TEXT)");
    // Each of the two types runs twice: once with a Refresh after the append, and once with an
    // edit inside a transaction that is rolled back.
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenDynamic}) {
        for (const bool rollback : {false, true}) {
            Direct("DELETE FROM items; INSERT INTO items VALUES (17, 'q'), (20, 't')");
            TDaoTable& table = TableOn(*Lab, "items", type);
            table.Open();
            table.Append();
            table.FieldByName("Id").SetAsInteger(1);
            table.FieldByName("Name").SetAsString("a");
            table.Post();
            if (rollback) {
                // Inside the transaction the first record, 17, gets a new Name. The rollback
                // undoes that change, and the appended 1 must still come after 17 and 20.
                Lab->StartTransaction();
                table.First();
                table.Edit();
                table.FieldByName("Name").SetAsString("b");
                table.Post();
                Lab->Rollback();
            } else {
                table.Refresh();
                // After Refresh the table stays on the record it posted, Id 1, which is still at
                // the end.
                EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1) << type;
            }
            EXPECT_EQ(Values(table, "Id"), Strings({"17", "20", "1"})) << type << rollback;
            table.Close();
        }
    }
}

// The source has no SELECT ... INTO: the engine reads the rows from the
// source and writes the target itself.
TEST_F(DaoTableOdbcTest, ATableOfTheSourceExportsToEveryFormat)
{
    TDaoTable& table = TableOn(*Lab, "parts");
    table.Open();
    const std::string out = Path("out");
    std::filesystem::create_directory(out);
    // Each export writes one file under out. Every one must run without error and leave its file
    // behind.
    const std::vector<std::pair<std::string, std::function<void()>>> exports = {
        {out + "/parts.txt", [&] { table.AccessExportToTXT(out + "/parts.txt", false, false); }},
        {out + "/parts.html", [&] { table.AccessExportToHTML(out + "/parts.html", false, false); }},
        {out + "/parts.xls", [&] { table.AccessExportToExcel(out + "/parts.xls", "Parts", 8, false, false); }},
        {out + "/parts.db", [&] { table.AccessExportToParadox(out + "/parts.db", 7, false, false); }},
        {out + "/base.dbf", [&] { table.AccessExportToDBase(out + "/base.dbf", 4, false, false); }},
        {out + "/fox.dbf", [&] { table.AccessExportToFoxPro(out + "/fox.dbf", 26, false, false); }},
    };
    for (const auto& [file, run] : exports) {
        EXPECT_EQ(ErrorOf(run), "") << file;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    std::ifstream text(out + "/parts.txt", std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
    // The text export must hold the three part names that the lab source contains.
    for (const char* name : {"washer", "bolt", "gear"})
        EXPECT_NE(written.find(name), std::string::npos) << written;

    // A filtered table exports the records it shows.
    table.SetFilterText("Price < 1");
    table.SetFiltered(true);
    auto access = OpenConfigDatabase(2);
    // The filtered rows are written into the database file as a new table, Copied.
    EXPECT_EQ(ErrorOf([&] { table.AccessExportToMDB(Path("Config/Config.dat"), "Copied", false, false); }), "");
    // This call replaces the parts table, so the earlier reference table is not used after this
    // point.
    TDaoTable& copied = TableOn(*access, "Copied");
    copied.Open();
    EXPECT_EQ(Values(copied, "Name"), Strings({"washer", "bolt"}));
    // Only washer and bolt pass the filter, and their prices arrive as 0.05 and 0.4.
    EXPECT_EQ(Values(copied, "Price"), Strings({"0.05", "0.4"}));
}

TEST_F(DaoTableOdbcTest, AQueryOfTheSourceExports)
{
    // Built directly rather than through TableOn, because the table is given SQL text instead of a
    // table name.
    Table = std::make_unique<TDaoTable>();
    Table->F_Set_Database(Lab.get());
    Table->SetSQLText("Select Name, Price From [Parts] Where [Price] < 1");
    Table->Open();
    Table->AccessExportToTXT(Path("cheap.txt"), false, false);
    std::ifstream text(Path("cheap.txt"), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
    // The query keeps washer (price below 1) and drops gear, so the exported text must reflect
    // that same selection.
    EXPECT_NE(written.find("washer"), std::string::npos) << written;
    EXPECT_EQ(written.find("gear"), std::string::npos) << written;
}

TEST_F(DaoTableOdbcTest, ATablesStructureIsCopiedAtTheSource)
{
    EXPECT_TRUE(CopyTableStructure(Lab->DatabaseObject, "parts", "parts copy"));
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM \"parts copy\""), "0");
    EXPECT_EQ(DirectValue("SELECT group_concat(name, ',') FROM pragma_table_info('parts copy')"),
              "Id,Name,Price,Made,Note,Photo");
    // Returns false when the target table already exists. CopyTable still copies the three rows
    // into it.
    EXPECT_FALSE(CopyTableStructure(Lab->DatabaseObject, "parts", "parts copy"));
    EXPECT_TRUE(CopyTable(Lab->DatabaseObject, "parts", "parts copy"));
    EXPECT_EQ(DirectValue("SELECT group_concat(Name, ',') FROM \"parts copy\""), "washer,bolt,gear");
}

TEST_F(DaoTableOdbcTest, ATableTypeTableSeeksOnTheSourcesIndex)
{
    TDaoTable& table = TableOn(*Lab, "parts", jet::dbOpenTable);
    table.Open();
    TStringList indexes;
    // The index list comes from the source. PartName must be among the index names.
    table.GetIndexNames(indexes);
    EXPECT_GE(indexes.IndexOf("PartName"), 0) << indexes.CommaText();
    table.F_Set_IndexName("PartName");
    // Setting the index after Open reorders the walk by name: bolt, gear, washer.
    EXPECT_EQ(Values(table, "Name"), Strings({"bolt", "gear", "washer"}));
    // FindKey needs an exact match. gear is found, but axle is not, and the call returns false.
    ASSERT_TRUE(table.FindKey({jet::Variant("gear")}));
    EXPECT_EQ(table.FieldByName("Price").AsString(), "12.5");
    EXPECT_FALSE(table.FindKey({jet::Variant("axle")}));
    // FindKeyEx with c lands on gear, the first name after c in the index order bolt, gear,
    // washer.
    ASSERT_TRUE(table.FindKeyEx({jet::Variant("c")}));
    EXPECT_EQ(table.FieldByName("Name").AsString(), "gear");
}

// At the source as on the local file, a record's number is its place after a
// post and a RefreshData, and a bookmark taken right after a post leads back
// to the posted record at its place.
TEST_F(DaoTableOdbcTest, RecordNumbersArePlacesAfterPostsAndRefreshes)
{
    // The rows are inserted once. Each pass only sets the Price of b, so every pass walks the same
    // five names.
    Direct("DELETE FROM parts; INSERT INTO parts (Name) VALUES ('a'), ('b'), ('c'), ('d'), ('e')");
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenDynamic})
        for (const bool byIndex : {false, true}) {
            // Ordering by index applies only to table-type tables, so the other types run once
            // each.
            if (byIndex && type != jet::dbOpenTable)
                continue;
            SCOPED_TRACE(std::to_string(type) + (byIndex ? " by index" : ""));
            TDaoTable& table = TableOn(*Lab, "parts", type);
            if (byIndex)
                table.F_Set_IndexName("PartName");
            table.Open();
            table.Next();
            table.Edit();
            table.FieldByName("Price").SetAsFloat(2.5);
            table.Post();
            // The bookmark is taken right after posting b, the second record. It must lead back to
            // b at place 2 after the table has moved on to c and d.
            const TDataSet::TBookmark posted = table.GetBookmark();
            table.Next();
            EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
            EXPECT_EQ(table.RecNo(), 3);
            table.Next();
            EXPECT_EQ(table.RecNo(), 4);
            table.GotoBookmark(posted);
            EXPECT_EQ(table.FieldByName("Name").AsString(), "b");
            EXPECT_EQ(table.RecNo(), 2);
            table.Last();
            // RefreshData at the last record keeps e at place 5.
            table.RefreshData();
            EXPECT_EQ(table.FieldByName("Name").AsString(), "e");
            EXPECT_EQ(table.RecNo(), 5);
            table.Close();
        }
}

// RefreshDataEx opens the recordset again, which numbers its rows anew: the
// table stays on its record all the same, after a record before it was
// deleted.
TEST_F(DaoTableOdbcTest, RefreshDataExStaysOnItsRecordAfterADelete)
{
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenDynamic}) {
        SCOPED_TRACE(type);
        Direct("DELETE FROM parts; INSERT INTO parts (Name) VALUES ('a'), ('b'), ('c'), ('d'), ('e')");
        TDaoTable& table = TableOn(*Lab, "parts", type);
        table.Open();
        // Open stands on a. After Delete the table stands on b, so Next reaches c.
        table.Delete();
        table.Next();
        EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
        table.RefreshDataEx();
        EXPECT_EQ(table.FieldByName("Name").AsString(), "c");
        // RefreshDataEx reopens the rows b, c, d, e, so c keeps its record but is now at place 2.
        EXPECT_EQ(table.RecNo(), 2);
        table.Close();
    }
}

// A record added through the table moves when RefreshDataEx reads the
// source's order again: the table stays on it at its new place.
TEST_F(DaoTableOdbcTest, RefreshDataExStaysOnARecordItAdded)
{
    Direct("CREATE TABLE items (Id INTEGER PRIMARY KEY, Name TEXT)");
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenDynamic})
        for (const bool append : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (append ? " append" : " insert"));
            // The rows 8 and 17 are reset on each pass. The added Id 5 belongs before both in the
            // source's key order.
            Direct("DELETE FROM items; INSERT INTO items VALUES (8, 'h'), (17, 'q')");
            TDaoTable& table = TableOn(*Lab, "items", type);
            table.Open();
            if (append)
                table.Append();
            else
                table.Insert();
            table.FieldByName("Id").SetAsInteger(5);
            table.FieldByName("Name").SetAsString("e");
            table.Post();
            // Unlike Refresh, which kept an appended record at the end, RefreshDataEx reads the
            // source's order. Id 5 then moves to place 1, followed by 8.
            table.RefreshDataEx();
            EXPECT_EQ(table.FieldByName("Id").AsInteger(), 5);
            EXPECT_EQ(table.RecNo(), 1);
            table.Next();
            EXPECT_EQ(table.FieldByName("Id").AsInteger(), 8);
            table.Close();
        }
}

TEST_F(DaoTableOdbcTest, SqlWithParametersSortAndFilterGoThroughTheDialect)
{
    Table = std::make_unique<TDaoTable>();
    Table->F_Set_Database(Lab.get());
    // :Most is a parameter; it is given 1.0 before Open. Only washer (0.05) and bolt (0.4) cost
    // less than that.
    Table->SetSQLText("Select * From [Parts] Where [Price] < :Most");
    Table->Params().ParamByName("Most").SetAsFloat(1.0);
    // Sorted by Name in descending order, washer comes before bolt.
    Table->F_Set_Sort(TStringList{"Name DESC"});
    Table->Open();
    EXPECT_EQ(Values(*Table, "Name"), Strings({"washer", "bolt"}));
    // The filter uses * as its wildcard. Of washer and bolt, only bolt matches b*.
    Table->SetFilterText("Name LIKE 'b*'");
    Table->SetFiltered(true);
    EXPECT_EQ(Values(*Table, "Name"), Strings({"bolt"}));
    Table->Close();
    // ExecSQL runs on the closed table and returns the number of rows it changed: the two cheap
    // parts.
    EXPECT_EQ(Table->ExecSQL(TStringList{"Update [Parts] Set [Note] = 'cheap' Where Price < 1"}), 2);
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM parts WHERE Note = 'cheap'"), "2");
}

TEST_F(DaoTableOdbcTest, AnOdbcDirectConnectionServesTheTableToo)
{
    TDaoDatabase direct;
    // A second database on the same source, which also sets EngineType. A dynamic table must open
    // on it and post to the source too.
    direct.ReadProperties({{"DatabaseType", "ODBC"}, {"Database", "LabData"}, {"EngineType", "1"}, {"Version", "3.6"}});
    direct.Loaded();
    direct.Open();
    TDaoTable& table = TableOn(direct, "config", jet::dbOpenDynamic);
    table.Open();
    EXPECT_EQ(table.FieldDefs().Count(), 3);
    table.Last();
    table.Edit();
    table.FieldByName("OptionValue").SetAsString("250");
    table.Post();
    EXPECT_EQ(DirectValue("SELECT OptionValue FROM config WHERE OptionName = 'Stage'"), "250");
    // The edit of the last record, Stage, must leave the order and the names of the three records
    // unchanged.
    EXPECT_EQ(Values(table, "OptionName"), Strings({"551", "702", "Stage"}));
}

TEST_F(DaoTableOdbcTest, ASnapshotIsReadOnly)
{
    // Opened as a snapshot, the table reports ReadOnly and cannot be modified, yet its fields
    // still read. The first record's Note is flat.
    TDaoTable& table = TableOn(*Lab, "parts", jet::dbOpenSnapshot);
    table.Open();
    EXPECT_TRUE(table.ReadOnly());
    EXPECT_FALSE(table.CanModify());
    EXPECT_EQ(table.FieldByName("Note").AsString(), "flat");
}

TEST_F(DaoTableOdbcTest, AnAccessDatabaseReachesTheSourceThroughALinkAndAPassThroughQuery)
{
    auto access = OpenConfigDatabase(2);
    // Links the source's parts table into the database file through an ODBC connect string. The
    // edit below goes through the link and is checked at the source.
    access->LinkExternalTable("", "parts", "ODBC;DSN=LabData;", 0);
    TDaoTable& linked = TableOn(*access, "parts");
    linked.Open();
    EXPECT_EQ(Values(linked, "Name"), Strings({"washer", "bolt", "gear"}));
    linked.Last();
    linked.Edit();
    linked.FieldByName("Note").SetAsString("cog");
    linked.Post();
    EXPECT_EQ(DirectValue("SELECT Note FROM parts WHERE Name = 'gear'"), "cog");
    linked.Close();

    // A query definition with its own connect string. Its SQL uses the source's || concatenation
    // and is handed to the source as it stands.
    jet::QueryDefPtr query = access->DatabaseObject->CreateQueryDef("Tags", "");
    query->SetConnect("ODBC;DSN=LabData;");
    query->SetSQL("SELECT Name || '#' || Id AS Tag FROM parts ORDER BY Id");
    // The new query definition shows up in QueryDefNames only after RefreshDefinitions.
    access->RefreshDefinitions();
    EXPECT_EQ(access->QueryDefNames.CommaText(), "Tags");
    Table = std::make_unique<TDaoTable>();
    Table->F_Set_Database(access.get());
    Table->F_Set_QueryDefName("Tags");
    Table->Open();
    // The type reports pass-through. The rows it returns are read-only, and they are tagged
    // name#Id in Id order.
    EXPECT_EQ(Table->F_Get_QueryDefType(), "dbQSQLPassThrough");
    EXPECT_EQ(Values(*Table, "Tag"), Strings({"washer#1", "bolt#2", "gear#3"}));
    EXPECT_TRUE(Table->ReadOnly());
}

TEST_F(DaoTableOdbcTest, ALinkedTableStandsBesideTheFilesTablesInQueriesCopiesAndExports)
{
    auto access = OpenConfigDatabase(2);
    // The linked table and the pass-through query both reach the source's parts. Each is joined
    // with the file's own config table below.
    access->LinkExternalTable("", "parts", "ODBC;DSN=LabData;", 0);
    jet::QueryDefPtr query = access->DatabaseObject->CreateQueryDef("Tags", "");
    query->SetConnect("ODBC;DSN=LabData;");
    query->SetSQL("SELECT Id, Name || '#' || Id AS Tag FROM parts");
    Table = std::make_unique<TDaoTable>();
    Table->F_Set_Database(access.get());
    for (const char* source : {"parts", "Tags"}) {
        // Appending & '' turns Id into text, so it can be compared with the text OptionName. The
        // test expects exactly the ids 1 and 2 to match.
        Table->SetSQLText(std::string("Select ") + source + ".Id, config.OptionValue From " + source
                          + " Inner Join config On config.OptionName = " + source + ".Id & '' Order By " + source
                          + ".Id");
        Table->Open();
        EXPECT_EQ(Values(*Table, "OptionValue"), Strings({"value 1", "value 2"})) << source;
        EXPECT_EQ(Values(*Table, "Id"), Strings({"1", "2"})) << source;
        Table->Close();
    }

    // A local copy of the source's rows, and an update of the source from the file's rows.
    EXPECT_EQ(Table->ExecSQL(TStringList{"Select * Into Copied From parts Where Price < 1"}), 2);
    // The update changes the linked rows whose Id, as text, is an OptionName in the file's config:
    // two rows. The third row keeps its Note.
    EXPECT_EQ(Table->ExecSQL(TStringList{"Update parts Set Note = 'listed' Where Id & '' In (Select OptionName From config)"}),
              2);
    EXPECT_EQ(DirectValue("SELECT group_concat(Note, '|') FROM parts"), "listed|listed|齿轮");
    TDaoTable& copied = TableOn(*access, "Copied");
    copied.Open();
    EXPECT_EQ(Values(copied, "Name"), Strings({"washer", "bolt"}));
    copied.Close();

    // The table component's export writes the linked table's rows.
    TDaoTable& linked = TableOn(*access, "parts");
    linked.Open();
    // The file name has no directory, so the export is written relative to the working directory
    // and read back from there.
    linked.AccessExportToTXT("parts.txt", false, true);
    std::ifstream file("parts.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (const char* name : {"washer", "bolt", "gear"})
        EXPECT_NE(text.find(name), std::string::npos) << text;
}


} // namespace
