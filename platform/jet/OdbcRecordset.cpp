/*
 * Presents the result of an ODBC query as a DAO-style recordset. OpenOdbcRecordset describes the
 * statement's columns and, when the query reads one table, ties the fields to that table and to a
 * key; it then builds an OdbcRecordset and loads it. Rows are read into a shared OdbcRowList and
 * walked by a cursor: Pos, plus a Gap flag meaning "before row Pos". Keyed live recordsets read
 * stale rows again by key, a window at a time, and Moving() recordsets rebuild the list once the
 * database generation differs from RowsReadAt. Bookmarks are four-byte row numbers from
 * OdbcRowNumbers, which clones and child recordsets share. Edit or AddNew fill an edit buffer, and
 * Update writes it by key and reads the stored row back.
 */
#include "platform/jet/OdbcRecordset.h"

#include "platform/jet/Collation.h"
#include "platform/jet/OdbcDefinitions.h"
#include "platform/jet/RecordsetField.h"

#include <algorithm>
#include <cmath>

namespace jet::impl {
namespace {

// Source name passed with the errors this code raises for recordset operations; errors while
// opening use DAO.Database instead, and field errors use DAO.Field.
const std::string RecordsetSource = "DAO.Recordset";
// Rows read again by key in one statement.
constexpr std::size_t RefreshRows = 32;

// Raised where the cursor stands on no live row: before the first row, after the last, in the gap
// left by Delete, or when there are no rows at all.
[[noreturn]] void NoCurrentRecord()
{
    Raise(errNoCurrentRecord, "No current record.", RecordsetSource);
}

[[noreturn]] void RecordDeleted()
{
    Raise(errRecordDeleted, "Record is deleted.", RecordsetSource);
}

[[noreturn]] void CannotMoveBack()
{
    Raise(errInvalidOperation, "Invalid operation. A forward-only recordset cannot move back.", RecordsetSource);
}

// Writes the row number little-endian into exactly four bytes and reuses the caller's buffer; for
// example, 258 becomes {2, 1, 0, 0}.
void EncodeId(std::uint32_t id, jet::Bookmark& bookmark)
{
    bookmark.resize(4);
    for (std::size_t i = 0; i < 4; ++i)
        bookmark[i] = static_cast<std::uint8_t>((id >> (8 * i)) & 0xFF);
}

jet::Bookmark EncodeId(std::uint32_t id)
{
    jet::Bookmark bookmark;
    EncodeId(id, bookmark);
    return bookmark;
}

// Inverse of EncodeId, so {2, 1, 0, 0} gives back 258; a bookmark of any other length is rejected
// here. The caller checks whether the number names a row in its list.
std::uint32_t DecodeId(const jet::Bookmark& bookmark)
{
    if (bookmark.size() != 4)
        Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id |= static_cast<std::uint32_t>(bookmark[i]) << (8 * i);
    return id;
}

// The SQL the statement of each DBMS that tells the number the source gave
// the row just inserted; empty when the DBMS is not known here.
std::string IdentityQuery(const std::string& dbms)
{
    // The DBMS name is matched by substring after upper-casing, so any spelling that contains
    // mysql picks LAST_INSERT_ID(). An empty result makes InsertedKey give up on a row whose
    // number the source chose.
    const std::string name = AsciiUpper(dbms);
    if (name.find("SQLITE") != std::string::npos)
        return "SELECT last_insert_rowid()";
    if (name.find("POSTGRES") != std::string::npos)
        return "SELECT lastval()";
    if (name.find("MYSQL") != std::string::npos || name.find("MARIADB") != std::string::npos)
        return "SELECT LAST_INSERT_ID()";
    if (name.find("SQL SERVER") != std::string::npos)
        return "SELECT @@IDENTITY";
    return "";
}

} // namespace

// Gives each distinct key text one number. A text seen before returns the number it already has; a
// new text takes Next and advances it. Equal texts therefore share a bookmark, which is why
// ReadRows adds an occurrence count to the texts of unkeyed rows.
std::uint32_t OdbcRowNumbers::For(const std::string& key)
{
    const auto [found, added] = ByKey.try_emplace(key, Next);
    if (added)
        ++Next;
    return found->second;
}

// ---------------------------------------------------------------- opening

RecordsetPtr OpenOdbcRecordset(std::shared_ptr<OdbcDatabaseImpl> database, const std::string& jetSql,
                               const std::string& name, const odbc::OdbcStatement& statement,
                               const std::vector<Variant>& parameters, int type, int options, int lockEdits,
                               long maxRecords)
{
    // Pass-through SQL is not tied to a stored table here, and the constructor makes such a
    // recordset read-only.
    const bool passThrough = (options & dbSQLPassThrough) != 0;
    // -1 means the caller gave no type, and the recordset opens as a dynaset.
    if (type == -1)
        type = dbOpenDynaset;
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly
        && type != dbOpenDynamic)
        Raise(errInvalidArgument, "Invalid argument.", "DAO.Database");
    // base stays null unless the statement reads one table that the catalog can describe; later
    // steps treat a null base as "no key and no column details". The table-type check below also
    // needs the recordset's own name to be that table's name, so a saved query over one table is
    // refused, just like a view.
    const catalog::TableInfo* base = nullptr;
    if (!passThrough && !statement.SingleTable.empty()) {
        try {
            base = &database->Describe(statement.SingleTable);
        } catch (const EngineError&) {
            // The driver names the missing table when the query runs.
        }
    }
    // A table-type recordset is one stored table opened by its name.
    if (type == dbOpenTable && (!base || !SameName(name, base->Name) || database->IsView(base->Name)))
        Raise(errInvalidOperation, "Invalid operation. Only a stored table opens as a table-type recordset.",
              "DAO.Database");

