/*
 * Compiles a criteria text into a one-row SELECT whose parameters stand for a recordset's fields,
 * then evaluates it against one row at a time. The constructor has TranslateExpression swap each
 * field name for a numbered parameter and records which field fills it. Matches binds that row's
 * values into the same prepared statement and reads back 1 or 0. The statement is reset before and
 * after each use, so one Criteria serves any number of rows.
 */
#include "platform/jet/core/Criteria.h"

#include "platform/jet/Collation.h"
#include "platform/jet/sql/JetSql.h"

#include <algorithm>

namespace jet::impl {

Criteria::Criteria(sqlite::Connection& connection, const std::vector<FieldInfo>& fields, const std::string& text)
    : Source(text)
{
    const std::string expression = sql::TranslateExpression(
        text, [&](std::string_view /*qualifier*/, std::string_view name) -> std::optional<std::string> {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (!SameName(fields[i].Name, name))
                    continue;
                // Each occurrence of a field name gets its own parameter, even when a name
                // repeats: "A > 1 OR A < 0" yields ?1 and ?2, both mapped to A's index. The size
                // of FieldOfParameter is therefore the parameter count.
                FieldOfParameter.push_back(i);
                GuidField.push_back(fields[i].Type == dbGUID);
                const std::string parameter = "?" + std::to_string(FieldOfParameter.size());
                if (catalog::IsTextType(fields[i].Type))
                    return "(" + parameter + " COLLATE JET_NOCASE)";
                // As a currency column: a text with the column's order, so
                // that numbers it meets are compared with it exactly.
                if (fields[i].Type == dbCurrency)
                    return "(CAST(" + parameter + " AS TEXT) COLLATE JET_CURRENCY)";
                return parameter;
            }
            // A name that matches no field is left to the translator.
            return std::nullopt;
        },
        [&](std::string_view name) {
            // Second callback: answers whether a name is a currency field of this row.
            return std::any_of(fields.begin(), fields.end(),
                               [&](const FieldInfo& field) { return field.Type == dbCurrency && SameName(field.Name, name); });
        });
    if (expression.empty())
        Raise(errSyntax, "Syntax error in query expression ''.", RecordsetSource);
    // The CASE turns any result into 1 or 0, including NULL; a comparison with NULL therefore
    // counts as no match.
    Statement = connection.PrepareUser("SELECT CASE WHEN (" + expression + ") THEN 1 ELSE 0 END");
}

bool Criteria::Matches(RowView values)
{
    Statement.Reset();
    for (std::size_t p = 0; p < FieldOfParameter.size(); ++p) {
        const Variant& value = values[FieldOfParameter[p]];
        const int index = static_cast<int>(p) + 1;
        // substr(6, size - 7) drops the six-character "{guid " and the final "}". For "{guid {X}}"
        // (10 characters) it keeps "{X}". If GuidBytes cannot read that, the value is bound as
        // text below.
        if (GuidField[p] && value.VarType() == varString && value.AsString().rfind("{guid ", 0) == 0) {
            const std::string text = value.AsString();
            if (const auto bytes = sql::GuidBytes(text.substr(6, text.size() - 7))) {
                Statement.BindBlob(index, *bytes);
                continue;
            }
        }
        Statement.Bind(index, value);
    }
    // A step that yields no row also counts as no match.
    const bool matches = Statement.Step() && Statement.ColumnInt64(0) != 0;
    Statement.Reset();
    return matches;
}

} // namespace jet::impl
