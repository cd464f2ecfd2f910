// Linked ODBC tables and pass-through queries anywhere a table of the file
// may stand: joins with the file's tables and another source's, subqueries,
// SELECT ... INTO, INSERT INTO ... SELECT, UPDATE and DELETE with conditions.
#include "OdbcFixture.h"

#include "platform/jet/odbc/OdbcDatabase.h"
#include "platform/jet/odbc/OdbcTableModule.h"
#include "platform/jet/core/SqliteConnection.h"

#include <functional>

using namespace jettest;

namespace {

// Fixture that links three tables of the ODBC source into the local file as Parts, Settings and
// Loose, and puts three texts into the local Notes table for the tests to join against.
class OdbcTableModule : public OdbcLinkFixture {
protected:
    void SetUp() override
    {
        OdbcLinkFixture::SetUp();
        Link("Parts", "parts", "ODBC;DSN=LabData;");
        // The same file through a second connection: another source.
        Link("Settings", "config", "ODBC;DSN=LabData;UID=second");
        Link("Loose", "loose", "ODBC;DSN=LabData;");
        // "Gear" differs only in case from the source's "gear", "bolt" matches exactly and
        // "spring" has no part; the join cases below depend on these three.
        for (const char* text : {"Gear", "bolt", "spring"})
            Local->Execute(std::string("INSERT INTO Notes ([Text]) VALUES (\"") + text + "\")");
    }

    // Runs sql as a snapshot and returns the values of field, in the order the recordset gives
    // them.
    Strings Rows(const std::string& sql, const std::string& field)
    {
        return ValuesOf(Local->OpenRecordset(sql, jet::dbOpenSnapshot), field);
    }
};

TEST_F(OdbcTableModule, LinkedTablesJoinAndNestWithTheFilesTablesAndAnotherSources)
{
    struct Case {
        const char* Sql;
        const char* Field;
        Strings Expected;
    };
    // From the results checked here and below: Parts holds washer (Id 1, price 0.05), bolt (Id 2,
    // 0.4) and gear (Id 3, 12.5). Settings holds three rows, and of their option values only "2"
    // equals a Parts Id. The price case keeps only bolt because 0.4 is inside [0.4, 12). Parts.Id
    // & "" turns the number into text so it compares with OptionValue, and gear's Id 3 matches
    // none of them. The cross count is 3 × 3 = 9.
    const Case cases[] = {
        // Texts compare as the engine compares them: "Gear" finds "gear".
        {"SELECT Parts.Name FROM Parts INNER JOIN Notes ON Parts.Name = Notes.[Text] ORDER BY Parts.Name", "Name",
         {"bolt", "gear"}},
        {"SELECT [Text] FROM Notes WHERE [Text] IN (SELECT Name FROM Parts WHERE Price > 1)", "Text", {"Gear"}},
        {"SELECT [Text] FROM Notes WHERE NOT EXISTS (SELECT * FROM Parts WHERE Parts.Name = Notes.[Text])", "Text",
         {"spring"}},
        {"SELECT Notes.[Text] FROM Notes LEFT JOIN Parts ON Notes.[Text] = Parts.Name WHERE Parts.Id IS NULL", "Text",
         {"spring"}},
        // Numbers go to the source as conditions; the answer is the same.
        {"SELECT Name FROM Parts, Notes WHERE Parts.Id = 3 AND Notes.[Text] = \"bolt\"", "Name", {"gear"}},
        {"SELECT Name FROM Parts, Notes WHERE Parts.Price >= 0.4 AND Parts.Price < 12 AND Notes.[Text] = \"bolt\"",
         "Name", {"bolt"}},
        // A linked table of another source.
        {"SELECT OptionValue FROM Settings INNER JOIN Parts ON Settings.OptionValue = Parts.Id & \"\" "
         "WHERE Parts.Name = \"gear\"", "OptionValue", {}},
        {"SELECT OptionValue FROM Settings INNER JOIN Parts ON Settings.OptionValue = Parts.Id & \"\"", "OptionValue",
         {"2"}},
        {"SELECT COUNT(*) AS N FROM Parts, Settings", "N", {"9"}},
    };
    // Each failure is reported with its statement.
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.Sql, c.Field), c.Expected) << c.Sql;
    // A dynaset over a join reads the same rows.
    EXPECT_EQ(ValuesOf(Local->OpenRecordset(cases[0].Sql, jet::dbOpenDynaset), "Name"), cases[0].Expected);
}

