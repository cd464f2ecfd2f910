// ODBC sources as databases: definitions from the driver's catalog,
// statements of the engine's dialect rewritten for the source, transactions,
// errors of the driver manager, and the ODBC direct workspace.
#include "OdbcFixture.h"

#include "platform/jet/odbc/OdbcApi.h"

using namespace jettest;

namespace {

using OdbcDatabase = OdbcFixture;

TEST_F(OdbcDatabase, TablesAndViewsAreTableDefsWithFieldsAndIndexes)
{
    std::vector<std::string> names;
    // Collects every non-system table and view name; the sort makes the comparison independent of
    // the order the driver's catalog lists them in.
    for (int i = 0; i < Db->TableDefs().Count(); ++i) {
        const jet::TableDefPtr table = Db->TableDefs().Item(i);
        if ((table->Attributes() & jet::dbSystemObject) == 0)
            names.push_back(table->Name());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Strings({"cheap", "config", "loose", "parts"}));
    // The lookup is in upper case while SQLite stores the name in lower case, so this also shows
    // that names match regardless of letter case and that the source's own bookkeeping table
    // carries dbSystemObject.
    EXPECT_NE(Db->TableDefs().Item("SQLITE_SEQUENCE")->Attributes() & jet::dbSystemObject, 0);

    const jet::TableDefPtr parts = Db->TableDefs().Item("Parts");  // any letter case
    EXPECT_EQ(parts->Name(), "parts");
    struct Expected {
        const char* name;
        int type;
        int size;
        bool required;
        std::string defaultValue;
        bool autoIncrement;
    };
    // A text default comes back in the engine's double-quoted form ("bolt"). Memo and long binary
    // fields report size 0, and only Id reports the auto-increment attribute.
    const Expected fields[] = {
        {"Id", jet::dbLong, 4, false, "", true},          {"Name", jet::dbText, 40, true, "\"bolt\"", false},
        {"Price", jet::dbDouble, 8, false, "", false},    {"Made", jet::dbDate, 8, false, "", false},
        {"Note", jet::dbMemo, 0, false, "", false},       {"Photo", jet::dbLongBinary, 0, false, "", false},
    };
    ASSERT_EQ(parts->Fields().Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const jet::FieldPtr field = parts->Fields().Item(i);
        const Expected& want = fields[i];
        EXPECT_EQ(field->Name(), want.name);
        EXPECT_EQ(field->Type(), want.type) << want.name;
        EXPECT_EQ(field->Size(), want.size) << want.name;
        EXPECT_EQ(field->Required(), want.required) << want.name;
        EXPECT_EQ(field->DefaultValue(), want.defaultValue) << want.name;
        EXPECT_EQ((field->Attributes() & jet::dbAutoIncrField) != 0, want.autoIncrement) << want.name;
    }
    // The primary key and the unique index on Name.
    int primary = 0;
    bool nameIndex = false;
    // Every index is scanned: exactly one must be primary, and it must start with Id. The unique
    // index PartName must cover a single field.
    for (int i = 0; i < parts->Indexes().Count(); ++i) {
        const jet::IndexPtr index = parts->Indexes().Item(i);
        if (index->Primary()) {
            ++primary;
            EXPECT_EQ(index->Fields().Item(0)->Name(), "Id");
        }
        if (index->Name() == "PartName") {
            nameIndex = true;
            EXPECT_TRUE(index->Unique());
            EXPECT_EQ(index->Fields().Count(), 1);
        }
    }
    EXPECT_EQ(primary, 1);
    EXPECT_TRUE(nameIndex);

    const jet::TableDefPtr config = Db->TableDefs().Item("config");
    // The config table's primary key spans two fields. The loop checks only the primary index and
    // passes if the table has none.
    for (int i = 0; i < config->Indexes().Count(); ++i) {
        if (config->Indexes().Item(i)->Primary()) {
            EXPECT_EQ(config->Indexes().Item(i)->Fields().Count(), 2);
        }
    }

    // Definitions change on the source through its DDL; a change of a field
    // that is there has no common form, nor has a link inside a source.
    EXPECT_EQ(ErrorOf([&] { parts->Fields().Item("Name")->SetSize(80); }), jet::errNotSupported);
    // A linked table whose link points back into an ODBC source is refused just like changing a
    // field's size.
    EXPECT_EQ(ErrorOf([&] { Db->CreateTableDef("New", 0, "parts", "ODBC;DSN=LabData;"); }), jet::errNotSupported);
    Db->TableDefs().Delete("loose");
    // Deleting the TableDef drops the table at the source. The count read straight from
    // sqlite_master proves it, and the collection no longer finds it.
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'loose'"), "0");
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Item("loose"); }), jet::errItemNotFound);
}

