// The table component: registration and lifetime, its properties, SQL
// composition and filters, requery and facts about the stored table, opening
// and closing the recordset, and the field and index definitions read from it.
#include "dao/DaoTable.h"

#include "dao/Daoapi.h"
#include "dao/DaoTableInternal.h"
#include "dao/DaoTableSql.h"
#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"
#include "platform/db/ComponentRegistry.h"
#include "platform/gui/TApplication.h"
#include "platform/system/DateTime.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

using namespace DaoTableMessages;
using namespace DaoTableInternal;

namespace {

// One generator is seeded from the steady clock on its first use and then shared by every table.
std::mt19937& RandomGenerator()
{
    static std::mt19937 generator(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

// A value stored in a field definition's Precision to mark a GUID field: InternalInitFieldDefs
// sets it and InternalOpen looks for it on byte fields.
constexpr int GuidMarker = 47554944;

} // namespace

// --- Lifetime ---

void Daotable::Register()
{
    // Registers a factory for "TDaoTable" under "Data Access".
    RegisterComponents("Data Access",
                       {{"TDaoTable", [](TComponent* owner) -> TComponent* { return new TDaoTable(owner); }}});
}

TDaoTable::TDaoTable(TComponent* owner)
    : TDataSet(owner)
{
    // Both 0 and 1 count as success; any other result raises E2001.
    const long result = jet::CoInitialize();
    if (result != 0 && result != 1)
        DatabaseError(E2001);
    // Set only after success, so the destructor's CoUninitialize pairs with a successful
    // initialization.
    FOleInitialized = true;
}

TDaoTable::~TDaoTable()
{
    // The close is quiet so that the destructor never throws, and FCursorOpen is cleared even when
    // Close fails.
    if (FCursorOpen) {
        Quietly([&] { Close(); });
        FCursorOpen = false;
    }
    // Takes the table off the database's list of active tables.
    if (FDatabase)
        Quietly([&] { FDatabase->RemoveActiveTable(this); });
    // The recordset is released before CoUninitialize.
    FRecordset.reset();
    if (FOleInitialized)
        jet::CoUninitialize();
}

std::vector<TPublishedProperty> TDaoTable::PublishedProperties() const
{
    using B = bool (TDaoTable::*)() const;
    // The accessors downcast the component they are given, so these properties apply to TDaoTable
    // objects only.
    const auto self = [](TComponent& c) -> TDaoTable& { return static_cast<TDaoTable&>(c); };
    const auto cself = [](const TComponent& c) -> const TDaoTable& { return static_cast<const TDaoTable&>(c); };
    // Each builder turns a getter and a setter into the text read and write functions of one
    // published property.
    const auto boolean = [&](const char* name, B get, std::function<void(TDaoTable&, bool)> set) {
        return TPublishedProperty{name, [cself, get](const TComponent& c) { return BoolToStreamText((cself(c).*get)()); },
                                  [self, set](TComponent& c, const std::string& v) { set(self(c), StreamTextToBool(v)); }};
    };
    const auto integer = [&](const char* name, std::function<int(const TDaoTable&)> get,
                             std::function<void(TDaoTable&, int)> set) {
        return TPublishedProperty{name, [cself, get](const TComponent& c) { return std::to_string(get(cself(c))); },
                                  [self, set](TComponent& c, const std::string& v) { set(self(c), StreamTextToInt(v)); }};
    };
    const auto text = [&](const char* name, std::function<std::string(const TDaoTable&)> get,
                          std::function<void(TDaoTable&, const std::string&)> set) {
        return TPublishedProperty{name, [cself, get](const TComponent& c) { return get(cself(c)); },
                                  [self, set](TComponent& c, const std::string& v) { set(self(c), v); }};
    };
    // A list is streamed as its Text and read back with SetText into a fresh list that goes to the
    // setter.
    const auto lines = [&](const char* name, const TStringList& (TDaoTable::*get)() const,
                           std::function<void(TDaoTable&, const TStringList&)> set) {
        return TPublishedProperty{name, [cself, get](const TComponent& c) { return (cself(c).*get)().Text(); },
                                  [self, set](TComponent& c, const std::string& v) {
                                      TStringList list;
                                      list.SetText(v);
                                      set(self(c), list);
                                  }};
    };
    // Display properties: read from the database or the recordset, and
    // streamed like the others, but a value read from a stream is dropped.
    const auto shown = [&](const char* name, std::function<std::string(TDaoTable&)> get) {
        // The getters are not const, so the table is cast back to a writable one to read them.
        return TPublishedProperty{
            name, [get](const TComponent& c) { return get(const_cast<TDaoTable&>(static_cast<const TDaoTable&>(c))); },
            [](TComponent&, const std::string&) {}};
    };
    const auto component = [&](const char* name, std::function<TComponent*(const TDaoTable&)> get,
                               std::function<void(TDaoTable&, TComponent*)> set) {
        return TPublishedProperty{name,
                                  [cself, get](const TComponent& c) {
                                      const TComponent* value = get(cself(c));
                                      return value ? value->Name() : std::string();
                                  },
                                  [self, set, name](TComponent& c, const std::string& v) {
                                      // An empty name sets no component; any other name must match
                                      // a component of the owner, or EReadError is raised, which
                                      // is always the case for a table without an owner.
                                      TComponent* found =
                                          (v.empty() || !c.Owner()) ? nullptr : c.Owner()->FindComponent(v);
                                      if (!v.empty() && !found)
                                          throw EReadError(std::string("Invalid property value: ") + name + " " + v);
                                      set(self(c), found);
                                  }};
    };
    // The base class's properties come first, then this class's own.
    std::vector<TPublishedProperty> properties = TDataSet::PublishedProperties();
    // ExportMethod turns any number other than AllFields into VisibleFields, and Active goes
    // through SetStreamedActive, so a stream opens the table only in Loaded.
    const std::vector<TPublishedProperty> own = {
        boolean("AutoFindIndex", &TDaoTable::AutoFindIndex, &TDaoTable::SetAutoFindIndex),
        text("ComponentVersion", [](const TDaoTable& t) { return t.ComponentVersion(); },
             &TDaoTable::F_Set_ComponentVersion),
        boolean("CacheBlobs", &TDaoTable::CacheBlobs, &TDaoTable::F_Set_CacheBlobs),
        boolean("CacheMemos", &TDaoTable::CacheMemos, &TDaoTable::F_Set_CacheMemos),
        boolean("CacheLookups", &TDaoTable::CacheLookups, &TDaoTable::F_Set_CacheLookups),
        text("Database", [](const TDaoTable& t) { return t.FDatabase ? t.FDatabase->Name() : std::string(); },
             [](TDaoTable& t, const std::string& name) {
                 TComponent* found = (name.empty() || !t.Owner()) ? nullptr : t.Owner()->FindComponent(name);
                 // The cast rejects a component of the right name that is not a TDaoDatabase.
                 auto* database = dynamic_cast<TDaoDatabase*>(found);
                 if (!name.empty() && !database)
                     throw EReadError("Invalid property value: Database " + name);
                 t.F_Set_Database(database);
             }),
        component("Encrypter", [](const TDaoTable& t) { return t.Encrypter(); },
                  [](TDaoTable& t, TComponent* encrypter) { t.F_Set_Encrypter(encrypter); }),
        integer("ExportMethod", [](const TDaoTable& t) { return int(t.ExportMethod()); },
                [](TDaoTable& t, int v) { t.SetExportMethod(v == AllFields ? AllFields : VisibleFields); }),
        boolean("RefreshSorted", &TDaoTable::RefreshSorted, &TDaoTable::SetRefreshSorted),
        text("TableName", &TDaoTable::F_Get_TableName, &TDaoTable::F_Set_TableName),
        // Each list is published under a second name as well.
        lines("SortedBy", &TDaoTable::SortedBy, &TDaoTable::F_Set_Sort),
        lines("SortedByText", &TDaoTable::SortedBy, &TDaoTable::F_Set_Sort),
        text("QueryDefName", [](const TDaoTable& t) { return t.QueryDefName(); }, &TDaoTable::F_Set_QueryDefName),
        lines("QueryDefParameters", &TDaoTable::QueryDefParameters, &TDaoTable::F_Set_QueryDefParameters),
        lines("QueryDefParametersText", &TDaoTable::QueryDefParameters, &TDaoTable::F_Set_QueryDefParameters),
        lines("QueryDefSQLText", &TDaoTable::QueryDefSQLText, &TDaoTable::F_Set_QueryDefSQLText),
        boolean("QueryDefSQLModify", &TDaoTable::QueryDefSQLModify, &TDaoTable::SetQueryDefSQLModify),
        integer("QueryDefODBCMaxRecords", &TDaoTable::QueryDefODBCMaxRecords, &TDaoTable::SetQueryDefODBCMaxRecords),
        shown("QueryDefType", [](TDaoTable& t) { return t.F_Get_QueryDefType(); }),
        lines("SQL", &TDaoTable::SQL, &TDaoTable::F_Set_SQL),
        text("ParamData", [](const TDaoTable& t) { return t.FParams.Text(); },
             [](TDaoTable& t, const std::string& v) { t.FParams.SetText(v); }),
        boolean("ShowGUID", &TDaoTable::ShowGUID, &TDaoTable::F_Set_ShowGUID),
        integer("TableType", &TDaoTable::TableType, &TDaoTable::F_Set_TableType),
        shown("TableDateCreated", [](TDaoTable& t) { return t.F_Get_DateCreated(); }),
        shown("TableLastUpdated", [](TDaoTable& t) { return t.F_Get_LastUpdated(); }),
        boolean("Translation", &TDaoTable::Translation, &TDaoTable::SetTranslation),
        integer("LockType", &TDaoTable::LockType, &TDaoTable::F_Set_LockType),
        integer("OpenOptions", [](const TDaoTable& t) { return int(t.OpenOptions()); },
                [](TDaoTable& t, int v) { t.F_Set_OpenOptions(static_cast<TOOSet>(v)); }),
        shown("IndexFieldCount", [](TDaoTable& t) { return std::to_string(t.F_Get_IndexFieldCount()); }),
        text("IndexName", &TDaoTable::F_Get_IndexName, &TDaoTable::F_Set_IndexName),
        boolean("ReadOnly", &TDaoTable::ReadOnly, &TDaoTable::F_Set_ReadOnly),
        shown("LockEdits", [](TDaoTable& t) { return BoolToStreamText(t.F_Get_LockEdits()); }),
        text("MasterSource",
             [](const TDaoTable& t) { return t.MasterSource() ? t.MasterSource()->Name() : std::string(); },
             [](TDaoTable& t, const std::string& name) {
                 // Same lookup as Database, with a TDataSource required.
                 TComponent* found = (name.empty() || !t.Owner()) ? nullptr : t.Owner()->FindComponent(name);
                 auto* source = dynamic_cast<TDataSource*>(found);
                 if (!name.empty() && !source)
                     throw EReadError("Invalid property value: MasterSource " + name);
                 t.F_Set_MasterSource(source);
             }),
        lines("MasterFields", &TDaoTable::MasterFields, &TDaoTable::F_Set_MasterFields),
        boolean("MasterAutoActivate", &TDaoTable::MasterAutoActivate, &TDaoTable::SetMasterAutoActivate),
        boolean("DatabaseAutoActivate", &TDaoTable::DatabaseAutoActivate, &TDaoTable::SetDatabaseAutoActivate),
        boolean("UseBrackets", &TDaoTable::UseBrackets, &TDaoTable::SetUseBrackets),
        boolean("UseCaptions", &TDaoTable::UseCaptions, &TDaoTable::SetUseCaptions),
        boolean("UseDaoProperties", &TDaoTable::UseDaoProperties, &TDaoTable::SetUseDaoProperties),
        boolean("UseGetRecNo", &TDaoTable::UseGetRecNo, &TDaoTable::SetUseGetRecNo),
        boolean("UseRecordCount", &TDaoTable::UseRecordCount, &TDaoTable::SetUseRecordCount),
        boolean("WarnOnBadDatabase", &TDaoTable::WarnOnBadDatabase, &TDaoTable::SetWarnOnBadDatabase),
        boolean("Filtered", &TDaoTable::Filtered, &TDaoTable::SetFiltered),
        text("Filter", [](const TDaoTable& t) { return t.Filter(); }, &TDaoTable::SetFilterText),
        boolean("ParamCheck", &TDaoTable::ParamCheck, &TDaoTable::SetParamCheck),
        boolean("ProcessMessages", &TDaoTable::ProcessMessages, &TDaoTable::SetProcessMessages),
        boolean("Active", &TDaoTable::Active, &TDaoTable::SetStreamedActive),
    };
    properties.insert(properties.end(), own.begin(), own.end());
    return properties;
}

void TDaoTable::SetStreamedActive(bool value)
{
    // During loading the value is only remembered; Loaded opens the table afterwards.
    if (IsLoading())
        FStreamedActive = value;
    else
        SetActive(value);
}

void TDaoTable::Loaded()
{
    TDataSet::Loaded();
    if (!FStreamedActive)
        return;
    // The flag is cleared before Open, so a failure is not retried at a later Loaded.
    FStreamedActive = false;
    try {
        Open();
    } catch (...) {
        // The application's handler reports a failure to open, and it does not leave Loaded.
        InternalHandleException();
    }
}

void TDaoTable::InternalHandleException()
{
    TApplication::HandleException();
}

void TDaoTable::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove) {
        // Losing the database only drops the pointer; the table is not closed here.
        if (component == FDatabase)
            FDatabase = nullptr;
        // An open table is closed before its encrypter goes, and the encrypter counts as unusable
        // until InternalOpen checks a new one.
        if (component && component == FEncrypter) {
            if (Active())
                Close();
            FEncrypterReady = false;
            FEncrypter = nullptr;
        }
    }
    TDataSet::Notification(component, operation);
}

