/*
 * Exercises the engine's external formats (text, dBase, FoxPro, Paradox and Excel workbooks) end
 * to end. The fixture fills an Items table with three rows, Export copies it into a folder or
 * workbook of a format, and the tests reopen, link, edit, redefine and reread those files. Rows
 * and Shown turn any query into "a|b|c" lines, so results compare as plain string vectors. Formats
 * lists each format with what its read-back differs in, and most tests loop over it under
 * SCOPED_TRACE. Other checks read the written files with pxlib, with xlrd run through python3 and
 * with the export readers, or build damaged files and expect engine error numbers.
 */
#include "ExportReaders.h"
#include "tests/platform/jet/JetFixture.h"
#include "PxlibRead.h"

#include "platform/jet/formats/ExportFormats.h"

#include <cstring>
#include <QProcess>

#include <filesystem>
#include <fstream>

using namespace jettest;

namespace {

namespace fs = std::filesystem;

// A value as the tests compare it: "-" for Null, else its text.
std::string Shown(const jet::Variant& value)
{
    // IsClear marks Null, and the dash keeps it visible in the joined row text.
    return value.IsClear() ? "-" : value.AsString();
}

// The rows of a recordset ordered as asked, each "a|b|c".
std::vector<std::string> Rows(const jet::DatabasePtr& db, const std::string& sql)
{
    // Opens a snapshot and walks it to Eof, joining each row's fields in query order with "|". A
    // row of "A1", 3 and Null reads "A1|3|-".
    std::vector<std::string> rows;
    jet::RecordsetPtr rs = db->OpenRecordset(sql, jet::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string line;
        for (int i = 0; i < rs->Fields().Count(); ++i)
            line += (i ? "|" : "") + Shown(rs->Fields().Item(i)->Value());
        rows.push_back(line);
    }
    return rows;
}

// Replaces the whole file with the bytes, in binary so nothing is translated. The temporary stream
// flushes and closes at the end of the statement, before the caller opens the file.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One row of the format table: the ISAM name used in connect strings and IN clauses, and what the
// tests must expect back from that format.
struct FormatCase {
    const char* Format;
    bool Workbook;       // the target is a workbook file, not a folder
    const char* Table;   // the table's name once opened
    bool OneTable;       // a worksheet file: one table only
    bool LongMemo;       // the format keeps texts past 255 bytes
    // Text of True in [0] and of False in [1] as read back; Paradox 4.X gives -1 and 0.
    const char* Paid[2]; // how the booleans come back
};

// Order matters: tests take Formats[2] for dBASE IV and Formats[7] for Paradox 5.X, and
// LinkedTablesReadAndWriteTheirFiles maps targets back by index. Excel 3.0 and 4.0 are worksheet
// files holding one table, read back as book from book.xls. Text tables open as Items#txt.
const FormatCase Formats[] = {
    {"Text", false, "Items#txt", false, true, {"True", "False"}},
    {"dBASE III", false, "Items", false, true, {"True", "False"}},
    {"dBASE IV", false, "Items", false, true, {"True", "False"}},
    {"dBASE 5.0", false, "Items", false, true, {"True", "False"}},
    {"FoxPro 2.6", false, "Items", false, true, {"True", "False"}},
    {"FoxPro 3.0", false, "Items", false, true, {"True", "False"}},
    {"Paradox 4.X", false, "Items", false, true, {"-1", "0"}},
    {"Paradox 5.X", false, "Items", false, true, {"True", "False"}},
    {"Paradox 7.X", false, "Items", false, true, {"True", "False"}},
    {"Excel 3.0", true, "book", true, false, {"True", "False"}},
    {"Excel 4.0", true, "book", true, false, {"True", "False"}},
    {"Excel 5.0", true, "Items", false, false, {"True", "False"}},
    {"Excel 8.0", true, "Items", false, true, {"True", "False"}},
};

class FormatDatabase : public JetFixture {
protected:
    void SetUp() override
    {
        JetFixture::SetUp();
        // Every test starts from this Items table, with a text, long, double, boolean, date and
        // memo column. It is the shape each format's export and read-back is checked against.
        MakeTable("Items", {{"Code", jet::dbText, 10}, {"Qty", jet::dbLong}, {"Price", jet::dbDouble},
                            {"Paid", jet::dbBoolean}, {"Placed", jet::dbDate}, {"Note", jet::dbMemo}});
        Db->Execute("INSERT INTO Items VALUES (\"A1\", 3, 1.5, True, #2/3/2001#, \"short\")");
        Db->Execute("INSERT INTO Items VALUES (\"B2\", Null, 2.25, False, Null, Null)");
        // The third row has a code that starts with C followed by non-ASCII UTF-8 bytes, a Null
        // price and paid flag, and the 303-byte LongNote. Each format thus shows how it keeps
        // Null, wide characters and long memos.
        Db->Execute("INSERT INTO Items VALUES (\"C\xC3\xA9\xE4\xB8\xAD\", 12, Null, Null, #12/31/1999#, \"" + LongNote
                    + "\")");
    }

    // Exports Items in the format and answers the folder or workbook to open.
    std::string Export(const FormatCase& format)
    {
        // Each format gets its own out-<format> folder under the fixture path, so formats never
        // share files.
        const std::string folder = PathOf(std::string("out-") + format.Format);
        fs::create_directory(folder);
        // Workbook formats write the single file book.xls inside that folder; the others take the
        // folder itself as the database.
        const std::string target = format.Workbook ? folder + "/book.xls" : folder;
        // Formats that cannot keep LongNote read from ShortItems, which puts "short" in every
        // Note. The query is made only while the database has no query, so later calls reuse it.
        if (!format.LongMemo && Db->QueryDefs().Count() == 0)
            Db->CreateQueryDef("ShortItems", "SELECT Code, Qty, Price, Paid, Placed, \"short\" AS Note FROM Items");
        // SELECT INTO with IN "<target>"[<format>;] makes table Items in the external files; the
        // bracketed part is the connect string naming the format.
        Db->Execute("SELECT * INTO [Items] IN \"" + target + "\"[" + format.Format + ";] FROM "
                    + (format.LongMemo ? "Items" : "ShortItems"));
        return target;
    }

