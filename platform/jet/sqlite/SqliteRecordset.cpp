/*
 * Implements a recordset over a SQLite database whose rows are kept in one of two forms: a keyset
 * of SQLite row ids, whose values are fetched on demand into a cached window, or copied rows of
 * values. Load takes the process-wide table locks and then calls Rebuild, which selects the keys
 * or values, types computed columns, applies filter and sort derivations and, for a keyed
 * snapshot, copies the values and drops the keys. Reads go through TryRowAt and FetchWindow, which
 * read a window with one range statement when the ids are ascending and close together, and
 * otherwise row by row; a window is stale once the database generation moves. Edits first check
 * the process-wide row and table lock maps, and Update and DeleteRow then run INSERT, UPDATE and
 * DELETE statements and note the write. The two factories at the end build the RecordSource,
 * including the selection, fetch-by-row-id and range SQL that the recordset runs.
 */
#include "platform/jet/sqlite/SqliteRecordset.h"

#include "platform/jet/Collation.h"
#include "platform/jet/DecimalText.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

namespace jet::impl {
namespace {

// Positions per window. FetchWindow aligns a range window to a multiple of this value, so position
// 2500 falls in the window 2048..3071. IdRange refuses a window whose ids spread more than four
// times this value.
constexpr std::size_t WindowRows = 1024;
// Find tests rows through a statement of their own (RangeCriteria) when it
// has more rows than this to test: preparing one costs about as much as
// testing that many rows one by one.
constexpr long RowsWorthAStatement = 32;

// Reads the bookmark little-endian: 4 bytes are sign-extended as a 32-bit id and 8 bytes are taken
// whole. For example, the bytes 01 02 00 00 give 513.
std::int64_t DecodeBookmark(const jet::Bookmark& bookmark)
{
    // Any other length, empty included, is not a bookmark this recordset writes, so it raises.
    if (bookmark.size() != 4 && bookmark.size() != 8)
        Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
    std::uint64_t value = 0;
    // Byte i fills bits 8i to 8i+7, so the first byte holds the lowest bits.
    for (std::size_t i = 0; i < bookmark.size(); ++i)
        value |= static_cast<std::uint64_t>(bookmark[i]) << (8 * i);
    // The value is truncated to 32 bits and read as signed, so a negative id survives the round
    // trip: FF FF FF FF gives -1, not 4294967295.
    if (bookmark.size() == 4)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

} // namespace

// For keyed rows this counts the live keys, and gives zero once the keyset is dropped (after
// Detach, for example). For copied rows it is the number of rows held.
long SqliteRecordset::LiveCount() const
{
    if (KeyedRows())
        return Keys ? static_cast<long>(Keys->LiveCount()) : 0;
    return static_cast<long>(Size());
}

namespace {

// Rows locked by pessimistic edits in this process: (file, table, row) ->
// the recordset that holds the lock.
struct RowLock {
    std::string File;
    int Table;
    std::int64_t Row;
    // Compares file, then table, then row, which gives the strict ordering std::map needs for its
    // key.
    bool operator<(const RowLock& other) const
    {
        return std::tie(File, Table, Row) < std::tie(other.File, other.Table, other.Row);
    }
};

// A function-local static: one map is shared by every recordset in the process, and it is created
// on first use.
std::map<RowLock, const void*>& RowLocks()
{
    static std::map<RowLock, const void*> locks;
    return locks;
}

// Raised both for a row locked by another recordset and for a table another source denies writing.
[[noreturn]] void RaiseLocked()
{
    Raise(errLocked, "Couldn't update; currently locked by user 'Admin' on machine 'localhost'.", RecordsetSource);
}

// Tables opened with dbDenyRead or dbDenyWrite in this process: per (file,
// table), the recordsets open on it and those that deny reading or writing
// to the others, counted by the source they share with their clones and the
// recordsets made from them (which count as the same user).
struct TableLocks {
    // Each map counts, per RecordSource pointer, the recordsets holding that role. ReleaseTable
    // erases an entry once its count drops to zero.
    std::map<const void*, int> Open;
    std::map<const void*, int> DenyRead;
    std::map<const void*, int> DenyWrite;
};

// Keyed by (database name, table id), so every recordset on the same table of the same file sees
// the same counts.
std::map<std::pair<std::string, int>, TableLocks>& AllTableLocks()
{
    static std::map<std::pair<std::string, int>, TableLocks> locks;
    return locks;
}

// Only holders other than self with a positive count block. Because self is the shared source,
// clones and child recordsets never lock each other out.
bool HeldByOthers(const std::map<const void*, int>& holders, const void* self)
{
    for (const auto& [holder, count] : holders)
        if (holder != self && count > 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- helpers

void ReadStored(const FieldInfo& field, const sqlite::Statement& statement, int column, Variant& out)
{
    // The raw value is taken so that its storage class can be tested before any conversion.
    sqlite3_value* value = statement.ColumnRaw(column);
    // Reads the text, then its byte count, as SQLite requires for a correct length. A null pointer
    // gives an empty view.
    const auto text = [value] {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                     : std::string_view();
    };
    const auto blob = [value] {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                     : std::string_view();
    };
    // The storage class picks the path. Any case that breaks out of the switch falls back to the
    // generic ColumnValue at the end.
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) {
        out = Variant::Null();
        return;
    }
    const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    switch (field.Type) {
    // Any nonzero value is true and is stored as 1, whatever the storage class.
    case dbBoolean: out.SetInteger(varBoolean, sqlite3_value_int64(value) != 0 ? 1 : 0); return;
    case dbByte:
        if (storage == SQLITE_INTEGER) {
            out.SetInteger(varByte, static_cast<std::uint8_t>(sqlite3_value_int64(value)));
            return;
        }
        break;
    case dbInteger:
        if (storage == SQLITE_INTEGER) {
            out.SetInteger(varSmallint, static_cast<std::int16_t>(sqlite3_value_int64(value)));
            return;
        }
        break;
    case dbLong:
        if (storage == SQLITE_INTEGER) {
            const std::int64_t number = sqlite3_value_int64(value);
            // A value outside the 32-bit range keeps its width as varInt64 instead of being cut:
            // 3000000000 becomes varInt64, while 7 becomes varInteger.
            out.SetInteger(number >= INT32_MIN && number <= INT32_MAX ? varInteger : varInt64, number);
            return;
        }
        break;
    case dbBigInt:
        if (storage == SQLITE_INTEGER) {
            out.SetInteger(varInt64, sqlite3_value_int64(value));
            return;
        }
        break;
    case dbCurrency: {
        // Stored as its exact text; a number where SQL wrote one (or a file
        // from before currency was kept as text). A value beyond the range
        // of currency stays the number it is.
        std::int64_t scaled = 0;
        if (storage == SQLITE_TEXT) {
            // ReadCurrencyText yields a value scaled by 10000. Any other result falls through to
            // the generic read.
            if (ReadCurrencyText(text(), scaled) == DecimalRead::Value) {
                out = Variant::CurrencyScaled(scaled);
                return;
            }
        } else if (storage == SQLITE_INTEGER) {
            const std::int64_t whole = sqlite3_value_int64(value);
            // This bound keeps whole * 10000 inside int64. For example, 5 becomes the scaled value
            // 50000, and a larger integer than the bound falls through to the generic read.
            if (whole <= INT64_MAX / 10000 && whole >= INT64_MIN / 10000) {
                out = Variant::CurrencyScaled(whole * 10000);
                return;
            }
        } else if (storage == SQLITE_FLOAT) {
            // Variant::Currency throws when the double is outside currency's range; the value is
            // then kept as a plain double.
            try {
                out = Variant::Currency(sqlite3_value_double(value));
            } catch (const EVariantError&) {
                out = Variant(sqlite3_value_double(value));
            }
            return;
        }
        break;
    }
    case dbSingle:
        if (number) {
            // SQL may have written a number no Single holds: it stays the
            // number it is.
            const double stored = sqlite3_value_double(value);
            // Only a finite magnitude above the largest float stays a double; 1e40 becomes
            // varDouble. Infinities and NaN are narrowed like any other value.
            if (std::isfinite(stored) && std::fabs(stored) > std::numeric_limits<float>::max())
                out.SetReal(varDouble, stored);
            else
                out.SetReal(varSingle, static_cast<float>(stored));
            return;
        }
        break;
    case dbDouble:
    case dbNumeric:
    case dbDecimal:
    case dbFloat:
        if (number) {
            out.SetReal(varDouble, sqlite3_value_double(value));
            return;
        }
        break;
    case dbDate:
    case dbTime:
    case dbTimeStamp:
        // A stored number is the date serial itself.
        if (number) {
            out.SetReal(varDate, sqlite3_value_double(value));
            return;
        }
        // A date stored as text is parsed. Text that does not parse falls through to the generic
        // read.
        if (storage == SQLITE_TEXT) {
            platform::TDateTime value = 0;
            if (platform::TryStrToDateTime(text(), value)) {
                out = Variant::Date(value);
                return;
            }
        }
        break;
    case dbText:
    case dbMemo:
    case dbChar:
        // Text fields accept any storage class: a blob's bytes are taken as text, and numbers take
        // SQLite's text form of them.
        out.SetText(storage == SQLITE_BLOB ? blob() : text());
        return;
    case dbBinary:
    case dbLongBinary:
    case dbVarBinary:
        // Integers and floats are not turned into bytes; they fall through to the generic read.
        if (storage == SQLITE_BLOB || storage == SQLITE_TEXT) {
            out = Variant::Bytes(storage == SQLITE_BLOB ? blob() : text());
            return;
        }
        break;
    case dbGUID:
        // Only a 16-byte blob is a GUID. It is shown as "{guid ...}" text, a wrapper that
        // bindValue in Update strips off again before binding.
        if (storage == SQLITE_BLOB && blob().size() == 16) {
            out.SetText("{guid " + sql::GuidText(blob()) + "}");
            return;
        }
        break;
    default: break;
    }
    out = statement.ColumnValue(column);
}

// A by-value form of ReadStored, for callers that have no slot to fill.
Variant FromStorage(const FieldInfo& field, const sqlite::Statement& statement, int column)
{
    Variant value;
    ReadStored(field, statement, column, value);
    return value;
}

// Maps a first seen value to a field type. Anything unlisted, Null included, gives 0, which leaves
// the type open for a later row; Rebuild finally defaults such fields to dbText.
int TypeOfValue(const Variant& value)
{
    switch (value.VarType()) {
    case varInteger: return dbLong;
    case varInt64: return dbBigInt;
    case varDouble: return dbDouble;
    case varString: return dbText;
    case varArray | varByte: return dbLongBinary;
    default: return 0;
    }
}

// ---------------------------------------------------------------- Keyset

void Keyset::MarkDeleted(std::size_t i)
{
    // The flags are allocated on the first delete only, so a keyset without deletions carries no
    // array.
    if (Deleted.empty())
        Deleted.assign(RowIds.size(), 0);
    // Marking the same position twice is a no-op, so DeletedCount stays exact.
    if (Deleted[i])
        return;
    Deleted[i] = 1;
    ++DeletedCount;
    // DeletedTree is a Fenwick tree, 1-based at i + 1, and k & (~k + 1) is the lowest set bit of
    // k. If the tree is built, it is updated in place; for i = 2 the nodes 3, 4, 8, 16 and so on
    // are raised.
    if (!DeletedTree.empty())
        for (std::size_t k = i + 1; k < DeletedTree.size(); k += k & (~k + 1))
            ++DeletedTree[k];
}

// Appends at the end, so the positions of earlier rows do not move. The Fenwick tree is cleared
// because its size no longer matches.
void Keyset::Append(std::int64_t rowId)
{
    RowIds.push_back(rowId);
    if (!Deleted.empty())
        Deleted.push_back(0);
    if (PositionsBuilt)
        Positions[rowId] = RowIds.size() - 1;
    DeletedTree.clear();  // rebuilt when next asked
}

// Builds the row-id-to-position map lazily on the first lookup. If an id repeats, the later
// position wins. Returns -1 for an id the keyset lacks.
long Keyset::Find(std::int64_t rowId) const
{
    if (!PositionsBuilt) {
        Positions.reserve(RowIds.size());
        for (std::size_t i = 0; i < RowIds.size(); ++i)
            Positions[RowIds[i]] = i;
        PositionsBuilt = true;
    }
    const auto found = Positions.find(rowId);
    return found == Positions.end() ? -1 : static_cast<long>(found->second);
}

// The result is i minus the deleted positions in [0, i). With deletions at 0 and 2, LiveBefore(3)
// is 3 - 2 = 1.
long Keyset::LiveBefore(std::size_t i) const
{
    if (DeletedCount == 0)
        return static_cast<long>(i);
    // Builds the tree in linear time: each node adds its running total into its parent, the node k
    // plus its lowest set bit.
    if (DeletedTree.empty()) {
        DeletedTree.assign(RowIds.size() + 1, 0);
        for (std::size_t k = 1; k <= RowIds.size(); ++k) {
            DeletedTree[k] += Deleted[k - 1];
            const std::size_t parent = k + (k & (~k + 1));
            if (parent <= RowIds.size())
                DeletedTree[parent] += DeletedTree[k];
        }
    }
    long deleted = 0;
    // Sums the prefix down the tree; i is capped at the size, so a position past the end counts
    // every row.
    for (std::size_t k = std::min(i, RowIds.size()); k > 0; k -= k & (~k + 1))
        deleted += DeletedTree[k];
    return static_cast<long>(i) - deleted;
}

// ----------------------------------------------------------- SqliteRecordset

SqliteRecordset::SqliteRecordset(std::shared_ptr<RecordSource> source, std::vector<Derivation> derivations, int type,
                                 int options, int lockEdits)
    : RecordsetCursor(source->Db->Errors(), *source->Db, source->Fields, std::move(derivations), type, options,
                      lockEdits),
      Source(std::move(source))
{
    // Rows not held as keys have no row id to write back to, so such a recordset is read-only
    // whatever its options.
    ReadOnly = (options & dbReadOnly) != 0 || lockEdits == dbReadOnly || !KeyedRows()
        || Source->Db->IsReadOnly();
}

// Destruction gives up any row lock and table hold this recordset still has, as Detach does.
SqliteRecordset::~SqliteRecordset()
{
    UnlockRow();
    ReleaseTable();
}

// TakeTable runs before Rebuild so that a refused lock raises before any rows are read. The cursor
// then starts on the first live row, outside any gap.
void SqliteRecordset::Load()
{
    TakeTable();
    Rebuild();
    Pos = NextLive(0);
    Gap = false;
}

bool SqliteRecordset::DeniesReading() const
{
    return (Options & dbDenyRead) && RecordsetType == dbOpenTable;  // as the old engine: table type only
}

// A TableId of 0 takes part in no table locks. TableTaken makes repeated calls harmless. Both
// refusals are checked before any count rises, so a raise leaves nothing counted.
void SqliteRecordset::TakeTable()
{
    if (Source->TableId == 0 || TableTaken)
        return;
    TableLocks& locks = AllTableLocks()[{Source->Db->Name(), Source->TableId}];
    const void* self = Source.get();
    // Another source that denies reading blocks every open of the table, whatever the type asked
    // for.
    if (HeldByOthers(locks.DenyRead, self))
        Raise(3008, "The table '" + Source->Name + "' is already opened exclusively by another user.",
              RecordsetSource);
    // Denying reading requires that no other source already has the table open.
    if (DeniesReading() && HeldByOthers(locks.Open, self))
        Raise(3262, "Couldn't lock table '" + Source->Name + "'; currently in use by user 'Admin' on machine "
                    "'localhost'.",
              RecordsetSource);
    // Counts are per source, so each clone adds one to its source's entry and ReleaseTable takes
    // one away.
    ++locks.Open[self];
    if (DeniesReading())
        ++locks.DenyRead[self];
    if (Options & dbDenyWrite)
        ++locks.DenyWrite[self];
    TableTaken = true;
}

// Undoes the counts TakeTable added. It tests the same DeniesReading and Options flags, which must
// not change between the two calls. The table's entry goes once nothing has it open.
void SqliteRecordset::ReleaseTable()
{
    if (!TableTaken)
        return;
    TableTaken = false;
    auto& all = AllTableLocks();
    const auto found = all.find({Source->Db->Name(), Source->TableId});
    if (found == all.end())
        return;
    const void* self = Source.get();
    const auto drop = [self](std::map<const void*, int>& holders) {
        if (const auto holder = holders.find(self); holder != holders.end() && --holder->second <= 0)
            holders.erase(holder);
    };
    drop(found->second.Open);
    if (DeniesReading())
        drop(found->second.DenyRead);
    if (Options & dbDenyWrite)
        drop(found->second.DenyWrite);
    if (found->second.Open.empty())
        all.erase(found);
}

// Any other source that opened the table denying writing refuses this recordset's writes.
void SqliteRecordset::CheckTableWritable() const
{
    const auto& all = AllTableLocks();
    const auto found = all.find({Source->Db->Name(), Source->TableId});
    if (found != all.end() && HeldByOthers(found->second.DenyWrite, Source.get()))
        RaiseLocked();
}

std::string SqliteRecordset::Name() const
{
    // Guarded wraps the body and CheckOpen raises on a closed recordset.
    return Guarded([&] {
        CheckOpen();
        return Source->Name;
    });
}

// Gives up the locks and drops the keys, values and window. Close calls this before removing the
// recordset from its database.
void SqliteRecordset::Detach()
{
    UnlockRow();
    ReleaseTable();
    Closed = true;
    Keys.reset();
    Values.reset();
    Cache = Window();
}

// Only a table-type recordset follows other writers. When the database generation has moved, it
// takes the table's keyset afresh and finds its row again by id. If row 42 stood at position 10
// and an earlier row was deleted elsewhere, 42 now lands at 9.
void SqliteRecordset::SyncRows() const
{
    if (RecordsetType != dbOpenTable || !Keys || KeysGeneration == Source->Db->Generation())
        return;
    const long oldSize = static_cast<long>(Keys->Size());
    std::int64_t anchor = 0;
    bool anchorIsGap = Gap;
    // In a gap left by a delete, the anchor is GapAnchor, which holds the id of the row after the
    // deleted one. If that is 0, the anchor is the row at Pos.
    if (Gap)
        anchor = GapAnchor ? GapAnchor : (Pos >= 0 && Pos < oldSize ? Keys->RowIds[static_cast<std::size_t>(Pos)] : 0);
    else if (Pos >= 0 && Pos < oldSize)
        anchor = Keys->RowIds[static_cast<std::size_t>(Pos)];
    // A cursor past the last row stays past the last row of the new keyset.
    const bool atEnd = !Gap && Pos >= oldSize;
    Keys = Source->Db->TableKeyset(Source->TableId, CurrentIndexId);
    KeysGeneration = Source->Db->Generation();
    Forget();
    GapAnchor = 0;
    const long size = static_cast<long>(Keys->Size());
    if (atEnd) {
        Pos = size;
        return;
    }
    // With no row to find, only a gap position is capped to the new size.
    if (anchor == 0) {
        if (anchorIsGap)
            Pos = std::min(Pos, size);
        return;
    }
    const long found = Keys->Find(anchor);
    if (found >= 0) {
        Pos = found;
        Gap = anchorIsGap;
    } else {
        // The anchored row is gone: the position is capped to the new size and marked as a gap, so
        // the next move goes on from there.
        Pos = std::min(std::max(Pos, 0L), size);
        Gap = true;
    }
}

// The query's parameters take ?1 to ?n. The statements that need a row id bind it at n + 1.
void SqliteRecordset::BindParameters(sqlite::Statement& statement) const
{
    for (std::size_t i = 0; i < Source->Parameters.size(); ++i)
        statement.Bind(static_cast<int>(i) + 1, Source->Parameters[i]);
}

// Uses the source's shared fetch statement, which is prepared on first use. It is reset before
// binding and again after the step, so it is never left in the middle of a step. Returns false
// when no row has that id.
bool SqliteRecordset::ReadRow(std::int64_t rowId, Variant* values) const
{
    sqlite::Statement& fetch = Source->FetchStatement;
    if (!fetch.Valid())
        fetch = Source->Db->Sql().Prepare(Source->FetchSql);
    fetch.Reset();
    BindParameters(fetch);
    fetch.BindInt64(static_cast<int>(Source->Parameters.size()) + 1, rowId);
    const bool found = fetch.Step();
    if (found)
        for (std::size_t i = 0; i < Source->Fields.size(); ++i)
            ReadStored(Source->Fields[i], fetch, static_cast<int>(i), values[i]);
    fetch.Reset();
    return found;
}

// An empty vector means the row is gone; ReadForEdit and Update test for that.
std::vector<Variant> SqliteRecordset::FetchRow(std::int64_t rowId) const
{
    std::vector<Variant> row(Source->Fields.size());
    if (!ReadRow(rowId, row.data()))
        row.clear();
    return row;
}

// Reads the rows around a position into the cache. If the ids are ascending and close (IdRange),
// one range statement reads the aligned window; jump skips this test. Otherwise rows are read one
// by one. The window's generation is stamped so that a later write makes it stale.
void SqliteRecordset::FetchWindow(std::size_t position, int field, bool jump) const
{
    const std::size_t fields = Source->Fields.size();
    std::size_t start = position / WindowRows * WindowRows;
    std::size_t end = std::min(start + WindowRows, Size());
    const std::optional<std::pair<std::int64_t, std::int64_t>> ids =
        jump ? std::nullopt : IdRange(start, end);
    const bool range = ids.has_value();
    if (!range) {
        // Rows in another order (an index's, a sort's) are read one by one.
        // A walk, which reaches the row next to the last window, reads a
        // window ahead of it (or behind it) in one read transaction; any
        // other access reads the one row asked for.
        const bool forward = !jump && Cache.Count > 0 && position == Cache.Start + Cache.Count;
        const bool backward = !jump && Cache.Count > 0 && position + 1 == Cache.Start;
        // A backward walk reads up to WindowRows rows ending at the position. For position 2000
        // with the cache starting at 2001, the window is 977..2000; for position 99 with the cache
        // starting at 100, it is 0..99.
        start = backward && position + 1 > WindowRows ? position + 1 - WindowRows : (backward ? 0 : position);
        end = forward ? std::min(position + WindowRows, Size()) : position + 1;
    }
    Cache.Start = start;
    Cache.Count = end - start;
    std::vector<Variant>& values = Cache.Writable();
    values.resize(Cache.Count * fields);
    Cache.Exists.assign(Cache.Count, 0);
    Cache.Generation = Source->Db->Generation();
    // The fields to read: all of them, unless a walk has shown which are used.
    std::vector<std::uint8_t> mask(fields, 1);
    // Only a range read for a named field narrows the columns. It also needs Wanted to exist and
    // FieldColumns to be set, which happens only when every field is a plain base column.
    if (range && field >= 0 && !Wanted.empty() && !Source->FieldColumns.empty())
        mask = Wanted;
    Cache.Loaded = mask;
    Cache.AllLoaded = std::find(mask.begin(), mask.end(), 0) == mask.end();
    if (!range) {
        const auto& found = Source->LastFound;
        // A window of one row reuses Source->LastFound when it holds that same row at the same
        // generation, so no read is made.
        if (end - start == 1 && IsLive(start) && found.RowId == Keys->RowIds[start]
            && found.Generation == Cache.Generation) {
            std::copy(found.Values.begin(), found.Values.end(), values.begin());
            Cache.Exists[0] = 1;
            return;
        }
        std::optional<sqlite::ReadTransaction> reading;
        // A window of several rows is read inside one read transaction; a single row needs none.
        if (end - start > 1)
            reading.emplace(Source->Db->Sql());
        for (std::size_t p = start; p < end; ++p)
            if (IsLive(p) && ReadRow(Keys->RowIds[p], &values[(p - start) * fields]))
                Cache.Exists[p - start] = 1;
        return;
    }
    // The key is the mask's bytes, so each set of columns keeps its own prepared range statement.
    std::string key(mask.begin(), mask.end());
    sqlite::Statement& scan = RangeStatements[key];
    if (!scan.Valid()) {
        std::string sql = Source->RangeSql;
        // The narrowed statement selects the row id and then only the masked columns, so mask[i]
        // fields are read from column 1 on in order.
        if (!Cache.AllLoaded) {
            std::string columns;
            for (std::size_t i = 0; i < fields; ++i)
                if (mask[i])
                    columns += ", " + Source->FieldColumns[i];
            const int first = static_cast<int>(Source->Parameters.size()) + 1;
            sql = "SELECT " + Source->RowIdSql + columns + " " + Source->RangeFrom + " WHERE " + Source->RowIdSql
                + " >= ?" + std::to_string(first);
        }
        scan = Source->Db->Sql().Prepare(sql);
    }
    scan.Reset();
    BindParameters(scan);
    const int first = static_cast<int>(Source->Parameters.size()) + 1;
    scan.BindInt64(first, ids->first);
    // The statement has no upper bound, which SQLite would test on every
    // row: the scan stops at the first row past the window's last.
    std::size_t p = start;
    // Taken once: the reads of a row are calls the compiler cannot see through.
    const FieldInfo* infos = Source->Fields.data();
    // Merges two ascending sequences: the scanned ids and the window's keys.
    while (scan.Step()) {
        const std::int64_t rowId = scan.ColumnInt64(0);
        // Skips deleted positions and keys whose rows no longer come back from the scan. Their
        // Exists flag stays 0, so TryRowAt reports them as not found.
        while (p < end && (!IsLive(p) || Keys->RowIds[p] < rowId))
            ++p;
        if (p == end)
            break;
        if (Keys->RowIds[p] != rowId)
            continue;  // a row added since, not one of ours
        Variant* row = &values[(p - start) * fields];
        int column = 1;
        for (std::size_t i = 0; i < fields; ++i)
            if (mask[i])
                ReadStored(infos[i], scan, column++, row[i]);
        Cache.Exists[p - start] = 1;
        ++p;
    }
    scan.Reset();
}

// Gives the lowest and highest live id of [first, end), or nullopt when there is no live row, when
// the live ids are not strictly ascending, or when they spread more than 4 * WindowRows. For
// example, ids 10, 12 and 5000 spread 4990, which is more than 4096, so the window is read row by
// row.
std::optional<std::pair<std::int64_t, std::int64_t>> SqliteRecordset::IdRange(std::size_t first, std::size_t end) const
{
    std::int64_t low = INT64_MAX, high = INT64_MIN, previous = INT64_MIN;
    for (std::size_t p = first; p < end; ++p) {
        if (!IsLive(p))
            continue;
        const std::int64_t rowId = Keys->RowIds[p];
        if (rowId <= previous)
            return std::nullopt;
        previous = rowId;
        low = std::min(low, rowId);
        high = std::max(high, rowId);
    }
    if (low > high || static_cast<std::uint64_t>(high - low) > 4 * WindowRows)
        return std::nullopt;
    return std::pair{low, high};
}

// Copied rows are returned directly. For keys, the window serves the read if it is of this
// generation, covers the position, and has loaded the field (every field when field is -1);
// otherwise a window is fetched. Found is false when the row no longer exists.
RowView SqliteRecordset::TryRowAt(std::size_t position, int field, bool jump) const
{
    if (!KeyedRows()) {
        const std::vector<Variant>& row = (*Values)[position];
        return {row.data(), row.size(), true};
    }
    const bool inWindow = Cache.Generation == Source->Db->Generation() && position >= Cache.Start
        && position < Cache.Start + Cache.Count;
    if (!inWindow || !(field < 0 ? Cache.AllLoaded : Cache.Loaded[static_cast<std::size_t>(field)] != 0)) {
        // The first read takes every field; later windows take those read since.
        if (field >= 0 && !Wanted.empty())
            Wanted[static_cast<std::size_t>(field)] = 1;
        FetchWindow(position, field, jump);
    }
    if (field >= 0) {
        // The first field read creates Wanted. Since Wanted was still empty when that first window
        // was fetched, the first window read every field.
        if (Wanted.empty())
            Wanted.assign(Source->Fields.size(), 0);
        Wanted[static_cast<std::size_t>(field)] = 1;
    }
    const std::size_t offset = position - Cache.Start;
    if (!Cache.Exists[offset])
        return {};
    const std::size_t fields = Source->Fields.size();
    return {Cache.Values->data() + offset * fields, fields, true};
}

// Turns a missing row into the deleted-record error.
RowView SqliteRecordset::RowAt(std::size_t position, int field) const
{
    const RowView row = TryRowAt(position, field);
    if (!row.Found)
        RecordDeleted();
    return row;
}

// Rebuilds the rows from the source. Copied values are read in the selection pass when every field
// type is known, or otherwise window by window after the derivations; keys are dropped whenever
// this recordset does not keep them.
void SqliteRecordset::Rebuild()
{
    Forget();
    SqliteDatabase& db = *Source->Db;
    const sqlite::ReadTransaction reading(db.Sql());
    const bool keyedBase = Source->Keyed;
    const bool keepKeys = KeyedRows();
    // A snapshot of a keyed query holds the values: when nothing is laid
    // over its rows and the type of every field is known, they are read in
    // the same pass as the keys (a table's keys are not selected here).
    const bool copyWhileSelecting = keyedBase && !keepKeys && Source->Type != dbOpenTable && Derivations.empty()
        && std::none_of(Source->Fields.begin(), Source->Fields.end(),
                        [](const FieldInfo& field) { return field.Type == 0; });
    // A plain table-type recordset shares the table's keyset. Anything else takes a private copy
    // of the ids, so that derivations and marked deletions leave the shared keyset alone.
    if (keyedBase && Source->Type == dbOpenTable) {
        std::shared_ptr<Keyset> table = db.TableKeyset(Source->TableId, CurrentIndexId);
        KeysGeneration = db.Generation();
        if (Derivations.empty() && RecordsetType == dbOpenTable) {
            Keys = table;
        } else {
            Keys = std::make_shared<Keyset>();
            Keys->RowIds = table->RowIds;
        }
    } else if (keyedBase) {
        Keys = std::make_shared<Keyset>();
        if (copyWhileSelecting)
            Values = std::make_shared<std::vector<std::vector<Variant>>>();
        // An append-only source selects nothing, so it starts with an empty keyset.
        if (!Source->AppendOnly) {
            sqlite::Statement selection = db.Sql().PrepareUser(Source->SelectionSql);
            BindParameters(selection);
            const std::vector<FieldInfo>& fields = Source->Fields;
            while (selection.Step()) {
                // Column 0 is the selected row id, so the fields are read from column 1 on.
                Keys->RowIds.push_back(selection.ColumnInt64(0));
                if (copyWhileSelecting) {
                    std::vector<Variant>& row = Values->emplace_back(fields.size());
                    for (std::size_t i = 0; i < fields.size(); ++i)
                        ReadStored(fields[i], selection, static_cast<int>(i) + 1, row[i]);
                }
                // A positive MaxRecords caps the rows; 0 or less means no cap.
                if (Source->MaxRecords > 0 && static_cast<long>(Keys->RowIds.size()) >= Source->MaxRecords)
                    break;
            }
        }
    } else {
        Values = std::make_shared<std::vector<std::vector<Variant>>>();
        sqlite::Statement selection = db.Sql().PrepareUser(Source->SelectionSql);
        BindParameters(selection);
        std::vector<FieldInfo>& fields = Source->Fields;
        while (selection.Step()) {
            std::vector<Variant> row;
            row.reserve(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // The first row gives a computed column its type. If TypeOfValue gives 0 (a Null,
                // for example), that row keeps the raw value and the next row tries again.
                if (fields[i].Type == 0) {  // a computed column: its first value tells
                    const Variant value = selection.ColumnValue(static_cast<int>(i));
                    fields[i].Type = TypeOfValue(value);
                }
                row.push_back(fields[i].Type == 0 ? selection.ColumnValue(static_cast<int>(i))
                                                  : FromStorage(fields[i], selection, static_cast<int>(i)));
            }
            Values->push_back(std::move(row));
            if (Source->MaxRecords > 0 && static_cast<long>(Values->size()) >= Source->MaxRecords)
                break;
        }
    }
    if (keyedBase) {
        // Computed columns of a keyed query take their type from the first
        // of a few rows that holds a value.
        constexpr std::size_t RowsToLookAt = 10;
        std::vector<FieldInfo>& fields = Source->Fields;
        for (std::size_t p = 0; p < std::min(Keys->Size(), RowsToLookAt); ++p) {
            if (std::none_of(fields.begin(), fields.end(), [](const FieldInfo& field) { return field.Type == 0; }))
                break;
            const std::vector<Variant> row = FetchRow(Keys->RowIds[p]);
            for (std::size_t i = 0; i < row.size(); ++i)
                if (fields[i].Type == 0)
                    fields[i].Type = TypeOfValue(row[i]);
        }
    }
    // Any field still untyped after all this is taken as text.
    for (FieldInfo& field : Source->Fields)
        if (field.Type == 0)
            field.Type = dbText;
    ApplyDerivations();
    // For a keyed snapshot, RecordsetType is set to dynaset for the loop so that TryRowAt reads
    // through windows. Rows that have vanished are left out.
    if (keyedBase && !keepKeys && !copyWhileSelecting) {
        // Read as a dynaset walks its rows: rows in the order they were
        // added a window at a time, others one by one.
        auto copied = std::make_shared<std::vector<std::vector<Variant>>>();
        copied->reserve(Keys->Size());
        const int savedType = RecordsetType;
        RecordsetType = dbOpenDynaset;
        for (std::size_t p = 0; p < Keys->Size(); ++p)
            if (const RowView row = TryRowAt(p); row.Found)
                copied->push_back(row.Copy());
        RecordsetType = savedType;
        Forget();
        Values = std::move(copied);
    }
    if (keyedBase && !keepKeys)
        Keys.reset();
}

// Filters and sorts positions of the base rows, applying each derivation in turn: its filter
// first, then its sort. RecordsetType is switched so that Size and TryRowAt address the base rows.
// The kept order then becomes a new keyset or a new vector of values.
void SqliteRecordset::ApplyDerivations()
{
    if (Derivations.empty())
        return;
    const bool keyed = Source->Keyed;
    // Work on positions of the base rows, keyed or copied alike.
    const int savedType = RecordsetType;
    RecordsetType = keyed ? dbOpenDynaset : dbOpenSnapshot;
    std::vector<std::size_t> order;
    for (std::size_t p = 0; p < Size(); ++p)
        order.push_back(p);
    for (const Derivation& derivation : Derivations) {
        if (!derivation.Filter.empty()) {
            Criteria criteria(Source->Db->Sql(), Source->Fields, derivation.Filter);
            std::vector<std::size_t> kept;
            for (std::size_t p : order)
                if (const RowView row = TryRowAt(p); row.Found && criteria.Matches(row))
                    kept.push_back(p);
            order = std::move(kept);
        }
        if (!derivation.Sort.empty()) {
            const std::vector<SortStep> steps = SortSteps(derivation.Sort);
            std::vector<std::pair<std::size_t, std::vector<Variant>>> rows;
            for (std::size_t p : order) {
                const RowView row = TryRowAt(p);
                std::vector<Variant> keysOfRow;
                for (const SortStep& step : steps)
                    keysOfRow.push_back(row.Found ? row[step.Field] : Variant::Null());
                rows.emplace_back(p, std::move(keysOfRow));
            }
            // The sort is stable, so rows with equal keys keep the order they had. A Descending
            // step reverses the comparison for that key.
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
                for (std::size_t k = 0; k < steps.size(); ++k) {
                    const int c = CompareValues(a.second[k], b.second[k]);
                    if (c != 0)
                        return steps[k].Descending ? c > 0 : c < 0;
                }
                return false;
            });
            order.clear();
            for (const auto& row : rows)
                order.push_back(row.first);
        }
    }
    if (keyed) {
        auto derived = std::make_shared<Keyset>();
        for (std::size_t p : order)
            derived->RowIds.push_back(Keys->RowIds[p]);
        Keys = std::move(derived);
    } else {
        auto derived = std::make_shared<std::vector<std::vector<Variant>>>();
        for (std::size_t p : order)
            derived->push_back((*Values)[p]);
        Values = std::move(derived);
    }
    RecordsetType = savedType;
    Forget();
}

bool SqliteRecordset::Bof() const
{
    // With keys, the recordset is empty when no key is live, and before the first row when Pos is
    // negative.
    if (Settled())  // the rows are keys
        return Keys->LiveCount() == 0 || Pos < 0;
    return RecordsetCursor::Bof();
}

bool SqliteRecordset::Eof() const
{
    // Eof counts every position, deleted ones included, against the keyset's size.
    if (Settled())  // the rows are keys
        return Keys->LiveCount() == 0 || Pos >= static_cast<long>(Keys->Size());
    return RecordsetCursor::Eof();
}

long SqliteRecordset::LiveBefore(std::size_t position) const
{
    if (KeyedRows())
        return Keys->LiveBefore(position);
    return static_cast<long>(position);
}

void SqliteRecordset::ReadBookmark(jet::Bookmark& bookmark) const
{
    // On a live keyed row, the bookmark is the row's id.
    if (SettledOnLiveRow()) {
        EncodeBookmark(RowIdAt(static_cast<std::size_t>(Pos)), bookmark);
        return;
    }
    RecordsetCursor::ReadBookmark(bookmark);
}

void SqliteRecordset::WriteBookmark(std::size_t position, jet::Bookmark& bookmark) const
{
    const bool keyed = KeyedRows();
    // Copied rows use position + 1, so bookmark 0 never occurs: position 0 writes 1, and
    // BookmarkPosition subtracts the 1 again.
    EncodeBookmark(keyed ? RowIdAt(position) : static_cast<std::int64_t>(position) + 1, bookmark);
}

bool SqliteRecordset::BookmarkHead(std::int32_t& head) const
{
    // EncodeBookmark writes the row id from its lowest byte up.
    if (!SettledOnLiveRow())
        return false;
    // The head is the low 32 bits of the row id, the same bytes a 4-byte bookmark would hold.
    head = static_cast<std::int32_t>(static_cast<std::uint32_t>(RowIdAt(static_cast<std::size_t>(Pos))));
    return true;
}

long SqliteRecordset::BookmarkPosition(const jet::Bookmark& bookmark) const
{
    const std::int64_t key = DecodeBookmark(bookmark);
    // A position bookmark must lie in 1..Size(); anything else raises.
    if (!KeyedRows()) {
        if (key < 1 || key > static_cast<std::int64_t>(Size()))
            Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
        return static_cast<long>(key - 1);
    }
    const long position = Keys->Find(key);
    if (position < 0)
        Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
    // A known id whose row has since been deleted raises the deleted-record error, not the
    // bad-bookmark one. The read is a jump, so no window is read ahead.
    if (!IsLive(static_cast<std::size_t>(position)) || !TryRowAt(static_cast<std::size_t>(position), -1, true).Found)
        RecordDeleted();
    return position;
}

// A fast step that skips the cursor's general move. It applies only with no deletions, no locked
// row, and a row after the current one; in any other case it returns false and the caller falls
// back.
bool SqliteRecordset::StepToNextLive()
{
    if (!(Settled() && LockedRowId == 0 && Pos >= 0 && static_cast<std::size_t>(Pos) + 1 < Keys->Size()
          && Keys->DeletedCount == 0))
        return false;
    ++Pos;
    return true;
}

void SqliteRecordset::MoveNext()
{
    if (StepToNextLive())
        return;
    RecordsetCursor::MoveNext();
}

bool SqliteRecordset::Advance()
{
    // A row stands at the new position, so the recordset is not at Eof.
    if (StepToNextLive())
        return false;
    return Recordset::Advance();
}

void SqliteRecordset::Reload()
{
    // The database cache is refreshed before the rows are rebuilt.
    Source->Db->RefreshCache();
    Rebuild();
}

// The clone shares the source, the keys and the values. Because it shares the source, it counts as
// the same holder for table locks. TakeTable adds one count for the clone, which its own
// ReleaseTable takes away.
std::shared_ptr<RecordsetCursor> SqliteRecordset::CloneRows()
{
    auto clone = std::make_shared<SqliteRecordset>(Source, Derivations, RecordsetType, Options, LockType);
    clone->Keys = Keys;
    clone->KeysGeneration = KeysGeneration;
    clone->Values = Values;
    clone->CurrentIndexId = CurrentIndexId;
    clone->TakeTable();
    Source->Db->AddRecordset(clone);
    return clone;
}

void SqliteRecordset::Close()
{
    // Detaches first and only then removes the recordset from its database.
    Guarded([&] {
        CheckOpen();
        Detach();
        Source->Db->RemoveRecordset(this);
    });
}

// A child is built over the same source with this recordset's derivations, and is read-only if
// this recordset is. For dbAppendOnly, its keys are replaced by an empty keyset positioned at 0.
RecordsetPtr SqliteRecordset::OpenRecordset(int type, int options)
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        type = ChildType(type);
        if (type == dbOpenTable || type == dbOpenDynamic)
            RaiseNotSupported("This recordset type for a recordset opened from another one");
        if ((options & (dbSQLPassThrough | dbRunAsync | dbExecDirect)) != 0)
            RaiseNotSupported("ODBC options");
        auto child = std::make_shared<SqliteRecordset>(Source, ChildDerivations(), type, options,
                                                       ReadOnly ? dbReadOnly : LockType);
        child->CurrentIndexId = CurrentIndexId;
        child->Load();
        if ((options & dbAppendOnly) != 0 && child->Keys) {
            child->Keys = std::make_shared<Keyset>();
            child->Pos = 0;
        }
        Source->Db->AddRecordset(child);
        return child;
    });
}

