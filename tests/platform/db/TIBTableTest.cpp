// A table of the server engine as a dataset, on a database file served by
// the embedded engine: reading, writing at once, widths, and failed writes.
#include "platform/db/TIBTable.h"

#include "tests/support/FirebirdDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Row = std::vector<std::string>;

using Connection = ServerTableConnection;

// Each test gets a new temporary folder holding Config.fdb with the CONFIG table and three rows,
// one with a NULL and one with an empty OPTIONVALUE. QTemporaryDir removes the folder when the
// fixture ends.
class TIBTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        // The three inserted rows are the ones the first test expects to read back.
        CreateFirebirdDatabase(Path(), {kConfigTableDefinition[0],
                                        "INSERT INTO CONFIG VALUES ('DEFAULT', '201', '5')",
                                        "INSERT INTO CONFIG VALUES ('DEFAULT', '551', NULL)",
                                        "INSERT INTO CONFIG VALUES ('RULERVALUEHORI', 'A', '')"});
    }

    // Every connection in a test opens the same file inside the fixture's folder.
    std::string Path() const { return Folder.filePath("Config.fdb").toStdString(); }

    QTemporaryDir Folder;
};

TEST_F(TIBTableTest, OpenReadsEveryRecordWithTheColumnsAsFields)
{
    // The table is used right after Connection is built, with its fields already present.
    Connection connection(Path());
    TIBTable& table = connection.Table;
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.Fields(0).FieldName(), "CONFIGNAME");
    // CONFIGNAME is NOT NULL and so required, while the third column allows NULL.
    EXPECT_TRUE(table.Fields(0).Required());
    EXPECT_FALSE(table.Fields(2).Required());
    EXPECT_NE(table.FindField("OptionValue"), nullptr) << "field names are found without regard to case";
    // Rows shows NULL as "<null>", which keeps it apart from the empty string of the third row.
    EXPECT_EQ(connection.Rows(), (std::vector<Row>{{"DEFAULT", "201", "5"},
                                                   {"DEFAULT", "551", "<null>"},
                                                   {"RULERVALUEHORI", "A", ""}}));
}

TEST_F(TIBTableTest, EveryChangeIsCommittedWhenItReturns)
{
    {
        // The block scope ends the writer and the reader together.
        Connection writer(Path());
        TIBTable& table = writer.Table;
        table.First();
        table.Edit();
        table.FieldByName("OptionValue").SetAsString("7");
        table.Post();
        // Values are given in column order, and the Chinese text checks that text survives the
        // round trip.
        writer.Append({"DEFAULT", "1104", "张三"});
        table.First();
        table.Next();
        // After the first Next the second record, "551", is current and is deleted, so the
        // following record "A" becomes current.
        table.Delete();
        EXPECT_EQ(table.FieldByName("OptionName").AsString(), "A") << "the following record is current";
        // A second connection sees all of it while the first is still open
        // and its transaction has not ended.
        Connection reader(Path());
        // The reader sees the edit, the delete and the append even though the writer's transaction
        // is still open, so each write is committed on its own.
        EXPECT_EQ(reader.Rows(), (std::vector<Row>{{"DEFAULT", "201", "7"},
                                                   {"RULERVALUEHORI", "A", ""},
                                                   {"DEFAULT", "1104", "张三"}}));
        EXPECT_TRUE(writer.Transaction.InTransaction());
    }
}

TEST_F(TIBTableTest, TextIsCutToTheColumnsWidthInCharacters)
{
    CreateFirebirdDatabase(Folder.filePath("Narrow.fdb").toStdString(),
                           {"CREATE TABLE CONFIG (CONFIGNAME VARCHAR(4) CHARACTER SET UTF8 NOT NULL,"
                            " OPTIONNAME VARCHAR(4) CHARACTER SET NONE NOT NULL, OPTIONVALUE VARCHAR(4))"});
    Connection connection(Folder.filePath("Narrow.fdb").toStdString());
    // Each value is cut to four: four characters in the UTF8 column and four in the third column.
    connection.Append({"中文中文中文", "abcdef", "0123456789"});
    // A column of the default character set holds bytes: one Chinese
    // character in four.
    connection.Append({"ab中文中文", "中文", "x"});
    Connection reader(Folder.filePath("Narrow.fdb").toStdString());
    EXPECT_EQ(reader.Rows(), (std::vector<Row>{{"中文中文", "abcd", "0123"}, {"ab中文", "中", "x"}}));
}

