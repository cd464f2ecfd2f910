// Random sequences of calls on the table component against a small model of
// its own: an ordered list of rows, the records a range and a filter admit,
// the current record, the Bof and Eof flags, a pending edit or insert, the
// rows at the start of a transaction and the bookmarks taken. The calls are
// moves (First, Last, Next, Prior, MoveBy, setting RecNo), bookmarks,
// Locate, Edit, Append, Insert, Post, Cancel, Delete, ranges, an
// OnFilterRecord filter, Refresh, RefreshData, RefreshDataEx, transactions
// of the database component and deletions by another table of the database, each type given only the calls it
// allows, on a database file of ours and on an ODBC source. After every call
// the state, Bof and Eof, the current record, RecNo, RecordCount and the
// rows in the file (read through a connection of their own) must be what
// the model says:
//  - a record's number is its place among the records the range and the
//    filter admit, in the recordset's order; refreshes keep the record;
//  - a table-type table with an index keeps its rows in key order (at the
//    ODBC source also without one: its primary key's); otherwise the rows
//    come in the file's order (on the file the order they were added, at the
//    source the key's, which is SQLite's row id), and a row added through
//    the table goes to the end until the recordset is opened again
//    (RefreshDataEx, a filter switched) and reads the file's order; Refresh
//    and RefreshData keep the order the recordset holds;
//  - a rollback brings back the rows and the record the table stood on; a
//    pending edit or insert either ends with it or survives whole, and a Post
//    never reports success writing nothing;
//  - a table-type table whose record another table deleted tells it once,
//    from the record number, and goes to its first record, or moves on;
//  - the bookmark of a deleted record is refused; a reopened recordset
//    (RefreshDataEx, a filter switched) may refuse older bookmarks, and
//    RefreshData refuses them, so the model forgets them.
//
// A fixed seed runs a few seconds in every test run; for a longer run:
//   QUORVEX_TABLE_SEQUENCE_SEED     the seed (default 49)
//   QUORVEX_TABLE_SEQUENCE_SECONDS  how long each backend runs (default 3)
// A failure names the seed, the type, the rows the file started with and the
// shortest sequence that still fails the same check, with the table's and
// the model's answers.
#include "dao/DaoDatabase.h"
#include "dao/DaoTable.h"

#include "tests/platform/jet/odbc/OdbcFixture.h"
#include "tests/support/EnvironmentNumber.h"
#include "tests/support/OdbcConfig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kDefaultSeed = 49;
constexpr double kDefaultSeconds = 3;
constexpr int kStepsPerSequence = 36;
constexpr int kLargestId = 40;

enum class Backend { File, Odbc };

struct Flavour {
    const char* Name;
    Backend Where;
    int Type;
    bool Indexed;  // a table-type table on the index ById
};

const Flavour kFileFlavours[] = {
    {"file, table type", Backend::File, jet::dbOpenTable, false},
    {"file, table type on ById", Backend::File, jet::dbOpenTable, true},
    {"file, dynaset", Backend::File, jet::dbOpenDynaset, false},
    {"file, snapshot", Backend::File, jet::dbOpenSnapshot, false},
    {"file, forward-only", Backend::File, jet::dbOpenForwardOnly, false},
};
const Flavour kOdbcFlavours[] = {
    {"ODBC, table type", Backend::Odbc, jet::dbOpenTable, false},
    {"ODBC, table type on ById", Backend::Odbc, jet::dbOpenTable, true},
    {"ODBC, dynaset", Backend::Odbc, jet::dbOpenDynaset, false},
    {"ODBC, snapshot", Backend::Odbc, jet::dbOpenSnapshot, false},
    {"ODBC, forward-only", Backend::Odbc, jet::dbOpenForwardOnly, false},
    {"ODBC, dynamic", Backend::Odbc, jet::dbOpenDynamic, false},
};

enum class Op {
    First, Last, Next, Prior, MoveBy, SetRecNo, TakeBookmark, GotoBookmark, Locate, Edit, Append, Insert, Post,
    Cancel, Delete, DeleteElsewhere, SetRange, CancelRange, FilterOn, FilterOff, Refresh, RefreshData, RefreshDataEx,
    StartTransaction, Commit, Rollback
};

struct Step {
    Op What;
    int A = 0;
    int B = 0;
};

std::string ValueText(int number) { return "v" + std::to_string(number); }

std::string Describe(const Step& step)
{
    switch (step.What) {
    case Op::First: return "First()";
    case Op::Last: return "Last()";
    case Op::Next: return "Next()";
    case Op::Prior: return "Prior()";
    case Op::MoveBy: return "MoveBy(" + std::to_string(step.A) + ")";
    case Op::SetRecNo: return "SetRecNo(" + std::to_string(step.A) + ")";
    case Op::TakeBookmark: return "bookmark[" + std::to_string(step.A) + "] = GetBookmark()";
    case Op::GotoBookmark: return "GotoBookmark(bookmark[" + std::to_string(step.A) + "])";
    case Op::Locate: return "Locate(\"Id\", " + std::to_string(step.A) + ")";
    case Op::Edit: return "Edit(); Val = \"" + ValueText(step.B) + "\"";
    case Op::Append: return "Append(); Id = " + std::to_string(step.A) + "; Val = \"" + ValueText(step.B) + "\"";
    case Op::Insert: return "Insert(); Id = " + std::to_string(step.A) + "; Val = \"" + ValueText(step.B) + "\"";
    case Op::Post: return "Post()";
    case Op::Cancel: return "Cancel()";
    case Op::Delete: return "Delete()";
    case Op::DeleteElsewhere: return "another table of the database deletes the current record";
    case Op::SetRange: return "SetRange({" + std::to_string(step.A) + "}, {" + std::to_string(step.B) + "})";
    case Op::CancelRange: return "CancelRange()";
    case Op::FilterOn: return "SetFiltered(true)  // OnFilterRecord: Id % 3 != 0";
    case Op::FilterOff: return "SetFiltered(false)";
    case Op::Refresh: return "Refresh()";
    case Op::RefreshData: return "RefreshData()";
    case Op::RefreshDataEx: return "RefreshDataEx()";
    case Op::StartTransaction: return "Database.StartTransaction()";
    case Op::Commit: return "Database.Commit()";
    case Op::Rollback: return "Database.Rollback()";
    }
    return "?";
}

