/*
 * Gives an ODBC source's tables, fields, indexes and session query definitions the engine's
 * definition objects: they are read from the driver's catalog calls and changed through the
 * source's own DDL. DescribeOdbcTable builds a table's columns, key and indexes from the driver's
 * column, primary-key and statistics results. OdbcTableDef fills its Fields and Indexes lazily
 * from the database's cached description, and every DDL statement goes through RunDdl, which
 * advances the database's change generation. After a change, the lists are refreshed and the
 * cached description is dropped, so the next read asks the driver again. A new definition stays
 * pending until it is appended: its fields and indexes gather in plain lists, and Create emits
 * CREATE TABLE. Once a definition is at the source, only names can change.
 */
#include "platform/jet/odbc/OdbcDefinitions.h"

#include "platform/jet/Collation.h"
#include "platform/jet/core/SqliteConnection.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace jet::impl {
namespace {

// The source named in every error these definitions raise.
const std::string TableDefSource = "DAO.TableDef";

// Accepts an optional sign, then digits with at most one point; "-" or "." alone fails for lack of
// a digit, and exponents such as "1e5" fail too.
bool IsNumber(const std::string& text)
{
    // Skips a leading '+' or '-' so that only the rest is checked; an empty text starts at 0 and
    // returns false below.
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    // True only if at least one digit was seen, so "+." is not a number.
    return digits;
}

// A column default of the source (COLUMN_DEF) in the engine's dialect, as
// a plain number or "text"; a default the source computes (a function, a
// sequence) is the source's to apply and gives no default here.
std::string EngineDefault(std::string text, int daoType)
{
    // Trims spaces and any wrapping parentheses from both ends. For example, "('abc'::character
    // varying)" becomes "'abc'::character varying"; a text of only such characters has no default.
    const std::size_t first = text.find_first_not_of(" \t\r\n(");
    if (first == std::string::npos)
        return "";
    // The last non-space, non-')' position always exists here, because the first one does.
    text = text.substr(first, text.find_last_not_of(" \t\r\n)") - first + 1);
    // A cast of the value ('x'::character varying) says nothing more.
    if (const std::size_t cast = text.rfind("::"); cast != std::string::npos && text.front() == '\'')
        text = text.substr(0, cast);
    // A NULL default is the same as no default.
    if (SameName(text, "NULL"))
        return "";
    std::string value;
    // Undoes the doubling of quotes inside a quoted literal: 'it''s' gives it's. The skip only
    // fires when the pair lies before the closing quote.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            value += text[i];
            // On a doubled quote, one copy is kept and its twin is skipped.
            if (text[i] == '\'' && i + 2 < text.size() && text[i + 1] == '\'')
                ++i;
        }
    } else if (IsNumber(text)) {
        // A plain number is kept as it is for numeric fields; for dbText or dbMemo it becomes a
        // quoted text, so 5 gives "5".
        return daoType == dbText || daoType == dbMemo ? "\"" + text + "\"" : text;
    } else if (catalog::IsTextType(daoType) && text.find_first_of("()") == std::string::npos
               && AsciiUpper(text).rfind("CURRENT_", 0) != 0) {
        // A bare word is taken as a text only if it looks like no call and no CURRENT_ keyword.
        value = text;  // drivers that give a text default without its quotes
    } else {
        return "";
    }
    // A quoted value of a numeric field is kept only if it is a number: '5' gives 5 for dbLong,
    // and 'x' gives no default.
    if (!catalog::IsTextType(daoType))
        return IsNumber(value) ? value : "";
    // The engine's text literal uses double quotes, with inner double quotes doubled: a"b becomes
    // "a""b".
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Text and binary types are variable-length fields, and every other type is fixed; the
// auto-increment bit is added on top.
int FieldAttributes(int daoType, bool autoIncrement)
{
    const bool variable = catalog::IsTextType(daoType) || daoType == dbBinary || daoType == dbLongBinary
        || daoType == dbVarBinary;
    return (variable ? dbVariableField : dbFixedField) | (autoIncrement ? dbAutoIncrField : 0);
}

// Sets a property of a new definition; one of the source keeps its own.
template <class F>
void ChangePending(bool pending, F&& change)
{
    // A definition already at the source refuses the change with the schema-change error, so
    // `change` runs only on a pending one.
    if (!pending)
        RaiseSchemaChange();
    change();
}

// Renames a field or index of the source through its DDL.
using Rename = std::function<void(const std::string& from, const std::string& to)>;

// A field of a table or index definition of the source: set freely while it
// is new (not yet appended); once it is there only its name changes, where
// the owner gives a `rename`.
class OdbcDefinitionField : public Field, public EngineObject {
public:
    // `position` becomes OrdinalPosition. `pending` marks a field not yet at the source. `rename`
    // is the owner's DDL for renaming a field that is there; without it, such a field cannot be
    // renamed.
    OdbcDefinitionField(std::shared_ptr<ErrorState> state, catalog::ColumnDef column, int position,
                        bool pending = false, Rename rename = nullptr)
        : EngineObject(std::move(state)), Column(std::move(column)), Position(position), Pending(pending),
          Renamer(std::move(rename))
    {
        // The lambda reads Column and Position when it is called, so the properties reflect the
        // field's current state.
        Props = std::make_unique<ComputedProperties>([this] {
            return std::vector<PropertyPtr>{
                std::make_shared<ValueProperty>("Name", dbText, Variant(Column.Name)),
                std::make_shared<ValueProperty>("Type", dbInteger, Variant::Smallint(static_cast<std::int16_t>(Column.Type))),
                std::make_shared<ValueProperty>("Size", dbLong, Variant(Column.Size)),
                std::make_shared<ValueProperty>("Attributes", dbLong, Variant(Column.Attributes)),
                std::make_shared<ValueProperty>("Required", dbBoolean, Variant(Column.Required)),
                std::make_shared<ValueProperty>("DefaultValue", dbText, Variant(Column.DefaultValue)),
                std::make_shared<ValueProperty>("OrdinalPosition", dbInteger,
                                                Variant::Smallint(static_cast<std::int16_t>(Position))),
            };
        });
    }

    std::string Name() const override { return Column.Name; }
    void SetName(const std::string& name) override
    {
        // A pending field takes any name. A settled field with no renamer goes through Change,
        // which raises.
        if (Pending || !Renamer)
            return Change([&] { Column.Name = name; });
        // The DDL runs first and the name is set only after it succeeds, so a refused rename keeps
        // the old name.
        Guarded([&] {
            Renamer(Column.Name, name);
            Column.Name = name;
        });
    }
    int Type() const override { return Column.Type; }
    void SetType(int type) override { Change([&] { Column.Type = type; }); }
    int Size() const override { return Column.Size; }
    void SetSize(int size) override { Change([&] { Column.Size = size; }); }
    int Attributes() const override { return Column.Attributes; }
    void SetAttributes(int attributes) override { Change([&] { Column.Attributes = attributes; }); }
    bool Required() const override { return Column.Required; }
    // Setting what a field of the source already is changes nothing.
    void SetRequired(bool required) override
    {
        // On a settled field, a Required value equal to the current one is ignored; only a
        // different value reaches Change and raises.
        if (Pending || required != Column.Required)
            Change([&] { Column.Required = required; });
    }
    std::string DefaultValue() const override { return Column.DefaultValue; }
    void SetDefaultValue(const std::string& value) override { Change([&] { Column.DefaultValue = value; }); }
    int OrdinalPosition() const override { return Position; }
    std::string SourceTable() const override { return ""; }
    std::string SourceField() const override { return ""; }
    // A definition field holds no row value, so Value, SetValue and FieldSize always raise invalid
    // operation.
    Variant Value() const override { return Guarded([]() -> Variant { Invalid(); }); }
    void SetValue(const Variant&) override { Guarded([] { Invalid(); }); }
    long FieldSize() const override { return Guarded([]() -> long { Invalid(); }); }
    Collection<Property>& Properties() override { return *Props; }
    PropertyPtr CreateProperty(const std::string&, int, const Variant&) override
    {
        // Properties cannot be added to these fields.
        return Guarded([]() -> PropertyPtr { RaiseSchemaChange(); });
    }

