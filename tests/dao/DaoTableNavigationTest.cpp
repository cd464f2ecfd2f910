#include "DaoTableFixture.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace daotabletest {
namespace {

// Keeps the even option numbers.
void EvenOnly(TDataSet& dataSet, bool& accept)
{
    accept = std::stoi(dataSet.FieldByName("OptionName").AsString()) % 2 == 0;
}

TEST_F(DaoTableTest, CountsAndRecordNumbersFollowTheCursor)
{
    MakeConfigTable(5);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(table.RecNo(), 1);
    table.MoveBy(3);
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "4");
    table.Last();
    EXPECT_EQ(table.RecNo(), 5);
    table.Prior();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "4");
    table.SetRecNo(2);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "2");
    EXPECT_NEAR(table.PercentPosition(), 20.0f, 0.01f);

    table.SetUseGetRecNo(false);
    EXPECT_EQ(table.RecNo(), -1);
}

// Each record read over the buffers of earlier ones keeps nothing of
// theirs: Null stays empty, a shorter text holds only itself, and numbers of
// every kind read as written, in both directions.
TEST_F(DaoTableTest, EveryRecordReadsAsWrittenWhateverCameBefore)
{
    MakeTable("Mixed", {{"Id", jet::dbLong}, {"Note", jet::dbText, 40}, {"Amount", jet::dbDouble}});
    const std::vector<std::vector<std::string>> rows = {{"1", "\"a rather long first note\"", "0.25"},
                                                        {"2", "NULL", "NULL"},
                                                        {"3", "\"x\"", "-1234567.125"},
                                                        {"4", "\"\"", "1E-07"},
                                                        {"5", "NULL", "100"}};
    for (const auto& row : rows)
        Run("INSERT INTO Mixed (Id, Note, Amount) VALUES (" + row[0] + ", " + row[1] + ", " + row[2] + ")");
    Connect();
    TDaoTable& table = TableOn("Mixed");
    table.Open();
    const std::vector<std::string> notes = {"a rather long first note", "", "x", "", ""};
    EXPECT_EQ(Values(table, "Note"), notes);
    std::vector<double> amounts;
    for (table.First(); !table.Eof(); table.Next())
        amounts.push_back(table.FieldByName("Amount").IsNull() ? -1 : table.FieldByName("Amount").AsFloat());
    EXPECT_EQ(amounts, (std::vector<double>{0.25, -1, -1234567.125, 1e-7, 100}));
    std::vector<std::string> backward;
    for (table.Last(); !table.Bof(); table.Prior())
        backward.push_back(table.FieldByName("Note").AsString());
    EXPECT_EQ(backward, (std::vector<std::string>(notes.rbegin(), notes.rend())));
}

TEST_F(DaoTableTest, EmptyTableCountsNothing)
{
    MakeConfigTable(0);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), -1);
    table.Last();
    EXPECT_TRUE(table.Eof());
    table.SetRecNo(1);
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(DaoTableTest, FilteredCountLeavesTheCursorWhereTheRecordNumberSays)
{
    MakeConfigTable(6);
    Connect();
    TDaoTable& table = ConfigTable();
    table.F_Set_OnFilterRecord(EvenOnly);
    table.SetFiltered(true);
    table.Open();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "2");
    EXPECT_EQ(table.RecordCount(), 3);
    table.Next();
    EXPECT_FALSE(table.Eof()) << "the count must not leave the cursor at the end";
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "4");
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.RecordCount(), 3);
    table.Next();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "6");
    table.Next();
    EXPECT_TRUE(table.Eof());

    table.SetRecNo(3);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "6");
    EXPECT_EQ(table.RecNo(), 3);

    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(DaoTableTest, FilterTextsAreLaidOnTheRecordset)
{
    MakeConfigTable(4);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    table.SetFilterText("[OptionName] = \"3\" OR [OptionName] = \"1\"");
    EXPECT_EQ(table.RecordCount(), 4) << "not filtered yet";
    table.SetFiltered(true);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "3"}));
    table.SetFilterText("[OptionValue] LIKE \"*4\"");
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"4"}));
}

TEST_F(DaoTableTest, ATableRequeriedInPlaceStandsOnItsFirstRecord)
{
    MakeConfigTable(4);
    Connect();
    const struct {
        const char* What;
        std::function<void(TDaoTable&)> Change;
        const char* First;
    } cases[] = {
        {"sort", [](TDaoTable& t) { t.F_Set_Sort(TStringList{"OptionName DESC"}); }, "4"},
        {"filter on", [](TDaoTable& t) { t.SetFilterText("[OptionName] <> \"1\""), t.SetFiltered(true); }, "2"},
        {"filter text", [](TDaoTable& t) { t.SetFiltered(true), t.SetFilterText("[OptionName] > \"2\""); }, "3"},
        {"open options", [](TDaoTable& t) { t.F_Set_OpenOptions(OOBit(dbDenyWrite)); }, "1"},
        {"filter event", [](TDaoTable& t) { t.SetFiltered(true), t.F_Set_OnFilterRecord(EvenOnly); }, "2"},
    };
    for (const auto& c : cases) {
        TDaoTable& table = ConfigTable();
        table.Open();
        table.MoveBy(2);
        c.Change(table);
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), c.First) << c.What;
        EXPECT_EQ(table.RecNo(), 1) << c.What;
        table.Next();
        EXPECT_EQ(table.RecNo(), 2) << c.What;
    }
}

TEST_F(DaoTableTest, ScanFromTheFirstRecordSeesWhatAnotherConnectionCommitted)
{
    MakeConfigTable(2);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2"}));
    const std::uint64_t before = Database->DatabaseObject->CommitsElsewhere();

    auto elsewhere = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(Database->DatabaseObject->Name());
    elsewhere->Execute("INSERT INTO config (ConfigName, OptionName, OptionValue) VALUES (\"DEFAULT\", \"3\", \"x\")");
    elsewhere->Execute("UPDATE config SET OptionValue = \"changed\" WHERE OptionName = \"1\"");

    EXPECT_GT(Database->DatabaseObject->CommitsElsewhere(), before);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3"}));
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"changed", "value 2", "x"}));
    AppendOption(table, "4");
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3", "4"})) << "its own records as before";
}