    // Clones and recordsets opened from this one reuse this description, so its fields, key and
    // SQL types are fixed once here.
    auto query = std::make_shared<OdbcQuery>();
    query->Name = name;
    query->JetSql = jetSql;
    query->Sql = statement.Sql;
    query->Parameters = parameters;
    query->MaxRecords = maxRecords;
    {
        // A separate prepared statement supplies the result's column shapes before any rows are
        // read.
        const auto described = database->NewStatement();
        described->Prepare(statement.Sql);
        for (int i = 1, n = described->ColumnCount(); i <= n; ++i) {
            const odbc::ColumnShape shape = described->Describe(i);
            FieldInfo field;
            field.Name = shape.Name;
            // A column belongs to the base table when the driver reports that table or reports no
            // table at all. It is then looked up by its base column name, or by its result name
            // when the driver gives no base column.
            const bool fromBase =
                base && (shape.BaseTable.empty() || SameName(shape.BaseTable, base->Name));
            const catalog::ColumnDef* column =
                fromBase ? base->FindColumn(shape.BaseColumn.empty() ? shape.Name : shape.BaseColumn) : nullptr;
            // Catalog columns keep their declared type, size, default and attributes, and they
            // record ColumnName, which later marks the field as one that can be read back and
            // written. Other columns get a type mapped from their ODBC SQL type and no ColumnName.
            if (column) {
                field.Type = column->Type;
                field.Size = column->Size;
                field.Required = column->Required;
                field.DefaultValue = column->DefaultValue;
                field.AutoIncrement = column->AutoIncrement();
                field.Attributes = column->Attributes;
                field.SourceTable = base->Name;
                field.SourceField = column->Name;
                field.ColumnName = column->Name;
            } else {
                field.Type = odbc::DaoType(shape.SqlType, shape.Size, shape.Digits);
                field.Size = odbc::DaoSize(field.Type, shape.Size);
            }
            query->Fields.push_back(std::move(field));
            query->SqlTypes.push_back(shape.SqlType);
        }
    }
    if (base) {
        // The key: the primary key, else a unique index of required fields.
        const catalog::IndexDef* key = base->PrimaryIndex();
        // The loop stops at once when a primary index exists. Otherwise the first unique index
        // whose columns are all required becomes the key. The empty-columns test matters because
        // all_of is true for an empty range.
        for (const catalog::IndexDef& index : base->Indexes) {
            if (key)
                break;
            const bool required = std::all_of(index.Columns.begin(), index.Columns.end(), [&](const auto& member) {
                const catalog::ColumnDef* column = base->ColumnById(member.ColumnId);
                return column && column->Required;
            });
            if (index.Unique && required && !index.Columns.empty())
                key = &index;
        }
        // Each key column is mapped to the field that selects it. If the query leaves out any key
        // column the list is cleared: a two-column key with only one column selected gives no key
        // at all.
        std::vector<std::size_t> keyFields;
        if (key) {
            for (const catalog::IndexColumn& member : key->Columns) {
                const catalog::ColumnDef* column = base->ColumnById(member.ColumnId);
                for (std::size_t f = 0; column && f < query->Fields.size(); ++f)
                    if (query->Fields[f].ColumnName == column->Name) {
                        keyFields.push_back(f);
                        break;
                    }
            }
            if (keyFields.size() != key->Columns.size())
                keyFields.clear();
        }
        // Only with a key do fields become updatable, and then only those read straight from a
        // column that is not auto-numbered; without a key every field stays read-only.
        if (!keyFields.empty()) {
            query->KeyFields = std::move(keyFields);
            query->BaseTable = base->Name;
            for (FieldInfo& field : query->Fields) {
                field.Updatable = !field.ColumnName.empty() && !field.AutoIncrement;
                if (field.Updatable)
                    field.Attributes |= dbUpdatableField;
            }
        }
    }
    // Without a cursor the source gives its rows once, forward, to read.
    if (database->CursorDriver() == dbUseNoCursor) {
        type = dbOpenForwardOnly;
        lockEdits = dbReadOnly;
    }
    // The recordset starts with no derivations. Load runs before AddRecordset, so a failed read
    // leaves nothing registered with the database.
    auto recordset = std::make_shared<OdbcRecordset>(database, query, std::vector<Derivation>(), type, options,
                                                     lockEdits);
    recordset->Load();
    database->AddRecordset(recordset);
    return recordset;
}

// Each recordset gets its own numbering here; Clone and OpenRecordset then replace Numbers with
// the parent's so bookmarks carry over. A lock mode of -1 becomes pessimistic.
OdbcRecordset::OdbcRecordset(std::shared_ptr<OdbcDatabaseImpl> database, std::shared_ptr<const OdbcQuery> query,
                             std::vector<Derivation> derivations, int type, int options, int lockEdits)
    : EngineObject(database->Errors()), Db(std::move(database)), Query(std::move(query)),
      Derivations(std::move(derivations)), Numbers(std::make_shared<OdbcRowNumbers>()), RecordsetType(type),
      Options(options), LockType(lockEdits == -1 ? dbPessimistic : lockEdits)
{
    // The dbForwardOnly option turns any type into forward-only, and RecordsetType is rewritten so
    // that the type reads back as forward-only.
    ForwardOnly = type == dbOpenForwardOnly || (options & dbForwardOnly) != 0;
    if (ForwardOnly)
        RecordsetType = dbOpenForwardOnly;
    // Any one of these conditions makes the recordset read-only. In particular, an unkeyed result
    // is never written, because Update and Delete find their row only by key.
    ReadOnly = (options & dbReadOnly) != 0 || (options & dbSQLPassThrough) != 0 || LockType == dbReadOnly || !Keyed()
        || RecordsetType == dbOpenSnapshot || ForwardOnly || Db->IsReadOnly();
    if (RecordsetType == dbOpenTable && Keyed()) {
        // Table order: the primary key's.
        const std::string& quote = Db->Connection().IdentifierQuote();
        // Key columns are joined in KeyFields order and quoted with the driver's identifier quote;
        // ReadRows appends the list as ORDER BY.
        for (std::size_t field : Query->KeyFields)
            IndexOrder += (IndexOrder.empty() ? "" : ", ") + odbc::QuoteName(Query->Fields[field].ColumnName, quote);
    }
}

OdbcRecordset::~OdbcRecordset() = default;

// Reads the rows for a newly built recordset. With dbAppendOnly the rows just read are replaced by
// an empty list, so only rows added through this recordset appear. The cursor goes to the first
// live row, or to Size() (EOF) when there is none.
void OdbcRecordset::Load()
{
    Rebuild();
    if ((Options & dbAppendOnly) != 0) {
        RowList = std::make_shared<OdbcRowList>();
    }
    Pos = NextLive(0);
    Gap = false;
}

// Runs the query afresh, ordered by IndexOrder when that is set, and stops after MaxRecords rows
// when MaxRecords is positive. Fields beyond the columns the driver returns stay Null.
OdbcRecordset::Rows OdbcRecordset::ReadRows() const
{
    const auto statement = Db->NewStatement();
    const std::string sql = Query->Sql + (IndexOrder.empty() ? "" : " ORDER BY " + IndexOrder);
    if (Query->Parameters.empty()) {
        statement->ExecDirect(sql);
    } else {
        statement->Prepare(sql);
        statement->BindParameters(Query->Parameters);
        statement->Execute();
    }
    const std::size_t n = Query->Fields.size();
    const int columns = std::min(statement->ColumnCount(), static_cast<int>(n));
    Rows rows;
    // A row keeps its bookmark in the recordsets opened from this one and
    // when it is read again: it is known by its key, or without one (where
    // a dynamic recordset reads rows again) by its values and which of equal
    // rows it is. Other rows are numbered in order.
    const bool known = Keyed() || Moving();
    // Counts earlier rows with the same values, so two equal unkeyed rows with values V get the
    // texts V#0 and V#1 and keep distinct numbers on every read.
    std::map<std::string, int> seen;
    while ((Query->MaxRecords <= 0 || static_cast<long>(rows.size()) < Query->MaxRecords) && statement->Fetch()) {
        OdbcRow row;
        row.Values.assign(n, Variant::Null());
        for (int i = 0; i < columns; ++i)
            row.Values[static_cast<std::size_t>(i)] = statement->Read(i + 1, Query->Fields[static_cast<std::size_t>(i)].Type);
        if (!known) {
            // Next advances without a ByKey entry, so these rows get new numbers on every read.
            row.Id = Numbers->Next++;
        } else if (Keyed()) {
            row.Id = Numbers->For(KeyText(KeyOf(row.Values)));
        } else {
            const std::string values = KeyText(row.Values);
            row.Id = Numbers->For(values + "#" + std::to_string(seen[values]++));
        }
        // TryRow compares this generation with the current one to decide whether to read the row
        // again.
        row.ReadAt = Db->Generation();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Applies the derivations in order, each one filtering first and then sorting stably, so rows
// equal on every sort key keep their earlier order. A sort name that matches several fields uses
// the last of them; an unknown name raises 3070.
void OdbcRecordset::Derive(Rows& rows) const
{
    for (const Derivation& derivation : Derivations) {
        if (!derivation.Filter.empty()) {
            Criteria criteria(Db->Scratch(), Query->Fields, derivation.Filter);
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const OdbcRow& row) {
                                          return !criteria.Matches(RowView{row.Values.data(), row.Values.size(), true});
                                      }),
                       rows.end());
        }
        if (!derivation.Sort.empty()) {
            std::vector<SortStep> steps;
            for (const sql::SortKey& key : sql::ParseSort(derivation.Sort)) {
                std::size_t field = Query->Fields.size();
                for (std::size_t i = 0; i < Query->Fields.size(); ++i)
                    if (SameName(Query->Fields[i].Name, key.Field))
                        field = i;
                if (field == Query->Fields.size())
                    Raise(3070, "The database engine does not recognize '" + key.Field
                                    + "' as a valid field name or expression.",
                          RecordsetSource);
                steps.push_back({field, key.Descending});
            }
            std::stable_sort(rows.begin(), rows.end(), [&](const OdbcRow& a, const OdbcRow& b) {
                for (const SortStep& step : steps) {
                    const int c = CompareValues(a.Values[step.Field], b.Values[step.Field]);
                    if (c != 0)
                        return step.Descending ? c > 0 : c < 0;
                }
                return false;
            });
        }
    }
}

