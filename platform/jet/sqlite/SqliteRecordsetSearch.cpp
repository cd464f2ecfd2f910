// The recordset's searches: Seek on a table-type recordset's index, and
// the criteria that Find and a filter test rows with.
#include "platform/jet/sqlite/SqliteRecordset.h"

#include "platform/jet/Collation.h"
#include "platform/jet/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace jet::impl {

// Builds the WHERE condition over the first `keys` index columns in index order. "=" gives plain
// equalities. Other comparisons give one term per key: equal on all earlier columns and strictly
// beyond on this one, with a descending column flipping the SQL operator. Non-strict comparisons
// add the all-equal term. For ascending a and b with ">=" and parameters ?1 and ?2 this gives "(a
// > ?1) OR (a = ?1 AND b > ?2) OR (a = ?1 AND b = ?2)".
std::string SeekCondition(const std::vector<std::string>& columns, const std::vector<bool>& descending,
                          const std::string& comparison, std::size_t keys,
                          const std::function<std::string(std::size_t key)>& parameter)
{
    // Any comparison other than "=", ">=" or ">" counts as backward. `parameter` is called several
    // times for the same key and must give the same text each time.
    const bool forward = comparison == "=" || comparison == ">=" || comparison == ">";
    const bool strict = comparison == ">" || comparison == "<";
    std::string condition;
    if (comparison == "=") {
        for (std::size_t k = 0; k < keys; ++k)
            condition += (k ? " AND " : "") + columns[k] + " = " + parameter(k);
        return condition;
    }
    // Beyond the key in the direction of the search, field by field.
    std::vector<std::string> terms;
    for (std::size_t k = 0; k < keys; ++k) {
        std::string term;
        for (std::size_t j = 0; j < k; ++j)
            term += columns[j] + " = " + parameter(j) + " AND ";
        // For "<" on a descending column, forward is false and descending is true, so greater is
        // true. A row lies before the key in index order when its raw value is larger.
        const bool greater = forward != descending[k];
        term += columns[k] + (greater ? " > " : " < ") + parameter(k);
        terms.push_back("(" + term + ")");
    }
    if (!strict) {
        std::string equal;
        for (std::size_t k = 0; k < keys; ++k)
            equal += (k ? " AND " : "") + columns[k] + " = " + parameter(k);
        terms.push_back("(" + equal + ")");
    }
    for (std::size_t t = 0; t < terms.size(); ++t)
        condition += (t ? " OR " : "") + terms[t];
    return condition;
}

