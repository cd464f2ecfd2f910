/*
 * Drives TDaoTable against an engine database built by the fixture. The cases cover property
 * defaults, the rules that tie together table name, SQL, stored query and master fields, streamed
 * properties, opening and field definitions, and editing records. They also cover encryption of
 * texts and memos, conversions for currency, dates and GUIDs, engine defaults and index
 * definitions. Most cases make a table, call Connect, open a TDaoTable on it and compare field
 * texts. Recorder's call log shows the exact arguments that reach OpenRecordset. The last case
 * checks Translate, which converts texts between the locale's encoding and an OEM code page.
 */
#include "DaoTableFixture.h"

#include "platform/db/ComponentRegistry.h"
#include "platform/system/DateTime.h"
#include "tests/support/ModalAnswers.h"

#include <map>

#include <cmath>
#include <functional>

namespace daotabletest {
namespace {

TEST_F(DaoTableTest, NewTableHasTheDocumentedDefaults)
{
    TDaoTable table;
    EXPECT_EQ(table.TableType(), jet::dbOpenDynaset);
    EXPECT_EQ(table.LockType(), jet::dbOptimistic);
    EXPECT_TRUE(table.UseBrackets());
    EXPECT_TRUE(table.AutoFindIndex());
    EXPECT_TRUE(table.MasterAutoActivate());
    EXPECT_TRUE(table.UseDaoProperties());
    EXPECT_TRUE(table.UseGetRecNo());
    EXPECT_TRUE(table.UseRecordCount());
    EXPECT_TRUE(table.ParamCheck());
    EXPECT_FALSE(table.CacheMemos());
    EXPECT_FALSE(table.ReadOnly());
    EXPECT_FALSE(table.DatabaseAutoActivate());
    EXPECT_EQ(table.F_Get_IndexFieldCount(), 0);
    // ComponentVersion ignores the value passed to its setter and stays 1.00.
    table.F_Set_ComponentVersion("2.00");
    EXPECT_EQ(table.ComponentVersion(), "1.00");
    EXPECT_EQ(table.FExecuteOptions, 128);
}

TEST_F(DaoTableTest, TheThreeSourcesExcludeEachOther)
{
    TDaoTable table;
    table.SetSQLText("SELECT * FROM config WHERE OptionName = :name");
    // Setting the SQL text parses :name into one parameter, so there is something for the table
    // name to clear.
    ASSERT_EQ(table.Params().Count(), 1);
    table.F_Set_TableName("");
    EXPECT_EQ(table.SQL().Count(), 1) << "an empty name clears nothing";
    // A non-empty TableName clears both the SQL text and the parameters parsed from it, and
    // setting SQL clears TableName in turn.
    table.F_Set_TableName("config");
    EXPECT_EQ(table.SQL().Count(), 0);
    EXPECT_EQ(table.Params().Count(), 0);
    table.SetSQLText("SELECT 1");
    EXPECT_EQ(table.F_Get_TableName(), "");
}

TEST_F(DaoTableTest, AStoredQueryNameClearsTheOtherSourcesAndTheLink)
{
    TDaoTable table;
    table.F_Set_TableType(jet::dbOpenTable);
    table.F_Set_TableName("lines");
    table.F_Set_MasterFields(TStringList{"OrderId -> OrderId"});
    // An empty query name leaves the table name, the master fields and the table type alone. A
    // real name clears the table name and the master link and puts the type back to dynaset.
    table.F_Set_QueryDefName("");
    EXPECT_EQ(table.MasterFields().Count(), 1) << "an empty name clears nothing";
    EXPECT_EQ(table.TableType(), jet::dbOpenTable);
    table.F_Set_QueryDefName("OpenOrders");
    EXPECT_EQ(table.F_Get_TableName(), "");
    EXPECT_EQ(table.MasterFields().Count(), 0);
    EXPECT_EQ(table.TableType(), jet::dbOpenDynaset) << "a stored query has no table-type recordset";
}

TEST_F(DaoTableTest, ParameterValuesTravelWithTheStreamedProperties)
{
    TDaoTable table;
    table.SetSQLText("SELECT * FROM config WHERE OptionName = :name");
    // Giving the parameter both a type and a value before WriteProperties checks that the whole
    // parameter comes back through ReadProperties and Loaded, not just the SQL text.
    table.Params().ParamByName("name").DataType = ftString;
    table.Params().ParamByName("name").SetAsString("551");
    const TPropertyValues values = table.WriteProperties();
    TDaoTable read;
    read.ReadProperties(values);
    read.Loaded();
    EXPECT_EQ(read.SQL().Text(), table.SQL().Text());
    ASSERT_EQ(read.Params().Count(), 1);
    EXPECT_EQ(read.Params()[0], table.Params()[0]);
}

TEST_F(DaoTableTest, ConfigurationTableOpensAsTheStoreOpensIt)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable& table = ConfigTable();
    Recorder->Calls.clear();
    table.Open();
    // Opening a named table makes exactly one OpenRecordset call. The log line records the name
    // and the three numbers passed with it.
    EXPECT_EQ(Recorder->Calls, (Log{"OpenRecordset(config,2,0,3)"}));
    ASSERT_EQ(table.FieldDefs().Count(), 3);
    // The fixture's config table gives these sizes and required flags, and all three columns map
    // to ftString.
    const struct {
        const char* Name;
        int Size;
        bool Required;
    } expected[] = {{"ConfigName", 50, true}, {"OptionName", 50, true}, {"OptionValue", 250, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table.FieldDefs()[i].Name, expected[i].Name);
        EXPECT_EQ(table.FieldDefs()[i].DataType, ftString);
        EXPECT_EQ(table.FieldDefs()[i].Size, expected[i].Size);
        EXPECT_EQ(table.FieldDefs()[i].Required, expected[i].Required);
    }
    EXPECT_EQ(table.IndexDefs().Count(), 0);
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"value 1", "value 2", "value 3"}));
    // An open table is listed in the database's ActiveTables, and Close removes it.
    EXPECT_EQ(Database->ActiveTables.size(), 1u);
    table.Close();
    EXPECT_TRUE(Database->ActiveTables.empty());
}

