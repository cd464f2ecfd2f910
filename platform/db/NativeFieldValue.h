// The native values that fields exchange with their dataset (see
// TDataSet::GetNativeFieldData): which field types have one, and how a native
// value reads as a text or an automation date and back. Used by TField and
// TDataSet only.
#pragma once

#include "platform/db/TFieldDefs.h"

#include <cstdint>
#include <string>

namespace platform::db {

bool IsIntegerType(TFieldType type);
bool IsFloatType(TFieldType type);
bool IsDateType(TFieldType type);
bool HasNativeValue(TFieldType type);

double ReadDouble(const void* buffer);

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
