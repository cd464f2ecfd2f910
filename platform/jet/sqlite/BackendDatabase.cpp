// BackendDatabase, declared in sqlite/SqliteEngine.h beside WorkspaceDatabase.
#include "platform/jet/sqlite/SqliteEngine.h"
#include "platform/jet/sqlite/RecordsetCursor.h"
#include "platform/jet/formats/FormatDatabase.h"
#include "platform/jet/InstallableFormat.h"

#include <algorithm>

namespace jet::impl {

const std::string DatabaseSource = "DAO.Database";

[[noreturn]] void TableNotFound(const std::string& name)
{
    Raise(errInputTableNotFound,
          "The database engine cannot find the input table or query '" + name
              + "'. Make sure it exists and that its name is spelled correctly.",
          DatabaseSource);
}

// Returns nothing unless the SELECT INTO named its target with IN, and nothing when IN names a
// database with no format, which is no export. The format name is the text before the first ';',
// so "Text;HDR=NO" gives "Text". Otherwise returns the count of rows the writer reports.
std::optional<long> ExportToFormat(const sql::Translation& translation, const std::function<RecordsetPtr()>& openRows)
{
    if (!translation.HasIn)
        return std::nullopt;
    const std::string& format = translation.IntoFormat;
    const std::string formatName = format.substr(0, format.find(';'));
    if (formatName.empty() && !translation.IntoDatabase.empty())
        return std::nullopt;
    std::shared_ptr<InstallableFormat> writer = FindInstallableFormat(formatName);
    if (!writer)
        RaiseNotSupported("The installable format '" + formatName + "'");
    // Its working copy writes a workbook the program has open whole, without
    // a sheet an export added beside it.
    if (FormatStore::HasWorkbookCopy(translation.IntoDatabase))
        Raise(errFileInUse,
              "Could not use '" + translation.IntoDatabase
                  + "'; file already in use. (It is open as a database in this program.)",
              DatabaseSource);
    const ExportTarget target{translation.IntoTable, translation.IntoDatabase, formatName, format, {}};
    // The rows are opened only after every check above has passed, so an error raised by a check
    // leaves no recordset open.
    const RecordsetPtr rows = openRows();
    const long written = writer->Export(target, *rows);
    rows->Close();
    return written;
}

BackendDatabase::BackendDatabase(std::shared_ptr<ErrorState> state, std::shared_ptr<SqliteWorkspace> workspace)
    : EngineObject(std::move(state)), Workspace(std::move(workspace))
{
}

// The list holds weak references only, so a recordset destroyed elsewhere leaves an expired entry;
// those are swept before each addition so the list does not keep growing with them.
void BackendDatabase::AddRecordset(const std::shared_ptr<RecordsetCursor>& recordset)
{
    OpenRecordsets.erase(std::remove_if(OpenRecordsets.begin(), OpenRecordsets.end(),
                                        [](const std::weak_ptr<RecordsetCursor>& weak) { return weak.expired(); }),
                         OpenRecordsets.end());
    OpenRecordsets.push_back(recordset);
}

// Drops the entry for `recordset` and, in the same pass, every expired one.
void BackendDatabase::RemoveRecordset(const RecordsetCursor* recordset)
{
    OpenRecordsets.erase(std::remove_if(OpenRecordsets.begin(), OpenRecordsets.end(),
                                        [&](const std::weak_ptr<RecordsetCursor>& weak) {
                                            auto locked = weak.lock();
                                            return !locked || locked.get() == recordset;
                                        }),
                         OpenRecordsets.end());
}

// Raises when the database is closed or has no workspace; otherwise gives that workspace.
jet::Workspace& BackendDatabase::TransactionWorkspace()
{
    return Guarded([&]() -> jet::Workspace& {
        CheckOpen();
        if (!Workspace)
            RaiseClosed();
        return *Workspace;
    });
}

void BackendDatabase::DetachRecordsets()
{
    for (const auto& weak : OpenRecordsets)
        if (auto recordset = weak.lock())
            recordset->Detach();
}

// Rolls back the levels this database joined from the innermost (JoinedLevels) down to 1, then
// leaves the workspace, then detaches every recordset still alive and forgets them all.
void BackendDatabase::LeaveWorkspace()
{
    for (int level = JoinedLevels; level >= 1; --level)
        RollbackLevel(level);
    if (Workspace)
        Workspace->RemoveDatabase(this);
    DetachRecordsets();
    OpenRecordsets.clear();
}

} // namespace jet::impl