int TDaoTable::GetTickCountEx()
{
    // One clock, started on the first call, serves every table.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::uniform_int_distribution<int> below(0, 9999);
    // The elapsed milliseconds keep 30 bits and get 0 to 9999 added, so the result fits in an int
    // and is not negative; for example 1234 ms gives a value from 1234 to 11233.
    return static_cast<int>(clock.elapsed() & 0x3FFFFFFF) + below(RandomGenerator());
}

TDaoErrRec TDaoTable::GetLastDaoError()
{
    // Without a connected database the result is an empty error record.
    if (DatabaseConnected())
        return FDatabase->GetLastDaoError();
    return {};
}

// --- Helpers ---

void TDaoTable::CheckInactive(const char* message) const
{
    if (Active())
        DatabaseError(message);
}

bool TDaoTable::DatabaseConnected() const
{
    // All three are needed: a database component, connected, with an engine database object.
    return FDatabase && FDatabase->Connected() && FDatabase->DatabaseObject;
}

jet::Database& TDaoTable::DaoDatabase() const
{
    // A missing database is raised as the engine's closed-object error, so callers handle it like
    // any other engine failure.
    if (!FDatabase || !FDatabase->DatabaseObject)
        throw jet::EngineError(jet::errObjectClosed, "Object invalid or no longer set.");
    return *FDatabase->DatabaseObject;
}

