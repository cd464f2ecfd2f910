// Table, index and field definitions, linked tables and stored queries made
// through the database component, read back from the engine.
#include "dao/DaoDatabase.h"

#include "dao/Daoapi.h"

#include "DaoTestFixture.h"
#include "SchemaText.h"

using namespace daotest;
using namespace schematext;
namespace msg = DaoDatabaseMessages;

namespace {

using V = jet::Variant;

// Each test starts with a config database of three rows opened through Database, which is released
// before the base fixture tears down.
class DaoSchemaTest : public DaoDatabaseTest {
protected:
    void SetUp() override
    {
        DaoDatabaseTest::SetUp();
        Database = OpenConfigDatabase(3);
    }
    void TearDown() override
    {
        Database.reset();
        DaoDatabaseTest::TearDown();
    }

    // Orders: Id numbered and the key, Code unique and required, Name
    // indexed, Note plain.
    bool CreateOrders()
    {
        // The index flags 1, 2, 4 and 0 give Id the primary key, Code a unique index, Name a plain
        // index and Note none, as the expected index text shows; the required flag 1 marks Code
        // required.
        return Database->CreateTable("Orders", Array({"Id", "Code", "Name", "Note"}), OrderTypes,
                                     Array({0, 10, 40, 0}), Array({1, 2, 4, 0}), Array({0, 1, 2, 0}));
    }

    std::unique_ptr<TDaoDatabase> Database;
    // dbAutoIncrement comes out as 4 with auto in the field text, while this array keeps the value
    // it was given.
    V OrderTypes = Array({dbAutoIncrement, jet::dbText, jet::dbText, jet::dbMemo});
};

TEST_F(DaoSchemaTest, CreateTableBuildsKeysIndexesAndRequiredFields)
{
    ASSERT_TRUE(CreateOrders());
    // Field text reads name, type, size where there is one, then auto or required; index text
    // reads name:flags:fields, with P for primary and U for unique.
    EXPECT_EQ(Fields(*Database, "Orders"), "Id 4 auto | Code 10 10 required | Name 10 40 | Note 12");
    EXPECT_EQ(Indexes(*Database, "Orders"), "PrimaryKey:PU:Id Code:U:Code Name::Name");
    EXPECT_GE(Database->TableNames.IndexOf("Orders"), 0);
    // The caller's types are left as they were.
    EXPECT_EQ(OrderTypes.Array()->Get({0}).AsInteger(), dbAutoIncrement);

    // Rows get their numbers, and the unique and required fields hold.
    Database->DatabaseObject->Execute("INSERT INTO Orders (Code) VALUES (\"A\")");
    // "a" collides with the stored "A", so the unique index on Code compares text regardless of
    // case.
    EXPECT_THROW(Database->DatabaseObject->Execute("INSERT INTO Orders (Code) VALUES (\"a\")"), jet::EngineError);
    // A row without Code is refused because Code is required.
    EXPECT_THROW(Database->DatabaseObject->Execute("INSERT INTO Orders (Name) VALUES (\"x\")"), jet::EngineError);
    // The one row that got in was numbered 1.
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("Orders")->Fields().Item("Id")->Value().AsInteger(), 1);
}

TEST_F(DaoSchemaTest, KeyOverSeveralFieldsFollowsTheArrayOrder)
{
    ASSERT_TRUE(Database->CreateTable("Lines", Array({"Line", "Order", "Qty"}),
                                      Array({jet::dbLong, jet::dbLong, jet::dbDouble}), Array({0, 0, 0}),
                                      Array({1, 3, 6}), Array({1, 1, 0})));
    // Flag 1 puts Line and Order into one PrimaryKey in array order; the 2 in Order's 3 adds its
    // own unique index, and Qty's 6 (4 and 2) comes out unique, not plain.
    EXPECT_EQ(Indexes(*Database, "Lines"), "PrimaryKey:PU:Line,Order Order:U:Order Qty:U:Qty");
}

