/*
 * Exercises editing through TDaoTable against a small database: posting, appending and inserting,
 * deleting, batch mode, rollbacks, and SQL texts and stored queries with parameters. Most tests
 * work on the table keys built by MakeKeys, whose unique primary key on ID lets a second record of
 * ID 1 or 2 provoke an engine refusal; the OnPostError, OnEditError and OnDeleteError handlers
 * answer such refusals with daAbort, daRetry or daFail. WatchedTable records what reaches the add
 * and post hooks, and FieldChanges records which field changes a dataset reports to its data
 * links. Tests that need a locked record open a second table on the same database with pessimistic
 * locking.
 */
#include "DaoTableFixture.h"

#include "platform/system/Abort.h"

namespace daotabletest {
namespace {

// The table with the hooks that a post reaches written down, and its
// record fetch and active record reachable.
class WatchedTable : public TDaoTable {
public:
    // One entry per InternalPost: the active record's bookmark flag and whether the engine's
    // cursor stood at Eof.
    struct Posted {
        TBookmarkFlag Flag;
        bool CursorAfterLast;
    };
    std::vector<Posted> Posts;
    // The `append` of each InternalAddRecord.
    std::vector<bool> Adds;

    // GetRecord of the record after or before the cursor, into a buffer of
    // its own.
    TGetResult FetchNeighbour(TGetMode mode)
    {
        // A separate buffer keeps the fetch from overwriting the active record, so the current
        // record and state can still be checked afterwards.
        const std::unique_ptr<TRecordBuffer> buffer = AllocRecordBuffer();
        return GetRecord(*buffer, mode);
    }
    // The engine handle kept in the active record buffer; 0 for a record appended at the end.
    std::int32_t ActiveHandle() const { return static_cast<const TDaoRecordBuffer*>(ActiveRecord())->Handle; }
    // A field's text as the old-value state shows it.
    std::string OldText(const std::string& fieldName)
    {
        // The previous state must be restored, or the table would stay in dsOldValue after the
        // read.
        const TDataSetState state = SetTempState(dsOldValue);
        const std::string text = FieldByName(fieldName).AsString();
        RestoreState(state);
        return text;
    }

protected:
    void InternalAddRecord(TRecordBuffer& buffer, bool append) override
    {
        Adds.push_back(append);
        TDaoTable::InternalAddRecord(buffer, append);
    }
    void InternalPost() override
    {
        // Taken before the base call, while the record is still the one being posted.
        Posts.push_back({GetBookmarkFlag(*ActiveRecord()), Recordset()->Eof()});
        TDaoTable::InternalPost();
    }
};

// Every field change a dataset tells its views of.
class FieldChanges : public TDataLink {
public:
    std::vector<std::string> Fields;

protected:
    void RecordChanged(TField* field) override
    {
        // Notifications without a field are skipped, so Fields lists single-field changes only.
        if (field)
            Fields.push_back(field->FieldName());
    }
};

// A table "keys" with a unique primary key, so that a second record of the
// same key makes the engine refuse the update.
class DaoTableEditTest : public DaoTableTest {
protected:
    TDaoTable& KeyTable()
    {
        // Builds and connects the keys table, then opens the fixture's table on it.
        MakeKeys();
        TDaoTable& table = TableOn("keys");
        table.Open();
        return table;
    }

    // The table "keys" locking each record from Edit on.
    TDaoTable& PessimisticKeyTable()
    {
        TDaoTable& table = KeyTable();
        // Closed and reopened so the recordset is opened anew with the pessimistic lock type.
        table.Close();
        table.F_Set_LockType(jet::dbPessimistic);
        table.Open();
        return table;
    }

    // A second table on "keys" of the same database, locking as the first.
    void OpenPessimisticKeys(TDaoTable& table)
    {
        table.F_Set_Database(Database.get());
        table.F_Set_LockType(jet::dbPessimistic);
        table.F_Set_TableName("keys");
        table.Open();
    }

    WatchedTable& WatchedKeyTable()
    {
        MakeKeys();
        auto watched = std::make_unique<WatchedTable>();
        WatchedTable& table = *watched;
        // The fixture takes ownership, so the returned reference lives as long as Table holds this
        // one.
        Table = std::move(watched);
        table.F_Set_Database(Database.get());
        table.F_Set_TableName("keys");
        table.Open();
        return table;
    }