    // Builds the three rows as Rows prints them ordered by Code: dates as MM/DD/YYYY, Null as "-"
    // and booleans in the format's own text. For a short format the B2 note reads "short" although
    // it was Null, because ShortItems replaced every note.
    std::vector<std::string> Expected(const FormatCase& format) const
    {
        return {"A1|3|1.5|" + std::string(format.Paid[0]) + "|02/03/2001|short",
                "B2|-|2.25|" + std::string(format.Paid[1]) + "|-|" + (format.LongMemo ? "-" : "short"),
                "C\xC3\xA9\xE4\xB8\xAD|12|-|-|12/31/1999|" + (format.LongMemo ? LongNote : std::string("short"))};
    }

    // 150 + 3 + 150 = 303 bytes, past the 255 that LongMemo is about. The middle three bytes form
    // one UTF-8 character, so a format that cut or recoded the text would not match.
    const std::string LongNote = std::string(150, 'x') + "\xE4\xB8\xAD" + std::string(150, 'y');
};

TEST_F(FormatDatabase, EachFormatReadsBackWhatTheExportWrote)
{
    for (const FormatCase& format : Formats) {
        SCOPED_TRACE(format.Format);
        // Each pass exports afresh, then opens the target with the format's connect string.
        const std::string target = Export(format);
        jet::DatabasePtr db = Workspace->OpenDatabase(target, false, false, std::string(format.Format) + ";");
        EXPECT_EQ(db->Name(), target);
        // Table is the name the format gives Items once opened, for example book for Excel 3.0 or
        // Items#txt for Text.
        jet::TableDefPtr table = db->TableDefs().Item(format.Table);
        // All six columns must survive. Only Code's name and type and Placed's date type are
        // checked, as the other types differ between formats.
        ASSERT_EQ(table->Fields().Count(), 6);
        EXPECT_TRUE(jet::SameName(table->Fields().Item(0)->Name(), "Code"));
        EXPECT_EQ(table->Fields().Item(0)->Type(), jet::dbText);
        EXPECT_EQ(table->Fields().Item(4)->Type(), jet::dbDate);
        // Rows are compared ordered by Code. In the crosstab below only the third row has Qty
        // above 5 (12), so it yields one row with one pivot column, 12, holding a count of 1.
        EXPECT_EQ(Rows(db, std::string("SELECT * FROM [") + format.Table + "] ORDER BY Code"), Expected(format));
        // SQL of every kind runs on it, a crosstab too.
        EXPECT_EQ(Rows(db, std::string("TRANSFORM Count(*) SELECT Code FROM [") + format.Table
                               + "] WHERE Qty > 5 GROUP BY Code PIVOT Qty"),
                  (std::vector<std::string>{"C\xC3\xA9\xE4\xB8\xAD|1"}));
        db->Close();
    }
}

TEST_F(FormatDatabase, EveryFormatKeepsEditsInItsFiles)
{
    for (const FormatCase& format : Formats) {
        SCOPED_TRACE(format.Format);
        const std::string target = Export(format);
        const std::string connect = std::string(format.Format) + ";";
        const std::string table = std::string("[") + format.Table + "]";
        jet::DatabasePtr db = Workspace->OpenDatabase(target, false, false, connect);
        // A dynaset over the table takes the new row. Only Code and Qty are set, so the other
        // fields stay Null.
        jet::RecordsetPtr rs = db->OpenRecordset(format.Table, jet::dbOpenDynaset);
        rs->AddNew();
        rs->Fields().Item("Code")->SetValue(jet::Variant("New"));
        rs->Fields().Item("Qty")->SetValue(jet::Variant(7));
        rs->Update();
        rs->Close();
        // After the add, update and delete, A1 has Qty 4, B2 is gone and New has 7. The
        // rolled-back DELETE of every row must leave these as they are.
        db->Execute("UPDATE " + table + " SET Qty = 4 WHERE Code = \"A1\"");
        db->Execute("DELETE * FROM " + table + " WHERE Code = \"B2\"");
        // A transaction's changes reach the files only when it commits, and not at all when rolled back.
        Workspace->BeginTrans();
        db->Execute("DELETE * FROM " + table);
        Workspace->Rollback();
        // The reopen below reads only what reached the files once this database closed.
        db->Close();

        jet::DatabasePtr again = Workspace->OpenDatabase(target, false, false, connect);
        // Ordered by Code, the row starting with C sorts between A1 and New.
        EXPECT_EQ(Rows(again, "SELECT Code, Qty FROM " + table + " ORDER BY Code"),
                  (std::vector<std::string>{"A1|4", "C\xC3\xA9\xE4\xB8\xAD|12", "New|7"}));
        if (format.OneTable) {
            // A worksheet file holds one sheet: while there is a second
            // table the file cannot be written.
            EXPECT_EQ(ErrorOf([&] { again->Execute("CREATE TABLE Extra (Name TEXT(20))"); }), jet::errNotSupported);
            EXPECT_EQ(ErrorOf([&] { again->Execute("ALTER TABLE " + table + " DROP COLUMN Note"); }),
                      jet::errNotSupported);
            // Extra exists even though its CREATE reported an error, so it is dropped here. The
            // test then expects the reopened sheet to have 5 fields, that is, Note gone once the
            // file holds one table again.
            again->Execute("DROP TABLE Extra");
            again->Close();
            EXPECT_EQ(Workspace->OpenDatabase(target, false, false, connect)->TableDefs().Item(format.Table)->Fields().Count(),
                      5);
            // Worksheet files skip the data-definition checks below.
            continue;
        }
        // Data definition makes, changes and removes files too.
        again->Execute("CREATE TABLE Extra (Name TEXT(20), Amount DOUBLE)");
        again->Execute("INSERT INTO Extra VALUES (\"x\", 1.25)");
        again->Execute("ALTER TABLE " + table + " DROP COLUMN Note");
        again->Close();
        jet::DatabasePtr third = Workspace->OpenDatabase(target, false, false, connect);
        // The Text format names a table after its file, so Extra is Extra#txt there.
        const std::string extra = std::string(format.Format) == "Text" ? "Extra#txt" : "Extra";
        EXPECT_EQ(Rows(third, "SELECT * FROM [" + extra + "]"), (std::vector<std::string>{"x|1.25"}));
        // Note's column is gone: six columns less one.
        EXPECT_EQ(third->TableDefs().Item(format.Table)->Fields().Count(), 5);
        third->Execute("DROP TABLE [" + extra + "]");
        third->Close();
        // After DROP TABLE and close, a fresh open no longer finds the table, so the drop reached
        // the files.
        EXPECT_EQ(ErrorOf([&] {
                      Workspace->OpenDatabase(target, false, false, connect)->TableDefs().Item(extra);
                  }),
                  jet::errItemNotFound);
    }
}

TEST_F(FormatDatabase, LinkedTablesReadAndWriteTheirFiles)
{
    // All formats are exported first, while Db is still the fixture database holding Items; the
    // loop below replaces Db.
    std::vector<std::string> targets;
    for (const FormatCase& format : Formats)
        targets.push_back(Export(format));
    for (const FormatCase& format : Formats) {
        SCOPED_TRACE(format.Format);
        // The range-for yields references into Formats, so the pointer difference is the entry's
        // index (2 for dBASE IV), matching the order targets were pushed in.
        const std::string target = targets[static_cast<std::size_t>(&format - Formats)];
        // A database of its own for each link: a database attaches at most ten files.
        Db->Close();
        Db = Workspace->CreateDatabase(PathOf(std::string("links ") + format.Format + ".mdb"), ";LANGID=0x0409;CP=1252;COUNTRY=0");
        // A local Items holding only the three codes, to join against the linked copy.
        MakeTable("Items", {{"Code", jet::dbText, 10}});
        for (const char* code : {"A1", "B2", "C\xC3\xA9\xE4\xB8\xAD"})
            Db->Execute(std::string("INSERT INTO Items VALUES (\"") + code + "\")");
        const std::string localName = "Linked";
        // The link's source table is the format's table name, and its connect string carries
        // DATABASE=<target>, so queries on Linked go to the exported files.
        jet::TableDefPtr link = Db->CreateTableDef(localName, 0, format.Table,
                                                   std::string(format.Format) + ";DATABASE=" + target);
        Db->TableDefs().Append(link);
        EXPECT_EQ(Rows(Db, "SELECT Code, Qty FROM [" + localName + "] ORDER BY Code"),
                  (std::vector<std::string>{"A1|3", "B2|-", "C\xC3\xA9\xE4\xB8\xAD|12"}));
        // All three local codes find their row in the linked table, so the inner join counts 3.
        EXPECT_EQ(Rows(Db, "SELECT Count(*) FROM Items INNER JOIN [" + localName + "] ON Items.Code = ["
                               + localName + "].Code"),
                  (std::vector<std::string>{"3"}));
        Db->Execute("UPDATE [" + localName + "] SET Qty = 99 WHERE Code = \"A1\"");
        // A separate open of the same files shows that the UPDATE through the link reached them.
        jet::DatabasePtr files = Workspace->OpenDatabase(target, false, true, std::string(format.Format) + ";");
        EXPECT_EQ(Rows(files, std::string("SELECT Qty FROM [") + format.Table + "] WHERE Code = \"A1\""),
                  (std::vector<std::string>{"99"}));
        files->Close();
    }
}

// An UPDATE through a join that sets fields of a linked file's table, or of a
// file opened as the database, reaches the file.
TEST_F(FormatDatabase, UpdatesThroughJoinsReachTheFiles)
{
    // Only three formats are exported here, each kept with its target for the loop below.
    std::vector<std::pair<const FormatCase*, std::string>> targets;
    for (const FormatCase& format : Formats)
        if (std::string(format.Format) == "Text" || std::string(format.Format) == "dBASE IV"
            || std::string(format.Format) == "Excel 8.0")
            targets.emplace_back(&format, Export(format));
    for (const auto& [formatCase, target] : targets) {
        const FormatCase& format = *formatCase;
        SCOPED_TRACE(format.Format);
        const std::string connect = std::string(format.Format) + ";";
        const std::string table = std::string("[") + format.Table + "]";
        jet::DatabasePtr files = Workspace->OpenDatabase(target, false, false, connect);
        // Doubled is made in the external files: Qty times 2 gives 6 for A1, Null for B2 and 24
        // for the third row.
        files->Execute("SELECT Code, Qty * 2 AS Twice INTO Doubled FROM " + table);
        // Only 24 is above 6: A1's 6 is not, and B2's Null matches no comparison. So one row is
        // updated, to 24.
        files->Execute("UPDATE " + table + " AS i INNER JOIN Doubled AS d ON i.Code = d.Code SET i.Qty = d.Twice WHERE d.Twice > 6");
        EXPECT_EQ(files->RecordsAffected(), 1);
        files->Close();
        files = Workspace->OpenDatabase(target, false, true, connect);
        EXPECT_EQ(Rows(files, "SELECT Code, Qty FROM " + table + " ORDER BY Code"),
                  (std::vector<std::string>{"A1|3", "B2|-", "C\xC3\xA9\xE4\xB8\xAD|24"}));
        files->Close();

        Db->Close();
        // Each format gets a new local database; the previous one was closed just above.
        Db = Workspace->CreateDatabase(PathOf(std::string("join ") + format.Format + ".mdb"), ";LANGID=0x0409;CP=1252;COUNTRY=0");
        MakeTable("Counts", {{"Code", jet::dbText, 10}, {"Counted", jet::dbLong}});
        Db->Execute("INSERT INTO Counts VALUES (\"A1\", 5)");
        Db->Execute("INSERT INTO Counts VALUES (\"B2\", 6)");
        // Linked points at the files already changed above, so the third row keeps 24.
        Db->TableDefs().Append(Db->CreateTableDef("Linked", 0, format.Table, std::string(format.Format) + ";DATABASE=" + target));
        // Counts matches only A1 and B2, so 5 + 100 and 6 + 100 go into the file's Qty, with two
        // rows affected.
        Db->Execute("UPDATE Counts INNER JOIN Linked ON Counts.Code = Linked.Code SET Linked.Qty = Counts.Counted + 100");
        EXPECT_EQ(Db->RecordsAffected(), 2);
        files = Workspace->OpenDatabase(target, false, true, connect);
        EXPECT_EQ(Rows(files, "SELECT Code, Qty FROM " + table + " ORDER BY Code"),
                  (std::vector<std::string>{"A1|105", "B2|106", "C\xC3\xA9\xE4\xB8\xAD|24"}));
        files->Close();
    }
}

// A Paradox 3 folder takes changes like the later versions, in its own
// layout and code page.
TEST_F(FormatDatabase, Paradox3TablesAreWrittenBack)
{
    // Only A1 is left, so the export holds one row before the edits.
    Db->Execute("DELETE * FROM Items WHERE Code <> \"A1\"");
    const std::string folder = PathOf("px3");
    fs::create_directory(folder);
    // Paid is left out of this export, and Items is written into the folder as Paradox 3.X.
    Db->Execute("SELECT Code, Qty, Price, Placed, Note INTO [Items] IN \"" + folder + "\"[Paradox 3.X;] FROM Items");
    jet::DatabasePtr db = Workspace->OpenDatabase(folder, false, false, "Paradox 3.X;");
    // The inserted texts are UTF-8 with non-ASCII characters, to see the table's code page applied
    // on write.
    db->Execute("INSERT INTO Items (Code, Qty, Note) VALUES (\"\xC3\x9C" "ber\", 5, \"caf\xC3\xA9\")");
    db->Execute("UPDATE Items SET Price = 9.75 WHERE Code = \"A1\"");
    db->Close();
    // PxlibRead answers lines such as "version 30" and "record a|b|c"; the last two lines are the
    // two records.
    const std::vector<std::string> file = PxlibRead(folder + "/Items.db");
    ASSERT_FALSE(file.empty());
    // The raw file holds the non-ASCII characters as single bytes of the table's code page, not as
    // UTF-8, and holds dates in pxlib's year-month-day form. The unset Price and Placed of the new
    // row read as "-".
    EXPECT_EQ(file.front(), "version 30");
    EXPECT_EQ(std::vector<std::string>(file.end() - 2, file.end()),
              (std::vector<std::string>{"record A1|3|9.75|2001-02-03|short", "record \x9A" "ber|5|-|-|caf\x82"}));
    // Reading back through the engine turns those bytes into the same UTF-8 again.
    jet::DatabasePtr again = Workspace->OpenDatabase(folder, false, true, "Paradox 3.X;");
    EXPECT_EQ(Rows(again, "SELECT Code, Qty, Price, Note FROM Items ORDER BY Code"),
              (std::vector<std::string>{"A1|3|9.75|short", "\xC3\x9C" "ber|5|-|caf\xC3\xA9"}));
}

// A Paradox table with a primary key is written keyed: its key fields first,
// its records in key order, its primary index beside it; without a key it
// has no index file.
TEST_F(FormatDatabase, ParadoxPrimaryKeysReachTheFiles)
{
    for (const char* format : {"Paradox 3.X", "Paradox 4.X", "Paradox 5.X", "Paradox 7.X"}) {
        SCOPED_TRACE(format);
        const std::string folder = PathOf(std::string("keyed ") + format);
        fs::create_directory(folder);
        const std::string connect = std::string(format) + ";";
        jet::DatabasePtr db = Workspace->OpenDatabase(folder, false, false, connect);
        // Code is declared second but carries the primary key, so the file must put it first.
        db->Execute("CREATE TABLE Parts (Name TEXT(20), Code TEXT(8) CONSTRAINT Key PRIMARY KEY, Qty LONG)");
        // Codes go in out of order (m, c, x, a), so key order is visible in the file.
        for (const char* code : {"m", "c", "x", "a"})
            db->Execute(std::string("INSERT INTO Parts VALUES (\"part ") + code + "\", \"" + code + "\", 1)");
        db->Close();
        // This is plain string comparison: "Paradox 3.X" and "Paradox 4.X" sort before "Paradox
        // 5", so those two expect Qty as "6 8", while 5.X and 7.X expect "4 4".
        const std::string number = std::string(format) < "Paradox 5" ? "6 8" : "4 4";
        // format[8] is the digit after "Paradox ", so "Paradox 3.X" expects "version 30". Records
        // come back a, c, m, x in key order with Code first, and the .px index reads as ok.
        EXPECT_EQ(PxlibRead(folder + "/Parts.db", folder + "/Parts.px"),
                  (std::vector<std::string>{"version " + std::string(1, format[8]) + "0", "keys 1", "field Code 1 8",
                                            "field Name 1 20", "field Qty " + number, "index ok",
                                            "record a|part a|1", "record c|part c|1", "record m|part m|1",
                                            "record x|part x|1"}));

        jet::DatabasePtr again = Workspace->OpenDatabase(folder, false, false, connect);
        // The reopened table's first index is the primary key on Code.
        jet::IndexPtr key = again->TableDefs().Item("Parts")->Indexes().Item(0);
        EXPECT_TRUE(key->Primary());
        EXPECT_EQ(key->Fields().Item(0)->Name(), "Code");
        EXPECT_EQ(ErrorOf([&] { again->Execute("INSERT INTO Parts (Name, Code) VALUES (\"again\", \"c\")"); }),
                  jet::errDuplicateKey);
        // The key is dropped by the table's name, Parts, not by the constraint name Key given at
        // creation.
        again->Execute("ALTER TABLE Parts DROP CONSTRAINT Parts");
        again->Execute("UPDATE Parts SET Qty = 3");
        again->Close();
        // Without a key the next write leaves no .px file, and the header counts 0 key fields.
        EXPECT_FALSE(fs::exists(folder + "/Parts.px"));
        const std::vector<std::string> unkeyed = PxlibRead(folder + "/Parts.db");
        ASSERT_GT(unkeyed.size(), 2u);
        EXPECT_EQ(unkeyed[1], "keys 0");
        // x stays last because the records were written in key order; Qty 3 shows the UPDATE went
        // into the rewritten file.
        EXPECT_EQ(unkeyed.back(), "record x|part x|3");
    }
}

// dBase and FoxPro tables keep no index in their files: the index files of
// a table that is written again are removed, as they would no longer match
// it; those of tables left alone stay.
TEST_F(FormatDatabase, IndexFilesOfRewrittenTablesAreRemoved)
{
    // Formats[2] is dBASE IV; a second table, Other, is exported beside Items.
    const std::string folder = Export(Formats[2]);
    Db->Execute("SELECT * INTO [Other] IN \"" + folder + "\"[dBASE IV;] FROM Items");
    // These index files are made up here. Their content does not matter, only whether each one
    // survives.
    for (const char* name : {"Items.mdx", "Items.NDX", "Other.mdx"})
        WriteFile(folder + "/" + name, "an index of the old rows");
    jet::DatabasePtr db = Workspace->OpenDatabase(folder, false, false, "dBASE IV;");
    // Only Items is changed, so only its index files should go, whatever case their extension has.
    db->Execute("DELETE * FROM Items WHERE Code = \"A1\"");
    db->Close();
    EXPECT_FALSE(fs::exists(folder + "/Items.mdx"));
    EXPECT_FALSE(fs::exists(folder + "/Items.NDX"));
    EXPECT_TRUE(fs::exists(folder + "/Other.mdx"));
    EXPECT_TRUE(fs::exists(folder + "/Items.dbf"));
}

// A workbook's BIFF version and named ranges as xlrd reads them: "biff:<v>",
// then "name:<name>:<sheet>:<first row>:<row after>:<first column>:<column
// after>".
std::vector<std::string> XlrdOutline(const std::string& path)
{
    // xlrd gives the BIFF version and, for each defined name, its sheet and half-open row and
    // column ranges. A range over rows 1 to 3 and columns 1 to 2 prints as 1:4:1:3.
    const char* script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
print('biff:%d' % book.biff_version)
for name in book.name_obj_list:
    sheet, rlo, rhi, clo, chi = name.area2d()
    print('name:%s:%s:%d:%d:%d:%d' % (name.name, sheet.name, rlo, rhi, clo, chi))
)";
    QProcess python;
    // The path is passed as an argument to the script, not pasted into its text.
    python.start("/usr/bin/python3", {"-c", script, QString::fromStdString(path)});
    // Waits at most 60 seconds; a nonzero exit fails the test with the script's standard error
    // attached.
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Lines splits the printed output into one entry per line.
    return exportreaders::Lines(python.readAllStandardOutput().toStdString());
}

