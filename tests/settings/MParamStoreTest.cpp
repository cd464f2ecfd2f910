// The configuration store of the parameter store, through real files in
// Config/ of a temporary working directory.
#include "tests/settings/StoreFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

namespace {

using Row = std::vector<std::string>;

// Relative path, so every helper call that uses it works on the store's file inside whatever
// working directory the fixture has set.
const std::string kFile = "Config/Config.xml";

// Builds a packet with the same three-field header the store writes for a fresh file. Each row
// must hold at least three entries, since indexes 0 to 2 are read unchecked. The values go into
// the attributes as they are, so a test value must not contain a double quote or an ampersand.
std::string Packet(const std::vector<Row>& rows)
{
    // Same header bytes that MissingFileIsCreatedEmptyInTheConfigFolder expects, except that
    // ROWDATA is left open here for the rows that follow.
    std::string packet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                         R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
                         R"(<FIELD attrname="OptionName" fieldtype="string" WIDTH="50"/>)"
                         R"(<FIELD attrname="OptionValue" fieldtype="string" WIDTH="100"/>)"
                         R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)";
    // Attributes follow the field order. With no rows the result ends in an open and close ROWDATA
    // pair rather than the self-closing form, so its bytes differ from a freshly created file.
    for (const Row& row : rows)
        packet += "<ROW ConfigName=\"" + row[0] + "\" OptionName=\"" + row[1] + "\" OptionValue=\"" + row[2] + "\"/>";
    return packet + "</ROWDATA></DATAPACKET>";
}

// Binary mode so comparisons are byte for byte. A missing file gives an empty string, because the
// failed stream's iterator already equals the end iterator.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before the store opens it. If the folder does not exist, nothing is written and nothing is
// reported.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The records of a packet file, read by a dataset of their own.
std::vector<Row> StoredRows(const std::string& path = kFile)
{
    // A separate dataset reads what is on disk, not the store's in-memory records. A row only
    // shows here once the store has actually saved it.
    TClientDataSet dataSet;
    dataSet.SetFileName(path);
    dataSet.Open();
    std::vector<Row> rows;
    // Rows keep their file order. Several tests compare the order, not just the contents.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        rows.push_back({dataSet.FieldByName("ConfigName").AsString(), dataSet.FieldByName("OptionName").AsString(),
                        dataSet.FieldByName("OptionValue").AsString()});
    return rows;
}

// A table whose records holding the text "unreadable" raise when read.
class UnreadableRecordTable : public TClientDataSet {
protected:
    // The base read runs first, so the field value is filled in normally. The throw happens only
    // afterwards, and only for the exact text "unreadable". A null value pointer skips the check
    // and returns the base result.
    bool GetFieldData(const TField& field, std::string* value) override
    {
        const bool hasValue = TClientDataSet::GetFieldData(field, value);
        if (value && *value == "unreadable")
            throw EDatabaseError("The record cannot be read");
        return hasValue;
    }
};

// The XML file on its own: without the main data module it is the only
// backend, so a folder without it gets it fresh.
class MParamStoreTest : public StoreFixture {
protected:
    // The base setup runs first. DMMain is then deleted and set to null so the pointer does not
    // dangle.
    void SetUp() override
    {
        StoreFixture::SetUp();
        delete DMMain;
        DMMain = nullptr;
    }
};

// The XML file beside the main data module's backends.
using MParamStoreBesideTheDatabasesTest = StoreFixture;

// The whole Config folder is removed before Open, so Open must create it again. The restart then
// proves that the saved width was written into the recreated folder.
TEST_F(MParamStoreTest, MissingConfigFolderIsMadeAgain)
{
    QDir("Config").removeRecursively();
    ASSERT_TRUE(Param().Open());
    Param().SetInt(OPT_ACTIVE_WIDTH, 5, true);
    Restart();
    EXPECT_EQ(Param().GetActiveWidth(), 5);
}