bool FilterAccepts(int id) { return id % 3 != 0; }

struct Row {
    int Id;
    std::string Val;
    bool operator==(const Row&) const = default;
};

std::string RowsText(const std::vector<Row>& rows)
{
    std::string text;
    for (const Row& row : rows)
        text += (text.empty() ? "" : " ") + std::to_string(row.Id) + ":" + row.Val;
    return "[" + text + "]";
}

// A bookmark the model holds: the record it names, and whether that record
// was deleted (its bookmark must then be refused).
struct Mark {
    int Id;
    bool Dead = false;
};

// What the table should show.
struct Model {
    // Open on the rows written to the file, in that order.
    Model(const Flavour& kind, std::vector<Row> rows) : Kind(kind), Rows(std::move(rows))
    {
        TakeFileOrder();
        GoFirst();
    }

    Flavour Kind;
    std::vector<Row> Rows;  // in the recordset's order
    std::optional<std::pair<int, int>> Range;
    bool Filter = false;
    std::optional<int> Current;  // the id of the current record
    bool Bof = true;
    bool Eof = false;
    bool FlagsKnown = true;
    bool PlaceUnknown = false;  // the table may stand on any record it shows
    TDataSetState State = dsBrowse;
    int PendingId = 0;
    std::string PendingVal;
    std::optional<int> BeforeInsert;
    bool InTransaction = false;
    std::vector<Row> TransactionRows;
    std::optional<int> TransactionCurrent;
    bool TransactionPlaceKnown = true;  // false once the recordset was reopened meanwhile
    std::map<int, Mark> Bookmarks;  // by slot
    std::vector<int> DeletedIds;
    std::optional<Row> Ghost;  // the record shown, deleted behind the table
    // The order in which the recordset met its rows, those it deleted still
    // among them until its query runs again: a source's recordset gives the
    // rows of an unordered query in that order across a requery, rows it has
    // not met after them.
    std::vector<int> Met;

    // A table-type table keeps its rows in the order of its index; at an ODBC
    // source also without one, in the order of the key that names its rows.
    bool Keyed() const { return Kind.Type == jet::dbOpenTable && (Kind.Indexed || Kind.Where == Backend::Odbc); }
    bool ReadOnly() const { return Kind.Type == jet::dbOpenSnapshot || Kind.Type == jet::dbOpenForwardOnly; }
    bool ForwardOnly() const { return Kind.Type == jet::dbOpenForwardOnly; }

