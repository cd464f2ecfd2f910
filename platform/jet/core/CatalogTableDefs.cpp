// The changes of table definitions: tables and links, their fields and
// indexes, and the relations between tables.
#include "platform/jet/core/Catalog.h"

#include "platform/jet/core/CatalogStore.h"
#include "platform/jet/Collation.h"
#include "platform/jet/Collection.h"
#include "platform/jet/Constants.h"
#include "platform/jet/EngineError.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <map>

namespace jet::catalog {
namespace {

using sqlite::Connection;
using sqlite::QuoteIdentifier;
using sqlite::QuoteText;

// Files made before relations were kept get these with their first one.
constexpr const char* RelationSchema = R"(
CREATE TABLE "jet.relations" (Name TEXT PRIMARY KEY COLLATE NOCASE, TableId INTEGER NOT NULL,
    ForeignTableId INTEGER NOT NULL, Attributes INTEGER NOT NULL);
CREATE TABLE "jet.relationcolumns" (Relation TEXT NOT NULL COLLATE NOCASE, Position INTEGER NOT NULL,
    ColumnId INTEGER NOT NULL, ForeignColumnId INTEGER NOT NULL, PRIMARY KEY (Relation, Position));
)";

// A table or index a relation needs is not deleted.
[[noreturn]] void RefuseInRelation()
{
    // DropTable and DropIndex raise this before they open any savepoint, so a refusal writes
    // nothing.
    Fail(3281, "Cannot delete this index or table. It is either the current index or is used in a relationship.");
}

// True when the unique index is on exactly the primary fields of the
// relation, in any order.
bool Covers(const IndexDef& index, const RelationDef& relation)
{
    // A relation on columns 2 and 5 is covered by a unique index on (5, 2), but not by one on (2,
    // 5, 7), whose size differs, nor by a non-unique one; Primary counts as unique even when
    // Unique is not set.
    if (!(index.Unique || index.Primary) || index.Columns.size() != relation.Columns.size())
        return false;
    for (const RelationColumn& column : relation.Columns)
        if (std::none_of(index.Columns.begin(), index.Columns.end(),
                         [&](const IndexColumn& indexed) { return indexed.ColumnId == column.ColumnId; }))
            return false;
    return true;
}

bool IsKnownType(int type)
{
    // Type numbers between dbMemo and dbGUID, and any outside both ranges, are refused by
    // CheckColumn.
    return (type >= dbBoolean && type <= dbMemo) || (type >= dbGUID && type <= dbTimeStamp);
}

// For table 3, column 2 "Name" of type dbText and size 50 this gives CONSTRAINT "jet.size.3.2"
// CHECK (length("Name") <= 50); a size of 0 sets no limit, a GUID must be exactly 16 long, and any
// other type gets no constraint.
std::string CheckConstraint(const TableInfo& table, const ColumnDef& column)
{
    const std::string name = QuoteIdentifier(column.Name);
    const std::string constraint =
        " CONSTRAINT " + QuoteIdentifier("jet.size." + std::to_string(table.Id) + "." + std::to_string(column.Id));
    if ((column.Type == dbText || column.Type == dbChar || column.Type == dbBinary || column.Type == dbVarBinary)
        && column.Size > 0)
        return constraint + " CHECK (length(" + name + ") <= " + std::to_string(column.Size) + ")";
    if (column.Type == dbGUID)
        return constraint + " CHECK (length(" + name + ") = 16)";
    return "";
}

std::string ColumnSql(const TableInfo& table, const ColumnDef& column)
{
    std::string sql = QuoteIdentifier(column.Name) + " " + SqlType(column.Type);
    // A numbered column stays nullable even in a key: its number is set by an AFTER INSERT
    // trigger, so the row is first stored with Null there.
    if ((column.Required || table.InPrimaryKey(column.Id)) && !column.AutoIncrement())
        sql += " NOT NULL";
    const std::string defaultSql = DefaultSql(column.Type, column.DefaultValue);
    if (!defaultSql.empty())
        sql += " DEFAULT (" + defaultSql + ")";
    return sql + CheckConstraint(table, column);
}

// The SQLite name is passed apart from the table so that Rebuild can create its work table with
// the new definition under another name.
std::string CreateTableSql(const TableInfo& table, const std::string& sqlName)
{
    std::string sql = "CREATE TABLE " + QuoteIdentifier(sqlName) + " (";
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        sql += (i ? ", " : "") + ColumnSql(table, table.Columns[i]);
    return sql + ")";
}

std::string CreateIndexSql(const TableInfo& table, const IndexDef& index)
{
    // Primary indexes are created UNIQUE; the SQLite name comes from IndexSqlName with the table
    // and index ids, so RenameIndex need not touch SQLite. Each index column id must be a column
    // of the table, as CheckIndex requires.
    std::string sql = std::string("CREATE ") + (index.Unique || index.Primary ? "UNIQUE " : "") + "INDEX "
        + IndexSqlName(table.Id, index.Id) + " ON " + QuoteIdentifier(table.Name) + " (";
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
        const ColumnDef* column = table.ColumnById(index.Columns[i].ColumnId);
        sql += (i ? ", " : "") + QuoteIdentifier(column->Name) + (index.Columns[i].Descending ? " DESC" : "");
    }
    return sql + ")";
}

// The numbering of an auto-increment column: "Seed" in its catalog row is
// the last number given; a new row without a number gets the next one in
// the column's step, and a row given a number further along moves the
// numbering on past it.
std::string TriggerSql(const TableInfo& table, const ColumnDef& column)
{
    // Example: Start 1 and Increment 1 leave Seed 0; an insert without a number raises Seed to 1
    // and writes 1 into the row; an insert of 10 raises Seed to MAX(1, 10) = 10, so the next one
    // without a number gets 11. With a negative step MIN keeps the furthest number instead.
    const std::string ids = std::to_string(table.Id) + "." + std::to_string(column.Id);
    const std::string where = " WHERE TableId = " + std::to_string(table.Id) + " AND Id = " + std::to_string(column.Id);
    const std::string t = QuoteIdentifier(table.Name);
    const std::string c = QuoteIdentifier(column.Name);
    const std::string further = column.Increment < 0 ? "MIN" : "MAX";
    // The third trigger refuses changing a number that is set, but lets Null become a number,
    // which the first trigger's own UPDATE of the new row needs.
    return "CREATE TRIGGER " + QuoteIdentifier("jet.auto." + ids) + " AFTER INSERT ON " + t
        + " FOR EACH ROW WHEN NEW." + c + " IS NULL BEGIN UPDATE \"jet.columns\" SET Seed = Seed + ("
        + std::to_string(column.Increment) + ")" + where + "; UPDATE " + t + " SET " + c
        + " = (SELECT Seed FROM \"jet.columns\"" + where + ") WHERE _rowid_ = NEW._rowid_; END; "
        + "CREATE TRIGGER " + QuoteIdentifier("jet.seed." + ids) + " AFTER INSERT ON " + t
        + " FOR EACH ROW WHEN NEW." + c + " IS NOT NULL BEGIN UPDATE \"jet.columns\" SET Seed = " + further
        + "(Seed, NEW." + c + ")" + where + "; END; "
        + "CREATE TRIGGER " + QuoteIdentifier("jet.fixed." + ids) + " BEFORE UPDATE OF " + c + " ON " + t
        + " FOR EACH ROW WHEN OLD." + c + " IS NOT NULL AND NEW." + c + " IS NOT OLD." + c
        + " BEGIN SELECT RAISE(ABORT, 'jet:3164:Field cannot be updated.'); END;";
}

