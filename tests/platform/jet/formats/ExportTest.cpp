// The export formats: SELECT ... INTO ... IN statements run on a real
// database file, the files read back by readers that know nothing of the
// writers (ExportReaders.h).
#include "ExportReaders.h"
#include "tests/platform/jet/JetFixture.h"
#include "PxlibRead.h"

#include "platform/jet/formats/ExportFormats.h"
#include "platform/system/FloatText.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace jettest;
using namespace exportreaders;
namespace fs = std::filesystem;

namespace {

// Fixture for the export tests: each test starts from the Sample table and an out directory.
// Several tests end by asserting that Out is empty, so no test may leave other files in it.
class ExportTest : public JetFixture {
protected:
    void SetUp() override
    {
        // Runs the base fixture's setup before the lines below, which use Db, PathOf and
        // MakeTable.
        JetFixture::SetUp();
        Out = PathOf("out");
        // create_directory leaves an existing directory in place. Out holds only what the test
        // itself exports.
        fs::create_directory(Out);
        // One column of each type the writers convert: long, text of 20, double, currency,
        // boolean, date and memo. Every expected header and row below lists them in this order.
        MakeTable("Sample", {{"Id", jet::dbLong},
                             {"Name", jet::dbText, 20},
                             {"Price", jet::dbDouble},
                             {"Amount", jet::dbCurrency},
                             {"Ok", jet::dbBoolean},
                             {"Taken", jet::dbDate},
                             {"Note", jet::dbMemo}});
        // Row 1 fills every column. It gives the plain case for each type, with a date of no time.
        Db->Execute("INSERT INTO Sample VALUES (1, \"Alpha\", 1.5, 12.3456, True, #1/2/2003#, \"first\")");
        // Row 2 has a Chinese name with quotes written as doubled quotes in the SQL. It also has a
        // negative price, a zero amount, False, a date with a time and a Null memo.
        Db->Execute(
            "INSERT INTO Sample VALUES (2, \"长度 \"\"mm\"\", 甲\", -2.25, 0, False, #3/4/2005 13:14:15#, Null)");
        // Row 3 sets only Id and a memo holding CRLF, so every other column is Null. This covers
        // Null cells and line breaks inside a value.
        Db->Execute("INSERT INTO Sample (Id, Note) VALUES (3, \"多行\r\nmemo\")");
    }

    // Builds "SELECT * INTO <into> FROM [<source>]". For example, Export("[out#csv] IN
    // \"/d\"[Text;]") runs SELECT * INTO [out#csv] IN "/d"[Text;] FROM [Sample]. The into part
    // carries the target name, the directory or file and the connect string.
    void Export(const std::string& into, const std::string& source = "Sample")
    {
        Db->Execute("SELECT * INTO " + into + " FROM [" + source + "]");
    }