// Another program makes a table at the source while the database is open:
// it opens by name; the TableDefs list shows it once refreshed.
TEST_F(OdbcDatabase, ATableMadeAtTheSourceLaterOpensByName)
{
    // The first recordset loads the table list before fresh exists at the source, so the later
    // opens must find fresh by name without a Refresh.
    EXPECT_EQ(Db->OpenRecordset("parts", jet::dbOpenSnapshot)->Fields().Count(), 6);
    Direct("CREATE TABLE fresh (Word TEXT); INSERT INTO fresh VALUES ('new');");
    for (const int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot})
        EXPECT_EQ(jet::VarToStr(Db->OpenRecordset("fresh", type)->Fields().Item("Word")->Value()), "new") << type;
    // A name that exists neither in the list nor at the source gives errInputTableNotFound.
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("stale", jet::dbOpenSnapshot); }), jet::errInputTableNotFound);
}

// SQLite has no ALTER INDEX: a renamed index is made anew from the
// statement the source kept, whatever form its name took there.
TEST_F(OdbcDatabase, ARenamedIndexOfSqliteKeepsItsConditionWhateverItsNamesForm)
{
    // The five forms cover plain, double-quoted with doubled inner quotes (lower case, IF NOT
    // EXISTS), bracketed, back-quoted and schema-qualified names. Each has the same WHERE
    // condition.
    const char* const forms[] = {
        "CREATE INDEX plain ON loose (Word) WHERE Word > 'a'",
        "create index if not exists \"say \"\"what\"\"\" on loose (Word) where Word > 'a'",
        "CREATE INDEX [brack ets] ON loose (Word) WHERE Word > 'a'",
        "CREATE INDEX `back` ON loose(Word) WHERE Word > 'a'",
        "CREATE INDEX main.qualified ON loose (Word) WHERE Word > 'a'",
    };
    for (const char* form : forms) {
        Direct(form);
        // The refresh is needed because each index was made behind the engine's back.
        Db->TableDefs().Refresh();
        const jet::TableDefPtr loose = Db->TableDefs().Item("loose");
        ASSERT_EQ(loose->Indexes().Count(), 1) << form;
        loose->Indexes().Item(0)->SetName("Renamed");
        // At the source the renamed index is stored as the table-qualified name loose.Renamed,
        // while the engine still reports just Renamed.
        EXPECT_EQ(DirectValue("SELECT group_concat(name) FROM sqlite_master WHERE type = 'index'"
                              " AND tbl_name = 'loose'"),
                  "loose.Renamed")
            << form;
        EXPECT_EQ(loose->Indexes().Item(0)->Name(), "Renamed");
        const std::string sql = DirectValue("SELECT sql FROM sqlite_master WHERE name = 'loose.Renamed'");
        EXPECT_NE(sql.find("\"loose.Renamed\""), std::string::npos) << sql;
        EXPECT_NE(sql.find("Word > 'a'"), std::string::npos) << sql;
        // Dropping the index lets the next form start from a table with no index again, so the
        // count of 1 holds.
        Direct("DROP INDEX \"loose.Renamed\"");
    }
}