TEST_F(OdbcTableModule, SelectIntoCopiesALinkedTableWithItsFieldTypes)
{
    // Price < 1 keeps washer (0.05) and bolt (0.4), so 2 rows are copied.
    Local->Execute("SELECT Id, Name, Price, Made INTO Copy FROM Parts WHERE Price < 1");
    EXPECT_EQ(Local->RecordsAffected(), 2);
    const jet::TableDefPtr copy = Local->TableDefs().Item("Copy");
    // An empty Connect makes the copy a table of the file itself, not another link.
    EXPECT_TRUE(copy->Connect().empty());
    EXPECT_EQ(copy->Fields().Item("Name")->Type(), jet::dbText);
    EXPECT_EQ(copy->Fields().Item("Price")->Type(), jet::dbDouble);
    EXPECT_EQ(copy->Fields().Item("Made")->Type(), jet::dbDate);
    jet::RecordsetPtr rs = Local->OpenRecordset("SELECT * FROM Copy ORDER BY Id", jet::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields().Item("Made")->Value().VarType(), jet::varDate);
    EXPECT_EQ(jet::VarToStr(rs->Fields().Item("Name")->Value()), "washer");
}

// A table linked since the session first reached its source, and read on
// after the file's own tables changed and went back.
TEST_F(OdbcTableModule, LinksReachTablesMadeLaterAndReadOnAfterTheFilesSchemaWentBack)
{
    // The Notes condition keeps a single Notes row, so each Parts row comes out once, in Id order.
    EXPECT_EQ(Rows("SELECT Name FROM Parts, Notes WHERE Notes.[Text] = \"bolt\" ORDER BY Id", "Name"),
              Strings({"washer", "bolt", "gear"}));
    // Direct writes to the source itself, so this table exists only after the session has already
    // reached the source.
    Direct("CREATE TABLE later (Id INTEGER PRIMARY KEY, Code DECIMAL(10,2));"
           "INSERT INTO later VALUES (1, '12345.67');");
    Link("Later", "later", "ODBC;DSN=LabData;");
    EXPECT_EQ(Rows("SELECT Later.Id FROM Later, Notes WHERE Notes.[Text] = \"bolt\"", "Id"), Strings({"1"}));

    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"a rollback of a transaction that made a table",
         [&] {
             Workspace->BeginTrans();
             Local->Execute("CREATE TABLE Scratch (A TEXT(5))");
             // Reads through the link inside the transaction, before the rollback undoes the new
             // table.
             Rows("SELECT Name FROM Parts, Notes", "Name");
             Workspace->Rollback();
         }},
        // The SQLite driver says DECIMAL(10,2) is a text of 2 characters:
        // the copy's table is made, then its rows do not fit.
        {"a SELECT ... INTO that fails after making its table",
         [&] { EXPECT_NE(ErrorOf([&] { Local->Execute("SELECT Code INTO Copied FROM Later"); }), 0); }},
    };
    // After each change, the same read through the link must still give all three rows.
    for (const Case& c : cases) {
        c.Change();
        EXPECT_EQ(Rows("SELECT Name FROM Parts, Notes WHERE Notes.[Text] = \"bolt\" ORDER BY Id", "Name"),
                  Strings({"washer", "bolt", "gear"}))
            << c.What;
    }
}

