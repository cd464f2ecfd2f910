// The table component's cursor: bookmarks, record buffers filled from the
// recordset, cursor moves, record count and number, and refreshing the rows.
#include "dao/DaoTable.h"

#include "dao/DaoTableInternal.h"
#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"
#include "platform/system/DateTime.h"

#include <algorithm>
#include <cmath>

using namespace DaoTableMessages;
using namespace DaoTableInternal;

namespace {

// The time-stamp text of an automation date.
std::string StampText(double automationDate)
{
    const platform::TTimeStamp stamp = platform::DateTimeToTimeStamp(automationDate);
    return std::to_string(stamp.Date) + " " + std::to_string(stamp.Time);
}

std::int32_t HandleOf(const jet::Bookmark& bookmark)
{
    if (bookmark.size() < 4)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bookmark[0])
                                     | static_cast<std::uint32_t>(bookmark[1]) << 8
                                     | static_cast<std::uint32_t>(bookmark[2]) << 16
                                     | static_cast<std::uint32_t>(bookmark[3]) << 24);
}

jet::Bookmark BookmarkOf(std::int32_t handle)
{
    const auto raw = static_cast<std::uint32_t>(handle);
    return {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw >> 16),
            static_cast<std::uint8_t>(raw >> 24)};
}

// The record handle of the recordset's current record, read through
// `bytes` (which keep their storage from call to call) where the recordset
// has no head of its bookmark at hand; 0 without one.
std::int32_t ReadHandle(const jet::Recordset& recordset, jet::Bookmark& bytes)
{
    try {
        if (std::int32_t head = 0; recordset.BookmarkHead(head))
            return head;
        recordset.ReadBookmark(bytes);
        return HandleOf(bytes);
    } catch (...) {
        return 0;
    }
}

std::string HandleBytes(std::int32_t handle)
{
    const jet::Bookmark bytes = BookmarkOf(handle);
    return std::string(bytes.begin(), bytes.end());
}

std::int32_t HandleOfBytes(const std::string& bytes)
{
    return HandleOf(jet::Bookmark(bytes.begin(), bytes.end()));
}

// A bookmark of this recordset that names no row: the row is gone, whether
// the recordset still knows it as deleted or, following its table, no
// longer knows it at all.
bool RowGone(const jet::EngineError& error)
{
    return error.Number() == jet::errRecordDeleted || error.Number() == jet::errNotValidBookmark;
}

constexpr const char* kRecordDeleted = "Record is deleted.";

// A row gone, reported as the deleted record it is.
jet::EngineError DeletedRecordError(const jet::EngineError& error)
{
    if (error.Number() == jet::errRecordDeleted)
        return error;
    return jet::EngineError(jet::errRecordDeleted, kRecordDeleted, error.Source());
}

// Whether a record's values read as the texts given, one for one.
bool HoldsTexts(const TDaoRecordBuffer& record, const std::vector<std::string>& texts)
{
    const auto sameText = [](const TDaoValue& value, const std::string& text) { return value.Text() == text; };
    return std::equal(record.Values.begin(), record.Values.end(), texts.begin(), texts.end(), sameText);
}

} // namespace

// --- Bookmarks ---

std::int32_t TDaoTable::NoteRecord(std::int32_t handle)
{
    if (handle == 0)
        return 0;
    if (const auto noted = FNoteOfHandle.find(handle); noted != FNoteOfHandle.end())
        return noted->second;
    std::int32_t entry = 0;
    if (const auto forgotten = FForgottenNotes.find(handle); forgotten != FForgottenNotes.end()) {
        entry = forgotten->second;
        FForgottenNotes.erase(forgotten);
    } else {
        FNotedRecords.push_back({handle, false});
        entry = static_cast<std::int32_t>(FNotedRecords.size());
    }
    FNoteOfHandle.emplace(handle, entry);
    return entry;
}

const TDaoTable::TNotedRecord* TDaoTable::NoteOfEntry(std::int32_t entry) const
{
    if (entry <= 0 || static_cast<std::size_t>(entry) > FNotedRecords.size())
        return nullptr;
    return &FNotedRecords[static_cast<std::size_t>(entry) - 1];
}

const TDaoTable::TNotedRecord* TDaoTable::GoodNote(std::int32_t entry) const
{
    const TNotedRecord* noted = NoteOfEntry(entry);
    if (!noted)
        return nullptr;
    const auto holder = FNoteOfHandle.find(noted->Handle);
    return holder != FNoteOfHandle.end() && holder->second == entry ? noted : nullptr;
}

void TDaoTable::ForgetDeletedRecord(std::int32_t handle)
{
    std::int32_t entry = 0;
    for (auto* notes : {&FNoteOfHandle, &FForgottenNotes})
        if (const auto noted = notes->find(handle); noted != notes->end()) {
            entry = noted->second;
            notes->erase(noted);
        }
    const int level = FDatabase ? FDatabase->GetTransactionCount() : 0;
    if (entry != 0 && level > 0)
        FDeletedNotes.push_back({entry, level});
}

void TDaoTable::NoteRecordGone(std::int32_t handle)
{
    if (const auto noted = FNoteOfHandle.find(handle); noted != FNoteOfHandle.end()) {
        FNotedRecords[static_cast<std::size_t>(noted->second) - 1].Gone = true;
        FNoteOfHandle.erase(noted);
    }
    FForgottenNotes.erase(handle);
}

