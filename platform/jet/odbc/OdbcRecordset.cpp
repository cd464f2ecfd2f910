/*
 * Presents the rows of an ODBC statement as a DAO-style recordset. OpenOdbcRecordset describes the
 * statement's columns, picks a key from the base table when there is one, and builds the OdbcQuery
 * that clones and child recordsets share before Load reads the rows. The rows sit in an
 * OdbcRowList that clones share, and each row carries an id that bookmarks encode. Ids come from
 * an OdbcRowNumbers map shared with clones and children, so a keyed row keeps its id when rows are
 * read again. Keyed rows are read again by key once the database's generation moves past the one
 * they were read at. Edits, inserts and deletes go to the base table as parameterized statements
 * built from the key, and nothing is updatable without one.
 */
#include "platform/jet/odbc/OdbcRecordset.h"

#include "platform/jet/Collation.h"
#include "platform/jet/odbc/OdbcDefinitions.h"

#include <algorithm>

namespace jet::impl {
namespace {

// Rows read again by key in one statement.
constexpr std::size_t RefreshRows = 32;

// Turns a four-byte bookmark back into a row id, least significant byte first: bytes 01 02 00 00
// give 513. Any other length is rejected before a byte is read.
std::uint32_t DecodeId(const jet::Bookmark& bookmark)
{
    if (bookmark.size() != 4)
        Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id |= static_cast<std::uint32_t>(bookmark[i]) << (8 * i);
    return id;
}

// Whether a statement orders its rows: ORDER BY outside parentheses. A text
// the tokenizer cannot read counts as ordered (its rows are left as read).
bool OrdersRows(const std::string& sql)
{
    try {
        const std::vector<sql::Token> tokens = sql::Tokenize(sql);
        int depth = 0;
        // The scan stops one token short of the end because ORDER counts only when BY follows it.
        // Parenthesis depth keeps an ORDER BY inside a subquery from counting.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            const sql::Token& token = tokens[i];
            if (token.Kind == sql::TokenKind::Operator)
                depth += token.Text == "(" ? 1 : token.Text == ")" ? -1 : 0;
            else if (depth == 0 && token.Kind == sql::TokenKind::Identifier && SameName(token.Text, "ORDER")
                     && tokens[i + 1].Kind == sql::TokenKind::Identifier && SameName(tokens[i + 1].Text, "BY"))
                return true;
        }
        return false;
    } catch (const EngineError&) {
        // A true result sets Query->Ordered, which makes Rebuild skip KeepOrderMet.
        return true;
    }
}

// The SQL the statement of each DBMS that tells the number the source gave
// the row just inserted; empty when the DBMS is not known here.
std::string IdentityQuery(const std::string& dbms)
{
    // Matching is by substring of the upper-cased DBMS name, so a name containing "PostgreSQL"
    // passes the POSTGRES test. The tests run in the order shown and the first hit wins.
    const std::string name = AsciiUpper(dbms);
    if (name.find("SQLITE") != std::string::npos)
        return "SELECT last_insert_rowid()";
    if (name.find("POSTGRES") != std::string::npos)
        return "SELECT lastval()";
    if (name.find("MYSQL") != std::string::npos || name.find("MARIADB") != std::string::npos)
        return "SELECT LAST_INSERT_ID()";
    if (name.find("SQL SERVER") != std::string::npos)
        return "SELECT @@IDENTITY";
    // An empty result makes InsertedKey give up on finding the number the source gave an added
    // row.
    return "";
}

} // namespace

// Hands out Next the first time a key is seen and the same id on every later call: with Next at 7,
// a new key gets 7 and Next becomes 8, and that key gets 7 again afterwards. Because the map is
// shared with clones and children, a keyed row keeps its bookmark across reads.
std::uint32_t OdbcRowNumbers::For(const std::string& key)
{
    const auto [found, added] = ByKey.try_emplace(key, Next);
    if (added)
        ++Next;
    return found->second;
}

// ---------------------------------------------------------------- opening

