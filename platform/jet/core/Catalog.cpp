// The catalog read and made: a new file's catalog tables, the catalog loaded
// from a file, and the names, types and SQL of its definitions. The changes
// of definitions stand in CatalogTableDefs.cpp and CatalogQueries.cpp.
#include "platform/jet/core/Catalog.h"

#include "platform/jet/core/CatalogStore.h"
#include "platform/jet/Collation.h"
#include "platform/jet/Collection.h"
#include "platform/jet/Constants.h"
#include "platform/jet/EngineError.h"
#include "platform/jet/sql/JetSql.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace jet::catalog {
namespace {

using sqlite::Connection;
using sqlite::QuoteIdentifier;
using sqlite::QuoteText;

// The tables every new file gets, run in one Exec inside Create's transaction. Start and Increment
// default to 1, so an insert into "jet.columns" that names neither still numbers 1, 2, 3.
constexpr const char* CatalogSchema = R"(
CREATE TABLE "jet.info" (Name TEXT PRIMARY KEY, Value);
CREATE TABLE "jet.tables" (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Attributes INTEGER NOT NULL,
    Connect TEXT NOT NULL, SourceTable TEXT NOT NULL, DateCreated REAL NOT NULL, LastUpdated REAL NOT NULL);
CREATE TABLE "jet.columns" (TableId INTEGER NOT NULL, Id INTEGER NOT NULL, Ordinal INTEGER NOT NULL,
    Name TEXT NOT NULL, Type INTEGER NOT NULL, Size INTEGER NOT NULL, Attributes INTEGER NOT NULL,
    Required INTEGER NOT NULL, DefaultValue TEXT NOT NULL, Seed INTEGER NOT NULL, Start INTEGER NOT NULL DEFAULT 1,
    Increment INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (TableId, Id));
CREATE TABLE "jet.indexes" (TableId INTEGER NOT NULL, Id INTEGER NOT NULL, Name TEXT NOT NULL,
    IsPrimary INTEGER NOT NULL, IsUnique INTEGER NOT NULL, PRIMARY KEY (TableId, Id));
CREATE TABLE "jet.indexcolumns" (TableId INTEGER NOT NULL, IndexId INTEGER NOT NULL, Position INTEGER NOT NULL,
    ColumnId INTEGER NOT NULL, Descending INTEGER NOT NULL, PRIMARY KEY (TableId, IndexId, Position));
CREATE TABLE "jet.properties" (TableId INTEGER NOT NULL, ColumnId INTEGER NOT NULL, Name TEXT NOT NULL,
    Type INTEGER NOT NULL, Value, PRIMARY KEY (TableId, ColumnId, Name));
CREATE TABLE "jet.queries" (Name TEXT PRIMARY KEY, SQL TEXT NOT NULL, DateCreated REAL NOT NULL,
    LastUpdated REAL NOT NULL);
)";

// Every catalog table a file may have, in the order AddSystemTables lists them and gives them ids.
// ReadCatalogTables probes each name, so a table missing here is neither read by Load nor shown as
// a system table.
constexpr const char* CatalogTables[] = {"jet.columns",     "jet.indexcolumns",    "jet.indexes",
                                         "jet.info",        "jet.passthrough",     "jet.properties",
                                         "jet.queries",     "jet.relationcolumns", "jet.relations",
                                         "jet.tables"};

// The catalog tables a file has, by name: files made by older versions lack
// some of them, and some of their columns.
using CatalogTableColumns = std::map<std::string, DeclaredColumns, std::less<>>;

// A table the schema lacks gives an empty table_info and is left out of the map, so Load can ask
// the map whether an optional table such as "jet.passthrough" or "jet.relations" exists before it
// queries it.
CatalogTableColumns ReadCatalogTables(Connection& db, const std::string& schema)
{
    CatalogTableColumns tables;
    for (const char* name : CatalogTables)
        if (DeclaredColumns columns = ColumnsOf(db, schema, name); !columns.empty())
            tables.emplace(name, std::move(columns));
    return tables;
}

// The words an identifier token may be in a default without naming a column, matched with
// SameName.
bool IsExpressionWord(std::string_view word)
{
    for (const char* known : {"True", "False", "Null", "And", "Or", "Not", "Is", "Like", "Between", "In", "Mod"})
        if (SameName(word, known))
            return true;
    return false;
}

