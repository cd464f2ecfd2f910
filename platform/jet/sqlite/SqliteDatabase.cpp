/*
 * Implements a database on one SQLite connection: opening and creating files, the collections of
 * tables, queries and recordsets, statements and transactions. OpenFile takes a shared lock file,
 * checks the file is ours, loads the catalog, then attaches the files of links; Open checks the
 * password after it. Catalog() reloads the cached catalog only when the data version and the stamp
 * both changed, keeping older ones alive in RetiredCatalogs. Linked files become attached schemas
 * "jet.link.N", and installable formats are tracked through the update hook and saved whenever the
 * connection is in autocommit. Transaction levels are named savepoints "jet.level.N".
 */
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/core/CipherVfs.h"
#include "platform/jet/Collation.h"
#include "platform/jet/sqlite/Crosstab.h"
#include "platform/jet/sqlite/DataDefinition.h"
#include "platform/jet/sqlite/DatabasePassword.h"
#include "platform/jet/sqlite/SqliteRecordset.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace jet::impl {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void TooFewParameters(std::size_t expected)
{
    Raise(errTooFewParameters, "Too few parameters. Expected " + std::to_string(expected) + ".", DatabaseSource);
}

// The values of a query's declared parameters, each in its declared type.
std::vector<Variant> ParameterValues(const std::vector<sql::DeclaredParameter>& declared,
                                     const std::vector<Variant>& values)
{
    // Counts every declared parameter that has no value, whether it lies past the end of `values`
    // or is Empty. For example, three declared and {1, Empty} gives "Expected 2.".
    std::size_t missing = 0;
    for (std::size_t i = 0; i < declared.size(); ++i)
        if (i >= values.size() || values[i].IsEmpty())
            ++missing;
    if (missing > 0)
        TooFewParameters(missing);
    // This step is reached only when nothing is missing, so values has at least as many entries as
    // declared and values[i] is in range.
    std::vector<Variant> converted;
    for (std::size_t i = 0; i < declared.size(); ++i)
        converted.push_back(ParameterValue(declared[i].Type, values[i], declared[i].Name));
    return converted;
}

// Lock types and options the engine does not know are refused, as types
// are, before anything opens.
void CheckRecordsetArguments(int options, int lockEdits)
{
    // Any option bit outside this set raises errInvalidArgument.
    constexpr int knownOptions = dbDenyWrite | dbDenyRead | dbReadOnly | dbAppendOnly | dbInconsistent
        | dbConsistent | dbSQLPassThrough | dbFailOnError | dbForwardOnly | dbSeeChanges | dbRunAsync | dbExecDirect;
    // A lockEdits of -1 means none was given. Any other value must lie in the range from
    // dbOptimisticValue to dbOptimisticBatch.
    const bool knownLock = lockEdits == -1 || (lockEdits >= dbOptimisticValue && lockEdits <= dbOptimisticBatch);
    if ((options & ~knownOptions) != 0 || !knownLock)
        Raise(errInvalidArgument, "Invalid argument.", DatabaseSource);
}

// SQLite's parameter positions start at 1, so values[0] binds to ?1.
void BindAll(sqlite::Statement& statement, const std::vector<Variant>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        statement.Bind(static_cast<int>(i) + 1, values[i]);
}

} // namespace

// Converts a value to the declared parameter type. A clear value passes through unchanged. A
// failed conversion, or a GUID text that does not parse, ends in errTypeConversion with the
// parameter's name.
Variant ParameterValue(int type, const Variant& value, const std::string& name)
{
    if (value.IsClear())
        return value;
    try {
        switch (type) {
        case dbBoolean: return Variant(value.AsBoolean());
        case dbByte:
        case dbInteger:
        case dbLong:
        case dbBigInt: return Variant(value.AsInt64());
        case dbDate:
        case dbTime:
        case dbTimeStamp: return Variant::Date(value.AsDate());
        case dbCurrency: return Variant::CurrencyScaled(value.AsCurrencyScaled());
        case dbSingle:
        case dbDouble:
        case dbNumeric:
        case dbDecimal:
        case dbFloat: return Variant(value.AsDouble());
        case dbBinary:
        case dbLongBinary:
        case dbVarBinary: return Variant::Bytes(value.AsBytes());
        case dbGUID: {
            std::string text = value.AsString();
            // Strips a "{guid ...}" wrapper. For example, "{guid {ABC}}" has 12 characters, and
            // substr(6, 5) gives "{ABC}".
            if (text.rfind("{guid ", 0) == 0 && text.size() > 7)
                text = text.substr(6, text.size() - 7);
            if (const auto bytes = sql::GuidBytes(text))
                return Variant::Bytes(*bytes);
            // A GUID text that does not parse leaves the switch and reaches the conversion error
            // below.
            break;
        }
        // Other types take arrays as bytes and everything else as text.
        default: return Variant(value.IsArray() ? value.AsBytes() : value.AsString());
        }
    } catch (const EVariantError&) {
    }
    Raise(errTypeConversion, "Data type conversion error. (Parameter '" + name + "')", DatabaseSource);
}

// ------------------------------------------------------------- collections

class SqliteDatabase::TableDefCollection : public Collection<TableDef> {
public:
    explicit TableDefCollection(SqliteDatabase& owner) : Owner(owner) {}
    int Count() const override
    {
        // Reads the current catalog on every call, so the count follows changes from other
        // connections.
        return Owner.Guarded([&] { return static_cast<int>(Owner.Catalog().Tables.size()); });
    }
    TableDefPtr Item(int index) const override
    {
        return Owner.Guarded([&] {
            const auto& tables = Owner.Catalog().Tables;
            if (index < 0 || index >= static_cast<int>(tables.size()))
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            // Objects are built by table id, so a TableDef keeps naming its table after a rename.
            return Object(tables[static_cast<std::size_t>(index)].Id);
        });
    }
    TableDefPtr Item(std::string_view name) const override
    {
        return Owner.Guarded([&] {
            const catalog::TableInfo* table = Owner.Catalog().FindTable(name);
            if (!table)
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            return Object(table->Id);
        });
    }
    void Refresh() override
    {
        Owner.Guarded([&] {
            Owner.RefreshCatalog();
        });
    }
    void Append(const TableDefPtr& object) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            catalog::TableInfo table = DescribeNewTableDef(object, Owner);
            // ODBC links get their connect text from PrepareOdbcLink. File links are normalized,
            // and their attributes derived from it, before anything is stored.
            if (SqliteDatabase::IsOdbcLink(table)) {
                table.Connect = Owner.PrepareOdbcLink(table);
            } else if (table.IsLink()) {
                table.Connect = NormalizedLinkConnect(table.Connect);
                table.Attributes = catalog::LinkAttributes(table.Connect, table.Attributes);
                // A link without a source table is refused with the engine's 3011 error and an
                // empty object name.
                if (table.SourceTable.empty())
                    Raise(3011, "The database engine could not find the object ''.", DatabaseSource);
                // LinkedTable raises when the linked file or table is missing, so a failing link
                // is never written to the catalog.
                Owner.LinkedTable(table);  // the linked file and table exist and can be read
            }
            catalog::CreateTable(Owner.Sql(), Owner.CatalogForChange(), table);
            Owner.NoteWrite();
            // Binds the caller's object to the stored table's id, found again by name after the
            // catalog change.
            BindTableDef(object, Owner.Catalog().FindTable(table.Name)->Id);
        });
    }
    void Delete(std::string_view name) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            const catalog::TableInfo* table = Owner.Catalog().FindTable(name);
            if (!table)
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            // System tables cannot be deleted through the collection.
            if (table->IsSystem())
                Raise(errReadOnly, "Cannot update. Database or object is read-only.", DatabaseSource);
            catalog::DropTable(Owner.Sql(), Owner.CatalogForChange(), table->Id);
            Owner.NoteWrite();
        });
    }