TEST_F(DaoTableTest, ConfigurationRecordsAreAppendedEditedAndDeleted)
{
    MakeConfigTable(2);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();

    // After Post, the appended record stays current and is numbered 3, one past the two fixture
    // rows.
    table.Append();
    table.FieldByName("ConfigName").SetAsString("DEFAULT");
    table.FieldByName("OptionName").SetAsString("551");
    table.FieldByName("OptionValue").SetAsString("");
    table.Post();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "551") << "the posted record is current";
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.RecNo(), 3);

    table.First();
    table.Edit();
    table.FieldByName("OptionValue").SetAsString("changed");
    table.Post();

    table.First();
    table.Next();
    // Deleting the second record makes the next one, the appended 551, current.
    table.Delete();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "551");
    table.Close();

    // A fresh look at the file.
    table.Open();
    // Reopening reads the file again, so the values show what Post and Delete wrote, not what the
    // buffer held.
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "551"}));
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"changed", ""}));
    table.First();
    table.Next();
    EXPECT_TRUE(table.FieldByName("OptionValue").IsNull()) << "an empty text is written as Null";
}

TEST_F(DaoTableTest, FieldDefinitionsOfAClosedTableOpenAndCloseTheRecordset)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    Recorder->Calls.clear();
    // On a closed table, InitFieldDefs opens a recordset only to read the definitions and closes
    // it again, leaving Recordset() empty. On an open table it reuses the open recordset and makes
    // no engine call.
    table.InitFieldDefs();
    EXPECT_EQ(table.FieldDefs().Count(), 3);
    EXPECT_EQ(Recorder->Calls, (Log{"OpenRecordset(config,2,0,3)"}));
    EXPECT_FALSE(table.Recordset());
    table.Open();
    Recorder->Calls.clear();
    table.InitFieldDefs();
    EXPECT_TRUE(Recorder->Calls.empty()) << "an open table reads from its own recordset";
}

TEST_F(DaoTableTest, TextFieldsHoldTheirSizeInCharacters)
{
    MakeConfigTable(0);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    // Fifty copies of a three-byte UTF-8 character plus one more make 151 characters' worth of
    // bytes. A 50-byte limit would keep only 16 characters, while the 50-character field cuts just
    // the extra one.
    std::string ruler;
    for (int i = 0; i < 50; ++i)
        ruler += "标";
    table.Append();
    table.FieldByName("ConfigName").SetAsString("RULERVALUEHORI");
    table.FieldByName("OptionName").SetAsString(ruler + "尺");
    table.Post();
    table.Close();
    table.Open();
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), ruler) << "50 characters, not 50 bytes";
}

TEST_F(DaoTableTest, AnEncrypterSeesEveryTextOnItsWayInAndOut)
{
    MakeConfigTable(0);
    Connect();
    TDaoTable& table = ConfigTable();
    // The encrypter is owned here and the table gets only its address, so destroying it later
    // shows how the table reacts.
    auto encrypter = std::make_unique<ReversingEncrypter>();
    table.F_Set_Encrypter(encrypter.get());
    table.Open();
    // ReversingEncrypter stores texts reversed, so 702 reaches the file as 207, while the table
    // reads 702 back.
    AppendOption(table, "702", "0.5");
    table.Close();
    table.Open();
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "0.5");
    const jet::RecordsetPtr stored = Database->DatabaseObject->OpenRecordset("config", jet::dbOpenSnapshot, 0, -1);
    EXPECT_EQ(stored->Fields().Item("OptionName")->Value().AsString(), "207") << "the file holds the encoded text";
    stored->Close();

    // Destroying the encrypter closes the table and clears its pointer, so the table keeps no
    // reference to the destroyed object.
    encrypter.reset();
    EXPECT_FALSE(table.Active()) << "a table whose encrypter goes is closed";
    EXPECT_EQ(table.Encrypter(), nullptr);
}

// Memos are encoded on their way in as they are decoded on their way out,
// cached or not.
TEST_F(DaoTableTest, AnEncrypterSeesMemosBothWays)
{
    MakeTable("notes", {{"Id", jet::dbLong}, {"Note", jet::dbMemo}});
    Connect();
    ReversingEncrypter encrypter;
    // Each pass starts from an empty notes table. It reads the note back through a reopened table
    // and through a raw snapshot, which shows the reversed text actually stored.
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "read on demand");
        Database->DatabaseObject->Execute("DELETE FROM notes");
        TDaoTable& table = TableOn("notes");
        table.F_Set_CacheMemos(cached);
        table.F_Set_Encrypter(&encrypter);
        table.Open();
        table.Append();
        table.FieldByName("Id").SetAsInteger(1);
        table.FieldByName("Note").SetAsString("abc123");
        table.Post();
        table.Close();
        table.Open();
        EXPECT_EQ(table.FieldByName("Note").AsString(), "abc123");
        const jet::RecordsetPtr stored = Database->DatabaseObject->OpenRecordset("notes", jet::dbOpenSnapshot, 0, -1);
        EXPECT_EQ(stored->Fields().Item("Note")->Value().AsString(), "321cba");
        stored->Close();
        table.Close();
    }
}

