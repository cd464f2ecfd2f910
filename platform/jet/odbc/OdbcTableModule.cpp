/*
 * Exposes a linked table or a pass-through query of an ODBC source to the file's SQLite connection
 * as a virtual table of the "jet_odbc" module. Reference gives each upper-cased name an Entry with
 * a fresh Number and creates temp."odbc.N" USING jet_odbc(N). Connect finds that entry again by
 * the number and declares its columns. BestIndex encodes the comparisons it hands to the source as
 * "column op;" steps in idxStr; Filter reads those steps back into a WHERE with "?" markers and
 * fetches every row into the cursor. Update writes each change through a new statement on the
 * source, finding the row by key values that the Entry keeps behind each rowid.
 */
#include "platform/jet/odbc/OdbcTableModule.h"

#include "platform/jet/Collation.h"
#include "platform/jet/sqlite/SqliteEngine.h"
#include "platform/jet/odbc/OdbcDatabase.h"
#include "platform/jet/core/SqliteConnection.h"

#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace jet::impl {

// The state of one virtual table. The module's maps and every connected Table share it through
// shared_ptr. Number is the argument written into CREATE VIRTUAL TABLE, and Connect looks the
// entry up by it.
struct OdbcTableModule::Entry {
    int Number = 0;
    OdbcTableSource Data;
    // Columns that identify a row of the source; empty: the rows are read only.
    std::vector<std::size_t> Key;
    // A row's rowid stands for its key values (rowid - 1 indexes Keys).
    std::map<std::string, sqlite3_int64> RowIds;
    // Keys only grows, so a rowid keeps naming the same key values for the entry's whole life,
    // across scans and after writes.
    std::vector<std::vector<Variant>> Keys;

    // Builds one text from the key columns, each as "type:value" followed by \x1f, and maps that
    // text to a rowid. A text not seen before gets Keys.size() + 1. For example, the first key met
    // gets 1, a different one gets 2, and the first key met again gives 1 again.
    sqlite3_int64 RowIdOf(const std::vector<Variant>& row)
    {
        std::vector<Variant> key;
        std::string bytes;
        for (const std::size_t column : Key) {
            key.push_back(row[column]);
            // The variant type number keeps apart values whose texts match, such as the number 1
            // and the text "1". A clear value adds only its type.
            bytes += std::to_string(row[column].VarType()) + ":" + (row[column].IsClear() ? "" : VarToStr(row[column]))
                + '\x1f';
        }
        // emplace leaves an existing mapping alone, so the candidate number is used, and the key
        // stored, only when the text was new.
        const auto [found, added] = RowIds.emplace(bytes, static_cast<sqlite3_int64>(Keys.size() + 1));
        if (added)
            Keys.push_back(std::move(key));
        return found->second;
    }
};

namespace {

// The name used both in sqlite3_create_module_v2 and in the CREATE VIRTUAL TABLE ... USING that
// Reference writes.
const char* const ModuleName = "jet_odbc";

// Base must stay the first member: SQLite hands back the sqlite3_vtab pointer, and EntryOf and
// Disconnect cast it back to Table. The shared_ptr keeps the entry alive for as long as SQLite
// holds this table.
struct Table {
    sqlite3_vtab Base{};
    std::shared_ptr<OdbcTableModule::Entry> Entry;
};

// Filter fills the cursor with the whole result. RowIds runs parallel to Rows, and At is the index
// of the current row, which Eof compares with Rows.size().
struct Cursor {
    sqlite3_vtab_cursor Base{};
    std::vector<std::vector<Variant>> Rows;
    std::vector<sqlite3_int64> RowIds;
    std::size_t At = 0;
};

OdbcTableModule::Entry& EntryOf(sqlite3_vtab* table)
{
    return *reinterpret_cast<Table*>(table)->Entry;
}

// Runs `action`; an error becomes the table's message in the form the
// connection turns back into the engine's error ("jet:<number>:<text>").
int Guard(sqlite3_vtab* table, const std::function<void()>& action)
{
    try {
        action();
        return SQLITE_OK;
    } catch (const EngineError& error) {
        // SQLite takes the message from zErrMsg and frees it with sqlite3_free. Any earlier
        // message is freed first so that it is not leaked when it is replaced.
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("jet:%d:%s", error.Number(), error.Description().c_str());
    } catch (const std::exception& error) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s", error.what());
    }
    return SQLITE_ERROR;
}