// A plain file named Config blocks the folder from being created. Every later call must fail or
// fall back to the default, here a width of 3, and must leave the blocking file exactly as it was.
TEST_F(MParamStoreTest, WithoutAConfigFolderToMakeTheStoreDoesNotOpen)
{
    QDir("Config").removeRecursively();
    std::ofstream("Config") << "a file where the folder belongs";
    EXPECT_FALSE(Param().Open());
    EXPECT_EQ(Param().GetActiveWidth(), 3);
    Param().SetText(OPT_PRINT_NAME, "Sample", true);
    EXPECT_FALSE(Param().WriteOption("1103", "Sample", "DEFAULT"));
    EXPECT_FALSE(Param().SaveAll());
    EXPECT_FALSE(Param().LoadRulers());
    Param().Close();
    EXPECT_FALSE(QDir("Config").exists());
    EXPECT_EQ(ReadFile("Config"), "a file where the folder belongs");
}

// An empty folder gets a packet with the header and no rows.
TEST_F(MParamStoreTest, MissingFileIsCreatedEmptyInTheConfigFolder)
{
    EXPECT_TRUE(Param().Open());
    EXPECT_EQ(ReadFile(kFile), R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                               R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
                               R"(<FIELD attrname="OptionName" fieldtype="string" WIDTH="50"/>)"
                               R"(<FIELD attrname="OptionValue" fieldtype="string" WIDTH="100"/>)"
                               R"(</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>)");
    EXPECT_FALSE(Param().Open()) << "an open store is not opened again";
}

// The empty value, the lowercase ConfigName row and the ruler row must all leave their options at
// the defaults. Only the exact "DEFAULT" rows with values are applied.
TEST_F(MParamStoreTest, OpenLoadsStoredSettingsAndKeepsDefaultsForEmptyValues)
{
    WriteFile(kFile, Packet({{"DEFAULT", "551", ""},
                             {"DEFAULT", "201", "5"},
                             {"default", "102", "255"},
                             {"DEFAULT", "1104", "Zhang"},
                             {"RULERVALUEHORI", "101", "7"}}));
    ASSERT_TRUE(Param().Open());
    // Starts at 0 so that the expected 2 can only have come from GetInt.
    int language = 0;
    Param().GetInt(OPT_LANGUAGE, language);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(Param().GetActiveWidth(), 5);
    EXPECT_EQ(Text(OPT_PRINT_AUTHOR), "Zhang");
    EXPECT_EQ(Text(OPT_COLOR_NORMAL), "16777215") << "ConfigName is compared with its case";
    EXPECT_EQ(Text(OPT_COLOR_DESIGN), "16777215") << "ruler records are not settings";
}

// Both records share the same ConfigName and OptionName. Open and ReadOption take the first one.
// WriteOption updates that first record in place, and the second record stays as it was.
TEST_F(MParamStoreTest, FirstMatchingRecordWins)
{
    WriteFile(kFile, Packet({{"DEFAULT", "201", "2"}, {"DEFAULT", "201", "5"}}));
    ASSERT_TRUE(Param().Open());
    EXPECT_EQ(Param().GetActiveWidth(), 2);
    EXPECT_EQ(Param().ReadOption("201", "DEFAULT"), "2");
    EXPECT_TRUE(Param().WriteOption("201", "7", "DEFAULT"));
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "201", "7"}, {"DEFAULT", "201", "5"}}));
}

// No record matches, so WriteOption appends a new one. ConfigName is part of the lookup key, so
// the same OptionName under RULERUNIT finds nothing and returns an empty string.
TEST_F(MParamStoreTest, WriteOptionAppendsARecordThatReadOptionFinds)
{
    ASSERT_TRUE(Param().Open());
    EXPECT_TRUE(Param().WriteOption("A", "1.5", "RULERVALUE"));
    EXPECT_EQ(Param().ReadOption("A", "RULERVALUE"), "1.5");
    EXPECT_EQ(Param().ReadOption("A", "RULERUNIT"), "");
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"RULERVALUE", "A", "1.5"}}));
}

// Only the setter called with save set to true reaches the file. The width change made with save
// set to false stays in memory, so exactly one row is stored. A false bool is stored as the text
// "0".
TEST_F(MParamStoreTest, SettersWithSaveWriteTheRecordAtOnce)
{
    ASSERT_TRUE(Param().Open());
    Param().SetBool(OPT_VIEW_MARK, false, true);
    Param().SetInt(OPT_ACTIVE_WIDTH, 9, false);
    EXPECT_EQ(Text(OPT_VIEW_MARK), "0");
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "404", "0"}}));
}