TEST_F(DaoTableTest, EveryPublishedPropertyIsStreamedInDeclarationOrder)
{
    TDaoTable table;
    Strings names;
    // WriteProperties returns name and text pairs. The expected list fixes both the set of names
    // and their order, with Active last.
    for (const auto& [name, text] : table.WriteProperties())
        names.push_back(name);
    EXPECT_EQ(names, (Strings{"AutoFindIndex",          "ComponentVersion",
                              "CacheBlobs",             "CacheMemos",
                              "CacheLookups",           "Database",
                              "Encrypter",              "ExportMethod",
                              "RefreshSorted",          "TableName",
                              "SortedBy",               "SortedByText",
                              "QueryDefName",           "QueryDefParameters",
                              "QueryDefParametersText", "QueryDefSQLText",
                              "QueryDefSQLModify",      "QueryDefODBCMaxRecords",
                              "QueryDefType",           "SQL",
                              "ParamData",              "ShowGUID",
                              "TableType",              "TableDateCreated",
                              "TableLastUpdated",       "Translation",
                              "LockType",               "OpenOptions",
                              "IndexFieldCount",        "IndexName",
                              "ReadOnly",               "LockEdits",
                              "MasterSource",           "MasterFields",
                              "MasterAutoActivate",     "DatabaseAutoActivate",
                              "UseBrackets",            "UseCaptions",
                              "UseDaoProperties",       "UseGetRecNo",
                              "UseRecordCount",         "WarnOnBadDatabase",
                              "Filtered",               "Filter",
                              "ParamCheck",             "ProcessMessages",
                              "Active"}));
}

TEST_F(DaoTableTest, TheSortAndTheStoredQueryParametersStreamUnderEitherName)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable table;
    table.F_Set_Database(Database.get());
    // The Text variants are read in place of SortedBy and QueryDefParameters. The DESC sort
    // reverses the three rows when the table opens.
    table.ReadProperties(
        {{"TableName", "config"}, {"SortedByText", "OptionName DESC"}, {"QueryDefParametersText", "551\nNULL"}});
    table.Loaded();
    EXPECT_EQ(table.SortedBy(), TStringList{"OptionName DESC"});
    EXPECT_EQ(table.QueryDefParameters(), (TStringList{"551", "NULL"}));
    table.Open();
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"3", "2", "1"}));
    table.Close();
    std::map<std::string, std::string> written;
    for (const auto& [name, text] : table.WriteProperties())
        written[name] = text;
    // Both names of each pair are written with the same text, so either one read back gives the
    // same setting.
    EXPECT_EQ(written["SortedByText"], written["SortedBy"]);
    EXPECT_EQ(written["QueryDefParametersText"], written["QueryDefParameters"]);
}

TEST_F(DaoTableTest, AStreamedActiveTableThatCannotOpenShowsWhyInTheErrorBox)
{
    TComponent owner;
    auto* table = new TDaoTable(&owner);
    table->ReadProperties({{"TableName", "config"}, {"Active", "True"}});
    QString message;
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok, &message)});
    // The table has no Database, so opening it during Loaded fails. Instead of throwing, the error
    // goes to a message box, ModalAnswers presses Ok and records the text, and the table stays
    // closed.
    table->Loaded();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(message.toStdString(), "TDaoTable.OpenDaoRecordset: Missing Database Property");
    EXPECT_FALSE(table->Active());
}

TEST_F(DaoTableTest, ARecordBufferIsItsHeaderAndTheCalculatedFieldArea)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    // Data fields add nothing to the record size. Each calculated field adds one TCalcValue slot,
    // so the two calculated fields add two.
    EXPECT_EQ(table.RecordSize(), int(sizeof(TDaoRecordBuffer)));
    table.Close();
    for (const char* name : {"ConfigName", "OptionName", "OptionValue"})
        table.AddField(name, ftString, fkData, 50);
    table.AddField("Label", ftString, fkCalculated, 60);
    table.AddField("Length", ftInteger, fkCalculated);
    table.Open();
    EXPECT_EQ(table.RecordSize(), int(sizeof(TDaoRecordBuffer) + 2 * sizeof(TRecordBuffer::TCalcValue)));
}

TEST_F(DaoTableTest, StreamedDisplayPropertiesAreReadBackFromTheSourceNotTheStream)
{
    MakeTable("options", {{"ConfigName", jet::dbText, 50}, {"OptionName", jet::dbText, 50}},
              {"ConfigName", "OptionName"});
    Run("INSERT INTO options VALUES (\"DEFAULT\", \"551\")");
    Connect();
    TComponent owner;
    auto* encrypter = new ReversingEncrypter(&owner);
    encrypter->SetName("Cipher");
    auto* table = new TDaoTable(&owner);
    table->F_Set_Database(Database.get());
    // The stream carries values for properties that reflect the source: query type, dates, key
    // field count and lock edits. Loaded ignores those values and takes them from the table, so
    // the two-field key gives 2, and a closed table reports no lock edits and no creation date.
    table->ReadProperties({{"Encrypter", "Cipher"},
                           {"TableName", "options"},
                           {"QueryDefType", "dbQAction"},
                           {"TableType", "1"},
                           {"TableDateCreated", "1/1/2000"},
                           {"TableLastUpdated", "1/1/2000"},
                           {"IndexFieldCount", "7"},
                           {"IndexName", "PrimaryKey"},
                           {"LockEdits", "True"}});
    table->Loaded();
    // The Encrypter text is resolved by component name among the owner's components.
    EXPECT_EQ(table->Encrypter(), encrypter);
    EXPECT_EQ(table->F_Get_QueryDefType(), "") << "no stored query";
    EXPECT_EQ(table->F_Get_IndexFieldCount(), 2) << "the key has two fields";
    EXPECT_FALSE(table->F_Get_LockEdits()) << "closed";
    EXPECT_EQ(table->F_Get_DateCreated(), "") << "closed";

    table->Open();
    const TPropertyValues written = table->WriteProperties();
    const auto valueOf = [&](const std::string& name) {
        for (const auto& [key, value] : written)
            if (key == name)
                return value;
        return std::string("(missing)");
    };
    EXPECT_EQ(valueOf("Encrypter"), "Cipher");
    EXPECT_EQ(valueOf("IndexFieldCount"), "2");
    // Once open as a table-type recordset, the written creation date comes from the engine, not
    // from the streamed 1/1/2000.
    EXPECT_NE(valueOf("TableDateCreated"), "") << "an open table-type recordset knows its table's dates";
    EXPECT_NE(valueOf("TableDateCreated"), "1/1/2000");
    TComponent other;
    auto* unknown = new TDaoTable(&other);
    // The encrypter exists, but under another owner, so a table owned by other cannot resolve the
    // name and ReadProperties throws EReadError.
    EXPECT_THROW(unknown->ReadProperties({{"Encrypter", "Cipher"}}), EReadError) << "no component of that name";
}