TEST_F(DaoTableTest, AFilterThatFailsToOpenPutsFilteredBack)
{
    MakeConfigTable(2);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    table.SetFilterText("[NoSuchField] = 1 AND");
    EXPECT_ANY_THROW(table.SetFiltered(true));
    EXPECT_FALSE(table.Filtered());
}

// A re-query in place that the engine refuses never leaves the table active
// without a recordset: a setting that can be given back is, and the table
// stands open on it; a change that cannot be given back closes the table.
TEST_F(DaoTableTest, ARefusedRequeryInPlaceLeavesTheTableAsItWasOrClosed)
{
    MakeConfigTable(5);
    Connect();
    TDaoTable other;
    other.F_Set_Database(Database.get());
    other.F_Set_TableName("config");
    other.Open();
    TDaoTable& table = TableOn("config", jet::dbOpenTable);
    table.F_Set_IndexName("PrimaryKey");
    table.Open();
    table.MoveBy(2);
    try {
        table.LockTable(ltReadLock);
        ADD_FAILURE() << "locked while another table has it open";
    } catch (const jet::EngineError& error) {
        EXPECT_EQ(error.Number(), 3262);
    }
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.OpenOptions(), 0);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "1");
    table.Last();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "5");
    EXPECT_GT(table.PercentPosition(), 0.0f);
    EXPECT_FALSE(table.F_Get_LockEdits());
    EXPECT_TRUE(table.Requery());

    // A table-type recordset takes no sort.
    EXPECT_THROW(table.F_Set_Sort(TStringList{"OptionName DESC"}), jet::EngineError);
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(table.SortedBy().Empty());
    EXPECT_EQ(table.F_Get_IndexName(), "PrimaryKey");
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3", "4", "5"}));

    // A filter text is not given back: the table closes.
    other.SetFiltered(true);
    EXPECT_ANY_THROW(other.SetFilterText("[NoSuchField] = 1 AND"));
    EXPECT_FALSE(other.Active());
    EXPECT_EQ(other.Recordset(), nullptr);
}

TEST_F(DaoTableTest, QueryDefCopiesAndIndexDefinitionsRefuseWithoutRecordsetOrDatabase)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    EXPECT_EQ(ErrorOf([&] { table.CopyQueryDef(); }),
              "TDaoTable.CopyQueryDef: Cannot copy QueryDef while Table is NOT active!");
    EXPECT_EQ(ErrorOf([&] { table.CopyQueryDefText(); }),
              "TDaoTable.CopyQueryDefText: Cannot copy QueryDef while Table is NOT active!");
    TDaoTable loose;
    loose.F_Set_TableType(jet::dbOpenTable);
    loose.F_Set_TableName("config");
    EXPECT_EQ(ErrorOf([&] { loose.UpdateIndexDefs(); }), "TDaoTable.UpdateIndexDefs: Missing Database Property");
}

TEST_F(DaoTableTest, BookmarksComeBackAfterARefreshAndFailAfterAReopen)
{
    MakeConfigTable(5);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    table.MoveBy(2);
    const TDataSet::TBookmark third = table.GetBookmark();
    ASSERT_EQ(third.size(), 4u);
    table.Last();
    const TDataSet::TBookmark last = table.GetBookmark();
    EXPECT_EQ(table.CompareBookmarks(&third, &last), -1);
    EXPECT_EQ(table.CompareBookmarks(nullptr, &last), 1);
    EXPECT_EQ(table.CompareBookmarks(&last, nullptr), -1);

    table.GotoBookmark(third);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3");
    EXPECT_TRUE(table.BookmarkValid(&third));

    // A refresh re-runs the query and stays on the record.
    table.RefreshData();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3");

    // After a requery the handles of the records read again still name them.
    EXPECT_TRUE(table.Requery());
    for (table.First(); !table.Eof(); table.Next()) {
        table.GetBookmark();
    }
    table.GotoBookmark(third);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3");

    table.Close();
    table.Open();
    EXPECT_EQ(ErrorOf([&] { table.GotoBookmark(third); }), "Invalid Bookmark!");
    EXPECT_EQ(ErrorOf([&] { table.GotoBookmark(std::string(4, '\0')); }), "Bookmarks are not supported!");
    EXPECT_FALSE(table.BookmarkValid(&third));
}

// Rows deleted behind the table: a refresh that cannot read its record
// again reopens the recordset and stands where it stood, or on the last
// record when fewer remain.
TEST_F(DaoTableTest, ARefreshAfterItsRecordWasDeletedBehindTheTableReopens)
{
    MakeConfigTable(5);
    Connect();
    const struct {
        const char* What;
        int TableType;
        int Stand;  // the record the table stands on before the delete
        const char* Delete;
        Strings Left;
        const char* Current;
    } cases[] = {
        {"dynaset", jet::dbOpenDynaset, 3, "OptionName = \"3\"", {"1", "2", "4", "5"}, "4"},
        {"dynaset, the last ones", jet::dbOpenDynaset, 5, "OptionName > \"3\"", {"1", "2", "3"}, "3"},
        {"table type", jet::dbOpenTable, 3, "OptionName = \"3\"", {"1", "2", "4", "5"}, "4"},
    };
    for (const auto& c : cases) {
        Database->DatabaseObject->Execute("DELETE FROM config");
        for (int i = 1; i <= 5; ++i)
            Database->DatabaseObject->Execute("INSERT INTO config (ConfigName, OptionName, OptionValue) VALUES "
                                              "(\"DEFAULT\", \"" + std::to_string(i) + "\", \"x\")");
        TDaoTable& table = TableOn("config", c.TableType);
        if (c.TableType == jet::dbOpenTable)
            table.F_Set_IndexName("PrimaryKey");
        table.Open();
        table.SetRecNo(c.Stand);
        ASSERT_EQ(table.RecordCount(), 5) << c.What;
        table.ExecSQLString(std::string("DELETE FROM config WHERE ") + c.Delete);
        table.Refresh();
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), c.Current) << c.What;
        EXPECT_EQ(table.RecordCount(), static_cast<int>(c.Left.size())) << c.What;
        EXPECT_EQ(Values(table, "OptionName"), c.Left) << c.What;
    }
}