    const catalog::ColumnDef& Definition() const { return Column; }
    bool IsPending() const { return Pending; }
    // Marks the field as being at the source, after which only renames are accepted.
    void Settle() { Pending = false; }

private:
    template <class F>
    void Change(F&& change)
    {
        // Routes every setter through Guarded, so the schema-change error from a settled field is
        // reported the way the object's other errors are.
        Guarded([&] { ChangePending(Pending, change); });
    }
    [[noreturn]] static void Invalid() { Raise(errInvalidOperation, "Invalid operation.", "DAO.Field"); }

    catalog::ColumnDef Column;
    int Position;
    bool Pending;
    Rename Renamer;
    std::unique_ptr<ComputedProperties> Props;
};

// The fields or indexes of a new definition, gathered until it is appended.
template <class T>
class PendingList : public ListCollection<T> {
public:
    // A null object raises invalid argument; a name already present, as SameName compares it,
    // raises already-in-collection.
    void Append(const std::shared_ptr<T>& object) override
    {
        if (!object)
            Raise(errInvalidArgument, "Invalid argument.", TableDefSource);
        // The linear scan keeps names unique within the pending list.
        for (const auto& item : this->Items)
            if (SameName(item->Name(), object->Name()))
                Raise(errAlreadyInCollection,
                      "Cannot append. An object with that name already exists in the collection.", TableDefSource);
        this->Items.push_back(object);
    }
    // Deleting a name that is not there raises item-not-found.
    void Delete(std::string_view name) override
    {
        auto& items = this->Items;
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const auto& item) { return SameName(item->Name(), name); });
        if (found == items.end())
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        items.erase(found);
    }
};

// A collection filled from the source's description when first asked for.
template <class T>
class DescribedList : public Collection<T> {
public:
    using Fill = std::function<std::vector<std::shared_ptr<T>>()>;
    using Add = std::function<void(const std::shared_ptr<T>&)>;
    using Remove = std::function<void(std::string_view)>;
    // `fill` builds the items, and `forget` drops the database's cached description on Refresh.
    // `add` and `remove` run DDL; when either is null, that change raises the schema-change error.
    DescribedList(Fill fill, std::function<void()> forget, Add add = nullptr, Remove remove = nullptr)
        : Filler(std::move(fill)), Forget(std::move(forget)), Adder(std::move(add)), Remover(std::move(remove))
    {
    }
    int Count() const override { return static_cast<int>(Items().size()); }
    std::shared_ptr<T> Item(int index) const override
    {
        const auto& items = Items();
        if (index < 0 || index >= static_cast<int>(items.size()))
            Raise(errItemNotFound, "Item not found in this collection.", TableDefSource);
        return items[static_cast<std::size_t>(index)];
    }
    using Collection<T>::Item;
    // Clears the cached items and the owner's description, so the next Count or Item reads from
    // the driver again.
    void Refresh() override
    {
        Filled.reset();
        if (Forget)
            Forget();
    }
    // Changes go to the source as its DDL, where the owner allows them.
    void Append(const std::shared_ptr<T>& object) override
    {
        // A list whose owner gives no DDL refuses Append.
        if (!Adder)
            RaiseSchemaChange();
        Adder(object);
        // Refreshes only after the DDL has succeeded; if the Adder raises, the cached items stay
        // as they were.
        Refresh();
    }
    void Delete(std::string_view name) override
    {
        if (!Remover)
            RaiseSchemaChange();
        Remover(name);
        Refresh();
    }

private:
    // Fills the list on first use. `Filled` is mutable so that const readers can populate it.
    const std::vector<std::shared_ptr<T>>& Items() const
    {
        if (!Filled)
            Filled = Filler();
        return *Filled;
    }
    Fill Filler;
    std::function<void()> Forget;
    Add Adder;
    Remove Remover;
    mutable std::optional<std::vector<std::shared_ptr<T>>> Filled;
};

// An index of a table, either new (pending) with fields gathered by CreateIndex/CreateField, or
// one the source has, with its fields derived from the table's description and only its name
// changeable.
class OdbcIndex : public Index, public EngineObject {
public:
    // A new index, made by CreateIndex.
    OdbcIndex(std::shared_ptr<ErrorState> state, std::string name)
        : EngineObject(std::move(state)), FieldList([] { return std::vector<FieldPtr>(); }, nullptr), Pending(true)
    {
        Definition.Name = std::move(name);
    }
    // The FieldList lambda captures a copy of Definition. That copy is only valid because
    // Definition is declared before FieldList and so is initialized first; reordering the members
    // would capture an empty definition. `state` is copied into EngineObject because the lambda
    // uses it too.
    OdbcIndex(std::shared_ptr<ErrorState> state, const catalog::TableInfo& table, catalog::IndexDef index,
              Rename rename)
        : EngineObject(state), Definition(std::move(index)), Renamer(std::move(rename)),
          FieldList(
              [state, table, definition = Definition] {
                  std::vector<FieldPtr> fields;
                  for (const catalog::IndexColumn& member : definition.Columns) {
                      const catalog::ColumnDef* column = table.ColumnById(member.ColumnId);
                      if (!column)
                          continue;
                      catalog::ColumnDef copy = *column;
                      // An index field carries only the direction in its attributes: dbDescending
                      // or 0. Index columns whose id the table lacks are skipped, and positions
                      // count from 0 over those kept.
                      copy.Attributes = member.Descending ? dbDescending : 0;
                      fields.push_back(std::make_shared<OdbcDefinitionField>(state, copy,
                                                                             static_cast<int>(fields.size())));
                  }
                  return fields;
              },
              nullptr)
    {
    }

    std::string Name() const override { return Definition.Name; }
    // A pending index is renamed freely. Otherwise the Renamer's DDL runs first and the name
    // changes only after it succeeds.
    void SetName(const std::string& name) override
    {
        if (Pending)
            return Change([&] { Definition.Name = name; });
        Guarded([&] {
            Renamer(Definition.Name, name);
            Definition.Name = name;
        });
    }
    bool Primary() const override { return Definition.Primary; }
    void SetPrimary(bool primary) override { Change([&] { Definition.Primary = primary; }); }
    bool Unique() const override { return Definition.Unique; }
    void SetUnique(bool unique) override { Change([&] { Definition.Unique = unique; }); }
    // A pending index exposes its gathered fields; a settled one exposes the fields derived from
    // the description, which cannot be appended to or deleted from.
    Collection<Field>& Fields() override
    {
        if (Pending)
            return NewFields;
        return FieldList;
    }
    // Index fields can only be created for a pending index; they start with position 0 and as
    // pending.
    FieldPtr CreateField(const std::string& name) override
    {
        return Guarded([&]() -> FieldPtr {
            if (!Pending)
                RaiseSchemaChange();
            catalog::ColumnDef column;
            column.Name = name;
            return std::make_shared<OdbcDefinitionField>(State, column, 0, true);
        });
    }

