// The table component's SQL statements and stored queries: running SQL, the
// parameters of a stored query, and copies of the recordset's query definition.
#include "dao/DaoTable.h"

#include "dao/Daoutils.h"
#include "dao/QueryDefDialogUnit.h"

using namespace DaoTableMessages;

// --- Stored queries and SQL execution ---

int TDaoTable::ExecSQL(const TStringList& sql)
{
    // The count is reset before the connection check, so a call that fails leaves RecordsAffected
    // at zero and not at the previous statement's count.
    FRecordsAffected = 0;
    if (!DatabaseConnected())
        DatabaseError(E2002);
    // The list of lines is composed into one statement and run on the database with the
    // component's execute options. The affected count is then read back from the same database
    // object.
    DaoDatabase().Execute(F_ComposeSQL(sql), FExecuteOptions);
    FRecordsAffected = static_cast<int>(DaoDatabase().RecordsAffected());
    return FRecordsAffected;
}

// The string is split into lines and passed on to ExecSQL, so both entry points share its checks,
// error and affected count.
int TDaoTable::ExecSQLString(const std::string& sql)
{
    TStringList lines;
    lines.SetText(sql);
    return ExecSQL(lines);
}

// Works like ExecSQL, but runs the component's own SQL lines and reports a different error when
// there is no connection.
int TDaoTable::ExecuteSQL()
{
    FRecordsAffected = 0;
    if (!DatabaseConnected())
        DatabaseError(E2003);
    DaoDatabase().Execute(F_ComposeSQL(FSQL), FExecuteOptions);
    FRecordsAffected = static_cast<int>(DaoDatabase().RecordsAffected());
    return FRecordsAffected;
}

// Only input and input-output parameters take a value, and they take entries from
// FQueryDefParameters in order. Example: for parameters [input, output, input-output], entry 0
// goes to parameter 0 and entry 1 goes to parameter 2. Any std::exception raised here is turned
// into a DatabaseError carrying the caller's message.
void TDaoTable::FillQueryDefParameters(jet::QueryDef& queryDef, const char* message)
{
    try {
        jet::Collection<jet::Parameter>& parameters = queryDef.Parameters();
        int line = 0;
        for (int i = 0, n = parameters.Count(); i < n; ++i) {
            jet::ParameterPtr parameter = parameters.Item(i);
            const int direction = parameter->Direction();
            if (direction != jet::dbParamInput && direction != jet::dbParamInputOutput)
                continue;
            const std::string& text = FQueryDefParameters[line];
            // The exact text "NULL" becomes a null variant. Any other text is passed as a string
            // value.
            parameter->SetValue(text == "NULL" ? jet::Variant::Null() : jet::Variant(text));
            ++line;
        }
    } catch (const std::exception&) {
        DatabaseError(message);
    }
}

int TDaoTable::ExecuteQueryDefSQL()
{
    FRecordsAffected = 0;
    // An empty stored-query name is rejected with the same error as a missing connection.
    if (!DatabaseConnected() || FQueryDefName.empty())
        DatabaseError(E2005);
    jet::QueryDefPtr queryDef = DaoDatabase().QueryDefs().Item(FQueryDefName);
    FillQueryDefParameters(*queryDef, E2004);
    // The ODBC timeout is written only when the database setting differs from 60. For example, a
    // setting of 30 is applied, while 60 leaves the query's own timeout untouched.
    if (FDatabase->QueryTimeout() != 60)
        queryDef->SetODBCTimeout(FDatabase->QueryTimeout());
    queryDef->Execute(FExecuteOptions);
    FRecordsAffected = static_cast<int>(DaoDatabase().RecordsAffected());
    // Output values are collected after execution, so the return params reflect this run.
    GetQueryDefReturnParams(FQueryDefName);
    return FRecordsAffected;
}

// The previous result is cleared first, so a query with no output parameters leaves
// FQueryDefReturnParams null. Output, input-output and return-value parameters all count as
// outputs.
void TDaoTable::GetQueryDefReturnParams(const std::string& queryName)
{
    if (!DatabaseConnected())
        return;
    if (!FQueryDefReturnParams.IsNull())
        FQueryDefReturnParams = jet::Variant::Null();
    Quietly([&] {
        const jet::QueryDefPtr queryDef = DaoDatabase().QueryDefs().Item(queryName);
        jet::Collection<jet::Parameter>& parameters = queryDef->Parameters();
        const int n = parameters.Count();
        std::vector<int> outputs;
        for (int i = 0; i < n; ++i) {
            const int direction = parameters.Item(i)->Direction();
            if (direction == jet::dbParamOutput || direction == jet::dbParamInputOutput
                || direction == jet::dbParamReturnValue)
                outputs.push_back(i);
        }
        // A single output is stored as a plain value. With several outputs, a variant array is
        // built with one slot per parameter. Example: with three parameters and outputs at 0 and
        // 2, the array has three slots and slot 1 stays empty.
        if (outputs.size() == 1) {
            FQueryDefReturnParams = parameters.Item(outputs.front())->Value();
        } else if (outputs.size() > 1) {
            // One element per parameter, each output at its own position.
            auto array = jet::SafeArray::Vector(jet::varVariant, 0, n - 1);
            FQueryDefReturnParams = jet::Variant::FromArray(array);
            for (int i : outputs)
                array->Put({i}, parameters.Item(i)->Value());
        }
    });
}

