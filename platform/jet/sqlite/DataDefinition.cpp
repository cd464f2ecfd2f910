/*
 * Parses and carries out the dialect's CREATE TABLE, CREATE INDEX and ALTER TABLE statements.
 * ExecuteDataDefinition picks the statement kind and the syntax error to use by default. A Reader
 * then walks the tokens while the Read* functions fill ColumnSpec and KeySpec values. Those specs
 * are applied through the TableDefs, Fields, Indexes and Relations collections: fields and indexes
 * go on the definition before it is stored, and numbering and relations come after, since both
 * look the stored table up in the catalog. All of it runs inside one savepoint; on any exception
 * the catalog is reloaded from the connection and the error is rethrown.
 */
#include "platform/jet/sqlite/DataDefinition.h"

#include "platform/jet/Collation.h"
#include "platform/jet/sqlite/SqliteEngine.h"

#include <optional>

namespace jet::impl {
namespace {

// Error numbers for syntax errors, each tied to its message by SyntaxText; the Reader's
// statement-wide default is one of these.
enum : int {
    errConstraintSyntax = 3289,
    errCreateTableSyntax = 3290,
    errCreateIndexSyntax = 3291,
    errFieldSyntax = 3292,
    errAlterTableSyntax = 3293,
    errNoSuchTableOrConstraint = 3371,
};

// Any number not listed, errAlterTableSyntax included, gets the ALTER TABLE message.
std::string SyntaxText(int number)
{
    switch (number) {
    case errConstraintSyntax: return "Syntax error in CONSTRAINT clause.";
    case errCreateTableSyntax: return "Syntax error in CREATE TABLE statement.";
    case errCreateIndexSyntax: return "Syntax error in CREATE INDEX statement.";
    case errFieldSyntax: return "Syntax error in field definition.";
    default: return "Syntax error in ALTER TABLE statement.";
    }
}

// One column as read from a statement, before it becomes a field. Type is the code
// sql::ParameterTypeCode gives the type name, Size is set only for text and binary, and an empty
// Default means none was given.
struct ColumnSpec {
    std::string Name;
    int Type = 0;
    int Size = 0;
    bool AutoIncrement = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> Numbering;  // COUNTER(first number, step)
    bool Required = false;
    std::string Default;
};

// One key as read from a column constraint, a table constraint or CREATE INDEX; Foreign keys
// become relations, all others become indexes.
struct KeySpec {
    std::string Name;  // empty: the engine names it
    bool Primary = false;
    bool Unique = false;
    bool DisallowNull = false;
    std::vector<std::pair<std::string, bool>> Columns;  // name, descending
    // FOREIGN KEY ... REFERENCES: a relation to the referenced table's
    // columns (its primary key's when none are named).
    bool Foreign = false;
    std::string References;
    std::vector<std::string> ReferencedColumns;
    // The union of dbRelationUpdateCascade and dbRelationDeleteCascade, one flag for each ON ...
    // CASCADE read.
    int RelationAttributes = 0;
};

// Reads the statement's tokens front to back; every unexpected token raises
// the syntax error of the clause being read.
class Reader {
public:
    Reader(std::string_view text, int statementError) : Text(text), Tokens(sql::Tokenize(text)), Error(statementError)
    {
        // Only semicolons at the very end are dropped, so that ExpectEnd accepts "CREATE TABLE t
        // (a LONG);" as well as the same text without the semicolon.
        while (!Tokens.empty() && Tokens.back().Kind == sql::TokenKind::Operator && Tokens.back().Text == ";")
            Tokens.pop_back();
    }