// A workbook written back keeps every sheet whose table did not change as
// it was, cell for cell, and its named ranges, whose tables stay read only.
TEST_F(FormatDatabase, WorkbooksAreWrittenBackWithTheirOtherSheetsAndRanges)
{
    // The workbook is copied from the test data, so writing it back never changes the shared file.
    const std::string book = PathOf("ranges.xls");
    fs::copy_file(QUORVEX_TEST_DATA_DIR "/jet/ranges.xls", book);
    // Sheet1 as ReadWorkbook lists it: a title above, and Part and Price in columns 1 and 2 of
    // rows 1 to 3, the cells the Prices range covers.
    const std::vector<std::string> sheet1 = {"sheet:Sheet1", "Title|-|-", "-|Part|Price", "-|bolt|0.25", "-|nut|0.1"};
    jet::DatabasePtr db = Workspace->OpenDatabase(book, false, false, "Excel 8.0;");
    // Other's 7 becomes 9 and 8 is appended, so Other is the only sheet that changes.
    db->Execute("UPDATE Other SET X = 9 WHERE X = 7");
    db->Execute("INSERT INTO Other (X) VALUES (8)");
    // Every kind of change to Prices, the named range, is refused with errReadOnly, and the
    // failing statement is printed beside the failure.
    for (const char* change : {"UPDATE Prices SET Price = 1", "DELETE * FROM Prices",
                               "INSERT INTO Prices (Part, Price) VALUES (\"pin\", 2)",
                               "ALTER TABLE Prices ADD COLUMN Stock LONG", "DROP TABLE Prices"})
        EXPECT_EQ(ErrorOf([&] { db->Execute(change); }), jet::errReadOnly) << change;
    db->Close();
    std::vector<std::string> expected = sheet1;
    for (const char* line : {"sheet:Other", "X", "9", "8"})
        expected.push_back(line);
    // Sheet1 must come back unchanged, and Other carries 9 and 8.
    EXPECT_EQ(exportreaders::ReadWorkbook(book), expected);
    // The range stays at rows 1 to 3 and columns 1 to 2 of Sheet1, zero-based.
    EXPECT_EQ(XlrdOutline(book), (std::vector<std::string>{"biff:80", "name:Prices:Sheet1:1:4:1:3"}));
    jet::DatabasePtr again = Workspace->OpenDatabase(book, false, true, "Excel 8.0;");
    EXPECT_EQ(Rows(again, "SELECT Part, Price FROM Prices ORDER BY Part"),
              (std::vector<std::string>{"bolt|0.25", "nut|0.1"}));
    again->Close();

    // A new table is a new sheet after the others; a dropped one's sheet
    // goes, and a range on it with it.
    db = Workspace->OpenDatabase(book, false, false, "Excel 8.0;");
    db->Execute("CREATE TABLE Added (Name TEXT(10), Amount DOUBLE)");
    db->Execute("INSERT INTO Added VALUES (\"a\", 1.5)");
    // Dropping Sheet1 takes the Prices range with it, so xlrd then lists no name.
    db->Execute("DROP TABLE Sheet1");
    db->Close();
    // Added is written as a new sheet after Other, with its header row first.
    EXPECT_EQ(exportreaders::ReadWorkbook(book),
              (std::vector<std::string>{"sheet:Other", "X", "9", "8", "sheet:Added", "Name|Amount", "a|1.5"}));
    EXPECT_EQ(XlrdOutline(book), (std::vector<std::string>{"biff:80"}));
}