void CreateStorage(Connection& db, const TableInfo& table)
{
    // Indexes and triggers name columns of the table, so the table is created first.
    db.Exec(CreateTableSql(table, table.Name));
    for (const IndexDef& index : table.Indexes)
        db.Exec(CreateIndexSql(table, index));
    for (const ColumnDef& column : table.Columns)
        if (column.AutoIncrement())
            db.Exec(TriggerSql(table, column));
}

// Makes the SQLite table of `after` from the one of `before`, keeping every
// row and its row id; columns are matched by id. A new numbered column
// numbers the rows there are in the order of their row ids.
void Rebuild(Connection& db, const TableInfo& before, const TableInfo& after)
{
    // When either side has no storage, only a drop or a fresh creation is needed; no rows are
    // copied then.
    if (!after.HasStorage()) {
        if (before.HasStorage())
            db.Exec("DROP TABLE " + QuoteIdentifier(before.Name));
        return;
    }
    if (!before.HasStorage()) {
        CreateStorage(db, after);
        return;
    }
    // The work table's name ends in the table's own: an error of the copy
    // (a required field the rows leave Null) names the table by it.
    const std::string work = "jet.rebuild." + after.Name;
    db.Exec(CreateTableSql(after, work));
    // Row ids lead both lists so each row keeps its _rowid_. Columns only in `before` are left out
    // and their data is lost; columns only in `after` that are not numbered are left out too and
    // take their default or Null.
    std::string target = "_rowid_";
    std::string source = "_rowid_";
    for (const ColumnDef& column : after.Columns) {
        // Columns are matched by id, so a field renamed in `after` still takes the old column's
        // values.
        if (const ColumnDef* old = before.ColumnById(column.Id)) {
            target += ", " + QuoteIdentifier(column.Name);
            source += ", " + QuoteIdentifier(old->Name);
        } else if (column.AutoIncrement()) {
            target += ", " + QuoteIdentifier(column.Name);
            // A new numbered column numbers the rows in row-id order: Start 1 and Increment 5 give
            // rows with row ids 3, 7 and 9 the numbers 1, 6 and 11.
            source += ", " + std::to_string(column.Start) + " + (" + std::to_string(column.Increment)
                + ") * (ROW_NUMBER() OVER (ORDER BY _rowid_) - 1)";
        }
    }
    db.Exec("INSERT INTO " + QuoteIdentifier(work) + " (" + target + ") SELECT " + source + " FROM "
            + QuoteIdentifier(before.Name));
    // Dropping the old table takes its indexes and triggers with it, so after the rename both are
    // made again from `after`.
    db.Exec("DROP TABLE " + QuoteIdentifier(before.Name));
    db.Exec("ALTER TABLE " + QuoteIdentifier(work) + " RENAME TO " + QuoteIdentifier(after.Name));
    for (const IndexDef& index : after.Indexes)
        db.Exec(CreateIndexSql(after, index));
    for (const ColumnDef& column : after.Columns)
        if (column.AutoIncrement())
            db.Exec(TriggerSql(after, column));
}

const TableInfo& TableOf(const Catalog& catalog, int tableId)
{
    // An id with no table, such as one whose table was dropped since the caller read it, fails
    // with errObjectClosed.
    const TableInfo* table = catalog.TableById(tableId);
    if (!table)
        Fail(errObjectClosed, "Object invalid or no longer set.");
    return *table;
}

// The triggers that keep an enforced relation: a record of the foreign table
// needs its primary record, and a primary record with related records is
// neither deleted nor given another key, unless the change cascades.
std::string RelationTriggerSql(const Catalog& catalog, const RelationDef& relation)
{
    // Callers make sure both tables exist, as these are dereferenced without a check.
    const TableInfo& primary = *catalog.TableById(relation.TableId);
    const TableInfo& foreign = *catalog.TableById(relation.ForeignTableId);
    const std::string p = QuoteIdentifier(primary.Name);
    const std::string f = QuoteIdentifier(foreign.Name);
    // Every trigger is named "jet.rel.<relation>.<what>", the prefix DropRelationTriggers searches
    // for and the names DropRelation drops.
    const auto trigger = [&](const char* what) { return QuoteIdentifier("jet.rel." + relation.Name + "." + what); };
    const auto fail = [](int number, const std::string& text) {
        return " BEGIN SELECT RAISE(ABORT, " + QuoteText("jet:" + std::to_string(number) + ":" + text) + "); END; ";
    };
    // The statements of a trigger body take no alias: their table's columns
    // are named bare there.
    std::string foreignList, primaryList, childFilled, parentOf, childrenOfOld, relatedRows, keyChanged, setKey;
    // For primary field "Id" paired with foreign field "OrderId", the add trigger's condition
    // reads NEW."OrderId" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM the primary table AS
    // jet_parent WHERE jet_parent."Id" = NEW."OrderId"); a record with any Null foreign field is
    // accepted.
    for (std::size_t i = 0; i < relation.Columns.size(); ++i) {
        const std::string pc = QuoteIdentifier(primary.ColumnById(relation.Columns[i].ColumnId)->Name);
        const std::string fc = QuoteIdentifier(foreign.ColumnById(relation.Columns[i].ForeignColumnId)->Name);
        const std::string conj = i ? " AND " : "";
        foreignList += (i ? ", " : "") + fc;
        primaryList += (i ? ", " : "") + pc;
        childFilled += conj + "NEW." + fc + " IS NOT NULL";
        parentOf += conj + "jet_parent." + pc + " = NEW." + fc;
        childrenOfOld += conj + "jet_child." + fc + " = OLD." + pc;
        relatedRows += conj + fc + " = OLD." + pc;
        // IS NOT treats Null as a value, so a key going from Null to a number, or back, counts as
        // changed.
        keyChanged += (i ? " OR " : "") + ("OLD." + pc + " IS NOT NEW." + pc);
        setKey += (i ? ", " : "") + fc + " = NEW." + pc;
    }
    const std::string orphan = childFilled + " AND NOT EXISTS (SELECT 1 FROM " + p + " AS jet_parent WHERE "
        + parentOf + ")";
    const std::string related = "EXISTS (SELECT 1 FROM " + f + " AS jet_child WHERE " + childrenOfOld + ")";
    const std::string required =
        "You cannot add or change a record because a related record is required in table '" + primary.Name + "'.";
    const std::string hasRelated =
        "The record cannot be deleted or changed because table '" + foreign.Name + "' includes related records.";
    // The related records of a primary record are found through an index of
    // their fields, which only the relation uses; of a one-to-one relation it
    // is unique.
    const bool oneToOne = (relation.Attributes & dbRelationUnique) != 0;
    // IF NOT EXISTS lets MakeRelationTriggers run again after DropRelationTriggers, which takes
    // away triggers but not this index.
    std::string sql = std::string("CREATE ") + (oneToOne ? "UNIQUE " : "") + "INDEX IF NOT EXISTS "
        + QuoteIdentifier("jet.rel." + relation.Name) + " ON " + f + " (" + foreignList + "); ";
    sql += "CREATE TRIGGER " + trigger("add") + " BEFORE INSERT ON " + f + " FOR EACH ROW WHEN " + orphan
        + fail(errRelatedRecordRequired, required) + "CREATE TRIGGER " + trigger("change") + " BEFORE UPDATE OF "
        + foreignList + " ON " + f + " FOR EACH ROW WHEN " + orphan + fail(errRelatedRecordRequired, required);
    // A cascading delete runs after the primary record is gone and removes its related records;
    // otherwise the delete is refused beforehand while any related record exists.
    if (relation.Attributes & dbRelationDeleteCascade)
        sql += "CREATE TRIGGER " + trigger("delete") + " AFTER DELETE ON " + p + " FOR EACH ROW BEGIN DELETE FROM "
            + f + " WHERE " + relatedRows + "; END; ";
    else
        sql += "CREATE TRIGGER " + trigger("delete") + " BEFORE DELETE ON " + p + " FOR EACH ROW WHEN " + related
            + fail(errRelatedRecords, hasRelated);
    // A cascading key change rewrites the foreign fields of the records that matched the old key,
    // so they follow the new one; otherwise a key change with related records is refused.
    if (relation.Attributes & dbRelationUpdateCascade)
        sql += "CREATE TRIGGER " + trigger("key") + " AFTER UPDATE OF " + primaryList + " ON " + p
            + " FOR EACH ROW WHEN " + keyChanged + " BEGIN UPDATE " + f + " SET " + setKey + " WHERE "
            + relatedRows + "; END; ";
    else
        sql += "CREATE TRIGGER " + trigger("key") + " BEFORE UPDATE OF " + primaryList + " ON " + p
            + " FOR EACH ROW WHEN (" + keyChanged + ") AND " + related + fail(errRelatedRecords, hasRelated);
    return sql;
}

