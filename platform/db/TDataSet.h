// The dataset framework that the configuration store and the data-access
// table are built on, shaped like the old class library's. A dataset is a
// cursor over records with named fields: callers open it, move through it
// (First, Next, Prior, Last, Eof, Bof), read and write field texts through its
// fields (FindField, FieldByName, AsString) and change records with Edit,
// Append or Insert, Post, Cancel and Delete, in the states dsInactive,
// dsBrowse, dsEdit and dsInsert.
//
// A concrete dataset supplies the storage through protected hooks named as the
// class library names them: it opens and closes its cursor (InternalOpen,
// InternalClose), positions it (InternalFirst before the first record,
// InternalLast after the last, InternalSetToRecord on a buffer's record),
// copies records into buffers of its own kind (AllocRecordBuffer, GetRecord),
// exchanges field texts with the active buffer (GetFieldData, SetFieldData)
// and writes changes (InternalEdit, InternalInitRecord, InternalPost,
// InternalAddRecord for a record given whole, InternalCancel,
// InternalDelete). The base keeps the active record buffer, the state and
// the end-of-data flags, and turns the hooks into the public operations.
// Field values travel as texts; every field is read and written through
// AsString.
//
// Errors are raised as EDatabaseError. A concrete dataset closes itself in its
// own destructor, since the base cannot call the hooks once it is destroyed.
//
// Beside the fields of its storage (data fields), a dataset may carry
// calculated and lookup fields, declared before it opens (AddField): their
// values live in the record buffers' calculated-field area, filled by
// OnCalcFields and by the lookups whenever a dataset that supports them
// fetches a record (GetCalcFields). Declaring any field makes every field
// declared: the storage's other columns then have no field object.
//
// Views follow a dataset through data sources (TDataSource.h): the dataset
// tells each of its sources what happened (DataEvent: it opened or closed,
// changed state, moved, changed a field), and each source tells its links.
// While controls are disabled nothing is told; EnableControls tells what
// happened meanwhile in one event.
//
// Values that are not texts (the keys of searches, the results of lookups)
// travel in the engine layer's variant, the one variant type of the program.
//
// The framework's other classes stand in headers of their own, all included
// here: field definitions (TFieldDefs.h), fields (TField.h), index
// definitions (TIndexDefs.h), record buffers (TRecordBuffer.h) and the base
// of the connections datasets run on (TCustomConnection.h).
#pragma once

#include "platform/db/DatabaseError.h"
#include "platform/db/TComponent.h"
#include "platform/db/TCustomConnection.h"
#include "platform/db/TField.h"
#include "platform/db/TFieldDefs.h"
#include "platform/db/TIndexDefs.h"
#include "platform/db/TRecordBuffer.h"
#include "platform/jet/Variant.h"
#include "platform/system/Abort.h"
#include "platform/system/TStream.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Beside the four states every dataset passes through, a dataset may enter
// the others for a moment while it works: dsSetKey while key values are
// edited, dsCalcFields and dsFilter while calculated fields are computed or a
// record is filtered, dsOldValue while the values a record had before its
// edit are read.
enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
    dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

// The answer of an error event: fail (raise the error), abort (end silently)
// or retry.
enum TDataAction { daFail, daAbort, daRetry };

// Options of Locate: compare texts without regard to case; a key text
// matches a value that begins with it.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Options of Resync: rmExact raises "Record not found" when the cursor's
// record cannot be read again; rmCenter asks for the record in the middle of
// the buffers (a dataset here keeps one record buffer, so it changes nothing).
enum TResyncMode : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncModes = unsigned;

// What a dataset tells its data sources: a field changed (the field comes
// along), the record or the whole view changed, the cursor moved, the fields
// were rebuilt, the state changed (also opening and closing), and a request
// to post pending edits before the dataset does something else.
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateState, deCheckBrowseMode
};

class TDataSource;