// Builds a new OdbcRowList instead of changing the old one. Clones that shared the old list keep
// it, while this recordset moves to the new rows and the current generation.
void OdbcRecordset::Rebuild() const
{
    Rows rows = ReadRows();
    Derive(rows);
    auto list = std::make_shared<OdbcRowList>();
    list->Items = std::move(rows);
    RowList = std::move(list);
    RowsReadAt = Db->Generation();
}

// Rebuilds only for a Moving() recordset that has rows, after the generation has moved on, and
// never during an edit. The cursor is carried over by row number. From before the first row it
// stays there; on a row it follows that row; a gap stays before the same row. If that row is no
// longer read, the cursor lands at Size() with Gap set, so there is no current record.
void OdbcRecordset::SyncRows() const
{
    if (!Moving() || !RowList || RowsReadAt == Db->Generation() || EditState != dbEditNone)
        return;
    // The cursor stays on its row, or before the row it stood before.
    const long anchor = Gap ? NextLive(Pos) : Pos;
    const bool onRow = anchor >= 0 && anchor < static_cast<long>(Size());
    const std::uint32_t id = onRow ? RowList->Items[static_cast<std::size_t>(anchor)].Id : 0;
    // before means the cursor stood before the first row (BOF), as opposed to standing in a gap.
    const bool before = Pos < 0 && !Gap;
    Rebuild();
    if (before) {
        Pos = -1;
        return;
    }
    const long found = onRow ? PositionOfId(id) : -1;
    Pos = found >= 0 ? found : static_cast<long>(Size());
    Gap = Gap || (found < 0 && onRow);
}

// Rows of a keyed dynaset, or of a keyed Moving() recordset, are read again when stale. Other
// recordsets keep the values first read.
bool OdbcRecordset::Live() const
{
    return Keyed() && (RecordsetType == dbOpenDynaset || Moving());
}

// Deleted rows stay in Items as markers, so the live count subtracts DeletedCount. A recordset
// whose list has been released counts 0.
long OdbcRecordset::LiveCount() const
{
    return RowList ? static_cast<long>(RowList->Items.size() - RowList->DeletedCount) : 0;
}

// Gap, set by Delete, a failed Seek or Clone, means there is no current row even when Pos is in
// range.
bool OdbcRecordset::HasCurrent() const
{
    return !Gap && Pos >= 0 && Pos < static_cast<long>(Size()) && IsLive(static_cast<std::size_t>(Pos));
}

void OdbcRecordset::CheckCurrent() const
{
    if (!HasCurrent())
        NoCurrentRecord();
}

// Returns the first live position at or after from, treating a negative from as 0, or Size() when
// there is none. For example, with row 2 of five deleted, NextLive(2) is 3.
long OdbcRecordset::NextLive(long from) const
{
    const long size = static_cast<long>(Size());
    for (long p = std::max(from, 0L); p < size; ++p)
        if (IsLive(static_cast<std::size_t>(p)))
            return p;
    return size;
}

// Mirror of NextLive: the last live position at or before from, clamped to the last row, or -1
// when no live row is left.
long OdbcRecordset::PreviousLive(long from) const
{
    for (long p = std::min(from, static_cast<long>(Size()) - 1); p >= 0; --p)
        if (IsLive(static_cast<std::size_t>(p)))
            return p;
    return -1;
}

void OdbcRecordset::SetPosition(long position)
{
    Pos = position;
    Gap = false;
}

// Discards any AddNew or Edit buffer without writing it. The move, seek, find and requery methods
// call this before repositioning, so a pending edit never follows the cursor to another row.
void OdbcRecordset::DropPendingEdit()
{
    EditState = dbEditNone;
    EditValues.clear();
    EditChanged.clear();
    EditOriginal.clear();
    EditId = 0;
}

// Searches linearly by row number. Returns -1 when the number is not in the current list, for
// example a bookmark whose row was dropped by a rebuild.
long OdbcRecordset::PositionOfId(std::uint32_t id) const
{
    for (std::size_t p = 0; p < Size(); ++p)
        if (RowList->Items[p].Id == id)
            return static_cast<long>(p);
    return -1;
}

// ------------------------------------------------------- reading by key

std::vector<Variant> OdbcRecordset::KeyOf(const std::vector<Variant>& values) const
{
    std::vector<Variant> key;
    for (std::size_t field : Query->KeyFields)
        key.push_back(values[field]);
    return key;
}

std::string OdbcRecordset::KeyText(const std::vector<Variant>& key) const
{
    // Each value's type and its bytes: numbers as they are held, texts and
    // byte arrays after their length.
    std::string text;
    // Raw bytes are written, so equal keys give equal texts only when their types match: a
    // Smallint 5 and an Integer 5 differ by their type tags. Length prefixes keep "ab","c" apart
    // from "a","bc".
    const auto append = [&text](const auto& bits) { text.append(reinterpret_cast<const char*>(&bits), sizeof bits); };
    for (const Variant& value : key) {
        append(value.VarType());
        switch (value.VarType()) {
        case varEmpty:
        case varNull: break;
        case varBoolean:
        case varByte:
        case varSmallint:
        case varInteger:
        case varInt64: append(value.AsInt64()); break;
        case varCurrency: append(value.AsCurrencyScaled()); break;
        case varSingle:
        case varDouble:
        case varDate: append(value.AsDouble()); break;
        default: {
            const std::string bytes = value.IsArray() ? value.AsBytes() : value.AsString();
            append(bytes.size());
            text += bytes;
        }
        }
    }
    return text;
}

// Lists only fields read from a base column, in field order. ReadFetched relies on this order to
// read them back; computed fields are left out.
std::string OdbcRecordset::SelectColumns() const
{
    const std::string& quote = Db->Connection().IdentifierQuote();
    std::string columns;
    for (const FieldInfo& field : Query->Fields)
        if (!field.ColumnName.empty())
            columns += (columns.empty() ? "" : ", ") + odbc::QuoteName(field.ColumnName, quote);
    return columns;
}