void DropRelationTriggers(Connection& db)
{
    // Names are gathered before any is dropped, so the schema does not change while the listing
    // statement is still stepping. Every relation's triggers go, whichever tables they watch.
    std::vector<std::string> names;
    sqlite::Statement list = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                        "substr(name, 1, 8) = 'jet.rel.'");
    while (list.Step())
        names.emplace_back(list.ColumnText(0));
    for (const std::string& name : names)
        db.Exec("DROP TRIGGER " + QuoteIdentifier(name));
}

void MakeRelationTriggers(Connection& db, const Catalog& catalog)
{
    for (const RelationDef& relation : catalog.Relations) {
        const TableInfo* primary = catalog.TableById(relation.TableId);
        const TableInfo* foreign = catalog.TableById(relation.ForeignTableId);
        // Relations that are not enforced, or whose tables are gone or have no storage, get no
        // triggers; AddRelation makes them under the same condition.
        if (relation.Enforced() && primary && foreign && primary->HasStorage() && foreign->HasStorage())
            db.Exec(RelationTriggerSql(catalog, relation));
    }
}

// Runs a change of tables that may drop, rebuild or rename what the relation
// triggers name: they are taken away before and made afresh after it.
template <class Change>
void KeepingRelations(Connection& db, const Catalog& catalog, Change&& change)
{
    if (catalog.Relations.empty()) {
        change();
        return;
    }
    // The callers run this inside their Savepoint. Triggers are made from a fresh Load because the
    // change may have renamed the tables or fields they name; the `catalog` passed in still holds
    // the old names.
    DropRelationTriggers(db);
    change();
    MakeRelationTriggers(db, Load(db));
}

// Files made before numbering steps were kept have no place for them; one
// is made when the first step other than 1 is kept. True when there is one.
bool IncrementColumns(Connection& db, bool needed)
{
    // On an old file a column with Start 1 and Increment 1 returns false and leaves the schema
    // alone; a step of 2 adds both columns, whose default of 1 gives every existing column the
    // plain numbering.
    if (HasColumn(ColumnsOf(db, "main", "jet.columns"), "Increment"))
        return true;
    if (!needed)
        return false;
    db.Exec("ALTER TABLE \"jet.columns\" ADD COLUMN Start INTEGER NOT NULL DEFAULT 1; "
            "ALTER TABLE \"jet.columns\" ADD COLUMN Increment INTEGER NOT NULL DEFAULT 1");
    return true;
}

