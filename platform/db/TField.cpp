/*
 * Implements a dataset field's value access on the current record through its owning TDataSet.
 * Typed getters and setters exchange native values with the dataset when the field's type matches.
 * Otherwise they convert through AsString and SetAsString, so a mismatched type becomes a text
 * round trip. Each setter first checks the dataset's state with CheckEditing, then writes, then
 * calls FieldChanged. Blob fields use the dataset's blob stream when one is offered. Value and
 * SetValue dispatch on the type to the typed accessors, and RefreshLookupList fills the lookup
 * cache by walking the lookup dataset and restoring its position.
 */
#include "platform/db/TField.h"

#include "platform/db/NativeFieldValue.h"
#include "platform/db/TDataSet.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/DateTime.h"
#include "platform/system/FloatText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

using platform::db::DateTimeToNative;
using platform::db::IsDateType;
using platform::db::IsFloatType;
using platform::db::IsIntegerType;
using platform::db::NativeBuffer;
using platform::db::NativeToDateTime;
using platform::db::ReadDouble;
using platform::db::TextToNative;

namespace {

// Types whose Value is a byte array; unlike IsBlob it includes ftBytes and ftVarBytes and leaves
// out the memo types.
bool IsBytesType(TFieldType type)
{
    return type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftParadoxOle
        || type == ftDBaseOle || type == ftTypedBinary;
}

// Always throws; any type that is not integer, float or boolean is reported as a date and time.
[[noreturn]] void NotAValue(const std::string& text, TFieldType type)
{
    const char* what = IsIntegerType(type) ? "integer value"
        : IsFloatType(type)                ? "floating point value"
        : type == ftBoolean                ? "boolean value"
                                           : "date and time";
    throw platform::EConvertError("'" + text + "' is not a valid " + what);
}

} // namespace

// A field made from a definition keeps the defaults Kind fkData and Persistent false.
TField::TField(TDataSet& dataSet, const TFieldDef& definition, int fieldNo)
    : Owner(dataSet)
    , Name(definition.Name)
    , Type(definition.DataType)
    , Width(definition.Size)
    , IsRequired(definition.Required)
    , Number(fieldNo)
{
}

// A declared field is never required and has FieldNo 0 until the dataset assigns it.
TField::TField(TDataSet& dataSet, std::string name, TFieldType dataType, TFieldKind kind, int size)
    : Owner(dataSet)
    , Name(std::move(name))
    , Type(dataType)
    , Width(size)
    , IsRequired(false)
    , Number(0)
    , Kind(kind)
    , Persistent(true)
{
}

std::string TField::AsString() const
{
    // Calculated blobs skip the stream; a null stream from the dataset falls through to the text
    // read below.
    if (IsBlob() && !IsCalculated()) {
        // A read stream leaves the field as it is.
        if (auto stream = Owner.CreateBlobStream(const_cast<TField&>(*this), bmRead))
            return stream->ReadRest();
    }
    std::string value;
    // A false result means null or no current record; clearing guarantees "" even if the dataset
    // touched the buffer.
    if (!Owner.ReadFieldData(*this, &value))
        value.clear();
    return value;  // one object returned, built in place
}

void TField::LoadFromStream(std::istream& stream)
{
    // Checked before anything is read, so the stream path is refused outside editing states as
    // well.
    CheckEditing();
    std::unique_ptr<TStream> blob = IsBlob() ? Owner.CreateBlobStream(*this, bmWrite) : nullptr;
    // Non-blob fields, and blobs without a stream, take the whole input as one text, which
    // SetAsString fits and stores.
    if (!blob) {
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        SetAsString(bytes.str());
        return;
    }
    char block[65536];
    // The last short block makes read() fail but leaves gcount above zero, so it is still written;
    // gcount never exceeds 65536, so the int cast holds.
    while (stream.read(block, sizeof block) || stream.gcount() > 0)
        blob->Write(block, static_cast<int>(stream.gcount()));
}

