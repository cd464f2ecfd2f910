/*
 * Wraps the ODBC C API for the engine. A Connection opens a driver connection from a connection
 * string. Statements allocated on it run SQL, catalog queries and fetches, and turn column values
 * into Variants of engine types. Each failing call becomes an OdbcError that carries the driver's
 * diagnostic records, gathered by DiagnosticsOf through MakeError. All connections share one
 * process-wide environment handle. A Statement holds a reference to its Connection, so the
 * Connection must outlive it, and the parameter buffers a Statement keeps must stay in place until
 * it executes, because ODBC reads bound parameters at execution time.
 */
#include "platform/jet/odbc/OdbcApi.h"

#include "platform/jet/core/Catalog.h"
#include "platform/jet/Collation.h"
#include "platform/jet/Constants.h"
#include "platform/jet/sql/JetSql.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cctype>

namespace jet::odbc {
namespace {

// The driver manager's environment, made on first use and kept for the
// process: connections may outlive any object that could own it.
SQLHENV Environment()
{
    static const SQLHENV environment = [] {
        SQLHENV made = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &made)))
            throw OdbcError(errOdbcCallFailed, "ODBC--call failed. The ODBC driver manager could not start.", {},
                            "ODBC");
        // Requests ODBC 3 behaviour, which must be set before any connection handle is allocated
        // on the environment and makes drivers report 3.x states and SQL_TYPE_* types.
        SQLSetEnvAttr(made, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return made;
    }();
    return environment;
}

std::vector<Diagnostic> DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<Diagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // Reads at most 20 records, numbered from 1, stopping at the first call that returns no data
    // or fails.
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN result = SQLGetDiagRec(type, handle, i, state, &native, message.data(),
                                         static_cast<SQLSMALLINT>(message.size()), &length);
        // When the message did not fit, length gives its full size, so the buffer grows to length
        // plus the terminator and the same record is read again.
        if (result == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<std::size_t>(length) + 1);
            result = SQLGetDiagRec(type, handle, i, state, &native, message.data(),
                                   static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(result))
            break;
        Diagnostic record;
        record.State = reinterpret_cast<const char*>(state);
        record.Native = native;
        record.Message = reinterpret_cast<const char*>(message.data());
        // Drops the trailing spaces and line breaks some drivers leave on messages.
        while (!record.Message.empty() && std::isspace(static_cast<unsigned char>(record.Message.back())))
            record.Message.pop_back();
        records.push_back(std::move(record));
    }
    return records;
}

OdbcError MakeError(int number, const std::string& what, SQLSMALLINT type, SQLHANDLE handle,
                    const std::string& source)
{
    std::vector<Diagnostic> records = DiagnosticsOf(type, handle);
    std::string description = what;
    for (const Diagnostic& record : records)
        description += " " + record.Message + " (" + record.State + ")";
    return OdbcError(number, description, std::move(records), source);
}


// A variant read as the engine type says, from a text the driver gave.
// Dates come this way always, in ODBC's text form "yyyy-mm-dd hh:mm:ss.f":
// a driver's own conversion of a source's malformed date text cannot be
// trusted to stay within the text.
Variant FromText(const std::string& text, int daoType)
{
    try {
        switch (daoType) {
        // Currency text is parsed by Variant's own conversion; text it rejects throws
        // EVariantError and falls through to plain text below.
        case dbCurrency: return Variant::CurrencyScaled(Variant(text).AsCurrencyScaled());
        case dbDate:
        case dbTime:
        case dbTimeStamp: {
            platform::TDateTime value = 0;
            if (platform::TryStrToDateTime(text, value))
                return Variant::Date(value);
            break;
        }
        case dbGUID: {
            std::string braced = text;
            // A GUID without braces gets them before GuidBytes parses it; the result takes the
            // "{guid ...}" form that BindParameters strips back to bare text.
            if (!braced.empty() && braced.front() != '{')
                braced = "{" + braced + "}";
            if (const auto bytes = sql::GuidBytes(braced))
                return Variant("{guid " + sql::GuidText(*bytes) + "}");
            break;
        }
        default: break;
        }
    } catch (const EVariantError&) {
    }
    // Anything not parsed above, including a date TryStrToDateTime rejects, stays the driver's
    // text.
    return Variant(text);
}

} // namespace

// Only spaces, tabs, CR and LF are trimmed; text made only of those gives an empty string.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