    bool Admits(int id) const
    {
        if (Range && (id < Range->first || id > Range->second))
            return false;
        return !Filter || FilterAccepts(id);
    }
    std::vector<int> Visible() const
    {
        std::vector<int> ids;
        for (const Row& row : Rows)
            if (Admits(row.Id))
                ids.push_back(row.Id);
        return ids;
    }
    // The place of a record among those shown, from 0; -1 when not shown.
    int IndexOf(int id) const
    {
        const std::vector<int> ids = Visible();
        const auto at = std::find(ids.begin(), ids.end(), id);
        return at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
    }
    int CurrentIndex() const { return Current ? IndexOf(*Current) : -1; }
    const Row* Find(int id) const
    {
        const auto at = std::find_if(Rows.begin(), Rows.end(), [id](const Row& row) { return row.Id == id; });
        return at == Rows.end() ? nullptr : &*at;
    }
    bool Known(int id) const
    {
        const auto has = [id](const std::vector<Row>& rows) {
            return std::any_of(rows.begin(), rows.end(), [id](const Row& row) { return row.Id == id; });
        };
        return has(Rows) || (InTransaction && has(TransactionRows));
    }
    std::vector<Row> FileRows() const
    {
        std::vector<Row> rows = InTransaction ? TransactionRows : Rows;
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.Id < b.Id; });
        return rows;
    }

    void GoFirst()
    {
        const std::vector<int> ids = Visible();
        Current = ids.empty() ? std::nullopt : std::optional<int>(ids.front());
        Bof = true;
        Eof = ids.empty();
        FlagsKnown = true;
    }
    // Where a resync leaves the flags.
    void Resynced()
    {
        Bof = Eof = Visible().empty();
        FlagsKnown = true;
    }
    // On a record, with Bof and Eof as the way there leaves them: they are
    // not checked, and a move from there starts as from a resync.
    void FlagsUnknown()
    {
        Resynced();
        FlagsKnown = false;
    }
    // One step forward or back, as the class library makes it; whether the
    // record changed.
    bool Move(int direction)
    {
        const std::vector<int> ids = Visible();
        const int at = CurrentIndex();
        if (direction > 0) {
            if (Eof)
                return false;
            Bof = false;
            if (at >= 0 && at + 1 < static_cast<int>(ids.size())) {
                Current = ids[static_cast<std::size_t>(at + 1)];
                return true;
            }
            Eof = true;
            return false;
        }
        if (Bof)
            return false;
        Eof = false;
        if (at > 0) {
            Current = ids[static_cast<std::size_t>(at - 1)];
            return true;
        }
        Bof = true;
        return false;
    }
    void Remove(int id)
    {
        Rows.erase(Rows.begin() + (Find(id) - Rows.data()));
        DeletedIds.push_back(id);
        for (auto& [slot, mark] : Bookmarks)
            mark.Dead = mark.Dead || mark.Id == id;
    }
    void AddRow(const Row& row)
    {
        std::erase(Met, row.Id);
        Met.push_back(row.Id);
        if (!Keyed()) {
            Rows.push_back(row);
            return;
        }
        const auto at = std::find_if(Rows.begin(), Rows.end(), [&](const Row& r) { return r.Id > row.Id; });
        Rows.insert(at, row);
    }

    // What a step that succeeds does; the answer the call should give (the
    // records MoveBy moved, whether Locate found).
    int Follow(const Step& step)
    {
        const std::vector<int> ids = Visible();
        switch (step.What) {
        case Op::First: GoFirst(); break;
        case Op::Last:
            Current = ids.empty() ? std::nullopt : std::optional<int>(ids.back());
            Eof = true;
            Bof = ids.empty();
            FlagsKnown = true;
            break;
        case Op::Next: Move(1); break;
        case Op::Prior: Move(-1); break;
        case Op::MoveBy: {
            int moved = 0;
            for (int i = 0; i < step.A && Move(1); ++i)
                ++moved;
            for (int i = 0; i > step.A && Move(-1); --i)
                --moved;
            return moved;
        }
        case Op::SetRecNo:
            Current = ids[static_cast<std::size_t>(step.A - 1)];
            Resynced();
            break;
        case Op::TakeBookmark: Bookmarks[step.A] = Mark{*Current}; break;
        case Op::GotoBookmark:
            if (!Bookmarks.at(step.A).Dead) {
                Current = Bookmarks.at(step.A).Id;
                Resynced();
            }
            break;
        case Op::Locate:
            // Locate searches nothing under a range or an OnFilterRecord filter.
            if (Filter || Range || IndexOf(step.A) < 0)
                return 0;
            Current = step.A;
            Resynced();
            return 1;
        case Op::Edit:
            State = dsEdit;
            PendingId = *Current;
            PendingVal = ValueText(step.B);
            break;
        case Op::Append:
        case Op::Insert:
            State = dsInsert;
            BeforeInsert = Current;
            PendingId = step.A;
            PendingVal = ValueText(step.B);
            break;
        case Op::Post:
            if (State == dsEdit) {
                Rows[static_cast<std::size_t>(Find(PendingId) - Rows.data())].Val = PendingVal;
            } else {
                AddRow({PendingId, PendingVal});
                // A bookmark of a deleted row of the same key may name the new one.
                std::erase_if(Bookmarks, [&](const auto& mark) { return mark.second.Dead && mark.second.Id == PendingId; });
            }
            Current = PendingId;
            PlaceUnknown = false;
            State = dsBrowse;
            Resynced();
            break;
        case Op::Cancel:
            if (State == dsInsert) {
                if (BeforeInsert && IndexOf(*BeforeInsert) >= 0)
                    Current = BeforeInsert;
                else if (!BeforeInsert)
                    GoFirst();
                else
                    PlaceUnknown = true;
            }
            State = dsBrowse;
            Resynced();
            break;
        case Op::Delete: {
            const int at = CurrentIndex();
            Remove(*Current);
            const std::vector<int> left = Visible();
            if (left.empty())
                Current.reset();
            else
                Current = left[std::min(static_cast<std::size_t>(at), left.size() - 1)];
            Resynced();
            break;
        }
        case Op::DeleteElsewhere:
            // Still shown until the table reads again.
            Ghost = *Find(*Current);
            Remove(*Current);
            break;
        case Op::SetRange:
        case Op::CancelRange:
            // On the first record; whether Bof stays is the resync's.
            if (step.What == Op::SetRange)
                Range = std::make_pair(step.A, step.B);
            else
                Range.reset();
            GoFirst();
            FlagsUnknown();
            break;
        case Op::FilterOn:
        case Op::FilterOff:
            Filter = step.What == Op::FilterOn;
            TakeFileOrder();
            GoFirst();
            Reopened();
            break;
        case Op::Refresh:
            // A dynaset runs its query again to leave out rows deleted behind it.
            if (Kind.Type == jet::dbOpenDynaset && Current)
                MetTheRows();
            Resynced();
            break;
        case Op::RefreshData:
            // The query runs again on the same recordset, which keeps its
            // rows' order (rows added stay at the end). The table lets go of
            // the bookmarks it handed out, as the engine's do not outlive a
            // requery, and of the record a transaction noted: after a
            // rollback it may stand on any record, as after a reopen.
            MetTheRows();
            Resynced();
            Reopened();
            break;
        case Op::RefreshDataEx:
            TakeFileOrder();
            // Reopened and back on the record.
            FlagsUnknown();
            Reopened();
            break;
        case Op::StartTransaction:
            InTransaction = true;
            TransactionRows = Rows;
            TransactionCurrent = Current;
            TransactionPlaceKnown = State != dsInsert && !PlaceUnknown;
            break;
        case Op::Commit: InTransaction = false; break;
        case Op::Rollback: RolledBack(dsBrowse); break;
        }
        return 0;
    }

    // The recordset was opened: the rows come in the file's order, which is
    // the order they were added on the file and the key's order at the
    // source (its key is the row id).
    void TakeFileOrder()
    {
        if (Keyed() || Kind.Where == Backend::Odbc)
            std::sort(Rows.begin(), Rows.end(), [](const Row& a, const Row& b) { return a.Id < b.Id; });
        MetTheRows();
    }

    // The query ran again: the rows deleted are no longer met.
    void MetTheRows()
    {
        Met.clear();
        for (const Row& row : Rows)
            Met.push_back(row.Id);
    }

    // The recordset was opened again: its bookmarks are its own, so those
    // taken before, and the one a transaction keeps, may name nothing.
    void Reopened()
    {
        Bookmarks.clear();
        TransactionPlaceKnown = false;
    }

    // After a rollback that left the table in `state`: browse when it ended
    // the pending change, else the pending state, which survives whole.
    void RolledBack(TDataSetState state)
    {
        InTransaction = false;
        Rows = TransactionRows;
        // The requery after the rollback keeps the order met at the source
        // (a file gives the rows back in the order they were added).
        if (Kind.Where == Backend::Odbc && !Keyed()) {
            const auto place = [&](const Row& row) {
                return std::pair(std::find(Met.begin(), Met.end(), row.Id) - Met.begin(), row.Id);
            };
            std::sort(Rows.begin(), Rows.end(), [&](const Row& a, const Row& b) { return place(a) < place(b); });
        }
        MetTheRows();
        State = state;
        FlagsUnknown();
        // The bookmark of a row the rollback brought back may or may not lead
        // to it again; that of a row it took away must be refused.
        std::erase_if(Bookmarks, [&](const auto& mark) { return mark.second.Dead && Find(mark.second.Id); });
        for (auto& [slot, mark] : Bookmarks)
            mark.Dead = !Find(mark.Id);
        if (state == dsEdit)
            Current = PendingId;
        else if (state == dsBrowse && TransactionPlaceKnown && TransactionCurrent && IndexOf(*TransactionCurrent) >= 0)
            Current = TransactionCurrent;
        else if (Visible().empty())
            Current.reset();
        else
            PlaceUnknown = true;
    }
};