void TDaoTable::InternalClearBookmarks()
{
    // A record noted again takes its entry back, so that its bookmarks
    // handed out before stay good.
    for (const auto& [handle, entry] : FNoteOfHandle)
        FForgottenNotes.insert_or_assign(handle, entry);
    FNoteOfHandle.clear();
}

void TDaoTable::GetBookmarkData(const TRecordBuffer& buffer, TBookmark& bookmark)
{
    const auto& record = static_cast<const TDaoRecordBuffer&>(buffer);
    bookmark = HandleBytes(FBookmarkable ? NoteRecord(record.Handle) : 0);
}

void TDaoTable::SetBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark)
{
    if (bookmark.size() < 4)
        return;
    const TNotedRecord* noted = GoodNote(HandleOfBytes(bookmark));
    static_cast<TDaoRecordBuffer&>(buffer).Handle = noted ? noted->Handle : 0;
}

void TDaoTable::SetBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag value)
{
    buffer.BookmarkFlag = value;
    if (FBatchMode && ControlsDisabled() && (value == bfEOF || value == bfInserted))
        FPostInProgress = true;
}

std::string TDaoTable::GetBookmarkStr()
{
    std::string result(static_cast<std::size_t>(BookmarkSize), '\0');
    try {
        // A record being inserted has no bookmark yet: the table stands on
        // the record current when the insert began.
        const TRecordBuffer* record = State() == dsInsert ? RecordBeforeInsertBuffer() : ActiveDaoBuffer();
        if (FBookmarkable && record)
            GetBookmarkData(*record, result);
    } catch (...) {
    }
    return result;
}

void TDaoTable::SetBookmarkStr(const std::string& value)
{
    if (IsEmpty() || !FBookmarkable || value.empty())
        return;
    InternalGotoBookmark(value);
    Resync();
}

void TDaoTable::InternalGotoBookmark(const TBookmark& bookmark)
{
    if (!FCursorOpen)
        DatabaseError(E2023);
    if (bookmark.size() < 4)
        DatabaseError(E2024);
    const std::int32_t entry = HandleOfBytes(bookmark);
    std::int32_t handle = 0;
    // Checked also on an empty table: the bookmark of the last record the
    // table deleted names nothing, and must not pass for a move to nowhere.
    if (FBookmarkable && entry != 0) {
        const TNotedRecord* noted = GoodNote(entry);
        if (!noted) {
            const TNotedRecord* known = NoteOfEntry(entry);
            if (!known || !known->Gone)
                DatabaseError(E2024);
            // Its handle may name a record added since: the recordset is
            // not asked.
            const bool shown = !IsEmpty();
            if (shown)
                DaoInternalRefresh();
            InternalFirst();
            if (shown)
                CursorPosChanged();
            throw jet::EngineError(jet::errRecordDeleted, kRecordDeleted);
        }
        handle = noted->Handle;
    }
    const auto reportGone = [&](const jet::EngineError& error) {
        NoteRecordGone(handle);
        return DeletedRecordError(error);
    };
    if (IsEmpty()) {
        // No record shown to move to; the row of a bookmark that is gone
        // (another table deleted it) is still reported as deleted.
        if (handle != 0)
            try {
                FRecordset->SetBookmark(BookmarkOf(handle));
            } catch (const jet::EngineError& error) {
                if (RowGone(error)) {
                    InternalFirst();
                    throw reportGone(error);
                }
            }
        InternalFirst();
        return;
    }
    if (handle == 0)
        DatabaseError(E2025);
    try {
        FRecordset->SetBookmark(BookmarkOf(handle));
        TakePositionFromCursor();
    } catch (const jet::EngineError& error) {
        if (RowGone(error)) {
            DaoInternalRefresh();
            InternalFirst();
            // The record shown stays; the next move starts from it.
            CursorPosChanged();
            throw reportGone(error);
        }
        // Another engine error leaves the position as it was.
    }
}

bool TDaoTable::BookmarkValid(const TBookmark* bookmark)
{
    if (IsEmpty() || !FCursorOpen || !FBookmarkable || !bookmark || bookmark->size() < 4)
        return false;
    const std::int32_t entry = HandleOfBytes(*bookmark);
    if (entry != 0 && !GoodNote(entry))
        return false;
    const TBookmark saved = GetBookmark();
    try {
        InternalGotoBookmark(*bookmark);
        CursorPosChanged();
        return true;
    } catch (...) {
        if (!saved.empty())
            Quietly([&] { InternalGotoBookmark(saved); });
        CursorPosChanged();
        return false;
    }
}