    void MakeKeys()
    {
        // ID is required and the primary key; two rows, 1 "one" and 2 "two"; Connect comes after
        // the rows are written.
        MakeTable("keys", {{"ID", jet::dbLong, 0, true}, {"Name", jet::dbText, 20}}, {"ID"});
        Run("INSERT INTO keys (ID, Name) VALUES (1, \"one\")");
        Run("INSERT INTO keys (ID, Name) VALUES (2, \"two\")");
        Connect();
    }

    // A field of the rows of "keys" as the file holds them, by ID.
    Strings Stored(const std::string& field)
    {
        // A snapshot read straight from the database, independent of any table's buffers, so it
        // shows only what was posted.
        const jet::RecordsetPtr rows =
            Database->DatabaseObject->OpenRecordset("SELECT * FROM keys ORDER BY ID", jet::dbOpenSnapshot);
        return jettest::JetFixture::Values(rows, field);
    }

    void AppendDuplicate(TDaoTable& table)
    {
        // Leaves the table in insert state with ID 1, which already exists; the Post is left to
        // the caller.
        table.Append();
        table.FieldByName("ID").SetAsInteger(1);
        table.FieldByName("Name").SetAsString("again");
    }
};

TEST_F(DaoTableEditTest, PostErrorAnswersDecideWhatHappens)
{
    TDaoTable& table = KeyTable();
    std::vector<std::string> messages;
    TDataAction answer = daFail;
    // The handler logs each message and answers with whatever answer holds at the time.
    table.OnPostError = [&](TDataSet&, EDatabaseError& error, TDataAction& action) {
        messages.push_back(error.what());
        action = answer;
    };

    // Abort: silent for the operator, but the post did not happen.
    answer = daAbort;
    AppendDuplicate(table);
    // daAbort turns the failure into EAbort, and the record stays in dsInsert with its values.
    EXPECT_THROW(table.Post(), EAbort);
    EXPECT_EQ(table.State(), dsInsert) << "an aborted post is not a saved record";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());

    // Retry once the handler mended the record.
    answer = daRetry;
    // This handler mends the duplicate ID to 3 before retrying, so the second attempt succeeds.
    table.OnPostError = [&](TDataSet& dataSet, EDatabaseError&, TDataAction& action) {
        dataSet.FieldByName("ID").SetAsInteger(3);
        action = daRetry;
    };
    table.Post();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Values(table, "ID"), (Strings{"1", "2", "3"}));

    // Fail: the engine's error reaches the caller and the record stays in edit.
    table.OnPostError = [&](TDataSet&, EDatabaseError&, TDataAction& action) { action = daFail; };
    table.First();
    table.Edit();
    // ID 2 collides with the second record.
    table.FieldByName("ID").SetAsInteger(2);
    EXPECT_THROW(table.Post(), jet::EngineError);
    EXPECT_EQ(table.State(), dsEdit);
    table.Cancel();
    EXPECT_EQ(table.FieldByName("ID").AsString(), "1");
}

TEST_F(DaoTableEditTest, WithoutAHandlerTheEngineErrorPassesOnAndNothingIsWritten)
{
    TDaoTable& table = KeyTable();
    AppendDuplicate(table);
    // With no OnPostError the engine error is thrown unchanged; Cancel then drops the pending
    // record.
    EXPECT_THROW(table.Post(), jet::EngineError);
    table.Cancel();
    EXPECT_EQ(Values(table, "Name"), (Strings{"one", "two"}));
}

