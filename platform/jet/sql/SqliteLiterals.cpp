/*
 * Writes names and texts in SQLite's quoted forms by doubling the delimiter inside them, and reals
 * as text that reads back as a real.
 */
#include "platform/jet/sql/SqliteLiterals.h"

#include <cstdio>

namespace jet::sqlite {

std::string QuoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string QuoteText(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string RealLiteral(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text = buffer;
    // "%.17g" writes 3.0 as "3", which SQLite would read as an integer, so ".0" is added; text
    // with a point, an exponent or an 'n' (as in "nan" or "inf") is left as it is.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace jet::sqlite