OdbcError::OdbcError(int number, const std::string& description, std::vector<Diagnostic> diagnostics,
                     const std::string& source)
    : SourceError(number, description, source), Records(std::move(diagnostics))
{
}

// Each driver record becomes an EngineError; a native code of 0 is replaced by this error's own
// number.
std::vector<EngineError> OdbcError::SourceRecords() const
{
    std::vector<EngineError> records;
    for (const Diagnostic& record : Records)
        records.emplace_back(record.Native != 0 ? static_cast<int>(record.Native) : Number(),
                             record.Message + " (" + record.State + ")", "ODBC.Database");
    return records;
}

// Matches by SQLSTATE prefix, so "08" finds any connection-class state such as 08S01.
bool OdbcError::HasState(std::string_view prefix) const
{
    for (const Diagnostic& record : Records)
        if (record.State.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Decimals are sized by precision and scale: NUMERIC(19,4) reads as currency, (4,0) as dbInteger,
// (9,0) as dbLong, (18,0) as dbBigInt, and (10,2) or a precision of 0 as dbDecimal.
int DaoType(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits)
{
    switch (sqlType) {
    case SQL_BIT: return dbBoolean;
    case SQL_TINYINT: return dbByte;
    case SQL_SMALLINT: return dbInteger;
    case SQL_INTEGER: return dbLong;
    case SQL_BIGINT: return dbBigInt;
    case SQL_REAL: return dbSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return dbDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (digits == 4 && size == 19)
            return dbCurrency;  // the money type of the servers that have one
        if (digits == 0 && size > 0 && size <= 4)
            return dbInteger;
        if (digits == 0 && size > 0 && size <= 9)
            return dbLong;
        if (digits == 0 && size > 0 && size <= 18)
            return dbBigInt;
        return dbDecimal;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return dbDate;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    // A size of 0, which drivers give when the length is unknown or unlimited, falls to memo.
    case SQL_WVARCHAR: return size > 0 && size <= 255 ? dbText : dbMemo;
    case SQL_BINARY:
    case SQL_VARBINARY: return size > 0 && size <= 255 ? dbBinary : dbLongBinary;
    case SQL_LONGVARBINARY: return dbLongBinary;
    case SQL_GUID: return dbGUID;
    default: return dbMemo;  // long texts and anything else come as text
    }
}

int DaoSize(int daoType, SQLULEN size)
{
    // Only text and binary columns keep the driver's size; the other types take the catalog's
    // fixed size.
    return daoType == dbText || daoType == dbBinary ? static_cast<int>(size) : catalog::FixedSize(daoType);
}

// Splits on semicolons outside braces: "DRIVER={A;B};DSN=x" gives "DRIVER={A;B}" and "DSN=x";
// braces do not nest, and a trailing semicolon adds a final empty item.
std::vector<std::string> ConnectItems(const std::string& connect)
{
    std::vector<std::string> items;
    std::string item;
    bool braced = false;
    for (char c : connect) {
        if (c == '{')
            braced = true;
        else if (c == '}')
            braced = false;
        if (c == ';' && !braced) {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    return items;
}

// Keeps only trimmed key=value items with both sides non-empty, so "ODBC;DSN=Sales; UID = me ;"
// becomes "DSN=Sales;UID=me;"; without a DSN, DRIVER or FILEDSN key, a name free of "=" and ";" is
// put in front as the DSN, so "ODBC;UID=me" with name Sales gives "DSN=Sales;UID=me;".
std::string ConnectionString(const std::string& connect, const std::string& name)
{
    std::string result;
    bool names = false;
    bool first = true;
    for (const std::string& raw : ConnectItems(connect)) {
        const std::string item = Trimmed(raw);
        const std::size_t equals = item.find('=');
        const bool typeWord = first && equals == std::string::npos;
        first = false;
        if (typeWord || equals == std::string::npos)
            continue;
        const std::string key = Trimmed(item.substr(0, equals));
        const std::string value = Trimmed(item.substr(equals + 1));
        if (key.empty() || value.empty())
            continue;
        const std::string upper = AsciiUpper(key);
        names = names || upper == "DSN" || upper == "DRIVER" || upper == "FILEDSN";
        result += key + "=" + value + ";";
    }
    if (!names && !name.empty() && name.find_first_of("=;") == std::string::npos)
        result = "DSN=" + name + ";" + result;
    return result;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection& connection) : Owner(connection)
{
    // The diagnostics of a failed allocation sit on the connection handle, so the failure is
    // reported from there.
    const SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &Handle);
    if (!SQL_SUCCEEDED(result))
        connection.Fail(SQL_HANDLE_DBC, connection.Handle(), "ODBC--call failed.");
}

Statement::~Statement()
{
    if (Handle != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, Handle);
}

// The result code and SQL text are not used; the message comes from the statement handle's
// diagnostics.
void Statement::Fail(SQLRETURN, const std::string&) const
{
    throw MakeError(errOdbcCallFailed, "ODBC--call failed.", SQL_HANDLE_STMT, Handle, "ODBC.Statement");
}

// SQL_SUCCESS_WITH_INFO passes as success, with its diagnostics left unread.
void Statement::Check(SQLRETURN result, const std::string& sql) const
{
    // SQL_NO_DATA: a searched UPDATE or DELETE that touched no row.
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
        Fail(result, sql);
}

void Statement::ExecDirect(const std::string& sql)
{
    Check(SQLExecDirect(Handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), sql);
}

void Statement::Prepare(const std::string& sql)
{
    Check(SQLPrepare(Handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), sql);
}

void Statement::BindParameters(const std::vector<Variant>& values, const std::vector<SQLSMALLINT>& sqlTypes)
{
    // Earlier bindings are dropped, and Buffers and Lengths are sized once before the loop so the
    // addresses bound for earlier parameters do not move while later ones are bound.
    SQLFreeStmt(Handle, SQL_RESET_PARAMS);
    Buffers.assign(values.size(), std::string());
    Lengths.assign(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Variant& value = values[i];
        // sqlTypes may be shorter than values; a missing type is chosen below from the variant's
        // own type.
        SQLSMALLINT sqlType = i < sqlTypes.size() ? sqlTypes[i] : SQL_UNKNOWN_TYPE;
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLULEN columnSize = 0;
        SQLSMALLINT digits = 0;
        std::string& buffer = Buffers[i];
        SQLLEN& length = Lengths[i];
        const auto store = [&](const void* data, std::size_t size) {
            buffer.assign(static_cast<const char*>(data), size);
            length = static_cast<SQLLEN>(size);
        };
        const std::uint16_t type = value.VarType();
        if (value.IsClear()) {
            // A null still gets a one-byte buffer so the bound pointer is valid; the SQL_NULL_DATA
            // indicator is what marks it null.
            length = SQL_NULL_DATA;
            buffer.assign(1, '\0');
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = SQL_VARCHAR;
            columnSize = 1;
        } else if (type == (varArray | varByte)) {
            const std::string bytes = value.AsBytes();
            cType = SQL_C_BINARY;
            store(bytes.data(), bytes.size());
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = SQL_LONGVARBINARY;
            columnSize = std::max<std::size_t>(bytes.size(), 1);
        } else if (type == varBoolean) {
            const bool bit = sqlType == SQL_BIT;
            // True goes as 1 to a BIT column and as -1 otherwise, false as 0.
            const SQLINTEGER number = value.AsBoolean() ? (bit ? 1 : -1) : 0;
            cType = SQL_C_SLONG;
            store(&number, sizeof number);
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = SQL_INTEGER;
        } else if (type == varSmallint || type == varInteger || type == varInt64 || type == varByte) {
            const SQLBIGINT number = value.AsInt64();
            cType = SQL_C_SBIGINT;
            store(&number, sizeof number);
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = SQL_BIGINT;
            columnSize = 19;
        } else if (type == varSingle || type == varDouble) {
            const SQLDOUBLE number = value.AsDouble();
            cType = SQL_C_DOUBLE;
            store(&number, sizeof number);
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = SQL_DOUBLE;
            columnSize = 15;
        } else if (type == varDate) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
            platform::DecodeDate(value.AsDate(), year, month, day);
            platform::DecodeTime(value.AsDate(), hour, minute, second, millisecond);
            SQL_TIMESTAMP_STRUCT stamp{};
            stamp.year = static_cast<SQLSMALLINT>(year);
            stamp.month = static_cast<SQLUSMALLINT>(month);
            stamp.day = static_cast<SQLUSMALLINT>(day);
            stamp.hour = static_cast<SQLUSMALLINT>(hour);
            stamp.minute = static_cast<SQLUSMALLINT>(minute);
            stamp.second = static_cast<SQLUSMALLINT>(second);
            // ODBC's fraction is in nanoseconds: 250 ms becomes 250000000.
            stamp.fraction = static_cast<SQLUINTEGER>(millisecond) * 1000000u;
            cType = SQL_C_TYPE_TIMESTAMP;
            store(&stamp, sizeof stamp);
            // The ODBC 2 code SQL_TIMESTAMP is replaced by the 3.x code that matches the
            // environment's version; size 23 with 3 digits fits "yyyy-mm-dd hh:mm:ss.fff".
            if (sqlType == SQL_UNKNOWN_TYPE || sqlType == SQL_TIMESTAMP)
                sqlType = SQL_TYPE_TIMESTAMP;
            columnSize = 23;
            digits = 3;
        } else {
            std::string text = value.AsString();
            // A GUID goes as its bare text.
            if (text.rfind("{guid {", 0) == 0 && text.size() > 8)
                text = text.substr(7, text.size() - 9);
            store(text.data(), text.size());
            // The terminator is added after store set the length, so the length excludes it while
            // the buffer holds a C string.
            buffer.push_back('\0');
            if (sqlType == SQL_UNKNOWN_TYPE)
                sqlType = type == varCurrency ? SQL_DECIMAL : SQL_VARCHAR;
            columnSize = std::max<std::size_t>(text.size(), 1);
            // Currency travels as its text, declared as DECIMAL(19,4).
            if (type == varCurrency) {
                columnSize = 19;
                digits = 4;
            }
        }
        // Parameter numbers start at 1; buffer and length stay bound by address until the
        // statement executes.
        Check(SQLBindParameter(Handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType, columnSize,
                               digits, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length));
    }
}

void Statement::SetQueryTimeout(int seconds)
{
    // Negative seconds are raised to 0, which in ODBC means no timeout.
    SQLSetStmtAttr(Handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(seconds, 0))),
                   SQL_IS_UINTEGER);
}