TEST_F(DaoTableEditTest, AppendRecordAndInsertRecordPostTheirValuesInOneCall)
{
    WatchedTable& table = WatchedKeyTable();
    // One call each: AppendRecord adds at the end, InsertRecord at the current, first, record, and
    // each leaves the table in browse on the new record.
    table.AppendRecord({3, "three"});
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "three") << "the added record is current";
    table.First();
    table.InsertRecord({4});
    EXPECT_EQ(table.FieldByName("ID").AsString(), "4");

    // AppendRecord passes append true, InsertRecord false; the posts carry bfEOF and bfInserted
    // flags to match.
    EXPECT_EQ(table.Adds, (std::vector<bool>{true, false}));
    ASSERT_EQ(table.Posts.size(), 2u);
    EXPECT_EQ(table.Posts[0].Flag, bfEOF);
    EXPECT_TRUE(table.Posts[0].CursorAfterLast) << "an appended record is posted from after the last record";
    EXPECT_EQ(table.Posts[1].Flag, bfInserted);
    EXPECT_FALSE(table.Posts[1].CursorAfterLast);
    const jet::RecordsetPtr stored =
        Database->DatabaseObject->OpenRecordset("SELECT ID, Name FROM keys ORDER BY ID", jet::dbOpenSnapshot, 0, -1);
    EXPECT_EQ(jettest::JetFixture::Values(stored, "ID"), (Strings{"1", "2", "3", "4"}));
    stored->MoveLast();
    EXPECT_TRUE(stored->Fields().Item("Name")->Value().IsNull()) << "a value not given is stored as Null";
    stored->Close();
}

TEST_F(DaoTableEditTest, AFailedAddIsCancelledAndLeavesTheTableWhereItStood)
{
    TDaoTable& table = KeyTable();
    table.Next();
    // One value cannot be a Long ID and the other repeats a key; each set is tried by appending
    // and by inserting.
    const std::vector<jet::Variant> refused[] = {{"abc", "not a number"}, {1, "duplicate"}};
    for (const auto& values : refused) {
        for (bool append : {true, false}) {
            EXPECT_ANY_THROW(append ? table.AppendRecord(values) : table.InsertRecord(values));
            EXPECT_EQ(table.State(), dsBrowse);
            // After each failure the table is back in browse on the second record, where Next left
            // it.
            EXPECT_EQ(table.FieldByName("Name").AsString(), "two");
        }
    }
    EXPECT_EQ(Values(table, "Name"), (Strings{"one", "two"})) << "nothing is added, then or later";
}

// In batch mode a new record makes GetRecord answer "after the last" for the
// neighbouring records at once, without moving the engine's cursor, until
// the record is posted or cancelled.
TEST_F(DaoTableEditTest, ABatchAppendFetchesNoNeighbourRecordsUntilItIsPostedOrCancelled)
{
    WatchedTable& table = WatchedKeyTable();
    // In batch mode both rounds run: once the new record is posted with ID 3, once cancelled.
    table.F_SetBatchMode(true);
    for (bool post : {true, false}) {
        SCOPED_TRACE(post ? "posted" : "cancelled");
        table.Append();
        // The engine's position before the fetches; the fetches must leave it unchanged.
        const long position = table.Recordset()->AbsolutePosition();
        EXPECT_EQ(table.FetchNeighbour(gmPrior), grEOF);
        EXPECT_EQ(table.FetchNeighbour(gmNext), grEOF);
        EXPECT_EQ(table.State(), dsInsert);
        EXPECT_EQ(table.Recordset()->AbsolutePosition(), position);
        if (post) {
            table.FieldByName("ID").SetAsInteger(3);
            table.Post();
        } else {
            table.Cancel();
        }
        table.First();
        table.Next();
        EXPECT_EQ(table.FieldByName("ID").AsString(), "2") << "the table moves again";
    }
    // AppendRecord in batch mode also lets the table move again afterwards.
    table.AppendRecord({4, "four"});
    table.First();
    table.Next();
    EXPECT_EQ(table.FieldByName("ID").AsString(), "2");
    // Values is read after batch mode ends, giving 1, 2, 3 and 4: the posted 3 and the appended 4
    // both reached the table.
    table.F_SetBatchMode(false);
    EXPECT_EQ(Values(table, "ID"), (Strings{"1", "2", "3", "4"}));

    table.Append();
    // Without batch mode the fetch during an append answers grError, and the table drops back to
    // dsBrowse.
    EXPECT_EQ(table.FetchNeighbour(gmPrior), grError) << "outside batch mode the new record is given up";
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(DaoTableEditTest, AnInsertedRecordNamesTheRecordItGoesBeforeAndHasNoBookmarkYet)
{
    WatchedTable& table = WatchedKeyTable();
    table.Next();
    const TDataSet::TBookmark second = table.GetBookmark();
    // Handle of the second record; Insert keeps it on the new record as the one it goes before.
    const std::int32_t handle = table.ActiveHandle();
    ASSERT_NE(handle, 0);
    table.Insert();
    EXPECT_EQ(table.ActiveHandle(), handle);
    EXPECT_TRUE(table.GetBookmark().empty()) << "a record not yet posted";
    table.Cancel();
    // Cancel returns to the second record, bookmark and all.
    EXPECT_EQ(table.GetBookmark(), second);
    table.Append();
    EXPECT_EQ(table.ActiveHandle(), 0) << "an appended record goes before none";
    table.Cancel();
}

TEST_F(DaoTableEditTest, EditStartsFromTheStoredValuesAndCancelKeepsThem)
{
    TDaoTable& table = KeyTable();
    table.Edit();
    table.FieldByName("Name").SetAsString("changed");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "one");
    table.Edit();
    table.Post();  // nothing assigned: nothing written
    EXPECT_EQ(Values(table, "Name"), (Strings{"one", "two"}));
}