RecordsetPtr OpenOdbcRecordset(std::shared_ptr<OdbcDatabase> database, const std::string& jetSql,
                               const std::string& name, const odbc::OdbcStatement& statement,
                               const std::vector<Variant>& parameters, int type, int options, int lockEdits,
                               long maxRecords)
{
    // Pass-through skips describing a base table, so such a recordset never gets key fields and
    // stays read-only.
    const bool passThrough = (options & dbSQLPassThrough) != 0;
    // -1 asks for the default type, a dynaset.
    if (type == -1)
        type = dbOpenDynaset;
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly
        && type != dbOpenDynamic)
        Raise(errInvalidArgument, "Invalid argument.", "DAO.Database");
    const catalog::TableInfo* base = nullptr;
    // When Describe fails, base stays null, and the recordset is then unkeyed and read-only.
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

    // The query holds everything that clones and child recordsets share: the SQL, the parameters,
    // the field shapes and the key.
    auto query = std::make_shared<OdbcQuery>();
    query->Name = name;
    query->JetSql = jetSql;
    query->Sql = statement.Sql;
    query->Parameters = parameters;
    query->MaxRecords = maxRecords;
    query->Ordered = OrdersRows(statement.Sql);
    {
        // The statement is only prepared, not executed, to learn its result columns, which ODBC
        // numbers from 1.
        const auto described = database->NewStatement();
        described->Prepare(statement.Sql);
        for (int i = 1, n = described->ColumnCount(); i <= n; ++i) {
            const odbc::ColumnShape shape = described->Describe(i);
            FieldInfo field;
            field.Name = shape.Name;
            // A result column takes the catalog's definition only when the driver names base as
            // its table or names no table. Without a base column name, the result name is looked
            // up instead; otherwise the type and size come from the driver's SQL type, size and
            // digits.
            const bool fromBase =
                base && (shape.BaseTable.empty() || SameName(shape.BaseTable, base->Name));
            const catalog::ColumnDef* column =
                fromBase ? base->FindColumn(shape.BaseColumn.empty() ? shape.Name : shape.BaseColumn) : nullptr;
            if (column) {
                field.TakeColumn(*column, base->Name);
            } else {
                field.Type = odbc::DaoType(shape.SqlType, shape.Size, shape.Digits);
                field.Size = odbc::DaoSize(field.Type, shape.Size);
            }
            query->Fields.push_back(std::move(field));
            // SqlTypes runs parallel to Fields and later supplies the types of the key markers
            // bound for re-reads, updates and deletes.
            query->SqlTypes.push_back(shape.SqlType);
        }
    }
    if (base) {
        // The key: the primary key, else a unique index of required fields.
        const catalog::IndexDef* key = base->PrimaryIndex();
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
        std::vector<std::size_t> keyFields;
        if (key) {
            // Each key column must appear among the result fields. If any is missing, keyFields is
            // cleared, which leaves the recordset unkeyed and so read-only.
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
        if (!keyFields.empty()) {
            query->KeyFields = std::move(keyFields);
            query->BaseTable = base->Name;
            // Fields become updatable only with a usable key, and then only those bound to a base
            // column that the source does not number itself.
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
    // Load reads the rows before the recordset is registered with the database.
    auto recordset = std::make_shared<OdbcRecordset>(database, query, std::vector<Derivation>(), type, options,
                                                     lockEdits);
    recordset->Load();
    database->AddRecordset(recordset);
    return recordset;
}

// A lock type of -1 becomes pessimistic locking.
OdbcRecordset::OdbcRecordset(std::shared_ptr<OdbcDatabase> database, std::shared_ptr<const OdbcQuery> query,
                             std::vector<Derivation> derivations, int type, int options, int lockEdits)
    : RecordsetCursor(database->Errors(), *database, query->Fields, std::move(derivations), type, options,
                      lockEdits == -1 ? dbPessimistic : lockEdits),
      Db(std::move(database)), Query(std::move(query)), Numbers(std::make_shared<OdbcRowNumbers>())
{
    // Any one of these makes the recordset read-only: read-only or pass-through options, a
    // read-only lock, no key, a snapshot or forward-only type, or a read-only database.
    ReadOnly = (options & dbReadOnly) != 0 || (options & dbSQLPassThrough) != 0 || LockType == dbReadOnly || !Keyed()
        || RecordsetType == dbOpenSnapshot || ForwardOnly || Db->IsReadOnly();
    // ReadRows appends IndexOrder as an ORDER BY. Here it starts as the key columns in key order,
    // for example ID, or A, B, quoted with the driver's identifier quote.
    if (RecordsetType == dbOpenTable && Keyed()) {
        // Table order: the primary key's.
        const std::string& quote = Db->Connection().IdentifierQuote();
        for (std::size_t field : Query->KeyFields)
            IndexOrder += (IndexOrder.empty() ? "" : ", ") + odbc::QuoteName(Query->Fields[field].ColumnName, quote);
    }
}

OdbcRecordset::~OdbcRecordset() = default;

void OdbcRecordset::Load()
{
    Rebuild();
    // Append-only: the rows just read are replaced by an empty list, so the recordset shows only
    // rows added through it.
    if ((Options & dbAppendOnly) != 0) {
        RowList = std::make_shared<OdbcRowList>();
    }
    // The cursor starts on the first live row, not in a gap.
    Pos = NextLive(0);
    Gap = false;
}

OdbcRecordset::Rows OdbcRecordset::ReadRows() const
{
    const auto statement = Db->NewStatement();
    const std::string sql = Query->Sql + (IndexOrder.empty() ? "" : " ORDER BY " + IndexOrder);
    // Without parameters the SQL runs directly; with parameters it is prepared first so the values
    // can be bound.
    if (Query->Parameters.empty()) {
        statement->ExecDirect(sql);
    } else {
        statement->Prepare(sql);
        statement->BindParameters(Query->Parameters);
        statement->Execute();
    }
    const std::size_t n = Query->Fields.size();
    // Result columns beyond the described fields are ignored, and fields beyond the result columns
    // stay Null.
    const int columns = std::min(statement->ColumnCount(), static_cast<int>(n));
    Rows rows;
    // A row keeps its bookmark in the recordsets opened from this one and
    // when it is read again: it is known by its key, or without one (where
    // a dynamic recordset reads rows again) by its values and which of equal
    // rows it is. Other rows are numbered in order.
    const bool known = Keyed() || Moving();
    std::map<std::string, int> seen;
    // A MaxRecords of zero or less means no limit; otherwise fetching stops after that many rows.
    while ((Query->MaxRecords <= 0 || static_cast<long>(rows.size()) < Query->MaxRecords) && statement->Fetch()) {
        OdbcRow row;
        row.Values.assign(n, Variant::Null());
        for (int i = 0; i < columns; ++i)
            row.Values[static_cast<std::size_t>(i)] = statement->Read(i + 1, Query->Fields[static_cast<std::size_t>(i)].Type);
        if (!known) {
            // These rows take fresh ids straight from Next and bypass the key map, so reading them
            // again gives them new bookmarks.
            row.Id = Numbers->Next++;
        } else if (Keyed()) {
            row.Id = Numbers->For(KeyText(KeyOf(row.Values)));
        } else {
            const std::string values = KeyText(row.Values);
            // Equal rows are told apart by their occurrence: two rows whose values give text V get
            // the ids for "V#0" and "V#1". They keep those ids on a later read as long as they
            // come back in the same relative order.
            row.Id = Numbers->For(values + "#" + std::to_string(seen[values]++));
        }
        // TryRow compares ReadAt with the database's generation to tell whether the row is stale.
        row.ReadAt = Db->Generation();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Applies each derivation in turn: its filter removes the rows its criteria reject, then its sort
// reorders the rest by the listed steps. Being stable, the sort keeps read order among equal rows,
// and each derivation works on the result of the one before.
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
            const std::vector<SortStep> steps = SortSteps(derivation.Sort);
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

void OdbcRecordset::KeepOrderMet(Rows& rows) const
{
    // A source gives the rows of a query without an order in an order of its
    // own (a key's, often), where a file's table gives them in the order they
    // were added: the order the recordset met them stands for that, so that
    // a row added through it stays at the end on both.
    std::unordered_map<std::uint32_t, std::size_t> placeOf;
    // Rows not in the old list all get the same place, placeOf.size(), so the stable sort puts
    // them after the known rows in the order they were read. Example: old ids 4, 2 and a new read
    // of 2, 9, 4 give 4, 2, 9.
    for (std::size_t p = 0; p < RowList->Items.size(); ++p)
        placeOf.emplace(RowList->Items[p].Id, p);
    const auto place = [&](const OdbcRow& row) {
        const auto found = placeOf.find(row.Id);
        return found == placeOf.end() ? placeOf.size() : found->second;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const OdbcRow& a, const OdbcRow& b) { return place(a) < place(b); });
}

void OdbcRecordset::Rebuild() const
{
    Rows rows = ReadRows();
    // The order met is kept only when there is an earlier list to follow, the statement has no
    // ORDER BY, the recordset is not table-type, and rows have stable ids (keyed or moving). It
    // runs before Derive, so a derivation's sort still overrides it.
    if (RowList && !Query->Ordered && RecordsetType != dbOpenTable && (Keyed() || Moving()))
        KeepOrderMet(rows);
    Derive(rows);
    // The pointer is replaced instead of changing the shared list, so a clone still holding the
    // old list keeps its rows until it rebuilds.
    auto list = std::make_shared<OdbcRowList>();
    list->Items = std::move(rows);
    RowList = std::move(list);
    RowsReadAt = Db->Generation();
}

void OdbcRecordset::SyncRows() const
{
    // Rows are read again only for a moving recordset whose rows predate the current generation,
    // and never during an edit, so pending edit values stay with their row.
    if (!Moving() || !RowList || RowsReadAt == Db->Generation() || EditState != dbEditNone)
        return;
    // The cursor stays on its row, or before the row it stood before.
    const long anchor = Gap ? NextLive(Pos) : Pos;
    const bool onRow = anchor >= 0 && anchor < static_cast<long>(Size());
    const std::uint32_t id = onRow ? RowList->Items[static_cast<std::size_t>(anchor)].Id : 0;
    // A cursor before the first row stays there, as Pos -1, after the rebuild.
    const bool before = Pos < 0 && !Gap;
    Rebuild();
    if (before) {
        Pos = -1;
        return;
    }
    const long found = onRow ? PositionOfId(id) : -1;
    // When the anchor row is missing from the new rows, the cursor moves to the end and into a
    // gap: a cursor on id 12 whose row was deleted elsewhere ends at Size() with Gap set.
    Pos = found >= 0 ? found : static_cast<long>(Size());
    Gap = Gap || (found < 0 && onRow);
}

bool OdbcRecordset::Live() const
{
    // Stale rows are read again by key only in keyed recordsets that are dynasets or moving. Other
    // types keep the values they read.
    return Keyed() && (RecordsetType == dbOpenDynaset || Moving());
}

long OdbcRecordset::LiveCount() const
{
    // Deleted rows stay in the list with a flag, so DeletedCount is subtracted. Without a list the
    // count is 0.
    return RowList ? static_cast<long>(RowList->Items.size() - RowList->DeletedCount) : 0;
}

long OdbcRecordset::LiveBefore(std::size_t position) const
{
    // With nothing deleted, the position itself is the live count; otherwise the live rows before
    // it are counted one by one.
    if (RowList->DeletedCount == 0)
        return static_cast<long>(position);
    long live = 0;
    for (std::size_t p = 0; p < position; ++p)
        live += IsLive(p) ? 1 : 0;
    return live;
}

long OdbcRecordset::PositionOfId(std::uint32_t id) const
{
    // Linear search over the list; a row id that no row carries gives -1.
    for (std::size_t p = 0; p < Size(); ++p)
        if (RowList->Items[p].Id == id)
            return static_cast<long>(p);
    return -1;
}

// ------------------------------------------------------- reading by key

std::vector<Variant> OdbcRecordset::KeyOf(const std::vector<Variant>& values) const
{
    std::vector<Variant> key;
    // The values come out in KeyFields order, the order of the key index's columns.
    for (std::size_t field : Query->KeyFields)
        key.push_back(values[field]);
    return key;
}

std::string OdbcRecordset::KeyText(const std::vector<Variant>& key) const
{
    // Each value's type and its bytes: numbers as they are held, texts and
    // byte arrays after their length.
    std::string text;
    // The result serves only as a map key and is never sent to the source. Values are written as
    // their raw in-memory bytes. The type goes first, so a Boolean and an Integer both holding 1
    // give different texts, and the length prefix keeps the key "ab", "c" apart from "a", "bc".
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
        // Every integer kind is widened to 64 bits, so only the type tag written before it tells
        // them apart.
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

std::string OdbcRecordset::SelectColumns() const
{
    const std::string& quote = Db->Connection().IdentifierQuote();
    std::string columns;
    // Only fields bound to a base column are selected. ReadFetched reads them back in the same
    // field order, so both must skip the same fields.
    for (const FieldInfo& field : Query->Fields)
        if (!field.ColumnName.empty())
            columns += (columns.empty() ? "" : ", ") + odbc::QuoteName(field.ColumnName, quote);
    return columns;
}

std::string OdbcRecordset::KeyCondition(std::size_t rows) const
{
    const std::string& quote = Db->Connection().IdentifierQuote();
    std::vector<std::string> keys;
    for (std::size_t field : Query->KeyFields)
        keys.push_back(odbc::QuoteName(Query->Fields[field].ColumnName, quote));
    std::string condition;
    // Three rows with one key column ID give "ID IN (?, ?, ?)". Two rows with key columns A, B
    // give "(A = ? AND B = ?) OR (A = ? AND B = ?)". Markers must therefore be bound row by row
    // and, within a row, in key column order.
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

void OdbcRecordset::ReadFetched(odbc::Statement& statement, std::vector<Variant>& values) const
{
    // Fields without a base column get an empty Variant, not Null, and the column counter advances
    // only for selected fields.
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
    // Collects up to RefreshRows stale rows from position on. Deleted, gone and current rows are
    // skipped without counting toward that limit.
    for (std::size_t p = position; p < Size() && positions.size() < RefreshRows; ++p) {
        const OdbcRow& row = RowList->Items[p];
        if (!row.Deleted && !row.Gone && row.ReadAt != Db->Generation())
            positions.push_back(p);
    }
    if (positions.empty())
        return;
    std::vector<Variant> markers;
    std::vector<SQLSMALLINT> types;
    // Markers are pushed row by row and key column by key column, the order KeyCondition's ? marks
    // expect.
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
    std::map<std::string, std::vector<Variant>> fetched;
    std::vector<Variant> values;
    while (statement->Fetch()) {
        ReadFetched(*statement, values);
        // Fetched rows are matched back by their key text, so the order the source returns them in
        // does not matter.
        fetched[KeyText(KeyOf(values))] = values;
    }
    for (std::size_t p : positions) {
        OdbcRow& row = RowList->Items[p];
        const auto found = fetched.find(KeyText(KeyOf(row.Values)));
        row.ReadAt = Db->Generation();
        // A row the source no longer returns is marked Gone. Its id stays in the list, but TryRow
        // no longer returns it.
        if (found == fetched.end()) {
            row.Gone = true;
            continue;
        }
        // Fields without a base column keep the values the row already had.
        for (std::size_t f = 0; f < row.Values.size(); ++f)
            if (!Query->Fields[f].ColumnName.empty())
                row.Values[f] = found->second[f];
    }
}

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
    // An empty result means no row has that key. ReadForEdit then marks the row gone, and Update
    // leaves its list alone.
    if (!statement->Fetch())
        return {};
    ReadFetched(*statement, values);
    return values;
}

const OdbcRow* OdbcRecordset::TryRow(std::size_t position) const
{
    const OdbcRow& row = RowList->Items[position];
    // Refresh changes values and flags in place without adding or removing rows, so the reference
    // taken above stays valid.
    if (Live() && !row.Gone && row.ReadAt != Db->Generation())
        Refresh(position);
    return row.Gone ? nullptr : &row;
}

const OdbcRow& OdbcRecordset::RowAt(std::size_t position) const
{
    const OdbcRow* row = TryRow(position);
    // A gone row is reported through RecordDeleted instead of being returned.
    if (!row)
        RecordDeleted();
    return *row;
}

// ------------------------------------------------------------- recordset

std::string OdbcRecordset::Name() const
{
    return Guarded([&] {
        CheckOpen();
        return Query->Name;
    });
}

void OdbcRecordset::Detach()
{
    Closed = true;
    // Only this recordset's reference to the row list is dropped; clones that share the list keep
    // it.
    RowList.reset();
}

void OdbcRecordset::WriteBookmark(std::size_t position, jet::Bookmark& bookmark) const
{
    EncodeBookmark(RowList->Items[position].Id, bookmark);
}

long OdbcRecordset::BookmarkPosition(const jet::Bookmark& bookmark) const
{
    const long position = PositionOfId(DecodeId(bookmark));
    // An id that no row carries is an invalid bookmark. A row that is deleted, or found gone when
    // read again, is reported through RecordDeleted instead.
    if (position < 0)
        Raise(errNotValidBookmark, "Not a valid bookmark.", RecordsetSource);
    if (!IsLive(static_cast<std::size_t>(position)) || !TryRow(static_cast<std::size_t>(position)))
        RecordDeleted();
    return position;
}

std::shared_ptr<RecordsetCursor> OdbcRecordset::CloneRows()
{
    // The clone shares this recordset's row list object, row numbers and read generation, so it
    // needs no Load. Bookmarks of either work in the other, and deletions flagged through one show
    // in the other until either rebuilds.
    auto clone = std::make_shared<OdbcRecordset>(Db, Query, Derivations, RecordsetType, Options, LockType);
    clone->Numbers = Numbers;
    clone->RowList = RowList;
    clone->RowsReadAt = RowsReadAt;
    clone->IndexOrder = IndexOrder;
    Db->AddRecordset(clone);
    return clone;
}

void OdbcRecordset::Close()
{
    Guarded([&] {
        CheckOpen();
        Detach();
    });
}

RecordsetPtr OdbcRecordset::OpenRecordset(int type, int options)
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        type = ChildType(type);
        if (type == dbOpenTable)
            RaiseNotSupported("Table-type recordsets opened from another recordset");
        // A child of a read-only recordset is opened read-only as well. Sharing Numbers gives
        // keyed rows the same bookmarks in parent and child, while Load reads the child's own rows
        // through ChildDerivations.
        auto child = std::make_shared<OdbcRecordset>(Db, Query, ChildDerivations(), type, options,
                                                     ReadOnly ? dbReadOnly : LockType);
        child->Numbers = Numbers;
        child->IndexOrder = IndexOrder;
        child->Load();
        Db->AddRecordset(child);
        return child;
    });
}

// ------------------------------------------------------- index and seek

void OdbcRecordset::SetIndex(const std::string& name)
{
    Guarded([&] {
        CheckTableType("Index on");
        std::string order;
        std::string found;
        // An empty name clears IndexName but leaves IndexOrder as it was. A named index sets the
        // order from its columns, with descending ones marked DESC; the rows are then read again
        // and the cursor moves to the first live row.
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
        Rebuild();
        SetPosition(NextLive(0));
    });
}

void OdbcRecordset::Seek(const std::string& comparison, const std::vector<Variant>& keys)
{
    Guarded([&] {
        CheckSeek(comparison, !IndexName.empty());
        // Forward comparisons look for the first row at or after the keys, the others for the last
        // row at or before them. For the latter the ORDER BY flips each column's direction, so the
        // first row fetched is the nearest match either way.
        const bool forward = comparison == "=" || comparison == ">=" || comparison == ">";
        const catalog::TableInfo& table = Db->Describe(Query->BaseTable);
        const catalog::IndexDef* index = table.FindIndex(IndexName);
        if (!index)
            Raise(3015, "'" + IndexName + "' isn't an index in this table.", RecordsetSource);
        const std::size_t n = keys.size();
        // There must be at least one key, and no more than MaxSeekKeys or the index's column
        // count.
        if (n == 0 || n > static_cast<std::size_t>(MaxSeekKeys) || n > index->Columns.size())
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        const std::string& quote = Db->Connection().IdentifierQuote();
        std::vector<std::string> columns;
        std::vector<bool> descending;
        std::string order;
        for (const catalog::IndexColumn& member : index->Columns) {
            columns.push_back(odbc::QuoteName(table.ColumnById(member.ColumnId)->Name, quote));
            descending.push_back(member.Descending);
            // An ascending column with "<" gets DESC, a descending one with ">=" gets DESC, and an
            // ascending one with ">=" gets none.
            order += (order.empty() ? "" : ", ") + columns.back() + ((member.Descending != !forward) ? " DESC" : "");
        }
        std::vector<Variant> markers;
        // SeekCondition calls back for each key it uses, so markers collect in the order their ?
        // marks appear in the condition.
        const std::string condition =
            SeekCondition(columns, descending, comparison, n, [&](std::size_t k) {
                markers.push_back(keys[k]);
                return std::string("?");
            });
        std::string keyColumns;
        for (std::size_t field : Query->KeyFields)
            keyColumns += (keyColumns.empty() ? "" : ", ") + odbc::QuoteName(Query->Fields[field].ColumnName, quote);
        DropPendingEdit();
        // Rows are brought up to date before the lookup, so the position found refers to the
        // current list.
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
            const std::string text = KeyText(key);
            // The first key fetched is turned into a position through the shared key map. A key
            // never seen, or one whose id is not in the list, triggers one rebuild and a second
            // lookup, where For assigns an id if the key is still new.
            const auto number = Numbers->ByKey.find(text);
            position = number == Numbers->ByKey.end() ? -1 : PositionOfId(number->second);
            if (position < 0) {  // a row added since the rows were read
                Rebuild();
                position = PositionOfId(Numbers->For(text));
            }
        }
        // Without a match the position stays where it was, but the cursor is put in a gap.
        NoMatchFlag = position < 0;
        if (NoMatchFlag)
            Gap = true;
        else
            SetPosition(position);
    });
}

