// The cursor that the recordsets of both backends share.
//
// A recordset holds its rows in order (row ids to read from a file, values
// read from a source, ...) and moves among them; rows deleted through it
// keep their place, marked, so that positions and clones stay valid. What
// does not depend on where the rows come from lives here once: the position
// and its gap, BOF and EOF, the record count and absolute position, the
// checks and order of the moves, bookmarks as positions, Find's walk, the
// edit buffer and what Update finds before it writes. A backend derives
// from it and supplies, through the hooks below, how many rows it holds and
// which are live, how a bookmark names a row, how a row is read, searched
// and deleted. Its hot paths (a walk's MoveNext and field reads) may answer
// before calling into the shared members.
#pragma once

#include "platform/jet/core/BackendDatabase.h"
#include "platform/jet/core/Catalog.h"
#include "platform/jet/core/SqliteConnection.h"
#include "platform/jet/core/RecordsetField.h"

namespace jet::impl {

struct FieldInfo {
    std::string Name;
    int Type = dbText;
    int Size = 0;
    int Attributes = 0;
    bool Required = false;
    std::string DefaultValue;
    std::string SourceTable;
    std::string SourceField;
    bool Updatable = false;  // a column of the base table the recordset may write
    bool AutoIncrement = false;
    std::string ColumnName;  // its name in the base table
    std::vector<catalog::PropertyDef> Properties;

    // Described as a column of a stored table: its type, size, rules and
    // names.
    void TakeColumn(const catalog::ColumnDef& column, const std::string& table);
};

// A value written to a field, in the field's type (3421 when it does not
// convert, 3163 for a text longer than the field, 3349 for a number out of
// its range).
Variant ConvertForField(const FieldInfo& field, const Variant& value);

struct SortStep {
    std::size_t Field;
    bool Descending;
};

// A Filter and Sort laid over the rows of a parent.
struct Derivation {
    std::string Filter;
    std::string Sort;
};

class Criteria;

class RecordsetCursor : public Recordset, public EngineObject {
public:
    int Type() const override { return RecordsetType; }
    bool Bof() const override;
    bool Eof() const override;
    long RecordCount() const override;
    long AbsolutePosition() const override;
    void SetAbsolutePosition(long position) override;
    float PercentPosition() const override;
    void SetPercentPosition(float percent) override;
    bool Bookmarkable() const override { return !ForwardOnly; }
    void ReadBookmark(jet::Bookmark& bookmark) const override;
    void SetBookmark(const jet::Bookmark& bookmark) override;
    jet::Bookmark LastModified() const override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Move(long rows) override;
    void Requery() override;
    bool Restartable() const override { return true; }
    RecordsetPtr Clone() override;
    std::string Filter() const override { return FilterText; }
    void SetFilter(const std::string& criteria) override;
    std::string Sort() const override { return SortText; }
    void SetSort(const std::string& order) override;
    std::string Index() const override { return IndexName; }
    bool NoMatch() const override { return NoMatchFlag; }
    void FindFirst(const std::string& criteria) override;
    void FindLast(const std::string& criteria) override;
    void FindNext(const std::string& criteria) override;
    void FindPrevious(const std::string& criteria) override;
    Variant GetRows(long rows) override;
    void Edit() override;
    void AddNew() override;
    void CancelUpdate() override;
    void Delete() override;
    int EditMode() const override { return EditState; }
    bool LockEdits() const override { return LockType == dbPessimistic; }
    void SetLockEdits(bool value) override;

    // For the fields.
    std::size_t FieldCount() const { return FieldInfos->size(); }
    const FieldInfo& Info(std::size_t field) const { return (*FieldInfos)[field]; }
    bool IsClosed() const { return Closed; }
    // Asked first by nearly every member: defined here, so that it inlines.
    void CheckOpen() const
    {
        if (Closed || Database->IsClosed())
            RaiseClosed();
    }
    // The database closed under the recordset.
    virtual void Detach() = 0;
    void SetFieldValue(std::size_t field, const Variant& value);

protected:
    // `fields` and `database` are held by the backend's recordset for its
    // life.
    RecordsetCursor(std::shared_ptr<ErrorState> errors, const WorkspaceDatabase& database,
                    const std::vector<FieldInfo>& fields, std::vector<Derivation> derivations, int type, int options,
                    int lockType);