sqlite::Connection& SqliteRecordset::CriteriaConnection() const
{
    return Source->Db->Sql();
}

// Returns the first matching position from `from` in the given direction, or -1. When more than 32
// rows remain to test over keys, a RangeCriteria statement tests each window with ascending ids in
// one step.
long SqliteRecordset::FindRow(Criteria& test, const std::string& criteria, bool forward, long from)
{
    const sqlite::ReadTransaction reading(Source->Db->Sql());
    const long size = static_cast<long>(Size());
    // A statement of its own pays when there are rows enough to test.
    std::optional<RangeCriteria> inRange;
    if (KeyedRows() && (forward ? size - from : from + 1) > RowsWorthAStatement)
        inRange.emplace(*Source, criteria);
    const long step = forward ? 1 : -1;
    // A window of rows at a time, in the direction of the search: rows in
    // the order of their ids are tested by SQLite in one step, others one
    // by one against their values.
    for (long p = from; p >= 0 && p < size;) {
        // Forward from 100 with 3000 rows, the windows are [100, 1124), [1124, 2148) and [2148,
        // 3000). Backward from 1500, end is 476, so positions 1500 down to 477 are tested.
        const long end = forward ? std::min(size, p + static_cast<long>(WindowRows))
                                 : std::max(-1L, p - static_cast<long>(WindowRows));
        const auto first = static_cast<std::size_t>(forward ? p : end + 1);
        const auto last = static_cast<std::size_t>(forward ? end : p + 1);
        const auto ids = inRange && inRange->Valid() ? IdRange(first, last) : std::nullopt;
        if (ids) {
            // The binary search relies on Matching giving its ids in ascending order.
            const std::vector<std::int64_t> matching = inRange->Matching(ids->first, ids->second);
            // Most windows of a long search hold no match: they are not walked.
            if (!matching.empty()) {
                for (long q = p; q != end; q += step)
                    if (IsLive(static_cast<std::size_t>(q))
                        && std::binary_search(matching.begin(), matching.end(), RowIdAt(static_cast<std::size_t>(q))))
                        return q;
            }
        } else {
            for (long q = p; q != end; q += step) {
                if (!IsLive(static_cast<std::size_t>(q)))
                    continue;
                if (const RowView row = TryRowAt(static_cast<std::size_t>(q)); row.Found && test.Matches(row))
                    return q;
            }
        }
        p = end;
    }
    return -1;
}