    bool IsPending() const { return Pending; }
    void Settle() { Pending = false; }
    // The names of a new index's fields, in order, descending ones marked.
    std::vector<std::pair<std::string, bool>> FieldNames() const
    {
        // Reads only NewFields, so it describes an index made by CreateIndex. For example, fields
        // A, then B marked descending, give {A,false},{B,true}.
        std::vector<std::pair<std::string, bool>> names;
        for (const FieldPtr& field : NewFields.Items)
            names.emplace_back(field->Name(), (field->Attributes() & dbDescending) != 0);
        return names;
    }

private:
    template <class F>
    void Change(F&& change)
    {
        Guarded([&] { ChangePending(Pending, change); });
    }

    catalog::IndexDef Definition;
    Rename Renamer;
    DescribedList<Field> FieldList;
    PendingList<Field> NewFields;
    bool Pending = false;
};


// ------------------------------------------------- the source's own DDL

// One type the source offers (a row of SQLGetTypeInfo).
struct SourceType {
    // TYPE_NAME, the driver's spelling to use in DDL.
    std::string Name;
    // COLUMN_SIZE: the largest length or precision the type takes, or 0 when unknown.
    long long Size = 0;
    std::string Params;  // CREATE_PARAMS: "length", "precision,scale", ...
    // AUTO_UNIQUE_VALUE is 1: the source numbers the column itself.
    bool Numbering = false;
};

// Lists the source's types for one SQL type through SQLGetTypeInfo, in the driver's order; a
// driver that refuses the call gives an empty list.
std::vector<SourceType> SourceTypes(OdbcDatabase& database, SQLSMALLINT sqlType)
{
    std::vector<SourceType> types;
    try {
        const auto statement = database.NewStatement();
        statement->TypeInfo(sqlType);
        // Result columns 1, 3, 6 and 12 are TYPE_NAME, COLUMN_SIZE, CREATE_PARAMS and
        // AUTO_UNIQUE_VALUE. CREATE_PARAMS is upper-cased for the searches in SourceTypeOf.
        while (statement->Fetch())
            types.push_back({statement->Text(1), statement->Integer(3), AsciiUpper(statement->Text(6)),
                             statement->Integer(12) == 1});
    } catch (const EngineError&) {
        // A driver that does not list this type offers none of it.
    }
    return types;
}

// The SQL types that can hold a field's type, the closest first.
std::vector<SQLSMALLINT> SqlTypesFor(int daoType)
{
    // Any type not listed, for example a link or an attachment type, yields no candidates;
    // SourceTypeOf then raises 3259.
    switch (daoType) {
    case dbBoolean: return {SQL_BIT, SQL_SMALLINT, SQL_INTEGER};
    case dbByte: return {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER};
    case dbInteger: return {SQL_SMALLINT, SQL_INTEGER};
    case dbLong: return {SQL_INTEGER, SQL_BIGINT};
    case dbBigInt: return {SQL_BIGINT, SQL_DECIMAL, SQL_NUMERIC};
    case dbCurrency:
    case dbDecimal:
    case dbNumeric: return {SQL_DECIMAL, SQL_NUMERIC, SQL_DOUBLE};
    case dbSingle: return {SQL_REAL, SQL_FLOAT, SQL_DOUBLE};
    case dbDouble:
    case dbFloat: return {SQL_DOUBLE, SQL_FLOAT};
    case dbDate:
    case dbTimeStamp: return {SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP, SQL_TYPE_DATE};
    case dbTime: return {SQL_TYPE_TIME, SQL_TIME, SQL_TYPE_TIMESTAMP};
    case dbText: return {SQL_VARCHAR, SQL_WVARCHAR, SQL_CHAR, SQL_LONGVARCHAR};
    case dbChar: return {SQL_CHAR, SQL_WCHAR, SQL_VARCHAR};
    case dbMemo: return {SQL_LONGVARCHAR, SQL_WLONGVARCHAR, SQL_VARCHAR};
    case dbBinary:
    case dbVarBinary: return {SQL_VARBINARY, SQL_BINARY, SQL_LONGVARBINARY};
    case dbLongBinary: return {SQL_LONGVARBINARY, SQL_VARBINARY};
    case dbGUID: return {SQL_GUID, SQL_CHAR};
    default: return {};
    }
}

// Matches a fragment of the upper-cased DBMS name, so "POSTGRES" finds PostgreSQL.
bool IsDbms(OdbcDatabase& database, std::string_view name)
{
    return AsciiUpper(database.Connection().DbmsName()).find(name) != std::string::npos;
}

// Quotes a name with the driver's identifier quote character.
std::string Quoted(OdbcDatabase& database, const std::string& name)
{
    return odbc::QuoteName(name, database.Connection().IdentifierQuote());
}

// The source's type for a field: the first type the driver offers for the
// closest SQL type, with the field's size where the type takes one.
std::string SourceTypeOf(OdbcDatabase& database, const catalog::ColumnDef& column)
{
    // An auto-increment field is given the SQL types of dbLong, whatever its own type.
    const bool numbered = (column.Attributes & dbAutoIncrField) != 0;
    // SQLite numbers only its row id, which the key must be.
    if (numbered && IsDbms(database, "SQLITE"))
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    // Tries each SQL type in order of closeness, and within one the driver's types in the order it
    // lists them; the first fitting one wins.
    for (const SQLSMALLINT sqlType : SqlTypesFor(numbered ? dbLong : column.Type)) {
        for (const SourceType& type : SourceTypes(database, sqlType)) {
            // Numbering types are used only for numbered fields, and plain types only for the
            // others.
            if (type.Numbering != numbered)
                continue;
            const bool text = catalog::IsTextType(column.Type) || column.Type == dbBinary || column.Type == dbVarBinary
                || column.Type == dbGUID;
            // A type taking precision and scale gets a fixed pair: (19,4) for currency, (19,0) for
            // dbBigInt, and (18,0) for the rest. For example, DECIMAL becomes DECIMAL(19,4) for a
            // currency field.
            if (type.Params.find("PRECISION") != std::string::npos && type.Params.find("SCALE") != std::string::npos)
                return type.Name + (column.Type == dbCurrency ? "(19,4)" : column.Type == dbBigInt ? "(19,0)" : "(18,0)");
            // Text, binary and GUID fields pass their length where the type takes one. Other
            // fields on such a type fall through to the bare name.
            if (text && type.Params.find("LENGTH") != std::string::npos) {
                // A GUID needs 38 characters in its braced text form. A text field without a size
                // gets 255, so dbText with Size 50 gives VARCHAR(50).
                long long size = column.Type == dbGUID ? 38 : column.Size > 0 ? column.Size : 255;
                // A size over the type's limit moves on to the next type. For example, 1000 skips
                // a VARCHAR limited to 255 and may land on LONGVARCHAR.
                if (type.Size > 0 && size > type.Size)
                    continue;
                return type.Name + "(" + std::to_string(size) + ")";
            }
            return type.Name;
        }
    }
    // Reaching here means no listed type fits. Numbered fields report that numbering is
    // unsupported; others report an invalid type.
    if (numbered)
        RaiseNotSupported("Numbered fields at an ODBC source whose driver offers no numbering type");
    Raise(3259, "Invalid field data type.", TableDefSource);
}