void TDaoTable::Reopen()
{
    // Setters that change how a recordset is read call this; it does nothing while loading or
    // while closed, and the table ends on its first record.
    if (IsLoading() || !FCursorOpen)
        return;
    Close();
    Open();
    First();
}

void TDaoTable::RequeryInPlace(const std::function<void()>& restore)
{
    // The recordset is swapped while the dataset stays open and its fields stay; restore undoes
    // the caller's property change before a second attempt.
    if (!FCursorOpen)
        return;
    // Any pending edit is settled and the buffered records dropped before the old recordset
    // closes.
    CheckBrowseMode();
    ClearBuffers();
    CloseDaoRecordset();
    const auto showFirst = [this] {
        FCountStale = true;
        // A recordset opens on its first record; the buffers are filled from
        // before it, so that the first record becomes the current one.
        InternalFirst();
        ActivateBuffers();
    };
    // A failed first attempt triggers a second with the restored settings; if that fails too, or
    // there is nothing to restore, the table is closed.
    try {
        OpenDaoRecordset();
    } catch (...) {
        // Active without a recordset, the table would fail at its next read:
        // it opens again as it was before the change, or closes.
        CloseDaoRecordset();
        bool reopened = false;
        if (restore) {
            restore();
            try {
                OpenDaoRecordset();
                reopened = true;
            } catch (...) {
                CloseDaoRecordset();
            }
        }
        if (reopened)
            showFirst();
        else
            Quietly([this] { Close(); });
        // The caller always gets the first failure, even when the table opened again.
        throw;
    }
    showFirst();
}

bool TDaoTable::RecordsFiltered() const
{
    // An applied range also counts as filtering, even when Filtered is off.
    return (Filtered() && OnFilterRecord) || FRangeApplied;
}

jet::Field* TDaoTable::FieldObject(int index) const
{
    // An index outside the field objects gives nullptr.
    if (index < 0 || index >= static_cast<int>(FFieldObjects.size()))
        return nullptr;
    return FFieldObjects[static_cast<std::size_t>(index)].get();
}

void TDaoTable::IdleDatabase()
{
    // The engine's idle asks the file whether another connection wrote to
    // it, a system call or two; once per record it would cost more than
    // reading the record. As the old engine refreshed its cache every few
    // seconds, a table asks at most every tenth of a second, timed by the
    // coarse clock, which costs next to nothing to read.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Milliseconds from the coarse clock; FLastIdle below 0 means never, so the first call always
    // idles. With the last idle at 5000, 5080 is skipped and 5100 idles.
    const long long milliseconds = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (FLastIdle >= 0 && milliseconds - FLastIdle < 100)
        return;
    FDatabase->Idle();
    FLastIdle = milliseconds;
}

// --- Property setters ---

void TDaoTable::F_Set_CacheBlobs(bool value)
{
    FCacheBlobs = value;
    // These settings are read when the recordset opens, so an open table reopens for them to take
    // effect.
    Reopen();
}

void TDaoTable::F_Set_CacheMemos(bool value)
{
    FCacheMemos = value;
    Reopen();
}

void TDaoTable::F_Set_CacheLookups(bool value)
{
    FCacheLookups = value;
    Reopen();
}

void TDaoTable::F_Set_ShowGUID(bool value)
{
    FShowGUID = value;
    Reopen();
}

void TDaoTable::F_Set_Encrypter(TComponent* value)
{
    FEncrypter = value;
    // FreeNotification makes Notification hear of the encrypter's removal.
    if (value)
        FreeNotification(value);
    Reopen();
}

void TDaoTable::F_Set_Database(TDaoDatabase* value)
{
    // The database can change only while the table is inactive.
    CheckInactive(E2011);
    FDatabase = value;
    if (value)
        FreeNotification(value);
}

void TDaoTable::F_Set_TableName(const std::string& value)
{
    CheckInactive(E2012);
    FTableName = value;
    // An empty name only clears the table name; a non-empty one clears the SQL, the query
    // definition, the index, the sort and the cached definitions, so the named table becomes the
    // only source.
    if (value.empty())
        return;
    FIndexName.clear();
    FSQL.Clear();
    FParams.Clear();
    FQueryDefName.clear();
    FQueryDefSQLText.Clear();
    FQueryDefParameters.Clear();
    FSortedBy.Clear();
    FDisplayLabels.Clear();
    FieldDefs().Clear();
    FIndexDefs.Clear();
}

void TDaoTable::F_Set_SQL(const TStringList& value)
{
    SetSQLText(value.Text());
}

void TDaoTable::SetSQLText(const std::string& text)
{
    FSQL.SetText(text);
    // Non-empty SQL likewise clears the table name, the query definition and the index; the
    // parameters are updated either way.
    if (!FSQL.Text().empty()) {
        FQueryDefParameters.Clear();
        FQueryDefSQLText.Clear();
        FQueryDefName.clear();
        FIndexName.clear();
        FTableName.clear();
        FDisplayLabels.Clear();
        FieldDefs().Clear();
        FIndexDefs.Clear();
    }
    UpdateParamsList();
}

void TDaoTable::UpdateParamsList()
{
    // Parameters are not parsed while loading, nor at run time without ParamCheck.
    if (IsLoading() || (!FParamCheck && !IsDesigning()))
        return;
    // A list parsed from the new SQL takes values from the old list through AssignValues, then
    // replaces it.
    TParams parsed;
    parsed.ParseSQL(FSQL.Text());
    parsed.AssignValues(FParams);
    FParams = parsed;
}