// Maps an SQLite declared type by substring, as SQLite's affinity rules do: any type holding "INT"
// (also "BIGINT" or "POINT") becomes Long, then "REAL" becomes Double, and everything else becomes
// Memo. That includes TEXT, BLOB and an empty declared type.
int ColumnTypeOfDeclared(const std::string& declared)
{
    std::string upper;
    for (char c : declared)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("INT") != std::string::npos)
        return dbLong;
    if (upper.find("REAL") != std::string::npos)
        return dbDouble;
    if (upper.find("TEXT") != std::string::npos)
        return dbMemo;
    return dbMemo;
}

// The catalog tables themselves, listed as system objects.
void AddSystemTables(const CatalogTableColumns& tables, Catalog& catalog)
{
    // The system tables get ids counting down from -1 over the tables the file has, in
    // CatalogTables order. If "jet.passthrough" is missing, "jet.properties" gets -5 instead of
    // -6, so these ids depend on the file.
    int id = -1;
    for (const char* name : CatalogTables) {
        const auto found = tables.find(std::string_view(name));
        if (found == tables.end())
            continue;
        TableInfo table;
        table.Id = id--;
        table.Name = name;
        table.Attributes = dbSystemObject;
        // Column ids run from 1 in the order table_info gives the columns.
        int columnId = 1;
        for (const auto& [columnName, declaredType] : found->second) {
            ColumnDef column;
            column.Id = columnId++;
            column.Name = columnName;
            column.Type = ColumnTypeOfDeclared(declaredType);
            // Memo columns are listed as variable-length and every other mapped type as fixed.
            column.Attributes = column.Type == dbMemo ? dbVariableField : dbFixedField;
            table.Columns.push_back(column);
        }
        catalog.Tables.push_back(std::move(table));
    }
}

} // namespace

std::string Schema(const std::string& schema)
{
    // The prefix a statement puts before a catalog table's name: the quoted schema followed by a
    // dot, so "main" gives the quoted main and then ".".
    return QuoteIdentifier(schema) + ".";
}

DeclaredColumns ColumnsOf(Connection& db, const std::string& schema, const char* table)
{
    DeclaredColumns declared;
    // table_info returns one row per column; result column 1 is the name and 2 the declared type,
    // which is empty when the column was declared without one.
    sqlite::Statement columns = db.Prepare("PRAGMA " + QuoteIdentifier(schema) + ".table_info(" + QuoteText(table) + ")");
    while (columns.Step())
        declared.emplace_back(columns.ColumnText(1), columns.ColumnText(2));
    return declared;
}

bool HasColumn(const DeclaredColumns& columns, std::string_view column)
{
    // An exact, case-sensitive match, unlike the SameName lookups below. It is meant for the
    // catalog's own column names.
    return std::any_of(columns.begin(), columns.end(), [&](const auto& declared) { return declared.first == column; });
}

bool ColumnDef::AutoIncrement() const
{
    return (Attributes & dbAutoIncrField) != 0;
}

bool RelationDef::Enforced() const
{
    // Enforced unless the don't-enforce bit is set, so an Attributes of 0 means enforced.
    return (Attributes & dbRelationDontEnforce) == 0;
}

bool TableInfo::IsSystem() const
{
    // True only when every bit of dbSystemObject is set in Attributes.
    return (Attributes & dbSystemObject) == dbSystemObject;
}

const ColumnDef* TableInfo::FindColumn(std::string_view name) const
{
    // A linear scan by SameName that returns the first match. The pointer points into Columns, so
    // it stops being valid once that vector changes or the TableInfo moves.
    for (const ColumnDef& column : Columns)
        if (SameName(column.Name, name))
            return &column;
    return nullptr;
}

const ColumnDef* TableInfo::ColumnById(int id) const
{
    for (const ColumnDef& column : Columns)
        if (column.Id == id)
            return &column;
    return nullptr;
}

const IndexDef* TableInfo::FindIndex(std::string_view name) const
{
    for (const IndexDef& index : Indexes)
        if (SameName(index.Name, name))
            return &index;
    return nullptr;
}

const IndexDef* TableInfo::PrimaryIndex() const
{
    // The first index marked primary. Nothing here stops a table from holding two.
    for (const IndexDef& index : Indexes)
        if (index.Primary)
            return &index;
    return nullptr;
}

bool TableInfo::InPrimaryKey(int columnId) const
{
    // A table with no primary index has no key columns, so the answer is false for every id.
    const IndexDef* primary = PrimaryIndex();
    if (!primary)
        return false;
    for (const IndexColumn& column : primary->Columns)
        if (column.ColumnId == columnId)
            return true;
    return false;
}