// Yields -1, 0 or 1. An empty value sorts before any other, and two empties are equal. Two texts
// use CompareText. An array compares as bytes against the other side's VarToStr text. A text sorts
// after a non-text. Two currencies compare as scaled integers, avoiding double rounding. The rest
// compare as doubles, where a NaN compares equal.
int CompareValues(const Variant& a, const Variant& b)
{
    if (a.IsClear() || b.IsClear())
        return (a.IsClear() ? 0 : 1) - (b.IsClear() ? 0 : 1);
    const bool textA = a.VarType() == varString;
    const bool textB = b.VarType() == varString;
    if (textA && textB)
        return CompareText(a.AsString(), b.AsString());
    if (a.IsArray() || b.IsArray()) {
        const std::string x = a.IsArray() ? a.AsBytes() : VarToStr(a);
        const std::string y = b.IsArray() ? b.AsBytes() : VarToStr(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (textA != textB)
        return textA ? 1 : -1;
    if (a.VarType() == varCurrency && b.VarType() == varCurrency) {
        const std::int64_t x = a.AsCurrencyScaled();
        const std::int64_t y = b.AsCurrencyScaled();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.AsDouble();
    const double y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------- Seek

void SqliteRecordset::SetIndex(const std::string& name)
{
    // An empty name clears the index and leaves id 0. A name is matched through FindIndex, and
    // IndexName keeps the catalog's spelling. The pending edit is dropped before the keyset is
    // rebuilt for the chosen index. The rebuild is stamped with the database generation, and the
    // position goes to the first live row.
    Guarded([&] {
        CheckTableType("Index on");
        int indexId = 0;
        std::string found;
        if (!name.empty()) {
            const catalog::TableInfo* table = Source->Db->Catalog().TableById(Source->TableId);
            const catalog::IndexDef* index = table ? table->FindIndex(name) : nullptr;
            if (!index)
                Raise(3015, "'" + name + "' isn't an index in this table.", RecordsetSource);
            indexId = index->Id;
            found = index->Name;
        }
        DropPendingEdit();
        CurrentIndexId = indexId;
        IndexName = found;
        Keys = Source->Db->TableKeyset(Source->TableId, CurrentIndexId);
        KeysGeneration = Source->Db->Generation();
        Forget();
        SetPosition(NextLive(0));
    });
}

void SqliteRecordset::Seek(const std::string& comparison, const std::vector<Variant>& keys)
{
    // The prepared statement is reused while index, comparison and key count all match the last
    // seek; a change in any of them prepares a new one. Between one and MaxSeekKeys keys are
    // accepted.
    Guarded([&] {
        CheckSeek(comparison, CurrentIndexId != 0);
        const std::size_t n = keys.size();
        if (n == 0 || n > static_cast<std::size_t>(MaxSeekKeys))
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        if (!LastSeek.Statement.Valid() || LastSeek.IndexId != CurrentIndexId || LastSeek.Comparison != comparison
            || LastSeek.Keys != n)
            PrepareSeek(comparison, n);
        DropPendingEdit();
        SyncRows();
        sqlite::Statement& seek = LastSeek.Statement;
        seek.Reset();
        for (std::size_t k = 0; k < n; ++k) {
            const Variant& key = keys[k];
            // A text key for a GUID column is bound as its bytes. A leading "{guid " and the last
            // character are stripped first, so "{guid {x}}" becomes "{x}". If GuidBytes rejects
            // the text, the key is bound as given.
            if (key.VarType() == varString && LastSeek.Types[k] == dbGUID) {
                std::string text = key.AsString();
                if (text.rfind("{guid ", 0) == 0 && text.size() > 7)
                    text = text.substr(6, text.size() - 7);
                if (const auto bytes = sql::GuidBytes(text)) {
                    seek.BindBlob(static_cast<int>(k) + 1, *bytes);
                    continue;
                }
            }
            seek.Bind(static_cast<int>(k) + 1, key);
        }
        long position = -1;
        // The ORDER BY and LIMIT 1 from PrepareSeek make the first row the nearest match. A row
        // whose rowid is not in Keys gives a negative position and counts as no match.
        if (seek.Step()) {
            position = Keys->Find(seek.ColumnInt64(0));
            if (position >= 0) {
                // The row found comes with the seek: keep it as the window.
                const std::size_t fields = Source->Fields.size();
                Cache.Start = static_cast<std::size_t>(position);
                Cache.Count = 1;
                std::vector<Variant>& values = Cache.Writable();
                values.resize(fields);
                Cache.Exists.assign(1, 1);
                Cache.Loaded.assign(fields, 1);
                Cache.AllLoaded = true;
                Cache.Generation = Source->Db->Generation();
                for (std::size_t i = 0; i < fields; ++i)
                    ReadStored(Source->Fields[i], seek, static_cast<int>(i) + 1, values[i]);
                Source->LastFound.RowId = RowIdAt(static_cast<std::size_t>(position));
                Source->LastFound.Generation = Cache.Generation;
                Source->LastFound.Values = values;
            }
        }
        // Reset so the statement holds no open step between seeks.
        seek.Reset();
        NoMatchFlag = position < 0;
        // On no match the current position is kept. GapAnchor takes the current row's id, or 0
        // when there is no current row.
        if (NoMatchFlag) {
            GapAnchor = HasCurrent() ? RowIdAt(static_cast<std::size_t>(Pos)) : 0;
            Gap = true;
        } else {
            SetPosition(position);
        }
    });
}

void SqliteRecordset::PrepareSeek(const std::string& comparison, std::size_t n)
{
    // The index is looked up by CurrentIndexId, not by name, so an index dropped since SetIndex
    // raises 3015. More keys than the index has columns are rejected.
    const catalog::TableInfo* table = Source->Db->Catalog().TableById(Source->TableId);
    const catalog::IndexDef* index = nullptr;
    if (table)
        for (const catalog::IndexDef& candidate : table->Indexes)
            if (candidate.Id == CurrentIndexId)
                index = &candidate;
    if (!index)
        Raise(3015, "'" + IndexName + "' isn't an index in this table.", RecordsetSource);
    if (n > index->Columns.size())
        Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
    const bool forward = comparison == "=" || comparison == ">=" || comparison == ">";
    std::vector<std::string> columns;
    std::vector<bool> descending;
    std::vector<int> types;
    // All index columns go into the ORDER BY, even those beyond the n keys. The column types are
    // kept so Seek can bind GUID keys.
    for (const catalog::IndexColumn& column : index->Columns) {
        const catalog::ColumnDef* definition = table->ColumnById(column.ColumnId);
        columns.push_back(sqlite::QuoteIdentifier(definition->Name));
        descending.push_back(column.Descending);
        types.push_back(definition->Type);
    }
    const std::string condition = SeekCondition(columns, descending, comparison, n,
                                                [](std::size_t k) { return "?" + std::to_string(k + 1); });
    std::string order;
    // A backward seek reverses every column's direction: "<" on ascending a gives "ORDER BY a
    // DESC, _rowid_ DESC". LIMIT 1 then returns the row nearest before the key, and rowid breaks
    // ties in the same direction.
    for (std::size_t k = 0; k < columns.size(); ++k)
        order += columns[k] + ((descending[k] != !forward) ? " DESC" : "") + ", ";
    order += std::string("_rowid_") + (forward ? "" : " DESC");
    std::string fieldColumns;
    for (const std::string& column : Source->FieldColumns)
        fieldColumns += ", " + column;
    // The rowid comes first and the source's field columns follow in Fields order, which Seek
    // relies on when reading values.
    LastSeek.Statement = Source->Db->Sql().Prepare("SELECT _rowid_" + fieldColumns + " FROM " + Source->BaseRef
                                                   + " WHERE " + condition + " ORDER BY " + order + " LIMIT 1");
    LastSeek.IndexId = CurrentIndexId;
    LastSeek.Comparison = comparison;
    LastSeek.Keys = n;
    LastSeek.Types = std::move(types);
}

RangeCriteria::RangeCriteria(const RecordSource& source, const std::string& text) : Source(source)
{
    // Translates the criteria text with each field name replaced by its column expression. A field
    // of any type not listed makes storedAsRead false, and then no statement is prepared. Names
    // that match no field are returned as nullopt to the translator.
    if (source.FieldColumns.empty())
        return;
    bool storedAsRead = true;
    const std::string expression = sql::TranslateExpression(
        text, [&](std::string_view /*qualifier*/, std::string_view name) -> std::optional<std::string> {
            for (std::size_t i = 0; i < source.Fields.size(); ++i) {
                if (!SameName(source.Fields[i].Name, name))
                    continue;
                // Unary "+" takes the column's affinity away, as a bound
                // value has none; a text is compared as Criteria does.
                const std::string& column = source.FieldColumns[i];
                switch (source.Fields[i].Type) {
                case dbText:
                case dbMemo:
                case dbChar: return "(+CAST(" + column + " AS TEXT) COLLATE JET_NOCASE)";
                case dbLong:
                case dbBigInt:
                case dbDouble:
                case dbNumeric:
                case dbDecimal:
                case dbFloat: return "(+" + column + ")";
                default: storedAsRead = false; return std::string("NULL");
                }
            }
            return std::nullopt;
        });
    if (!storedAsRead || expression.empty())
        return;
    // The two rowid bounds are numbered after the source's own parameters: with 2 parameters they
    // are ?3 and ?4.
    const std::string first = "?" + std::to_string(source.Parameters.size() + 1);
    const std::string second = "?" + std::to_string(source.Parameters.size() + 2);
    try {
        // If the engine rejects the statement, the EngineError is swallowed and Statement stays
        // unprepared.
        Statement = source.Db->Sql().PrepareUser("SELECT " + source.RowIdSql + " " + source.RangeFrom + " WHERE "
                                                 + source.RowIdSql + " BETWEEN " + first + " AND " + second
                                                 + " AND (" + expression + ")");
    } catch (const EngineError&) {
        // Tested row by row, where the criteria's own statement answers.
    }
}

// Binds the source's parameters and then the inclusive bounds. It returns every rowid from low to
// high that satisfies the criteria, sorted ascending whatever order SQLite returns them in. Reset
// before and after, so repeated calls start fresh.
std::vector<std::int64_t> RangeCriteria::Matching(std::int64_t low, std::int64_t high)
{
    Statement.Reset();
    const int count = static_cast<int>(Source.Parameters.size());
    for (int i = 0; i < count; ++i)
        Statement.Bind(i + 1, Source.Parameters[static_cast<std::size_t>(i)]);
    Statement.BindInt64(count + 1, low);
    Statement.BindInt64(count + 2, high);
    std::vector<std::int64_t> ids;
    while (Statement.Step())
        ids.push_back(Statement.ColumnInt64(0));
    Statement.Reset();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace jet::impl
