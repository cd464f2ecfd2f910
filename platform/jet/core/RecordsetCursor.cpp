/*
 * The backend-independent part of a recordset: position, moves, bookmarks, filter and sort texts,
 * finds and the edit buffer, over row slots that a backend keeps. The position Pos indexes those
 * slots, with -1 as BOF and Size() as EOF. A slot may be dead (IsLive false), and Gap marks a
 * position just before slot Pos, so the next forward step looks at Pos itself rather than Pos + 1.
 * Public members run inside Guarded and call CheckOpen; most call SyncRows before reading the
 * position, and moves drop any pending Edit or AddNew first.
 */
#include "platform/jet/core/RecordsetCursor.h"

#include "platform/jet/core/Criteria.h"
#include "platform/jet/sql/JetSql.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jet::impl {

// The source that recordset errors report.
const std::string RecordsetSource = "DAO.Recordset";

[[noreturn]] void NoCurrentRecord()
{
    Raise(errNoCurrentRecord, "No current record.", RecordsetSource);
}

[[noreturn]] void RecordDeleted()
{
    Raise(errRecordDeleted, "Record is deleted.", RecordsetSource);
}

[[noreturn]] void CannotMoveBack()
{
    Raise(errInvalidOperation, "Invalid operation. A forward-only recordset cannot move back.", RecordsetSource);
}

void EncodeBookmark(std::int64_t key, jet::Bookmark& bytes)
{
    // A key that fits in 32 bits takes 4 bytes, any other 8, least significant byte first. Key 258
    // gives 02 01 00 00, and key -1 gives FF FF FF FF.
    const bool wide = key > INT32_MAX || key < INT32_MIN;
    bytes.resize(wide ? 8 : 4);
    auto rest = static_cast<std::uint64_t>(key);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(rest & 0xFF);
        rest >>= 8;
    }
}

long ValueSize(const Variant& value)
{
    // Null or Empty counts as 0 and an array counts its bytes. Text counts bytes, not characters.
    if (value.IsClear())
        return 0;
    if (value.IsArray())
        return static_cast<long>(value.AsBytes().size());
    return static_cast<long>(value.AsString().size());
}

// Name and Updatable are not set here. SourceField and ColumnName both start as the column's name.
void FieldInfo::TakeColumn(const catalog::ColumnDef& column, const std::string& table)
{
    Type = column.Type;
    Size = column.Size;
    Required = column.Required;
    DefaultValue = column.DefaultValue;
    AutoIncrement = column.AutoIncrement();
    Attributes = column.Attributes;
    SourceTable = table;
    SourceField = column.Name;
    ColumnName = column.Name;
}

RecordsetCursor::RecordsetCursor(std::shared_ptr<ErrorState> errors, const WorkspaceDatabase& database,
                                 const std::vector<FieldInfo>& fields, std::vector<Derivation> derivations, int type,
                                 int options, int lockType)
    : EngineObject(std::move(errors)), RecordsetType(type), Options(options), LockType(lockType),
      Derivations(std::move(derivations)), Database(&database), FieldInfos(&fields)
{
    // Either the open type or the option flag makes the recordset forward-only. The type is then
    // rewritten, so RecordsetType reports dbOpenForwardOnly.
    ForwardOnly = type == dbOpenForwardOnly || (options & dbForwardOnly) != 0;
    if (ForwardOnly)
        RecordsetType = dbOpenForwardOnly;
}

// -------------------------------------------------------------- position

long RecordsetCursor::NextLive(long from) const
{
    const long size = static_cast<long>(Size());
    // Returns the first live slot at or after `from`, clamped at 0, or Size() (EOF) when there is
    // none. With slots [dead, live], from -1 gives 1.
    for (long p = std::max(from, 0L); p < size; ++p)
        if (IsLive(static_cast<std::size_t>(p)))
            return p;
    return size;
}

long RecordsetCursor::PreviousLive(long from) const
{
    // The mirror of NextLive: the last live slot at or before `from`, or -1 (BOF) when there is
    // none.
    for (long p = std::min(from, static_cast<long>(Size()) - 1); p >= 0; --p)
        if (IsLive(static_cast<std::size_t>(p)))
            return p;
    return -1;
}

bool RecordsetCursor::Bof() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        // With no live rows, BOF and EOF are both true. In a gap, BOF is false.
        return LiveCount() == 0 || (!Gap && Pos < 0);
    });
}