// One sequence: the rows the file starts with, in the order they were
// written, and the calls.
struct Sequence {
    std::vector<Row> Start;
    std::vector<Step> Steps;
};

struct Failure {
    std::size_t StepIndex = 0;  // of the step after which a check failed
    std::string Check;          // which check
    std::string Detail;         // the table's and the model's answers
    std::vector<std::size_t> PassedOver;  // steps the model's state did not allow
};

// A failed check: which and how.
struct Mismatch {
    std::string Check;
    std::string Detail;
};

std::string StateName(TDataSetState state)
{
    switch (state) {
    case dsBrowse: return "browse";
    case dsEdit: return "edit";
    case dsInsert: return "insert";
    default: return "state " + std::to_string(state);
    }
}

template <class T>
std::string Text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

class SequenceRunner {
public:
    SequenceRunner(const Flavour& kind, const std::string& folder) : Kind(kind), Folder(folder) {}

    // Runs the sequence on a fresh table; the first failed check, if any.
    std::optional<Failure> Run(const Sequence& sequence)
    {
        std::optional<Failure> failure;
        try {
            Prepare(sequence.Start);
            Model model(Kind, sequence.Start);
            Open();
            if (auto mismatch = Check(model)) {
                Finish();
                return Failure{0, "at open: " + mismatch->Check, mismatch->Detail, {}};
            }
            std::vector<std::size_t> passedOver;
            for (std::size_t i = 0; i < sequence.Steps.size(); ++i) {
                const Step& step = sequence.Steps[i];
                if (!Applicable(model, step)) {
                    passedOver.push_back(i);
                    continue;
                }
                std::optional<Mismatch> mismatch;
                try {
                    mismatch = Apply(model, step);
                } catch (const std::exception& error) {
                    mismatch = Mismatch{"no error from " + OpName(step), std::string("raised: ") + error.what()};
                }
                if (!mismatch)
                    mismatch = Check(model);
                if (mismatch) {
                    failure = Failure{i + 1, mismatch->Check, mismatch->Detail, passedOver};
                    break;
                }
            }
        } catch (const std::exception& error) {
            failure = Failure{0, "setting up", error.what(), {}};
        }
        Finish();
        return failure;
    }

    // Whether a step can be made in the model's state; steps that cannot are
    // passed over, so that a shortened sequence still replays.
    static bool Applicable(const Model& m, const Step& step)
    {
        const bool browse = m.State == dsBrowse;
        const bool hasRecord = m.Current.has_value() && !m.PlaceUnknown;
        const std::size_t shown = m.Visible().size();
        if (m.ForwardOnly())
            return step.What == Op::Next;
        switch (step.What) {
        case Op::First:
        case Op::Last:
        case Op::Next:
        case Op::Prior:
        case Op::MoveBy:
        case Op::Refresh:
        case Op::RefreshData:
        case Op::RefreshDataEx:
            return browse && !m.PlaceUnknown;
        case Op::SetRecNo:
            return browse && !m.PlaceUnknown && step.A >= 1 && static_cast<std::size_t>(step.A) <= shown;
        case Op::TakeBookmark:
            return browse && hasRecord;
        case Op::GotoBookmark: {
            if (!browse || m.PlaceUnknown || !m.Bookmarks.count(step.A))
                return false;
            // A record outside the range or the filter is neither shown nor gone.
            const Mark& mark = m.Bookmarks.at(step.A);
            return mark.Dead || m.IndexOf(mark.Id) >= 0;
        }
        case Op::Locate:
            // A table-type table seeks on its index, and has none to seek on without IndexName.
            return browse && !m.PlaceUnknown && !(m.Kind.Type == jet::dbOpenTable && !m.Kind.Indexed);
        case Op::Edit:
        case Op::Delete:
            return browse && hasRecord && !m.ReadOnly();
        case Op::DeleteElsewhere:
            // A table-type recordset is the table itself; a dynaset keeps the
            // rows it read, a deleted one among them, until it is refreshed.
            return browse && hasRecord && m.Kind.Type == jet::dbOpenTable && !m.InTransaction;
        case Op::Append:
        case Op::Insert:
            return browse && !m.PlaceUnknown && !m.ReadOnly() && !m.Known(step.A) && m.Admits(step.A);
        case Op::Post:
        case Op::Cancel:
            return !browse;
        case Op::SetRange:
            return browse && m.Kind.Indexed && !m.PlaceUnknown;
        case Op::CancelRange:
            return browse && m.Range.has_value() && !m.PlaceUnknown;
        case Op::FilterOn:
            return browse && !m.Filter && !m.PlaceUnknown;
        case Op::FilterOff:
            return browse && m.Filter && !m.PlaceUnknown;
        case Op::StartTransaction:
            return !m.InTransaction;
        case Op::Commit:
            return m.InTransaction;
        case Op::Rollback:
            // An edit of a row added in the transaction has no row to survive on.
            return m.InTransaction
                && !(m.State == dsEdit
                     && std::none_of(m.TransactionRows.begin(), m.TransactionRows.end(),
                                     [&](const Row& row) { return row.Id == m.PendingId; }));
        }
        return false;
    }

private:
    static std::string OpName(const Step& step) { return Describe(step).substr(0, Describe(step).find('(')); }

