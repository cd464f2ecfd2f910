/*
 * Tests TDaoTable's stream persistence. SaveToStream writes the open table's visible records after
 * a header that describes the fields, and LoadFromStream reads them back, either appending or
 * after emptying the table. The helpers Saved and Load pass bytes through string streams so each
 * case can cut, alter or replay them. FailingWorkspace wraps the real workspace so that
 * CommitTrans can be made to throw, which shows that a load whose commit fails is rolled back.
 * Damaged input must leave the rows, the dataset state and the transaction count as they were.
 */
#include "DaoTableFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace daotabletest {
namespace {

// The database component's workspace, whose commits can be made to fail.
class FailingWorkspace : public jet::Workspace {
public:
    // Shares ownership of the inner workspace. Every member except CommitTrans forwards straight
    // to it.
    explicit FailingWorkspace(jet::WorkspacePtr inner)
        : Inner(std::move(inner))
    {
    }

    // When true, CommitTrans throws a disk-full engine error without calling the inner commit. The
    // inner transaction stays open until the caller's Rollback.
    bool FailCommit = false;

    std::string Name() const override { return Inner->Name(); }
    void Close() override { Inner->Close(); }
    int DefaultCursorDriver() const override { return Inner->DefaultCursorDriver(); }
    void SetDefaultCursorDriver(int driver) override { Inner->SetDefaultCursorDriver(driver); }
    jet::DatabasePtr OpenDatabase(const std::string& name, bool exclusive, bool readOnly,
                                  const std::string& connect) override
    {
        return Inner->OpenDatabase(name, exclusive, readOnly, connect);
    }
    jet::DatabasePtr OpenConnection(const std::string& name, int options, bool readOnly,
                                    const std::string& connect) override
    {
        return Inner->OpenConnection(name, options, readOnly, connect);
    }
    jet::DatabasePtr CreateDatabase(const std::string& name, const std::string& locale, int options) override
    {
        return Inner->CreateDatabase(name, locale, options);
    }
    void BeginTrans() override { Inner->BeginTrans(); }
    void CommitTrans(int options) override
    {
        if (FailCommit)
            throw jet::EngineError(jet::errDiskFull, "Not enough space on disk.");
        Inner->CommitTrans(options);
    }
    // Rollback is forwarded unchanged. After a failed commit, the load's rollback therefore undoes
    // the inserted rows in the real workspace.
    void Rollback() override { Inner->Rollback(); }
    jet::Collection<jet::User>& Users() override { return Inner->Users(); }
    jet::Collection<jet::Group>& Groups() override { return Inner->Groups(); }
    jet::Collection<jet::Database>& Databases() override { return Inner->Databases(); }
    jet::Collection<jet::Property>& Properties() override { return Inner->Properties(); }

private:
    jet::WorkspacePtr Inner;
};

class DaoTableStreamLoadTest : public DaoTableTest {
protected:
    // Builds the config table with the given number of rows, connects, and returns the opened
    // table.
    TDaoTable& OpenConfig(int rows)
    {
        MakeConfigTable(rows);
        Connect();
        TDaoTable& table = ConfigTable();
        table.Open();
        return table;
    }

    // Captures all that SaveToStream writes as one byte string; a table without records gives an
    // empty string.
    static std::string Saved(TDaoTable& table)
    {
        std::ostringstream stream;
        table.SaveToStream(stream);
        return stream.str();
    }

    // Replays bytes through an input string stream, so a case can feed cut or altered copies of a
    // saved stream.
    static void Load(TDaoTable& table, const std::string& bytes, TLoadMode mode)
    {
        std::istringstream stream(bytes);
        table.LoadFromStream(stream, mode);
    }
};

TEST_F(DaoTableStreamLoadTest, SavedRecordsLoadBackByAppendOrReplace)
{
    TDaoTable& table = OpenConfig(3);
    const std::string bytes = Saved(table);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("TPF0\x01", 5)) << "no version: a list starts at once";

    // MoveBy(1) makes the second record current, so the next check shows the append puts the
    // cursor back on it. Three saved records appended to three existing ones give six.
    table.MoveBy(1);
    Load(table, bytes, lmAppend);
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "2") << "an append returns to where it was";
    EXPECT_EQ(table.RecordCount(), 6);

    // lmEmptyAppend deletes the existing rows first, so only the three saved rows remain, in their
    // saved order.
    Load(table, bytes, lmEmptyAppend);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3"}));
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"value 1", "value 2", "value 3"}));
}