// The record GetRecord is asked for, relative to the cursor, and its answer.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// How a blob stream is opened: to read the value, to replace it (the value
// starts empty), or to read and change it.
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner = nullptr)
        : TComponent(owner)
    {
    }
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet();

    // Opening reads the field definitions, creates the fields and moves to
    // the first record; a failed open leaves the dataset closed. Closing
    // discards a change that was not posted.
    void Open();
    void Close();
    bool Active() const { return CurrentState != dsInactive; }
    void SetActive(bool value);
    TDataSetState State() const { return CurrentState; }

    void First();
    void Next();
    void Prior();
    void Last();
    // Eof: a move went past the last record (or there is none); Bof likewise
    // before the first. After First on a non-empty dataset Bof is true.
    bool Eof() const { return AtEof; }
    bool Bof() const { return AtBof; }
    bool IsEmpty() const { return !HasRecord; }
    // Number of records, or -1 when the dataset cannot tell.
    int RecordCount();

    TFieldDefs& FieldDefs() { return Definitions; }
    const TFieldDefs& FieldDefs() const { return Definitions; }
    int FieldCount() const { return static_cast<int>(FieldList.size()); }
    TField& Fields(int index) const { return *FieldList.at(static_cast<std::size_t>(index)); }
    // The field of that name (compared without regard to ASCII case), or null.
    TField* FindField(const std::string& name) const;
    // As FindField, but raises EDatabaseError for an unknown name.
    TField& FieldByName(const std::string& name) const;
    // The fields named in a ";"-separated list, in its order; an unknown
    // name raises as FieldByName does.
    void GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const;
    // The value of the one field named, or an array (bounds from 0) of the
    // values of the fields named, in the list's order.
    jet::Variant FieldValues(const std::string& fieldNames) const;

    // Declares a field before the dataset opens, in the order fields are to
    // have; a data field is bound to the definition of its name when the
    // dataset opens ("Field 'x' not found" when there is none). Raises on an
    // open dataset.
    TField& AddField(const std::string& name, TFieldType dataType, TFieldKind kind = fkData, int size = 0);
    // No field was declared: the fields are made from the definitions.
    bool DefaultFields() const;
    // Computes the calculated fields of each record read.
    std::function<void(TDataSet& dataSet)> OnCalcFields;
    bool AutoCalcFields = true;
    // Fills the fields of a record that Append or Insert has just begun.
    std::function<void(TDataSet& dataSet)> OnNewRecord;

    // Searches. Locate makes current the first record whose key fields
    // (";"-separated) hold the key values (one value, or an array of one per
    // field) and answers whether it found one; Lookup reads the result
    // fields of that record without moving (Null when there is none). The
    // generic FindFirst, FindLast, FindNext and FindPrior pass to FindRecord.
    // The base searches nothing: a dataset that can search overrides them.
    virtual bool Locate(const std::string& keyFields, const jet::Variant& keyValues, TLocateOptions options);
    virtual jet::Variant Lookup(const std::string& keyFields, const jet::Variant& keyValues,
                                const std::string& resultFields);
    virtual bool FindRecord(bool restart, bool goForward);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }

    // The data source of this dataset's master, when it is a detail.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    // True when the source's dataset is this one or reaches it through the
    // masters of masters: linking this dataset to it would close a loop.
    bool IsLinkedTo(const TDataSource* dataSource) const;

    // Edit on an empty dataset starts an insert, as the class library does.
    void Edit();
    // A new empty record after the last one.
    void Append();
    // A new empty record before the current one.
    void Insert();
    // Add a record in one call: Append or Insert, the values given to the
    // fields in field order (a Null or Empty value leaves a data field null
    // and passes a calculated one over; fields after the last value keep
    // what the new record started with), then the post, which goes through
    // InternalAddRecord. The added record becomes current. When a value does
    // not convert or the post fails, the new record is cancelled and the
    // error raised: nothing is added and the dataset stands where it stood.
    void AppendRecord(const std::vector<jet::Variant>& values);
    void InsertRecord(const std::vector<jet::Variant>& values);
    // Writes the record being edited or inserted and returns to browse state;
    // the posted record becomes the current one. Nothing happens in browse state.
    virtual void Post();
    void Cancel();
    // Deletes the current record; the record that followed it becomes current
    // (the one before it when the last record was deleted). In insert state
    // the new record is cancelled instead. BeforeDelete runs first (an
    // exception there, Abort included, keeps the record), AfterDelete last.
    virtual void Delete();
    // True once a field was written since Edit, Append or Insert.
    bool Modified() const { return IsModified; }
    // Whether records may be changed: Edit, Append, Insert and Delete raise
    // "Cannot modify a read-only dataset" when not.
    bool CanModify() const { return GetCanModify(); }
    // Posts a modified record, cancels an unmodified one.
    void CheckBrowseMode();
    // Moves by `distance` records (negative: backwards); the number moved.
    int MoveBy(int distance);
    // Re-reads the records, keeping the current one where it can.
    void Refresh();
    // Fetches the cursor's record, else the next, else the prior one, into
    // the active record (with rmExact only the cursor's record).
    void Resync(TResyncModes modes = 0);

    // The 1-based number of the current record; -1 when unknown.
    int RecNo() { return Active() ? GetRecNo() : -1; }
    virtual void SetRecNo(int value);
    // The bytes one record buffer takes (GetRecordSize).
    int RecordSize() const { return GetRecordSize(); }
    // Reads the storage's field definitions into FieldDefs, also while the
    // dataset is closed (InternalInitFieldDefs).
    void InitFieldDefs() { InternalInitFieldDefs(); }

    // Bookmarks: the bytes that name the current record (empty without one,
    // on a record not yet posted, or on a dataset without bookmarks).
    // GotoBookmark makes that record current.
    using TBookmark = std::string;
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark* bookmark);
    // -1, 0 or 1; a null bookmark sorts after any other.
    virtual int CompareBookmarks(const TBookmark* first, const TBookmark* second);
    // The Bookmark property.
    virtual std::string GetBookmarkStr();
    virtual void SetBookmarkStr(const std::string& bookmark);

    // A stream over the value of a blob field in the active record, in the
    // mode given; the caller owns it. Null for a dataset without blob streams.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

    // Filters: with Filtered set, a dataset shows only the records its
    // Filter text and OnFilterRecord accept.
    bool Filtered() const { return IsFiltered; }
    virtual void SetFiltered(bool value) { IsFiltered = value; }
    const std::string& Filter() const { return FilterText; }
    virtual void SetFilterText(const std::string& value) { FilterText = value; }
    std::function<void(TDataSet& dataSet, bool& accept)> OnFilterRecord;

    // While controls are disabled, views of the dataset do not follow it.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return DisableCount > 0; }

    // Events. The error events get the error and answer with the action.
    using TDataSetErrorEvent = std::function<void(TDataSet& dataSet, EDatabaseError& error, TDataAction& action)>;
    TDataSetErrorEvent OnEditError;
    TDataSetErrorEvent OnPostError;
    TDataSetErrorEvent OnDeleteError;
    std::function<void(TDataSet& dataSet)> BeforeDelete;
    std::function<void(TDataSet& dataSet)> AfterDelete;
    std::function<void(TDataSet& dataSet)> BeforeScroll;
    std::function<void(TDataSet& dataSet)> AfterScroll;