bool RecordsetCursor::Eof() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        return LiveCount() == 0 || (!Gap && Pos >= static_cast<long>(Size()));
    });
}

long RecordsetCursor::RecordCount() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        return LiveCount();
    });
}

long RecordsetCursor::AbsolutePosition() const
{
    return Guarded([&] {
        CheckOpen();
        SyncRows();
        if (!HasCurrent())
            return -1L;
        // Counts the live slots before Pos, giving a 0-based place among live rows. For slots
        // [live, dead, live] with Pos 2, the answer is 1.
        return LiveBefore(static_cast<std::size_t>(Pos));
    });
}

void RecordsetCursor::SetAbsolutePosition(long position)
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        if (position < 0 || position >= LiveCount())
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        DropPendingEdit();
        long live = -1;
        for (long p = 0; p < static_cast<long>(Size()); ++p) {
            // The loop counts live slots until it reaches the position-th one. A forward-only
            // recordset may only move to it if that is not backwards.
            if (IsLive(static_cast<std::size_t>(p)) && ++live == position) {
                if (ForwardOnly && p < Pos)
                    CannotMoveBack();
                SetPosition(p);
                return;
            }
        }
    });
}

float RecordsetCursor::PercentPosition() const
{
    return Guarded([&] {
        // These calls run their own guard. An error is recorded there, and again here with the
        // same entries.
        const long count = RecordCount();
        const long position = AbsolutePosition();
        if (count == 0 || position < 0)
            return 0.0f;
        // Position 1 of 4 records gives 25.
        return static_cast<float>(100.0 * position / count);
    });
}

void RecordsetCursor::SetPercentPosition(float percent)
{
    Guarded([&] {
        const long count = RecordCount();
        if (percent < 0 || percent > 100)
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        if (count == 0)
            return;
        // Rounds to the nearest record and clamps to the last. With 4 records, 100 gives lround(4)
        // = 4, which becomes 3.
        SetAbsolutePosition(std::min(count - 1, static_cast<long>(std::lround(percent * count / 100.0))));
    });
}

void RecordsetCursor::ReadBookmark(jet::Bookmark& bookmark) const
{
    Guarded([&] {
        CheckOpen();
        // Forward-only is rejected before any rows are synced.
        if (ForwardOnly)
            RaiseNotSupported("Bookmarks of forward-only recordsets");
        SyncRows();
        CheckCurrent();
        WriteBookmark(static_cast<std::size_t>(Pos), bookmark);
    });
}

void RecordsetCursor::SetBookmark(const jet::Bookmark& bookmark)
{
    Guarded([&] {
        CheckOpen();
        if (ForwardOnly)
            RaiseNotSupported("Bookmarks of forward-only recordsets");
        SyncRows();
        // The bookmark is resolved before the pending edit is dropped. A bookmark that fails
        // therefore leaves the edit in place.
        const long position = BookmarkPosition(bookmark);
        DropPendingEdit();
        SetPosition(position);
    });
}

jet::Bookmark RecordsetCursor::LastModified() const
{
    return Guarded([&] {
        CheckOpen();
        jet::Bookmark bookmark;
        // A key of 0 stands for no modified row; the bookmark is then empty.
        if (LastModifiedKey != 0)
            EncodeBookmark(LastModifiedKey, bookmark);
        return bookmark;
    });
}

// ------------------------------------------------------------------ moves

void RecordsetCursor::MoveFirst()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        const long first = NextLive(0);
        // A forward-only recordset may MoveFirst only from BOF or while on the first live row.
        // Being in a gap at Pos >= 0 counts as past it.
        if (ForwardOnly && (Gap || Pos > first) && Pos >= 0)
            CannotMoveBack();
        DropPendingEdit();
        SetPosition(first);
    });
}

void RecordsetCursor::MoveLast()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        DropPendingEdit();
        const long last = PreviousLive(static_cast<long>(Size()) - 1);
        // With no live rows, the position is EOF.
        SetPosition(last < 0 ? static_cast<long>(Size()) : last);
    });
}