void TDaoTable::F_Set_TableType(int value)
{
    CheckInactive(E2015);
    FTableType = value;
    // Only a table-type recordset uses an index.
    if (value != jet::dbOpenTable) {
        FIndexName.clear();
        FIndexDefs.Clear();
    }
    // Table and forward-only types keep no sort.
    if (value == jet::dbOpenTable || value == jet::dbOpenForwardOnly)
        FSortedBy.Clear();
}

void TDaoTable::F_Set_LockType(int value)
{
    CheckInactive(E2016);
    FLockType = value;
}

void TDaoTable::F_Set_OpenOptions(TOOSet value)
{
    const TOOSet old = FOpenOptions;
    FOpenOptions = value;
    // If requerying fails, the old options are restored before the second attempt.
    RequeryInPlace([this, old] { FOpenOptions = old; });
}

bool TDaoTable::ReadOnly() const
{
    return FReadOnly;
}

void TDaoTable::F_Set_ReadOnly(bool value)
{
    FReadOnly = value;
    // A connected read-only database forces read-only, so setting false then has no effect.
    if (FDatabase && FDatabase->Connected() && FDatabase->ReadOnly())
        FReadOnly = true;
}

void TDaoTable::F_Set_OnFilterRecord(std::function<void(TDataSet& dataSet, bool& accept)> handler)
{
    OnFilterRecord = std::move(handler);
    // A new handler requeries only when the table is open and filtered.
    if (FCursorOpen && Filtered())
        RequeryInPlace();
}

void TDaoTable::F_SetBatchMode(bool value)
{
    FBatchMode = value;
    // Entering batch mode only disables the controls; leaving it enables them and, when open,
    // resynchronises the buffers.
    if (value) {
        DisableControls();
        return;
    }
    EnableControls();
    if (FCursorOpen) {
        Resync();
        // The record number is read again after the resync.
        if (FUseGetRecNo)
            GetRecNo();
    }
}

// --- SQL composition and filters ---

std::string TDaoTable::F_ComposeSQL(const TStringList& source) const
{
    return ComposeSQL(source.Text(), FParams, FParamCheck);
}

std::string TDaoTable::ComposeFilter()
{
    std::string result = Filtered() ? Filter() : std::string();
    // For an enabled master with master fields, the detail condition replaces the filter text
    // instead of being combined with it.
    if (MasterSource() && !FDetailSuspended && MasterSource()->Enabled()) {
        F_ProcessMasterFields(FMasterFields);
        if (FMasterFieldList.Count() > 0)
            result = InsertSQLString(BuildDetailSQL());
    }
    return result;
}

void TDaoTable::SetFiltered(bool value)
{
    const bool old = Filtered();
    // No change means no requery.
    if (old == value)
        return;
    TDataSet::SetFiltered(value);
    try {
        // The base flag is set first, because OpenDaoRecordset reads Filtered; restore puts the
        // old value back before the second attempt.
        RequeryInPlace([this, old] { TDataSet::SetFiltered(old); });
    } catch (...) {
        // A failure before restore runs, such as in CheckBrowseMode, also ends with the old value.
        TDataSet::SetFiltered(old);
        throw;
    }
}

void TDaoTable::SetFilterText(const std::string& value)
{
    TDataSet::SetFilterText(value);
    // A new filter takes effect at once only when open and filtered; otherwise it is just stored.
    if (FCursorOpen && Filtered())
        RequeryInPlace();
}

void TDaoTable::F_Set_Sort(const TStringList& value)
{
    const TStringList oldSort = FSortedBy;
    const std::string oldIndex = FIndexName;
    // A sort replaces the index choice, so the index name is cleared.
    FSortedBy.Assign(value);
    FIndexName.clear();
    // Capturing by reference is enough, as RequeryInPlace calls restore before it returns.
    RequeryInPlace([&] {
        FSortedBy = oldSort;
        FIndexName = oldIndex;
    });
}

void TDaoTable::Sort()
{
    RequeryInPlace();
}

// --- Requery, positions, names, locking ---

bool TDaoTable::Requery()
{
    // False when the table is closed or the recordset cannot restart.
    if (!FCursorOpen || !FRecordset->Restartable())
        return false;
    bool parameters = false;
    // A stored query's parameters are filled again from the current values, with E2006 as the
    // message.
    if (!FQueryDefName.empty()) {
        const jet::QueryDefPtr queryDef = DaoDatabase().QueryDefs().Item(FQueryDefName);
        FillQueryDefParameters(*queryDef, E2006);
        parameters = queryDef->Parameters().Count() > 0;
    }
    if (MasterSource() && !FDetailSuspended) {
        // A detail table is rebuilt by the master's change handling instead.
        MasterDatasetChanged();
        return true;
    }
    // The engine's recordset keeps the parameter values it was opened with:
    // a stored query with parameters runs again on those filled now.
    if (parameters) {
        RequeryInPlace();
        return true;
    }
    // The quick path requeries the engine's recordset in place; old bookmarks are dropped and the
    // table shows its first record again.
    CheckBrowseMode();
    InternalClearBookmarks();
    ClearBuffers();
    FRecordset->Requery();
    FCountStale = true;
    InternalFirst();
    ActivateBuffers();
    return true;
}

void TDaoTable::GotoCurrent(TDaoTable& table)
{
    CheckBrowseMode();
    table.CheckBrowseMode();
    const auto same = [](const std::string& a, const std::string& b) { return platform::SameText(a, b); };
    // Both tables must name the same database path, table and index, compared without case, or
    // E2007 is raised.
    if (!FDatabase || !table.FDatabase || !same(FDatabase->Database(), table.FDatabase->Database())
        || !same(FTableName, table.FTableName) || !same(FIndexName, table.FIndexName))
        DatabaseError(E2007);
    const int recNo = table.GetRecNo();
    CheckBrowseMode();
    First();
    // The move starts from the first record, so record number 5 means MoveBy(4).
    MoveBy(recNo - 1);
    Resync();
}

float TDaoTable::PercentPosition()
{
    if (!FCursorOpen)
        return 0;
    try {
        // A position exists only on a record; at BOF or EOF, or on any error, the result is 0.
        if (!FRecordset->Bof() && !FRecordset->Eof())
            return FRecordset->PercentPosition();
    } catch (...) {
    }
    return 0;
}

std::string TDaoTable::GetSourceFieldName(const std::string& fieldName)
{
    if (!FCursorOpen)
        return {};
    try {
        // An unknown field or engine error gives an empty string.
        return FRecordset->Fields().Item(fieldName)->SourceField();
    } catch (...) {
        return {};
    }
}

std::string TDaoTable::GetSourceTableName(const std::string& fieldName)
{
    if (!FCursorOpen)
        return {};
    try {
        return FRecordset->Fields().Item(fieldName)->SourceTable();
    } catch (...) {
        return {};
    }
}