// Rows deleted behind the table before and after its record: a refresh
// shows the rows as they now are, in the count, the walk and the record
// numbers, also of a bookmark taken before; the bookmark of a row gone is
// no longer valid. A snapshot is a copy and keeps the rows it read.
TEST_F(DaoTableTest, ARefreshShowsTheRowsLeftAfterOthersWereDeletedBehindTheTable)
{
    MakeConfigTable(5);
    Connect();
    const struct {
        const char* What;
        int TableType;
        bool Own;   // deleted through the table's ExecSQLString, else the database's Execute
        int Stand;  // the record the table stands on, numbered as it reads
        Strings Left;
        int StandRecNo;  // its record number after the refresh
        int FifthRecNo;  // the record number of the bookmark of record "5"
    } cases[] = {
        {"dynaset", jet::dbOpenDynaset, false, 4, {"2", "4", "5"}, 2, 3},
        {"dynaset, its own SQL", jet::dbOpenDynaset, true, 2, {"2", "4", "5"}, 1, 3},
        {"table type", jet::dbOpenTable, false, 4, {"2", "4", "5"}, 2, 3},
        {"table type, its own SQL", jet::dbOpenTable, true, 2, {"2", "4", "5"}, 1, 3},
        {"snapshot", jet::dbOpenSnapshot, false, 4, {"1", "2", "3", "4", "5"}, 4, 5},
    };
    for (const auto& c : cases) {
        Database->DatabaseObject->Execute("DELETE FROM config");
        for (int i = 1; i <= 5; ++i)
            Database->DatabaseObject->Execute("INSERT INTO config (ConfigName, OptionName, OptionValue) VALUES "
                                              "(\"DEFAULT\", \"" + std::to_string(i) + "\", \"x\")");
        TDaoTable& table = TableOn("config", c.TableType);
        if (c.TableType == jet::dbOpenTable)
            table.F_Set_IndexName("PrimaryKey");
        table.Open();
        table.SetRecNo(5);
        const TDataSet::TBookmark fifth = table.GetBookmark();
        table.SetRecNo(3);
        const TDataSet::TBookmark third = table.GetBookmark();
        table.SetRecNo(c.Stand);
        ASSERT_EQ(table.RecordCount(), 5) << c.What;
        const std::string deletion = "DELETE FROM config WHERE OptionName = \"1\" OR OptionName = \"3\"";
        if (c.Own)
            table.ExecSQLString(deletion);
        else
            Database->DatabaseObject->Execute(deletion);
        table.Refresh();
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), std::to_string(c.Stand)) << c.What;
        EXPECT_EQ(table.RecNo(), c.StandRecNo) << c.What;
        EXPECT_EQ(table.RecordCount(), static_cast<int>(c.Left.size())) << c.What;
        EXPECT_EQ(Values(table, "OptionName"), c.Left) << c.What;
        table.GotoBookmark(fifth);
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), "5") << c.What;
        EXPECT_EQ(table.RecNo(), c.FifthRecNo) << c.What;
        EXPECT_EQ(table.RecordCount(), static_cast<int>(c.Left.size())) << c.What;
        EXPECT_EQ(table.BookmarkValid(&third), c.TableType == jet::dbOpenSnapshot) << c.What;
    }
}

// A record number outside the records raises the dataset's error and
// leaves the table on its record.
TEST_F(DaoTableTest, ARecordNumberOutsideTheRecordsRaisesAndStays)
{
    MakeConfigTable(5);
    Connect();
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenSnapshot}) {
        TDaoTable& table = TableOn("config", type);
        table.Open();
        table.SetRecNo(2);
        for (const int recNo : {100, 6, 0, -1}) {
            EXPECT_EQ(ErrorOf([&] { table.SetRecNo(recNo); }), "Record not found") << type << " " << recNo;
            EXPECT_EQ(table.RecNo(), 2) << type << " " << recNo;
            EXPECT_EQ(table.FieldByName("OptionName").AsString(), "2") << type << " " << recNo;
        }
        table.Next();
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3") << type;
        table.SetRecNo(5);
        EXPECT_EQ(table.RecNo(), 5) << type;
    }

    // With a filter event the numbers count the records it accepts.
    TDaoTable& filtered = TableOn("config");
    filtered.SetFiltered(true);
    filtered.F_Set_OnFilterRecord(EvenOnly);
    filtered.Open();
    filtered.SetRecNo(2);
    for (const int recNo : {3, 100, 0}) {
        EXPECT_EQ(ErrorOf([&] { filtered.SetRecNo(recNo); }), "Record not found") << recNo;
        EXPECT_EQ(filtered.RecNo(), 2) << recNo;
        EXPECT_EQ(filtered.FieldByName("OptionName").AsString(), "4") << recNo;
    }
}

TEST_F(DaoTableTest, GotoCurrentLinesUpTablesOfOneSource)
{
    MakeConfigTable(4);
    Connect();
    TDaoTable& first = ConfigTable();
    first.Open();
    first.MoveBy(2);
    TDaoTable second;
    second.F_Set_Database(Database.get());
    second.F_Set_TableName("config");
    second.Open();
    second.GotoCurrent(first);
    EXPECT_EQ(second.FieldByName("OptionName").AsString(), "3");
    TDaoTable other;
    other.F_Set_Database(Database.get());
    other.SetSQLText("SELECT * FROM config");
    other.Open();
    EXPECT_EQ(ErrorOf([&] { other.GotoCurrent(first); }),
              "TDaoTable.GotoCurrent: Tables not point to the same DAO Table object");
}