std::vector<Variant> SqliteRecordset::RowValues(std::size_t position) const
{
    return RowAt(position).Copy();
}

// A writable recordset can still be refused by another source that denies writing.
void SqliteRecordset::CheckUpdatable() const
{
    if (!Updatable())
        Raise(errReadOnly, "Cannot update. Database or object is read-only.", RecordsetSource);
    CheckTableWritable();
}

// Another recordset holding the row refuses the edit under either lock type. Only a pessimistic
// edit records the lock itself, so a second call from the same recordset is allowed.
void SqliteRecordset::LockRow(std::int64_t rowId)
{
    RowLock key{Source->Db->Name(), Source->TableId, rowId};
    auto& locks = RowLocks();
    const auto found = locks.find(key);
    if (found != locks.end() && found->second != this)
        RaiseLocked();
    if (LockType == dbPessimistic) {
        locks[key] = this;
        LockedRowId = rowId;
    }
}

void SqliteRecordset::UnlockRow()
{
    // A LockedRowId of 0 means no lock is held.
    if (LockedRowId == 0)
        return;
    RowLocks().erase(RowLock{Source->Db->Name(), Source->TableId, LockedRowId});
    LockedRowId = 0;
}

// Reads the row fresh, so a deleted row raises before any lock is taken. The window is dropped,
// and the row id is remembered for Update.
std::vector<Variant> SqliteRecordset::ReadForEdit(std::size_t position)
{
    const std::int64_t rowId = RowIdAt(position);
    std::vector<Variant> fresh = FetchRow(rowId);
    if (fresh.empty())
        RecordDeleted();
    LockRow(rowId);
    Forget();
    EditRowId = rowId;
    return fresh;
}

