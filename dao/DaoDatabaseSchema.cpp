// The database component's schema: tables, indexes and fields created, renamed
// and deleted, linked tables, and stored queries.
#include "dao/DaoDatabase.h"

#include "dao/Daoapi.h"
#include "dao/DaoDatabaseInternal.h"

#include <algorithm>

namespace msg = DaoDatabaseMessages;
using namespace DaoDatabaseInternal;

// Describes one requested field as ReadFieldArrays reads it from the five parallel arrays;
// AppendFields and SetRequiredFields both work from a vector of these.
struct TDaoDatabase::RequestedField {
    std::string Name;
    // A jet type, or dbAutoIncrement, which AppendFields creates as a long field carrying the
    // auto-increment attribute.
    int Type = 0;
    int Size = 0;
    // Bit 1 puts the field in the primary key, bit 2 gives it its own unique index and bit 4 its
    // own plain index; the bits combine.
    int IndexFlags = 0;
    // Only the value 1 makes SetRequiredFields mark the field required.
    int Required = 0;
    bool AutoIncrement() const { return Type == dbAutoIncrement; }
    // The engine type the field is created with.
    int CreatedType() const { return AutoIncrement() ? jet::dbLong : Type; }
};

namespace {

// The field a table without fields is stored with until it is removed again.
const char* const kStandInField = "Temp";

// The connect text of a link: formatted with the external path where it
// holds "%s".
std::string FormatConnect(const std::string& connect, const std::string& externalDatabase)
{
    // Every "%s" is replaced and any other "%" is copied as it is; for example ";DATABASE=%s" with
    // "/data" gives ";DATABASE=/data".
    std::string text;
    for (std::size_t i = 0; i < connect.size(); ++i) {
        if (connect[i] == '%' && i + 1 < connect.size() && connect[i + 1] == 's') {
            text += externalDatabase;
            // Steps over the 's' of the marker that was just replaced.
            ++i;
        } else {
            text += connect[i];
        }
    }
    return text;
}

} // namespace

// --- Table definitions ---

std::string TDaoDatabase::PrimaryKeyName(const std::string& tableName) const
{
    // A database type containing "paradox", in any case, names the primary key after the table;
    // every other type uses "PrimaryKey".
    return LowerAscii(FDatabaseType).find("paradox") != std::string::npos ? tableName : "PrimaryKey";
}

jet::TableDefPtr TDaoDatabase::StoredTableDef(const std::string& tableName)
{
    return DatabaseRef().TableDefs().Item(tableName);
}

std::vector<TDaoDatabase::RequestedField>
TDaoDatabase::ReadFieldArrays(const char* method, const jet::Variant& names, const jet::Variant& types,
                              const jet::Variant& sizes, const jet::Variant& indexes,
                              const jet::Variant& required) const
{
    // Prefix for every message, for example "TDaoDatabase.CreateTable: ".
    const std::string where = std::string("TDaoDatabase.") + method + ": ";
    // Rejects a value that is not an array, holds a null array, or has other than one dimension.
    const auto arrayOf = [&](const jet::Variant& value, const char* what) -> const jet::SafeArray& {
        if (!value.IsArray() || !value.Array() || value.Array()->DimCount() != 1)
            DatabaseError(where + what + " parameter is not a one-dimensional array!");
        return *value.Array();
    };
    const jet::SafeArray& typeArray = arrayOf(types, "FieldTypes");
    // The field count comes from FieldTypes alone: a high bound of 2 means 3 fields, and a high
    // bound of -1 means none.
    const int count = typeArray.HighBound() + 1;
    // The order here fixes the indexes used below: 0 names, 1 types, 2 sizes, 3 index flags, 4
    // required.
    const std::pair<const jet::SafeArray*, const char*> arrays[] = {
        {&arrayOf(names, "FieldNames"), "FieldNames"},    {&typeArray, "FieldTypes"},
        {&arrayOf(sizes, "FieldSizes"), "FieldSizes"},    {&arrayOf(indexes, "FieldIndexes"), "FieldIndexes"},
        {&arrayOf(required, "FieldsRequired"), "FieldsRequired"},
    };
    // Every array must hold elements 0 .. count - 1: nothing is read past an
    // array's end, and nothing is created from half a description.
    for (const auto& [array, what] : arrays)
        if (count > 0 && (array->LowBound() > 0 || array->HighBound() < count - 1))
            DatabaseError(where + what + " array must hold an element for each of the " + std::to_string(count)
                          + " fields!");

    // std::max stops a high bound below -1 from giving a negative vector size.
    std::vector<RequestedField> fields(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        RequestedField& field = fields[static_cast<std::size_t>(i)];
        // Each element is read at the same index i, which the bounds check above guarantees each
        // array holds.
        field.Name = jet::VarToStr(arrays[0].first->Get({i}));
        field.Type = arrays[1].first->Get({i}).AsInteger();
        field.Size = arrays[2].first->Get({i}).AsInteger();
        field.IndexFlags = arrays[3].first->Get({i}).AsInteger();
        field.Required = arrays[4].first->Get({i}).AsInteger();
    }
    return fields;
}