// A field's default in the source's SQL: a number, or a text in single quotes.
std::string SourceDefault(const std::string& value)
{
    // Turns the engine's DefaultValue into the source's SQL. A leading '=' is dropped, so "= 5"
    // gives 5.
    std::string text = odbc::Trimmed(value);
    if (!text.empty() && text.front() == '=')
        text = odbc::Trimmed(text.substr(1));
    // A plain number needs no quotes.
    if (IsNumber(text))
        return text;
    // A double-quoted engine text becomes a single-quoted SQL literal. Doubled double quotes are
    // undone and single quotes are doubled, so "a'b" gives 'a''b'.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string quoted = "'";
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            // Keeps one quote of a doubled pair, never touching the closing quote.
            if (text[i] == '"' && i + 2 < text.size() && text[i + 1] == '"')
                ++i;
            quoted += text[i] == '\'' ? std::string("''") : std::string(1, text[i]);
        }
        return quoted + "'";
    }
    // Any other default, such as an expression or a function call, is left out of the DDL.
    return "";
}

// One column clause of CREATE TABLE or ALTER TABLE ADD: quoted name, source type, NOT NULL when
// Required, then DEFAULT when the default translates. A Required dbLong "Qty" with default 0 gives
// "Qty" INTEGER NOT NULL DEFAULT 0, where the driver names the type INTEGER.
std::string ColumnSql(OdbcDatabase& database, const catalog::ColumnDef& column)
{
    catalog::CheckName(column.Name);
    std::string sql = Quoted(database, column.Name) + " " + SourceTypeOf(database, column);
    if (column.Required)
        sql += " NOT NULL";
    if (const std::string value = SourceDefault(column.DefaultValue); !value.empty())
        sql += " DEFAULT " + value;
    return sql;
}

// An index needs at least one field. For example, fields A and B-descending give ("A", "B" DESC).
std::string IndexColumnsSql(OdbcDatabase& database, const std::vector<std::pair<std::string, bool>>& fields)
{
    if (fields.empty())
        Raise(errInvalidOperation, "Invalid operation. An index needs at least one field.", TableDefSource);
    std::string sql;
    for (const auto& [name, descending] : fields)
        sql += (sql.empty() ? "" : ", ") + Quoted(database, name) + (descending ? " DESC" : "");
    return "(" + sql + ")";
}

// Index names are one namespace for the whole database at some sources
// (SQLite, PostgreSQL): an index the engine makes is named "table.index"
// there, which no index of another table is, as the engine's names hold no
// ".". The definitions know it by the part after the last ".".
std::string SourceIndexName(const std::string& table, const std::string& index)
{
    return table + "." + index;
}

// Takes what follows the last dot: "Orders.ByDate" gives "ByDate". A name with no dot, or one
// ending in a dot, is kept whole.
std::string IndexNameOf(const std::string& sourceName)
{
    const std::size_t dot = sourceName.rfind('.');
    return dot == std::string::npos || dot + 1 == sourceName.size() ? sourceName : sourceName.substr(dot + 1);
}

// The source's name of an index the definitions know.
const std::string& SourceNameOf(const catalog::IndexDef& index)
{
    // SourceName is filled only when the source's name differs from the definitions' name.
    return index.SourceName.empty() ? index.Name : index.SourceName;
}