void WriteColumn(Connection& db, const TableInfo& table, const ColumnDef& column, int ordinal)
{
    // Whether the Start and Increment columns exist decides which columns the insert names;
    // parameters 10 and 11 are bound in either case for the Seed expression.
    const bool stepped = IncrementColumns(db, column.Start != 1 || column.Increment != 1);
    // A new column's numbering starts at its first number.
    sqlite::Statement insert = db.Prepare(
        std::string("INSERT OR REPLACE INTO \"jet.columns\" (TableId, Id, Ordinal, Name, Type, Size, Attributes, "
                    "Required, DefaultValue, Seed")
        + (stepped ? ", Start, Increment" : "")
        + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, COALESCE((SELECT Seed FROM \"jet.columns\" WHERE TableId = "
          "?1 AND Id = ?2), ?10 - ?11)"
        + (stepped ? ", ?10, ?11" : "") + ")");
    // COALESCE keeps a Seed the row already has; a new row gets Start minus Increment, so Start
    // 100 and Increment 10 give 90 and the first generated number is 100. WriteTableDetails
    // deletes the rows before calling this, which is why ApplyChange writes the saved seeds back
    // afterwards.
    insert.BindInt64(1, table.Id);
    insert.BindInt64(2, column.Id);
    insert.BindInt64(3, ordinal);
    insert.BindText(4, column.Name);
    insert.BindInt64(5, column.Type);
    insert.BindInt64(6, column.Size);
    insert.BindInt64(7, column.Attributes);
    insert.BindInt64(8, column.Required ? 1 : 0);
    insert.BindText(9, column.DefaultValue);
    insert.BindInt64(10, column.Start);
    insert.BindInt64(11, column.Increment);
    insert.Run();
    // Each property row is replaced or added; WriteTableDetails has cleared the old ones, so a
    // property no longer in the list does not survive a rewrite.
    for (const PropertyDef& property : column.Properties) {
        sqlite::Statement write = db.Prepare(
            "INSERT OR REPLACE INTO \"jet.properties\" (TableId, ColumnId, Name, Type, Value) VALUES (?, ?, ?, ?, ?)");
        write.BindInt64(1, table.Id);
        write.BindInt64(2, column.Id);
        write.BindText(3, property.Name);
        write.BindInt64(4, property.Type);
        write.Bind(5, property.Value);
        write.Run();
    }
}

void WriteIndex(Connection& db, const TableInfo& table, const IndexDef& index)
{
    sqlite::Statement insert = db.Prepare(
        "INSERT OR REPLACE INTO \"jet.indexes\" (TableId, Id, Name, IsPrimary, IsUnique) VALUES (?, ?, ?, ?, ?)");
    insert.BindInt64(1, table.Id);
    insert.BindInt64(2, index.Id);
    insert.BindText(3, index.Name);
    insert.BindInt64(4, index.Primary ? 1 : 0);
    insert.BindInt64(5, index.Unique || index.Primary ? 1 : 0);
    insert.Run();
    // The index's column rows are cleared before being written again, so a rewrite with fewer
    // columns leaves none behind; Position counts from 0.
    sqlite::Statement clear = db.Prepare("DELETE FROM \"jet.indexcolumns\" WHERE TableId = ? AND IndexId = ?");
    clear.BindInt64(1, table.Id);
    clear.BindInt64(2, index.Id);
    clear.Run();
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
        sqlite::Statement column = db.Prepare("INSERT INTO \"jet.indexcolumns\" (TableId, IndexId, Position, "
                                              "ColumnId, Descending) VALUES (?, ?, ?, ?, ?)");
        column.BindInt64(1, table.Id);
        column.BindInt64(2, index.Id);
        column.BindInt64(3, static_cast<std::int64_t>(i));
        column.BindInt64(4, index.Columns[i].ColumnId);
        column.BindInt64(5, index.Columns[i].Descending ? 1 : 0);
        column.Run();
    }
}

// Rewrites the catalog rows of the table's columns and indexes.
void WriteTableDetails(Connection& db, const TableInfo& table)
{
    // Deletes every catalog row of the table, the numbering seeds with them, before writing the
    // columns with their place in the list as Ordinal and then the indexes.
    for (const char* catalogTable : {"jet.columns", "jet.indexes", "jet.indexcolumns", "jet.properties"}) {
        sqlite::Statement clear = db.Prepare(std::string("DELETE FROM ") + QuoteIdentifier(catalogTable)
                                             + " WHERE TableId = ?");
        clear.BindInt64(1, table.Id);
        clear.Run();
    }
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        WriteColumn(db, table, table.Columns[i], static_cast<int>(i));
    for (const IndexDef& index : table.Indexes)
        WriteIndex(db, table, index);
}

// Keeps the auto-increment counters, which WriteTableDetails would reset.
std::map<int, std::int64_t> ReadSeeds(Connection& db, int tableId)
{
    // Column ids map to counters. A dropped column's counter is later written to no row; a new
    // column has none here and keeps what WriteColumn gives it.
    std::map<int, std::int64_t> seeds;
    sqlite::Statement read = db.Prepare("SELECT Id, Seed FROM \"jet.columns\" WHERE TableId = ?");
    read.BindInt64(1, tableId);
    while (read.Step())
        seeds[static_cast<int>(read.ColumnInt64(0))] = read.ColumnInt64(1);
    return seeds;
}

void WriteSeeds(Connection& db, int tableId, const std::map<int, std::int64_t>& seeds)
{
    // Each UPDATE matches by table and column id only, so the counter comes back whatever the
    // column's name became.
    for (const auto& [columnId, seed] : seeds) {
        sqlite::Statement write = db.Prepare("UPDATE \"jet.columns\" SET Seed = ? WHERE TableId = ? AND Id = ?");
        write.BindInt64(1, seed);
        write.BindInt64(2, tableId);
        write.BindInt64(3, columnId);
        write.Run();
    }
}

void Touch(Connection& db, int tableId)
{
    // Only LastUpdated moves; every caller runs this inside its savepoint.
    sqlite::Statement touch = db.Prepare("UPDATE \"jet.tables\" SET LastUpdated = ? WHERE Id = ?");
    touch.BindDouble(1, platform::Now());
    touch.BindInt64(2, tableId);
    touch.Run();
}

// Sets a numbered column's counter to the furthest number its rows hold,
// or to one step before its first number when they hold none.
void ResetSeed(Connection& db, const TableInfo& table, const ColumnDef& column)
{
    // With step 1 and rows holding 3, 8 and 5 the counter becomes MAX = 8 and the next number is
    // 9; with no rows, Start 1 and step 1 give 0. A negative step takes MIN instead.
    sqlite::Statement reset = db.Prepare(
        "UPDATE \"jet.columns\" SET Seed = (SELECT COALESCE(" + std::string(column.Increment < 0 ? "MIN" : "MAX")
        + "(" + QuoteIdentifier(column.Name) + "), ?) FROM " + QuoteIdentifier(table.Name)
        + ") WHERE TableId = ? AND Id = ?");
    reset.BindInt64(1, column.Start - column.Increment);
    reset.BindInt64(2, table.Id);
    reset.BindInt64(3, column.Id);
    reset.Run();
}

// Replaces a table's definition by `after`: storage, catalog rows, dates.
void ApplyChange(Connection& db, Catalog& catalog, const TableInfo& after)
{
    // `before` points into `catalog`, which is only replaced by the Load at the end, so it stays
    // valid through the lambda.
    const TableInfo& before = TableOf(catalog, after.Id);
    Savepoint savepoint(db);
    // The counters are read before WriteTableDetails deletes the column rows, and written back
    // once those rows exist again.
    const auto seeds = ReadSeeds(db, after.Id);
    KeepingRelations(db, catalog, [&] {
        Rebuild(db, before, after);
        WriteTableDetails(db, after);
        WriteSeeds(db, after.Id, seeds);
        // A new numbered column goes on from the numbers the rows got.
        for (const ColumnDef& column : after.Columns)
            if (column.AutoIncrement() && !before.ColumnById(column.Id) && after.HasStorage())
                ResetSeed(db, after, column);
    });
    Touch(db, after.Id);
    savepoint.Commit();
    catalog = Load(db);
}

void CheckColumn(const ColumnDef& column)
{
    // Text sizes 0 to 255 pass here, and Normalized turns 0 into 255. Only dbLong may carry the
    // auto-increment attribute.
    CheckName(column.Name);
    if (!IsKnownType(column.Type))
        Fail(3259, "Invalid field data type.");
    if ((column.Type == dbText || column.Type == dbChar) && (column.Size < 0 || column.Size > 255))
        Fail(errInvalidArgument, "Invalid argument. The size of text field '" + column.Name + "' must be 1 to 255.");
    if ((column.Attributes & dbAutoIncrField) && column.Type != dbLong)
        Fail(errInvalidArgument, "Invalid argument. Only a Long field can be numbered automatically ('"
                                     + column.Name + "').");
}

// A dbText column of size 0 leaves with size 255 and the variable flag; a type with a fixed size
// takes that size whatever was asked. Of the requested attributes only the auto-increment bit is
// kept.
ColumnDef Normalized(ColumnDef column)
{
    if ((column.Type == dbText || column.Type == dbChar) && column.Size == 0)
        column.Size = 255;
    if (const int fixed = FixedSize(column.Type))
        column.Size = fixed;
    const bool variable = IsTextType(column.Type) || column.Type == dbBinary || column.Type == dbVarBinary
        || column.Type == dbLongBinary;
    column.Attributes = (column.Attributes & dbAutoIncrField) | (variable ? dbVariableField : dbFixedField);
    return column;
}

void CheckIndex(const TableInfo& table, const IndexDef& index)
{
    // Skipping the index's own id lets CreateTable check each index against a table that already
    // holds it. Repeated fields, a second primary index and a name already used, compared by
    // SameName, are refused.
    CheckName(index.Name);
    if (index.Columns.empty())
        Fail(3264, "No field defined--cannot append TableDef or Index.");
    for (std::size_t i = 0; i < index.Columns.size(); ++i) {
        if (!table.ColumnById(index.Columns[i].ColumnId))
            Fail(errItemNotFound, "Item not found in this collection.");
        for (std::size_t j = 0; j < i; ++j)
            if (index.Columns[j].ColumnId == index.Columns[i].ColumnId)
                Fail(3191, "Cannot define field more than once.");
    }
    for (const IndexDef& other : table.Indexes) {
        if (other.Id == index.Id)
            continue;
        if (SameName(other.Name, index.Name))
            Fail(3284, "Index already exists.");
        if (other.Primary && index.Primary)
            Fail(3283, "Primary key already exists.");
    }
}

std::int64_t NewTableId(Connection& db)
{
    // One past the largest id, 1 in an empty catalog; the id of the highest table is handed out
    // again once that table is dropped.
    sqlite::Statement next = db.Prepare("SELECT COALESCE(MAX(Id), 0) + 1 FROM \"jet.tables\"");
    next.Step();
    return next.ColumnInt64(0);
}

} // namespace