    void Prepare(const std::vector<Row>& rows)
    {
        // A file or a source table of its own for every sequence, so that
        // what one sequence leaves behind reaches no other and a sequence
        // replays alone as it ran.
        static int made = 0;
        TableName = "seq" + std::to_string(++made);
        if (Kind.Where == Backend::Odbc) {
            std::string sql = "CREATE TABLE " + TableName + " (Id INTEGER PRIMARY KEY, Val VARCHAR(50));"
                   " CREATE UNIQUE INDEX ById ON " + TableName + " (Id);";
            for (const Row& row : rows)
                sql += " INSERT INTO " + TableName + " VALUES (" + std::to_string(row.Id) + ", '" + row.Val + "');";
            RunOnSource(sql);
            Database = std::make_unique<TDaoDatabase>();
            Database->SetName("KDBLab");
            Database->ReadProperties({{"DatabaseType", "ODBC"}, {"Database", "LabData"}, {"Version", "3.6"}});
        } else {
            Path = Folder + "/" + TableName + ".mdb";
            const auto classes = jet::MakeEngineClasses();
            const jet::DBEnginePtr engine = classes->Create("DAO.PrivateDBEngine.36");
            const jet::WorkspacePtr workspace = engine->CreateWorkspace("Maker", "Admin", "", jet::dbUseJet);
            const jet::DatabasePtr database =
                workspace->CreateDatabase(Path, ";LANGID=0x0409;CP=1252;COUNTRY=0", jet::dbVersion40);
            const jet::TableDefPtr table = database->CreateTableDef(TableName);
            const jet::FieldPtr id = table->CreateField("Id", jet::dbLong, 0);
            id->SetRequired(true);
            table->Fields().Append(id);
            table->Fields().Append(table->CreateField("Val", jet::dbText, 50));
            const jet::IndexPtr index = table->CreateIndex("ById");
            index->SetUnique(true);
            index->Fields().Append(index->CreateField("Id"));
            table->Indexes().Append(index);
            database->TableDefs().Append(table);
            for (const Row& row : rows)
                database->Execute("INSERT INTO " + TableName + " (Id, Val) VALUES (" + std::to_string(row.Id) + ", \"" + row.Val
                                  + "\")");
            database->Close();
            workspace->Close();
            Database = std::make_unique<TDaoDatabase>();
            Database->SetName("KDBSeq");
            Database->ReadProperties(
                {{"DatabaseType", "Access"}, {"Database", Path}, {"UserName", "Admin"}, {"Version", "3.6"}});
            ReaderEngine = jet::MakeEngineClasses()->Create("DAO.PrivateDBEngine.36");
            Reader = ReaderEngine->CreateWorkspace("Reader", "Admin", "")->OpenDatabase(Path, false, true);
        }
        Database->Loaded();
        Database->Open();
    }

    void Open()
    {
        Table = std::make_unique<TDaoTable>();
        Table->SetName("KTableSeq");
        Table->F_Set_Database(Database.get());
        Table->F_Set_TableType(Kind.Type);
        Table->F_Set_TableName(TableName);
        if (Kind.Indexed)
            Table->F_Set_IndexName("ById");
        Table->F_Set_OnFilterRecord(
            [](TDataSet& dataSet, bool& accept) { accept = FilterAccepts(dataSet.FieldByName("Id").AsInteger()); });
        Table->Open();
    }

    void Finish()
    {
        try {
            Table.reset();
            Database.reset();
        } catch (...) {
            // A failure was already reported; the next sequence starts afresh.
        }
        Reader.reset();
        ReaderEngine.reset();
        if (!Path.empty())
            std::remove(Path.c_str());
        if (Kind.Where == Backend::Odbc)
            RunOnSource("DROP TABLE IF EXISTS " + TableName);
        Bookmarks.clear();
    }

    static void RunOnSource(const std::string& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open(OdbcConfig::LabFile().c_str(), &db);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("the source refused " + sql + ": " + message);
    }

    // The rows in the file, by Id, read past the table component.
    std::vector<Row> FileRows()
    {
        std::vector<Row> rows;
        if (Kind.Where == Backend::Odbc) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(OdbcConfig::LabFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            const std::string sql = "SELECT Id, Val FROM " + TableName + " ORDER BY Id";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    const unsigned char* val = sqlite3_column_text(statement, 1);
                    rows.push_back({sqlite3_column_int(statement, 0), val ? reinterpret_cast<const char*>(val) : ""});
                }
            sqlite3_finalize(statement);
            sqlite3_close(db);
            return rows;
        }
        const jet::RecordsetPtr rs =
            Reader->OpenRecordset("SELECT Id, Val FROM " + TableName + " ORDER BY Id", jet::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            rows.push_back({rs->Fields().Item("Id")->Value().AsInteger(), jet::VarToStr(rs->Fields().Item("Val")->Value())});
        rs->Close();
        return rows;
    }