TEST_F(DaoSchemaTest, EmptyArraysMakeATableWithoutFieldsThatTakesFieldsLater)
{
    const V none = Array({});
    // Five empty arrays are zero fields, which is accepted: the table exists with no fields and no
    // indexes.
    EXPECT_TRUE(Database->CreateTable("Nothing", none, none, none, none, none));
    EXPECT_GE(Database->TableNames.IndexOf("Nothing"), 0);
    EXPECT_EQ(Fields(*Database, "Nothing"), "");
    EXPECT_EQ(Indexes(*Database, "Nothing"), "");

    // Later fields arrive through the same five arrays; flag 1 for both index and required gives
    // the key and a required field.
    ASSERT_TRUE(Database->AddFieldsToTable("Nothing", Array({"Id"}), Array({jet::dbLong}), Array({0}), Array({1}),
                                           Array({1})));
    EXPECT_EQ(Fields(*Database, "Nothing"), "Id 4 required");
    EXPECT_EQ(Indexes(*Database, "Nothing"), "PrimaryKey:PU:Id");
    // A name that is taken is refused as it is for a table with fields.
    EXPECT_THROW(Database->CreateTable("Nothing", none, none, none, none, none), jet::EngineError);
    // The refused second create leaves the existing table's field intact.
    EXPECT_EQ(Fields(*Database, "Nothing"), "Id 4 required");
}

TEST_F(DaoSchemaTest, ShortOrMissingArraysAreRefusedBeforeAnythingIsCreated)
{
    const V names = Array({"A", "B"});
    const V types = Array({jet::dbLong, jet::dbLong});
    const V two = Array({0, 0});
    const V one = Array({0});
    // Each case spoils one array; the types array keeps two elements throughout, and every message
    // counts 2 fields even when FieldNames is the short one.
    struct Case {
        V names, sizes, indexes, required;
        const char* message;
    };
    // The fourth case has two elements yet is refused; the last is not an array at all and gets
    // its own message.
    const Case cases[] = {
        {Array({"A"}), two, two, two,
         "TDaoDatabase.CreateTable: FieldNames array must hold an element for each of the 2 fields!"},
        {names, one, two, two, "TDaoDatabase.CreateTable: FieldSizes array must hold an element for each of the 2 fields!"},
        {names, two, one, two,
         "TDaoDatabase.CreateTable: FieldIndexes array must hold an element for each of the 2 fields!"},
        {names, two, two, Array({0, 0}, 1),
         "TDaoDatabase.CreateTable: FieldsRequired array must hold an element for each of the 2 fields!"},
        {names, two, two, V(0), "TDaoDatabase.CreateTable: FieldsRequired parameter is not a one-dimensional array!"},
    };
    for (const Case& c : cases) {
        try {
            Database->CreateTable("T", c.names, types, c.sizes, c.indexes, c.required);
            ADD_FAILURE() << "created";
        } catch (const EDatabaseError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The check comes before any creation: no table T exists after a refusal.
        EXPECT_EQ(Database->TableNames.IndexOf("T"), -1);
    }
    try {
        // AddFieldsToTable checks the same way, and the config table gets no field A.
        Database->AddFieldsToTable("config", names, types, one, two, two);
        ADD_FAILURE() << "added";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(),
                     "TDaoDatabase.AddFieldsToTable: FieldSizes array must hold an element for each of the 2 fields!");
    }
    EXPECT_EQ(Fields(*Database, "config").find("A "), std::string::npos);
}

TEST_F(DaoSchemaTest, CreateAndAddRefuseWithoutConnectionOrName)
{
    const V a = Array({0});
    // An empty table name is refused with E1028 while connected; the inner catch checks the text
    // and rethrows for EXPECT_THROW.
    EXPECT_THROW(
        {
            try {
                Database->CreateTable("", a, a, a, a, a);
            } catch (const EDatabaseError& error) {
                EXPECT_STREQ(error.what(), msg::E1028);
                throw;
            }
        },
        EDatabaseError);
    try {
        // AddFieldsToTable refuses an empty table name with its own message, E1030.
        Database->AddFieldsToTable("", a, a, a, a, a);
        ADD_FAILURE();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), msg::E1030);
    }
    // Once closed, both calls refuse a proper name, with E1027 and E1029.
    Database->Close();
    try {
        Database->CreateTable("T", a, a, a, a, a);
        ADD_FAILURE();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), msg::E1027);
    }
    try {
        Database->AddFieldsToTable("T", a, a, a, a, a);
        ADD_FAILURE();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), msg::E1029);
    }
}

