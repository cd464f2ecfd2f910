// The table component's indexes: index definitions kept in step with the
// stored table, the current index chosen by name or by fields, and name lists.
#include "dao/DaoTable.h"

#include "dao/DaoTableInternal.h"
#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"

#include <algorithm>

using namespace DaoTableMessages;
using namespace DaoTableInternal;

// --- TDaoIndexDefs ---

void TDaoIndexDefs::Add(const std::string& name, const std::string& fields, unsigned options)
{
    if (Table.FTableName.empty())
        return;
    AddIndexDef(name, fields, options);
    if (!Table.DatabaseConnected())
        return;
    jet::Database& database = Table.DaoDatabase();
    if (!TDaoTable::PropertyExists(database.TableDefs(), Table.FTableName))
        return;
    jet::TableDefPtr tableDef = database.TableDefs().Item(Table.FTableName);
    if (TDaoTable::PropertyExists(tableDef->Indexes(), name))
        return;
    TStringList names;
    StringToList(fields, names);
    for (const std::string& field : names)
        if (!TDaoTable::PropertyExists(tableDef->Fields(), field))
            return;
    const bool reopen = Table.Active();
    if (reopen)
        Table.Close();
    TempState reopenAfter([&] {
        if (reopen)
            Table.Open();
    });
    Table.FDatabase->RefreshDefinitions();
    jet::IndexPtr index = tableDef->CreateIndex(name);
    if (options & ixPrimary)
        index->SetPrimary(true);
    if (options & ixUnique)
        index->SetUnique(true);
    for (const std::string& field : names) {
        jet::FieldPtr indexField = index->CreateField(field);
        if (options & ixDescending)
            indexField->SetAttributes(indexField->Attributes() | jet::dbDescending);
        index->Fields().Append(indexField);
    }
    tableDef->Indexes().Append(index);
    Table.FDatabase->RefreshDefinitions();
}

void TDaoIndexDefs::DeleteIndex(const std::string& name)
{
    if (Table.FTableName.empty())
        return;
    const int at = IndexOf(name);
    if (at < 0)
        return;
    Remove(at);
    Quietly([&] {
        if (!Table.DatabaseConnected())
            return;
        jet::TableDefPtr tableDef = Table.DaoDatabase().TableDefs().Item(Table.FTableName);
        if (!TDaoTable::PropertyExists(tableDef->Indexes(), name))
            return;
        const bool reopen = Table.Active();
        if (reopen)
            Table.Close();
        TempState reopenAfter([&] {
            if (reopen)
                Table.Open();
        });
        Table.FDatabase->DeleteIndexByName(Table.FTableName, name);
    });
}

// --- Indexes ---

std::string TDaoTable::FindGoodIndex(const std::string& fields)
{
    // An empty name comes back when no index definitions are held, when the recordset is not
    // table-type, or when no fields are given.
    if (FIndexDefs.Count() == 0 || FTableType != jet::dbOpenTable || fields.empty())
        return {};
    std::string wantedText = fields;
    // A leading '!' asks for an exact match: an index whose fields are exactly the wanted names,
    // in any order. An index that holds more fields than wanted is then never taken.
    const bool exact = wantedText.front() == '!';
    if (exact)
        wantedText.erase(0, 1);
    if (wantedText.empty())
        return {};
    TStringList wanted;
    StringToList(wantedText, wanted);
    std::string result;
    for (const TIndexDef& index : FIndexDefs) {
        TStringList have;
        StringToList(index.Fields, have);
        const bool allFound = std::all_of(wanted.begin(), wanted.end(),
                                          [&](const std::string& name) { return have.IndexOf(name) >= 0; });
        if (!allFound)
            continue;
        // An index holding all the wanted names, and just as many, is taken at once. For example,
        // with wanted A and B, an index on (B, A) is returned.
        if (have.Count() == wanted.Count())
            return index.Name;
        // An index with fewer fields than wanted names is skipped.
        if (exact || have.Count() < wanted.Count())
            continue;
        // Otherwise the index holds extra fields, and it is kept as a fallback; each later such
        // index replaces it. An index whose first field is a wanted name wins at once. For
        // example, with wanted A and B, (A, B, C) is returned, while (C, A, B) is only kept.
        result = index.Name;
        if (have.Count() > 0 && wanted.IndexOf(have[0]) >= 0)
            return result;
    }
    return exact ? std::string() : result;
}