    // Directory under the fixture's path that every file export of these tests writes into.
    std::string Out;
};

// The # in out#csv stands for the dot of out.csv, the file read back.
TEST_F(ExportTest, TextFileHasHeaderLineQuotedTextsAndEmptyNulls)
{
    Export("[out#csv] IN \"" + Out + "\"[Text;]");
    // RecordsAffected counts the three exported rows of Sample.
    EXPECT_EQ(Db->RecordsAffected(), 3);
    // Split on CRLF, the memo's own CRLF breaks row 3 into two entries, "3,,,,,,\"多行" and
    // "memo\"", so five lines hold a header and three rows. Texts are quoted with inner quotes
    // doubled, Nulls are empty and unquoted, and dates are month/day/year.
    EXPECT_EQ(Lines(ReadFile(Out + "/out.csv"), "\r\n"),
              (Strings{"\"Id\",\"Name\",\"Price\",\"Amount\",\"Ok\",\"Taken\",\"Note\"",
                       "1,\"Alpha\",1.5,12.3456,True,01/02/2003,\"first\"",
                       "2,\"长度 \"\"mm\"\", 甲\",-2.25,0,False,03/04/2005 13:14:15,",
                       "3,,,,,,\"多行", "memo\""}));
}

TEST_F(ExportTest, TextNameWithoutExtensionGetsTxtAndSelectsColumnsAndRows)
{
    // Only Name and Id, in that order, and only rows with Id below 3. The name without an
    // extension is written as names.txt.
    Db->Execute("SELECT [Name], [Id] INTO [names] IN \"" + Out + "\"[Text;] FROM [Sample] WHERE [Id] < 3;");
    EXPECT_EQ(Lines(ReadFile(Out + "/names.txt"), "\r\n"),
              (Strings{"\"Name\",\"Id\"", "\"Alpha\",1", "\"长度 \"\"mm\"\", 甲\",2"}));
}

TEST_F(ExportTest, HtmlTableEscapesTextsAndLeavesNullCellsEmpty)
{
    // Row 4 adds a name made of markup characters, so the cell must escape <, > and &.
    Db->Execute("INSERT INTO Sample (Id, Name) VALUES (4, \"<b>&</b>\")");
    Export("[report.html] IN \"" + Out + "\"[HTML Export;]");
    // The HTML file is searched for fragments rather than compared whole.
    const std::string html = ReadFile(Out + "/report.html");
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    // The title is the target's name without its extension.
    EXPECT_NE(html.find("<TITLE>report</TITLE>"), std::string::npos);
    EXPECT_NE(html.find("<TH BGCOLOR=#c0c0c0>Name</TH>"), std::string::npos);
    EXPECT_NE(html.find("<TD>长度 &quot;mm&quot;, 甲</TD>"), std::string::npos);
    EXPECT_NE(html.find("<TD>&lt;b&gt;&amp;&lt;/b&gt;</TD>"), std::string::npos);
    EXPECT_NE(html.find("<TD>多行<BR>memo</TD>"), std::string::npos);
    // Row 3: Id right-aligned, then an empty cell for its Null Name, the cells joined by CRLF.
    EXPECT_NE(html.find("<TD ALIGN=RIGHT>3</TD>\r\n<TD></TD>"), std::string::npos);
}

// Writes the Sample table as each workbook version and reads it back with xlrd.
TEST_F(ExportTest, WorkbooksOfEveryVersionReadBackInXlrd)
{
    // The same rows for all four versions. Dates come from xlrd's tuple, so 2003-1-2 0:0:0. Null
    // cells read as "-", and the zero amount prints as 0 through %.15g.
    const Strings expected = {"Id|Name|Price|Amount|Ok|Taken|Note",
                              "1|Alpha|1.5|12.3456|True|2003-1-2 0:0:0|first",
                              "2|长度 \"mm\", 甲|-2.25|0|False|2005-3-4 13:14:15|-",
                              "3|-|-|-|-|-|多行<CRLF>memo"};
    struct Case {
        const char* Format;
        const char* SheetName;  // as the reader names the sheet
    };
    // The test expects the Excel 3.0 and 4.0 workbooks to read back with a sheet named "Sheet 1",
    // and 5.0 and 8.0 with the table's name 测量.
    for (const Case& c : {Case{"Excel 3.0", "Sheet 1"}, Case{"Excel 4.0", "Sheet 1"}, Case{"Excel 5.0", "测量"},
                          Case{"Excel 8.0", "测量"}}) {
        SCOPED_TRACE(c.Format);
        // The file is named after the format, e.g. "Excel 5.0.xls", so each case writes a new
        // file.
        const std::string file = Out + "/" + c.Format + ".xls";
        Export("[测量] IN \"" + file + "\"[" + c.Format + ";]");
        Strings lines = ReadWorkbook(file);
        // Stops this case before lines.front() would be read from an empty result.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), std::string("sheet:") + c.SheetName);
        EXPECT_EQ(Strings(lines.begin() + 1, lines.end()), expected);
    }
}

// Builds 65536 rows to cross the sheet's row limit. The overflow must go to a second sheet named
// "Data (2)", with the header repeated.
TEST_F(ExportTest, Biff8WorkbookGoesOnInFurtherSheetsAndHoldsLongTexts)
{
    MakeTable("Many", {{"N", jet::dbLong}, {"Text", jet::dbMemo}});
    // A 9000-character text followed by a Chinese character makes row 0's cell long and not
    // single-byte.
    const std::string longText(9000, 'x');
    Db->Execute("INSERT INTO Many VALUES (0, \"" + longText + "长\")");
    // Each of the 16 passes copies every row with N raised by 2^i, doubling the count: 1, 2, 4,
    // ... 65536 rows, with N running 0 to 65535 once each. A copied row's text is "t" followed by
    // its new N; row 0 keeps the long text.
    for (int i = 0; i < 16; ++i)
        Db->Execute("INSERT INTO Many SELECT N + " + std::to_string(1 << i) + ", \"t\" & (N + "
                    + std::to_string(1 << i) + ") FROM Many");
    const std::string file = Out + "/many.xls";
    Export("[Data] IN \"" + file + "\"[Excel 8.0;]", "Many");
    const Strings lines = ReadWorkbook(file);
    // Sheet line and header, then 65535 data rows, then the second sheet's line, header and one
    // row: 2 + 65535 + 1 + 2 lines. The first sheet thus holds 65536 rows counting its header.
    ASSERT_EQ(lines.size(), 2u + 65535u + 1u + 2u);
    EXPECT_EQ(lines[0], "sheet:Data");
    EXPECT_EQ(lines[1], "N|Text");
    EXPECT_EQ(lines[2], "0|" + longText + "长");
    // Index 2 holds N 0, so index 65536 holds N 65534, the last row of the first sheet.
    EXPECT_EQ(lines[65536], "65534|t65534");
    EXPECT_EQ(lines[65537], "sheet:Data (2)");
    EXPECT_EQ(lines[65538], "N|Text");
    EXPECT_EQ(lines[65539], "65535|t65535");
}

TEST_F(ExportTest, AWorkbookOfExcel5OrLaterTakesASheetOfANewName)
{
    const Strings first = {"sheet:First",
                           "Id|Name|Price|Amount|Ok|Taken|Note",
                           "1|Alpha|1.5|12.3456|True|2003-1-2 0:0:0|first",
                           "2|长度 \"mm\", 甲|-2.25|0|False|2005-3-4 13:14:15|-",
                           "3|-|-|-|-|-|多行<CRLF>memo"};
    for (const char* format : {"Excel 5.0", "Excel 8.0"}) {
        SCOPED_TRACE(format);
        // substr(6, 1) takes the major version from "Excel 5.0" or "Excel 8.0", giving 5.xls and
        // 8.xls.
        const std::string file = Out + "/" + std::string(format).substr(6, 1) + ".xls";
        Export("[First] IN \"" + file + "\"[" + format + ";]");
        // The second export goes into the same file and adds the sheet Second. It holds two rows,
        // as RecordsAffected confirms.
        Db->Execute("SELECT Id, Name INTO [Second] IN \"" + file + "\"[" + format + ";] FROM Sample WHERE Id < 3");
        EXPECT_EQ(Db->RecordsAffected(), 2);
        Strings expected = first;
        for (const char* line : {"sheet:Second", "Id|Name", "1|Alpha", "2|长度 \"mm\", 甲"})
            expected.push_back(line);
        // The workbook now holds both sheets in the order written, each with its own header.
        EXPECT_EQ(ReadWorkbook(file), expected);
        // Only a sheet of a name the workbook has, in any case, is refused.
        const std::string before = ReadFile(file);
        // SECOND differs from Second only in case, yet it is refused as errTableExists, and the
        // file's bytes stay as they were.
        EXPECT_EQ(ErrorOf([&] { Export("[SECOND] IN \"" + file + "\"[" + format + ";]"); }), jet::errTableExists);
        EXPECT_EQ(ReadFile(file), before);
        // A workbook the program has open as a database is written by that
        // database alone, which would leave out a sheet added beside it.
        jet::DatabasePtr book = Workspace->OpenDatabase(file, false, false, std::string(format) + ";");
        // While the workbook is open as a database, adding a sheet is refused as errFileInUse, and
        // the file keeps its bytes.
        EXPECT_EQ(ErrorOf([&] { Export("[Third] IN \"" + file + "\"[" + format + ";]"); }), jet::errFileInUse);
        EXPECT_EQ(ReadFile(file), before);
        book->Close();
        // Once the database is closed the same export succeeds. It adds five lines: the sheet
        // line, the header and Sample's three rows.
        Export("[Third] IN \"" + file + "\"[" + format + ";]");
        EXPECT_EQ(ReadWorkbook(file).size(), expected.size() + 5);
    }
}

TEST_F(ExportTest, OldWorksheetRefusesRowsBeyondItsSheetAndCellsBeyond255Bytes)
{
    // One memo of 256 bytes, one more than an Excel 5.0 cell takes, is refused as errFieldTooSmall
    // before any file is created.
    MakeTable("Long", {{"Text", jet::dbMemo}});
    Db->Execute("INSERT INTO Long VALUES (\"" + std::string(256, 'y') + "\")");
    const std::string file = Out + "/long.xls";
    EXPECT_EQ(ErrorOf([&] { Export("[Data] IN \"" + file + "\"[Excel 5.0;]", "Long"); }), jet::errFieldTooSmall);
    EXPECT_FALSE(fs::exists(file));

    MakeTable("Rows", {{"N", jet::dbLong}});
    Db->Execute("INSERT INTO Rows VALUES (1)");
    // Fourteen doublings from one row give 2^14 = 16384 rows plus a header. The test expects this
    // to be more than an Excel 4.0 sheet takes.
    for (int i = 0; i < 14; ++i)
        Db->Execute("INSERT INTO Rows SELECT N FROM Rows");
    EXPECT_EQ(ErrorOf([&] { Export("[Data] IN \"" + file + "\"[Excel 4.0;]", "Rows"); }), jet::errNotSupported);
    EXPECT_FALSE(fs::exists(file));
}

// Writes Sample in each dBase and FoxPro version and reads it back with ReadDbf, which knows
// nothing of the writer.
TEST_F(ExportTest, DbaseAndFoxProTablesReadBackWithTheirMemos)
{
    struct Case {
        const char* Format;
        int VersionByte;
        const char* MemoExtension;
        std::vector<char> Types;
    };
    // Each case gives the version byte, memo file extension and field types expected. Only FoxPro
    // 3.0 uses the binary types I, B, Y and T; the rest write numbers as N and dates as C.
    for (const Case& c : {Case{"dBase III", 0x83, ".dbt", {'N', 'C', 'N', 'N', 'L', 'C', 'M'}},
                          Case{"dBase IV", 0x8B, ".dbt", {'N', 'C', 'N', 'N', 'L', 'C', 'M'}},
                          Case{"dBase 5.0", 0x8B, ".dbt", {'N', 'C', 'N', 'N', 'L', 'C', 'M'}},
                          Case{"FoxPro 2.6", 0xF5, ".fpt", {'N', 'C', 'N', 'N', 'L', 'C', 'M'}},
                          Case{"FoxPro 3.0", 0x30, ".fpt", {'I', 'C', 'B', 'Y', 'L', 'T', 'M'}}}) {
        SCOPED_TRACE(c.Format);
        std::string name = c.Format;
        // Spaces and dots become underscores, e.g. "dBase 5.0" becomes dBase_5_0.dbf, so no name
        // has a second dot.
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '.', '_');
        const std::string base = Out + "/" + name;
        Export("[" + fs::path(base).filename().string() + ".dbf] IN \"" + Out + "\"[" + c.Format + ";]");
        // ReadDbf takes the FoxPro memo layout only from a path ending in ".fpt", so the memo path
        // must carry the case's extension.
        const DbfContents table = ReadDbf(base + ".dbf", base + c.MemoExtension);
        EXPECT_EQ(table.Version, c.VersionByte);
        EXPECT_EQ(table.CodePageMark, 0x7A);  // GBK
        EXPECT_EQ(table.Names, (Strings{"Id", "Name", "Price", "Amount", "Ok", "Taken", "Note"}));
        EXPECT_EQ(table.Types, c.Types);
        ASSERT_EQ(table.Records.size(), 3u);
        // Row 2's name and row 3's memo as the exported bytes in the table's code page. They are
        // compared byte for byte.
        const std::string gbkName = "\xB3\xA4\xB6\xC8 \"mm\", \xBC\xD7";
        const std::string gbkMemo = "\xB6\xE0\xD0\xD0\r\nmemo";
        // FoxPro 3.0 has null flags, so Nulls read as "-". Currency prints through to_string with
        // six decimals (12.3456 gives 12.345600), and the datetime prints as ReadDbf's "yyyymmdd
        // hh:mm:ss".
        if (c.VersionByte == 0x30) {
            EXPECT_EQ(table.Records[0], (Strings{"1", "Alpha", "1.5", "12.345600", "T", "20030102 00:00:00", "first"}));
            EXPECT_EQ(table.Records[1], (Strings{"2", gbkName, "-2.25", "0.000000", "F", "20050304 13:14:15", "-"}));
            EXPECT_EQ(table.Records[2], (Strings{"3", "-", "-", "-", "-", "-", gbkMemo}));
        } else {
            // The older versions have no Null. Null cells read as blank text, except the logical
            // of row 3, which is "?" in every version but dBase III. The price is written with two
            // decimals, 1.50.
            EXPECT_EQ(table.Records[0],
                      (Strings{"1", "Alpha", "1.50", "12.3456", "T", "2003-01-02 00:00:00", "first"}));
            EXPECT_EQ(table.Records[1],
                      (Strings{"2", gbkName, "-2.25", "0.0000", "F", "2005-03-04 13:14:15", ""}));
            EXPECT_EQ(table.Records[2], (Strings{"3", "", "", "", c.VersionByte == 0x83 ? "" : "?", "", gbkMemo}));
        }
    }
}