    bool AtEnd() const { return Position >= Tokens.size(); }
    [[noreturn]] void Fail(int number = 0) const
    {
        // A number of 0 means the caller gave no clause-specific error, so the statement-wide one
        // passed to the constructor is raised.
        const int error = number ? number : Error;
        Raise(error, SyntaxText(error), DatabaseSource);
    }
    bool Accept(std::string_view word)
    {
        // Only plain identifier tokens can match a keyword, so a bracketed name is never read as
        // one.
        if (AtEnd() || Tokens[Position].Kind != sql::TokenKind::Identifier || !SameName(Tokens[Position].Text, word))
            return false;
        ++Position;
        return true;
    }
    bool IsWord(std::string_view word) const
    {
        return !AtEnd() && Tokens[Position].Kind == sql::TokenKind::Identifier && SameName(Tokens[Position].Text, word);
    }
    void Expect(std::string_view word, int number = 0)
    {
        if (!Accept(word))
            Fail(number);
    }
    bool AcceptOp(std::string_view op)
    {
        if (AtEnd() || Tokens[Position].Kind != sql::TokenKind::Operator || Tokens[Position].Text != op)
            return false;
        ++Position;
        return true;
    }
    bool IsOp(std::string_view op) const
    {
        return !AtEnd() && Tokens[Position].Kind == sql::TokenKind::Operator && Tokens[Position].Text == op;
    }
    void ExpectOp(std::string_view op, int number = 0)
    {
        if (!AcceptOp(op))
            Fail(number);
    }
    std::string Name(int number = 0)
    {
        // Both plain identifiers and bracketed tokens are taken as names, so an unbracketed
        // keyword in a name position is accepted too.
        if (AtEnd()
            || (Tokens[Position].Kind != sql::TokenKind::Identifier && Tokens[Position].Kind != sql::TokenKind::Bracketed))
            Fail(number);
        return Tokens[Position++].Text;
    }
    int Number(int number = 0)
    {
        if (AtEnd() || Tokens[Position].Kind != sql::TokenKind::Number)
            Fail(number);
        // A number std::stoi cannot convert, such as one too large for int, raises the clause's
        // syntax error instead of a library exception.
        try {
            return std::stoi(Tokens[Position++].Text);
        } catch (const std::exception&) {
            Fail(number);
        }
    }
    // A whole number with an optional sign.
    std::int64_t SignedNumber(int number = 0)
    {
        const bool negative = AcceptOp("-");
        if (!negative)
            AcceptOp("+");
        if (AtEnd() || Tokens[Position].Kind != sql::TokenKind::Number)
            Fail(number);
        const std::string& digits = Tokens[Position++].Text;
        // Only digits may follow the sign, so "1.5" fails here even though stoll would read the
        // leading 1; "-5" gives -5.
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            Fail(number);
        try {
            const std::int64_t value = std::stoll(digits);
            return negative ? -value : value;
        } catch (const std::exception&) {
            Fail(number);
        }
    }
    void ExpectEnd()
    {
        if (!AtEnd())
            Fail();
    }
    // The statement's own text from token `first` up to the current token.
    std::string TextFrom(std::size_t first) const
    {
        const std::size_t begin = Tokens[first].Offset;
        // The slice runs up to the start of the next token, so the whitespace before it is
        // included and then trimmed. For example, "DEFAULT 5 NOT NULL" with first at 5 slices "5 "
        // and returns "5".
        const std::size_t end = AtEnd() ? Text.size() : Tokens[Position].Offset;
        std::string text(Text.substr(begin, end - begin));
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
            text.pop_back();
        return text;
    }
    std::size_t Here() const { return Position; }
    // Moves past the current token whatever its kind; past the end it only keeps AtEnd true.
    void Skip() { ++Position; }

private:
    std::string_view Text;
    std::vector<sql::Token> Tokens;
    std::size_t Position = 0;
    int Error;
};

// "(a [ASC|DESC], b, ...)"
std::vector<std::pair<std::string, bool>> ReadKeyColumns(Reader& in, int error, bool orderAllowed)
{
    std::vector<std::pair<std::string, bool>> columns;
    in.ExpectOp("(", error);
    do {
        std::string name = in.Name(error);
        bool descending = false;
        // Without orderAllowed, ASC and DESC are not read, so in a constraint or REFERENCES list
        // they fail as the token after a name.
        if (orderAllowed && in.Accept("DESC"))
            descending = true;
        else if (orderAllowed)
            in.Accept("ASC");
        columns.emplace_back(std::move(name), descending);
    } while (in.AcceptOp(","));
    in.ExpectOp(")", error);
    return columns;
}

// TYPE[(size[, scale])]
void ReadType(Reader& in, ColumnSpec& column)
{
    const std::string typeName = in.Name(errFieldSyntax);
    column.Type = sql::ParameterTypeCode(typeName);
    // A type name that ParameterTypeCode does not know yields 0 and is a field syntax error.
    if (column.Type == 0)
        in.Fail(errFieldSyntax);
    // COUNTER and AUTOINCREMENT take "(first, step)" instead of a size, e.g. COUNTER(100, -1)
    // gives Numbering (100, -1).
    column.AutoIncrement = SameName(typeName, "COUNTER") || SameName(typeName, "AUTOINCREMENT");
    if (!in.AcceptOp("("))
        return;
    if (column.AutoIncrement) {
        const std::int64_t start = in.SignedNumber(errFieldSyntax);
        in.ExpectOp(",", errFieldSyntax);
        const std::int64_t step = in.SignedNumber(errFieldSyntax);
        in.ExpectOp(")", errFieldSyntax);
        column.Numbering.emplace(start, step);
        return;
    }
    // For other types the first number is a size. It is kept for text and binary, read and dropped
    // for decimal and double, and an error for any other type, so TEXT(50) gives Size 50 while
    // LONG(4) fails.
    const int first = in.Number(errFieldSyntax);
    if (in.AcceptOp(","))
        in.Number(errFieldSyntax);  // the scale of a decimal, which numbers here do not keep
    in.ExpectOp(")", errFieldSyntax);
    if (column.Type == dbText || column.Type == dbBinary)
        column.Size = first;
    else if (column.Type != dbDecimal && column.Type != dbDouble)
        in.Fail(errFieldSyntax);  // a size on a type of fixed size
}

// Tokens that begin another constraint of the column or end its definition; this is where a
// DEFAULT expression outside parentheses stops.
bool EndsColumnClause(const Reader& in)
{
    return in.AtEnd() || in.IsOp(",") || in.IsOp(")") || in.IsWord("NOT") || in.IsWord("CONSTRAINT")
        || in.IsWord("PRIMARY") || in.IsWord("UNIQUE") || in.IsWord("REFERENCES") || in.IsWord("WITH");
}

// [CONSTRAINT name] PRIMARY KEY | UNIQUE | FOREIGN KEY | REFERENCES; false
// when none follows (the name, if any, read). REFERENCES is left for
// ReadReferences.
bool ReadKeyKind(Reader& in, KeySpec& key)
{
    // A CONSTRAINT name not followed by one of the four kinds stays in key and the function
    // returns false, which lets callers choose the error by whether a name was read.
    if (in.Accept("CONSTRAINT"))
        key.Name = in.Name(errConstraintSyntax);
    if (in.Accept("PRIMARY")) {
        in.Expect("KEY", errConstraintSyntax);
        key.Primary = key.Unique = true;
        return true;
    }
    if (in.Accept("UNIQUE")) {
        key.Unique = true;
        return true;
    }
    if (in.Accept("FOREIGN")) {
        in.Expect("KEY", errConstraintSyntax);
        key.Foreign = true;
        return true;
    }
    // REFERENCES is only looked at and not consumed, because ReadReferences expects it itself;
    // FOREIGN KEY is consumed here.
    if (in.IsWord("REFERENCES")) {
        key.Foreign = true;
        return true;
    }
    return false;
}

// REFERENCES table [(columns)] [ON UPDATE | ON DELETE CASCADE | NO ACTION]...
void ReadReferences(Reader& in, KeySpec& key)
{
    in.Expect("REFERENCES", errConstraintSyntax);
    key.References = in.Name(errConstraintSyntax);
    if (in.IsOp("("))
        for (auto& [name, descending] : ReadKeyColumns(in, errConstraintSyntax, false))
            key.ReferencedColumns.push_back(std::move(name));
    // ON clauses are read one after another. CASCADE adds its flag and NO ACTION adds none, so
    // repeated clauses are accepted and flags only accumulate.
    while (in.Accept("ON")) {
        // After ON, anything other than UPDATE must be DELETE, or the constraint syntax error is
        // raised.
        const int cascade = in.Accept("UPDATE") ? dbRelationUpdateCascade
            : (in.Expect("DELETE", errConstraintSyntax), dbRelationDeleteCascade);
        if (in.Accept("CASCADE")) {
            key.RelationAttributes |= cascade;
        } else {
            in.Expect("NO", errConstraintSyntax);
            in.Expect("ACTION", errConstraintSyntax);
        }
    }
}

// A column definition with its own constraints; keys it declares are added
// to `keys`.
ColumnSpec ReadColumn(Reader& in, std::vector<KeySpec>& keys)
{
    ColumnSpec column;
    column.Name = in.Name(errFieldSyntax);
    ReadType(in, column);
    // Column clauses may come in any order until a comma or a closing parenthesis ends the column.
    while (!in.AtEnd() && !in.IsOp(",") && !in.IsOp(")")) {
        if (in.Accept("NOT")) {
            in.Expect("NULL", errFieldSyntax);
            column.Required = true;
        } else if (in.Accept("NULL")) {
        } else if (in.Accept("DEFAULT")) {
            // The first token after DEFAULT is always taken, even a word that would otherwise end
            // the clause. After that, parentheses are counted so that a comma inside something
            // like DEFAULT Format(x, 'y') does not end it.
            const std::size_t first = in.Here();
            if (in.AtEnd())
                in.Fail(errFieldSyntax);
            in.Skip();
            int depth = 0;
            while (!in.AtEnd() && (depth > 0 || !EndsColumnClause(in))) {
                if (in.IsOp("("))
                    ++depth;
                else if (in.IsOp(")"))
                    --depth;
                in.Skip();
            }
            column.Default = in.TextFrom(first);
        } else if (in.Accept("WITH")) {
            if (!in.Accept("COMPRESSION") && !in.Accept("COMP"))
                in.Fail(errFieldSyntax);  // texts are kept as they are here
        } else {
            // Anything else must be a column constraint; its key covers just this column, e.g. "id
            // LONG PRIMARY KEY" adds a primary key on (id).
            KeySpec key;
            if (ReadKeyKind(in, key)) {
                key.Columns.emplace_back(column.Name, false);
                if (key.Foreign)
                    ReadReferences(in, key);
                keys.push_back(std::move(key));
            } else if (in.Accept("NOT")) {
                in.Expect("NULL", errConstraintSyntax);
                column.Required = true;
            } else {
                // Unknown text is a field error, or a constraint error once a CONSTRAINT name has
                // been read.
                in.Fail(key.Name.empty() ? errFieldSyntax : errConstraintSyntax);
            }
        }
    }
    return column;
}

// [CONSTRAINT name] PRIMARY KEY (...) | UNIQUE (...) | FOREIGN KEY ...
KeySpec ReadTableConstraint(Reader& in)
{
    KeySpec key;
    if (!ReadKeyKind(in, key))
        in.Fail(errConstraintSyntax);
    // Unlike a column constraint, a table constraint always lists its columns in parentheses, and
    // ASC or DESC are not accepted.
    key.Columns = ReadKeyColumns(in, errConstraintSyntax, false);
    if (key.Foreign)
        ReadReferences(in, key);
    return key;
}

bool StartsTableConstraint(const Reader& in)
{
    return in.IsWord("CONSTRAINT") || in.IsWord("PRIMARY") || in.IsWord("UNIQUE") || in.IsWord("FOREIGN");
}

// The name the engine gives an unnamed key: "PrimaryKey" or its first
// column's, with a number when an index of the table has it already.
std::string KeyName(const KeySpec& key, const std::vector<std::string>& taken)
{
    const std::string base = key.Primary ? "PrimaryKey" : key.Columns.front().first;
    std::string name = base;
    // Tries the base name, then base1, base2 and so on until no taken name matches under SameName;
    // e.g. with "PrimaryKey" taken, an unnamed primary key becomes "PrimaryKey1".
    for (int number = 1;; ++number) {
        bool used = false;
        for (const std::string& other : taken)
            used = used || SameName(other, name);
        if (!used)
            return name;
        name = base + std::to_string(number);
    }
}

void AppendField(const TableDefPtr& table, const ColumnSpec& column)
{
    // The field's properties are set from the spec before it is appended; an empty Default is left
    // unset.
    FieldPtr field = table->CreateField(column.Name, column.Type, column.Size);
    if (column.AutoIncrement)
        field->SetAttributes(dbAutoIncrField);
    if (column.Required)
        field->SetRequired(true);
    if (!column.Default.empty())
        field->SetDefaultValue(column.Default);
    table->Fields().Append(field);
}

// A numbered column's first number and step, once its table is stored.
void ApplyNumbering(SqliteDatabase& database, const std::string& tableName, const ColumnSpec& column)
{
    // Only COUNTER(first, step) columns carry Numbering. The stored table and column are looked up
    // by name, so this can run only after TableDefs().Append or Fields().Append has stored them.
    if (!column.Numbering)
        return;
    const catalog::TableInfo* table = database.Catalog().FindTable(tableName);
    const catalog::ColumnDef* stored = table->FindColumn(column.Name);
    catalog::SetIncrement(database.Sql(), database.CatalogForChange(), table->Id, stored->Id,
                          column.Numbering->first, column.Numbering->second);
}

void AppendIndex(const TableDefPtr& table, KeySpec key)
{
    // Taken names come from the table's indexes at this moment, so two unnamed UNIQUE keys on the
    // same first column get "a" and "a1" as each is appended in turn.
    if (key.Name.empty()) {
        std::vector<std::string> taken;
        for (int i = 0; i < table->Indexes().Count(); ++i)
            taken.push_back(table->Indexes().Item(i)->Name());
        key.Name = KeyName(key, taken);
    }
    // DISALLOW NULL is carried out by making each indexed field required, not through the index.
    if (key.DisallowNull)
        for (const auto& [name, descending] : key.Columns)
            table->Fields().Item(name)->SetRequired(true);
    IndexPtr index = table->CreateIndex(key.Name);
    index->SetPrimary(key.Primary);
    // A primary key is always unique as well.
    index->SetUnique(key.Unique || key.Primary);
    for (const auto& [name, descending] : key.Columns) {
        FieldPtr field = index->CreateField(name);
        if (descending)
            field->SetAttributes(dbDescending);
        index->Fields().Append(field);
    }
    table->Indexes().Append(index);
}

// A foreign key made a relation through Relations, as a caller of the
// object model makes it. An unnamed one is named after the two tables.
void AppendRelation(SqliteDatabase& database, const std::string& tableName, const KeySpec& key)
{
    // The referenced table is looked up in the catalog, so it must already be stored when this
    // runs.
    const catalog::TableInfo* primary = database.Catalog().FindTable(key.References);
    if (!primary)
        Raise(errNoSuchTableOrConstraint, "Cannot find table or constraint.", DatabaseSource);
    std::vector<std::string> referenced = key.ReferencedColumns;
    // When no columns are named, the referenced side is the primary table's primary key columns in
    // index order; a table without a primary key raises 3372.
    if (referenced.empty()) {
        const catalog::IndexDef* primaryKey = primary->PrimaryIndex();
        if (!primaryKey)
            Raise(3372, "No unique index found for the referenced field of the primary table.", DatabaseSource);
        for (const catalog::IndexColumn& column : primaryKey->Columns)
            referenced.push_back(primary->ColumnById(column.ColumnId)->Name);
    }
    // Columns are matched by position, so the counts must agree; e.g. FOREIGN KEY (a, b)
    // REFERENCES t2 needs two columns on t2's side.
    if (referenced.size() != key.Columns.size())
        Raise(3368, "Relationship must be on the same number of fields with the same data types.", DatabaseSource);
    std::string name = key.Name;
    // An unnamed relation tries References followed by the table name, then the same with 1, 2 and
    // so on appended, until no relation has that name. For example, t2 referenced from t gives
    // "t2t", or "t2t1" if "t2t" exists.
    for (int number = 0; name.empty(); ++number) {
        const std::string candidate = key.References + tableName + (number ? std::to_string(number) : "");
        if (!database.Catalog().FindRelation(candidate))
            name = candidate;
    }
    // The referenced table is the primary side and the statement's table the foreign side; each
    // field pairs a referenced column with the key column at the same position.
    RelationPtr relation = database.CreateRelation(name, key.References, tableName, key.RelationAttributes);
    for (std::size_t i = 0; i < referenced.size(); ++i) {
        FieldPtr field = relation->CreateField(referenced[i]);
        field->SetForeignName(key.Columns[i].first);
        relation->Fields().Append(field);
    }
    database.Relations().Append(relation);
}

// The indexes a statement declares on its table, then its relations.
void AppendKeys(SqliteDatabase& database, const TableDefPtr& table, std::vector<KeySpec> keys)
{
    // keys is taken by value because AppendIndex consumes index specs; foreign specs are left
    // intact for the second pass.
    for (KeySpec& key : keys)
        if (!key.Foreign)
            AppendIndex(table, std::move(key));
    for (const KeySpec& key : keys)
        if (key.Foreign)
            AppendRelation(database, table->Name(), key);
}

TableDefPtr StoredTable(SqliteDatabase& database, const std::string& name)
{
    const catalog::TableInfo* table = database.Catalog().FindTable(name);
    // System tables are reported as missing, and linked tables are refused, before the definition
    // is fetched by name.
    if (!table || table->IsSystem())
        Raise(errNoSuchTableOrConstraint, "Cannot find table or constraint.", DatabaseSource);
    if (table->IsLink())
        Raise(3611, "Cannot execute data definition statements on linked data sources.", DatabaseSource);
    return database.TableDefs().Item(name);
}

void CreateTable(SqliteDatabase& database, Reader& in)
{
    const std::string name = in.Name(errCreateTableSyntax);
    std::vector<ColumnSpec> columns;
    std::vector<KeySpec> keys;
    in.ExpectOp("(", errCreateTableSyntax);
    do {
        if (StartsTableConstraint(in))
            keys.push_back(ReadTableConstraint(in));
        else
            columns.push_back(ReadColumn(in, keys));
    } while (in.AcceptOp(","));
    in.ExpectOp(")", errCreateTableSyntax);
    in.ExpectEnd();
    // Duplicate column names are rejected before anything is created, by comparing each column
    // with those before it.
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(columns[i].Name, columns[j].Name))
                Raise(3191, "Cannot define field more than once.", DatabaseSource);

