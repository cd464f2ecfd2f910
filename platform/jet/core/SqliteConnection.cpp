/*
 * Wraps an SQLite connection so the engine's dialect runs on it. The constructor opens the file
 * through the engine's VFS, locks down the handle, and registers the JET_NOCASE and JET_CURRENCY
 * collations and the like, lcase, ucase, jet_mod and jet_concat functions. Statement owns one
 * prepared statement and sends each failed call to its Connection's Raise, which maps SQLite codes
 * and messages to EngineError; user functions carry their own EngineError through SQLite as a
 * "jet:<number>:<text>" message that Raise rebuilds. PrepareUser turns on the authorizer's
 * restrictions only while a user statement compiles. Savepoint and ReadTransaction are scope
 * guards that reuse statements cached on the Connection.
 */
#include "platform/jet/core/SqliteConnection.h"

#include "platform/jet/core/CipherVfs.h"
#include "platform/jet/Collation.h"
#include "platform/jet/DecimalText.h"
#include "platform/jet/EngineError.h"
#include "platform/system/FloatText.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace jet::sqlite {
namespace {

// Decodes UTF-8 into code points, case-folded; invalid bytes stand for
// themselves (as U+DC80 .. U+DCFF).
std::u32string FoldedCodePoints(std::string_view text)
{
    // Folding comes before decoding, so the code points compared later are already case-folded.
    const std::string folded = FoldCase(text);
    std::u32string out;
    out.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size();) {
        const unsigned char lead = static_cast<unsigned char>(folded[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. A stray continuation byte (10xxxxxx) or a byte from 0xF8 up gets 0. For
        // example, 0xC3 gives 0xC0 after masking with 0xE0, so its length is 2.
        int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // A sequence cut off by the end of the text is not decoded. Only its lead byte is emitted,
        // as one substitute code point.
        if (length == 0 || i + static_cast<std::size_t>(length) > folded.size()) {
            // This branch is reached only for lead bytes from 0x80 up, so the result lies in
            // U+DC80..U+DCFF.
            out += static_cast<char32_t>(0xDC00 + lead);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
        // Example: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(folded[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // On a bad continuation byte, only the lead is emitted and the cursor moves one byte, so
        // the following bytes are decoded again on their own.
        if (!valid) {
            out += static_cast<char32_t>(0xDC00 + lead);
            ++i;
            continue;
        }
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Raised when a "[" list reaches the end of the pattern without its closing "]".
[[noreturn]] void BadPattern()
{
    throw EngineError(errSyntax, "Invalid pattern string.", "DAO.Database");
}

// Matches one character against the list starting after "[" at `p`; moves
// `p` past the closing "]".
bool MatchList(const std::u32string& pattern, std::size_t& p, char32_t c)
{
    // A "!" right after "[" inverts the result of the whole list.
    bool negate = false;
    if (p < pattern.size() && pattern[p] == U'!') {
        negate = true;
        ++p;
    }
    bool found = false;
    // A "]" in the first position is a literal item, so "[]]" matches "]".
    bool first = true;
    while (true) {
        if (p >= pattern.size())
            BadPattern();
        const char32_t item = pattern[p];
        if (item == U']' && !first) {
            ++p;
            break;
        }
        first = false;
        // A range needs a "-" followed by something other than "]". In "[a-]" both 'a' and '-' are
        // literal items.
        if (p + 2 < pattern.size() && pattern[p + 1] == U'-' && pattern[p + 2] != U']') {
            // Ranges follow the sort order: accented letters lie with their base letter.
            const char32_t base = BaseLetter(c);
            if (base >= BaseLetter(item) && base <= BaseLetter(pattern[p + 2]))
                found = true;
            p += 3;
        } else {
            if (c == item)
                found = true;
            ++p;
        }
    }
    // This is an exclusive or: with "!", a found character fails and a missing one matches.
    return found != negate;
}

// Checks that every "[" of the pattern is closed.
void CheckPattern(const std::u32string& pattern)
{
    // The whole pattern is validated before any matching, so an unclosed "[" throws even when the
    // value runs out before the matcher reaches it. MatchList is called with character 0 only to
    // advance past the list and throw.
    for (std::size_t p = 0; p < pattern.size();) {
        if (pattern[p] == U'[') {
            ++p;
            MatchList(pattern, p, 0);
        } else {
            ++p;
        }
    }
}

// Whether pattern item `p` (not "*") matches `c`; moves `p` past the item.
bool MatchOne(const std::u32string& pattern, std::size_t& p, char32_t c)
{
    // Callers pass only positions below the pattern size that do not hold "*". Items compare
    // folded code points, so a literal matches regardless of case.
    const char32_t token = pattern[p];
    if (token == U'[') {
        ++p;
        return MatchList(pattern, p, c);
    }
    ++p;
    if (token == U'?')
        return true;
    // "#" accepts only the ASCII digits 0 to 9.
    if (token == U'#')
        return c >= U'0' && c <= U'9';
    return token == c;
}

// The usual single-backtrack matcher: linear in the value for each "*".
bool Match(const std::u32string& pattern, const std::u32string& value)
{
    // Example: pattern "a*c" against "abc". 'a' matches and v becomes 1. The star records
    // starPattern=2 and starValue=1. 'c' fails against 'b', so p=2 and v=2. 'c' then matches and v
    // becomes 3. The loop ends with p=3, the pattern size, so the result is true.
    CheckPattern(pattern);
    std::size_t p = 0, v = 0;
    std::size_t starPattern = std::u32string::npos, starValue = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            // A run of stars acts as one star. Only the latest star is remembered, which keeps the
            // backtracking to one level.
            while (p < pattern.size() && pattern[p] == U'*')
                ++p;
            starPattern = p;
            starValue = v;
            continue;
        }
        // MatchOne moves a copy, so a failed item leaves p where it was for the backtrack.
        std::size_t next = p;
        if (p < pattern.size() && MatchOne(pattern, next, value[v])) {
            p = next;
            ++v;
            continue;
        }
        // With no star before the failure, nothing can absorb the character, so the match fails.
        if (starPattern == std::u32string::npos)
            return false;
        // Retries just after the last star, with that star taking one more value character.
        p = starPattern;
        v = ++starValue;
    }
    // Trailing stars match the empty rest, so "*" matches an empty value. An empty pattern matches
    // only an empty value.
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// SQLite collation callback. The texts are not NUL-terminated, so each view is built from its byte
// length. The user-data pointer is unused because nullptr is registered.
int CollateNoCase(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return CompareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

// Currency values are bound as text (see Bind), so this collation orders them with
// CompareDecimalTexts instead of byte order.
int CollateCurrency(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return CompareDecimalTexts(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                               std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

std::string_view ArgText(sqlite3_value* value)
{
    // The text is fetched before its byte count so that the count describes the UTF-8 form. A null
    // pointer becomes an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void ResultEngineError(sqlite3_context* context, const EngineError& error)
{
    // Packs the error for the trip through SQLite. Number 11 with "Division by zero" becomes
    // "jet:11:Division by zero", and Raise reads the number back. SQLite copies the message; -1
    // means it is read up to the NUL.
    const std::string message = "jet:" + std::to_string(error.Number()) + ":" + error.Description();
    sqlite3_result_error(context, message.c_str(), -1);
}

void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The function is registered for 3 arguments as well, and SQLite calls that form for LIKE ...
    // ESCAPE. It is rejected here with a syntax error.
    if (argc != 2) {
        ResultEngineError(context, EngineError(errSyntax, "ESCAPE is not part of the engine's LIKE.", "DAO.Database"));
        return;
    }
    // Returning without setting a result leaves the result Null. SQLite passes the pattern first,
    // so argv[0] is the pattern.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;  // NULL
    // The matcher can throw for an unclosed "[". The error is turned into an SQLite error so that
    // no exception crosses the C callback.
    try {
        sqlite3_result_int(context, JetLike(ArgText(argv[0]), ArgText(argv[1])) ? 1 : 0);
    } catch (const EngineError& error) {
        ResultEngineError(context, error);
    }
}

// Registered with exactly one argument, so argv[0] is the only argument and argc is not checked.
// SQLITE_TRANSIENT makes SQLite copy the local string.
void CaseFunction(sqlite3_context* context, int, sqlite3_value** argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const std::string text = upper ? UpperCase(ArgText(argv[0])) : LowerCase(ArgText(argv[0]));
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void LowerFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    CaseFunction(context, argc, argv, false);
}

void UpperFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    CaseFunction(context, argc, argv, true);
}

// jet_mod(a, b): the old dialect's "a Mod b". Both sides are rounded to
// integers first (halves to even), the remainder takes the sign of a, and
// Null on either side gives Null.
void ModFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    // Integers, including text that SQLite reads as an integer under numeric affinity, pass
    // through unchanged. Other values are rounded with nearbyint in the current rounding mode;
    // under the default mode 2.5 becomes 2 and 3.5 becomes 4.
    const auto whole = [](sqlite3_value* value, std::int64_t& out) {
        if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER) {
            out = sqlite3_value_int64(value);
            return true;
        }
        const double rounded = std::nearbyint(sqlite3_value_double(value));
        // The upper bound is exclusive because 2^63 does not fit in int64. NaN fails both
        // comparisons and is rejected as well.
        if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18))
            return false;
        out = static_cast<std::int64_t>(rounded);
        return true;
    };
    std::int64_t a = 0, b = 0;
    if (!whole(argv[0], a) || !whole(argv[1], b)) {
        ResultEngineError(context, EngineError(6, "Overflow", "DAO.Database"));
        return;
    }
    if (b == 0) {
        ResultEngineError(context, EngineError(11, "Division by zero", "DAO.Database"));
        return;
    }
    // C++ remainder truncates, so -7 Mod 3 is -1. A divisor of -1 always yields 0 and is answered
    // directly, because INT64_MIN % -1 overflows.
    sqlite3_result_int64(context, b == -1 ? 0 : a % b);
}

// The text a value joins with in jet_concat: Null is empty, numbers read as
// the engine prints them.
std::string ConcatenatedText(sqlite3_value* value)
{
    // Integers use std::to_string and floats use platform::FloatToStr. Text and blobs are taken as
    // their raw bytes.
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return "";
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return platform::FloatToStr(sqlite3_value_double(value));
    default: return std::string(ArgText(value));
    }
}

// jet_concat(a, b): the old dialect's "a & b". A Null side counts as an empty
// text; only Null & Null gives Null.
void ConcatFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // jet_concat(NULL, 5) gives "5", and jet_concat(NULL, NULL) returns without a result, which
    // leaves it Null.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL && sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    const std::string text = ConcatenatedText(argv[0]) + ConcatenatedText(argv[1]);
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string AfterLastDot(std::string_view text)
{
    // "main.Items" gives "Items". A text without a dot is returned whole.
    const std::size_t dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(dot + 1));
}