// An empty memo is written as a Null one, without a block of no length
// (which readers took for a pointer to the memo before it).
TEST_F(ExportTest, DbaseAndFoxProWriteAnEmptyMemoAsANullOne)
{
    // Two tables that differ only in row 2's memo: an empty text in Empty, Null in Null.
    MakeTable("Empty", {{"Id", jet::dbLong}, {"Note", jet::dbMemo}});
    MakeTable("Null", {{"Id", jet::dbLong}, {"Note", jet::dbMemo}});
    for (const char* table : {"Empty", "Null"}) {
        Db->Execute(std::string("INSERT INTO ") + table + " VALUES (1, \"first\")");
        // table[0] == 'E' picks the empty string literal for Empty and Null for Null.
        Db->Execute(std::string("INSERT INTO ") + table + " VALUES (2, " + (table[0] == 'E' ? "\"\"" : "Null") + ")");
        Db->Execute(std::string("INSERT INTO ") + table + " VALUES (3, \"third\")");
    }
    for (const auto& [format, memoExtension] : {std::pair{"dBase III", ".dbt"}, std::pair{"dBase IV", ".dbt"},
                                                std::pair{"dBase 5.0", ".dbt"}, std::pair{"FoxPro 2.6", ".fpt"}}) {
        SCOPED_TRACE(format);
        for (const char* table : {"Empty", "Null"}) {
            // Each table is exported to its own subdirectory under the same name t, so the two
            // results can be compared file for file.
            fs::create_directories(Out + "/" + table);
            // The previous format's t files are removed first, because an existing target is
            // refused.
            for (const auto& extension : {".dbf", memoExtension})
                fs::remove(Out + "/" + table + "/t" + extension);
            Export("[t.dbf] IN \"" + Out + "/" + table + "\"[" + format + ";]", table);
        }
        // Both the .dbf and the memo file must be equal byte for byte, meaning the empty memo was
        // written exactly as the Null one.
        for (const auto& extension : {".dbf", memoExtension})
            EXPECT_TRUE(ReadFile(Out + "/Empty/t" + extension) == ReadFile(Out + "/Null/t" + extension)) << extension;
    }
}