// A table-type table checks its count against a copy of its recordset: the
// copy holds the same records, so the count, the record number at the end,
// what reads the record number and the bad-database warning agree with the
// records shown.
TEST_F(DaoTableTest, ATableTypeTableCountsItsRecords)
{
    MakeTable("people", {{"ID", jet::dbLong}, {"Name", jet::dbText, 20}}, {"ID"});
    for (const char* name : {"Ann", "Bea", "Cid", "Dan", "Eve"})
        Run(std::string("INSERT INTO people (ID, Name) VALUES (") + std::to_string(name[0] - 'A' + 1) + ", \""
            + name + "\")");
    Connect();
    TDaoTable& table = TableOn("people", jet::dbOpenTable);
    table.SetWarnOnBadDatabase(true);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 5);
    table.Last();
    EXPECT_EQ(table.RecNo(), 5);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Eve");

    TDaoTable other;
    other.F_Set_Database(Database.get());
    other.F_Set_TableType(jet::dbOpenTable);
    other.F_Set_TableName("people");
    other.Open();
    other.GotoCurrent(table);
    EXPECT_EQ(other.FieldByName("Name").AsString(), "Eve");

    std::vector<int> totals;
    table.OnExportProgress = [&](TDaoTable&, int, int total) { totals.push_back(total); };
    std::stringstream stream;
    table.SaveToStream(stream);
    EXPECT_EQ(totals, std::vector<int>(5, 4));

    table.Close();
    table.Open();
    table.F_Set_IndexName("PrimaryKey");
    table.SetRange({2}, {4});
    EXPECT_EQ(table.RecordCount(), 3);
    table.CancelRange();
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(DaoTableTest, TableTypeRecordsetsUseTheirIndexes)
{
    MakeTable("people", {{"ID", jet::dbLong}, {"Name", jet::dbText, 20}, {"City", jet::dbText, 20}}, {"ID"});
    Run("INSERT INTO people (ID, Name, City) VALUES (2, \"Bea\", \"Oslo\")");
    Run("INSERT INTO people (ID, Name, City) VALUES (1, \"Cid\", \"Bern\")");
    Run("INSERT INTO people (ID, Name, City) VALUES (3, \"Abe\", \"Rome\")");
    Connect();
    TDaoTable& table = TableOn("people", jet::dbOpenTable);
    table.IndexDefs().Add("ByName", "Name;ID", 0);
    table.IndexDefs().Add("ByCity", "City;Name", 0);
    table.Open();
    ASSERT_EQ(table.IndexDefs().Count(), 3);
    EXPECT_EQ(table.FindGoodIndex("Name"), "ByName");
    EXPECT_EQ(table.FindGoodIndex("City"), "ByCity");
    EXPECT_EQ(table.FindGoodIndex("ID"), "PrimaryKey");
    EXPECT_EQ(table.FindGoodIndex("Name;City"), "ByCity");
    EXPECT_EQ(table.FindGoodIndex("!Name"), "");
    EXPECT_EQ(table.FindGoodIndex("!ID;Name"), "ByName");

    table.F_Set_IndexFieldNames("City");
    EXPECT_EQ(table.F_Get_IndexName(), "ByCity");
    EXPECT_EQ(table.F_Get_IndexFieldNames(), "City;Name");
    EXPECT_EQ(table.F_Get_IndexFieldCount(), 2);
    EXPECT_EQ(table.F_Get_IndexField(0), table.FindField("City"));
    EXPECT_EQ(Values(table, "Name"), (Strings{"Cid", "Bea", "Abe"}));
    table.F_Set_IndexName("ByName");
    EXPECT_EQ(Values(table, "Name"), (Strings{"Abe", "Bea", "Cid"}));

    TStringList names;
    table.GetIndexNames(names);
    EXPECT_EQ(names.Count(), 3);
    table.GetFieldNames(names);
    EXPECT_EQ(names, (TStringList{"ID", "Name", "City"}));
    table.Close();
    EXPECT_EQ(ErrorOf([&] { table.F_Get_IndexField(0); }),
              "TDaoTable.F_Get_IndexField: Cannot get IndexField while Table is NOT active!");
    table.IndexDefs().DeleteIndex("ByCity");
    table.GetIndexNames(names);
    EXPECT_EQ(names.IndexOf("ByCity"), -1);
}

TEST_F(DaoTableTest, IndexDefinitionOnAMissingFieldCreatesNothing)
{
    MakeTable("people", {{"ID", jet::dbLong}});
    Connect();
    TDaoTable& table = TableOn("people", jet::dbOpenTable);
    table.IndexDefs().Add("ByGhost", "Ghost", 0);
    EXPECT_EQ(table.IndexDefs().Count(), 1);
    TStringList names;
    table.GetIndexNames(names);
    EXPECT_EQ(names.Count(), 0);
}

TEST_F(DaoTableTest, RawValuesAndRowsReachTheRecordsetAtTheCurrentRecord)
{
    MakeConfigTable(5);
    Connect();
    TDaoTable& table = ConfigTable();
    EXPECT_TRUE(table.GetRawFieldData("OptionValue").IsNull()) << "closed";
    EXPECT_FALSE(table.SetRawFieldData("OptionValue", jet::Variant("x")));
    table.Open();
    table.MoveBy(1);
    EXPECT_EQ(table.GetRawFieldData("OptionValue").AsString(), "value 2");
    EXPECT_TRUE(table.GetRawFieldData("NoSuchField").IsNull());
    EXPECT_TRUE(table.SetRawFieldData("OptionValue", jet::Variant("raw")));
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "value 2") << "the buffers are not refreshed";
    table.Refresh();
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "raw");

    table.SetRecNo(2);
    const jet::Variant rows = table.GetRows(2);
    ASSERT_TRUE(rows.IsArray());
    const jet::SafeArray& array = *rows.Array();
    EXPECT_EQ(array.Get({1, 0}).AsString(), "2") << "OptionName of the first row";
    EXPECT_EQ(array.Get({1, 1}).AsString(), "3");
    EXPECT_EQ(table.RecNo(), 4) << "the table moved past the rows read";
    table.Last();
    table.GetRows(10);
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "5") << "at the count the position stays";

    EXPECT_EQ(table.CopyQueryDefText(), "SELECT * FROM [config]");
    table.F_Set_OnFilterRecord(EvenOnly);
    table.SetFiltered(true);
    EXPECT_EQ(ErrorOf([&] { table.GetRows(1); }),
              "GetRows cannot be used on filtered dataset based on OnFilterRecord event!");
}