    // Makes the step on the table and follows it in the model.
    std::optional<Mismatch> Apply(Model& m, const Step& step)
    {
        TDaoTable& t = *Table;
        const auto differ = [](const std::string& check, const auto& table, const auto& model) {
            return Mismatch{check, "table " + Text(table) + ", model " + Text(model)};
        };
        switch (step.What) {
        case Op::First: t.First(); break;
        case Op::Last: t.Last(); break;
        case Op::Next: t.Next(); break;
        case Op::Prior: t.Prior(); break;
        case Op::MoveBy: {
            const int moved = t.MoveBy(step.A);
            const int expected = m.Follow(step);
            if (moved != expected)
                return differ("MoveBy's answer", moved, expected);
            return std::nullopt;
        }
        case Op::SetRecNo: t.SetRecNo(step.A); break;
        case Op::TakeBookmark: Bookmarks[step.A] = t.GetBookmark(); break;
        case Op::GotoBookmark: {
            if (!m.Bookmarks.at(step.A).Dead) {
                t.GotoBookmark(Bookmarks.at(step.A));
                break;
            }
            const std::string before = CurrentIdText();
            std::string error;
            try {
                t.GotoBookmark(Bookmarks.at(step.A));
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (error.empty())
                return Mismatch{"GotoBookmark to a deleted record raises",
                                "no error; the table went from Id " + before + " to Id " + CurrentIdText()};
            // Refused: the table stays, or goes to its first record.
            const std::vector<int> ids = m.Visible();
            if (!t.IsEmpty() && !ids.empty() && t.FieldByName("Id").AsInteger() == ids.front()) {
                m.Current = ids.front();
                m.FlagsUnknown();
            }
            return std::nullopt;
        }
        case Op::Locate: {
            const bool found = t.Locate("Id", jet::Variant(step.A), 0);
            const bool expected = m.Follow(step) == 1;
            if (found != expected)
                return differ("Locate's answer", found, expected);
            return std::nullopt;
        }
        case Op::Edit:
            t.Edit();
            t.FieldByName("Val").SetAsString(ValueText(step.B));
            break;
        case Op::Append:
        case Op::Insert:
            if (step.What == Op::Append)
                t.Append();
            else
                t.Insert();
            t.FieldByName("Id").SetAsInteger(step.A);
            t.FieldByName("Val").SetAsString(ValueText(step.B));
            break;
        case Op::Post: t.Post(); break;
        case Op::Cancel: t.Cancel(); break;
        case Op::Delete: t.Delete(); break;
        case Op::DeleteElsewhere: {
            TDaoTable other;
            other.SetName("KTableOther");
            other.F_Set_Database(Database.get());
            other.F_Set_TableName(TableName);
            other.Open();
            if (!other.Locate("Id", jet::Variant(*m.Current), 0))
                return Mismatch{"another table finds the current record", "not found"};
            other.Delete();
            break;
        }
        case Op::SetRange: t.SetRange({jet::Variant(step.A)}, {jet::Variant(step.B)}); break;
        case Op::CancelRange: t.CancelRange(); break;
        case Op::FilterOn:
        case Op::FilterOff: t.SetFiltered(step.What == Op::FilterOn); break;
        case Op::Refresh: t.Refresh(); break;
        case Op::RefreshData: t.RefreshData(); break;
        case Op::RefreshDataEx: t.RefreshDataEx(); break;
        case Op::StartTransaction: Database->StartTransaction(); break;
        case Op::Commit: Database->Commit(); break;
        case Op::Rollback: {
            Database->Rollback();
            const TDataSetState state = t.State();
            if (state != dsBrowse && state != m.State)
                return differ("state after Rollback", StateName(state), StateName(m.State) + " or browse");
            m.RolledBack(state);
            return std::nullopt;
        }
        }
        m.Follow(step);
        return std::nullopt;
    }

    std::string CurrentIdText()
    {
        return Table->IsEmpty() ? std::string("(none)") : Table->FieldByName("Id").AsString();
    }

    std::optional<Mismatch> Check(Model& m)
    {
        TDaoTable& t = *Table;
        const auto differ = [](const std::string& check, const auto& table, const auto& model) {
            return Mismatch{check, "table " + Text(table) + ", model " + Text(model)};
        };
        if (t.State() != m.State)
            return differ("State", StateName(t.State()), StateName(m.State));
        const std::vector<int> ids = m.Visible();
        if (m.State == dsInsert) {
            if (t.FieldByName("Id").AsInteger() != m.PendingId || t.FieldByName("Val").AsString() != m.PendingVal)
                return differ("the record being inserted",
                              "Id \"" + t.FieldByName("Id").AsString() + "\" Val \"" + t.FieldByName("Val").AsString()
                                  + "\"",
                              "Id \"" + std::to_string(m.PendingId) + "\" Val \"" + m.PendingVal + "\"");
        } else {
            if (m.PlaceUnknown) {
                if (t.IsEmpty() || m.IndexOf(t.FieldByName("Id").AsInteger()) < 0)
                    return differ("a record shown after the place was lost", CurrentIdText(), "any of the rows shown");
                m.Current = t.FieldByName("Id").AsInteger();
                m.PlaceUnknown = false;
            }
            if (m.FlagsKnown && (t.Bof() != m.Bof || t.Eof() != m.Eof))
                return differ("Bof/Eof", Text(t.Bof()) + "/" + Text(t.Eof()), Text(m.Bof) + "/" + Text(m.Eof));
            int recNo = 0;
            if (m.Ghost) {
                if (auto mismatch = ReadPastTheDeletedRecord(m, recNo))
                    return mismatch;
            } else {
                if (auto mismatch = CheckRecord(m, "current record"))
                    return mismatch;
                recNo = t.RecNo();
            }
            const int expectedRecNo = m.Current ? m.IndexOf(*m.Current) + 1 : -1;
            // A forward-only recordset numbers from its step counter: 0 when empty.
            const bool emptyForwardOnly = m.ForwardOnly() && !m.Current && recNo == 0;
            if (recNo != expectedRecNo && !emptyForwardOnly)
                return differ("RecNo", recNo, expectedRecNo);
            const int count = t.RecordCount();
            const int expectedCount = m.ForwardOnly() ? -1 : static_cast<int>(ids.size());
            if (count != expectedCount)
                return differ("RecordCount", count, expectedCount);
            if (auto mismatch = CheckRecord(m, "current record after RecNo and RecordCount"))
                return mismatch;
        }
        const std::vector<Row> file = FileRows();
        if (file != m.FileRows())
            return differ("rows in the file", RowsText(file), RowsText(m.FileRows()));
        return std::nullopt;
    }

    // The record shown was deleted by another table: the record number
    // either raises once and the table stands on its first record, or the
    // table has moved on to a record that is there.
    std::optional<Mismatch> ReadPastTheDeletedRecord(Model& m, int& recNo)
    {
        TDaoTable& t = *Table;
        const Row ghost = *m.Ghost;
        m.Ghost.reset();
        try {
            recNo = t.RecNo();
        } catch (const std::exception&) {
            m.GoFirst();
            m.FlagsUnknown();
            try {
                recNo = t.RecNo();
            } catch (const std::exception& again) {
                return Mismatch{"RecNo after the deleted record was reported", std::string("raised again: ") + again.what()};
            }
            return CheckRecord(m, "current record after the deleted record was reported");
        }
        if (t.IsEmpty()) {
            m.Current.reset();
            return std::nullopt;
        }
        const int id = t.FieldByName("Id").AsInteger();
        if (m.IndexOf(id) < 0)
            return Mismatch{"the record deleted by another table", "still current (Id " + std::to_string(id)
                                                                       + ", RecNo " + std::to_string(recNo) + "), model: "
                                                                       + std::to_string(ghost.Id) + " gone"};
        m.Current = id;
        m.FlagsUnknown();
        return std::nullopt;
    }

    std::optional<Mismatch> CheckRecord(Model& m, const std::string& check)
    {
        TDaoTable& t = *Table;
        if (!m.Current) {
            if (!t.IsEmpty())
                return Mismatch{check, "table on Id " + CurrentIdText() + ", model on no record"};
            return std::nullopt;
        }
        if (t.IsEmpty())
            return Mismatch{check, "table on no record, model on Id " + std::to_string(*m.Current)};
        const int id = t.FieldByName("Id").AsInteger();
        const std::string val = t.FieldByName("Val").AsString();
        const Row* row = m.Find(*m.Current);
        const std::string expectedVal = m.State == dsEdit ? m.PendingVal : (row ? row->Val : "?");
        if (id != *m.Current || val != expectedVal)
            return Mismatch{check, "table " + std::to_string(id) + ":" + val + " (RecNo of the model's "
                                       + std::to_string(m.IndexOf(id) + 1) + "), model "
                                       + std::to_string(*m.Current) + ":" + expectedVal};
        return std::nullopt;
    }

    Flavour Kind;
    std::string Folder;
    std::string Path;
    std::string TableName;
    std::unique_ptr<TDaoDatabase> Database;
    std::unique_ptr<TDaoTable> Table;
    jet::DBEnginePtr ReaderEngine;
    jet::DatabasePtr Reader;
    std::map<int, TDataSet::TBookmark> Bookmarks;
};

// Draws sequences whose steps the model can mostly make.
class SequenceMaker {
public:
    explicit SequenceMaker(unsigned seed) : Random(seed) {}