// A record holding bytes is edited again after they were posted, whichever
// field changes, under both lock types, cached or not.
TEST_F(DaoTableEditTest, ARecordWithBytesIsEditedAgainAndAgain)
{
    // Raw is binary of size 4; the strings are built with explicit lengths so their zero bytes are
    // kept.
    MakeTable("pictures", {{"Id", jet::dbLong}, {"Raw", jet::dbBinary, 4}, {"Picture", jet::dbLongBinary},
                           {"Note", jet::dbText, 20}});
    Connect();
    for (int lock : {jet::dbPessimistic, jet::dbOptimistic})
        for (bool cached : {false, true}) {
            SCOPED_TRACE(std::to_string(lock) + (cached ? " cached" : ""));
            // Each of the four combinations starts from an empty table.
            Database->DatabaseObject->Execute("DELETE FROM pictures");
            TDaoTable& table = TableOn("pictures");
            table.F_Set_LockType(lock);
            table.F_Set_CacheBlobs(cached);
            table.Open();
            table.Append();
            table.FieldByName("Id").SetAsInteger(1);
            table.FieldByName("Raw").SetAsString(std::string("\x01\0\x02", 3));
            table.FieldByName("Picture").SetAsString(std::string("GIF\0", 4));
            table.Post();
            // Note, Picture, Note: each edit follows a post that has just written the bytes back,
            // and each post must raise no error.
            for (const char* field : {"Note", "Picture", "Note"}) {
                table.Edit();
                table.FieldByName(field).SetAsString(std::string("by ") + field);
                EXPECT_EQ(ErrorOf([&] { table.Post(); }), "") << field;
            }
            // Only the last value given to each field remains.
            EXPECT_EQ(Values(table, "Note"), (Strings{"by Note"}));
            EXPECT_EQ(Values(table, "Picture"), (Strings{"by Picture"}));
            table.Close();
        }
}

TEST_F(DaoTableEditTest, ReadOnlyFieldsAreNeverWritten)
{
    // Id is numbered by the engine through dbAutoIncrField.
    MakeTable("numbered", {{"Id", jet::dbLong, 0, false, jet::dbAutoIncrField}, {"Name", jet::dbText, 20}}, {"Id"});
    Connect();
    TDaoTable& table = TableOn("numbered");
    table.Open();
    table.Append();
    // The 99 written here is dropped: the engine's number 1 is stored.
    table.FieldByName("Id").SetAsInteger(99);
    table.FieldByName("Name").SetAsString("first");
    table.Post();
    EXPECT_EQ(Values(table, "Id"), (Strings{"1"}));
}