private:
    TableDefPtr Object(int id) const { return MakeStoredTableDef(Owner.shared_from_this(), id); }

    SqliteDatabase& Owner;
};

class SqliteDatabase::QueryDefCollection : public Collection<QueryDef> {
public:
    explicit QueryDefCollection(SqliteDatabase& owner) : Owner(owner) {}
    int Count() const override
    {
        return Owner.Guarded([&] { return static_cast<int>(Owner.Catalog().Queries.size()); });
    }
    QueryDefPtr Item(int index) const override
    {
        return Owner.Guarded([&] {
            const auto& queries = Owner.Catalog().Queries;
            if (index < 0 || index >= static_cast<int>(queries.size()))
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            // QueryDefObject returns the one shared object for each stored query.
            return Owner.QueryDefObject(queries[static_cast<std::size_t>(index)].Name);
        });
    }
    QueryDefPtr Item(std::string_view name) const override
    {
        return Owner.Guarded([&] {
            QueryDefPtr object = Owner.QueryDefObject(std::string(name));
            if (!object)
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            return object;
        });
    }
    void Refresh() override
    {
        Owner.Guarded([&] {
            Owner.RefreshCatalog();
        });
    }
    void Append(const QueryDefPtr& object) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            StoreQueryDef(object, Owner);
        });
    }
    void Delete(std::string_view name) override
    {
        Owner.Guarded([&] {
            Owner.CheckOpen();
            const catalog::QueryInfo* query = Owner.Catalog().FindQuery(name);
            if (!query)
                Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
            // The name is copied before DropQuery changes the catalog that `query` points into.
            const std::string stored = query->Name;
            catalog::DropQuery(Owner.Sql(), Owner.CatalogForChange(), stored);
            Owner.ForgetQueryDef(stored);
        });
    }

private:
    SqliteDatabase& Owner;
};

class SqliteDatabase::RecordsetCollection : public Collection<Recordset> {
public:
    explicit RecordsetCollection(SqliteDatabase& owner) : Owner(owner) {}
    // Count and Item each take a fresh snapshot, so indexes can shift as recordsets close between
    // calls.
    int Count() const override { return static_cast<int>(Live().size()); }
    RecordsetPtr Item(int index) const override
    {
        const auto items = Live();
        if (index < 0 || index >= static_cast<int>(items.size()))
            Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
        return items[static_cast<std::size_t>(index)];
    }
    using Collection<Recordset>::Item;

private:
    // Only recordsets that are still alive and not closed count. The others are skipped, and the
    // weak list is not pruned here.
    std::vector<RecordsetPtr> Live() const
    {
        std::vector<RecordsetPtr> items;
        for (const auto& weak : Owner.OpenRecordsets)
            if (auto recordset = weak.lock(); recordset && !recordset->IsClosed())
                items.push_back(recordset);
        return items;
    }

    SqliteDatabase& Owner;
};

// ---------------------------------------------------------------- database

SqliteDatabase::SqliteDatabase(std::shared_ptr<ErrorState> state, std::shared_ptr<SqliteWorkspace> workspace)
    : BackendDatabase(std::move(state), std::move(workspace))
{
    TableDefList = std::make_unique<TableDefCollection>(*this);
    QueryDefList = std::make_unique<QueryDefCollection>(*this);
    RecordsetList = std::make_unique<RecordsetCollection>(*this);
    // The property list is rebuilt on each read, so values such as RecordsAffected are current.
    // Version and CollatingOrder appear only while the file is open.
    PropertyList = std::make_unique<ComputedProperties>([this] {
        std::vector<PropertyPtr> items = {
            std::make_shared<ValueProperty>("Name", dbText, Variant(FilePath)),
            std::make_shared<ValueProperty>("Connect", dbText, Variant(ConnectText)),
            std::make_shared<ValueProperty>("QueryTimeout", dbInteger, Variant(Timeout)),
            std::make_shared<ValueProperty>("Transactions", dbBoolean, Variant(true)),
            std::make_shared<ValueProperty>("Updatable", dbBoolean, Variant(!ReadOnlyFile)),
            std::make_shared<ValueProperty>("RecordsAffected", dbLong, Variant(static_cast<int>(Affected))),
        };
        if (Db) {
            items.push_back(std::make_shared<ValueProperty>("Version", dbText, Variant(CatalogData->Version)));
            items.push_back(
                std::make_shared<ValueProperty>("CollatingOrder", dbLong, Variant(CatalogData->CollatingOrder)));
        }
        return items;
    });
}