    Sequence Make(const Flavour& kind)
    {
        Sequence sequence;
        std::vector<int> ids;
        for (int id = 1; id <= kLargestId; ++id)
            ids.push_back(id);
        std::shuffle(ids.begin(), ids.end(), Random);
        const int rows = Pick(0, 9);
        for (int i = 0; i < rows; ++i)
            sequence.Start.push_back({ids[static_cast<std::size_t>(i)], ValueText(Pick(0, 99))});
        Model model(kind, sequence.Start);
        // The model follows the steps as if they succeed, to draw the next
        // ones from the state they leave (a rollback as if it ended a
        // pending change).
        for (int made = 0; made < kStepsPerSequence;) {
            const Step step = Draw(model);
            if (!SequenceRunner::Applicable(model, step))
                continue;
            sequence.Steps.push_back(step);
            model.Follow(step);
            // Drawn as if the table went to its first record when it found
            // its record gone.
            if (model.Ghost) {
                model.Ghost.reset();
                model.GoFirst();
            }
            ++made;
        }
        return sequence;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }

    Step Draw(const Model& m)
    {
        static const Op kOps[] = {Op::First, Op::Last, Op::Next, Op::Next, Op::Prior, Op::MoveBy, Op::SetRecNo,
                                  Op::TakeBookmark, Op::GotoBookmark, Op::GotoBookmark, Op::Locate, Op::Edit,
                                  Op::Edit, Op::Append, Op::Append, Op::Insert, Op::Post, Op::Post, Op::Post,
                                  Op::Cancel, Op::Delete, Op::Delete, Op::DeleteElsewhere, Op::SetRange,
                                  Op::CancelRange, Op::FilterOn, Op::FilterOff, Op::Refresh, Op::RefreshData,
                                  Op::RefreshData, Op::RefreshDataEx, Op::RefreshDataEx, Op::StartTransaction,
                                  Op::Commit, Op::Rollback, Op::Rollback};
        Step step{kOps[Pick(0, static_cast<int>(std::size(kOps)) - 1)]};
        const int shown = static_cast<int>(m.Visible().size());
        switch (step.What) {
        case Op::MoveBy: step.A = Pick(-4, 4); break;
        case Op::SetRecNo: step.A = Pick(1, std::max(1, shown)); break;
        case Op::TakeBookmark:
        case Op::GotoBookmark: step.A = Pick(0, 2); break;
        case Op::Locate: step.A = Pick(1, kLargestId); break;
        case Op::Edit: step.B = Pick(0, 99); break;
        case Op::Append:
        case Op::Insert:
            // Often the key of a row deleted before.
            step.A = !m.DeletedIds.empty() && Pick(0, 1) ? m.DeletedIds[static_cast<std::size_t>(
                                                               Pick(0, static_cast<int>(m.DeletedIds.size()) - 1))]
                                                         : Pick(1, kLargestId);
            step.B = Pick(0, 99);
            break;
        case Op::SetRange: {
            step.A = Pick(1, kLargestId);
            step.B = std::min(kLargestId, step.A + Pick(3, 20));
            break;
        }
        default: break;
        }
        return step;
    }