// The first SetScale changes only the in-memory scale, and the file stays empty. After
// OPT_RULE_LOAD_SAVED is turned on (in memory only), SetScale writes its value straight away.
TEST_F(MParamStoreTest, SetScaleWritesOnlyWhileTheCalibrationIsKept)
{
    ASSERT_TRUE(Param().Open());
    Param().SetScale(2.0);
    EXPECT_EQ(Param().GetScale(), 2.0);
    EXPECT_TRUE(StoredRows().empty());

    Param().SetBool(OPT_RULE_LOAD_SAVED, true, false);
    Param().SetScale(2.5);
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "702", "2.5"}}));
}

// SaveAll returns false here even though it writes 70 records, and the test pins both outcomes.
// Records run in ascending id order from 101 to 1201. An option whose value is empty, such as 703,
// gets no record.
TEST_F(MParamStoreTest, SaveAllOnAFreshStoreWritesEveryNonEmptyOption)
{
    ASSERT_TRUE(Param().Open());
    EXPECT_FALSE(Param().SaveAll());
    const std::vector<Row> rows = StoredRows();
    ASSERT_EQ(rows.size(), 70u);
    EXPECT_EQ(rows.front(), (Row{"DEFAULT", "101", "16777215"}));
    EXPECT_EQ(rows.back(), (Row{"DEFAULT", "1201", "1"}));
    for (const Row& row : rows)
        EXPECT_NE(row[1], "703") << "an empty option is not written";
}

// GetInt on id 999, which is not a predefined option, is followed by SetText. SaveAll then writes
// the record at its place in ascending id order, directly after 903.
TEST_F(MParamStoreTest, UnknownIdTakesPartInSaveAll)
{
    ASSERT_TRUE(Param().Open());
    int value = -1;
    Param().GetInt(999, value);
    Param().SetText(999, "x", false);
    Param().SaveAll();
    const std::vector<Row> rows = StoredRows();
    const auto written = std::find(rows.begin(), rows.end(), Row{"DEFAULT", "999", "x"});
    ASSERT_NE(written, rows.end());
    EXPECT_EQ(*std::prev(written), (Row{"DEFAULT", "903", "1"})) << "written in ascending id order";
}

// Clearing a value that already has a record updates that record to an empty value rather than
// deleting it. WriteOption with an empty value and no matching record appends nothing and returns
// false.
TEST_F(MParamStoreTest, ClearedValueStaysClearedAfterARestart)
{
    ASSERT_TRUE(Param().Open());
    Param().SetText(OPT_PRINT_AUTHOR, "Zhang", true);
    Param().SetText(OPT_PRINT_AUTHOR, "", true);
    EXPECT_FALSE(Param().WriteOption("1103", "", "DEFAULT")) << "nothing to clear, nothing appended";
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "1104", ""}}));
    Restart();
    EXPECT_EQ(Text(OPT_PRINT_AUTHOR), "");
}

// Each ruler becomes four records keyed by ruler name, using the HORI and VERT value and unit
// ConfigNames. The setting saved earlier stays first in the file. After the restart, LoadRulers
// rebuilds both the name list and the item.
TEST_F(MParamStoreTest, SettingsAndRulersSurviveARestart)
{
    ASSERT_TRUE(Param().Open());
    Param().SetText(OPT_RULE_UNIT, "mm", true);
    Param().SetRuler("A", MRulerItem{"1.5", "2.5", "mm", "um"});
    EXPECT_TRUE(Param().SaveRulers());
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "703", "mm"},
                                              {"RULERVALUEHORI", "A", "1.5"},
                                              {"RULERVALUEVERT", "A", "2.5"},
                                              {"RULERUNITHORI", "A", "mm"},
                                              {"RULERUNITVERT", "A", "um"}}));
    Restart();
    EXPECT_TRUE(Param().LoadRulers());
    EXPECT_EQ(Text(OPT_RULE_UNIT), "mm");
    EXPECT_EQ(Param().GetRulerNames(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Param().GetRuler("A"), (MRulerItem{"1.5", "2.5", "mm", "um"}));
}

// One empty field out of four means three records are written, and SaveRulers reports false for
// the ruler that was only partly saved.
TEST_F(MParamStoreTest, RulerWithAnEmptyTextIsSavedInPartAndReported)
{
    ASSERT_TRUE(Param().Open());
    Param().SetRuler("B", MRulerItem{"1", "2", "mm", ""});
    EXPECT_FALSE(Param().SaveRulers());
    EXPECT_EQ(StoredRows().size(), 3u);
}