void TDaoDatabase::AppendFields(const jet::TableDefPtr& tableDef, const std::vector<RequestedField>& fields,
                                bool addToStored, const std::string& primaryKeyName)
{
    // The primary key is created on the first field that asks for it, and every later such field
    // joins the same index in array order.
    jet::IndexPtr primaryKey;
    for (const RequestedField& requested : fields) {
        const jet::FieldPtr field = tableDef->CreateField(requested.Name, requested.CreatedType(), requested.Size);
        // A stored table gets the auto-increment attribute before the append; a new definition
        // gets it afterwards, set on the field as the collection holds it.
        if (addToStored) {
            if (requested.AutoIncrement())
                field->SetAttributes(field->Attributes() | jet::dbAutoIncrField);
            tableDef->Fields().Append(field);
        } else {
            tableDef->Fields().Append(field);
            if (requested.AutoIncrement())
                tableDef->Fields().Item(requested.Name)->SetAttributes(jet::dbAutoIncrField);
        }
        // The IndexFlags > 0 test means a negative value never puts a field in the primary key.
        if (requested.IndexFlags > 0 && (requested.IndexFlags & 1) != 0) {
            if (!primaryKey) {
                primaryKey = tableDef->CreateIndex(primaryKeyName);
                primaryKey->SetPrimary(true);
                primaryKey->SetUnique(true);
            }
            // The index gets its own field object, named and typed like the table field.
            primaryKey->Fields().Append(tableDef->CreateField(requested.Name, requested.CreatedType(), requested.Size));
        }
    }
    // The key is appended only after the loop, so it already holds all of its fields.
    if (primaryKey)
        tableDef->Indexes().Append(primaryKey);
    // The second pass adds one index per field with bit 2 or 4, named after the field; a field
    // with bits 1 and 2 gets both the primary key and this index.
    for (const RequestedField& requested : fields) {
        if ((requested.IndexFlags & 2) == 0 && (requested.IndexFlags & 4) == 0)
            continue;
        const jet::IndexPtr index = tableDef->CreateIndex(requested.Name);
        if ((requested.IndexFlags & 2) != 0)
            index->SetUnique(true);
        index->Fields().Append(tableDef->CreateField(requested.Name, requested.CreatedType(), requested.Size));
        tableDef->Indexes().Append(index);
    }
}

void TDaoDatabase::SetRequiredFields(const jet::TableDefPtr& tableDef, const std::vector<RequestedField>& fields)
{
    // It runs after the fields exist, because each one is looked up by name in the definition.
    for (const RequestedField& requested : fields)
        if (requested.Required == 1)
            tableDef->Fields().Item(requested.Name)->SetRequired(true);
}

bool TDaoDatabase::CreateTable(const std::string& tableName, const jet::Variant& fieldNames,
                               const jet::Variant& fieldTypes, const jet::Variant& fieldSizes,
                               const jet::Variant& fieldIndexes, const jet::Variant& fieldsRequired)
{
    // Same as the overload with a completion callback, passing none.
    return CreateTable(tableName, fieldNames, fieldTypes, fieldSizes, fieldIndexes, fieldsRequired, nullptr);
}