    std::mt19937 Random;
};

// Drops steps and starting rows while the sequence still fails the same
// check, until none can go.
Sequence Shorten(SequenceRunner& runner, Sequence sequence, const Failure& failure)
{
    const auto stillFails = [&](const Sequence& candidate) {
        const std::optional<Failure> again = runner.Run(candidate);
        return again && again->Check == failure.Check;
    };
    // The steps after the failing one play no part.
    sequence.Steps.resize(std::min(sequence.Steps.size(), failure.StepIndex));
    for (bool shortened = true; shortened;) {
        shortened = false;
        for (std::size_t chunk = std::max<std::size_t>(1, sequence.Steps.size() / 2); chunk >= 1; chunk /= 2) {
            for (std::size_t from = 0; from + chunk <= sequence.Steps.size();) {
                Sequence candidate = sequence;
                candidate.Steps.erase(candidate.Steps.begin() + static_cast<std::ptrdiff_t>(from),
                                      candidate.Steps.begin() + static_cast<std::ptrdiff_t>(from + chunk));
                if (stillFails(candidate)) {
                    sequence = candidate;
                    shortened = true;
                } else {
                    from += chunk;
                }
            }
        }
        for (std::size_t i = sequence.Start.size(); i-- > 0;) {
            Sequence candidate = sequence;
            candidate.Start.erase(candidate.Start.begin() + static_cast<std::ptrdiff_t>(i));
            if (stillFails(candidate)) {
                sequence = candidate;
                shortened = true;
            }
        }
    }
    return sequence;
}

std::string Report(unsigned seed, const Flavour& kind, const Sequence& sequence, const Failure& failure)
{
    std::string text = std::string(kind.Name) + ", seed " + std::to_string(seed)
        + " (QUORVEX_TABLE_SEQUENCE_SEED=" + std::to_string(seed) + " replays it)\n  file rows in the order written: "
        + RowsText(sequence.Start) + "\n";
    for (std::size_t i = 0; i < sequence.Steps.size() && i < failure.StepIndex; ++i) {
        const bool passedOver = std::count(failure.PassedOver.begin(), failure.PassedOver.end(), i) > 0;
        text += "  " + std::to_string(i + 1) + ". " + Describe(sequence.Steps[i])
            + (passedOver ? "  (passed over: not possible here)" : "") + "\n";
    }
    text += "  check failed after step " + std::to_string(failure.StepIndex) + ": " + failure.Check + ": "
        + failure.Detail + "\n";
    return text;
}

class DaoTableSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OdbcConfig::Install();
        jettest::MakeLabSource();
        ASSERT_TRUE(Folder.isValid());
        Seed = static_cast<unsigned>(EnvironmentNumber("QUORVEX_TABLE_SEQUENCE_SEED", kDefaultSeed));
        Seconds = EnvironmentNumber("QUORVEX_TABLE_SEQUENCE_SECONDS", kDefaultSeconds);
    }

    // Runs sequences of every flavour in turn for the time given; each
    // flavour reports its first failure, shortened.
    template <std::size_t N>
    void RunFlavours(const Flavour (&flavours)[N])
    {
        std::printf("table sequences: seed %u for %g s (QUORVEX_TABLE_SEQUENCE_SEED and "
                    "QUORVEX_TABLE_SEQUENCE_SECONDS)\n",
                    Seed, Seconds);
        std::fflush(stdout);
        SequenceMaker maker(Seed);
        std::vector<std::unique_ptr<SequenceRunner>> runners;
        std::vector<bool> failed(N, false);
        std::vector<int> runs(N, 0);
        for (const Flavour& kind : flavours)
            runners.push_back(std::make_unique<SequenceRunner>(kind, Folder.path().toStdString()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        do {
            for (std::size_t i = 0; i < N; ++i) {
                const Sequence sequence = maker.Make(flavours[i]);
                if (failed[i])
                    continue;
                ++runs[i];
                const std::optional<Failure> failure = runners[i]->Run(sequence);
                if (!failure)
                    continue;
                failed[i] = true;
                const Sequence shortest = Shorten(*runners[i], sequence, *failure);
                const std::optional<Failure> again = runners[i]->Run(shortest);
                ADD_FAILURE() << Report(Seed, flavours[i], shortest, again ? *again : *failure)
                              << (again ? "" : "  (it passes when run again alone: what ran before it counts)\n");
            }
        } while (std::chrono::steady_clock::now() < end
                 && std::find(failed.begin(), failed.end(), false) != failed.end());
        for (std::size_t i = 0; i < N; ++i)
            std::printf("  %s: %d sequences%s\n", flavours[i].Name, runs[i], failed[i] ? ", failed" : "");
    }

    QTemporaryDir Folder;
    unsigned Seed = kDefaultSeed;
    double Seconds = kDefaultSeconds;
};

TEST_F(DaoTableSequenceTest, OnADatabaseFileEveryTypeAgreesWithItsModel) { RunFlavours(kFileFlavours); }

TEST_F(DaoTableSequenceTest, OnAnOdbcSourceEveryTypeAgreesWithItsModel) { RunFlavours(kOdbcFlavours); }

} // namespace