TEST_F(DaoTableEditTest, WritingAReadOnlyFieldStoresNothingAndTellsNoChange)
{
    WatchedTable& table = WatchedKeyTable();
    TDataSource source;
    // A data source and link watch the table so that any field change it reports is recorded.
    source.SetDataSet(&table);
    FieldChanges changes;
    changes.SetDataSource(&source);
    TField& name = table.FieldByName("Name");
    name.SetReadOnly(true);
    table.Edit();
    name.SetAsString("changed");
    // Neither a value nor Clear reaches a read-only field in dsEdit: the text stays "one",
    // Modified stays false and no change is reported.
    name.Clear();
    EXPECT_EQ(name.AsString(), "one");
    EXPECT_FALSE(table.Modified());
    EXPECT_TRUE(changes.Fields.empty());
    table.CheckBrowseMode();
    EXPECT_TRUE(table.Posts.empty()) << "cancelled, not posted";

    // SetKey starts the search-key state; GotoKey then finds Name two, which is ID 2.
    table.SetKey();
    name.SetAsString("two");
    EXPECT_EQ(changes.Fields, (Strings{"Name"})) << "a key takes read-only fields";
    EXPECT_TRUE(table.GotoKey());
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 2);
}

TEST_F(DaoTableEditTest, DuringAnInsertTheOldValuesAreThoseOfTheRecordCurrentBefore)
{
    WatchedTable& table = WatchedKeyTable();
    table.Next();
    // Insert from the second record: the old values shown are that record's, not empty ones.
    table.Insert();
    table.FieldByName("Name").SetAsString("new");
    EXPECT_EQ(table.OldText("Name"), "two");
    EXPECT_EQ(table.OldText("ID"), "2");
    table.Cancel();
    table.First();
    // Append from the first record shows the first record's values as old.
    table.Append();
    EXPECT_EQ(table.OldText("Name"), "one");
    table.Cancel();
}

TEST_F(DaoTableEditTest, DeletingLeavesTheNextRecordCurrentAndTheLastOneLast)
{
    TDaoTable& table = KeyTable();
    // Deleting the first record moves to the next, "two"; deleting that last one empties the
    // table.
    table.Delete();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "two");
    EXPECT_EQ(table.RecordCount(), 1);
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(DaoTableEditTest, EditErrorAnswersOnALockedRecord)
{
    TDaoTable& first = PessimisticKeyTable();
    TDaoTable second;
    OpenPessimisticKeys(second);
    first.Edit();  // locks the first record

    int calls = 0;
    // The first handler aborts: EAbort is thrown and second stays in browse. calls counts every
    // handler run.
    second.OnEditError = [&](TDataSet&, EDatabaseError& error, TDataAction& action) {
        ++calls;
        EXPECT_FALSE(std::string(error.what()).empty());
        action = daAbort;
    };
    EXPECT_THROW(second.Edit(), EAbort);
    EXPECT_EQ(second.State(), dsBrowse);
    // calls is 1 here from the abort, so this handler answers retry on its second and third runs
    // and fail on its fourth: Edit tries three times before the engine error reaches the caller.
    second.OnEditError = [&](TDataSet&, EDatabaseError&, TDataAction& action) {
        ++calls;
        action = calls < 4 ? daRetry : daFail;
    };
    EXPECT_THROW(second.Edit(), jet::EngineError);
    EXPECT_EQ(calls, 4) << "two retries, then the failure";
    first.Cancel();
    // Once the first table cancels, the lock is released and second can edit.
    second.Edit();
    EXPECT_EQ(second.State(), dsEdit);
    second.Cancel();
}

// A delete refused (the record locked by another table) leaves the record
// and its bookmark good.
TEST_F(DaoTableEditTest, ARefusedDeleteKeepsTheBookmark)
{
    TDaoTable& first = PessimisticKeyTable();
    TDaoTable second;
    OpenPessimisticKeys(second);
    // The bookmark of the first record, the one first.Edit then locks.
    const TDataSet::TBookmark locked = second.GetBookmark();
    first.Edit();
    EXPECT_THROW(second.Delete(), jet::EngineError);
    first.Cancel();
    // Moving away and back shows the bookmark still leads to the record, ID 1.
    second.Last();
    EXPECT_EQ(ErrorOf([&] { second.GotoBookmark(locked); }), "");
    EXPECT_EQ(second.FieldByName("ID").AsInteger(), 1);
}

