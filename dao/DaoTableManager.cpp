/*
 * Turns the dataset's field and index definitions into a stored table on the connected database
 * component. BuildTable packs the fields into five parallel variant arrays and either creates the
 * table or adds the fields to an existing one. It then has AppendIndexes build the indexes on the
 * table definition. On an ODBC database the indexes are appended through the create callback
 * instead, and the later CreateIndex step is skipped. CheckStatus runs before any engine call.
 */
#include "dao/DaoTableManager.h"

#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"
#include "platform/jet/Collation.h"

namespace msg = DaoDatabaseMessages;

namespace {

const char* const MissingTableName = "Missing TableName!";

// An array of `count` variants, bounds 0 .. count - 1.
std::shared_ptr<jet::SafeArray> VariantArray(int count)
{
    return jet::SafeArray::Vector(jet::varVariant, 0, count - 1);
}

// Splits the list with StringToList and appends one index field per name, in list order.
void AppendIndexFields(jet::Index& index, const std::string& fieldList)
{
    platform::TStringList names;
    StringToList(fieldList, names);
    for (const std::string& name : names)
        index.Fields().Append(index.CreateField(name));
}

} // namespace

TDaoTableManager::TDaoTableManager(TDaoDatabase* database)
    : Database(database)
{
}

// The database pointer is tested before Connected is called on it. The true result is reached only
// when no check raises.
bool TDaoTableManager::CheckStatus() const
{
    if (!Database)
        DatabaseError(msg::E1032);
    if (!Database->Connected())
        DatabaseError(msg::E1025);
    if (TableName.empty())
        DatabaseError(MissingTableName);
    return true;
}

void TDaoTableManager::CreateTable()
{
    BuildTable(false);
}

void TDaoTableManager::AppendTable()
{
    BuildTable(true);
}

void TDaoTableManager::BuildTable(bool append)
{
    CheckStatus();
    // Each array has one slot per field position, so field i sits at index i in all five (three
    // fields give bounds 0..2).
    const int count = FieldDefs().Count();
    auto names = VariantArray(count);
    auto types = VariantArray(count);
    auto sizes = VariantArray(count);
    auto indexes = VariantArray(count);
    auto required = VariantArray(count);
    for (int i = 0; i < count; ++i) {
        const TFieldDef& definition = FieldDefs()[i];
        const int type = BDEToDao(definition.DataType);
        names->Put({i}, definition.Name);
        types->Put({i}, type);
        // The size is converted using the engine type from the line above, not the dataset's type.
        sizes->Put({i}, DaoSizeToBDESize(type, definition.Size));
        indexes->Put({i}, 0);
        required->Put({i}, definition.Required ? 1 : 0);
    }
    const auto variant = [](const std::shared_ptr<jet::SafeArray>& array) { return jet::Variant::FromArray(array); };
    if (append) {
        Database->AddFieldsToTable(TableName, variant(names), variant(types), variant(sizes), variant(indexes),
                                   variant(required));
    } else if (jet::SameName(Database->DatabaseType(), "ODBC")) {
        // A source adds no key to a table it holds and names the indexes it
        // makes later after itself: the table is made with its indexes.
        Database->CreateTable(TableName, variant(names), variant(types), variant(sizes), variant(indexes),
                              variant(required), [this](const jet::TableDefPtr& tableDef) { AppendIndexes(tableDef); });
        // Returns early because the indexes were already appended inside the create callback;
        // CreateIndex would build them a second time.
        Database->RefreshDefinitions();
        return;
    } else {
        Database->CreateTable(TableName, variant(names), variant(types), variant(sizes), variant(indexes),
                              variant(required));
    }
    CreateIndex();
}

void TDaoTableManager::CreateIndex()
{
    // With no index definitions it returns before CheckStatus, so nothing is checked or refreshed.
    if (IndexDefs().Count() == 0)
        return;
    CheckStatus();
    AppendIndexes(Database->DatabaseObject->TableDefs().Item(TableName));
    Database->RefreshDefinitions();
}

void TDaoTableManager::AppendIndexes(const jet::TableDefPtr& tableDef)
{
    bool hasPrimary = false;
    std::string primaryName;
    // When several definitions carry ixPrimary, the last one's name wins (definitions "A" then "B"
    // give "B").
    for (const TIndexDef& definition : IndexDefs())
        if (definition.Options & ixPrimary) {
            hasPrimary = true;
            primaryName = definition.Name;
        }
    if (jet::LowerCase(Database->DatabaseType()).find("paradox") != std::string::npos)
        primaryName = TableName;
    // A primary definition without a name (as a Paradox table's has) gets
    // the name the database component gives primary keys.
    if (primaryName.empty())
        primaryName = "PrimaryKey";

    if (hasPrimary) {
        // Any existing primary key is deleted first, so appending to a table leaves only one.
        if (Database->HasPrimaryKey(tableDef))
            Database->DeletePrimaryKey(tableDef);
        const jet::IndexPtr primary = tableDef->CreateIndex(primaryName);
        primary->SetPrimary(true);
        for (const TIndexDef& definition : IndexDefs())
            if (definition.Options & ixPrimary)
                AppendIndexFields(*primary, definition.Fields);
        tableDef->Indexes().Append(primary);
    }

    for (const TIndexDef& definition : IndexDefs()) {
        const unsigned options = definition.Options;
        // Only these exact option sets pass; for example, ixUnique combined with any other flag is
        // skipped.
        if (options != 0 && options != ixUnique && options != (ixPrimary | ixUnique))
            continue;
        platform::TStringList fields;
        StringToList(definition.Fields, fields);
        const std::string name = !definition.Name.empty() ? definition.Name
            : fields.Count() > 0                          ? fields[0]
                                                          : std::string();
        // This skips the primary definition itself, so a definition with ixPrimary and ixUnique
        // does not also get a second index under the key's name.
        if (hasPrimary && jet::SameName(name, primaryName))
            continue;
        const jet::IndexPtr index = tableDef->CreateIndex(name);
        if (options & ixUnique)
            index->SetUnique(true);
        AppendIndexFields(*index, definition.Fields);
        tableDef->Indexes().Append(index);
    }
}