void TField::SaveToStream(std::ostream& stream) const
{
    // Raw bytes of the text; a null value writes nothing.
    const std::string bytes = AsString();
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TField::LoadFromFile(const std::string& fileName)
{
    // Binary mode keeps the bytes unchanged for blob data.
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EDatabaseError("Cannot open file \"" + fileName + "\"");
    LoadFromStream(file);
}

void TField::SaveToFile(const std::string& fileName) const
{
    platform::WriteFileAtomically(fileName, AsString());
}

void TField::CheckEditing() const
{
    const TDataSetState state = Owner.State();
    // Calculated and lookup fields are writable only while the dataset computes them
    // (dsCalcFields).
    if (IsCalculated()) {
        if (state != dsCalcFields)
            throw EDatabaseError("Field '" + Name + "' cannot be modified");
        return;
    }
    if (state != dsEdit && state != dsInsert && state != dsSetKey)
        throw EDatabaseError("Dataset not in edit or insert mode");
}

std::string TField::DisplayText()
{
    std::string text = AsString();
    // The handler receives the AsString text and may replace it in place.
    if (OnGetText)
        OnGetText(*this, text, true);
    return text;
}

std::string TField::Text()
{
    std::string text = AsString();
    if (OnGetText)
        OnGetText(*this, text, false);
    return text;
}

void TField::SetText(const std::string& text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

int TField::AsInteger() const
{
    if (IsIntegerType(Type)) {
        std::int32_t value = 0;
        return Owner.ReadNativeFieldData(*this, &value) ? value : 0;
    }
    if (IsFloatType(Type)) {
        // nearbyint uses the current rounding mode; under the default, 2.5 becomes 2.
        const double value = std::nearbyint(AsFloat());
        // The negated test also rejects NaN; 3e9, for example, falls outside int32 and raises.
        if (!(value >= -2147483648.0 && value <= 2147483647.0))
            NotAValue(AsString(), ftInteger);
        return static_cast<int>(value);
    }
    if (Type == ftBoolean)
        return AsBoolean() ? 1 : 0;
    const std::string text = AsString();
    // Text fields parse with StrToInt; an empty (null) text reads as 0.
    return text.empty() ? 0 : platform::StrToInt(text);
}

void TField::SetAsInteger(int value)
{
    // A float or text field receives the decimal text, e.g. "42".
    if (!IsIntegerType(Type)) {
        SetAsString(std::to_string(value));
        return;
    }
    CheckEditing();
    const std::int32_t stored = value;
    Owner.WriteNativeFieldData(*this, &stored);
    Owner.FieldChanged(*this);
}

double TField::AsFloat() const
{
    if (IsFloatType(Type)) {
        double value = 0;
        return Owner.ReadNativeFieldData(*this, &value) ? value : 0.0;
    }
    if (IsIntegerType(Type))
        return AsInteger();
    // A date field returns its automation date number.
    if (IsDateType(Type))
        return AsDateTime();
    const std::string text = AsString();
    if (text.empty())
        return 0;
    // The text is parsed into a native float buffer and read back as a double.
    NativeBuffer buffer = 0;
    if (!TextToNative(ftFloat, text, &buffer))
        NotAValue(text, ftFloat);
    return ReadDouble(&buffer);
}

void TField::SetAsFloat(double value)
{
    if (!IsFloatType(Type)) {
        if (IsIntegerType(Type))
            SetAsInteger(static_cast<int>(std::nearbyint(value)));
        else
            SetAsString(platform::FloatToStr(value));
        return;
    }
    CheckEditing();
    // Float, BCD and currency fields all receive the native double.
    Owner.WriteNativeFieldData(*this, &value);
    Owner.FieldChanged(*this);
}

bool TField::AsBoolean() const
{
    if (Type == ftBoolean) {
        std::int16_t value = 0;
        // The native boolean is 16 bits; any nonzero value reads as true.
        return Owner.ReadNativeFieldData(*this, &value) && value != 0;
    }
    const std::string text = AsString();
    if (text.empty())
        return false;
    NativeBuffer buffer = 0;
    if (!TextToNative(ftBoolean, text, &buffer))
        NotAValue(text, ftBoolean);
    std::int16_t value = 0;
    // Only the first two bytes of the parsed buffer carry the boolean.
    std::memcpy(&value, &buffer, sizeof value);
    return value != 0;
}

void TField::SetAsBoolean(bool value)
{
    if (Type != ftBoolean) {
        // Other fields store the words "True" or "False".
        SetAsString(value ? "True" : "False");
        return;
    }
    CheckEditing();
    const std::int16_t stored = value ? 1 : 0;
    Owner.WriteNativeFieldData(*this, &stored);
    Owner.FieldChanged(*this);
}

double TField::AsDateTime() const
{
    if (IsDateType(Type)) {
        NativeBuffer buffer = 0;
        // NativeToDateTime decodes by Type, so date, time and datetime layouts differ; null reads
        // as 0.0.
        return Owner.ReadNativeFieldData(*this, &buffer) ? NativeToDateTime(Type, &buffer) : 0.0;
    }
    const std::string text = AsString();
    return text.empty() ? 0.0 : platform::StrToDateTime(text);
}

void TField::SetAsDateTime(double value)
{
    // A date that does not exist is refused as its text would be.
    if (!platform::IsValidDateTime(value))
        NotAValue(platform::FloatToStr(value), ftDateTime);
    // The validity check above comes first, so it applies to every field type.
    if (!IsDateType(Type)) {
        SetAsString(platform::DateTimeToStr(value));
        return;
    }
    CheckEditing();
    NativeBuffer buffer = 0;
    DateTimeToNative(Type, value, &buffer);
    Owner.WriteNativeFieldData(*this, &buffer);
    Owner.FieldChanged(*this);
}

void TField::SetAsString(const std::string& value)
{
    CheckEditing();
    const std::string kept = FitText(value);
    Owner.WriteFieldData(*this, &kept);
    Owner.FieldChanged(*this);
}

std::string TField::FitText(const std::string& value) const
{
    // Only string fields with a positive width are trimmed; other types keep the text whole.
    return Type == ftString && Width > 0 ? Owner.FitString(*this, value) : value;
}

bool TField::IsNull() const
{
    // A null buffer asks only whether a value exists.
    return !Owner.ReadFieldData(*this, nullptr);
}

void TField::Clear()
{
    CheckEditing();
    // Writing a null buffer stores the null value.
    Owner.WriteFieldData(*this, nullptr);
    Owner.FieldChanged(*this);
}

jet::Variant TField::Value() const
{
    // Null is settled here, so the typed getters below always see a value.
    if (IsNull())
        return jet::Variant::Null();
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return AsInteger();
    case ftFloat:
    case ftBCD:
        return AsFloat();
    case ftCurrency: {
        // The field's text keeps every digit where the dataset keeps them;
        // a double would round a large value.
        const jet::Variant text(AsString());
        // If the text does not parse as scaled currency, the double below is used, which may
        // round.
        try {
            return jet::Variant::CurrencyScaled(text.AsCurrencyScaled());
        } catch (const jet::EVariantError&) {
            return jet::Variant::Currency(AsFloat());
        }
    }
    case ftBoolean:
        return AsBoolean();
    case ftDate:
    case ftTime:
    case ftDateTime:
        return jet::Variant::Date(AsDateTime());
    default:
        // Bytes types become byte-array variants; every other type becomes text.
        return IsBytesType(Type) ? jet::Variant::Bytes(AsString()) : jet::Variant(AsString());
    }
}

void TField::SetValue(const jet::Variant& value)
{
    if (value.IsClear()) {
        Clear();
        return;
    }
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        SetAsInteger(value.AsInteger());
        break;
    // Numeric variants other than currency go through a double.
    case ftCurrency:
        // A currency or text value goes on as its text, every digit kept.
        if (value.VarType() == jet::varCurrency || value.VarType() == jet::varString)
            SetAsString(jet::Variant::CurrencyScaled(value.AsCurrencyScaled()).AsString());
        else
            SetAsFloat(value.AsDouble());
        break;
    case ftFloat:
    case ftBCD:
        SetAsFloat(value.AsDouble());
        break;
    case ftBoolean:
        SetAsBoolean(value.AsBoolean());
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        // A text variant is stored as text for the dataset to parse; other variants go through
        // AsDate.
        if (value.VarType() == jet::varString)
            SetAsString(value.AsString());
        else
            SetAsDateTime(value.AsDate());
        break;
    default:
        SetAsString(IsBytesType(Type) ? value.AsBytes() : value.AsString());
        break;
    }
}