TEST_F(DaoTableStreamLoadTest, TypedValuesTravelInTheirOwnForms)
{
    // Each column type travels in its own form. Count is beyond the 16-bit range, and Name holds
    // non-ASCII text. Price has five decimals, of which currency keeps four, so 1.23456 comes back
    // as 1.2346.
    MakeTable("typed", {{"Count", jet::dbLong}, {"Price", jet::dbCurrency}, {"Done", jet::dbBoolean},
                        {"Stamp", jet::dbDate}, {"Name", jet::dbText, 20}});
    Run("INSERT INTO typed (Count, Price, Done, Stamp, Name) VALUES (70000, 1.23456, True, #3/15/2024 14:05:09#, "
        "\"中文\")");
    Connect();
    TDaoTable& table = TableOn("typed");
    table.Open();
    const std::string bytes = Saved(table);
    Load(table, bytes, lmEmptyAppend);
    EXPECT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 70000);
    EXPECT_EQ(table.FieldByName("Price").AsFloat(), 1.2346);
    EXPECT_TRUE(table.FieldByName("Done").AsBoolean());
    EXPECT_EQ(table.FieldByName("Stamp").AsString(), "03/15/2024 14:05:09");
    EXPECT_EQ(table.FieldByName("Name").AsString(), "中文");
}

TEST_F(DaoTableStreamLoadTest, EmptyTablesWriteNothingAndLeaveNoFile)
{
    // A table without records writes zero bytes, and SaveToFile then creates no file. Loading that
    // path after Close fails on the closed table, not on the missing file.
    TDaoTable& table = OpenConfig(0);
    EXPECT_EQ(Saved(table), "");
    table.SaveToFile(PathOf("empty.tbl"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("empty.tbl")));
    table.Close();
    EXPECT_EQ(ErrorOf([&] { table.LoadFromFile(PathOf("empty.tbl"), lmAppend); }),
              "Cannot load data to Table!\r\nTable is not opened!");
}

TEST_F(DaoTableStreamLoadTest, SavingAClosedTableKeepsTheFileItWouldHaveReplaced)
{
    TDaoTable& table = OpenConfig(2);
    table.SaveToFile(PathOf("config.tbl"));
    const auto saved = std::filesystem::file_size(PathOf("config.tbl"));
    ASSERT_GT(saved, 0u);
    table.Close();
    // Saving a closed table throws EDatabaseError. The file written before keeps its size, so the
    // refused save does not truncate it.
    EXPECT_THROW(table.SaveToFile(PathOf("config.tbl")), EDatabaseError);
    EXPECT_EQ(std::filesystem::file_size(PathOf("config.tbl")), saved);
}

TEST_F(DaoTableStreamLoadTest, HiddenAndReadOnlyFieldsKeepTheirValues)
{
    TDaoTable& table = OpenConfig(2);
    // With OptionValue read-only, the stream still carries its values, but the load skips them.
    // Each reloaded row's OptionValue is therefore empty.
    table.FieldByName("OptionValue").SetReadOnly(true);
    const std::string bytes = Saved(table);
    Load(table, bytes, lmEmptyAppend);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2"}));
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"", ""})) << "the stream's values of a read-only field are dropped";

    // A hidden field is left out of the stream completely: its name does not occur anywhere in the
    // bytes.
    table.FieldByName("OptionValue").SetVisible(false);
    const std::string withoutValue = Saved(table);
    EXPECT_EQ(withoutValue.find("OptionValue"), std::string::npos);
}

TEST_F(DaoTableStreamLoadTest, TheHeaderGivesTheFieldsTheirPresentationAndRequiredFlag)
{
    TDaoTable& table = OpenConfig(2);
    TField& value = table.FieldByName("OptionValue");
    // The display label, edit mask, width and Required flag are set only on the live field. Close
    // and Open reset them, as the Required check shows. The append then restores them from the
    // saved header and adds two more rows.
    value.SetDisplayLabel("Value");
    value.SetEditMask("999");
    value.SetDisplayWidth(12);
    value.SetRequired(true);
    const std::string bytes = Saved(table);
    table.Close();
    table.Open();
    ASSERT_FALSE(table.FieldByName("OptionValue").Required());
    Load(table, bytes, lmAppend);
    const TField& loaded = table.FieldByName("OptionValue");
    EXPECT_EQ(loaded.DisplayLabel(), "Value");
    EXPECT_EQ(loaded.EditMask(), "999");
    EXPECT_EQ(loaded.DisplayWidth(), 12);
    EXPECT_TRUE(loaded.Required());
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "1", "2"}));
}

