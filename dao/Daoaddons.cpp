/*
 * Runs copy statements on an engine database and probes which engine versions can be created here,
 * turning every engine exception into a false answer or a skipped version. Both copy routines
 * first check their two names with FitsTableBrackets, then hand a bracketed statement to
 * ExecuteFailOnError, which also answers false for a null database.
 */
#include "dao/Daoaddons.h"

#include "dao/DaoDatabase.h"
#include "platform/db/ComponentRegistry.h"
#include "platform/jet/DBEngine.h"

#include <exception>

namespace {

bool ExecuteFailOnError(const jet::DatabasePtr& database, const std::string& statement)
{
    try {
        if (!database)
            return false;
        // The flag makes a failing statement raise, so the catch below can turn it into false
        // rather than letting it pass unnoticed.
        database->Execute(statement, jet::dbFailOnError);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A "]" would end the bracketed name and let the rest run as SQL; anything
// else, a double quote included, stays inside the brackets.
bool FitsTableBrackets(const std::string& name)
{
    return name.find(']') == std::string::npos;
}

} // namespace

bool CopyTableStructure(const jet::DatabasePtr& database, const std::string& sourceTable,
                        const std::string& newTable)
{
    // A name the brackets cannot hold is refused, as every failure is: false.
    if (!FitsTableBrackets(sourceTable) || !FitsTableBrackets(newTable))
        return false;
    return ExecuteFailOnError(database, "SELECT * INTO [" + newTable + "] FROM [" + sourceTable + "] WHERE 1=2;");
}

bool CopyTable(const jet::DatabasePtr& database, const std::string& sourceTable, const std::string& destinationTable)
{
    if (!FitsTableBrackets(sourceTable) || !FitsTableBrackets(destinationTable))
        return false;
    return ExecuteFailOnError(database, "INSERT INTO [" + destinationTable + "] SELECT * FROM [" + sourceTable + "];");
}

std::unique_ptr<platform::TStringList> GetAllDaoEngines()
{
    auto versions = std::make_unique<platform::TStringList>();
    // Sorted with duplicates ignored, so an unversioned engine whose Version() equals an entry
    // already added is listed once.
    versions->SetSorted(true);
    versions->SetDuplicates(platform::TStringList::dupIgnore);
    const auto tryEngine = [&](const char* progId, const char* version) {
        try {
            const jet::DBEnginePtr engine = jet::CreateEngineObject(progId);
            // A null version means the created engine is asked for its own version text.
            versions->Add(version ? std::string(version) : engine->Version());
        } catch (const std::exception&) {
        }
    };
    tryEngine("DAO.PrivateDBEngine.35", "3.5");
    tryEngine("DAO.PrivateDBEngine.36", "3.6");
    tryEngine("DAO.PrivateDBEngine", nullptr);
    return versions;
}

void Register()
{
    // The factory lambda lets the registry create a TDaoDatabase owned by the given component.
    RegisterComponents("Data Access",
                       {{"TDaoDatabase", [](TComponent* owner) -> TComponent* { return new TDaoDatabase(owner); }}});
}