void Statement::Execute()
{
    Check(SQLExecute(Handle));
}

void Statement::Tables(const std::string& types)
{
    Check(SQLTables(Handle, nullptr, 0, nullptr, 0, nullptr, 0,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(types.c_str())), SQL_NTS));
}

void Statement::Columns(const std::string& table)
{
    Check(SQLColumns(Handle, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())),
                     SQL_NTS, nullptr, 0));
}

void Statement::Statistics(const std::string& table)
{
    Check(SQLStatistics(Handle, nullptr, 0, nullptr, 0,
                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())), SQL_NTS, SQL_INDEX_ALL,
                        SQL_QUICK));
}

void Statement::TypeInfo(SQLSMALLINT sqlType)
{
    Check(SQLGetTypeInfo(Handle, sqlType));
}

void Statement::PrimaryKeys(const std::string& table)
{
    Check(SQLPrimaryKeys(Handle, nullptr, 0, nullptr, 0,
                         reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())), SQL_NTS));
}

int Statement::ColumnCount()
{
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(Handle, &count));
    return count;
}

ColumnShape Statement::Describe(int column)
{
    ColumnShape shape;
    std::vector<SQLCHAR> name(512);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    // Retried with a larger buffer when the name did not fit, in the same way as DiagnosticsOf.
    Check(SQLDescribeCol(Handle, static_cast<SQLUSMALLINT>(column), name.data(), static_cast<SQLSMALLINT>(name.size()),
                         &nameLength, &shape.SqlType, &shape.Size, &shape.Digits, &nullable));
    if (nameLength >= static_cast<SQLSMALLINT>(name.size())) {
        name.resize(static_cast<std::size_t>(nameLength) + 1);
        Check(SQLDescribeCol(Handle, static_cast<SQLUSMALLINT>(column), name.data(),
                             static_cast<SQLSMALLINT>(name.size()), &nameLength, &shape.SqlType, &shape.Size,
                             &shape.Digits, &nullable));
    }
    shape.Name = reinterpret_cast<const char*>(name.data());
    // A driver that does not know whether the column takes nulls has it counted as nullable.
    shape.Nullable = nullable != SQL_NO_NULLS;
    // What the driver does not know it does not say: these stay unset then.
    SQLLEN number = 0;
    if (SQL_SUCCEEDED(SQLColAttribute(Handle, static_cast<SQLUSMALLINT>(column), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr,
                                      0, nullptr, &number)))
        shape.AutoIncrement = number == SQL_TRUE;
    const auto attribute = [&](SQLUSMALLINT field) {
        SQLCHAR text[512] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttribute(Handle, static_cast<SQLUSMALLINT>(column), field, text, sizeof text,
                                           &length, nullptr)))
            return std::string();
        return std::string(reinterpret_cast<const char*>(text));
    };
    shape.BaseTable = attribute(SQL_DESC_BASE_TABLE_NAME);
    shape.BaseColumn = attribute(SQL_DESC_BASE_COLUMN_NAME);
    return shape;
}

