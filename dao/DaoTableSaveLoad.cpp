// The table component's records saved to and loaded from a stream or a file
// in the dataset stream format.
#include "dao/DaoTable.h"

#include "dao/DaoTableInternal.h"
#include "dao/DaoTableStream.h"
#include "dao/Daoutils.h"
#include "platform/system/AtomicFile.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace DaoTableMessages;
using namespace DaoTableInternal;

namespace {

// Lets queued events run during long loops, only when the table asks for it and a Qt application
// exists.
void HandleWaitingMessages(bool processMessages)
{
    if (processMessages && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

// --- Streams ---

bool TDaoTable::StoreField(int index) const
{
    const TField& field = Fields(index);
    // Hidden fields and fields of any kind other than fkData are neither saved nor listed in the
    // header.
    return field.Visible() && field.FieldKind() == fkData;
}

namespace {

const char* FieldTypeName(TFieldType type)
{
    // Looked up by the enumerator's value, so the names must keep TFieldType's order; values past
    // the end give "Unknown".
    static constexpr const char* Names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time",
        "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle",
        "TypedBinary"};
    const auto at = static_cast<std::size_t>(type);
    return at < std::size(Names) ? Names[at] : "Unknown";
}

bool IsStreamInteger(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}

bool IsStreamFloat(TFieldType type)
{
    // Dates and times go to the stream as floats, both when SaveToStream writes and when
    // LoadFromStream reads them.
    return type == ftFloat || type == ftDate || type == ftTime || type == ftDateTime || type == ftCurrency
        || type == ftBCD;
}

// The field header of a stream, as read.
struct StreamColumn {
    // The table field this column loads into; the other members are applied to it only after the
    // load commits.
    TField* Field = nullptr;
    std::string DisplayLabel;
    std::string EditMask;
    int DisplayWidth = 0;
    bool Required = false;
    bool ReadOnly = false;
};

} // namespace

void TDaoTable::SaveToStream(std::ostream& stream)
{
    CheckActive();
    // An empty table writes nothing, not even the signature, which SaveToFile takes as the cue to
    // delete the file.
    if (IsEmpty())
        return;
    // The current record, for the restore step to return to once writing ends.
    const TBookmark bookmark = GetBookmark();
    DisableControls();
    TempState restore([&] {
        if (!bookmark.empty())
            Quietly([&] { GotoBookmark(bookmark); });
        EnableControls();
    });
    TStreamWriter writer(stream, 16384);
    writer.WriteSignature();
    // Header list of eight values per stored field in this order, read back in the same order by
    // LoadFromStream; no version number is written, so a load takes it as version 100.
    writer.WriteListBegin();
    std::vector<int> stored;
    for (int i = 0; i < FieldCount(); ++i) {
        HandleWaitingMessages(FProcessMessages);
        if (!StoreField(i))
            continue;
        stored.push_back(i);
        const TField& field = Fields(i);
        writer.WriteString(field.FieldName());
        writer.WriteString(FieldTypeName(field.DataType()));
        writer.WriteInteger(field.Size());
        writer.WriteString(field.DisplayName());
        writer.WriteString(field.EditMask());
        writer.WriteInteger(field.DisplayWidth());
        writer.WriteBoolean(field.Required());
        writer.WriteBoolean(field.ReadOnly());
    }
    writer.WriteListEnd();
    writer.WriteListBegin();
    First();
    // Progress gets a zero-based position and the last index: three records report 0, 1 and 2
    // against 2.
    const int total = RecordCount() - 1;
    int current = 0;
    while (!Eof()) {
        if (OnExportProgress)
            OnExportProgress(*this, current, total);
        // Values follow the header's field order with no marker between records, so a reader finds
        // record boundaries by the column count.
        for (int i : stored) {
            const TField& field = Fields(i);
            const TFieldType type = field.DataType();
            if (IsStreamInteger(type))
                writer.WriteInteger(field.AsInteger());
            else if (type == ftBoolean)
                writer.WriteBoolean(field.AsBoolean());
            else if (IsStreamFloat(type))
                writer.WriteFloat(field.AsFloat());
            else
                writer.WriteString(field.AsString());
        }
        ++current;
        Next();
        IdleDatabase();
    }
    writer.WriteListEnd();
    writer.FlushBuffer();
}

void TDaoTable::SaveToFile(const std::string& fileName)
{
    // The records are written out before the file is touched, so that a
    // save that fails (a closed table, an engine error) leaves the file as
    // it was; the file is then replaced whole.
    std::ostringstream stream;
    SaveToStream(stream);
    const std::string bytes = stream.str();
    // A table with no records gives no bytes, and the file is removed rather than left holding an
    // older save.
    if (bytes.empty())
        std::remove(fileName.c_str());
    else
        platform::WriteFileAtomically(fileName, bytes);
}

void TDaoTable::LoadFromStream(std::istream& stream, TLoadMode mode)
{
    if (!Active())
        DatabaseError(E2058);
    CheckBrowseMode();
    // Read and check the header first: a stream that is not ours, or that
    // names a field the table lacks, changes nothing.
    TStreamReader reader(stream, 16384);
    reader.ReadSignature();
    // A header list right after the signature means version 100; otherwise an integer version
    // stands between them.
    int version = 100;
    if (reader.NextValue() != vaList)
        version = reader.ReadInteger();
    reader.ReadListBegin();
    std::vector<StreamColumn> columns;
    while (!reader.EndOfList()) {
        HandleWaitingMessages(FProcessMessages);
        StreamColumn column;
        const std::string name = reader.ReadString();
        // The type name and size are read only to get past them; values are later read by the
        // table field's current type.
        reader.ReadString();  // the type name
        reader.ReadInteger();  // the size
        column.DisplayLabel = reader.ReadString();
        column.EditMask = reader.ReadString();
        column.DisplayWidth = reader.ReadInteger();
        column.Required = reader.ReadBoolean();
        column.ReadOnly = reader.ReadBoolean();
        // Version 250 and later carry one more text per field, which is skipped.
        if (version >= 250)
            reader.ReadString();
        column.Field = FindField(name);
        // Each named field must exist both as a definition and as a field object; one missing
        // aborts before any record changes.
        if (FieldDefs().IndexOf(name) < 0 || !column.Field)
            DatabaseError(E2059);
        columns.push_back(column);
    }
    reader.ReadListEnd();
    reader.ReadListBegin();

    // Only an append returns afterwards to the record that was current.
    const TBookmark bookmark = mode == lmAppend ? GetBookmark() : TBookmark();
    DisableControls();
    TempState enable([&] { EnableControls(); });
    // Emptying and every Post run inside this transaction, so any failure below rolls them back
    // together.
    FDatabase->StartTransaction();
    try {
        if (mode == lmEmptyAppend)
            EmptyTable();
        Last();
        int record = 0;
        // Without fields a record holds no value: only an empty list is one.
        if (columns.empty() && !reader.EndOfList())
            throw EReadError("Invalid property value");
        while (!reader.EndOfList()) {
            if (OnImportProgress)
                OnImportProgress(*this, record);
            bool inserted = false;
            for (const StreamColumn& column : columns) {
                HandleWaitingMessages(FProcessMessages);
                TField& field = *column.Field;
                if (!inserted) {
                    // A record is appended when its first column is reached, so each group of
                    // column values becomes one record.
                    Append();
                    inserted = true;
                }
                const TFieldType type = field.DataType();
                if (IsStreamInteger(type)) {
                    const int value = reader.ReadInteger();
                    // A read-only column's value is still read, to keep the stream in step, but is
                    // not written.
                    if (!column.ReadOnly)
                        field.SetAsInteger(value);
                } else if (type == ftBoolean) {
                    const bool value = reader.ReadBoolean();
                    if (!column.ReadOnly)
                        field.SetAsBoolean(value);
                } else if (type == ftCurrency || type == ftBCD) {
                    // Currency and BCD values are rounded to four decimals: 1.23456 becomes
                    // 12345.6, rounds to 12346 and is stored as 1.2346.
                    const double value = std::round(reader.ReadFloat() * 10000.0) / 10000.0;
                    if (!column.ReadOnly)
                        field.SetAsFloat(value);
                } else if (IsStreamFloat(type)) {
                    const double value = reader.ReadFloat();
                    // NaN or infinity in a float or date field aborts the load.
                    if (!std::isfinite(value))
                        throw EReadError("Invalid property value");
                    if (!column.ReadOnly) {
                        if (type == ftFloat)
                            field.SetAsFloat(value);
                        else
                            field.SetAsDateTime(value);
                    }
                } else {
                    const std::string value = reader.ReadString();
                    if (!column.ReadOnly)
                        field.SetAsString(value);
                }
            }
            if (inserted)
                Post();
            IdleDatabase();
            ++record;
        }
        reader.ReadListEnd();
    } catch (...) {
        // Cancel drops a half-filled appended record before the rollback; the bare throw then
        // rethrows the original exception.
        Quietly([&] { Cancel(); });
        Quietly([&] { FDatabase->Rollback(); });
        throw;
    }
    try {
        FDatabase->Commit();
    } catch (...) {
        // A load that did not reach the disk did not happen.
        Quietly([&] { FDatabase->Rollback(); });
        throw;
    }
    // Labels, masks, widths and flags from the stream are set only after a successful commit.
    for (const StreamColumn& column : columns) {
        column.Field->SetDisplayLabel(column.DisplayLabel);
        column.Field->SetEditMask(column.EditMask);
        column.Field->SetDisplayWidth(column.DisplayWidth);
        column.Field->SetRequired(column.Required);
        column.Field->SetReadOnly(column.ReadOnly);
    }
    // Back to the record that was current before an append, when there was one.
    if (mode == lmAppend && !bookmark.empty())
        Quietly([&] { GotoBookmark(bookmark); });
}

void TDaoTable::LoadFromFile(const std::string& fileName, TLoadMode mode)
{
    // Checked before the file is opened, so an inactive table fails with E2058 even when the file
    // is missing.
    if (!Active())
        DatabaseError(E2058);
    // Binary mode, so the stream bytes are read unchanged.
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EReadError("Cannot open file \"" + fileName + "\"");
    LoadFromStream(file, mode);
}