// Each version writes back in its own version, which xlrd reads; a workbook
// of BIFF 5 takes further sheets.
TEST_F(FormatDatabase, WorkbooksKeepTheirVersion)
{
    for (const FormatCase& format : Formats) {
        if (!format.Workbook)
            continue;
        SCOPED_TRACE(format.Format);
        const std::string target = Export(format);
        jet::DatabasePtr db = Workspace->OpenDatabase(target, false, false, std::string(format.Format) + ";");
        db->Execute(std::string("UPDATE [") + format.Table + "] SET Qty = 5 WHERE Code = \"A1\"");
        // Only formats that hold more than one table get a Second table.
        if (!format.OneTable) {
            db->Execute("CREATE TABLE Second (Id LONG)");
            db->Execute("INSERT INTO Second VALUES (2)");
        }
        db->Close();
        // Format[6] is the digit after "Excel ", so "Excel 5.0" expects biff:50 and "Excel 8.0"
        // expects biff:80.
        const std::string version = format.Format[6] == '8' ? "80" : std::string(1, format.Format[6]) + "0";
        EXPECT_EQ(XlrdOutline(target), (std::vector<std::string>{"biff:" + version}));
        const std::vector<std::string> sheets = exportreaders::ReadWorkbook(target);
        // ReadWorkbook starts with the sheet line and the header, so index 2 is the first data
        // row, A1's, whose Qty was set to 5.
        ASSERT_GE(sheets.size(), 3u);
        EXPECT_EQ(sheets[2].substr(0, 5), "A1|5|");
        // Second, added last, is the last sheet: its name, the header Id and the value 2.
        if (!format.OneTable)
            EXPECT_EQ(std::vector<std::string>(sheets.end() - 3, sheets.end()),
                      (std::vector<std::string>{"sheet:Second", "Id", "2"}));
    }
}