    // Fields and indexes are set on the definition before TableDefs().Append stores it; numbering
    // and relations follow because they look up the stored table in the catalog.
    TableDefPtr table = database.CreateTableDef(name, 0, "", "");
    for (const ColumnSpec& column : columns)
        AppendField(table, column);
    for (KeySpec& key : keys)
        if (!key.Foreign)
            AppendIndex(table, std::move(key));
    database.TableDefs().Append(table);
    for (const ColumnSpec& column : columns)
        ApplyNumbering(database, name, column);
    for (const KeySpec& key : keys)
        if (key.Foreign)
            AppendRelation(database, name, key);
}

void CreateIndex(SqliteDatabase& database, Reader& in)
{
    KeySpec key;
    key.Unique = in.Accept("UNIQUE");
    // The keywords and names here use the statement-wide CREATE INDEX error that
    // ExecuteDataDefinition chose when the word after CREATE was not TABLE.
    in.Expect("INDEX");
    key.Name = in.Name();
    in.Expect("ON");
    const std::string tableName = in.Name();
    key.Columns = ReadKeyColumns(in, errCreateIndexSyntax, true);
    // Only one WITH option is read; IGNORE NULL is accepted and changes nothing.
    if (in.Accept("WITH")) {
        if (in.Accept("PRIMARY")) {
            key.Primary = key.Unique = true;
        } else if (in.Accept("DISALLOW")) {
            in.Expect("NULL");
            key.DisallowNull = true;
        } else {
            in.Expect("IGNORE");
            in.Expect("NULL");
        }
    }
    in.ExpectEnd();
    // The table is looked up only after the whole statement has parsed, so a syntax error is
    // reported ahead of a missing table.
    AppendIndex(StoredTable(database, tableName), std::move(key));
}

void ChangeColumnType(SqliteDatabase& database, const TableDefPtr& table, const ColumnSpec& column)
{
    const catalog::TableInfo* info = database.Catalog().FindTable(table->Name());
    const catalog::ColumnDef* stored = info->FindColumn(column.Name);
    if (!stored)
        Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
    // A column may keep its numbering, but a column that is not already numbered cannot become
    // COUNTER; other checks are left to catalog::ChangeColumnType.
    if (column.AutoIncrement && !stored->AutoIncrement())
        Raise(errInvalidOperation, "Invalid operation. A field holding values cannot become numbered.",
              DatabaseSource);
    catalog::ChangeColumnType(database.Sql(), database.CatalogForChange(), info->Id, stored->Id, column.Type,
                              column.Size);
}

void AlterTable(SqliteDatabase& database, Reader& in)
{
    // The table is fetched before the action word is read, so a missing table is reported ahead of
    // any syntax error later in the statement.
    const TableDefPtr table = StoredTable(database, in.Name());
    if (in.Accept("ADD")) {
        if (StartsTableConstraint(in)) {
            AppendKeys(database, table, {ReadTableConstraint(in)});
        } else {
            in.Accept("COLUMN");
            std::vector<KeySpec> keys;
            const ColumnSpec column = ReadColumn(in, keys);
            // The duplicate check looks for the name among the table's stored columns in the
            // catalog.
            if (database.Catalog().FindTable(table->Name())->FindColumn(column.Name))
                Raise(3380, "Field '" + column.Name + "' already exists in table '" + table->Name() + "'.",
                      DatabaseSource);
            AppendField(table, column);
            ApplyNumbering(database, table->Name(), column);
            // Keys from the column's own constraints are added once the field exists.
            AppendKeys(database, table, std::move(keys));
        }
    } else if (in.Accept("ALTER")) {
        in.Accept("COLUMN");
        ColumnSpec column;
        column.Name = in.Name(errFieldSyntax);
        ReadType(in, column);
        // ALTER COLUMN takes only a type; any constraint after it fails at the ExpectEnd below.
        ChangeColumnType(database, table, column);
        // COUNTER(n, step) on a numbered field restarts its numbering at n.
        ApplyNumbering(database, table->Name(), column);
    } else if (in.Accept("DROP")) {
        if (in.Accept("CONSTRAINT")) {
            const std::string name = in.Name(errConstraintSyntax);
            in.ExpectEnd();
            // The name is first looked for among the table's indexes; only when none matches is it
            // taken as a relation, which must involve this table on either side.
            for (int i = 0; i < table->Indexes().Count(); ++i)
                if (SameName(table->Indexes().Item(i)->Name(), name)) {
                    table->Indexes().Delete(name);
                    return;
                }
            const catalog::RelationDef* relation = database.Catalog().FindRelation(name);
            const int tableId = database.Catalog().FindTable(table->Name())->Id;
            if (!relation || !relation->Involves(tableId))
                Raise(errNoSuchTableOrConstraint, "Cannot find table or constraint.", DatabaseSource);
            database.Relations().Delete(name);
            return;
        }
        // Otherwise DROP removes a field. The DROP branches check the end of the statement
        // themselves and return before the shared ExpectEnd.
        in.Accept("COLUMN");
        const std::string name = in.Name(errFieldSyntax);
        in.ExpectEnd();
        table->Fields().Delete(name);
        return;
    } else {
        in.Fail();
    }
    in.ExpectEnd();
}

} // namespace

