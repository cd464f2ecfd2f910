// The table component's exports: each writes one make-table statement,
// "Select <columns> INTO <target> FROM [<source>]", and hands it to ExecSQL;
// the engine passes the rows to the writer of the format named in the target
// (platform/jet/formats/ExportFormats.h). The seven members share the source, the
// column list, the filter line and the clean-up, and differ in the target,
// the format text and the old files they remove.
#include "dao/DaoTable.h"

#include "dao/Daoutils.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace DaoTableMessages;
namespace fs = std::filesystem;

namespace {

// A file name split into its folder, with its separator ("." when there is
// none), and its name; "\" counts as a separator too.
struct SplitName {
    std::string Folder;
    std::string Name;
};

// Splits at the last "/" or "\": "data/out.csv" gives folder "data/" and name "out.csv", the
// folder keeping its separator; "out.csv" gives "." with none.
SplitName SplitFileName(const std::string& fileName)
{
    const std::size_t separator = fileName.find_last_of("/\\");
    if (separator == std::string::npos)
        return {".", fileName};
    return {fileName.substr(0, separator + 1), fileName.substr(separator + 1)};
}

// Removes a file (never a folder); a file that is not there, or cannot go,
// is left to the writer, which refuses to replace it.
void RemoveFile(const fs::path& path)
{
    std::error_code error;
    // With the error_code overloads neither call throws; a path whose type cannot be read counts
    // as not a folder, and its removal is still tried.
    if (!fs::is_directory(path, error))
        fs::remove(path, error);
}

// Removes the files of a table written as one file per table: the name
// without its extension, with each of the extensions.
void RemoveTableFiles(const std::string& fileName, std::initializer_list<const char*> extensions)
{
    const SplitName split = SplitFileName(fileName);
    const std::size_t dot = split.Name.rfind('.');
    // A dot at position 0 is kept as part of the base: "t.x.db" gives "t.x", while ".db" stays
    // ".db".
    const std::string base = dot == std::string::npos || dot == 0 ? split.Name : split.Name.substr(0, dot);
    // The prefix is cut from fileName itself rather than taken from split.Folder, so a bare name
    // gets an empty prefix instead of ".".
    const std::string folder = fileName.substr(0, fileName.size() - split.Name.size());
    for (const char* extension : extensions)
        RemoveFile(folder + base + extension);
}

// The statement's target in a folder: [name] IN "folder"[type].
std::string FolderTarget(const SplitName& split, const std::string& type)
{
    // For folder "data/", name "out.htm" and type "HTML Export;" this gives [out.htm] IN
    // "data/"[HTML Export;].
    return "[" + split.Name + "] IN \"" + split.Folder + "\"[" + type + "]";
}

void CheckFileNames(const char* method, const SplitName& split)
{
    CheckBracketedName(method, "file name", split.Name);
    CheckBracketedName(method, "folder", split.Folder);
}

// Versions 3, 4 and 5 have their own text and any other number gives the 8.0 one, whereas the
// three mappers below give an empty text for a version they don't list.
const char* ExcelType(int version)
{
    switch (version) {
    case 3: return "Excel 3.0;";
    case 4: return "Excel 4.0;";
    case 5: return "Excel 5.0;";
    default: return "Excel 8.0;";
    }
}

const char* ParadoxType(int version)
{
    switch (version) {
    case 3: return "Paradox 3.X;";
    case 4: return "Paradox 4.X;";
    case 5: return "Paradox 5.X;";
    case 7: return "Paradox 7.X;";
    default: return "";
    }
}

const char* DBaseType(int version)
{
    switch (version) {
    case 3: return "dBase III;";
    case 4: return "dBase IV;";
    case 5: return "dBase 5.0;";
    default: return "";
    }
}

const char* FoxProType(int version)
{
    switch (version) {
    case 20: return "FoxPro 2.0;";
    case 25: return "FoxPro 2.5;";
    case 26: return "FoxPro 2.6;";
    case 30: return "FoxPro 3.0;";
    default: return "";
    }
}

// With columns " A, B", target "[t]" and source "Orders" the line reads Select  A, B INTO [t] FROM
// [Orders]; the source is always bracketed.
std::string SelectInto(const std::string& columns, const std::string& target, const std::string& source)
{
    return "Select " + columns + " INTO " + target + " FROM [" + source + "]";
}

} // namespace

