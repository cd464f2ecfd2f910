/*
 * Checks that TClientDataSet reads and writes its XML data-packet file: a field list under
 * METADATA and one ROW element per record, with the fields as attributes. Each test works on
 * Config.xml in a fresh temporary folder, and Packet builds the expected text so that written
 * files can be compared byte for byte. The data set rewrites the whole file after a Post or
 * Delete. It skips the write when an edit leaves the record as it was, and keeps the old file when
 * a read or a write fails. Reading also accepts GBK text, change logs and unknown attributes,
 * which are written back as plain UTF-8 rows.
 */
#include "platform/db/TClientDataSet.h"

#include <QDir>
#include <QTemporaryDir>
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Three string fields matching the config table; their widths of 50, 50 and 100 limit the stored
// text counted in characters.
const std::string kFields = R"(<METADATA><FIELDS>)"
                            R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
                            R"(<FIELD attrname="OptionName" fieldtype="string" WIDTH="50"/>)"
                            R"(<FIELD attrname="OptionValue" fieldtype="string" WIDTH="100"/>)"
                            R"(</FIELDS><PARAMS/></METADATA>)";

std::string Packet(const std::string& rows)
{
    // An empty row text gives the self-closing ROWDATA element, which is also what the data set
    // writes when it has no records.
    return kDeclaration + R"(<DATAPACKET Version="2.0">)" + kFields
        + (rows.empty() ? "<ROWDATA/>" : "<ROWDATA>" + rows + "</ROWDATA>") + "</DATAPACKET>";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

using Row = std::vector<std::string>;

std::vector<Row> AllRows(TDataSet& dataSet)
{
    std::vector<Row> rows;
    // Leaves the cursor past the last record, so callers that edit afterwards call First again.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        Row row;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            row.push_back(dataSet.Fields(i).AsString());
        rows.push_back(row);
    }
    return rows;
}

class TClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Path = Folder.filePath("Config.xml").toStdString();
        // Every test uses the same file name inside its own temporary folder, which QTemporaryDir
        // removes when the fixture ends.
        DataSet.SetFileName(Path);
    }

    // Gives the data set its fields when there is no file to read them from; a file created from
    // these matches kFields.
    void AddConfigFieldDefs()
    {
        DataSet.FieldDefs().Add("ConfigName", ftString, 50);
        DataSet.FieldDefs().Add("OptionName", ftString, 50);
        DataSet.FieldDefs().Add("OptionValue", ftString, 100);
    }

    void AppendRecord(const Row& row)
    {
        DataSet.Append();
        for (int i = 0; i < DataSet.FieldCount(); ++i)
            DataSet.Fields(i).SetAsString(row[static_cast<std::size_t>(i)]);
        DataSet.Post();
    }

    QTemporaryDir Folder;
    std::string Path;
    TClientDataSet DataSet;
};

TEST_F(TClientDataSetTest, ReadsFieldsAndRowsOfADataPacket)
{
    WriteFile(Path, Packet(R"(<ROW ConfigName="DEFAULT" OptionName="101" OptionValue="255"/>)"
                           R"(<ROW ConfigName="RULERVALUEHORI" OptionName="A" OptionValue="1.5"/>)"));
    DataSet.Open();
    ASSERT_EQ(DataSet.FieldCount(), 3);
    EXPECT_EQ(DataSet.Fields(2).FieldName(), "OptionValue");
    EXPECT_EQ(DataSet.Fields(2).Size(), 100);
    EXPECT_EQ(DataSet.Fields(2).DataType(), ftString);
    EXPECT_EQ(DataSet.RecordCount(), 2);
    EXPECT_EQ(AllRows(DataSet), (std::vector<Row>{{"DEFAULT", "101", "255"}, {"RULERVALUEHORI", "A", "1.5"}}));
}

TEST_F(TClientDataSetTest, WritesTheDataPacketAfterEveryPostAndDelete)
{
    WriteFile(Path, Packet(""));
    DataSet.Open();
    AppendRecord({"DEFAULT", "101", "255"});
    // The file is rewritten as soon as Post returns, without waiting for Close.
    EXPECT_EQ(ReadFile(Path), Packet(R"(<ROW ConfigName="DEFAULT" OptionName="101" OptionValue="255"/>)"));

    AppendRecord({"DEFAULT", "102", ""});
    EXPECT_EQ(ReadFile(Path), Packet(R"(<ROW ConfigName="DEFAULT" OptionName="101" OptionValue="255"/>)"
                                     R"(<ROW ConfigName="DEFAULT" OptionName="102"/>)"))
        << "an empty field is left out of its row";

    DataSet.First();
    DataSet.Delete();
    EXPECT_EQ(ReadFile(Path), Packet(R"(<ROW ConfigName="DEFAULT" OptionName="102"/>)"));
    // Only Config.xml remains in the folder after the rewrites.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
}