// Converts a variant into a SQLite result. Empty and Null become NULL. Integer types become int64.
// Currency and strings become text, which SQLite copies because of SQLITE_TRANSIENT. Byte arrays
// become blobs. Every other type falls to a double.
void Result(sqlite3_context* context, const Variant& value)
{
    const std::uint16_t type = value.VarType();
    switch (type) {
    case varEmpty:
    case varNull: sqlite3_result_null(context); return;
    // True is written as -1, the same value the translator gives the TRUE literal.
    case varBoolean: sqlite3_result_int64(context, value.AsBoolean() ? -1 : 0); return;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64: sqlite3_result_int64(context, value.AsInt64()); return;
    case varCurrency:  // every digit, as the file keeps currency (Statement::Bind)
    case varString: {
        const std::string text = value.AsString();
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        if (type == (varArray | varByte)) {
            const std::string bytes = value.AsBytes();
            sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            return;
        }
        // Dates, singles, doubles and any other type not listed above reach SQLite as their double
        // value.
        sqlite3_result_double(context, value.AsDouble());
    }
}

// Numbers and dates compare at the source as they do here; texts may not.
bool Pushable(int daoType)
{
    // Binary and GUID columns are kept back along with texts. Only comparisons on the remaining
    // column types reach the source's WHERE.
    return !catalog::IsTextType(daoType) && daoType != dbBinary && daoType != dbLongBinary
        && daoType != dbVarBinary && daoType != dbGUID;
}

// Only these five comparisons have a source spelling. Any other constraint gets nullptr here, so
// BestIndex leaves it for SQLite alone to test.
const char* SourceOperator(int op)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return "=";
    case SQLITE_INDEX_CONSTRAINT_GT: return ">";
    case SQLITE_INDEX_CONSTRAINT_GE: return ">=";
    case SQLITE_INDEX_CONSTRAINT_LT: return "<";
    case SQLITE_INDEX_CONSTRAINT_LE: return "<=";
    default: return nullptr;
    }
}

std::string Quote(const OdbcTableModule::Entry& entry, const std::string& name)
{
    // Names go to the source between its own identifier quote, not SQLite's.
    return odbc::QuoteName(name, entry.Data.Source->Connection().IdentifierQuote());
}

// A value of the engine's SQL for a column of the source, in the column's type.
Variant ColumnValue(const catalog::ColumnDef& column, sqlite3_value* value)
{
    // Converts the SQLite value to the column's type before binding. This is how a rowid-free
    // value, or a text given for a number column, reaches the driver.
    return ParameterValue(column.Type, sqlite::ValueOf(value), column.Name);
}

// Serves as both xCreate and xConnect. SQLite passes the module name, database and table name in
// argv[0..2], and argv[3] carries the entry number that Reference wrote. The columns are declared
// with SQLite-quoted names and the catalog's SQL type for each.
int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    auto* module = static_cast<OdbcTableModule*>(aux);
    // ByNumber also searches retired entries, so a table made for a replaced entry can still be
    // connected again after a schema reset.
    const OdbcTableModule::Entry* entry = argc > 3 ? module->ByNumber(std::atoi(argv[3])) : nullptr;
    if (!entry) {
        *error = sqlite3_mprintf("no ODBC table %s", argc > 3 ? argv[3] : "");
        return SQLITE_ERROR;
    }
    std::string declaration;
    for (const catalog::ColumnDef& column : entry->Data.Shape.Columns)
        declaration += (declaration.empty() ? "" : ", ") + sqlite::QuoteIdentifier(column.Name) + " "
            + catalog::SqlType(column.Type);
    // SQLite connects the table again after its schema was reset (a
    // rollback), while it prepares the user's statement.
    const sqlite::Connection::EngineWork engine(module->Connection());
    // SQLite ignores the table name given in the declaration; only the column list matters.
    const int rc = sqlite3_declare_vtab(db, ("CREATE TABLE x (" + declaration + ")").c_str());
    if (rc != SQLITE_OK)
        return rc;
    // The unique_ptr holds the table until the declaration has succeeded. release() then hands
    // ownership to SQLite, which gives the table back to Disconnect.
    auto table = std::make_unique<Table>();
    table->Entry = module->Shared(entry->Number);
    *out = &table.release()->Base;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
}