TEST_F(ExportTest, DbaseDatesOfWholeDaysAreDateFieldsAndLongNamesAreCutUnique)
{
    // Both names share their first ten characters, MeasuredOn, so cutting them to ten must keep
    // them apart.
    MakeTable("Dates", {{"MeasuredOnDay", jet::dbDate}, {"MeasuredOnDate", jet::dbText, 5}});
    Db->Execute("INSERT INTO Dates VALUES (#12/31/1999#, \"a\")");
    Db->Execute("INSERT INTO Dates (MeasuredOnDate) VALUES (\"b\")");
    Export("[dates] IN \"" + Out + "\"[dBase IV;]", "Dates");
    const DbfContents table = ReadDbf(Out + "/dates.dbf");
    // The first name keeps the cut form. The second takes a digit in its last place, MeasuredO1.
    EXPECT_EQ(table.Names, (Strings{"MeasuredOn", "MeasuredO1"}));
    EXPECT_EQ(table.Types, (std::vector<char>{'D', 'C'}));
    // A date of no time is a D field reading 19991231. The Null date of row 2 reads as blank.
    EXPECT_EQ(table.Records, (std::vector<Strings>{{"19991231", "a"}, {"", "b"}}));
    // With no memo column, no .dbt file is created.
    EXPECT_FALSE(fs::exists(Out + "/dates.dbt"));
}

TEST_F(ExportTest, ParadoxTablesReadBackInPxlib)
{
    struct Case {
        const char* Format;
        int FileVersion;
        std::vector<int> Types;
        Strings First;
    };
    // Paradox 4.X writes Id as a number and Ok as a short, so True reads as -1. Paradox 7.X uses
    // long, logical and timestamp, and ReadParadox maps logical True to "1".
    for (const Case& c :
         {Case{"Paradox 4.X", 40, {pxfNumber, pxfAlpha, pxfNumber, pxfCurrency, pxfShort, pxfAlpha, pxfMemoBLOb},
               {"1", "Alpha", "1.5", "12.3456", "-1", "2003-01-02 00:00:00", "first"}},
          Case{"Paradox 7.X", 70, {pxfLong, pxfAlpha, pxfNumber, pxfCurrency, pxfLogical, pxfTimestamp, pxfMemoBLOb},
               {"1", "Alpha", "1.5", "12.3456", "1", "2003-01-02 00:00:00", "first"}}}) {
        SCOPED_TRACE(c.Format);
        const std::string name = "px" + std::to_string(c.FileVersion);
        Export("[" + name + ".db] IN \"" + Out + "\"[" + c.Format + ";]");
        const ParadoxContents table = ReadParadox(Out + "/" + name + ".db");
        EXPECT_EQ(table.FileVersion, c.FileVersion);
        // pxlib reports the DOS code page field from the header.
        EXPECT_EQ(table.CodePage, 936);
        EXPECT_EQ(table.Names, (Strings{"Id", "Name", "Price", "Amount", "Ok", "Taken", "Note"}));
        EXPECT_EQ(table.Types, c.Types);
        ASSERT_EQ(table.Records.size(), 3u);
        EXPECT_EQ(table.Records[0], c.First);
        // pxlib decodes alpha fields to UTF-8, so the Chinese name compares as text.
        EXPECT_EQ(table.Records[1][1], "长度 \"mm\", 甲");
        // The Null memo of row 2 reads as "-" through ReadParadox.
        EXPECT_EQ(table.Records[1][6], "-");
        // pxlib gives memos as they are stored, in the table's code page.
        EXPECT_EQ(table.Records[2], (Strings{"3", "-", "-", "-", "-", "-", "\xB6\xE0\xD0\xD0\r\nmemo"}));
    }
}

TEST_F(ExportTest, ParadoxMemosLongerThanTheRecordHoldsGoToTheBlobFile)
{
    MakeTable("Notes", {{"Note", jet::dbMemo}});
    // 300 'n' then one Chinese character: longer than the 240 bytes the record holds of a memo.
    const std::string note = std::string(300, 'n') + "尾";
    Db->Execute("INSERT INTO Notes VALUES (\"" + note + "\")");
    // ReadParadoxCells reads memos only from the record, so the .mb file is checked by a byte
    // search instead.
    Export("[notes.db] IN \"" + Out + "\"[Paradox 5.X;]", "Notes");
    EXPECT_EQ(ReadParadox(Out + "/notes.db").Records.size(), 1u);
    // The record holds the memo's start, the blob file all of it.
    EXPECT_NE(ReadFile(Out + "/notes.db").find(std::string(240, 'n')), std::string::npos);
    // The blob file holds the whole memo, ending in the two code-page bytes the test expects for
    // its last character.
    EXPECT_NE(ReadFile(Out + "/notes.mb").find(std::string(300, 'n') + "\xCE\xB2"), std::string::npos);
}

