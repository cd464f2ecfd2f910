// The table component's editing: starting an edit, adding and cancelling a
// record, posting its changed fields to the recordset, and deleting.
#include "dao/DaoTable.h"

#include "dao/DaoTableInternal.h"
#include "dao/DaoTableValues.h"
#include "dao/Daoutils.h"

#include <algorithm>

using namespace DaoTableInternal;

// --- Editing ---

bool TDaoTable::HandleEditError(const jet::EngineError& error, TDataSetErrorEvent& event, TDataAction& action)
{
    // With no handler attached the caller gets false and treats the error as unhandled. Otherwise
    // action is preset to daFail before the handler runs, so a handler that leaves it alone makes
    // the caller fail; the handler receives the engine's description wrapped in an EDatabaseError.
    if (!event)
        return false;
    EDatabaseError message(error.Description());
    action = daFail;
    event(*this, message, action);
    return true;
}

void TDaoTable::InternalEdit()
{
    // The active buffer is copied before the recordset edit starts, so FOldValuesBuffer holds the
    // values as they were shown; it lives until InternalPost or InternalCancel resets it, and
    // stays default-constructed when there is no active buffer.
    FOldValuesBuffer = std::make_unique<TDaoRecordBuffer>();
    if (const TDaoRecordBuffer* active = ActiveDaoBuffer())
        *FOldValuesBuffer = *active;
    // Edit is tried until it succeeds: each engine error goes to OnEditError, and only daFail or a
    // missing handler rethrows it; daAbort calls Abort, and any other action loops again.
    for (;;) {
        try {
            if (FRecordset->EditMode() != jet::dbEditInProgress)
                FRecordset->Edit();
            break;
        } catch (const jet::EngineError& error) {
            // When the failed Edit left nothing pending, Move(0) re-reads the current record and
            // Resync refreshes the buffers before the handler decides, both run through Quietly.
            if (FRecordset->EditMode() != jet::dbEditInProgress) {
                Quietly([&] { FRecordset->Move(0); });
                Quietly([&] { Resync(); });
            }
            TDataAction action = daFail;
            if (!HandleEditError(error, OnEditError, action) || action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
    // The buffer is refilled once the edit is open, so the edit starts from the engine's current
    // values rather than the ones shown before.
    if (TDaoRecordBuffer* active = ActiveDaoBuffer())
        InternalFillRecordData(*FRecordset, true, *active);
}

// Appending first moves to the last record and flags the buffer bfEOF; both cases then post
// through InternalPost, which adds a new record in any state other than dsEdit.
void TDaoTable::InternalAddRecord(TRecordBuffer& buffer, bool append)
{
    if (append) {
        InternalLast();
        SetBookmarkFlag(buffer, bfEOF);
    }
    InternalPost();
}

void TDaoTable::InternalCancel()
{
    if (FRecordset && FRecordset->EditMode() == jet::dbEditInProgress)
        Quietly([&] { FRecordset->CancelUpdate(); });
    // A new record flagged in batch mode set the mark; no post follows.
    FPostInProgress = false;
    FOldValuesBuffer.reset();
    if (FDatabase)
        IdleDatabase();
}

// Only values marked Changed are written, and only where the index lies within both FieldDefs and
// FUpdatableFields and that flag is set; every other field keeps what the engine holds. Empty text
// becomes Null for every type, so an empty string is never stored as such.
void TDaoTable::WriteChangedFields(TDaoRecordBuffer& buffer)
{
    for (int i = 0; i < static_cast<int>(buffer.Values.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const TDaoValue& value = buffer.Values[at];
        if (!value.Changed || i >= FieldDefs().Count() || at >= FUpdatableFields.size() || !FUpdatableFields[at])
            continue;
        const TField* field = DefinitionField(i);
        jet::Field* daoField = FieldObject(i);
        if (!field || !daoField)
            continue;
        std::string text = value.Text();
        const TFieldType type = field->DataType();
        if (text.empty()) {
            daoField->SetValue(jet::Variant::Null());
        } else if (type == ftBytes && !IsGuidField(*field)) {
            daoField->SetValue(jet::Variant::Bytes(text));
        } else if (IsDateFieldType(type)) {
            jet::Variant date;
            try {
                date = ComposeDateTimeVariant(text);
            } catch (const platform::EConvertError&) {
                date = jet::Variant::Null();  // a text that is no date leaves the stored value
            }
            if (!date.IsNull())
                daoField->SetValue(date);
        } else if (IsBlobType(type) && type != ftMemo && type != ftFmtMemo) {
            // Binary blobs, memos excluded, are encoded when the encrypter is ready and then
            // converted by StringToBlob for the field.
            if (FEncrypterReady)
                text = EncodeForDatabase(text);
            daoField->SetValue(StringToBlob(*field, text));
        } else {
            // Memos are stored as texts but encoded as the blobs they are,
            // the way they are decoded when read.
            if (FEncrypterReady && (type == ftString || IsBlobType(type)))
                text = EncodeForDatabase(text);
            daoField->SetValue(jet::Variant(text));
        }
    }
}

// In dsEdit the changed values go into an Edit of the current record; in any other state a new
// record is added. Both paths retry on daRetry from OnPostError and otherwise clean up and
// rethrow. Afterwards the recordset is placed back on the posted record, and with bookmarks the
// buffer takes its Handle and Position from there.
void TDaoTable::InternalPost()
{
    FRecNoStale = false;
    CheckActive();
    TDaoRecordBuffer& buffer = *ActiveDaoBuffer();
    if (State() == dsEdit) {
        try {
            if (FRecordset->EditMode() != jet::dbEditInProgress)
                FRecordset->Edit();
        } catch (const jet::EngineError&) {
            // A failing Edit re-reads the record, refreshes and rethrows without consulting
            // OnPostError; the handler only sees errors from writing or Update.
            if (FRecordset->EditMode() != jet::dbEditInProgress)
                Quietly([&] { FRecordset->Move(0); });
            Quietly([&] { DaoInternalRefresh(); });
            throw;
        }
        for (;;) {
            try {
                WriteChangedFields(buffer);
                FRecordset->Update();
                break;
            } catch (const jet::EngineError& error) {
                TDataAction action = daFail;
                const bool handled = HandleEditError(error, OnPostError, action);
                if (handled && action == daRetry) {
                    if (FRecordset->EditMode() != jet::dbEditInProgress)
                        FRecordset->Move(0);
                    continue;
                }
                // With LockEdits false a still-pending edit is cancelled, dropping the written
                // values; with LockEdits true it stays pending.
                if (!FRecordset->LockEdits() && FRecordset->EditMode() == jet::dbEditInProgress)
                    Quietly([&] { FRecordset->CancelUpdate(); });
                if (FRecordset->EditMode() != jet::dbEditInProgress)
                    Quietly([&] { FRecordset->Move(0); });
                if (handled && action == daAbort)
                    Abort();
                throw;
            }
        }
    } else {
        for (;;) {
            try {
                FRecordset->AddNew();
                WriteChangedFields(buffer);
                FRecordset->Update();
                break;
            } catch (const jet::EngineError& error) {
                TDataAction action = daFail;
                const bool handled = HandleEditError(error, OnPostError, action);
                // Each retry starts with a fresh AddNew, so the add left pending by the failed
                // attempt is cancelled first.
                if (handled && action == daRetry) {
                    if (FRecordset->EditMode() == jet::dbEditAdd)
                        Quietly([&] { FRecordset->CancelUpdate(); });
                    continue;
                }
                if (FRecordset->EditMode() == jet::dbEditAdd)
                    Quietly([&] { FRecordset->CancelUpdate(); });
                if (handled && action == daAbort)
                    Abort();
                throw;
            }
        }
        // After a successful add the count is marked stale and both FHighWater and
        // FCurrentPosition rise by one. Without bookmarks the cursor goes to the end and the
        // buffer takes the position before the counter: if InternalLast leaves it at 10, the
        // buffer gets 9.
        Quietly([&] {
            FCountStale = true;
            ++FHighWater;
            ++FCurrentPosition;
            if (!FBookmarkable) {
                InternalLast();
                buffer.Position = FCurrentPosition - 1;
            }
        });
    }
    InternalLast();
    if (FBookmarkable) {
        // On the Jet engine, and for any edit, the posted record is found by the last-modified
        // bookmark; an add on another engine takes the recordset's current bookmark.
        const bool jetEngine = FDatabase->EngineType() == jet::dbUseJet;
        buffer.Handle = (jetEngine || State() == dsEdit) ? GetDaoLastModifiedBookMark(*FRecordset)
                                                         : GetDaoBookMark(*FRecordset);
        InternalMoveToBookmark(buffer.Handle);
        // InternalLast left the counter at the record count: the posted
        // record is numbered by its own place, which the buffers filled
        // from here on carry.
        TakePositionFromCursor();
        buffer.Position = FCurrentPosition;
    }
    FOldValuesBuffer.reset();
    IdleDatabase();
    FRecNoStale = !FBookmarkable;
}

void TDaoTable::Post()
{
    // FPostInProgress is true exactly while the base Post runs and is cleared on both the success
    // and the exception path.
    FPostInProgress = true;
    try {
        TDataSet::Post();
    } catch (...) {
        FPostInProgress = false;
        throw;
    }
    FPostInProgress = false;
    // With a sort in force and FRefreshSorted set, the recordset is requeried so the new order
    // shows; bookmarks and buffers are cleared first because they point into the old order, and
    // the dataset reopens on its first record.
    if (FSortedBy.Count() > 0 && FRefreshSorted) {
        CheckBrowseMode();
        InternalClearBookmarks();
        ClearBuffers();
        FRecordset->Requery();
        FCountStale = true;
        InternalFirst();
        ActivateBuffers();
    }
}

// Does nothing without an active buffer. Engine errors go to OnDeleteError, and daRetry deletes
// again. An errRecordDeleted error means the record is already gone: its bookmark is forgotten and
// the data refreshed, and with no handler the method returns instead of throwing.
void TDaoTable::InternalDelete()
{
    TDaoRecordBuffer* active = ActiveDaoBuffer();
    if (!active)
        return;
    // Once the record is gone its bookmark is refused: the engine may give
    // its handle to a record added later. Inside a transaction it is kept
    // aside for a rollback, which brings the record back.
    const std::int32_t handle = active->Handle;
    // The handle is taken before the delete and serves both the success path and the
    // already-deleted path.
    const auto forgetBookmark = [&] { ForgetDeletedRecord(handle); };
    for (;;) {
        try {
            FRecordset->Delete();
            break;
        } catch (const jet::EngineError& error) {
            TDataAction action = daFail;
            const bool handled = HandleEditError(error, OnDeleteError, action);
            if (handled && action == daRetry)
                continue;
            const bool deleted = error.Number() == jet::errRecordDeleted;
            if (deleted)
                forgetBookmark();
            // The refresh runs for daAbort and for any already-deleted record, whether handled or
            // not.
            if ((handled && action == daAbort) || (!handled && deleted) || (handled && deleted)) {
                FCountStale = true;
                DaoInternalRefresh();
            }
            if (handled && action == daAbort)
                Abort();
            if (!handled && deleted)
                return;
            throw;
        }
    }
    forgetBookmark();
    IdleDatabase();
    FCountStale = true;
    // After a successful delete the cursor moves to the next record, or to the last one when it
    // ran past the end.
    if (FRecordset->Eof())
        FRecordset->MoveLast();
    else
        FRecordset->MoveNext();
}
