/*
 * Keeps the engine's workspaces and shared error list, the workspaces' open databases and
 * transaction levels, and the engine-wide file jobs: repair, compaction and ODBC data source
 * registration. SqliteEngine creates SqliteWorkspace objects that carry the same ErrorState and a
 * weak link back to the engine. A workspace holds only weak references to the databases it joins
 * and brings each one to its current nesting level on join. Repair and compaction lock the source
 * file exclusively and copy it with VACUUM INTO into a fresh file, which a repair then renames
 * over the source. Connect and locale texts are split into a leading type and upper-cased
 * key/value items by ParseConnect.
 */
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/core/CipherVfs.h"
#include "platform/jet/Collation.h"
#include "platform/jet/sqlite/DatabasePassword.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/DateTime.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace jet::impl {
namespace {

namespace fs = std::filesystem;
using platform::FreshNameBeside;
using platform::SyncPath;



// Strips leading and trailing spaces and tabs only. For "  a b\t", first is 2 and the last
// non-blank index is 4, so substr(2, 3) gives "a b"; a text of blanks alone gives "".
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The only account that CreateWorkspace accepts for workspaces of type dbUseJet.
bool IsAdmin(const std::string& user)
{
    return SameName(user, "admin");
}

// The LANGID of a locale text (";LANGID=0x0804;CP=936;COUNTRY=0") as a
// collating order; the general one when there is none.
int CollatingOrderOf(const std::string& locale)
{
    const ConnectInfo info = ParseConnect(locale);
    const std::string langId = info.Value("LANGID");
    if (langId.empty())
        return dbSortGeneral;
    try {
        std::size_t used = 0;
        // Base 0 lets stoi read "0x0804" as hex (2052), a leading 0 as octal, and anything else as
        // decimal.
        const int value = std::stoi(langId, &used, 0);
        // The whole text must be consumed and the value must be positive, so "0x0804abc", "0" and
        // "-5" fall through to the error below.
        if (used == langId.size() && value > 0)
            return value;
    } catch (const std::exception&) {
    }
    // Also reached when stoi throws on a non-number or an out-of-range value.
    Raise(errInvalidArgument, "Invalid argument. '" + langId + "' is not a language id.");
}

// What a compaction does besides copying: the copy's format, language and
// password, and the password that opens the source.
struct CompactSettings {
    std::string Version;         // empty: as the source
    int CollatingOrder = 0;      // 0: as the source
    // RepairDatabase leaves this false, so no password is asked of the source; CompactDatabase
    // sets it.
    bool CheckSourcePassword = false;
    std::string SourcePassword;
    std::string NewPassword;     // empty: the source's password stays
    bool Encrypted = false;      // the copy is encrypted
};

// Copies a closed database file of ours into a new compacted file and sets
// what the settings say; removes the copy when anything fails.
void CompactInto(const std::string& source, const std::string& destination, const CompactSettings& settings)
{
    try {
        {
            // The inner scope closes the read-only source connection before the copy is opened for
            // writing.
            sqlite::Connection from(source, SQLITE_OPEN_READONLY);
            if (!catalog::IsOurDatabase(from))
                Raise(errUnrecognizedFormat, "Unrecognized database format '" + source + "'.");
            if (settings.CheckSourcePassword)
                CheckPassword(from, settings.SourcePassword);
            // VACUUM INTO writes a compacted copy in one step; for an encrypted copy the target is
            // given as the URI from EncryptedFileUri rather than a plain path.
            from.Exec("VACUUM INTO "
                      + sqlite::QuoteText(settings.Encrypted ? sqlite::EncryptedFileUri(destination) : destination));
        }
        sqlite::Connection to(destination, SQLITE_OPEN_READWRITE);
        catalog::ResetSeeds(to);
        const std::string& version = settings.Version;
        const int collatingOrder = settings.CollatingOrder;
        if (!settings.NewPassword.empty())
            StorePassword(to, settings.NewPassword);
        if (!version.empty())
            catalog::SetInfo(to, "Version", Variant(version));
        if (collatingOrder != 0)
            catalog::SetInfo(to, "CollatingOrder", Variant(collatingOrder));
        // Increments the Stamp row of the copy's jet.info table; this runs even when no setting
        // changed.
        to.Exec("UPDATE \"jet.info\" SET Value = Value + 1 WHERE Name = 'Stamp'");
    } catch (...) {
        // Any failure, including those from the settings applied to the copy, removes the partial
        // copy. Removal errors are ignored so that the original exception is the one rethrown.
        std::error_code ignored;
        fs::remove(destination, ignored);
        throw;
    }
    // Reached only on success, so a failed copy is never synced.
    SyncPath(destination);
}

// Resolves the name with AbsolutePath and raises errFileNotFound for a missing path and for
// anything that is not a regular file, such as a directory.
std::string ExistingDatabaseFile(const std::string& name)
{
    const std::string path = AbsolutePath(name);
    if (!fs::is_regular_file(path))
        Raise(errFileNotFound, "Could not find file '" + path + "'.");
    return path;
}

} // namespace