TEST_F(DaoTableTest, SourceNamesDatesLocksAndEditLocking)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable& table = ConfigTable();
    table.LockTable(ltReadLock);
    EXPECT_EQ(table.OpenOptions(), 0) << "a closed table is not locked";
    EXPECT_EQ(table.GetSourceTableName("OptionValue"), "");
    EXPECT_FALSE(table.F_Get_LockEdits());
    table.Open();
    EXPECT_EQ(table.GetSourceFieldName("OptionValue"), "OptionValue");
    EXPECT_EQ(table.GetSourceTableName("OptionValue"), "config");
    EXPECT_EQ(table.GetSourceTableName("NoSuchField"), "");
    EXPECT_EQ(table.F_Get_DateCreated(), "") << "a dynaset has no table dates";

    table.Next();
    table.LockTable(ltWriteLock);
    EXPECT_EQ(table.OpenOptions(), OOBit(dbDenyWrite));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecNo(), 1) << "a lock re-queries the table";
    table.UnlockTable(ltWriteLock);
    EXPECT_EQ(table.OpenOptions(), 0);

    EXPECT_FALSE(table.F_Get_LockEdits()) << "optimistic locking";
    table.SetLockEdits(true);
    EXPECT_TRUE(table.F_Get_LockEdits());
    table.SetLockEdits(false);
    table.Close();

    table.F_Set_TableType(jet::dbOpenTable);
    table.Open();
    EXPECT_NE(table.F_Get_DateCreated(), "");
    EXPECT_NE(table.F_Get_LastUpdated(), "");
    table.Close();

    table.F_Set_TableType(jet::dbOpenSnapshot);
    table.Open();
    table.SetLockEdits(true);
    EXPECT_FALSE(table.F_Get_LockEdits()) << "a read-only snapshot never locks edits";
}

TEST_F(DaoTableTest, RecordHandlesNameTheCurrentOrTheLastChangedRecord)
{
    MakeConfigTable(3);
    TDaoDatabase& database = Connect();
    const jet::RecordsetPtr recordset = database.DatabaseObject->OpenRecordset("config", jet::dbOpenDynaset);
    const std::int32_t first = TDaoTable::GetDaoBookMark(*recordset);
    recordset->MoveNext();
    const std::int32_t second = TDaoTable::GetDaoBookMark(*recordset);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(TDaoTable::GetDaoLastModifiedBookMark(*recordset), second) << "nothing changed yet";

    recordset->MoveFirst();
    recordset->Edit();
    recordset->Fields().Item("OptionValue")->SetValue(jet::Variant("changed"));
    recordset->Update();
    recordset->MoveLast();
    EXPECT_EQ(TDaoTable::GetDaoLastModifiedBookMark(*recordset), first) << "the changed record";
    recordset->MoveNext();
    EXPECT_EQ(TDaoTable::GetDaoBookMark(*recordset), 0) << "past the end";

    const jet::RecordsetPtr empty =
        database.DatabaseObject->OpenRecordset("SELECT * FROM [config] WHERE 1=2", jet::dbOpenDynaset);
    EXPECT_EQ(TDaoTable::GetDaoBookMark(*empty), 0);
    EXPECT_EQ(TDaoTable::GetDaoLastModifiedBookMark(*empty), 0);
}

TEST_F(DaoTableTest, AForwardOnlyTableCountsItsStepsAndCannotCountItsRecords)
{
    MakeConfigTable(4);
    Connect();
    TDaoTable& table = TableOn("config", jet::dbOpenForwardOnly);
    table.Open();
    EXPECT_EQ(table.RecordCount(), -1);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "1");
    table.Next();
    table.Next();
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3");
    // The cursor cannot come back to the last record: the walk to the end
    // counts the records it passes.
    table.Last();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), 4);
}

TEST_F(DaoTableTest, AKeptCountIsCountedAgainAfterAnAppend)
{
    MakeConfigTable(3);
    Connect();
    for (const bool keep : {true, false}) {
        TDaoTable& table = ConfigTable();
        table.SetUseRecordCount(keep);
        table.Open();
        EXPECT_EQ(table.RecordCount(), 3) << keep;
        EXPECT_EQ(table.RecordCount(), 3) << keep;
        AppendOption(table, "new");
        EXPECT_EQ(table.RecordCount(), 4) << keep;
        table.Delete();
        EXPECT_EQ(table.RecordCount(), 3) << keep;
        table.Close();
    }
}

TEST_F(DaoTableTest, RequeryAndPercentPositionAnswerNothingOffTheRecords)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable& table = ConfigTable();
    EXPECT_FALSE(table.Requery()) << "closed";
    EXPECT_EQ(table.PercentPosition(), 0.0f);
    table.Open();
    table.Last();
    EXPECT_NEAR(table.PercentPosition(), 66.67f, 0.01f);
    EXPECT_TRUE(table.Requery());
    EXPECT_EQ(table.RecNo(), 1);
    table.Close();

    Database->DatabaseObject->Execute("DELETE FROM config");
    table.Open();
    EXPECT_EQ(table.PercentPosition(), 0.0f) << "no records";
}

TEST_F(DaoTableTest, AReadOnlyDatabaseKeepsItsTablesReadOnly)
{
    MakeConfigTable(1);
    const std::string path = Db->Name();
    Db->Close();
    Database = std::make_unique<TDaoDatabase>();
    Database->ReadProperties({{"DatabaseType", "Access"}, {"Database", path}, {"ReadOnly", "True"}});
    Database->Loaded();
    Database->Open();
    TDaoTable& table = ConfigTable();
    table.F_Set_ReadOnly(false);
    EXPECT_TRUE(table.ReadOnly());
    table.Open();
    EXPECT_FALSE(table.CanModify());
}

TEST_F(DaoTableTest, AFilterThatRejectsEveryRecordLeavesTheTableEmpty)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable& table = ConfigTable();
    table.F_Set_OnFilterRecord([](TDataSet&, bool& accept) { accept = false; });
    table.SetFiltered(true);
    table.Open();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), -1);
    table.Last();
    EXPECT_TRUE(table.IsEmpty());
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 3);
}

// Hands out a copy of the current record.
struct RecordCopyingTable : TDaoTable {
    using TDaoTable::GetCurrentRecord;
};

