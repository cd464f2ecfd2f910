/*
 * Implements the engine variant's factories, conversions and equality, and the SafeArray storage
 * that arrays travel in. Each conversion switches on the type word. Integers, booleans and scaled
 * currency sit in Integer, floats and dates in Real, text in Text, and arrays behind a shared
 * SafeArray pointer. The header's inline AsInt64 and AsDouble fall back to ConvertedInt64 and
 * ConvertedDouble for every other type. Text is read as a number after trimming spaces and one
 * leading '+', then as the words True and False. A value that converts to nothing raises
 * EVariantError through CannotConvert.
 */
#include "platform/jet/Variant.h"

#include "platform/jet/DecimalText.h"

#include "platform/system/DateTime.h"
#include "platform/system/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace jet {
namespace {

// Names the type word in error messages. Any word with the varArray bit reads "Array" whatever its
// element type, and a word with no case here reads "Unknown".
std::string TypeName(std::uint16_t type)
{
    if (type & varArray)
        return "Array";
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varString: return "String";
    case varBoolean: return "Boolean";
    case varByte: return "Byte";
    case varInt64: return "Int64";
    default: return "Unknown";
    }
}

// Always throws, so each conversion switch can end in it with no return after it.
[[noreturn]] void CannotConvert(std::uint16_t from, const char* to)
{
    throw EVariantError("Could not convert variant of type (" + TypeName(from) + ") into type (" + to + ")");
}

// Trims spaces only, then one '+', which from_chars would refuse. The rest must be consumed whole:
// "  +2.5 " gives 2.5, while "2.5x", an all-space text or a number beyond double range fails.
bool ParseDouble(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Compares byte by byte with std::tolower, casting to unsigned char first so UTF-8 bytes above 127
// are valid arguments. Texts of different length never match.
bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Rounds half to even, as the automation conversions to integers do.
std::int64_t RoundToInteger(double value, std::uint16_t from, const char* to, double low, double high)
{
    // NaN and infinities are a failed conversion, not an overflow.
    if (!std::isfinite(value))
        CannotConvert(from, to);
    // nearbyint follows the current rounding mode, ties to even by default: 2.5 gives 2, 3.5 gives
    // 4, -2.5 gives -2.
    const double rounded = std::nearbyint(value);
    // The bounds are checked on the rounded value and are inclusive.
    if (rounded < low || rounded > high)
        throw EVariantError("Overflow while converting variant of type (" + TypeName(from) + ") into type ("
                            + to + ")");
    return static_cast<std::int64_t>(rounded);
}

// Seven significant digits, what a float holds: 0.1f, stored as 0.100000001490116..., prints
// "0.1".
std::string SingleText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    return buffer;
}

} // namespace

// A boolean is stored as 1 or 0, yet the numeric conversions give -1 for true.
Variant::Variant(bool value) : Type(varBoolean), Integer(value ? 1 : 0) {}
Variant::Variant(int value) : Type(varInteger), Integer(value) {}
Variant::Variant(std::int64_t value) : Type(varInt64), Integer(value) {}
Variant::Variant(double value) : Type(varDouble), Real(value) {}
// A null pointer makes an empty text rather than failing.
Variant::Variant(const char* text) : Type(varString), Text(text ? text : "") {}
Variant::Variant(std::string text) : Type(varString), Text(std::move(text)) {}
Variant::Variant(std::string_view text) : Type(varString), Text(text) {}

// A default variant retagged, so Null carries no payload.
Variant Variant::Null()
{
    Variant v;
    v.Type = varNull;
    return v;
}

Variant Variant::Smallint(std::int16_t value)
{
    // The int constructor stores the value in Integer and retagging gives it the smallint word;
    // Byte, Single and Date follow the same pattern.
    Variant v(static_cast<int>(value));
    v.Type = varSmallint;
    return v;
}

Variant Variant::Byte(std::uint8_t value)
{
    Variant v(static_cast<int>(value));
    v.Type = varByte;
    return v;
}