// Every database of the program that opens or links a folder works on the
// same tables, so none of them writes back a table without the others'
// changes.
TEST_F(FormatDatabase, AFolderOpenedTwiceInOneProgramKeepsEveryChange)
{
    // Formats[2] is dBASE IV; two opens and a link in Db all reach the same folder.
    const std::string folder = Export(Formats[2]);
    jet::DatabasePtr first = Workspace->OpenDatabase(folder, false, false, "dBASE IV;");
    jet::DatabasePtr second = Workspace->OpenDatabase(folder, false, false, "dBASE IV;");
    Db->TableDefs().Append(Db->CreateTableDef("Linked", 0, "Items", "dBASE IV;DATABASE=" + folder));
    first->Execute("UPDATE Items SET Qty = 1 WHERE Code = \"A1\"");
    // second sees first's change before anything is closed.
    EXPECT_EQ(Rows(second, "SELECT Qty FROM Items WHERE Code = \"A1\""), (std::vector<std::string>{"1"}));
    second->Execute("UPDATE Items SET Qty = 2 WHERE Code = \"B2\"");
    // Through the link only the third row is updated, to 3.
    Db->Execute("UPDATE Linked SET Qty = 3 WHERE Code <> \"A1\" AND Code <> \"B2\"");
    first->Execute("INSERT INTO Items (Code, Qty) VALUES (\"D\", 4)");
    // The three close in a different order from the one they opened in. The reopened table must
    // still hold every change: 1, 2, 3, and the new D with 4.
    second->Close();
    Db->Close();
    first->Close();
    jet::DatabasePtr again = Workspace->OpenDatabase(folder, false, true, "dBASE IV;");
    EXPECT_EQ(Rows(again, "SELECT Code, Qty FROM Items ORDER BY Code"),
              (std::vector<std::string>{"A1|1", "B2|2", "C\xC3\xA9\xE4\xB8\xAD|3", "D|4"}));
    // The same files opened as another format of the family would be
    // written by another writer: refused while the first is open.
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(folder, false, false, "FoxPro 2.6;"); }), jet::errFileInUse);
    again->Close();
    // Once the dBASE IV open is closed, FoxPro 2.6 opens the same folder.
    Workspace->OpenDatabase(folder, false, false, "FoxPro 2.6;")->Close();
}

