/*
 * Serves a folder of table files, or one workbook, as a database. FormatStore reads every table
 * file, or each sheet and named range, into a SQLite file in a private temporary folder, and
 * writes changed tables back through the format's installable writer. Shared keeps one store per
 * family and canonical path in a process-wide map of weak pointers, so all databases over the same
 * files see one copy. Connections report changed rows per client through NoteChange. Save writes
 * only that client's pending tables and then drops its notes, while Forget drops them without
 * writing.
 */
#include "platform/jet/formats/FormatDatabase.h"

#include "platform/jet/Collation.h"
#include "platform/jet/formats/ExportFormats.h"
#include "platform/jet/formats/FormatTables.h"
#include "platform/jet/InstallableFormat.h"
#include "platform/jet/Recordset.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>

namespace jet::impl {
namespace {

namespace fs = std::filesystem;

// The four ways files are read and written; FamilyOf puts every format name into exactly one of
// them.
enum class Family { Text, Dbf, Paradox, Excel };

// Picks the family from the name through SameName: "Text" exactly, otherwise a "Paradox" or
// "Excel" prefix (e.g. "Paradox 5.X", "Excel 8.0"); any other name falls to Dbf.
Family FamilyOf(std::string_view format)
{
    if (SameName(format, "Text"))
        return Family::Text;
    if (format.size() >= 7 && SameName(format.substr(0, 7), "Paradox"))
        return Family::Paradox;
    if (format.size() >= 5 && SameName(format.substr(0, 5), "Excel"))
        return Family::Excel;
    return Family::Dbf;
}

// Works byte by byte. The cast to unsigned char keeps bytes above 127 within tolower's defined
// range, so multibyte UTF-8 letters pass through unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extensions of a family's table files.
bool IsTableFile(Family family, const fs::path& file)
{
    // The extension keeps its dot and is compared lower-cased, so "DATA.CSV" counts as a text
    // table.
    const std::string extension = Lower(file.extension().string());
    switch (family) {
    case Family::Text: return extension == ".txt" || extension == ".csv" || extension == ".tab" || extension == ".asc";
    case Family::Dbf: return extension == ".dbf";
    case Family::Paradox: return extension == ".db";
    // A workbook is a single file rather than a folder of tables, so no folder entry counts as a
    // table of this family.
    case Family::Excel: return false;
    }
    return false;
}

// The files beside `table` of its name whose extension (lower case, with
// its dot) `wanted` takes.
template <class F>
std::vector<std::string> Companions(const fs::path& table, F&& wanted)
{
    std::vector<std::string> files;
    // With the error_code overload, a missing or unreadable folder ends iteration at once and
    // yields no companions instead of throwing.
    std::error_code error;
    // The stem must match exactly, including its case, while the extension is lower-cased before
    // `wanted` sees it; `table` itself is skipped.
    for (const fs::directory_entry& entry : fs::directory_iterator(table.parent_path(), error))
        if (entry.path() != table && entry.path().stem() == table.stem() && wanted(Lower(entry.path().extension().string())))
            files.push_back(entry.path().string());
    // Sorting makes the choice deterministic when files differ only in extension case, e.g.
    // DATA.FPT and DATA.fpt: Companion takes the first in path order.
    std::sort(files.begin(), files.end());
    return files;
}

// A file beside `table` with the extension `extension` in any letter case.
std::string Companion(const fs::path& table, const std::string& extension)
{
    const std::vector<std::string> files = Companions(table, [&](const std::string& found) { return found == extension; });
    // Returns an empty string when there is no such file, which is what Load tests for.
    return files.empty() ? "" : files.front();
}

// The index files of a dBase or FoxPro table (dBase IV's production index,
// FoxPro's structural one, dBase III's, Clipper's and FoxPro's single
// indexes) and a Paradox table's secondary indexes (.Xnn, .Ynn, .XGn,
// .YGn): what its files no longer match once the table is written again.
bool IsIndexFile(Family family, const std::string& extension)
{
    if (family == Family::Dbf)
        return extension == ".mdx" || extension == ".cdx" || extension == ".ndx" || extension == ".ntx"
            || extension == ".idx";
    // A four-character extension such as ".x01" or ".yg2": 'x' or 'y', then a letter or digit,
    // then a digit. Companions has already lower-cased it.
    return family == Family::Paradox && extension.size() == 4 && (extension[1] == 'x' || extension[1] == 'y')
        && std::isalnum(static_cast<unsigned char>(extension[2])) && std::isdigit(static_cast<unsigned char>(extension[3]));
}

// A table nothing may change: its rows, its definition, its name. The
// engine's triggers refuse it: on the table's rows and on the catalog's rows
// of the table.
void MakeReadOnly(sqlite::Connection& connection, const catalog::TableInfo& table)
{
    // The body shared by every trigger: it aborts the statement with a text carrying errReadOnly
    // after "jet:", followed by the message naming the table.
    const std::string refuse = " BEGIN SELECT RAISE(ABORT, "
        + sqlite::QuoteText("jet:" + std::to_string(errReadOnly)
                            + ":Cannot update. Database or object is read-only. (The table '" + table.Name
                            + "' is a named range of the workbook, which is written back only as part of its "
                              "sheet.)")
        + "); END;";
    const std::string id = std::to_string(table.Id);
    // Numbers the triggers so that each name under the table's id is unique: 5 per change kind
    // (the table plus four detail tables), 15 in all, plus 2 on jet.tables, making 17.
    int number = 0;
    const auto trigger = [&](const std::string& when, const std::string& target, const std::string& condition) {
        connection.Exec("CREATE TRIGGER " + sqlite::QuoteIdentifier("jet.readonly." + id + "." + std::to_string(++number))
                        + " BEFORE " + when + " ON " + sqlite::QuoteIdentifier(target)
                        + (condition.empty() ? "" : " WHEN " + condition) + refuse);
    };
    for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
        trigger(change, table.Name, "");
        // Detail rows are matched by TableId: an INSERT has only NEW, while an UPDATE or DELETE
        // tests the existing row through OLD.
        for (const char* details : {"jet.columns", "jet.indexes", "jet.indexcolumns", "jet.properties"})
            trigger(change, details,
                    std::string(std::string_view(change) == "INSERT" ? "NEW" : "OLD") + ".TableId = " + id);
    }
    // Renaming or dropping the table changes or deletes its row in jet.tables, so only those two
    // kinds are refused there.
    trigger("UPDATE", "jet.tables", "OLD.Id = " + id);
    trigger("DELETE", "jet.tables", "OLD.Id = " + id);
}

// Turns CheckName's EngineError into false for Load's filter; any other exception still
// propagates.
bool IsValidName(const std::string& name)
{
    try {
        catalog::CheckName(name);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

} // namespace
} // namespace jet::impl

namespace jet {

// Built once on first call and returned by reference; the workbook entries pass false as a third
// field, and the others leave it at its default.
const std::vector<FormatDescription>& OpenableFormats()
{
    static const std::vector<FormatDescription> formats = {
        {"dBASE 5.0", "dBASE 5 (*.dbf)"},
        {"dBASE III", "dBASE III (*.dbf)"},
        {"dBASE IV", "dBASE IV (*.dbf)"},
        {"Excel 3.0", "Microsoft Excel 3 (*.xls)", false},
        {"Excel 4.0", "Microsoft Excel 4 (*.xls)", false},
        {"Excel 5.0", "Microsoft Excel 5-7 (*.xls)", false},
        {"Excel 8.0", "Microsoft Excel 97-2000 (*.xls)", false},
        {"FoxPro 2.0", "Microsoft FoxPro 2.0 (*.dbf)"},
        {"FoxPro 2.5", "Microsoft FoxPro 2.5 (*.dbf)"},
        {"FoxPro 2.6", "Microsoft FoxPro 2.6 (*.dbf)"},
        {"FoxPro 3.0", "Microsoft Visual FoxPro 3.0 (*.dbf)"},
        {"Paradox 3.X", "Paradox 3 (*.db)"},
        {"Paradox 4.X", "Paradox 4 (*.db)"},
        {"Paradox 5.X", "Paradox 5 (*.db)"},
        {"Paradox 7.X", "Paradox 7-8 (*.db)"},
        {"Text", "Text Files (*.txt;*.csv;*.tab;*.asc)"},
    };
    return formats;
}

} // namespace jet

namespace jet::impl {

// Folder is made absolute here, so later paths and messages do not depend on the working
// directory.
FormatStore::FormatStore(std::string formatName, const std::string& path)
    : Format(std::move(formatName)), Folder(AbsolutePath(path))
{
    std::error_code error;
    // A workbook format needs an existing regular file and every other family needs a directory.
    // The error_code overloads turn a filesystem failure into false, which is reported like a
    // missing path.
    if (FamilyOf(Format) == Family::Excel) {
        if (!fs::is_regular_file(Folder, error))
            Raise(errFileNotFound, "Could not find file '" + Folder + "'.", "DAO.Workspace");
    } else if (!fs::is_directory(Folder, error)) {
        Raise(3044, "'" + Folder + "' is not a valid path.", "DAO.Workspace");
    }
    // mkdtemp rewrites the trailing XXXXXX in place, so the string is passed as mutable data and
    // afterwards holds the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "quorvex-format-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Raise(3051, "The database engine could not make its working copy of '" + Folder + "'.", "DAO.Workspace");
    TemporaryFolder = pattern;
    Backing = (fs::path(TemporaryFolder) / "tables.mdb").string();
    // Load throws on a damaged file. A constructor that throws never runs its destructor, so the
    // temporary folder is removed here before rethrowing.
    try {
        Load();
    } catch (...) {
        fs::remove_all(TemporaryFolder, error);
        throw;
    }
}

FormatStore::~FormatStore()
{
    std::error_code ignored;
    // Removing the folder also deletes the backing database file inside it; errors are ignored
    // because a destructor must not throw.
    fs::remove_all(TemporaryFolder, ignored);
}

void FormatStore::Load()
{
    const Family family = FamilyOf(Format);
    // Pairs each table read with the files it owns; SaveTables later replaces or deletes those
    // files.
    std::vector<std::pair<formats::TableData, std::vector<std::string>>> read;  // table, its files
    if (family == Family::Excel) {
        // The tables move out of Book, leaving its version, sheets and ranges. Their positions in
        // `read` keep Book.Tables' indexes, which the Sheet and Range loops below compare with t.
        Book = formats::ReadWorkbook(formats::ReadWholeFile(Folder), Folder);
        for (formats::TableData& table : Book.Tables)
            read.emplace_back(std::move(table), std::vector<std::string>{Folder});
        Book.Tables.clear();
    } else {
        std::vector<fs::path> files;
        // Unlike Companions, this iterator throws if the folder cannot be read. Sorting fixes the
        // order, which decides which of two names differing only in case becomes the table.
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
            if (entry.is_regular_file() && IsTableFile(family, entry.path()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::vector<std::string> own{file.string()};
            formats::TableData table;
            if (family == Family::Text) {
                table = formats::ParseDelimitedText(formats::ReadWholeFile(file.string()), file.string());
                // A text table keeps its extension, with "#" for ".": "data.csv" becomes
                // "data#csv", so data.csv and data.txt stay two tables.
                table.Name = file.filename().string();
                std::replace(table.Name.begin(), table.Name.end(), '.', '#');
            } else if (family == Family::Dbf) {
                // A .fpt memo is preferred when both .fpt and .dbt exist; the memo found, if any,
                // is owned along with the table.
                std::string memo = Companion(file, ".fpt");
                if (memo.empty())
                    memo = Companion(file, ".dbt");
                table = formats::ParseDbf(formats::ReadWholeFile(file.string()),
                                          memo.empty() ? std::string() : formats::ReadWholeFile(memo), file.string());
                if (!memo.empty())
                    own.push_back(memo);
                table.Name = file.stem().string();
            } else {
                table = formats::ReadParadoxTable(file.string());
                // ReadParadoxTable reads the table by path. The .mb and .px found here are only
                // recorded as owned, so they are replaced or removed with the table.
                for (const char* extension : {".mb", ".px"})
                    if (std::string companion = Companion(file, extension); !companion.empty())
                        own.push_back(companion);
                table.Name = file.stem().string();
            }
            // Its index files go when the table is written again (the
            // writers write none but a Paradox primary index).
            for (std::string& index : Companions(file, [&](const std::string& extension) {
                     return IsIndexFile(family, extension);
                 }))
                own.push_back(std::move(index));
            read.emplace_back(std::move(table), std::move(own));
        }
    }

    // A fresh backing file gets a new catalog, and all tables and rows are inserted inside one
    // transaction that commits at the end.
    sqlite::Connection connection(Backing, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    catalog::Create(connection, "4.0", dbSortGeneral);
    catalog::Catalog tables = catalog::Load(connection);
    connection.Exec("BEGIN");
    for (std::size_t t = 0; t < read.size(); ++t) {
        auto& [table, files] = read[t];
        // A file whose name cannot be a table's, or repeats one in another
        // letter case, stays out, as the old engine could not name it either.
        if (table.Definition.Columns.empty() || !IsValidName(table.Name) || tables.FindTable(table.Name))
            continue;
        // The definition takes the final name (e.g. "data#csv") before CreateTable adds it to
        // `tables`, so the FindTable check above sees it for later files.
        table.Definition.Name = table.Name;
        catalog::CreateTable(connection, tables, table.Definition);
        std::string columns, values;
        // Builds the column list and the placeholders together: columns a, b, c give "a", "b", "c"
        // and "?, ?, ?".
        for (std::size_t i = 0; i < table.Definition.Columns.size(); ++i) {
            columns += (i ? ", " : "") + sqlite::QuoteIdentifier(table.Definition.Columns[i].Name);
            values += i ? ", ?" : "?";
        }
        sqlite::Statement insert = connection.Prepare("INSERT INTO " + sqlite::QuoteIdentifier(table.Name) + " ("
                                                      + columns + ") VALUES (" + values + ")");
        for (const std::vector<Variant>& row : table.Rows) {
            // One prepared statement serves every row; Reset readies it for the next run, and the
            // bind positions count from 1.
            insert.Reset();
            for (std::size_t i = 0; i < row.size(); ++i)
                insert.Bind(static_cast<int>(i) + 1, row[i]);
            insert.Run();
        }
        // CreateTable has just added this table, so FindTable finds it. Its Updated stamp and Id
        // are what later saves compare against.
        const catalog::TableInfo& stored = *tables.FindTable(table.Name);
        TableFiles entry{table.Name, files, stored.Updated, stored.Id};
        // Book has no sheets or ranges for families other than workbooks, so only workbook tables
        // get a Sheet or Range index.
        for (std::size_t s = 0; s < Book.Sheets.size(); ++s)
            if (Book.Sheets[s].Table == static_cast<int>(t))
                entry.Sheet = static_cast<int>(s);
        for (std::size_t r = 0; r < Book.Ranges.size(); ++r)
            if (Book.Ranges[r].Table == static_cast<int>(t)) {
                entry.Range = static_cast<int>(r);
                // A named range's table gets the read-only triggers, because its rows are written
                // back only as part of its sheet.
                MakeReadOnly(connection, stored);
            }
        Tables.push_back(std::move(entry));
    }
    connection.Exec("COMMIT");
}

namespace {

// The stores in use, by family and folder or workbook; the engine's objects
// live on one thread.
std::map<std::pair<Family, std::string>, std::weak_ptr<FormatStore>>& OpenStores()
{
    // Built on first use. The weak pointers keep no store alive: a store lasts only as long as
    // some database holds a shared pointer to it.
    static std::map<std::pair<Family, std::string>, std::weak_ptr<FormatStore>> open;
    return open;
}

std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    // weakly_canonical resolves links and dot segments in the existing part of the path, so two
    // spellings of one folder share a store; on error the plain absolute path is used.
    std::string canonical = fs::weakly_canonical(AbsolutePath(path), error).string();
    return error ? AbsolutePath(path) : canonical;
}

} // namespace

std::shared_ptr<FormatStore> FormatStore::Shared(const std::string& formatName, const std::string& path)
{
    auto& open = OpenStores();
    // The key is the family, not the format name, so two Dbf formats on one folder reach the same
    // entry. operator[] inserts an empty weak pointer when there is none.
    std::weak_ptr<FormatStore>& entry = open[{FamilyOf(formatName), CanonicalPath(path)}];
    if (std::shared_ptr<FormatStore> store = entry.lock()) {
        // A live store opened under another format of the family is refused with errFileInUse
        // rather than shared.
        if (!SameName(store->Format, formatName))
            Raise(errFileInUse,
                  "Could not use '" + store->Folder + "'; file already in use. (It is open as " + store->Format
                      + " in this program.)",
                  "DAO.Workspace");
        return store;
    }
    // If the constructor throws, `entry` stays an expired weak pointer until a later sweep erases
    // it.
    auto store = std::make_shared<FormatStore>(formatName, path);
    entry = store;
    // Each new store sweeps out expired entries. erase returns the following iterator, which keeps
    // the loop valid, and the new entry is live so it stays.
    for (auto it = open.begin(); it != open.end();)
        it = it->second.expired() ? open.erase(it) : std::next(it);
    return store;
}

bool FormatStore::HasWorkbookCopy(const std::string& path)
{
    // Uses find, unlike Shared's operator[], so no entry is inserted; an expired entry counts as
    // no copy.
    const auto store = OpenStores().find({Family::Excel, CanonicalPath(path)});
    return store != OpenStores().end() && !store->second.expired();
}

void FormatStore::NoteChange(const void* client, std::string_view table)
{
    // operator[] creates an empty record for a client seen for the first time.
    Changes& changes = Pending[client];
    // An empty name marks the catalog and every table; a row of jet.tables marks only the catalog.
    // Other engine-prefixed objects are ignored, and a user table is recorded lower-cased so the
    // saves can match it case-insensitively.
    if (table.empty())
        changes.Catalog = changes.All = true;
    else if (table == "jet.tables")
        changes.Catalog = true;
    else if (table.substr(0, sqlite::EngineObjectPrefix.size()) != sqlite::EngineObjectPrefix)
        changes.Tables.insert(Lower(std::string(table)));
}

void FormatStore::Forget(const void* client)
{
    Pending.erase(client);
}

void FormatStore::Save(const std::shared_ptr<ErrorState>& state, const void* client)
{
    const auto pending = Pending.find(client);
    // A client with nothing noted writes nothing.
    if (pending == Pending.end())
        return;
    // The changes stay noted until they are in the files: a save that
    // fails is tried again with the next one.
    auto database = SqliteDatabase::Open(state, {}, Backing, false, true, "");
    try {
        if (FamilyOf(Format) == Family::Excel)
            SaveWorkbook(*database, pending->second);
        else
            SaveTables(*database, pending->second);
    } catch (...) {
        database->Close();
        throw;
    }
    database->Close();
    // The client's notes are dropped only after a complete write; other clients' notes stay.
    Pending.erase(client);
}

void FormatStore::SaveTables(SqliteDatabase& database, const Changes& changes)
{
    const catalog::Catalog& catalog = database.Catalog();
    // New and changed tables are written first, so that a failure loses no
    // file; then the files of deleted and renamed tables go.
    std::vector<TableFiles> kept;
    // Walks the catalog rather than Tables. A renamed table has no entry under its new name, so it
    // is written afresh and its old files are deleted below.
    for (const catalog::TableInfo& table : catalog.Tables) {
        if (table.IsSystem() || table.IsLink())
            continue;
        auto entry = std::find_if(Tables.begin(), Tables.end(),
                                  [&](const TableFiles& files) { return files.Name == table.Name; });
        // A new table starts with no files, so WriteTable names them after the table.
        TableFiles files = entry == Tables.end() ? TableFiles{table.Name, {}, 0} : *entry;
        // A table is written when it is new, when its Updated stamp differs from the saved one,
        // when it was noted by name, or when any table may have changed.
        if (entry == Tables.end() || entry->Updated != table.Updated || changes.Tables.count(Lower(table.Name))
            || changes.All) {
            WriteTable(database, table, &files);
            files.Updated = table.Updated;
            if (entry != Tables.end())
                *entry = files;
        }
        kept.push_back(std::move(files));
    }
    // A file is deleted only if no kept table lists it, so a path rewritten by a kept table
    // survives; deletion errors are ignored.
    for (const TableFiles& gone : Tables)
        for (const std::string& file : gone.Files)
            if (std::none_of(kept.begin(), kept.end(), [&](const TableFiles& files) {
                    return std::find(files.Files.begin(), files.Files.end(), file) != files.Files.end();
                })) {
                std::error_code ignored;
                fs::remove(file, ignored);
            }
    // Tables now holds exactly the catalog's user tables, in catalog order.
    Tables = std::move(kept);
}

void FormatStore::SaveWorkbook(SqliteDatabase& database, const Changes& changes)
{
    const catalog::Catalog& catalog = database.Catalog();
    std::deque<exporting::Table> tables;  // stays where it is while sheets point at it
    std::vector<exporting::SheetContents> sheets;
    // Once set, Modified stays set, so a sheet written from its table keeps being written from it.
    // Returns false when the sheet should come from its stored cells instead; otherwise it reads
    // the whole table and appends a sheet pointing into `tables`.
    const auto fromTable = [&](TableFiles& entry, const catalog::TableInfo& table) {
        if (entry.Updated != table.Updated || changes.All || changes.Tables.count(Lower(table.Name)))
            entry.Modified = true;
        if (!entry.Modified)
            return false;
        RecordsetPtr rows = database.OpenRecordset("SELECT * FROM [" + table.Name + "]", dbOpenForwardOnly, 0,
                                                   dbReadOnly);
        tables.push_back(exporting::ReadTable(*rows));
        rows->Close();
        sheets.push_back({table.Name, &tables.back(), nullptr});
        return true;
    };
    // The sheets in their order: a dropped table's sheet goes.
    std::vector<int> place(Book.Sheets.size(), -1);
    for (std::size_t s = 0; s < Book.Sheets.size(); ++s) {
        const auto entry = std::find_if(Tables.begin(), Tables.end(),
                                        [&](const TableFiles& files) { return files.Sheet == static_cast<int>(s); });
        const catalog::TableInfo* table = entry == Tables.end() ? nullptr : catalog.TableById(entry->Id);
        // A sheet whose table has left the catalog is dropped. A sheet that never gave a table
        // keeps its cells.
        if (entry != Tables.end() && !table)
            continue;
        place[s] = static_cast<int>(sheets.size());
        // A sheet with no table, or whose table is unchanged, is copied from the cells as read,
        // through a pointer into Book.
        if (!table || !fromTable(*entry, *table))
            sheets.push_back({Book.Sheets[s].Name, nullptr, &Book.Sheets[s].Cells});
    }
    // New tables follow, in the order they were first written.
    for (const catalog::TableInfo& table : catalog.Tables)
        if (!table.IsSystem() && !table.IsLink()
            && std::none_of(Tables.begin(), Tables.end(), [&](const TableFiles& files) { return files.Id == table.Id; }))
            Tables.push_back({table.Name, {Folder}, table.Updated, table.Id, -1, -1, true});
    // New tables carry Modified true and the workbook as their file, so fromTable writes each of
    // them. Tables that came from sheets or ranges are skipped here, since the loop above placed
    // them.
    for (TableFiles& entry : Tables)
        if (const catalog::TableInfo* table = catalog.TableById(entry.Id); table && entry.Sheet < 0 && entry.Range < 0)
            fromTable(entry, *table);
    // A workbook has a sheet at least.
    const std::vector<formats::WorkbookCell> none;
    // `none` outlives the write below, which reads it through a pointer; a workbook whose tables
    // were all dropped gets an empty "Sheet1".
    if (sheets.empty())
        sheets.push_back({"Sheet1", nullptr, &none});
    std::vector<formats::WorkbookRange> ranges;
    for (const formats::WorkbookRange& range : Book.Ranges)
        if (place[range.Sheet] >= 0) {
            ranges.push_back(range);
            ranges.back().Sheet = static_cast<std::size_t>(place[range.Sheet]);
        }
    // The whole workbook is written in the version it was read in, replacing the file.
    exporting::WriteTargetFiles({{Folder, exporting::WriteWorkbook(Book.Version, sheets, ranges)}});
    // Stamps are updated only after a successful write, so a failed save retries the same tables.
    for (TableFiles& entry : Tables)
        if (const catalog::TableInfo* table = catalog.TableById(entry.Id))
            entry.Updated = table->Updated;
}

void FormatStore::WriteTable(SqliteDatabase& database, const catalog::TableInfo& table, TableFiles* files)
{
    // The writer is looked up by the store's own format name.
    std::shared_ptr<InstallableFormat> writer = FindInstallableFormat(Format);
    if (!writer)
        RaiseNotSupported("Writing files of the format '" + Format + "'");
    // The writer makes new files only: it writes into a fresh folder beside
    // the tables, whose files then replace the old ones.
    std::string pattern = (fs::path(Folder) / ".quorvex-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Raise(3051, "The database engine could not write to '" + Folder + "'.", DatabaseSource);
    const fs::path work(pattern);
    std::error_code ignored;
    try {
        // The writer's name for the table: the old file's, so that its letter case stays.
        std::string name = table.Name;
        // When old files exist, the first one gives the writer's name: the full file name with "#"
        // for the text family, the stem otherwise. For example, "DATA.DBF" yields "DATA" even if
        // the table is named "data".
        if (!files->Files.empty()) {
            const fs::path old(files->Files.front());
            name = FamilyOf(Format) == Family::Text ? old.filename().string() : old.stem().string();
            std::replace(name.begin(), name.end(), '.', '#');
        }
        if (table.Columns.empty())
            Raise(3264, "No field defined--cannot append TableDef or Index.", DatabaseSource);
        RecordsetPtr rows = database.OpenRecordset("SELECT * FROM [" + table.Name + "]", dbOpenForwardOnly, 0,
                                                   dbReadOnly);
        ExportTarget target{name, work.string(), Format, Format + ";", {}};
        // A Paradox table keeps its primary key in its files.
        if (const catalog::IndexDef* key = table.PrimaryIndex(); key && FamilyOf(Format) == Family::Paradox)
            for (const catalog::IndexColumn& column : key->Columns)
                target.PrimaryKey.push_back(table.ColumnById(column.ColumnId)->Name);
        writer->Export(target, *rows);
        rows->Close();
        std::vector<std::string> written;
        // Moves each written file into Folder. A file whose extension matches an old one's,
        // ignoring case, takes that old path, so a new data.dbf lands on the old DATA.DBF.
        for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
            // The old file of the same kind keeps its name; a new kind of file takes the writer's.
            std::string destination = (fs::path(Folder) / entry.path().filename()).string();
            for (const std::string& old : files->Files)
                if (Lower(fs::path(old).extension().string()) == Lower(entry.path().extension().string()))
                    destination = old;
            // rename replaces an existing destination; a failure throws filesystem_error, which
            // becomes 3051 below.
            fs::rename(entry.path(), destination);
            written.push_back(destination);
        }
        // Old files the writer did not produce again, such as index files, are deleted, so Files
        // lists only what now exists.
        for (const std::string& old : files->Files)
            if (std::find(written.begin(), written.end(), old) == written.end())
                fs::remove(old, ignored);
        files->Files = written;
        // Name follows the catalog, which matters after a rename.
        files->Name = table.Name;
    } catch (const fs::filesystem_error& error) {
        fs::remove_all(work, ignored);
        Raise(3051, "The database engine could not write to '" + Folder + "': " + error.what(), DatabaseSource);
    } catch (...) {
        fs::remove_all(work, ignored);
        throw;
    }
    // After the renames the work folder is empty and is removed.
    fs::remove_all(work, ignored);
}

} // namespace jet::impl
