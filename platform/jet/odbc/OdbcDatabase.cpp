/*
 * Presents an ODBC source as an engine database on top of one odbc::Connection, which is opened in
 * the constructor from the connect text. The source's table list and table descriptions are read
 * lazily and cached in TableList and Descriptions. Both are dropped when a table is dropped, when
 * the list is refreshed, or when a statement may have changed definitions. Engine SQL goes through
 * Translate, which resolves table and column names against those caches, unless the text is passed
 * through as is. Each recordset or action statement gets a fresh odbc::Statement. Query
 * definitions live only in SessionQueries for the session. Nested transaction levels map onto
 * autocommit off for level 1 and savepoints for deeper levels, tracked by JoinedLevels.
 */
#include "platform/jet/odbc/OdbcDatabase.h"

#include "platform/jet/Collation.h"
#include "platform/jet/odbc/OdbcDefinitions.h"
#include "platform/jet/odbc/OdbcRecordset.h"

#include <algorithm>
#include <cctype>

namespace jet::impl {
namespace {

// What an error names the source by: its DSN, else the name given.
std::string DisplayName(const std::string& name, const std::string& connect)
{
    // The DSN wins whatever name is given: "ODBC;DSN=Lab;UID=x" gives "Lab". Without a DSN, a name
    // holding '=' gives an empty display name instead of itself.
    const ConnectInfo info = ParseConnect(connect);
    const std::string dsn = info.Value("DSN");
    if (!dsn.empty())
        return dsn;
    return name.find('=') == std::string::npos ? name : std::string();
}

// Level 2 becomes jet_level_2. BeginLevel, CommitLevel and RollbackLevel all build the name this
// way, which is how RELEASE and ROLLBACK TO find the savepoint BeginLevel made for the same level.
std::string SavepointName(int level)
{
    return "jet_level_" + std::to_string(level);
}

// The first word is the leading run of letters, compared in any case. Something must follow it, so
// "SELECT" alone or a bare name such as "Orders" gives false, while "SELECT*" gives true. A name
// such as "Selections" is not SELECT and gives false.
bool StartsStatement(const std::string& text)
{
    std::size_t end = 0;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
        ++end;
    const std::string word = text.substr(0, end);
    return end < text.size() && (SameName(word, "SELECT") || SameName(word, "PARAMETERS") || SameName(word, "TRANSFORM"));
}

} // namespace

// ------------------------------------------------------------- collections

class OdbcDatabase::TableDefCollection : public Collection<TableDef> {
public:
    // A live view over Owner.Tables(), with every member run through Owner.Guarded. Each call
    // reads the cached list, so a refresh shows without rebuilding the collection.
    explicit TableDefCollection(OdbcDatabase& owner) : Owner(owner) {}
    int Count() const override
    {
        return Owner.Guarded([&] { return static_cast<int>(Owner.Tables().size()); });
    }
    TableDefPtr Item(int index) const override
    {
        return Owner.Guarded([&] {
            const auto& tables = Owner.Tables();
            if (index < 0 || index >= static_cast<int>(tables.size()))
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            const TableEntry& entry = tables[static_cast<std::size_t>(index)];
            return MakeOdbcTableDef(Owner.shared_from_this(), entry.Name, entry.System);
        });
    }
    TableDefPtr Item(std::string_view name) const override
    {
        // Exact spelling is tried first, then SameName. With two tables differing only in case,
        // the exact one wins; otherwise the first match in sorted order wins.
        return Owner.Guarded([&] {
            for (const TableEntry& entry : Owner.Tables())
                if (entry.Name == name)
                    return MakeOdbcTableDef(Owner.shared_from_this(), entry.Name, entry.System);
            for (const TableEntry& entry : Owner.Tables())
                if (SameName(entry.Name, name))
                    return MakeOdbcTableDef(Owner.shared_from_this(), entry.Name, entry.System);
            Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
        });
    }
    void Refresh() override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            // Only caches are dropped here; the source's catalog is read again on the next
            // Tables() call.
            Owner.ForgetTables();
        });
    }
    void Append(const TableDefPtr& tableDef) override
    {
        Owner.Guarded([&] {
            CreateOdbcTable(tableDef);
            Owner.TableList.reset();
        });
    }
    void Delete(std::string_view name) override
    {
        Owner.Guarded([&] {
            // The name is resolved by Item(name), exact spelling first and then
            // case-insensitively, so the drop uses the source's own spelling. A missing table
            // raises errItemNotFound before anything is dropped.
            DropOdbcTable(Owner, Item(name)->Name());
            Owner.ForgetTables();
        });
    }

