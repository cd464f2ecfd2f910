// The database component: construction and the engine, its properties, the
// connection, the registry and ODBC sources, and transactions.
#include "dao/DaoDatabase.h"

#include "dao/DBLoginUnit.h"
#include "dao/Daoaddons.h"
#include "dao/Daoapi.h"
#include "dao/DaoDatabaseInternal.h"
#include "dao/DaoRegistry.h"
#include "platform/gui/Dialogs.h"
#include "platform/system/DateTime.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
namespace msg = DaoDatabaseMessages;
using platform::SameText;
using namespace DaoDatabaseInternal;

namespace {

// The ids of the two engine versions in each form. CheckEngines and CreateDBEngine take the
// private form whenever FPrivateEngine is set, and the shared form otherwise.
const char* const EngineId35 = "DAO.DBEngine.35";
const char* const EngineId36 = "DAO.DBEngine.36";
const char* const PrivateEngineId35 = "DAO.PrivateDBEngine.35";
const char* const PrivateEngineId36 = "DAO.PrivateDBEngine.36";

// Answers false for a folder, and for any path whose check fails, because the error code catches
// the failure and the answer stays false.
bool FileExists(const std::string& name)
{
    std::error_code error;
    const fs::path path = LocalPath(name);
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

// What follows the last "/" or "\".
std::string FileNamePart(const std::string& name)
{
    // Both separators are searched for. So "C:\data\shop.mdb" and "/data/shop.mdb" both give
    // "shop.mdb", and a bare name comes back whole.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The folder of the program file, ending in "/".
std::string ProgramFolder()
{
    // Reads the link to the running program. If that fails, the current folder "./" is used, so
    // OpenByDatabaseType always gets a folder it can prefix.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : program.parent_path().string() + "/";
}

// The number a table's bookmark holds for its record: its first four bytes,
// little-endian.
std::int32_t BookmarkNumber(const std::string& bookmark)
{
    // A bookmark shorter than four bytes fills only the low bytes. For example, the bytes 02 01
    // give 258, and an empty bookmark gives 0.
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < bookmark.size(); ++i)
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(bookmark[i])) << (8 * i);
    return static_cast<std::int32_t>(number);
}

// The inverse of BookmarkNumber, always four bytes long. For example, 258 gives 02 01 00 00, and
// BookmarkNumber reads that back as 258, so a stored position survives the round trip.
std::string NumberBookmark(std::int32_t number)
{
    const auto bits = static_cast<std::uint32_t>(number);
    std::string bookmark(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        bookmark[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bookmark;
}

struct CollatingOrder {
    int Code;
    const char* Name;
};

// The codes that CollatingOrderName can name. A code not in this table gets an empty name.
const CollatingOrder CollatingOrders[] = {
    {-1, "Undefined or unknown"},
    {1024, "Neutral"},
    {1025, "Arabic"},
    {1028, "Traditional Chinese"},
    {1029, "Czech"},
    {1030, "Norwegian or Danish"},
    {1032, "Greek"},
    {1033, "General (English, French, German, Portuguese, Italian, and Modern Spanish)"},
    {1034, "Spanish"},
    {1037, "Hebrew"},
    {1038, "Hungarian"},
    {1039, "Icelandic"},
    {1041, "Japanese"},
    {1042, "Korean"},
    {1043, "Dutch"},
    {1045, "Polish"},
    {1049, "Bulgarian or Russian"},
    {1053, "Swedish or Finnish"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1060, "Slovenian"},
    {2052, "Simplified Chinese"},
};

// A linear search that returns the first match. Because each code appears once, the result depends
// only on the code.
std::string CollatingOrderName(int code)
{
    for (const CollatingOrder& order : CollatingOrders)
        if (order.Code == code)
            return order.Name;
    return {};
}

} // namespace

// --- Construction and the engine ---

TDaoDatabase::TDaoDatabase(TComponent* owner)
    : TCustomConnection(owner)
{
    // Any result other than 0 or 1 counts as a failure to initialize COM, and the component is not
    // built.
    const long result = jet::CoInitialize();
    if (result != 0 && result != 1)
        DatabaseError(msg::E1003);
    OleInitialized = true;
    try {
        FPrivateEngine = false;
        // Engines are probed afresh on each construction. CheckEngines appends "3.5" before "3.6",
        // so "3.5" is first whenever it can be created.
        EnginesInstalled.Clear();
        CheckEngines();
        if (EnginesInstalled.Empty())
            DatabaseError(msg::E1004);
        // The first installed version wins, so 3.5 is preferred. CreateDBEngine may still fall
        // back to 3.6 and overwrite FVersion.
        FVersion = EnginesInstalled[0] == "3.5" ? "3.5" : "3.6";
        CreateDBEngine(FVersion);

        // Needs FVersion to be set already, because the registry key it reads depends on the
        // version.
        FSystemDatabase = F_Get_SystemDatabaseFromRegistry();
        if (!FSystemDatabase.empty())
            EngineRef().SetSystemDB(FSystemDatabase);
        FUserName = "Admin";
        EngineRef().SetDefaultUser("Admin");
        EngineRef().SetDefaultPassword("");
        FEngineType = jet::dbUseJet;
        EngineRef().SetDefaultType(jet::dbUseJet);
        FDefaultCursorDriver = jet::dbUseDefaultCursor;
        FWorkspace = "DaoWorkspace";
        FVersionDetails = EngineRef().Version();
        SetVersionInfoFromDetails();
        FDatabaseType = "Access";

        F_Get_DBTypesList(DatabaseTypes);
        F_Get_OdbcDriverList(ODBCDrivers);
        F_Get_SystemDSNs(SystemDSNs);
        F_Get_UserDSNs(UserDSNs);
        F_FillDSNFileNames(DSNFileNames);
    } catch (...) {
        // A throwing constructor never reaches the destructor. The engine and COM are therefore
        // released here before the error propagates.
        EngineObject.reset();
        jet::CoUninitialize();
        throw;
    }
}

TDaoDatabase::~TDaoDatabase()
{
    // Disconnecting first lets datasets close and the disconnect events run while the engine still
    // exists.
    if (FConnected)
        Quietly([this] { F_Set_Active(false); });
    if (WorkspaceObject)
        Quietly([this] { WorkspaceObject->Close(); });
    // The workspace, database and engine are released before CoUninitialize, so none of them
    // outlives COM.
    WorkspaceObject.reset();
    DatabaseObject.reset();
    EngineObject.reset();
    if (OleInitialized)
        jet::CoUninitialize();
}

void TDaoDatabase::Loaded()
{
    // Properties set while loading skip RecreateCore, so the engine and workspace are built once
    // here, with the final property values.
    TCustomConnection::Loaded();
    if (!FConnected)
        Quietly([this] { RecreateCore(); });
}

jet::DBEngine& TDaoDatabase::EngineRef() const
{
    // Each accessor turns a missing object into a jet::EngineError rather than a null dereference.
    // This is the same error kind that Connect inspects for a refused login.
    if (!EngineObject)
        throw jet::EngineError(jet::errObjectClosed, "Object invalid or no longer set.");
    return *EngineObject;
}

jet::Workspace& TDaoDatabase::WorkspaceRef() const
{
    if (!WorkspaceObject)
        throw jet::EngineError(jet::errObjectClosed, "Object invalid or no longer set.");
    return *WorkspaceObject;
}

jet::Database& TDaoDatabase::DatabaseRef() const
{
    if (!DatabaseObject)
        throw jet::EngineError(jet::errObjectClosed, "Object invalid or no longer set.");
    return *DatabaseObject;
}

void TDaoDatabase::CheckEngines()
{
    // A version counts as installed only if its class is registered and an object can actually be
    // created. The test object is dropped at once.
    const char* const ids[] = {FPrivateEngine ? PrivateEngineId35 : EngineId35,
                               FPrivateEngine ? PrivateEngineId36 : EngineId36};
    const char* const versions[] = {"3.5", "3.6"};
    for (int i = 0; i < 2; ++i) {
        if (!jet::IsEngineClassRegistered(ids[i]))
            continue;
        try {
            jet::CreateEngineObject(ids[i]).reset();
            EnginesInstalled.Add(versions[i]);
        } catch (const std::exception&) {
        }
    }
}

void TDaoDatabase::CreateDBEngine(const std::string& version)
{
    const char* const id35 = FPrivateEngine ? PrivateEngineId35 : EngineId35;
    const char* const id36 = FPrivateEngine ? PrivateEngineId36 : EngineId36;
    // Set on every call, whichever version is created.
    FUsesDynamicDao = true;
    const auto create36 = [&] {
        try {
            EngineObject = jet::CreateEngineObject(id36);
            FVersion = "3.6";
        } catch (const std::exception&) {
            DatabaseError(msg::E1002);
        }
    };
    // Asking for 3.5 falls back to 3.6 when 3.5 cannot be created, and FVersion then records 3.6.
    // Any other text creates no engine and leaves EngineObject as it was.
    if (version == "3.5") {
        try {
            EngineObject = jet::CreateEngineObject(id35);
            FVersion = "3.5";
        } catch (const std::exception&) {
            create36();
        }
    } else if (version == "3.6") {
        create36();
    }
}

void TDaoDatabase::SetVersionInfoFromDetails()
{
    // Only the third character of the engine's version text is looked at. For example, "3.51"
    // gives the Access'97 text and "3.6" the Access'2000 text. Anything else leaves FVersionInfo
    // unchanged.
    if (FVersionDetails.size() >= 3 && FVersionDetails[2] == '5')
        FVersionInfo = "(In Access'97 mode)";
    else if (FVersionDetails.size() >= 3 && FVersionDetails[2] == '6')
        FVersionInfo = "(In Access'2000 mode)";
}

void TDaoDatabase::RecreateCore()
{
    // While Offline is set, nothing is rebuilt and the current objects stay as they are.
    if (Offline)
        return;
    // The old workspace is closed before the engine goes, and COM is shut down and started again.
    // Every rebuild therefore starts from a fresh engine with the current properties.
    if (WorkspaceObject) {
        Quietly([this] { WorkspaceObject->Close(); });
        WorkspaceObject.reset();
    }
    EngineObject.reset();
    if (OleInitialized) {
        jet::CoUninitialize();
        OleInitialized = false;
    }
    const long result = jet::CoInitialize();
    if (result != 0 && result != 1)
        DatabaseError(msg::E1003);
    OleInitialized = true;

    // At design time the Jet engine is a private one, so that the design
    // environment never holds the shared engine of the program.
    const bool privateEngine = FPrivateEngine;
    if (IsDesigning() && FEngineType == jet::dbUseJet)
        FPrivateEngine = true;
    try {
        CreateDBEngine(FVersion);
    } catch (...) {
        FPrivateEngine = privateEngine;
        throw;
    }
    FPrivateEngine = privateEngine;
    // A version that names no engine creates none.
    if (!EngineObject)
        DatabaseError(msg::E1002);

    // Every engine setting is applied again because the engine is new. The workspace then takes
    // the current user, password and engine type.
    EngineObject->SetSystemDB(FSystemDatabase);
    FVersionDetails = EngineObject->Version();
    SetVersionInfoFromDetails();
    EngineObject->SetDefaultUser(FUserName);
    EngineObject->SetDefaultPassword(FPassword);
    WorkspaceObject = EngineObject->CreateWorkspace(FWorkspace, FUserName, FPassword, FEngineType);
    // Appending makes the new workspace part of the engine's Workspaces collection, which
    // FindWorkspace searches.
    EngineObject->Workspaces().Append(WorkspaceObject);
    if (FEngineType == jet::dbUseODBC)
        WorkspaceObject->SetDefaultCursorDriver(FDefaultCursorDriver);
    // FWorkspace takes the name the engine reports, which may differ from the name asked for.
    FWorkspace = WorkspaceObject->Name();
}

std::unique_ptr<TStringList> TDaoDatabase::GetDAOEnginesInstalled()
{
    return GetAllDaoEngines();
}

TDaoErrRec TDaoDatabase::GetLastDaoError()
{
    TDaoErrRec record;
    // With no engine or no pending error, an empty record is returned. Otherwise only the first
    // error in the engine's list is copied.
    if (!EngineObject || EngineObject->Errors().Count() == 0)
        return record;
    const jet::ErrorPtr error = EngineObject->Errors().Item(0);
    record.Number = error->Number();
    record.Source = error->Source();
    record.Description = error->Description();
    record.HelpFile = error->HelpFile();
    record.HelpContext = error->HelpContext();
    return record;
}

// --- Properties ---

void TDaoDatabase::CheckDisconnected(const char* message) const
{
    // Used by the setters of connection settings, which are refused while connected.
    if (FConnected)
        DatabaseError(message);
}

void TDaoDatabase::Rebuild(const std::function<void()>& restore)
{
    // While loading, only the field changes, and Loaded rebuilds once at the end.
    if (IsLoading())
        return;
    try {
        RecreateCore();
    } catch (...) {
        // On failure the caller's restore puts the old value back, and a quiet rebuild tries to
        // bring back a working engine. The first error is then rethrown, not any error from that
        // second attempt.
        const std::exception_ptr error = std::current_exception();
        restore();
        Quietly([this] { RecreateCore(); });
        std::rethrow_exception(error);
    }
}

void TDaoDatabase::SetExclusive(bool value)
{
    CheckDisconnected(msg::E1018);
    FExclusive = value;
}

std::string TDaoDatabase::DatabaseLanguage()
{
    return F_Get_CollatingOrder();
}

void TDaoDatabase::SetDatabaseType(const std::string& value)
{
    CheckDisconnected(msg::E1015);
    // A new type clears the database name, because a name made for one type does not fit another.
    FDatabase.clear();
    FDatabaseType = value;
}

void TDaoDatabase::SetDatabase(const std::string& value)
{
    CheckDisconnected(msg::E1010);
    FDatabase = value;
}

void TDaoDatabase::SetDatabaseParameters(const std::string& value)
{
    CheckDisconnected(msg::E1011);
    FDatabaseParameters = value;
}

void TDaoDatabase::SetReadOnly(bool value)
{
    CheckDisconnected(msg::E1017);
    FReadOnly = value;
    // Turning read-only on also marks every open dataset read-only. Turning it off leaves the
    // datasets as they are.
    if (value)
        for (const TDaoActiveTable& table : ActiveTables)
            table.Dataset->SetReadOnly(true);
}

void TDaoDatabase::SetLoginPrompt(bool value)
{
    CheckDisconnected(msg::E1019);
    FLoginPrompt = value;
}

void TDaoDatabase::SetUserName(const std::string& value)
{
    CheckDisconnected(msg::E1020);
    FUserName = value;
    // Unlike the setters that use Rebuild, a failed rebuild here is not rethrown and the new value
    // is kept.
    if (!IsLoading())
        Quietly([this] { RecreateCore(); });
}

void TDaoDatabase::SetPassword(const std::string& value)
{
    CheckDisconnected(msg::E1021);
    FPassword = value;
    if (!IsLoading())
        Quietly([this] { RecreateCore(); });
}

void TDaoDatabase::SetDatabasePassword(const std::string& value)
{
    CheckDisconnected(msg::E1022);
    FDatabasePassword = value;
}

void TDaoDatabase::SetSystemDatabase(const std::string& value)
{
    CheckDisconnected(msg::E1012);
    const std::string old = FSystemDatabase;
    // An empty value means the system database registered for the current engine version.
    FSystemDatabase = value.empty() ? F_Get_SystemDatabaseFromRegistry() : value;
    Rebuild([&] { FSystemDatabase = old; });
}

void TDaoDatabase::SetShowSystemObjects(bool value)
{
    // Allowed while connected. The table-name list is refilled at once, so the change shows
    // without reconnecting.
    FShowSystemObjects = value;
    if (FConnected)
        RefreshDefinitions();
}

void TDaoDatabase::SetEngineType(int value)
{
    CheckDisconnected(msg::E1016);
    const int old = FEngineType;
    FEngineType = value;
    Rebuild([&] { FEngineType = old; });
}

void TDaoDatabase::SetPrivateEngine(bool value)
{
    CheckDisconnected(msg::E1037);
    const bool old = FPrivateEngine;
    FPrivateEngine = value;
    Rebuild([&] { FPrivateEngine = old; });
}

void TDaoDatabase::SetTrackTransactions(bool value)
{
    CheckDisconnected(msg::ETrackTransactions);
    FTrackTransactions = value;
}

void TDaoDatabase::SetVersion(const std::string& value)
{
    CheckDisconnected(msg::E1013);
    const std::string old = FVersion;
    // Only the first three characters are kept. For example, "3.60" becomes "3.6", which is what
    // CreateDBEngine and IsamFormatsKey compare against.
    FVersion = value.substr(0, 3);
    // The database-type list is refilled for the new version even while loading, because the
    // registry key differs between 3.5 and 3.6.
    F_Get_DBTypesList(DatabaseTypes);
    if (IsLoading())
        return;
    Rebuild([&] { FVersion = old; });
    // Runs only after a successful rebuild, because Rebuild rethrows on failure.
    FVersionDetails = EngineRef().Version();
}

void TDaoDatabase::SetWorkspace(const std::string& value)
{
    CheckDisconnected(msg::E1014);
    const std::string old = FWorkspace;
    FWorkspace = value;
    Rebuild([&] { FWorkspace = old; });
}

void TDaoDatabase::SetDefaultCursorDriver(int value)
{
    // The value is always stored. It reaches the workspace only when one exists for ODBC, and
    // RecreateCore applies it to any later ODBC workspace.
    FDefaultCursorDriver = value;
    // Only an ODBC direct workspace has a cursor driver.
    if (!IsLoading() && !Offline && FEngineType == jet::dbUseODBC && WorkspaceObject)
        WorkspaceObject->SetDefaultCursorDriver(value);
}

std::vector<TPublishedProperty> TDaoDatabase::PublishedProperties() const
{
    using Self = TDaoDatabase;
    // These helpers turn each getter and setter pair into a property that reads and writes text.
    // The boolean and integer forms convert through the stream-text functions.
    const auto self = [](const TComponent& c) -> const Self& { return static_cast<const Self&>(c); };
    const auto mut = [](TComponent& c) -> Self& { return static_cast<Self&>(c); };
    const auto text = [&](const char* name, std::string (Self::*get)() const, void (Self::*set)(const std::string&)) {
        return TPublishedProperty{name, [self, get](const TComponent& c) { return (self(c).*get)(); },
                                  [mut, set](TComponent& c, const std::string& v) { (mut(c).*set)(v); }};
    };
    const auto boolean = [&](const char* name, bool (Self::*get)() const, void (Self::*set)(bool)) {
        return TPublishedProperty{name, [self, get](const TComponent& c) { return BoolToStreamText((self(c).*get)()); },
                                  [mut, set](TComponent& c, const std::string& v) {
                                      (mut(c).*set)(StreamTextToBool(v));
                                  }};
    };
    const auto integer = [&](const char* name, int (Self::*get)() const, void (Self::*set)(int)) {
        return TPublishedProperty{name, [self, get](const TComponent& c) { return std::to_string((self(c).*get)()); },
                                  [mut, set](TComponent& c, const std::string& v) {
                                      (mut(c).*set)(StreamTextToInt(v));
                                  }};
    };
    // Reading DatabaseLanguage asks the open database for its collating order.
    TPublishedProperty language{
        "DatabaseLanguage",
        [](const TComponent& c) { return const_cast<Self&>(static_cast<const Self&>(c)).DatabaseLanguage(); },
        [mut](TComponent& c, const std::string& v) { mut(c).SetDatabaseLanguage(v); }};
    // Connected is listed last. Anything that applies these properties in list order therefore
    // opens the connection only after every other setting has been applied.
    TPublishedProperty connected{
        "Connected", [self](const TComponent& c) { return BoolToStreamText(self(c).Connected()); },
        [mut](TComponent& c, const std::string& v) { mut(c).SetConnected(StreamTextToBool(v)); }};

    std::vector<TPublishedProperty> properties = TCustomConnection::PublishedProperties();
    properties.insert(properties.end(), {
        text("ComponentVersion", &Self::ComponentVersion, &Self::SetComponentVersion),
        boolean("Exclusive", &Self::Exclusive, &Self::SetExclusive),
        language,
        text("DatabaseType", &Self::DatabaseType, &Self::SetDatabaseType),
        text("Database", &Self::Database, &Self::SetDatabase),
        text("DatabaseParameters", &Self::DatabaseParameters, &Self::SetDatabaseParameters),
        text("DatabaseVersionInfo", &Self::DatabaseVersionInfo, &Self::SetDatabaseVersionInfo),
        boolean("ReadOnly", &Self::ReadOnly, &Self::SetReadOnly),
        boolean("LoginPrompt", &Self::LoginPrompt, &Self::SetLoginPrompt),
        text("UserName", &Self::UserName, &Self::SetUserName),
        boolean("UseODBCDialog", &Self::UseODBCDialog, &Self::SetUseODBCDialog),
        text("Password", &Self::Password, &Self::SetPassword),
        text("DatabasePassword", &Self::DatabasePassword, &Self::SetDatabasePassword),
        text("SystemDatabase", &Self::SystemDatabase, &Self::SetSystemDatabase),
        boolean("SaveUserName", &Self::SaveUserName, &Self::SetSaveUserName),
        boolean("ShowSystemObjects", &Self::ShowSystemObjects, &Self::SetShowSystemObjects),
        boolean("SmartOpen", &Self::SmartOpen, &Self::SetSmartOpen),
        integer("EngineType", &Self::EngineType, &Self::SetEngineType),
        boolean("PrivateEngine", &Self::PrivateEngine, &Self::SetPrivateEngine),
        boolean("TrackTransactions", &Self::TrackTransactions, &Self::SetTrackTransactions),
        boolean("UsesDynamicDao", &Self::UsesDynamicDao, &Self::SetUsesDynamicDao),
        text("Version", &Self::Version, &Self::SetVersion),
        text("VersionDetails", &Self::VersionDetails, &Self::SetVersionDetails),
        text("VersionInfo", &Self::VersionInfo, &Self::SetVersionInfo),
        text("Workspace", &Self::Workspace, &Self::SetWorkspace),
        integer("DefaultCursorDriver", &Self::DefaultCursorDriver, &Self::SetDefaultCursorDriver),
        integer("QueryTimeout", &Self::QueryTimeout, &Self::SetQueryTimeout),
        boolean("MdbVersionAutoDetect", &Self::MdbVersionAutoDetect, &Self::SetMdbVersionAutoDetect),
        connected,
    });
    return properties;
}

void TDaoDatabase::AddActiveTable(const std::string& name, TDaoDatabaseClient* dataset)
{
    // Nothing stops the same dataset from being added twice. Each entry then appears again in the
    // transaction entries.
    ActiveTables.push_back(TDaoActiveTable{name, dataset});
}

void TDaoDatabase::RemoveActiveTable(TDaoDatabaseClient* dataset)
{
    // Removes every entry for the dataset, whatever its table name.
    ActiveTables.erase(std::remove_if(ActiveTables.begin(), ActiveTables.end(),
                                      [dataset](const TDaoActiveTable& table) { return table.Dataset == dataset; }),
                       ActiveTables.end());
}

// --- Connection ---

void TDaoDatabase::F_Set_Active(bool value)
{
    // Asking to connect while connected does nothing. The database name and type are checked only
    // when connecting, and disconnecting while disconnected does nothing.
    if (FConnected && value)
        return;
    if (value && FDatabase.empty())
        DatabaseError(msg::E1005);
    if (value && FDatabaseType.empty())
        DatabaseError(msg::E1006);
    if (FConnected && !value)
        Disconnect();
    else if (!FConnected && value)
        Connect();
}

void TDaoDatabase::Disconnect()
{
    if (OnBeforeDisconnect)
        OnBeforeDisconnect(*this);
    TableNames.Clear();
    QueryDefNames.Clear();
    CloseDatasets();
    // The database is taken out of the member before closing, so DatabaseObject is already empty
    // while Close runs.
    const jet::DatabasePtr database = std::move(DatabaseObject);
    DatabaseObject.reset();
    TransactionEntries.Clear();
    // If Close throws, the component is still disconnected, but OnAfterDisconnect is not called.
    FConnected = false;
    // The component is disconnected whatever the engine answers to Close.
    if (database)
        database->Close();
    if (OnAfterDisconnect)
        OnAfterDisconnect(*this);
}

void TDaoDatabase::Login(bool& cancelled, bool& dialogShown)
{
    cancelled = false;
    dialogShown = false;
    // The dialog is prepared whenever a prompt is wanted, but it is shown only when neither
    // OnLogin nor Params supplies the credentials.
    std::unique_ptr<TDbLogin> dialog;
    if (FLoginPrompt) {
        dialog = std::make_unique<TDbLogin>(QApplication::activeWindow());
        dialog->Username->setText(FSaveUserName ? QString::fromStdString(FUserName) : QString());
        dialog->Password->clear();
        dialog->DbPassword->clear();
        dialog->DatabaseName->setText(QString::fromStdString(FDatabase));
        dialog->Username->setFocus();
    }
    // OnLogin sees the current values as "NAME=value" pairs, and whatever it leaves there replaces
    // all three credentials.
    if (OnLogin) {
        TStringList loginParams{"USER NAME=" + FUserName, "PASSWORD=" + FPassword,
                                "DBPASSWORD=" + FDatabasePassword};
        OnLogin(*this, loginParams);
        FUserName = loginParams.Values("USER NAME");
        FPassword = loginParams.Values("PASSWORD");
        FDatabasePassword = loginParams.Values("DBPASSWORD");
    } else if (!Params.Empty()) {
        // From Params only the names present are taken. A missing name keeps the current value.
        if (Params.IndexOfName("USER NAME") >= 0)
            FUserName = Params.Values("USER NAME");
        if (Params.IndexOfName("PASSWORD") >= 0)
            FPassword = Params.Values("PASSWORD");
        if (Params.IndexOfName("DBPASSWORD") >= 0)
            FDatabasePassword = Params.Values("DBPASSWORD");
    } else if (dialog) {
        // Records that the operator was asked, which is the only case where Connect asks again
        // after a refusal.
        dialogShown = true;
        if (dialog->exec() == QDialog::Accepted) {
            FUserName = dialog->Username->text().toStdString();
            FPassword = dialog->Password->text().toStdString();
            FDatabasePassword = dialog->DbPassword->text().toStdString();
        } else {
            // On cancel, the credentials are emptied and the caller is told, so Connect can return
            // without retrying.
            dialog.reset();
            ShowMessage(msg::LoginCancelled);
            FUserName.clear();
            FPassword.clear();
            FDatabasePassword.clear();
            cancelled = true;
        }
    }
}

void TDaoDatabase::Connect()
{
    if (OnBeforeConnect)
        OnBeforeConnect(*this);
    // Each pass logs in again and rebuilds the engine before opening. The loop ends when the
    // database opens, or when an error is rethrown or the login is cancelled.
    for (;;) {
        bool cancelled = false;
        bool dialogShown = false;
        Login(cancelled, dialogShown);
        // Stays false while the engine and workspace are being built, so a failure there can be
        // told apart from a failure to open the file.
        bool opening = false;
        try {
            Offline = false;
            if (FMdbVersionAutoDetect)
                DetectMDB(FDatabase);
            RecreateCore();
            opening = true;
            OpenDatabaseObject();
            break;
        } catch (const std::exception& error) {
            // Building the workspace checks the account, opening the file its
            // password: either refusal is a refused login.
            const auto* engineError = dynamic_cast<const jet::EngineError*>(&error);
            // For example, a wrong account fails before opening and is refused. A wrong database
            // password fails while opening with errNotValidPassword and is also refused. A missing
            // file is not refused and is rethrown.
            const bool refused = !opening || (engineError && engineError->Number() == jet::errNotValidPassword);
            if (!FLoginPrompt || !refused)
                throw;
            // A cancelled login ends without connecting, and OnAfterConnect is not called.
            if (cancelled)
                return;
            // Asking again makes sense only when the operator was asked: the
            // answers of OnLogin and Params would fail the same way for ever.
            if (!dialogShown)
                throw;
            ShowMessage(error.what());
        }
    }
    RefreshDefinitions();
    FDatabaseLanguage = F_Get_CollatingOrder();
    FConnected = true;
    Idle();
    if (OnAfterConnect)
        OnAfterConnect(*this);
}

void TDaoDatabase::OpenDatabaseObject()
{
    try {
        OpenByDatabaseType();
        // The timeout is sent only when it differs from 60.
        if (FQueryTimeout != 60)
            DatabaseObject->SetQueryTimeout(FQueryTimeout);
        // An ODBC connection gets no version info from the database object.
        if (FDatabaseType != "ODBC")
            FDatabaseVersionInfo = DatabaseObject->Version();
    } catch (...) {
        // A database opened before a later step failed is closed and dropped, so a failed open
        // leaves DatabaseObject empty.
        if (DatabaseObject) {
            Quietly([this] { DatabaseObject->Close(); });
            DatabaseObject.reset();
        }
        throw;
    }
}

void TDaoDatabase::OpenByDatabaseType()
{
    if (SameText(FDatabaseType, "Access")) {
        // With SmartOpen, a file that is not found is looked for under its bare name in another
        // folder. For example, "/old/shop.mdb" becomes the program folder plus "shop.mdb", or the
        // current folder at design time.
        if (FSmartOpen && !FileExists(FDatabase)) {
            std::error_code error;
            const std::string folder =
                IsDesigning() ? fs::current_path(error).string() + "/" : ProgramFolder();
            FDatabase = folder + FileNamePart(FDatabase);
        }
        if (!FileExists(FDatabase))
            DatabaseError(std::string(msg::E1007) + "\r\n" + FDatabase);
        if (FEngineType != jet::dbUseJet)
            DatabaseError(msg::E1009);
        // An Access file is opened with the database password, not the account password, and the
        // extra parameters are appended after it.
        const std::string connect = ";UID=" + FUserName + ";PWD=" + FDatabasePassword + ";" + FDatabaseParameters;
        DatabaseObject = WorkspaceRef().OpenDatabase(LocalPath(FDatabase), FExclusive, FReadOnly, connect);
    } else if (SameText(FDatabaseType, "ODBC")) {
        // A name that starts with "odbc;", in any case, is taken as a whole connect string.
        // Otherwise a DSN string is built from the type as written, the account and FDatabase.
        const std::string connect = LowerAscii(FDatabase).rfind("odbc;", 0) == 0
            ? FDatabase + ";" + FDatabaseParameters
            : FDatabaseType + ";UID=" + FUserName + ";PWD=" + FPassword + ";DSN=" + FDatabase + ";"
                + FDatabaseParameters;
        // dbDriverNoPrompt: the driver never asks the operator.
        if (FEngineType == jet::dbUseJet)
            DatabaseObject = WorkspaceRef().OpenDatabase(FDatabase, true, FReadOnly, connect);
        else
            DatabaseObject = WorkspaceRef().OpenConnection(FDatabase, jet::dbDriverNoPrompt, FReadOnly, connect);
    } else {
        if (FEngineType != jet::dbUseJet)
            DatabaseError(msg::E1038);
        // Credentials go into the string only when both the user name and the password are set.
        // Otherwise only the type and the parameters are sent.
        const std::string connect = FPassword.empty() || FUserName.empty()
            ? FDatabaseType + ";" + FDatabaseParameters
            : FDatabaseType + ";UID=" + FUserName + ";PWD=" + FPassword + ";" + FDatabaseParameters;
        DatabaseObject = WorkspaceRef().OpenDatabase(LocalPath(FDatabase), FExclusive, FReadOnly, connect);
    }
}

void TDaoDatabase::CloseDatasets()
{
    // A copy: a dataset may still take itself out of the list while closing.
    const std::vector<TDaoActiveTable> tables = ActiveTables;
    for (const TDaoActiveTable& table : tables)
        Quietly([&] { table.Dataset->CloseByDatabase(); });
    // The list is emptied even for datasets that did not remove themselves while closing.
    ActiveTables.clear();
}

void TDaoDatabase::RefreshDatasets()
{
    // Idle runs first, so the datasets re-read data after locks are freed and the cache is
    // refreshed.
    Idle();
    const std::vector<TDaoActiveTable> tables = ActiveTables;
    for (const TDaoActiveTable& table : tables)
        Quietly([&] { table.Dataset->RefreshData(); });
}

void TDaoDatabase::RefreshDefinitions()
{
    TableNames.Clear();
    QueryDefNames.Clear();
    // TableDefs, the database properties, Users and Groups are refreshed and read only in a Jet
    // workspace. Containers and Relations are refreshed only for an Access database.
    const bool jetWorkspace = FEngineType == jet::dbUseJet;
    if (jetWorkspace)
        Quietly([this] { DatabaseRef().TableDefs().Refresh(); });
    Quietly([this] { DatabaseRef().QueryDefs().Refresh(); });
    if (FDatabaseType == "Access") {
        Quietly([this] { DatabaseRef().Containers().Refresh(); });
        Quietly([this] { DatabaseRef().Relations().Refresh(); });
    }
    Quietly([this] { DatabaseRef().Recordsets().Refresh(); });
    if (jetWorkspace)
        Quietly([this] { DatabaseRef().Properties().Refresh(); });
    Quietly([this] { EngineRef().Errors().Refresh(); });
    Quietly([this] { EngineRef().Workspaces().Refresh(); });
    Quietly([this] { EngineRef().Properties().Refresh(); });
    if (jetWorkspace) {
        Offline = false;
        Quietly([this] { WorkspaceRef().Users().Refresh(); });
        Offline = false;
        Quietly([this] { WorkspaceRef().Groups().Refresh(); });
    }
    Offline = false;
    Quietly([this] { WorkspaceRef().Databases().Refresh(); });
    Offline = false;
    Quietly([this] { WorkspaceRef().Properties().Refresh(); });

    // The names found before a failure are kept.
    if (jetWorkspace)
        Quietly([this] {
            jet::Collection<jet::TableDef>& tableDefs = DatabaseRef().TableDefs();
            for (int i = 0, n = tableDefs.Count(); i < n; ++i) {
                const jet::TableDefPtr tableDef = tableDefs.Item(i);
                // System tables are left out by their attribute bit unless ShowSystemObjects is
                // set.
                if (FShowSystemObjects || (tableDef->Attributes() & jet::dbSystemObject) == 0)
                    TableNames.Add(tableDef->Name());
            }
        });
    Quietly([this] {
        jet::Collection<jet::QueryDef>& queryDefs = DatabaseRef().QueryDefs();
        for (int i = 0, n = queryDefs.Count(); i < n; ++i)
            QueryDefNames.Add(queryDefs.Item(i)->Name());
    });
}

void TDaoDatabase::Idle()
{
    // Locks are freed before the read cache is refreshed.
    EngineRef().Idle(jet::dbFreeLocks);
    EngineRef().Idle(jet::dbRefreshCache);
}

// --- Registry, ODBC sources and database types ---

namespace {

const char* const OdbcDriversKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
const char* const OdbcDataSourcesKey = "\\SOFTWARE\\ODBC\\odbc.ini\\ODBC Data Sources";
const char* const OdbcDataSourceKey = "SOFTWARE\\ODBC\\ODBC.INI\\";

// The key of the installable formats of the engine version, or empty.
std::string IsamFormatsKey(const std::string& version)
{
    // Engine version 3.6 reads its formats under the JET 4.0 key. Any version other than 3.5 or
    // 3.6 gives an empty key, and callers then skip the registry.
    if (version == "3.5")
        return "SOFTWARE\\Microsoft\\JET\\3.5\\ISAM Formats";
    if (version == "3.6")
        return "SOFTWARE\\Microsoft\\JET\\4.0\\ISAM Formats";
    return {};
}

} // namespace

std::string TDaoDatabase::F_Get_ODBCFileName(const std::string& dataSource, bool system)
{
    // A system DSN is looked up under the local-machine root and a user DSN under the current-user
    // root. A missing key or value gives an empty name.
    TRegistry registry(system ? TRegistryRoot::LocalMachine : TRegistryRoot::CurrentUser);
    if (!registry.OpenKeyReadOnly(OdbcDataSourceKey + dataSource))
        return {};
    return registry.ReadString("DBQ");
}

void TDaoDatabase::F_Get_OdbcDriverList(TStringList& list)
{
    TRegistry registry(TRegistryRoot::LocalMachine);
    if (registry.OpenKeyReadOnly(OdbcDriversKey))
        registry.GetValueNames(list);
}

void TDaoDatabase::F_Get_SystemDSNs(TStringList& list)
{
    list.Clear();
    TRegistry registry(TRegistryRoot::LocalMachine);
    if (registry.OpenKeyReadOnly(OdbcDataSourcesKey))
        registry.GetValueNames(list);
}

void TDaoDatabase::F_Get_UserDSNs(TStringList& list)
{
    list.Clear();
    TRegistry registry(TRegistryRoot::CurrentUser);
    if (registry.OpenKeyReadOnly(OdbcDataSourcesKey))
        registry.GetValueNames(list);
}

void TDaoDatabase::F_FillDSNFileNames(TStringList& list)
{
    list.Clear();
    // Needs UserDSNs and SystemDSNs to be filled first, which is why the constructor fills them
    // before this call. User sources are listed before system ones, each as "name=file" and only
    // when a file is registered.
    for (const std::string& name : UserDSNs) {
        const std::string file = F_Get_ODBCFileName(name, false);
        if (!file.empty())
            list.Add(name + "=" + file);
    }
    for (const std::string& name : SystemDSNs) {
        const std::string file = F_Get_ODBCFileName(name, true);
        if (!file.empty())
            list.Add(name + "=" + file);
    }
}

void TDaoDatabase::F_Get_DBTypesList(TStringList& list)
{
    TRegistry registry(TRegistryRoot::LocalMachine);
    const std::string key = IsamFormatsKey(FVersion);
    if (!key.empty() && registry.OpenKeyReadOnly(key))
        registry.GetKeyNames(list);
    // The two inserts at the front put "Access" at index 0 and "ODBC" at index 1, ahead of the
    // registered formats.
    list.Insert(0, "ODBC");
    list.Insert(0, "Access");
}

std::string TDaoDatabase::F_Get_DBTypeFileExtension(const std::string& type)
{
    TRegistry registry(TRegistryRoot::LocalMachine);
    const std::string key = IsamFormatsKey(FVersion);
    if (key.empty() || !registry.OpenKeyReadOnly(key + "\\" + type))
        return {};
    const std::string exportFilter = registry.ReadString("ExportFilter");
    // The export filter is preferred, and the import filter is used only when the export filter is
    // empty.
    return exportFilter.empty() ? registry.ReadString("ImportFilter") : exportFilter;
}

std::string TDaoDatabase::F_Get_DBTypeTableType(const std::string& type)
{
    TRegistry registry(TRegistryRoot::LocalMachine);
    const std::string key = IsamFormatsKey(FVersion);
    if (key.empty() || !registry.OpenKeyReadOnly(key + "\\" + type))
        return {};
    const std::string data = registry.ReadBinaryData("OneTablePerFile", 1000);
    // Only the first byte of the value counts, given as decimal text. For example, a byte of 1
    // gives "1", and a missing value gives "0".
    return std::to_string(data.empty() ? 0 : static_cast<unsigned char>(data[0]));
}

std::string TDaoDatabase::F_Get_SystemDatabaseFromRegistry()
{
    TRegistry registry(TRegistryRoot::LocalMachine);
    // Version 3.6 reads the JET 4.0 key, and every other version reads the 3.5 key.
    const std::string engine = FVersion == "3.6" ? "4.0" : "3.5";
    if (!registry.OpenKeyReadOnly("SOFTWARE\\Microsoft\\JET\\" + engine + "\\Engines"))
        return {};
    return registry.ReadString("SystemDB");
}

void TDaoDatabase::DetectMDB(const std::string& fileName)
{
    // Only Access files are examined.
    if (FDatabaseType != "Access")
        return;
    try {
        std::ifstream file(LocalPath(fileName), std::ios::binary);
        if (!file)
            return;
        char header[160] = {};
        file.read(header, sizeof header);
        // A file shorter than the header, or one that cannot be opened, leaves the version
        // unchanged.
        if (file.gcount() < static_cast<std::streamsize>(sizeof header))
            return;
        // If 3.5 is installed, the version is first reset to 3.5.
        if (EnginesInstalled.IndexOf("3.5") >= 0)
            FVersion = "3.5";
        // Then it is raised to 3.6 when bytes 156 and 157 hold "4." and dynamic DAO is in use. If
        // 3.5 is not installed, a file without those bytes keeps the current version.
        if (header[156] == '4' && header[157] == '.' && FVersion == "3.5" && FUsesDynamicDao)
            FVersion = "3.6";
    } catch (const std::exception&) {
    }
}

std::string TDaoDatabase::F_Get_CollatingOrder()
{
    // The code is reset first, so a disconnected call leaves it at 0 and returns an empty name
    // without touching FDatabaseLanguage.
    CollatingOrderCode = 0;
    if (!FConnected)
        return {};
    int code = jet::dbSortUndefined;
    // If the query does not set code, it stays dbSortUndefined, which the table names as
    // undefined.
    Quietly([&] { code = DatabaseRef().CollatingOrder(); });
    CollatingOrderCode = code;
    FDatabaseLanguage = CollatingOrderName(code);
    return FDatabaseLanguage;
}

bool TDaoDatabase::FindWorkspace(const std::string& name)
{
    jet::Collection<jet::Workspace>& workspaces = EngineRef().Workspaces();
    // Matching is exact and case-sensitive.
    for (int i = 0, n = workspaces.Count(); i < n; ++i)
        if (workspaces.Item(i)->Name() == name)
            return true;
    return false;
}

// --- Transactions ---

std::string TDaoDatabase::TransactionEntry()
{
    TStringList pairs;
    // One "name=position" pair for every active table, joined as comma text. For example,
    // "Orders=12,Items=-1", where -1 marks an empty dataset.
    for (const TDaoActiveTable& table : ActiveTables) {
        TDaoDatabaseClient& dataset = *table.Dataset;
        std::int32_t position = -1;
        if (!dataset.IsEmpty())
            position = dataset.PlacedByBookmark() ? BookmarkNumber(dataset.GetBookmarkStr()) : dataset.GetRecNo();
        pairs.Add(table.Name + "=" + std::to_string(position));
    }
    return pairs.CommaText();
}

void TDaoDatabase::StartTransaction()
{
    if (!FConnected)
        DatabaseError(msg::E1023);
    // Where the tables stand is read first, so that a level is never begun
    // without its entry.
    const std::string entry = FTrackTransactions ? TransactionEntry() : std::string();
    WorkspaceRef().BeginTrans();
    if (FTrackTransactions)
        TransactionEntries.Add(entry);
}

void TDaoDatabase::Commit()
{
    if (!FConnected)
        DatabaseError(msg::E1024);
    WorkspaceRef().CommitTrans(jet::dbForceOSFlush);
    // Each commit pops the newest entry, one per level begun while tracking. The datasets are told
    // afterwards, whether or not tracking is on.
    if (FTrackTransactions && !TransactionEntries.Empty())
        TransactionEntries.Delete(TransactionEntries.Count() - 1);
    for (const TDaoActiveTable& table : ActiveTables)
        table.Dataset->TransactionCommitted();
}

void TDaoDatabase::Rollback()
{
    // Unlike Commit, there is no connected check, so a missing workspace fails inside
    // WorkspaceRef.
    WorkspaceRef().Rollback();
    // Must run before the entry is popped, because it reads the newest entry to find where each
    // table stood when the level began.
    RepositionAfterRollback();
    if (FTrackTransactions && !TransactionEntries.Empty())
        TransactionEntries.Delete(TransactionEntries.Count() - 1);
}

void TDaoDatabase::RepositionAfterRollback()
{
    const std::vector<TDaoActiveTable> tables = ActiveTables;
    for (const TDaoActiveTable& table : tables) {
        // One table that cannot be re-read or put back does not keep the
        // others where the rollback left them.
        Quietly([&] {
            TDaoDatabaseClient& dataset = *table.Dataset;
            dataset.RollbackRefresh();
            // Without tracking, or with no entry, each dataset is only re-read.
            if (!FTrackTransactions || TransactionEntries.Empty())
                return;
            const std::string position =
                F_GetTableRN(TransactionEntries[TransactionEntries.Count() - 1], table.Name);
            // A table missing from the entry, marked -1, or now empty is left where the refresh
            // put it.
            if (position == "-1" || dataset.IsEmpty())
                return;
            const int value = platform::StrToInt(position);
            // The stored number is turned back into the same kind of position it came from. For
            // example, 258 becomes the bookmark 02 01 00 00.
            if (dataset.PlacedByBookmark())
                dataset.SetBookmarkStr(NumberBookmark(value));
            else
                dataset.SetRecNo(value);
        });
    }
}

int TDaoDatabase::GetTransactionCount() const
{
    // Counts tracked levels only, so with tracking off it is always 0.
    return TransactionEntries.Count();
}

void TDaoDatabase::AddRNToTransaction(const std::string& tableName, int position)
{
    // With no open tracked level, there is nothing to record.
    if (TransactionEntries.Empty())
        return;
    Quietly([&] {
        std::string& entry = TransactionEntries[TransactionEntries.Count() - 1];
        TStringList pairs;
        pairs.SetCommaText(entry);
        const std::string pair = tableName + "=" + std::to_string(position);
        const int index = pairs.IndexOfName(tableName);
        // An existing pair for the table is replaced and a new one is appended, so each table
        // appears once in the newest entry.
        if (index >= 0)
            pairs[index] = pair;
        else
            pairs.Add(pair);
        entry = pairs.CommaText();
    });
}

std::string TDaoDatabase::F_GetTableRN(const std::string& entry, const std::string& tableName)
{
    try {
        TStringList pairs;
        pairs.SetCommaText(entry);
        const int index = pairs.IndexOfName(tableName);
        // "-1" stands for both an absent table and an entry that cannot be parsed, and
        // RepositionAfterRollback skips both.
        return index < 0 ? std::string("-1") : pairs.ValueFromIndex(index);
    } catch (const std::exception&) {
        return "-1";
    }
}

void TDaoDatabase::RollbackRefresh()
{
    const std::vector<TDaoActiveTable> tables = ActiveTables;
    // Every dataset is re-read, and an error from any one of them stops the rest.
    for (const TDaoActiveTable& table : tables)
        table.Dataset->RollbackRefresh();
}

void TDaoDatabase::DBEngineLevel_StartTransaction()
{
    // Engine-level transactions keep no entries, so GetTransactionCount does not see them.
    EngineRef().BeginTrans();
}

void TDaoDatabase::DBEngineLevel_Commit()
{
    EngineRef().CommitTrans(jet::dbForceOSFlush);
}

void TDaoDatabase::DBEngineLevel_Rollback()
{
    // The datasets are re-read but not put back where they stood, because this level keeps no
    // positions.
    EngineRef().Rollback();
    RollbackRefresh();
}

void TDaoDatabase::WorkspaceLevel_StartTransaction()
{
    Offline = false;
    WorkspaceRef().BeginTrans();
}

void TDaoDatabase::WorkspaceLevel_Commit()
{
    Offline = false;
    WorkspaceRef().CommitTrans(jet::dbForceOSFlush);
}

void TDaoDatabase::WorkspaceLevel_Rollback()
{
    Offline = false;
    WorkspaceRef().Rollback();
    RollbackRefresh();
}