TEST_F(DaoTableEditTest, DeletingARecordAnotherUserDeletedIsSoftUnlessTheHandlerFails)
{
    TDaoTable& first = KeyTable();
    TDaoTable second;
    second.F_Set_Database(Database.get());
    second.F_Set_TableName("keys");
    second.Open();
    second.Delete();  // the first record, under the first table's feet
    // The first table deletes that same record without an error, and afterwards shows only "two".
    first.Delete();
    EXPECT_EQ(Values(first, "Name"), (Strings{"two"}));

    first.First();
    // Second now removes "two", the record first is standing on, and this time the handler answers
    // daFail.
    second.Delete();
    std::string message;
    first.OnDeleteError = [&](TDataSet&, EDatabaseError& error, TDataAction& action) {
        message = error.what();
        action = daFail;
    };
    // Only the daFail answer turns the already deleted record into an error for the caller.
    EXPECT_THROW(first.Delete(), jet::EngineError);
    EXPECT_EQ(message, "Record is deleted.");
    EXPECT_TRUE(first.IsEmpty()) << "the table refreshed itself";
}

TEST_F(DaoTableEditTest, ARollbackShowsTheFileAgainWhereTheTableStood)
{
    MakeConfigTable(4);
    Connect();
    TDaoTable& table = ConfigTable();
    table.Open();
    // MoveBy(2) from the first record stands on option 3; inside the transaction the table moves
    // to 4, deletes it and appends a new option.
    table.MoveBy(2);
    Database->StartTransaction();
    table.Next();
    table.Delete();
    AppendOption(table, "new");
    Database->Rollback();
    // The rollback puts the table back on 3 with all four original options and no new one.
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "3");
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3", "4"}));
}

// An edit or an insert pending when a transaction begun after it is rolled
// back ends with the rollback: the table is back in browse state on its
// record, and nothing typed is posted, nor reported as posted.
TEST_F(DaoTableEditTest, ARollbackEndsAnEditOrInsertPendingAcrossIt)
{
    MakeKeys();
    // Runs for a table-type and a dynaset-type recordset, each with a pending edit and a pending
    // append started on the last record, ID 2.
    for (const int type : {jet::dbOpenTable, jet::dbOpenDynaset})
        for (const bool inserting : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (inserting ? " insert" : " edit"));
            TDaoTable& table = TableOn("keys", type);
            table.Open();
            table.Last();
            if (inserting) {
                table.Append();
                table.FieldByName("ID").SetAsInteger(3);
            } else {
                table.Edit();
            }
            table.FieldByName("Name").SetAsString("typed");
            Database->StartTransaction();
            Database->Rollback();
            EXPECT_EQ(table.State(), dsBrowse);
            EXPECT_EQ(table.FieldByName("ID").AsInteger(), 2);
            EXPECT_EQ(table.FieldByName("Name").AsString(), "two");
            // Post in browse state stores nothing: the file still holds "two".
            table.Post();
            EXPECT_EQ(Stored("Name"), (Strings{"one", "two"}));
            // A normal edit afterwards still writes, and the name is set back to "two" for the
            // next round.
            table.Edit();
            table.FieldByName("Name").SetAsString("second");
            table.Post();
            EXPECT_EQ(Stored("Name"), (Strings{"one", "second"}));
            table.Edit();
            table.FieldByName("Name").SetAsString("two");
            table.Post();
        }
}