private:
    OdbcDatabase& Owner;
};

class OdbcDatabase::QueryDefCollection : public Collection<QueryDef> {
public:
    explicit QueryDefCollection(OdbcDatabase& owner) : Owner(owner) {}
    // Count and Item use neither Guarded nor CheckOpen. After Close has cleared SessionQueries
    // they simply report zero items.
    int Count() const override { return static_cast<int>(Owner.SessionQueries.size()); }
    QueryDefPtr Item(int index) const override
    {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
        return Owner.SessionQueries[static_cast<std::size_t>(index)];
    }
    using Collection<QueryDef>::Item;
    void Append(const QueryDefPtr& object) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            catalog::CheckName(object->Name());
            // A duplicate is the same object or any query whose name matches by SameName.
            // Appending "Q1" while "q1" is held raises errAlreadyInCollection.
            for (const QueryDefPtr& query : Owner.SessionQueries) {
                if (query == object || SameName(query->Name(), object->Name()))
                    Raise(errAlreadyInCollection,
                          "Cannot append. An object with that name already exists in the collection.",
                          DatabaseSource);
            }
            Owner.SessionQueries.push_back(object);
        });
    }
    void Delete(std::string_view name) override
    {
        Owner.Guarded([&] {
            auto& queries = Owner.SessionQueries;
            // Only the first query matching by SameName is removed.
            const auto found = std::find_if(queries.begin(), queries.end(),
                                            [&](const QueryDefPtr& query) { return SameName(query->Name(), name); });
            if (found == queries.end())
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            queries.erase(found);
        });
    }

private:
    OdbcDatabase& Owner;
};

// ---------------------------------------------------------------- database

std::shared_ptr<WorkspaceDatabase> OpenOdbcSource(std::shared_ptr<ErrorState> state,
                                                  std::shared_ptr<SqliteWorkspace> workspace, const std::string& name,
                                                  bool readOnly, const std::string& connect, int cursorDriver)
{
    return std::make_shared<OdbcDatabase>(std::move(state), std::move(workspace), name, connect, readOnly,
                                          cursorDriver);
}

OdbcDatabase::OdbcDatabase(std::shared_ptr<ErrorState> state, std::shared_ptr<SqliteWorkspace> workspace,
                           std::string name, std::string connect, bool readOnly, int cursorDriver)
    : BackendDatabase(std::move(state), std::move(workspace)), ReadOnly(readOnly), Cursors(cursorDriver)
{
    TableDefList = std::make_unique<TableDefCollection>(*this);
    QueryDefList = std::make_unique<QueryDefCollection>(*this);
    // Built on each read from weak pointers, so destroyed recordsets drop out. The list is empty
    // whenever IsClosed() is true.
    RecordsetList = std::make_unique<ComputedCollection<Recordset>>([this] {
        std::vector<RecordsetPtr> items;
        for (const auto& weak : OpenRecordsets)
            if (auto recordset = weak.lock(); recordset && !IsClosed())
                items.push_back(recordset);
        return items;
    });
    // SourceName is set before connecting, because the connection's errors name the source by it.
    SourceName = DisplayName(name, connect);
    // A failed connect raises from the Connection constructor and leaves this constructor too.
    Source = std::make_unique<odbc::Connection>(odbc::ConnectionString(connect, name), readOnly, SourceName);
    // Computed on each read, so QueryTimeout and RecordsAffected show current values. After Close,
    // Source is null, so Transactions, Version and DBMSName are left out and Connect is empty.
    PropertyList = std::make_unique<ComputedProperties>([this] {
        std::vector<PropertyPtr> items = {
            std::make_shared<ValueProperty>("Name", dbText, Variant(SourceName)),
            std::make_shared<ValueProperty>("Connect", dbText, Variant(Connect())),
            std::make_shared<ValueProperty>("QueryTimeout", dbInteger, Variant(Timeout)),
            std::make_shared<ValueProperty>("Updatable", dbBoolean, Variant(!ReadOnly)),
            std::make_shared<ValueProperty>("RecordsAffected", dbLong, Variant(static_cast<int>(Affected))),
        };
        if (Source) {
            items.push_back(
                std::make_shared<ValueProperty>("Transactions", dbBoolean, Variant(Source->SupportsTransactions())));
            items.push_back(std::make_shared<ValueProperty>("Version", dbText, Variant(Source->DbmsVersion())));
            items.push_back(std::make_shared<ValueProperty>("DBMSName", dbText, Variant(Source->DbmsName())));
        }
        return items;
    });
}

