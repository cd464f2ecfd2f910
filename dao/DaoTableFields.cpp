// The table component's field data: values of the active record read and
// written natively or as texts, and the engine's raw values and rows.
#include "dao/DaoTable.h"

#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"
#include "platform/system/DateTime.h"
#include "platform/system/FloatText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace DaoTableMessages;

namespace {

// The native value of a field from a kept engine value, where reading the
// value's text would give just that: 32-bit integers for integer fields,
// doubles whose text reads back exactly for number fields, Booleans for
// Boolean fields. False where the text is to be read.
bool KeptToNative(TFieldType type, const jet::Variant& kept, void* buffer)
{
    // Integers are written as 4 bytes, doubles as 8 and Booleans as 2, the same layouts
    // GetNativeFieldData's text path writes and GetFieldDataOfOtherTypes reads.
    const std::uint16_t varType = kept.VarType();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        if (varType != jet::varSmallint && varType != jet::varInteger && varType != jet::varByte)
            return false;
        {
            // The types taken all fit in 32 bits.
            const auto integer = static_cast<std::int32_t>(kept.AsInt64());
            std::memcpy(buffer, &integer, sizeof integer);
        }
        return true;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        if (varType != jet::varDouble)
            return false;
        {
            const double number = kept.AsDouble();
            // A double is used only when its text reads back to the same value, so reading the
            // kept value and reading its text give one result.
            if (!platform::FloatTextReadsBack(number))
                return false;
            std::memcpy(buffer, &number, sizeof number);
        }
        return true;
    case ftBoolean:
        if (varType != jet::varBoolean)
            return false;
        {
            const std::int16_t flag = kept.AsBoolean() ? 1 : 0;
            std::memcpy(buffer, &flag, sizeof flag);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Field data ---

void TDaoTable::StoreFieldText(TField& field, const std::string& text)
{
    // A handler that throws stops the store; otherwise the text is stored again below, this time
    // marked Changed.
    if (field.OnValidate) {
        // The handler reads the new value through the field; whether it
        // refuses it or not, the value it saw is taken back here.
        if (TDaoValue* value = FieldValue(field)) {
            const TDaoValue old = *value;
            value->SetText(text);
            const auto restore = [&] {
                if (TDaoValue* current = FieldValue(field))
                    *current = old;
            };
            try {
                field.OnValidate(field);
            } catch (...) {
                restore();
                throw;
            }
            restore();
        }
    }
    // Outside dsSetKey a read-only field refuses the write and sets FFieldWriteRefused, which
    // FieldChanged consumes so that no change notice follows.
    if (field.ReadOnly() && State() != dsSetKey) {
        FFieldWriteRefused = true;
        return;
    }
    if (TDaoValue* value = FieldValue(field)) {
        value->SetText(text);
        // Changed is what WriteChangedFields looks for when the record is posted.
        value->Changed = true;
    }
}

void TDaoTable::FieldChanged(TField& field)
{
    // std::exchange reads and clears the flag in one step, so only the one notice after a refused
    // write is skipped.
    if (std::exchange(FFieldWriteRefused, false))
        return;
    TDataSet::FieldChanged(field);
}

// A null buffer asks only whether a value is present. Otherwise a kept engine value is used when
// KeptToNative takes it, else the text is parsed by the field's type.
bool TDaoTable::GetNativeFieldData(const TField& field, void* buffer)
{
    const TDaoValue* value = FieldValue(field);
    if (!value)
        return false;
    if (!buffer)
        return !value->Empty();
    if (const jet::Variant* kept = value->Kept(); kept && KeptToNative(field.DataType(), *kept, buffer))
        return true;
    const std::string& text = value->Text();
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        // An empty text counts as no value for integers and numbers; the Boolean, date and GUID
        // converters receive it as it is.
        return !text.empty() && IntegerToBuffer(buffer, text);
    case ftBoolean:
        return BooleanToBuffer(buffer, text);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return !text.empty() && FloatToBuffer(buffer, text);
    case ftDate:
        return DateToBuffer(buffer, text);
    case ftTime:
        return TimeToBuffer(buffer, text);
    case ftDateTime:
        return DateTimeToBuffer(buffer, text);
    case ftBytes:
        if (IsGuidField(field))
            return GUIDToBuffer(buffer, text);
        // At most Size bytes are copied; a shorter text leaves the rest of the caller's buffer
        // untouched.
        std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.Size())));
        return !text.empty();
    default:
        return false;
    }
}

// A null value asks only for presence. String texts longer than a positive Size are cut by
// FitString, and an empty text reports no value; other types go to GetFieldDataOfOtherTypes.
bool TDaoTable::GetFieldData(const TField& field, std::string* value)
{
    const TDaoValue* stored = FieldValue(field);
    if (!stored)
        return false;
    if (!value)
        return !stored->Empty();
    if (field.DataType() != ftString)
        return GetFieldDataOfOtherTypes(field, stored, value);
    stored->CopyText(*value);
    if (field.Size() > 0 && value->size() > static_cast<std::size_t>(field.Size()))
        *value = FitString(field, *value);
    return !value->empty();
}