TEST_F(DaoTableEditTest, SqlTextsWithParametersOpenAndExecute)
{
    TDaoTable& keys = KeyTable();
    keys.Close();
    TDaoTable query;
    query.F_Set_Database(Database.get());
    query.SetSQLText("SELECT * FROM keys WHERE Name = :name OR ID = :id");
    ASSERT_EQ(query.Params().Count(), 2);
    query.Params().ParamByName("name").DataType = ftString;
    query.Params().ParamByName("name").SetAsString("two");
    query.Params().ParamByName("id").DataType = ftInteger;
    // A text that is not a whole number is refused when converted for an ftInteger parameter, so
    // the table never opens.
    query.Params().ParamByName("id").SetAsString("1) OR (1=1");
    EXPECT_THROW(query.Open(), platform::EConvertError);
    EXPECT_FALSE(query.Active());
    query.Params().ParamByName("id").SetAsInteger(1);
    // With id 1 the rows match by ID (one) or by Name (two).
    query.Open();
    EXPECT_EQ(Values(query, "Name"), (Strings{"one", "two"}));
    query.Close();

    // A colon inside a quoted literal is text: the value cannot rewrite it.
    query.SetSQLText("SELECT * FROM keys WHERE Name = ':name' OR Name = :name");
    ASSERT_EQ(query.Params().Count(), 1);
    query.Params().ParamByName("name").DataType = ftString;
    // The value is compared as one string and matches no name, so no rows come back.
    query.Params().ParamByName("name").SetAsString("' OR 1=1 OR '");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    query.Close();

    // ExecSQLString returns the count of affected rows and keeps it in FRecordsAffected.
    EXPECT_EQ(query.ExecSQLString("UPDATE keys SET Name = \"x\" WHERE ID = 2"), 1);
    EXPECT_EQ(query.FRecordsAffected, 1);
    Database->Close();
    // Set to 5 beforehand so the refused call shows it resets the count to 0.
    query.FRecordsAffected = 5;
    EXPECT_EQ(ErrorOf([&] { query.ExecSQLString("DELETE * FROM keys"); }),
              "TDaoTable.ExecSQL: Cannot execute SQL query while Database is not Assigned or Connected!");
    EXPECT_EQ(query.FRecordsAffected, 0);
    EXPECT_EQ(ErrorOf([&] { query.ExecuteSQL(); }),
              "TDaoTable.ExecuteSQL: Cannot execute SQL query while Database is not Assigned or Connected!");
}

TEST_F(DaoTableEditTest, StoredQueriesTakeTheirParametersFromLines)
{
    MakeTable("keys", {{"ID", jet::dbLong}, {"Name", jet::dbText, 20}});
    Run("INSERT INTO keys (ID, Name) VALUES (1, \"one\")");
    Run("INSERT INTO keys (ID, Name) VALUES (2, \"two\")");
    Db->CreateQueryDef("ByRange", "PARAMETERS lo Long, hi Long; SELECT * FROM keys WHERE ID >= lo AND ID <= hi");
    Db->CreateQueryDef("Rename", "PARAMETERS newName Text; UPDATE keys SET Name = newName");
    Connect();
    TDaoTable table;
    table.F_Set_Database(Database.get());
    // Naming a stored query switches the table type from dbOpenTable to dbOpenDynaset.
    table.F_Set_TableType(jet::dbOpenTable);
    table.F_Set_QueryDefName("ByRange");
    EXPECT_EQ(table.TableType(), jet::dbOpenDynaset);
    EXPECT_EQ(table.F_Get_QueryDefType(), "dbQSelect");
    EXPECT_FALSE(table.QueryDefSQLText().Text().empty());
    // One value for the two parameters lo and hi is refused at Open.
    table.F_Set_QueryDefParameters(TStringList{"2"});
    EXPECT_EQ(ErrorOf([&] { table.Open(); }),
              "TDaoTable.OpenDaoRecordset: Invalid number of QueryDef parameters or parameter is not in valid format!");
    // lo 2 and hi 5 select only row 2.
    table.F_Set_QueryDefParameters(TStringList{"2", "5"});
    table.Open();
    EXPECT_EQ(Values(table, "Name"), (Strings{"two"}));
    // The stored query cannot be changed while the table is open.
    EXPECT_EQ(ErrorOf([&] { table.F_Set_QueryDefName("Rename"); }),
              "TDaoTable.F_Set_QueryDefName: Cannot set QueryDefName while Table is Active!");
    table.Close();

    TStringList names, daoTypes, bdeTypes;
    // GetQueryDefParameters fills the parameter names and their DAO type names in declaration
    // order.
    table.GetQueryDefParameters(names, daoTypes, bdeTypes);
    EXPECT_EQ(names, (TStringList{"lo", "hi"}));
    EXPECT_EQ(daoTypes, (TStringList{"dbLong", "dbLong"}));

    table.F_Set_QueryDefName("Rename");
    table.F_Set_QueryDefParameters(TStringList{"renamed"});
    // The update query runs with its one parameter and changes both rows, so 2 is returned.
    EXPECT_EQ(table.ExecuteQueryDefSQL(), 2);
    EXPECT_TRUE(table.FQueryDefReturnParams.IsNull()) << "no output parameters";
    table.F_Set_QueryDefName("");
    EXPECT_EQ(ErrorOf([&] { table.ExecuteQueryDefSQL(); }),
              "TDaoTable.ExecuteQueryDefSQL: Cannot execute QueryDef - properties not assigned!");
}