// Builds a WHERE condition for the given number of keys. A one-column key k gives k IN (?, ?) for
// two rows; a two-column key gives (a = ? AND b = ?) OR (a = ? AND b = ?). Markers must be bound
// row by row, each row's values in KeyFields order.
std::string OdbcRecordset::KeyCondition(std::size_t rows) const
{
    const std::string& quote = Db->Connection().IdentifierQuote();
    std::vector<std::string> keys;
    for (std::size_t field : Query->KeyFields)
        keys.push_back(odbc::QuoteName(Query->Fields[field].ColumnName, quote));
    std::string condition;
    if (keys.size() == 1) {
        condition = keys[0] + " IN (";
        for (std::size_t r = 0; r < rows; ++r)
            condition += r ? ", ?" : "?";
        return condition + ")";
    }
    for (std::size_t r = 0; r < rows; ++r) {
        condition += r ? " OR (" : "(";
        for (std::size_t k = 0; k < keys.size(); ++k)
            condition += (k ? " AND " : "") + keys[k] + " = ?";
        condition += ")";
    }
    return condition;
}

// The column number advances only over fields with a ColumnName, matching SelectColumns. Computed
// fields are left as empty Variants here, and Refresh does not copy them over cached values.
void OdbcRecordset::ReadFetched(odbc::Statement& statement, std::vector<Variant>& values) const
{
    values.assign(Query->Fields.size(), Variant());
    int column = 1;
    for (std::size_t f = 0; f < Query->Fields.size(); ++f)
        if (!Query->Fields[f].ColumnName.empty())
            values[f] = statement.Read(column++, Query->Fields[f].Type);
}

void OdbcRecordset::Refresh(std::size_t position) const
{
    // The stale rows from here on, a window at a time.
    std::vector<std::size_t> positions;
    // Collects up to RefreshRows stale rows from position onward, skipping deleted and gone rows,
    // so reading one row also refreshes the stale rows after it in the same statement.
    for (std::size_t p = position; p < Size() && positions.size() < RefreshRows; ++p) {
        const OdbcRow& row = RowList->Items[p];
        if (!row.Deleted && !row.Gone && row.ReadAt != Db->Generation())
            positions.push_back(p);
    }
    if (positions.empty())
        return;
    std::vector<Variant> markers;
    std::vector<SQLSMALLINT> types;
    for (std::size_t p : positions)
        for (std::size_t field : Query->KeyFields) {
            markers.push_back(RowList->Items[p].Values[field]);
            types.push_back(Query->SqlTypes[field]);
        }
    const auto statement = Db->NewStatement();
    statement->Prepare("SELECT " + SelectColumns() + " FROM "
                       + odbc::QuoteName(Query->BaseTable, Db->Connection().IdentifierQuote()) + " WHERE "
                       + KeyCondition(positions.size()));
    statement->BindParameters(markers, types);
    statement->Execute();
    // Results are matched to rows by key text rather than by order, since the query has no ORDER
    // BY. A row the source no longer returns is marked Gone.
    std::map<std::string, std::vector<Variant>> fetched;
    std::vector<Variant> values;
    while (statement->Fetch()) {
        ReadFetched(*statement, values);
        fetched[KeyText(KeyOf(values))] = values;
    }
    for (std::size_t p : positions) {
        OdbcRow& row = RowList->Items[p];
        const auto found = fetched.find(KeyText(KeyOf(row.Values)));
        // Every row that was asked for is stamped with the current generation, whether or not it
        // was found.
        row.ReadAt = Db->Generation();
        if (found == fetched.end()) {
            row.Gone = true;
            continue;
        }
        for (std::size_t f = 0; f < row.Values.size(); ++f)
            if (!Query->Fields[f].ColumnName.empty())
                row.Values[f] = found->second[f];
    }
}

// Reads one row by key from the base table, with the same column layout as ReadFetched. An empty
// result means the source has no row with that key.
std::vector<Variant> OdbcRecordset::FetchRow(const std::vector<Variant>& key) const
{
    std::vector<SQLSMALLINT> types;
    for (std::size_t field : Query->KeyFields)
        types.push_back(Query->SqlTypes[field]);
    const auto statement = Db->NewStatement();
    statement->Prepare("SELECT " + SelectColumns() + " FROM "
                       + odbc::QuoteName(Query->BaseTable, Db->Connection().IdentifierQuote()) + " WHERE "
                       + KeyCondition(1));
    statement->BindParameters(key, types);
    statement->Execute();
    std::vector<Variant> values;
    if (!statement->Fetch())
        return {};
    ReadFetched(*statement, values);
    return values;
}

// Reads the window from position again when a live row is stale. Returns null for a row the source
// no longer has, where RowAt raises instead. Deleted marks are not checked here; callers test
// IsLive first.
const OdbcRow* OdbcRecordset::TryRow(std::size_t position) const
{
    const OdbcRow& row = RowList->Items[position];
    if (Live() && !row.Gone && row.ReadAt != Db->Generation())
        Refresh(position);
    return row.Gone ? nullptr : &row;
}

const OdbcRow& OdbcRecordset::RowAt(std::size_t position) const
{
    const OdbcRow* row = TryRow(position);
    if (!row)
        RecordDeleted();
    return *row;
}

// -------------------------------------------------------------- position

std::string OdbcRecordset::Name() const
{
    return Guarded([&] {
        CheckOpen();
        return Query->Name;
    });
}

// The field collection is created on first use and bound to this recordset.
Collection<Field>& OdbcRecordset::Fields()
{
    if (!FieldList)
        FieldList = std::make_unique<RecordsetFieldsOf<OdbcRecordset>>(*this);
    return *FieldList;
}

void OdbcRecordset::CheckOpen() const
{
    if (Closed || Db->IsClosed())
        RaiseClosed();
}

// Releases only this recordset's reference to the row list; clones that share the list keep it.
void OdbcRecordset::Detach()
{
    Closed = true;
    RowList.reset();
}

// BOF means there are no live rows at all, or the cursor stands before the first row without a
// gap. Asking may rebuild the rows through SyncRows.
bool OdbcRecordset::Bof() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        return LiveCount() == 0 || (!Gap && Pos < 0);
    });
}

bool OdbcRecordset::Eof() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        return LiveCount() == 0 || (!Gap && Pos >= static_cast<long>(Size()));
    });
}

long OdbcRecordset::RecordCount() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        return LiveCount();
    });
}

// Counts the live rows before Pos, and skips the count when nothing is deleted. With four rows,
// row 1 deleted and the cursor on row 3, the result is 2.
long OdbcRecordset::AbsolutePosition() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        if (!HasCurrent())
            return -1L;
        if (RowList->DeletedCount == 0)
            return Pos;
        long live = 0;
        for (long p = 0; p < Pos; ++p)
            live += IsLive(static_cast<std::size_t>(p)) ? 1 : 0;
        return live;
    });
}

// Positions count live rows only, from zero: position 2 in the rows {live, deleted, live, live}
// walks to row 3. A forward-only cursor may not go back to an earlier row.
void OdbcRecordset::SetAbsolutePosition(long position)
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        if (position < 0 || position >= LiveCount())
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        DropPendingEdit();
        long live = -1;
        for (long p = 0; p < static_cast<long>(Size()); ++p) {
            if (IsLive(static_cast<std::size_t>(p)) && ++live == position) {
                if (ForwardOnly && p < Pos)
                    CannotMoveBack();
                SetPosition(p);
                return;
            }
        }
    });
}