bool Statement::Fetch()
{
    const SQLRETURN result = SQLFetch(Handle);
    // The end of the result set returns false; any other failure throws through Check.
    if (result == SQL_NO_DATA)
        return false;
    Check(result);
    return true;
}

bool Statement::ReadParts(int column, SQLSMALLINT cType, std::string& out)
{
    out.clear();
    // For character data the driver ends each part with a terminator, so a buffer of n bytes
    // yields n-1 bytes of text.
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    // A small first part (some drivers fill the whole buffer given), then
    // parts as large as the driver says the rest is.
    std::vector<char>& buffer = PartBuffer;
    buffer.resize(256);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN result = SQLGetData(Handle, static_cast<SQLUSMALLINT>(column), cType, buffer.data(),
                                            static_cast<SQLLEN>(buffer.size()), &indicator);
        // Also reached on the first call for data of length zero, which then reads as an empty
        // value rather than null.
        if (result == SQL_NO_DATA)
            return true;  // every part read
        if (!SQL_SUCCEEDED(result))
            Fail(result);
        if (indicator == SQL_NULL_DATA)
            return false;
        // Example: a 1000-byte text in the 256-byte buffer arrives as 255 bytes with indicator
        // 1000, so 745 remain and the buffer grows to 746; the next call fits and returns.
        const SQLLEN room = static_cast<SQLLEN>(buffer.size()) - terminator;
        const bool truncated = indicator == SQL_NO_TOTAL || indicator > room;
        const SQLLEN part = truncated ? room : std::max<SQLLEN>(indicator, 0);
        out.append(buffer.data(), static_cast<std::size_t>(part));
        if (!truncated)
            return true;
        const SQLLEN rest = indicator == SQL_NO_TOTAL ? 65536 : indicator - part;
        // Growth is held between 256 bytes and 1 MiB; an unknown total asks for 64 KiB at a time.
        buffer.resize(static_cast<std::size_t>(std::clamp<SQLLEN>(rest + terminator, 256, 1 << 20)));
    }
}