[[noreturn]] void Fail(int number, const std::string& text)
{
    // Every Fail carries the source DAO.TableDef, including those raised for queries and by the
    // shared checks.
    throw EngineError(number, text, "DAO.TableDef");
}

bool HasTable(Connection& db, const std::string& schema, const char* table)
{
    // Schema gives the quoted prefix, so the sqlite_master of the named schema is searched.
    sqlite::Statement find = db.Prepare("SELECT 1 FROM " + Schema(schema)
                                        + "sqlite_master WHERE type = 'table' AND name = ?");
    find.BindText(1, table);
    return find.Step();
}

void CheckNameIsFree(const Catalog& catalog, std::string_view name, int exceptTableId,
                     std::string_view exceptQuery)
{
    // Table ids start at 1, so the default exceptTableId of 0 excepts no table. Tables are checked
    // before queries, so a name held by both reports errTableExists.
    if (const TableInfo* table = catalog.FindTable(name); table && table->Id != exceptTableId)
        Fail(errTableExists, "Table '" + std::string(name) + "' already exists.");
    if (const QueryInfo* query = catalog.FindQuery(name); query && !SameName(query->Name, exceptQuery))
        Fail(errObjectExists, "Object '" + std::string(name) + "' already exists.");
}

int LinkAttributes(const std::string& connect, int requested)
{
    // An ODBC source may keep its password; so may a file (one of ours keeps
    // it in any case). Only a file of ours (a connect text without a format)
    // can be held for exclusive use: a source gives no exclusive use of one
    // table, nor does the shared working copy of a file of another format.
    const bool odbc = AsciiUpper(connect.substr(0, 5)) == "ODBC;";
    // The first five characters are compared upper-cased, so "odbc;" counts too. An ODBC connect
    // asking for dbAttachSavePWD and dbAttachExclusive gets dbAttachedODBC with dbAttachSavePWD
    // only; a connect starting with ';' gets dbAttachedTable and keeps both.
    const bool ours = !connect.empty() && connect.front() == ';';
    return (odbc ? dbAttachedODBC : dbAttachedTable)
        | (requested & (ours ? dbAttachSavePWD | dbAttachExclusive : dbAttachSavePWD));
}

void CreateTable(Connection& db, Catalog& catalog, TableInfo table)
{
    CheckName(table.Name);
    CheckNameIsFree(catalog, table.Name);
    Savepoint savepoint(db);
    table.Id = static_cast<int>(NewTableId(db));
    table.Created = table.Updated = platform::Now();
    if (!table.IsLink()) {
        if (table.Columns.empty())
            Fail(3264, "No field defined--cannot append TableDef or Index.");
        // Columns are numbered 1, 2, ... in the order given, each after it is checked and
        // normalized; repeated names, compared by SameName, are refused after that.
        int nextId = 1;
        for (ColumnDef& column : table.Columns) {
            CheckColumn(column);
            column = Normalized(column);
            column.Id = nextId++;
        }
        for (std::size_t i = 0; i < table.Columns.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (SameName(table.Columns[i].Name, table.Columns[j].Name))
                    Fail(3191, "Cannot define field more than once.");
        // Index ids must be set before CheckIndex, which skips the index of its own id when it
        // compares the table's indexes.
        int nextIndex = 1;
        for (IndexDef& index : table.Indexes)
            index.Id = nextIndex++;
        for (const IndexDef& index : table.Indexes)
            CheckIndex(table, index);
        // A local table keeps none of the caller's attributes.
        table.Attributes = 0;
        CreateStorage(db, table);
    } else {
        // A link keeps no columns or indexes of its own, so WriteTableDetails writes none for it.
        table.Attributes = LinkAttributes(table.Connect, table.Attributes);
        table.Columns.clear();
        table.Indexes.clear();
    }
    sqlite::Statement insert = db.Prepare("INSERT INTO \"jet.tables\" (Id, Name, Attributes, Connect, SourceTable, "
                                          "DateCreated, LastUpdated) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.BindInt64(1, table.Id);
    insert.BindText(2, table.Name);
    insert.BindInt64(3, table.Attributes);
    insert.BindText(4, table.Connect);
    insert.BindText(5, table.SourceTable);
    insert.BindDouble(6, table.Created);
    insert.BindDouble(7, table.Updated);
    insert.Run();
    WriteTableDetails(db, table);
    savepoint.Commit();
    catalog = Load(db);
}

void RenameTable(Connection& db, Catalog& catalog, int tableId, const std::string& name)
{
    const TableInfo& table = TableOf(catalog, tableId);
    if (table.IsSystem())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    CheckName(name);
    CheckNameIsFree(catalog, name, tableId);
    Savepoint savepoint(db);
    // Relation triggers name the table, so they are remade around the rename. The != test is
    // case-sensitive, so a rename that changes only case still runs ALTER TABLE.
    KeepingRelations(db, catalog, [&] {
        if (table.HasStorage() && table.Name != name)
            db.Exec("ALTER TABLE " + QuoteIdentifier(table.Name) + " RENAME TO " + QuoteIdentifier(name));
        sqlite::Statement rename = db.Prepare("UPDATE \"jet.tables\" SET Name = ?, LastUpdated = ? WHERE Id = ?");
        rename.BindText(1, name);
        rename.BindDouble(2, platform::Now());
        rename.BindInt64(3, tableId);
        rename.Run();
    });
    savepoint.Commit();
    catalog = Load(db);
}

void SetLink(Connection& db, Catalog& catalog, int tableId, const std::string& connect, const std::string& sourceTable)
{
    // The id is not checked: an id with no table updates no row, yet the stamp still moves on at
    // Commit.
    Savepoint savepoint(db);
    sqlite::Statement update = db.Prepare(
        "UPDATE \"jet.tables\" SET Connect = ?, SourceTable = ?, LastUpdated = ? WHERE Id = ?");
    update.BindText(1, connect);
    update.BindText(2, sourceTable);
    update.BindDouble(3, platform::Now());
    update.BindInt64(4, tableId);
    update.Run();
    savepoint.Commit();
    catalog = Load(db);
}

void DropTable(Connection& db, Catalog& catalog, int tableId)
{
    const TableInfo& table = TableOf(catalog, tableId);
    if (table.IsSystem())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    // Any relation that Involves the table refuses the drop, enforced or not, before the savepoint
    // opens.
    for (const RelationDef& relation : catalog.Relations)
        if (relation.Involves(tableId))
            RefuseInRelation();
    Savepoint savepoint(db);
    if (table.HasStorage())
        db.Exec("DROP TABLE " + QuoteIdentifier(table.Name));
    // Columns, indexes, their fields and properties are cleared by TableId before the table's own
    // row.
    for (const char* catalogTable : {"jet.columns", "jet.indexes", "jet.indexcolumns", "jet.properties"}) {
        sqlite::Statement clear = db.Prepare(std::string("DELETE FROM ") + QuoteIdentifier(catalogTable)
                                             + " WHERE TableId = ?");
        clear.BindInt64(1, tableId);
        clear.Run();
    }
    sqlite::Statement drop = db.Prepare("DELETE FROM \"jet.tables\" WHERE Id = ?");
    drop.BindInt64(1, tableId);
    drop.Run();
    savepoint.Commit();
    catalog = Load(db);
}

void AddColumn(Connection& db, Catalog& catalog, int tableId, ColumnDef column)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    CheckColumn(column);
    if (after.FindColumn(column.Name))
        Fail(3191, "Cannot define field more than once.");
    column = Normalized(column);
    // The new id is one past the highest in use: ids 1, 2 and 4 give 5, so a dropped column's id
    // is reused only when it was the highest.
    int nextId = 1;
    for (const ColumnDef& existing : after.Columns)
        nextId = std::max(nextId, existing.Id + 1);
    column.Id = nextId;
    after.Columns.push_back(std::move(column));
    ApplyChange(db, catalog, after);
}

void DropColumn(Connection& db, Catalog& catalog, int tableId, int columnId)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    // A field used by any index, or by any relation on either side, is refused before anything is
    // written.
    for (const IndexDef& index : after.Indexes)
        for (const IndexColumn& column : index.Columns)
            if (column.ColumnId == columnId)
                Fail(3280, "Cannot delete a field that is part of an index or is needed by the system.");
    for (const RelationDef& relation : catalog.Relations)
        for (const RelationColumn& column : relation.Columns)
            if ((relation.TableId == tableId && column.ColumnId == columnId)
                || (relation.ForeignTableId == tableId && column.ForeignColumnId == columnId))
                Fail(3303, "Cannot delete this field. It is part of one or more relationships.");
    // An id that matches no column removes nothing, and the table is still rebuilt.
    after.Columns.erase(std::remove_if(after.Columns.begin(), after.Columns.end(),
                                       [&](const ColumnDef& column) { return column.Id == columnId; }),
                        after.Columns.end());
    ApplyChange(db, catalog, after);
}