// Uses the live count and the live position: the cursor on live row 1 of 4 gives 25. With no rows
// or no current record the result is 0.
float OdbcRecordset::PercentPosition() const
{
    return Guarded([&] {
        const long count = RecordCount();
        const long position = AbsolutePosition();
        if (count == 0 || position < 0)
            return 0.0f;
        return static_cast<float>(100.0 * position / count);
    });
}

// Rounds to the nearest row and clamps to the last one. 100 on 4 rows gives 4, clamped to 3; 50 on
// 5 rows gives lround(2.5) = 3. The range check runs even with no rows, but an empty recordset is
// left where it is.
void OdbcRecordset::SetPercentPosition(float percent)
{
    Guarded([&] {
        const long count = RecordCount();
        if (percent < 0 || percent > 100)
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        if (count == 0)
            return;
        SetAbsolutePosition(std::min(count - 1, static_cast<long>(std::lround(percent * count / 100.0))));
    });
}

// The bookmark is the current row's number. For keyed rows it survives a rebuild, because the
// number comes from the key text.
void OdbcRecordset::ReadBookmark(jet::Bookmark& bookmark) const
{
    Guarded([&] {
        CheckOpen();
        if (ForwardOnly)
            RaiseNotSupported("Bookmarks of forward-only recordsets");
        SyncRows();
        CheckCurrent();
        EncodeId(RowList->Items[static_cast<std::size_t>(Pos)].Id, bookmark);
    });
}

// The number must be in the current list and its row must be live. TryRow also reads the row
// again, so a row removed at the source raises Record is deleted instead of becoming current.
void OdbcRecordset::SetBookmark(const jet::Bookmark& bookmark)
{
    Guarded([&] {
        CheckOpen();
        if (ForwardOnly)
            RaiseNotSupported("Bookmarks of forward-only recordsets");
        SyncRows();
        const long position = PositionOfId(DecodeId(bookmark));
        if (position < 0)
            Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
        if (!IsLive(static_cast<std::size_t>(position)) || !TryRow(static_cast<std::size_t>(position)))
            RecordDeleted();
        DropPendingEdit();
        SetPosition(position);
    });
}

// A number of 0 means nothing has been modified, and gives an empty bookmark; Update sets the
// number of the row it wrote.
jet::Bookmark OdbcRecordset::LastModified() const
{
    return Guarded([&] {
        CheckOpen();
        return LastModifiedId == 0 ? jet::Bookmark() : EncodeId(LastModifiedId);
    });
}

// A forward-only cursor may return to the first row only from before it (Pos -1) or while standing
// on it; from a gap or any later row it raises.
void OdbcRecordset::MoveFirst()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        const long first = NextLive(0);
        if (ForwardOnly && (Gap || Pos > first) && Pos >= 0)
            CannotMoveBack();
        DropPendingEdit();
        SetPosition(first);
    });
}

// Goes to the last live row, or to Size() (EOF) when there is none. No forward-only check is made
// here.
void OdbcRecordset::MoveLast()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        DropPendingEdit();
        const long last = PreviousLive(static_cast<long>(Size()) - 1);
        SetPosition(last < 0 ? static_cast<long>(Size()) : last);
    });
}

// From a gap the cursor moves onto the row the gap stands before; otherwise it moves to the next
// live row after Pos. At EOF or with no rows it raises.
void OdbcRecordset::MoveNext()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        if (LiveCount() == 0 || (!Gap && Pos >= static_cast<long>(Size())))
            NoCurrentRecord();
        DropPendingEdit();
        SetPosition(NextLive(Gap ? Pos : Pos + 1));
    });
}

// From a gap the cursor moves to the live row before the gap's row. Past the first row it lands at
// -1 (BOF).
void OdbcRecordset::MovePrevious()
{
    Guarded([&] {
        CheckOpen();
        if (ForwardOnly)
            CannotMoveBack();
        SyncRows();
        if (LiveCount() == 0 || (!Gap && Pos < 0))
            NoCurrentRecord();
        DropPendingEdit();
        SetPosition(PreviousLive(Pos - 1));
    });
}

// Steps over live rows one at a time and stops at -1 or Size() when the rows run out, so Move(10)
// near the end lands at EOF. Move(0) keeps the row but zeroes its ReadAt, so a live recordset
// fetches it again on the next read.
void OdbcRecordset::Move(long rows)
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        CheckCurrent();
        if (ForwardOnly && rows < 0)
            CannotMoveBack();
        DropPendingEdit();
        if (rows == 0) {
            RowList->Items[static_cast<std::size_t>(Pos)].ReadAt = 0;  // read the record again
            return;
        }
        long position = Pos;
        for (long step = 0; step < std::labs(rows); ++step) {
            position = rows > 0 ? NextLive(position + 1) : PreviousLive(position - 1);
            if (position < 0 || position >= static_cast<long>(Size()))
                break;
        }
        SetPosition(position);
    });
}

// Reads the whole result again with the stored derivations and returns to the first live row.
// Deleted marks go away with the old list.
void OdbcRecordset::Requery()
{
    Guarded([&] {
        CheckOpen();
        DropPendingEdit();
        Rebuild();
        SetPosition(NextLive(0));
    });
}

// A clone shares the query, row list and row numbers, so bookmarks carry between the two and
// Delete marks show in both. It starts in a gap before row 0, with no current record, and keeps
// the shared list until it rebuilds.
RecordsetPtr OdbcRecordset::Clone()
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        if (ForwardOnly)
            RaiseNotSupported("Clones of forward-only recordsets");
        auto clone = std::make_shared<OdbcRecordset>(Db, Query, Derivations, RecordsetType, Options, LockType);
        clone->Numbers = Numbers;
        clone->RowList = RowList;
        clone->RowsReadAt = RowsReadAt;
        clone->FilterText = FilterText;
        clone->SortText = SortText;
        clone->IndexName = IndexName;
        clone->IndexOrder = IndexOrder;
        clone->Pos = 0;
        clone->Gap = true;
        Db->AddRecordset(clone);
        return clone;
    });
}

void OdbcRecordset::Close()
{
    Guarded([&] {
        CheckOpen();
        Detach();
    });
}

// A child runs the query again with the parent's derivations plus the parent's current Filter and
// Sort, applied last, and inherits the index order and row numbers. A table-type parent gives a
// dynaset by default; a read-only parent gives a read-only child.
RecordsetPtr OdbcRecordset::OpenRecordset(int type, int options)
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        if (type == -1)
            type = RecordsetType == dbOpenTable ? dbOpenDynaset : RecordsetType;
        if (type == dbOpenTable)
            RaiseNotSupported("Table-type recordsets opened from another recordset");
        std::vector<Derivation> derivations = Derivations;
        if (!FilterText.empty() || !SortText.empty())
            derivations.push_back({FilterText, SortText});
        auto child = std::make_shared<OdbcRecordset>(Db, Query, derivations, type, options,
                                                     ReadOnly ? dbReadOnly : LockType);
        child->Numbers = Numbers;
        child->IndexOrder = IndexOrder;
        child->Load();
        Db->AddRecordset(child);
        return child;
    });
}

// The criteria take effect only on recordsets opened later from this one. The text goes through
// translation now, with every name mapped to 1; that result is discarded and the text itself is
// kept.
void OdbcRecordset::SetFilter(const std::string& criteria)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType == dbOpenTable || ForwardOnly)
            RaiseNotSupported("Filter on table-type and forward-only recordsets");
        if (!criteria.empty())
            sql::TranslateExpression(criteria, [](std::string_view, std::string_view) { return std::string("1"); });
        FilterText = criteria;
    });
}