// INSERT INTO ... IN adds to a table of a file of another format, or of
// another database of ours, without linking it.
TEST_F(FormatDatabase, InsertIntoReachesTablesOfOtherFiles)
{
    // Formats[2] is dBASE IV and Formats[7] is Paradox 5.X.
    const std::string dbase = Export(Formats[2]);
    const std::string paradox = Export(Formats[7]);
    // Only the third row has Qty above 5, so one row with "x" appended to its code is inserted.
    Db->Execute("INSERT INTO Items IN \"" + dbase + "\" [dBASE IV;] (Code, Qty) SELECT Code & \"x\", Qty FROM Items "
                "WHERE Qty > 5");
    EXPECT_EQ(Db->RecordsAffected(), 1);
    // Here the folder goes in the connect string's DATABASE part with an empty IN path, and the
    // table is named by its file, Items.db.
    Db->Execute("INSERT INTO [Items.db] IN \"\" [Paradox 5.X;DATABASE=" + paradox + "] (Code) VALUES (\"P\")");
    // The folder now holds the original third row and its copy ending in x.
    EXPECT_EQ(Rows(Workspace->OpenDatabase(dbase, false, true, "dBASE IV;"), "SELECT Code, Qty FROM Items WHERE Qty > 5 ORDER BY Code"),
              (std::vector<std::string>{"C\xC3\xA9\xE4\xB8\xAD|12", "C\xC3\xA9\xE4\xB8\xADx|12"}));
    // Three exported rows plus P make 4.
    EXPECT_EQ(Rows(Workspace->OpenDatabase(paradox, false, true, "Paradox 5.X;"), "SELECT Count(*) FROM Items"),
              (std::vector<std::string>{"4"}));
    Workspace->CreateDatabase(PathOf("other.mdb"), ";LANGID=0x0409;CP=1252;COUNTRY=0")->Close();
    // SELECT INTO makes Copy in another database with the three codes. The INSERT then adds one
    // "more" per Items row, three in all, so Copy counts 6.
    Db->Execute("SELECT Code INTO Copy IN \"" + PathOf("other.mdb") + "\" FROM Items");
    Db->Execute("INSERT INTO Copy IN \"" + PathOf("other.mdb") + "\" SELECT \"more\" AS Code FROM Items");
    EXPECT_EQ(Rows(Workspace->OpenDatabase(PathOf("other.mdb")), "SELECT Count(*) FROM Copy"),
              (std::vector<std::string>{"6"}));
    // A table the target folder lacks gives errInputTableNotFound rather than being created.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("INSERT INTO Nothing IN \"" + dbase + "\" [dBASE IV;] VALUES (1)"); }),
              jet::errInputTableNotFound);
}