// Records with the plain RULERVALUE and RULERUNIT ConfigNames are read in order, so the later
// value 4 wins. They are kept out of GetRulerNames. SaveRulers writes 4 into the first matching
// record and appends nothing, which leaves two records with the value 4.
TEST_F(MParamStoreTest, SingleRulerRecordsAreLoadedAndWrittenBack)
{
    WriteFile(kFile, Packet({{"RULERVALUE", "Old", "3"}, {"RULERUNIT", "Old", "mil"}, {"RULERVALUE", "Old", "4"}}));
    ASSERT_TRUE(Param().Open());
    EXPECT_TRUE(Param().LoadRulers());
    EXPECT_TRUE(Param().GetRulerNames().empty()) << "single rulers are not listed";
    EXPECT_TRUE(Param().SaveRulers());
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"RULERVALUE", "Old", "4"}, {"RULERUNIT", "Old", "mil"},
                                              {"RULERVALUE", "Old", "4"}}))
        << "the later record wins on load and the first is written";
}

// Every ruler-type record named A is removed, including the plain RULERVALUE one. The DEFAULT
// record named A is not a ruler record and stays, and ruler B is untouched in both the file and
// the name list.
TEST_F(MParamStoreTest, DeleteRulerRemovesEveryRecordOfThatRulerOnly)
{
    WriteFile(kFile, Packet({{"RULERVALUEHORI", "A", "1"},
                             {"DEFAULT", "A", "setting"},
                             {"RULERVALUEHORI", "B", "2"},
                             {"RULERVALUE", "A", "3"},
                             {"RULERUNITHORI", "A", "mm"},
                             {"RULERUNITVERT", "A", "um"}}));
    ASSERT_TRUE(Param().Open());
    ASSERT_TRUE(Param().LoadRulers());
    EXPECT_TRUE(Param().DeleteRuler("A"));
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "A", "setting"}, {"RULERVALUEHORI", "B", "2"}}));
    EXPECT_EQ(Param().GetRulerNames(), (std::vector<std::string>{"B"}));
}

// LoadRulers is never called, so C is not among the rulers in memory. Its records are still
// deleted from the file, but the call reports false.
TEST_F(MParamStoreTest, DeleteRulerKnownOnlyToTheFileDeletesItsRecordsAndAnswersFalse)
{
    WriteFile(kFile, Packet({{"RULERVALUEHORI", "C", "1"}, {"RULERUNITHORI", "C", "mm"}}));
    ASSERT_TRUE(Param().Open());
    EXPECT_FALSE(Param().DeleteRuler("C"));
    EXPECT_TRUE(StoredRows().empty());
}

// GetRuler on an unknown name inserts an empty item, which then appears in the list. Names come
// back sorted: "Alpha" comes before "New".
TEST_F(MParamStoreTest, UnknownRulerIsAddedEmpty)
{
    ASSERT_TRUE(Param().Open());
    EXPECT_EQ(Param().GetRuler("New"), MRulerItem{});
    EXPECT_EQ(Param().GetRulerNames(), (std::vector<std::string>{"New"}));
    EXPECT_TRUE(Param().SetRuler("Alpha", MRulerItem{"1", "1", "mm", "mm"}));
    EXPECT_EQ(Param().GetRulerNames(), (std::vector<std::string>{"Alpha", "New"}));
}

// This file declares a non-UTF-8 encoding, has a CHANGE_LOG parameter and has RowState attributes
// on its rows. Open must still load both rows, converting the text value according to the declared
// encoding.
TEST_F(MParamStoreTest, ReadsAFileWrittenByTheOldPlatform)
{
    WriteFile(kFile, "<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\"?>"
                     "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"ConfigName\" fieldtype=\"string\" WIDTH=\"50\"/>"
                     "<FIELD attrname=\"OptionName\" fieldtype=\"string\" WIDTH=\"50\"/>"
                     "<FIELD attrname=\"OptionValue\" fieldtype=\"string\" WIDTH=\"100\"/>"
                     "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA>"
                     "<ROW RowState=\"4\" ConfigName=\"DEFAULT\" OptionName=\"1104\" OptionValue=\"\xD5\xC5\xC8\xFD\"/>"
                     "<ROW RowState=\"4\" ConfigName=\"DEFAULT\" OptionName=\"551\" OptionValue=\"1\"/>"
                     "</ROWDATA></DATAPACKET>");
    ASSERT_TRUE(Param().Open());
    EXPECT_EQ(Text(OPT_PRINT_AUTHOR), "\xE5\xBC\xA0\xE4\xB8\x89"); // 张三
    int language = 0;
    Param().GetInt(OPT_LANGUAGE, language);
    EXPECT_EQ(language, 1);
}