TEST_F(DaoTableStreamLoadTest, DamagedStreamsLeaveTheTableAsItWas)
{
    TDaoTable& table = OpenConfig(3);
    const std::string good = Saved(table);
    // OptionWorth has the same 11 characters as OptionValue, so the rest of the bytes stay aligned
    // and only the structure check can fail.
    std::string otherField = good;
    otherField.replace(otherField.find("OptionValue"), 11, "OptionWorth");
    // Each damaged copy stops the read at a different point: a foreign signature, a field the
    // table lacks, a stream cut 9 bytes short, a last byte replaced, an empty stream, and a record
    // list without a field list.
    const struct {
        const char* What;
        std::string Bytes;
        const char* Message;
    } damaged[] = {
        {"foreign signature", "XPF0" + good.substr(4), "Invalid stream format"},
        {"a field the table lacks", otherField, "Cannot load data to Table!\r\nTable has different structure!"},
        {"cut in the records", good.substr(0, good.size() - 9), "Stream read error"},
        {"a value of the wrong type", good.substr(0, good.size() - 1) + "\x09", "Invalid property value"},
        {"nothing", "", "Invalid stream format"},
        {"records without fields", std::string("TPF0\x01\x00\x01\x06\x01x\x00", 11), "Invalid property value"},
    };
    for (const auto& d : damaged) {
        // Even lmEmptyAppend, which deletes rows before reading, must leave all three rows. The
        // emptying is undone together with any partial append.
        for (TLoadMode mode : {lmAppend, lmEmptyAppend}) {
            EXPECT_EQ(ErrorOf([&] { Load(table, d.Bytes, mode); }), d.Message) << d.What;
            EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2", "3"})) << d.What;
            EXPECT_EQ(table.State(), dsBrowse) << d.What;
        }
    }
    // None of the twelve failed loads, six streams in two modes, leaves a transaction open.
    EXPECT_EQ(Database->GetTransactionCount(), 0);
}

TEST_F(DaoTableStreamLoadTest, AFailedCommitRollsTheLoadBackAndSaysSo)
{
    TDaoTable& table = OpenConfig(2);
    const std::string bytes = Saved(table);
    // The fixture's database is pointed at the wrapper, so the load's BeginTrans and CommitTrans
    // go through it.
    auto workspace = std::make_shared<FailingWorkspace>(Database->WorkspaceObject);
    Database->WorkspaceObject = workspace;
    workspace->FailCommit = true;
    // The engine's disk-full message reaches the caller as the load's error, and the rollback
    // restores both rows that lmEmptyAppend had deleted.
    EXPECT_EQ(ErrorOf([&] { Load(table, bytes, lmEmptyAppend); }), "Not enough space on disk.");
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"1", "2"}));
    EXPECT_EQ(table.RecordCount(), 2);
    // With commits allowed again, the same bytes append normally, so the failed load left nothing
    // that blocks a later one.
    workspace->FailCommit = false;
    Load(table, bytes, lmAppend);
    EXPECT_EQ(table.RecordCount(), 4);
}

TEST_F(DaoTableStreamLoadTest, StreamsOfTheOldWriterLoad)
{
    // Two-byte integers where one would do, and a UTF-8 text: what the old
    // writer produced. The file's first byte is the fuzz target's mode byte.
    std::ifstream file(QUORVEX_TEST_DATA_DIR "/dao/table-stream/append.bin", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TDaoTable& table = OpenConfig(0);
    // The older encoding is read into an empty config table and gives plain values, including a
    // non-ASCII text.
    Load(table, bytes.substr(1), lmAppend);
    EXPECT_EQ(Values(table, "OptionName"), (Strings{"101", "551", "um"}));
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"255", "2", "中"}));
}

TEST_F(DaoTableStreamLoadTest, FilesRoundTrip)
{
    TDaoTable& table = OpenConfig(2);
    table.SaveToFile(PathOf("config.tbl"));
    ASSERT_TRUE(std::filesystem::exists(PathOf("config.tbl")));
    // A saved file loads back with lmEmptyAppend, replacing the two rows with their saved copies.
    table.LoadFromFile(PathOf("config.tbl"), lmEmptyAppend);
    EXPECT_EQ(Values(table, "OptionValue"), (Strings{"value 1", "value 2"}));
}

} // namespace
} // namespace daotabletest
