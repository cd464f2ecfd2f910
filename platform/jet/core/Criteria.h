// The criteria of Find, Filter and the search of a recordset, evaluated by
// SQLite on one row's values at a time, so that they mean what they mean in a
// WHERE clause.
#pragma once

#include "platform/jet/core/RecordsetCursor.h"
#include "platform/jet/core/SqliteConnection.h"

#include <string>
#include <vector>

namespace jet::impl {

// The values of one row, where a recordset keeps them.
struct RowView {
    const Variant* Data = nullptr;
    std::size_t Size = 0;
    bool Found = false;  // false: the row is gone from the file
    const Variant& operator[](std::size_t i) const { return Data[i]; }
    std::vector<Variant> Copy() const { return std::vector<Variant>(Data, Data + Size); }
};

// A criteria text compiled to a statement over one row's values.
class Criteria {
public:
    // On a connection of the engine's own (any that has its functions).
    Criteria(sqlite::Connection& connection, const std::vector<FieldInfo>& fields, const std::string& text);
    bool Matches(RowView values);
    const std::string& Text() const { return Source; }

private:
    std::string Source;
    sqlite::Statement Statement;
    std::vector<std::size_t> FieldOfParameter;
    // A GUID field's value, held as "{guid {...}}", is compared as its bytes.
    std::vector<bool> GuidField;
};

} // namespace jet::impl