// ----------------------------------------------------------- connect texts

std::string ConnectInfo::Value(const std::string& key) const
{
    // ParseConnect stores keys upper-cased, so the lookup is upper-cased too. A missing key and an
    // empty value both return "".
    const auto found = Items.find(AsciiUpper(key));
    return found == Items.end() ? std::string() : found->second;
}

// Splits on ';'. An item without '=' sets Type only when it is the first item. For "ODBC;DSN=x",
// Type is "ODBC" and Items["DSN"] is "x". For ";LANGID=0x0804", the first item is empty and gives
// Type "". A later duplicate key overwrites an earlier one.
ConnectInfo ParseConnect(const std::string& connect)
{
    ConnectInfo info;
    std::size_t start = 0;
    bool first = true;
    // The "<=" makes the text after the last ';' count as an item, even when it is empty. start
    // reaching size + 1 ends the loop.
    while (start <= connect.size()) {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        const std::string item = connect.substr(start, end - start);
        // Only the first '=' splits, so a value may itself contain '='.
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            if (first)
                info.Type = Trimmed(item);
        } else {
            info.Items[AsciiUpper(Trimmed(item.substr(0, equals)))] = Trimmed(item.substr(equals + 1));
        }
        first = false;
        start = end + 1;
    }
    return info;
}

// Turns backslashes into '/' first, so Windows-style names resolve. An empty path stays empty,
// which CompactDatabase rejects. lexically_normal drops "." and "..", so "data\\..\\a.mdb" becomes
// the working directory joined with "a.mdb".
std::string AbsolutePath(const std::string& path)
{
    std::string slashes = path;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    if (slashes.empty())
        return slashes;
    return fs::absolute(fs::path(slashes)).lexically_normal().string();
}

// ------------------------------------------------------------------ engine

class SqliteEngine::WorkspaceCollection : public ListCollection<Workspace> {
public:
    // Only SqliteWorkspace objects are admitted; Idle's static_pointer_cast relies on that. Names
    // are not checked for duplicates.
    void Append(const WorkspacePtr& object) override
    {
        auto workspace = std::dynamic_pointer_cast<SqliteWorkspace>(object);
        if (!workspace)
            Raise(errInvalidOperation, "Invalid operation.");
        if (workspace->IsClosed())
            RaiseClosed();
        Items.push_back(workspace);
    }
    // Removes only the first workspace whose name matches; further ones with the same name stay.
    void Delete(std::string_view name) override
    {
        for (auto it = Items.begin(); it != Items.end(); ++it) {
            if (SameName((*it)->Name(), name)) {
                Items.erase(it);
                return;
            }
        }
        Raise(errItemNotFound, "Item not found in this collection.");
    }
};

// Reads the ErrorState it shares with the engine and its workspaces on every call, so it always
// shows the current error list.
class SqliteEngine::ErrorCollection : public Collection<Error> {
public:
    explicit ErrorCollection(std::shared_ptr<ErrorState> state) : State(std::move(state)) {}
    int Count() const override { return static_cast<int>(State->Errors.size()); }
    ErrorPtr Item(int index) const override
    {
        if (index < 0 || index >= Count())
            Raise(errItemNotFound, "Item not found in this collection.");
        return State->Errors[static_cast<std::size_t>(index)];
    }
    using Collection<Error>::Item;

private:
    std::shared_ptr<ErrorState> State;
};