// Each usable constraint with a mapped operator on a pushable column gets the next argvIndex, so
// Filter's argv holds the values in the order of the plan's steps. For example, "= on column 0"
// and ">= on column 2" give the plan "0 =;2 >=;" and argc 2. A pass-through query (Table empty)
// skips the loop and pushes nothing.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info)
{
    const OdbcTableModule::Entry& entry = EntryOf(table);
    std::string plan;
    int arguments = 0;
    bool equal = false;
    const bool queryRows = entry.Data.Table.empty();
    for (int i = 0; i < info->nConstraint && !queryRows; ++i) {
        const auto& constraint = info->aConstraint[i];
        const char* op = SourceOperator(constraint.op);
        if (!constraint.usable || !op || constraint.iColumn < 0
            || !Pushable(entry.Data.Shape.Columns[static_cast<std::size_t>(constraint.iColumn)].Type))
            continue;
        info->aConstraintUsage[i].argvIndex = ++arguments;
        info->aConstraintUsage[i].omit = 0;  // checked here again
        plan += std::to_string(constraint.iColumn) + " " + op + ";";
        equal = equal || constraint.op == SQLITE_INDEX_CONSTRAINT_EQ;
    }
    // The plan is copied with sqlite3_mprintf because needToFreeIdxStr asks SQLite to free it with
    // sqlite3_free.
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    info->needToFreeIdxStr = 1;
    // A round trip to the source costs; one that names a value costs least.
    info->estimatedCost = equal ? 10.0 : arguments > 0 ? 1e4 : 1e6;
    info->estimatedRows = equal ? 1 : arguments > 0 ? 1000 : 100000;
    return SQLITE_OK;
}

// The new cursor is empty; Filter fills it and Close deletes it.
int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new Cursor)->Base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