std::string TDaoTable::TableDate(jet::Variant (jet::Recordset::*ofTable)() const,
                                 jet::Variant (jet::QueryDef::*ofQuery)() const)
{
    if (!FCursorOpen)
        return {};
    try {
        // A table-type recordset reports its own dates and a stored query reports its
        // definition's; SQL and other recordset types give an empty string.
        if (FTableType == jet::dbOpenTable)
            return jet::VarToStr(((*FRecordset).*ofTable)());
        if (!FQueryDefName.empty())
            return jet::VarToStr(((*DaoDatabase().QueryDefs().Item(FQueryDefName)).*ofQuery)());
    } catch (...) {
    }
    return {};
}

std::string TDaoTable::F_Get_DateCreated()
{
    return TableDate(&jet::Recordset::DateCreated, &jet::QueryDef::DateCreated);
}

std::string TDaoTable::F_Get_LastUpdated()
{
    return TableDate(&jet::Recordset::LastUpdated, &jet::QueryDef::LastUpdated);
}

void TDaoTable::LockTable(TLockType lockType)
{
    // Only an active table locks; a read lock adds dbDenyRead, any other lock dbDenyWrite, and
    // F_Set_OpenOptions reopens the recordset with it.
    if (Active())
        F_Set_OpenOptions(FOpenOptions | OOBit(lockType == ltReadLock ? dbDenyRead : dbDenyWrite));
}

void TDaoTable::UnlockTable(TLockType lockType)
{
    // Clears the same bit LockTable sets, again only while active.
    if (Active())
        F_Set_OpenOptions(FOpenOptions & static_cast<TOOSet>(~OOBit(lockType == ltReadLock ? dbDenyRead : dbDenyWrite)));
}

bool TDaoTable::F_Get_LockEdits()
{
    // Edit locking is not used for ODBC, read-only data or recordset types other than table and
    // dynaset; SetLockEdits ignores the same cases.
    if (!Active() || !FDatabase || FDatabase->DatabaseType() == "ODBC" || FDatabase->ReadOnly() || FReadOnly
        || (FTableType != jet::dbOpenTable && FTableType != jet::dbOpenDynaset))
        return false;
    return FRecordset->LockEdits();
}

void TDaoTable::SetLockEdits(bool value)
{
    if (!Active() || !FDatabase || FDatabase->DatabaseType() == "ODBC" || FDatabase->ReadOnly() || FReadOnly
        || (FTableType != jet::dbOpenTable && FTableType != jet::dbOpenDynaset))
        return;
    FRecordset->SetLockEdits(value);
}

// --- Opening and closing ---

void TDaoTable::OpenDaoRecordset()
{
    if (!FDatabase)
        DatabaseError(E2018);
    // At least one source is needed: a table name, SQL or a stored query.
    if (FTableName.empty() && FSQL.Count() == 0 && FQueryDefName.empty())
        DatabaseError(E2019);
    // A closed database is opened only when DatabaseAutoActivate allows it.
    if (!FDatabase->Connected()) {
        if (!FDatabaseAutoActivate)
            DatabaseError(E2020);
        FDatabase->F_Set_Active(true);
    }
    // The dynamic type is accepted only for ODBC.
    if (FTableType == jet::dbOpenDynamic && FDatabase->DatabaseType() != "ODBC")
        DatabaseError(E2021);
    // A name holding "]" would close the brackets of a composed statement.
    if (FTableName.find(']') != std::string::npos)
        DatabaseError(InvalidTableName + FTableName);
    const int type = FTableType;
    const int lock = FLockType;
    // Forward-only and snapshot recordsets are read-only; nothing here clears FReadOnly again.
    if (FDatabase->ReadOnly() || FTableType == jet::dbOpenForwardOnly || FTableType == jet::dbOpenSnapshot)
        FReadOnly = true;
    // The options are captured once, so the sort, filter and ReOpenDaoRecordset all reuse them.
    FOpenOptionsValue = FOpenOptions;
    // A base recordset left from a detail restriction is released first.
    if (FBaseRecordset) {
        Quietly([&] { FBaseRecordset->Close(); });
        FBaseRecordset.reset();
    }
    FRecordsAffected = 0;
    jet::Database& database = DaoDatabase();
    // Counted before the recordset reads, so that a commit elsewhere while
    // it reads is followed by the next scan rather than taken as seen.
    const std::uint64_t commitsElsewhere = database.CommitsElsewhere();
    // A stored query wins over SQL, and SQL over the table name.
    std::string source = FTableName;
    if (FSQL.Count() > 0) {
        // For SQL with a master, the master is activated and the parameters taken from it before
        // the statement is composed.
        if (MasterSource()) {
            ActivateMaster();
            RefreshQueryParams();
        }
        source = F_ComposeSQL(FSQL);
    }
    if (!FQueryDefName.empty()) {
        source = FQueryDefName;
        jet::QueryDefPtr queryDef = database.QueryDefs().Item(FQueryDefName);
        FillQueryDefParameters(*queryDef, E2022);
        FQueryDefSQLText.Clear();
        // Keeps the stored query's SQL for display.
        FQueryDefSQLText.SetText(FDatabase->GetQueryDefSQLText(FQueryDefName));
        queryDef->SetMaxRecords(FQueryDefODBCMaxRecords);
        // A timeout of 60 is not passed on.
        if (FDatabase->QueryTimeout() != 60)
            queryDef->SetODBCTimeout(FDatabase->QueryTimeout());
        FRecordset = queryDef->OpenRecordset(type, FOpenOptionsValue, lock);
        // Returned parameter values are read after the recordset opens.
        if (queryDef->Parameters().Count() > 0)
            GetQueryDefReturnParams(FQueryDefName);
    } else {
        FQueryDefSQLText.Clear();
        FRecordset = database.OpenRecordset(source, type, FOpenOptionsValue, lock);
    }
    // Recorded only after the open succeeded.
    FCommitsElsewhereSeen = commitsElsewhere;
    IdleDatabase();
    // A recordset that cannot be updated makes the table read-only.
    if (!FRecordset->Updatable())
        FReadOnly = true;
    FBookmarkable = FRecordset->Bookmarkable();
    InternalClearBookmarks();
    FDatabase->RefreshDefinitions();
    FRecordsAffected = static_cast<int>(database.RecordsAffected());
    // An index applies only to table type; if setting it fails, the recordset keeps its order.
    if (!FIndexName.empty() && FTableType == jet::dbOpenTable)
        Quietly([&] { FRecordset->SetIndex(FIndexName); });

    jet::Collection<jet::Field>* fields = &FRecordset->Fields();
    const int n = fields->Count();
    // Sized by the first recordset's fields: all updatable and without defaults, until read below.
    FUpdatableFields.assign(static_cast<std::size_t>(n), true);
    FDefaultValues.assign(static_cast<std::size_t>(n), std::string());
    // Per-field flags and defaults are read only for a writable table using DAO properties.
    if (!FReadOnly && FUseDaoProperties) {
        for (int i = 0; i < n; ++i) {
            jet::FieldPtr field = fields->Item(i);
            const int fieldType = field->Type();
            const int attributes = field->Attributes();
            // An updatable field must carry the engine's updatable attribute and be neither
            // auto-increment nor a system field.
            FUpdatableFields[static_cast<std::size_t>(i)] = (attributes & jet::dbUpdatableField) != 0
                && (attributes & jet::dbAutoIncrField) == 0 && (attributes & jet::dbSystemField) == 0;
            std::string text;
            try {
                // Only the Jet engine supplies default text; other engines leave it empty.
                if (FDatabase->EngineType() == jet::dbUseJet)
                    text = field->DefaultValue();
                // Quotes are stripped from text and memo defaults, so "\"abc\"" becomes abc; a
                // date needs '#' at both ends or its default is dropped.
                const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
                if ((fieldType == jet::dbText || fieldType == jet::dbMemo) && quoted) {
                    text = text.substr(1, text.size() - 2);
                } else if (fieldType == jet::dbDate) {
                    const bool hashed = text.size() >= 2 && text.front() == '#' && text.back() == '#';
                    text = hashed ? ProcessDTDefault(text.substr(1, text.size() - 2)) : std::string();
                }
                // "Null", in any case, means no default.
                if (platform::SameText(text, "Null"))
                    text.clear();
            } catch (...) {
                // Any error reading a default leaves it empty.
                text.clear();
            }
            FDefaultValues[static_cast<std::size_t>(i)] = text;
        }
    }
    if (FSortedBy.Count() > 0) {
        // Entries are joined with ", " and keep a trailing space: ["Name", "Age DESC"] gives
        // "Name, Age DESC ".
        FSortText.clear();
        for (int i = 0; i < FSortedBy.Count(); ++i) {
            FSortText += FSortedBy[i] + " ";
            if (i + 1 < FSortedBy.Count())
                FSortText.insert(FSortText.size() - 1, ",");
        }
        FRecordset->SetSort(FSortText);
        // The sorted recordset is opened from the current one, which is then closed and replaced;
        // the filter below works the same way on top of it.
        jet::RecordsetPtr sorted = FRecordset->OpenRecordset(type, FOpenOptionsValue);
        Quietly([&] { FRecordset->Close(); });
        FRecordset = sorted;
    }
    if (Filtered() && !Filter().empty()) {
        FRecordset->SetFilter(Filter());
        jet::RecordsetPtr filtered = FRecordset->OpenRecordset(type, FOpenOptionsValue);
        Quietly([&] { FRecordset->Close(); });
        FRecordset = filtered;
    }
    ApplyDetailRestriction(type);
    // The field collection is read again because the recordset may have been replaced; the count n
    // still comes from the first recordset.
    fields = &FRecordset->Fields();
    FFieldObjects.clear();
    for (int i = 0; i < n; ++i)
        FFieldObjects.push_back(fields->Item(i));
    // -1 marks position, high water and count as unknown.
    FCountStale = true;
    FCurrentPosition = -1;
    FHighWater = -1;
    FCachedCount = -1;
    IdleDatabase();
}

