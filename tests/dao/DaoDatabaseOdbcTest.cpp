// The database component on ODBC sources: connecting by data source name
// or connect text, in a Jet or an ODBC direct workspace, the lists and
// transactions, links to a source's tables, and a source that is not there.
#include "dao/DaoDatabase.h"
#include "dao/Daoapi.h"
#include "dao/DaoTableManager.h"

#include "DaoTestFixture.h"
#include "SchemaText.h"
#include "tests/platform/jet/JetFixture.h"
#include "tests/platform/jet/odbc/OdbcFixture.h"

#include <functional>

using namespace daotest;
using namespace schematext;

namespace {

class DaoDatabaseOdbcTest : public DaoDatabaseTest {
protected:
    // The lab source is built after the base fixture has set up its files.
    void SetUp() override
    {
        DaoDatabaseTest::SetUp();
        jettest::MakeLabSource();
    }

    // A component as a form would stream one for an ODBC source.
    std::unique_ptr<TDaoDatabase> OdbcDatabase(const std::string& database, int engineType = jet::dbUseJet)
    {
        // Setting properties by name and then calling Loaded mirrors how a streamed component is
        // set up, so the open path sees only what was streamed in.
        auto component = std::make_unique<TDaoDatabase>();
        component->SetName("KDBLab");
        component->ReadProperties({{"DatabaseType", "ODBC"}, {"Database", database},
                                   {"EngineType", std::to_string(engineType)}, {"Version", "3.6"}});
        component->Loaded();
        return component;
    }
};

TEST_F(DaoDatabaseOdbcTest, ADataSourceConnectsWithItsTablesListed)
{
    // A bare source name, a lower-case "odbc;" prefix and an extra UID all connect to the same
    // source.
    for (const char* database : {"LabData", "odbc;DSN=LabData", "ODBC;DSN=LabData;UID=someone"}) {
        auto component = OdbcDatabase(database);
        component->Open();
        ASSERT_TRUE(component->Connected()) << database;
        EXPECT_EQ(component->TableNames.CommaText(), "cheap,config,loose,parts") << database;
        EXPECT_EQ(component->DatabaseVersionInfo(), "");  // not read for ODBC sources
        EXPECT_EQ(component->DatabaseLanguage(), "Undefined or unknown");
        // Whatever form was given, the stored connect text starts with "ODBC;DSN=LabData;".
        EXPECT_EQ(component->DatabaseObject->Connect().rfind("ODBC;DSN=LabData;", 0), 0u);
        component->Close();
        EXPECT_FALSE(component->Connected());
    }
    // The user's source is another file.
    jettest::Direct("ATTACH '" + OdbcConfig::MeasuresFile() + "' AS m; CREATE TABLE m.readings (Value DOUBLE);");
    auto measures = OdbcDatabase("MyMeasures");
    measures->Open();
    EXPECT_EQ(measures->TableNames.CommaText(), "readings");
}

TEST_F(DaoDatabaseOdbcTest, ASourceThatIsNotThereIsTheDriverManagersError)
{
    auto component = OdbcDatabase("NoSuchSource");
    try {
        component->Open();
        ADD_FAILURE() << "connected";
    } catch (const jet::EngineError& error) {
        // The engine error carries errOdbcConnectFailed, and the driver manager's own text is kept
        // in the last DAO error record.
        EXPECT_EQ(error.Number(), jet::errOdbcConnectFailed);
    }
    EXPECT_FALSE(component->Connected());
    const TDaoErrRec last = component->GetLastDaoError();
    EXPECT_NE(last.Description.find("[unixODBC][Driver Manager]Data source name not found"), std::string::npos)
        << last.Description;
    // The component stays usable: another source connects.
    component->SetDatabase("LabData");
    // After the failed open, changing only the Database property is enough for the next open to
    // connect.
    component->Open();
    EXPECT_TRUE(component->Connected());
}

TEST_F(DaoDatabaseOdbcTest, AnOdbcDirectWorkspaceConnectsThroughOpenConnection)
{
    // dbUseODBC opens the workspace in ODBC direct mode.
    auto component = OdbcDatabase("LabData", jet::dbUseODBC);
    EXPECT_EQ(component->WorkspaceObject->DefaultCursorDriver(), jet::dbUseDefaultCursor);
    // The cursor driver reaches the workspace right away, before any connection is opened.
    component->SetDefaultCursorDriver(jet::dbUseServerCursor);
    EXPECT_EQ(component->WorkspaceObject->DefaultCursorDriver(), jet::dbUseServerCursor);
    component->Open();
    EXPECT_TRUE(component->Connected());
    // The definition lists are the Jet workspace's.
    EXPECT_TRUE(component->TableNames.Empty());
    EXPECT_EQ(component->DatabaseObject->OpenRecordset("parts", jet::dbOpenDynamic)->RecordCount(), 3);
    component->Close();

    // An Access file has no ODBC direct workspace.
    component->SetDatabaseType("Access");
    MakeConfigDatabase("Config/Config.dat");
    component->SetDatabase("Config/Config.dat");
    // Keeping the ODBC direct engine type while switching to an Access file is rejected with the
    // component's own error, not the engine's.
    EXPECT_THROW(component->Open(), EDatabaseError);
}

TEST_F(DaoDatabaseOdbcTest, TransactionsOfTheComponentReachTheSource)
{
    auto component = OdbcDatabase("LabData");
    component->Open();
    // The attached table is positioned before the transaction starts, so the rollback has a
    // bookmark to return it to.
    AttachedTable config(*component, "KTableConfig");
    config.MoveTo(2);
    component->StartTransaction();
    component->DatabaseObject->Execute("DELETE FROM config WHERE OptionName = '551'");
    config.MoveTo(1);
    component->Rollback();
    EXPECT_EQ(component->GetTransactionCount(), 0);
    // After the rollback, the deleted row is back at the source, so all 3 rows are there.
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM config"), "3");
    EXPECT_EQ(config.Current(), "702");  // back where it stood, by bookmark

    component->StartTransaction();
    component->DatabaseObject->Execute("DELETE FROM config WHERE OptionName = '551'");
    component->Commit();
    // After the commit, the delete stays at the source, leaving 2 rows.
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM config"), "2");
    // A source has no database password to change.
    component->Close();
    component->SetExclusive(true);
    component->Open();
    // Even on an exclusive connection, the change returns false instead of throwing.
    EXPECT_FALSE(component->ChangeDatabasePassword("", "x"));
}

TEST_F(DaoDatabaseOdbcTest, AnAccessDatabaseLinksASourcesTable)
{
    auto database = OpenConfigDatabase();
    // An empty first argument means the full connect text is used as given.
    database->LinkExternalTable("", "parts", "ODBC;DSN=LabData;", 0);
    // The source name is placed into the %s of the template, and the local name Words links to the
    // source table loose.
    database->LinkExternalTableEx("LabData", "Words", "loose", "ODBC;DSN=%s;", 0);
    database->RefreshDefinitions();
    EXPECT_EQ(database->TableNames.CommaText(), "config,parts,Words");
    EXPECT_EQ(database->DatabaseObject->TableDefs().Item("Words")->Connect(), "ODBC;DSN=LabData;");
    jettest::Direct("ALTER TABLE loose ADD COLUMN Weight DOUBLE");
    // Refreshing the link picks up the column added at the source and also stores the new connect
    // text.
    database->RefreshLink("LabData", "Words", "ODBC;DSN=%s;UID=op");
    EXPECT_EQ(database->DatabaseObject->TableDefs().Item("Words")->Fields().Count(), 2);
    EXPECT_EQ(database->DatabaseObject->TableDefs().Item("Words")->Connect(), "ODBC;DSN=LabData;UID=op");
    // A source's table, then, is a table of the file to read.
    EXPECT_EQ(database->DatabaseObject->OpenRecordset("parts", jet::dbOpenSnapshot)->RecordCount(), 3);
}

TEST_F(DaoDatabaseOdbcTest, TableDefinitionsChangeTheSourceThroughItsOwnDdl)
{
    auto component = OdbcDatabase("LabData");
    component->Open();
    TDaoDatabase& database = *component;
    const jet::Variant none = Array({0, 0, 0, 0});
    // The fifth array gives index flags: 1 makes the primary key (Id), 2 a unique index (Code) and
    // 4 a plain index (Name), as the Indexes output shows. The sixth array is all zeros, so no
    // field is required.
    ASSERT_TRUE(database.CreateTable("Orders", Array({"Id", "Code", "Name", "Note"}),
                                     Array({dbAutoIncrement, jet::dbText, jet::dbText, jet::dbMemo}),
                                     Array({0, 10, 40, 0}), Array({1, 2, 4, 0}), none));
    EXPECT_GE(database.TableNames.IndexOf("Orders"), 0);
    EXPECT_EQ(Fields(database, "Orders"), "Id 4 auto | Code 10 10 | Name 10 40 | Note 12");
    // The key is named and the indexes are listed as the source does.
    EXPECT_EQ(Indexes(database, "Orders"), "sqlite_autoindex_0:PU:Id Name::Name Code:U:Code");
    const std::string created = jettest::DirectValue("SELECT sql FROM sqlite_master WHERE name = 'Orders'");
    EXPECT_NE(created.find("INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos) << created;
    database.DatabaseObject->Execute("INSERT INTO Orders (Code) VALUES (\"A\")");
    EXPECT_EQ(jettest::DirectValue("SELECT Id FROM Orders WHERE Code = 'A'"), "1");
    // The second insert of "A" breaks the unique index on Code.
    EXPECT_THROW(database.DatabaseObject->Execute("INSERT INTO Orders (Code) VALUES (\"A\")"), jet::EngineError);

    // Indexes and fields of a table that is there.
    EXPECT_TRUE(database.CreateIndex("Orders", "Note", 4));
    EXPECT_EQ(Indexes(database, "Orders"), "sqlite_autoindex_0:PU:Id Note::Note Name::Name Code:U:Code");
    database.DeleteIndexByName("Orders", "Name");
    EXPECT_EQ(Indexes(database, "Orders"), "sqlite_autoindex_0:PU:Id Note::Note Code:U:Code");
    // Qty has flag 4, so it gets a plain index named Qty along with the field.
    ASSERT_TRUE(database.AddFieldsToTable("Orders", Array({"Qty", "Made"}), Array({jet::dbLong, jet::dbDate}),
                                          Array({0, 0}), Array({4, 0}), Array({0, 0})));
    EXPECT_EQ(Fields(database, "Orders"), "Id 4 auto | Code 10 10 | Name 10 40 | Note 12 | Qty 4 | Made 8");
    EXPECT_EQ(Indexes(database, "Orders"), "sqlite_autoindex_0:PU:Id Qty::Qty Note::Note Code:U:Code");
    database.DeleteField("Orders", "Qty");
    EXPECT_EQ(Fields(database, "Orders"), "Id 4 auto | Code 10 10 | Name 10 40 | Note 12 | Made 8");
    // Dropping a field keeps the table's row.
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM Orders"), "1");

    // A table without a numbered field takes a primary key over several fields.
    ASSERT_TRUE(database.CreateTable("Lines", Array({"Line", "Part"}), Array({jet::dbLong, jet::dbText}),
                                     Array({0, 20}), Array({1, 1}), Array({0, 0})));
    // When two fields both have flag 1, they form one primary key over both.
    EXPECT_EQ(Indexes(database, "Lines").find(":PU:Line,Part") != std::string::npos, true) << Indexes(database, "Lines");

    database.DeleteTable("Orders");
    EXPECT_LT(database.TableNames.IndexOf("Orders"), 0);
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Orders'"), "0");
}

// A table is made at the source whole, with its required flags, or not at
// all.
TEST_F(DaoDatabaseOdbcTest, ATableIsMadeAtTheSourceWholeOrNotAtAll)
{
    auto component = OdbcDatabase("LabData");
    component->Open();
    TDaoDatabase& database = *component;
    // A lower bound of 0 and an upper bound of -1 make an array with no elements.
    const jet::Variant empty = jet::Variant::FromArray(jet::SafeArray::Vector(jet::varVariant, 0, -1));
    EXPECT_THROW(database.CreateTable("NoFields", empty, empty, empty, empty, empty), std::exception);
    // The failed create leaves nothing at the source and nothing in the component's list.
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'NoFields'"), "0");
    EXPECT_LT(database.TableNames.IndexOf("NoFields"), 0);

    ASSERT_TRUE(database.CreateTable("Notes", Array({"Id", "Text"}), Array({jet::dbLong, jet::dbText}),
                                     Array({0, 20}), Array({1, 0}), Array({0, 1})));
    EXPECT_EQ(Fields(database, "Notes"), "Id 4 | Text 10 20 required");
}

TEST_F(DaoDatabaseOdbcTest, TheTableManagerMakesASourcesTableWithItsRequiredFieldsAndIndexes)
{
    auto component = OdbcDatabase("LabData");
    component->Open();
    // Two tables are made in a row, each by a new manager, and the second must not collide with
    // the first.
    for (const char* table : {"Samples", "Probes"}) {
        TDaoTableManager manager(component.get());
        manager.TableName = table;
        manager.FieldDefs().Add("Id", ftInteger, 0, true);
        manager.FieldDefs().Add("Name", ftString, 30, true);
        manager.FieldDefs().Add("Code", ftString, 8);
        manager.IndexDefs().AddIndexDef("PK", "Id", ixPrimary | ixUnique);
        manager.IndexDefs().AddIndexDef("ByCode", "Code", ixUnique);
        EXPECT_NO_THROW(manager.CreateTable()) << table;
        EXPECT_EQ(Fields(*component, table), "Id 4 required | Name 10 30 required | Code 10 8") << table;
        // The key as the source names it; the other indexes as asked for.
        EXPECT_EQ(Indexes(*component, table), "sqlite_autoindex_0:PU:Id ByCode:U:Code") << table;
    }
    // The insert fails because Name is required and gets no value.
    EXPECT_THROW(component->DatabaseObject->Execute("INSERT INTO Samples (Id) VALUES (1)"), jet::EngineError);

    // A definition the source refuses leaves no table.
    TDaoTableManager manager(component.get());
    manager.TableName = "Broken";
    manager.FieldDefs().Add("Id", ftInteger, 0, true);
    // The bracket in the index name makes the source refuse the definition, and the test then
    // checks that no part of the table was kept.
    manager.IndexDefs().AddIndexDef("By[Id", "Id", ixUnique);
    EXPECT_THROW(manager.CreateTable(), std::exception);
    EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Broken'"), "0");
}

TEST_F(DaoDatabaseOdbcTest, TablesFieldsAndIndexesOfTheSourceAreRenamedWithTheirRows)
{
    auto component = OdbcDatabase("LabData");
    component->Open();
    TDaoDatabase& database = *component;
    ASSERT_TRUE(database.CreateTable("Lines", Array({"Line", "Part", "Qty"}),
                                     Array({jet::dbLong, jet::dbText, jet::dbLong}), Array({0, 20, 0}),
                                     Array({1, 4, 0}), Array({0, 0, 0})));
    database.DatabaseObject->Execute("INSERT INTO Lines (Line, Part, Qty) VALUES (1, \"screw\", 40)");
    // The key name is the text before the first ':' in the Indexes output.
    const std::string key = Indexes(database, "Lines").substr(0, Indexes(database, "Lines").find(':'));

    database.RenameTable("Lines", "Rows");
    EXPECT_LT(database.TableNames.IndexOf("Lines"), 0);
    EXPECT_GE(database.TableNames.IndexOf("Rows"), 0);
    // Its indexes follow it at the source: a new table of the old name has
    // indexes of the same names.
    EXPECT_EQ(jettest::DirectValue("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE '%.Part'"),
              "Rows.Part");
    ASSERT_TRUE(database.CreateTable("Lines", Array({"Part"}), Array({jet::dbText}), Array({20}), Array({4}),
                                     Array({0})));
    database.DeleteTable("Lines");
    database.RenameField("Rows", "Part", "Item");
    EXPECT_EQ(Fields(database, "Rows"), "Line 4 | Item 10 20 | Qty 4");
    // SQLite has no ALTER INDEX: the index is made anew under its new name.
    database.RenameIndex("Rows", "Part", "ByItem");
    // The new index keeps the table's prefix, and the row is kept.
    EXPECT_EQ(Indexes(database, "Rows"), key + ":PU:Line ByItem::Item");
    EXPECT_EQ(jettest::DirectValue("SELECT Line || Item || Qty FROM Rows"), "1screw40");
    // Its name at the source is the table's and its own.
    EXPECT_EQ(jettest::DirectValue("SELECT group_concat(name) FROM sqlite_master WHERE name IN ('Lines.Part', "
                                   "'Rows.ByItem')"),
              "Rows.ByItem");

    // Refused renames are the source's errors and change nothing.
    struct Case {
        const char* What;
        std::function<void()> Rename;
    };
    const Case refused[] = {
        {"table to a name in use", [&] { database.RenameTable("Rows", "parts"); }},
        {"field to a name in use", [&] { database.RenameField("Rows", "Item", "Qty"); }},
        {"index to a name in use", [&] { database.RenameIndex("Rows", "ByItem", key); }},
        {"SQLite's own key, which it keeps", [&] { database.RenameIndex("Rows", key, "Key"); }},
        {"table to a name the engine refuses", [&] { database.RenameTable("Rows", "a[b"); }},
    };
    // Each refused rename must throw the engine's error and leave the fields, indexes and row
    // count as they were.
    for (const Case& c : refused) {
        EXPECT_THROW(c.Rename(), jet::EngineError) << c.What;
        EXPECT_EQ(Fields(database, "Rows"), "Line 4 | Item 10 20 | Qty 4") << c.What;
        EXPECT_EQ(Indexes(database, "Rows"), key + ":PU:Line ByItem::Item") << c.What;
        EXPECT_EQ(jettest::DirectValue("SELECT COUNT(*) FROM Rows"), "1") << c.What;
    }
    // An index another program made keeps its condition and collation.
    jettest::Direct("CREATE UNIQUE INDEX ByNote ON Rows (Item COLLATE NOCASE) WHERE Qty > 0");
    // The index is made anew from its stored SQL, so UNIQUE, COLLATE NOCASE and the WHERE clause
    // all carry over under the new name.
    database.RenameIndex("Rows", "ByNote", "CaseBlind");
    EXPECT_EQ(jettest::DirectValue("SELECT sql FROM sqlite_master WHERE name IN ('ByNote', 'Rows.CaseBlind')"),
              "CREATE UNIQUE INDEX \"Rows.CaseBlind\" ON Rows (Item COLLATE NOCASE) WHERE Qty > 0");

    // What no common DDL changes: a field's definition once it is there.
    EXPECT_EQ(jettest::ErrorOf([&] {
                  // Making an existing field required is reported as errNotSupported.
                  database.DatabaseObject->TableDefs().Item("Rows")->Fields().Item("Qty")->SetRequired(true);
              }),
              jet::errNotSupported);
}

} // namespace