// Empties the cursor, then runs either the pass-through SQL unchanged or a SELECT of every
// declared column. For each argument it reads one plan step: the number before the blank is the
// column index, and the text up to ';' is the operator. For example, "0 =;2 >=;" with columns A,
// B, C gives WHERE A = ? AND C >= ?, each name in the source's quotes.
int Filter(sqlite3_vtab_cursor* base, int, const char* plan, int argc, sqlite3_value** argv)
{
    auto& cursor = *reinterpret_cast<Cursor*>(base);
    OdbcTableModule::Entry& entry = EntryOf(base->pVtab);
    return Guard(base->pVtab, [&] {
        cursor.Rows.clear();
        cursor.RowIds.clear();
        cursor.At = 0;
        const auto& columns = entry.Data.Shape.Columns;
        const std::shared_ptr<OdbcDatabase>& source = entry.Data.Source;
        // CheckOpen runs before any statement is made on the source.
        source->CheckOpen();
        std::unique_ptr<odbc::Statement> statement = source->NewStatement();
        if (entry.Data.Table.empty()) {
            statement->ExecDirect(entry.Data.PassThroughSql);
        } else {
            std::string select;
            for (const catalog::ColumnDef& column : columns)
                select += (select.empty() ? "" : ", ") + Quote(entry, column.Name);
            std::string where;
            std::vector<Variant> values;
            // A null plan is read as empty. BestIndex always sets idxStr, so argc matches the
            // steps.
            const std::string steps = plan ? plan : "";
            std::size_t at = 0;
            for (int argument = 0; argument < argc; ++argument) {
                const std::size_t blank = steps.find(' ', at), end = steps.find(';', at);
                const auto& column = columns[static_cast<std::size_t>(std::stoi(steps.substr(at, blank - at)))];
                where += std::string(where.empty() ? " WHERE " : " AND ") + Quote(entry, column.Name) + " "
                    + steps.substr(blank + 1, end - blank - 1) + " ?";
                values.push_back(ColumnValue(column, argv[argument]));
                at = end + 1;
            }
            // A Null compares as nothing: no row at all.
            for (const Variant& value : values)
                if (value.IsClear())
                    return;
            statement->Prepare("SELECT " + select + " FROM " + Quote(entry, entry.Data.Table) + where);
            statement->BindParameters(values);
            statement->Execute();
        }
        // Reads at most the declared columns. If the source returns fewer, the remaining columns
        // stay Null.
        const int count = std::min<int>(statement->ColumnCount(), static_cast<int>(columns.size()));
        // The rows are read whole, so the connection is free for writes and
        // for other scans while SQLite walks them.
        while (statement->Fetch()) {
            std::vector<Variant> row(columns.size(), Variant::Null());
            for (int i = 0; i < count; ++i)
                row[static_cast<std::size_t>(i)] = statement->Read(i + 1, columns[static_cast<std::size_t>(i)].Type);
            // Without a key, a rowid is the row's 1-based position in this scan only. With a key,
            // RowIdOf gives a rowid that stays stable across scans, which Update relies on to find
            // the row again.
            cursor.RowIds.push_back(entry.Key.empty() ? static_cast<sqlite3_int64>(cursor.Rows.size() + 1)
                                                      : entry.RowIdOf(row));
            cursor.Rows.push_back(std::move(row));
        }
        statement->CloseCursor();
    });
}

int Next(sqlite3_vtab_cursor* base)
{
    ++reinterpret_cast<Cursor*>(base)->At;
    return SQLITE_OK;
}

// This is true straight after Filter when the source gave no rows or a Null comparison value made
// Filter return early.
int Eof(sqlite3_vtab_cursor* base)
{
    const auto& cursor = *reinterpret_cast<Cursor*>(base);
    return cursor.At >= cursor.Rows.size();
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto& cursor = *reinterpret_cast<Cursor*>(base);
    // An UPDATE writes only the columns it changes.
    if (sqlite3_vtab_nochange(context))
        return SQLITE_OK;
    // At is below Rows.size() here, because SQLite reads columns only while Eof is false.
    Result(context, cursor.Rows[cursor.At][static_cast<std::size_t>(column)]);
    return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* base, sqlite3_int64* rowId)
{
    const auto& cursor = *reinterpret_cast<Cursor*>(base);
    *rowId = cursor.RowIds[cursor.At];
    return SQLITE_OK;
}