void RecordsetCursor::MoveNext()
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        // The same test as Eof. In a gap, NextLive(Pos) looks at slot Pos itself, and a deleted
        // row there is skipped as dead.
        if (LiveCount() == 0 || (!Gap && Pos >= static_cast<long>(Size())))
            NoCurrentRecord();
        DropPendingEdit();
        SetPosition(NextLive(Gap ? Pos : Pos + 1));
    });
}

void RecordsetCursor::MovePrevious()
{
    Guarded([&] {
        CheckOpen();
        if (ForwardOnly)
            CannotMoveBack();
        SyncRows();
        if (LiveCount() == 0 || (!Gap && Pos < 0))
            NoCurrentRecord();
        DropPendingEdit();
        // Pos - 1 serves both cases: a gap sits before slot Pos. From the first live row this
        // reaches -1, which is BOF.
        SetPosition(PreviousLive(Pos - 1));
    });
}

void RecordsetCursor::Move(long rows)
{
    Guarded([&] {
        CheckOpen();
        SyncRows();
        CheckCurrent();
        if (ForwardOnly && rows < 0)
            CannotMoveBack();
        DropPendingEdit();
        // The pending edit is dropped even for 0 rows, so Move(0) cancels an Edit or AddNew.
        if (rows == 0) {
            ForgetRow(static_cast<std::size_t>(Pos));
            return;
        }
        long position = Pos;
        // Steps live row by live row and stops at BOF or EOF, so overshooting lands there. With
        // Pos 1 over 3 live slots, Move(5) reaches 2, then 3 = Size(), and stops at EOF.
        for (long step = 0; step < std::labs(rows); ++step) {
            position = rows > 0 ? NextLive(position + 1) : PreviousLive(position - 1);
            if (position < 0 || position >= static_cast<long>(Size()))
                break;
        }
        SetPosition(position);
    });
}

void RecordsetCursor::Requery()
{
    Guarded([&] {
        CheckOpen();
        DropPendingEdit();
        Reload();
        // After Reload, the first live row is current, or EOF when none is left.
        SetPosition(NextLive(0));
    });
}

RecordsetPtr RecordsetCursor::Clone()
{
    return Guarded([&]() -> RecordsetPtr {
        CheckOpen();
        if (ForwardOnly)
            RaiseNotSupported("Clones of forward-only recordsets");
        std::shared_ptr<RecordsetCursor> clone = CloneRows();
        clone->FilterText = FilterText;
        clone->SortText = SortText;
        clone->IndexName = IndexName;
        // The clone shares the filter, sort and index texts but not the current row. It starts in
        // a gap before slot 0, so its first MoveNext lands on the first live row.
        clone->Pos = 0;
        clone->Gap = true;
        return clone;
    });
}

// ------------------------------------------------- filter, sort and find

std::vector<Derivation> RecordsetCursor::ChildDerivations() const
{
    std::vector<Derivation> derivations = Derivations;
    // The current filter and sort become one more derivation on top of the inherited ones, so a
    // recordset opened from this one applies them all. Nothing is added when both are empty.
    if (!FilterText.empty() || !SortText.empty())
        derivations.push_back({FilterText, SortText});
    return derivations;
}

int RecordsetCursor::ChildType(int type) const
{
    if (type != -1)
        return type;
    // -1 means no type was asked for: the child inherits this type, with table-type becoming
    // dynaset.
    return RecordsetType == dbOpenTable ? dbOpenDynaset : RecordsetType;
}

void RecordsetCursor::SetFilter(const std::string& criteria)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType == dbOpenTable || ForwardOnly)
            RaiseNotSupported("Filter on table-type and forward-only recordsets");
        if (!criteria.empty())
            sql::TranslateExpression(criteria, [](std::string_view, std::string_view) { return std::string("1"); });
        FilterText = criteria;
    });
}

void RecordsetCursor::SetSort(const std::string& order)
{
    Guarded([&] {
        CheckOpen();
        if (RecordsetType == dbOpenTable || ForwardOnly)
            RaiseNotSupported("Sort on table-type and forward-only recordsets");
        if (!order.empty())
            sql::ParseSort(order);
        SortText = order;
    });
}