void TDaoTable::ReOpenDaoRecordset(const std::string& condition)
{
    InternalClearBookmarks();
    // Without a table name the first recordset stays as the base and is filtered again; with one,
    // a new statement is composed from the table.
    if (FTableName.empty()) {
        // A previous restricted recordset is closed, but never the base.
        if (!FBaseRecordset)
            FBaseRecordset = FRecordset;  // the unrestricted recordset stays the base
        else if (FRecordset && FRecordset != FBaseRecordset)
            Quietly([&] { FRecordset->Close(); });
        // The base is requeried so the restriction reads current data.
        FBaseRecordset->Requery();
        FBaseRecordset->SetFilter(condition);
        // The table's own type and options, as at its first open.
        FRecordset = FBaseRecordset->OpenRecordset(FTableType, FOpenOptionsValue);
    } else {
        // The filter joins the condition only here: "ID = 3" with filter "Age > 20" on table T
        // sorted by "Name " gives "Select * From [T] Where (ID = 3) AND (Age > 20) Order By Name
        // ;".
        const std::string where = Filtered() && !Filter().empty()
            ? "(" + condition + ") AND (" + Filter() + ")"
            : condition;
        const std::string sql = "Select * From [" + FTableName + "] Where " + where
            + (FSortText.empty() ? std::string() : " Order By " + FSortText) + ";";
        if (FRecordset)
            Quietly([&] { FRecordset->Close(); });
        FRecordset = DaoDatabase().OpenRecordset(sql, FTableType, FOpenOptionsValue, FLockType);
    }
    FFieldObjects.clear();
    jet::Collection<jet::Field>& fields = FRecordset->Fields();
    for (int i = 0, n = fields.Count(); i < n; ++i)
        FFieldObjects.push_back(fields.Item(i));
    FCountStale = true;
    FCurrentPosition = -1;
    FHighWater = -1;
    FCachedCount = -1;
    // The count is taken at once for the new recordset.
    GetRecordCount();
    IdleDatabase();
}

void TDaoTable::CloseDaoRecordset()
{
    // The search clone, field objects and shared values go before the recordset they read from.
    ForgetSearchClone();
    FFieldObjects.clear();
    FSharedValues.reset();
    try {
        if (FRecordset)
            FRecordset->Close();
        FRecordset.reset();
    } catch (...) {
        // A recordset the engine already closed.
    }
}