bool TDaoDatabase::CreateTable(const std::string& tableName, const jet::Variant& fieldNames,
                               const jet::Variant& fieldTypes, const jet::Variant& fieldSizes,
                               const jet::Variant& fieldIndexes, const jet::Variant& fieldsRequired,
                               const std::function<void(const jet::TableDefPtr&)>& complete)
{
    if (!FConnected)
        DatabaseError(msg::E1027);
    if (tableName.empty())
        DatabaseError(msg::E1028);
    // Bad arrays raise here, before any definition is built.
    const std::vector<RequestedField> fields =
        ReadFieldArrays("CreateTable", fieldNames, fieldTypes, fieldSizes, fieldIndexes, fieldsRequired);
    // The definition is appended only when whole: a failure leaves no table.
    // The required flags go with it, as an ODBC source changes no field it
    // holds.
    const jet::TableDefPtr tableDef = DatabaseRef().CreateTableDef(tableName);
    // false because this definition is new and not yet stored.
    AppendFields(tableDef, fields, false, PrimaryKeyName(tableName));
    SetRequiredFields(tableDef, fields);
    // The callback can add to the whole definition before the engine stores it.
    if (complete)
        complete(tableDef);
    // The engine appends no definition without fields: a table of none is
    // stored with a stand-in field that goes again, as CreateEmptyTable does.
    if (fields.empty())
        tableDef->Fields().Append(tableDef->CreateField(kStandInField, jet::dbLong, 0));
    // This append stores the table; any failure before it leaves no trace.
    DatabaseRef().TableDefs().Append(tableDef);
    // The refresh lets DeleteField find the stored table.
    RefreshDefinitions();
    if (fields.empty()) {
        // A source that keeps no table without columns refuses: the table goes again.
        try {
            DeleteField(tableName, kStandInField);
        } catch (...) {
            // Each rollback step is quiet so that the exception rethrown below is the original
            // one.
            Quietly([&] { DatabaseRef().TableDefs().Delete(tableName); });
            Quietly([&] { RefreshDefinitions(); });
            throw;
        }
    }
    RefreshDefinitions();
    return true;
}

bool TDaoDatabase::AddFieldsToTable(const std::string& tableName, const jet::Variant& fieldNames,
                                    const jet::Variant& fieldTypes, const jet::Variant& fieldSizes,
                                    const jet::Variant& fieldIndexes, const jet::Variant& fieldsRequired)
{
    if (!FConnected)
        DatabaseError(msg::E1029);
    if (tableName.empty())
        DatabaseError(msg::E1030);
    const std::vector<RequestedField> fields =
        ReadFieldArrays("AddFieldsToTable", fieldNames, fieldTypes, fieldSizes, fieldIndexes, fieldsRequired);
    // This is the stored definition, so the fields appended to it go straight into the table.
    const jet::TableDefPtr tableDef = StoredTableDef(tableName);
    const auto inPrimaryKey = [](const RequestedField& requested) { return (requested.IndexFlags & 1) != 0; };
    // Any new key field drops the existing primary key, because AppendFields builds a new one
    // named by PrimaryKeyName from the new fields.
    if (std::any_of(fields.begin(), fields.end(), inPrimaryKey))
        DeletePrimaryKey(tableDef);
    // true because the table is already stored.
    AppendFields(tableDef, fields, true, PrimaryKeyName(tableName));
    RefreshDefinitions();
    // The definition is read again after the refresh, so the required flags are set on the stored
    // fields.
    SetRequiredFields(StoredTableDef(tableName), fields);
    RefreshDefinitions();
    return true;
}

bool TDaoDatabase::CreateEmptyTable(const std::string& tableName)
{
    jet::TableDefPtr tableDef;
    try {
        tableDef = DatabaseRef().CreateTableDef(tableName);
        tableDef->Fields().Append(tableDef->CreateField(kStandInField, jet::dbLong, 0));
    } catch (const std::exception&) {
        return false;
    }
    DatabaseRef().TableDefs().Append(tableDef);
    RefreshDefinitions();
    DeleteField(tableName, kStandInField);
    return true;
}