TEST_F(DaoSchemaTest, AddFieldsToTableReplacesTheKey)
{
    ASSERT_TRUE(CreateOrders());
    // Serial is added with flag 1, so the key moves to it: the old PrimaryKey on Id is dropped and
    // a new one follows the other indexes, while Id keeps its numbering. Branch is required with
    // size 8.
    ASSERT_TRUE(Database->AddFieldsToTable("Orders", Array({"Serial", "Branch"}), Array({dbAutoIncrement, jet::dbText}),
                                           Array({0, 8}), Array({1, 0}), Array({0, 1})));
    EXPECT_EQ(Fields(*Database, "Orders"),
              "Id 4 auto | Code 10 10 required | Name 10 40 | Note 12 | Serial 4 auto | Branch 10 8 required");
    EXPECT_EQ(Indexes(*Database, "Orders"), "Code:U:Code Name::Name PrimaryKey:PU:Serial");
    EXPECT_TRUE(Database->HasPrimaryKey(Database->DatabaseObject->TableDefs().Item("Orders")));
}

// A numbered field added to a table with rows numbers them in the order they
// were added, as the key, a unique index or a plain field, and numbers on
// from there.
TEST_F(DaoSchemaTest, ANumberedFieldAddedToRowsNumbersThem)
{
    // Flag 0 adds Serial without an index, 1 as the key, 2 with a unique index, 4 with a plain
    // one; each case gets its own table.
    for (const int flags : {0, 1, 2, 4}) {
        SCOPED_TRACE(flags);
        const std::string table = "Rows" + std::to_string(flags);
        ASSERT_TRUE(Database->CreateTable(table, Array({"Name"}), Array({jet::dbText}), Array({10}), Array({0}),
                                          Array({0})));
        // Rows go in as c, a, b, so the numbering follows insertion order, not name: c=1, a=2,
        // b=3, and the row d added afterwards gets 4.
        for (const char* name : {"c", "a", "b"})
            Database->DatabaseObject->Execute("INSERT INTO " + table + " (Name) VALUES (\"" + name + "\")");
        ASSERT_TRUE(Database->AddFieldsToTable(table, Array({"Serial"}), Array({dbAutoIncrement}), Array({0}),
                                               Array({flags}), Array({0})));
        Database->DatabaseObject->Execute("INSERT INTO " + table + " (Name) VALUES (\"d\")");
        jet::RecordsetPtr rows =
            Database->DatabaseObject->OpenRecordset("SELECT Name, Serial FROM " + table + " ORDER BY Name");
        std::string numbers;
        // Rows are read in name order into one string; a Null Serial would show as "Null".
        for (; !rows->Eof(); rows->MoveNext())
            numbers += rows->Fields().Item("Name")->Value().AsString() + "="
                + (rows->Fields().Item("Serial")->Value().IsNull() ? "Null"
                                                                   : rows->Fields().Item("Serial")->Value().AsString())
                + " ";
        EXPECT_EQ(numbers, "a=2 b=3 c=1 d=4 ");
    }
}

// A required field that the rows leave empty is refused naming the field.
TEST_F(DaoSchemaTest, ARequiredFieldTheRowsCannotFillIsRefusedByItsName)
{
    ASSERT_TRUE(CreateOrders());
    // One row already exists, and it has no value for the new required field.
    Database->DatabaseObject->Execute("INSERT INTO Orders (Code) VALUES (\"A\")");
    try {
        Database->AddFieldsToTable("Orders", Array({"Must"}), Array({jet::dbText}), Array({10}), Array({0}),
                                   Array({1}));
        ADD_FAILURE() << "a required field without values was added";
    } catch (const jet::EngineError& error) {
        // The engine's errRequired comes through, its text naming the field as table.field in
        // quotes.
        EXPECT_EQ(error.Number(), jet::errRequired);
        EXPECT_NE(std::string(error.what()).find("'Orders.Must'"), std::string::npos) << error.what();
    }
}

TEST_F(DaoSchemaTest, EmptyRenameAndDeleteTables)
{
    // CreateEmptyTable makes a fieldless table that at once appears in TableNames.
    ASSERT_TRUE(Database->CreateEmptyTable("Blank"));
    EXPECT_EQ(Fields(*Database, "Blank"), "");
    EXPECT_GE(Database->TableNames.IndexOf("Blank"), 0);

    // EmptyTable deletes all rows and answers true; a table that does not exist gives false rather
    // than an error.
    EXPECT_TRUE(Database->EmptyTable("config"));
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("config")->RecordCount(), 0);
    EXPECT_FALSE(Database->EmptyTable("Missing"));
    // A name that would end its brackets is never run.
    Database->DatabaseObject->Execute("INSERT INTO config (ConfigName, OptionName) VALUES (\"a\", \"b\")");
    // The one row added just before is still there, so the text after the bracket was not run.
    EXPECT_FALSE(Database->EmptyTable("Missing]; DELETE * FROM [config"));
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("config")->RecordCount(), 1);

    // Rename and delete update TableNames at once; both throw the engine's error once the table is
    // gone.
    Database->RenameTable("config", "settings");
    EXPECT_EQ(Database->TableNames.IndexOf("config"), -1);
    EXPECT_GE(Database->TableNames.IndexOf("settings"), 0);
    Database->DeleteTable("settings");
    EXPECT_EQ(Database->TableNames.IndexOf("settings"), -1);
    EXPECT_THROW(Database->DeleteTable("settings"), jet::EngineError);
    EXPECT_THROW(Database->RenameTable("settings", "x"), jet::EngineError);
}