// SQLite's xUpdate conventions apply. argc == 1 is a DELETE of rowid argv[0]. A NULL argv[0] is an
// INSERT. Otherwise it is an UPDATE, with argv[0] the old rowid and argv[1] the new one. The
// column values start at argv[2]. Writes are refused for pass-through queries, for tables without
// a key, and for read-only sources. Each write runs on its own new statement and is then reported
// with NoteChange.
int Update(sqlite3_vtab* table, int argc, sqlite3_value** argv, sqlite3_int64* newRowId)
{
    OdbcTableModule::Entry& entry = EntryOf(table);
    return Guard(table, [&] {
        const OdbcTableSource& data = entry.Data;
        data.Source->CheckOpen();
        if (data.Table.empty() || entry.Key.empty() || data.Source->IsReadOnly())
            Raise(errReadOnly, "Cannot update. Database or object is read-only.", "DAO.Database");
        const auto& columns = data.Shape.Columns;
        std::string sql;
        std::vector<Variant> values;
        // Maps a rowid back to its key values through Keys[rowId - 1], appending those values to
        // values. A rowid outside 1..Keys.size() never came from RowIdOf and is reported as a
        // deleted record.
        const auto keyCondition = [&](sqlite3_int64 rowId) {
            if (rowId < 1 || rowId > static_cast<sqlite3_int64>(entry.Keys.size()))
                Raise(errRecordDeleted, "Record is deleted.", "DAO.Database");
            std::string where;
            for (std::size_t i = 0; i < entry.Key.size(); ++i) {
                where += std::string(where.empty() ? " WHERE " : " AND ") + Quote(entry, columns[entry.Key[i]].Name)
                    + " = ?";
                values.push_back(entry.Keys[static_cast<std::size_t>(rowId - 1)][i]);
            }
            return where;
        };
        if (argc == 1) {
            const std::string where = keyCondition(sqlite3_value_int64(argv[0]));
            sql = "DELETE FROM " + Quote(entry, data.Table) + where;
        } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            std::string names, markers;
            std::vector<Variant> row(columns.size(), Variant::Null());
            for (std::size_t i = 0; i < columns.size(); ++i) {
                // argv[1], the rowid SQLite proposes for an INSERT, is not used: the rowid comes
                // from the key values instead.
                row[i] = ColumnValue(columns[i], argv[i + 2]);
                // A column left out takes the source's default or number.
                if (row[i].IsClear())
                    continue;
                names += (names.empty() ? "" : ", ") + Quote(entry, columns[i].Name);
                markers += markers.empty() ? "?" : ", ?";
                values.push_back(row[i]);
            }
            sql = "INSERT INTO " + Quote(entry, data.Table) + " (" + names + ") VALUES (" + markers + ")";
            *newRowId = entry.RowIdOf(row);
        } else {
            // A changed rowid would mean changed key identity, which this table cannot express, so
            // it is refused like a write to a read-only table.
            if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
                Raise(errReadOnly, "Cannot update. Database or object is read-only.", "DAO.Database");
            std::string assignments;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                // Columns the UPDATE leaves unchanged arrive marked nochange, because Column
                // returned nothing for them, and are left out of SET.
                if (sqlite3_value_nochange(argv[i + 2]))
                    continue;
                assignments += (assignments.empty() ? "" : ", ") + Quote(entry, columns[i].Name) + " = ?";
                values.push_back(ColumnValue(columns[i], argv[i + 2]));
            }
            // No column changed, so no statement is sent to the source.
            if (assignments.empty())
                return;
            // The key condition is built after the SET values so that its "?" values follow them
            // in values, in the same order as the markers.
            const std::string where = keyCondition(sqlite3_value_int64(argv[0]));
            sql = "UPDATE " + Quote(entry, data.Table) + " SET " + assignments + where;
        }
        std::unique_ptr<odbc::Statement> statement = data.Source->NewStatement();
        statement->Prepare(sql);
        statement->BindParameters(values);
        statement->Execute();
        data.Source->NoteChange();
    });
}

