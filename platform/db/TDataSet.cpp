/*
 * Implements the dataset base: it turns the protected storage hooks into opening, moving, editing
 * and field access, and reports each change to the data sources through DataEvent. Navigation
 * keeps one active record buffer plus a spare one that steps read into. The flags HasRecord,
 * CursorOnActive, AtBof and AtEof say where the cursor stands relative to that buffer, and
 * SyncCursor puts the cursor back on the active record before any hook that needs it there. Edits
 * begin in Edit or BeginInsertAppend and end in Post or Cancel, both of which finish with Resync
 * to read the current record again. Calculated and lookup fields keep their values in each
 * buffer's calculated-field area instead of going through the data hooks.
 */
#include "platform/db/TDataSet.h"

#include "platform/db/NativeFieldValue.h"
#include "platform/db/TDataSource.h"
#include "platform/system/TStringList.h"
#include "platform/system/TextEncoding.h"

#include <algorithm>
#include <cstring>

using platform::SameText;
using platform::db::HasNativeValue;
using platform::db::IsFloatType;
using platform::db::NativeBuffer;
using platform::db::NativeToText;
using platform::db::TextToNative;

TDataSet::~TDataSet()
{
    // The sources and the links on them forget this dataset.
    while (!DataSources.empty())
        DataSources.back()->SetDataSet(nullptr);
}

void TDataSet::SetState(TDataSetState state)
{
    // Setting the state it already has sends no deUpdateState.
    if (state == CurrentState)
        return;
    CurrentState = state;
    DataEvent(deUpdateState);
}

void TDataSet::Open()
{
    if (Active())
        return;
    // An exception from InternalOpen, or a cursor it left unopened, rolls the open back.
    // InternalClose runs with its own error swallowed, the fields made so far are dropped, and the
    // first error is rethrown.
    try {
        InternalOpen();
        if (!IsCursorOpen())
            throw EDatabaseError("The dataset could not be opened");
    } catch (...) {
        try {
            InternalClose();
        } catch (...) {
            // The open error is the one worth reporting.
        }
        DestroyFields();
        throw;
    }
    // The state is set directly, not through SetState, so that the single event is sent at the
    // end, once a record has been fetched.
    CurrentState = dsBrowse;
    ActiveBuffer = AllocRecordBuffer();
    InternalFirst();
    // Reading gmNext right after InternalFirst fetches the first record; on an empty dataset
    // HasRecord stays false and Eof is true at once.
    HasRecord = GetRecord(*ActiveBuffer, gmNext) == grOK;
    CursorOnActive = HasRecord;
    // Bof is true after opening even when there are records, as after First.
    AtBof = true;
    AtEof = !HasRecord;
    // Told once the first record is there, so a detail reads its values.
    DataEvent(deUpdateState);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // Buffers and flags are reset before InternalClose, so the deUpdateState event already shows a
    // closed, empty dataset; an unposted edit is dropped without InternalCancel.
    CurrentState = dsInactive;
    ActiveBuffer.reset();
    SpareBuffer.reset();
    RecordBeforeInsert.reset();
    HasRecord = false;
    CursorOnActive = false;
    AtBof = AtEof = true;
    IsModified = false;
    DataEvent(deUpdateState);
    // The non-persistent fields are destroyed whether InternalClose succeeds or throws.
    try {
        InternalClose();
    } catch (...) {
        DestroyFields();
        throw;
    }
    DestroyFields();
}

void TDataSet::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TDataSet::First()
{
    // CheckBrowseMode raises on a closed dataset and posts or cancels any pending edit first.
    CheckBrowseMode();
    InternalFirst();
    HasRecord = GetRecord(*ActiveBuffer, gmNext) == grOK;
    CursorOnActive = HasRecord;
    AtBof = true;
    AtEof = !HasRecord;
    DataEvent(deDataSetChange);
}