// Works like SetFilter: the order is parsed now and kept as text for OpenRecordset to apply.
void OdbcRecordset::SetSort(const std::string& order)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType == dbOpenTable || ForwardOnly)
            RaiseNotSupported("Sort on table-type and forward-only recordsets");
        if (!order.empty())
            sql::ParseSort(order);
        SortText = order;
    });
}

// ------------------------------------------------------- index and seek

void OdbcRecordset::SetIndex(const std::string& name)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType != dbOpenTable)
            RaiseNotSupported("Index on recordsets that are not table-type");
        // Builds an ORDER BY list from the index columns, with DESC on the descending ones. An
        // unknown name raises 3015 before anything changes. An empty name clears IndexName but
        // leaves the previous order in place.
        std::string order;
        std::string found;
        if (!name.empty()) {
            const catalog::TableInfo& table = Db->Describe(Query->BaseTable);
            const catalog::IndexDef* index = table.FindIndex(name);
            if (!index)
                Raise(3015, "'" + name + "' isn't an index in this table.", RecordsetSource);
            for (const catalog::IndexColumn& member : index->Columns)
                order += (order.empty() ? "" : ", ")
                    + odbc::QuoteName(table.ColumnById(member.ColumnId)->Name, Db->Connection().IdentifierQuote())
                    + (member.Descending ? " DESC" : "");
            found = index->Name;
        }
        DropPendingEdit();
        IndexName = found;
        if (!order.empty())
            IndexOrder = order;
        // Reads the rows again in the new order and puts the cursor on the first live row.
        Rebuild();
        SetPosition(NextLive(0));
    });
}

void OdbcRecordset::Seek(const std::string& comparison, const std::vector<Variant>& keys)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType != dbOpenTable)
            RaiseNotSupported("Seek on recordsets that are not table-type");
        if (IndexName.empty())
            Raise(errNoCurrentIndex, "Operation invalid without a current index.", RecordsetSource);
        // The comparisons =, >= and > search up the index, while <= and < search down it; any
        // other text is an invalid argument.
        const bool forward = comparison == "=" || comparison == ">=" || comparison == ">";
        if (!forward && comparison != "<=" && comparison != "<")
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        const catalog::TableInfo& table = Db->Describe(Query->BaseTable);
        const catalog::IndexDef* index = table.FindIndex(IndexName);
        if (!index)
            Raise(3015, "'" + IndexName + "' isn't an index in this table.", RecordsetSource);
        // Takes between one key value and the smaller of MaxSeekKeys and the index's column count.
        const std::size_t n = keys.size();
        if (n == 0 || n > static_cast<std::size_t>(MaxSeekKeys) || n > index->Columns.size())
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        const std::string& quote = Db->Connection().IdentifierQuote();
        std::vector<std::string> columns;
        std::vector<bool> descending;
        std::string order;
        // The sort follows the index for upward seeks and reverses every column for downward ones,
        // so the first row fetched is the nearest match. An ascending column gets DESC only when
        // seeking with < or <=.
        for (const catalog::IndexColumn& member : index->Columns) {
            columns.push_back(odbc::QuoteName(table.ColumnById(member.ColumnId)->Name, quote));
            descending.push_back(member.Descending);
            order += (order.empty() ? "" : ", ") + columns.back() + ((member.Descending != !forward) ? " DESC" : "");
        }
        // Each time SeekCondition calls back with k, the callback appends keys[k] and returns a ?
        // sign, so the markers line up with the signs in the condition.
        std::vector<Variant> markers;
        const std::string condition =
            SeekCondition(columns, descending, comparison, n, [&](std::size_t k) {
                markers.push_back(keys[k]);
                return std::string("?");
            });
        std::string keyColumns;
        for (std::size_t field : Query->KeyFields)
            keyColumns += (keyColumns.empty() ? "" : ", ") + odbc::QuoteName(Query->Fields[field].ColumnName, quote);
        DropPendingEdit();
        SyncRows();
        const auto statement = Db->NewStatement();
        statement->Prepare("SELECT " + keyColumns + " FROM " + odbc::QuoteName(Query->BaseTable, quote) + " WHERE "
                           + condition + " ORDER BY " + order);
        statement->BindParameters(markers);
        statement->Execute();
        long position = -1;
        if (statement->Fetch()) {
            std::vector<Variant> key;
            for (std::size_t k = 0; k < Query->KeyFields.size(); ++k)
                key.push_back(statement->Read(static_cast<int>(k) + 1, Query->Fields[Query->KeyFields[k]].Type));
            // Only the first row's key is read, then turned into a row number and a list position.
            // A key with no number yet, or a number not in the current list, triggers a rebuild
            // and a second lookup.
            const std::string text = KeyText(key);
            const auto number = Numbers->ByKey.find(text);
            position = number == Numbers->ByKey.end() ? -1 : PositionOfId(number->second);
            if (position < 0) {  // a row added since the rows were read
                Rebuild();
                position = PositionOfId(Numbers->For(text));
            }
        }
        // On no match the cursor is left in a gap at its old Pos, with no current record.
        NoMatchFlag = position < 0;
        if (NoMatchFlag)
            Gap = true;
        else
            SetPosition(position);
    });
}

// ------------------------------------------------------------------ find

void OdbcRecordset::Find(const std::string& criteria, bool forward, long from)
{
    // Scans from from in the given direction over live rows, reading stale rows again on the way
    // and skipping rows gone at the source. A start of -1 or Size() scans nothing. On no match
    // NoMatch is set and the cursor stays where it was.
    CheckOpen();
    if (RecordsetType == dbOpenTable)
        RaiseNotSupported("Find methods on table-type recordsets (use Seek)");
    if (ForwardOnly)
        RaiseNotSupported("Find methods on forward-only recordsets");
    Criteria test(Db->Scratch(), Query->Fields, criteria);
    DropPendingEdit();
    SyncRows();
    const long size = static_cast<long>(Size());
    for (long p = from; p >= 0 && p < size; p += forward ? 1 : -1) {
        if (!IsLive(static_cast<std::size_t>(p)))
            continue;
        const OdbcRow* row = TryRow(static_cast<std::size_t>(p));
        if (row && test.Matches(RowView{row->Values.data(), row->Values.size(), true})) {
            NoMatchFlag = false;
            SetPosition(p);
            return;
        }
    }
    NoMatchFlag = true;
}

void OdbcRecordset::FindFirst(const std::string& criteria)
{
    Guarded([&] { Find(criteria, true, 0); });
}

void OdbcRecordset::FindLast(const std::string& criteria)
{
    Guarded([&] { Find(criteria, false, static_cast<long>(Size()) - 1); });
}

void OdbcRecordset::FindNext(const std::string& criteria)
{
    // From a gap the search starts at the row the gap stands before, so that row itself can match.
    Guarded([&] { Find(criteria, true, Gap ? Pos : Pos + 1); });
}

void OdbcRecordset::FindPrevious(const std::string& criteria)
{
    Guarded([&] { Find(criteria, false, Pos - 1); });
}