// Version 0 of the module. Connect serves as xCreate and xConnect, and Disconnect as xDisconnect
// and xDestroy. There are no transaction callbacks: writes go straight through the source's
// connection.
sqlite3_module Module = {
    0,          Connect, Connect, BestIndex, Disconnect, Disconnect, Open, Close, Filter, Next, Eof, Column, RowId,
    Update,     nullptr, nullptr, nullptr,   nullptr,    nullptr,    nullptr, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

// The module is heap-allocated. The destructor given to sqlite3_create_module_v2 deletes it when
// SQLite drops the module, normally when the connection closes.
OdbcTableModule& OdbcTableModule::Register(sqlite::Connection& connection)
{
    auto* module = new OdbcTableModule(connection);
    sqlite3_create_module_v2(connection.Handle(), ModuleName, &Module, module, [](void* self) {
        delete static_cast<OdbcTableModule*>(self);
    });
    return *module;
}

// Searches the current entries first, then the retired ones, by the number given at creation.
const OdbcTableModule::Entry* OdbcTableModule::ByNumber(int number) const
{
    for (const auto& [name, entry] : Tables)
        if (entry->Number == number)
            return entry.get();
    for (const auto& entry : Retired)
        if (entry->Number == number)
            return entry.get();
    return nullptr;
}

// Same search as ByNumber, but returns the owning pointer that a connected Table keeps.
std::shared_ptr<OdbcTableModule::Entry> OdbcTableModule::Shared(int number) const
{
    for (const auto& [name, entry] : Tables)
        if (entry->Number == number)
            return entry;
    for (const auto& entry : Retired)
        if (entry->Number == number)
            return entry;
    return nullptr;
}

namespace {

// Compares only column names and types, position by position; indexes do not count.
bool SameShape(const catalog::TableInfo& a, const catalog::TableInfo& b)
{
    if (a.Columns.size() != b.Columns.size())
        return false;
    for (std::size_t i = 0; i < a.Columns.size(); ++i)
        if (a.Columns[i].Name != b.Columns[i].Name || a.Columns[i].Type != b.Columns[i].Type)
            return false;
    return true;
}

// The SQLite table name for entry number N; Find compares against this same text.
std::string SqliteName(int number)
{
    return "odbc." + std::to_string(number);
}

} // namespace

// Names that differ only in letter case share one slot. An entry is kept while its source object,
// table, SQL and shape stay the same; otherwise a new one is made and the old one is moved to
// Retired. The key is the primary index, or failing that the first unique index, mapped to column
// positions by column Id. Pass-through queries get no key.
std::string OdbcTableModule::Reference(const std::string& name, OdbcTableSource source)
{
    std::shared_ptr<Entry>& entry = Tables[AsciiUpper(name)];
    if (!entry || entry->Data.Source != source.Source || entry->Data.Table != source.Table
        || entry->Data.PassThroughSql != source.PassThroughSql || !SameShape(entry->Data.Shape, source.Shape)) {
        // A table still in use by a statement cannot go: the old one stays
        // until the connection closes.
        if (entry)
            Retired.push_back(entry);
        auto made = std::make_shared<Entry>();
        // Numbers start at 1 and are never reused, so a retired temp."odbc.N" never takes on a new
        // meaning.
        made->Number = ++Made;
        made->Data = std::move(source);
        const catalog::TableInfo& shape = made->Data.Shape;
        // The loop only looks for a unique index when there is no primary index, and it takes the
        // first one it finds.
        const catalog::IndexDef* key = shape.PrimaryIndex();
        for (const catalog::IndexDef& index : shape.Indexes)
            if (!key && index.Unique)
                key = &index;
        if (key && !made->Data.Table.empty())
            for (const catalog::IndexColumn& column : key->Columns)
                for (std::size_t i = 0; i < shape.Columns.size(); ++i)
                    if (shape.Columns[i].Id == column.ColumnId)
                        made->Key.push_back(i);
        entry = made;
    }
    // A rollback of the transaction that made it takes the table away too.
    const std::string table = SqliteName(entry->Number);
    // With no column name given, sqlite3_table_column_metadata only tests whether the table exists
    // in temp.
    if (sqlite3_table_column_metadata(Sql.Handle(), "temp", table.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        const std::string sql = "CREATE VIRTUAL TABLE temp." + sqlite::QuoteIdentifier(table) + " USING " + ModuleName
            + "(" + std::to_string(entry->Number) + ")";
        char* error = nullptr;
        if (sqlite3_exec(Sql.Handle(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "";
            sqlite3_free(error);
            // The map's slot is emptied so that the next Reference for this name builds a new
            // entry instead of reusing one that has no table.
            entry.reset();
            Raise(errInvalidOperation, "Invalid operation. (" + message + ")", "DAO.Database");
        }
    }
    return "temp." + sqlite::QuoteIdentifier(table);
}

// Searches current entries only, matching the "odbc.N" table name of a reference.
const OdbcTableSource* OdbcTableModule::Find(const std::string& table) const
{
    for (const auto& [name, entry] : Tables)
        if (SqliteName(entry->Number) == table)
            return &entry->Data;
    return nullptr;
}

} // namespace jet::impl