SqliteDatabase::~SqliteDatabase()
{
    // Tells the format stores this database is gone and detaches its recordsets, even when Close
    // was never called.
    if (Format)
        Format->Forget(this);
    for (const auto& [connect, store] : FormatLinks)
        store->Forget(this);
    DetachRecordsets();
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::Open(std::shared_ptr<ErrorState> state,
                                                     std::shared_ptr<SqliteWorkspace> workspace, const std::string& path,
                                                     bool exclusive, bool readOnly, const std::string& connect)
{
    auto database = std::make_shared<SqliteDatabase>(std::move(state), std::move(workspace));
    database->ConnectText = connect;
    // OpenFile must run first, because the password check reads the stored hash through its
    // connection. If the check fails, the new object goes when `database` goes out of scope.
    database->OpenFile(path, exclusive, readOnly, false);
    CheckPassword(*database->Db, ParseConnect(connect).Value("PWD"));
    return database;
}

std::shared_ptr<SqliteDatabase> SqliteDatabase::Create(std::shared_ptr<ErrorState> state,
                                                       std::shared_ptr<SqliteWorkspace> workspace, const std::string& path,
                                                       const std::string& version, int collatingOrder,
                                                       const std::string& password, bool encrypted)
{
    // An empty path, an existing file, or a missing folder are each refused before anything is
    // written.
    const std::string file = AbsolutePath(path);
    if (file.empty())
        Raise(errInvalidArgument, "Invalid argument.", "DAO.Workspace");
    if (fs::exists(file))
        Raise(errDatabaseExists, "Database already exists.", "DAO.Workspace");
    if (!fs::is_directory(fs::path(file).parent_path()))
        Raise(3044, "'" + fs::path(file).parent_path().string() + "' is not a valid path.", "DAO.Workspace");
    auto database = std::make_shared<SqliteDatabase>(std::move(state), std::move(workspace));
    try {
        {
            // The creating connection is closed at the end of this block, before OpenFile opens
            // the file again the usual way.
            sqlite::Connection fresh(encrypted ? sqlite::EncryptedFileUri(file) : file,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
            catalog::Create(fresh, version, collatingOrder);
            StorePassword(fresh, password);
        }
        database->OpenFile(file, false, false, false);
    } catch (...) {
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove(file + "-journal", ignored);
        throw;
    }
    return database;
}

// Opens the file and sets up the object. Members such as Db and Lock are set only once every check
// has passed, so a failed open leaves the object without a connection.
void SqliteDatabase::OpenFile(const std::string& path, bool exclusive, bool readOnly, bool /*create*/)
{
    FilePath = AbsolutePath(path);
    if (FilePath.empty() || !fs::exists(FilePath))
        Raise(errFileNotFound, "Could not find file '" + FilePath + "'.", "DAO.Workspace");
    if (!fs::is_regular_file(FilePath))
        Raise(3044, "'" + FilePath + "' is not a valid path.", "DAO.Workspace");
    // The shared lock comes before the connection, so a file that a repair or compact holds raises
    // 3045 before it is opened. A null lock means there is no lock file, and the open goes on.
    std::unique_ptr<LockFile> lock = LockFile::Share(FilePath);
    std::unique_ptr<sqlite::Connection> connection;
    try {
        // Waiting long on a file another connection holds exclusively helps no one.
        connection = std::make_unique<sqlite::Connection>(
            FilePath, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, 200);
        if (exclusive)
            connection->Exec("PRAGMA locking_mode = EXCLUSIVE");
        if (!catalog::IsOurDatabase(*connection))
            Raise(errUnrecognizedFormat, "Unrecognized database format '" + FilePath + "'.", "DAO.Workspace");
        if (exclusive && !readOnly)
            connection->Exec("BEGIN EXCLUSIVE; COMMIT;");
        *CatalogData = catalog::Load(*connection);
    } catch (const EngineError& error) {
        // Only a database of ours is in use; a held file of another kind is
        // just not ours.
        if (error.Number() == errLocked && catalog::HeaderIsOurs(FilePath))
            Raise(errFileInUse, "Could not use '" + FilePath + "'; file already in use.", "DAO.Workspace");
        // A locked file whose header is not ours is reported as an unrecognized format, not as in
        // use.
        if (error.Number() == errLocked)
            Raise(errUnrecognizedFormat, "Unrecognized database format '" + FilePath + "'.", "DAO.Workspace");
        if (error.Number() == errCannotOpen || error.Number() == 3000)
            Raise(errUnrecognizedFormat, "Unrecognized database format '" + FilePath + "'.", "DAO.Workspace");
        throw;
    }
    // The short wait used while opening is replaced with the wait SetLockWait chose.
    sqlite3_busy_timeout(connection->Handle(), LockWaitMs);
    Db = std::move(connection);
    Lock = std::move(lock);
    ReadOnlyFile = readOnly;
    ExclusiveFile = exclusive;
    // Both versions start at the connection's present data version. Later differences mean another
    // connection committed.
    CatalogDataVersion = CacheDataVersion = Db->DataVersion();
    // A null rejected in a primary-key column that is not Required is reported as errIndexNull.
    // Any other rejected null is reported as errRequired.
    Db->NullErrorNumber = [this](std::string_view table, std::string_view column) {
        const catalog::TableInfo* info = CatalogData->FindTable(table);
        const catalog::ColumnDef* field = info ? info->FindColumn(column) : nullptr;
        if (field && !field->Required && info->InPrimaryKey(field->Id))
            return errIndexNull;
        return errRequired;
    };
    // Turns a constraint name into "table.column". For example, "jet.size.12.3" gives table id 12
    // and column id 3. A name without two dots, ids that do not parse, or ids not in the catalog
    // give "".
    Db->SizeCheckField = [this](std::string_view constraint) -> std::string {
        // "jet.size.<table id>.<column id>"
        const std::string text(constraint);
        const std::size_t last = text.rfind('.');
        const std::size_t middle = last == std::string::npos ? std::string::npos : text.rfind('.', last - 1);
        if (middle == std::string::npos)
            return "";
        try {
            const int tableId = std::stoi(text.substr(middle + 1, last - middle - 1));
            const int columnId = std::stoi(text.substr(last + 1));
            const catalog::TableInfo* table = CatalogData->TableById(tableId);
            const catalog::ColumnDef* column = table ? table->ColumnById(columnId) : nullptr;
            return column ? table->Name + "." + column->Name : "";
        } catch (const std::exception&) {
            return "";
        }
    };
    // Attaches every file link now, so each gets its schema before any statement. Failures are
    // swallowed here and come back when the link is used.
    for (const catalog::TableInfo& table : CatalogData->Tables) {
        if (!table.IsLink() || IsOdbcLink(table))  // a source connects when first used
            continue;
        try {
            LinkSchema(LinkFile(table.Connect), ParseConnect(table.Connect).Value("PWD"),
                       (table.Attributes & dbAttachExclusive) != 0);
        } catch (const EngineError&) {
            // The link answers when it is used.
        }
    }
}

sqlite::Connection& SqliteDatabase::Sql() const
{
    CheckOpen();
    return *Db;
}

// A changed data version means another connection committed. The catalog is loaded again only when
// the file's stamp also differs.
const catalog::Catalog& SqliteDatabase::Catalog()
{
    CheckOpen();
    const std::int64_t version = Db->DataVersion();
    if (version != CatalogDataVersion) {
        CatalogDataVersion = version;
        if (catalog::ReadStamp(*Db) != CatalogData->Stamp) {
            // The replaced catalog is kept alive in RetiredCatalogs, so references to it that
            // callers still hold stay valid.
            RetiredCatalogs.push_back(CatalogData);
            CatalogData = std::make_shared<catalog::Catalog>(catalog::Load(*Db));
        }
    }
    return *CatalogData;
}

catalog::Catalog& SqliteDatabase::CatalogForChange()
{
    // Brings the catalog up to date first, so a change applies to the file's current catalog.
    Catalog();
    return *CatalogData;
}

void SqliteDatabase::RefreshCatalog()
{
    // Every change of the catalog moves its stamp on, and the catalog held is
    // checked against the file's stamp whenever another connection changed
    // the file: only a file that keeps no stamp is read again every time.
    if (Catalog().Stamp > 0)
        return;
    *CatalogData = catalog::Load(*Db);
}

// Notices commits made by other connections. ODBC sources are refreshed first. A changed data
// version counts as one commit elsewhere, rechecks the catalog, and through NoteWrite moves
// WriteGeneration on, so every cached keyset is rebuilt.
void SqliteDatabase::RefreshCache()
{
    if (!Db)
        return;
    for (const auto& source : OpenOdbcSources())
        source->RefreshCache();
    const std::int64_t version = Db->DataVersion();
    if (version == CacheDataVersion)
        return;
    CacheDataVersion = version;
    ++CommitsSeenElsewhere;
    Catalog();
    NoteWrite();
}

std::uint64_t SqliteDatabase::CommitsElsewhere()
{
    RefreshCache();
    return CommitsSeenElsewhere;
}

void SqliteDatabase::SetLockWait(int milliseconds)
{
    // Negative waits become 0. When no file is open yet, OpenFile applies the value.
    LockWaitMs = std::max(milliseconds, 0);
    if (Db)
        sqlite3_busy_timeout(Db->Handle(), LockWaitMs);
}

// Returns the schema under which a linked file is attached, attaching it on first use. The
// database's own file is "main". A file that is already attached answers with its schema without
// being checked again.
std::string SqliteDatabase::LinkSchema(const std::string& file, const std::string& password, bool exclusive)
{
    const std::string path = AbsolutePath(file);
    if (path == FilePath)
        return "main";
    const auto found = Links.find(path);
    if (found == Links.end() && !fs::is_regular_file(path))
        Raise(errFileNotFound, "Could not find file '" + path + "'.", DatabaseSource);
    // An exclusive link holds an exclusive lock file for as long as the database is open, taken
    // even when the file is already attached.
    if (exclusive && !ExclusiveLinks.count(path))
        ExclusiveLinks[path] = LockFile::Exclusive(path);
    if (found != Links.end())
        return found->second;
    // A new attachment is refused while a transaction is open.
    if (Db->InTransaction())
        Raise(errInvalidOperation, "Invalid operation. A linked file is first used inside a transaction.",
              DatabaseSource);
    // SQLite attaches a fixed number of files to a connection (ten as
    // Debian builds it); past that the old engine's own limit answers.
    const int limit = sqlite3_limit(Db->Handle(), SQLITE_LIMIT_ATTACHED, -1);
    if (static_cast<int>(Links.size()) >= limit)
        Raise(errTooManyDatabases,
              "Cannot open any more databases. A database reaches tables of at most " + std::to_string(limit)
                  + " other files or folders at a time; '" + path + "' would be one more.",
              DatabaseSource);
    // Schemas are numbered from 1 in the order files are attached, so the first linked file is
    // "jet.link.1".
    const std::string schema = "jet.link." + std::to_string(Links.size() + 1);
    sqlite::Statement attach = Db->Prepare("ATTACH DATABASE ? AS " + sqlite::QuoteIdentifier(schema));
    // A database opened read-only attaches its linked files read-only too, through a URI.
    attach.BindText(1, std::string(ReadOnlyFile ? "file:" + path + "?mode=ro" : path));
    attach.Run();
    // A file that is not ours, or whose password does not match, is detached again before the
    // error. So Links holds only files that passed both checks.
    if (!catalog::IsOurDatabase(*Db, schema)) {
        Db->Exec("DETACH DATABASE " + sqlite::QuoteIdentifier(schema));
        Raise(errUnrecognizedFormat, "Unrecognized database format '" + path + "'.", DatabaseSource);
    }
    try {
        CheckPassword(*Db, password, schema);
    } catch (const EngineError&) {
        Db->Exec("DETACH DATABASE " + sqlite::QuoteIdentifier(schema));
        throw;
    }
    Links[path] = schema;
    return schema;
}

// Finds the source table of a link. An ODBC link goes to its source, and a link to this same file
// looks in the main catalog. Any other link uses a per-schema catalog that is reloaded when that
// file's stamp changes.
const catalog::TableInfo& SqliteDatabase::LinkedTable(const catalog::TableInfo& link)
{
    if (IsOdbcLink(link))
        return OdbcLinkedTable(link);
    const std::string schema = LinkSchema(LinkFile(link.Connect), ParseConnect(link.Connect).Value("PWD"),
                                          (link.Attributes & dbAttachExclusive) != 0);
    if (schema == "main") {
        const catalog::TableInfo* table = Catalog().FindTable(link.SourceTable);
        if (!table || table->IsLink())
            TableNotFound(link.SourceTable);
        return *table;
    }
    std::shared_ptr<catalog::Catalog>& linked = LinkCatalogs[schema];
    if (!linked || catalog::ReadStamp(*Db, schema) != linked->Stamp) {
        if (linked)
            RetiredCatalogs.push_back(linked);
        linked = std::make_shared<catalog::Catalog>(catalog::Load(*Db, schema));
    }
    const catalog::TableInfo* table = linked->FindTable(link.SourceTable);
    // For a format link, a source table that is not found under its own name is tried under the
    // names FormatTableNames gives. For example, "Sheet1.csv", then "Sheet1#csv", then "Sheet1".
    if (!ParseConnect(link.Connect).Type.empty())
        for (const std::string& name : FormatTableNames(link.SourceTable))
            if (!table)
                table = linked->FindTable(name);
    // Links, system tables and missing tables in the linked file all raise TableNotFound.
    if (!table || table->IsLink() || table->IsSystem())
        TableNotFound(link.SourceTable);
    return *table;
}

std::string SqliteDatabase::TableRef(const catalog::TableInfo& table)
{
    if (!table.IsLink())
        return sqlite::QuoteIdentifier(table.Name);
    // LinkedTable attaches the file first, so the LinkSchema call below only looks the schema up.
    const catalog::TableInfo& source = LinkedTable(table);
    const std::string schema = LinkSchema(LinkFile(table.Connect), ParseConnect(table.Connect).Value("PWD"));
    return sqlite::QuoteIdentifier(schema) + "." + sqlite::QuoteIdentifier(source.Name);
}

// Maps the schema and table that SQLite reports for a result column to a catalog table. localName
// receives the table's local name. "temp" holds the ODBC virtual tables, and a linked schema is
// matched through the link whose source table and file lead there.
const catalog::TableInfo* SqliteDatabase::OriginTable(const std::string& schema, const std::string& table,
                                                      std::string& localName)
{
    localName = table;
    if (schema == "main")
        return Catalog().FindTable(table);
    if (schema == "temp") {
        const catalog::TableInfo* odbc = OdbcVirtualTable(table);
        if (odbc)
            localName = odbc->Name;
        return odbc;
    }
    if (schema.empty())
        return nullptr;
    for (const catalog::TableInfo& link : Catalog().Tables) {
        if (link.IsLink() && !IsOdbcLink(link) && SameName(link.SourceTable, table)
            && LinkSchema(LinkFile(link.Connect)) == schema) {
            localName = link.Name;
            return &LinkedTable(link);
        }
    }
    return nullptr;
}

sql::NameBinding SqliteDatabase::ResolveTable(std::string_view name) const
{
    // Catalog() may reload the cached catalog, so the const method casts const away.
    auto& self = const_cast<SqliteDatabase&>(*this);
    // A name that is neither a table nor a query comes back with the binding's default type.
    sql::NameBinding binding;
    if (const catalog::TableInfo* table = self.Catalog().FindTable(name)) {
        binding.Type = sql::NameBinding::Table;
        binding.SqliteRef = IsOdbcLink(*table) ? self.OdbcTableRef(*table) : self.TableRef(*table);
    } else if (const catalog::QueryInfo* query = self.Catalog().FindQuery(name)) {
        // A pass-through query is a table of the rows its source answers.
        if (!query->Connect.empty()) {
            binding.Type = sql::NameBinding::Table;
            binding.SqliteRef = self.PassThroughRef(*query);
            return binding;
        }
        binding.Type = sql::NameBinding::Query;
        binding.QuerySql = query->Sql;
    }
    return binding;
}

bool SqliteDatabase::TableHasField(std::string_view table, std::string_view field) const
{
    const catalog::TableInfo* info = const_cast<SqliteDatabase&>(*this).Catalog().FindTable(table);
    return info && info->FindColumn(field);
}

std::vector<std::pair<std::string, int>> SqliteDatabase::TableFields(std::string_view table) const
{
    std::vector<std::pair<std::string, int>> fields;
    if (const catalog::TableInfo* info = const_cast<SqliteDatabase&>(*this).Catalog().FindTable(table))
        for (const catalog::ColumnDef& column : info->Columns)
            fields.emplace_back(column.Name, column.Type);
    return fields;
}

// Closes in order: drops the caches, closes the ODBC sources, saves the format files, releases the
// format stores, closes the connection, then releases the lock files. The connection goes before
// the lock, so a repair cannot start on a file still open.
void SqliteDatabase::Close()
{
    Guarded([&] {
        CheckOpen();
        LeaveWorkspace();
        QueryDefObjects.clear();
        KeysetCache.clear();
        for (const auto& source : OpenOdbcSources())
            source->Close();
        OdbcSources.clear();
        // The database closes even when its files cannot be written; the
        // failure is reported after.
        std::exception_ptr failure;
        try {
            SaveFormats();
        } catch (...) {
            failure = std::current_exception();
        }
        // The working copies of folders and workbooks go with the last
        // database of the process that uses them.
        if (Format)
            Format->Forget(this);
        for (const auto& [connect, store] : FormatLinks)
            store->Forget(this);
        Format.reset();
        FormatLinks.clear();
        Db.reset();
        Lock.reset();
        ExclusiveLinks.clear();
        if (failure)
            std::rethrow_exception(failure);
    });
}

std::string SqliteDatabase::Version() const
{
    return Guarded([&] {
        CheckOpen();
        return CatalogData->Version;
    });
}

int SqliteDatabase::CollatingOrder() const
{
    return Guarded([&] {
        CheckOpen();
        return CatalogData->CollatingOrder;
    });
}

void SqliteDatabase::NewPassword(const std::string& oldPassword, const std::string& newPassword)
{
    Guarded([&] {
        CheckOpen();
        if (ReadOnlyFile)
            Raise(errReadOnly, "Cannot update. Database or object is read-only.", DatabaseSource);
        // Changing the password needs a writable file opened exclusively.
        if (!ExclusiveFile)
            Raise(errPasswordShared, "Can't change password on a shared open database.", DatabaseSource);
        // The old password must be the present one exactly: none is "".
        const std::string stored = StoredPassword(*Db);
        // With no stored password, only "" is accepted as the old one. For example, "abc" is
        // refused even though PasswordMatches would accept it.
        if (stored.empty() ? !oldPassword.empty() : !PasswordMatches(stored, oldPassword))
            Raise(errNotValidPassword, "Not a valid password.", DatabaseSource);
        StorePassword(*Db, newPassword);
    });
}

// Keeps one object for each stored query, so repeated lookups return the same object. It returns
// null when the catalog has no such query.
QueryDefPtr SqliteDatabase::QueryDefObject(const std::string& name)
{
    const catalog::QueryInfo* query = Catalog().FindQuery(name);
    if (!query)
        return nullptr;
    for (const QueryDefPtr& object : QueryDefObjects)
        if (SameName(object->Name(), query->Name))
            return object;
    QueryDefPtr object = MakeStoredQueryDef(shared_from_this(), query->Name);
    QueryDefObjects.push_back(object);
    return object;
}

void SqliteDatabase::ForgetQueryDef(const std::string& name)
{
    QueryDefObjects.erase(std::remove_if(QueryDefObjects.begin(), QueryDefObjects.end(),
                                         [&](const QueryDefPtr& object) { return SameName(object->Name(), name); }),
                          QueryDefObjects.end());
}

// Opens a statement, a table or a query. The text is trimmed, then a leading SELECT, PARAMETERS or
// TRANSFORM followed by more text makes it a statement. Any other text is a name, possibly in
// brackets.
RecordsetPtr SqliteDatabase::OpenRecordset(const std::string& source, int type, int options, int lockEdits)
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        std::string text = source;
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        // A text that starts with one of these words is a statement; any
        // other text names a table or a query.
        std::size_t wordEnd = 0;
        while (wordEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[wordEnd])))
            ++wordEnd;
        const std::string word = text.substr(0, wordEnd);
        // The word must be followed by more text. For example, a bare "SELECT" is looked up as a
        // name.
        const bool isSql = wordEnd < text.size()
            && (SameName(word, "SELECT") || SameName(word, "PARAMETERS") || SameName(word, "TRANSFORM"));
        if (isSql)
            return OpenRecordsetOn(text, text, type, options, lockEdits, {}, 0);
        std::string name = text;
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        if (const catalog::TableInfo* table = Catalog().FindTable(name)) {
            // The values are copied out of the catalog entry before further calls that may reload
            // the catalog.
            const bool local = !table->IsLink();
            const std::string tableName = table->Name;
            const int tableId = table->Id;
            // With no type given, a local table opens as table-type and a linked table as a
            // dynaset.
            if (type == -1)
                type = local ? dbOpenTable : dbOpenDynaset;
            if (type == dbOpenTable) {
                CheckRecordsetArguments(options, lockEdits);
                if (!local)
                    Raise(errInvalidOperation, "Invalid operation. A linked table opens as a dynaset or snapshot.",
                          DatabaseSource);
                if ((options & (dbSQLPassThrough | dbRunAsync | dbExecDirect)) != 0)
                    RaiseNotSupported("ODBC options");
                RecordsetOptions settings;
                settings.Type = dbOpenTable;
                settings.Options = options;
                // Without a given lock type, table-type recordsets lock pessimistically.
                settings.LockEdits = lockEdits == -1 ? dbPessimistic : lockEdits;
                return OpenTableRecordset(shared_from_this(), tableId, settings);
            }
            return OpenRecordsetOn("SELECT * FROM [" + tableName + "]", tableName, type, options, lockEdits, {}, 0);
        }
        if (const catalog::QueryInfo* query = Catalog().FindQuery(name)) {
            if (type == dbOpenTable)
                Raise(errInvalidOperation, "Invalid operation. A query opens as a dynaset or snapshot.",
                      DatabaseSource);
            // A pass-through query opens through its QueryDef, which answers from its source.
            if (!query->Connect.empty())
                return QueryDefObject(query->Name)->OpenRecordset(type, options, lockEdits);
            const std::string sqlText = query->Sql;
            const std::string queryName = query->Name;
            return OpenRecordsetOn(sqlText, queryName, type, options, lockEdits, {}, 0);
        }
        TableNotFound(name);
    });
}