TEST_F(OdbcDatabase, ExecuteRewritesTheDialectForTheSource)
{
    // The rewrite must handle bracketed names in another case, the * wildcard, the double-quoted
    // string and the #m/d/yyyy# date. Only bolt matches, so its 0.4 doubles to 0.8.
    Db->Execute("UPDATE [Parts] SET [price] = Price * 2 WHERE Name LIKE \"b*\" AND Made < #3/15/2024#");
    EXPECT_EQ(Db->RecordsAffected(), 1);
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'bolt'"), "0.8");
    Db->Execute("DELETE * FROM loose WHERE Word = \"a\"");
    EXPECT_EQ(Db->RecordsAffected(), 1);
    // A literal % of a pattern stays literal.
    Db->Execute("INSERT INTO loose (Word) VALUES (\"50%\")");
    // After the insert, loose holds b and 50%. The ? becomes a one-character wildcard but % must
    // match itself, so only "50%" turns into x.
    Db->Execute("UPDATE loose SET Word = 'x' WHERE Word LIKE \"5?%\"");
    EXPECT_EQ(Db->RecordsAffected(), 1);
    EXPECT_EQ(ErrorOf([&] { Db->Execute("SELECT * FROM parts"); }), jet::errCannotExecuteSelect);
    // The source's own SQL, untouched.
    Db->Execute("UPDATE loose SET Word = Word || '!'", jet::dbSQLPassThrough);
    // loose now holds b! and x!. With ORDER BY the first row's value b! is what is compared, which
    // shows that || ran as SQLite concatenation.
    EXPECT_EQ(DirectValue("SELECT Word FROM loose ORDER BY Word"), "b!");

    // A query of the session with a parameter.
    jet::QueryDefPtr query =
        Db->CreateQueryDef("Dearer", "PARAMETERS [Least] Double; SELECT Name FROM parts WHERE Price >= [Least]");
    EXPECT_EQ(Db->QueryDefs().Count(), 1);
    EXPECT_EQ(query->Type(), jet::dbQSelect);
    // Opening before Least has a value fails with errTooFewParameters.
    EXPECT_EQ(ErrorOf([&] { query->OpenRecordset(); }), jet::errTooFewParameters);
    // The value is given as the text "0.5" to a parameter declared Double.
    query->Parameters().Item("Least")->SetValue(jet::Variant("0.5"));
    // The prices are now washer 0.05, bolt 0.8 and gear 12.5, so Price >= 0.5 yields bolt and gear
    // in that order.
    EXPECT_EQ(ValuesOf(query->OpenRecordset(jet::dbOpenSnapshot), "Name"), Strings({"bolt", "gear"}));
    // cheap is a view of the source, read like a table. After bolt was doubled it still lists
    // washer then bolt.
    EXPECT_EQ(ValuesOf(Db->OpenRecordset("cheap", jet::dbOpenSnapshot), "Name"), Strings({"washer", "bolt"}));
}

TEST_F(OdbcDatabase, TransactionsCommitAndRollBackThroughTheDriver)
{
    Workspace->BeginTrans();
    Db->Execute("DELETE FROM loose");
    // The transactions nest. The inner rollback undoes only the inner insert, leaving loose empty
    // from the outer delete. The outer rollback then restores a and b.
    Workspace->BeginTrans();
    Db->Execute("INSERT INTO loose (Word) VALUES ('inner')");
    Workspace->Rollback();
    EXPECT_EQ(ValuesOf(Db->OpenRecordset("loose", jet::dbOpenSnapshot), "Word"), Strings());
    Workspace->Rollback();
    EXPECT_EQ(ValuesOf(Db->OpenRecordset("loose", jet::dbOpenSnapshot), "Word"), Strings({"a", "b"}));

    Workspace->BeginTrans();
    Db->Execute("INSERT INTO loose (Word) VALUES ('kept')");
    Workspace->CommitTrans(jet::dbForceOSFlush);
    // a, b and the committed kept make three rows, counted directly at the source.
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM loose"), "3");
}

TEST_F(OdbcDatabase, AMissingSourceGivesTheDriverManagersMessage)
{
    struct Case {
        const char* name;
        const char* connect;
        const char* message;
    };
    // NoSuch is an unknown DSN. Archive names a driver whose library the driver manager reports in
    // its message, so both the engine's text and the driver manager's text are expected.
    for (const Case& c : {Case{"NoSuch", "ODBC;DSN=NoSuch;", "Data source name not found"},
                          Case{"Archive", "ODBC;DSN=Archive;", "libtext.so"}}) {
        try {
            Workspace->OpenDatabase(c.name, true, false, c.connect);
            ADD_FAILURE() << c.name << " opened";
        } catch (const jet::EngineError& error) {
            EXPECT_EQ(error.Number(), jet::errOdbcConnectFailed);
            EXPECT_NE(error.Description().find(std::string("ODBC--connection to '") + c.name + "' failed."),
                      std::string::npos)
                << error.Description();
            EXPECT_NE(error.Description().find(c.message), std::string::npos) << error.Description();
        }
        // The driver manager's own message heads the engine's errors.
        ASSERT_GE(Engine->Errors().Count(), 2);
        // The first error in the collection is the driver manager's message and the last is the
        // engine's errOdbcConnectFailed.
        EXPECT_NE(Engine->Errors().Item(0)->Description().find(c.message), std::string::npos);
        EXPECT_EQ(Engine->Errors().Item(Engine->Errors().Count() - 1)->Number(), jet::errOdbcConnectFailed);
    }
    // A statement the source refuses says why too.
    try {
        // The missing table nowhere makes the source refuse the statement, and the source's
        // message must name it.
        Db->Execute("UPDATE nowhere SET a = 1");
        ADD_FAILURE() << "ran";
    } catch (const jet::EngineError& error) {
        EXPECT_EQ(error.Number(), jet::errOdbcCallFailed);
        EXPECT_NE(error.Description().find("nowhere"), std::string::npos) << error.Description();
    }
}