// Evaluates the field's default with a SELECT so that a new row shows it. An empty default gives
// Null.
Variant SqliteRecordset::NewValue(const FieldInfo& field) const
{
    try {
        const std::string defaultSql = catalog::DefaultSql(field.Type, field.DefaultValue);
        if (defaultSql.empty())
            return Variant::Null();
        sqlite::Statement value = Source->Db->Sql().Prepare("SELECT (" + defaultSql + ")");
        if (value.Step())
            return FromStorage(field, value, 0);
    } catch (const EngineError&) {
        // A default the file cannot compute stays Null here; the insert applies it.
    }
    return Variant::Null();
}

// Points at the current row's values only while the window is of this generation and holds that
// row; otherwise it returns null.
const Variant* SqliteRecordset::WindowRow() const
{
    if (Settled() && Cache.Generation == Source->Db->Generation() && Pos >= 0
        && static_cast<std::size_t>(Pos) >= Cache.Start && static_cast<std::size_t>(Pos) < Cache.Start + Cache.Count
        && Cache.Exists[static_cast<std::size_t>(Pos) - Cache.Start])
        return Cache.Values->data() + (static_cast<std::size_t>(Pos) - Cache.Start) * Source->Fields.size();
    return nullptr;
}

// Fills the non-null slots of values, which are indexed by field. Returns false only when count
// exceeds the field count.
bool SqliteRecordset::ReadValues(Variant* const* values, std::size_t count) const
{
    if (count > FieldCount())
        return false;
    Guarded([&] {
        // What the window lacks is read first, so that a row deleted
        // meanwhile raises before any value is copied. Each field read so
        // joins those every later window reads: the loop ends.
        const Variant* row = WindowRow();
        for (std::size_t reads = 0; reads < count; ++reads) {
            std::size_t missing = 0;
            // Finds the first wanted field that the window has not loaded.
            while (missing < count && (!values[missing] || (row && Cache.Loaded[missing])))
                ++missing;
            if (missing == count)
                break;
            // The read adds this field to Wanted and may fetch a new window.
            FieldValue(missing);
            row = WindowRow();
            if (!row)
                break;  // values held outside a window (a snapshot's, an edit's)
        }
        for (std::size_t field = 0; field < count; ++field) {
            if (!values[field])
                continue;
            if (row && Cache.Loaded[field]) {
                *values[field] = row[field];
            } else {
                *values[field] = FieldValue(field);
                row = WindowRow();  // the read may have moved the window
            }
        }
    });
    return true;
}