// Opens a statement as a recordset. ODBC sources get the first chance. Otherwise, only dynaset,
// snapshot or forward-only types are allowed, with -1 meaning dynaset, and only select statements
// open.
RecordsetPtr SqliteDatabase::OpenRecordsetOn(const std::string& jetSql, const std::string& name, int type, int options,
                                             int lockEdits, const std::vector<Variant>& parameters, long maxRecords)
{
    CheckOpen();
    CheckRecordsetArguments(options, lockEdits);
    if (RecordsetPtr routed = OpenAtOdbcSource(jetSql, name, type, options, lockEdits, parameters, maxRecords))
        return routed;
    if (type == dbOpenDynamic)
        RaiseNotSupported("Dynamic recordsets of tables that are not at an ODBC source");
    if ((options & (dbSQLPassThrough | dbRunAsync | dbExecDirect)) != 0)
        RaiseNotSupported("ODBC options on tables that are not at an ODBC source");
    if (type == dbOpenTable)
        Raise(errInvalidOperation, "Invalid operation. Only a stored table opens as a table-type recordset.",
              DatabaseSource);
    if (type != -1 && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly)
        Raise(errInvalidArgument, "Invalid argument.", DatabaseSource);
    const sql::Translation translation = sql::TranslateStatement(jetSql, *this);
    // A crosstab is expanded into plain SQL, which is opened again through this same method.
    if (translation.Kind == sql::StatementKind::Crosstab)
        return OpenRecordsetOn(ExpandCrosstab(*this, translation.Sql, parameters), name, type, options, lockEdits,
                               parameters, maxRecords);
    if (translation.Kind != sql::StatementKind::Select)
        Raise(errInvalidOperation, "Invalid operation. Only a select query opens as a recordset.", DatabaseSource);
    RecordsetOptions settings;
    settings.Type = type == -1 ? dbOpenDynaset : type;
    settings.Options = options;
    settings.LockEdits = lockEdits == -1 ? dbPessimistic : lockEdits;
    settings.MaxRecords = maxRecords;
    return OpenQueryRecordset(shared_from_this(), jetSql, name, translation,
                              ParameterValues(translation.Parameters, parameters), settings);
}