void RenameColumn(Connection& db, Catalog& catalog, int tableId, int columnId, const std::string& name)
{
    const TableInfo& table = TableOf(catalog, tableId);
    if (table.IsSystem() || table.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    CheckName(name);
    const ColumnDef* column = table.ColumnById(columnId);
    if (!column)
        Fail(errObjectClosed, "Object invalid or no longer set.");
    if (const ColumnDef* other = table.FindColumn(name); other && other->Id != columnId)
        Fail(3191, "Cannot define field more than once.");
    Savepoint savepoint(db);
    // Relation triggers name the field, so they are remade after the rename; the catalog row is
    // found by id, not by name.
    KeepingRelations(db, catalog, [&] {
        if (table.HasStorage() && column->Name != name)
            db.Exec("ALTER TABLE " + QuoteIdentifier(table.Name) + " RENAME COLUMN " + QuoteIdentifier(column->Name)
                    + " TO " + QuoteIdentifier(name));
        sqlite::Statement rename = db.Prepare("UPDATE \"jet.columns\" SET Name = ? WHERE TableId = ? AND Id = ?");
        rename.BindText(1, name);
        rename.BindInt64(2, tableId);
        rename.BindInt64(3, columnId);
        rename.Run();
    });
    Touch(db, tableId);
    savepoint.Commit();
    catalog = Load(db);
}

void SetRequired(Connection& db, Catalog& catalog, int tableId, int columnId, bool required)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    // Goes through a rebuild so NOT NULL takes effect; rows that hold Null in the field make the
    // copy fail and the change is refused.
    for (ColumnDef& column : after.Columns)
        if (column.Id == columnId)
            column.Required = required;
    ApplyChange(db, catalog, after);
}

void ChangeColumnType(Connection& db, Catalog& catalog, int tableId, int columnId, int type, int size)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    const ColumnDef* column = after.ColumnById(columnId);
    if (!column)
        Fail(errObjectClosed, "Object invalid or no longer set.");
    // The copy is checked and normalized as a new column would be before it replaces the old one
    // in `after`.
    ColumnDef changed = *column;
    changed.Type = type;
    changed.Size = size;
    CheckColumn(changed);
    changed = Normalized(changed);
    for (ColumnDef& existing : after.Columns)
        if (existing.Id == columnId)
            existing = changed;
    try {
        // This outer savepoint wraps the one of ApplyChange, so the check below can still undo the
        // whole change.
        Savepoint savepoint(db);
        ApplyChange(db, catalog, after);
        // The copy keeps a value SQLite could not convert as it was; the old
        // engine refuses the change then.
        std::string allowed = "'null', 'integer', 'real'";
        // A Text field changed to Long keeps 'abc' as text, whose typeof is not among 'null',
        // 'integer', 'real', so errTypeConversion is raised. Types not named here are checked as
        // numbers.
        if (IsTextType(type))
            allowed = "'null', 'text'";
        else if (type == dbBinary || type == dbVarBinary || type == dbLongBinary || type == dbGUID)
            allowed = "'null', 'blob'";
        if (after.HasStorage()) {
            sqlite::Statement check = db.Prepare("SELECT 1 FROM " + QuoteIdentifier(after.Name) + " WHERE typeof("
                                                 + QuoteIdentifier(changed.Name) + ") NOT IN (" + allowed
                                                 + ") LIMIT 1");
            if (check.Step())
                Fail(errTypeConversion, "Data type conversion error.");
        }
        savepoint.Commit();
    } catch (...) {
        // ApplyChange has already replaced `catalog` with the unfinished change; the try block's
        // Savepoint is destroyed before this handler runs, so the reload reads the file as that
        // destructor leaves it.
        catalog = Load(db);
        throw;
    }
}