OdbcDatabase::~OdbcDatabase()
{
    DetachRecordsets();
}

odbc::Connection& OdbcDatabase::Connection() const
{
    CheckOpen();
    return *Source;
}

std::string OdbcDatabase::Connect() const
{
    // The driver's completed string with the "ODBC;" type word put back in front; empty once
    // Source is reset.
    return Source ? "ODBC;" + Source->Completed() : std::string();
}

void OdbcDatabase::Close()
{
    Guarded([&] {
        CheckOpen();
        LeaveWorkspace();
        SessionQueries.clear();
        // Destroys the connection. CommitLevel and RollbackLevel test Source and do nothing after
        // this.
        Source.reset();
    });
}

std::string OdbcDatabase::Version() const
{
    return Guarded([&] { return Connection().DbmsVersion(); });
}

int OdbcDatabase::CollatingOrder() const
{
    return Guarded([&] {
        CheckOpen();
        // Every source answers dbSortUndefined, but only while the database is open.
        return static_cast<int>(dbSortUndefined);
    });
}

void OdbcDatabase::NewPassword(const std::string&, const std::string&)
{
    Guarded([&] { RaiseNotSupported("Password changes of ODBC sources (ODBC has no call for them)"); });
}

const std::vector<OdbcDatabase::TableEntry>& OdbcDatabase::Tables()
{
    CheckOpen();
    // Built on first use and kept until TableList is reset.
    if (!TableList) {
        std::vector<TableEntry> tables;
        const auto statement = NewStatement();
        // In the result of the catalog call, column 3 is the table name and column 4 the table
        // type.
        statement->Tables("TABLE,VIEW,SYSTEM TABLE");
        const bool sqlite = SameName(Source->DbmsName(), "SQLite");
        while (statement->Fetch()) {
            TableEntry entry;
            entry.Name = statement->Text(3);
            const std::string type = AsciiUpper(statement->Text(4));
            // SQLite keeps its own tables under names beginning "sqlite_".
            entry.System = type.find("SYSTEM") != std::string::npos
                || (sqlite && AsciiUpper(entry.Name).rfind("SQLITE_", 0) == 0);
            entry.View = type == "VIEW";
            // Rows with an empty name are skipped.
            if (!entry.Name.empty())
                tables.push_back(std::move(entry));
        }
        // By name, as the engine lists the tables of its own files.
        std::sort(tables.begin(), tables.end(),
                  [](const TableEntry& a, const TableEntry& b) { return CompareText(a.Name, b.Name) < 0; });
        TableList = std::move(tables);
    }
    return *TableList;
}

std::optional<std::string> OdbcDatabase::TableSpelling(std::string_view name)
{
    // Returns the source's own spelling: an exact match first, else the first case-insensitive
    // match in sorted order, else nullopt.
    const auto& tables = Tables();
    for (const TableEntry& entry : tables)
        if (entry.Name == name)
            return entry.Name;
    for (const TableEntry& entry : tables)
        if (SameName(entry.Name, name))
            return entry.Name;
    return std::nullopt;
}