TEST_F(DaoSchemaTest, CreateIndexByOptions)
{
    ASSERT_TRUE(Database->CreateTable("People", Array({"First", "Last", "Age"}),
                                      Array({jet::dbText, jet::dbText, jet::dbLong}), Array({20, 20, 0}),
                                      Array({0, 0, 0}), Array({0, 0, 0})));
    // Option 0 answers true but makes no index; a missing table answers false.
    EXPECT_TRUE(Database->CreateIndex("People", "Age", 0));
    EXPECT_EQ(Indexes(*Database, "People"), "");
    EXPECT_FALSE(Database->CreateIndex("Missing", "Age", 4));

    ASSERT_TRUE(Database->CreateIndex("People", "Age", 4));
    EXPECT_EQ(Indexes(*Database, "People"), "Age::Age");
    // Option 1 makes the primary key and, next to it, a unique index named after the field.
    ASSERT_TRUE(Database->CreateIndex("People", "First", 1));
    EXPECT_EQ(Indexes(*Database, "People"), "Age::Age PrimaryKey:PU:First First:U:First");
    // A new key replaces the old one.
    ASSERT_TRUE(Database->CreateIndex("People", "Last", 1));
    EXPECT_EQ(Indexes(*Database, "People"), "Age::Age First:U:First PrimaryKey:PU:Last Last:U:Last");

    // Rename and delete go by index name; deleting a name that no longer exists throws.
    Database->RenameIndex("People", "Age", "ByAge");
    EXPECT_EQ(Indexes(*Database, "People"), "ByAge::Age First:U:First PrimaryKey:PU:Last Last:U:Last");
    Database->DeleteIndexByName("People", "ByAge");
    EXPECT_THROW(Database->DeleteIndexByName("People", "ByAge"), jet::EngineError);
    EXPECT_EQ(Indexes(*Database, "People"), "First:U:First PrimaryKey:PU:Last Last:U:Last");
}

TEST_F(DaoSchemaTest, IndexesGoWithTheirFieldByFirstFieldOrByAnyField)
{
    ASSERT_TRUE(Database->CreateTable("People", Array({"First", "Last", "Age"}),
                                      Array({jet::dbText, jet::dbText, jet::dbLong}), Array({20, 20, 0}),
                                      Array({2, 4, 0}), Array({0, 0, 0})));
    // A compound index whose first field is Last.
    const jet::TableDefPtr people = Database->DatabaseObject->TableDefs().Item("People");
    // Built straight through the engine so that one index holds two fields, with Last first.
    const jet::IndexPtr names = people->CreateIndex("Names");
    names->Fields().Append(people->CreateField("Last"));
    names->Fields().Append(people->CreateField("First"));
    people->Indexes().Append(names);
    EXPECT_EQ(Indexes(*Database, "People"), "First:U:First Last::Last Names::Last,First");

    // By first field, and exactly.
    Database->DeleteIndexByFieldName("People", "first");
    EXPECT_EQ(Indexes(*Database, "People"), "First:U:First Last::Last Names::Last,First");
    Database->DeleteIndexByFieldName("People", "First");
    EXPECT_EQ(Indexes(*Database, "People"), "Last::Last Names::Last,First");

    // Any index holding the field, in any case, then the field.
    Database->DeleteField("People", "FIRST");
    EXPECT_EQ(Indexes(*Database, "People"), "Last::Last");
    EXPECT_EQ(Fields(*Database, "People"), "Last 10 20 | Age 4");
    EXPECT_THROW(Database->DeleteField("People", "First"), jet::EngineError);

    // RenameField keeps the field's type.
    Database->RenameField("People", "Age", "Years");
    EXPECT_EQ(Fields(*Database, "People"), "Last 10 20 | Years 4");
}

