// The table component's key buffers and ranges. Search keys and range
// bounds are written into record buffers of their own, in the key state, as
// into a record: each holds one value text per field definition, an empty
// text where no value is given. GotoKey and GotoNearest turn the key buffer
// into a key search; an applied range lets the record filter pass only the
// records whose values lie within both bounds, compared field by field as
// values of the field definition's type.

#include "dao/DaoTable.h"

#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"
#include "platform/jet/Collation.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cstdint>

using namespace DaoTableMessages;

namespace {

// Reduces a difference of two floats to -1, 0 or 1, e.g. 2.5 - 4.0 gives -1.
int Sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// The day number and milliseconds of a value text of a date, time or
// date-time field ("738960 45000").
bool StampOf(const std::string& text, platform::TTimeStamp& stamp)
{
    // Fails when there is no blank or either part is not an integer: "738960 45000" gives Date
    // 738960 and Time 45000, while "738960" alone fails and the caller then treats the pair as
    // equal.
    const std::size_t blank = text.find(' ');
    return blank != std::string::npos && platform::TryStrToInt(text.substr(0, blank), stamp.Date)
        && platform::TryStrToInt(text.substr(blank + 1), stamp.Time);
}

// The range buffer that a key type names.
TDaoRecordBuffer* BufferOf(TKeyType which, TDaoRecordBuffer* key, TDaoRecordBuffer* start, TDaoRecordBuffer* end)
{
    // Any key type other than KeyValue and RangeStart selects the end buffer.
    return which == KeyValue ? key : which == RangeStart ? start : end;
}

} // namespace

// --- Key state ---

void TDaoTable::EmptyKeyBuffer(TDaoRecordBuffer& buffer)
{
    // One empty value per field definition, so slot i matches field definition i; earlier values
    // are dropped.
    buffer.Values.assign(static_cast<std::size_t>(FieldDefs().Count()), TDaoValue{});
}

void TDaoTable::EnterKeyState(TDaoRecordBuffer* buffer, bool clear)
{
    // Checked before the buffer is cleared, so a failing check leaves the buffer as it was.
    CheckBrowseMode();
    if (clear)
        EmptyKeyBuffer(*buffer);
    // The buffer marked active here is the one KeyParamsFromBuffer reads and the field writes in
    // SetRange fill.
    FActiveKeyBuffer = buffer;
    SetState(dsSetKey);
    DataEvent(deDataSetChange);
}

void TDaoTable::SetKey()
{
    // SetKey starts from an empty key, while EditKey keeps the last key's values so that some of
    // them can be changed.
    EnterKeyState(FKeyBuffer.get(), true);
}

void TDaoTable::EditKey()
{
    EnterKeyState(FKeyBuffer.get(), false);
}

void TDaoTable::ClearKey()
{
    // Empties the key buffer and leaves the key state but, unlike CancelKey, keeps any stored key
    // parameters.
    ClearRange(KeyValue);
}

void TDaoTable::CancelKey()
{
    CheckActive();
    EmptyKeyBuffer(*FKeyBuffer);
    FActiveKeyBuffer = nullptr;
    // Stored parameters from SetKeyParam are dropped too, so a later GotoKey outside the key state
    // finds nothing pending and returns false.
    FKeyParamFields.clear();
    FKeyParamValues = jet::Variant::Null();
    FKeyParamsPending = false;
    if (State() == dsSetKey)
        SetState(dsBrowse);
    DataEvent(deDataSetChange);
    if (!IsEmpty())
        Resync(rmExact);
}

void TDaoTable::SetKeyParam(const std::vector<std::string>& fieldNames, const std::vector<jet::Variant>& values)
{
    FKeyParamFields.clear();
    for (std::size_t i = 0; i < fieldNames.size(); ++i)
        FKeyParamFields += fieldNames[i] + (i + 1 < values.size() ? ";" : "");
    FKeyParamValues = KeyVariant(values);
    // The key waits here until one GotoKey or GotoNearest uses it.
    FKeyParamsPending = true;
}

void TDaoTable::KeyParamsFromBuffer(bool separatorAfterEach)
{
    FKeyParamFields.clear();
    FKeyParamValues = jet::Variant::Null();
    std::vector<std::size_t> slots;
    // Only slots holding a value take part: a key with values in fields 0 and 2 and none in field
    // 1 searches on two fields.
    for (std::size_t i = 0; i < FActiveKeyBuffer->Values.size(); ++i)
        if (!FActiveKeyBuffer->Values[i].Empty())
            slots.push_back(i);
    std::vector<jet::Variant> values;
    for (std::size_t j = 0; j < slots.size(); ++j) {
        const std::string& name = FieldDefs()[static_cast<int>(slots[j])].Name;
        // With values in "Name" and "City", GotoKey (separator after each) builds "Name;City;" and
        // GotoNearest builds "Name;City".
        FKeyParamFields += name + (separatorAfterEach || j + 1 < slots.size() ? ";" : "");
        const std::string& text = FActiveKeyBuffer->Values[slots[j]].Text();
        const TField* field = FindField(name);
        // A date field's text holds a day number and milliseconds and becomes a date-time variant;
        // every other field's value is passed as text.
        const bool date = field && IsDateFieldType(field->DataType());
        values.push_back(date ? ComposeDateTimeVariant(text) : jet::Variant(text));
    }
    // With every slot empty the values stay Null and the field list stays empty, which GotoKey and
    // GotoNearest take as nothing to search.
    if (!values.empty())
        FKeyParamValues = KeyVariant(values);
    FKeyParamsPending = true;
    // The key state is left before any search, so GotoKey's early return on an empty list also
    // ends in browse state.
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
}