SqliteEngine::SqliteEngine(std::string version)
    : EngineObject(std::make_shared<ErrorState>()), EngineVersion(std::move(version)),
      WorkspaceList(std::make_unique<WorkspaceCollection>()), ErrorList(std::make_unique<ErrorCollection>(State))
{
    // The lambda reads the engine's members when it runs, so the properties follow later changes
    // to Type or User.
    PropertyList = std::make_unique<ComputedProperties>([this] {
        return std::vector<PropertyPtr>{
            std::make_shared<ValueProperty>("Version", dbText, Variant(EngineVersion)),
            std::make_shared<ValueProperty>("DefaultType", dbLong, Variant(Type)),
            std::make_shared<ValueProperty>("DefaultUser", dbText, Variant(User)),
            std::make_shared<ValueProperty>("SystemDB", dbText, Variant(SystemDatabase)),
        };
    });
}

SqliteEngine::~SqliteEngine() = default;

Collection<Workspace>& SqliteEngine::Workspaces()
{
    return *WorkspaceList;
}

Collection<Error>& SqliteEngine::Errors()
{
    return *ErrorList;
}

void SqliteEngine::SetDefaultType(int type)
{
    Guarded([&] {
        // Only the two workspace types are allowed; any other value leaves Type unchanged.
        if (type != dbUseJet && type != dbUseODBC)
            Raise(errInvalidArgument, "Invalid argument.");
        Type = type;
    });
}

WorkspacePtr SqliteEngine::CreateWorkspace(const std::string& name, const std::string& user,
                                           const std::string& password, int type)
{
    // The new workspace is not added to Workspaces here; it joins the list only through Append.
    return Guarded([&]() -> WorkspacePtr {
        catalog::CheckName(name);
        if (type != dbUseJet && type != dbUseODBC)
            Raise(errInvalidArgument, "Invalid argument.");
        // An empty user falls back to the engine's default User.
        const std::string account = user.empty() ? User : user;
        // An ODBC direct workspace's account is the sources' business: its
        // user and password go to each source's login.
        if (type == dbUseJet && (!IsAdmin(account) || !password.empty()))
            Raise(errAccount, "Not a valid account name or password. Workgroup accounts are not supported: the "
                              "only account is Admin, with an empty password.");
        // The workspace gets the engine's ErrorState and only a weak link to the engine, so it
        // does not keep the engine alive.
        return std::make_shared<SqliteWorkspace>(State, weak_from_this(), name, account, EngineVersion, type);
    });
}

// Matches by address and is called from SqliteWorkspace::Close; an address that is not in the list
// changes nothing.
void SqliteEngine::RemoveWorkspace(const Workspace* workspace)
{
    auto& items = WorkspaceList->Items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const WorkspacePtr& item) { return item.get() == workspace; }),
                items.end());
}

void SqliteEngine::Idle(int action)
{
    Guarded([&] {
        // Only the dbRefreshCache bit has an effect; any other action returns without work.
        if ((action & dbRefreshCache) == 0)
            return;
        for (const WorkspacePtr& workspace : WorkspaceList->Items)
            for (const auto& database : std::static_pointer_cast<SqliteWorkspace>(workspace)->OpenDatabases())
                database->RefreshCache();
    });
}

void SqliteEngine::BeginTrans()
{
    // Starts one more level in every workspace; each workspace enforces its own nesting limit.
    Guarded([&] {
        for (const WorkspacePtr& workspace : WorkspaceList->Items)
            workspace->BeginTrans();
    });
}

void SqliteEngine::CommitTrans(int options)
{
    Guarded([&] {
        // Raises only when there are no workspaces at all. A workspace with no open transaction
        // raises from its own CommitTrans.
        if (WorkspaceList->Items.empty())
            Raise(errNoTransaction, "You tried to commit or rollback a transaction without first beginning a "
                                    "transaction.");
        for (const WorkspacePtr& workspace : WorkspaceList->Items)
            workspace->CommitTrans(options);
    });
}