void SetDefault(Connection& db, Catalog& catalog, int tableId, int columnId, const std::string& expression)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    // An id that matches no column leaves the definition unchanged, but the table is still
    // rebuilt.
    for (ColumnDef& column : after.Columns)
        if (column.Id == columnId) {
            DefaultSql(column.Type, expression);  // refuses what does not translate
            column.DefaultValue = expression;
        }
    ApplyChange(db, catalog, after);
}

void AddProperty(Connection& db, Catalog& catalog, int tableId, int columnId, const PropertyDef& property)
{
    const TableInfo& table = TableOf(catalog, tableId);
    const ColumnDef* column = table.ColumnById(columnId);
    if (!column)
        Fail(errObjectClosed, "Object invalid or no longer set.");
    CheckName(property.Name);
    // A repeated name is refused here; SetProperty alone would replace it.
    for (const PropertyDef& existing : column->Properties)
        if (SameName(existing.Name, property.Name))
            Fail(errAlreadyInCollection,
                 "Cannot append. An object with that name already exists in the collection.");
    SetProperty(db, catalog, tableId, columnId, property);
}

void SetProperty(Connection& db, Catalog& catalog, int tableId, int columnId, const PropertyDef& property)
{
    Savepoint savepoint(db);
    // The old property is removed by name regardless of case and the new one inserted, so a
    // property differing only in case is replaced. Neither table nor column is checked here.
    sqlite::Statement clear = db.Prepare("DELETE FROM \"jet.properties\" WHERE TableId = ? AND ColumnId = ? AND "
                                         "Name = ? COLLATE NOCASE");
    clear.BindInt64(1, tableId);
    clear.BindInt64(2, columnId);
    clear.BindText(3, property.Name);
    clear.Run();
    sqlite::Statement write = db.Prepare(
        "INSERT INTO \"jet.properties\" (TableId, ColumnId, Name, Type, Value) VALUES (?, ?, ?, ?, ?)");
    write.BindInt64(1, tableId);
    write.BindInt64(2, columnId);
    write.BindText(3, property.Name);
    write.BindInt64(4, property.Type);
    write.Bind(5, property.Value);
    write.Run();
    savepoint.Commit();
    catalog = Load(db);
}

void SetIncrement(Connection& db, Catalog& catalog, int tableId, int columnId, std::int64_t start,
                  std::int64_t increment)
{
    const TableInfo& table = TableOf(catalog, tableId);
    const ColumnDef* column = table.ColumnById(columnId);
    if (!column || !column->AutoIncrement())
        Fail(errInvalidArgument, "Invalid argument. Only a numbered field takes a first number and a step.");
    // A step of 0 would give every row the same number.
    if (increment == 0)
        Fail(errInvalidArgument, "Invalid argument. The step of numbered field '" + column->Name + "' cannot be 0.");
    ColumnDef changed = *column;
    changed.Start = start;
    changed.Increment = increment;
    Savepoint savepoint(db);
    IncrementColumns(db, true);
    sqlite::Statement write = db.Prepare(
        "UPDATE \"jet.columns\" SET Start = ?, Increment = ?, Seed = ? WHERE TableId = ? AND Id = ?");
    write.BindInt64(1, start);
    write.BindInt64(2, increment);
    // The counter is set to Start minus step whatever numbers the rows hold: Start 1 and step 1
    // give 0, so the next generated number is 1.
    write.BindInt64(3, start - increment);
    write.BindInt64(4, tableId);
    write.BindInt64(5, columnId);
    write.Run();
    if (table.HasStorage()) {
        // The triggers carry the step and the choice of MIN or MAX in their SQL, so they are
        // dropped and made again from `changed`.
        const std::string ids = std::to_string(tableId) + "." + std::to_string(columnId);
        for (const char* trigger : {"jet.auto.", "jet.seed.", "jet.fixed."})
            db.Exec("DROP TRIGGER IF EXISTS " + QuoteIdentifier(trigger + ids));
        db.Exec(TriggerSql(table, changed));
    }
    Touch(db, tableId);
    savepoint.Commit();
    catalog = Load(db);
}

void AddIndex(Connection& db, Catalog& catalog, int tableId, IndexDef index)
{
    TableInfo after = TableOf(catalog, tableId);
    if (after.IsSystem() || after.IsLink())
        Fail(errReadOnly, "Cannot update. Database or object is read-only.");
    int nextId = 1;
    for (const IndexDef& existing : after.Indexes)
        nextId = std::max(nextId, existing.Id + 1);
    index.Id = nextId;
    if (index.Primary)
        index.Unique = true;
    CheckIndex(after, index);
    after.Indexes.push_back(index);
    // A plain or unique index is added to SQLite directly, without a rebuild; CREATE UNIQUE INDEX
    // fails if existing rows repeat a value.
    if (!index.Primary) {
        Savepoint savepoint(db);
        if (after.HasStorage())
            db.Exec(CreateIndexSql(after, index));
        WriteIndex(db, after, index);
        Touch(db, tableId);
        savepoint.Commit();
        catalog = Load(db);
        return;
    }
    try {
        ApplyChange(db, catalog, after);  // the key's fields become NOT NULL
    } catch (const EngineError& error) {
        // The rebuild's NOT NULL failure, errRequired, is reported as errIndexNull with the source
        // DAO.Index.
        if (error.Number() == errRequired)
            throw EngineError(errIndexNull, "Index or primary key cannot contain a Null value.", "DAO.Index");
        throw;
    }
}

void DropIndex(Connection& db, Catalog& catalog, int tableId, int indexId)
{
    TableInfo after = TableOf(catalog, tableId);
    const auto found = std::find_if(after.Indexes.begin(), after.Indexes.end(),
                                    [&](const IndexDef& index) { return index.Id == indexId; });
    if (found == after.Indexes.end())
        Fail(errItemNotFound, "Item not found in this collection.");
    // Refused when this index covers the primary fields of an enforced relation whose primary
    // table this is.
    for (const RelationDef& relation : catalog.Relations)
        if (relation.TableId == tableId && relation.Enforced() && Covers(*found, relation))
            RefuseInRelation();
    const bool primary = found->Primary;
    after.Indexes.erase(found);
    if (primary) {
        ApplyChange(db, catalog, after);  // the key's fields may hold Null again
        return;
    }
    Savepoint savepoint(db);
    // Only a table with storage has a SQLite index to drop; the catalog rows go in any case.
    if (after.HasStorage())
        db.Exec("DROP INDEX IF EXISTS " + IndexSqlName(tableId, indexId));
    for (const char* sql : {"DELETE FROM \"jet.indexes\" WHERE TableId = ? AND Id = ?",
                            "DELETE FROM \"jet.indexcolumns\" WHERE TableId = ? AND IndexId = ?"}) {
        sqlite::Statement clear = db.Prepare(sql);
        clear.BindInt64(1, tableId);
        clear.BindInt64(2, indexId);
        clear.Run();
    }
    Touch(db, tableId);
    savepoint.Commit();
    catalog = Load(db);
}

