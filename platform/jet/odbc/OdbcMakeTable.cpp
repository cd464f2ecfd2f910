// Make-table statements (SELECT ... INTO) on an ODBC source. Sources have no
// SELECT ... INTO of the engine's dialect, so the engine runs it itself, as
// it does for tables of a source linked into a database file: it opens the
// SELECT on the source and writes its rows to the target, a file of an
// installable format, a table of a database file of ours, or a new table
// of the source.
#include "platform/jet/odbc/OdbcDatabase.h"

#include "platform/jet/Collation.h"
#include "platform/jet/core/SqliteConnection.h"

namespace jet::impl {
namespace {

// Every name stands for a table: only the INTO clause is read.
class AnyName : public sql::NameResolver {
public:
    sql::NameBinding ResolveTable(std::string_view name) const override
    {
        return {sql::NameBinding::Table, sqlite::QuoteIdentifier(name), ""};
    }
};

// The statement without its INTO clause: the SELECT whose rows it copies.
std::string WithoutInto(const std::string& text)
{
    const std::vector<sql::Token> tokens = sql::Tokenize(text);
    int depth = 0;
    std::size_t into = std::string::npos;
    for (const sql::Token& token : tokens) {
        if (token.Kind == sql::TokenKind::Operator && token.Text == "(")
            ++depth;
        else if (token.Kind == sql::TokenKind::Operator && token.Text == ")")
            --depth;
        else if (depth == 0 && token.Kind == sql::TokenKind::Identifier) {
            if (into == std::string::npos && SameName(token.Text, "INTO"))
                into = token.Offset;
            else if (into != std::string::npos && SameName(token.Text, "FROM"))
                return text.substr(0, into) + text.substr(token.Offset);
        }
    }
    Raise(errSyntax, "Syntax error in query. Incomplete query clause.", DatabaseSource);
}

// The SELECT with each query of the session it reads (FROM or JOIN [name])
// written as a subquery of that name, as the source knows no such table.
std::string WithSessionQueries(const std::string& select, const std::vector<QueryDefPtr>& queries)
{
    const std::vector<sql::Token> tokens = sql::Tokenize(select);
    std::string text = select;
    for (std::size_t i = tokens.size(); i-- > 1;) {
        const sql::Token& name = tokens[i];
        const sql::Token& before = tokens[i - 1];
        if ((name.Kind != sql::TokenKind::Identifier && name.Kind != sql::TokenKind::Bracketed)
            || before.Kind != sql::TokenKind::Identifier
            || (!SameName(before.Text, "FROM") && !SameName(before.Text, "JOIN")))
            continue;
        for (const QueryDefPtr& query : queries) {
            if (!SameName(query->Name(), name.Text))
                continue;
            std::string sql = odbc::Trimmed(query->SQL());
            while (!sql.empty() && sql.back() == ';')
                sql = odbc::Trimmed(sql.substr(0, sql.size() - 1));
            const std::size_t length = name.Kind == sql::TokenKind::Bracketed ? name.Text.size() + 2 : name.Text.size();
            text.replace(name.Offset, length, "(" + sql + ") AS [" + query->Name() + "]");
            break;
        }
    }
    return text;
}

// A new table of a database with the fields of the rows: their names, types
// and sizes, nothing else (a counter's numbers are copied as numbers).
void MakeTableOf(Database& target, const std::string& name, Recordset& rows)
{
    const TableDefPtr table = target.CreateTableDef(name, 0, "", "");
    Collection<Field>& fields = rows.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const FieldPtr field = fields.Item(i);
        table->Fields().Append(table->CreateField(field->Name(), field->Type(), field->Size()));
    }
    target.TableDefs().Append(table);
}

// The fields of a recordset, looked up once rather than for each row.
std::vector<FieldPtr> FieldsOf(Recordset& rows)
{
    Collection<Field>& fields = rows.Fields();
    std::vector<FieldPtr> list;
    list.reserve(static_cast<std::size_t>(fields.Count()));
    for (int i = 0; i < fields.Count(); ++i)
        list.push_back(fields.Item(i));
    return list;
}

} // namespace

void OdbcDatabase::MakeTable(const std::string& text, const std::vector<Variant>& parameters, const Aliases& aliases)
{
    const sql::Translation into = sql::TranslateStatement(text, AnyName());
    const std::string select = WithSessionQueries(WithoutInto(text), SessionQueries);
    const auto openRows = [&] {
        return OpenStatement(select, "", dbOpenForwardOnly, 0, dbReadOnly, parameters, 0, aliases);
    };
    if (const std::optional<long> written = ExportToFormat(into, openRows)) {
        Affected = *written;
        return;
    }
    catalog::CheckName(into.IntoTable);
    const RecordsetPtr rows = openRows();
    long count = 0;
    if (!into.IntoDatabase.empty()) {
        // A database file of ours: its table written through a recordset, in
        // one transaction of the file.
        const auto file = SqliteDatabase::Open(Errors(), nullptr, AbsolutePath(into.IntoDatabase), false, false, "");
        sqlite::Savepoint savepoint(file->Sql(), "jet.copy");
        MakeTableOf(*file, into.IntoTable, *rows);
        const RecordsetPtr target = file->OpenRecordset(into.IntoTable, dbOpenTable, dbAppendOnly, -1);
        const std::vector<FieldPtr> from = FieldsOf(*rows);
        const std::vector<FieldPtr> to = FieldsOf(*target);
        for (; !rows->Eof(); rows->MoveNext(), ++count) {
            target->AddNew();
            for (std::size_t i = 0; i < from.size(); ++i)
                to[i]->SetValue(from[i]->Value());
            target->Update();
        }
        target->Close();
        savepoint.Commit();
        file->Close();
    } else {
        // A new table of the source, made and filled whole or not at all.
        if (TableSpelling(into.IntoTable))
            Raise(errTableExists, "Table '" + into.IntoTable + "' already exists.", DatabaseSource);
        const int level = Levels() + 1;
        const bool bracketed = Connection().SupportsTransactions();
        if (bracketed)
            BeginLevel(level);
        try {
            MakeTableOf(*this, into.IntoTable, *rows);
            const std::string& quote = Connection().IdentifierQuote();
            const std::vector<FieldPtr> from = FieldsOf(*rows);
            std::string columns, markers;
            for (std::size_t i = 0; i < from.size(); ++i) {
                columns += (i ? ", " : "") + odbc::QuoteName(from[i]->Name(), quote);
                markers += i ? ", ?" : "?";
            }
            const auto insert = NewStatement();
            insert->Prepare("INSERT INTO " + odbc::QuoteName(*TableSpelling(into.IntoTable), quote) + " (" + columns
                            + ") VALUES (" + markers + ")");
            std::vector<Variant> values(from.size());
            for (; !rows->Eof(); rows->MoveNext(), ++count) {
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = from[i]->Value();
                insert->BindParameters(values);
                insert->Execute();
            }
        } catch (...) {
            if (bracketed)
                RollbackLevel(level);
            ForgetTables();
            throw;
        }
        if (bracketed)
            CommitLevel(level);
        NoteChange();
    }
    rows->Close();
    Affected = count;
}

} // namespace jet::impl