const TableInfo* Catalog::FindTable(std::string_view name) const
{
    // A scan in vector order. After Load sorts, this is name order, and system tables are found
    // here like stored ones.
    for (const TableInfo& table : Tables)
        if (SameName(table.Name, name))
            return &table;
    return nullptr;
}

const TableInfo* Catalog::TableById(int id) const
{
    for (const TableInfo& table : Tables)
        if (table.Id == id)
            return &table;
    return nullptr;
}

const RelationDef* Catalog::FindRelation(std::string_view name) const
{
    for (const RelationDef& relation : Relations)
        if (SameName(relation.Name, name))
            return &relation;
    return nullptr;
}

const QueryInfo* Catalog::FindQuery(std::string_view name) const
{
    for (const QueryInfo& query : Queries)
        if (SameName(query.Name, name))
            return &query;
    return nullptr;
}

std::string IndexSqlName(int tableId, int indexId)
{
    // Table 3, index 2 gives the quoted name "jet.ix.3.2". Ids, not names, are used, so a rename
    // of the table or index keeps the SQLite index name.
    return QuoteIdentifier("jet.ix." + std::to_string(tableId) + "." + std::to_string(indexId));
}

void CheckName(std::string_view name)
{
    // The byte length is capped first at 256, the most UTF-8 bytes 64 characters can take.
    // Characters are then counted as bytes that are not continuation bytes (top bits 10). For
    // example, "Größe" is 7 bytes and 5 characters.
    bool valid = !name.empty() && name.size() <= 64 * 4 && name.front() != ' ';
    std::size_t characters = 0;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only ASCII control bytes and DEL are refused among the byte values. Bytes of 0x80 and
        // above pass, so non-ASCII letters are allowed.
        if (byte < 0x20 || byte == 0x7F || c == '.' || c == '!' || c == '`' || c == '[' || c == ']')
            valid = false;
        if ((byte & 0xC0) != 0x80)
            ++characters;
    }
    // The loop always runs to the end, so the character count is complete even after an invalid
    // byte has been seen.
    if (!valid || characters > 64)
        throw EngineError(errWrongName,
                          "'" + std::string(name) + "' is not a valid name. Make sure that it does not include "
                          "invalid characters or punctuation and that it is not too long.",
                          "DAO.TableDef");
}

bool IsTextType(int daoType)
{
    return daoType == dbText || daoType == dbMemo || daoType == dbChar;
}

int FixedSize(int daoType)
{
    switch (daoType) {
    case dbBoolean:
    case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong:
    case dbSingle: return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
    case dbBigInt: return 8;
    case dbDecimal:
    case dbGUID: return 16;
    default: return 0;
    }
}

std::string SqlType(int daoType)
{
    // Any type not listed, such as dbSingle, dbDouble, dbDate or dbDecimal, falls to REAL.
    switch (daoType) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbBigInt: return "INTEGER";
    case dbText:
    case dbMemo:
    case dbChar: return "TEXT COLLATE JET_NOCASE";
    // Currency is kept as its exact text, ordered by value (DecimalText.h).
    case dbCurrency: return "TEXT COLLATE JET_CURRENCY";
    case dbBinary:
    case dbLongBinary:
    case dbVarBinary:
    case dbGUID: return "BLOB";
    default: return "REAL";
    }
}

std::string DefaultSql(int daoType, const std::string& expression)
{
    // Strips the leading blanks, one leading "=", and the trailing blanks. Blanks after the "="
    // stay, so "  = 5 " becomes " 5", which the tokenizer takes as it is.
    std::string_view text = expression;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '=')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // An expression that is empty after trimming means no default, and the caller gets an empty
    // string.
    if (text.empty())
        return "";
    // A bare word that is not a function call would name a column, which a
    // default cannot: a text field takes the word as its text, as the old
    // engine's users wrote such defaults.
    bool bareWord = false;
    try {
        const std::vector<sql::Token> tokens = sql::Tokenize(text);
        // A bracketed name always counts as a bare word. An identifier counts unless a "(" follows
        // it or it is one of IsExpressionWord's words. So "Yes" is bare, "Now()" is a call and
        // "Null" is a known word.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const bool call = i + 1 < tokens.size() && tokens[i + 1].Kind == sql::TokenKind::Operator
                && tokens[i + 1].Text == "(";
            if (tokens[i].Kind == sql::TokenKind::Bracketed
                || (tokens[i].Kind == sql::TokenKind::Identifier && !call && !IsExpressionWord(tokens[i].Text)))
                bareWord = true;
        }
    } catch (const EngineError&) {
        // A text the tokenizer rejects is handled like a bare word: a text field keeps it quoted
        // verbatim, and any other type raises errSyntax.
        bareWord = true;
    }
    if (bareWord) {
        // For a text field, "Yes" becomes the quoted literal 'Yes' rather than a reference to a
        // column named Yes.
        if (IsTextType(daoType))
            return QuoteText(text);
        throw EngineError(errSyntax, "Syntax error in default value '" + std::string(text) + "'.", "DAO.Field");
    }
    // Only text that passed the bare-word check is translated from the old dialect to SQLite SQL.
    return sql::TranslateExpression(text);
}