Variant Variant::Single(float value)
{
    // The float widens exactly into Real, so AsDouble later returns the float's own value,
    // 0.100000001490116... for 0.1f.
    Variant v(static_cast<double>(value));
    v.Type = varSingle;
    return v;
}

Variant Variant::Currency(double value)
{
    // The double's shortest text is the number it was written as (2.00005,
    // not 2.0000499999...): that is what is rounded.
    char digits[32];
    // to_chars with no format writes the shortest text that reads back as the same double. For a
    // non-finite value it writes inf or nan, and the check below raises before that text is read.
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    std::int64_t scaled = 0;
    // A non-finite value, or a text for which ReadCurrencyText does not return Value, raises the
    // overflow error.
    if (!std::isfinite(value)
        || ReadCurrencyText(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)), scaled)
            != DecimalRead::Value)
        throw EVariantError("Overflow while converting to type (Currency)");
    return CurrencyScaled(scaled);
}

// Integer holds the value times 10000, so 1.5 is 15000; Real stays 0.
Variant Variant::CurrencyScaled(std::int64_t tenThousandths)
{
    Variant v;
    v.Type = varCurrency;
    v.Integer = tenThousandths;
    return v;
}

Variant Variant::Date(double automationDate)
{
    Variant v(automationDate);
    v.Type = varDate;
    return v;
}

Variant Variant::Bytes(std::string_view bytes)
{
    // An empty string makes a vector with bounds 0 .. -1, holding no elements.
    return FromArray(SafeArray::FromBytes(bytes));
}

Variant Variant::FromArray(std::shared_ptr<SafeArray> array)
{
    Variant v;
    // A null array gives an Empty variant, not an array.
    if (!array)
        return v;
    // A byte array's word is 0x2000 | 17, the form AsBytes and SameValue look for.
    v.Type = static_cast<std::uint16_t>(varArray | array->ElementType());
    v.ArrayValue = std::move(array);
    return v;
}

Variant Variant::BareArray(std::shared_ptr<SafeArray> array)
{
    Variant v;
    // The type word is set even when `array` is null, leaving an array-typed variant whose Array()
    // is null.
    v.Type = varArray;
    v.ArrayValue = std::move(array);
    return v;
}

std::string Variant::AsString() &&
{
    // Moves the text out, leaving this variant's Text moved-from. Other types go through the const
    // overload.
    if (Type == varString)
        return std::move(Text);
    return static_cast<const Variant&>(*this).AsString();
}

void Variant::AssignString(std::string& text) const
{
    // assign copies into the caller's existing capacity. Other types build a new string that is
    // move-assigned, so that storage is not reused.
    if (Type == varString)
        text.assign(Text);
    else
        text = AsString();
}

std::string Variant::AsString() const&
{
    switch (Type) {
    case varEmpty: return "";
    case varString: return Text;
    case varBoolean: return Integer ? "True" : "False";
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64: return std::to_string(Integer);
    case varSingle: return SingleText(Real);
    case varDouble: return platform::FloatToStr(Real);
    case varCurrency: return CurrencyText(Integer);
    case varDate: return platform::DateTimeToStr(Real);
    // Null, any word carrying varArray, varVariant and unknown words all raise here, since none
    // matches a case label.
    default: CannotConvert(Type, "String");
    }
}