bool TDaoDatabase::EmptyTable(const std::string& tableName)
{
    // A "]" would end the bracketed name and let the rest run as SQL.
    if (tableName.find(']') != std::string::npos)
        return false;
    // Engine errors become false as well.
    try {
        // The statement removes every row; the table and its definition stay.
        DatabaseRef().Execute("DELETE * FROM [" + tableName + "];", 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDaoDatabase::RenameTable(const std::string& oldTableName, const std::string& newTableName)
{
    // Each rename and delete refreshes first, so the lookup sees the current stored definitions,
    // and afterwards, so later reads see the change.
    RefreshDefinitions();
    StoredTableDef(oldTableName)->SetName(newTableName);
    RefreshDefinitions();
}

void TDaoDatabase::DeleteTable(const std::string& tableName)
{
    RefreshDefinitions();
    DatabaseRef().TableDefs().Delete(tableName);
    RefreshDefinitions();
}

bool TDaoDatabase::HasPrimaryKey(const jet::TableDefPtr& tableDef)
{
    // True as soon as any index is marked primary.
    jet::Collection<jet::Index>& indexes = tableDef->Indexes();
    for (int i = 0, n = indexes.Count(); i < n; ++i)
        if (indexes.Item(i)->Primary())
            return true;
    return false;
}

void TDaoDatabase::DeletePrimaryKey(const jet::TableDefPtr& tableDef)
{
    jet::Collection<jet::Index>& indexes = tableDef->Indexes();
    // Only the first primary index found is deleted; returning right after the Delete keeps the
    // loop from going on over a collection that has just changed.
    for (int i = 0, n = indexes.Count(); i < n; ++i) {
        const jet::IndexPtr index = indexes.Item(i);
        if (index->Primary()) {
            indexes.Delete(index->Name());
            return;
        }
    }
}

// --- Index and field definitions ---

bool TDaoDatabase::CreateIndex(const std::string& tableName, const std::string& fieldName, int indexOptions)
{
    // A failure anywhere below returns false but leaves what was already appended; for example the
    // new primary key stays if the second index fails.
    RefreshDefinitions();
    try {
        const jet::TableDefPtr tableDef = StoredTableDef(tableName);
        // Bit 1 replaces the primary key with one on fieldName and also sets bit 2, so options 1
        // become 3: a primary key plus a unique index named after the field.
        if ((indexOptions & 1) != 0) {
            if (HasPrimaryKey(tableDef))
                DeletePrimaryKey(tableDef);
            const jet::IndexPtr primaryKey = tableDef->CreateIndex(PrimaryKeyName(tableName));
            primaryKey->SetPrimary(true);
            primaryKey->SetUnique(true);
            primaryKey->Fields().Append(tableDef->CreateField(fieldName));
            tableDef->Indexes().Append(primaryKey);
            indexOptions |= 2;
        }
        if ((indexOptions & 2) != 0 || (indexOptions & 4) != 0) {
            const jet::IndexPtr index = tableDef->CreateIndex(fieldName);
            // Bit 4 without bit 2 gives an index that is not unique.
            index->SetUnique((indexOptions & 2) != 0);
            index->Fields().Append(tableDef->CreateField(fieldName));
            tableDef->Indexes().Append(index);
        }
    } catch (const std::exception&) {
        return false;
    }
    RefreshDefinitions();
    return true;
}

void TDaoDatabase::RenameIndex(const std::string& tableName, const std::string& oldIndexName,
                               const std::string& newIndexName)
{
    RefreshDefinitions();
    StoredTableDef(tableName)->Indexes().Item(oldIndexName)->SetName(newIndexName);
    RefreshDefinitions();
}

void TDaoDatabase::DeleteIndexByName(const std::string& tableName, const std::string& indexName)
{
    RefreshDefinitions();
    StoredTableDef(tableName)->Indexes().Delete(indexName);
    RefreshDefinitions();
}

void TDaoDatabase::RemoveMatchingIndexes(const std::string& tableName,
                                         const std::function<bool(jet::Index& index)>& matches)
{
    // One index a pass, from a fresh read of the definitions, until a pass
    // finds none; an error ends the passes.
    Quietly([&] {
        // DeleteIndexByName refreshes the definitions itself, so each pass starts over on a fresh
        // collection instead of going on with indexes that have shifted.
        for (bool removed = true; removed;) {
            removed = false;
            DatabaseRef().TableDefs().Refresh();
            const jet::TableDefPtr tableDef = StoredTableDef(tableName);
            jet::Collection<jet::Index>& indexes = tableDef->Indexes();
            for (int i = 0, n = indexes.Count(); i < n && !removed; ++i) {
                const jet::IndexPtr index = indexes.Item(i);
                if (matches(*index)) {
                    // The index is found by name, which is read before it is deleted.
                    DeleteIndexByName(tableName, index->Name());
                    removed = true;
                }
            }
        }
    });
}

void TDaoDatabase::DeleteIndexByFieldName(const std::string& tableName, const std::string& fieldName)
{
    RefreshDefinitions();
    // Only the index's first field is compared, and only by exact name; DeleteField instead
    // matches the field anywhere in an index, by SameName.
    RemoveMatchingIndexes(tableName,
                          [&](jet::Index& index) { return index.Fields().Item(0)->Name() == fieldName; });
    RefreshDefinitions();
}

void TDaoDatabase::DeleteField(const std::string& tableName, const std::string& fieldName)
{
    RefreshDefinitions();
    // Every index that names the field is removed before the field itself is deleted.
    RemoveMatchingIndexes(tableName, [&](jet::Index& index) {
        jet::Collection<jet::Field>& fields = index.Fields();
        for (int i = 0, n = fields.Count(); i < n; ++i)
            if (jet::SameName(fields.Item(i)->Name(), fieldName))
                return true;
        return false;
    });
    // Unlike the index removal, a failure here propagates.
    StoredTableDef(tableName)->Fields().Delete(fieldName);
    RefreshDefinitions();
}

void TDaoDatabase::RenameField(const std::string& tableName, const std::string& oldFieldName,
                               const std::string& newFieldName)
{
    RefreshDefinitions();
    StoredTableDef(tableName)->Fields().Item(oldFieldName)->SetName(newFieldName);
    RefreshDefinitions();
}

// --- Linked tables ---

void TDaoDatabase::LinkExternalTable(const std::string& externalDatabase, const std::string& tableName,
                                     const std::string& connect, int attributes)
{
    std::string localName = tableName;
    // Dots become '#' only in the local name, so "dbo.Orders" is linked as "dbo#Orders" from
    // source table "dbo.Orders".
    std::replace(localName.begin(), localName.end(), '.', '#');
    LinkExternalTableEx(externalDatabase, localName, tableName, connect, attributes);
}

void TDaoDatabase::LinkExternalTableEx(const std::string& externalDatabase, const std::string& localTableName,
                                       const std::string& sourceTableName, const std::string& connect,
                                       int attributes)
{
    const jet::TableDefPtr tableDef = DatabaseRef().CreateTableDef(localTableName);
    tableDef->SetConnect(FormatConnect(connect, externalDatabase));
    // 0 leaves the new definition's attributes as they are.
    if (attributes != 0)
        tableDef->SetAttributes(attributes);
    tableDef->SetSourceTableName(sourceTableName);
    // Unlike the other schema changes, this one ends without refreshing the definitions.
    DatabaseRef().TableDefs().Append(tableDef);
}

void TDaoDatabase::RefreshLink(const std::string& externalDatabase, const std::string& tableName,
                               const std::string& connect)
{
    // The stored link gets the new connect text before the engine refreshes it.
    const jet::TableDefPtr tableDef = StoredTableDef(tableName);
    tableDef->SetConnect(FormatConnect(connect, externalDatabase));
    tableDef->RefreshLink();
}

// --- Stored queries ---

bool TDaoDatabase::CreateQueryDef(const std::string& name, const std::string& sql)
{
    // The query definition is released at once; failures propagate, so the result is true whenever
    // the method returns.
    DatabaseRef().CreateQueryDef(name, sql).reset();
    RefreshDefinitions();
    return true;
}

void TDaoDatabase::ModifyQueryDef(const std::string& name, const std::string& sql)
{
    RefreshDefinitions();
    DatabaseRef().QueryDefs().Item(name)->SetSQL(sql);
    RefreshDefinitions();
}

std::string TDaoDatabase::GetQueryDefSQLText(const std::string& name)
{
    try {
        // A missing or unreadable query gives an empty string.
        return DatabaseRef().QueryDefs().Item(name)->SQL();
    } catch (const std::exception&) {
        return {};
    }
}

void TDaoDatabase::RenameQueryDef(const std::string& oldName, const std::string& newName)
{
    RefreshDefinitions();
    DatabaseRef().QueryDefs().Item(oldName)->SetName(newName);
    RefreshDefinitions();
}

void TDaoDatabase::DeleteQueryDef(const std::string& name)
{
    RefreshDefinitions();
    DatabaseRef().QueryDefs().Delete(name);
    RefreshDefinitions();
}
