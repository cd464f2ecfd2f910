// A database file of ours reaching an ODBC source: tables linked from the
// source, and pass-through queries.
#include "OdbcFixture.h"

using namespace jettest;

namespace {

using OdbcLink = OdbcLinkFixture;

TEST_F(OdbcLink, ALinkedTableReadsAndWritesAtTheSource)
{
    // The connect string carries both a user and a password. With no dbAttachSavePWD in the
    // attributes, the link is expected to keep the user and drop the password, unlike the
    // kept-password case in the next test.
    Link("Prices", "parts", "ODBC;DSN=LabData;UID=op;PWD=secret");
    const jet::TableDefPtr link = Local->TableDefs().Item("Prices");
    EXPECT_NE(link->Attributes() & jet::dbAttachedODBC, 0);
    EXPECT_EQ(link->Connect(), "ODBC;DSN=LabData;UID=op");  // the password is not kept
    EXPECT_EQ(link->SourceTableName(), "parts");
    // The six fields are the columns of the fixture's parts table. Its DATETIME column Made must
    // surface as the engine's date type.
    EXPECT_EQ(link->Fields().Count(), 6);
    EXPECT_EQ(link->Fields().Item("Made")->Type(), jet::dbDate);

    jet::RecordsetPtr rs = Local->OpenRecordset("Prices");
    // Opened by name with no type given, the linked table comes as a dynaset. It is updatable
    // because parts has a primary key.
    EXPECT_EQ(rs->Type(), jet::dbOpenDynaset);
    ASSERT_TRUE(rs->Updatable());
    // Edit needs a current record, so FindFirst must place the recordset on gear first.
    rs->FindFirst("Name = \"gear\"");
    rs->Edit();
    rs->Fields().Item("Price")->SetValue(jet::Variant(11.0));
    rs->Update();
    // Only Name is set here. Id comes from the source's AUTOINCREMENT, and Price stays Null.
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("cam"));
    rs->Update();
    // These reads go to the SQLite file directly, so they prove the writes reached the source.
    // SQLite prints the REAL value 11 as "11.0".
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'gear'"), "11.0");
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM parts WHERE Name = 'cam'"), "1");

    // Of washer 0.05, bolt 0.4, gear 11 and cam Null, only gear passes Price > 1. Cam's Null fails
    // the comparison.
    EXPECT_EQ(ValuesOf(Local->OpenRecordset("SELECT Name FROM [Prices] WHERE Price > 1 ORDER BY Name",
                                          jet::dbOpenSnapshot),
                     "Name"),
              Strings({"gear"}));
    Local->Execute("DELETE * FROM Prices WHERE Name = \"cam\"");
    EXPECT_EQ(Local->RecordsAffected(), 1);
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM parts WHERE Name = 'cam'"), "0");

    // The file keeps the link: opened again, it reaches the source again.
    Local->Close();
    // The file is reopened with no connect string, so the stored TableDef alone must lead back to
    // the source. With cam deleted, the three fixture rows remain.
    Local = Workspace->OpenDatabase(PathOf());
    EXPECT_EQ(ValuesOf(Local->OpenRecordset("Prices", jet::dbOpenSnapshot), "Name"),
              Strings({"washer", "bolt", "gear"}));
}

TEST_F(OdbcLink, AKeptPasswordRefreshAndWhatALinkCannotDo)
{
    // dbAttachSavePWD asks the link to keep the password in its Connect string.
    Link("Kept", "loose", "ODBC;DSN=LabData;PWD=secret", jet::dbAttachSavePWD);
    EXPECT_EQ(Local->TableDefs().Item("Kept")->Connect(), "ODBC;DSN=LabData;PWD=secret");

    Link("Parts", "parts", "ODBC;DSN=LabData;");
    jet::TableDefPtr link = Local->TableDefs().Item("Parts");
    Direct("ALTER TABLE parts ADD COLUMN Weight DOUBLE");
    // RefreshLink rereads the source's columns, so the field added by ALTER TABLE brings the count
    // from six to seven.
    link->RefreshLink();
    EXPECT_EQ(Local->TableDefs().Item("Parts")->Fields().Count(), 7);

    // A source without the table, a source that is not there.
    EXPECT_EQ(ErrorOf([&] { Link("Lost", "nothing", "ODBC;DSN=LabData;"); }), jet::errInputTableNotFound);
    // An unknown DSN fails when connecting, which gives an error apart from that of a missing
    // table.
    EXPECT_EQ(ErrorOf([&] { Link("Away", "parts", "ODBC;DSN=NoSuch;"); }), jet::errOdbcConnectFailed);
    // Through a link, the table type is refused, though OdbcRecordset opens parts as table-type on
    // the ODBC database itself.
    EXPECT_EQ(ErrorOf([&] { Local->OpenRecordset("Parts", jet::dbOpenTable); }), jet::errInvalidOperation);
}