bool OdbcDatabase::IsView(const std::string& table)
{
    // Compares the exact spelling only, so a name spelled in another case gives false.
    for (const TableEntry& entry : Tables())
        if (entry.Name == table)
            return entry.View;
    return false;
}

const catalog::TableInfo& OdbcDatabase::Describe(const std::string& table)
{
    CheckOpen();
    const std::optional<std::string> spelled = TableSpelling(table);
    if (!spelled)
        TableNotFound(table);
    // Keyed by the source's spelling, so "orders" and "Orders" share one entry when the source has
    // only one of them.
    if (const auto found = Descriptions.find(*spelled); found != Descriptions.end())
        return found->second;
    // DescribeOdbcTable runs only on a miss; if it raises, nothing is cached.
    return Descriptions.emplace(*spelled, DescribeOdbcTable(*this, *spelled)).first->second;
}

odbc::OdbcStatement OdbcDatabase::Translate(const std::string& text, bool passThrough, const Aliases& aliases)
{
    CheckOpen();
    // A pass-through text is sent unchanged. Its kind comes only from its first word, as judged by
    // StartsStatement.
    if (passThrough) {
        odbc::OdbcStatement statement;
        statement.Sql = text;
        statement.Kind = StartsStatement(odbc::Trimmed(text)) ? sql::StatementKind::Select : sql::StatementKind::Other;
        return statement;
    }
    odbc::SourceNames names;
    // Aliases are looked up by their upper-cased name, so alias "o" is found under "O". An alias
    // is resolved to its table's spelling before the table name itself is tried.
    names.Table = [&](std::string_view name) {
        if (const auto alias = aliases.find(AsciiUpper(name)); alias != aliases.end())
            return TableSpelling(alias->second);
        return TableSpelling(name);
    };
    // The tables are tried in order and the first one with the column gives the column's spelling.
    // A table that cannot be described is skipped.
    names.Column = [this](const std::vector<std::string>& tables, std::string_view name) -> std::optional<std::string> {
        for (const std::string& table : tables) {
            try {
                if (const catalog::ColumnDef* column = Describe(table).FindColumn(name))
                    return column->Name;
            } catch (const EngineError&) {
                // A table the source lacks: its driver says so when the statement runs.
            }
        }
        return std::nullopt;
    };
    // Names are quoted with the source's identifier quote, which is empty when the source has
    // none.
    return odbc::TranslateForOdbc(text, Source->IdentifierQuote(), names);
}

std::unique_ptr<odbc::Statement> OdbcDatabase::NewStatement()
{
    auto statement = std::make_unique<odbc::Statement>(Connection());
    // Only a Timeout other than 60 is sent to the driver; at 60 the statement keeps the driver's
    // own setting.
    if (Timeout != 60)
        statement->SetQueryTimeout(Timeout);
    return statement;
}

sqlite::Connection& OdbcDatabase::Scratch()
{
    // An in-memory SQLite connection, made on first use and kept for the database's life.
    if (!ScratchDb)
        ScratchDb = std::make_unique<sqlite::Connection>(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    return *ScratchDb;
}

RecordsetPtr OdbcDatabase::OpenRecordset(const std::string& source, int type, int options, int lockEdits)
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        const std::string text = odbc::Trimmed(source);
        // A pass-through text or a select statement opens directly, with the text also serving as
        // the recordset's name.
        if ((options & dbSQLPassThrough) != 0 || StartsStatement(text))
            return OpenStatement(text, text, type, options, lockEdits, {}, 0);
        std::string name = text;
        // A bracketed name such as "[Orders]" becomes "Orders".
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        // Session queries are searched before tables, so a query hides a table of the same name.
        for (const QueryDefPtr& query : SessionQueries)
            if (SameName(query->Name(), name)) {
                if (type == dbOpenTable)
                    Raise(errInvalidOperation, "Invalid operation. A query opens as a dynaset or snapshot.",
                          DatabaseSource);
                return query->OpenRecordset(type, options, lockEdits);
            }
        // A miss is retried once after the cached list is dropped.
        std::optional<std::string> table = TableSpelling(name);
        if (!table) {
            // Perhaps made at the source since the list was read.
            ForgetTables();
            table = TableSpelling(name);
        }
        if (!table)
            TableNotFound(name);
        // The table goes in as engine SQL, so it passes through Translate like any other text, in
        // the source's spelling.
        return OpenStatement("SELECT * FROM [" + *table + "]", *table, type, options, lockEdits, {}, 0);
    });
}