// Paradox 3 tables have a header of their own, which pxlib reads as file
// version 3.0; their texts are in the DOS code page 437, which they do not
// name, and they hold no memos or binary fields.
TEST_F(ExportTest, Paradox3TablesReadBackInPxlib)
{
    // No Price column and a name with one non-ASCII character stored as UTF-8. The file must carry
    // it in code page 437.
    MakeTable("Old", {{"Id", jet::dbLong},
                      {"Name", jet::dbText, 20},
                      {"Amount", jet::dbCurrency},
                      {"Ok", jet::dbBoolean},
                      {"Taken", jet::dbDate},
                      {"Note", jet::dbMemo}});
    // Row 1 fills every column. Row 2 is Null wherever the table lets it be, with False and a date
    // with a time.
    Db->Execute("INSERT INTO Old VALUES (1, \"Caf\xC3\xA9\", 12.5, True, #1/2/2003#, \"short\")");
    Db->Execute("INSERT INTO Old VALUES (2, Null, Null, False, #3/4/2005 13:14:15#, Null)");
    Export("[px30.db] IN \"" + Out + "\"[Paradox 3.X;]", "Old");
    // PxlibRead (not ExportReaders) gives the version, keys, fields and records as lines. True
    // reads as -1 and Nulls as "-".
    EXPECT_EQ(PxlibRead(Out + "/px30.db"),
              (Strings{"version 30", "keys 0", "field Id 6 8", "field Name 1 20", "field Amount 5 8", "field Ok 3 2",
                       "field Taken 1 19", "field Note 1 5", "record 1|Caf\x82|12.5|-1|2003-01-02 00:00:00|short",
                       "record 2|-|-|0|2005-03-04 13:14:15|-"}));
    // The field descriptions follow the first 0x58 bytes of the header at once.
    const std::string bytes = ReadFile(Out + "/px30.db");
    // Guards the two reads below, which reach byte 0x59.
    ASSERT_GT(bytes.size(), 0x5Au);
    EXPECT_EQ(bytes[0x39], 0x03);
    EXPECT_EQ(bytes.substr(0x58, 2), std::string("\x06\x08", 2));

    // What Paradox 3 cannot hold is refused before anything is written.
    MakeTable("Wide", {{"Note", jet::dbMemo}, {"Picture", jet::dbLongBinary}, {"Name", jet::dbText, 10}});
    // Wide's single row holds a 300-character memo and a name the test expects to fail conversion,
    // with the binary column Null. Each column is then exported alone.
    Db->Execute("INSERT INTO Wide (Note, Name) VALUES (\"" + std::string(300, 'n') + "\", \"\xE4\xB8\xAD\")");
    const struct {
        const char* Columns;
        int Error;
    } refusals[] = {{"Note", jet::errFieldTooSmall}, {"Name", jet::errTypeConversion}, {"Picture", 3259}};
    for (const auto& refusal : refusals) {
        EXPECT_EQ(ErrorOf([&] {
                      Db->Execute(std::string("SELECT ") + refusal.Columns + " INTO [wide.db] IN \"" + Out
                                  + "\"[Paradox 3.X;] FROM Wide");
                  }),
                  refusal.Error)
            << refusal.Columns;
        // After each refusal no wide.db may exist, checked before the next attempt.
        EXPECT_FALSE(fs::exists(Out + "/wide.db"));
    }
}

TEST_F(ExportTest, TargetsThatExistAreRefusedAndKeptAsTheyWere)
{
    // Placeholder files standing where the three exports would write.
    std::ofstream(Out + "/old.txt") << "keep";
    std::ofstream(Out + "/old.xls") << "keep";
    std::ofstream(Out + "/old.dbf") << "keep";
    // old#txt targets old.txt, Sheet1 targets a sheet in old.xls (which is no workbook), and old
    // under FoxPro 2.6 targets old.dbf. Each is refused as errTableExists.
    EXPECT_EQ(ErrorOf([&] { Export("[old#txt] IN \"" + Out + "\"[Text;]"); }), jet::errTableExists);
    EXPECT_EQ(ErrorOf([&] { Export("[Sheet1] IN \"" + Out + "/old.xls\"[Excel 8.0;]"); }), jet::errTableExists);
    EXPECT_EQ(ErrorOf([&] { Export("[old] IN \"" + Out + "\"[FoxPro 2.6;]"); }), jet::errTableExists);
    // The placeholders must keep their four bytes.
    for (const char* file : {"/old.txt", "/old.xls", "/old.dbf"})
        EXPECT_EQ(ReadFile(Out + file), "keep");
}

TEST_F(ExportTest, NamesThatCouldBreakOutAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        std::string Into;
        int Error;
    };
    // Names with "..", a slash, a backslash or a colon, and paths with a quote inside or after
    // them, are refused as errWrongName. A directory that is not there gives 3044.
    for (const Case& c : {Case{"[..] IN \"" + Out + "\"[Text;]", jet::errWrongName},
                          Case{"[a/b] IN \"" + Out + "\"[dBase IV;]", jet::errWrongName},
                          Case{"[a\\b] IN \"" + Out + "\"[Paradox 7.X;]", jet::errWrongName},
                          Case{"[a] IN \"" + Out + "/q\"\"uote\"[Text;]", jet::errWrongName},
                          Case{"[a] IN \"" + Out + "/x.xls\"\"\"[Excel 8.0;]", jet::errWrongName},
                          Case{"[a:b] IN \"" + Out + "/x.xls\"[Excel 8.0;]", jet::errWrongName},
                          Case{"[a] IN \"" + Out + "/missing\"[Text;]", 3044}}) {
        SCOPED_TRACE(c.Into);
        EXPECT_EQ(ErrorOf([&] { Export(c.Into); }), c.Error);
    }
    // None of the refused targets may have left anything in Out.
    EXPECT_TRUE(fs::is_empty(Out));
}