// Only input and input-output parameters are listed. For each one, its name, DAO type name and BDE
// type name are added at the same position in the three lists.
void TDaoTable::GetQueryDefParameters(TStringList& names, TStringList& daoTypes, TStringList& bdeTypes)
{
    if (!DatabaseConnected() || FQueryDefName.empty())
        return;
    try {
        const jet::QueryDefPtr queryDef = DaoDatabase().QueryDefs().Item(FQueryDefName);
        jet::Collection<jet::Parameter>& parameters = queryDef->Parameters();
        // With no parameters at all, the lists are returned without being cleared. An error is
        // raised only at design time.
        if (parameters.Count() == 0) {
            if (IsDesigning())
                DatabaseError(E2008);
            return;
        }
        names.Clear();
        daoTypes.Clear();
        bdeTypes.Clear();
        for (int i = 0, n = parameters.Count(); i < n; ++i) {
            jet::ParameterPtr parameter = parameters.Item(i);
            if (parameter->Direction() != jet::dbParamInput && parameter->Direction() != jet::dbParamInputOutput)
                continue;
            int type = parameter->Type();
            // Date parameters are reported as timestamps in both type lists.
            if (type == jet::dbDate)
                type = jet::dbTimeStamp;
            names.Add(parameter->Name());
            daoTypes.Add(GetDaoFieldTypeNames(type));
            bdeTypes.Add(GetBDEFieldTypeNames(DaoToBDE(type)));
        }
        if (names.Count() == 0 && IsDesigning())
            DatabaseError(E2009);
    } catch (const EDatabaseError&) {
        throw;
    } catch (const std::exception&) {
        DatabaseError(E2010);
    }
}

bool TDaoTable::PromptQueryDefParameters()
{
    GetQueryDefParameters(FQueryDefParamNames, FQueryDefParamDaoTypes, FQueryDefParamBDETypes);
    // With no input parameters there is nothing to ask for, so no dialog is shown.
    if (FQueryDefParamNames.Count() == 0)
        return false;
    TQueryDefDialog dialog;
    return dialog.Execute(FQueryDefParamNames, FQueryDefParamDaoTypes, FQueryDefParamBDETypes, FQueryDefParameters);
}

// The name cannot change while the cursor is open. When connected, the SQL text is reloaded for
// the new name.
void TDaoTable::F_Set_QueryDefName(const std::string& value)
{
    if (FCursorOpen)
        DatabaseError(E2065);
    if (DatabaseConnected()) {
        FQueryDefSQLText.Clear();
        if (!value.empty())
            FQueryDefSQLText.SetText(FDatabase->GetQueryDefSQLText(value));
    }
    FQueryDefName = value;
    // Setting a non-empty name drops the table, index, SQL, parameter, master-detail, field and
    // index settings. A table or dynamic cursor type is changed to dynaset.
    if (value.empty())
        return;
    FIndexName.clear();
    FTableName.clear();
    FSQL.Clear();
    FParams.Clear();
    FQueryDefParameters.Clear();
    FMasterFieldList.Clear();
    FDetailFieldList.Clear();
    FMasterFields.Clear();
    FDisplayLabels.Clear();
    FieldDefs().Clear();
    FIndexDefs.Clear();
    if (FTableType == jet::dbOpenTable || FTableType == jet::dbOpenDynamic)
        FTableType = jet::dbOpenDynaset;
}

void TDaoTable::F_Set_QueryDefSQLText(const TStringList& value)
{
    // The change is ignored without an error unless the component is connected, closed, named,
    // allowed to modify the query, and not loading.
    if (!DatabaseConnected() || FCursorOpen || FQueryDefName.empty() || !FQueryDefSQLModify || IsLoading())
        return;
    const std::string text = F_ComposeSQL(value);
    // A name the database does not list yet creates a new query. Otherwise the existing query is
    // modified.
    if (FDatabase->QueryDefNames.IndexOf(FQueryDefName) < 0)
        FDatabase->CreateQueryDef(FQueryDefName, text);
    else
        FDatabase->ModifyQueryDef(FQueryDefName, text);
    FDatabase->RefreshDefinitions();
    // Setting the name again after the refresh reloads the stored text and resets the table state.
    F_Set_QueryDefName(FQueryDefName);
}

std::string TDaoTable::F_Get_QueryDefType()
{
    if (!DatabaseConnected() || FQueryDefName.empty())
        return {};
    try {
        // Known query types map to their constant names. An unknown type, or any exception, gives
        // an empty string.
        switch (DaoDatabase().QueryDefs().Item(FQueryDefName)->Type()) {
        case jet::dbQSelect: return "dbQSelect";
        case jet::dbQCrosstab: return "dbQCrosstab";
        case jet::dbQDelete: return "dbQDelete";
        case jet::dbQUpdate: return "dbQUpdate";
        case jet::dbQAppend: return "dbQAppend";
        case jet::dbQMakeTable: return "dbQMakeTable";
        case jet::dbQDDL: return "dbQDDL";
        case jet::dbQSQLPassThrough: return "dbQSQLPassThrough";
        case jet::dbQSetOperation: return "dbQSetOperation";
        case jet::dbQSPTBulk: return "dbQSPTBulk";
        case jet::dbQCompound: return "dbQCompound";
        case jet::dbQProcedure: return "dbQProcedure";
        case jet::dbQAction: return "dbQAction";
        default: return {};
        }
    } catch (...) {
        return {};
    }
}

// --- Query definition copies ---

jet::QueryDefPtr TDaoTable::CopyQueryDef()
{
    // A copy needs an open recordset, so a closed cursor raises an error.
    if (!FCursorOpen)
        DatabaseError(CopyQueryDefNotActive);
    return FRecordset->CopyQueryDef();
}

std::string TDaoTable::CopyQueryDefText()
{
    if (!FCursorOpen)
        DatabaseError(CopyQueryDefTextNotActive);
    return FRecordset->CopyQueryDef()->SQL();
}