RecordsetPtr OdbcDatabase::OpenStatement(const std::string& text, const std::string& name, int type, int options,
                                         int lockEdits, const std::vector<Variant>& parameters, long maxRecords,
                                         const Aliases& aliases)
{
    CheckOpen();
    const bool passThrough = (options & dbSQLPassThrough) != 0;
    const odbc::OdbcStatement statement = Translate(text, passThrough, aliases);
    // A pass-through text is opened whatever its kind; engine SQL must be a select.
    if (!passThrough && statement.Kind != sql::StatementKind::Select)
        Raise(errInvalidOperation, "Invalid operation. Only a select query opens as a recordset.", DatabaseSource);
    // The parameters are checked and reordered per marker by MarkerValues before the recordset is
    // opened.
    return OpenOdbcRecordset(shared_from_this(), text, name, statement, MarkerValues(statement, parameters), type,
                             options, lockEdits, maxRecords);
}

void OdbcDatabase::Execute(const std::string& sqlText, int options)
{
    Guarded([&] {
        CheckOpen();
        ExecuteStatement(sqlText, {}, (options & dbSQLPassThrough) != 0);
    });
}

void OdbcDatabase::ExecuteStatement(const std::string& text, const std::vector<Variant>& parameters,
                                    bool passThrough, const Aliases& aliases)
{
    CheckOpen();
    const odbc::OdbcStatement statement = Translate(text, passThrough, aliases);
    // Engine SQL that selects rows is refused here. SELECT INTO goes to MakeTable and returns
    // before the read-only check and the Affected count below.
    if (!passThrough && statement.Kind == sql::StatementKind::Select)
        Raise(errCannotExecuteSelect, "Cannot execute a select query.", DatabaseSource);
    if (!passThrough && statement.Kind == sql::StatementKind::SelectInto) {
        MakeTable(text, parameters, aliases);
        return;
    }
    if (ReadOnly)
        Raise(errReadOnly, "Cannot update. Database or object is read-only.", DatabaseSource);
    const std::vector<Variant> values = MarkerValues(statement, parameters);
    // Reset first, so a statement that raises leaves RecordsAffected at 0.
    Affected = 0;
    const auto handle = NewStatement();
    // With no markers the text runs directly; otherwise it is prepared, bound and then executed.
    if (values.empty()) {
        handle->ExecDirect(statement.Sql);
    } else {
        handle->Prepare(statement.Sql);
        handle->BindParameters(values);
        handle->Execute();
    }
    // A driver's -1 ("cannot say") becomes 0.
    Affected = std::max(handle->RowCount(), 0L);
    NoteChange();
    const auto kind = statement.Kind;
    // Any kind other than insert, update or delete, pass-through texts included, drops both the
    // table list and the descriptions.
    if (kind != sql::StatementKind::Insert && kind != sql::StatementKind::Update
        && kind != sql::StatementKind::Delete) {
        // A statement that may have changed definitions.
        TableList.reset();
        Descriptions.clear();
    }
}

TableDefPtr OdbcDatabase::CreateTableDef(const std::string& name, int, const std::string& sourceTableName,
                                         const std::string& connect)
{
    return Guarded([&]() -> TableDefPtr {
        CheckOpen();
        // A source keeps no links to other databases.
        if (!sourceTableName.empty() || !connect.empty())
            RaiseNotSupported("Linked tables inside an ODBC source (a source keeps no links)");
        return MakeNewOdbcTableDef(shared_from_this(), name);
    });
}