TEST_F(ExportTest, TextsThatNoCodePageHoldsAreRefusedByTheOldFormats)
{
    // Row 5 has a Thai name, which the test expects no old format's code page to hold.
    Db->Execute("INSERT INTO Sample (Id, Name) VALUES (5, \"ภาษาไทย\")");
    // All three get the path t.xls. Only Excel takes a file there; dBase and Paradox take it as a
    // directory that does not exist and fail with 3044, like the missing directory above.
    for (const char* format : {"Excel 5.0", "dBase IV", "Paradox 7.X"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(ErrorOf([&] { Export("[t] IN \"" + Out + "/t.xls\"[" + std::string(format) + ";]"); }),
                  format[0] == 'E' ? jet::errTypeConversion : 3044);
    }
    // With the real directory, dBase and Paradox reach the text and refuse it as
    // errTypeConversion.
    EXPECT_EQ(ErrorOf([&] { Export("[t] IN \"" + Out + "\"[dBase IV;]"); }), jet::errTypeConversion);
    EXPECT_EQ(ErrorOf([&] { Export("[t] IN \"" + Out + "\"[Paradox 7.X;]"); }), jet::errTypeConversion);
    EXPECT_TRUE(fs::is_empty(Out));
    // The Unicode formats take them.
    Export("[t] IN \"" + Out + "/t.xls\"[Excel 8.0;]");
    EXPECT_EQ(ReadWorkbook(Out + "/t.xls").back(), "5|ภาษาไทย|-|-|-|-|-");
}

// A workbook's cells as they are: numbers in full ("n:<repr>"), texts
// ("t:<text>"), one line per row of the first sheet, cells joined by "|".
std::vector<std::string> RawCells(const std::string& path)
{
    // Unlike ReadWorkbook, cells are not typed beyond text: dates, booleans and numbers all print
    // as "n:" with Python's repr. An empty cell prints as "n:''".
    const char* script = R"(
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    cells = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        cells.append(('t:' + cell.value) if cell.ctype == xlrd.XL_CELL_TEXT else 'n:' + repr(cell.value))
    rows.append('|'.join(cells))
sys.stdout.buffer.write('\n'.join(rows).encode('utf-8'))
)";
    return Lines(RunPython({"-c", script, QString::fromStdString(path)}));
}

// Excel's serial numbers count 29 February 1900: dates from 1 March 1900 keep
// their automation number, January and February 1900 take one less, a time
// alone keeps its fraction, and a date before 1900, which no serial number
// holds, is its date text.
TEST_F(ExportTest, WorkbookDatesAreExcelSerialNumbersAndDatesBefore1900Texts)
{
    MakeTable("Dates", {{"Id", jet::dbLong}, {"When", jet::dbDate}});
    // The dates cover 1 January 1900, the end of February and 1 March 1900, a modern date with a
    // time, a date before 1900 with a time, a time alone, 31 December 1899, year 100 and the last
    // second of 9999.
    const char* dates[] = {"#1/1/1900#",         "#2/28/1900#", "#3/1/1900#",          "#3/15/2024 14:05:09#",
                           "#6/15/1850 13:14:15#", "#13:14:15#",  "#12/31/1899#",        "#1/1/100#",
                           "#12/31/9999 23:59:59#"};
    int id = 0;
    for (const char* date : dates)
        Db->Execute("INSERT INTO Dates VALUES (" + std::to_string(++id) + ", " + date + ")");
    // Worked serials: 1/1/1900 is automation day 2 and becomes 1, and 2/28/1900 is 60 and becomes
    // 59. 3/1/1900 keeps 61. 13:14:15 alone is 47655/86400 = 0.5515625. Dates before 1900 become
    // text, with the time only when there is one.
    const Strings expected = {"n:1.0|t:When",
                              "n:1.0|n:1.0",
                              "n:2.0|n:59.0",
                              "n:3.0|n:61.0",
                              "n:4.0|n:45366.586909722224",
                              "n:5.0|t:1850-06-15 13:14:15",
                              "n:6.0|n:0.5515625",
                              "n:7.0|t:1899-12-31",
                              "n:8.0|t:0100-01-01",
                              "n:9.0|n:2958465.999988426"};
    for (const char* format : {"Excel 3.0", "Excel 4.0", "Excel 5.0", "Excel 8.0"}) {
        SCOPED_TRACE(format);
        const std::string file = Out + "/" + std::string(format).substr(6, 1) + ".xls";
        Export("[Dates] IN \"" + file + "\"[" + format + ";]", "Dates");
        Strings cells = RawCells(file);
        ASSERT_FALSE(cells.empty());
        // Overwrites the header's first cell with n:1.0 whatever it held, so only the When header
        // is compared.
        cells[0] = "n:1.0|" + cells[0].substr(cells[0].find('|') + 1);
        EXPECT_EQ(cells, expected);
    }
}

// A workbook of Excel 5.0 says its code page in its fonts' character set too,
// which some readers (Gnumeric) take for the texts' code page.
TEST_F(ExportTest, Biff5FontsCarryTheCharacterSetOfTheCodePage)
{
    // Finds the 16-byte start of a FONT record and returns the byte after it, or -1 if the record
    // is absent.
    const auto fontCharset = [&](const std::string& file) {
        const std::string bytes = ReadFile(file);
        // FONT: height, flags, colour, weight 400, escapement, underline, family, character set.
        const std::string record("\x31\x00\x14\x00\xC8\x00\x00\x00\xFF\x7F\x90\x01\x00\x00\x00\x00", 16);
        const std::size_t at = bytes.find(record);
        return at == std::string::npos ? -1 : static_cast<unsigned char>(bytes[at + record.size()]);
    };
    Export("[t] IN \"" + Out + "/chinese.xls\"[Excel 5.0;]");
    // The Sample export holds Chinese texts.
    EXPECT_EQ(fontCharset(Out + "/chinese.xls"), 134);  // GB2312
    // The export of Id alone holds no text, and the test expects character set 0.
    Db->Execute("SELECT Id INTO [t] IN \"" + Out + "/latin.xls\"[Excel 5.0;] FROM Sample");
    EXPECT_EQ(fontCharset(Out + "/latin.xls"), 0);
}