protected:
    // Opens the storage, fills FieldDefs and calls CreateFields. Raises
    // EDatabaseError when it cannot; InternalClose is then called to release
    // what was opened so far.
    virtual void InternalOpen() = 0;
    // Releases the storage; the base then destroys the fields. Must cope with
    // a cursor that was only partly opened.
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;

    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
    // Moves the cursor as the mode says and copies the record it reaches into
    // the buffer; grBOF or grEOF when the move leaves the records.
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
    // Put the cursor before the first record, after the last record, or on
    // the record the buffer was read from.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalSetToRecord(TRecordBuffer& buffer) = 0;
    virtual int GetRecordCount() { return -1; }

    // Prepares a buffer for a new record (empty or default values).
    virtual void InternalInitRecord(TRecordBuffer& buffer) = 0;
    // Called with the cursor on the current record before the state becomes dsEdit.
    virtual void InternalEdit() {}
    // Writes the active buffer: in dsEdit over the cursor's record, in dsInsert
    // after the last record (bfEOF) or before the cursor's record (bfInserted).
    // Leaves the cursor on the written record.
    virtual void InternalPost() = 0;
    // Writes a new record given whole (AppendRecord, InsertRecord; the buffer
    // is the active one): after the last record with `append`, else before
    // the cursor's record. By default the buffer is flagged so and posted.
    virtual void InternalAddRecord(TRecordBuffer& buffer, bool append);
    virtual void InternalCancel() {}
    // Deletes the cursor's record and leaves the cursor on the record that
    // followed it.
    virtual void InternalDelete() = 0;

    // The text of a field in the active record buffer; false for a null value
    // (value may be null to ask only that). SetFieldData stores a text, or the
    // null value for a null pointer.
    virtual bool GetFieldData(const TField& field, std::string* value) = 0;
    virtual void SetFieldData(TField& field, const std::string* value) = 0;

    // The buffer field access uses in the current state: the active record in
    // edit and insert state and in browse state on a non-empty dataset, the
    // calculation buffer in the calculated-fields state, else null.
    virtual TRecordBuffer* GetActiveRecordBuffer();
    // The active record whatever the state (null while closed).
    TRecordBuffer* ActiveRecord() const { return ActiveBuffer.get(); }
    // During an insert (from InternalInitRecord on), the record that was
    // current when it began; null when there was none.
    const TRecordBuffer* RecordBeforeInsertBuffer() const { return RecordBeforeInsert.get(); }
    bool HasActiveRecord() const { return HasRecord; }

    // Native field values (see TField's typed accessors): int32 for integer
    // types, double for numbers and currency, int16 for Booleans, int32 day
    // number for dates, int32 milliseconds for times, double milliseconds
    // since day 0 for date-times. By default they go through the text hooks.
    virtual bool GetNativeFieldData(const TField& field, void* buffer);
    virtual void SetNativeFieldData(TField& field, const void* buffer);

    // Bookmark hooks: the bytes of a buffer's record, making a buffer name
    // the record of a bookmark (an inserted record names the record it goes
    // before), where a buffer stands, and moving the cursor to the record of
    // a bookmark. BookmarkSize is 0 without bookmarks.
    int BookmarkSize = 0;
    virtual void GetBookmarkData(const TRecordBuffer& buffer, TBookmark& bookmark);
    virtual void SetBookmarkData(TRecordBuffer& /*buffer*/, const TBookmark& /*bookmark*/) {}
    virtual TBookmarkFlag GetBookmarkFlag(const TRecordBuffer& buffer) const { return buffer.BookmarkFlag; }
    virtual void SetBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag value) { buffer.BookmarkFlag = value; }
    virtual void InternalGotoBookmark(const TBookmark& bookmark);
    virtual int GetRecNo() { return -1; }
    virtual void InternalRefresh() {}
    virtual bool GetCanModify() const { return true; }
    // The bytes of one record buffer; 0 when the dataset does not say.
    virtual int GetRecordSize() const { return 0; }
    // Fills FieldDefs from the storage; a dataset whose definitions are
    // given (or made by InternalOpen) leaves it alone.
    virtual void InternalInitFieldDefs() {}
    // Shows the exception being handled to the operator; call it from a
    // catch block. The base knows no application, so the exception goes on
    // to the caller; the program's datasets show it in the application's
    // standard error box.
    virtual void InternalHandleException() { throw; }
    // The text a string field of the dataset keeps of `value`: by default at
    // most Size characters, as the widths of the program's stores count.
    virtual std::string FitString(const TField& field, const std::string& value) const;

    // Changes the state and tells the data sources (deUpdateState).
    void SetState(TDataSetState state);
    // A field's value was changed other than through its setters (by a blob
    // stream): the record counts as modified.
    void FieldModified(TField& field);
    // A field's setter wrote its value (or a blob stream did): the record
    // counts as modified and the data sources are told of the field's
    // change. A dataset whose SetFieldData stored nothing passes it over.
    virtual void FieldChanged(TField& field);
    // A state entered for a moment; give the old one back to RestoreState.
    TDataSetState SetTempState(TDataSetState state);
    void RestoreState(TDataSetState state) { CurrentState = state; }

    // Tells the data sources (none while controls are disabled).
    virtual void DataEvent(TDataEvent event, TField* field = nullptr);
    // Fires OnNewRecord; a detail fills its link fields first.
    virtual void DoOnNewRecord();
    // Empties the calculated-field area of a buffer and computes it: the
    // lookup fields, then OnCalcFields, in the calculated-fields state with
    // the buffer as the calculation buffer. Nothing without calculated fields.
    void GetCalcFields(TRecordBuffer& buffer);
    // The lookups and OnCalcFields for the calculation buffer, in the state
    // the caller set.
    void CalculateFields(TRecordBuffer& buffer);
    void ClearCalcFields(TRecordBuffer& buffer) const;
    bool HasCalcFields() const { return CalcFieldCount > 0; }
    // The bytes of a record buffer's calculated-field area.
    int CalcFieldsSize() const { return static_cast<int>(CalcFieldCount * sizeof(TRecordBuffer::TCalcValue)); }
    // The buffer whose calculated fields are being computed; field access
    // reads it in the calculated-fields state.
    TRecordBuffer* CalcBuffer() const { return CalcRecord; }
    void SetCalcBuffer(TRecordBuffer* buffer) { CalcRecord = buffer; }
    // Forget the records fetched (the cursor moved under them), and fetch
    // the first one again after the cursor was put before the first record.
    void ClearBuffers();
    void ActivateBuffers();
    // The cursor no longer stands on the active record.
    void CursorPosChanged() { CursorOnActive = false; }
    void DoBeforeScroll();
    void DoAfterScroll();

    // Creates one field per field definition; DestroyFields removes them.
    void CreateFields();
    void DestroyFields();
    void CheckActive() const;
    void CheckCanModify() const;