void TDaoTable::InternalOpen()
{
    OpenDaoRecordset();
    // An unnamed table gets a name like "DaoTable_51234", since the database keeps its active
    // tables by name.
    if (Name().empty())
        SetName("DaoTable_" + std::to_string(std::abs(GetTickCountEx())));
    // The flag tells InternalInitFieldDefs the recordset is already open, so it neither opens nor
    // closes one; it is cleared on both paths.
    FFieldDefsFromOpen = true;
    try {
        InternalInitFieldDefs();
    } catch (...) {
        FFieldDefsFromOpen = false;
        throw;
    }
    FFieldDefsFromOpen = false;
    // Cached lookup fields read their lists as the fields are made.
    if (FCacheLookups)
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i).FieldKind() == fkLookup)
                Fields(i).LookupCache = true;
    CreateFields();
    // Maps each definition, by index, to its field, or to nullptr where none was made.
    FDefinitionFields.clear();
    for (const TFieldDef& definition : FieldDefs())
        FDefinitionFields.push_back(FindField(definition.Name));
    if (FUseCaptions)
        InternalSetDisplayLabels();
    // A bookmark takes 4 bytes, or none when the recordset has no bookmarks.
    BookmarkSize = FBookmarkable ? 4 : 0;
    // Declared fields keep the display widths their declaration gave them.
    const bool widen = DefaultFields();
    const bool detailSuspended = FDetailSuspended;
    // Detail handling is held off during the field adjustments and then put back as it was.
    FDetailSuspended = true;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TField* field = FindField(FieldDefs()[i].Name);
        if (!field)
            continue;
        const auto at = static_cast<std::size_t>(i);
        // Index i matches both vectors, since definitions and flags follow the recordset's field
        // order.
        if (at < FUpdatableFields.size() && !FUpdatableFields[at])
            field->SetReadOnly(true);
        // A declared default expression replaces the engine's default, without its single quotes.
        if (!field->DefaultExpression().empty() && at < FDefaultValues.size())
            FDefaultValues[at] = UnquoteString(field->DefaultExpression());
        if (field->DataType() == ftDateTime && widen && field->DisplayWidth() < 20)
            field->SetDisplayWidth(20);
        if (field->DataType() == ftMemo && FCacheMemos) {
            if (widen && field->DisplayWidth() < 30)
                field->SetDisplayWidth(30);
            // A cached memo shows only up to its first carriage return, so "a\rb" shows as "a".
            field->OnGetText = [this](TField& f, std::string& text, bool) {
                if (const TDaoRecordBuffer* buffer = ActiveDaoBuffer()) {
                    // FieldNo counts from 1, the buffer's values from 0.
                    const std::string& line = buffer->Values[static_cast<std::size_t>(f.FieldNo() - 1)].Text();
                    text = line.substr(0, line.find('\r'));
                }
            };
        }
        if (field->DataType() == ftFloat)
            field->SetPrecision(7);
        // Only byte fields with the GUID marker are treated as GUIDs.
        if (field->DataType() == ftBytes && FieldDefs()[i].Precision == GuidMarker) {
            field->SetValidChars(GuidChars);
            if (FShowGUID) {
                if (widen && field->DisplayWidth() < 38)
                    field->SetDisplayWidth(38);
                field->OnGetText = [this](TField& f, std::string& text, bool) {
                    const TDaoRecordBuffer* buffer = ActiveDaoBuffer();
                    if (!buffer)
                        return;
                    text = buffer->Values[static_cast<std::size_t>(f.FieldNo() - 1)].Text();
                    // "{guid {ABC}}" loses its "{guid " prefix and one closing brace, becoming
                    // "{ABC}".
                    if (text.rfind("{guid ", 0) == 0) {
                        text.erase(0, 6);
                        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "}}") == 0)
                            text.pop_back();
                    }
                };
                field->OnSetText = [this](TField& f, const std::string& text) {
                    // Only 38-character text is parsed; text that is not a GUID leaves the field
                    // unchanged.
                    if (FShowGUID && text.size() == 38) {
                        TGUID guid{};
                        if (TryStringToGUID(text, guid))
                            f.SetAsString(BufferToGUID(guid.data()));
                    }
                };
            }
        }
    }
    FDetailSuspended = detailSuspended;
    FOldValuesBuffer.reset();
    // The casts assume AllocRecordBuffer makes TDaoRecordBuffer objects.
    FKeyBuffer = std::unique_ptr<TDaoRecordBuffer>(static_cast<TDaoRecordBuffer*>(AllocRecordBuffer().release()));
    FRangeStartBuffer = std::unique_ptr<TDaoRecordBuffer>(static_cast<TDaoRecordBuffer*>(AllocRecordBuffer().release()));
    FRangeEndBuffer = std::unique_ptr<TDaoRecordBuffer>(static_cast<TDaoRecordBuffer*>(AllocRecordBuffer().release()));
    FEncrypterReady = false;
    if (FEncrypter) {
        const std::vector<TPublishedProperty> properties = FEncrypter->PublishedProperties();
        const auto has = [&](const char* name) {
            return std::any_of(properties.begin(), properties.end(),
                               [&](const TPublishedProperty& p) { return p.Name == name; });
        };
        // The encrypter is used only when it publishes both properties.
        FEncrypterReady = has("EncodedString") && has("DecodedString");
    }
    FFieldReads.clear();  // planned again for these fields and this encrypter
    FCursorOpen = true;
    // Table type counts its records at open.
    if (FTableType == jet::dbOpenTable)
        GetRecordCount();
    InternalFirst();
    // Registered by name; inside a tracked transaction the table is also recorded in it.
    FDatabase->AddActiveTable(Name(), this);
    if (FDatabase->TrackTransactions() && FDatabase->GetTransactionCount() > 0)
        FDatabase->AddRNToTransaction(Name(), 1);
    IdleDatabase();
}

void TDaoTable::InternalClose()
{
    FDefinitionFields.clear();  // the base destroys the fields next
    FFieldReads.clear();
    if (!FCursorOpen) {
        // A failed open: release what it opened.
        CloseDaoRecordset();
        // A failed open only has the recordset to release.
        return;
    }
    // A pending edit is cancelled in the engine as well.
    if (State() == dsEdit && FRecordset)
        Quietly([&] { FRecordset->CancelUpdate(); });
    FCursorOpen = false;
    FOpenOptionsValue = 0;
    FSortText.clear();
    CloseDaoRecordset();
    if (FBaseRecordset) {
        Quietly([&] { FBaseRecordset->Close(); });
        FBaseRecordset.reset();
    }
    // After CloseByDatabase the table is not removed from the database's list here; the flag is
    // then cleared.
    if (FDatabase && !FRemovedByDatabase)
        FDatabase->RemoveActiveTable(this);
    FRemovedByDatabase = false;
    FPostInProgress = false;
    FOldValuesBuffer.reset();
    FKeyBuffer.reset();
    FRangeStartBuffer.reset();
    FRangeEndBuffer.reset();
    FActiveKeyBuffer = nullptr;
}

void TDaoTable::CloseByDatabase()
{
    FRemovedByDatabase = true;
    Close();
}

std::string TDaoTable::UnquoteString(const std::string& text)
{
    std::string result = text;
    // One leading and one trailing single quote are stripped independently: "'x'" and "'x" both
    // give "x".
    if (!result.empty() && result.front() == '\'')
        result.erase(0, 1);
    if (!result.empty() && result.back() == '\'')
        result.pop_back();
    return result;
}

std::string TDaoTable::ProcessDTDefault(const std::string& text)
{
    // Reads "month/day/year", optionally followed by " hour:minute:second" with an " AM" or " PM";
    // an empty text, or any failure, gives an empty string.
    if (text.empty())
        return {};
    try {
        std::string rest = text;
        const auto takeUntil = [&](char separator, int& value) {
            const std::size_t at = rest.find(separator);
            if (at == std::string::npos)
                return false;
            value = platform::StrToInt(rest.substr(0, at));
            rest.erase(0, at + 1);
            return true;
        };
        int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        // A missing separator leaves that part 0 and the rest unchanged.
        takeUntil('/', month);
        takeUntil('/', day);
        // Without a space the whole rest is the year and there is no time.
        if (rest.find(' ') == std::string::npos) {
            year = platform::StrToInt(rest);
        } else {
            takeUntil(' ', year);
            // A time is read only when a ':' follows the hour.
            if (takeUntil(':', hour)) {
                // 12 AM is midnight, 12 PM noon, 1 to 11 PM add twelve hours.
                const auto removeDesignator = [&](const char* designator) {
                    const std::size_t at = rest.find(designator);
                    if (at == std::string::npos)
                        return false;
                    // Erases the 3 characters of the designator: hour 3 with rest "30:15 PM"
                    // becomes hour 15 with rest "30:15".
                    rest.erase(at, 3);
                    return true;
                };
                if (removeDesignator(" AM")) {
                    if (hour == 12)
                        hour = 0;
                } else if (removeDesignator(" PM")) {
                    if (hour != 12)
                        hour += 12;
                }
                takeUntil(':', minute);
                if (!rest.empty())
                    second = platform::StrToInt(rest);
            }
        }
        // Invalid parts make the encoding throw, which gives an empty string.
        const platform::TDateTime date = platform::EncodeDate(year, month, day);
        const platform::TDateTime time = platform::EncodeTime(hour, minute, second, 0);
        const platform::TTimeStamp dateStamp = platform::DateTimeToTimeStamp(date);
        const platform::TTimeStamp timeStamp = platform::DateTimeToTimeStamp(time);
        // The result is the date and time numbers of the time stamps, separated by a space.
        return std::to_string(dateStamp.Date) + " " + std::to_string(timeStamp.Time);
    } catch (...) {
        return {};
    }
}