// The source is FTableName, else FQueryDefName; with neither, a temporary query def holding the
// composed FSQL is created and later removed by cleanUp. firstLine builds the Select INTO line
// from the column list and the source name; an optional WHERE line and a closing ";" follow, and
// ExecSQL runs the lines together.
void TDaoTable::RunExport(bool exportBlobs, bool leaveOutMemos, bool bracketTemporaryQuery,
                          const std::function<std::string(const std::string& columns, const std::string& source)>& firstLine)
{
    std::string source = !FTableName.empty() ? FTableName : FQueryDefName;
    const bool temporary = source.empty();
    if (temporary) {
        // The name comes from the tick count with its sign dropped, e.g. Query48213.
        source = "Query" + std::to_string(std::abs(GetTickCountEx()));
        // When asked, the transaction opened here is rolled back by cleanUp after the query def is
        // deleted.
        if (bracketTemporaryQuery)
            Quietly([&] { DaoDatabase().BeginTrans(); });
    }
    // cleanUp runs on both the success and the exception path; for a named table or query it does
    // nothing.
    const auto cleanUp = [&] {
        if (!temporary)
            return;
        Quietly([&] { FDatabase->DeleteQueryDef(source); });
        if (bracketTemporaryQuery)
            Quietly([&] { DaoDatabase().Rollback(); });
    };
    try {
        if (temporary)
            FDatabase->CreateQueryDef(source, F_ComposeSQL(FSQL));
        std::string columns;
        // Otherwise the list holds stored fields only, leaving out blobs unless exportBlobs and
        // memos when leaveOutMemos. Each name gets a leading space and, unless it has the last
        // field index, a trailing comma: with A, B, C and C skipped the loop yields " A, B," and
        // the check below drops the last comma.
        if (FExportMethod == AllFields) {
            columns = "*";
        } else {
            for (int i = 0; i < FieldCount(); ++i) {
                const TField& field = Fields(i);
                const TFieldType type = field.DataType();
                if (!StoreField(i) || (type == ftBlob && !exportBlobs) || (type == ftMemo && leaveOutMemos))
                    continue;
                columns += " " + (FUseBrackets ? BracketField(field.FieldName()) : field.FieldName());
                if (i < FieldCount() - 1)
                    columns += ",";
            }
            if (!columns.empty() && columns.back() == ',')
                columns.pop_back();
        }
        TStringList lines;
        lines.Add(firstLine(columns, source));
        // The filter text is added only while Filtered is set and the text is not empty.
        if (Filtered() && !Filter().empty())
            lines.Add(" WHERE " + Filter());
        lines.Add(";");
        ExecSQL(lines);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TDaoTable::AccessExportToTXT(const std::string& fileName, bool exportBlobs, bool deleteOld)
{
    if (!Active())
        DatabaseError(ExportNotOpen);
    // Not const: the callback below rewrites the name's dots.
    SplitName split = SplitFileName(fileName);
    CheckFileNames("TDaoTable.AccessExportToTXT", split);
    if (deleteOld)
        RemoveFile(fileName);
    RunExport(exportBlobs, false, true, [&](const std::string& columns, const std::string& source) {
        // This check runs inside RunExport's try block, after any temporary query def exists, so
        // cleanUp still removes it when the name is refused.
        if (split.Name.empty())
            DatabaseError(ExportFileNameEmpty);
        // The text format reads "#" as the extension's dot.
        for (char& c : split.Name)
            if (c == '.')
                c = '#';
        // "out.txt" has become "out#txt" by this point.
        return SelectInto(columns, FolderTarget(split, "Text;"), source);
    });
}

void TDaoTable::AccessExportToHTML(const std::string& fileName, bool exportBlobs, bool deleteOld)
{
    if (!Active())
        DatabaseError(ExportNotOpen);
    const SplitName split = SplitFileName(fileName);
    CheckFileNames("TDaoTable.AccessExportToHTML", split);
    if (deleteOld)
        RemoveFile(fileName);
    RunExport(exportBlobs, false, true, [&](const std::string& columns, const std::string& source) {
        return SelectInto(columns, FolderTarget(split, "HTML Export;"), source);
    });
}

void TDaoTable::AccessExportToExcel(const std::string& fileName, const std::string& sheetName, int excelVersion,
                                    bool exportBlobs, bool deleteOld)
{
    if (!Active())
        DatabaseError(ExportNotOpen);
    // The whole file name, not a folder, goes into the IN clause, and the sheet name takes the
    // place of the table name.
    CheckBracketedName("TDaoTable.AccessExportToExcel", "file name", fileName);
    CheckBracketedName("TDaoTable.AccessExportToExcel", "sheet name", sheetName);
    if (deleteOld)
        RemoveFile(fileName);
    RunExport(exportBlobs, false, true, [&](const std::string& columns, const std::string& source) {
        return SelectInto(columns,
                          "[" + sheetName + "] IN \"" + fileName + "\"[" + ExcelType(excelVersion) + "]", source);
    });
}

// Shared by the exports that write one file per table: the format text goes in the target's type
// brackets, and deleteOld removes the base name with each of oldExtensions from the folder.
void TDaoTable::ExportToTableFiles(const char* method, const std::string& fileName, const std::string& type,
                                   std::initializer_list<const char*> oldExtensions, bool leaveOutMemos,
                                   bool exportBlobs, bool deleteOld)
{
    if (!Active())
        DatabaseError(ExportNotOpen);
    const SplitName split = SplitFileName(fileName);
    CheckFileNames(method, split);
    if (deleteOld)
        RemoveTableFiles(fileName, oldExtensions);
    RunExport(exportBlobs, leaveOutMemos, true, [&](const std::string& columns, const std::string& source) {
        return SelectInto(columns, FolderTarget(split, type), source);
    });
}

void TDaoTable::AccessExportToParadox(const std::string& fileName, int paradoxVersion, bool exportBlobs,
                                      bool deleteOld)
{
    // The old engine's Paradox 3 writer took no memos.
    const bool leaveOutMemos = FDatabase && FDatabase->Version() == "3.5" && paradoxVersion == 3;
    // ParadoxType gives an empty text for versions other than 3, 4, 5 and 7, so the target then
    // ends in an empty pair of brackets.
    ExportToTableFiles("TDaoTable.AccessExportToParadox", fileName, ParadoxType(paradoxVersion),
                       {".db", ".mb", ".px", ".val"}, leaveOutMemos, exportBlobs, deleteOld);
}

void TDaoTable::AccessExportToDBase(const std::string& fileName, int dBaseVersion, bool exportBlobs, bool deleteOld)
{
    ExportToTableFiles("TDaoTable.AccessExportToDBase", fileName, DBaseType(dBaseVersion),
                       {".dbf", ".dbt", ".ndx", ".ntx", ".mdx"}, false, exportBlobs, deleteOld);
}

void TDaoTable::AccessExportToFoxPro(const std::string& fileName, int foxProVersion, bool exportBlobs,
                                     bool deleteOld)
{
    ExportToTableFiles("TDaoTable.AccessExportToFoxPro", fileName, FoxProType(foxProVersion),
                       {".dbf", ".fpt", ".cdx"}, false, exportBlobs, deleteOld);
}

void TDaoTable::AccessExportToMDB(const std::string& databaseName, const std::string& tableName, bool exportBlobs,
                                  bool deleteOld)
{
    if (!Active())
        DatabaseError(ExportNotOpen);
    CheckBracketedName("TDaoTable.AccessExportToMDB", "database name", databaseName);
    CheckBracketedName("TDaoTable.AccessExportToMDB", "table name", tableName);
    // The target names a table inside another database, so deleteOld drops that table rather than
    // removing a file, and a temporary query, if any, is not wrapped in a transaction.
    const std::string target = "[" + databaseName + "].[" + tableName + "]";
    if (deleteOld)
        Quietly([&] { ExecSQLString("DROP TABLE " + target + ";"); });
    RunExport(exportBlobs, false, false, [&](const std::string& columns, const std::string& source) {
        return SelectInto(columns, target, source);
    });
}