// Text-like types, GUID bytes included, return the stored text, and currency returns every digit
// when CurrencyTextOf accepts it; everything else is read as a native value and formatted as text.
bool TDaoTable::GetFieldDataOfOtherTypes(const TField& field, const TDaoValue* stored, std::string* value)
{
    switch (field.DataType()) {
    case ftBytes:
        if (!IsGuidField(field))
            break;
        [[fallthrough]];
    case ftMemo:
    case ftFmtMemo:
    case ftBlob:
    case ftGraphic:
    case ftVarBytes:
    case ftUnknown:
        *value = stored->Text();
        return !value->empty();
    case ftCurrency:
        // Every digit of the stored value, which a double would round.
        if (std::string exact; CurrencyTextOf(stored->Text(), exact)) {
            *value = exact;
            return true;
        }
        break;
    default:
        break;
    }
    // Numbers, Booleans and dates read through their native value.
    std::uint64_t native = 0;
    // Plain byte fields need Size bytes, none for a negative Size, instead of the eight that
    // native holds, which fit the integer, flag and double layouts.
    if (field.DataType() == ftBytes) {
        std::string bytes(static_cast<std::size_t>(std::max(field.Size(), 0)), '\0');
        const bool present = GetNativeFieldData(field, bytes.data());
        *value = present ? bytes : std::string();
        return present;
    }
    if (!GetNativeFieldData(field, &native))
        return false;
    double number = 0;
    std::int32_t integer = 0;
    std::int16_t flag = 0;
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        std::memcpy(&integer, &native, sizeof integer);
        *value = std::to_string(integer);
        break;
    case ftBoolean:
        std::memcpy(&flag, &native, sizeof flag);
        *value = flag ? "True" : "False";
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        std::memcpy(&number, &native, sizeof number);
        *value = platform::FloatToStr(number);
        break;
    default: {
        // For dates the native read above only checks presence; the stored text is re-read as a
        // day and a millisecond count, e.g. "5 1000" gives day 5 and 1000 ms, and any other form
        // gives false.
        int day = 0, milliseconds = 0;
        if (std::sscanf(stored->Text().c_str(), "%d %d", &day, &milliseconds) != 2)
            return false;
        *value = platform::DateTimeToStr(platform::TimeStampToDateTime({milliseconds, day}));
        break;
    }
    }
    return true;
}

// A null buffer, or a type not listed, yields empty text, which WriteChangedFields writes as Null.
// Every path ends in StoreFieldText, so validation and the read-only check apply.
void TDaoTable::SetNativeFieldData(TField& field, const void* buffer)
{
    std::string text;
    if (buffer) {
        std::int32_t integer = 0;
        std::int16_t flag = 0;
        double number = 0;
        switch (field.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            std::memcpy(&integer, buffer, sizeof integer);
            text = std::to_string(integer);
            break;
        case ftBoolean:
            std::memcpy(&flag, buffer, sizeof flag);
            text = flag ? "True" : "False";
            break;
        case ftFloat:
        case ftBCD:
            std::memcpy(&number, buffer, sizeof number);
            text = platform::FloatToStr(number);
            break;
        case ftCurrency:
            std::memcpy(&number, buffer, sizeof number);
            // Currency goes through CurrencyTextOfDouble, while float and BCD use FloatToStr.
            text = CurrencyTextOfDouble(number);
            break;
        case ftDate:
            text = BufferToDate(buffer);
            break;
        case ftTime:
            text = BufferToTime(buffer);
            break;
        case ftDateTime:
            text = BufferToDateTime(buffer);
            break;
        case ftBytes:
            text = IsGuidField(field) ? BufferToGUID(buffer)
                                      : std::string(static_cast<const char*>(buffer),
                                                    static_cast<std::size_t>(std::max(field.Size(), 0)));
            break;
        default:
            break;
        }
    }
    StoreFieldText(field, text);
}

