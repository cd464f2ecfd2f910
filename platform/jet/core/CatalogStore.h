// What the units of the catalog (core/Catalog.cpp, CatalogTableDefs.cpp,
// CatalogQueries.cpp) share: the table of pass-through queries, reading the
// columns a table of the file has, the savepoint every change runs in, and the
// checks and errors of changes. Not for callers of the catalog.
#pragma once

#include "platform/jet/core/Catalog.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jet::catalog {

// The sources of pass-through queries. Files made before there were any
// lack the table until a pass-through query is stored.
inline constexpr const char* PassThroughSchema = R"(
CREATE TABLE IF NOT EXISTS "jet.passthrough" (Name TEXT PRIMARY KEY, Connect TEXT NOT NULL,
    ReturnsRecords INTEGER NOT NULL);
)";

// "schema." quoted, to put before the name of a table of that schema.
std::string Schema(const std::string& schema);

// The columns of a table, name and declared type; none when the file lacks
// the table. SQLite answers from the schema it already holds, for less than
// a search of sqlite_master costs.
using DeclaredColumns = std::vector<std::pair<std::string, std::string>>;

DeclaredColumns ColumnsOf(sqlite::Connection& db, const std::string& schema, const char* table);
bool HasColumn(const DeclaredColumns& columns, std::string_view column);
bool HasTable(sqlite::Connection& db, const std::string& schema, const char* table);

// One change of the catalog: whole or not at all, and the catalog's stamp
// moves on with it.
class Savepoint {
public:
    explicit Savepoint(sqlite::Connection& connection) : Db(connection), Change(connection, "jet.change") {}
    void Commit()
    {
        Db.Exec("UPDATE \"jet.info\" SET Value = Value + 1 WHERE Name = 'Stamp'");
        Change.Commit();
    }

private:
    sqlite::Connection& Db;
    sqlite::Savepoint Change;
};

// Raises the engine error of that number.
[[noreturn]] void Fail(int number, const std::string& text);

// Raises when a table or query other than the ones excepted has the name.
void CheckNameIsFree(const Catalog& catalog, std::string_view name, int exceptTableId = 0,
                     std::string_view exceptQuery = {});

} // namespace jet::catalog