void RenameIndex(Connection& db, Catalog& catalog, int tableId, int indexId, const std::string& name)
{
    const TableInfo& table = TableOf(catalog, tableId);
    CheckName(name);
    // Only the catalog row changes, as the SQLite index is named by ids. An index id matching no
    // index updates no row.
    for (const IndexDef& other : table.Indexes)
        if (other.Id != indexId && SameName(other.Name, name))
            Fail(3284, "Index already exists.");
    Savepoint savepoint(db);
    sqlite::Statement rename = db.Prepare("UPDATE \"jet.indexes\" SET Name = ? WHERE TableId = ? AND Id = ?");
    rename.BindText(1, name);
    rename.BindInt64(2, tableId);
    rename.BindInt64(3, indexId);
    rename.Run();
    Touch(db, tableId);
    savepoint.Commit();
    catalog = Load(db);
}

void AddRelation(Connection& db, Catalog& catalog, RelationDef relation)
{
    // Errors here carry the source DAO.Relation, not the DAO.TableDef of Fail.
    const auto fail = [](int number, const std::string& text) { throw EngineError(number, text, "DAO.Relation"); };
    CheckName(relation.Name);
    if (catalog.FindRelation(relation.Name))
        fail(errObjectExists, "Object '" + relation.Name + "' already exists.");
    const TableInfo* primary = catalog.TableById(relation.TableId);
    const TableInfo* foreign = catalog.TableById(relation.ForeignTableId);
    if (!primary || !foreign)
        fail(errObjectNotFound, "The database engine could not find the object.");
    if (primary->IsSystem() || foreign->IsSystem())
        fail(errReadOnly, "Cannot update. Database or object is read-only.");
    // A linked table's fields are its file's to keep, not this one's.
    if (primary->IsLink() || foreign->IsLink())
        fail(3613, "Cannot create relationships with linked tables.");
    if (relation.Columns.empty())
        fail(3366, "Cannot append a relation with no fields defined.");
    // Each pair must name a field of each table, and both fields must have the same type.
    for (const RelationColumn& column : relation.Columns) {
        const ColumnDef* key = primary->ColumnById(column.ColumnId);
        const ColumnDef* reference = foreign->ColumnById(column.ForeignColumnId);
        if (!key || !reference)
            fail(errItemNotFound, "Item not found in this collection.");
        if (key->Type != reference->Type)
            fail(3368, "Relationship must be on the same number of fields with the same data types.");
    }
    if (relation.Enforced()) {
        // An enforced relation needs a unique or primary index on exactly its primary fields.
        if (std::none_of(primary->Indexes.begin(), primary->Indexes.end(),
                         [&](const IndexDef& index) { return Covers(index, relation); }))
            fail(3372, "No unique index found for the referenced field of the primary table.");
    }
    Savepoint savepoint(db);
    if (!HasTable(db, "main", "jet.relations"))
        db.Exec(RelationSchema);
    sqlite::Statement insert = db.Prepare(
        "INSERT INTO \"jet.relations\" (Name, TableId, ForeignTableId, Attributes) VALUES (?, ?, ?, ?)");
    insert.BindText(1, relation.Name);
    insert.BindInt64(2, relation.TableId);
    insert.BindInt64(3, relation.ForeignTableId);
    insert.BindInt64(4, relation.Attributes);
    insert.Run();
    for (std::size_t i = 0; i < relation.Columns.size(); ++i) {
        sqlite::Statement column = db.Prepare("INSERT INTO \"jet.relationcolumns\" (Relation, Position, ColumnId, "
                                              "ForeignColumnId) VALUES (?, ?, ?, ?)");
        column.BindText(1, relation.Name);
        column.BindInt64(2, static_cast<std::int64_t>(i));
        column.BindInt64(3, relation.Columns[i].ColumnId);
        column.BindInt64(4, relation.Columns[i].ForeignColumnId);
        column.Run();
    }
    if (relation.Enforced() && primary->HasStorage() && foreign->HasStorage()) {
        // Records that already break the rule refuse the relation.
        std::string filled, match;
        // For foreign field "OrderId" paired with primary "Id", the search looks for a child row
        // whose fields are all filled and that has no parent with jet_parent."Id" =
        // jet_child."OrderId"; one such row refuses the relation.
        for (std::size_t i = 0; i < relation.Columns.size(); ++i) {
            const std::string fc = QuoteIdentifier(foreign->ColumnById(relation.Columns[i].ForeignColumnId)->Name);
            const std::string pc = QuoteIdentifier(primary->ColumnById(relation.Columns[i].ColumnId)->Name);
            filled += (i ? " AND " : "") + ("jet_child." + fc + " IS NOT NULL");
            match += (i ? " AND " : "") + ("jet_parent." + pc + " = jet_child." + fc);
        }
        sqlite::Statement orphan = db.Prepare("SELECT 1 FROM " + QuoteIdentifier(foreign->Name) + " AS jet_child WHERE "
                                              + filled + " AND NOT EXISTS (SELECT 1 FROM "
                                              + QuoteIdentifier(primary->Name) + " AS jet_parent WHERE " + match
                                              + ") LIMIT 1");
        if (orphan.Step())
            fail(errRelatedRecordRequired, "You cannot add or change a record because a related record is required "
                                           "in table '" + primary->Name + "'.");
        // The catalog given here lacks the new relation; RelationTriggerSql uses it only to find
        // the two tables.
        db.Exec(RelationTriggerSql(catalog, relation));
    }
    savepoint.Commit();
    catalog = Load(db);
}

void DropRelation(Connection& db, Catalog& catalog, const std::string& name)
{
    const RelationDef* relation = catalog.FindRelation(name);
    if (!relation)
        throw EngineError(errItemNotFound, "Item not found in this collection.", "DAO.Relation");
    Savepoint savepoint(db);
    // All four trigger names and the index are dropped with IF EXISTS, since a relation that is
    // not enforced, or whose tables have no storage, has none.
    for (const char* what : {"add", "change", "delete", "key"})
        db.Exec("DROP TRIGGER IF EXISTS " + QuoteIdentifier("jet.rel." + relation->Name + "." + what));
    db.Exec("DROP INDEX IF EXISTS " + QuoteIdentifier("jet.rel." + relation->Name));
    for (const char* sql : {"DELETE FROM \"jet.relations\" WHERE Name = ?",
                            "DELETE FROM \"jet.relationcolumns\" WHERE Relation = ?"}) {
        sqlite::Statement clear = db.Prepare(sql);
        clear.BindText(1, relation->Name);
        clear.Run();
    }
    savepoint.Commit();
    catalog = Load(db);
}

void ResetSeeds(Connection& db)
{
    // Reads its own catalog and has none to update; the savepoint's Commit moves the stamp on even
    // when no table has a numbered column.
    const Catalog catalog = Load(db);
    Savepoint savepoint(db);
    // Every numbered column of each table with storage gets its counter from its rows, as
    // ResetSeed sets it.
    for (const TableInfo& table : catalog.Tables) {
        if (!table.HasStorage())
            continue;
        for (const ColumnDef& column : table.Columns)
            if (column.AutoIncrement())
                ResetSeed(db, table, column);
    }
    savepoint.Commit();
}

} // namespace jet::catalog