bool TDaoTable::SearchKeyParams()
{
    bool found = false;
    if (FTableType == jet::dbOpenDynaset || FTableType == jet::dbOpenSnapshot) {
        // Dynaset and snapshot tables search with Find, retrying with 1 as the last argument when
        // 3 finds nothing; a table-type table searches with Locate only when an index is set; any
        // other case reports false.
        found = Find(FKeyParamFields, FKeyParamValues, 0, 3) || Find(FKeyParamFields, FKeyParamValues, 0, 1);
    } else if (FTableType == jet::dbOpenTable && !FIndexName.empty()) {
        found = Locate(FKeyParamFields, FKeyParamValues, 0);
    }
    // Cleared whatever the outcome, so each key serves a single search.
    FKeyParamValues = jet::Variant::Null();
    FKeyParamsPending = false;
    return found;
}

bool TDaoTable::GotoKey()
{
    if (State() == dsSetKey) {
        if (!FActiveKeyBuffer)
            return false;
        KeyParamsFromBuffer(true);
        if (FKeyParamFields.empty())
            return false;
        const bool found = SearchKeyParams();
        // On a miss a non-empty dataset is resynced; on a hit the found record stays current.
        if (!found && !IsEmpty())
            Resync();
        return found;
    }
    // A stored key is used once: after a search its values are gone.
    if (FKeyParamFields.empty() || !FKeyParamsPending)
        return false;
    return SearchKeyParams();
}

void TDaoTable::GotoNearest()
{
    if (State() == dsSetKey) {
        if (!FActiveKeyBuffer)
            return;
        // No separator after the last name here, unlike GotoKey.
        KeyParamsFromBuffer(false);
    } else if (!FKeyParamsPending) {
        return;
    }
    // Searches only when at least one key field has a value; the parameters are cleared either
    // way.
    if (!FKeyParamFields.empty())
        Find_NearestEx(FKeyParamFields, FKeyParamValues);
    FKeyParamValues = jet::Variant::Null();
    FKeyParamsPending = false;
}

// --- Ranges ---

void TDaoTable::SetRangeStart()
{
    // SetRangeStart and SetRangeEnd start from empty bounds, while EditRangeStart and EditRangeEnd
    // keep the last bound's values.
    EnterKeyState(FRangeStartBuffer.get(), true);
}

void TDaoTable::SetRangeEnd()
{
    EnterKeyState(FRangeEndBuffer.get(), true);
}

void TDaoTable::EditRangeStart()
{
    EnterKeyState(FRangeStartBuffer.get(), false);
}

void TDaoTable::EditRangeEnd()
{
    EnterKeyState(FRangeEndBuffer.get(), false);
}

void TDaoTable::ApplyRange()
{
    CheckActive();
    const auto hasValue = [](const TDaoRecordBuffer& bound) {
        return std::any_of(bound.Values.begin(), bound.Values.end(), [](const TDaoValue& value) {
            // A bound counts as given when at least one of its values holds a character other than
            // whitespace.
            return value.Text().find_first_not_of(" \t\r\n") != std::string::npos;
        });
    };
    // Both bounds need a value: a start of 10 with an empty end leaves FRangeApplied false.
    FRangeApplied = hasValue(*FRangeStartBuffer) && hasValue(*FRangeEndBuffer);
    // The record count is marked for recounting, since the range changes which records pass.
    FCountStale = true;
    if (State() == dsSetKey)
        SetState(dsBrowse);
    DataEvent(deDataSetChange);
    First();
}

void TDaoTable::CancelRange()
{
    CheckActive();
    FRangeApplied = false;
    // The bound values stay in their buffers, so a later ApplyRange can apply the same range
    // again.
    FActiveKeyBuffer = nullptr;
    FCountStale = true;
    First();
    if (!IsEmpty())
        Resync(rmExact);
}