// A walk over several windows of the engine's rows reads every record as
// written, also back across a window's edge, and a copy of a record taken on
// the way keeps its values while the walk reads the windows after it.
TEST_F(DaoTableTest, RecordsKeepTheirValuesWhileAWalkReadsLaterWindows)
{
    constexpr int Options = 2500;
    MakeConfigTable(Options);
    Connect();
    RecordCopyingTable table;
    table.F_Set_Database(Database.get());
    table.F_Set_TableName("config");
    table.Open();
    TDaoRecordBuffer copy;
    std::vector<std::string> values, expected;
    for (table.First(); !table.Eof(); table.Next()) {
        values.push_back(table.FieldByName("OptionValue").AsString());
        if (table.FieldByName("OptionName").AsString() == "10")
            ASSERT_TRUE(table.GetCurrentRecord(copy));
    }
    for (int option = 1; option <= Options; ++option)
        expected.push_back("value " + std::to_string(option));
    EXPECT_EQ(values, expected);
    ASSERT_EQ(copy.Values.size(), 3u);
    EXPECT_EQ(copy.Values[1].Text(), "10");
    EXPECT_EQ(copy.Values[2].Text(), "value 10");

    table.First();
    table.MoveBy(1024);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "1025");
    table.Prior();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "1024");
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "value 1024");
    table.Next();
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "value 1025");
}


// The kinds of table whose record places are checked: a table-type table in
// the order of its rows, one in the order of its key, and a dynaset.
struct TableKind {
    const char* Name;
    int Type;
    const char* Index;
};
constexpr TableKind TableKinds[] = {{"table", jet::dbOpenTable, ""},
                                    {"table by key", jet::dbOpenTable, "PrimaryKey"},
                                    {"dynaset", jet::dbOpenDynaset, ""}};

// Tables of numbered rows, one per kind of table, and what a table shows
// compared with a fresh walk of the same rows.
class DaoTablePlaceTest : public DaoTableTest {
protected:
    static std::string NameOf(const TableKind& kind)
    {
        return "numbers" + std::to_string(&kind - TableKinds);
    }

    // For every kind a table of the ids given, keyed by Id; then connected.
    void MakeNumbers(const std::vector<int>& ids, const std::function<void(const std::string&)>& then = {})
    {
        for (const TableKind& kind : TableKinds) {
            MakeTable(NameOf(kind), {{"Id", jet::dbLong}, {"Name", jet::dbText, 20}}, {"Id"});
            for (const int id : ids)
                Run("INSERT INTO " + NameOf(kind) + " (Id, Name) VALUES (" + std::to_string(id) + ", \"n"
                    + std::to_string(id) + "\")");
            if (then)
                then(NameOf(kind));
        }
        Connect();
    }

    std::unique_ptr<TDaoTable> Open(const TableKind& kind)
    {
        auto table = std::make_unique<TDaoTable>();
        table->F_Set_Database(Database.get());
        table->F_Set_TableType(kind.Type);
        table->F_Set_TableName(NameOf(kind));
        if (*kind.Index)
            table->F_Set_IndexName(kind.Index);
        table->Open();
        return table;
    }

    static int Id(TDaoTable& table) { return table.FieldByName("Id").AsInteger(); }

    // The place of the record of `id` in a fresh walk of the kind's rows,
    // from 1; 0 when no record has it.
    int PlaceOf(const TableKind& kind, int id)
    {
        const std::unique_ptr<TDaoTable> fresh = Open(kind);
        const Strings ids = Values(*fresh, "Id");
        const auto at = std::find(ids.begin(), ids.end(), std::to_string(id));
        return at == ids.end() ? 0 : static_cast<int>(at - ids.begin()) + 1;
    }

    static void Add(TDaoTable& table, int id, bool append = true)
    {
        if (append)
            table.Append();
        else
            table.Insert();
        table.FieldByName("Id").SetAsInteger(id);
        table.FieldByName("Name").SetAsString("added " + std::to_string(id));
        table.Post();
    }

    static void Rename(TDaoTable& table, const std::string& name)
    {
        table.Edit();
        table.FieldByName("Name").SetAsString(name);
        table.Post();
    }
};

// After a post the records moved to are numbered by their places, and a
// bookmark taken right after it leads back to the posted record with its
// own number.
TEST_F(DaoTablePlaceTest, AfterAPostEveryRecordIsNumberedByItsPlace)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        table->Next();
        Rename(*table, "edited");
        const TDataSet::TBookmark posted = table->GetBookmark();
        table->Next();
        EXPECT_EQ(Id(*table), 3);
        EXPECT_EQ(table->RecNo(), 3);
        table->Next();
        EXPECT_EQ(table->RecNo(), 4);
        table->GotoBookmark(posted);
        EXPECT_EQ(Id(*table), 2);
        EXPECT_EQ(table->RecNo(), 2);
        table->Last();
        Add(*table, 8);
        EXPECT_EQ(table->RecNo(), 8);
        table->Prior();
        EXPECT_EQ(Id(*table), 7);
        EXPECT_EQ(table->RecNo(), 7);
    }
}

// Bookmarks of records appended and inserted between posts stay good, and
// each record posted stands at its place.
TEST_F(DaoTablePlaceTest, BookmarksTakenBetweenPostsStayGood)
{
    MakeNumbers({3, 4, 6, 15, 17, 21, 22, 28});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        Add(*table, 35);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 35));
        Add(*table, 57);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 57));
        const TDataSet::TBookmark at57 = table->GetBookmark();
        Add(*table, 37);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 37));
        Add(*table, 32, false);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 32));
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(at57); }), "");
        EXPECT_EQ(Id(*table), 57);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 57));
    }
}

// RefreshData keeps the record and its number, at the end as in between.
TEST_F(DaoTablePlaceTest, RefreshDataKeepsTheRecordAndItsNumber)
{
    MakeNumbers({1, 3, 5, 9, 25});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        table->Last();
        table->RefreshData();
        EXPECT_EQ(Id(*table), 25);
        EXPECT_EQ(table->RecNo(), 5);
        table->MoveBy(-2);
        table->RefreshData();
        EXPECT_EQ(Id(*table), 5);
        EXPECT_EQ(table->RecNo(), 3);
        table->Next();
        EXPECT_EQ(table->RecNo(), 4);
    }
}