TEST_F(DaoTableTest, RegisterPutsTheTableComponentOnTheDataAccessPage)
{
    // Register files TDaoTable under the Data Access page, and CreateComponent then builds one by
    // class name with the given owner.
    Daotable::Register();
    EXPECT_EQ(ComponentPage("TDaoTable"), "Data Access");
    TComponent owner;
    auto* created = dynamic_cast<TDaoTable*>(CreateComponent("TDaoTable", &owner));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Owner(), &owner);
}

TEST_F(DaoTableTest, OpenRefusalsComeBeforeTheEngine)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable table;
    table.F_Set_TableName("config");
    // Each refusal comes from the table itself, before the engine is asked: no Database, a table
    // name containing ], no source at all, and a closed database. After the last one the table is
    // still closed.
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), "TDaoTable.OpenDaoRecordset: Missing Database Property");
    table.F_Set_Database(Database.get());
    table.F_Set_TableName("con]fig");
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), "TDaoTable.OpenDaoRecordset: Invalid table name: con]fig");
    TDaoTable noSource;
    noSource.F_Set_Database(Database.get());
    EXPECT_EQ(ErrorOf([&] { noSource.Open(); }),
              "TDaoTable.OpenDaoRecordset: Missing TableName or QueryDefName, or SQL is empty!");
    table.F_Set_TableName("config");
    Database->Close();
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), "TDaoTable.OpenDaoRecordset: Database is NOT connected");
    EXPECT_FALSE(table.Active());
}

TEST_F(DaoTableTest, SettersRefuseWhileActiveAndKeepTheirValue)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    // Changing the table name, type, lock type or database on an open table throws with the
    // setter's own message. The index name is refused because the open table is not a standard
    // table. Each value stays as it was.
    EXPECT_EQ(ErrorOf([&] { table.F_Set_TableName("other"); }),
              "TDaoTable.F_Set_TableName: Cannot set TableName while Table is active!");
    EXPECT_EQ(ErrorOf([&] { table.F_Set_TableType(4); }),
              "TDaoTable.F_Set_TableType: Cannot set TableType while Table is active!");
    EXPECT_EQ(ErrorOf([&] { table.F_Set_LockType(2); }),
              "TDaoTable.F_Set_LockType: Cannot set LockType while Table is active!");
    EXPECT_EQ(ErrorOf([&] { table.F_Set_Database(nullptr); }),
              "TDaoTable.F_Set_Database: Cannot set Database while Table is Active!");
    EXPECT_EQ(ErrorOf([&] { table.F_Set_IndexName("PrimaryKey"); }),
              "TDaoTable.F_Set_IndexName: Indexes can be set only on Standard Tables!");
    EXPECT_EQ(table.F_Get_TableName(), "config");
    EXPECT_EQ(table.TableType(), 2);
    EXPECT_EQ(table.F_Get_Database(), Database.get());
}

TEST_F(DaoTableTest, SnapshotsOpenReadOnlyAndSortsReachTheEngine)
{
    MakeConfigTable(3);
    Connect();
    TDaoTable& table = TableOn("config", jet::dbOpenSnapshot);
    table.Open();
    // A snapshot opens read-only: Edit and Append throw and the state stays browse.
    EXPECT_TRUE(table.ReadOnly());
    EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { table.Append(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(table.State(), dsBrowse);
    TStringList sort{"OptionValue DESC"};
    // Setting the sort on an open table applies it without leaving the table closed, so the rows
    // come back ordered by OptionValue descending.
    table.F_Set_Sort(sort);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"3", "2", "1"}));
}

TEST_F(DaoTableTest, TypedFieldsReadAndWriteThroughTheirTexts)
{
    // Uses an autoincrement Id, one column of each engine type, and a memo cached in the buffer.
    MakeTable("typed", {{"Id", jet::dbLong, 0, false, jet::dbAutoIncrField},
                        {"Count", jet::dbInteger},
                        {"Price", jet::dbCurrency},
                        {"Ratio", jet::dbDouble},
                        {"Done", jet::dbBoolean},
                        {"When", jet::dbDate},
                        {"Note", jet::dbMemo},
                        {"Key", jet::dbGUID}},
              {"Id"});
    Connect();
    TDaoTable& table = TableOn("typed");
    table.F_Set_CacheMemos(true);
    table.Open();
    // Engine types map to field types: autoincrement becomes a read-only ftAutoInc, date becomes
    // ftDateTime and GUID becomes ftBytes with a fixed precision value.
    EXPECT_EQ(table.FieldByName("Id").DataType(), ftAutoInc);
    EXPECT_TRUE(table.FieldByName("Id").ReadOnly());
    EXPECT_EQ(table.FieldByName("When").DataType(), ftDateTime);
    EXPECT_EQ(table.FieldByName("Key").DataType(), ftBytes);
    EXPECT_EQ(table.FieldDefs()[7].Precision, 47554944);

    // Each value goes in through a different setter, such as text for Ratio and a date-time number
    // for When, and is read back after reopening.
    const double when = platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(13, 5, 9, 0);
    table.Append();
    table.FieldByName("Count").SetAsInteger(-12);
    table.FieldByName("Price").SetAsFloat(12.3456);
    table.FieldByName("Ratio").SetAsString("0.5");
    table.FieldByName("Done").SetAsBoolean(true);
    table.FieldByName("When").SetAsDateTime(when);
    table.FieldByName("Note").SetAsString("first\r\nsecond");
    table.FieldByName("Key").SetAsString("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    table.Post();

    table.Close();
    table.Open();
    // The engine gave the first autoincrement value 1.
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 1);
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), -12);
    EXPECT_EQ(table.FieldByName("Price").AsFloat(), 12.3456);
    EXPECT_EQ(table.FieldByName("Ratio").AsString(), "0.5");
    EXPECT_TRUE(table.FieldByName("Done").AsBoolean());
    EXPECT_EQ(table.FieldByName("Done").AsString(), "True");
    EXPECT_DOUBLE_EQ(table.FieldByName("When").AsDateTime(), when);
    EXPECT_EQ(table.FieldByName("When").AsString(), "03/15/2024 13:05:09");
    EXPECT_EQ(table.FieldByName("Note").AsString(), "first\r\nsecond");
    // A memo's DisplayText shows only its first line, while AsString keeps the CR LF and the
    // second line.
    EXPECT_EQ(table.FieldByName("Note").DisplayText(), "first");
    // Without ShowGUID, a GUID reads as the engine's {guid {...}} text.
    EXPECT_EQ(table.FieldByName("Key").AsString(), "{guid {12345678-9ABC-DEF0-1234-56789ABCDEF0}}");
}

