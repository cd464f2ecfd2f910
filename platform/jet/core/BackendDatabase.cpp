/*
 * Tracks a database's open recordsets and its leaving of the workspace whose transactions it
 * joined. Recordsets are held as weak references, which add and remove prune of expired ones.
 * LeaveWorkspace rolls back every joined transaction level, innermost first. It then removes the
 * database from the workspace and detaches each recordset still alive.
 */
#include "platform/jet/core/BackendDatabase.h"

#include "platform/jet/core/RecordsetCursor.h"

#include <algorithm>

namespace jet::impl {

const std::string DatabaseSource = "DAO.Database";

[[noreturn]] void TableNotFound(const std::string& name)
{
    // Raises errInputTableNotFound naming the table or query, with DAO.Database as the error
    // source.
    Raise(errInputTableNotFound,
          "The database engine cannot find the input table or query '" + name
              + "'. Make sure it exists and that its name is spelled correctly.",
          DatabaseSource);
}

BackendDatabase::BackendDatabase(std::shared_ptr<ErrorState> state, std::shared_ptr<EngineWorkspace> workspace)
    : EngineObject(std::move(state)), Workspace(std::move(workspace))
{
}

void BackendDatabase::AddRecordset(const std::shared_ptr<RecordsetCursor>& recordset)
{
    // Expired entries are dropped on each add, so the list does not grow with recordsets already
    // destroyed.
    OpenRecordsets.erase(std::remove_if(OpenRecordsets.begin(), OpenRecordsets.end(),
                                        [](const std::weak_ptr<RecordsetCursor>& weak) { return weak.expired(); }),
                         OpenRecordsets.end());
    OpenRecordsets.push_back(recordset);
}

void BackendDatabase::RemoveRecordset(const RecordsetCursor* recordset)
{
    OpenRecordsets.erase(std::remove_if(OpenRecordsets.begin(), OpenRecordsets.end(),
                                        [&](const std::weak_ptr<RecordsetCursor>& weak) {
                                            auto locked = weak.lock();
                                            // Drops the given recordset together with any whose
                                            // object is gone.
                                            return !locked || locked.get() == recordset;
                                        }),
                         OpenRecordsets.end());
}

jet::Workspace& BackendDatabase::TransactionWorkspace()
{
    return Guarded([&]() -> jet::Workspace& {
        CheckOpen();
        // An open database without a workspace raises the closed error.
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

void BackendDatabase::LeaveWorkspace()
{
    // Counts down from JoinedLevels to 1, so inner levels are rolled back before the outer ones
    // that contain them.
    for (int level = JoinedLevels; level >= 1; --level)
        RollbackLevel(level);
    if (Workspace)
        Workspace->RemoveDatabase(this);
    // Recordsets are detached after the database leaves the workspace, then every reference is
    // dropped.
    DetachRecordsets();
    OpenRecordsets.clear();
}

} // namespace jet::impl
