// What a database file of ours makes of the connect texts of its links and of
// statements that write into another file.
#include "platform/jet/sqlite/SqliteEngine.h"

#include "platform/jet/Collation.h"
#include "platform/jet/InstallableFormat.h"

#include <algorithm>

namespace jet::impl {

// True when `type` names one of the formats that OpenableFormats lists, compared with SameName.
bool IsOpenableFormat(std::string_view type)
{
    return std::any_of(OpenableFormats().begin(), OpenableFormats().end(),
                       [&](const FormatDescription& format) { return SameName(format.Name, type); });
}

// The names a table of a format file may have in its working database. For "Sheet1.csv" these are
// "Sheet1#csv" and then "Sheet1". A name without a dot gives itself twice.
std::vector<std::string> FormatTableNames(const std::string& sourceTable)
{
    std::string hashed = sourceTable;
    std::replace(hashed.begin(), hashed.end(), '.', '#');
    const std::size_t dot = sourceTable.rfind('.');
    return {hashed, dot == std::string::npos ? sourceTable : sourceTable.substr(0, dot)};
}

std::string InsertIntoOtherDatabase(SqliteDatabase& database, const std::string& statement)
{
    const std::vector<sql::Token> tokens = sql::Tokenize(statement);
    std::size_t i = 0;
    // A leading PARAMETERS declaration is skipped up to its closing ";". Without a ";", i runs
    // past the end, and the checks below return the statement as it is.
    if (tokens.size() > 1 && tokens[0].Kind == sql::TokenKind::Identifier && SameName(tokens[0].Text, "PARAMETERS"))
        while (i < tokens.size() && !(tokens[i].Kind == sql::TokenKind::Operator && tokens[i].Text == ";"))
            ++i;
    // Steps over the ";" itself. When there is no PARAMETERS part, i stays 0 and nothing is
    // skipped.
    if (i > 0)
        ++i;
    const auto isWord = [&](std::size_t at, std::string_view word) {
        return at < tokens.size() && tokens[at].Kind == sql::TokenKind::Identifier && SameName(tokens[at].Text, word);
    };
    if (!isWord(i, "INSERT") || !isWord(i + 1, "INTO") || i + 4 >= tokens.size() || !isWord(i + 3, "IN")
        || (tokens[i + 2].Kind != sql::TokenKind::Identifier && tokens[i + 2].Kind != sql::TokenKind::Bracketed)
        || tokens[i + 4].Kind != sql::TokenKind::String)
        return statement;
    std::size_t end = i + 5;
    std::string connect = ";";
    if (end < tokens.size() && tokens[end].Kind == sql::TokenKind::Bracketed) {
        connect = tokens[end].Text;
        ++end;
    }
    // Adds the separating ";" only when the connect text does not already end in one.
    if (!tokens[i + 4].Text.empty())
        connect += (connect.empty() || connect.back() == ';' ? "" : ";") + std::string("DATABASE=") + tokens[i + 4].Text;
    catalog::TableInfo link;
    link.Connect = NormalizedLinkConnect(connect);
    link.SourceTable = tokens[i + 2].Text;
    // LinkedTable attaches the file and finds the table, or raises. So LinkSchema below only finds
    // the schema that is already attached.
    const catalog::TableInfo& target = database.LinkedTable(link);
    const std::string schema = database.LinkSchema(database.LinkFile(link.Connect));
    // The span from the table name up to the token after the connect part is replaced. When
    // nothing follows, the span runs to the end of the statement.
    const std::size_t from = tokens[i + 2].Offset;
    const std::size_t to = end < tokens.size() ? tokens[end].Offset : statement.size();
    return statement.substr(0, from) + "[" + schema + "].[" + target.Name + "] " + statement.substr(to);
}

// Brings a connect text to one form: "<type>;DATABASE=<absolute path>", plus ";PWD=..." when a
// password is given. Spellings that name the same file then give equal texts. A type that cannot
// be opened is refused here.
std::string NormalizedLinkConnect(const std::string& connect)
{
    const ConnectInfo info = ParseConnect(connect);
    if (!info.Type.empty() && !IsOpenableFormat(info.Type))
        RaiseNotSupported("Links to files of the format '" + info.Type + "'");
    // A file of ours that needs a password keeps it, as the old engine did.
    const std::string password = info.Value("PWD");
    return info.Type + ";DATABASE=" + AbsolutePath(info.Value("DATABASE"))
        + (password.empty() ? "" : ";PWD=" + password);
}

// Runs a SELECT ... INTO ... IN through an installable format's writer and returns the number of
// rows written. It returns nullopt when there is no IN clause, or when the IN clause names a
// database with no format. The caller then handles those itself.
std::optional<long> ExportToFormat(const sql::Translation& translation, const std::function<RecordsetPtr()>& openRows)
{
    if (!translation.HasIn)
        return std::nullopt;
    const std::string& format = translation.IntoFormat;
    // Only the part before the first ";" names the format. For example, "Text;HDR=YES" gives
    // "Text".
    const std::string formatName = format.substr(0, format.find(';'));
    if (formatName.empty() && !translation.IntoDatabase.empty())
        return std::nullopt;
    std::shared_ptr<InstallableFormat> writer = FindInstallableFormat(formatName);
    if (!writer)
        RaiseNotSupported("The installable format '" + formatName + "'");
    // Its working copy writes a workbook the program has open whole, without
    // a sheet an export added beside it.
    if (Openers().HasWorkbookCopy(translation.IntoDatabase))
        Raise(errFileInUse,
              "Could not use '" + translation.IntoDatabase
                  + "'; file already in use. (It is open as a database in this program.)",
              DatabaseSource);
    const ExportTarget target{translation.IntoTable, translation.IntoDatabase, formatName, format, {}};
    // The rows are opened only after every check has passed, and they are closed once the writer
    // is done.
    const RecordsetPtr rows = openRows();
    const long written = writer->Export(target, *rows);
    rows->Close();
    return written;
}

} // namespace jet::impl