void SqliteEngine::Rollback()
{
    Guarded([&] {
        if (WorkspaceList->Items.empty())
            Raise(errNoTransaction, "You tried to commit or rollback a transaction without first beginning a "
                                    "transaction.");
        for (const WorkspacePtr& workspace : WorkspaceList->Items)
            workspace->Rollback();
    });
}

void SqliteEngine::RepairDatabase(const std::string& name)
{
    Guarded([&] {
        // The file is replaced (the one a symbolic link names, so that the
        // link stays): no connection may have it open meanwhile.
        const std::string path = platform::ReplacedFile(ExistingDatabaseFile(name));
        // The lock is held until the lambda ends, covering the check, the copy and the rename.
        const std::unique_ptr<LockFile> hold = LockFile::Exclusive(path);
        {
            sqlite::Connection check(path, SQLITE_OPEN_READONLY);
            if (!catalog::IsOurDatabase(check))
                Raise(errUnrecognizedFormat, "Unrecognized database format '" + path + "'.");
            // integrity_check returns one row per problem. Each row is joined with a trailing
            // space, so a sound file yields exactly "ok ".
            sqlite::Statement integrity = check.Prepare("PRAGMA integrity_check");
            std::string verdict;
            while (integrity.Step())
                verdict += std::string(integrity.ColumnText(0)) + " ";
            if (verdict != "ok ")
                Raise(errCannotOpen, "Cannot open database '" + path + "'. It may not be a database that your "
                                     "application recognizes, or the file may be corrupt. (" + Trimmed(verdict) + ")");
        }
        // The copy is made beside the source, on the same directory, so the rename below can
        // replace it.
        const std::string rebuilt = FreshNameBeside(path, ".repair");
        // Default settings keep the source's version, collating order and password, and check no
        // password. Only the encryption state is carried over explicitly.
        CompactSettings settings;
        settings.Encrypted = sqlite::IsEncryptedFile(path);
        CompactInto(path, rebuilt, settings);
        std::error_code error;
        // On a failed rename, the same error_code is reused for the removal of the copy, whose own
        // result is ignored.
        fs::rename(rebuilt, path, error);
        if (error) {
            fs::remove(rebuilt, error);
            Raise(errCannotOpen, "Cannot replace '" + path + "' by its repaired copy.");
        }
        SyncPath(path);
    });
}

void SqliteEngine::CompactDatabase(const std::string& source, const std::string& destination,
                                   const std::string& destinationLocale, int options, const std::string& sourceLocale)
{
    Guarded([&] {
        const std::string from = ExistingDatabaseFile(source);
        // A copy of a file in use could miss what its connections write next,
        // and the copy is what replaces the file afterwards.
        const std::unique_ptr<LockFile> hold = LockFile::Exclusive(from);
        const std::string to = AbsolutePath(destination);
        if (to.empty())
            Raise(errInvalidArgument, "Invalid argument.");
        // Compaction never overwrites; the destination must not exist yet.
        if (fs::exists(to))
            Raise(errDatabaseExists, "Database already exists.");
        CompactSettings settings;
        // When both version flags are given, dbVersion40 wins.
        if (options & dbVersion40)
            settings.Version = "4.0";
        else if (options & dbVersion30)
            settings.Version = "3.0";
        // The destination locale may carry ";pwd=" too: the copy's new password.
        const ConnectInfo destinationItems = ParseConnect(destinationLocale);
        // The locale counts as given when it has a type or any key other than PWD. For ";pwd=x",
        // Type is "" and the only key is PWD, so the collating order is kept. For
        // ";LANGID=0x0409;pwd=x", it is set to 1033.
        bool localeGiven = !destinationItems.Type.empty();
        for (const auto& item : destinationItems.Items)
            localeGiven = localeGiven || item.first != "PWD";
        if (localeGiven)
            settings.CollatingOrder = CollatingOrderOf(destinationLocale);
        settings.NewPassword = destinationItems.Value("PWD");
        // The source password is always checked, with "" when sourceLocale has no PWD.
        settings.CheckSourcePassword = true;
        settings.SourcePassword = ParseConnect(sourceLocale).Value("PWD");
        // dbDecrypt wins over dbEncrypt; with neither flag, the copy keeps the source's encryption
        // state.
        settings.Encrypted = (options & dbDecrypt) != 0 ? false
            : (options & dbEncrypt) != 0                ? true
                                                        : sqlite::IsEncryptedFile(from);
        CompactInto(from, to, settings);
    });
}