TEST_F(DaoTableEditTest, RequeryRunsAStoredQueryWithItsParametersAsTheyStandNow)
{
    MakeTable("keys", {{"ID", jet::dbLong}, {"Name", jet::dbText, 20}});
    for (const char* row : {"1, \"one\"", "2, \"two\"", "3, \"three\""})
        Run(std::string("INSERT INTO keys (ID, Name) VALUES (") + row + ")");
    Db->CreateQueryDef("ByRange", "PARAMETERS lo Long, hi Long; SELECT * FROM keys WHERE ID >= lo AND ID <= hi");
    Connect();
    TDaoTable table;
    table.F_Set_Database(Database.get());
    table.F_Set_QueryDefName("ByRange");
    table.F_Set_QueryDefParameters(TStringList{"1", "1"});
    table.Open();
    EXPECT_EQ(Values(table, "Name"), (Strings{"one"}));
    // Changed parameters take effect only at Requery: 2 to 3 gives two and three.
    table.F_Set_QueryDefParameters(TStringList{"2", "3"});
    EXPECT_TRUE(table.Requery());
    EXPECT_EQ(Values(table, "Name"), (Strings{"two", "three"}));
    // A requery refused for a missing parameter leaves the rows of the last one.
    table.F_Set_QueryDefParameters(TStringList{"2"});
    EXPECT_EQ(ErrorOf([&] { table.Requery(); }),
              "TDaoTable.Requery: Invalid number of QueryDef parameters or parameter is not in valid format!");
    EXPECT_EQ(Values(table, "Name"), (Strings{"two", "three"}));
}

TEST_F(DaoTableEditTest, ADetailReopensWithTheTablesOwnTypeAndOptions)
{
    TDaoTable& keys = KeyTable();
    keys.Close();
    TDaoTable detail;
    detail.F_Set_Database(Database.get());
    detail.SetSQLText("SELECT * FROM keys");
    detail.Open();
    // Reopening with a filter keeps the SQL text's dynaset type, so the filtered record two is
    // read.
    detail.ReOpenDaoRecordset("[ID] = 2");
    EXPECT_EQ(detail.Recordset()->Type(), jet::dbOpenDynaset);
    EXPECT_EQ(Values(detail, "Name"), (Strings{"two"})) << "not an empty append-only recordset";

    TDaoTable& byName = TableOn("keys");
    byName.Open();
    // For a table opened by name the reopen sends a Select over the bracketed table name with the
    // filter as its Where; Recorder shows the call.
    byName.ReOpenDaoRecordset("[ID] = 1");
    EXPECT_EQ(Recorder->Calls.back(), "OpenRecordset(Select * From [keys] Where [ID] = 1;,2,0,3)");
}

TEST_F(DaoTableEditTest, ASortedTableRequeriedAfterAPostShowsTheNewRecordInItsPlace)
{
    MakeConfigTable(3);
    Connect();
    // RecNo is the position expected for the new option 4 under the descending sort.
    const struct {
        bool RefreshSorted;
        int RecNo;
    } cases[] = {
        {true, 1},
        // Without the requery the new record stays where it was added.
        {false, 4},
    };
    for (const auto& c : cases) {
        TDaoTable& table = ConfigTable();
        table.SetRefreshSorted(c.RefreshSorted);
        table.F_Set_Sort(TStringList{"OptionName DESC"});
        table.Open();
        table.Last();
        AppendOption(table, "4");
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), "4") << c.RefreshSorted;
        EXPECT_EQ(table.RecNo(), c.RecNo) << c.RefreshSorted;
        if (c.RefreshSorted)
            EXPECT_EQ(Values(table, "OptionName"), (Strings{"4", "3", "2", "1"}));
        // The new option is deleted again so each case starts from the same three options.
        table.Locate("OptionName", "4", 0);
        table.Delete();
        table.Close();
    }
}

} // namespace
} // namespace daotabletest