// Copies up to rows live rows, starting at the current row. It starts instead at the row after a
// gap, or at the first row when before BOF. The array is indexed by field, then row. The cursor
// ends on the row after the last one copied, which may be EOF. With nothing to copy it returns
// Null and the cursor stays.
Variant OdbcRecordset::GetRows(long rows)
{
    return Guarded([&]() -> Variant {
        CheckOpen();
        SyncRows();
        if (rows < 0)
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        DropPendingEdit();
        long position = Gap ? NextLive(Pos) : Pos;
        if (position < 0)
            position = NextLive(0);
        std::vector<long> positions;
        long next = position;
        while (next < static_cast<long>(Size()) && static_cast<long>(positions.size()) < rows) {
            positions.push_back(next);
            next = NextLive(next + 1);
        }
        if (positions.empty())
            return Variant::Null();
        // Every row is read, and a gone row raises, before the array is built or the cursor moves.
        std::vector<std::vector<Variant>> copies;
        for (long p : positions)
            copies.push_back(RowAt(static_cast<std::size_t>(p)).Values);
        const int fields = static_cast<int>(Query->Fields.size());
        auto array = std::make_shared<SafeArray>(
            varVariant, std::vector<SafeArray::Bound>{{0, fields}, {0, static_cast<int>(copies.size())}});
        for (int f = 0; f < fields; ++f)
            for (std::size_t r = 0; r < copies.size(); ++r)
                array->Put({f, static_cast<int>(r)}, copies[r][static_cast<std::size_t>(f)]);
        SetPosition(next);
        return Variant::FromArray(array);
    });
}

// --------------------------------------------------------------- editing

bool OdbcRecordset::Updatable() const
{
    return !ReadOnly && !Closed && Keyed() && !Db->IsReadOnly();
}

void OdbcRecordset::CheckUpdatable() const
{
    if (!Updatable())
        Raise(errReadOnly, "Cannot update. Database or object is read-only.", RecordsetSource);
}

// The lock mode cannot change during Edit or AddNew. Update checks for conflicting changes in
// either mode.
void OdbcRecordset::SetLockEdits(bool value)
{
    Guarded([&] {
        CheckOpen();
        if (EditState != dbEditNone)
            Raise(errInvalidOperation, "Invalid operation.", RecordsetSource);
        LockType = value ? dbPessimistic : dbOptimistic;
    });
}

// During an edit the buffer is read, even without a current row as after AddNew; otherwise the
// value comes from the current row, read again when stale.
const Variant& OdbcRecordset::FieldValue(std::size_t field) const
{
    CheckOpen();
    if (EditState != dbEditNone)
        return EditValues[field];
    CheckCurrent();
    return RowAt(static_cast<std::size_t>(Pos)).Values[field];
}

// The value is converted to the field's type when it is set, so conversion errors surface here.
// The field is then marked so that Update sends it.
void OdbcRecordset::SetFieldValue(std::size_t field, const Variant& value)
{
    CheckOpen();
    if (EditState == dbEditNone)
        Raise(errUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.", RecordsetSource);
    const FieldInfo& info = Query->Fields[field];
    if (!info.Updatable)
        Raise(errFieldNotUpdatable, "Field cannot be updated.", "DAO.Field");
    EditValues[field] = ConvertForField(info, value);
    EditChanged[field] = true;
}

// Returns the byte length for arrays, the text length otherwise, and 0 for a clear value.
long OdbcRecordset::FieldSize(std::size_t field) const
{
    const Variant& value = FieldValue(field);
    if (value.IsClear())
        return 0;
    if (value.IsArray())
        return static_cast<long>(value.AsBytes().size());
    return static_cast<long>(value.AsString().size());
}

// Reads the current row from the source again before editing; a row gone at the source is marked
// Gone and raises. The fresh values become both the buffer and EditOriginal, the copy Update
// compares with the stored row.
void OdbcRecordset::Edit()
{
    Guarded([&] {
        CheckOpen();
        CheckUpdatable();
        SyncRows();
        DropPendingEdit();
        CheckCurrent();
        OdbcRow& row = RowList->Items[static_cast<std::size_t>(Pos)];
        const std::vector<Variant> fresh = FetchRow(KeyOf(row.Values));
        if (fresh.empty()) {
            row.Gone = true;
            RecordDeleted();
        }
        for (std::size_t f = 0; f < row.Values.size(); ++f)
            if (!Query->Fields[f].ColumnName.empty())
                row.Values[f] = fresh[f];
        row.ReadAt = Db->Generation();
        EditOriginal = row.Values;
        EditValues = row.Values;
        EditChanged.assign(Query->Fields.size(), false);
        EditId = row.Id;
        EditState = dbEditInProgress;
    });
}

// Turns the stored default text into a value of the field's type. A quoted default loses its outer
// quotes, and each doubled quote inside becomes one: "a""b" gives a"b. Any other text is converted
// as it stands.
Variant OdbcRecordset::DefaultOf(const FieldInfo& field) const
{
    const std::string& text = field.DefaultValue;
    if (text.empty())
        return Variant::Null();
    try {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            std::string value;
            for (std::size_t i = 1; i + 1 < text.size(); ++i) {
                value += text[i];
                if (text[i] == '"' && i + 2 < text.size() && text[i + 1] == '"')
                    ++i;
            }
            return ConvertForField(field, Variant(value));
        }
        return ConvertForField(field, Variant(text));
    } catch (const EngineError&) {
        return Variant::Null();  // a default this field cannot hold: the source applies its own
    }
}

// Fills the buffer with Null and the defaults of updatable fields but marks nothing changed.
// Update therefore sends only fields set afterwards and lets the source apply its own defaults.
// The cursor does not move.
void OdbcRecordset::AddNew()
{
    Guarded([&] {
        CheckOpen();
        CheckUpdatable();
        DropPendingEdit();
        EditValues.assign(Query->Fields.size(), Variant::Null());
        for (std::size_t i = 0; i < Query->Fields.size(); ++i)
            if (Query->Fields[i].Updatable)
                EditValues[i] = DefaultOf(Query->Fields[i]);
        EditChanged.assign(Query->Fields.size(), false);
        EditState = dbEditAdd;
    });
}

// Works out the key of the row just inserted. Key fields set by the caller and not clear are taken
// as given. If exactly one is missing and it is auto-numbered, the source is asked for the number
// it gave. Any other case returns an empty key, and Update then cannot read the row back.
std::vector<Variant> OdbcRecordset::InsertedKey(const std::vector<std::size_t>& given)
{
    std::vector<Variant> key;
    std::vector<std::size_t> missing;
    for (std::size_t field : Query->KeyFields) {
        const bool known = std::find(given.begin(), given.end(), field) != given.end() && !EditValues[field].IsClear();
        key.push_back(known ? EditValues[field] : Variant());
        if (!known)
            missing.push_back(field);
    }
    if (missing.empty())
        return key;
    // A number the source gave the row: asked of the source in its own way.
    const std::string identity = IdentityQuery(Db->Connection().DbmsName());
    if (missing.size() != 1 || !Query->Fields[missing[0]].AutoIncrement || identity.empty())
        return {};
    const auto statement = Db->NewStatement();
    statement->ExecDirect(identity);
    if (!statement->Fetch())
        return {};
    // slot is the missing field's place within the key, so the number lands where KeyOf would put
    // it.
    const std::size_t slot = static_cast<std::size_t>(
        std::find(Query->KeyFields.begin(), Query->KeyFields.end(), missing[0]) - Query->KeyFields.begin());
    key[slot] = ConvertForField(Query->Fields[missing[0]], statement->Read(1, Query->Fields[missing[0]].Type));
    return key;
}