// Currency keeps every digit through the field's text, the record and the
// file, at the limits of the type too, and a filter over such values works.
TEST_F(DaoTableTest, CurrencyKeepsEveryDigitThroughTheField)
{
    MakeTable("money", {{"Id", jet::dbLong}, {"Amount", jet::dbCurrency}});
    Connect();
    TDaoTable& table = TableOn("money");
    table.Open();
    // Each text is paired with the currency value times 10000: INT64_MAX and INT64_MIN are the two
    // ends of the range, and -0.0001 is -1.
    const std::pair<const char*, std::int64_t> values[] = {
        {"922337203685477.5807", INT64_MAX}, {"-922337203685477.5808", INT64_MIN},
        {"12345678901234.5678", 123456789012345678}, {"12.3456", 123456}, {"-0.0001", -1}};
    int id = 0;
    for (const auto& [text, scaled] : values) {
        table.Append();
        table.FieldByName("Id").SetAsInteger(++id);
        // Odd rows set the text and even rows the scaled currency variant, so both paths must give
        // the same text before and after the file.
        if (id % 2)
            table.FieldByName("Amount").SetAsString(text);
        else
            table.FieldByName("Amount").SetValue(jet::Variant::CurrencyScaled(scaled));
        EXPECT_EQ(table.FieldByName("Amount").AsString(), text);
        table.Post();
    }
    table.Close();
    table.Open();
    for (const auto& [text, scaled] : values) {
        EXPECT_EQ(table.FieldByName("Amount").AsString(), text);
        EXPECT_EQ(table.FieldByName("Amount").Value().AsCurrencyScaled(), scaled) << text;
        table.Next();
    }
    table.First();
    table.Edit();
    // A comma decimal separator is accepted. A text one unit above the largest value throws, and a
    // double within the range keeps the digits it holds.
    table.FieldByName("Amount").SetAsString("12,5");
    EXPECT_EQ(table.FieldByName("Amount").AsString(), "12.5");
    EXPECT_THROW(table.FieldByName("Amount").SetAsString("922337203685477.5808"), platform::EConvertError);
    table.FieldByName("Amount").SetAsFloat(922337203685477.5);
    EXPECT_EQ(table.FieldByName("Amount").AsString(), "922337203685477.5");
    table.Cancel();

    // Amount > 0 drops the two negative values. The strict range between 12.3456 and
    // 12345678901234.5678 excludes both ends and the largest value, leaving nothing.
    table.SetFilterText("Amount > 0");
    table.SetFiltered(true);
    EXPECT_EQ(Values(table, "Amount"), (Strings{"922337203685477.5807", "12345678901234.5678", "12.3456"}));
    // A number of more digits than a double holds compares with every digit.
    table.SetFilterText("Amount = 12345678901234.5678");
    EXPECT_EQ(Values(table, "Amount"), (Strings{"12345678901234.5678"}));
    table.SetFilterText("Amount < 12345678901234.5678 AND Amount > 12.3456");
    EXPECT_EQ(Values(table, "Amount"), Strings{});
}

// A date that does not exist is refused however it is given, and the field
// keeps what it held; the years 1 and 9999 are dates.
TEST_F(DaoTableTest, DatesThatDoNotExistAreRefusedAsTheirTextsAre)
{
    MakeTable("events", {{"When", jet::dbDate}});
    Connect();
    TDaoTable& table = TableOn("events");
    table.Open();
    table.Append();
    TField& when = table.FieldByName("When");
    const double kept = platform::EncodeDate(2024, 3, 15);
    when.SetAsDateTime(kept);
    // Values out of range, NaN and infinities are refused through both the date setter and a date
    // variant. After each refusal the field still holds the kept date.
    for (double date : {1e10, -1e10, 1e308, -1e308, std::nan(""), HUGE_VAL, -HUGE_VAL, 2958466.0, -693594.0}) {
        EXPECT_THROW(when.SetAsDateTime(date), platform::EConvertError) << date;
        EXPECT_THROW(when.SetValue(jet::Variant::Date(date)), platform::EConvertError) << date;
        EXPECT_EQ(when.AsDateTime(), kept) << date;
    }
    // A text with a five-digit year is refused the same way.
    EXPECT_THROW(when.SetAsString("12/31/10000"), platform::EConvertError);
    EXPECT_EQ(when.AsDateTime(), kept);
    const double first = platform::EncodeDate(1, 1, 1);
    const double last = platform::EncodeDate(9999, 12, 31) + platform::EncodeTime(23, 59, 59, 0);
    // The first and last allowed moments are each posted and read back unchanged from the last
    // record, and a new append follows each one.
    for (double date : {first, last}) {
        when.SetAsDateTime(date);
        table.Post();
        table.Last();
        EXPECT_EQ(when.AsDateTime(), date);
        table.Append();
    }
    table.Cancel();

    // The engine refuses them too.
    const jet::RecordsetPtr rows = Database->DatabaseObject->OpenRecordset("events", jet::dbOpenDynaset);
    rows->AddNew();
    // jettest::ErrorOf returns the engine's error number, here type conversion for each value set
    // on a raw recordset.
    for (double date : {1e10, std::nan(""), HUGE_VAL})
        EXPECT_EQ(jettest::ErrorOf([&] { rows->Fields().Item("When")->SetValue(jet::Variant::Date(date)); }),
                  jet::errTypeConversion);
    rows->CancelUpdate();
}