TEST_F(TClientDataSetTest, TextsSurviveAWriteAndARead)
{
    WriteFile(Path, Packet(""));
    DataSet.Open();
    // Quotes, angle brackets, ampersand, apostrophe, newline, tab and multibyte UTF-8 must all
    // come back byte for byte after the XML round trip.
    const std::string awkward = "a \"quoted\" <tag> & 'apostrophe'\nsecond line\t\xE5\xBC\xA0\xE4\xB8\x89";
    AppendRecord({"DEFAULT", "1104", awkward});
    DataSet.Close();

    DataSet.Open();
    EXPECT_EQ(AllRows(DataSet), (std::vector<Row>{{"DEFAULT", "1104", awkward}}));
}

TEST_F(TClientDataSetTest, FieldWidthsCountCharacters)
{
    WriteFile(Path, Packet(""));
    DataSet.Open();
    std::string name; // 50 Chinese characters, 150 bytes
    for (int i = 0; i < 50; ++i)
        name += "\xE5\xBC\xA0";
    // OptionName fits its 50-character width exactly even though it is 150 bytes. OptionValue is
    // given 110 characters and keeps only the first 100, so the ten digits are dropped.
    AppendRecord({"RULERVALUEHORI", name, name + name + "0123456789"});
    DataSet.Close();

    DataSet.Open();
    EXPECT_EQ(AllRows(DataSet), (std::vector<Row>{{"RULERVALUEHORI", name, name + name}}));
}

TEST_F(TClientDataSetTest, ReadsAFileInTheOldPlatformsShape)
{
    // GBK text, a change log (row 3 changes row 1, row 5 deletes row 4),
    // unknown attributes and a row without OptionValue.
    WriteFile(Path,
              R"(<?xml version="1.0" encoding="GB2312" standalone="yes"?>)"
              R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
              R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
              R"(<FIELD attrname="OptionName" fieldtype="string" WIDTH="50"/>)"
              R"(<FIELD attrname="OptionValue" fieldtype="string" WIDTH="100"/>)"
              R"(</FIELDS><PARAMS CHANGE_LOG="3 1 8 5 4 2" LCID="2052"/></METADATA><ROWDATA>)"
              R"(<ROW RowState="1" ConfigName="DEFAULT" OptionName="551" OptionValue="2"/>)"
              "<ROW RowState=\"4\" ConfigName=\"DEFAULT\" OptionName=\"1104\" OptionValue=\"\xD5\xC5\xC8\xFD\" Note=\"x\"/>"
              R"(<ROW RowState="8" OptionValue="1"/>)"
              R"(<ROW ConfigName="DEFAULT" OptionName="201" OptionValue="9"/>)"
              R"(<ROW RowState="2"/>)"
              R"(<ROW ConfigName="DEFAULT" OptionName="703"/>)"
              R"(</ROWDATA></DATAPACKET>)");
    DataSet.Open();
    // Row 1 takes OptionValue 1 from its change and the row naming 201 is gone with its deletion.
    // The GBK value reads back as UTF-8, and the row without OptionValue reads it as empty.
    EXPECT_EQ(AllRows(DataSet), (std::vector<Row>{{"DEFAULT", "551", "1"},
                                                  {"DEFAULT", "1104", "\xE5\xBC\xA0\xE4\xB8\x89"},
                                                  {"DEFAULT", "703", ""}}));
    DataSet.First();
    DataSet.Edit();
    DataSet.FieldByName("OptionValue").SetAsString("2");
    DataSet.Post();
    // The edit forces a write, which drops RowState, CHANGE_LOG, LCID and Note, keeps the record
    // order, and leaves the empty OptionValue of 703 out.
    EXPECT_EQ(ReadFile(Path), Packet(R"(<ROW ConfigName="DEFAULT" OptionName="551" OptionValue="2"/>)"
                                     "<ROW ConfigName=\"DEFAULT\" OptionName=\"1104\" OptionValue=\"\xE5\xBC\xA0\xE4\xB8\x89\"/>"
                                     R"(<ROW ConfigName="DEFAULT" OptionName="703"/>)"))
        << "written back as plain rows in UTF-8";
}