// Cancelling a range after a post inside it stands on the first record,
// numbered 1.
TEST_F(DaoTablePlaceTest, CancellingARangeAfterAPostStandsOnTheFirstRecord)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    const std::unique_ptr<TDaoTable> table = Open(TableKinds[1]);
    table->SetRange({3}, {6});
    table->Next();
    Rename(*table, "edited");
    EXPECT_EQ(table->RecNo(), 2);
    table->CancelRange();
    EXPECT_EQ(Id(*table), 1);
    EXPECT_EQ(table->RecNo(), 1);
    table->Next();
    EXPECT_EQ(Id(*table), 2);
    EXPECT_EQ(table->RecNo(), 2);
}

// Keeps every record but the one of Id 3.
void AllButThree(TDataSet& dataSet, bool& accept)
{
    accept = dataSet.FieldByName("Id").AsInteger() != 3;
}

// RefreshDataEx after a post and a few moves stays on its record, also where
// a filter or a range leaves records out.
TEST_F(DaoTablePlaceTest, RefreshDataExStaysOnItsRecord)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    enum class Leaving { Nothing, Filter, Range };
    for (const TableKind& kind : TableKinds)
        for (const Leaving leaving : {Leaving::Nothing, Leaving::Filter, Leaving::Range}) {
            if (leaving == Leaving::Range && !*kind.Index)
                continue;
            SCOPED_TRACE(std::string(kind.Name) + " leaving out " + std::to_string(static_cast<int>(leaving)));
            const std::unique_ptr<TDaoTable> table = Open(kind);
            if (leaving == Leaving::Filter) {
                table->F_Set_OnFilterRecord(AllButThree);
                table->SetFiltered(true);
            } else if (leaving == Leaving::Range) {
                table->SetRange({2}, {7});
            }
            Rename(*table, "edited");
            table->MoveBy(3);
            const int id = Id(*table);
            const int recNo = table->RecNo();
            table->RefreshDataEx();
            EXPECT_EQ(Id(*table), id);
            EXPECT_EQ(table->RecNo(), recNo);
            table->Next();
            EXPECT_EQ(table->RecNo(), recNo + 1);
        }
}

// A rollback puts the table back on its record with that record's number,
// also where the rows are not in the order of their row ids, and also when
// the transaction deleted that record.
TEST_F(DaoTablePlaceTest, ARollbackPutsTheTableBackOnItsRecordAndNumber)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7, 8, 9}, [&](const std::string& table) {
        Run("DELETE FROM " + table + " WHERE Id <= 2");
        Run("INSERT INTO " + table + " (Id, Name) VALUES (1, \"again\")");
        Run("INSERT INTO " + table + " (Id, Name) VALUES (2, \"again\")");
    });
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        table->MoveBy(6);
        const int id = Id(*table);
        Database->StartTransaction();
        table->MoveBy(2);
        Rename(*table, "rolled back");
        Database->Rollback();
        EXPECT_EQ(Id(*table), id);
        EXPECT_EQ(table->RecNo(), 7);
        table->Next();
        EXPECT_EQ(table->RecNo(), 8);
        // The record deleted in the transaction comes back with it, and the
        // table with the record.
        table->Prior();
        Database->StartTransaction();
        table->Delete();
        Database->Rollback();
        EXPECT_EQ(Id(*table), id);
        EXPECT_EQ(table->RecNo(), 7);
    }
}

// The record shown, deleted by another table of the same database: the
// table fails once, then stands on its first record and goes on from there.
TEST_F(DaoTablePlaceTest, ARecordDeletedByAnotherTableFailsOnceThenTheTableGoesOn)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        table->MoveBy(2);
        const std::unique_ptr<TDaoTable> other = Open(kind);
        other->MoveBy(2);
        other->Delete();
        EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "Record is deleted.");
        EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "") << "only once";
        EXPECT_EQ(Id(*table), 1);
        EXPECT_EQ(table->RecNo(), 1);
        table->Next();
        EXPECT_EQ(Id(*table), 2);
        EXPECT_EQ(table->RecNo(), 2);
    }
}

// A table-type table counts the rows its table holds: the record shown,
// deleted by another table, leaves the count of the rows left, and when it
// was the last row the table ends empty instead of showing it.
TEST_F(DaoTablePlaceTest, ARecordDeletedByAnotherTableLeavesTheCountOfTheRowsLeft)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    for (const TableKind& kind : TableKinds) {
        if (kind.Type != jet::dbOpenTable)
            continue;
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        EXPECT_EQ(table->RecordCount(), 7);
        table->MoveBy(2);
        const std::unique_ptr<TDaoTable> other = Open(kind);
        other->MoveBy(2);
        other->Delete();
        EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "Record is deleted.");
        EXPECT_EQ(table->RecordCount(), 6);
        // Every row but the last one goes, then the last one.
        table->Last();
        other->First();
        while (other->RecordCount() > 1)
            other->Delete();
        table->Refresh();
        EXPECT_EQ(table->RecordCount(), 1);
        const TDataSet::TBookmark last = table->GetBookmark();
        other->Delete();
        EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "Record is deleted.");
        EXPECT_TRUE(table->IsEmpty());
        EXPECT_TRUE(table->Bof() && table->Eof());
        EXPECT_EQ(table->RecordCount(), 0);
        EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "") << "only once";
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(last); }), "Record is deleted.");
        EXPECT_TRUE(table->IsEmpty());
    }
}

// The bookmark of a record the table deleted is refused also when that
// record was its last one.
TEST_F(DaoTablePlaceTest, TheBookmarkOfTheLastRecordDeletedIsRefused)
{
    MakeNumbers({});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        Add(*table, 26, false);
        const TDataSet::TBookmark gone = table->GetBookmark();
        table->Delete();
        EXPECT_TRUE(table->IsEmpty());
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(gone); }), "Invalid Bookmark!");
        EXPECT_FALSE(table->BookmarkValid(&gone));
    }
}

