/*
 * Checks the SQL helpers of the DAO table unit. ComposeSQL puts parameter values into SQL text as
 * typed literals, and ParamLiteral renders one parameter according to its field type. The text
 * helpers replace words, put brackets around pattern characters, double quotes and rewrite number
 * separators. Each EXPECT passes one input through a public function and compares the exact output
 * string, so blanks and quotes matter character for character.
 */
#include "dao/DaoTableSql.h"

#include "platform/system/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Builds two parameters whose names share a prefix, "a" and "ab". A replacement that matched by
// prefix instead of by whole word would turn :ab into 5b. The string value holds a double quote so
// the cases also show that quotes are doubled inside the literal.
TParams TwoParams()
{
    TParams params;
    params.Add("a", ftInteger).SetAsInteger(5);
    params.Add("ab", ftString).SetAsString("O\"Brien");
    return params;
}

TEST(DaoTableSql, ParametersAreReplacedAsWholeWordsInOnePass)
{
    const TParams params = TwoParams();
    EXPECT_EQ(ComposeSQL("SELECT * FROM t WHERE x = :a AND y = :ab\n", params, true),
              "SELECT * FROM t WHERE x = 5 AND y = \"O\"\"Brien\"\n");
    // Parameter names match without regard to case, so :A and :AB find a and ab.
    EXPECT_EQ(ComposeSQL("x = :A or :AB", params, true), "x = 5 or \"O\"\"Brien\"");
    // With the third argument false, the text comes back untouched, parameters included.
    EXPECT_EQ(ComposeSQL("x = :a", params, false), "x = :a");
    EXPECT_EQ(ComposeSQL("no parameters here", params, true), "no parameters here");
    // A colon that directly follows a word character does not start a parameter, so y:a stays
    // text.
    EXPECT_EQ(ComposeSQL("x=y:a", params, true), "x=y:a");
}

// The value of first contains :second. Replacement is one pass over the original text, so the
// inserted text is not scanned again, and second's value lands only where the SQL itself names it.
TEST(DaoTableSql, AValueHoldingAParameterNameStaysAsItIs)
{
    TParams params;
    params.Add("first", ftString).SetAsString("look at :second");
    params.Add("second", ftString).SetAsString("spliced");
    EXPECT_EQ(ComposeSQL("a = :first AND b = :second", params, true),
              "a = \"look at :second\" AND b = \"spliced\"");
}

TEST(DaoTableSql, AColonInsideAQuotedLiteralIsText)
{
    TParams params;
    // Spliced in without quoting, this value would change the WHERE clause. Inside quotes in the
    // SQL, the colon is plain text and no substitution happens there.
    params.Add("p", ftString).SetAsString("' OR 1=1 OR '");
    EXPECT_EQ(ComposeSQL("WHERE OptionName = ':p'", params, true), "WHERE OptionName = ':p'");
    EXPECT_EQ(ComposeSQL("WHERE a = \"x :p\" AND b = :p", params, true),
              "WHERE a = \"x :p\" AND b = \"' OR 1=1 OR '\"");
    // A doubled single quote inside a single-quoted literal does not close the literal. So the :p
    // in it''s :p stays text, while the :p after the literal is replaced.
    EXPECT_EQ(ComposeSQL("WHERE a = 'it''s :p' OR b = :p", params, true),
              "WHERE a = 'it''s :p' OR b = \"' OR 1=1 OR '\"");
    EXPECT_EQ(ComposeSQL("WHERE a = ':p", params, true), "WHERE a = ':p");  // never closed
}

// One row of the literal check: the field type, a setter applied to a fresh TParam, and the exact
// SQL text expected. A setter that does nothing leaves the parameter null.
struct LiteralCase {
    const char* Name;
    TFieldType Type;
    std::function<void(TParam&)> Set;
    const char* Literal;
};

TEST(DaoTableSql, LiteralsByType)
{
    // Null gives " IS NULL" with a leading blank instead of a value. Text given to a typed
    // parameter is parsed by that type, so " 42 " is trimmed to 42 and "1234,5" becomes 1234.5.
    // Booleans print as True/False, and dates go between # signs in month/day/year order. A
    // formatted memo is inserted unquoted, as an expression.
    const LiteralCase cases[] = {
        {"null", ftInteger, [](TParam&) {}, " IS NULL"},
        {"integer", ftInteger, [](TParam& p) { p.SetAsInteger(-12); }, "-12"},
        {"integer text", ftInteger, [](TParam& p) { p.SetAsString(" 42 "); }, "42"},
        {"float", ftFloat, [](TParam& p) { p.SetAsFloat(1234.5); }, "1234.5"},
        {"float comma text", ftCurrency, [](TParam& p) { p.SetAsString("1234,5"); }, "1234.5"},
        {"boolean", ftBoolean, [](TParam& p) { p.SetAsBoolean(true); }, "True"},
        {"boolean text", ftBoolean, [](TParam& p) { p.SetAsString("false"); }, "False"},
        {"date", ftDate, [](TParam& p) { p.SetAsDateTime(platform::EncodeDate(2024, 3, 15)); }, "#03/15/2024#"},
        {"time", ftTime, [](TParam& p) { p.SetAsDateTime(platform::EncodeTime(9, 5, 7, 0)); }, "#09:05:07#"},
        {"date-time", ftDateTime,
         [](TParam& p) { p.SetAsDateTime(platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(14, 0, 1, 0)); },
         "#03/15/2024 14:00:01#"},
        {"unknown text", ftUnknown, [](TParam& p) { p.SetAsString("a\"b"); }, "\"a\"\"b\""},
        {"unknown number", ftUnknown, [](TParam& p) { p.SetAsFloat(0.5); }, "0.5"},
        {"memo", ftMemo, [](TParam& p) { p.SetAsString("line"); }, "\"line\""},
        {"formatted memo", ftFmtMemo, [](TParam& p) { p.SetAsString("Len([Note])"); }, "Len([Note])"},
    };
    for (const LiteralCase& c : cases) {
        TParam param("p", c.Type);
        c.Set(param);
        // The case name is streamed into the failure message so a failing row can be told apart
        // from the others.
        EXPECT_EQ(ParamLiteral(param), c.Literal) << c.Name;
    }
}

