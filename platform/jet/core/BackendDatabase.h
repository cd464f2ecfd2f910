// What the databases of both backends share: the interface a workspace keeps
// its open databases by, and the base that keeps a database's transactions
// and open recordsets (BackendDatabase.cpp).
#pragma once

#include "platform/jet/core/EngineObject.h"

#include <memory>
#include <string>
#include <vector>

namespace jet::impl {

class RecordsetCursor;
class WorkspaceDatabase;

// The workspace a backend's database is open in, as the database sees it.
class EngineWorkspace : public Workspace {
public:
    // Forgets a database that closes.
    virtual void RemoveDatabase(const WorkspaceDatabase* database) = 0;
};

// A database open in a workspace, a file of ours or an ODBC source: what the
// workspace's transactions and the engine's Idle ask of it.
class WorkspaceDatabase : public Database {
public:
    virtual bool IsClosed() const = 0;
    // Transaction levels of the workspace, applied to this database.
    virtual void BeginLevel(int level) = 0;
    virtual void CommitLevel(int level) = 0;
    virtual void RollbackLevel(int level) = 0;
    // Forgets cached rows that may have changed meanwhile.
    virtual void RefreshCache() = 0;

    // The workspace's transaction calls (Workspace::BeginTrans and so on).
    void BeginTrans() override { TransactionWorkspace().BeginTrans(); }
    void CommitTrans(int options) override { TransactionWorkspace().CommitTrans(options); }
    void Rollback() override { TransactionWorkspace().Rollback(); }

protected:
    // The workspace the database is open in; 3420 when the database is
    // closed or belongs to no workspace (one the engine opened for itself).
    virtual jet::Workspace& TransactionWorkspace() = 0;
};

extern const std::string DatabaseSource;
// 3078: no table or query of that name.
[[noreturn]] void TableNotFound(const std::string& name);
// What the databases of both backends share (BackendDatabase.cpp): the
// workspace a database is open in and the levels of its transactions it
// joined, the recordsets open on it, which it detaches when it closes, and
// its collections, which each backend makes.
class BackendDatabase : public WorkspaceDatabase, public EngineObject {
public:
    Collection<TableDef>& TableDefs() override { return *TableDefList; }
    Collection<QueryDef>& QueryDefs() override { return *QueryDefList; }
    Collection<Recordset>& Recordsets() override { return *RecordsetList; }
    void CheckOpen() const
    {
        if (IsClosed())
            RaiseClosed();
    }
    void AddRecordset(const std::shared_ptr<RecordsetCursor>& recordset);
    void RemoveRecordset(const RecordsetCursor* recordset);

protected:
    BackendDatabase(std::shared_ptr<ErrorState> state, std::shared_ptr<EngineWorkspace> workspace);
    jet::Workspace& TransactionWorkspace() override;
    // The start of Close: the joined transaction levels rolled back, the
    // workspace left, the recordsets detached.
    void LeaveWorkspace();
    void DetachRecordsets();

    std::shared_ptr<EngineWorkspace> Workspace;  // null for files the engine opens for itself
    int JoinedLevels = 0;
    std::vector<std::weak_ptr<RecordsetCursor>> OpenRecordsets;
    std::unique_ptr<Collection<TableDef>> TableDefList;
    std::unique_ptr<Collection<QueryDef>> QueryDefList;
    std::unique_ptr<Collection<Recordset>> RecordsetList;
};

} // namespace jet::impl