void SqliteEngine::RegisterDatabase(const std::string& dsn, const std::string& driver, bool /*silent*/,
                                    const std::string& attributes)
{
    Guarded([&] {
        const auto failed = [](const std::string& why) {
            Raise(errOdbcCallFailed, "ODBC--call failed. (" + why + ")");
        };
        // The name becomes a section of odbc.ini and each key a line of it:
        // a line break or a leading "[" would start lines or sections of
        // their own. All is checked before anything is written.
        const auto hasControl = [](const std::string& text) {
            return std::any_of(text.begin(), text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            });
        };
        // Rejects an empty name, the listed punctuation and control characters before anything is
        // written.
        if (dsn.empty() || dsn.find_first_of("[]{}(),;?*=!@\\") != std::string::npos || hasControl(dsn))
            failed("'" + dsn + "' is not a valid data source name");
        std::vector<std::pair<std::string, std::string>> items;
        std::size_t start = 0;
        // Items end at ';', CR or LF. Items without '=' and items with empty keys are skipped. DSN
        // and Driver keys are left out because SQLWriteDSNToIni writes the driver line itself.
        while (start < attributes.size()) {
            std::size_t end = attributes.find_first_of("\r\n;", start);
            if (end == std::string::npos)
                end = attributes.size();
            const std::string item = attributes.substr(start, end - start);
            const std::size_t equals = item.find('=');
            if (equals != std::string::npos) {
                const std::string key = Trimmed(item.substr(0, equals));
                if (!key.empty() && (key.front() == '[' || hasControl(key)))
                    failed("'" + key + "' is not a valid attribute key");
                if (!key.empty() && !SameName(key, "DSN") && !SameName(key, "Driver"))
                    items.emplace_back(key, Trimmed(item.substr(equals + 1)));
            }
            start = end + 1;
        }
        char installed[1024] = {};
        // An empty default means a driver without a Driver entry in odbcinst.ini reads back as ""
        // and counts as not installed.
        SQLGetPrivateProfileString(driver.c_str(), "Driver", "", installed, sizeof installed, "odbcinst.ini");
        if (driver.empty() || installed[0] == '\0')
            failed("the ODBC driver '" + driver + "' is not installed");
        // The caller's configuration mode is read, switched to user DSNs for the writes, and
        // restored before any error is raised.
        UWORD mode = ODBC_BOTH_DSN;
        SQLGetConfigMode(&mode);
        SQLSetConfigMode(ODBC_USER_DSN);
        bool ok = SQLWriteDSNToIni(dsn.c_str(), driver.c_str()) != 0;
        // The && stops all further writes after the first failure.
        for (const auto& [key, value] : items)
            ok = ok && SQLWritePrivateProfileString(dsn.c_str(), key.c_str(), value.c_str(), "odbc.ini") != 0;
        SQLSetConfigMode(mode);
        if (!ok)
            failed("the data source '" + dsn + "' could not be written");
    });
}

// --------------------------------------------------------------- workspace

SqliteWorkspace::SqliteWorkspace(std::shared_ptr<ErrorState> state, std::weak_ptr<SqliteEngine> engine, std::string name,
                                 std::string user, std::string engineVersion, int type)
    : EngineObject(std::move(state)), Engine(std::move(engine)), WorkspaceName(std::move(name)),
      Account(std::move(user)), EngineVersion(std::move(engineVersion)), WorkspaceType(type),
      DatabaseItems(std::make_unique<DatabaseCollection>(*this))
{
    // DefaultCursorDriver is listed only for ODBC direct workspaces, matching the getter that
    // raises for other types.
    PropertyList = std::make_unique<ComputedProperties>([this] {
        std::vector<PropertyPtr> items{
            std::make_shared<ValueProperty>("Name", dbText, Variant(WorkspaceName)),
            std::make_shared<ValueProperty>("UserName", dbText, Variant(Account)),
            std::make_shared<ValueProperty>("Type", dbLong, Variant(WorkspaceType)),
        };
        if (WorkspaceType == dbUseODBC)
            items.push_back(std::make_shared<ValueProperty>("DefaultCursorDriver", dbLong, Variant(CursorDriver)));
        return items;
    });
}