void ExecuteDataDefinition(SqliteDatabase& database, std::string_view statement)
{
    // The probe reader only looks at the first word to choose the default error. The real reader
    // starts past that first word whatever it is, and is rebuilt with the CREATE INDEX error when
    // CREATE is not followed by TABLE.
    Reader probe(statement, errCreateTableSyntax);
    const bool create = probe.Accept("CREATE");
    Reader in(statement, create ? errCreateTableSyntax : errAlterTableSyntax);
    in.Skip();
    if (create && !in.IsWord("TABLE"))
        in = Reader(statement, errCreateIndexSyntax), in.Skip();
    try {
        // The savepoint covers every change the statement makes; Commit is reached only when
        // parsing and all changes have succeeded.
        sqlite::Savepoint whole(database.Sql(), "jet.ddl");
        if (!create) {
            // Any first word other than CREATE is handled as ALTER here and must be followed by
            // TABLE.
            in.Expect("TABLE");
            AlterTable(database, in);
        } else if (in.Accept("TABLE")) {
            CreateTable(database, in);
        } else {
            CreateIndex(database, in);
        }
        whole.Commit();
    } catch (...) {
        // What the statement changed before it failed is undone; the
        // catalog is read again so that it matches the file.
        database.CatalogForChange() = catalog::Load(database.Sql());
        database.NoteWrite();
        throw;
    }
    database.NoteWrite();
}

} // namespace jet::impl
