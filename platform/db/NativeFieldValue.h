// The native values that fields exchange with their dataset (see
// TDataSet::GetNativeFieldData): which field types have one, and how a native
// value reads as a text or an automation date and back. Used by TField and
// TDataSet only.
#pragma once

#include "platform/db/TFieldDefs.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace platform::db {

// Asked on every field read: defined here, so that they inline.
inline bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}

inline bool IsFloatType(TFieldType type)
{
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

inline bool IsDateType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

inline bool HasNativeValue(TFieldType type)
{
    return IsIntegerType(type) || IsFloatType(type) || IsDateType(type) || type == ftBoolean;
}

inline double ReadDouble(const void* buffer)
{
    double value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

// The automation date of a native date, time or date-time value, and back.
double NativeToDateTime(TFieldType type, const void* buffer);
void DateTimeToNative(TFieldType type, double value, void* buffer);

// Native value of a field type to its text, and back (false when the text
// does not read as a value of that type).
std::string NativeToText(TFieldType type, const void* buffer);
bool TextToNative(TFieldType type, const std::string& text, void* buffer);

// Large enough for every native value.
using NativeBuffer = std::uint64_t;

} // namespace platform::db