RelationPtr OdbcDatabase::CreateRelation(const std::string&, const std::string&, const std::string&, int)
{
    return Guarded([&]() -> RelationPtr { RaiseSchemaChange(); });
}

QueryDefPtr OdbcDatabase::CreateQueryDef(const std::string& name, const std::string& sqlText)
{
    return Guarded([&]() -> QueryDefPtr {
        CheckOpen();
        QueryDefPtr query = MakeOdbcQueryDef(shared_from_this(), name, sqlText);
        // An unnamed query is returned without being added. A named one goes through Append, with
        // its name check and duplicate check.
        if (!name.empty())
            QueryDefList->Append(query);
        return query;
    });
}

void OdbcDatabase::ForgetQueryDef(const std::string& name)
{
    // Removes every query matching by SameName, and does nothing when none matches.
    SessionQueries.erase(std::remove_if(SessionQueries.begin(), SessionQueries.end(),
                                        [&](const QueryDefPtr& query) { return SameName(query->Name(), name); }),
                         SessionQueries.end());
}

void OdbcDatabase::BeginLevel(int level)
{
    CheckOpen();
    // Level 1 turns autocommit off, and each deeper level adds a savepoint. A second BeginLevel
    // runs SAVEPOINT on jet_level_2.
    if (!Source->SupportsTransactions())
        RaiseNotSupported("Transactions on an ODBC source whose driver has none");
    if (level == 1)
        Source->SetAutoCommit(false);
    else
        Source->Exec("SAVEPOINT " + odbc::QuoteName(SavepointName(level), Source->IdentifierQuote()));
    // The deepest level begun on this source; commit and rollback use it to skip levels never
    // joined here.
    JoinedLevels = level;
}

void OdbcDatabase::CommitLevel(int level)
{
    // Does nothing for a level deeper than JoinedLevels, or after Close.
    if (!Source || JoinedLevels < level)
        return;
    if (level == 1) {
        // The commit comes before autocommit is turned back on, so the transaction's work is
        // committed as one.
        Source->EndTransaction(true);
        Source->SetAutoCommit(true);
    } else {
        Source->Exec("RELEASE SAVEPOINT " + odbc::QuoteName(SavepointName(level), Source->IdentifierQuote()));
    }
    JoinedLevels = level - 1;
}

void OdbcDatabase::RollbackLevel(int level)
{
    if (!Source || JoinedLevels < level)
        return;
    // JoinedLevels is lowered and the change noted before the source is called, so a failing call
    // still leaves the level counted as ended.
    JoinedLevels = level - 1;
    NoteChange();
    if (level == 1) {
        Source->EndTransaction(false);
        Source->SetAutoCommit(true);
    } else {
        const std::string name = odbc::QuoteName(SavepointName(level), Source->IdentifierQuote());
        // ROLLBACK TO keeps the savepoint, so it is released afterwards.
        Source->Exec("ROLLBACK TO SAVEPOINT " + name);
        Source->Exec("RELEASE SAVEPOINT " + name);
    }
}

// A declared parameter is missing when no value is given for it or the value is Empty. With 3
// declared and 1 given, "Too few parameters. Expected 2." is raised. Each value is converted to
// its declared type and then copied once per marker that refers to it, so a parameter used twice
// is bound twice.
std::vector<Variant> MarkerValues(const odbc::OdbcStatement& statement, const std::vector<Variant>& values)
{
    const auto& declared = statement.Parameters;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < declared.size(); ++i)
        if (i >= values.size() || values[i].IsEmpty())
            ++missing;
    if (missing > 0)
        Raise(errTooFewParameters, "Too few parameters. Expected " + std::to_string(missing) + ".", DatabaseSource);
    std::vector<Variant> converted;
    for (std::size_t i = 0; i < declared.size(); ++i)
        converted.push_back(ParameterValue(declared[i].Type, values[i], declared[i].Name));
    std::vector<Variant> markers;
    for (std::size_t marker : statement.Markers)
        markers.push_back(converted[marker]);
    return markers;
}

} // namespace jet::impl