int TDaoTable::CompareBookmarks(const TBookmark* first, const TBookmark* second)
{
    if (!first || !second)
        return TDataSet::CompareBookmarks(first, second);
    // In the order of the records' handles, as far as they are known; two
    // entries of one handle (a record and the deleted one before it) by
    // when they were noted.
    const auto order = [&](const TBookmark& bookmark) {
        const std::int32_t entry = HandleOfBytes(bookmark);
        const TNotedRecord* known = NoteOfEntry(entry);
        return std::pair(known ? known->Handle : entry, entry);
    };
    const auto a = order(*first);
    const auto b = order(*second);
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t TDaoTable::GetDaoBookMark(const jet::Recordset& recordset)
{
    jet::Bookmark bytes;
    return ReadHandle(recordset, bytes);
}

std::int32_t TDaoTable::GetDaoLastModifiedBookMark(const jet::Recordset& recordset)
{
    try {
        if (recordset.Bof() && recordset.Eof())
            return 0;
        // A recordset that has changed nothing yet names its current record.
        const jet::Bookmark last = recordset.LastModified();
        return last.empty() ? GetDaoBookMark(recordset) : HandleOf(last);
    } catch (...) {
        return 0;
    }
}

// --- Record buffers ---

std::unique_ptr<TRecordBuffer> TDaoTable::AllocRecordBuffer()
{
    auto buffer = std::make_unique<TDaoRecordBuffer>();
    buffer->Values.resize(static_cast<std::size_t>(FieldDefs().Count()));
    return buffer;
}

int TDaoTable::GetRecordSize() const
{
    return static_cast<int>(sizeof(TDaoRecordBuffer)) + CalcFieldsSize();
}

void TDaoTable::InternalInitRecord(TRecordBuffer& buffer)
{
    auto& record = static_cast<TDaoRecordBuffer&>(buffer);
    FOldValuesBuffer = std::make_unique<TDaoRecordBuffer>();
    // The old values of an insert are those of the record current when it
    // began; the active buffer is already the new record's.
    if (const auto* before = static_cast<const TDaoRecordBuffer*>(RecordBeforeInsertBuffer()))
        *FOldValuesBuffer = *before;
    else
        FOldValuesBuffer->Values.resize(static_cast<std::size_t>(FieldDefs().Count()));
    record.Values.assign(static_cast<std::size_t>(FieldDefs().Count()), TDaoValue{});
    record.Owner.reset();
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (at >= FDefaultValues.size())
            continue;
        const TField* field = DefinitionField(i);
        if (field && !field->DefaultExpression().empty()) {
            FDefaultValues[at] = UnquoteString(field->DefaultExpression());
            record.Values[at].Changed = true;
        }
        record.Values[at].SetText(FDefaultValues[at]);
    }
    record.BookmarkFlag = bfInserted;
    record.Handle = 0;
    record.Position = -1;
}

bool TDaoTable::GetCurrentRecord(TDaoRecordBuffer& buffer)
{
    if (!FCursorOpen || IsEmpty())
        return false;
    const TDaoRecordBuffer* active = ActiveDaoBuffer();
    if (!active)
        return false;
    buffer = *active;
    return true;
}

std::string TDaoTable::EncodeForDatabase(const std::string& text)
{
    std::vector<TPublishedProperty> properties = FEncrypter->PublishedProperties();
    const auto find = [&](const char* name) {
        return std::find_if(properties.begin(), properties.end(), [&](const TPublishedProperty& p) { return p.Name == name; });
    };
    find("DecodedString")->Write(*FEncrypter, text);
    return find("EncodedString")->Read(*FEncrypter);
}

std::string TDaoTable::DecodeFromDatabase(const std::string& text)
{
    std::vector<TPublishedProperty> properties = FEncrypter->PublishedProperties();
    const auto find = [&](const char* name) {
        return std::find_if(properties.begin(), properties.end(), [&](const TPublishedProperty& p) { return p.Name == name; });
    };
    find("EncodedString")->Write(*FEncrypter, text);
    return find("DecodedString")->Read(*FEncrypter);
}

void TDaoTable::PlanFieldReads()
{
    const int count = FieldDefs().Count();
    FFieldReads.assign(static_cast<std::size_t>(count), TFieldRead::None);
    FFetchedValues.resize(static_cast<std::size_t>(count));
    FReadTargets.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TFieldType type = FieldDefs()[i].DataType;
        const bool blob = IsBlobType(type);
        const bool memo = type == ftMemo || type == ftFmtMemo;
        TFieldRead& read = FFieldReads[static_cast<std::size_t>(i)];
        if (!DefinitionField(i))
            read = TFieldRead::None;
        else if (blob && !(memo ? FCacheMemos : FCacheBlobs))
            read = TFieldRead::Size;
        else if (IsDateFieldType(type) || type == ftBoolean || (blob && !memo) || (FEncrypterReady && (type == ftString || blob)))
            read = TFieldRead::Scratch;
        else
            read = TFieldRead::Record;
    }
}