bool IsOurDatabase(Connection& connection, const std::string& schema)
{
    // Two checks are needed. The header's application id must match, and the schema must hold
    // "jet.tables". A failed Create can leave the id set with no catalog, and that file is refused
    // here.
    sqlite::Statement id = connection.Prepare("PRAGMA " + QuoteIdentifier(schema) + ".application_id");
    if (!id.Step() || id.ColumnInt64(0) != ApplicationId)
        return false;
    sqlite::Statement table = connection.Prepare("SELECT 1 FROM " + Schema(schema)
                                                 + "sqlite_master WHERE type = 'table' AND name = 'jet.tables'");
    return table.Step();
}

bool HeaderIsOurs(const std::string& path)
{
    // SQLite's file header: its 16-byte format text, and at byte 68 the
    // application id, big-endian.
    unsigned char header[72] = {};
    // A file that cannot be opened or is shorter than 72 bytes is not ours.
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    const std::uint32_t id = std::uint32_t(header[68]) << 24 | std::uint32_t(header[69]) << 16
        | std::uint32_t(header[70]) << 8 | header[71];
    // The literal's 15 characters plus its terminating NUL make the 16 bytes compared, matching
    // the header's NUL-terminated format text.
    return std::memcmp(header, "SQLite format 3", 16) == 0 && id == std::uint32_t(ApplicationId);
}

void Create(Connection& connection, const std::string& version, int collatingOrder)
{
    connection.Exec("PRAGMA application_id = " + std::to_string(ApplicationId) + "; PRAGMA journal_mode = DELETE;");
    // IMMEDIATE takes the write lock at once, so no other connection can write between the schema
    // and the info rows.
    connection.Exec("BEGIN IMMEDIATE");
    try {
        connection.Exec(CatalogSchema);
        connection.Exec(PassThroughSchema);
        SetInfo(connection, "Version", Variant(version));
        SetInfo(connection, "CollatingOrder", Variant(collatingOrder));
        // The stamp starts at 1. ReadStamp returns 0 only for a file with no Stamp row.
        SetInfo(connection, "Stamp", Variant(1));
        SetInfo(connection, "Created", Variant::Date(platform::Now()));
        connection.Exec("COMMIT");
    } catch (...) {
        // Any exception, not only EngineError, undoes the partial catalog before being rethrown.
        connection.Exec("ROLLBACK");
        throw;
    }
}

void SetInfo(Connection& connection, const std::string& name, const Variant& value)
{
    // INSERT OR REPLACE on the primary key Name overwrites an existing entry. The table name is
    // unqualified, unlike the reads in ReadStamp and Load, which name a schema.
    sqlite::Statement write = connection.Prepare("INSERT OR REPLACE INTO \"jet.info\" (Name, Value) VALUES (?, ?)");
    write.BindText(1, name);
    write.Bind(2, value);
    write.Run();
}

std::int64_t ReadStamp(Connection& connection, const std::string& schema)
{
    sqlite::Statement read = connection.Prepare("SELECT Value FROM " + Schema(schema)
                                                + "\"jet.info\" WHERE Name = 'Stamp'");
    // No Stamp row gives 0, which compares lower than the 1 every newly made file starts with.
    return read.Step() ? read.ColumnInt64(0) : 0;
}