// Returns true only when a record was stepped onto, and a failed step leaves the active buffer as
// it was. Example: on a one-record dataset after First, Next clears Bof, fails to step, sets Eof
// and keeps the same record current.
bool TDataSet::MoveOne(TGetMode direction)
{
    if (direction == gmNext) {
        if (AtEof)
            return false;
        AtBof = false;
        if (StepActiveRecord(gmNext))
            return true;
        AtEof = true;
        return false;
    }
    if (AtBof)
        return false;
    AtEof = false;
    if (StepActiveRecord(gmPrior))
        return true;
    AtBof = true;
    return false;
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (MoveOne(gmNext))
        DataEvent(deDataSetScroll);
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (MoveOne(gmPrior))
        DataEvent(deDataSetScroll);
}

bool TDataSet::StepActiveRecord(TGetMode direction)
{
    // SyncCursor comes first so that the step is taken from the active record, not from wherever a
    // failed step or another hook left the cursor.
    SyncCursor();
    // The record is read into a second buffer, kept from step to step, so
    // that past either end the active record stays what it was.
    if (!SpareBuffer)
        SpareBuffer = AllocRecordBuffer();
    // After a failed read the cursor stands past the end, and CursorOnActive is false, so the next
    // step resyncs it first.
    CursorOnActive = GetRecord(*SpareBuffer, direction) == grOK;
    if (CursorOnActive)
        std::swap(ActiveBuffer, SpareBuffer);
    return CursorOnActive;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    InternalLast();
    // Reading gmPrior after InternalLast fetches the last record; Eof is set even when there are
    // records.
    HasRecord = GetRecord(*ActiveBuffer, gmPrior) == grOK;
    CursorOnActive = HasRecord;
    AtEof = true;
    AtBof = !HasRecord;
    DataEvent(deDataSetChange);
}

int TDataSet::RecordCount()
{
    CheckActive();
    return GetRecordCount();
}