TEST_F(TIBTableTest, ColumnsThatAreNotTextTravelAsText)
{
    CreateFirebirdDatabase(Folder.filePath("Typed.fdb").toStdString(),
                           {"CREATE TABLE CONFIG (ID INTEGER NOT NULL, CONFIGNAME VARCHAR(50), SCALE NUMERIC(9,3))",
                            "INSERT INTO CONFIG VALUES (1, 'DEFAULT', 2.5)"});
    Connection connection(Folder.filePath("Typed.fdb").toStdString());
    // INTEGER and NUMERIC(9,3) values come back as text, and 2.5 is shown with the column's three
    // decimals.
    EXPECT_EQ(connection.Rows(), (std::vector<Row>{{"1", "DEFAULT", "2.500"}}));
    // Values for the non-text columns are given as text and read back as the same text.
    connection.Append({"2", "RULERVALUE", "0.125"});
    Connection reader(Folder.filePath("Typed.fdb").toStdString());
    EXPECT_EQ(reader.Rows(), (std::vector<Row>{{"1", "DEFAULT", "2.500"}, {"2", "RULERVALUE", "0.125"}}));
}

TEST_F(TIBTableTest, FailedWriteIsRaisedAndChangesNothing)
{
    Connection connection(Path());
    TIBTable& table = connection.Table;
    table.First();
    table.Edit();
    // The change stays in memory until Post.
    table.FieldByName("OptionValue").SetAsString("9");
    // Another connection deletes the record this one is editing.
    {
        // This connection ends with the block, after its delete has been committed.
        Connection other(Path());
        other.Table.First();
        other.Table.Delete();
    }
    // Post raises because the edited record is gone. Cancel then leaves edit state before the test
    // goes on.
    EXPECT_THROW(table.Post(), EDatabaseError);
    table.Cancel();
    // The deleted record still shows in memory with its old values.
    EXPECT_EQ(table.FieldByName("OptionName").AsString(), "201");
    EXPECT_EQ(table.FieldByName("OptionValue").AsString(), "5") << "memory keeps what it had";

    connection.Append({"DEFAULT", "1201", "1"});
    Connection reader(Path());
    // A later append on the same connection is committed and seen by a new reader.
    EXPECT_EQ(reader.Rows().back(), (Row{"DEFAULT", "1201", "1"})) << "the table goes on after a failed write";
}

TEST_F(TIBTableTest, ScanFromTheFirstRecordSeesWhatAnotherConnectionCommitted)
{
    Connection connection(Path());
    // The rows are read before another connection changes the table. The second read from the
    // first record sees the updated first row and the appended row.
    const std::vector<Row> before = connection.Rows();
    {
        Connection other(Path());
        other.Append({"DEFAULT", "5000", "x"});
        other.Table.First();
        other.Table.Edit();
        other.Table.FieldByName("OptionValue").SetAsString("6");
        other.Table.Post();
    }
    std::vector<Row> expected = before;
    expected.front()[2] = "6";
    expected.push_back({"DEFAULT", "5000", "x"});
    EXPECT_EQ(connection.Rows(), expected);
}

TEST_F(TIBTableTest, MissingTableOrDatabaseMakesTheOpenFail)
{
    Connection connection(Path());
    // The table is bound to an open database but names a table that does not exist, so Open raises
    // and the table stays inactive.
    TIBTable other;
    other.SetDatabase(&connection.Database);
    other.SetTableName("NO_SUCH_TABLE");
    EXPECT_THROW(other.Open(), EDatabaseError);
    EXPECT_FALSE(other.Active());

    TIBTable unconnected;
    unconnected.SetTableName("CONFIG");
    // Without a database, both Open and SetCachedUpdates raise.
    EXPECT_THROW(unconnected.Open(), EDatabaseError);
    EXPECT_THROW(unconnected.SetCachedUpdates(true), EDatabaseError);
}

TEST_F(TIBTableTest, EndingTheTransactionOrTheConnectionClosesTheTable)
{
    Connection connection(Path());
    // Committing ends the transaction and closes the table with it. Reopening starts a new
    // transaction, and closing the database closes the table again.
    connection.Transaction.Commit();
    EXPECT_FALSE(connection.Table.Active());
    connection.Table.Open();
    EXPECT_TRUE(connection.Transaction.InTransaction()) << "opening starts the transaction";
    connection.Database.Close();
    EXPECT_FALSE(connection.Table.Active());
}

} // namespace