TEST_F(TClientDataSetTest, UnreadableFileLeavesTheDataSetClosedAndTheFileUntouched)
{
    const std::string cases[] = {
        Packet(R"(<ROW ConfigName="DEFAULT")"),                       // cut off mid-row
        Packet("").substr(0, 120),                                    // truncated
        "not a data packet at all",                                   //
        kDeclaration + "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", // no field list
        Packet("<ROW ConfigName=\"\xD6\"/>"),                         // neither UTF-8 nor GBK
        "",                                                           // empty file
    };
    for (const std::string& bytes : cases) {
        WriteFile(Path, bytes);
        // Every case throws on Open and leaves the set inactive. Close is still allowed
        // afterwards, and the file keeps its exact bytes, so nothing was written back.
        EXPECT_THROW(DataSet.Open(), EDatabaseError) << bytes;
        EXPECT_FALSE(DataSet.Active());
        DataSet.Close();
        EXPECT_EQ(ReadFile(Path), bytes);
    }
}

TEST_F(TClientDataSetTest, MissingFileFailsToOpenUnlessItMayBeCreated)
{
    AddConfigFieldDefs();
    // Without SetCreateMissingFile the open fails and no file appears.
    EXPECT_THROW(DataSet.Open(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path)));

    DataSet.SetCreateMissingFile(true);
    DataSet.Open();
    EXPECT_TRUE(DataSet.IsEmpty());
    // The created file is an empty packet whose field list comes from the FieldDefs added above.
    EXPECT_EQ(ReadFile(Path), Packet(""));
}

TEST_F(TClientDataSetTest, MissingFolderIsNotCreated)
{
    AddConfigFieldDefs();
    DataSet.SetCreateMissingFile(true);
    DataSet.SetFileName(Folder.filePath("Config/Config.xml").toStdString());
    EXPECT_THROW(DataSet.Open(), EDatabaseError);
    // Only the file itself may be created; a missing parent folder still makes Open throw, and the
    // folder is not made.
    EXPECT_FALSE(QDir(Folder.filePath("Config")).exists());
}

TEST_F(TClientDataSetTest, AcceptsBackslashesInTheFileName)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Folder.path());
    QDir().mkdir("Config");
    WriteFile("Config/Config.xml", Packet(R"(<ROW ConfigName="DEFAULT" OptionName="101" OptionValue="1"/>)"));
    // Backslashes are taken as path separators, relative to the current folder set above.
    DataSet.SetFileName(".\\Config\\Config.xml");
    EXPECT_NO_THROW(DataSet.Open());
    EXPECT_EQ(DataSet.RecordCount(), 1);
    DataSet.Close();
    // Restores the working folder so that later tests resolve relative paths as before.
    QDir::setCurrent(previous);
}

TEST_F(TClientDataSetTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string original = Packet(R"(<ROW ConfigName="DEFAULT" OptionName="101" OptionValue="1"/>)");
    WriteFile(Path, original);
    DataSet.Open();
    {
        // Within this scope the file may grow to only ten bytes past the original, so a row
        // carrying 90 extra characters cannot be saved.
        FileSizeLimit limit(original.size() + 10);
        DataSet.Append();
        DataSet.FieldByName("ConfigName").SetAsString("DEFAULT");
        DataSet.FieldByName("OptionName").SetAsString("102");
        DataSet.FieldByName("OptionValue").SetAsString(std::string(90, 'x'));
        EXPECT_THROW(DataSet.Post(), EDatabaseError);
        // The failed write leaves the old file whole and no temporary file behind.
        EXPECT_EQ(ReadFile(Path), original);
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
    }
    // Post still leaves edit mode, so the set is back to browsing with the new record held only in
    // memory.
    EXPECT_EQ(DataSet.State(), dsBrowse);
    EXPECT_EQ(DataSet.RecordCount(), 2) << "the change stays in memory";

    DataSet.Close(); // the disk has room again: closing writes what was left unsaved
    DataSet.Open();
    EXPECT_EQ(DataSet.RecordCount(), 2);
}

TEST_F(TClientDataSetTest, UnchangedRecordIsNotWrittenAgain)
{
    // OptionName comes first here, unlike in a packet the data set writes, so an unchanged file
    // after Close shows that no write happened.
    WriteFile(Path, Packet(R"(<ROW OptionName="101" ConfigName="DEFAULT" OptionValue="1"/>)"));
    DataSet.Open();
    DataSet.Edit();
    // Assigning the value the field already holds leaves the record unchanged.
    DataSet.FieldByName("OptionValue").SetAsString("1");
    DataSet.Post();
    DataSet.Close();
    EXPECT_EQ(ReadFile(Path), Packet(R"(<ROW OptionName="101" ConfigName="DEFAULT" OptionValue="1"/>)"));
}

} // namespace