private:
    friend class TField;
    friend class TDataSource;

    // Field access that keeps calculated and lookup fields in the
    // calculated-field area and hands data fields to the hooks. The reads,
    // once per field of every row of a walk, are defined here so that the
    // fields' own units inline them and go straight to the hook.
    bool ReadFieldData(const TField& field, std::string* value)
    {
        return field.IsCalculated() ? ReadCalcFieldData(field, value) : GetFieldData(field, value);
    }
    bool ReadNativeFieldData(const TField& field, void* buffer)
    {
        return field.IsCalculated() ? TDataSet::GetNativeFieldData(field, buffer) : GetNativeFieldData(field, buffer);
    }
    bool ReadCalcFieldData(const TField& field, std::string* value);
    void WriteFieldData(TField& field, const std::string* value);
    void WriteNativeFieldData(TField& field, const void* buffer);
    TRecordBuffer::TCalcValue* CalcValueOf(const TField& field);

    bool MoveOne(TGetMode direction);
    // DataEvent's part for the data sources, out of the way of a dataset
    // that has none, which every step of a walk tells of its scroll.
    void NotifySources(TDataEvent event, TField* field);
    void BeginInsertAppend(TBookmarkFlag flag);
    void AddRecord(const std::vector<jet::Variant>& values, bool append);
    // Puts the cursor back on the active record after a move that left it.
    void SyncCursor();
    // Reads the record after or before the cursor into the active buffer;
    // false (buffer unchanged) at the end.
    bool StepActiveRecord(TGetMode direction);
    void CheckRequiredFields();
    void CalcLookupValue(TField& field);

    TFieldDefs Definitions;
    std::vector<std::unique_ptr<TField>> FieldList;
    TDataSetState CurrentState = dsInactive;
    std::unique_ptr<TRecordBuffer> ActiveBuffer;
    // The buffer the next step reads into (see StepActiveRecord).
    std::unique_ptr<TRecordBuffer> SpareBuffer;
    // The record that was current when an insert began, restored by Cancel.
    std::unique_ptr<TRecordBuffer> RecordBeforeInsert;
    bool HasRecord = false;
    bool CursorOnActive = false;
    bool AtBof = true;
    bool AtEof = true;
    bool IsModified = false;
    // Set while the record being posted was given whole: the post goes
    // through InternalAddRecord (true: appended).
    std::optional<bool> AddingRecord;
    bool IsFiltered = false;
    std::string FilterText;
    int DisableCount = 0;
    // While controls are disabled: the state when they were disabled, and
    // the event to send when they are enabled again.
    TDataSetState DisableState = dsInactive;
    TDataEvent EnableEvent = deDataSetChange;
    std::vector<TDataSource*> DataSources;
    std::size_t CalcFieldCount = 0;
    TRecordBuffer* CalcRecord = nullptr;
};