// --- Field and index definitions ---

void TDaoTable::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    FDisplayLabels.Clear();
    // Called outside InternalOpen on a closed table, it opens a recordset of its own, and
    // TempState closes it again on every exit.
    const bool openedHere = !FFieldDefsFromOpen && !FCursorOpen;
    if (openedHere)
        OpenDaoRecordset();
    TempState closeAfter([&] {
        if (openedHere)
            CloseDaoRecordset();
    });
    // Engine-made defaults are cleared below only for the Jet engine.
    const bool jetEngine = FDatabase->EngineType() == jet::dbUseJet;
    for (int i = 0; i < static_cast<int>(FFieldObjects.size()); ++i) {
        jet::Field& field = *FFieldObjects[static_cast<std::size_t>(i)];
        int type = field.Type();
        const std::string name = field.Name();
        int size = DaoSizeToBDESize(type, field.Size());
        if (type == jet::dbDate) {
            // A date field's Format decides its type: the three time formats give dbTime and
            // "General Date" a time stamp, other formats keep dbDate, and no Format gives a time
            // stamp.
            if (PropertyExists(field.Properties(), "Format")) {
                const std::string format = jet::VarToStr(field.Properties().Item("Format")->Value());
                if (platform::SameText(format, "Long Time") || platform::SameText(format, "Medium Time")
                    || platform::SameText(format, "Short Time"))
                    type = jet::dbTime;
                else if (platform::SameText(format, "General Date"))
                    type = jet::dbTimeStamp;
            } else {
                type = jet::dbTimeStamp;
            }
        }
        // A text field of size 0 is given 255.
        if (type == jet::dbText && size == 0)
            size = 255;
        // A long field with the auto-increment attribute becomes dbAutoIncrement.
        if (type == jet::dbLong && (field.Attributes() & jet::dbAutoIncrField))
            type = dbAutoIncrement;
        // Needs FDefaultValues sized by OpenDaoRecordset for these same fields.
        std::string& defaultValue = FDefaultValues[static_cast<std::size_t>(i)];
        // Defaults the engine generates are cleared, so the client never fills them in: all
        // auto-increment ones, numeric ones containing "genuniqueid" and GUID ones containing
        // "genguid".
        if (jetEngine) {
            std::string lower = field.DefaultValue();
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (type == dbAutoIncrement)
                defaultValue.clear();
            else if ((type == jet::dbFloat || type == jet::dbLong || type == jet::dbInteger || type == jet::dbCurrency
                      || type == jet::dbSingle || type == jet::dbDouble || type == jet::dbBigInt
                      || type == jet::dbNumeric || type == jet::dbDecimal)
                     && lower.find("genuniqueid") != std::string::npos)
                defaultValue.clear();
            else if (type == jet::dbGUID && lower.find("genguid") != std::string::npos)
                defaultValue.clear();
        }
        const TFieldType dataType = DaoToBDE(type);
        TFieldDef& definition =
            FieldDefs().Add(name, dataType, size, !FReadOnly && FUseDaoProperties && field.Required());
        // Blob fields never get a default.
        if (dataType == ftBlob)
            defaultValue.clear();
        // The label list runs parallel to the definitions: the caption when wanted and present,
        // otherwise the name.
        if (FUseCaptions && PropertyExists(field.Properties(), "Caption"))
            FDisplayLabels.Add(jet::VarToStr(field.Properties().Item("Caption")->Value()));
        else
            FDisplayLabels.Add(name);
        if (type == jet::dbGUID)
            definition.Precision = GuidMarker;
    }
    InternalInitIndexDefs();
}

void TDaoTable::InternalInitIndexDefs()
{
    FIndexDefs.Clear();
    // Index definitions exist only for a named table-type recordset, and none are read for the
    // ODBC engine.
    if (FTableName.empty() || FTableType != jet::dbOpenTable)
        return;
    if (!FDatabase)
        DatabaseError(IndexDefsWithoutDatabase);
    if (FDatabase->EngineType() == jet::dbUseODBC)
        return;
    const jet::TableDefPtr tableDef = DaoDatabase().TableDefs().Item(FTableName);
    jet::Collection<jet::Index>& indexes = tableDef->Indexes();
    // A failed refresh is ignored, and so is a failure to read an index's name or flags, which
    // then stay empty or false.
    Quietly([&] { indexes.Refresh(); });
    for (int i = 0, n = indexes.Count(); i < n; ++i) {
        jet::IndexPtr index = indexes.Item(i);
        std::string name;
        bool primary = false, unique = false;
        Quietly([&] {
            name = index->Name();
            primary = index->Primary();
            unique = index->Unique();
        });
        std::string fields, descending;
        int descendingCount = 0;
        const int fieldCount = index->Fields().Count();
        for (int j = 0; j < fieldCount; ++j) {
            jet::FieldPtr field = index->Fields().Item(j);
            // Fields are joined with ";", with descending ones also listed on their own: A, then B
            // descending, gives "A;B" with DescFields "B".
            if (!fields.empty())
                fields += ";";
            fields += field->Name();
            if (field->Attributes() & jet::dbDescending) {
                descending += field->Name() + ";";
                ++descendingCount;
            }
        }
        if (!descending.empty())
            descending.pop_back();
        unsigned options = 0;
        if (primary)
            options |= ixPrimary;
        if (unique)
            options |= ixUnique;
        // The whole index counts as descending only when every one of its fields is.
        if (descendingCount == fieldCount)
            options |= ixDescending;
        FIndexDefs.AddIndexDef(name, fields, options).DescFields = descending;
    }
}

void TDaoTable::InternalSetDisplayLabels()
{
    // Stops at the shorter of the two lists.
    for (int i = 0; i < FieldDefs().Count() && i < FDisplayLabels.Count(); ++i)
        if (TField* field = FindField(FieldDefs()[i].Name))
            field->SetDisplayLabel(FDisplayLabels[i]);
}