void SqliteDatabase::Execute(const std::string& sqlText, int options)
{
    Guarded([&] {
        CheckOpen();
        // A statement that an ODBC source carries out ends here, before the ODBC options are
        // checked.
        if (ExecuteAtOdbcSource(sqlText, {}))
            return;
        if ((options & (dbSQLPassThrough | dbRunAsync | dbExecDirect)) != 0)
            RaiseNotSupported("ODBC options on tables that are not at an ODBC source");
        StatementSources.clear();
        // INSERT INTO ... IN is rewritten to the attached schema before translation.
        const sql::Translation translation = sql::TranslateStatement(InsertIntoOtherDatabase(*this, sqlText), *this);
        WithOdbcStatement([&] { ExecuteTranslated(translation, {}); });
    });
}

void SqliteDatabase::ExecuteStatement(const std::string& sqlText, const std::vector<Variant>& parameters)
{
    CheckOpen();
    if (ExecuteAtOdbcSource(sqlText, parameters))
        return;
    StatementSources.clear();
    const sql::Translation translation = sql::TranslateStatement(InsertIntoOtherDatabase(*this, sqlText), *this);
    WithOdbcStatement([&] { ExecuteTranslated(translation, parameters); });
}

// Carries out a translated statement that is not a select. Affected is set to 0 first, so a
// statement that fails leaves it at 0. Only the last case counts rows.
void SqliteDatabase::ExecuteTranslated(const sql::Translation& translation, const std::vector<Variant>& parameters)
{
    Affected = 0;
    switch (translation.Kind) {
    case sql::StatementKind::Select:
    case sql::StatementKind::Crosstab:
        Raise(errCannotExecuteSelect, "Cannot execute a select query.", DatabaseSource);
    case sql::StatementKind::Create:
    case sql::StatementKind::Alter: ExecuteDataDefinition(*this, translation.Sql); return;
    case sql::StatementKind::DropTable: DropTableStatement(translation); return;
    case sql::StatementKind::DropIndex: {
        const catalog::TableInfo* table = Catalog().FindTable(translation.DropTable);
        if (!table || table->IsSystem() || table->IsLink())
            Raise(3376, "Table '" + translation.DropTable + "' does not exist.", DatabaseSource);
        const catalog::IndexDef* index = table->FindIndex(translation.DropName);
        if (!index)
            Raise(errItemNotFound, "Item not found in this collection.", DatabaseSource);
        // The index is dropped from the cached catalog, which Catalog() brought up to date just
        // above.
        catalog::DropIndex(*Db, *CatalogData, table->Id, index->Id);
        NoteWrite();
        return;
    }
    case sql::StatementKind::SelectInto: SelectInto(translation, ParameterValues(translation.Parameters, parameters)); return;
    default: break;
    }
    // Updates, inserts and deletes run as one prepared statement with their parameters bound in
    // declared order.
    const std::vector<Variant> values = ParameterValues(translation.Parameters, parameters);
    sqlite::Statement statement = Db->PrepareUser(translation.Sql);
    BindAll(statement, values);
    const int rows = statement.Run();
    NoteWrite();
    Affected = rows;
}