TEST_F(DaoTableTest, MadeFieldsAreWidenedForTheirValuesAndDeclaredOnesKeepTheirWidth)
{
    MakeTable("events", {{"When", jet::dbDate}, {"Note", jet::dbMemo}});
    Connect();
    TDaoTable& table = TableOn("events");
    table.F_Set_CacheMemos(true);
    table.Open();
    // Fields made at open from the definitions get widths that fit their values: 20 for a
    // date-time and 30 for a memo. Fields added before Open keep the width given to them.
    EXPECT_EQ(table.FieldByName("When").DisplayWidth(), 20);
    EXPECT_EQ(table.FieldByName("Note").DisplayWidth(), 30);
    table.Close();
    table.AddField("When", ftDateTime).SetDisplayWidth(10);
    table.AddField("Note", ftMemo).SetDisplayWidth(12);
    table.Open();
    EXPECT_EQ(table.FieldByName("When").DisplayWidth(), 10);
    EXPECT_EQ(table.FieldByName("Note").DisplayWidth(), 12);
}

TEST_F(DaoTableTest, OnValidateSeesTheNewValueAndItsRefusalKeepsTheOld)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    TField& value = table.FieldByName("OptionValue");
    std::vector<std::string> seen;
    // OnValidate runs once the new value is in the field, so AsString shows it, and a throw puts
    // the previous value back. Clear also runs it, with an empty text.
    value.OnValidate = [&](TField& field) {
        seen.push_back(field.AsString());
        if (field.AsString() == "bad")
            throw EDatabaseError("refused");
    };
    table.Edit();
    value.SetAsString("good");
    EXPECT_THROW(value.SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(value.AsString(), "good") << "a refused value leaves the one before";
    value.Clear();
    EXPECT_TRUE(value.IsNull());
    value.SetAsString("good");
    // The handler saw four values, including the refused bad and the empty text from Clear.
    EXPECT_EQ(seen, (Strings{"good", "bad", "", "good"}));
    value.OnValidate = nullptr;
    table.Post();
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"good"}));

    // After SetReadOnly the handler still runs for the write, but the value is not stored.
    value.SetReadOnly(true);
    seen.clear();
    value.OnValidate = [&](TField& field) { seen.push_back(field.AsString()); };
    table.Edit();
    value.SetAsString("kept out");
    EXPECT_EQ(seen, (Strings{"kept out"})) << "a read-only field is validated before it refuses the write";
    EXPECT_EQ(value.AsString(), "good");
    table.Cancel();
}

// A memo that is not cached is read through the blob stream: its buffer
// holds only its size.
TEST_F(DaoTableTest, UncachedMemosReadTheirTextAndNullsReadEmpty)
{
    MakeTable("notes", {{"Id", jet::dbLong}, {"Note", jet::dbMemo}, {"Text", jet::dbText, 20}});
    Run("INSERT INTO notes (Id, Note, Text) VALUES (1, \"hello\", Null)");
    Run("INSERT INTO notes (Id, Note, Text) VALUES (2, Null, \"\")");
    Connect();
    TDaoTable& table = TableOn("notes");
    table.Open();
    // A null memo and a null text both read as an empty string. Only IsNull on the first row tells
    // that its Text came from Null.
    EXPECT_EQ(Values(table, "Note"), (Strings{"hello", ""}));
    EXPECT_EQ(Values(table, "Text"), (Strings{"", ""}));
    table.First();
    EXPECT_TRUE(table.FieldByName("Text").IsNull());
}

TEST_F(DaoTableTest, DateDefaultsBecomeTimeStampTextsWithTwelveHourTimesRight)
{
    // ProcessDTDefault returns a day number and milliseconds separated by a blank, and dividing
    // the milliseconds by 3600000 gives the hour. 12 PM is noon, 12 AM is midnight, and a 24-hour
    // time without AM or PM is read as it stands.
    const struct {
        const char* Text;
        int Hour;
    } cases[] = {{"1/2/2003 1:05:09 PM", 13}, {"1/2/2003 12:30:00 PM", 12}, {"1/2/2003 12:30:00 AM", 0},
                 {"1/2/2003 11:00:00 AM", 11}, {"1/2/2003 23:15:00", 23}};
    const int day = platform::DateTimeToTimeStamp(platform::EncodeDate(2003, 1, 2)).Date;
    for (const auto& c : cases) {
        const std::string text = TDaoTable::ProcessDTDefault(c.Text);
        const std::size_t blank = text.find(' ');
        ASSERT_NE(blank, std::string::npos) << c.Text;
        EXPECT_EQ(std::stoi(text.substr(0, blank)), day) << c.Text;
        EXPECT_EQ(std::stoi(text.substr(blank + 1)) / 3600000, c.Hour) << c.Text;
    }
    // An impossible day, a non-numeric month or an empty text give an empty string.
    EXPECT_EQ(TDaoTable::ProcessDTDefault("2/30/2003"), "");
    EXPECT_EQ(TDaoTable::ProcessDTDefault("x/1/2003"), "");
    EXPECT_EQ(TDaoTable::ProcessDTDefault(""), "");
    // UnquoteString removes the enclosing single quotes.
    EXPECT_EQ(TDaoTable::UnquoteString("'abc'"), "abc");
}

