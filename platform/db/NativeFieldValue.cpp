/*
 * Converts the raw buffers of integer, float, Boolean and date fields to texts and automation
 * dates and back, copying bytes with memcpy so buffers need no alignment. Dates are held as an
 * int32 day number, times as int32 milliseconds since midnight and date-times as a double of
 * milliseconds, all through the TTimeStamp functions of DateTime.h.
 */
#include "platform/db/NativeFieldValue.h"

#include "platform/system/DateTime.h"
#include "platform/system/FloatText.h"
#include "platform/system/TStringList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using platform::SameText;

namespace {

std::int32_t ReadInt32(const void* buffer)
{
    std::int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

} // namespace

namespace platform::db {

double NativeToDateTime(TFieldType type, const void* buffer)
{
    switch (type) {
    case ftDate:
        // The stored day is the time stamp's Date, so a stored DateDelta + 1 gives 1.0.
        return double(ReadInt32(buffer) - platform::DateDelta);
    case ftTime:
        // For example 43200000 milliseconds give 0.5, noon.
        return double(ReadInt32(buffer)) / platform::MSecsPerDay;
    default: {
        const double milliseconds = ReadDouble(buffer);
        const auto day = static_cast<int>(std::floor(milliseconds / platform::MSecsPerDay));
        // Floor keeps the time within the day for negative values; 1.5 days of milliseconds give
        // day 1, time 43200000.
        const auto time = static_cast<int>(std::llround(milliseconds - double(day) * platform::MSecsPerDay));
        return platform::TimeStampToDateTime({time, day});
    }
    }
}

void DateTimeToNative(TFieldType type, double value, void* buffer)
{
    const platform::TTimeStamp stamp = platform::DateTimeToTimeStamp(value);
    if (type == ftDate) {
        const std::int32_t day = stamp.Date;
        std::memcpy(buffer, &day, sizeof day);
    } else if (type == ftTime) {
        const std::int32_t time = stamp.Time;
        std::memcpy(buffer, &time, sizeof time);
    } else {
        const double milliseconds = double(stamp.Date) * platform::MSecsPerDay + stamp.Time;
        std::memcpy(buffer, &milliseconds, sizeof milliseconds);
    }
}

std::string NativeToText(TFieldType type, const void* buffer)
{
    if (IsIntegerType(type))
        return std::to_string(ReadInt32(buffer));
    if (IsFloatType(type))
        return platform::FloatToStr(ReadDouble(buffer));
    if (type == ftBoolean) {
        std::int16_t value = 0;
        std::memcpy(&value, buffer, sizeof value);
        // Any nonzero value reads as True.
        return value ? "True" : "False";
    }
    return platform::DateTimeToStr(NativeToDateTime(type, buffer));
}

bool TextToNative(TFieldType type, const std::string& text, void* buffer)
{
    if (IsIntegerType(type)) {
        int value = 0;
        if (!platform::TryStrToInt(text, value))
            return false;
        const std::int32_t stored = value;
        std::memcpy(buffer, &stored, sizeof stored);
        return true;
    }
    if (IsFloatType(type)) {
        std::string normal = text;
        // "1,5" becomes "1.5"; "1.234,5" becomes "1.234.5", which the end check below refuses.
        std::replace(normal.begin(), normal.end(), ',', '.');
        double value = 0;
        const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
        // Empty text and trailing characters, such as "2x", answer false without touching the
        // buffer.
        if (normal.empty() || error != std::errc() || end != normal.data() + normal.size())
            return false;
        std::memcpy(buffer, &value, sizeof value);
        return true;
    }
    if (type == ftBoolean) {
        std::int16_t value = 0;
        if (SameText(text, "True"))
            value = 1;
        else if (!SameText(text, "False"))
            return false;
        std::memcpy(buffer, &value, sizeof value);
        return true;
    }
    // The remaining types are dates; DateTimeToNative keeps only the part the type holds.
    platform::TDateTime value = 0;
    if (!platform::TryStrToDateTime(text, value))
        return false;
    DateTimeToNative(type, value, buffer);
    return true;
}

} // namespace platform::db