// A null value clears the field. Text-like types store the text as given; byte fields are read as
// a GUID or padded to Size; other types are parsed, and a text that doesn't parse throws
// EConvertError.
void TDaoTable::SetFieldData(TField& field, const std::string* value)
{
    if (!value) {
        SetNativeFieldData(field, nullptr);
        return;
    }
    switch (field.DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftBlob:
    case ftGraphic:
    case ftVarBytes:
    case ftUnknown:
        StoreFieldText(field, *value);
        return;
    case ftBytes:
        if (IsGuidField(field)) {
            TGUID guid{};
            // A text beginning "{guid " is read from its seventh character, taking at most 38; any
            // other text is read whole.
            const std::string_view text =
                value->rfind("{guid ", 0) == 0 ? std::string_view(*value).substr(6, 38) : std::string_view(*value);
            if (!value->empty() && !TryStringToGUID(text, guid))
                DatabaseError(E2027);
            if (value->empty())
                SetNativeFieldData(field, nullptr);
            else
                SetNativeFieldData(field, guid.data());
        } else {
            std::string bytes = *value;
            // Padded with zero bytes or cut to Size: with Size 4, "ab" becomes "ab" plus two zero
            // bytes and "abcdef" becomes "abcd".
            bytes.resize(static_cast<std::size_t>(std::max(field.Size(), 0)), '\0');
            SetNativeFieldData(field, bytes.data());
        }
        return;
    default:
        break;
    }
    if (value->empty()) {
        SetNativeFieldData(field, nullptr);
        return;
    }
    // A typed text reads as the field's type: "12", "1.5", "True", a date.
    std::uint64_t native = 0;
    const TFieldType type = field.DataType();
    bool parsed = false;
    if (type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc) {
        int integer = 0;
        parsed = platform::TryStrToInt(*value, integer);
        std::int32_t stored = integer;
        std::memcpy(&native, &stored, sizeof stored);
    } else if (type == ftCurrency) {
        // Read digit by digit: a typed currency keeps every digit.
        std::string exact;
        if (CurrencyTextOf(*value, exact)) {
            StoreFieldText(field, exact);
            return;
        }
    } else if (type == ftFloat || type == ftBCD) {
        parsed = FloatToBuffer(&native, *value);
    } else if (type == ftBoolean) {
        // Only "True" or "False" pass, compared by SameText; "1" or "yes" is refused.
        parsed = platform::SameText(*value, "True") || platform::SameText(*value, "False");
        const std::int16_t flag = platform::SameText(*value, "True") ? 1 : 0;
        std::memcpy(&native, &flag, sizeof flag);
    } else if (IsDateFieldType(type)) {
        platform::TDateTime date = 0;
        parsed = platform::TryStrToDateTime(*value, date);
        const platform::TTimeStamp stamp = platform::DateTimeToTimeStamp(date);
        if (type == ftDate) {
            const std::int32_t day = stamp.Date;
            std::memcpy(&native, &day, sizeof day);
        } else if (type == ftTime) {
            const std::int32_t time = stamp.Time;
            std::memcpy(&native, &time, sizeof time);
        } else {
            // Date fields keep the day count, time fields the milliseconds of the day, and
            // date-times one double of both in milliseconds: day 2 and time 500 give 2 ×
            // MSecsPerDay + 500.
            const double milliseconds = double(stamp.Date) * platform::MSecsPerDay + stamp.Time;
            std::memcpy(&native, &milliseconds, sizeof milliseconds);
        }
    }
    // A currency text CurrencyTextOf refuses, or a type with no branch above, leaves parsed false
    // and reaches this throw.
    if (!parsed)
        throw platform::EConvertError("'" + *value + "' is not a valid value for field '" + field.FieldName() + "'");
    SetNativeFieldData(field, &native);
}

// --- Raw field values and rows ---

jet::Variant TDaoTable::GetRawFieldData(const std::string& fieldName)
{
    // Returns Null unless the cursor is open and bookmarkable, the field is known and there is an
    // active buffer. The recordset is moved to the active record and the value is read straight
    // from the engine, not from the buffer.
    if (!FCursorOpen || !FBookmarkable || !FindField(fieldName) || !ActiveDaoBuffer())
        return jet::Variant::Null();
    InternalSetToRecord(*ActiveDaoBuffer());
    return FRecordset->Fields().Item(fieldName)->Value();
}

// Writes straight to the engine under its own Edit and Update, outside the buffer's Changed
// values, and returns false under the same conditions where GetRawFieldData returns Null.
bool TDaoTable::SetRawFieldData(const std::string& fieldName, const jet::Variant& value)
{
    if (!FCursorOpen || !FBookmarkable || !FindField(fieldName) || !ActiveDaoBuffer())
        return false;
    InternalSetToRecord(*ActiveDaoBuffer());
    // A failing Edit is not passed on: the record is re-read and refreshed, and the write goes
    // ahead.
    try {
        FRecordset->Edit();
    } catch (...) {
        if (FRecordset->EditMode() != jet::dbEditInProgress)
            Quietly([&] { FRecordset->Move(0); });
        DaoInternalRefresh();
    }
    FRecordset->Fields().Item(fieldName)->SetValue(value);
    FRecordset->Update();
    return true;
}

jet::Variant TDaoTable::GetRows(int numRows)
{
    if (!FCursorOpen || !FBookmarkable)
        return jet::Variant::Null();
    if (Filtered() && OnFilterRecord)
        DatabaseError(E2063);
    TDaoRecordBuffer* record = ActiveDaoBuffer();
    if (!record)
        return jet::Variant::Null();
    InternalSetToRecord(*record);
    // The rows start at the active record. With a second dimension bounded 0 to 9, ten rows were
    // read and FCurrentPosition rises by 10.
    jet::Variant rows = FRecordset->GetRows(numRows);
    // The recordset stands after the rows it gave (the second dimension
    // counts them); counting the records here would move it back.
    if (rows.IsArray() && rows.Array() && rows.Array()->DimCount() == 2)
        FCurrentPosition += rows.Array()->HighBound(2) - rows.Array()->LowBound(2) + 1;
    // If Resync fails, the dataset goes to its first record and resyncs before the error is passed
    // on.
    try {
        Resync();
    } catch (...) {
        InternalFirst();
        Resync();
        throw;
    }
    return rows;
}