TEST_F(DaoTableTest, DefaultsOfTheEngineStartANewRecord)
{
    MakeTable("defaults", {{"Name", jet::dbText, 20}, {"Other", jet::dbText, 20}, {"Day", jet::dbDate}});
    // Defaults are set on the engine's field definitions: a quoted text, Null, and a date literal
    // with a 12-hour time.
    jet::TableDefPtr defaults = Db->TableDefs().Item("defaults");
    defaults->Fields().Item("Name")->SetDefaultValue("\"abc\"");
    defaults->Fields().Item("Other")->SetDefaultValue("Null");
    defaults->Fields().Item("Day")->SetDefaultValue("#1/2/2003 1:05:09 PM#");
    Connect();
    TDaoTable& table = TableOn("defaults");
    table.Open();
    // Append fills the new record from those defaults. The quotes are removed, Null stays null,
    // and the date shows in 24-hour form.
    table.Append();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "abc");
    EXPECT_TRUE(table.FieldByName("Other").IsNull());
    EXPECT_EQ(table.FieldByName("Day").AsString(), "01/02/2003 13:05:09");
    table.Cancel();
}

TEST_F(DaoTableTest, WordAndBcdFieldsReadTheirTexts)
{
    MakeTable("numbers", {{"Text", jet::dbText, 20}});
    Run("INSERT INTO numbers (Text) VALUES (\"42\")");
    Connect();
    TDaoTable& table = TableOn("numbers");
    table.Open();
    // A field made by hand with another type reads the same text column and converts 42 to a word
    // or BCD value.
    const TField word(table, TFieldDef{"Text", ftWord, 0, false, 0}, 1);
    const TField bcd(table, TFieldDef{"Text", ftBCD, 0, false, 0}, 1);
    EXPECT_EQ(word.AsInteger(), 42);
    EXPECT_EQ(bcd.AsCurrency(), 42.0);
    EXPECT_EQ(word.AsString(), "42");
}

TEST_F(DaoTableTest, TextsThatDoNotParseReadAsNull)
{
    MakeTable("numbers", {{"Text", jet::dbText, 20}});
    Run("INSERT INTO numbers (Text) VALUES (\"not a number\")");
    Connect();
    TDaoTable& table = TableOn("numbers");
    table.Open();
    // Texts that do not parse in the field's type read as null: zero for numbers and dates, and an
    // empty text.
    const TField integer(table, TFieldDef{"Text", ftInteger, 0, false, 0}, 1);
    const TField stamp(table, TFieldDef{"Text", ftDateTime, 0, false, 0}, 1);
    EXPECT_EQ(integer.AsInteger(), 0);
    EXPECT_EQ(integer.AsString(), "");
    EXPECT_EQ(stamp.AsDateTime(), 0.0);
}

TEST_F(DaoTableTest, FieldDefinitionsFollowTheEnginesFormatsNumberingAndComputedDefaults)
{
    {
        // The table is built directly through the engine objects, so field properties such as
        // Caption and Format and the descending attribute of index fields can be set.
        jet::TableDefPtr parts = Db->CreateTableDef("parts");
        const auto add = [&](const std::string& name, int type, int size = 0) {
            jet::FieldPtr field = parts->CreateField(name, type, size);
            parts->Fields().Append(field);
            return field;
        };
        add("Id", jet::dbLong)->SetAttributes(jet::dbAutoIncrField);
        add("Serial", jet::dbLong)->SetDefaultValue("GenUniqueID()");
        add("Key", jet::dbGUID)->SetDefaultValue("GenGUID()");
        add("Stock", jet::dbLong)->SetDefaultValue("7");
        const jet::FieldPtr name = add("Name", jet::dbText, 40);
        name->Properties().Append(name->CreateProperty("Caption", jet::dbText, jet::Variant("Part name")));
        // The Format property decides the field type: Medium Time gives ftTime, general date gives
        // ftDateTime and Short Date gives ftDate. Made has no Format and becomes ftDateTime.
        for (const char* format : {"Medium Time", "general date", "Short Date"}) {
            const jet::FieldPtr date = add(std::string("At ") + format, jet::dbDate);
            date->Properties().Append(date->CreateProperty("Format", jet::dbText, jet::Variant(format)));
        }
        add("Made", jet::dbDate);
        // Mixed has one descending field out of two, while Newest has a single descending field.
        jet::IndexPtr mixed = parts->CreateIndex("Mixed");
        mixed->Fields().Append(mixed->CreateField("Name"));
        jet::FieldPtr down = mixed->CreateField("Stock");
        down->SetAttributes(jet::dbDescending);
        mixed->Fields().Append(down);
        parts->Indexes().Append(mixed);
        jet::IndexPtr newest = parts->CreateIndex("Newest");
        jet::FieldPtr made = newest->CreateField("Made");
        made->SetAttributes(jet::dbDescending);
        newest->Fields().Append(made);
        parts->Indexes().Append(newest);
        Db->TableDefs().Append(parts);
    }
    Connect();
    TDaoTable& table = TableOn("parts", jet::dbOpenTable);
    // With UseCaptions on, the Caption property becomes the field's display label, so only Name
    // differs from its column name.
    table.SetUseCaptions(true);
    table.Open();

    const struct {
        const char* Name;
        TFieldType Type;
        const char* Label;
    } fields[] = {
        {"Id", ftAutoInc, "Id"},           {"Serial", ftInteger, "Serial"},
        {"Key", ftBytes, "Key"},           {"Stock", ftInteger, "Stock"},
        {"Name", ftString, "Part name"},   {"At Medium Time", ftTime, "At Medium Time"},
        {"At general date", ftDateTime, "At general date"},
        {"At Short Date", ftDate, "At Short Date"},
        {"Made", ftDateTime, "Made"},
    };
    ASSERT_EQ(table.FieldDefs().Count(), static_cast<int>(std::size(fields)));
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
        const auto& expected = fields[i];
        EXPECT_EQ(table.FieldDefs()[i].Name, expected.Name);
        EXPECT_EQ(table.FieldDefs()[i].DataType, expected.Type) << expected.Name;
        EXPECT_EQ(table.FieldByName(expected.Name).DisplayLabel(), expected.Label);
    }
    EXPECT_EQ(table.FieldDefs()[2].Precision, 47554944) << "the GUID marker";

    // Numbers and GUIDs that the engine makes are not written as defaults;
    // a plain default is.
    table.Append();
    EXPECT_TRUE(table.FieldByName("Id").IsNull());
    EXPECT_TRUE(table.FieldByName("Serial").IsNull());
    EXPECT_TRUE(table.FieldByName("Key").IsNull());
    EXPECT_EQ(table.FieldByName("Stock").AsString(), "7");
    table.Cancel();

    // DescFields lists the descending fields. ixDescending is set only when every field of the
    // index descends.
    const TIndexDefs& indexes = table.IndexDefs();
    ASSERT_EQ(indexes.Count(), 2);
    EXPECT_EQ(indexes[0].Fields, "Name;Stock");
    EXPECT_EQ(indexes[0].DescFields, "Stock");
    EXPECT_EQ(indexes[0].Options & ixDescending, 0u) << "not every field descends";
    EXPECT_EQ(indexes[1].DescFields, "Made");
    EXPECT_NE(indexes[1].Options & ixDescending, 0u);
}