// Hands back a pointer into the window instead of copies. owner takes a share of the window's
// values, so the block stays alive for the caller.
bool SqliteRecordset::ShareValues(Variant* const* wanted, std::size_t count, const Variant*& row,
                                  std::shared_ptr<const void>& owner) const
{
    // A window of one row (a jump, a seek) is read for that row alone:
    // copying its values costs less than a block of its own per row.
    const Variant* values = count <= FieldCount() && Cache.Count > 1 ? WindowRow() : nullptr;
    if (!values)
        return false;
    // Every wanted field must already be loaded, or the values are not shared.
    if (!Cache.AllLoaded)
        for (std::size_t field = 0; field < count; ++field)
            if (wanted[field] && !Cache.Loaded[field])
                return false;
    row = values;
    if (owner != Cache.Values)
        owner = Cache.Values;
    return true;
}

bool SqliteRecordset::TakeRows(std::vector<std::vector<Variant>>& rows)
{
    // A forward-only recordset's rows copied at open are its values as
    // FieldValue reads them; no move comes back to a row taken. Rows shared
    // with another recordset stay where they are.
    if (!ForwardOnly || Closed || EditState != dbEditNone || KeyedRows() || !Values
        || Values.use_count() != 1 || Gap || Pos < 0)
        return false;
    // Moves the rows from the current one on; the whole vector moves when the cursor is on the
    // first row.
    const auto first = Values->begin() + std::min(static_cast<std::size_t>(Pos), Values->size());
    if (first == Values->begin())
        rows = std::move(*Values);
    else
        rows.assign(std::make_move_iterator(first), std::make_move_iterator(Values->end()));
    Values->clear();
    // The values left are empty, and the cursor restarts at 0.
    SetPosition(0);
    return true;
}