// A server's money column reaches the file's statements as the file keeps
// currency: its exact text, every digit.
TEST_F(OdbcTableModule, CurrencyOfASourceReachesStatementsAsItsExactText)
{
    Direct("CREATE TABLE prices (Id INTEGER PRIMARY KEY, Amount TEXT);"
           "INSERT INTO prices VALUES (1, '922337203685477.5807'), (2, '-5.25'), (3, NULL);");
    // The test needs the ODBC database behind Db and stops if Db is of another kind.
    const auto source = std::dynamic_pointer_cast<jet::impl::OdbcDatabase>(Db);
    ASSERT_TRUE(source);
    // A separate in-memory SQLite connection, so the module is exercised without the file's own
    // tables.
    jet::sqlite::Connection sql(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    jet::impl::OdbcTableModule& module = jet::impl::OdbcTableModule::Register(sql);
    // The shape is described by the source, and column 1 is Amount.
    jet::impl::OdbcTableSource prices{source, "prices", "", source->Describe("prices")};
    prices.Shape.Columns[1].Type = jet::dbCurrency;  // as a server describes its money type
    jet::sqlite::Statement read =
        sql.Prepare("SELECT typeof(Amount), Amount FROM " + module.Reference("Prices", prices) + " ORDER BY Id");
    Strings values;
    while (read.Step())
        values.push_back(std::string(read.ColumnText(0)) + " " + std::string(read.ColumnText(1)));
    // The first amount has 19 significant digits, more than a double keeps exactly, so matching
    // its text shows it never went through floating point. A NULL amount gives the type null and
    // an empty text.
    EXPECT_EQ(values, Strings({"text 922337203685477.5807", "text -5.25", "null "}));
}

TEST_F(OdbcTableModule, InsertUpdateAndDeleteAcrossTheFileAndTheSource)
{
    // Price > 1 selects only gear, so Notes grows from 3 texts to 4.
    Local->Execute("INSERT INTO Notes ([Text]) SELECT Name FROM Parts WHERE Price > 1");
    EXPECT_EQ(Rows("SELECT COUNT(*) AS N FROM Notes", "N"), Strings({"4"}));

    Local->Execute("INSERT INTO Parts (Name, Price) SELECT [Text], 3 FROM Notes WHERE [Text] = \"spring\"");
    EXPECT_EQ(Local->RecordsAffected(), 1);
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'spring'"), "3.0");

    // Only bolt has both a note and a price under 1 (washer has no note, spring 3 and gear 12.5
    // are too dear), so 0.4 becomes 0.8.
    Local->Execute("UPDATE Parts SET Price = Price * 2 WHERE Name IN (SELECT [Text] FROM Notes) AND Price < 1");
    EXPECT_EQ(Local->RecordsAffected(), 1);
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'bolt'"), "0.8");
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'washer'"), "0.05");

    // gear, bolt and spring each have a note, so 3 rows go and only washer remains.
    Local->Execute("DELETE FROM Parts WHERE EXISTS (SELECT * FROM Notes WHERE Notes.[Text] = Parts.Name)");
    EXPECT_EQ(Local->RecordsAffected(), 3);
    EXPECT_EQ(DirectValue("SELECT group_concat(Name) FROM parts"), "washer");
}

TEST_F(OdbcTableModule, WritesKeepToTheWorkspacesTransactionAndEachStatementIsWhole)
{
    Workspace->BeginTrans();
    Local->Execute("UPDATE Parts SET Price = 99 WHERE Name IN (SELECT [Text] FROM Notes)");
    Local->Execute("INSERT INTO Notes ([Text]) VALUES (\"x\")");
    Workspace->Rollback();
    // 12.5 is gear's price before the update, so the rollback also undid the write made on the
    // source.
    EXPECT_EQ(DirectValue("SELECT MAX(Price) FROM parts"), "12.5");

    // The second row breaks the source's unique index: the first is not kept.
    Local->Execute("INSERT INTO Notes ([Text]) VALUES (\"washer\")");
    EXPECT_EQ(ErrorOf([&] { Local->Execute("INSERT INTO Parts (Name) SELECT [Text] FROM Notes ORDER BY [Text] DESC"); }),
              jet::errOdbcCallFailed);
    // The count of 3 shows that no row of the failed statement stayed.
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM parts"), "3");
}

TEST_F(OdbcTableModule, RowsWithoutAKeyAndPassThroughRowsAreReadOnly)
{
    // Loose has two rows, a and b.
    EXPECT_EQ(Rows("SELECT Word FROM Loose, Notes WHERE Notes.[Text] = \"bolt\" ORDER BY Word", "Word"),
              Strings({"a", "b"}));
    // With "a" in Notes the DELETE would match a row, so the refusal comes from Loose being
    // read-only, not from an empty match.
    Local->Execute("INSERT INTO Notes ([Text]) VALUES (\"a\")");
    EXPECT_EQ(ErrorOf([&] { Local->Execute("DELETE FROM Loose WHERE Word IN (SELECT [Text] FROM Notes)"); }),
              jet::errReadOnly);

    // A query with a Connect text is passed through: its SQL, with SQLite's || and typeof, is sent
    // to the source unchanged.
    jet::QueryDefPtr query = Local->CreateQueryDef("Tags", "");
    query->SetConnect("ODBC;DSN=LabData;");
    query->SetSQL("SELECT Name, Name || '/' || typeof(Price) AS Tag FROM parts ORDER BY Id");
    // "Gear" in Notes still matches gear, as in the joins above.
    EXPECT_EQ(Rows("SELECT Tag FROM Tags INNER JOIN Notes ON Tags.Name = Notes.[Text]", "Tag"),
              Strings({"bolt/real", "gear/real"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) AS N FROM Tags", "N"), Strings({"3"}));
    Local->Execute("INSERT INTO Notes ([Text]) SELECT Tag FROM Tags WHERE Name = \"washer\"");
    // Rows read from the pass-through query can be copied into a local table, and the old
    // dialect's * wildcard finds the copied text.
    EXPECT_EQ(Rows("SELECT [Text] FROM Notes WHERE [Text] LIKE \"*/*\"", "Text"), Strings({"washer/real"}));
    EXPECT_EQ(ErrorOf([&] { Local->Execute("UPDATE Tags SET Tag = \"x\""); }), jet::errReadOnly);
}

} // namespace