// For Edit, Update reads the stored row by its original key and raises a write conflict if any
// updatable field differs from what Edit read. It then updates only the changed fields. For AddNew
// it inserts the changed fields, or DEFAULT VALUES when none changed. The row is then read back so
// the list holds what the source stores.
void OdbcRecordset::Update()
{
    Guarded([&] {
        CheckOpen();
        if (EditState == dbEditNone)
            Raise(errUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.", RecordsetSource);
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < EditChanged.size(); ++i)
            if (EditChanged[i])
                changed.push_back(i);
        const std::string& quote = Db->Connection().IdentifierQuote();
        const std::string table = odbc::QuoteName(Query->BaseTable, quote);
        std::vector<Variant> markers;
        std::vector<SQLSMALLINT> types;
        for (std::size_t field : changed) {
            markers.push_back(EditValues[field]);
            types.push_back(Query->SqlTypes[field]);
        }
        std::vector<Variant> key;
        if (EditState == dbEditInProgress) {
            const std::vector<Variant> originalKey = KeyOf(EditOriginal);
            const std::vector<Variant> stored = FetchRow(originalKey);
            if (stored.empty())
                RecordDeleted();
            for (std::size_t i = 0; i < stored.size(); ++i)
                if (Query->Fields[i].Updatable && !SameValue(stored[i], EditOriginal[i]))
                    Raise(errWriteConflict,
                          "The database engine stopped the process because you and another user are attempting to "
                          "change the same data at the same time.",
                          RecordsetSource);
            if (!changed.empty()) {
                std::string sql = "UPDATE " + table + " SET ";
                for (std::size_t k = 0; k < changed.size(); ++k)
                    sql += (k ? ", " : "") + odbc::QuoteName(Query->Fields[changed[k]].ColumnName, quote) + " = ?";
                sql += " WHERE " + KeyCondition(1);
                // The key markers follow the SET markers, matching the order of the ? signs in the
                // SQL.
                for (std::size_t k = 0; k < originalKey.size(); ++k) {
                    markers.push_back(originalKey[k]);
                    types.push_back(Query->SqlTypes[Query->KeyFields[k]]);
                }
                const auto statement = Db->NewStatement();
                statement->Prepare(sql);
                statement->BindParameters(markers, types);
                statement->Execute();
                // A count of zero means the row went away between the conflict check and the
                // update.
                const long rows = statement->RowCount();
                Db->NoteChange();
                if (rows == 0)
                    RecordDeleted();
            }
            // The row's number is also filed under its new key, so a row whose key changed keeps
            // its bookmark.
            key = KeyOf(EditValues);
            Numbers->ByKey[KeyText(key)] = EditId;
            LastModifiedId = EditId;
        } else {
            std::string sql;
            if (changed.empty()) {
                sql = "INSERT INTO " + table + " DEFAULT VALUES";
            } else {
                std::string columns, values;
                for (std::size_t k = 0; k < changed.size(); ++k) {
                    columns += (k ? ", " : "") + odbc::QuoteName(Query->Fields[changed[k]].ColumnName, quote);
                    values += k ? ", ?" : "?";
                }
                sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
            }
            const auto statement = Db->NewStatement();
            statement->Prepare(sql);
            statement->BindParameters(markers, types);
            statement->Execute();
            Db->NoteChange();
            key = InsertedKey(changed);
            // An added row has no number until it is read back below.
            LastModifiedId = 0;
        }
        // The row as the source keeps it now (defaults and numbers applied).
        std::vector<Variant> fresh = key.empty() ? std::vector<Variant>() : FetchRow(key);
        if (!fresh.empty()) {
            // An added row takes the number of its key text, which is new unless that key was seen
            // before.
            const std::uint32_t id = EditState == dbEditInProgress ? EditId : Numbers->For(KeyText(key));
            const long position = PositionOfId(id);
            OdbcRow* row = position >= 0 ? &RowList->Items[static_cast<std::size_t>(position)] : nullptr;
            // Snapshots do not show added rows; every other type appends them to the end, whatever
            // the sort.
            if (!row && EditState == dbEditAdd && RecordsetType != dbOpenSnapshot) {
                // An added row joins the end of the rows, out of the cursor's way.
                RowList->Items.push_back(OdbcRow{id, std::vector<Variant>(Query->Fields.size()), 0, false, false});
                row = &RowList->Items.back();
            }
            if (row) {
                // Column fields take the stored values; computed fields take the buffer's values,
                // and only for an added row.
                for (std::size_t f = 0; f < fresh.size(); ++f)
                    if (!Query->Fields[f].ColumnName.empty() || EditState == dbEditAdd)
                        row->Values[f] = Query->Fields[f].ColumnName.empty() ? EditValues[f] : fresh[f];
                row->ReadAt = Db->Generation();
                row->Gone = false;
            }
            LastModifiedId = id;
            if (Moving())
                RowsReadAt = Db->Generation();  // the row is where it belongs until the next refresh
        }
        // The buffer is dropped only after a successful write. An error above leaves the edit
        // pending, so it can be corrected and updated again, or cancelled.
        DropPendingEdit();
    });
}

void OdbcRecordset::CancelUpdate()
{
    Guarded([&] {
        CheckOpen();
        if (EditState == dbEditNone)
            Raise(errUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.", RecordsetSource);
        DropPendingEdit();
    });
}

// Deletes the current row at the source by key and marks it deleted in the shared list, so clones
// see the mark too. The cursor is left in a gap before the next row. The mark is made even when
// the source reports no row affected, and that case then raises Record is deleted.
void OdbcRecordset::Delete()
{
    Guarded([&] {
        CheckOpen();
        CheckUpdatable();
        SyncRows();
        DropPendingEdit();
        CheckCurrent();
        OdbcRow& row = RowList->Items[static_cast<std::size_t>(Pos)];
        std::vector<Variant> key = KeyOf(row.Values);
        std::vector<SQLSMALLINT> types;
        for (std::size_t field : Query->KeyFields)
            types.push_back(Query->SqlTypes[field]);
        const auto statement = Db->NewStatement();
        statement->Prepare("DELETE FROM " + odbc::QuoteName(Query->BaseTable, Db->Connection().IdentifierQuote())
                           + " WHERE " + KeyCondition(1));
        statement->BindParameters(key, types);
        statement->Execute();
        const long rows = statement->RowCount();
        Db->NoteChange();
        row.Deleted = true;
        ++RowList->DeletedCount;
        Gap = true;
        if (Moving())
            RowsReadAt = Db->Generation();
        if (rows == 0)
            RecordDeleted();
    });
}

// Table-type recordsets report Null here; any other type raises.
Variant OdbcRecordset::DateCreated() const
{
    return Guarded([&] {
        CheckOpen();
        if (RecordsetType != dbOpenTable)
            RaiseNotSupported("DateCreated of recordsets that are not table-type");
        return Variant::Null();
    });
}

// Like DateCreated: Null for table-type recordsets, an error for any other type.
Variant OdbcRecordset::LastUpdated() const
{
    return Guarded([&] {
        CheckOpen();
        if (RecordsetType != dbOpenTable)
            RaiseNotSupported("LastUpdated of recordsets that are not table-type");
        return Variant::Null();
    });
}

// The copy has no name and carries the Jet SQL the recordset was opened with, not the translated
// SQL.
QueryDefPtr OdbcRecordset::CopyQueryDef()
{
    return Guarded([&] {
        CheckOpen();
        return MakeOdbcQueryDef(Db, "", Query->JetSql);
    });
}

} // namespace jet::impl