TEST_F(DaoSchemaTest, LinkedTablesReachAnotherDatabaseFile)
{
    MakeConfigDatabase(Path("Other.dat"), 4);
    // Linked under its own name, which this file holds already: refused.
    EXPECT_THROW(Database->LinkExternalTable(Path("Other.dat"), "config", ";DATABASE=%s", 0), jet::EngineError);
    // The Ex form takes the local name apart from the source table name; %s in the connect text
    // becomes the file path.
    Database->LinkExternalTableEx(Path("Other.dat"), "OtherConfig", "config", ";DATABASE=%s", 0);
    const jet::TableDefPtr link = Database->DatabaseObject->TableDefs().Item("OtherConfig");
    EXPECT_EQ(link->SourceTableName(), "config");
    EXPECT_EQ(link->Connect(), ";DATABASE=" + Path("Other.dat"));
    EXPECT_NE(link->Attributes() & jet::dbAttachedTable, 0);
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("OtherConfig")->RecordCount(), 4);
    // The name lists are the caller's to refresh.
    EXPECT_EQ(Database->TableNames.IndexOf("OtherConfig"), -1);
    Database->RefreshDefinitions();
    EXPECT_GE(Database->TableNames.IndexOf("OtherConfig"), 0);

    // A connect text without "%s" is used as it stands.
    MakeConfigDatabase(Path("Third.dat"), 6);
    // "ignored" never reaches the link, as the six rows read from Third.dat show.
    Database->LinkExternalTableEx("ignored", "Third", "config", ";DATABASE=" + Path("Third.dat"), 0);
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("Third")->RecordCount(), 6);
    // Pointed at another file, the link reads that one.
    Database->RefreshLink(Path("Other.dat"), "Third", ";DATABASE=%s");
    EXPECT_EQ(Database->DatabaseObject->OpenRecordset("Third")->RecordCount(), 4);

    // A file name as table name is linked under a local name without dots;
    // other sources than our files are the engine's to refuse, and nothing
    // is left behind.
    EXPECT_THROW(Database->LinkExternalTable("/data", "CUSTOMER.DBF", "dBASE IV;DATABASE=%s", 0), jet::EngineError);
    // Refreshed so that a half-made link under the dotless name would appear; the name checked is
    // CUSTOMER#DBF.
    Database->RefreshDefinitions();
    EXPECT_EQ(Database->TableNames.IndexOf("CUSTOMER#DBF"), -1);
}

TEST_F(DaoSchemaTest, StoredQueriesAreCreatedChangedRenamedAndDeleted)
{
    // The stored text comes back exactly, semicolon included; an unknown query gives an empty
    // string.
    const std::string sql = "SELECT * FROM config WHERE OptionName = \"2\";";
    // QueryDefNames follows each create, rename and delete without an explicit refresh.
    EXPECT_TRUE(Database->CreateQueryDef("Second", sql));
    EXPECT_EQ(Database->QueryDefNames.CommaText(), "Second");
    EXPECT_EQ(Database->GetQueryDefSQLText("Second"), sql);
    EXPECT_EQ(Database->GetQueryDefSQLText("Missing"), "");

    // The new text declares a parameter; run with "3" it selects the config row whose OptionValue
    // is "value 3".
    Database->ModifyQueryDef("Second", "PARAMETERS [Which] Text;\nSELECT * FROM config WHERE OptionName = [Which];");
    const jet::QueryDefPtr query = Database->DatabaseObject->QueryDefs().Item("Second");
    ASSERT_EQ(query->Parameters().Count(), 1);
    query->Parameters().Item(0)->SetValue("3");
    EXPECT_EQ(query->OpenRecordset()->Fields().Item("OptionValue")->Value().AsString(), "value 3");

    Database->RenameQueryDef("Second", "ByName");
    EXPECT_EQ(Database->QueryDefNames.CommaText(), "ByName");
    // A failing change leaves the lists as the first refresh made them.
    EXPECT_THROW(Database->RenameQueryDef("Missing", "Other"), jet::EngineError);
    EXPECT_EQ(Database->QueryDefNames.CommaText(), "ByName");
    // Creating a query under a name already taken throws the engine's error.
    EXPECT_THROW(Database->CreateQueryDef("ByName", sql), jet::EngineError);
    Database->DeleteQueryDef("ByName");
    EXPECT_TRUE(Database->QueryDefNames.Empty());
    EXPECT_EQ(Database->GetQueryDefSQLText("ByName"), "");
    Database->Close();
    // Even without a connection the lookup answers empty text instead of throwing.
    EXPECT_EQ(Database->GetQueryDefSQLText("ByName"), "");
}

} // namespace