// A key on a table that is there becomes a unique index: not every source
// can add a primary key to a table it holds.
std::string CreateIndexSql(OdbcDatabase& database, const std::string& table, const Index& index,
                           const std::vector<std::pair<std::string, bool>>& fields)
{
    catalog::CheckName(index.Name());
    // Primary and Unique both produce CREATE UNIQUE INDEX, under the name "table.index".
    return std::string(index.Unique() || index.Primary() ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
        + Quoted(database, SourceIndexName(table, index.Name())) + " ON " + Quoted(database, table) + " "
        + IndexColumnsSql(database, fields);
}

// The statement that made an index of an SQLite source, naming `to`
// instead: made anew from it, the index keeps its conditions and
// collations. Empty where the source keeps none (its own key) or the
// statement is not of the plain form CREATE [UNIQUE] INDEX [IF NOT EXISTS]
// name ON ....
std::string SqliteIndexSqlNamed(OdbcDatabase& database, const std::string& index, const std::string& to)
{
    // Reads the stored CREATE statement from sqlite_master. Any error, or an index with no stored
    // statement, ends with an empty result.
    std::string sql;
    try {
        const auto statement = database.NewStatement();
        statement->ExecDirect("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = "
                              + sqlite::QuoteText(index));
        // A missing row leaves `sql` empty, and the CREATE check below then fails.
        if (statement->Fetch())
            sql = statement->Text(1);
    } catch (const EngineError&) {
        return "";
    }
    std::size_t at = 0;
    // Bytes of 0x80 and above count as name characters, so UTF-8 names are read whole.
    const auto isNamePart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    const auto skipSpace = [&] {
        while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
            ++at;
    };
    // Matches a keyword case-insensitively after any spaces, and only as a whole word: "INDEXES"
    // does not match "INDEX". On a match it moves past the keyword; otherwise `at` stays after the
    // spaces.
    const auto word = [&](std::string_view expected) {
        skipSpace();
        const std::size_t end = at + expected.size();
        // The keyword must fit inside the text, match in upper case, and not run on into a name
        // character.
        if (end > sql.size() || AsciiUpper(sql.substr(at, expected.size())) != expected
            || (end < sql.size() && isNamePart(sql[end])))
            return false;
        at = end;
        return true;
    };
    if (!word("CREATE"))
        return "";
    // UNIQUE is optional, so the result of this call is not needed.
    word("UNIQUE");
    // IF must be followed by NOT EXISTS; otherwise the statement is not of the plain form and
    // nothing is returned.
    if (!word("INDEX") || (word("IF") && !(word("NOT") && word("EXISTS"))))
        return "";
    skipSpace();
    // `start` marks the first character of the name, which is replaced as a whole, including any
    // schema prefix.
    const std::size_t start = at;
    // The name, quoted ("", [], ``) or bare, a schema's before a dot.
    for (;;) {
        if (at >= sql.size())
            return "";
        const char open = sql[at];
        // A name may be quoted with "", `` or []. Any other first character begins a bare name.
        const char close = open == '"' || open == '`' ? open : open == '[' ? ']' : '\0';
        if (close) {
            for (++at;; ++at) {
                if (at >= sql.size())
                    return "";
                if (sql[at] != close)
                    continue;
                // Inside "" or ``, a doubled quote stands for one quote and does not close the
                // name; ']' is never doubled here.
                if (close != ']' && at + 1 < sql.size() && sql[at + 1] == close) {
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
        } else {
            while (at < sql.size() && isNamePart(sql[at]))
                ++at;
        }
        // A dot after a part means another part follows, as in main."t.i", and the loop reads it.
        if (at < sql.size() && sql[at] == '.') {
            ++at;
            continue;
        }
        break;
    }
    // An empty name, or no ON after it, gives up.
    if (at == start || !word("ON"))
        return "";
    // `at - 2` backs up to the ON just matched, so the rest of the statement, with its columns,
    // collations and WHERE, is kept. For example, CREATE INDEX "t.i" ON t(a) WHERE a>0 with `to`
    // "u.i" gives CREATE INDEX "u.i" ON t(a) WHERE a>0.
    return sql.substr(0, start) + Quoted(database, to) + " " + sql.substr(at - 2);
}

// Every DDL of these definitions comes through here: it needs an open database and raises
// read-only before touching the source.
void RunDdl(OdbcDatabase& database, const std::string& sql)
{
    database.CheckOpen();
    // A read-only database refuses every DDL statement.
    if (database.IsReadOnly())
        Raise(errReadOnly, "Cannot update. Database or object is read-only.", TableDefSource);
    database.Connection().Exec(sql);
    // Advances the change generation after the statement, so readers holding the old generation
    // know rows or shapes may differ.
    database.NoteChange();
}

// A table of the source, or a new one. Field and index lists come from the database's cached
// description; their Append and Delete run ALTER TABLE, CREATE INDEX or DROP INDEX.
class OdbcTableDef : public TableDef, public EngineObject {
public:
    // A table of the source, or (`pending`) a new one that TableDefs.Append
    // creates there.
    OdbcTableDef(std::shared_ptr<OdbcDatabase> database, std::string table, bool system, bool pending = false)
        : EngineObject(database->Errors()), Db(std::move(database)), Table(std::move(table)), System(system),
          Pending(pending),
          FieldList([this] { return MakeFields(); }, [this] { Forget(); },
                    [this](const FieldPtr& field) { AddField(field); },
                    [this](std::string_view name) { RunDdl(*Db, "ALTER TABLE " + Quoted(*Db, Table) + " DROP COLUMN "
                                                                    + Quoted(*Db, std::string(name))); }),
          IndexList([this] { return MakeIndexes(); }, [this] { Forget(); },
                    [this](const IndexPtr& index) { AddIndex(index); },
                    [this](std::string_view name) { DropIndex(std::string(name)); })
    {
    }

    std::string Name() const override { return Table; }
    // A table that is there is renamed at the source at once.
    void SetName(const std::string& name) override
    {
        // A pending table only takes the new name, which Create checks. A table at the source is
        // renamed by DDL, and Table changes only if that succeeds.
        Guarded([&] {
            if (!Pending) {
                catalog::CheckName(name);
                // ALTER TABLE ... RENAME TO is sent to every source as it is.
                RunDdl(*Db, "ALTER TABLE " + Quoted(*Db, Table) + " RENAME TO " + Quoted(*Db, name));
                Db->ForgetTables();
                // The table list and all descriptions have just been dropped, so the indexes are
                // looked up under the new name.
                RenameIndexesAfter(*Db, name);
                FieldList.Refresh();
                IndexList.Refresh();
            }
            // Set after the DDL, so the lists refreshed above read the description again only once
            // this name is in place.
            Table = name;
        });
    }
    // The only attribute reported is dbSystemObject, for a system table; no attribute can be set.
    int Attributes() const override { return System ? dbSystemObject : 0; }
    void SetAttributes(int) override { Guarded([] { RaiseSchemaChange(); }); }
    std::string Connect() const override { return ""; }
    void SetConnect(const std::string&) override { Guarded([] { RaiseSchemaChange(); }); }
    std::string SourceTableName() const override { return ""; }
    void SetSourceTableName(const std::string&) override { Guarded([] { RaiseSchemaChange(); }); }
    // A source's table is not a link, so there is nothing to refresh.
    void RefreshLink() override
    {
        Guarded([] { Raise(errInvalidOperation, "Invalid operation.", TableDefSource); });
    }
    // While pending, Fields and Indexes are the gathered lists; after Create they are the lists
    // described by the driver.
    Collection<Field>& Fields() override
    {
        if (Pending)
            return NewFields;
        return FieldList;
    }
    Collection<Index>& Indexes() override
    {
        if (Pending)
            return NewIndexes;
        return IndexList;
    }
    // New fields and indexes, for a new table or one of the source.
    FieldPtr CreateField(const std::string& name, int type, int size) override
    {
        // The field is pending either way: it can go into a new table's Fields, or be appended to
        // a table that is there, which runs ALTER TABLE ADD.
        return Guarded([&]() -> FieldPtr {
            catalog::ColumnDef column;
            column.Name = name;
            column.Type = type;
            column.Size = size;
            // Auto-increment is not set here; it comes only from setting Attributes on the pending
            // field.
            column.Attributes = FieldAttributes(type, false);
            return std::make_shared<OdbcDefinitionField>(State, column, 0, true);
        });
    }
    IndexPtr CreateIndex(const std::string& name) override
    {
        return Guarded([&]() -> IndexPtr { return std::make_shared<OdbcIndex>(State, name); });
    }
    // A source does not say when its tables were made.
    Variant DateCreated() const override { return Variant::Null(); }
    Variant LastUpdated() const override { return Variant::Null(); }

    // Creates the new table at the source: CREATE TABLE with its fields and
    // primary key, then CREATE INDEX for the other indexes; a failure leaves
    // no table behind.
    void Create()
    {
        // Only a pending table can be created; appending one that is already at the source raises
        // already-in-collection.
        if (!Pending)
            Raise(errAlreadyInCollection, "Cannot append. An object with that name already exists in the collection.",
                  TableDefSource);
        catalog::CheckName(Table);
        // A table with no fields raises 3264.
        if (NewFields.Items.empty())
            Raise(3264, "No field defined--cannot append TableDef or Index.", TableDefSource);
        std::string columns;
        std::string numbered;
        // Each field must be an OdbcDefinitionField; the cast is unchecked.
        for (const FieldPtr& field : NewFields.Items) {
            const auto& column = static_cast<const OdbcDefinitionField&>(*field).Definition();
            columns += (columns.empty() ? "" : ", ") + ColumnSql(*Db, column);
            // If several fields are numbered, the last one is remembered.
            if ((column.Attributes & dbAutoIncrField) != 0)
                numbered = column.Name;
        }
        // Indexes other than the key are made after the table exists.
        std::vector<const OdbcIndex*> others;
        for (const IndexPtr& index : NewIndexes.Items) {
            const auto& pending = static_cast<const OdbcIndex&>(*index);
            const auto fields = pending.FieldNames();
            // A numbered key of SQLite is its column's own.
            const bool ownKey = fields.size() == 1 && !numbered.empty() && SameName(fields[0].first, numbered)
                && IsDbms(*Db, "SQLITE");
            // A primary key becomes a PRIMARY KEY clause of the table, except SQLite's numbered
            // single-column key, which the column type already declares and which is skipped
            // entirely.
            if (pending.Primary() && !ownKey)
                columns += ", PRIMARY KEY " + IndexColumnsSql(*Db, fields);
            else if (!pending.Primary())
                others.push_back(&pending);
        }
        // For example, "T" with an "ID" key gives CREATE TABLE "T" ("ID" INTEGER NOT NULL, PRIMARY
        // KEY ("ID")).
        RunDdl(*Db, "CREATE TABLE " + Quoted(*Db, Table) + " (" + columns + ")");
        // If any index fails, the table is dropped again so the append leaves nothing behind. The
        // index's error is rethrown, not the drop's.
        try {
            for (const OdbcIndex* index : others)
                RunDdl(*Db, CreateIndexSql(*Db, Table, *index, index->FieldNames()));
        } catch (...) {
            // A failed drop is swallowed.
            try {
                RunDdl(*Db, "DROP TABLE " + Quoted(*Db, Table));
            } catch (const EngineError&) {
                // The first failure is the one to report.
            }
            throw;
        }
        // From here the table is a settled one, and its lists are read from the source.
        Pending = false;
        Forget();
    }

private:
    // Only a pending OdbcDefinitionField can be added; anything else raises invalid argument.
    void AddField(const FieldPtr& field)
    {
        const auto* pending = dynamic_cast<OdbcDefinitionField*>(field.get());
        // A field taken from this or another table's list is settled, and so is refused.
        if (!pending || !pending->IsPending())
            Raise(errInvalidArgument, "Invalid argument.", TableDefSource);
        RunDdl(*Db, "ALTER TABLE " + Quoted(*Db, Table) + " ADD " + ColumnSql(*Db, pending->Definition()));
    }
    // On a table that is there, a new index must be a pending OdbcIndex; its primary flag only
    // makes it unique (see CreateIndexSql).
    void AddIndex(const IndexPtr& index)
    {
        const auto* pending = dynamic_cast<OdbcIndex*>(index.get());
        if (!pending || !pending->IsPending())
            Raise(errInvalidArgument, "Invalid argument.", TableDefSource);
        RunDdl(*Db, CreateIndexSql(*Db, Table, *pending, pending->FieldNames()));
    }
    // The name is looked up among the described indexes so that "ByDate" drops the source's
    // "T.ByDate"; an unknown name is dropped as given.
    void DropIndex(const std::string& name)
    {
        // Describe may query the driver if the description is not cached.
        const catalog::IndexDef* index = Db->Describe(Table).FindIndex(name);
        const std::string stored = index ? SourceNameOf(*index) : name;
        // MySQL and MariaDB name the table of the index; the others do not.
        const bool named = IsDbms(*Db, "MYSQL") || IsDbms(*Db, "MARIADB");
        // For example, on MySQL: DROP INDEX `T.ByDate` ON `T`.
        RunDdl(*Db, "DROP INDEX " + Quoted(*Db, stored) + (named ? " ON " + Quoted(*Db, Table) : ""));
    }

    // A source without ALTER INDEX ... RENAME gets the index anew under the
    // new name before the old one goes, so that a failure leaves the old.
    static void RenameIndex(OdbcDatabase& db, const catalog::TableInfo& table, const catalog::IndexDef& index,
                            const std::string& newName)
    {
        // Renames an index to "table.newName" at the source. A duplicate definitions' name on the
        // same table, belonging to another index, raises 3284.
        catalog::CheckName(newName);
        // The source's names of two indexes of a table differ whatever theirs.
        if (const catalog::IndexDef* other = table.FindIndex(newName); other && other->Id != index.Id)
            Raise(3284, "Index already exists.", TableDefSource);
        // `from` is a reference into `index`, which the caller keeps alive.
        const std::string& from = SourceNameOf(index);
        // The target always follows the engine's "table.index" form, so table "T" and name "X"
        // give "T.X".
        const std::string to = SourceIndexName(table.Name, newName);
        // PostgreSQL and MySQL/MariaDB rename in place; other sources rebuild the index.
        if (IsDbms(db, "POSTGRES"))
            return RunDdl(db, "ALTER INDEX " + Quoted(db, from) + " RENAME TO " + Quoted(db, to));
        if (IsDbms(db, "MYSQL") || IsDbms(db, "MARIADB"))
            return RunDdl(db, "ALTER TABLE " + Quoted(db, table.Name) + " RENAME INDEX " + Quoted(db, from)
                                  + " TO " + Quoted(db, to));
        // On SQLite, the stored statement is reused so conditions and collations survive. An empty
        // result, from a key or an unusual form, falls back to a statement built from the columns.
        std::string create = IsDbms(db, "SQLITE") ? SqliteIndexSqlNamed(db, from, to) : "";
        if (create.empty()) {
            // Built from the described columns only. Columns the table no longer has are skipped,
            // and an index left with none raises in IndexColumnsSql.
            std::vector<std::pair<std::string, bool>> fields;
            for (const catalog::IndexColumn& member : index.Columns)
                if (const catalog::ColumnDef* column = table.ColumnById(member.ColumnId))
                    fields.emplace_back(column->Name, member.Descending);
            create = std::string(index.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + Quoted(db, to) + " ON "
                + Quoted(db, table.Name) + " " + IndexColumnsSql(db, fields);
        }
        // The new index is made before the old one goes, so a failure here leaves the old index
        // untouched.
        RunDdl(db, create);
        try {
            // If the old index cannot be dropped, the new one is removed and the drop's error is
            // rethrown. The source then holds the old index only.
            RunDdl(db, "DROP INDEX " + Quoted(db, from));
        } catch (...) {
            try {
                RunDdl(db, "DROP INDEX " + Quoted(db, to));
            } catch (const EngineError&) {
                // The first failure is the one to report.
            }
            throw;
        }
    }

    // The indexes the engine named after the table follow its new name, so
    // that a new table of the old name may have indexes of the same names.
    // The table is renamed whatever happens here: an index the source
    // refuses to rename keeps its old name.
    static void RenameIndexesAfter(OdbcDatabase& db, const std::string& table)
    {
        // The description is copied, and the cache entry is dropped at the end so renamed indexes
        // are read again.
        const catalog::TableInfo described = db.Describe(table);
        for (const catalog::IndexDef& index : described.Indexes) {
            // An index is skipped if its source name has no dot (not one named in the
            // "table.index" form) or already starts with the new table name. For example, after
            // renaming A to B, "A.ByX" becomes "B.ByX" while "ByX" is left alone.
            if (index.SourceName.empty() || index.SourceName == SourceIndexName(described.Name, index.Name))
                continue;
            try {
                // Each index keeps its definitions' name and only takes the new table prefix; a
                // refusal leaves that index as it was.
                RenameIndex(db, described, index, index.Name);
            } catch (const EngineError&) {
                // It keeps the name it had.
            }
        }
        // Forgotten once, after all the renames, so the next read sees the new index names.
        db.ForgetDescription(table);
    }

    // Fields of a settled table, with positions from 0 in the source's column order; each can be
    // renamed through ALTER TABLE ... RENAME COLUMN.
    std::vector<FieldPtr> MakeFields()
    {
        return Guarded([&] {
            // The lambda captures the table name at fill time. SetName refreshes the list, so
            // fields filled later capture the new name.
            const Rename rename = [db = Db, table = Table](const std::string& from, const std::string& to) {
                catalog::CheckName(to);
                RunDdl(*db, "ALTER TABLE " + Quoted(*db, table) + " RENAME COLUMN " + Quoted(*db, from) + " TO "
                                + Quoted(*db, to));
                db->ForgetDescription(table);
            };
            std::vector<FieldPtr> fields;
            // The description comes from the database's cache, filling it if needed.
            for (const catalog::ColumnDef& column : Db->Describe(Table).Columns)
                fields.push_back(std::make_shared<OdbcDefinitionField>(State, column, static_cast<int>(fields.size()),
                                                                       false, rename));
            return fields;
        });
    }
    // Indexes of a settled table. Each one's rename gets a copy of the table's description and of
    // its own definition.
    std::vector<IndexPtr> MakeIndexes()
    {
        return Guarded([&] {
            const catalog::TableInfo& table = Db->Describe(Table);
            std::vector<IndexPtr> indexes;
            // The lambda captures copies, since the cached description can be dropped before a
            // rename runs.
            for (const catalog::IndexDef& index : table.Indexes)
                indexes.push_back(std::make_shared<OdbcIndex>(
                    State, table, index, [db = Db, table, index](const std::string&, const std::string& to) {
                        RenameIndex(*db, table, index, to);
                        db->ForgetDescription(table.Name);
                    }));
            return indexes;
        });
    }
    // Drops only the database's description; the DescribedList clears its own items in Refresh.
    void Forget() { Db->ForgetDescription(Table); }

    std::shared_ptr<OdbcDatabase> Db;
    std::string Table;
    bool System;
    bool Pending;
    DescribedList<Field> FieldList;
    DescribedList<Index> IndexList;
    PendingList<Field> NewFields;
    PendingList<Index> NewIndexes;
};

// A query definition kept for the session only. It holds its database weakly, so it does not keep
// a closed database alive.
class OdbcQueryDef : public QueryDef, public EngineObject {
public:
    // Both name and SQL are taken unchecked here; MakeOdbcQueryDef checks them beforehand.
    OdbcQueryDef(const std::shared_ptr<OdbcDatabase>& database, std::string name, std::string sql)
        : EngineObject(database->Errors()), Owner(database), NameValue(std::move(name)), SqlValue(std::move(sql))
    {
    }

    std::string Name() const override { return NameValue; }
    // Needs the database open; the name is checked, then set.
    void SetName(const std::string& name) override
    {
        Guarded([&] {
            Database();
            catalog::CheckName(name);
            NameValue = name;
        });
    }
    std::string SQL() const override { return SqlValue; }
    void SetSQL(const std::string& sql) override
    {
        Guarded([&] {
            // Translating checks the SQL in the engine's dialect, and a statement that does not
            // translate is refused before SqlValue changes. Empty SQL is accepted.
            if (!sql.empty())
                Database()->Translate(sql, false);
            SqlValue = sql;
        });
    }
    int Type() const override
    {
        // Empty SQL counts as a select query; otherwise the kind of the translated statement
        // decides the type.
        return Guarded([&] {
            return SqlValue.empty() ? static_cast<int>(dbQSelect)
                                    : QueryTypeOf(Database()->Translate(SqlValue, false).Kind);
        });
    }
    Collection<Parameter>& Parameters() override
    {
        // Parameters follow the current SQL, so the collection is renewed before it is handed out.
        Guarded([&] { SyncParameters(); });
        return ParameterList;
    }
    void Execute(int options) override
    {
        Guarded([&] {
            SyncParameters();
            // dbSQLPassThrough sends the SQL to the source untranslated.
            Database()->ExecuteStatement(SqlValue, Values(), (options & dbSQLPassThrough) != 0);
        });
    }
    RecordsetPtr OpenRecordset(int type, int options, int lockEdits) override
    {
        return Guarded([&] {
            SyncParameters();
            // An unnamed definition uses its SQL as the recordset's name; MaxRecords limits the
            // rows read.
            return Database()->OpenStatement(SqlValue, NameValue.empty() ? SqlValue : NameValue, type, options,
                                             lockEdits, Values(), Max);
        });
    }
    long MaxRecords() const override { return Max; }
    // ValidMaxRecords decides which row limits are accepted.
    void SetMaxRecords(long rows) override { Guarded([&] { Max = ValidMaxRecords(rows); }); }
    int ODBCTimeout() const override { return Timeout; }
    void SetODBCTimeout(int seconds) override { Timeout = seconds; }
    Variant DateCreated() const override { return Variant::Null(); }
    Variant LastUpdated() const override { return Variant::Null(); }
    void Close() override
    {
        Guarded([&] {
            // Removes the definition from the session's list while the database still exists;
            // after that, any use raises closed.
            if (auto database = Owner.lock())
                database->ForgetQueryDef(NameValue);
            // Reset whether or not the database was still there.
            Owner.reset();
        });
    }

private:
    // Every use that needs the source checks that its database still exists and is open, and
    // raises closed otherwise.
    std::shared_ptr<OdbcDatabase> Database() const
    {
        std::shared_ptr<OdbcDatabase> database = Owner.lock();
        if (!database || database->IsClosed())
            RaiseClosed();
        return database;
    }
    void SyncParameters()
    {
        // The parameter list is kept while the SQL is unchanged. An empty list is renewed on every
        // call, so SQL without parameters is translated each time.
        if (SqlValue == ParametersOf && !ParameterList.Items.empty())
            return;
        std::vector<sql::DeclaredParameter> declared;
        if (!SqlValue.empty())
            declared = Database()->Translate(SqlValue, false).Parameters;
        // RenewParameters builds the new list from the old items and the declared parameters of
        // the translated SQL.
        ParameterList.Items = RenewParameters(ParameterList.Items, declared, State);
        ParametersOf = SqlValue;
    }
    std::vector<Variant> Values() const { return ParameterValues(ParameterList.Items); }

    // The database owns the session's definitions; this back reference is weak so the two do not
    // keep each other alive.
    std::weak_ptr<OdbcDatabase> Owner;
    std::string NameValue;
    std::string SqlValue;
    long Max = 0;
    int Timeout = 60;
    ListCollection<Parameter> ParameterList;
    std::string ParametersOf;
};

// The auto-increment columns of a table: those the driver marks in a result
// of the table's columns.
std::vector<std::string> AutoIncrementColumns(OdbcDatabase& database, const std::string& table)
{
    // Runs a query that returns no rows and asks the driver for the auto-increment flag of each
    // column in the result.
    std::vector<std::string> columns;
    try {
        const auto statement = database.NewStatement();
        // WHERE 1 = 0 gives the result's columns without reading any rows.
        statement->ExecDirect("SELECT * FROM " + odbc::QuoteName(table, database.Connection().IdentifierQuote())
                              + " WHERE 1 = 0");
        for (int i = 1, n = statement->ColumnCount(); i <= n; ++i) {
            const odbc::ColumnShape shape = statement->Describe(i);
            // Column names are kept as the driver returns them, and compared exactly in
            // DescribeOdbcTable.
            if (shape.AutoIncrement)
                columns.push_back(shape.Name);
        }
    } catch (const EngineError&) {
        // A source that cannot say: no column counts as numbered.
    }
    return columns;
}

} // namespace

// Raised for any change to a definition that is already at the source, other than its name; the
// message points to pass-through SQL.
void RaiseSchemaChange()
{
    RaiseNotSupported("Changes to a definition that an ODBC source already has, other than its name (execute the "
                      "source's own statement with dbSQLPassThrough)");
}

// Builds a table's description from three catalog calls. Columns are required, and their failure
// propagates. Primary keys and statistics are optional, and each covers for the other when
// missing. Column ids count from 1 in the order the driver lists them.
catalog::TableInfo DescribeOdbcTable(OdbcDatabase& database, const std::string& table)
{
    catalog::TableInfo info;
    info.Name = table;
    // Read first, so each column below can be marked auto-increment.
    const std::vector<std::string> numbered = AutoIncrementColumns(database, table);
    {
        const auto statement = database.NewStatement();
        // SQLColumns result: column 3 is TABLE_NAME, 4 COLUMN_NAME, 5 DATA_TYPE, 7 COLUMN_SIZE, 9
        // DECIMAL_DIGITS, 11 NULLABLE and 13 COLUMN_DEF.
        statement->Columns(table);
        while (statement->Fetch()) {
            // Some drivers match the name as a pattern: "a_b" finds "axb" too.
            if (statement->Text(3) != table)
                continue;
            catalog::ColumnDef column;
            column.Name = statement->Text(4);
            const auto sqlType = static_cast<SQLSMALLINT>(statement->Integer(5));
            // A negative or missing size is taken as 0 before the engine type and size are
            // derived.
            const auto size = static_cast<SQLULEN>(std::max(statement->Integer(7), 0LL));
            const auto digits = static_cast<SQLSMALLINT>(statement->Integer(9));
            column.Type = odbc::DaoType(sqlType, size, digits);
            column.Size = odbc::DaoSize(column.Type, size);
            // Only SQL_NO_NULLS makes a field Required; an unknown nullability defaults to
            // SQL_NULLABLE.
            column.Required = statement->Integer(11, SQL_NULLABLE) == SQL_NO_NULLS;
            column.DefaultValue = EngineDefault(statement->Text(13), column.Type);
            const bool autoIncrement = std::find(numbered.begin(), numbered.end(), column.Name) != numbered.end();
            column.Attributes = FieldAttributes(column.Type, autoIncrement);
            // A numbered column's default is the source's own numbering, for example a sequence,
            // so it is not shown.
            if (autoIncrement)
                column.DefaultValue.clear();
            // Ids follow the rows kept after name filtering, so they run 1, 2, 3 without gaps.
            column.Id = static_cast<int>(info.Columns.size()) + 1;
            info.Columns.push_back(std::move(column));
        }
    }
    // The primary key: its columns in key order, and its name.
    std::map<long long, std::string> keyColumns;
    // PK_NAME may be null on some rows; the last name seen is kept.
    std::string keyName;
    try {
        const auto statement = database.NewStatement();
        // SQLPrimaryKeys result: column 4 is COLUMN_NAME, 5 KEY_SEQ and 6 PK_NAME.
        statement->PrimaryKeys(table);
        while (statement->Fetch()) {
            // Keyed by KEY_SEQ, so the map gives the key's columns in key order even if rows
            // arrive unsorted.
            keyColumns[statement->Integer(5)] = statement->Text(4);
            keyName = statement->Text(6, keyName);
        }
    } catch (const EngineError&) {
        // A driver without primary keys: the unique indexes below serve.
    }
    // The key's column ids in key order. A name that is not among the columns is dropped.
    std::vector<int> keyIds;
    for (const auto& [sequence, name] : keyColumns)
        if (const catalog::ColumnDef* column = info.FindColumn(name))
            keyIds.push_back(column->Id);
    // The indexes, each with its columns in order.
    try {
        const auto statement = database.NewStatement();
        statement->Statistics(table);
        std::map<std::string, std::map<long long, catalog::IndexColumn>> columnsOf;
        std::vector<std::string> order;
        std::map<std::string, bool> unique;
        while (statement->Fetch()) {
            // SQLStatistics result: column 4 is NON_UNIQUE, 6 INDEX_NAME, 7 TYPE, 8
            // ORDINAL_POSITION, 9 COLUMN_NAME and 10 ASC_OR_DESC. The table-statistics row is not
            // an index and is skipped.
            if (statement->Integer(7) == SQL_TABLE_STAT)
                continue;
            const std::string name = statement->Text(6);
            const catalog::ColumnDef* column = info.FindColumn(statement->Text(9));
            // An unnamed row, or one naming no known column, is skipped. An index made only of
            // expressions disappears; a mixed one keeps its plain columns.
            if (name.empty() || !column)
                continue;  // an index on an expression, which no field stands for
            // `order` keeps indexes in the order they first appear, since the maps would sort them
            // by name.
            if (!columnsOf.count(name))
                order.push_back(name);
            // A null NON_UNIQUE defaults to 1, so an index counts as unique only when the driver
            // says NON_UNIQUE is 0.
            unique[name] = statement->Integer(4, 1) == 0;
            // Columns are placed by ORDINAL_POSITION, and "D" in ASC_OR_DESC marks a descending
            // column.
            columnsOf[name][statement->Integer(8)] = catalog::IndexColumn{column->Id, statement->Text(10) == "D"};
        }
        for (const std::string& name : order) {
            catalog::IndexDef index;
            index.Id = static_cast<int>(info.Indexes.size()) + 1;
            // The part after the last dot becomes the definitions' name, and the full name is kept
            // as SourceName: "T.ByDate" gives Name "ByDate" and SourceName "T.ByDate".
            index.Name = IndexNameOf(name);
            if (index.Name != name)
                index.SourceName = name;
            index.Unique = unique[name];
            for (const auto& [position, member] : columnsOf[name])
                index.Columns.push_back(member);
            std::vector<int> ids;
            for (const catalog::IndexColumn& member : index.Columns)
                ids.push_back(member.ColumnId);
            // An index is the primary one only if it is unique and lists exactly the key's columns
            // in key order. For example, a key on (A,B) does not match a unique index on (B,A).
            index.Primary = index.Unique && !keyIds.empty() && ids == keyIds;
            info.Indexes.push_back(std::move(index));
        }
    } catch (const EngineError&) {
        // A driver without index information: the primary key below serves.
    }
    // If the statistics named no index for the key, the key is added as an index of its own.
    const bool keyListed = std::any_of(info.Indexes.begin(), info.Indexes.end(),
                                       [](const catalog::IndexDef& index) { return index.Primary; });
    if (!keyIds.empty() && !keyListed) {
        catalog::IndexDef key;
        key.Id = static_cast<int>(info.Indexes.size()) + 1;
        // The key takes the driver's PK_NAME, or "PrimaryKey" when none was given, and lists its
        // columns in ascending order.
        key.Name = keyName.empty() ? "PrimaryKey" : keyName;
        key.Primary = key.Unique = true;
        for (int id : keyIds)
            key.Columns.push_back(catalog::IndexColumn{id, false});
        info.Indexes.push_back(std::move(key));
    }
    return info;
}

// Definition of a table the source already has, with no pending state.
TableDefPtr MakeOdbcTableDef(std::shared_ptr<OdbcDatabase> database, const std::string& table, bool system)
{
    return std::make_shared<OdbcTableDef>(std::move(database), table, system);
}

// A pending definition; it reaches the source only through CreateOdbcTable.
TableDefPtr MakeNewOdbcTableDef(std::shared_ptr<OdbcDatabase> database, const std::string& name)
{
    return std::make_shared<OdbcTableDef>(std::move(database), name, false, true);
}

// Runs Create on a definition made by MakeNewOdbcTableDef. Any other TableDef raises invalid
// argument.
void CreateOdbcTable(const TableDefPtr& tableDef)
{
    auto* table = dynamic_cast<OdbcTableDef*>(tableDef.get());
    if (!table)
        Raise(errInvalidArgument, "Invalid argument.", TableDefSource);
    table->Create();
}

// Drops the table through RunDdl, so the read-only and open checks apply.
void DropOdbcTable(OdbcDatabase& database, const std::string& table)
{
    RunDdl(database, "DROP TABLE " + Quoted(database, table));
}

// Checks a non-empty name and translates non-empty SQL before the definition exists, so a bad one
// is never made. Guarded reports either failure as the database's error.
QueryDefPtr MakeOdbcQueryDef(std::shared_ptr<OdbcDatabase> database, const std::string& name,
                             const std::string& sql)
{
    return database->Guarded([&] {
        if (!name.empty())
            catalog::CheckName(name);
        if (!sql.empty())
            database->Translate(sql, false);
        return std::make_shared<OdbcQueryDef>(database, name, sql);
    });
}

} // namespace jet::impl