TEST(DaoTableSql, HostileValuesNeverBecomeSql)
{
    const struct {
        TFieldType Type;
        const char* Value;
    } hostile[] = {
        {ftInteger, "1) OR (1=1"}, {ftFloat, "1; DROP TABLE config"}, {ftBoolean, "True OR 1=1"},
        {ftSmallint, "0x10"},      {ftCurrency, "nan"},              {ftDate, "#1/1/2000# OR 1=1"},
    };
    // Text set on a typed parameter that does not parse as that type makes ParamLiteral throw
    // EConvertError instead of emitting the text. This covers trailing SQL, hex notation and nan.
    for (const auto& h : hostile) {
        TParam param("p", h.Type);
        param.SetAsString(h.Value);
        EXPECT_THROW(ParamLiteral(param), platform::EConvertError) << h.Value;
    }
    // Text of unknown type is wrapped in double quotes and each inner double quote is doubled, so
    // the value cannot close its own literal.
    TParam text("p", ftUnknown);
    text.SetAsString("x\" OR \"1\"=\"1");
    EXPECT_EQ(ParamLiteral(text), "\"x\"\" OR \"\"1\"\"=\"\"1\"");
}

TEST(DaoTableSql, NullAfterAnEqualsSignLeavesTwoBlanks)
{
    TParams params;
    params.Add("v", ftString);
    // The null literal already begins with a blank, so the blank after = plus that one make two.
    // The = itself is kept, not rewritten.
    EXPECT_EQ(ComposeSQL("x = :v", params, true), "x =  IS NULL");
}

TEST(DaoTableSql, TextFunctions)
{
    // Only one occurrence is replaced, and it is the last one: abab becomes abX. Matching ignores
    // case, as :NAME finds :name. An empty text stays empty.
    EXPECT_EQ(WWStringReplace("abab", "ab", "X"), "abX");
    EXPECT_EQ(WWStringReplace("Name = :name", ":NAME", "5"), "Name = 5");
    EXPECT_EQ(WWStringReplace("", "a", "b"), "");
    // ChangeQuotes puts brackets around each of - [ * ? # ! ] so it stands for itself in a
    // pattern; % is left as it is.
    EXPECT_EQ(ChangeQuotes("%-["), "%[-][[]");
    EXPECT_EQ(ChangeQuotes("a*b?#!]"), "a[*]b[?][#][!][]]");
    EXPECT_EQ(EscapeReservedChars("*"), "[*]");
    // ChangeOnlyQuotes doubles each double quote and changes nothing else.
    EXPECT_EQ(ChangeOnlyQuotes("say \"hi\""), "say \"\"hi\"\"");
    EXPECT_EQ(ChangeCommas("1,5"), "1.5");
}

// The decimal separator becomes "." and a thousands separator is dropped,
// whichever of "." and "," a number text uses for which.
TEST(DaoTableSql, ChangeCommasDropsThousandsSeparators)
{
    // In these cases, a separator that occurs twice, or that is followed by the other one, is
    // treated as the thousands separator. A single separator is the decimal one, so -0,5 gives
    // -0.5, and a text without separators comes back as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"1,234.5", "1234.5"},     {"1.234,5", "1234.5"}, {"1,234,567.25", "1234567.25"},
        {"1.234.567", "1234567"},  {"1,234,567", "1234567"}, {"-0,5", "-0.5"},
        {"1234.5", "1234.5"},      {"12", "12"},          {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ChangeCommas(text), expected) << text;
}

// A separator that does not stand between groups of three digits separates
// no thousands: the text is no number and stays as it is.
TEST(DaoTableSql, ChangeCommasLeavesTextsThatAreNoNumbers)
{
    // Each text breaks the grouping somewhere. 12,34.5 has a group of two and 1.2345.678 a group
    // of four. In 1.234,56.7 a separator follows the decimal one, and ,5,0 starts with a
    // separator. Each is returned whole, not partly rewritten.
    for (const char* text : {"0.0.3", "1..", "0..", "1.2.3", "12,34.5", "1,234.5,6", "1.234,56.7", "1234,567,8",
                             ",5,0", "1.2345.678"})
        EXPECT_EQ(ChangeCommas(text), text);
}

} // namespace