std::vector<SortStep> RecordsetCursor::SortSteps(const std::string& sort) const
{
    std::vector<SortStep> steps;
    for (const sql::SortKey& key : sql::ParseSort(sort)) {
        std::size_t field = FieldCount();
        // FieldCount() marks "not found". When names repeat, the loop keeps the last match.
        for (std::size_t i = 0; i < FieldCount(); ++i)
            if (SameName(Info(i).Name, key.Field))
                field = i;
        if (field == FieldCount())
            Raise(3070, "The database engine does not recognize '" + key.Field
                            + "' as a valid field name or expression.",
                  RecordsetSource);
        steps.push_back({field, key.Descending});
    }
    return steps;
}

void RecordsetCursor::CheckTableType(const std::string& what) const
{
    CheckOpen();
    if (RecordsetType != dbOpenTable)
        RaiseNotSupported(what + " recordsets that are not table-type");
}

void RecordsetCursor::CheckSeek(const std::string& comparison, bool indexSet) const
{
    CheckTableType("Seek on");
    if (!indexSet)
        Raise(errNoCurrentIndex, "Operation invalid without a current index.", RecordsetSource);
    // "=", ">=" and ">" search forward, and "<=" and "<" are also accepted. Any other comparison
    // is an invalid argument.
    const bool forward = comparison == "=" || comparison == ">=" || comparison == ">";
    if (!forward && comparison != "<=" && comparison != "<")
        Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
}

void RecordsetCursor::Find(const std::string& criteria, bool forward, long from)
{
    CheckOpen();
    if (RecordsetType == dbOpenTable)
        RaiseNotSupported("Find methods on table-type recordsets (use Seek)");
    if (ForwardOnly)
        RaiseNotSupported("Find methods on forward-only recordsets");
    // The criteria is compiled before the edit is dropped, so a syntax error leaves a pending edit
    // in place.
    Criteria test(CriteriaConnection(), *FieldInfos, criteria);
    DropPendingEdit();
    const long found = FindRow(test, criteria, forward, from);
    // NoMatch is set by every find. With no match, the position stays where it was.
    NoMatchFlag = found < 0;
    if (!NoMatchFlag)
        SetPosition(found);
}

void RecordsetCursor::FindFirst(const std::string& criteria)
{
    Guarded([&] { Find(criteria, true, 0); });
}

void RecordsetCursor::FindLast(const std::string& criteria)
{
    Guarded([&] { Find(criteria, false, static_cast<long>(Size()) - 1); });
}

void RecordsetCursor::FindNext(const std::string& criteria)
{
    // From a gap, the search starts at Pos itself, as MoveNext does. FindPrevious starts at Pos -
    // 1 in either case.
    Guarded([&] { Find(criteria, true, Gap ? Pos : Pos + 1); });
}

void RecordsetCursor::FindPrevious(const std::string& criteria)
{
    Guarded([&] { Find(criteria, false, Pos - 1); });
}

Variant RecordsetCursor::GetRows(long rows)
{
    return Guarded([&]() -> Variant {
        CheckOpen();
        SyncRows();
        if (rows < 0)
            Raise(errInvalidArgument, "Invalid argument.", RecordsetSource);
        DropPendingEdit();
        // Starts on the current row. In a gap it starts on the next live slot, and from BOF on the
        // first live row.
        long position = Gap ? NextLive(Pos) : Pos;
        if (position < 0)
            position = NextLive(0);
        std::vector<long> positions;
        long next = position;
        // Collects up to `rows` live positions. A request for 0 rows, or a start at EOF, returns
        // Null.
        while (next < static_cast<long>(Size()) && static_cast<long>(positions.size()) < rows) {
            positions.push_back(next);
            next = NextLive(next + 1);
        }
        if (positions.empty())
            return Variant::Null();
        std::vector<std::vector<Variant>> copies;
        for (long p : positions)
            copies.push_back(RowValues(static_cast<std::size_t>(p)));
        const int fields = static_cast<int>(FieldCount());
        // The first index is the field and the second the row, as filled below.
        auto array = std::make_shared<SafeArray>(
            varVariant, std::vector<SafeArray::Bound>{{0, fields}, {0, static_cast<int>(copies.size())}});
        for (int f = 0; f < fields; ++f)
            for (std::size_t r = 0; r < copies.size(); ++r)
                array->Put({f, static_cast<int>(r)}, copies[r][static_cast<std::size_t>(f)]);
        // Leaves the position on the slot after the last row read, which is EOF once every row was
        // read.
        SetPosition(next);
        return Variant::FromArray(array);
    });
}

// -------------------------------------------------------- the edit buffer