// One character that the old formats' code pages cannot hold refuses the
// file, and the message says where it is; nothing is left behind.
TEST_F(ExportTest, ATextNoCodePageHoldsIsNamedByFieldAndRecord)
{
    // 1000 rows. Row 512's name is the only one the old code pages cannot hold, and row 700's memo
    // is the only one over 255 bytes.
    MakeTable("Many", {{"Id", jet::dbLong}, {"Name", jet::dbText, 50}, {"Note", jet::dbMemo}});
    jet::RecordsetPtr rows = Db->OpenRecordset("Many", jet::dbOpenDynaset);
    Workspace->BeginTrans();  // one write to the disk, not a thousand
    // The rows are added through a recordset inside the transaction opened above and committed
    // once after the loop.
    for (int id = 1; id <= 1000; ++id) {
        rows->AddNew();
        rows->Fields().Item("Id")->SetValue(id);
        rows->Fields().Item("Name")->SetValue(id == 512 ? std::string("smile \xF0\x9F\x98\x80") : "长度 " + std::to_string(id));
        rows->Fields().Item("Note")->SetValue(id == 700 ? std::string(300, 'x') : std::string("short"));
        rows->Update();
    }
    Workspace->CommitTrans();
    // Every old format must refuse the whole table, naming the field, the record and the format.
    for (const char* format : {"dBase III", "dBase IV", "dBase 5.0", "FoxPro 2.6", "FoxPro 3.0", "Paradox 5.X",
                               "Paradox 7.X", "Excel 3.0", "Excel 5.0"}) {
        SCOPED_TRACE(format);
        const bool excel = format[0] == 'E';
        try {
            // Only Excel targets a file; the others take the directory and name their own files.
            Export("[t] IN \"" + Out + (excel ? "/t.xls" : "") + "\"[" + format + ";]", "Many");
            ADD_FAILURE() << "written";
        } catch (const jet::EngineError& error) {
            // For Excel 3.0 and 5.0, record 512's conversion error is the one reported, although
            // record 700's memo is also too long.
            EXPECT_EQ(error.Number(), jet::errTypeConversion);
            EXPECT_NE(std::string(error.what()).find("field 'Name' in record 512"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(std::string(format)), std::string::npos) << error.what();
        }
        // Each refusal must leave Out empty, before the next format runs.
        EXPECT_TRUE(fs::is_empty(Out));
    }
    // Cells of Excel 3.0 to 5.0 are measured in bytes of the code page.
    Db->Execute("UPDATE Many SET Name = \"长度\" WHERE Id = 512");
    for (const char* format : {"Excel 3.0", "Excel 4.0", "Excel 5.0"}) {
        SCOPED_TRACE(format);
        try {
            Export("[t] IN \"" + Out + "/t.xls\"[" + std::string(format) + ";]", "Many");
            ADD_FAILURE() << "written";
        } catch (const jet::EngineError& error) {
            EXPECT_EQ(error.Number(), jet::errFieldTooSmall);
            const std::string message = error.what();
            EXPECT_NE(message.find("at most 255 bytes"), std::string::npos) << message;
            EXPECT_NE(message.find("field 'Note' in record 700 takes 300 bytes"), std::string::npos) << message;
        }
        EXPECT_TRUE(fs::is_empty(Out));
    }
}

// Numbers in the text formats read back as the numbers they are: fifteen
// digits where they do, as many as it takes where they do not.
TEST_F(ExportTest, NumberTextsReadBackAsTheSameNumbers)
{
    // D and S are exported as text and read back by Python. Each must read as exactly the value
    // stored, the Single after rounding to a Single.
    MakeTable("Numbers", {{"Id", jet::dbLong}, {"D", jet::dbDouble}, {"S", jet::dbSingle}});
    // The pairs take in the largest double and 2^24, 0.1 + 0.2 (needing 17 digits), the smallest
    // subnormal and the largest float, and 0.1 with the smallest normal float. They also take
    // 123456789012345678 and -16777217 (a Single of -16777216), and 1.5 with 0.5.
    const std::pair<double, float> values[] = {{1.7976931348623157e308, 16777216.0f},
                                               {0.1 + 0.2, 0.1f},
                                               {-4.9406564584124654e-324, 3.4028234663852886e38f},
                                               {0.1, 1.17549435e-38f},
                                               {123456789012345678.0, -16777217.0f},
                                               {1.5, 0.5f}};
    jet::RecordsetPtr rows = Db->OpenRecordset("Numbers", jet::dbOpenDynaset);
    int id = 0;
    for (const auto& [d, s] : values) {
        rows->AddNew();
        rows->Fields().Item("Id")->SetValue(++id);
        rows->Fields().Item("D")->SetValue(d);
        // Variant::Single keeps S a Single, so its text is the Single's and not a widened
        // double's.
        rows->Fields().Item("S")->SetValue(jet::Variant::Single(s));
        rows->Update();
    }
    // The CSV and the HTML file are both read by one script. The first six lines come from the
    // CSV, the last six from the HTML cells.
    Export("[n#csv] IN \"" + Out + "\"[Text;]", "Numbers");
    Export("[n.html] IN \"" + Out + "\"[HTML Export;]", "Numbers");
    // Python's readers: the double as it reads, the Single as it reads
    // rounded to a Single.
    const char* script = R"(
import sys, csv, struct
from html.parser import HTMLParser
def single(text): return repr(struct.unpack('<f', struct.pack('<f', float(text)))[0])
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]
out = ['%s %s' % (repr(float(r[1])), single(r[2])) for r in rows]
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(); self.cells = []; self.inside = False
    def handle_starttag(self, tag, attrs):
        if tag == 'td': self.inside = True; self.cells.append('')
    def handle_endtag(self, tag):
        if tag == 'td': self.inside = False
    def handle_data(self, data):
        if self.inside: self.cells[-1] += data
page = Cells(); page.feed(open(sys.argv[2], encoding='utf-8').read())
for i in range(0, len(page.cells), 3):
    out.append('%s %s' % (repr(float(page.cells[i + 1])), single(page.cells[i + 2])))
print('\n'.join(out))
)";
    const Strings lines = Lines(
        RunPython({"-c", script, QString::fromStdString(Out + "/n.csv"), QString::fromStdString(Out + "/n.html")}));
    // Two files of six rows each give 12 lines.
    ASSERT_EQ(lines.size(), 2 * std::size(values));
    for (std::size_t i = 0; i < 2 * std::size(values); ++i) {
        // i % 6 maps both halves onto the same pairs.
        const auto& [d, s] = values[i % std::size(values)];
        char expected[80];
        // The %.17g and %.9g text only shows up in failure messages; the checks compare the
        // numbers read back.
        std::snprintf(expected, sizeof expected, "%.17g %.9g", d, static_cast<double>(s));
        double readD = 0, readS = 0;
        // Python prints repr, the shortest round-trip text, so sscanf recovers the exact doubles.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf", &readD, &readS), 2) << lines[i];
        EXPECT_EQ(readD, d) << lines[i] << " against " << expected;
        EXPECT_EQ(readS, static_cast<double>(s)) << lines[i] << " against " << expected;
    }
    // Fifteen digits where they are enough.
    const std::string text = ReadFile(Out + "/n.csv");
    // Row 6 is written as 6,1.5,0.5 with CRLF around it: no padding where fifteen digits suffice.
    EXPECT_NE(text.find("\r\n6,1.5,0.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",0.1,"), std::string::npos) << text;
}

// The text of a double is the layer's fifteen-digit text where that reads
// back as the double, else the shortest that does: over doubles of every
// magnitude, of few digits and of seventeen, and at the ends of the range.
TEST(NumberText, IsTheFifteenDigitTextWhereItReadsBackElseTheShortest)
{
    // Hand-picked values: signed zeros, thirds, powers of ten around fifteen digits, 2^53 + 1, the
    // range's ends and subnormals.
    std::vector<double> values = {0.0, -0.0, 0.1, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e15, 1e16, 123456789012345678.0,
                                  9007199254740993.0, 1.7976931348623157e308, 2.2250738585072014e-308,
                                  4.9406564584124654e-324, -1.5e-7, 100000000000000.0, 1234.5678,
                                  -36779091885959798784.0};
    // A fixed seed repeats the same 60000 random values on every run.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Random bits give doubles of every magnitude. Infinities and NaNs are skipped.
        std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        // Decimal fractions of up to 8 digits scaled by up to 10^11, then sevenths, whose digits
        // never end.
        values.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<int>(random() % 12)));
        values.push_back(static_cast<double>(random() % 1000000) / 7.0);
    }
    for (const double value : values) {
        const std::string fifteen = platform::FloatToStr(value);
        char shortest[32];
        char* const end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
        // Example: 0.1 + 0.2 at fifteen digits is "0.3", which reads back as another double, so
        // the expected text is the shortest, "0.30000000000000004". For 0.1 the fifteen-digit text
        // reads back and is expected.
        const std::string expected = std::strtod(fifteen.c_str(), nullptr) == value ? fifteen : std::string(shortest, end);
        ASSERT_EQ(jet::exporting::NumberText(value, false), expected) << fifteen;
    }
}