void TDaoTable::F_Set_IndexName(const std::string& value)
{
    // With an open table-type recordset, a change of index drops any sort and sets the recordset's
    // index. The buffers are then rebuilt from the first record, and the record count must be
    // taken again.
    if (Active()) {
        if (FTableType == jet::dbOpenTable) {
            FSortedBy.Clear();
            FRecordset->SetIndex(value);
            CheckBrowseMode();
            ClearBuffers();
            FCountStale = true;
            InternalFirst();
            ActivateBuffers();
        } else if (!value.empty()) {
            DatabaseError(E2013);
        }
    } else if (FTableType == jet::dbOpenTable) {
        // On a closed table, the sort is dropped only when a name is set; clearing the name keeps
        // it.
        if (!value.empty())
            FSortedBy.Clear();
    } else if (!value.empty()) {
        DatabaseError(E2013);
    }
    FIndexName = value;
}

void TDaoTable::F_Set_IndexFieldNames(const std::string& value)
{
    // Ignored for recordsets other than table-type. When no index fits the given fields, the
    // current index stays as it is.
    if (FTableType != jet::dbOpenTable)
        return;
    if (value.empty()) {
        F_Set_IndexName({});
        return;
    }
    // The fields need not be exact: FindGoodIndex can return an index holding more fields than
    // given.
    const std::string name = FindGoodIndex(value);
    if (!name.empty())
        F_Set_IndexName(name);
}

// The names are read from the stored index, not from FIndexDefs, and are joined with ';' in the
// index's own field order.
std::string TDaoTable::F_Get_IndexFieldNames()
{
    std::string result;
    if (FIndexName.empty())
        return result;
    Quietly([&] {
        jet::IndexPtr index = DaoDatabase().TableDefs().Item(FTableName)->Indexes().Item(FIndexName);
        for (int i = 0, n = index->Fields().Count(); i < n; ++i) {
            if (!result.empty())
                result += ";";
            result += index->Fields().Item(i)->Name();
        }
    });
    return result;
}

int TDaoTable::F_Get_IndexFieldCount()
{
    // 0 when the recordset is not table-type, the database is not connected, no table or index is
    // named, or the lookup throws.
    if (FTableType != jet::dbOpenTable || !DatabaseConnected() || FTableName.empty() || FIndexName.empty())
        return 0;
    try {
        return DaoDatabase().TableDefs().Item(FTableName)->Indexes().Item(FIndexName)->Fields().Count();
    } catch (...) {
        return 0;
    }
}

// Raises E2014 when the table is closed. Gives nullptr when no index is set, or when the position
// or the lookup fails.
TField* TDaoTable::F_Get_IndexField(int index)
{
    if (!Active())
        DatabaseError(E2014);
    if (FIndexName.empty())
        return nullptr;
    try {
        const std::string name =
            DaoDatabase().TableDefs().Item(FTableName)->Indexes().Item(FIndexName)->Fields().Item(index)->Name();
        return FindField(name);
    } catch (...) {
        return nullptr;
    }
}

void TDaoTable::GetIndexNames(TStringList& list)
{
    // The list is cleared first, so a disconnected database leaves it empty.
    list.Clear();
    if (!DatabaseConnected())
        return;
    Quietly([&] {
        // The definitions are refreshed first, so indexes added through Add are listed.
        FDatabase->RefreshDefinitions();
        const jet::TableDefPtr tableDef = DaoDatabase().TableDefs().Item(FTableName);
        jet::Collection<jet::Index>& indexes = tableDef->Indexes();
        for (int i = 0, n = indexes.Count(); i < n; ++i)
            list.Add(indexes.Item(i)->Name());
    });
}

void TDaoTable::GetFieldNames(TStringList& list, std::vector<int>* types)
{
    list.Clear();
    // When types is given, it runs parallel to list: types[i] is the engine type of the field
    // list[i].
    if (types)
        types->clear();
    if (!DatabaseConnected())
        return;
    Quietly([&] {
        FDatabase->RefreshDefinitions();
        const jet::TableDefPtr tableDef = DaoDatabase().TableDefs().Item(FTableName);
        jet::Collection<jet::Field>& fields = tableDef->Fields();
        for (int i = 0, n = fields.Count(); i < n; ++i) {
            jet::FieldPtr field = fields.Item(i);
            list.Add(field->Name());
            if (types)
                types->push_back(field->Type());
        }
    });
}