std::string Quoted(std::string_view name)
{
    // Used only to build messages; quotes inside the name are not escaped.
    return "'" + std::string(name) + "'";
}

} // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection& connection, sqlite3_stmt* statement) : Owner(&connection), Handle(statement) {}

// The moved-from object is left with a null handle, so its destructor's sqlite3_finalize does
// nothing.
Statement::Statement(Statement&& other) noexcept : Owner(other.Owner), Handle(other.Handle)
{
    other.Handle = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Guards against self-assignment, which would finalize the statement it is about to keep.
    // Otherwise the current statement is finalized before the new one is taken over.
    if (this != &other) {
        sqlite3_finalize(Handle);
        Owner = other.Owner;
        Handle = other.Handle;
        other.Handle = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(Handle);
}

void Statement::Bind(int index, const Variant& value)
{
    // Booleans are stored as -1 and 0. Dates go in as doubles and currency as full-precision text.
    // A byte array (varArray | varByte) becomes a blob, and any other type throws a conversion
    // error.
    const std::uint16_t type = value.VarType();
    switch (type) {
    case varEmpty:
    case varNull: BindNull(index); return;
    case varBoolean: BindInt64(index, value.AsBoolean() ? -1 : 0); return;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64: BindInt64(index, value.AsInt64()); return;
    case varSingle:
    case varDouble:
    case varDate: BindDouble(index, value.AsDouble()); return;
    case varCurrency: BindText(index, value.AsString()); return;  // every digit (DecimalText.h)
    case varString: BindText(index, value.AsString()); return;
    default:
        if (type == (varArray | varByte)) {
            BindBlob(index, value.AsBytes());
            return;
        }
        throw EngineError(errTypeConversion, "Data type conversion error.", "DAO.Database");
    }
}

void Statement::BindNull(int index)
{
    // Every Bind helper passes a failure to Raise, which always throws.
    const int rc = sqlite3_bind_null(Handle, index);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

void Statement::BindInt64(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(Handle, index, value);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

void Statement::BindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(Handle, index, value);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

void Statement::BindText(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only has to live for the length of
    // the call.
    const int rc = sqlite3_bind_text64(Handle, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

void Statement::BindBlob(int index, std::string_view bytes)
{
    const int rc = sqlite3_bind_blob64(Handle, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

void Statement::BindRaw(int index, sqlite3_value* value)
{
    // sqlite3_bind_value copies the value, so the caller keeps ownership of it.
    const int rc = sqlite3_bind_value(Handle, index, value);
    if (rc != SQLITE_OK)
        Owner->Raise(rc);
}

int Statement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(Handle);
}

bool Statement::Step()
{
    // Returns true for each row and false once the statement is done. Any other code is an error.
    const int rc = sqlite3_step(Handle);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The extended code is read before the reset. If it reads SQLITE_OK, the raw step code is used
    // instead. The reset lets the statement run again after the caller catches the exception.
    const int code = sqlite3_extended_errcode(Owner->Handle());
    sqlite3_reset(Handle);
    Owner->Raise(code == SQLITE_OK ? rc : code, sqlite3_sql(Handle) ? sqlite3_sql(Handle) : "");
}

void Statement::Reset()
{
    // Clearing the bindings means the next run starts with every parameter Null.
    sqlite3_reset(Handle);
    sqlite3_clear_bindings(Handle);
}

int Statement::Run()
{
    // Rows are stepped through and discarded. The change count is read before the reset.
    while (Step()) {
    }
    const int changes = sqlite3_changes(Owner->Handle());
    sqlite3_reset(Handle);
    return changes;
}

int Statement::ColumnCount() const
{
    return sqlite3_column_count(Handle);
}

int Statement::ColumnType(int column) const
{
    return sqlite3_column_type(Handle, column);
}

bool Statement::ColumnIsNull(int column) const
{
    return sqlite3_column_type(Handle, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(Handle, column);
}

double Statement::ColumnDouble(int column) const
{
    return sqlite3_column_double(Handle, column);
}

std::string_view Statement::ColumnText(int column) const
{
    // As in ArgText, the text comes before its byte count. A Null column gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Handle, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(Handle, column)))
                : std::string_view();
}

std::string_view Statement::ColumnBlob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(Handle, column));
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(Handle, column)))
                 : std::string_view();
}

// An integer that fits in 32 bits becomes an int Variant, and a larger one becomes int64.
Variant ValueOf(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const std::int64_t number = sqlite3_value_int64(value);
        if (number >= INT32_MIN && number <= INT32_MAX)
            return Variant(static_cast<int>(number));
        return Variant(number);
    }
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Variant(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        // An empty blob can come back as a null pointer, which is read as zero bytes.
        return Variant::Bytes(std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value))));
    }
    default: return Variant::Null();
    }
}