TEST_F(DaoTableTest, OpenOptionsReachTheEngineAsTheSumOfTheirValues)
{
    MakeConfigTable(1);
    Connect();
    TDaoTable& table = ConfigTable();
    // Open options are given as a set of option bits, and OpenRecordset receives the sum of the
    // options' engine values.
    table.F_Set_OpenOptions(OOBit(dbDenyWrite) | OOBit(dbForwardOnly));
    table.Open();
    EXPECT_EQ(Recorder->Calls.back(), "OpenRecordset(config,2,257,3)");
}

TEST_F(DaoTableTest, TypesLockTypesAndOptionsTheEngineDoesNotKnowAreRefusedAtOpen)
{
    MakeConfigTable(1);
    Connect();
    // Each value is accepted by its setter. Only Open fails, with the engine's invalid-argument
    // error, and leaves the table closed.
    const std::function<void(TDaoTable&)> settings[] = {
        [](TDaoTable& t) { t.F_Set_TableType(3); },
        [](TDaoTable& t) { t.F_Set_LockType(0); },
        [](TDaoTable& t) { t.F_Set_LockType(99); },
        [](TDaoTable& t) { t.F_Set_OpenOptions(0x1000); },
        [](TDaoTable& t) { t.F_Set_OpenOptions(0x8000); },
    };
    for (const auto& set : settings) {
        TDaoTable& table = ConfigTable();
        set(table);
        try {
            table.Open();
            ADD_FAILURE() << "opened";
        } catch (const jet::EngineError& error) {
            EXPECT_EQ(error.Number(), jet::errInvalidArgument);
        }
        EXPECT_FALSE(table.Active());
    }
}

TEST_F(DaoTableTest, ShownGuidsReadAndTakeTheirBracedText)
{
    MakeTable("keys", {{"Id", jet::dbLong}, {"Key", jet::dbGUID}});
    Run("INSERT INTO keys (Id, Key) VALUES (1, {guid {12345678-9ABC-DEF0-1234-56789ABCDEF0}})");
    Connect();
    TDaoTable& table = TableOn("keys");
    // ShowGUID makes the display text the braced GUID alone, 38 characters wide, and lets SetText
    // take that same form.
    table.F_Set_ShowGUID(true);
    table.Open();
    TField& key = table.FieldByName("Key");
    EXPECT_EQ(key.DisplayText(), "{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    EXPECT_EQ(key.DisplayWidth(), 38);

    table.Edit();
    key.SetText("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(key.AsString(), "{guid {00000000-1111-2222-3333-444444444444}}");
    key.SetText("{0000-1111}");
    EXPECT_EQ(key.AsString(), "{guid {00000000-1111-2222-3333-444444444444}}") << "too short: ignored";
    table.Post();
    table.Close();
    table.Open();
    EXPECT_EQ(table.FieldByName("Key").DisplayText(), "{00000000-1111-2222-3333-444444444444}");

    table.Close();
    // With ShowGUID off again, the reopened field shows the raw engine text.
    table.F_Set_ShowGUID(false);
    table.Open();
    EXPECT_EQ(table.FieldByName("Key").DisplayText(), "{guid {00000000-1111-2222-3333-444444444444}}");
}

} // namespace
} // namespace daotabletest

namespace {

// Makes the protected Translate callable from the test.
struct TranslatingTable : TDaoTable {
    using TDaoTable::Translate;
};

TEST(DaoTableTranslate, CopiesAndWithTranslationConvertsToAndFromTheOemPage)
{
    // The conversion depends on the locale, so LC_ALL is set for the test and removed at its end.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    TranslatingTable table;
    std::string dest = "old";
    // Translate returns the number of bytes it wrote to dest: 5 here, the text copied as it is.
    EXPECT_EQ(table.Translate("caf\xC3\xA9", dest, true), 5);
    EXPECT_EQ(dest, "caf\xC3\xA9") << "without Translation the text is copied";
    table.SetTranslation(true);
    // With Translation on, the two-byte UTF-8 character becomes one byte, giving 4. The other
    // direction restores the 5-byte text.
    EXPECT_EQ(table.Translate("caf\xC3\xA9", dest, true), 4);
    EXPECT_EQ(dest, "caf\x82");
    EXPECT_EQ(table.Translate("caf\x82", dest, false), 5);
    EXPECT_EQ(dest, "caf\xC3\xA9");
    // A null source gives 0, and so does a source that is dest's own buffer. In both cases dest
    // keeps its text.
    EXPECT_EQ(table.Translate(nullptr, dest, true), 0);
    EXPECT_EQ(table.Translate(dest.c_str(), dest, true), 0);
    EXPECT_EQ(dest, "caf\xC3\xA9");
    unsetenv("LC_ALL");
}

} // namespace