    // ---- hooks: the rows as the backend holds them
    // Entries, live or deleted through the recordset.
    virtual std::size_t Size() const = 0;
    virtual bool IsLive(std::size_t position) const = 0;
    virtual long LiveCount() const = 0;
    // Live entries before a position.
    virtual long LiveBefore(std::size_t position) const = 0;
    // Brings the rows up to date with changes made meanwhile, where the
    // recordset's type follows them; the cursor stays on its row.
    virtual void SyncRows() const = 0;
    // The bookmark of the row at a position; the position a bookmark names
    // (3159 when it names none, 3167 when its row is deleted).
    virtual void WriteBookmark(std::size_t position, jet::Bookmark& bookmark) const = 0;
    virtual long BookmarkPosition(const jet::Bookmark& bookmark) const = 0;
    // The values of the row at a position (3167 when it is gone).
    virtual std::vector<Variant> RowValues(std::size_t position) const = 0;
    // Move 0: the current row is read again when next asked for.
    virtual void ForgetRow(std::size_t position) const = 0;
    // Requery: the rows read anew.
    virtual void Reload() = 0;
    // A new recordset on the same rows (and registered with its database),
    // for Clone; this base sets its cursor.
    virtual std::shared_ptr<RecordsetCursor> CloneRows() = 0;
    // The connection criteria are compiled on, and the first row from
    // `from` on (backward when not `forward`) that meets them, -1 when none.
    virtual sqlite::Connection& CriteriaConnection() const = 0;
    virtual long FindRow(Criteria& test, const std::string& criteria, bool forward, long from) = 0;
    // Edit: the row's values as they are stored now, the row held for the
    // edit (3167 when it is gone).
    virtual std::vector<Variant> ReadForEdit(std::size_t position) = 0;
    // AddNew: the value a written field with a default (a non-empty
    // DefaultValue) has before one is set; fields without one start Null.
    virtual Variant NewValue(const FieldInfo& field) const = 0;
    // Delete: removes the row; false when it was gone already. The cursor
    // is left in the gap the row leaves.
    virtual bool DeleteRow(std::size_t position) = 0;
    // A pending edit dropped: what the backend held for it.
    virtual void EditDropped() {}
    virtual void CheckUpdatable() const = 0;

    // ---- the shared cursor
    bool HasCurrent() const;
    void CheckCurrent() const;
    // The first live position at or after `from` (Size() when none), and the
    // last at or before it (-1 when none).
    long NextLive(long from) const;
    long PreviousLive(long from) const;
    void SetPosition(long position)
    {
        Pos = position;
        Gap = false;
    }
    void DropPendingEdit();
    void Find(const std::string& criteria, bool forward, long from);
    // What a recordset opened from this one is laid over, and its type when
    // none is asked for (-1).
    std::vector<Derivation> ChildDerivations() const;
    int ChildType(int type) const;
    // A Sort text as the fields it orders by (3070 for a field not found).
    std::vector<SortStep> SortSteps(const std::string& sort) const;
    // Index, Seek and the table dates need an open table-type recordset.
    void CheckTableType(const std::string& what) const;
    // Seek's comparison checked, the recordset table-type with an index set.
    void CheckSeek(const std::string& comparison, bool indexSet) const;

    // ---- the edit buffer
    void CheckEditing() const;
    // Edit and Delete: the recordset writable, a pending edit dropped, on a
    // current row.
    void CheckCurrentWritable();
    // The fields set since Edit or AddNew, in order.
    std::vector<std::size_t> ChangedFields() const;
    // Update after Edit: the row as stored now (empty: deleted) must still
    // hold the values Edit read.
    void CheckUnchangedSince(const std::vector<Variant>& stored) const;

    // The fields collection, made when first asked for.
    template <class Backend>
    Collection<Field>& FieldsOf(Backend& self)
    {
        if (!FieldList)
            FieldList = std::make_unique<RecordsetFieldsOf<Backend>>(self);
        return *FieldList;
    }

    int RecordsetType;
    int Options;
    int LockType;
    bool ReadOnly = false;
    bool ForwardOnly = false;
    bool Closed = false;
    std::vector<Derivation> Derivations;
    std::string FilterText;
    std::string SortText;
    std::string IndexName;

    // Gap means the cursor stands just before entry Pos, with no current
    // record (after Delete, in a new clone, after a Seek that failed).
    mutable long Pos = -1;
    mutable bool Gap = false;
    bool NoMatchFlag = false;

    int EditState = dbEditNone;
    std::vector<Variant> EditValues;
    std::vector<bool> EditChanged;
    std::vector<Variant> EditOriginal;
    // The bookmark value of the row changed or added last (0: none).
    std::int64_t LastModifiedKey = 0;

private:
    std::unique_ptr<Collection<Field>> FieldList;
    const WorkspaceDatabase* Database;
    const std::vector<FieldInfo>* FieldInfos;
};

// The bookmark bytes of a row's key: four from the lowest up, eight when
// the key needs them.
void EncodeBookmark(std::int64_t key, jet::Bookmark& bytes);
// The size FieldSize reports for a value.
long ValueSize(const Variant& value);
[[noreturn]] void NoCurrentRecord();
[[noreturn]] void RecordDeleted();
[[noreturn]] void CannotMoveBack();
extern const std::string RecordsetSource;

// Asked by every field read: defined here, so that a backend, whose class is
// final, inlines them with its own Size and IsLive.
inline bool RecordsetCursor::HasCurrent() const
{
    return !Gap && Pos >= 0 && Pos < static_cast<long>(Size()) && IsLive(static_cast<std::size_t>(Pos));
}

inline void RecordsetCursor::CheckCurrent() const
{
    if (!HasCurrent())
        NoCurrentRecord();
}

} // namespace jet::impl