TEST_F(FormatDatabase, FilesWrittenByOtherProgramsOpen)
{
    const std::string data = QUORVEX_TEST_DATA_DIR "/jet/";
    // LibreOffice Calc's workbook and dBase table of the same three rows.
    jet::DatabasePtr book = Workspace->OpenDatabase(data + "calc.xls", false, true, "Excel 8.0;");
    // Ordered by Qty, the row with no quantity comes first, as Null sorts before numbers.
    EXPECT_EQ(Rows(book, "SELECT * FROM calc ORDER BY Qty"),
              (std::vector<std::string>{"\xC3\x87\xC3\xA9 \xE4\xB8\xAD|-|0.1|-|True", "Ann|3|1.5|02/03/2001|True",
                                        "Bob|12|2.25|12/31/1999|False"}));
    // A named range is a table beside the sheets.
    jet::DatabasePtr ranges = Workspace->OpenDatabase(data + "ranges.xls", false, true, "Excel 8.0;");
    // The named range Prices opens as a two-column table beside the sheets.
    EXPECT_EQ(Rows(ranges, "SELECT Part, Price FROM Prices ORDER BY Part"),
              (std::vector<std::string>{"bolt|0.25", "nut|0.1"}));
    EXPECT_EQ(ranges->TableDefs().Item("Prices")->Fields().Count(), 2);
    EXPECT_EQ(Rows(ranges, "SELECT X FROM Other"), (std::vector<std::string>{"7"}));
    EXPECT_EQ(Rows(ranges, "SELECT Count(*) FROM Sheet1"), (std::vector<std::string>{"3"}));
    // (Calc writes the empty quantity as 0.)
    jet::DatabasePtr table = Workspace->OpenDatabase(data + "calc-dbf", false, true, "dBASE IV;");
    // The same rows read from the dBase file: its empty quantity arrives as 0 and still sorts
    // first.
    EXPECT_EQ(Rows(table, "SELECT * FROM calc ORDER BY QTY"),
              (std::vector<std::string>{"\xC3\x87\xC3\xA9 \xE4\xB8\xAD|0|0.1|-|True", "Ann|3|1.5|02/03/2001|True",
                                        "Bob|12|2.25|12/31/1999|False"}));

    // A keyed Paradox table made by pxlib itself: its key becomes the primary
    // index, named after the table as Paradox names it.
    const std::string folder = PathOf("pxlib");
    fs::create_directory(folder);
    pxdoc_t* doc = PX_new();
    // Two fields: Id as a 4-byte long and Name as 12 alpha bytes, so each record is 16 bytes.
    pxfield_t* fields = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    fields[0] = {PX_strdup(doc, "Id"), pxfLong, 4, 0};
    fields[1] = {PX_strdup(doc, "Name"), pxfAlpha, 12, 0};
    // pxfFileTypIndexDB makes a keyed table, and with px_primarykeyfields set to 1 the first
    // field, Id, is the key.
    ASSERT_EQ(PX_create_file(doc, fields, 2, (folder + "/people.db").c_str(), pxfFileTypIndexDB), 0);
    doc->px_head->px_primarykeyfields = 1;
    std::string record(16, '\0');
    // Records go in as 2 then 1; the query orders by Id, so its output does not depend on the
    // file's order.
    for (int id : {2, 1}) {
        // The buffer is cleared each time, so no bytes of the previous record remain.
        std::fill(record.begin(), record.end(), '\0');
        PX_put_data_long(doc, record.data(), 4, id);
        std::string name = id == 1 ? "Ann" : "Bob";
        // Names are padded with NULs to the full 12 bytes of the alpha field.
        name.resize(12, '\0');
        PX_put_data_alpha(doc, record.data() + 4, 12, name.data());
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
    jet::DatabasePtr paradox = Workspace->OpenDatabase(folder, false, true, "Paradox 5.X;");
    EXPECT_EQ(Rows(paradox, "SELECT Id, Name FROM people ORDER BY Id"), (std::vector<std::string>{"1|Ann", "2|Bob"}));
    jet::IndexPtr key = paradox->TableDefs().Item("people")->Indexes().Item(0);
    // The primary index is named after the table, people.
    EXPECT_EQ(key->Name(), "people");
    EXPECT_TRUE(key->Primary());
}

// The serial numbers of a workbook count the 29 February 1900 that never
// was; before 1900 the spreadsheet programs write them negative, whole days
// back from 30 December 1899 and the time of day forward. A number in a
// column of texts reads back as the same number.
TEST_F(FormatDatabase, WorkbookDatesAndNumbersAmongTextsReadAsTheyWereWritten)
{
    // Three days around the 29 February 1900 that serial numbers count: before it, on its eve with
    // a time, and after it.
    MakeTable("Days", {{"Id", jet::dbLong}, {"Day", jet::dbDate}});
    Db->Execute("INSERT INTO Days VALUES (1, #1/1/1900#)");
    Db->Execute("INSERT INTO Days VALUES (2, #2/28/1900 06:00:00#)");
    Db->Execute("INSERT INTO Days VALUES (3, #3/1/1900#)");
    const std::string days = PathOf("days.xls");
    Db->Execute("SELECT * INTO [Days] IN \"" + days + "\"[Excel 8.0;] FROM Days");
    // Exported and read back, all three keep their date and time.
    EXPECT_EQ(Rows(Workspace->OpenDatabase(days, false, true, "Excel 8.0;"), "SELECT * FROM Days ORDER BY Id"),
              (std::vector<std::string>{"1|01/01/1900", "2|02/28/1900 06:00:00", "3|03/01/1900"}));

    using Cell = jet::formats::WorkbookCell;
    // number and text build cells for WriteWorkbook; date marks a number cell as a date.
    const auto number = [](std::size_t row, std::size_t column, double value, bool date) {
        return Cell{row, column, Cell::Kind::Number, "", value, date};
    };
    const auto text = [](std::size_t row, std::size_t column, const char* value) {
        return Cell{row, column, Cell::Kind::Text, value, 0, false};
    };
    // Row 1's -18094.4484375 is -18095 + 0.5515625: 18095 days before 30 December 1899 is 15 June
    // 1850, and 0.5515625 of a day is 13:14:15. Serial 1 is 1 January 1900 and 59.25 is 28
    // February at 06:00. 61 is 1 March, since 60 is the day that never was.
    const std::vector<Cell> cells = {text(0, 0, "Day"),
                                     text(0, 1, "Mixed"),
                                     number(1, 0, -18094.4484375, true),
                                     number(1, 1, 123456789.12345679, false),
                                     number(2, 0, 1, true),
                                     text(2, 1, "text"),
                                     number(3, 0, 59.25, true),
                                     number(3, 1, 1.7976931348623157e308, false),
                                     number(4, 0, 61, true),
                                     number(4, 1, 0.1, false)};
    const std::string other = PathOf("other.xls");
    // The cells are written as a workbook whose one sheet, Cells, is then read as a table.
    WriteFile(other, jet::exporting::WriteWorkbook(8, {{"Cells", nullptr, &cells}}, {}));
    // The Mixed column holds texts and numbers, and each number reads back as the same value:
    // 123456789.12345679, the largest finite double as 1.7976931348623157e+308, and 0.1.
    EXPECT_EQ(Rows(Workspace->OpenDatabase(other, false, true, "Excel 8.0;"), "SELECT * FROM Cells"),
              (std::vector<std::string>{"06/15/1850 13:14:15|123456789.12345679", "01/01/1900|text",
                                        "02/28/1900 06:00:00|1.7976931348623157e+308", "03/01/1900|0.1"}));
}

TEST_F(FormatDatabase, DamagedOrMissingFilesGiveTheEngineErrors)
{
    // Each damaged or missing input below is expected to fail with the engine error number given.
    const std::string folder = PathOf("damaged");
    fs::create_directory(folder);
    // A twelve-byte bad.dbf that the engine refuses makes opening the whole folder fail.
    WriteFile(folder + "/bad.dbf", "\x03\x7A\x0C\x0B\x05\x00\x00\x00\x41\x00\x0B\x00");
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(folder, false, false, "dBASE IV;"); }), 3274);
    // A header that counts more records than the file holds.
    std::string header(65, '\0');
    header[0] = 0x03;
    header[4] = 100;
    header[8] = 65;
    header[10] = 11;
    std::memcpy(&header[32], "NAME", 4);
    header[43] = 'C';
    header[48] = 10;
    header[64] = 0x0D;
    // This overwrites the first bad.dbf, so the folder again holds one damaged table.
    WriteFile(folder + "/bad.dbf", header + std::string(11, ' '));
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(folder, false, false, "dBASE IV;"); }), 3274);
    WriteFile(PathOf("bad.xls"), "not a workbook at all");
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(PathOf("bad.xls"), false, false, "Excel 8.0;"); }), 3274);
    fs::create_directory(PathOf("text"));
    // A quoted field opens on the first line and never closes.
    WriteFile(PathOf("text/open.csv"), "\"a\",\"b\r\nunclosed,1\r\n");
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(PathOf("text"), false, false, "Text;"); }), 3274);
    // A Paradox table whose first data block names itself as the next one
    // (pxlib went round that chain for ever).
    const std::string paradox = PathOf("looping");
    fs::create_directory(paradox);
    // A fresh Paradox 5.X table of the three codes, to damage by hand.
    Db->Execute("SELECT Code INTO [Items] IN \"" + paradox + "\"[Paradox 5.X;] FROM Items");
    std::string table = exportreaders::ReadFile(paradox + "/Items.db");
    // The first data block's offset is read from bytes 2 and 3, little-endian. The casts to
    // unsigned char keep a byte above 127 from turning negative before the shift and OR.
    const std::size_t firstBlock = static_cast<unsigned char>(table[2]) | static_cast<unsigned char>(table[3]) << 8;
    table[firstBlock] = 1;
    table[firstBlock + 1] = 0;
    WriteFile(paradox + "/Items.db", table);
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(paradox, false, false, "Paradox 5.X;"); }), 3274);
    // Headers whose counts the file cannot hold are refused before pxlib
    // reads them (it takes memory and time by them).
    Db->Execute("SELECT Code INTO [Counted] IN \"" + paradox + "\"[Paradox 5.X;] FROM Items");
    // Counted is a clean copy. Each claim patches it at one offset and is parsed directly with
    // ParseParadox, not through a folder.
    const std::string counted = exportreaders::ReadFile(paradox + "/Counted.db");
    const struct {
        std::size_t At;
        std::string Bytes;
        const char* Why;
    } claims[] = {{0x21, "\xFF\xFF", "more fields than its header holds"},
                  {0x06, "\xFF\xFF\xFF\x7F", "more records than its data blocks hold"},
                  {0x00, "\xFF\xFF", "a record size its data blocks cannot hold"},
                  {0x79, std::string(1, '\0'), "a field of no bytes"},
                  {0x04, "\x01", "not a table"}};
    // Each claim works on its own copy, so damages never combine. A parse that succeeds is a
    // failure, and the error must be 3274 with the claim's reason in its message.
    for (const auto& claim : claims) {
        std::string damaged = counted;
        damaged.replace(claim.At, claim.Bytes.size(), claim.Bytes);
        try {
            jet::formats::ParseParadox(damaged, "", "Counted.db");
            ADD_FAILURE() << claim.Why;
        } catch (const jet::EngineError& error) {
            EXPECT_EQ(error.Number(), 3274);
            EXPECT_NE(std::string(error.what()).find(claim.Why), std::string::npos) << error.what();
        }
    }
    // A header whose field is longer than its type (pxlib copied such a
    // value over its own stack), and a money value beyond what money holds.
    MakeTable("Wide", {{"Price", jet::dbDouble}, {"Text", jet::dbText, 200}});
    // Wide's row pairs a double with a 200-character text, so Longer's header carries both fields.
    Db->Execute("INSERT INTO Wide VALUES (-2.5, \"" + std::string(200, 'w') + "\")");
    Db->Execute("SELECT * INTO [Longer] IN \"" + paradox + "\"[Paradox 5.X;] FROM Wide");
    std::string longer = exportreaders::ReadFile(paradox + "/Longer.db");
    // The assertion pins the header bytes before they are patched, so a change in the writer's
    // layout fails here rather than leading to a test of the wrong bytes.
    ASSERT_EQ(longer.substr(0x78, 4), std::string("\x06\x08\x01\xC8", 4)) << "a number and a text of 200";
    longer[0x79] = static_cast<char>(200);
    longer[0x7B] = 8;
    // Prices of 1.5 and 2.25 times 1E300 are far past any money value, and the third row stays
    // Null.
    Db->Execute("SELECT Price * 1E300 AS Price INTO [Money] IN \"" + paradox + "\"[Paradox 5.X;] FROM Items");
    std::string money = exportreaders::ReadFile(paradox + "/Money.db");
    ASSERT_EQ(money.substr(0x78, 2), std::string("\x06\x08", 2)) << "a number";
    money[0x78] = 0x05;  // read as money
    // Table binds a reference to longer or money, both of which live until the end of the test.
    const struct {
        const std::string& Table;
        const char* Why;
    } values[] = {{longer, "a field of the wrong length for its type"}, {money, "a money value out of range"}};
    // As with the claims, each damaged table must fail parsing with 3274 and its reason.
    for (const auto& value : values) {
        try {
            jet::formats::ParseParadox(value.Table, "", "Damaged.db");
            ADD_FAILURE() << value.Why;
        } catch (const jet::EngineError& error) {
            EXPECT_EQ(error.Number(), 3274);
            EXPECT_NE(std::string(error.what()).find(value.Why), std::string::npos) << error.what();
        }
    }
    // A folder that is not there gives 3044, a missing workbook gives errFileNotFound, and a
    // format the engine does not take gives errNotSupported, even for a folder that exists.
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(PathOf("nowhere"), false, false, "dBASE IV;"); }), 3044);
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(PathOf("none.xls"), false, false, "Excel 8.0;"); }),
              jet::errFileNotFound);
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(PathOf("text"), false, false, "Lotus WK3;"); }),
              jet::errNotSupported);
}

} // namespace