// Numbers are fetched in the driver's native C types; when the driver refuses that conversion, the
// value is read as text and parsed by FromText.
Variant Statement::Read(int column, int daoType)
{
    const auto fallback = [&]() -> Variant {
        std::string text;
        if (!ReadParts(column, SQL_C_CHAR, text))
            return Variant::Null();
        return FromText(text, daoType);
    };
    const auto get = [&](SQLSMALLINT cType, void* target, SQLLEN size, SQLLEN& indicator) {
        return SQLGetData(Handle, static_cast<SQLUSMALLINT>(column), cType, target, size, &indicator);
    };
    SQLLEN indicator = 0;
    switch (daoType) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbBigInt: {
        SQLBIGINT number = 0;
        if (!SQL_SUCCEEDED(get(SQL_C_SBIGINT, &number, sizeof number, indicator)))
            return fallback();
        if (indicator == SQL_NULL_DATA)
            return Variant::Null();
        switch (daoType) {
        // Any non-zero value reads as true.
        case dbBoolean: return Variant(number != 0);
        case dbByte:
            if (number >= 0 && number <= 255)
                return Variant::Byte(static_cast<std::uint8_t>(number));
            break;
        case dbInteger:
            if (number >= -32768 && number <= 32767)
                return Variant::Smallint(static_cast<std::int16_t>(number));
            break;
        case dbLong:
            if (number >= INT32_MIN && number <= INT32_MAX)
                return Variant(static_cast<int>(number));
            break;
        default: break;
        }
        // A value wider than the column says (the source's types are loose).
        return Variant(static_cast<std::int64_t>(number));
    }
    case dbSingle:
    case dbDouble:
    case dbDecimal:
    case dbNumeric:
    case dbFloat: {
        SQLDOUBLE number = 0;
        if (!SQL_SUCCEEDED(get(SQL_C_DOUBLE, &number, sizeof number, indicator)))
            return fallback();
        if (indicator == SQL_NULL_DATA)
            return Variant::Null();
        // Decimal and numeric values are read as doubles, so precision beyond a double's is lost.
        return daoType == dbSingle ? Variant::Single(static_cast<float>(number)) : Variant(number);
    }
    case dbBinary:
    case dbVarBinary:
    case dbLongBinary: {
        std::string bytes;
        if (!ReadParts(column, SQL_C_BINARY, bytes))
            return Variant::Null();
        return Variant::Bytes(bytes);
    }
    default: return fallback();
    }
}