TEST_F(OdbcDatabase, ConnectTellsTheSourceAndCloseEndsIt)
{
    // rfind with position 0 tests that Connect starts with the given connect string.
    EXPECT_EQ(Db->Connect().rfind("ODBC;DSN=LabData;", 0), 0u) << Db->Connect();
    EXPECT_EQ(Db->Name(), "LabData");
    EXPECT_EQ(Db->CollatingOrder(), jet::dbSortUndefined);
    EXPECT_FALSE(Db->Version().empty());
    EXPECT_EQ(Workspace->Databases().Count(), 1);
    // This recordset is opened before Close, so it shows that Close also ends recordsets already
    // open.
    jet::RecordsetPtr rs = Db->OpenRecordset("parts", jet::dbOpenDynaset);
    Db->Close();
    EXPECT_EQ(Workspace->Databases().Count(), 0);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), jet::errObjectClosed);
    EXPECT_EQ(ErrorOf([&] { Db->Execute("DELETE FROM loose"); }), jet::errObjectClosed);
}

TEST_F(OdbcDatabase, AnOdbcDirectWorkspaceConnectsAndKeepsItsCursorDriver)
{
    jet::WorkspacePtr direct = Engine->CreateWorkspace("Direct", "someone", "secret", jet::dbUseODBC);
    EXPECT_EQ(direct->DefaultCursorDriver(), jet::dbUseDefaultCursor);
    // 7 is not one of the cursor-driver values and is refused with errInvalidArgument.
    EXPECT_EQ(ErrorOf([&] { direct->SetDefaultCursorDriver(7); }), jet::errInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { direct->CreateDatabase("x.mdb", ";LANGID=0x0409"); }), jet::errNotSupported);
    for (const int driver : {jet::dbUseODBCCursor, jet::dbUseServerCursor, jet::dbUseClientBatchCursor,
                             jet::dbUseDefaultCursor}) {
        direct->SetDefaultCursorDriver(driver);
        EXPECT_EQ(direct->DefaultCursorDriver(), driver);
        jet::DatabasePtr connection =
            direct->OpenConnection("LabData", jet::dbDriverNoPrompt, false, "ODBC;DSN=LabData;");
        // Each of the four cursor drivers must give a dynamic recordset with the rows in Id order.
        jet::RecordsetPtr rs = connection->OpenRecordset("SELECT Name FROM parts ORDER BY Id", jet::dbOpenDynamic);
        EXPECT_EQ(rs->Type(), jet::dbOpenDynamic);
        EXPECT_EQ(ValuesOf(rs, "Name"), Strings({"washer", "bolt", "gear"})) << driver;
        connection->Close();
    }
    // Without cursors a source gives its rows forward, to read.
    direct->SetDefaultCursorDriver(jet::dbUseNoCursor);
    // With dbUseNoCursor, a dynaset request is downgraded to a forward-only recordset that cannot
    // be updated.
    jet::DatabasePtr connection = direct->OpenConnection("", 0, false, "ODBC;DSN=LabData;");
    jet::RecordsetPtr rs = connection->OpenRecordset("parts", jet::dbOpenDynaset);
    EXPECT_EQ(rs->Type(), jet::dbOpenForwardOnly);
    EXPECT_FALSE(rs->Updatable());
    // The Jet workspace has no cursor driver, as the old engine's had none.
    EXPECT_EQ(ErrorOf([&] { Workspace->DefaultCursorDriver(); }), jet::errNotSupported);
}