// ------------------------------------------------------------------ find

long OdbcRecordset::FindRow(Criteria& test, const std::string&, bool forward, long from)
{
    SyncRows();
    const long size = static_cast<long>(Size());
    // The search starts at from and moves one row at a time in the chosen direction. Deleted rows
    // are skipped, stale ones are read again, and rows found gone are passed over.
    for (long p = from; p >= 0 && p < size; p += forward ? 1 : -1) {
        if (!IsLive(static_cast<std::size_t>(p)))
            continue;
        const OdbcRow* row = TryRow(static_cast<std::size_t>(p));
        if (row && test.Matches(RowView{row->Values.data(), row->Values.size(), true}))
            return p;
    }
    return -1;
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

const Variant& OdbcRecordset::FieldValue(std::size_t field) const
{
    CheckOpen();
    // During an edit the edit buffer answers instead of the row. Otherwise a current row is
    // required, and RowAt may read it again first.
    if (EditState != dbEditNone)
        return EditValues[field];
    CheckCurrent();
    return RowAt(static_cast<std::size_t>(Pos)).Values[field];
}

std::vector<Variant> OdbcRecordset::ReadForEdit(std::size_t position)
{
    OdbcRow& row = RowList->Items[position];
    // The row is read again by its key before editing. A row the source no longer has is marked
    // gone and reported as deleted.
    const std::vector<Variant> fresh = FetchRow(KeyOf(row.Values));
    if (fresh.empty()) {
        row.Gone = true;
        RecordDeleted();
    }
    for (std::size_t f = 0; f < row.Values.size(); ++f)
        if (!Query->Fields[f].ColumnName.empty())
            row.Values[f] = fresh[f];
    row.ReadAt = Db->Generation();
    // EditId ties the edit to the row's id, so Update can keep that bookmark even when the key
    // changes.
    EditId = row.Id;
    return row.Values;
}

Variant OdbcRecordset::NewValue(const FieldInfo& field) const
{
    const std::string& text = field.DefaultValue;
    try {
        // A default in double quotes is taken as a string with doubled quotes collapsed, so "a""b"
        // gives a"b. Any other default text is converted as it stands.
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

std::vector<Variant> OdbcRecordset::InsertedKey(const std::vector<std::size_t>& given)
{
    std::vector<Variant> key;
    std::vector<std::size_t> missing;
    for (std::size_t field : Query->KeyFields) {
        // A key field counts as known only when the edit set it and its value is not clear.
        const bool known = std::find(given.begin(), given.end(), field) != given.end() && !EditValues[field].IsClear();
        key.push_back(known ? EditValues[field] : Variant());
        if (!known)
            missing.push_back(field);
    }
    if (missing.empty())
        return key;
    // A number the source gave the row: asked of the source in its own way.
    const std::string identity = IdentityQuery(Db->Connection().DbmsName());
    // Only one missing auto-numbered key field, on a DBMS with a known identity query, can be
    // recovered. Otherwise the empty result tells Update it cannot find the new row.
    if (missing.size() != 1 || !Query->Fields[missing[0]].AutoIncrement || identity.empty())
        return {};
    const auto statement = Db->NewStatement();
    statement->ExecDirect(identity);
    if (!statement->Fetch())
        return {};
    // slot is the missing field's place within the key, where the number read from the source
    // goes.
    const std::size_t slot = static_cast<std::size_t>(
        std::find(Query->KeyFields.begin(), Query->KeyFields.end(), missing[0]) - Query->KeyFields.begin());
    key[slot] = ConvertForField(Query->Fields[missing[0]], statement->Read(1, Query->Fields[missing[0]].Type));
    return key;
}

std::uint32_t OdbcRecordset::NumberAdded(const std::string& key)
{
    // The source took the row, so an entry holding its key names a row that
    // is gone (deleted through this recordset or by another): the added row
    // is a record of its own, with a bookmark of its own.
    if (const auto known = Numbers->ByKey.find(key); known != Numbers->ByKey.end()) {
        if (const long position = PositionOfId(known->second); position >= 0)
            RowList->Items[static_cast<std::size_t>(position)].Gone = true;
        // Erasing the old entry first makes For hand out a fresh id: key K mapped to 5, with Next
        // at 9, gives the added row 9 and marks row 5 gone.
        Numbers->ByKey.erase(known);
    }
    return Numbers->For(key);
}

void OdbcRecordset::Update()
{
    Guarded([&] {
        CheckOpen();
        CheckEditing();
        const std::vector<std::size_t> changed = ChangedFields();
        const std::string& quote = Db->Connection().IdentifierQuote();
        const std::string table = odbc::QuoteName(Query->BaseTable, quote);
        std::vector<Variant> markers;
        std::vector<SQLSMALLINT> types;
        // The changed fields give the first markers. For an update, the original key's markers
        // follow them, matching the ? order of "SET ... WHERE key".
        for (std::size_t field : changed) {
            markers.push_back(EditValues[field]);
            types.push_back(Query->SqlTypes[field]);
        }
        std::vector<Variant> key;
        if (EditState == dbEditInProgress) {
            const std::vector<Variant> originalKey = KeyOf(EditOriginal);
            // The row is fetched by its original key and handed to CheckUnchangedSince before
            // anything is written.
            CheckUnchangedSince(FetchRow(originalKey));
            // When no field changed, no UPDATE is sent, but the row is still read again below.
            if (!changed.empty()) {
                std::string sql = "UPDATE " + table + " SET ";
                for (std::size_t k = 0; k < changed.size(); ++k)
                    sql += (k ? ", " : "") + odbc::QuoteName(Query->Fields[changed[k]].ColumnName, quote) + " = ?";
                sql += " WHERE " + KeyCondition(1);
                for (std::size_t k = 0; k < originalKey.size(); ++k) {
                    markers.push_back(originalKey[k]);
                    types.push_back(Query->SqlTypes[Query->KeyFields[k]]);
                }
                const auto statement = Db->NewStatement();
                statement->Prepare(sql);
                statement->BindParameters(markers, types);
                statement->Execute();
                const long rows = statement->RowCount();
                Db->NoteChange();
                // Zero rows updated means the original key matched no row.
                if (rows == 0)
                    RecordDeleted();
            }
            key = KeyOf(EditValues);
            // The edited key's text is mapped to the row's id, so a row whose key changed keeps
            // its bookmark.
            Numbers->ByKey[KeyText(key)] = EditId;
            LastModifiedKey = EditId;
        } else {
            std::string sql;
            if (changed.empty()) {
                // With no field set, the source fills every column itself.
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
            LastModifiedKey = 0;
        }
        // The row as the source keeps it now (defaults and numbers applied).
        std::vector<Variant> fresh = key.empty() ? std::vector<Variant>() : FetchRow(key);
        // When the key is unknown (InsertedKey gave nothing) or the row cannot be fetched, the
        // list is left as it is.
        if (!fresh.empty()) {
            const std::uint32_t id = EditState == dbEditInProgress ? EditId : NumberAdded(KeyText(key));
            const long position = PositionOfId(id);
            OdbcRow* row = position >= 0 ? &RowList->Items[static_cast<std::size_t>(position)] : nullptr;
            // An added row missing from the list is appended, except in a snapshot, which keeps
            // only the rows it read.
            if (!row && EditState == dbEditAdd && RecordsetType != dbOpenSnapshot) {
                // An added row joins the end of the rows, out of the cursor's way.
                RowList->Items.push_back(OdbcRow{id, std::vector<Variant>(Query->Fields.size()), 0, false, false});
                row = &RowList->Items.back();
            }
            if (row) {
                // Base columns take the values the source stored. Fields without a base column
                // take the edit's values only for an added row; an edited row already holds them.
                for (std::size_t f = 0; f < fresh.size(); ++f)
                    if (!Query->Fields[f].ColumnName.empty() || EditState == dbEditAdd)
                        row->Values[f] = Query->Fields[f].ColumnName.empty() ? EditValues[f] : fresh[f];
                row->ReadAt = Db->Generation();
                row->Gone = false;
            }
            LastModifiedKey = id;
            // A dynamic recordset keeps an added row at its end; a
            // table-type one reads its rows again in index order when next
            // asked, with the row in its place.
            if (RecordsetType == dbOpenDynamic)
                RowsReadAt = Db->Generation();
        }
        // The edit ends whether or not the row could be read back.
        DropPendingEdit();
    });
}

bool OdbcRecordset::DeleteRow(std::size_t position)
{
    // The row stays in the list, flagged Deleted and counted, whatever the source reports. The
    // result says whether the source removed a row.
    OdbcRow& row = RowList->Items[position];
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
    // For a moving recordset, RowsReadAt is set to the current generation, so SyncRows does not
    // read the rows again for this delete alone.
    if (Moving())
        RowsReadAt = Db->Generation();
    return rows != 0;
}

Variant OdbcRecordset::DateCreated() const
{
    return Guarded([&] {
        // Only table-type recordsets pass this check, and the value returned is always Null.
        CheckTableType("DateCreated of");
        return Variant::Null();
    });
}

Variant OdbcRecordset::LastUpdated() const
{
    return Guarded([&] {
        // As with DateCreated, only table-type recordsets pass the check, and the value is always
        // Null.
        CheckTableType("LastUpdated of");
        return Variant::Null();
    });
}

QueryDefPtr OdbcRecordset::CopyQueryDef()
{
    return Guarded([&] {
        CheckOpen();
        // The copy is an unnamed query definition built from the engine SQL the recordset was
        // opened with, not from the SQL sent to the source.
        return MakeOdbcQueryDef(Db, "", Query->JetSql);
    });
}

} // namespace jet::impl