// Cutting the packet at 300 bytes makes it unparsable. Open moves the file aside under a dated
// Config- name, starts with defaults and reports the move in StoreNote. After the next restart the
// note is empty and the moved file is still untouched.
TEST_F(MParamStoreTest, UnreadableFileIsKeptAsideAndAFreshStoreStarts)
{
    const std::string corrupt = Packet({{"DEFAULT", "201", "5"}}).substr(0, 300);
    WriteFile(kFile, corrupt);
    ASSERT_TRUE(Param().Open());
    EXPECT_EQ(Param().GetActiveWidth(), 3) << "the fresh store holds the defaults";

    const QStringList kept = QDir("Config").entryList({"Config-*.xml"});
    ASSERT_EQ(kept.size(), 1);
    const std::string keptFile = "Config/" + kept.front().toStdString();
    EXPECT_TRUE(kept.front().startsWith("Config-" + QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(ReadFile(keptFile), corrupt) << "the unreadable file is kept as it was";
    EXPECT_EQ(Param().StoreNote(), kFile + " -> " + keptFile);

    Param().SetInt(OPT_ACTIVE_WIDTH, 6, true);
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "201", "6"}})) << "settings are saved again";
    Restart();
    EXPECT_EQ(Param().GetActiveWidth(), 6);
    EXPECT_EQ(Param().StoreNote(), "");
    EXPECT_EQ(ReadFile(keptFile), corrupt);
}

// Here the fixture keeps DMMain and a Config.fdb file is present. Open then fails without renaming
// the unreadable XML, and exactly the two written files remain.
TEST_F(MParamStoreBesideTheDatabasesTest, UnreadableFileStaysWhereItIsWhileAServerDatabaseMayServe)
{
    const std::string corrupt = "<DATAPACKET";
    WriteFile(kFile, corrupt);
    WriteFile("Config/Config.fdb", "not a database yet");
    EXPECT_FALSE(Param().Open());
    EXPECT_EQ(ReadFile(kFile), corrupt);
    EXPECT_EQ(QDir("Config").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(ReadFile("Config/Config.fdb"), "not a database yet");
}

// The size limit applies only inside the inner block. A row holding a 90-character value cannot
// fit in 20 extra bytes, so the save fails and the file on disk keeps its old bytes.
TEST_F(MParamStoreTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    WriteFile(kFile, Packet({{"DEFAULT", "201", "5"}}));
    ASSERT_TRUE(Param().Open());
    const std::string before = ReadFile(kFile);
    {
        FileSizeLimit limit(before.size() + 20);
        EXPECT_FALSE(Param().WriteOption("1104", std::string(90, 'x'), "DEFAULT"));
    }
    EXPECT_EQ(ReadFile(kFile), before);
    // The earlier failed record is still held in memory, so this successful save writes both the
    // updated 201 record and the appended 1104 record.
    EXPECT_TRUE(Param().WriteOption("201", "6", "DEFAULT")) << "the store goes on once the disk has room";
    EXPECT_EQ(StoredRows(), (std::vector<Row>{{"DEFAULT", "201", "6"}, {"DEFAULT", "1104", std::string(90, 'x')}}));
}

// The width limit of 100 counts characters, not bytes. Each helper character is three bytes long,
// so 34 of them make 102 bytes and are kept whole, while 120 of them are cut to 100 characters,
// which is 300 bytes.
TEST_F(MParamStoreTest, LongValueIsCutToTheFieldWidthInCharacters)
{
    ASSERT_TRUE(Param().Open());
    const auto chinese = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "\xE4\xB8\xAD";
        return text;
    };
    EXPECT_TRUE(Param().WriteOption("1104", chinese(34), "DEFAULT")); // 102 bytes
    EXPECT_EQ(Param().ReadOption("1104", "DEFAULT"), chinese(34));
    EXPECT_TRUE(Param().WriteOption("1104", chinese(120), "DEFAULT"));
    EXPECT_EQ(Param().ReadOption("1104", "DEFAULT"), chinese(100));
}