// Covers every type. AsInt64 reaches it only for types other than the four integer ones.
std::int64_t Variant::ConvertedInt64() const
{
    switch (Type) {
    case varEmpty: return 0;
    case varBoolean: return Integer ? -1 : 0;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64: return Integer;
    case varSingle:
    case varDouble:
    case varDate:
        return RoundToInteger(Real, Type, "Int64", -9.2233720368547748e18, 9.2233720368547748e18);
    case varCurrency: {
        // Division and remainder truncate toward zero, so rest carries the value's sign: 25000
        // gives 2, 35000 gives 4, 15001 gives 2, -25000 gives -2, -35000 gives -4.
        const std::int64_t whole = Integer / 10000;
        const std::int64_t rest = Integer % 10000;
        // Half to even, as with the other types.
        if (rest > 5000 || (rest == 5000 && (whole % 2) != 0))
            return whole + 1;
        if (rest < -5000 || (rest == -5000 && (whole % 2) != 0))
            return whole - 1;
        return whole;
    }
    case varString: {
        // The exact integer parse comes first, so digits beyond a double's precision survive:
        // "9007199254740993" stays exact. Text with a fraction or beyond int64 goes to the double
        // path, where "2.5" rounds to 2 and "1e20" raises overflow.
        std::int64_t value = 0;
        std::string_view text = Text;
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size())
            return value;
        double real = 0;
        if (ParseDouble(Text, real))
            return RoundToInteger(real, Type, "Int64", -9.2233720368547748e18, 9.2233720368547748e18);
        // The words are matched on the trimmed text, so " TRUE " gives -1.
        if (SameTextIgnoringAsciiCase(text, "true"))
            return -1;
        if (SameTextIgnoringAsciiCase(text, "false"))
            return 0;
        CannotConvert(Type, "Int64");
    }
    default: CannotConvert(Type, "Int64");
    }
}

// Converts through AsInt64, so fractions are already rounded half to even: "2147483647.5" rounds
// to 2147483648 and raises overflow here.
std::int32_t Variant::AsInteger() const
{
    const std::int64_t value = AsInt64();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EVariantError("Overflow while converting variant of type (" + TypeName(Type)
                            + ") into type (Integer)");
    return static_cast<std::int32_t>(value);
}

double Variant::ConvertedDouble() const
{
    switch (Type) {
    case varEmpty: return 0;
    case varBoolean: return Integer ? -1 : 0;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64: return static_cast<double>(Integer);
    case varSingle:
    case varDouble:
    case varDate: return Real;
    // 15000 becomes 1.5; very large scaled values may lose their lowest digits in the double.
    case varCurrency: return static_cast<double>(Integer) / 10000.0;
    case varString: {
        // Number first, then the words. Here the words are matched against the whole text, spaces
        // included.
        double value = 0;
        if (ParseDouble(Text, value))
            return value;
        if (SameTextIgnoringAsciiCase(Text, "true"))
            return -1;
        if (SameTextIgnoringAsciiCase(Text, "false"))
            return 0;
        CannotConvert(Type, "Double");
    }
    default: CannotConvert(Type, "Double");
    }
}

bool Variant::AsBoolean() const
{
    switch (Type) {
    case varEmpty: return false;
    case varBoolean:
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
    // Currency is nonzero exactly when its scaled integer is.
    case varCurrency: return Integer != 0;
    case varSingle:
    case varDouble:
    // NaN compares unequal to 0, so it is true.
    case varDate: return Real != 0;
    case varString: {
        // The words are tried before numbers. After them any number decides by being nonzero, so
        // "0.0" is false and "-3" true.
        if (SameTextIgnoringAsciiCase(Text, "true"))
            return true;
        if (SameTextIgnoringAsciiCase(Text, "false"))
            return false;
        double value = 0;
        if (ParseDouble(Text, value))
            return value != 0;
        CannotConvert(Type, "Boolean");
    }
    default: CannotConvert(Type, "Boolean");
    }
}

double Variant::AsDate() const
{
    // Text is read as date text first, and only then as a plain day count. Other types take
    // AsDouble, so Empty is day 0 and Null raises.
    if (Type == varString) {
        platform::TDateTime value = 0;
        if (platform::TryStrToDateTime(Text, value))
            return value;
        double number = 0;
        if (ParseDouble(Text, number))
            return number;
        CannotConvert(Type, "Date");
    }
    return AsDouble();
}