Catalog Load(Connection& connection, const std::string& schema)
{
    Catalog catalog;
    const std::string prefix = Schema(schema);
    // One state of the file throughout, however many statements it takes.
    sqlite::ReadTransaction read(connection);
    // Read first, because which optional tables and columns exist decides the statements below.
    const CatalogTableColumns catalogTables = ReadCatalogTables(connection, schema);
    {
        sqlite::Statement info = connection.Prepare("SELECT Name, Value FROM " + prefix + "\"jet.info\"");
        while (info.Step()) {
            // Unknown names are ignored. A missing row leaves the Catalog default (an empty
            // Version, CollatingOrder and Stamp of 0).
            const std::string_view name = info.ColumnText(0);
            if (name == "Version")
                catalog.Version = std::string(info.ColumnText(1));
            else if (name == "CollatingOrder")
                catalog.CollatingOrder = static_cast<int>(info.ColumnInt64(1));
            else if (name == "Stamp")
                catalog.Stamp = info.ColumnInt64(1);
        }
    }
    // Maps a table id to its position in catalog.Tables. This stays valid only because nothing is
    // sorted until the end, which is why the sorts come after all the child rows are attached.
    std::map<int, std::size_t> byId;
    {
        sqlite::Statement tables = connection.Prepare(
            "SELECT Id, Name, Attributes, Connect, SourceTable, DateCreated, LastUpdated FROM " + prefix
            + "\"jet.tables\"");
        while (tables.Step()) {
            TableInfo table;
            table.Id = static_cast<int>(tables.ColumnInt64(0));
            table.Name = std::string(tables.ColumnText(1));
            table.Attributes = static_cast<int>(tables.ColumnInt64(2));
            table.Connect = std::string(tables.ColumnText(3));
            table.SourceTable = std::string(tables.ColumnText(4));
            table.Created = tables.ColumnDouble(5);
            table.Updated = tables.ColumnDouble(6);
            byId[table.Id] = catalog.Tables.size();
            catalog.Tables.push_back(std::move(table));
        }
    }
    {
        const auto catalogColumns = catalogTables.find("jet.columns");
        // Files made before Start and Increment existed lack these columns. Their auto-increment
        // fields keep the ColumnDef defaults of 1 and 1.
        const bool stepped = catalogColumns != catalogTables.end() && HasColumn(catalogColumns->second, "Increment");
        // Ordering by TableId and Ordinal puts each table's Columns in field order, whatever order
        // the rows were inserted.
        sqlite::Statement columns = connection.Prepare(
            std::string("SELECT TableId, Id, Name, Type, Size, Attributes, Required, DefaultValue")
            + (stepped ? ", Start, Increment" : "") + " FROM " + prefix + "\"jet.columns\" ORDER BY TableId, Ordinal");
        while (columns.Step()) {
            const auto found = byId.find(static_cast<int>(columns.ColumnInt64(0)));
            // Rows whose TableId is not in "jet.tables" are dropped, here and in the properties,
            // indexes and index-columns reads below.
            if (found == byId.end())
                continue;
            ColumnDef column;
            column.Id = static_cast<int>(columns.ColumnInt64(1));
            column.Name = std::string(columns.ColumnText(2));
            column.Type = static_cast<int>(columns.ColumnInt64(3));
            column.Size = static_cast<int>(columns.ColumnInt64(4));
            column.Attributes = static_cast<int>(columns.ColumnInt64(5));
            column.Required = columns.ColumnInt64(6) != 0;
            column.DefaultValue = std::string(columns.ColumnText(7));
            if (stepped) {
                column.Start = columns.ColumnInt64(8);
                column.Increment = columns.ColumnInt64(9);
            }
            catalog.Tables[found->second].Columns.push_back(std::move(column));
        }
    }
    {
        sqlite::Statement properties = connection.Prepare(
            "SELECT TableId, ColumnId, Name, Type, Value FROM " + prefix + "\"jet.properties\" ORDER BY rowid");
        while (properties.Step()) {
            const auto found = byId.find(static_cast<int>(properties.ColumnInt64(0)));
            if (found == byId.end())
                continue;
            TableInfo& table = catalog.Tables[found->second];
            // A property goes to the column whose id matches. A property whose ColumnId matches no
            // column of the table is not kept.
            for (ColumnDef& column : table.Columns) {
                if (column.Id == properties.ColumnInt64(1)) {
                    PropertyDef property;
                    property.Name = std::string(properties.ColumnText(2));
                    property.Type = static_cast<int>(properties.ColumnInt64(3));
                    property.Value = properties.ColumnValue(4);
                    column.Properties.push_back(std::move(property));
                }
            }
        }
    }
    {
        sqlite::Statement indexes = connection.Prepare("SELECT TableId, Id, Name, IsPrimary, IsUnique FROM " + prefix
                                                       + "\"jet.indexes\" ORDER BY TableId, Id");
        while (indexes.Step()) {
            const auto found = byId.find(static_cast<int>(indexes.ColumnInt64(0)));
            if (found == byId.end())
                continue;
            IndexDef index;
            index.Id = static_cast<int>(indexes.ColumnInt64(1));
            index.Name = std::string(indexes.ColumnText(2));
            index.Primary = indexes.ColumnInt64(3) != 0;
            index.Unique = indexes.ColumnInt64(4) != 0;
            catalog.Tables[found->second].Indexes.push_back(std::move(index));
        }
        sqlite::Statement columns = connection.Prepare(
            "SELECT TableId, IndexId, ColumnId, Descending FROM " + prefix
            + "\"jet.indexcolumns\" ORDER BY TableId, IndexId, Position");
        while (columns.Step()) {
            const auto found = byId.find(static_cast<int>(columns.ColumnInt64(0)));
            if (found == byId.end())
                continue;
            for (IndexDef& index : catalog.Tables[found->second].Indexes)
                if (index.Id == columns.ColumnInt64(1))
                    index.Columns.push_back({static_cast<int>(columns.ColumnInt64(2)), columns.ColumnInt64(3) != 0});
        }
    }
    {
        sqlite::Statement queries = connection.Prepare("SELECT Name, SQL, DateCreated, LastUpdated FROM " + prefix
                                                       + "\"jet.queries\"");
        while (queries.Step()) {
            QueryInfo query;
            query.Name = std::string(queries.ColumnText(0));
            query.Sql = std::string(queries.ColumnText(1));
            query.Created = queries.ColumnDouble(2);
            query.Updated = queries.ColumnDouble(3);
            catalog.Queries.push_back(std::move(query));
        }
    }
    // Only files that have "jet.passthrough" are read for it. Queries with no row there keep an
    // empty Connect and ReturnsRecords true.
    if (catalogTables.count("jet.passthrough")) {
        sqlite::Statement sources =
            connection.Prepare("SELECT Name, Connect, ReturnsRecords FROM " + prefix + "\"jet.passthrough\"");
        while (sources.Step())
            for (QueryInfo& query : catalog.Queries)
                if (query.Name == sources.ColumnText(0)) {
                    query.Connect = std::string(sources.ColumnText(1));
                    query.ReturnsRecords = sources.ColumnInt64(2) != 0;
                }
    }
    if (catalogTables.count("jet.relations")) {
        // Relation tables and columns are kept by id as stored. Nothing here checks them against
        // the tables read above.
        sqlite::Statement relations = connection.Prepare("SELECT Name, TableId, ForeignTableId, Attributes FROM "
                                                         + prefix + "\"jet.relations\"");
        while (relations.Step()) {
            RelationDef relation;
            relation.Name = std::string(relations.ColumnText(0));
            relation.TableId = static_cast<int>(relations.ColumnInt64(1));
            relation.ForeignTableId = static_cast<int>(relations.ColumnInt64(2));
            relation.Attributes = static_cast<int>(relations.ColumnInt64(3));
            catalog.Relations.push_back(std::move(relation));
        }
        sqlite::Statement columns = connection.Prepare("SELECT Relation, ColumnId, ForeignColumnId FROM " + prefix
                                                       + "\"jet.relationcolumns\" ORDER BY Relation, Position");
        while (columns.Step())
            for (RelationDef& relation : catalog.Relations)
                if (SameName(relation.Name, columns.ColumnText(0)))
                    relation.Columns.push_back(
                        {static_cast<int>(columns.ColumnInt64(1)), static_cast<int>(columns.ColumnInt64(2))});
        // Relations are sorted only when the file has them, and otherwise stay empty.
        std::sort(catalog.Relations.begin(), catalog.Relations.end(),
                  [](const RelationDef& a, const RelationDef& b) { return CompareText(a.Name, b.Name) < 0; });
    }
    // Added before the sort so that system tables fall among the stored tables by name, as
    // Catalog::Tables promises.
    AddSystemTables(catalogTables, catalog);
    // After this sort, byId no longer matches positions in Tables. It is not used again.
    std::sort(catalog.Tables.begin(), catalog.Tables.end(),
              [](const TableInfo& a, const TableInfo& b) { return CompareText(a.Name, b.Name) < 0; });
    std::sort(catalog.Queries.begin(), catalog.Queries.end(),
              [](const QueryInfo& a, const QueryInfo& b) { return CompareText(a.Name, b.Name) < 0; });
    return catalog;
}

} // namespace jet::catalog