const Variant& SqliteRecordset::FieldValue(std::size_t field) const
{
    // The common case of a walk: the current row is in the window, read.
    if (const Variant* row = WindowRow(); row && Cache.Loaded[field])
        return row[field];
    CheckOpen();
    // During an edit, the edit buffer is read, not the stored row.
    if (EditState != dbEditNone)
        return EditValues[field];
    // SyncRows runs before CheckCurrent, so a table-type recordset sees other writers' changes
    // before the current row is checked.
    SyncRows();
    CheckCurrent();
    return RowAt(static_cast<std::size_t>(Pos), static_cast<int>(field))[field];
}

void SqliteRecordset::Update()
{
    Guarded([&] {
        CheckOpen();
        CheckEditing();
        SqliteDatabase& db = *Source->Db;
        CheckTableWritable();
        const std::vector<std::size_t> changed = ChangedFields();
        const auto bindValue = [&](sqlite::Statement& statement, int index, const FieldInfo& field,
                                   const Variant& value) {
            // A GUID arrives as "{guid ...}" text. substr(6, size - 7) drops the 6-character
            // "{guid " and the closing brace, and the rest is bound as 16 bytes.
            if (field.Type == dbGUID && value.VarType() == varString) {
                const std::string text = value.AsString();
                statement.BindBlob(index, *sql::GuidBytes(text.substr(6, text.size() - 7)));
                return;
            }
            statement.Bind(index, value);
        };
        if (EditState == dbEditInProgress) {
            // Even an optimistic edit is refused here if another recordset has locked the row
            // since.
            LockRow(EditRowId);  // refused while another recordset holds the row
            // The row is read fresh and handed to CheckUnchangedSince before anything is written.
            CheckUnchangedSince(FetchRow(EditRowId));
            if (!changed.empty()) {
                // One statement is cached per set of changed fields; the fields bind to ?1 to ?k
                // and the row id to ?k+1.
                sqlite::Statement& update = WriteStatement('u', changed, [&] {
                    std::string sql = "UPDATE " + Source->BaseRef + " SET ";
                    for (std::size_t k = 0; k < changed.size(); ++k)
                        sql += (k ? ", " : "") + sqlite::QuoteIdentifier(Source->Fields[changed[k]].ColumnName)
                            + " = ?" + std::to_string(k + 1);
                    return sql + " WHERE _rowid_ = ?" + std::to_string(changed.size() + 1);
                });
                for (std::size_t k = 0; k < changed.size(); ++k)
                    bindValue(update, static_cast<int>(k) + 1, Source->Fields[changed[k]], EditValues[changed[k]]);
                update.BindInt64(static_cast<int>(changed.size()) + 1, EditRowId);
                const int rows = update.Run();
                db.NoteWrite();
                // If no row was updated, the row was deleted meanwhile.
                if (rows == 0)
                    RecordDeleted();
            }
            LastModifiedKey = EditRowId;
        } else {
            sqlite::Statement& insert = WriteStatement('i', changed, [&] {
                // With no field changed, the row takes every column's default.
                if (changed.empty())
                    return "INSERT INTO " + Source->BaseRef + " DEFAULT VALUES";
                std::string columns, values;
                for (std::size_t k = 0; k < changed.size(); ++k) {
                    columns += (k ? ", " : "") + sqlite::QuoteIdentifier(Source->Fields[changed[k]].ColumnName);
                    values += (k ? ", ?" : "?") + std::to_string(k + 1);
                }
                return "INSERT INTO " + Source->BaseRef + " (" + columns + ") VALUES (" + values + ")";
            });
            for (std::size_t k = 0; k < changed.size(); ++k)
                bindValue(insert, static_cast<int>(k) + 1, Source->Fields[changed[k]], EditValues[changed[k]]);
            insert.Run();
            const std::int64_t rowId = db.Sql().LastInsertRowid();
            db.NoteWrite();
            LastModifiedKey = rowId;
            // Only a dynaset adds the new row to its own keys; a table-type recordset picks it up
            // through SyncRows.
            if (RecordsetType == dbOpenDynaset)
                Keys->Append(rowId);
        }
        DropPendingEdit();
        Forget();
    });
}