TField* TDataSet::FindField(const std::string& name) const
{
    // This is a linear scan in field order, and the first name that matches wins.
    for (const auto& field : FieldList)
        if (SameText(field->FieldName(), name))
            return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const
{
    if (TField* field = FindField(name))
        return *field;
    throw EDatabaseError("Field '" + name + "' not found");
}

void TDataSet::GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const
{
    std::size_t start = 0;
    // The loop runs while start <= size so that the piece after the last ';' is read too. Example:
    // "A; B;" gives A, then " B" trimmed to B, then an empty piece at 5 that is skipped.
    while (start <= fieldNames.size()) {
        std::size_t end = fieldNames.find(';', start);
        if (end == std::string::npos)
            end = fieldNames.size();
        std::string name = fieldNames.substr(start, end - start);
        const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        while (!name.empty() && blank(name.back()))
            name.pop_back();
        name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
        if (!name.empty())
            list.push_back(&FieldByName(name));
        start = end + 1;
    }
}

jet::Variant TDataSet::FieldValues(const std::string& fieldNames) const
{
    std::vector<TField*> fields;
    GetFieldList(fields, fieldNames);
    // Exactly one field gives its plain value; any other count builds a variant array indexed from
    // 0.
    if (fields.size() == 1)
        return fields.front()->Value();
    auto array = jet::SafeArray::Vector(jet::varVariant, 0, static_cast<int>(fields.size()) - 1);
    for (std::size_t i = 0; i < fields.size(); ++i)
        array->Put({static_cast<int>(i)}, fields[i]->Value());
    return jet::Variant::FromArray(array);
}

TField& TDataSet::AddField(const std::string& name, TFieldType dataType, TFieldKind kind, int size)
{
    // Fields can be declared only while the dataset is closed. Names must be unique without regard
    // to case, because FindField compares that way.
    if (Active())
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    if (FindField(name))
        throw EDatabaseError("Duplicate field name '" + name + "'");
    FieldList.push_back(std::make_unique<TField>(*this, name, dataType, kind, size));
    return *FieldList.back();
}

bool TDataSet::DefaultFields() const
{
    // True when no field in FieldList is marked Persistent; CreateFields then rebuilds the fields
    // from the definitions.
    return std::none_of(FieldList.begin(), FieldList.end(), [](const auto& field) { return field->Persistent; });
}

bool TDataSet::Locate(const std::string& /*keyFields*/, const jet::Variant& /*keyValues*/, TLocateOptions /*options*/)
{
    return false;
}

jet::Variant TDataSet::Lookup(const std::string& /*keyFields*/, const jet::Variant& /*keyValues*/,
                              const std::string& /*resultFields*/)
{
    return jet::Variant::Null();
}

bool TDataSet::FindRecord(bool /*restart*/, bool /*goForward*/)
{
    return false;
}

bool TDataSet::IsLinkedTo(const TDataSource* dataSource) const
{
    // Follows the masters: each source's dataset, then that dataset's own master source. The walk
    // ends at a source without a dataset or at a dataset without a master.
    while (dataSource) {
        const TDataSet* dataSet = dataSource->DataSet();
        if (!dataSet)
            return false;
        if (dataSet == this)
            return true;
        dataSource = dataSet->GetDataSource();
    }
    return false;
}

void TDataSet::Edit()
{
    CheckActive();
    // When already editing or inserting, it returns without checking permission again or calling
    // InternalEdit.
    if (CurrentState == dsEdit || CurrentState == dsInsert)
        return;
    CheckCanModify();
    // With no current record there is nothing to edit, so it starts an insert instead.
    if (!HasRecord) {
        Insert();
        return;
    }
    // The cursor must be on the current record before InternalEdit runs.
    SyncCursor();
    InternalEdit();
    IsModified = false;
    SetState(dsEdit);
}

void TDataSet::Append()
{
    BeginInsertAppend(bfEOF);
}

void TDataSet::Insert()
{
    BeginInsertAppend(bfInserted);
}

void TDataSet::BeginInsertAppend(TBookmarkFlag flag)
{
    CheckBrowseMode();
    CheckCanModify();
    SyncCursor();
    // For Insert, the bookmark of the current record is taken before the buffer is replaced and
    // stored in the new buffer, so the new record names the record it goes before.
    const TBookmark before = flag == bfInserted ? GetBookmark() : TBookmark();
    // The current buffer is moved aside, not copied, so that Cancel can restore it without reading
    // it again; with no record it stays null.
    if (HasRecord)
        RecordBeforeInsert = std::move(ActiveBuffer);
    ActiveBuffer = AllocRecordBuffer();
    InternalInitRecord(*ActiveBuffer);
    // Sizes the new buffer's calculated-field area so that OnNewRecord can write calculated
    // fields.
    ClearCalcFields(*ActiveBuffer);
    SetBookmarkFlag(*ActiveBuffer, flag);
    if (!before.empty())
        SetBookmarkData(*ActiveBuffer, before);
    AtBof = false;
    // Eof is true only for an append.
    AtEof = flag == bfEOF;
    SetState(dsInsert);
    try {
        // An exception from OnNewRecord cancels the new record before it propagates, so the
        // dataset is back in browse state.
        DoOnNewRecord();
    } catch (...) {
        Cancel();
        throw;
    }
    // Writes made in OnNewRecord set IsModified through FieldChanged. Clearing it here means that
    // default values alone do not count, so CheckBrowseMode cancels an untouched new record.
    IsModified = false;
    DataEvent(deDataSetChange);
}

void TDataSet::AppendRecord(const std::vector<jet::Variant>& values)
{
    AddRecord(values, true);
}

void TDataSet::InsertRecord(const std::vector<jet::Variant>& values)
{
    AddRecord(values, false);
}

void TDataSet::AddRecord(const std::vector<jet::Variant>& values, bool append)
{
    CheckActive();
    // Fewer values than fields are allowed; too many are rejected before any state changes.
    if (values.size() > FieldList.size())
        throw EDatabaseError("More values than the dataset has fields");
    BeginInsertAppend(append ? bfEOF : bfInserted);
    try {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!(values[i].IsClear() && FieldList[i]->IsCalculated()))
                FieldList[i]->SetValue(values[i]);
        // AddingRecord is set only just before Post, so a failure while the values are written
        // never leaves it set.
        AddingRecord = append;
        Post();
    } catch (...) {
        // It is reset here too, because Post may throw before it clears it, for example in
        // CheckRequiredFields.
        AddingRecord.reset();
        try {
            Cancel();
        } catch (...) {
            // The error that stopped the add is the one worth reporting.
        }
        throw;
    }
}