// Builds one text per key value, so a single value gives a one-element key; stops at the first
// Null and returns false, leaving key partly filled for the caller to discard.
bool TField::LookupListKey(const jet::Variant& keyValues, std::vector<std::string>& key)
{
    key.clear();
    const auto add = [&](const jet::Variant& value) {
        if (value.IsClear())
            return false;
        key.push_back(value.AsString());
        return true;
    };
    if (!keyValues.IsArray())
        return add(keyValues);
    const jet::SafeArray& array = *keyValues.Array();
    for (int i = array.LowBound(); i <= array.HighBound(); ++i)
        if (!add(array.Get({i})))
            return false;
    return true;
}

void TField::RefreshLookupList()
{
    // Cleared first, so a missing or inactive lookup dataset leaves the list empty.
    LookupList.clear();
    if (!LookupDataSet || !LookupDataSet->Active())
        return;
    TDataSet& lookup = *LookupDataSet;
    // Controls stay disabled while the cursor walks; the bookmark and EnableControls are restored
    // on both the normal and the exception path.
    lookup.DisableControls();
    const TDataSet::TBookmark position = lookup.GetBookmark();
    try {
        std::vector<std::string> key;
        // Records with a Null key are skipped; emplace keeps the first record of a duplicate key.
        for (lookup.First(); !lookup.Eof(); lookup.Next())
            if (LookupListKey(lookup.FieldValues(LookupKeyFields), key))
                LookupList.emplace(key, lookup.FieldByName(LookupResultField).Value());
    } catch (...) {
        if (!position.empty())
            lookup.GotoBookmark(position);
        lookup.EnableControls();
        throw;
    }
    if (!position.empty())
        lookup.GotoBookmark(position);
    lookup.EnableControls();
}