bool TDaoTable::InternalFillRecordData(jet::Recordset& recordset, bool useFieldArray, TDaoRecordBuffer& buffer)
{
    IdleDatabase();
    buffer.Handle = FBookmarkable ? ReadHandle(recordset, FBookmarkBytes) : 0;
    buffer.Position = FCurrentPosition;
    buffer.BookmarkFlag = bfCurrent;
    const int count = FieldDefs().Count();
    if (FFieldReads.size() != static_cast<std::size_t>(count))
        PlanFieldReads();
    buffer.Values.resize(static_cast<std::size_t>(count));
    for (std::size_t at = 0; at < FReadTargets.size(); ++at) {
        const TFieldRead plan = FFieldReads[at];
        FReadTargets[at] = plan == TFieldRead::Record ? &buffer.Values[at].EngineValue()
            : plan == TFieldRead::Scratch             ? &FFetchedValues[at]
                                                      : nullptr;
    }
    // The whole record in one call where the recordset can, its values
    // shared with the record where the recordset holds them, else copied;
    // any failure but a deleted record is left to reading field by field,
    // which meets it field by field. Values shared from another block than
    // the record's become the record's own first, so that the record keeps
    // alive only the block it shares now.
    const jet::Variant* shared = nullptr;
    bool read = recordset.ShareValues(FReadTargets.data(), static_cast<std::size_t>(count), shared, FSharedValues);
    if (read && buffer.Owner != FSharedValues) {
        for (TDaoValue& line : buffer.Values)
            line.Unshare();
        buffer.Owner = FSharedValues;
    }
    if (!read) {
        try {
            read = recordset.ReadValues(FReadTargets.data(), static_cast<std::size_t>(count));
        } catch (const jet::EngineError& error) {
            // No current record: a table-type recordset stands where a row
            // deleted behind it was, which is as gone as a deleted one.
            if (error.Number() == jet::errRecordDeleted || error.Number() == jet::errNoCurrentRecord)
                return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        TDaoValue& line = buffer.Values[static_cast<std::size_t>(i)];
        jet::Variant* target = FReadTargets[static_cast<std::size_t>(i)];
        const TFieldRead plan = FFieldReads[static_cast<std::size_t>(i)];
        if (read && plan == TFieldRead::Record) {
            // Read for the record: no date, Boolean, binary or coded text.
            // A value kept, the common case, is told apart first: Null,
            // Empty and arrays are none of the types kept.
            const jet::Variant& value = shared ? shared[i] : *target;
            if (TDaoValue::KeepsValue(value)) {
                if (shared)
                    line.Share(value);
                else
                    line.Keep();
            } else if (value.IsNull() || value.IsEmpty()) {
                line.SetText(std::string());
            } else if (value.IsArray()) {
                line.SetText(value.AsBytes());
            } else {
                line.SetTextOf(value);
            }
            line.Changed = false;
            continue;
        }
        if (plan == TFieldRead::None)
            continue;
        const TFieldType type = FieldDefs()[i].DataType;
        const bool blob = IsBlobType(type);
        const bool memo = type == ftMemo || type == ftFmtMemo;
        // A field taken from the collection lives as long as this pointer.
        jet::FieldPtr taken;
        const auto daoField = [&]() -> jet::Field& {
            if (useFieldArray)
                return *FFieldObjects[static_cast<std::size_t>(i)];
            if (!taken)
                taken = recordset.Fields().Item(i);
            return *taken;
        };
        if (target) {
            if (!read) {
                try {
                    daoField().ReadValue(*target);
                } catch (const jet::EngineError& error) {
                    if (error.Number() == jet::errRecordDeleted)
                        return false;
                    *target = jet::Variant::Null();
                }
            }
            const jet::Variant& value = shared ? shared[i] : *target;
            if (value.IsNull() || value.IsEmpty())
                line.SetText(std::string());
            else if (value.IsArray())
                line.SetText(value.AsBytes());
            else if (IsDateFieldType(type))
                line.SetText(StampText(value.AsDate()));
            else if (type == ftBoolean && value.VarType() != jet::varBoolean)
                line.SetText(value.AsBoolean() ? "True" : "False");
            else if (blob && !memo)
                line.SetText(value.AsBytes());
            else if (!TDaoValue::KeepsValue(value))
                line.SetTextOf(value);
            else if (target != &line.EngineValue())
                line.Keep(value);  // a Boolean's text is "True" or "False" either way
            else
                line.Keep();
            if (FEncrypterReady && (type == ftString || blob))
                line.SetText(DecodeFromDatabase(line.Text()));
        } else {
            long size = 0;
            try {
                size = daoField().FieldSize();
            } catch (const jet::EngineError& error) {
                if (error.Number() == jet::errRecordDeleted)
                    return false;
            }
            line.SetText(size == 0 ? std::string() : std::to_string(size));
        }
        line.Changed = false;
    }
    // Every value read now is the record's own: the block shared before is
    // let go, so that the recordset can fill it again.
    if (!shared)
        buffer.Owner.reset();
    return true;
}

int TDaoTable::Translate(const char* source, std::string& dest, bool toOem)
{
    const bool sameText = source == dest.c_str();
    if (source && !sameText)
        dest = source;
    if (!FTranslation)
        return static_cast<int>(dest.size());
    if (!source || sameText)
        return 0;
    dest = OemText(dest, OemCodePage(), toOem);
    return static_cast<int>(dest.size());
}

bool TDaoTable::FilterRecord(TDaoRecordBuffer& buffer)
{
    GetCalcFields(buffer);
    bool accept = !FRangeApplied || FilterRange(buffer);
    if (accept && Filtered() && OnFilterRecord) {
        TDaoRecordBuffer* previousFilter = FFilterBuffer;
        FFilterBuffer = &buffer;
        const TDataSetState old = SetTempState(dsFilter);
        TempState restore([&] {
            RestoreState(old);
            FFilterBuffer = previousFilter;
        });
        OnFilterRecord(*this, accept);
    }
    return accept;
}

TGetResult TDaoTable::GetRecord(TRecordBuffer& buffer, TGetMode mode)
{
    auto& record = static_cast<TDaoRecordBuffer&>(buffer);
    if (ControlsDisabled() && FPostInProgress && FBatchMode && mode != gmCurrent && !(Filtered() && OnFilterRecord))
        return grEOF;
    if (State() == dsInsert) {
        if (!(FRecordset->Bof() && FRecordset->Eof()))
            CheckBrowseMode();
        return grError;
    }
    if (State() == dsEdit && FRecordset->EditMode() == jet::dbEditInProgress) {
        CheckBrowseMode();
        return grError;
    }
    jet::Recordset& recordset = *FRecordset;
    const bool forwardOnly = FTableType == jet::dbOpenForwardOnly;
    TGetResult result = grOK;
    bool accepted = false;
    do {
        result = grOK;
        switch (mode) {
        case gmNext:
            // A forward-only recordset stands on its first record before the
            // first step.
            if (forwardOnly && FCurrentPosition == -1 ? recordset.Eof() : recordset.Advance())
                result = grEOF;
            if (result == grOK) {
                ++FCurrentPosition;
                ++FStepCounter;
            }
            break;
        case gmPrior:
            if (forwardOnly) {
                result = grBOF;
                break;
            }
            if (!recordset.Bof())
                recordset.MovePrevious();
            if (recordset.Bof())
                result = grBOF;
            if (result == grOK) {
                --FCurrentPosition;
                --FStepCounter;
            }
            break;
        case gmCurrent:
            if (recordset.Bof())
                result = grBOF;
            if (recordset.Eof())
                result = grEOF;
            break;
        }
        if (result == grEOF)
            FHighWater = FCurrentPosition + 1;
        else
            FHighWater = std::max(FHighWater, FCurrentPosition);
        if (result == grOK) {
            if (!InternalFillRecordData(*FRecordset, true, record))
                return grError;
            accepted = FilterRecord(record);
            if (mode == gmCurrent && !accepted)
                result = grError;
        }
    } while (result == grOK && !accepted);
    return result;
}

// --- Navigation ---

void TDaoTable::FollowCommitsElsewhere()
{
    if (!FRecordset || FTableType != jet::dbOpenDynaset || !FRecordset->Restartable())
        return;
    const std::uint64_t commits = DaoDatabase().CommitsElsewhere();
    if (commits == FCommitsElsewhereSeen)
        return;
    // Counted before the requery reads, as when the recordset opened.
    FCommitsElsewhereSeen = commits;
    InternalClearBookmarks();
    FRecordset->Requery();
    FCountStale = true;
}

void TDaoTable::InternalFirst()
{
    FCurrentPosition = -1;
    FStepCounter = -1;
    FollowCommitsElsewhere();
    if (!FRecordset || (FRecordset->Bof() && FRecordset->Eof()) || FTableType == jet::dbOpenForwardOnly)
        return;
    Quietly([&] {
        FRecordset->MoveFirst();
        FRecordset->MovePrevious();
    });
}

long TDaoTable::CheckedTableCount(long count, int rememberedPosition)
{
    if (FTableType != jet::dbOpenTable || (count <= FHighWater && count >= rememberedPosition))
        return count;
    jet::RecordsetPtr copy = FRecordset->OpenRecordset(jet::dbOpenSnapshot);
    copy->MoveLast();
    const long copied = copy->RecordCount();
    copy->Close();
    FHighWater = static_cast<int>(copied);
    if (copied != count && FWarnOnBadDatabase) {
        std::string message = E2026;
        message.replace(message.find("%s"), 2, FDatabase ? FDatabase->Database() : std::string());
        DatabaseError(message);
    }
    return copied;
}

void TDaoTable::InternalLast()
{
    jet::Recordset& recordset = *FRecordset;
    if (recordset.Bof() && recordset.Eof()) {
        FCurrentPosition = -1;
        return;
    }
    if (FTableType == jet::dbOpenForwardOnly) {
        Quietly([&] {
            if (!recordset.Eof()) {
                while (!recordset.Eof()) {
                    recordset.MoveNext();
                    ++FStepCounter;
                    FCurrentPosition = FStepCounter;
                }
                --FStepCounter;
            }
        });
        FCurrentPosition = FStepCounter;
        return;
    }
    long count = 0;
    const int remembered = FCurrentPosition;
    try {
        recordset.MoveLast();
        recordset.MoveNext();
        count = recordset.RecordCount();
    } catch (const jet::EngineError&) {
        return;
    }
    FCurrentPosition = static_cast<int>(count);
    try {
        FCurrentPosition = static_cast<int>(CheckedTableCount(count, remembered));
    } catch (const jet::EngineError&) {
    }
}

void TDaoTable::InternalMoveToBookmark(std::int32_t handle)
{
    try {
        FRecordset->SetBookmark(BookmarkOf(handle));
    } catch (const jet::EngineError& error) {
        if (!RowGone(error))
            throw;
        NoteRecordGone(handle);
        First();
        throw DeletedRecordError(error);
    }
}

void TDaoTable::TakePositionFromCursor()
{
    const long place = FRecordset->AbsolutePosition();
    if (place >= 0)
        FCurrentPosition = static_cast<int>(place);
}

bool TDaoTable::ReturnToRecord(std::int32_t handle, const std::vector<std::string>& texts)
{
    try {
        FRecordset->SetBookmark(BookmarkOf(handle));
        TakePositionFromCursor();
        Resync(rmExact);
        const TDaoRecordBuffer* shown = ActiveDaoBuffer();
        return shown && HoldsTexts(*shown, texts);
    } catch (const jet::EngineError&) {
        return false;
    } catch (const EDatabaseError&) {
        return false;  // the record is there but not shown (a filter or range)
    }
}

bool TDaoTable::FindRecordByValues(const std::vector<std::string>& texts)
{
    std::unique_ptr<TRecordBuffer> scratch = AllocRecordBuffer();
    InternalFirst();
    while (GetRecord(*scratch, gmNext) == grOK) {
        if (HoldsTexts(static_cast<const TDaoRecordBuffer&>(*scratch), texts)) {
            Resync(rmExact);
            return true;
        }
    }
    return false;
}

void TDaoTable::InternalSetToRecord(TRecordBuffer& buffer)
{
    auto& record = static_cast<TDaoRecordBuffer&>(buffer);
    if (!FRecordset)
        return;
    // A table-type recordset follows its table: when another table deleted
    // the last row, the row shown is gone with no row left to stand on.
    const bool rowless = FRecordset->Bof() && FRecordset->Eof();
    const bool shownRowGone = rowless && FBookmarkable && record.BookmarkFlag == bfCurrent && record.Handle != 0
        && State() == dsBrowse;
    if (rowless && !shownRowGone)
        return;
    if (record.BookmarkFlag != bfCurrent && record.BookmarkFlag != bfInserted)
        return;
    const int old = FCurrentPosition;
    FCurrentPosition = record.Position;
    if (FTableType == jet::dbOpenForwardOnly || State() == dsSetKey)
        return;
    if (FBookmarkable) {
        if (State() == dsEdit || State() == dsInsert)
            return;
        // Shown and read again from the first record, so that the record
        // gone is reported once; the rows left are counted again.
        const auto reportGone = [&](const std::string& description) {
            InternalFirst();
            FCountStale = true;
            Quietly([&] { Resync(); });
            DatabaseError(description);
        };
        if (shownRowGone) {
            NoteRecordGone(record.Handle);
            reportGone(kRecordDeleted);
        }
        try {
            InternalMoveToBookmark(record.Handle);
        } catch (const jet::EngineError& error) {
            reportGone(error.Description());
        }
        return;
    }
    if (FCurrentPosition == old)
        return;
    try {
        if (RecordsFiltered()) {
            FRecordset->MoveFirst();
            FRecordset->Move(FCurrentPosition);
        } else {
            FRecordset->Move(FCurrentPosition - old);
        }
    } catch (const jet::EngineError&) {
        FRecordset->MoveFirst();
        FRecordset->Move(FCurrentPosition);
    }
}

void TDaoTable::RestoreCursorToActive()
{
    const TDaoRecordBuffer* active = HasActiveRecord() ? static_cast<TDaoRecordBuffer*>(ActiveRecord()) : nullptr;
    if (FBookmarkable) {
        if (active && active->Handle != 0)
            Quietly([&] { FRecordset->SetBookmark(BookmarkOf(active->Handle)); });
        return;
    }
    Quietly([&] {
        FRecordset->MoveFirst();
        if (FCurrentPosition == -1)
            FRecordset->MovePrevious();
        else
            FRecordset->Move(FCurrentPosition);
    });
}

int TDaoTable::GetRecordCount()
{
    if (FTableType == jet::dbOpenForwardOnly)
        return -1;
    if (FUseRecordCount && !FCountStale) {
        FHighWater = FCachedCount;
        return FCachedCount;
    }
    FCountStale = false;
    if (FRecordset->Bof() && FRecordset->Eof()) {
        FCachedCount = FHighWater = 0;
        FCurrentPosition = -1;
        return 0;
    }
    int count = 0;
    if (RecordsFiltered()) {
        const TDataSetState old = SetTempState(dsBrowse);
        const int position = FCurrentPosition;
        {
            TempState restore([&] {
                RestoreState(old);
                FCurrentPosition = position;
            });
            std::unique_ptr<TRecordBuffer> scratch = AllocRecordBuffer();
            InternalFirst();
            while (GetRecord(*scratch, gmNext) == grOK)
                ++count;
        }
        // The walk left the cursor at the end: put it back on the active
        // record, so that the next move starts where the record number says.
        RestoreCursorToActive();
    } else {
        try {
            if (FTableType == jet::dbOpenTable) {
                count = static_cast<int>(CheckedTableCount(FRecordset->RecordCount(), FCurrentPosition));
            } else {
                FRecordset->MoveFirst();
                FRecordset->MoveLast();
                count = static_cast<int>(FRecordset->RecordCount());
            }
        } catch (const jet::EngineError&) {
        }
        RestoreCursorToActive();
    }
    FCachedCount = FHighWater = count;
    return count;
}

int TDaoTable::GetRecNo()
{
    if (!FCursorOpen)
        return -1;
    TDaoRecordBuffer* active = HasActiveRecord() ? static_cast<TDaoRecordBuffer*>(ActiveRecord()) : nullptr;
    if (active && State() == dsBrowse)
        InternalSetToRecord(*active);
    if (!FUseGetRecNo)
        return -1;
    if (FCurrentPosition < -1)
        FRecNoStale = true;
    if (FTableType == jet::dbOpenForwardOnly)
        return FCurrentPosition + 1;
    if (FRecordset->Bof())
        return -1;
    if (RecordsFiltered()) {
        if (!active)
            return -1;
        const TDataSetState old = SetTempState(dsBrowse);
        const int position = FCurrentPosition;
        int count = 0;
        bool found = false;
        {
            TempState restore([&] { RestoreState(old); });
            std::unique_ptr<TRecordBuffer> scratch = AllocRecordBuffer();
            InternalFirst();
            while (GetRecord(*scratch, gmNext) == grOK) {
                if (static_cast<TDaoRecordBuffer&>(*scratch).Handle == active->Handle) {
                    found = true;
                    break;
                }
                ++count;
            }
        }
        if (!found) {
            FCurrentPosition = position;
            InternalSetToRecord(*active);
        }
        return count + 1;
    }
    if (FRecNoStale && active) {
        FCurrentPosition = -1;
        if (FTableType != jet::dbOpenTable) {
            FCurrentPosition = static_cast<int>(FRecordset->AbsolutePosition());
        } else {
            Quietly([&] {
                FRecordset->MoveNext();
                if (FRecordset->Eof())
                    FCurrentPosition = static_cast<int>(FRecordset->RecordCount()) - 1;
                FRecordset->MovePrevious();
            });
            if (FCurrentPosition == -1) {
                if (FBookmarkable) {
                    FCurrentPosition = F_RecalculateRecNo(*FRecordset, active->Handle);
                } else {
                    int steps = 0;
                    while (!FRecordset->Bof()) {
                        FRecordset->MovePrevious();
                        if (!FRecordset->Bof())
                            ++steps;
                    }
                    FCurrentPosition = steps;
                }
            }
            active->Position = FCurrentPosition;
            RestoreCursorToActive();
        }
        active->Position = FCurrentPosition;
        FRecNoStale = false;
    } else {
        // A table-type recordset answers its place too, and follows the rows
        // other tables add or delete before the record, which a counter
        // kept from the last move cannot.
        // Below 0 the cursor stands on no record, as it does only between
        // moves: the counter still names the record the buffers show, where
        // -1 would report a record 0 that no record has.
        TakePositionFromCursor();
    }
    return FCurrentPosition + 1;
}

void TDaoTable::SetRecNo(int value)
{
    CheckBrowseMode();
    CursorPosChanged();
    DoBeforeScroll();
    const bool empty = FRecordset->Bof() && FRecordset->Eof();
    if (RecordsFiltered()) {
        const TDataSetState old = SetTempState(dsBrowse);
        const int position = FCurrentPosition;
        TempState restore([&] { RestoreState(old); });
        std::unique_ptr<TRecordBuffer> scratch = AllocRecordBuffer();
        InternalFirst();
        for (int i = 0; i < value; ++i)
            if (GetRecord(*scratch, gmNext) != grOK) {
                FCurrentPosition = position;
                break;
            }
    } else if (!empty) {
        FCurrentPosition = value - 1;
        FRecordset->MoveFirst();
        FRecordset->Move(FCurrentPosition);
    }
    // Exact: a number beyond the records finds none and raises, instead of
    // settling on the nearest one; an empty table has none to settle on.
    Resync(empty ? 0 : rmExact | rmCenter);
    DoAfterScroll();
}

int TDaoTable::F_RecalculateRecNo(jet::Recordset& recordset, std::int32_t handle)
{
    if (!FUseGetRecNo)
        return -1;
    double estimate = recordset.PercentPosition() - 2.0;
    if (estimate < 0)
        estimate = 0;
    const int n = GetRecordCount();
    int count = static_cast<int>(std::lround(n * estimate / 100.0));
    recordset.MoveFirst();
    recordset.Move(count);
    while (!recordset.Eof() && GetDaoBookMark(recordset) != handle) {
        recordset.MoveNext();
        ++count;
    }
    if (recordset.Eof()) {
        count = 0;
        recordset.MoveFirst();
        while (!recordset.Eof() && GetDaoBookMark(recordset) != handle) {
            recordset.MoveNext();
            ++count;
        }
        // No record carries the handle: stop at the end.
    }
    return count;
}

void TDaoTable::InternalRefresh()
{
    FCountStale = true;
    if (!ControlsDisabled())
        DaoInternalRefresh();
}

void TDaoTable::ReadRowsAgain()
{
    const TDaoRecordBuffer* active = ActiveDaoBuffer();
    if (State() != dsBrowse || !FBookmarkable || FTableType == jet::dbOpenSnapshot || !active || active->Handle == 0)
        return;
    // A dynaset holds the keys it read at open: a row deleted behind it stays
    // in its count and ends a walk there, until its query runs again. Its
    // bookmarks are the rows' keys and name them across the requery. A
    // table-type or dynamic recordset follows its rows by itself; a snapshot
    // keeps the copy it read.
    if (FTableType == jet::dbOpenDynaset && FRecordset->Restartable())
        FRecordset->Requery();
    FRecordset->SetBookmark(BookmarkOf(active->Handle));
    TakePositionFromCursor();
}

void TDaoTable::DaoInternalRefresh()
{
    FCountStale = true;
    // Exact: a record deleted behind the table fails the resync, and the
    // recordset is opened again without it.
    try {
        ReadRowsAgain();
        Resync(rmExact | rmCenter);
    } catch (...) {
        RefreshDataEx();
    }
}

void TDaoTable::RefreshDataEx()
{
    CheckBrowseMode();
    const int position = FCurrentPosition;
    const TDaoRecordBuffer* active = FBookmarkable ? ActiveDaoBuffer() : nullptr;
    const std::int32_t handle = active ? active->Handle : 0;
    // A recordset opened again may number its rows anew (rows without a key,
    // a source's rows): the record is known again by its values too.
    std::vector<std::string> texts;
    if (active)
        for (const TDaoValue& value : active->Values)
            texts.push_back(value.Text());
    ClearBuffers();
    CloseDaoRecordset();
    OpenDaoRecordset();
    ActivateBuffers();
    if (handle != 0 && ReturnToRecord(handle, texts))
        return;
    // The handle names another row now (a source's recordset numbers its
    // rows in key order, where a row added went to the end): the record is
    // looked for by its values before it is taken as gone.
    if (!texts.empty() && FindRecordByValues(texts))
        return;
    // The record is gone (or cannot be named): the one at its place in the
    // recordset's order, or the last. The position counts every row, also
    // those a filter or range leaves out, which MoveBy skips.
    First();
    while (!Eof() && FCurrentPosition < position)
        Next();
    if (Eof())
        Last();
}

void TDaoTable::RefreshData()
{
    Quietly([&] { CheckBrowseMode(); });
    if (!FRecordset->Restartable()) {
        Close();
        Open();
        if (!IsEmpty())
            First();
        return;
    }
    InternalClearBookmarks();
    std::int32_t handle = 0;
    if (FBookmarkable)
        if (const TDaoRecordBuffer* active = ActiveDaoBuffer())
            handle = active->Handle;
    bool readable = !IsEmpty();
    if (readable) {
        try {
            if (FRecordset->Bof() && FRecordset->Eof())
                readable = false;
            else
                FRecordset->Fields().Item(0)->Value();
        } catch (...) {
            readable = false;
        }
    }
    ClearBuffers();
    FRecordset->Requery();
    FCountStale = true;
    InternalFirst();
    ActivateBuffers();
    if (FBookmarkable && readable && handle != 0) {
        try {
            FRecordset->SetBookmark(BookmarkOf(handle));
            TakePositionFromCursor();
            Resync();
        } catch (const jet::EngineError&) {
            First();
        }
    }
}

void TDaoTable::RollbackRefresh()
{
    // An edit or insert begun before the transaction cannot outlive it: the
    // record it started from may be rolled back, and the buffers that hold
    // its values are read anew below. It ends here, so that no later Post
    // reports writing what was dropped.
    if (State() == dsEdit || State() == dsInsert)
        Quietly([&] { Cancel(); });
    // The records deleted in the transaction may be back; whether each one
    // is, the recordset tells once it has run its query again. Newest first:
    // a record that took the handle of one deleted before it was added
    // after that deletion, in this transaction, and goes with it.
    const int level = FDatabase ? FDatabase->GetTransactionCount() : 0;
    for (auto deleted = FDeletedNotes.rbegin(); deleted != FDeletedNotes.rend(); ++deleted) {
        if (deleted->Level < level)
            continue;
        const std::int32_t handle = FNotedRecords[static_cast<std::size_t>(deleted->Entry) - 1].Handle;
        FNoteOfHandle.insert_or_assign(handle, deleted->Entry);
        FForgottenNotes.erase(handle);
    }
    std::erase_if(FDeletedNotes, [&](const TDeletedNote& deleted) { return deleted.Level >= level; });
    FCountStale = true;
    ClearBuffers();
    // The recordset still holds the keys of the rows the rollback took away
    // and lacks those it gave back: run its query again. The handles stay
    // the rows' keys, so the database can put the table back by them.
    if (FRecordset && FRecordset->Restartable())
        Quietly([&] { FRecordset->Requery(); });
    ForgetBookmarksOfRowsGone();
    InternalFirst();
    ActivateBuffers();
}

void TDaoTable::TransactionCommitted()
{
    const int level = FDatabase ? FDatabase->GetTransactionCount() : 0;
    for (TDeletedNote& deleted : FDeletedNotes)
        deleted.Level = std::min(deleted.Level, level);
    std::erase_if(FDeletedNotes, [](const TDeletedNote& deleted) { return deleted.Level == 0; });
}

void TDaoTable::ForgetBookmarksOfRowsGone()
{
    // The file may give the place of a row the rollback took away (its row
    // id) to the next row added, and the bookmark would lead there: it is
    // let go now, while the recordset still tells the row is gone.
    if (!FRecordset || !FBookmarkable)
        return;
    if (FRecordset->Bof() && FRecordset->Eof()) {
        FNoteOfHandle.clear();
        FForgottenNotes.clear();
        return;
    }
    const auto rowGone = [&](const auto& note) {
        try {
            FRecordset->SetBookmark(BookmarkOf(note.first));
            return false;
        } catch (const jet::EngineError& error) {
            return RowGone(error);
        }
    };
    std::erase_if(FNoteOfHandle, rowGone);
    std::erase_if(FForgottenNotes, rowGone);
}