// Builds a table definition from a prepared select. Columns that come from a catalog table keep
// its type and size. Others take their type from the first row, as dbText of size 255 when there
// is no row or the type is unknown, or as dbMemo when the first value is longer than 255.
catalog::TableInfo SqliteDatabase::ResultTable(sqlite::Statement& statement, const std::string& name)
{
    catalog::TableInfo table;
    table.Name = name;
    const bool hasRow = statement.Step();
    for (int i = 0; i < statement.ColumnCount(); ++i) {
        catalog::ColumnDef column;
        column.Name = statement.ColumnName(i);
        try {
            catalog::CheckName(column.Name);
        } catch (const EngineError&) {
            // Names the catalog refuses, and repeated names, become "Expr" plus 1000 plus the
            // column index. For example, the third column becomes Expr1002.
            column.Name = "Expr" + std::to_string(1000 + i);
        }
        std::string localName;
        const catalog::TableInfo* origin = OriginTable(statement.ColumnDatabase(i), statement.ColumnTable(i), localName);
        const catalog::ColumnDef* source = origin ? origin->FindColumn(statement.ColumnOrigin(i)) : nullptr;
        if (source) {
            column.Type = source->Type;
            column.Size = source->Size;
        } else {
            const int type = hasRow ? TypeOfValue(statement.ColumnValue(i)) : 0;
            column.Type = type == 0 ? dbText : type;
            column.Size = column.Type == dbText ? 255 : 0;
            if (column.Type == dbText && hasRow && statement.ColumnText(i).size() > 255)
                column.Type = dbMemo;
        }
        for (const catalog::ColumnDef& earlier : table.Columns)
            if (SameName(earlier.Name, column.Name))
                column.Name = "Expr" + std::to_string(1000 + i);
        table.Columns.push_back(std::move(column));
    }
    // Resets the statement so the caller can run it again from the start.
    statement.Reset();
    return table;
}