std::string Statement::Text(int column, const std::string& fallback)
{
    std::string text;
    return ReadParts(column, SQL_C_CHAR, text) ? text : fallback;
}

// Returns the fallback on a failed read or a null rather than throwing.
long long Statement::Integer(int column, long long fallback)
{
    SQLBIGINT number = 0;
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(Handle, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &number, sizeof number,
                                  &indicator))
        || indicator == SQL_NULL_DATA)
        return fallback;
    return number;
}

long Statement::RowCount()
{
    SQLLEN rows = -1;
    // Gives -1 when the driver fails to report the count, and passes on the driver's value
    // otherwise.
    if (!SQL_SUCCEEDED(SQLRowCount(Handle, &rows)))
        return -1;
    return static_cast<long>(rows);
}

void Statement::CloseCursor()
{
    // Closes only the cursor; the prepared statement and its bindings stay for the next Execute.
    SQLFreeStmt(Handle, SQL_CLOSE);
}

// --------------------------------------------------------------- Connection

Connection::Connection(const std::string& connectionString, bool readOnly, const std::string& name)
{
    const SQLHENV environment = Environment();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &Dbc)))
        throw MakeError(errOdbcConnectFailed, "ODBC--connection to '" + name + "' failed.", SQL_HANDLE_ENV,
                        environment, "ODBC.Database");
    try {
        // Login waits at most 20 seconds.
        SQLSetConnectAttr(Dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(20)),
                          SQL_IS_UINTEGER);
        std::vector<SQLCHAR> completed(4096);
        SQLSMALLINT completedLength = 0;
        const SQLRETURN result =
            SQLDriverConnect(Dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                             SQL_NTS, completed.data(), static_cast<SQLSMALLINT>(completed.size()), &completedLength,
                             SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(result))
            throw MakeError(errOdbcConnectFailed, "ODBC--connection to '" + name + "' failed.", SQL_HANDLE_DBC, Dbc,
                            "ODBC.Database");
        Connected = true;
        CompletedText = reinterpret_cast<const char*>(completed.data());
        // Some drivers return no completed string; the input string stands in for it then.
        if (CompletedText.empty())
            CompletedText = connectionString;
        if (readOnly)
            SQLSetConnectAttr(Dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                              SQL_IS_UINTEGER);
        Dbms = InfoText(SQL_DBMS_NAME);
        Version = InfoText(SQL_DBMS_VER);
        Quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
        // A space from the driver means identifiers cannot be quoted, kept here as an empty Quote.
        if (Quote == " ")
            Quote.clear();
        SQLUSMALLINT capable = SQL_TC_NONE;
        if (SQL_SUCCEEDED(SQLGetInfo(Dbc, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)))
            Transactions = capable != SQL_TC_NONE;
    } catch (...) {
        if (Connected)
            SQLDisconnect(Dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        throw;
    }
}

Connection::~Connection()
{
    if (Connected) {
        // A transaction still open when the connection goes is not kept.
        SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_ROLLBACK);
        SQLDisconnect(Dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
}

std::string Connection::InfoText(SQLUSMALLINT item) const
{
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(Dbc, item, text, sizeof text, &length)))
        return "";
    // Yields an empty string when the driver does not support the item; longer answers are cut to
    // fit the 512-byte buffer.
    return reinterpret_cast<const char*>(text);
}

void Connection::Fail(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& what) const
{
    throw MakeError(errOdbcCallFailed, what, handleType, handle, "ODBC.Database");
}

void Connection::SetAutoCommit(bool on)
{
    const SQLRETURN result = SQLSetConnectAttr(
        Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
        SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(result))
        Fail(SQL_HANDLE_DBC, Dbc, "ODBC--call failed.");
}

void Connection::EndTransaction(bool commit)
{
    const SQLRETURN result = SQLEndTran(SQL_HANDLE_DBC, Dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(result))
        Fail(SQL_HANDLE_DBC, Dbc, "ODBC--call failed.");
}

void Connection::Exec(const std::string& sql)
{
    // A one-off statement, freed when it leaves scope right after running.
    Statement statement(*this);
    statement.ExecDirect(sql);
}

} // namespace jet::odbc