void TDataSet::InternalAddRecord(TRecordBuffer& buffer, bool append)
{
    // The default flags the buffer given, while InternalPost writes the active buffer; Post always
    // passes the active one.
    SetBookmarkFlag(buffer, append ? bfEOF : bfInserted);
    InternalPost();
}

void TDataSet::DoOnNewRecord()
{
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::Post()
{
    CheckActive();
    // Outside the edit and insert states there is nothing to write, so it returns silently.
    if (CurrentState != dsEdit && CurrentState != dsInsert)
        return;
    // Required fields are checked before any hook runs, so a missing value leaves the record still
    // being edited.
    CheckRequiredFields();
    if (AddingRecord) {
        const bool append = *AddingRecord;
        AddingRecord.reset();
        InternalAddRecord(*ActiveBuffer, append);
    } else {
        InternalPost();
    }
    // After a successful write, the record saved when the insert began is no longer needed.
    RecordBeforeInsert.reset();
    IsModified = false;
    SetState(dsBrowse);
    // Resync reads the record the hook left the cursor on, which makes the posted record current.
    Resync();
}

void TDataSet::Cancel()
{
    CheckActive();
    if (CurrentState != dsEdit && CurrentState != dsInsert)
        return;
    const bool inserting = CurrentState == dsInsert;
    InternalCancel();
    // The state is set directly and then announced in one deUpdateState, after the buffers are
    // settled.
    CurrentState = dsBrowse;
    IsModified = false;
    if (inserting) {
        // A cancelled insert brings back the record that was current when it began and puts the
        // cursor on it. Without one, a new buffer and InternalFirst let Resync fetch the first
        // record, if any.
        if (RecordBeforeInsert) {
            ActiveBuffer = std::move(RecordBeforeInsert);
            InternalSetToRecord(*ActiveBuffer);
        } else {
            ActiveBuffer = AllocRecordBuffer();
            InternalFirst();
        }
    } else {
        // A cancelled edit puts the cursor back on the edited record, so Resync reads its stored
        // values again.
        InternalSetToRecord(*ActiveBuffer);
    }
    DataEvent(deUpdateState);
    Resync();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting a new record that was not posted only cancels it; BeforeDelete and AfterDelete do
    // not run.
    if (CurrentState == dsInsert) {
        Cancel();
        return;
    }
    if (!HasRecord)
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    // BeforeDelete runs before any hook, so an exception there leaves the record in place.
    if (BeforeDelete)
        BeforeDelete(*this);
    SyncCursor();
    InternalDelete();
    IsModified = false;
    SetState(dsBrowse);
    // InternalDelete leaves the cursor on the following record, which Resync reads; if there is
    // none, Resync falls back to the prior one.
    Resync();
    if (AfterDelete)
        AfterDelete(*this);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    // Steps one record at a time, so Eof and Bof end up as after Next or Prior. Only one loop
    // runs, and it stops at the first failed step. Example: distance 5 with two records ahead
    // moves 2, sets Eof and returns 2, with one scroll event.
    for (; distance > 0 && MoveOne(gmNext); --distance)
        ++moved;
    for (; distance < 0 && MoveOne(gmPrior); ++distance)
        --moved;
    if (moved != 0)
        DataEvent(deDataSetScroll);
    return moved;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // The cursor is put on the active record before InternalRefresh, so that Resync can find that
    // record again if it still exists.
    SyncCursor();
    InternalRefresh();
    Resync();
}

void TDataSet::SetRecNo(int /*value*/)
{
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField& /*field*/, TBlobStreamMode /*mode*/)
{
    return nullptr;
}

void TDataSet::FieldModified(TField& field)
{
    FieldChanged(field);
}

TDataSet::TBookmark TDataSet::GetBookmark()
{
    TBookmark bookmark;
    // A record being inserted carries bfEOF or bfInserted, not bfCurrent, so it gives an empty
    // bookmark.
    if (Active() && BookmarkSize > 0 && HasRecord && GetBookmarkFlag(*ActiveBuffer) == bfCurrent)
        GetBookmarkData(*ActiveBuffer, bookmark);
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    Resync();
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark* /*bookmark*/)
{
    return false;
}

int TDataSet::CompareBookmarks(const TBookmark* first, const TBookmark* second)
{
    // A null bookmark sorts last; two non-null ones compare as byte strings.
    if (!first && !second)
        return 0;
    if (!first)
        return 1;
    if (!second)
        return -1;
    return *first < *second ? -1 : (*second < *first ? 1 : 0);
}

std::string TDataSet::GetBookmarkStr()
{
    // TBookmark is a std::string, so the property text is the bookmark itself.
    return GetBookmark();
}

void TDataSet::SetBookmarkStr(const std::string& bookmark)
{
    GotoBookmark(bookmark);
}

void TDataSet::GetBookmarkData(const TRecordBuffer& /*buffer*/, TBookmark& bookmark)
{
    bookmark.clear();
}

void TDataSet::InternalGotoBookmark(const TBookmark& /*bookmark*/)
{
    throw EDatabaseError("Bookmarks are not supported");
}

// --- Field access ---

TRecordBuffer::TCalcValue* TDataSet::CalcValueOf(const TField& field)
{
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    // Null when no buffer serves the current state, or when the field's slot lies outside an area
    // that ClearCalcFields never sized.
    if (!buffer || field.CalcSlot >= buffer->CalcValues.size())
        return nullptr;
    return &buffer->CalcValues[field.CalcSlot];
}

bool TDataSet::ReadCalcFieldData(const TField& field, std::string* value)
{
    const TRecordBuffer::TCalcValue* stored = CalcValueOf(field);
    // A slot that is not Present reads as null, as a false from GetFieldData does.
    if (!stored || !stored->Present)
        return false;
    if (value)
        *value = stored->Text;
    return true;
}

void TDataSet::WriteFieldData(TField& field, const std::string* value)
{
    if (!field.IsCalculated()) {
        SetFieldData(field, value);
        return;
    }
    // A calculated field writes its slot, and a null pointer resets it to not Present; with no
    // buffer for the state the write is dropped.
    if (TRecordBuffer::TCalcValue* stored = CalcValueOf(field))
        *stored = value ? TRecordBuffer::TCalcValue{*value, true} : TRecordBuffer::TCalcValue{};
}

void TDataSet::WriteNativeFieldData(TField& field, const void* buffer)
{
    if (!field.IsCalculated())
        SetNativeFieldData(field, buffer);
    else
        TDataSet::SetNativeFieldData(field, buffer);
}

bool TDataSet::GetNativeFieldData(const TField& field, void* buffer)
{
    std::string text;
    // Goes by way of the text: ReadFieldData, then TextToNative. A null buffer asks only whether a
    // native value exists.
    if (!ReadFieldData(field, &text))
        return false;
    NativeBuffer native = 0;
    if (!HasNativeValue(field.DataType()) || !TextToNative(field.DataType(), text, &native))
        return false;
    // Only the field's native size is copied. Example: a Boolean copies 2 bytes, a float or
    // date-time 8, and any other native type 4.
    const std::size_t size = field.DataType() == ftBoolean ? 2
        : (IsFloatType(field.DataType()) || field.DataType() == ftDateTime) ? 8
                                                                            : 4;
    if (buffer)
        std::memcpy(buffer, &native, size);
    return true;
}

void TDataSet::SetNativeFieldData(TField& field, const void* buffer)
{
    // A null pointer, or a type without a native form, writes null.
    if (!buffer || !HasNativeValue(field.DataType())) {
        WriteFieldData(field, nullptr);
        return;
    }
    const std::string text = NativeToText(field.DataType(), buffer);
    WriteFieldData(field, &text);
}

std::string TDataSet::FitString(const TField& field, const std::string& value) const
{
    // A text of no more bytes than the size has no more characters either.
    if (field.Size() <= 0 || value.size() <= static_cast<std::size_t>(field.Size()))
        return value;
    return platform::CutUtf8Characters(value, static_cast<std::size_t>(field.Size()));
}

void TDataSet::FieldChanged(TField& field)
{
    // In the calculating, filtering and other passing states listed, writes are neither counted
    // nor announced. This also ends the writes that GetCalcFields makes through the field setters.
    if (CurrentState == dsCalcFields || CurrentState == dsFilter || CurrentState == dsNewValue
        || CurrentState == dsInternalCalc)
        return;
    if (!field.IsCalculated()) {
        IsModified = true;
        // Changing a data field while editing or inserting recomputes the calculated fields at
        // once when AutoCalcFields is set; writes to calculated fields do not.
        if ((CurrentState == dsEdit || CurrentState == dsInsert) && AutoCalcFields && ActiveBuffer)
            GetCalcFields(*ActiveBuffer);
    }
    DataEvent(deFieldChange, &field);
}

// --- Calculated and lookup fields ---

void TDataSet::ClearCalcFields(TRecordBuffer& buffer) const
{
    // Replaces the whole area with CalcFieldCount empty slots, so it also sizes a new buffer.
    buffer.CalcValues.assign(CalcFieldCount, TRecordBuffer::TCalcValue{});
}

void TDataSet::GetCalcFields(TRecordBuffer& buffer)
{
    if (CalcFieldCount == 0)
        return;
    // The previous calculation buffer and state are saved rather than assumed, so a call made
    // during another calculation gives the outer one its buffer back.
    TRecordBuffer* previous = CalcRecord;
    const TDataSetState old = SetTempState(dsCalcFields);
    CalcRecord = &buffer;
    // The guard's destructor restores them even when CalculateFields throws.
    struct Restore {
        TDataSet& Self;
        TRecordBuffer* Previous;
        TDataSetState Old;
        ~Restore()
        {
            Self.RestoreState(Old);
            Self.CalcRecord = Previous;
        }
    } restore{*this, previous, old};
    CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer& buffer)
{
    // Clearing first keeps a value from an earlier record from surviving. Lookups run before
    // OnCalcFields, so the handler can read their results.
    ClearCalcFields(buffer);
    for (const auto& field : FieldList)
        if (field->FieldKind() == fkLookup)
            CalcLookupValue(*field);
    if (OnCalcFields)
        OnCalcFields(*this);
}

void TDataSet::CalcLookupValue(TField& field)
{
    // Without an open lookup dataset or key fields, the field stays null.
    if (!field.LookupDataSet || !field.LookupDataSet->Active() || field.KeyFields.empty())
        return;
    const jet::Variant keys = FieldValues(field.KeyFields);
    std::vector<std::string> key;
    // When the key values cannot form a list key, the field stays null.
    if (!TField::LookupListKey(keys, key))
        return;
    // With LookupCache the answer comes only from LookupList; a key missing from the cache leaves
    // the field null and does not query.
    if (field.LookupCache) {
        const auto found = field.LookupList.find(key);
        if (found != field.LookupList.end())
            field.SetValue(found->second);
        return;
    }
    field.SetValue(field.LookupDataSet->Lookup(field.LookupKeyFields, keys, field.LookupResultField));
}

// --- States, buffers and events ---

TDataSetState TDataSet::SetTempState(TDataSetState state)
{
    const TDataSetState old = CurrentState;
    CurrentState = state;
    return old;
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    // While controls are disabled, events are dropped. A close or a layout change raises the
    // pending event to deLayoutChange, so EnableControls reports the stronger one.
    if (DisableCount > 0) {
        if ((event == deUpdateState && CurrentState == dsInactive) || event == deLayoutChange)
            EnableEvent = deLayoutChange;
        return;
    }
    if (!DataSources.empty())
        NotifySources(event, field);
}

void TDataSet::NotifySources(TDataEvent event, TField* field)
{
    // A source may leave (or a new one join) while the event is handled.
    const std::vector<TDataSource*> sources = DataSources;
    // Each source is checked against the current list before it is told, so one removed by an
    // earlier handler is skipped.
    for (TDataSource* source : sources)
        if (std::find(DataSources.begin(), DataSources.end(), source) != DataSources.end())
            source->DataEvent(event, field);
}

void TDataSet::DisableControls()
{
    // Only the outermost call records the state and resets the pending event; nested calls only
    // count.
    if (DisableCount++ == 0) {
        DisableState = CurrentState;
        EnableEvent = deDataSetChange;
    }
}

void TDataSet::EnableControls()
{
    // A call at zero is ignored, and inner calls only count down.
    if (DisableCount == 0 || --DisableCount > 0)
        return;
    // A change of state during the disabled period is reported first. The pending event follows
    // only if the dataset was open before and is open now. Example: disabled while browsing, then
    // closed: deUpdateState is sent, the pending event is not.
    if (DisableState != CurrentState)
        DataEvent(deUpdateState);
    if (DisableState != dsInactive && CurrentState != dsInactive)
        DataEvent(EnableEvent);
}

void TDataSet::ClearBuffers()
{
    // Gives a new empty active buffer instead of none, so that ActivateBuffers or Resync has one
    // to fill.
    ActiveBuffer = AllocRecordBuffer();
    SpareBuffer.reset();
    RecordBeforeInsert.reset();
    HasRecord = false;
    CursorOnActive = false;
    AtBof = AtEof = true;
}

void TDataSet::ActivateBuffers()
{
    if (!ActiveBuffer)
        ActiveBuffer = AllocRecordBuffer();
    // Expects the cursor before the first record, so gmNext reads the first one.
    HasRecord = GetRecord(*ActiveBuffer, gmNext) == grOK;
    CursorOnActive = HasRecord;
    AtBof = true;
    AtEof = !HasRecord;
    DataEvent(deDataSetChange);
}

void TDataSet::DoBeforeScroll()
{
    if (BeforeScroll)
        BeforeScroll(*this);
}

void TDataSet::DoAfterScroll()
{
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Sources get deCheckBrowseMode first, so a view can write its pending value before Post or
    // Cancel is chosen.
    DataEvent(deCheckBrowseMode);
    switch (CurrentState) {
    case dsEdit:
    case dsInsert:
        // An edit in which no field was written is cancelled, not posted.
        if (IsModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        // Leaving key editing returns to browse and refreshes the views.
        SetState(dsBrowse);
        DataEvent(deDataSetChange);
        break;
    default:
        break;
    }
}

TRecordBuffer* TDataSet::GetActiveRecordBuffer()
{
    switch (CurrentState) {
    case dsBrowse:
        // In browse state with no record there is nothing to read, so field reads answer null.
        return HasRecord ? ActiveBuffer.get() : nullptr;
    case dsEdit:
    case dsInsert:
        return ActiveBuffer.get();
    case dsCalcFields:
        return CalcRecord;
    default:
        break;
    }
    return nullptr;
}

void TDataSet::CreateFields()
{
    // With no declared fields, the old default fields are dropped and one field is made per
    // definition, numbered from 1, with no calculated fields.
    if (DefaultFields()) {
        DestroyFields();
        for (int i = 0; i < Definitions.Count(); ++i)
            FieldList.push_back(std::make_unique<TField>(*this, Definitions[i], i + 1));
        CalcFieldCount = 0;
        return;
    }
    // Declared fields: data fields find their definitions, calculated and
    // lookup fields their slots in the calculated-field area.
    CalcFieldCount = 0;
    for (const auto& field : FieldList) {
        if (field->IsCalculated()) {
            // Calculated fields have no definition: they get number 0 and the next slot in field
            // order. Example: A (data), B (calculated) and C (lookup) give B slot 0 and C slot 1,
            // and CalcFieldCount 2.
            field->Number = 0;
            field->CalcSlot = CalcFieldCount++;
            continue;
        }
        // Data fields are matched to definitions by name; a missing definition or a different type
        // raises.
        const int at = Definitions.IndexOf(field->FieldName());
        if (at < 0)
            throw EDatabaseError("Field '" + field->FieldName() + "' not found");
        const TFieldDef& definition = Definitions[at];
        if (definition.DataType != field->Type)
            throw EDatabaseError("Type mismatch for field '" + field->FieldName() + "'");
        field->Number = at + 1;
        // A width of 0 takes the definition's size; Required always comes from the definition.
        if (field->Width == 0)
            field->Width = definition.Size;
        field->IsRequired = definition.Required;
    }
    // Cached lookup fields read their lists as they are bound.
    for (const auto& field : FieldList)
        if (field->Kind == fkLookup && field->LookupCache)
            field->RefreshLookupList();
}

void TDataSet::DestroyFields()
{
    // Only non-persistent fields are removed; persistent ones survive a close and are bound again
    // at the next open.
    FieldList.erase(std::remove_if(FieldList.begin(), FieldList.end(),
                                   [](const auto& field) { return !field->Persistent; }),
                    FieldList.end());
}

void TDataSet::CheckCanModify() const
{
    if (!GetCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::SyncCursor()
{
    // Moves the cursor only when needed. Afterwards CursorOnActive is true exactly when there is a
    // record; without one the cursor stays where it is.
    if (HasRecord && !CursorOnActive)
        InternalSetToRecord(*ActiveBuffer);
    CursorOnActive = HasRecord;
}

void TDataSet::Resync(TResyncModes modes)
{
    if (!ActiveBuffer)
        ActiveBuffer = AllocRecordBuffer();
    // rmExact reads into a new buffer and raises when it fails, so the active buffer is left
    // untouched.
    if (modes & rmExact) {
        std::unique_ptr<TRecordBuffer> record = AllocRecordBuffer();
        if (GetRecord(*record, gmCurrent) != grOK)
            throw EDatabaseError("Record not found");
        ActiveBuffer = std::move(record);
        HasRecord = true;
    } else {
        // Tries the cursor's record, then the next, then the prior one, stopping at the first
        // success; each attempt reads into the active buffer.
        HasRecord = GetRecord(*ActiveBuffer, gmCurrent) == grOK || GetRecord(*ActiveBuffer, gmNext) == grOK
            || GetRecord(*ActiveBuffer, gmPrior) == grOK;
    }
    CursorOnActive = HasRecord;
    // Bof and Eof are both true only when nothing was found; with a record both are cleared.
    AtBof = AtEof = !HasRecord;
    DataEvent(deDataSetChange);
}

void TDataSet::CheckRequiredFields()
{
    // Raises on the first required field, in field order, that is null.
    for (const auto& field : FieldList)
        if (field->Required() && field->IsNull())
            throw EDatabaseError("Field '" + field->FieldName() + "' must have a value");
}