// SELECT ... INTO is handled in a fixed order: an installable format exports, another database
// file is copied into, and anything else makes a new local table.
void SqliteDatabase::SelectInto(const sql::Translation& translation, const std::vector<Variant>& parameters)
{
    const std::optional<long> exported = ExportToFormat(translation, [&] {
        RecordsetOptions settings;
        settings.Type = dbOpenForwardOnly;
        settings.LockEdits = dbReadOnly;
        return OpenQueryRecordset(shared_from_this(), translation.Sql, "", translation, parameters, settings);
    });
    if (exported) {
        Affected = *exported;
        return;
    }
    if (!translation.IntoDatabase.empty() && AbsolutePath(translation.IntoDatabase) != FilePath) {
        CopyInto(AbsolutePath(translation.IntoDatabase), translation, parameters);
        return;
    }
    catalog::CheckName(translation.IntoTable);
    if (Catalog().FindTable(translation.IntoTable) || Catalog().FindQuery(translation.IntoTable))
        Raise(errTableExists, "Table '" + translation.IntoTable + "' already exists.", DatabaseSource);
    // The savepoint makes the new table and its rows commit together, or neither.
    sqlite::Savepoint savepoint(*Db, "jet.maketable");
    sqlite::Statement select = Db->PrepareUser(translation.Sql);
    BindAll(select, parameters);
    catalog::TableInfo table = ResultTable(select, translation.IntoTable);
    catalog::CreateTable(*Db, *CatalogData, table);
    std::string columns;
    for (const catalog::ColumnDef& column : table.Columns)
        columns += (columns.empty() ? "" : ", ") + sqlite::QuoteIdentifier(column.Name);
    sqlite::Statement insert = Db->PrepareUser("INSERT INTO " + sqlite::QuoteIdentifier(table.Name) + " (" + columns
                                               + ") " + translation.Sql);
    BindAll(insert, parameters);
    const int rows = insert.Run();
    savepoint.Commit();
    NoteWrite();
    Affected = rows;
}

// Opens the target file on its own connection with no password, makes the table from the source
// select's columns, and copies row by row under a savepoint on the target. The target is closed
// afterwards.
void SqliteDatabase::CopyInto(const std::string& file, const sql::Translation& translation,
                              const std::vector<Variant>& parameters)
{
    auto target = SqliteDatabase::Open(State, {}, file, false, false, "");
    sqlite::Connection& to = target->Sql();
    catalog::CheckName(translation.IntoTable);
    if (target->Catalog().FindTable(translation.IntoTable) || target->Catalog().FindQuery(translation.IntoTable))
        Raise(errTableExists, "Table '" + translation.IntoTable + "' already exists.", DatabaseSource);
    sqlite::Statement select = Db->PrepareUser(translation.Sql);
    BindAll(select, parameters);
    catalog::TableInfo table = ResultTable(select, translation.IntoTable);
    sqlite::Savepoint savepoint(to, "jet.copy");
    catalog::CreateTable(to, target->CatalogForChange(), table);
    std::string columns, values;
    for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        columns += (i ? ", " : "") + sqlite::QuoteIdentifier(table.Columns[i].Name);
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sqlite::Statement insert = to.Prepare("INSERT INTO " + sqlite::QuoteIdentifier(table.Name) + " (" + columns
                                          + ") VALUES (" + values + ")");
    long rows = 0;
    // ResultTable left the select reset, so the parameters are bound again before the rows are
    // read.
    BindAll(select, parameters);
    // Each value goes over as it is stored, without a variant between; every
    // parameter is bound again for each row, and Run leaves the insert reset.
    const int columnCount = select.ColumnCount();
    while (select.Step()) {
        for (int i = 0; i < columnCount; ++i)
            insert.BindRaw(i + 1, select.ColumnRaw(i));
        insert.Run();
        ++rows;
    }
    savepoint.Commit();
    target->Close();
    Affected = rows;
}

void SqliteDatabase::DropTableStatement(const sql::Translation& translation)
{
    if (!translation.DropDatabase.empty() && AbsolutePath(translation.DropDatabase) != FilePath) {
        // The other file is opened, and a DROP TABLE without a database part is run there, so the
        // recursion stops at that file.
        auto other = SqliteDatabase::Open(State, {}, translation.DropDatabase, false, false, "");
        sql::Translation local;
        local.Kind = sql::StatementKind::DropTable;
        local.DropName = translation.DropName;
        other->DropTableStatement(local);
        other->Close();
        return;
    }
    const catalog::TableInfo* table = Catalog().FindTable(translation.DropName);
    // System tables are reported as not existing.
    if (!table || table->IsSystem())
        Raise(3376, "Table '" + translation.DropName + "' does not exist.", DatabaseSource);
    catalog::DropTable(*Db, *CatalogData, table->Id);
    NoteWrite();
}

TableDefPtr SqliteDatabase::CreateTableDef(const std::string& name, int attributes, const std::string& sourceTableName,
                                           const std::string& connect)
{
    return Guarded([&] {
        CheckOpen();
        return MakeNewTableDef(shared_from_this(), name, attributes, sourceTableName, connect);
    });
}

// A QueryDef without a name is temporary and never stored. A named one is stored at once.
QueryDefPtr SqliteDatabase::CreateQueryDef(const std::string& name, const std::string& sqlText)
{
    return Guarded([&]() -> QueryDefPtr {
        CheckOpen();
        if (name.empty())
            return MakeTemporaryQueryDef(shared_from_this(), "", sqlText);
        QueryDefPtr query = MakeTemporaryQueryDef(shared_from_this(), name, sqlText);
        StoreQueryDef(query, *this);
        return query;
    });
}