void RecordsetCursor::DropPendingEdit()
{
    // A backend holds something for an edit only while one is pending.
    const bool editing = EditState != dbEditNone;
    // The buffer is cleared whether or not an edit was pending.
    EditState = dbEditNone;
    EditValues.clear();
    EditChanged.clear();
    EditOriginal.clear();
    if (editing)
        EditDropped();
}

void RecordsetCursor::CheckEditing() const
{
    if (EditState == dbEditNone)
        Raise(errUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.", RecordsetSource);
}

std::vector<std::size_t> RecordsetCursor::ChangedFields() const
{
    std::vector<std::size_t> changed;
    changed.reserve(EditChanged.size());
    for (std::size_t i = 0; i < EditChanged.size(); ++i)
        if (EditChanged[i])
            changed.push_back(i);
    return changed;
}

void RecordsetCursor::CheckUnchangedSince(const std::vector<Variant>& stored) const
{
    if (stored.empty())
        RecordDeleted();
    // Compares only updatable fields with the values read at Edit; any difference raises a write
    // conflict. An empty `stored` means the row is gone. EditOriginal must have an entry for every
    // stored value.
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (Info(i).Updatable && !SameValue(stored[i], EditOriginal[i]))
            Raise(errWriteConflict,
                  "The database engine stopped the process because you and another user are attempting to "
                  "change the same data at the same time.",
                  RecordsetSource);
}

void RecordsetCursor::SetFieldValue(std::size_t field, const Variant& value)
{
    CheckOpen();
    CheckEditing();
    const FieldInfo& info = Info(field);
    if (!info.Updatable)
        Raise(errFieldNotUpdatable, "Field cannot be updated.", "DAO.Field");
    // The value is converted on assignment, so type, range and size errors raise here rather than
    // at Update.
    EditValues[field] = ConvertForField(info, value);
    EditChanged[field] = true;
}

void RecordsetCursor::SetLockEdits(bool value)
{
    Guarded([&] {
        CheckOpen();
        // The lock mode cannot change while an Edit or AddNew is pending.
        if (EditState != dbEditNone)
            Raise(errInvalidOperation, "Invalid operation.", RecordsetSource);
        LockType = value ? dbPessimistic : dbOptimistic;
    });
}

void RecordsetCursor::CheckCurrentWritable()
{
    CheckOpen();
    CheckUpdatable();
    SyncRows();
    // Any pending edit is dropped before the current row is checked, so Edit during an AddNew
    // discards the new row.
    DropPendingEdit();
    CheckCurrent();
}

void RecordsetCursor::Edit()
{
    Guarded([&] {
        CheckCurrentWritable();
        // The values read here are kept for CheckUnchangedSince.
        EditOriginal = ReadForEdit(static_cast<std::size_t>(Pos));
        EditValues = EditOriginal;
        EditChanged.assign(FieldCount(), false);
        EditState = dbEditInProgress;
    });
}

void RecordsetCursor::AddNew()
{
    Guarded([&] {
        CheckOpen();
        CheckUpdatable();
        DropPendingEdit();
        EditValues.assign(FieldCount(), Variant::Null());
        for (std::size_t i = 0; i < FieldCount(); ++i)
            if (Info(i).Updatable && !Info(i).DefaultValue.empty())
                EditValues[i] = NewValue(Info(i));
        EditChanged.assign(FieldCount(), false);
        EditState = dbEditAdd;
    });
}

void RecordsetCursor::CancelUpdate()
{
    Guarded([&] {
        CheckOpen();
        CheckEditing();
        DropPendingEdit();
    });
}

void RecordsetCursor::Delete()
{
    Guarded([&] {
        CheckCurrentWritable();
        const bool found = DeleteRow(static_cast<std::size_t>(Pos));
        // Gap is set before the not-found raise, so a row that was already gone still leaves the
        // position in a gap.
        Gap = true;
        if (!found)
            RecordDeleted();
    });
}

Variant ConvertForField(const FieldInfo& field, const Variant& value)
{
    // Empty or Null becomes Null, whatever the field's type.
    if (value.IsClear())
        return Variant::Null();
    try {
        switch (field.Type) {
        case dbBoolean: return Variant(value.AsBoolean());
        case dbByte:
        case dbInteger:
        case dbLong:
        case dbBigInt: {
            const std::int64_t number = value.AsInt64();
            // Checks the type's range: 300 into a dbByte raises 3349. dbBigInt takes whatever
            // AsInt64 yields.
            const bool fits = field.Type == dbByte  ? number >= 0 && number <= 255
                : field.Type == dbInteger           ? number >= -32768 && number <= 32767
                : field.Type == dbLong              ? number >= INT32_MIN && number <= INT32_MAX
                                                    : true;
            if (!fits)
                Raise(3349, "Numeric field overflow.", "DAO.Field");
            if (field.Type == dbByte)
                return Variant::Byte(static_cast<std::uint8_t>(number));
            if (field.Type == dbInteger)
                return Variant::Smallint(static_cast<std::int16_t>(number));
            if (field.Type == dbLong)
                return Variant(static_cast<int>(number));
            return Variant(number);
        }
        case dbCurrency: return Variant::CurrencyScaled(value.AsCurrencyScaled());
        case dbSingle: {
            // Up to half a step beyond the largest Single rounds to it (its
            // text, 3.402823E+38, reads back so); further is an overflow.
            constexpr double largest = std::numeric_limits<float>::max();
            const double number = value.AsDouble();
            if (std::isfinite(number) && std::fabs(number) > largest) {
                // The largest Single's step is 2^104, so half a step is 2^103. Largest + 2^102
                // clamps to the largest, and largest + 2^103 overflows. Infinities and NaN pass
                // through.
                if (std::fabs(number) >= largest + std::ldexp(1.0, 103))
                    Raise(3349, "Numeric field overflow.", "DAO.Field");
                return Variant::Single(static_cast<float>(std::copysign(largest, number)));
            }
            return Variant::Single(static_cast<float>(number));
        }
        case dbDate:
        case dbTime:
        case dbTimeStamp: {
            const double date = value.AsDate();
            if (!platform::IsValidDateTime(date))
                Raise(errTypeConversion, "Data type conversion error.", "DAO.Field");
            return Variant::Date(date);
        }
        case dbText:
        case dbChar:
        case dbMemo: {
            std::string text = value.IsArray() ? value.AsBytes() : value.AsString();
            if (field.Type != dbMemo && field.Size > 0) {
                // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so "é" (two
                // bytes) counts as one. Memo fields and a Size of 0 have no limit.
                std::size_t characters = 0;
                for (char c : text)
                    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                        ++characters;
                if (characters > static_cast<std::size_t>(field.Size))
                    Raise(errFieldTooSmall,
                          "The field is too small to accept the amount of data you attempted to add. Try inserting "
                          "or pasting less data.",
                          "DAO.Field");
            }
            return Variant(std::move(text));
        }
        case dbBinary:
        case dbVarBinary:
        case dbLongBinary: {
            const std::string bytes = value.AsBytes();
            // Binary limits count bytes; dbLongBinary has none.
            if (field.Type != dbLongBinary && field.Size > 0 && bytes.size() > static_cast<std::size_t>(field.Size))
                Raise(errFieldTooSmall, "The field is too small to accept the amount of data you attempted to add.",
                      "DAO.Field");
            return Variant::Bytes(bytes);
        }
        case dbGUID: {
            if (value.IsArray()) {
                const std::string bytes = value.AsBytes();
                // Only 16 bytes make a GUID; any other length falls through to the conversion
                // error.
                if (bytes.size() == 16)
                    return Variant("{guid " + sql::GuidText(bytes) + "}");
            } else {
                std::string text = value.AsString();
                // Strips the same "{guid " wrapper as Matches. The inner text is then read as a
                // GUID and written back through GuidText, so every accepted form is stored alike.
                if (text.rfind("{guid ", 0) == 0 && text.size() > 7)
                    text = text.substr(6, text.size() - 7);
                if (sql::GuidBytes(text))
                    return Variant("{guid " + sql::GuidText(*sql::GuidBytes(text)) + "}");
            }
            Raise(errTypeConversion, "Data type conversion error.", "DAO.Field");
        }
        // Any other type is held as a Double.
        default: return Variant(value.AsDouble());
        }
    } catch (const EVariantError&) {
        // A failed Variant conversion in any case above becomes a type conversion error of the
        // field.
        Raise(errTypeConversion, "Data type conversion error.", "DAO.Field");
    }
}

} // namespace jet::impl