Variant Statement::ColumnValue(int column) const
{
    return ValueOf(sqlite3_column_value(Handle, column));
}

std::string Statement::ColumnName(int column) const
{
    // These metadata calls return null, for instance for an expression column, and that becomes an
    // empty string.
    const char* name = sqlite3_column_name(Handle, column);
    return name ? name : "";
}

std::string Statement::ColumnDatabase(int column) const
{
    const char* name = sqlite3_column_database_name(Handle, column);
    return name ? name : "";
}

std::string Statement::ColumnTable(int column) const
{
    const char* name = sqlite3_column_table_name(Handle, column);
    return name ? name : "";
}

std::string Statement::ColumnOrigin(int column) const
{
    const char* name = sqlite3_column_origin_name(Handle, column);
    return name ? name : "";
}

std::string Statement::ColumnDeclaredType(int column) const
{
    const char* name = sqlite3_column_decltype(Handle, column);
    return name ? name : "";
}

// --------------------------------------------------------------- Connection

Connection::Connection(const std::string& path, int flags, int busyTimeoutMs) : FilePath(path)
{
    // NOMUTEX leaves thread serialization to the caller. EXRESCODE makes failures report extended
    // codes, which Raise's first switch matches exactly. The file is opened through the engine's
    // VFS.
    const int rc = sqlite3_open_v2(path.c_str(), &Db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                   EngineVfsName());
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when the open fails, so its message is taken before
        // the handle is closed.
        std::string detail = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(rc);
        sqlite3_close(Db);
        Db = nullptr;
        // The extended code is masked to its primary code to find a missing file.
        if ((rc & 0xFF) == SQLITE_CANTOPEN)
            throw EngineError(errFileNotFound, "Could not find file '" + path + "'.", "DAO.Workspace");
        throw EngineError(errCannotOpen,
                          "Cannot open database '" + path + "'. It may not be a database that your application "
                          "recognizes, or the file may be corrupt. (" + detail + ")",
                          "DAO.Workspace");
    }
    sqlite3_busy_timeout(Db, busyTimeoutMs);
    // Double-quoted strings stay identifiers and are never taken as string literals.
    sqlite3_db_config(Db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(Db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Defensive mode blocks direct writes to the schema and shadow tables, and extension loading
    // stays off.
    sqlite3_db_config(Db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(Db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_create_collation(Db, "JET_NOCASE", SQLITE_UTF8, nullptr, CollateNoCase);
    sqlite3_create_collation(Db, "JET_CURRENCY", SQLITE_UTF8, nullptr, CollateCurrency);
    // Deterministic and innocuous functions can be used in indexes, views and triggers.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // These replace SQLite's built-in like for both arities, so every LIKE follows the engine's
    // pattern rules.
    sqlite3_create_function(Db, "like", 2, pure, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(Db, "like", 3, pure, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(Db, "lcase", 1, pure, nullptr, LowerFunction, nullptr, nullptr);
    sqlite3_create_function(Db, "ucase", 1, pure, nullptr, UpperFunction, nullptr, nullptr);
    sqlite3_create_function(Db, "jet_mod", 2, pure, nullptr, ModFunction, nullptr, nullptr);
    sqlite3_create_function(Db, "jet_concat", 2, pure, nullptr, ConcatFunction, nullptr, nullptr);
    // The authorizer keeps this pointer, so the Connection's address has to stay fixed while Db is
    // open.
    sqlite3_set_authorizer(Db, &Connection::Authorize, this);
    try {
        Exec("PRAGMA recursive_triggers=OFF; PRAGMA foreign_keys=OFF; PRAGMA synchronous=FULL;");
        // Sorts and temporary tables of an encrypted file stay off the disk.
        if (IsEncrypted(Db))
            Exec("PRAGMA temp_store=MEMORY;");
    } catch (...) {
        // A throwing constructor never runs the destructor, so the handle is closed here before
        // rethrowing.
        sqlite3_close(Db);
        Db = nullptr;
        throw;
    }
}

Connection::~Connection()
{
    // The cached statements are finalized first. sqlite3_close_v2 then defers the close until any
    // Statement still alive has been finalized.
    sqlite3_finalize(DataVersionQuery);
    sqlite3_finalize(BeginRead);
    sqlite3_finalize(EndRead);
    sqlite3_close_v2(Db);
}

void Connection::Exec(std::string_view sql)
{
    // The copy adds the NUL terminator that sqlite3_exec needs. Exec can run several statements
    // separated by ";".
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(Db, text.c_str(), nullptr, nullptr, &error);
    // The exec message is dropped; Raise reads the connection's own error message instead.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        Raise(sqlite3_extended_errcode(Db), sql);
}

Statement Connection::Prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled, and anything after it is ignored.
    const int rc = sqlite3_prepare_v2(Db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        Raise(sqlite3_extended_errcode(Db), sql);
    return Statement(*this, statement);
}

Statement Connection::PrepareUser(std::string_view sql)
{
    // Authorization runs while the statement compiles, so the flag only needs to cover this call.
    // It is cleared before the error check so that a failure cannot leave it set.
    UserMode = true;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(Db, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    UserMode = false;
    if (rc != SQLITE_OK)
        Raise(sqlite3_extended_errcode(Db), sql);
    // Text with only whitespace or comments compiles to no statement.
    if (statement == nullptr)
        throw EngineError(errSyntax, "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                                     "'UPDATE'.", "DAO.Database");
    // One statement only: a second one after ";" would escape translation.
    for (const char* p = tail; p && *p; ++p) {
        // Example: "SELECT 1; DROP TABLE x" reaches 'D' and throws. The compiled statement is
        // finalized first, because no Statement owns it yet.
        if (*p != ' ' && *p != ';' && *p != '\n' && *p != '\r' && *p != '\t') {
            sqlite3_finalize(statement);
            throw EngineError(errSyntax, "Characters found after end of SQL statement.", "DAO.Database");
        }
    }
    return Statement(*this, statement);
}

std::int64_t Connection::LastInsertRowid() const
{
    return sqlite3_last_insert_rowid(Db);
}

int Connection::Changes() const
{
    return sqlite3_changes(Db);
}

std::int64_t Connection::DataVersion() const
{
    // The statement is prepared once and cached. The value changes when another connection commits
    // to the file.
    if (!DataVersionQuery && sqlite3_prepare_v2(Db, "PRAGMA data_version", -1, &DataVersionQuery, nullptr) != SQLITE_OK)
        Raise(sqlite3_extended_errcode(Db), "PRAGMA data_version");
    const int rc = sqlite3_step(DataVersionQuery);
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(DataVersionQuery, 0) : -1;
    // The statement is reset before any raise, so the cached statement can run again.
    sqlite3_reset(DataVersionQuery);
    if (rc != SQLITE_ROW)
        Raise(sqlite3_extended_errcode(Db), "PRAGMA data_version");
    return version;
}

bool Connection::InTransaction() const
{
    // Autocommit is off inside BEGIN or an open savepoint.
    return sqlite3_get_autocommit(Db) == 0;
}

int Connection::Authorize(void* self, int action, const char* a, const char* /*b*/, const char* /*database*/,
                          const char* trigger)
{
    const auto* connection = static_cast<const Connection*>(self);
    // Statements the engine prepares itself pass unchecked. Only PrepareUser turns checking on.
    if (!connection->UserMode)
        return SQLITE_OK;
    // The engine's own triggers keep the catalog's counters.
    if (trigger && StartsWith(trigger, EngineObjectPrefix))
        return SQLITE_OK;
    const auto isCatalog = [](const char* table) {
        // Catalog tables are those with the engine's prefix or SQLite's own "sqlite_" tables.
        // Users may read them but not change them.
        return table && (StartsWith(table, EngineObjectPrefix) || StartsWith(table, "sqlite_"));
    };
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // For row changes, argument a holds the table name.
        return isCatalog(a) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    // A denial makes the statement fail to compile with SQLITE_AUTH, which Raise reports as
    // read-only.
    default:
        // Schema changes, ATTACH, PRAGMA and the rest are the engine's.
        return SQLITE_DENY;
    }
}

void Connection::Raise(int resultCode, std::string_view sql) const
{
    const std::string message = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(resultCode);
    const int primary = resultCode & 0xFF;
    const std::string statement(sql);
    // Example: "jet:11:Division by zero" has its second colon at 7, so the number is atoi("11")
    // and the description is "Division by zero". Without that colon the whole message becomes the
    // description.
    if (StartsWith(message, "jet:")) {
        const std::size_t colon = message.find(':', 4);
        const int number = std::atoi(message.substr(4, colon - 4).c_str());
        throw EngineError(number, colon == std::string::npos ? message : message.substr(colon + 1), "DAO.Database");
    }
    // Exact extended codes are checked first, then primary codes, then message texts. The last
    // step is a general error that carries the code.
    switch (resultCode) {
    case SQLITE_IOERR_DATA:  // a block of an encrypted file that fails its check
        throw EngineError(errCannotOpen,
                          "Cannot open database '" + FilePath + "'. It may not be a database that your application "
                          "recognizes, or the file may be corrupt.",
                          "DAO.Database");
    case SQLITE_CONSTRAINT_NOTNULL: {
        // "table.column", where the table's name may follow a prefix of the
        // engine's own ("jet.rebuild.Items.Must"): names hold no dots.
        const std::string detail = message.substr(message.find(':') + 2);
        const std::size_t dot = detail.rfind('.');
        const std::string table = dot == std::string::npos ? "" : AfterLastDot(detail.substr(0, dot));
        const std::string column = AfterLastDot(detail);
        // An optional hook chooses between the index error and the required-field error. Without
        // the hook, the field counts as required.
        const int number = NullErrorNumber ? NullErrorNumber(table, column) : errRequired;
        if (number == errIndexNull)
            throw EngineError(errIndexNull, "Index or primary key cannot contain a Null value.", "DAO.Database");
        throw EngineError(errRequired,
                          "The field '" + table + "." + column + "' cannot contain a Null value because the Required "
                          "property for this field is set to True. Enter a value in this field.",
                          "DAO.Database");
    }
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        throw EngineError(errDuplicateKey,
                          "The changes you requested to the table were not successful because they would create "
                          "duplicate values in the index, primary key, or relationship. Change the data in the field "
                          "or fields that contain duplicate data, remove the index, or redefine the index to permit "
                          "duplicate entries and try again.",
                          "DAO.Database");
    case SQLITE_CONSTRAINT_CHECK: {
        // The constraint name follows ": ". The optional SizeCheckField hook maps it to a field.
        // An empty result leaves the field out of the message.
        const std::string constraint = message.substr(message.find(':') + 2);
        const std::string field = SizeCheckField ? SizeCheckField(constraint) : std::string();
        throw EngineError(errFieldTooSmall,
                          "The field " + (field.empty() ? std::string() : Quoted(field) + " ")
                              + "is too small to accept the amount of data you attempted to add. Try inserting or "
                                "pasting less data.",
                          "DAO.Database");
    }
    default: break;
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EngineError(errLocked, "Couldn't update; currently locked by user 'Admin' on machine '" + FilePath + "'.",
                          "DAO.Database");
    case SQLITE_READONLY:
        throw EngineError(errReadOnly, "Cannot update. Database or object is read-only.", "DAO.Database");
    case SQLITE_FULL: throw EngineError(errDiskFull, "Not enough space on disk.", "DAO.Database");
    case SQLITE_NOTADB:
        throw EngineError(errUnrecognizedFormat, "Unrecognized database format '" + FilePath + "'.", "DAO.Database");
    case SQLITE_CORRUPT:
        throw EngineError(errCannotOpen,
                          "Cannot open database '" + FilePath + "'. It may not be a database that your application "
                          "recognizes, or the file may be corrupt.",
                          "DAO.Database");
    case SQLITE_CANTOPEN:
        throw EngineError(errFileNotFound, "Could not find file '" + FilePath + "'.", "DAO.Database");
    case SQLITE_AUTH:
        throw EngineError(errReadOnly, "Cannot update. Database or object is read-only. (" + message + ")",
                          "DAO.Database");
    case SQLITE_TOOBIG:
        throw EngineError(errFieldTooSmall, "The field is too small to accept the amount of data you attempted to add.",
                          "DAO.Database");
    default: break;
    }
    // 15 is the length of "no such table: ". "main.Items" is reported as 'Items'.
    if (StartsWith(message, "no such table: ")) {
        throw EngineError(errInputTableNotFound,
                          "The database engine cannot find the input table or query " + Quoted(AfterLastDot(message.substr(15)))
                              + ". Make sure it exists and that its name is spelled correctly.",
                          "DAO.Database");
    }
    if (StartsWith(message, "no such column: ")) {
        // 16 is the length of "no such column: ". An unknown column is reported as a missing
        // parameter.
        throw EngineError(errTooFewParameters, "Too few parameters. Expected 1. (Unknown field " + Quoted(message.substr(16)) + ")",
                          "DAO.Database");
    }
    if (StartsWith(message, "no such function: ")) {
        // 18 is the length of "no such function: ".
        throw EngineError(errSyntax, "Undefined function " + Quoted(message.substr(18)) + " in expression.",
                          "DAO.Database");
    }
    if (message.find("syntax error") != std::string::npos || StartsWith(message, "unrecognized token")
        || message.find("incomplete input") != std::string::npos) {
        throw EngineError(errSyntax, "Syntax error (" + message + ") in query expression " + Quoted(statement) + ".",
                          "DAO.Database");
    }
    if (StartsWith(message, "not authorized")) {
        throw EngineError(errReadOnly, "Cannot update. Database or object is read-only.", "DAO.Database");
    }
    throw EngineError(3000, "Reserved error (" + std::to_string(resultCode) + "); " + message, "DAO.Database");
}

// ---------------------------------------------------------------- Savepoint

Savepoint::Savepoint(Connection& connection, std::string_view name) : Db(connection), Name(QuoteIdentifier(name))
{
    // The name is quoted so that any text can be used as the savepoint's name.
    Db.Exec("SAVEPOINT " + Name);
}

Savepoint::~Savepoint()
{
    if (Done)
        return;
    try {
        // ROLLBACK TO keeps the savepoint on the stack, so RELEASE follows it. Errors are
        // swallowed because a destructor must not throw.
        Db.Exec("ROLLBACK TO " + Name + "; RELEASE " + Name);
    } catch (...) {
        // Nothing more can be done: the connection reports the failure next.
    }
}

void Savepoint::Commit()
{
    // Done is set only after RELEASE succeeds. If RELEASE throws, the destructor still rolls back.
    Db.Exec("RELEASE " + Name);
    Done = true;
}

// ---------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection& connection)
{
    sqlite3* db = connection.Handle();
    // Inside an open transaction nothing is begun, so the guard leaves the outer transaction
    // alone.
    if (!sqlite3_get_autocommit(db))
        return;
    if (!connection.BeginRead && sqlite3_prepare_v2(db, "BEGIN", -1, &connection.BeginRead, nullptr) != SQLITE_OK)
        connection.Raise(sqlite3_extended_errcode(db), "BEGIN");
    const int rc = sqlite3_step(connection.BeginRead);
    // The cached BEGIN is reset before its result is checked, so it can be reused.
    sqlite3_reset(connection.BeginRead);
    if (rc != SQLITE_DONE)
        connection.Raise(sqlite3_extended_errcode(db), "BEGIN");
    // Begun is set only once BEGIN has succeeded. It marks the transaction that this guard must
    // end.
    Begun = &connection;
}

ReadTransaction::~ReadTransaction()
{
    // If something else already ended the transaction, autocommit is back on and there is nothing
    // to end.
    if (!Begun || sqlite3_get_autocommit(Begun->Handle()))
        return;
    sqlite3* db = Begun->Handle();
    // If COMMIT cannot be prepared, ROLLBACK is run directly so the lock is still released.
    if (!Begun->EndRead && sqlite3_prepare_v2(db, "COMMIT", -1, &Begun->EndRead, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // It serves reads only, so ending it cannot lose anything; should the
    // commit fail, the rollback still lets go of the lock.
    if (sqlite3_step(Begun->EndRead) != SQLITE_DONE)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The reset lets the cached COMMIT run again for the next guard.
    sqlite3_reset(Begun->EndRead);
}

// ----------------------------------------------------------------- Helpers

bool JetLike(std::string_view pattern, std::string_view value)
{
    // Both sides are case-folded, so matching ignores case. The pattern is validated again on
    // every call.
    return Match(FoldedCodePoints(pattern), FoldedCodePoints(value));
}

} // namespace jet::sqlite