// Without an OptionName field, Open still succeeds. Every operation that looks records up by name
// then returns empty or false.
TEST_F(MParamStoreTest, MissingFieldEndsEveryRecordOperation)
{
    WriteFile(kFile, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                     R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
                     R"(<FIELD attrname="OptionValue" fieldtype="string" WIDTH="100"/>)"
                     R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)"
                     R"(<ROW ConfigName="RULERVALUEHORI" OptionValue="1"/></ROWDATA></DATAPACKET>)");
    ASSERT_TRUE(Param().Open());
    EXPECT_EQ(Param().ReadOption("201", "DEFAULT"), "");
    EXPECT_FALSE(Param().WriteOption("201", "4", "DEFAULT"));
    EXPECT_FALSE(Param().LoadRulers());
    EXPECT_FALSE(Param().DeleteRuler("A"));
}

// Without an OptionValue field, updating the found record fails and appending a new one fails too.
// After Close, the file still matches the original packet byte for byte.
TEST_F(MParamStoreTest, WriteThatCannotStoreTheValueReturnsFalseAndChangesNothing)
{
    const std::string packet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                               R"(<FIELD attrname="ConfigName" fieldtype="string" WIDTH="50"/>)"
                               R"(<FIELD attrname="OptionName" fieldtype="string" WIDTH="50"/>)"
                               R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)"
                               R"(<ROW ConfigName="DEFAULT" OptionName="201"/></ROWDATA></DATAPACKET>)";
    WriteFile(kFile, packet);
    ASSERT_TRUE(Param().Open());
    EXPECT_FALSE(Param().WriteOption("201", "4", "DEFAULT")) << "a record found, but no value to set";
    EXPECT_FALSE(Param().WriteOption("1104", "Zhang", "DEFAULT")) << "no record to append";
    Param().Close();
    EXPECT_EQ(ReadFile(kFile), packet);
}

// The 551 record throws when it is read. Open still succeeds, that option keeps its default of 2,
// and the records before and after it load normally.
TEST_F(MParamStoreTest, UnreadableRecordAtOpenKeepsThatOptionsDefault)
{
    WriteFile(kFile, Packet({{"DEFAULT", "201", "5"}, {"DEFAULT", "551", "unreadable"}, {"DEFAULT", "1104", "Zhang"}}));
    auto table = std::make_unique<UnreadableRecordTable>();
    table->SetFileName(kFile);
    // The table gets its file name before being handed over. Ownership then moves into the data
    // module, which replaces the dataset the store uses.
    DataModuleOptions->DataSetOptions = std::move(table);
    ASSERT_TRUE(Param().Open());
    int language = 0;
    Param().GetInt(OPT_LANGUAGE, language);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(Param().GetActiveWidth(), 5);
    EXPECT_EQ(Text(OPT_PRINT_AUTHOR), "Zhang");
}