// The key is the kind followed by one flag per field. With three fields, an update of fields 0 and
// 2 has the key "u101". The statement is reset before it is returned.
sqlite::Statement& SqliteRecordset::WriteStatement(char kind, const std::vector<std::size_t>& changed,
                                                const std::function<std::string()>& sql)
{
    std::string key(Source->Fields.size() + 1, '0');
    key[0] = kind;
    for (std::size_t field : changed)
        key[field + 1] = '1';
    sqlite::Statement& statement = Source->WriteStatements[key];
    if (!statement.Valid())
        statement = Source->Db->Sql().Prepare(sql());
    statement.Reset();
    return statement;
}

bool SqliteRecordset::DeleteRow(std::size_t position)
{
    // Refused if the table denies writing or another recordset holds the row's lock.
    const std::int64_t rowId = RowIdAt(position);
    CheckTableWritable();
    const auto& locks = RowLocks();
    if (const auto found = locks.find(RowLock{Source->Db->Name(), Source->TableId, rowId});
        found != locks.end() && found->second != this)
        RaiseLocked();
    sqlite::Statement remove = Source->Db->Sql().Prepare("DELETE FROM " + Source->BaseRef + " WHERE _rowid_ = ?");
    remove.BindInt64(1, rowId);
    const int rows = remove.Run();
    Source->Db->NoteWrite();
    // A table-type recordset notes the id of the next live row after the cursor as GapAnchor, for
    // SyncRows to find. Other types mark the position deleted in their own keyset.
    if (RecordsetType == dbOpenTable) {
        const long next = NextLive(Pos + 1);
        GapAnchor = next < static_cast<long>(Size()) ? RowIdAt(static_cast<std::size_t>(next)) : 0;
    } else {
        Keys->MarkDeleted(position);
        GapAnchor = 0;
    }
    Forget();
    // False when the row was already gone.
    return rows != 0;
}