// The bookmark of a record a rollback took away is refused, also after a
// record added later took over the row's place in the file.
TEST_F(DaoTablePlaceTest, TheBookmarkOfARecordRolledBackIsRefused)
{
    MakeNumbers({1, 2, 3});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        Database->StartTransaction();
        Add(*table, 30);
        const TDataSet::TBookmark gone = table->GetBookmark();
        Database->Rollback();
        Add(*table, 7);
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(gone); }), "Invalid Bookmark!");
        EXPECT_EQ(Id(*table), 7);
        // Also where the rollback leaves the table empty.
        while (!table->IsEmpty())
            table->Delete();
        Database->StartTransaction();
        Add(*table, 30);
        const TDataSet::TBookmark goneFromEmpty = table->GetBookmark();
        Database->Rollback();
        Add(*table, 33);
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(goneFromEmpty); }), "Invalid Bookmark!");
        EXPECT_EQ(Id(*table), 33);
    }
}

// A record added after one was deleted may take over the deleted row's place
// in the file; the old bookmark still names the deleted record, and is
// refused, while the new record has a bookmark of its own.
TEST_F(DaoTablePlaceTest, TheBookmarkOfADeletedRecordNeverLeadsToARecordAddedLater)
{
    MakeNumbers({1, 2, 3});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        const auto expectOn = [&](const TDataSet::TBookmark& bookmark, int id) {
            EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(bookmark); }), "");
            EXPECT_EQ(Id(*table), id);
        };
        // Deleted by the table itself; the new record's bookmark taken.
        table->Last();
        const TDataSet::TBookmark deleted = table->GetBookmark();
        table->Delete();
        Add(*table, 40);
        const TDataSet::TBookmark added = table->GetBookmark();
        EXPECT_NE(added, deleted);
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(deleted); }), "Invalid Bookmark!");
        EXPECT_FALSE(table->BookmarkValid(&deleted));
        expectOn(added, 40);

        // Added in a transaction that is rolled back; inserts after it.
        Database->StartTransaction();
        Add(*table, 30);
        const TDataSet::TBookmark rolledBack = table->GetBookmark();
        Database->Rollback();
        Add(*table, 33, false);
        Add(*table, 7, false);
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(rolledBack); }), "Invalid Bookmark!");

        // Deleted and replaced inside a transaction: the rollback brings the
        // deleted record back and takes the new one away. (The record added
        // last is the one whose place a new record takes.)
        table->Locate("Id", jet::Variant(7), 0);
        const TDataSet::TBookmark broughtBack = table->GetBookmark();
        Database->StartTransaction();
        table->Delete();
        Add(*table, 50);
        const TDataSet::TBookmark takenAway = table->GetBookmark();
        Database->Rollback();
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(takenAway); }), "Invalid Bookmark!");
        expectOn(broughtBack, 7);

        // A deletion committed stays one: a later rollback does not bring
        // its bookmark back in place of the record added since.
        Database->StartTransaction();
        table->Delete();
        Database->Commit();
        Add(*table, 60);
        const TDataSet::TBookmark afterCommit = table->GetBookmark();
        Database->StartTransaction();
        Database->Rollback();
        EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(broughtBack); }), "Invalid Bookmark!");
        expectOn(afterCommit, 60);

        // Deleted by another table, found gone, then its place taken.
        if (kind.Type == jet::dbOpenTable) {
            table->Last();
            const TDataSet::TBookmark goneElsewhere = table->GetBookmark();
            const int id = Id(*table);
            const std::unique_ptr<TDaoTable> other = Open(kind);
            other->Locate("Id", jet::Variant(id), 0);
            other->Delete();
            EXPECT_EQ(ErrorOf([&] { table->RecNo(); }), "Record is deleted.");
            Add(*table, 70);
            const TDataSet::TBookmark replacing = table->GetBookmark();
            EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(goneElsewhere); }), "Record is deleted.");
            expectOn(replacing, 70);
        }
    }
}

// Records deleted and added by another table before the one shown move it:
// its number is its place now, not where it was read.
TEST_F(DaoTablePlaceTest, RecordsChangedByAnotherTableBeforeTheShownOneRenumberIt)
{
    MakeNumbers({2, 3, 4, 5, 6, 7});
    for (const TableKind& kind : TableKinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<TDaoTable> table = Open(kind);
        table->MoveBy(3);
        ASSERT_EQ(Id(*table), 5);
        const std::unique_ptr<TDaoTable> other = Open(kind);
        other->Delete();
        // A table-type table follows its table at once, a dynaset when it
        // is refreshed.
        if (kind.Type == jet::dbOpenTable)
            EXPECT_EQ(table->RecNo(), PlaceOf(kind, 5));
        table->Refresh();
        EXPECT_EQ(Id(*table), 5);
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 5));
        Add(*other, 1);
        table->Refresh();
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 5));
        table->Next();
        EXPECT_EQ(table->RecNo(), PlaceOf(kind, 6));
        other->Locate("Id", jet::Variant(1), 0);
        other->Delete();
        Add(*other, 2);
    }
}

// The bookmark of a record deleted, by the table itself or by another one,
// is refused; the table then shows a record at its number.
TEST_F(DaoTablePlaceTest, TheBookmarkOfADeletedRecordIsRefused)
{
    MakeNumbers({1, 2, 3, 4, 5, 6, 7});
    for (const TableKind& kind : TableKinds)
        for (const bool byItself : {true, false}) {
            SCOPED_TRACE(std::string(kind.Name) + (byItself ? " by itself" : " by another"));
            const std::unique_ptr<TDaoTable> table = Open(kind);
            table->Next();
            Rename(*table, "edited");
            table->Next();
            const TDataSet::TBookmark gone = table->GetBookmark();
            const int id = Id(*table);
            if (byItself) {
                table->Delete();
            } else {
                const std::unique_ptr<TDaoTable> other = Open(kind);
                other->MoveBy(2);
                other->Delete();
            }
            table->First();
            EXPECT_EQ(ErrorOf([&] { table->GotoBookmark(gone); }),
                      byItself ? "Invalid Bookmark!" : "Record is deleted.");
            EXPECT_FALSE(table->BookmarkValid(&gone));
            EXPECT_EQ(Id(*table), 1);
            EXPECT_EQ(table->RecNo(), 1);
            table->Next();
            EXPECT_EQ(Id(*table), 2);
            EXPECT_EQ(table->RecNo(), 2);
            table->First();
            Add(*table, id);
        }
}

} // namespace
} // namespace daotabletest