std::int64_t Variant::AsCurrencyScaled() const
{
    switch (Type) {
    case varCurrency: return Integer;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
        // The limits are the int64 bounds divided by 10000, truncated, so whatever passes
        // multiplies without overflow: 922337203685477 passes, 922337203685478 raises.
        if (Integer > std::numeric_limits<std::int64_t>::max() / 10000
            || Integer < std::numeric_limits<std::int64_t>::min() / 10000)
            throw EVariantError("Overflow while converting variant of type (" + TypeName(Type)
                                + ") into type (Currency)");
        return Integer * 10000;
    case varString: {
        // Every digit of the text counts: no double stands between.
        std::int64_t scaled = 0;
        // Overflow raises at once. NotANumber falls through to the AsDouble path below, where
        // "True" and "False" still convert and anything else raises.
        switch (ReadCurrencyText(Text, scaled)) {
        case DecimalRead::Value: return scaled;
        case DecimalRead::Overflow:
            throw EVariantError("Overflow while converting variant of type (String) into type (Currency)");
        case DecimalRead::NotANumber: break;
        }
        break;
    }
    default: break;
    }
    // Single, Double, Date, Boolean, Empty and unreadable text go through Currency(double). Null
    // and arrays raise inside AsDouble.
    return Currency(AsDouble()).Integer;
}

std::string Variant::AsBytes() const
{
    // Only the varArray | varByte word qualifies, so a bare-array variant holding bytes raises. A
    // text gives its UTF-8 bytes unchanged.
    if (Type == (varArray | varByte) && ArrayValue)
        return ArrayValue->Bytes();
    if (Type == varString)
        return Text;
    CannotConvert(Type, "Bytes");
}

bool Variant::operator==(const Variant& other) const
{
    // Type words must match exactly: Integer 1 and Int64 1, or Double 1.0 and Integer 1, are
    // unequal.
    if (Type != other.Type)
        return false;
    if (IsArray())
        return ArrayValue == other.ArrayValue;
    switch (Type) {
    case varEmpty:
    case varNull: return true;
    case varString: return Text == other.Text;
    case varSingle:
    case varDouble:
    // A plain double comparison: NaN never equals itself, and 0.0 equals -0.0.
    case varDate: return Real == other.Real;
    // Integers, booleans, bytes and currency compare their Integer.
    default: return Integer == other.Integer;
    }
}

void Variant::SetText(std::string_view text)
{
    Type = varString;
    // Appending to the emptied text is the string's short path (no tail to
    // move), which a read of every row takes. No caller holds a view of
    // this variant's own text, which clearing would spoil.
    Text.clear();
    Text.append(text.data(), text.size());
    // Integer and Real keep stale values, which no string conversion reads. The array is dropped
    // so the variant holds text alone.
    if (ArrayValue)
        ArrayValue.reset();
}

std::string VarToStr(const Variant& value)
{
    // Empty and Null give "" where AsString would raise for Null; arrays still raise.
    return value.IsClear() ? std::string() : value.AsString();
}

bool SameValue(const Variant& a, const Variant& b)
{
    constexpr std::uint16_t bytes = varArray | varByte;
    // Contents are compared only when both are byte arrays holding an array. Two distinct arrays
    // with the same bytes are then equal, where == would say not.
    if (a.VarType() == bytes && b.VarType() == bytes && a.Array() && b.Array())
        return a.Array()->Bytes() == b.Array()->Bytes();
    return a == b;
}

SafeArray::SafeArray(std::uint16_t elementType, std::vector<Bound> bounds)
    : ElemType(elementType), Bounds(std::move(bounds))
{
    if (Bounds.empty())
        throw EVariantError("An array needs at least one dimension");
    // The element count is the product of the dimension counts, so any zero count makes the array
    // empty.
    std::size_t count = 1;
    for (const Bound& bound : Bounds) {
        if (bound.Count < 0)
            throw EVariantError("Negative array dimension");
        count *= static_cast<std::size_t>(bound.Count);
    }
    // Only one store is used: bytes go in a zero-filled string, other elements are Empty variants.
    if (ElemType == varByte)
        ByteElements.assign(count, '\0');
    else
        Elements.resize(count);
}