TEST_F(ExportTest, AnotherDatabaseFileGetsTheTableWithTypesTextsAndNulls)
{
    // A new database of code page 1252, into which the table goes by the [file].[table] form
    // without IN.
    const std::string other = PathOf("other.mdb");
    Workspace->CreateDatabase(other, ";LANGID=0x0409;CP=1252;COUNTRY=0")->Close();
    Export("[" + other + "].[Copy]");
    EXPECT_EQ(Db->RecordsAffected(), 3);
    const jet::DatabasePtr target = Workspace->OpenDatabase(other);
    EXPECT_EQ(target->TableDefs().Item("Copy")->Fields().Item("Note")->Type(), jet::dbMemo);
    const jet::RecordsetPtr rows = target->OpenRecordset("SELECT * FROM Copy ORDER BY Id", jet::dbOpenSnapshot);
    // The Chinese name comes back intact. The expected list has blank text for row 3's Null name.
    EXPECT_EQ(Values(rows, "Name"), (Strings{"Alpha", "长度 \"mm\", 甲", ""}));
    // The last row by Id is row 3, whose Taken stays Null.
    rows->MoveLast();
    EXPECT_TRUE(rows->Fields().Item("Taken")->Value().IsNull());
    // A second export into the same table is refused as errTableExists.
    EXPECT_EQ(ErrorOf([&] { Export("[" + other + "].[Copy]"); }), jet::errTableExists);
}

// A path the file system refuses (longer than a name may be) is the engine's
// error like every other failure, whatever the target.
TEST_F(ExportTest, APathTooLongIsTheEnginesError)
{
    // A 300-character name under Out. The targets put a long name either in the path or in the
    // table name, across the formats.
    const std::string longPath = Out + "/" + std::string(300, 'x');
    const std::string targets[] = {
        "[t] IN \"" + longPath + "\"",
        "[" + longPath + "].[t]",
        "[t] IN \"" + longPath + "\"[Text;]",
        "[t] IN \"" + longPath + "\"[HTML Export;]",
        "[t] IN \"" + longPath + "\"[Excel 8.0;]",
        "[" + std::string(300, 'y') + "] IN \"" + Out + "\"[dBase IV;]",
        "[" + std::string(300, 'y') + "] IN \"" + Out + "\"[Paradox 7.X;]",
        "[" + std::string(300, 'y') + "] IN \"" + Out + "\"[FoxPro 3.0;]",
    };
    for (const std::string& target : targets) {
        try {
            Export(target);
            ADD_FAILURE() << "no error: " << target;
        } catch (const jet::EngineError& error) {
            EXPECT_NE(error.Number(), 0) << target;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "foreign error for " << target << ": " << error.what();
        }
    }
    // No failed attempt may leave a file in Out.
    EXPECT_TRUE(fs::is_empty(Out));
}

TEST_F(ExportTest, AFormatNotOfferedIsNotSupported)
{
    // A connect string of a format the export does not offer is refused as errNotSupported.
    EXPECT_EQ(ErrorOf([&] { Export("[t] IN \"" + Out + "\"[Lotus WK3;]"); }), jet::errNotSupported);
}

} // namespace