class SqliteWorkspace::DatabaseCollection : public Collection<Database> {
public:
    explicit DatabaseCollection(const SqliteWorkspace& owner) : Owner(owner) {}
    // Each call takes a fresh OpenDatabases snapshot, so indices shift as databases close or
    // expire.
    int Count() const override { return static_cast<int>(Owner.OpenDatabases().size()); }
    DatabasePtr Item(int index) const override
    {
        const auto databases = Owner.OpenDatabases();
        if (index < 0 || index >= static_cast<int>(databases.size()))
            Raise(errItemNotFound, "Item not found in this collection.", "DAO.Workspace");
        return databases[static_cast<std::size_t>(index)];
    }
    using Collection<Database>::Item;

private:
    const SqliteWorkspace& Owner;
};

SqliteWorkspace::~SqliteWorkspace() = default;

Collection<Database>& SqliteWorkspace::Databases()
{
    return *DatabaseItems;
}

std::vector<std::shared_ptr<WorkspaceDatabase>> SqliteWorkspace::OpenDatabases() const
{
    std::vector<std::shared_ptr<WorkspaceDatabase>> databases;
    // The list holds weak references: databases that have expired or closed are skipped, and the
    // rest keep their join order.
    for (const auto& weak : DatabaseList)
        if (auto database = weak.lock(); database && !database->IsClosed())
            databases.push_back(database);
    return databases;
}

void SqliteWorkspace::CheckOpen() const
{
    if (Closed)
        RaiseClosed();
}

void SqliteWorkspace::Close()
{
    Guarded([&] {
        CheckOpen();
        for (const auto& database : OpenDatabases()) {
            // Every open nesting level is rolled back, innermost first, before the database is
            // closed.
            for (int level = Level; level >= 1; --level)
                database->RollbackLevel(level);
            database->Close();
        }
        Level = 0;
        DatabaseList.clear();
        Closed = true;
        // Leaves the engine's list if the engine still exists; a second Close raises through
        // CheckOpen.
        if (auto engine = Engine.lock())
            engine->RemoveWorkspace(this);
    });
}

int SqliteWorkspace::DefaultCursorDriver() const
{
    return Guarded([&]() -> int {
        if (WorkspaceType != dbUseODBC)
            RaiseNotSupported("Cursor drivers of workspaces that are not ODBC direct");
        return CursorDriver;
    });
}

void SqliteWorkspace::SetDefaultCursorDriver(int driver)
{
    Guarded([&] {
        if (WorkspaceType != dbUseODBC)
            RaiseNotSupported("Cursor drivers of workspaces that are not ODBC direct");
        // Accepts only the five cursor driver constants; any other value raises and leaves
        // CursorDriver as it was.
        if (driver != dbUseDefaultCursor && driver != dbUseODBCCursor && driver != dbUseServerCursor
            && driver != dbUseClientBatchCursor && driver != dbUseNoCursor)
            Raise(errInvalidArgument, "Invalid argument.", "DAO.Workspace");
        CursorDriver = driver;
    });
}

DatabasePtr SqliteWorkspace::Join(const std::shared_ptr<WorkspaceDatabase>& database)
{
    // Brings the new database up to the workspace's current level, so later commits and rollbacks
    // at Level reach it. With Level 2, it runs BeginLevel(1) and then BeginLevel(2).
    for (int level = 1; level <= Level; ++level)
        database->BeginLevel(level);
    DatabaseList.push_back(database);
    return database;
}