TEST(OdbcConnectionString, LeavesOutTheTypeAndEmptyItemsAndNamesTheSource)
{
    // The ODBC; type and the empty PWD= item are dropped. The DSN already present is kept, so the
    // name adds nothing.
    EXPECT_EQ(jet::odbc::ConnectionString("ODBC;UID=Admin;PWD=;DSN=Lab;", "Lab"), "UID=Admin;DSN=Lab;");
    // The type is removed in any letter case. A braced value keeps its semicolon, and a trailing
    // semicolon is added. An empty name adds no DSN.
    EXPECT_EQ(jet::odbc::ConnectionString("odbc;DSN=Lab;PWD={a;b}", ""), "DSN=Lab;PWD={a;b};");
    // With nothing but a name, the name becomes the DSN.
    EXPECT_EQ(jet::odbc::ConnectionString("", "Lab"), "DSN=Lab;");
    // A string that names a DRIVER gets no DSN from the name.
    EXPECT_EQ(jet::odbc::ConnectionString("ODBC;DRIVER=SQLite3;Database=/x.db", "ignored"),
              "DRIVER=SQLite3;Database=/x.db;");
    // Both the connect string and the name hold only empty items, so nothing is left.
    EXPECT_EQ(jet::odbc::ConnectionString("ODBC;", "DATABASE=;DSN="), "");
}

} // namespace

// A make-table on the source copies every row and field of its SELECT, into
// a new table of the source or of a database file of ours.
TEST_F(OdbcDatabase, AMakeTableCopiesEveryRowIntoTheSourceOrAFile)
{
    // The SELECT ... INTO without IN makes the new table at the source itself, with rows in Id
    // order.
    Db->Execute("SELECT Name, Price INTO Copied FROM parts ORDER BY Id");
    EXPECT_EQ(DirectValue("SELECT group_concat(Name || '=' || Price, ' ') FROM Copied"),
              "washer=0.05 bolt=0.4 gear=12.5");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("copy.mdb").toStdString();
    Workspace->CreateDatabase(file, ";LANGID=0x0409;CP=1252;COUNTRY=0")->Close();
    // With IN, the new table goes into the .mdb file made just before. Only washer (0.05) and bolt
    // (0.4) have Price < 1.
    Db->Execute("SELECT Name, Price INTO Cheap IN '" + file + "' FROM parts WHERE Price < 1 ORDER BY Id");
    const jet::DatabasePtr copy = Workspace->OpenDatabase(file, false, true, "");
    const jet::RecordsetPtr rows = copy->OpenRecordset("Cheap", jet::dbOpenSnapshot);
    EXPECT_EQ(ValuesOf(rows, "Name"), Strings({"washer", "bolt"}));
    // ValuesOf is called a second time on the same recordset, so it is moved back to the first row
    // before reading Price.
    rows->MoveFirst();
    EXPECT_EQ(ValuesOf(rows, "Price"), Strings({"0.05", "0.4"}));
    copy->Close();
}

// A make-table into a database file whose rows do not fit its new table
// leaves the file without the table. (The SQLite driver says DECIMAL(10,2)
// is a text of 2 characters.)
TEST_F(OdbcDatabase, AMakeTableIntoAFileThatFailsLeavesNoTableThere)
{
    // The row with '12345.67' cannot fit a text of 2 characters, so copying it into the new table
    // fails.
    Direct("CREATE TABLE later (Id INTEGER PRIMARY KEY, Code DECIMAL(10,2));"
           "INSERT INTO later VALUES (1, '1'), (2, '12345.67');");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("copy.mdb").toStdString();
    Workspace->CreateDatabase(file, ";LANGID=0x0409;CP=1252;COUNTRY=0")->Close();
    // Any error number counts; the test is only that the make-table fails.
    EXPECT_NE(ErrorOf([&] { Db->Execute("SELECT Id, Code INTO Copied IN '" + file + "' FROM later ORDER BY Id"); }), 0);
    const jet::DatabasePtr copy = Workspace->OpenDatabase(file, false, true, "");
    // After the failure the file must have no Copied table at all, not even an empty one.
    EXPECT_EQ(ErrorOf([&] { copy->TableDefs().Item("Copied"); }), jet::errItemNotFound);
    copy->Close();
}