std::shared_ptr<SafeArray> SafeArray::Vector(std::uint16_t elementType, int low, int high)
{
    // Count is high - low + 1: 1 .. 3 gives 3, and high = low - 1 gives an empty vector. Anything
    // lower gives a negative count, which the constructor rejects.
    return std::make_shared<SafeArray>(elementType, std::vector<Bound>{{low, high - low + 1}});
}

std::shared_ptr<SafeArray> SafeArray::FromBytes(std::string_view bytes)
{
    auto array = Vector(varByte, 0, static_cast<int>(bytes.size()) - 1);
    // Replaces the zero-filled bytes the constructor made with the given ones, of the same length.
    array->ByteElements.assign(bytes);
    return array;
}

int SafeArray::LowBound(int dimension) const
{
    // Dimension 0, or any beyond DimCount, raises.
    if (dimension < 1 || dimension > DimCount())
        throw EVariantError("Variant array bounds error");
    return Bounds[static_cast<std::size_t>(dimension - 1)].Low;
}

int SafeArray::HighBound(int dimension) const
{
    if (dimension < 1 || dimension > DimCount())
        throw EVariantError("Variant array bounds error");
    const Bound& bound = Bounds[static_cast<std::size_t>(dimension - 1)];
    // An empty dimension reports High = Low - 1.
    return bound.Low + bound.Count - 1;
}

int SafeArray::ElementCount() const
{
    return static_cast<int>(ElemType == varByte ? ByteElements.size() : Elements.size());
}

std::size_t SafeArray::Offset(const int* indices, std::size_t count) const
{
    // The number of indices must equal the number of dimensions.
    if (count != Bounds.size())
        throw EVariantError("Variant array bounds error");
    std::size_t offset = 0;
    for (std::size_t d = 0; d < count; ++d) {
        const Bound& bound = Bounds[d];
        const int i = indices[d] - bound.Low;
        if (i < 0 || i >= bound.Count)
            throw EVariantError("Variant array index out of bounds");
        // Row-major, with the last dimension varying fastest. Bounds {0, 2} and {1, 3} with
        // indices (1, 2) give 1, then 1 * 3 + 1 = 4.
        offset = offset * static_cast<std::size_t>(bound.Count) + static_cast<std::size_t>(i);
    }
    return offset;
}

Variant SafeArray::Get(const std::vector<int>& indices) const
{
    const std::size_t offset = Offset(indices.data(), indices.size());
    // A byte element comes back as a new Byte variant. Other elements are returned as copies of
    // the stored variant, which share any array they hold.
    if (ElemType == varByte)
        return Variant::Byte(static_cast<std::uint8_t>(ByteElements[offset]));
    return Elements[offset];
}

void SafeArray::Put(const std::vector<int>& indices, const Variant& value)
{
    const std::size_t offset = Offset(indices.data(), indices.size());
    if (ElemType == varByte)
        ByteElements[offset] = static_cast<char>(value.AsInteger() & 0xFF);
    else
        Elements[offset] = value;
}

Variant SafeArray::Get(std::initializer_list<int> indices) const
{
    // Copies the list into a vector and uses the vector overload.
    return Get(std::vector<int>(indices));
}

void SafeArray::Put(std::initializer_list<int> indices, const Variant& value)
{
    Put(std::vector<int>(indices), value);
}

const std::string& SafeArray::Bytes() const
{
    // Raises for any element type but varByte.
    if (ElemType != varByte)
        throw EVariantError("Not a byte array");
    return ByteElements;
}

std::string& SafeArray::Bytes()
{
    // This overload returns the storage itself, so writes through it change the array's bytes.
    if (ElemType != varByte)
        throw EVariantError("Not a byte array");
    return ByteElements;
}

} // namespace jet