DatabasePtr SqliteWorkspace::OpenDatabase(const std::string& name, bool exclusive, bool readOnly,
                                          const std::string& connect)
{
    return Guarded([&]() -> DatabasePtr {
        CheckOpen();
        const ConnectInfo info = ParseConnect(connect);
        // An ODBC workspace opens every name as an ODBC source, whatever the connect type.
        if (SameName(info.Type, "ODBC") || WorkspaceType == dbUseODBC)
            return Join(Openers().OpenOdbcSource(State, shared_from_this(), name, readOnly, connect, CursorDriver));
        if (!info.Type.empty() && !IsOpenableFormat(info.Type))
            RaiseNotSupported("Files of the format '" + info.Type + "'");
        // No type means a database file of this engine, opened directly.
        if (info.Type.empty())
            return Join(SqliteDatabase::Open(State, shared_from_this(), name, exclusive, readOnly, connect));
        // The working copy is the process's own; only the files matter to others.
        auto store = Openers().SharedFormatFiles(info.Type, name);
        // The working copy is never opened exclusively, whatever was asked.
        auto database = SqliteDatabase::Open(State, shared_from_this(), store->DatabaseFile(), false, readOnly, connect);
        database->AttachFormat(store);
        return Join(database);
    });
}

DatabasePtr SqliteWorkspace::OpenConnection(const std::string& name, int /*options*/, bool readOnly,
                                            const std::string& connect)
{
    return Guarded([&]() -> DatabasePtr {
        CheckOpen();
        return Join(Openers().OpenOdbcSource(State, shared_from_this(), name, readOnly, connect, CursorDriver));
    });
}

DatabasePtr SqliteWorkspace::CreateDatabase(const std::string& name, const std::string& locale, int options)
{
    return Guarded([&]() -> DatabasePtr {
        CheckOpen();
        if (WorkspaceType == dbUseODBC)
            RaiseNotSupported("Database files of the engine in ODBC direct workspaces");
        // Engine version "3.5" defaults to format 3.0 and every other version to 4.0. The option
        // flags override this, with dbVersion40 winning when both are set.
        std::string version = EngineVersion == "3.5" ? "3.0" : "4.0";
        if (options & dbVersion40)
            version = "4.0";
        else if (options & dbVersion30)
            version = "3.0";
        // The same locale gives the collating order, raising on a bad LANGID, and the PWD for the
        // new file.
        return Join(SqliteDatabase::Create(State, shared_from_this(), name, version, CollatingOrderOf(locale),
                                           ParseConnect(locale).Value("PWD"), (options & dbEncrypt) != 0));
    });
}

void SqliteWorkspace::BeginTrans()
{
    Guarded([&] {
        CheckOpen();
        // Level is raised only after every open database has begun the new level.
        if (Level >= MaxTransactionLevels)
            Raise(errTooManyTransactions, "Could not start transaction; too many transactions already nested.");
        for (const auto& database : OpenDatabases())
            database->BeginLevel(Level + 1);
        ++Level;
    });
}

void SqliteWorkspace::CommitTrans(int /*options*/)
{
    Guarded([&] {
        CheckOpen();
        if (Level == 0)
            Raise(errNoTransaction,
                  "You tried to commit or rollback a transaction without first beginning a transaction.");
        // Commits the innermost level on every open database, then drops Level by one.
        for (const auto& database : OpenDatabases())
            database->CommitLevel(Level);
        --Level;
    });
}

void SqliteWorkspace::Rollback()
{
    Guarded([&] {
        CheckOpen();
        if (Level == 0)
            Raise(errNoTransaction,
                  "You tried to commit or rollback a transaction without first beginning a transaction.");
        for (const auto& database : OpenDatabases())
            database->RollbackLevel(Level);
        --Level;
    });
}

void SqliteWorkspace::RemoveDatabase(const WorkspaceDatabase* database)
{
    // Also drops entries whose databases have expired, which keeps the list from growing.
    DatabaseList.erase(std::remove_if(DatabaseList.begin(), DatabaseList.end(),
                                      [&](const std::weak_ptr<WorkspaceDatabase>& item) {
                                          const auto locked = item.lock();
                                          return !locked || locked.get() == database;
                                      }),
                       DatabaseList.end());
}

} // namespace jet::impl