void TDaoTable::SetRange(const std::vector<jet::Variant>& startValues, const std::vector<jet::Variant>& endValues)
{
    CheckBrowseMode();
    // Writes values[i] through index field i, stopping at the shorter of the values and the
    // buffer: three start values on a two-slot buffer set only two.
    const auto fill = [&](const std::vector<jet::Variant>& values) {
        for (std::size_t i = 0; i < values.size() && i < FActiveKeyBuffer->Values.size(); ++i) {
            TField* field = F_Get_IndexField(static_cast<int>(i));
            // An index position with no field raises NoRangeIndexField with its 1-based position
            // appended, e.g. 2 for the second value.
            if (!field)
                DatabaseError(NoRangeIndexField + std::to_string(i + 1));
            field->SetValue(values[i]);
        }
    };
    try {
        // Each SetRange call makes its buffer the active one, so the field writes that follow land
        // in that bound.
        SetRangeStart();
        fill(startValues);
        SetRangeEnd();
        fill(endValues);
    } catch (...) {
        // Any failure leaves the key state before rethrowing, without applying the range; values
        // already written stay in their buffers.
        SetState(dsBrowse);
        throw;
    }
    // Reached only once both bounds are filled.
    ApplyRange();
}

void TDaoTable::ClearRange(TKeyType which)
{
    CheckActive();
    EmptyKeyBuffer(*BufferOf(which, FKeyBuffer.get(), FRangeStartBuffer.get(), FRangeEndBuffer.get()));
    if (State() == dsSetKey)
        SetState(dsBrowse);
    DataEvent(deDataSetChange);
}

bool TDaoTable::FilterRange(const TDaoRecordBuffer& record)
{
    // A record passes when no constrained field lies below the start or above the end; a missing
    // bound passes.
    return CompareRecordsRange(record, FRangeStartBuffer.get(), 1) >= 0
        && CompareRecordsRange(record, FRangeEndBuffer.get(), 2) <= 0;
}

int TDaoTable::CompareRecordsRange(const TDaoRecordBuffer& record, const TDaoRecordBuffer* bound, int mode)
{
    if (!bound)
        return 0;
    // Mode 1 checks against a start bound and mode 2 against an end bound.
    int result = 0;
    // Slot i of every buffer belongs to field definition i, whatever order
    // the dataset's field objects have and whatever calculated fields it has.
    const std::size_t slots = std::min({static_cast<std::size_t>(FieldDefs().Count()), record.Values.size(),
                                        bound->Values.size()});
    // Each constrained field must hold on its own, not the key as a whole: with start (5, 3),
    // record (7, 1) gets 1 on the first field, then -1 on the second, stops there and fails.
    for (std::size_t i = 0; i < slots; ++i) {
        const std::string& limit = bound->Values[i].Text();
        if (limit.empty())
            continue;  // the bound sets no condition on this field
        const std::string& value = record.Values[i].Text();
        // A record without a value lies outside any bound set on that field: -1 against a start, 1
        // against an end.
        result = value.empty() ? (mode == 1 ? -1 : 1)
                               : CompareFieldsRange(value, limit, FieldDefs()[static_cast<int>(i)].DataType);
        // Stops at the first field outside the bound; otherwise the result is the last constrained
        // field's comparison.
        if ((mode == 1 && result < 0) || (mode == 2 && result > 0))
            break;
    }
    return result;
}

int TDaoTable::CompareFieldsRange(const std::string& a, const std::string& b, TFieldType fieldType)
{
    switch (fieldType) {
    case ftString:
    case ftMemo:
        // Text fields compare through the jet collation.
        return jet::CompareText(a, b);
    case ftBoolean: {
        // Only "true" in any letter case counts as true, anything else as false, and true sorts
        // after false.
        const bool first = platform::SameText(a, "true");
        const bool second = platform::SameText(b, "true");
        return first == second ? 0 : (first ? 1 : -1);
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double first = 0, second = 0;
        // A text that is not a number compares as equal, so it never fails a bound.
        if (!TryTextToFloat(a, first) || !TryTextToFloat(b, second))
            return 0;
        return Sign(first - second);
    }
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc: {
        int first = 0, second = 0;
        if (!platform::TryStrToInt(a, first) || !platform::TryStrToInt(b, second))
            return 0;
        if (fieldType == ftSmallint)
            return static_cast<std::int16_t>(first) - static_cast<std::int16_t>(second);
        if (fieldType == ftWord)
            return static_cast<std::uint16_t>(first) - static_cast<std::uint16_t>(second);
        return first < second ? -1 : (first > second ? 1 : 0);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // Day, then milliseconds, as numbers: as texts "9000000" would sort
        // after "36000000".
        platform::TTimeStamp first, second;
        // A text that cannot be read as day and milliseconds compares as equal.
        if (!StampOf(a, first) || !StampOf(b, second))
            return 0;
        if (first.Date != second.Date)
            return first.Date < second.Date ? -1 : 1;
        return first.Time < second.Time ? -1 : (first.Time > second.Time ? 1 : 0);
    }
    default:
        // Every other field type compares as equal and so passes any bound.
        return 0;
    }
}