// Returns the rowids of a table in the order of one index, cached per table and index until the
// next write. An unknown index orders by rowid alone. A table with no storage that is not a system
// table gives an empty keyset.
std::shared_ptr<Keyset> SqliteDatabase::TableKeyset(int tableId, int indexId)
{
    RefreshCache();  // rows another connection added or deleted count
    CachedKeyset& cached = KeysetCache[{tableId, indexId}];
    if (cached.Keys && cached.Generation == WriteGeneration)
        return cached.Keys;
    auto keys = std::make_shared<Keyset>();
    const catalog::TableInfo* table = Catalog().TableById(tableId);
    if (table && (table->HasStorage() || table->IsSystem())) {
        std::string order;
        if (const catalog::IndexDef* index = [&]() -> const catalog::IndexDef* {
                for (const catalog::IndexDef& candidate : table->Indexes)
                    if (candidate.Id == indexId)
                        return &candidate;
                return nullptr;
            }()) {
            // Each index column adds itself, with DESC where needed, before the rowid tiebreak.
            // For example, (Name, Date descending) gives "Name", "Date" DESC, _rowid_.
            for (const catalog::IndexColumn& column : index->Columns)
                order += sqlite::QuoteIdentifier(table->ColumnById(column.ColumnId)->Name)
                    + (column.Descending ? " DESC, " : ", ");
        }
        sqlite::Statement select = Db->Prepare("SELECT _rowid_ FROM " + sqlite::QuoteIdentifier(table->Name)
                                               + " ORDER BY " + order + "_rowid_");
        while (select.Step())
            keys->RowIds.push_back(select.ColumnInt64(0));
    }
    cached.Generation = WriteGeneration;
    cached.Keys = keys;
    return keys;
}

void SqliteDatabase::BeginLevel(int level)
{
    // Each level is a named savepoint, "jet.level.N". JoinedLevels records the deepest level this
    // database has joined.
    Sql().Exec("SAVEPOINT " + sqlite::QuoteIdentifier("jet.level." + std::to_string(level)));
    JoinedLevels = level;
    for (const auto& source : OpenOdbcSources())
        source->BeginLevel(level);
}

void SqliteDatabase::CommitLevel(int level)
{
    // A level this database never joined, or a closed database, is skipped.
    if (!Db || JoinedLevels < level)
        return;
    Db->Exec("RELEASE " + sqlite::QuoteIdentifier("jet.level." + std::to_string(level)));
    JoinedLevels = level - 1;
    for (const auto& source : OpenOdbcSources())
        source->CommitLevel(level);
    // Once the outermost level commits, the connection is back in autocommit, and SaveFormats
    // writes the format files.
    SaveFormats();
}

void SqliteDatabase::RollbackLevel(int level)
{
    if (!Db || JoinedLevels < level)
        return;
    const std::string name = sqlite::QuoteIdentifier("jet.level." + std::to_string(level));
    // ROLLBACK TO keeps the savepoint, so RELEASE removes it afterwards.
    Db->Exec("ROLLBACK TO " + name + "; RELEASE " + name);
    JoinedLevels = level - 1;
    for (const auto& source : OpenOdbcSources())
        source->RollbackLevel(level);
    NoteWrite();
    // Rolled-back writes may have changed rows and the catalog, so the keysets are dropped and the
    // catalog is read again.
    KeysetCache.clear();
    try {
        *CatalogData = catalog::Load(*Db);
    } catch (const EngineError& error) {
        if (error.Number() != errLocked)
            throw;
        // Another connection holds the file: the transaction is rolled back
        // all the same, and the catalog is read again at its next use.
        CatalogData->Stamp = -1;
        CatalogDataVersion = -1;
    }
    // The linked catalogs are retired too, and each is reloaded at its next use.
    for (auto& [schema, linked] : LinkCatalogs)
        RetiredCatalogs.push_back(linked);
    LinkCatalogs.clear();
}

// ------------------------------------------------- installable formats

namespace {

// The update hook: which rows of which file changed.
void NoteFormatChange(void* owner, int, const char* schema, const char* table, sqlite3_int64)
{
    // Passes the update hook's call to the database the hook was registered with.
    static_cast<SqliteDatabase*>(owner)->NoteFormatChange(schema, table);
}

} // namespace

void SqliteDatabase::NoteWrite()
{
    ++WriteGeneration;
    if (Db && (Format || !FormatLinks.empty())) {
        // A DELETE without WHERE empties a table without telling the update
        // hook; more rows changed than the hook heard of means such a one.
        const std::int64_t total = sqlite3_total_changes64(Db->Handle());
        // For example, if the total rose by 5 but the hook heard 3 changes, every store is told of
        // a change with no table name.
        if (total - ChangesSeen > ChangesHooked) {
            if (Format)
                Format->NoteChange(this, {});
            for (const auto& [connect, store] : FormatLinks)
                store->NoteChange(this, {});
        }
        ChangesSeen = total;
        ChangesHooked = 0;
    }
    // SaveFormats runs on every write. It saves only outside a transaction.
    SaveFormats();
}

void SqliteDatabase::AttachFormat(std::shared_ptr<FormatFiles> store)
{
    Format = std::move(store);
    // From here on, the database's path is the format's path, not the working file's.
    FilePath = Format->Path();
    // Changes made before the hook was set do not count as unheard ones in NoteWrite.
    ChangesSeen = sqlite3_total_changes64(Db->Handle());
    sqlite3_update_hook(Db->Handle(), jet::impl::NoteFormatChange, this);
}

// Returns the file to attach for a link. A plain link names it directly. A format link uses a
// store shared per normalized connect text, whose working file is attached instead.
std::string SqliteDatabase::LinkFile(const std::string& connect)
{
    const ConnectInfo info = ParseConnect(connect);
    if (info.Type.empty())
        return info.Value("DATABASE");
    std::shared_ptr<FormatFiles>& store = FormatLinks[NormalizedLinkConnect(connect)];
    if (!store) {
        try {
            store = Openers().SharedFormatFiles(info.Type, info.Value("DATABASE"));
        } catch (...) {
            // A failed open removes the empty entry that operator[] made, so the next use tries
            // again.
            FormatLinks.erase(NormalizedLinkConnect(connect));
            throw;
        }
        // The first format store sets the change baseline, unless the database's own format
        // already set it.
        if (FormatLinks.size() == 1 && !Format)
            ChangesSeen = sqlite3_total_changes64(Db->Handle());
        sqlite3_update_hook(Db->Handle(), jet::impl::NoteFormatChange, this);
    }
    return store->DatabaseFile();
}

// Counts each hooked change for NoteWrite. Changes in "main" go to the database's own format, and
// changes in a linked schema go to the store whose working file is attached under that schema.
void SqliteDatabase::NoteFormatChange(std::string_view schema, std::string_view table)
{
    ++ChangesHooked;
    if (schema == "main") {
        if (Format)
            Format->NoteChange(this, table);
        return;
    }
    for (const auto& [connect, store] : FormatLinks)
        if (const auto link = Links.find(AbsolutePath(store->DatabaseFile())); link != Links.end() && link->second == schema)
            store->NoteChange(this, table);
}

void SqliteDatabase::SaveFormats()
{
    // Nothing is saved inside a transaction, so a level that is rolled back never reaches the
    // format files.
    if ((!Format && FormatLinks.empty()) || !Db || !sqlite3_get_autocommit(Db->Handle()))
        return;
    if (Format)
        Format->Save(State, this);
    for (const auto& [connect, store] : FormatLinks)
        store->Save(State, this);
}

} // namespace jet::impl