// Every listed option is written with the same text in four passes. Values above or below an
// option's range come back clamped to Max or Min. Texts beyond the int range also clamp, so for an
// INT_MIN..INT_MAX option "99999999999" reads as INT_MAX.
TEST_F(MParamStoreTest, StoredIntegersAreBroughtIntoTheRangeTheirReadersTake)
{
    struct Case {
        int Id;
        int Min;
        int Max;
    };
    // Every option read as an integer; switches, the language and the
    // reserved options take any int.
    const Case cases[] = {
        {OPT_COLOR_DESIGN, 0, 0xFFFFFF},       {OPT_COLOR_NORMAL, 0, 0xFFFFFF},
        {OPT_COLOR_ACTIVE, 0, 0xFFFFFF},       {OPT_COLOR_BRUSH, 0, 0xFFFFFF},
        {OPT_COLOR_MARK, 0, 0xFFFFFF},         {OPT_COLOR_MARK_FONT, 0, 0xFFFFFF},
        {OPT_COLOR_MARK_BG, 0, 0xFFFFFF},      {OPT_MARK_BG, INT_MIN, INT_MAX},
        {OPT_ACTIVE_WIDTH, 0, 100},            {OPT_GRAB_FORMAT, 0, INT_MAX},
        {OPT_GRAB_STRETCH, 0, 1},              {OPT_GRAB_CROSS, 0, 1},
        {OPT_GRAB_CROSS_COLOR, 0, 0xFFFFFF},   {OPT_GRAB_SAVE_SHAPES, INT_MIN, INT_MAX},
        {OPT_GRAB_USER_SIZE, INT_MIN, INT_MAX}, {OPT_GRAB_WIDTH, 1, 5000},
        {OPT_GRAB_HEIGHT, 1, 5000},            {OPT_VIEW_TOOL, INT_MIN, INT_MAX},
        {OPT_VIEW_ZOOM, INT_MIN, INT_MAX},     {OPT_POS_VALUE, -99999999, 99999999},
        {OPT_POS_MAIN, -99999999, 99999999},   {OPT_SIZE_VALUE, 0, 99999999},
        {OPT_SIZE_MAIN, 0, 99999999},          {OPT_POS_TOOLBAR_TOOL, -99999999, 99999999},
        {OPT_POS_TOOLBAR_RELATION, -99999999, 99999999}, {OPT_POS_ZOOM, -99999999, 99999999},
        {OPT_POS_TOOLBAR_SHAPE, -99999999, 99999999}, {OPT_POS_TOOLBAR_EDIT, -99999999, 99999999},
        {OPT_POS_RULE_HORI_VERT, -99999999, 99999999}, {OPT_POS_DIGIT, -99999999, 99999999},
        {OPT_LANGUAGE, INT_MIN, INT_MAX},      {OPT_UNUSED_552, INT_MIN, INT_MAX},
        {OPT_UNUSED_553, INT_MIN, INT_MAX},    {OPT_DRAG_DRAW, INT_MIN, INT_MAX},
        {OPT_MARK_NEW_SHAPE, INT_MIN, INT_MAX}, {OPT_RULE_LOAD_SAVED, INT_MIN, INT_MAX},
        {OPT_RULE_USER, INT_MIN, INT_MAX},     {OPT_RULE_MAG, INT_MIN, INT_MAX},
        {OPT_UNUSED_708, INT_MIN, INT_MAX},    {OPT_DECIMAL_LENGTH, INT_MIN, INT_MAX},
        {OPT_MARK_FONT, INT_MIN, INT_MAX},     {OPT_MARK_FONT_CHARSET, INT_MIN, INT_MAX},
        {OPT_MARK_FONT_HEIGHT, -100, 100},     {OPT_MARK_FONT_SIZE, 0, 16},
        {OPT_LINE_VERT, INT_MIN, INT_MAX},     {OPT_LINE_VERT_WIDTH, 0, 99999},
        {OPT_LINE_VERT_DOT, INT_MIN, INT_MAX}, {OPT_UNUSED_1001, INT_MIN, INT_MAX},
        {OPT_UNUSED_1005, INT_MIN, INT_MAX},   {OPT_PRINT_INFO, INT_MIN, INT_MAX},
        {OPT_EXIT_CONFIRM, INT_MIN, INT_MAX},
    };
    const struct {
        const char* Text;
        bool High;
    } limits[] = {{"2147483647", true}, {"-2147483648", false}, {"99999999999", true}, {"-99999999999", false}};
    for (const auto& limit : limits) {
        std::vector<Row> rows;
        for (const Case& c : cases)
            rows.push_back({"DEFAULT", std::to_string(c.Id), limit.Text});
        WriteFile(kFile, Packet(rows));
        // The reset lets the next Open read the rewritten file. Without it the store would still
        // be open from the previous pass, and Open would return false.
        MParam::ResetForTesting();
        ASSERT_TRUE(Param().Open()) << limit.Text;
        for (const Case& c : cases) {
            int value = 0;
            Param().GetInt(c.Id, value);
            EXPECT_EQ(value, limit.High ? c.Max : c.Min) << "option " << c.Id << " stored as " << limit.Text;
        }
        // Closing at the end of each pass leaves the file free to be rewritten by the next pass.
        Param().Close();
    }
}

} // namespace