bool SqliteRecordset::Updatable() const
{
    // Also false once closed, since the keys are dropped.
    return !ReadOnly && !Closed && KeyedRows() && !Source->Db->IsReadOnly();
}

Variant SqliteRecordset::DateCreated() const
{
    return Guarded([&] {
        CheckTableType("DateCreated of");
        const catalog::TableInfo* table = Source->Db->Catalog().TableById(Source->TableId);
        // A table missing from the catalog gives Null.
        return table ? Variant::Date(table->Created) : Variant::Null();
    });
}

Variant SqliteRecordset::LastUpdated() const
{
    return Guarded([&] {
        CheckTableType("LastUpdated of");
        const catalog::TableInfo* table = Source->Db->Catalog().TableById(Source->TableId);
        return table ? Variant::Date(table->Updated) : Variant::Null();
    });
}

QueryDefPtr SqliteRecordset::CopyQueryDef()
{
    return Guarded([&] {
        CheckOpen();
        // The copy is a temporary query def made from the recordset's SQL.
        return MakeTemporaryQueryDef(Source->Db, "", Source->JetSql);
    });
}

// ------------------------------------------------------------ factories

RecordsetPtr OpenTableRecordset(std::shared_ptr<SqliteDatabase> database, int tableId, const RecordsetOptions& options)
{
    const catalog::TableInfo* table = database->Catalog().TableById(tableId);
    if (!table)
        RaiseClosed();
    auto source = std::make_shared<RecordSource>();
    source->Db = database;
    source->Name = table->Name;
    source->JetSql = "SELECT * FROM [" + table->Name + "];";
    source->Type = dbOpenTable;
    source->Keyed = true;
    source->TableId = tableId;
    source->BaseRef = sqlite::QuoteIdentifier(table->Name);
    std::string columns;
    for (const catalog::ColumnDef& column : table->Columns) {
        FieldInfo field;
        field.Name = column.Name;
        field.Type = column.Type;
        field.Size = column.Size;
        field.AutoIncrement = column.AutoIncrement();
        // Autoincrement columns and every column of a system table are read-only.
        field.Updatable = !field.AutoIncrement && !table->IsSystem();
        field.Attributes = column.Attributes | (field.Updatable ? dbUpdatableField : 0);
        field.Required = column.Required;
        field.DefaultValue = column.DefaultValue;
        field.SourceTable = table->Name;
        field.SourceField = column.Name;
        field.ColumnName = column.Name;
        field.Properties = column.Properties;
        source->Fields.push_back(std::move(field));
        columns += (columns.empty() ? "" : ", ") + sqlite::QuoteIdentifier(column.Name);
    }
    // A table without columns still selects something, so the SQL stays valid.
    if (columns.empty())
        columns = "NULL";
    source->FetchSql = "SELECT " + columns + " FROM " + source->BaseRef + " WHERE _rowid_ = ?1";
    source->RangeSql = "SELECT _rowid_, " + columns + " FROM " + source->BaseRef + " WHERE _rowid_ >= ?1";
    for (const FieldInfo& field : source->Fields)
        source->FieldColumns.push_back(sqlite::QuoteIdentifier(field.ColumnName));
    source->RangeFrom = "FROM " + source->BaseRef;
    const int type = options.Type;
    // A system table always opens read-only.
    const int lock = table->IsSystem() ? dbReadOnly : options.LockEdits;
    auto recordset = std::make_shared<SqliteRecordset>(source, std::vector<Derivation>(), type, options.Options, lock);
    recordset->Load();
    database->AddRecordset(recordset);
    return recordset;
}

RecordsetPtr OpenQueryRecordset(std::shared_ptr<SqliteDatabase> database, const std::string& jetSql,
                                const std::string& name, const sql::Translation& translation,
                                const std::vector<Variant>& parameters, const RecordsetOptions& options)
{
    auto source = std::make_shared<RecordSource>();
    source->Db = database;
    source->Name = name;
    source->JetSql = jetSql;
    source->Parameters = parameters;
    source->MaxRecords = options.MaxRecords;
    source->AppendOnly = (options.Options & dbAppendOnly) != 0;
    const sql::SelectShape& shape = translation.Shape;
    // The query is keyed only when it reads a single, non-system base table that has storage or is
    // a link.
    const catalog::TableInfo* base = shape.SingleTable ? database->Catalog().FindTable(shape.BaseTable) : nullptr;
    const bool keyed = base && !base->IsSystem() && (base->HasStorage() || base->IsLink());
    const int n = static_cast<int>(parameters.size());
    int firstField = 0;
    if (keyed) {
        source->Keyed = true;
        source->TableId = base->Id;
        source->BaseRef = shape.BaseRef;
        // The selection puts the base row id first, and the fetch and range statements bind it
        // after the n parameters, at ?n+1.
        const std::string rowId = shape.Qualifier + "._rowid_";
        source->SelectionSql = shape.Head + " " + rowId + " AS \"jet.rowid\", " + shape.List + " " + shape.From
            + (shape.Rest.empty() ? "" : " " + shape.Rest);
        source->FetchSql =
            shape.Head + " " + shape.List + " " + shape.From + " WHERE " + rowId + " = ?" + std::to_string(n + 1);
        source->RangeSql =
            shape.Head + " " + rowId + ", " + shape.List + " " + shape.From + " WHERE " + rowId + " >= ?" + std::to_string(n + 1);
        firstField = 1;
    } else {
        source->SelectionSql = translation.Sql;
        if (base && !base->IsSystem())
            source->TableId = base->Id;  // for table locks only
    }
    // The selection is prepared once, only to learn its columns and their origins.
    sqlite::Statement prepared = database->Sql().PrepareUser(source->SelectionSql);
    const catalog::TableInfo* linked = base && base->IsLink() ? &database->LinkedTable(*base) : nullptr;
    for (int i = firstField; i < prepared.ColumnCount(); ++i) {
        FieldInfo field;
        field.Name = prepared.ColumnName(i);
        field.Type = 0;  // known below, or from the first value
        // The origin of a column leads to its catalog definition. A column without one, such as an
        // expression, keeps Type 0 and takes its type from its values.
        const std::string schema = prepared.ColumnDatabase(i);
        const std::string table = prepared.ColumnTable(i);
        const std::string origin = prepared.ColumnOrigin(i);
        std::string sourceTable;
        const catalog::TableInfo* info = database->OriginTable(schema, table, sourceTable);
        const catalog::ColumnDef* column = info ? info->FindColumn(origin) : nullptr;
        if (column) {
            field.TakeColumn(*column, sourceTable);
            field.Properties = column->Properties;
            // Only a column of the base table, or of the table it links to, can be written, and
            // never an autoincrement one.
            const bool fromBase = keyed && ((linked && info == linked) || (!linked && info == base));
            field.Updatable = fromBase && !field.AutoIncrement;
            field.Attributes = column->Attributes | (field.Updatable ? dbUpdatableField : 0);
        }
        source->Fields.push_back(std::move(field));
    }
    // Only for "*" with every field a base column are FieldColumns set; otherwise FetchWindow
    // always reads every column.
    if (keyed && shape.List == "*") {
        // Every field a column of the base table: walks may read only some.
        bool columnsOnly = true;
        for (const FieldInfo& field : source->Fields)
            columnsOnly = columnsOnly && !field.ColumnName.empty();
        if (columnsOnly) {
            for (const FieldInfo& field : source->Fields)
                source->FieldColumns.push_back(shape.Qualifier + "." + sqlite::QuoteIdentifier(field.ColumnName));
            source->RangeFrom = shape.From;
            source->RowIdSql = shape.Qualifier + "._rowid_";
        }
    }
    auto recordset = std::make_shared<SqliteRecordset>(source, std::vector<Derivation>(), options.Type, options.Options,
                                                       options.LockEdits);
    recordset->Load();
    database->AddRecordset(recordset);
    return recordset;
}

} // namespace jet::impl
