// A database file of ours reaching ODBC sources: tables linked from a
// source (a table definition whose Connect is an ODBC connect text and whose
// SourceTableName names the source's table) and pass-through queries. The
// file keeps the link; the rows stay at the source. A statement that names
// linked tables of one source and nothing else runs there, the link names
// standing for the source's tables; any other statement runs here, where
// each linked table and pass-through query it names is a virtual table over
// its source (OdbcTableModule.h).
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/Collation.h"
#include "platform/jet/odbc/OdbcDatabase.h"
#include "platform/jet/odbc/OdbcTableModule.h"

namespace jet::impl {
namespace {

// Where a statement goes when it runs at a source: the source for the Connect text its links
// share, and Aliases mapping each link's upper-cased name to that source's table name.
struct OdbcRoute {
    std::shared_ptr<OdbcDatabase> Source;
    OdbcDatabase::Aliases Aliases;
};

// Records the names a statement's translation resolves.
class RecordingResolver : public sql::NameResolver {
public:
    explicit RecordingResolver(const sql::NameResolver& inner) : Inner(inner) {}
    // Names are recorded before delegating, with repeats kept. Names is mutable because this
    // override is const.
    sql::NameBinding ResolveTable(std::string_view name) const override
    {
        Names.emplace_back(name);
        return Inner.ResolveTable(name);
    }
    mutable std::vector<std::string> Names;

private:
    const sql::NameResolver& Inner;
};

// The connect text without its password items.
std::string WithoutPassword(const std::string& connect)
{
    // An item's key is the text before its first '='; with no '=' the whole item is the key. Keys
    // are upper-cased, so "pwd=..." and "Password=..." are both left out.
    std::string kept;
    bool first = true;
    for (const std::string& item : odbc::ConnectItems(connect)) {
        const std::string key = AsciiUpper(item.substr(0, item.find('=')));
        if (key != "PWD" && key != "PASSWORD")
            kept += (first ? "" : ";") + item;
        first = false;
    }
    return kept;
}

// Gives a route only when every catalog table or query the statement names is an ODBC link, all of
// them share one Connect text, and the statement is not SELECT INTO. Names the catalog lacks count
// neither way. A catalog with no ODBC link at all returns at once, without translating.
std::optional<OdbcRoute> RouteOf(SqliteDatabase& database, const std::string& sql, bool& bindByName)
{
    const auto& tables = database.Catalog().Tables;
    if (std::none_of(tables.begin(), tables.end(), [](const auto& table) { return SqliteDatabase::IsOdbcLink(table); }))
        return std::nullopt;
    RecordingResolver recorder(database);
    // While bindByName is true, OdbcTableRef and PassThroughRef only quote names instead of
    // registering virtual tables. It is reset on both the normal and the throwing path, so a
    // failed translation leaves later statements binding normally.
    bindByName = true;
    sql::Translation translation;
    try {
        translation = sql::TranslateStatement(sql, recorder);
    } catch (...) {
        bindByName = false;
        throw;
    }
    bindByName = false;
    std::vector<const catalog::TableInfo*> links;
    bool others = false;
    for (const std::string& name : recorder.Names) {
        const catalog::TableInfo* table = database.Catalog().FindTable(name);
        if (table && SqliteDatabase::IsOdbcLink(*table))
            links.push_back(table);
        else if (table || database.Catalog().FindQuery(name))
            others = true;
    }
    if (links.empty())
        return std::nullopt;
    // Connect texts are compared as exact strings. Two links to one source whose texts differ in
    // spelling make the statement run here.
    for (const catalog::TableInfo* link : links)
        others = others || link->Connect != links.front()->Connect;
    // SELECT INTO makes its table in this file, so it cannot run at the source.
    if (others || translation.Kind == sql::StatementKind::SelectInto)
        return std::nullopt;
    OdbcRoute route;
    route.Source = database.OdbcSource(links.front()->Connect);
    for (const catalog::TableInfo* link : links)
        route.Aliases[AsciiUpper(link->Name)] = link->SourceTable;
    return route;
}

} // namespace

bool SqliteDatabase::IsOdbcLink(const catalog::TableInfo& table)
{
    return table.IsLink() && SameName(ParseConnect(table.Connect).Type, "ODBC");
}

// One source is kept per Connect text; a closed one is replaced. A new source begins levels 1 to
// JoinedLevels in turn, so it starts at that depth; with JoinedLevels 2 it begins levels 1 and 2.
std::shared_ptr<OdbcDatabase> SqliteDatabase::OdbcSource(const std::string& connect)
{
    if (const auto found = OdbcSources.find(connect); found != OdbcSources.end() && !found->second->IsClosed())
        return found->second;
    auto source = std::make_shared<OdbcDatabase>(State, nullptr, "", connect, ReadOnlyFile, dbUseDefaultCursor);
    for (int level = 1; level <= JoinedLevels; ++level)
        source->BeginLevel(level);
    OdbcSources[connect] = source;
    return source;
}

// One source can be stored under two texts (PrepareOdbcLink adds a password-free key), so repeats
// are dropped by pointer.
std::vector<std::shared_ptr<WorkspaceDatabase>> SqliteDatabase::OpenOdbcSources() const
{
    std::vector<std::shared_ptr<WorkspaceDatabase>> sources;
    for (const auto& [connect, source] : OdbcSources)
        if (!source->IsClosed() && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    return sources;
}

const catalog::TableInfo& SqliteDatabase::OdbcLinkedTable(const catalog::TableInfo& link)
{
    return OdbcSource(link.Connect)->Describe(link.SourceTable);
}

const catalog::TableInfo* SqliteDatabase::OdbcVirtualTable(const std::string& table) const
{
    const OdbcTableSource* odbc = OdbcTables ? OdbcTables->Find(table) : nullptr;
    return odbc ? &odbc->Shape : nullptr;
}

void SqliteDatabase::ExecutePassThrough(const std::string& connect, const std::string& sql)
{
    const std::shared_ptr<OdbcDatabase> source = OdbcSource(connect);
    source->ExecuteStatement(sql, {}, true);
    SetRecordsAffected(source->RecordsAffected());
}

RecordsetPtr SqliteDatabase::OpenPassThrough(const std::string& connect, const std::string& sql, const std::string& name,
                                             int type, int options, int lockEdits, long maxRecords)
{
    return OdbcSource(connect)->OpenStatement(sql, name, type, options, lockEdits, {}, maxRecords);
}

// Checks a link before it is kept and returns the Connect text to store. An empty SourceTable
// raises errObjectNotFound. The password items are kept only when dbAttachSavePWD is set.
std::string SqliteDatabase::PrepareOdbcLink(const catalog::TableInfo& link)
{
    if (link.SourceTable.empty())
        Raise(errObjectNotFound, "The database engine could not find the object ''.", "DAO.Database");
    const std::shared_ptr<OdbcDatabase> source = OdbcSource(link.Connect);
    // The source's tables as they are now: one made there since this session
    // last looked is found, a changed one read anew.
    source->ForgetTables();
    source->Describe(link.SourceTable);  // 3078 when the source lacks the table
    const std::string kept = (link.Attributes & dbAttachSavePWD) != 0 ? link.Connect : WithoutPassword(link.Connect);
    // This session goes on with the source connected with the password.
    OdbcSources[kept] = source;
    return kept;
}

// False means the statement did not go to a source and runs here; true means it ran there and
// Affected holds the source's count.
bool SqliteDatabase::ExecuteAtOdbcSource(const std::string& sql, const std::vector<Variant>& parameters)
{
    const std::optional<OdbcRoute> route = RouteOf(*this, sql, BindOdbcByName);
    if (!route)
        return false;
    route->Source->ExecuteStatement(sql, parameters, false, route->Aliases);
    Affected = route->Source->RecordsAffected();
    return true;
}

// A null result means the statement runs here instead.
RecordsetPtr SqliteDatabase::OpenAtOdbcSource(const std::string& sql, const std::string& name, int type, int options,
                                              int lockEdits, const std::vector<Variant>& parameters, long maxRecords)
{
    const std::optional<OdbcRoute> route = RouteOf(*this, sql, BindOdbcByName);
    if (!route)
        return nullptr;
    return route->Source->OpenStatement(sql, name, type, options, lockEdits, parameters, maxRecords, route->Aliases);
}

// During RouteOf's translation only the quoted link name is written, so the text sent to the
// source keeps link names that Aliases map. Otherwise the link becomes a virtual table: it takes
// the source's shape under the link's name, and reads the source's spelling of the table, or
// SourceTable when there is none. The module is registered on first use.
std::string SqliteDatabase::OdbcTableRef(const catalog::TableInfo& link)
{
    if (BindOdbcByName)
        return sqlite::QuoteIdentifier(link.Name);
    OdbcTableSource table;
    table.Source = OdbcSource(link.Connect);
    table.Shape = table.Source->Describe(link.SourceTable);
    table.Table = table.Source->TableSpelling(link.SourceTable).value_or(link.SourceTable);
    table.Shape.Name = link.Name;
    if (!OdbcTables)
        OdbcTables = &OdbcTableModule::Register(*Db);
    const std::string reference = OdbcTables->Reference(link.Name, std::move(table));
    // The source is listed so that WithOdbcStatement opens a level on it around the statement.
    StatementSources.push_back(OdbcSource(link.Connect));
    return reference;
}

// The query runs once at the source just to learn its columns, then its cursor is closed. An
// unnamed column is named from its position: the third, with i = 3, becomes "Expr1002". A query
// whose answer has no columns raises errInvalidOperation.
std::string SqliteDatabase::PassThroughRef(const catalog::QueryInfo& query)
{
    if (BindOdbcByName)
        return sqlite::QuoteIdentifier(query.Name);
    OdbcTableSource rows;
    rows.Source = OdbcSource(query.Connect);
    rows.PassThroughSql = query.Sql;
    rows.Shape.Name = query.Name;
    // The columns are what the source's answer has.
    std::unique_ptr<odbc::Statement> statement = rows.Source->NewStatement();
    statement->ExecDirect(query.Sql);
    for (int i = 1; i <= statement->ColumnCount(); ++i) {
        const odbc::ColumnShape shape = statement->Describe(i);
        catalog::ColumnDef column;
        column.Id = i;
        column.Name = shape.Name.empty() ? "Expr" + std::to_string(1000 + i - 1) : shape.Name;
        column.Type = odbc::DaoType(shape.SqlType, shape.Size, shape.Digits);
        column.Size = odbc::DaoSize(column.Type, shape.Size);
        rows.Shape.Columns.push_back(std::move(column));
    }
    statement->CloseCursor();
    if (rows.Shape.Columns.empty())
        Raise(errInvalidOperation, "Invalid operation. The pass-through query '" + query.Name + "' returns no rows.",
              "DAO.Database");
    if (!OdbcTables)
        OdbcTables = &OdbcTableModule::Register(*Db);
    return OdbcTables->Reference(query.Name, std::move(rows));
}

// Wraps action in one new level on each distinct source listed since the last call that supports
// transactions and is not read-only. A source already at 2 levels begins, and then commits or
// rolls back, level 3. If action throws, every such level is rolled back and the exception goes
// on; otherwise each is committed. The list is emptied before action runs.
void SqliteDatabase::WithOdbcStatement(const std::function<void()>& action)
{
    std::vector<std::shared_ptr<OdbcDatabase>> sources;
    for (const auto& source : StatementSources)
        if (source->Connection().SupportsTransactions() && !source->IsReadOnly()
            && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    StatementSources.clear();
    std::vector<int> levels;
    for (const auto& source : sources) {
        levels.push_back(source->Levels() + 1);
        source->BeginLevel(levels.back());
    }
    try {
        action();
    } catch (...) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            sources[i]->RollbackLevel(levels[i]);
        throw;
    }
    for (std::size_t i = 0; i < sources.size(); ++i)
        sources[i]->CommitLevel(levels[i]);
}

} // namespace jet::impl
