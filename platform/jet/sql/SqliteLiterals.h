// How SQLite's SQL writes names and values. The translation of the engine's
// SQL writes them, and so does every statement the engine builds itself.
#pragma once

#include <string>
#include <string_view>

namespace jet::sqlite {

// "name" with inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// 'text' with inner single quotes doubled.
std::string QuoteText(std::string_view text);
// A real number as SQL text that reads back the same double.
std::string RealLiteral(double value);

} // namespace jet::sqlite
