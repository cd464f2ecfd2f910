// The changes of stored queries: their SQL, names and pass-through sources.
#include "platform/jet/core/Catalog.h"

#include "platform/jet/core/CatalogStore.h"
#include "platform/jet/EngineError.h"
#include "platform/system/DateTime.h"

namespace jet::catalog {

using sqlite::Connection;

// Checks the name's form, then that no query and, through CheckNameIsFree, no table already holds
// it; only after that does a savepoint open, so a refused name writes nothing.
void StoreQuery(Connection& db, Catalog& catalog, const std::string& name, const std::string& sqlText)
{
    CheckName(name);
    if (catalog.FindQuery(name))
        Fail(errObjectExists, "Object '" + name + "' already exists.");
    CheckNameIsFree(catalog, name);
    Savepoint savepoint(db);
    sqlite::Statement insert = db.Prepare(
        "INSERT INTO \"jet.queries\" (Name, SQL, DateCreated, LastUpdated) VALUES (?, ?, ?, ?)");
    // One reading of the clock serves both dates, so a new query's DateCreated and LastUpdated are
    // equal.
    const double now = platform::Now();
    insert.BindText(1, name);
    insert.BindText(2, sqlText);
    insert.BindDouble(3, now);
    insert.BindDouble(4, now);
    insert.Run();
    savepoint.Commit();
    // Commit has already moved the catalog's stamp on; the reload replaces every QueryInfo, so
    // pointers taken from the old catalog must not be used after it.
    catalog = Load(db);
}

void SetQuerySql(Connection& db, Catalog& catalog, const std::string& name, const std::string& sqlText)
{
    const QueryInfo* query = catalog.FindQuery(name);
    if (!query)
        Fail(errItemNotFound, "Item not found in this collection.");
    Savepoint savepoint(db);
    sqlite::Statement update = db.Prepare("UPDATE \"jet.queries\" SET SQL = ?, LastUpdated = ? WHERE Name = ?");
    update.BindText(1, sqlText);
    update.BindDouble(2, platform::Now());
    // The name as the catalog holds it, not as the caller spelled it, selects the row.
    update.BindText(3, query->Name);
    update.Run();
    savepoint.Commit();
    catalog = Load(db);
}

void RenameQuery(Connection& db, Catalog& catalog, const std::string& name, const std::string& newName)
{
    const QueryInfo* query = catalog.FindQuery(name);
    if (!query)
        Fail(errItemNotFound, "Item not found in this collection.");
    CheckName(newName);
    // The query's own name is excepted, so renaming a query to the name it already has is not
    // refused.
    CheckNameIsFree(catalog, newName, 0, query->Name);
    Savepoint savepoint(db);
    sqlite::Statement update = db.Prepare("UPDATE \"jet.queries\" SET Name = ?, LastUpdated = ? WHERE Name = ?");
    update.BindText(1, newName);
    update.BindDouble(2, platform::Now());
    update.BindText(3, query->Name);
    update.Run();
    // Files made before pass-through queries lack this table; when it is there, its row follows
    // the query's new name so the source stays with the query.
    if (HasTable(db, "main", "jet.passthrough")) {
        sqlite::Statement source = db.Prepare("UPDATE \"jet.passthrough\" SET Name = ? WHERE Name = ?");
        source.BindText(1, newName);
        source.BindText(2, query->Name);
        source.Run();
    }
    savepoint.Commit();
    catalog = Load(db);
}

void DropQuery(Connection& db, Catalog& catalog, const std::string& name)
{
    const QueryInfo* query = catalog.FindQuery(name);
    if (!query)
        Fail(errItemNotFound, "Item not found in this collection.");
    Savepoint savepoint(db);
    sqlite::Statement drop = db.Prepare("DELETE FROM \"jet.queries\" WHERE Name = ?");
    drop.BindText(1, query->Name);
    drop.Run();
    // Dropping a query also drops its pass-through source, when that table exists, inside the same
    // savepoint.
    if (HasTable(db, "main", "jet.passthrough")) {
        sqlite::Statement source = db.Prepare("DELETE FROM \"jet.passthrough\" WHERE Name = ?");
        source.BindText(1, query->Name);
        source.Run();
    }
    savepoint.Commit();
    catalog = Load(db);
}

void SetQueryConnect(Connection& db, Catalog& catalog, const std::string& name, const std::string& connect,
                     bool returnsRecords)
{
    const QueryInfo* query = catalog.FindQuery(name);
    if (!query)
        Fail(errItemNotFound, "Item not found in this collection.");
    Savepoint savepoint(db);
    // Creates the pass-through table on first use; the old row is then always deleted, and an
    // empty connect text writes no new one, so the query stops being pass-through.
    db.Exec(PassThroughSchema);
    sqlite::Statement clear = db.Prepare("DELETE FROM \"jet.passthrough\" WHERE Name = ?");
    clear.BindText(1, query->Name);
    clear.Run();
    if (!connect.empty()) {
        sqlite::Statement write =
            db.Prepare("INSERT INTO \"jet.passthrough\" (Name, Connect, ReturnsRecords) VALUES (?, ?, ?)");
        write.BindText(1, query->Name);
        write.BindText(2, connect);
        write.BindInt64(3, returnsRecords ? 1 : 0);
        write.Run();
    }
    savepoint.Commit();
    catalog = Load(db);
}

} // namespace jet::catalog