TEST_F(OdbcLink, TheWorkspacesTransactionCoversTheLinkedSource)
{
    Link("Parts", "parts", "ODBC;DSN=LabData;");
    // One workspace transaction spans an UPDATE at the ODBC source and an INSERT into the local
    // Notes table, so the Rollback must undo both.
    Workspace->BeginTrans();
    Local->Execute("UPDATE Parts SET Price = 99");
    Local->Execute("INSERT INTO Notes ([Text]) VALUES (\"x\")");
    Workspace->Rollback();
    // MAX(Price) back at 12.5 shows that setting every price to 99 was undone at the source.
    EXPECT_EQ(DirectValue("SELECT MAX(Price) FROM parts"), "12.5");
    EXPECT_EQ(ValuesOf(Local->OpenRecordset("Notes"), "Text"), Strings());
    Workspace->BeginTrans();
    Local->Execute("UPDATE Parts SET Price = 1 WHERE Name = \"gear\"");
    Workspace->CommitTrans();
    // The committed 1 is stored as REAL in the DOUBLE column, which SQLite prints as "1.0".
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'gear'"), "1.0");
}

TEST_F(OdbcLink, APassThroughQuerySendsItsSqlUnchangedAndIsKept)
{
    // The query is created with empty SQL. Giving it an ODBC Connect before its SQL makes it
    // pass-through, so the SQL below is SQLite's (|| and typeof), not the engine's.
    jet::QueryDefPtr query = Local->CreateQueryDef("Tags", "");
    query->SetConnect("ODBC;DSN=LabData;");
    query->SetSQL("SELECT Name || '/' || typeof(Price) AS Tag FROM parts ORDER BY Id");
    EXPECT_EQ(query->Type(), jet::dbQSQLPassThrough);
    // No parameters are parsed out of pass-through SQL.
    EXPECT_EQ(query->Parameters().Count(), 0);
    jet::RecordsetPtr rs = query->OpenRecordset(jet::dbOpenDynaset);
    // A dynaset is asked for, but a pass-through query returning records gives a read-only
    // snapshot.
    EXPECT_EQ(rs->Type(), jet::dbOpenSnapshot);
    EXPECT_FALSE(rs->Updatable());
    // All three prices (0.05, 0.4 and 12.5) are stored as REAL, so typeof gives real for each row
    // in Id order.
    EXPECT_EQ(ValuesOf(rs, "Tag"), Strings({"washer/real", "bolt/real", "gear/real"}));
    // A query that returns records cannot be run with Execute.
    EXPECT_EQ(ErrorOf([&] { query->Execute(); }), jet::errCannotExecuteSelect);

    jet::QueryDefPtr action = Local->CreateQueryDef("Clear", "");
    action->SetConnect("ODBC;DSN=LabData;");
    // With ReturnsRecords false, the pass-through query is an action: Execute runs it, and
    // OpenRecordset is refused.
    action->SetReturnsRecords(false);
    // rowid 1 is the first row inserted into loose, 'a', so one of the two rows remains.
    action->SetSQL("DELETE FROM loose WHERE rowid = 1");
    action->Execute();
    EXPECT_EQ(Local->RecordsAffected(), 1);
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM loose"), "1");
    EXPECT_EQ(ErrorOf([&] { action->OpenRecordset(); }), jet::errInvalidOperation);

    // The file keeps both with their sources.
    Local->Close();
    Local = Workspace->OpenDatabase(PathOf());
    jet::QueryDefPtr kept = Local->QueryDefs().Item("Tags");
    EXPECT_EQ(kept->Connect(), "ODBC;DSN=LabData;");
    EXPECT_TRUE(kept->ReturnsRecords());
    EXPECT_FALSE(Local->QueryDefs().Item("Clear")->ReturnsRecords());
    // Opening the kept query by name runs its SQL again over its kept Connect string, giving the
    // three parts rows.
    EXPECT_EQ(ValuesOf(Local->OpenRecordset("Tags"), "Tag").size(), 3u);
    // Once kept, the pass-through query refuses a connect string that is not ODBC.
    EXPECT_EQ(ErrorOf([&] { kept->SetConnect(";DATABASE=x.mdb"); }), jet::errInvalidOperation);
    // Without its source it is a query of the engine again.
    jet::QueryDefPtr clear = Local->QueryDefs().Item("Clear");
    // With Connect cleared, the SQL is parsed by the engine again, so its DELETE * syntax is
    // accepted and the type is derived as dbQDelete.
    clear->SetConnect("");
    clear->SetSQL("DELETE * FROM Notes");
    EXPECT_EQ(clear->Type(), jet::dbQDelete);
}

} // namespace
