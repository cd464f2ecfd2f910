/*
 * Tests recordsets of every open type (table, dynaset, snapshot, forward-only) over tables built
 * by the fixtures. It covers moving and positions, bookmarks and clones, and reading values into
 * the caller's storage. It also covers edits and locks, index seeks, Find, filters and sorts,
 * GetRows, and the checks on open arguments. Recordsets builds a six-row People table. Positions
 * deletes and adds rows while checking positions. ManyRows builds 2600 rows in one transaction, so
 * reads cross the engine's windows. SingleFields checks the range of a Single field. Results are
 * compared against the fixture's Query and Values helpers, or against other recordset types.
 */
#include "JetFixture.h"

#include "platform/system/DateTime.h"

#include <functional>
#include <limits>
#include <set>

using namespace jettest;

namespace {

class Recordsets : public JetFixture {
protected:
    void SetUp() override
    {
        JetFixture::SetUp();
        // Id is an auto-increment primary key, so the inserts give Ids 1 to 6 to Ann, bob, Cleo,
        // Dan, Éva and Fei. All share one birth date, which leaves Age as the only tie-breaker in
        // the later sorts. The lower-case "bob", the accented "Éva" and the non-Latin city
        // exercise case-insensitive comparison and UTF-8 text.
        MakeTable("People", {{"Id", jet::dbLong, 0, false, jet::dbAutoIncrField}, {"Name", jet::dbText, 30},
                             {"City", jet::dbText, 30}, {"Age", jet::dbLong}, {"Born", jet::dbDate}},
                  {"Id"});
        const char* rows[][3] = {{"Ann", "Paris", "41"},   {"bob", "Lyon", "25"}, {"Cleo", "Paris", "33"},
                                 {"Dan", "Nice", "25"},    {"Éva", "Lyon", "58"}, {"Fei", "北京", "19"}};
        for (const auto& row : rows)
            Db->Execute(std::string("INSERT INTO People (Name, City, Age, Born) VALUES (\"") + row[0] + "\", \""
                        + row[1] + "\", " + row[2] + ", #3/15/1990#)");
    }

    // Name reads the current record's Name as text. It errors, like any field read, when there is
    // no current record.
    std::string Name(const jet::RecordsetPtr& rs) { return rs->Fields().Item("Name")->Value().AsString(); }
};

TEST_F(Recordsets, MovesAndPositionsOverEveryType)
{
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        EXPECT_EQ(rs->Type(), type);
        EXPECT_EQ(rs->RecordCount(), 6);
        EXPECT_FALSE(rs->Bof());
        EXPECT_EQ(Name(rs), "Ann");
        EXPECT_EQ(rs->AbsolutePosition(), 0);
        rs->MoveNext();
        rs->MoveNext();
        EXPECT_EQ(Name(rs), "Cleo");
        EXPECT_EQ(rs->AbsolutePosition(), 2);
        // Cleo is at position 2 of 6 rows, so PercentPosition is 100 × 2 / 6, about 33.3.
        EXPECT_FLOAT_EQ(rs->PercentPosition(), 100.0f * 2 / 6);
        rs->MoveLast();
        EXPECT_EQ(Name(rs), "Fei");
        rs->MoveNext();
        EXPECT_TRUE(rs->Eof());
        // At Eof the absolute position is -1, and both a further MoveNext and a field read give
        // errNoCurrentRecord.
        EXPECT_EQ(rs->AbsolutePosition(), -1);
        EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), jet::errNoCurrentRecord);
        EXPECT_EQ(ErrorOf([&] { rs->Fields().Item(0)->Value(); }), jet::errNoCurrentRecord);
        rs->MovePrevious();
        EXPECT_EQ(Name(rs), "Fei");
        // From Fei at position 5, Move(-3) lands on Cleo at position 2. Move(-10) overshoots and
        // leaves the recordset at Bof rather than failing.
        rs->Move(-3);
        EXPECT_EQ(Name(rs), "Cleo");
        rs->Move(-10);
        EXPECT_TRUE(rs->Bof());
        EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), jet::errNoCurrentRecord);
        rs->SetAbsolutePosition(4);
        EXPECT_EQ(Name(rs), "Éva");
        // 50 percent of 6 rows is position 3, Dan. Valid absolute positions run from 0 to 5, so 6
        // is refused.
        rs->SetPercentPosition(50);
        EXPECT_EQ(Name(rs), "Dan");
        EXPECT_EQ(ErrorOf([&] { rs->SetAbsolutePosition(6); }), jet::errInvalidArgument);
    }
}

// Advance steps as MoveNext does, over deleted rows too, and answers Eof;
// at Eof it stays there instead of raising.
TEST_F(Recordsets, AdvanceStepsLikeMoveNextAndStopsAtEof)
{
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot, jet::dbOpenForwardOnly}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        std::vector<std::string> names;
        // Advance returns true once it reaches Eof, so the do-while reads the first record before
        // the first step. The names it collects must equal a fresh recordset's Values in the same
        // type.
        do
            names.push_back(Name(rs));
        while (!rs->Advance());
        EXPECT_EQ(names, Values(Db->OpenRecordset("People", type), "Name"));
        EXPECT_TRUE(rs->Eof());
        // A further Advance at Eof answers true again and stays there instead of raising.
        EXPECT_TRUE(rs->Advance());
        EXPECT_TRUE(rs->Eof());
    }
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    // bob, the second row, is deleted. An Advance from Ann then skips the deleted row and lands on
    // Cleo.
    rs->MoveNext();
    rs->Delete();
    rs->MoveFirst();
    EXPECT_FALSE(rs->Advance());
    EXPECT_EQ(Name(rs), "Cleo") << "bob was deleted";
}

TEST_F(Recordsets, AnEmptyRecordsetIsAtBothEnds)
{
    Db->Execute("DELETE * FROM People");
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot, jet::dbOpenForwardOnly}) {
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        EXPECT_TRUE(rs->Bof());
        EXPECT_TRUE(rs->Eof());
        // An empty recordset is at Bof and Eof at once. MoveFirst and MoveLast are allowed,
        // MoveNext is not, and GetRows gives a Null variant.
        EXPECT_TRUE(rs->Advance());
        EXPECT_EQ(rs->RecordCount(), 0);
        EXPECT_NO_THROW(rs->MoveFirst());
        EXPECT_NO_THROW(rs->MoveLast());
        EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), jet::errNoCurrentRecord);
        EXPECT_TRUE(rs->GetRows(5).IsNull());
    }
}

TEST_F(Recordsets, BookmarksAreSharedByClonesAndSurviveRequery)
{
    // Age < 50 leaves out Éva, and the names sort without regard to case: Ann, bob, Cleo, Dan,
    // Fei. After one MoveNext the current row is bob.
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM People WHERE Age < 50 ORDER BY Name", jet::dbOpenDynaset);
    EXPECT_TRUE(rs->Bookmarkable());
    rs->MoveNext();
    const jet::Bookmark bob = rs->Bookmark();
    // A bookmark has at least four bytes, and its first four are not all zero.
    ASSERT_GE(bob.size(), 4u);
    EXPECT_NE(bob[0] | bob[1] | bob[2] | bob[3], 0);

    jet::RecordsetPtr clone = rs->Clone();
    // A clone starts with no current record. Positioning it by bookmark and moving it leaves the
    // original on bob.
    EXPECT_EQ(ErrorOf([&] { clone->Fields().Item(0)->Value(); }), jet::errNoCurrentRecord);
    clone->SetBookmark(bob);
    EXPECT_EQ(Name(clone), "bob");
    clone->MoveLast();
    EXPECT_EQ(Name(clone), "Fei");
    EXPECT_EQ(Name(rs), "bob");  // the original stays

    // Requery returns to the first row, and the bookmark taken before it still finds bob. Four
    // arbitrary bytes, or a two-byte bookmark, give errNotValidBookmark.
    rs->Requery();
    EXPECT_EQ(Name(rs), "Ann");
    rs->SetBookmark(bob);
    EXPECT_EQ(Name(rs), "bob");
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(jet::Bookmark{0x7f, 0, 0, 0}); }), jet::errNotValidBookmark);
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(jet::Bookmark{1, 2}); }), jet::errNotValidBookmark);

    jet::RecordsetPtr snapshot = Db->OpenRecordset("People", jet::dbOpenSnapshot);
    snapshot->MoveLast();
    const jet::Bookmark last = snapshot->Bookmark();
    snapshot->MoveFirst();
    // A snapshot's bookmark is valid on its clones too.
    snapshot->Clone()->SetBookmark(last);
    snapshot->SetBookmark(last);
    EXPECT_EQ(Name(snapshot), "Fei");
    jet::RecordsetPtr forward = Db->OpenRecordset("People", jet::dbOpenForwardOnly);
    // A forward-only recordset has no bookmarks, and moving backward is an invalid operation.
    EXPECT_FALSE(forward->Bookmarkable());
    EXPECT_EQ(ErrorOf([&] { forward->Bookmark(); }), jet::errNotSupported);
    EXPECT_EQ(ErrorOf([&] { forward->MovePrevious(); }), jet::errInvalidOperation);
}

// A forward-only recordset hands over the values of its remaining records
// at once, as its fields read them, and is at the end after; the other
// types, which can come back to a record, keep theirs.
TEST_F(Recordsets, ForwardOnlyHandsOverTheRemainingRows)
{
    jet::RecordsetPtr forward = Db->OpenRecordset("SELECT Name, Age, Born FROM People", jet::dbOpenForwardOnly);
    forward->MoveNext();
    // Born is read from bob's row before the take. The first row handed over must equal it, so
    // TakeRows starts at the current record and keeps the field order of the query.
    const jet::Variant born = forward->Fields().Item("Born")->Value();
    std::vector<std::vector<jet::Variant>> rows;
    // From bob, five rows remain. Afterwards the recordset is at Eof with no current record.
    ASSERT_TRUE(forward->TakeRows(rows));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<jet::Variant>{jet::Variant("bob"), jet::Variant(25), born}));
    EXPECT_EQ(rows[4][0].AsString(), "Fei");
    EXPECT_TRUE(forward->Eof());
    EXPECT_EQ(ErrorOf([&] { forward->Fields().Item(0)->Value(); }), jet::errNoCurrentRecord);

    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        std::vector<std::vector<jet::Variant>> none;
        // Types that can return to a record answer false, hand over nothing, and stay on Ann.
        EXPECT_FALSE(rs->TakeRows(none));
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(Name(rs), "Ann");
    }
}

// A walk reads every value and bookmark into the same variants and bytes:
// what Value and Bookmark give, without new storage once there is enough.
TEST_F(Recordsets, ValuesAndBookmarksAreReadIntoTheCallersStorage)
{
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        const int fields = rs->Fields().Count();
        std::vector<jet::Variant> values(static_cast<std::size_t>(fields));
        jet::Bookmark bookmark;
        // Eight bytes are reserved up front. The check on data() below shows that ReadBookmark
        // refills this buffer for each row instead of allocating a new one.
        bookmark.reserve(8);
        const std::uint8_t* bytes = bookmark.data();
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            for (int i = 0; i < fields; ++i) {
                // Each ReadValue must give what Value gives, row by row, for every field.
                rs->Fields().Item(i)->ReadValue(values[static_cast<std::size_t>(i)]);
                EXPECT_EQ(values[static_cast<std::size_t>(i)], rs->Fields().Item(i)->Value());
            }
            rs->ReadBookmark(bookmark);
            EXPECT_EQ(bookmark, rs->Bookmark());
            EXPECT_EQ(bookmark.data(), bytes);
        }
        jet::Variant kept("kept");
        // At Eof, ReadValue fails with errNoCurrentRecord and leaves the variant it was given
        // unchanged. ReadBookmark fails the same way.
        EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->ReadValue(kept); }), jet::errNoCurrentRecord);
        EXPECT_EQ(kept, jet::Variant("kept")) << "a failed read leaves the variant as it was";
        EXPECT_EQ(ErrorOf([&] { rs->ReadBookmark(bookmark); }), jet::errNoCurrentRecord);
    }
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    rs->Edit();
    rs->Fields().Item("Name")->SetValue("Anne");
    jet::Variant name;
    // During an edit, ReadValue returns the pending value "Anne", not the stored "Ann".
    rs->Fields().Item("Name")->ReadValue(name);
    EXPECT_EQ(name, jet::Variant("Anne")) << "an edit reads its own values";
    rs->CancelUpdate();
    jet::Bookmark none;
    // A forward-only recordset has no bookmark to read.
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenForwardOnly)->ReadBookmark(none); }),
              jet::errNotSupported);
}

// A table keeps the head of each record's bookmark: where the recordset has
// it at hand, it is the bookmark's first four bytes, little-endian; where it
// has not (an edit, no current record), the caller reads the bookmark.
TEST_F(Recordsets, BookmarkHeadsAreTheFirstFourBytesOfTheBookmarks)
{
    // headOf builds a signed 32-bit integer from the first four bytes, least significant first.
    // For example, bytes 01 02 00 00 give 0x0201, or 513.
    const auto headOf = [](const jet::Bookmark& bookmark) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bookmark[0]) | bookmark[1] << 8 | bookmark[2] << 16
                                         | static_cast<std::uint32_t>(bookmark[3]) << 24);
    };
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        int answered = 0;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            std::int32_t head = 0;
            // BookmarkHead answers only when the recordset has the head at hand, and then it must
            // match headOf of the full bookmark. A snapshot may answer on fewer rows, so the count
            // is checked only for the other types.
            if (rs->BookmarkHead(head)) {
                ++answered;
                EXPECT_EQ(head, headOf(rs->Bookmark()));
            }
        }
        if (type != jet::dbOpenSnapshot) {
            EXPECT_EQ(answered, 6) << "a walk over the table's rows has every head at hand";
        }
        std::int32_t head = 0;
        // At Eof, and during an edit, BookmarkHead answers false, and the caller must read the
        // whole bookmark.
        EXPECT_FALSE(rs->BookmarkHead(head)) << "no current record";
    }
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    rs->Edit();
    std::int32_t head = 0;
    EXPECT_FALSE(rs->BookmarkHead(head)) << "an edit";
    rs->CancelUpdate();
}

// A whole record read in one call holds what each field reads; a target left
// out, and every target of a read that fails, keeps what it held.
TEST_F(Recordsets, WholeRecordsReadAsTheirFieldsRead)
{
    const jet::Variant kept("kept");
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset, jet::dbOpenSnapshot, jet::dbOpenForwardOnly}) {
        SCOPED_TRACE(type);
        jet::RecordsetPtr rs = Db->OpenRecordset("People", type);
        const auto fields = static_cast<std::size_t>(rs->Fields().Count());
        // Every target starts as "kept". Target 1 is null, so Name is skipped and must still hold
        // "kept" after each read, while every other target equals its field's Value.
        std::vector<jet::Variant> values(fields, kept);
        std::vector<jet::Variant*> targets;
        for (jet::Variant& value : values)
            targets.push_back(&value);
        targets[1] = nullptr;  // Name left out
        int rows = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++rows) {
            ASSERT_TRUE(rs->ReadValues(targets.data(), fields));
            for (std::size_t i = 0; i < fields; ++i)
                EXPECT_EQ(values[i], i == 1 ? kept : rs->Fields().Item(static_cast<int>(i))->Value()) << i;
        }
        EXPECT_EQ(rows, 6);
        values.assign(fields, kept);
        // At Eof the read fails and every target keeps "kept". The earlier loop left the values
        // from the last row, so assign resets them first.
        EXPECT_EQ(ErrorOf([&] { rs->ReadValues(targets.data(), fields); }), jet::errNoCurrentRecord);
        EXPECT_EQ(values, std::vector<jet::Variant>(fields, kept));
    }
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    const auto fields = static_cast<std::size_t>(rs->Fields().Count());
    std::vector<jet::Variant> values(fields + 1, kept);
    std::vector<jet::Variant*> targets;
    for (jet::Variant& value : values)
        targets.push_back(&value);
    // Asking for one field more than the recordset has answers false without raising, and writes
    // to no target.
    EXPECT_FALSE(rs->ReadValues(targets.data(), fields + 1)) << "more fields than the recordset has";
    EXPECT_EQ(values, std::vector<jet::Variant>(fields + 1, kept));
    rs->Edit();
    rs->Fields().Item("Name")->SetValue("Anne");
    // During an edit the read gives the pending Name "Anne", alongside the stored City of Paris.
    ASSERT_TRUE(rs->ReadValues(targets.data(), fields));
    EXPECT_EQ(values[1], jet::Variant("Anne")) << "an edit reads its own values";
    EXPECT_EQ(values[2], jet::Variant("Paris"));
    rs->CancelUpdate();
    // Deleted by another connection: 3167, and nothing read.
    auto elsewhere = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    elsewhere->Execute("DELETE * FROM People WHERE Name = \"Ann\"");
    Engine->Idle(jet::dbRefreshCache);
    values.assign(fields + 1, kept);
    // Once the cache is refreshed, a row deleted by another connection fails the read with
    // errRecordDeleted, and no target changes.
    EXPECT_EQ(ErrorOf([&] { rs->ReadValues(targets.data(), fields); }), jet::errRecordDeleted);
    EXPECT_EQ(values, std::vector<jet::Variant>(fields + 1, kept));
}

TEST_F(Recordsets, ARowDeletedUnderTheCursorAnswers3167)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    jet::RecordsetPtr other = Db->OpenRecordset("People", jet::dbOpenDynaset);
    rs->MoveNext();
    const jet::Bookmark bob = rs->Bookmark();
    other->SetBookmark(bob);
    // The recordset that deleted the row is left with no current record.
    other->Delete();
    EXPECT_EQ(ErrorOf([&] { other->Fields().Item(0)->Value(); }), jet::errNoCurrentRecord);
    // The first recordset still stands on the row: every use of it answers 3167.
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->Value(); }), jet::errRecordDeleted);
    EXPECT_EQ(ErrorOf([&] { rs->Edit(); }), jet::errRecordDeleted);
    EXPECT_EQ(ErrorOf([&] { rs->Delete(); }), jet::errRecordDeleted);
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(bob); }), jet::errRecordDeleted);
    // MoveNext from a deleted row still works and moves on to Cleo.
    rs->MoveNext();
    EXPECT_EQ(Name(rs), "Cleo");
    // Deleted by another connection: the same.
    rs->MoveFirst();
    auto elsewhere = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    elsewhere->Execute("DELETE * FROM People WHERE Name = \"Ann\"");
    // After another connection deletes Ann and the cache is refreshed, the same errors apply.
    // Requery then drops both Ann and bob, leaving 4 rows. A table-type recordset opened after the
    // other connection's insert counts 5.
    Engine->Idle(jet::dbRefreshCache);
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->Value(); }), jet::errRecordDeleted);
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 4);
    // A table opened after another connection added a row has the row.
    elsewhere->Execute("INSERT INTO People (Name) VALUES (\"Zoe\")");
    jet::RecordsetPtr table = Db->OpenRecordset("People", jet::dbOpenTable);
    EXPECT_EQ(table->RecordCount(), 5);
}

TEST_F(Recordsets, EditAddAndDeleteGoThroughUpdate)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset, 0, jet::dbOptimistic);
    EXPECT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->EditMode(), jet::dbEditNone);
    // Without Edit or AddNew, both SetValue and Update give errUpdateWithoutEdit.
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->SetValue(jet::Variant("x")); }), jet::errUpdateWithoutEdit);
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), jet::errUpdateWithoutEdit);

    rs->MoveNext();
    rs->Edit();
    EXPECT_EQ(rs->EditMode(), jet::dbEditInProgress);
    rs->Fields().Item("Name")->SetValue(jet::Variant("Bob"));
    EXPECT_EQ(Name(rs), "Bob");
    // CancelUpdate throws away the pending "Bob" and shows the stored "bob" again.
    rs->CancelUpdate();
    EXPECT_EQ(Name(rs), "bob");
    rs->Edit();
    rs->Fields().Item("Name")->SetValue(jet::Variant("Bob"));
    // The text "26" is converted to the Long 26 on Update, and the row becomes LastModified.
    rs->Fields().Item("Age")->SetValue(jet::Variant("26"));
    rs->Update();
    EXPECT_EQ(rs->EditMode(), jet::dbEditNone);
    EXPECT_EQ(Name(rs), "Bob");
    EXPECT_EQ(rs->Fields().Item("Age")->Value(), jet::Variant(26));
    EXPECT_EQ(rs->LastModified(), rs->Bookmark());
    // The lambda runs Edit and then a SetValue that cannot convert. The edit stays open after the
    // error, and CancelUpdate below closes it.
    EXPECT_EQ(ErrorOf([&] {
                  rs->Edit();
                  rs->Fields().Item("Age")->SetValue(jet::Variant("old"));
              }),
              jet::errTypeConversion);
    rs->CancelUpdate();

    rs->AddNew();
    EXPECT_EQ(rs->EditMode(), jet::dbEditAdd);
    rs->Fields().Item("Name")->SetValue(jet::Variant("Gus"));
    rs->Fields().Item("Born")->SetValue(jet::Variant("1/2/2003 1:05:09 PM"));
    rs->Update();
    // After an AddNew, Update leaves the recordset on the record it was on before, and
    // LastModified leads to the new row. "1/2/2003" is read month first and comes back as
    // 01/02/2003 13:05:09. The Age that was never set is Null.
    EXPECT_EQ(Name(rs), "Bob");  // the record current before AddNew
    EXPECT_EQ(rs->RecordCount(), 7);
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(Name(rs), "Gus");
    EXPECT_EQ(rs->Fields().Item("Born")->Value().AsString(), "01/02/2003 13:05:09");
    EXPECT_TRUE(rs->Fields().Item("Age")->Value().IsNull());
    rs->MoveLast();
    EXPECT_EQ(Name(rs), "Gus");  // added rows join a dynaset at its end

    rs->MoveFirst();
    // Deleting Ann leaves 6 rows and no current record. The next row, Bob, is then at position 0,
    // as the ordered Query confirms.
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item(0)->Value(); }), jet::errNoCurrentRecord);
    rs->MoveNext();
    EXPECT_EQ(Name(rs), "Bob");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    EXPECT_EQ(Query("SELECT * FROM People ORDER BY Id", "Name"), Strings({"Bob", "Cleo", "Dan", "Éva", "Fei", "Gus"}));

    jet::RecordsetPtr snapshot = Db->OpenRecordset("People", jet::dbOpenSnapshot);
    // Snapshots and GROUP BY results cannot be updated, and Count(*) has the type dbLong.
    EXPECT_FALSE(snapshot->Updatable());
    EXPECT_EQ(ErrorOf([&] { snapshot->Edit(); }), jet::errReadOnly);
    jet::RecordsetPtr joined = Db->OpenRecordset("SELECT City, Count(*) AS N FROM People GROUP BY City");
    EXPECT_FALSE(joined->Updatable());
    EXPECT_EQ(joined->Fields().Item("N")->Type(), jet::dbLong);
}

// A row holding bytes is edited again and again: the check for changes by
// others compares the bytes read at Edit with those stored, not the arrays.
TEST_F(Recordsets, ARowWithBytesCanBeEditedAgain)
{
    MakeTable("Pictures", {{"Id", jet::dbLong}, {"Raw", jet::dbBinary, 8}, {"Picture", jet::dbLongBinary},
                           {"Note", jet::dbText, 20}});
    // The test runs for both types and both lock modes. The new row stores binary data with a zero
    // byte. Two later edits of Note, and one of the Picture bytes, must each update without a
    // false conflict from comparing the byte fields.
    for (int type : {jet::dbOpenTable, jet::dbOpenDynaset})
        for (int lock : {jet::dbPessimistic, jet::dbOptimistic}) {
            SCOPED_TRACE(std::to_string(type) + " " + std::to_string(lock));
            Db->Execute("DELETE FROM Pictures");
            jet::RecordsetPtr rs = Db->OpenRecordset("Pictures", type, 0, lock);
            rs->AddNew();
            rs->Fields().Item("Id")->SetValue(jet::Variant(1));
            rs->Fields().Item("Raw")->SetValue(jet::Variant::Bytes(std::string("\x01\x02\0", 3)));
            rs->Fields().Item("Picture")->SetValue(jet::Variant::Bytes("picture"));
            rs->Update();
            rs->MoveFirst();
            for (const char* note : {"first", "second"}) {
                rs->Edit();
                rs->Fields().Item("Note")->SetValue(jet::Variant(note));
                EXPECT_EQ(ErrorOf([&] { rs->Update(); }), 0);
            }
            rs->Edit();
            rs->Fields().Item("Picture")->SetValue(jet::Variant::Bytes("another"));
            EXPECT_EQ(ErrorOf([&] { rs->Update(); }), 0);
            EXPECT_EQ(Query("SELECT * FROM Pictures", "Note"), Strings({"second"}));
            EXPECT_EQ(Db->OpenRecordset("Pictures")->Fields().Item("Picture")->Value().AsBytes(), "another");
            rs->Close();
        }
}

// A snapshot or forward-only copy of a table-type recordset holds the
// table's rows, in the order of the table's current index.
TEST_F(Recordsets, CopiesOfATableTypeRecordsetHoldItsRows)
{
    jet::RecordsetPtr table = Db->OpenRecordset("People", jet::dbOpenTable);
    const Strings byId = {"Ann", "bob", "Cleo", "Dan", "Éva", "Fei"};
    jet::RecordsetPtr snapshot = table->OpenRecordset(jet::dbOpenSnapshot);
    snapshot->MoveLast();
    EXPECT_EQ(snapshot->RecordCount(), 6);
    // With no index set, the copies follow the primary key, which is Id order. After ByAge is set,
    // the copy follows Age: Fei 19, then bob and Dan at 25 in Id order, Cleo 33, Ann 41, Éva 58.
    EXPECT_EQ(Values(snapshot, "Name"), byId);
    Strings forward;
    for (jet::RecordsetPtr rs = table->OpenRecordset(jet::dbOpenForwardOnly); !rs->Eof(); rs->MoveNext())
        forward.push_back(Name(rs));
    EXPECT_EQ(forward, byId);

    jet::TableDefPtr people = Db->TableDefs().Item("People");
    jet::IndexPtr byAge = people->CreateIndex("ByAge");
    byAge->Fields().Append(byAge->CreateField("Age"));
    people->Indexes().Append(byAge);
    table->SetIndex("ByAge");
    EXPECT_EQ(Values(table->OpenRecordset(jet::dbOpenSnapshot), "Name"),
              Strings({"Fei", "bob", "Dan", "Cleo", "Ann", "Éva"}));
}

TEST_F(Recordsets, ATableTypeRecordsetFollowsItsIndexAndSeeks)
{
    jet::TableDefPtr people = Db->TableDefs().Item("People");
    // The index has City ascending and Age descending, giving the order Lyon (Éva 58, bob 25),
    // Nice (Dan), Paris (Ann 41, Cleo 33), 北京 (Fei).
    jet::IndexPtr byCity = people->CreateIndex("ByCityAge");
    byCity->Fields().Append(byCity->CreateField("City"));
    jet::FieldPtr age = byCity->CreateField("Age");
    age->SetAttributes(jet::dbDescending);
    byCity->Fields().Append(age);
    people->Indexes().Append(byCity);

    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenTable);
    // Seek before SetIndex has no index to use.
    EXPECT_EQ(ErrorOf([&] { rs->Seek("=", {jet::Variant("Lyon")}); }), jet::errNoCurrentIndex);
    rs->SetIndex("ByCityAge");
    EXPECT_EQ(rs->Index(), "ByCityAge");
    EXPECT_EQ(Values(rs, "Name"), Strings({"Éva", "bob", "Dan", "Ann", "Cleo", "Fei"}));

    struct SeekCase {
        std::string comparison;
        std::vector<jet::Variant> keys;
        std::string found;  // empty: NoMatch
    };
    // Worked through the order above. "lyon" matches Lyon regardless of case and stops on the
    // first Lyon row, Éva. No Paris row is 34. Because Age descends, the next key after (Paris,
    // 34) and after (Paris, 41) is (Paris, 33), Cleo. A one-key ">=" or "<" against "M" lands on
    // Dan and on bob, the last Lyon row. 北京 sorts after the Latin cities, so nothing is greater.
    const SeekCase cases[] = {
        {"=", {jet::Variant("lyon")}, "Éva"},
        {"=", {jet::Variant("Paris"), jet::Variant(33)}, "Cleo"},
        {"=", {jet::Variant("Paris"), jet::Variant(34)}, ""},
        {">=", {jet::Variant("Paris"), jet::Variant(34)}, "Cleo"},
        {">", {jet::Variant("Paris"), jet::Variant(41)}, "Cleo"},
        {">=", {jet::Variant("M")}, "Dan"},
        {"<", {jet::Variant("M")}, "bob"},
        {"<=", {jet::Variant("Nice")}, "Dan"},
        {"=", {jet::Variant("北京")}, "Fei"},
        {">", {jet::Variant("北京")}, ""},
    };
    for (const SeekCase& c : cases) {
        rs->Seek(c.comparison, c.keys);
        EXPECT_EQ(rs->NoMatch(), c.found.empty()) << c.comparison << " " << c.keys[0].AsString();
        if (!c.found.empty())
            EXPECT_EQ(Name(rs), c.found) << c.comparison << " " << c.keys[0].AsString();
    }
    // An unknown comparison and 14 keys are refused, as is an index name that does not exist
    // (3015). Filter and Find are not supported on a table-type recordset, and a dynaset cannot
    // take an index.
    EXPECT_EQ(ErrorOf([&] { rs->Seek("~", {jet::Variant("x")}); }), jet::errInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->Seek("=", std::vector<jet::Variant>(14, jet::Variant("x"))); }),
              jet::errInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->SetIndex("Nope"); }), 3015);
    EXPECT_EQ(ErrorOf([&] { rs->SetFilter("Age > 1"); }), jet::errNotSupported);
    EXPECT_EQ(ErrorOf([&] { rs->FindFirst("Age > 1"); }), jet::errNotSupported);
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenDynaset)->SetIndex("ByCityAge"); }),
              jet::errNotSupported);
    EXPECT_EQ(rs->DateCreated().VarType(), jet::varDate);

    // A row added through a table-type recordset takes its place in the order.
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("Hal"));
    rs->Fields().Item("City")->SetValue(jet::Variant("Lyon"));
    rs->Fields().Item("Age")->SetValue(jet::Variant(30));
    rs->Update();
    // Hal, in Lyon at 30, goes between Éva (58) and bob (25) in the index order.
    EXPECT_EQ(Values(rs, "Name"), Strings({"Éva", "Hal", "bob", "Dan", "Ann", "Cleo", "Fei"}));
}

// A recordset moved to the row a clone sought shows that row as it is now:
// after a change through either of them, and after another connection's
// change once the engine has refreshed its cache.
TEST_F(Recordsets, MovingToTheRowACloneSoughtShowsItsValuesNow)
{
    jet::TableDefPtr people = Db->TableDefs().Item("People");
    jet::IndexPtr byName = people->CreateIndex("ByName");
    byName->Fields().Append(byName->CreateField("Name"));
    people->Indexes().Append(byName);
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenTable);
    jet::RecordsetPtr clone = rs->Clone();
    clone->SetIndex("ByName");
    // The clone seeks by ByName while rs keeps its own order. Moving rs with the clone's bookmark
    // shows that bookmarks carry across clones with different indexes, and the City read is the
    // row's current value.
    const auto seekAndMove = [&](const char* name) {
        clone->Seek("=", {jet::Variant(name)});
        rs->SetBookmark(clone->Bookmark());
        return rs->Fields().Item("City")->Value().AsString();
    };
    EXPECT_EQ(seekAndMove("Dan"), "Nice");
    clone->Seek("=", {jet::Variant("Dan")});
    clone->Edit();
    clone->Fields().Item("City")->SetValue(jet::Variant("Metz"));
    clone->Update();
    rs->SetBookmark(clone->Bookmark());
    // The edit made through the clone shows at once through rs.
    EXPECT_EQ(rs->Fields().Item("City")->Value().AsString(), "Metz");
    EXPECT_EQ(seekAndMove("Dan"), "Metz");

    jet::DatabasePtr other = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    clone->Seek("=", {jet::Variant("Cleo")});
    // The other connection's update shows as Brest once the cache is refreshed. After it deletes
    // Cleo, moving to Cleo's bookmark fails.
    other->Execute("UPDATE People SET City = \"Brest\" WHERE Name = \"Cleo\"");
    Engine->Idle(jet::dbRefreshCache);
    const jet::Bookmark cleo = clone->Bookmark();
    rs->SetBookmark(cleo);
    EXPECT_EQ(rs->Fields().Item("City")->Value().AsString(), "Brest");
    clone->Seek("=", {jet::Variant("Cleo")});
    other->Execute("DELETE FROM People WHERE Name = \"Cleo\"");
    Engine->Idle(jet::dbRefreshCache);
    EXPECT_NE(ErrorOf([&] { rs->SetBookmark(cleo); }), 0);
}

TEST_F(Recordsets, FindSearchesFromTheCurrentRecordWithCriteria)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM People ORDER BY Id", jet::dbOpenDynaset);
    // The search compares "paris" without regard to case and starts from the first row. When
    // FindNext has no further match, it sets NoMatch and stays on Cleo.
    rs->FindFirst("[City] = \"paris\"");
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(Name(rs), "Ann");
    rs->FindNext("City = 'Paris'");
    EXPECT_EQ(Name(rs), "Cleo");
    rs->FindNext("City = 'Paris'");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(Name(rs), "Cleo");  // stays on the last match
    // From Cleo, searching backward for Age 25 finds bob, while FindLast finds Dan. Dates, LIKE
    // patterns with *, and non-Latin text all work in the criteria.
    rs->FindPrevious("Age = 25");
    EXPECT_EQ(Name(rs), "bob");
    rs->FindLast("Age = 25 AND Name LIKE \"d*\"");
    EXPECT_EQ(Name(rs), "Dan");
    rs->FindFirst("Born = #3/15/1990# AND Name LIKE \"É*\"");
    EXPECT_EQ(Name(rs), "Éva");
    rs->FindFirst("City = \"北京\"");
    EXPECT_EQ(Name(rs), "Fei");
    rs->FindFirst("Age IS NULL");
    EXPECT_TRUE(rs->NoMatch());
    // An unknown field gives 3070 and a criterion cut short is a syntax error. Neither moves the
    // recordset off Fei.
    EXPECT_EQ(ErrorOf([&] { rs->FindFirst("Nobody = 1"); }), 3070);
    EXPECT_EQ(ErrorOf([&] { rs->FindFirst("Age = "); }), jet::errSyntax);
    EXPECT_EQ(Name(rs), "Fei");
}

// A text that reads like a GUID field's value is still a text: it is found
// by its text, and a GUID field by its GUID.
TEST_F(Recordsets, FindComparesATextThatLooksLikeAGuidAsText)
{
    MakeTable("Notes", {{"Note", jet::dbText, 60}, {"Key", jet::dbGUID}});
    // The same braced text goes into the Note of the second row and into the Key of both rows.
    const std::string guid = "{guid {0A1B2C3D-0000-4000-8000-00000000002A}}";
    jet::RecordsetPtr rs = Db->OpenRecordset("Notes", jet::dbOpenDynaset);
    for (const std::string& note : {std::string("first"), guid}) {
        rs->AddNew();
        rs->Fields().Item("Note")->SetValue(jet::Variant(note));
        rs->Fields().Item("Key")->SetValue(jet::Variant(guid));
        rs->Update();
    }
    // The quoted text is compared with the text column and finds only the second row. The filter
    // agrees with a count of 1.
    rs->FindFirst("Note = '" + guid + "'");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields().Item("Note")->Value().AsString(), guid);
    rs->SetFilter("Note = '" + guid + "'");
    EXPECT_EQ(rs->OpenRecordset()->RecordCount(), 1);
    // An unquoted braced value is compared as a GUID against Key. Both rows match, so the first,
    // "first", is found.
    rs->FindFirst("Key = {guid {0A1B2C3D-0000-4000-8000-00000000002A}}");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields().Item("Note")->Value().AsString(), "first");
}

TEST_F(Recordsets, FilterAndSortMakeANewRecordsetOfTheSameRows)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("People", jet::dbOpenDynaset);
    // Age < 40 leaves out Ann and Éva. Sorting by City and then Name DESC gives Lyon bob, Nice
    // Dan, Paris Cleo, 北京 Fei, while rs itself keeps all 6 rows.
    rs->SetFilter("Age < 40");
    rs->SetSort("City, Name DESC");
    jet::RecordsetPtr sorted = rs->OpenRecordset();
    EXPECT_EQ(rs->RecordCount(), 6);  // unchanged
    EXPECT_EQ(Values(sorted, "Name"), Strings({"bob", "Dan", "Cleo", "Fei"}));
    EXPECT_TRUE(sorted->Updatable());
    sorted->MoveFirst();
    sorted->Edit();
    // The edit through the sorted copy changes bob, the second row of rs, to 24, and bookmarks of
    // the copy are valid in rs.
    sorted->Fields().Item("Age")->SetValue(jet::Variant(24));
    sorted->Update();
    rs->MoveNext();
    EXPECT_EQ(rs->Fields().Item("Age")->Value().AsInteger(), 24);
    // Bookmarks of the new recordset are those of the old one.
    sorted->MoveLast();
    rs->SetBookmark(sorted->Bookmark());
    EXPECT_EQ(Name(rs), "Fei");
    // A snapshot of rs uses the current filter, giving 4 rows, and cannot be updated.
    jet::RecordsetPtr snapshot = rs->OpenRecordset(jet::dbOpenSnapshot);
    EXPECT_EQ(snapshot->RecordCount(), 4);
    EXPECT_FALSE(snapshot->Updatable());
    rs->SetFilter("");
    // With no filter and every birth date the same, Age DESC decides: Éva 58, Ann 41, Cleo 33, Dan
    // 25, bob 24 after the edit, Fei 19.
    rs->SetSort("Born, Age DESC");
    EXPECT_EQ(Values(rs->OpenRecordset(), "Name"), Strings({"Éva", "Ann", "Cleo", "Dan", "bob", "Fei"}));
    EXPECT_EQ(ErrorOf([&] { rs->SetSort("Name DESC DESC"); }), jet::errSyntax);
}

TEST_F(Recordsets, GetRowsReturnsFieldsByRowsAndMovesOn)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT Name, Age FROM People ORDER BY Id", jet::dbOpenDynaset);
    rs->MoveNext();
    // GetRows(2) from bob returns an array indexed by field first and then by row. Both high
    // bounds are 1 for two fields and two rows. {1, 1} is Cleo's Age, 33, and the recordset moves
    // past the rows it took, to Dan.
    const jet::Variant rows = rs->GetRows(2);
    ASSERT_TRUE(rows.IsArray());
    const auto& array = *rows.Array();
    EXPECT_EQ(array.HighBound(1), 1);
    EXPECT_EQ(array.HighBound(2), 1);
    EXPECT_EQ(array.Get({0, 0}).AsString(), "bob");
    EXPECT_EQ(array.Get({1, 1}).AsInteger(), 33);
    EXPECT_EQ(Name(rs), "Dan");
    // Only Dan, Éva and Fei remain, so the row bound is 2 whatever the request, and the recordset
    // ends at Eof. A further GetRows gives Null.
    EXPECT_EQ(rs->GetRows(100).Array()->HighBound(2), 2);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->GetRows(1).IsNull());
}

TEST_F(Recordsets, PessimisticEditsLockTheRowAgainstOtherRecordsets)
{
    jet::RecordsetPtr first = Db->OpenRecordset("People", jet::dbOpenDynaset, 0, jet::dbPessimistic);
    jet::RecordsetPtr second = Db->OpenRecordset("People", jet::dbOpenDynaset, 0, jet::dbOptimistic);
    EXPECT_TRUE(first->LockEdits());
    EXPECT_FALSE(second->LockEdits());
    // A pessimistic Edit locks Ann's row. The other recordset's Edit and Delete fail with
    // errLocked until Update releases it, after which that recordset's write of 43 shows in the
    // first.
    first->Edit();
    EXPECT_EQ(ErrorOf([&] { second->Edit(); }), jet::errLocked);
    EXPECT_EQ(ErrorOf([&] { second->Delete(); }), jet::errLocked);
    first->Fields().Item("Age")->SetValue(jet::Variant(42));
    first->Update();
    second->Edit();
    second->Fields().Item("Age")->SetValue(jet::Variant(43));
    second->Update();
    EXPECT_EQ(first->Fields().Item("Age")->Value().AsInteger(), 43);

    // Optimistic edits find out at Update that someone changed the row.
    second->Edit();
    first->Edit();
    first->Fields().Item("Age")->SetValue(jet::Variant(44));
    first->Update();
    second->Fields().Item("Age")->SetValue(jet::Variant(45));
    EXPECT_EQ(ErrorOf([&] { second->Update(); }), jet::errWriteConflict);
    EXPECT_EQ(second->EditMode(), jet::dbEditInProgress);
    second->CancelUpdate();
    second->SetLockEdits(true);
    EXPECT_TRUE(second->LockEdits());
}

TEST_F(Recordsets, DenyOptionsKeepOtherRecordsetsOfTheProcessOut)
{
    // dbDenyWrite on the table-type recordset lets other recordsets in this process read but not
    // edit or delete. The holder and its clones still write, and a dbDenyRead open while the
    // holder is open gives 3262.
    jet::RecordsetPtr writer = Db->OpenRecordset("People", jet::dbOpenTable, jet::dbDenyWrite);
    jet::RecordsetPtr reader = Db->OpenRecordset("People", jet::dbOpenDynaset);
    EXPECT_EQ(reader->RecordCount(), 6);
    EXPECT_EQ(ErrorOf([&] { reader->Edit(); }), jet::errLocked);
    EXPECT_EQ(ErrorOf([&] { reader->Delete(); }), jet::errLocked);
    writer->Edit();  // the holder and its clones still write
    writer->Fields().Item("Age")->SetValue(jet::Variant(42));
    writer->Update();
    writer->Clone()->SetBookmark(writer->Bookmark());
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenTable, jet::dbDenyRead); }), 3262);
    writer->Close();
    reader->Edit();
    reader->CancelUpdate();
    reader->Close();
    // While a dbDenyRead table-type recordset is open, a snapshot query of the table fails with
    // 3008. Once it closes, opening succeeds again.
    jet::RecordsetPtr exclusive = Db->OpenRecordset("People", jet::dbOpenTable, jet::dbDenyRead);
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("SELECT * FROM People", jet::dbOpenSnapshot); }), 3008);
    exclusive->Close();
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People"); }), 0);
    // dbDenyRead means nothing to the other types, as with the old engine.
    jet::RecordsetPtr snapshot = Db->OpenRecordset("People", jet::dbOpenSnapshot, jet::dbDenyRead);
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenDynaset); }), 0);
}

// Types, lock types and options the engine does not know are refused, by
// every road to a recordset, before anything opens.
TEST_F(Recordsets, UnknownTypesLockTypesAndOptionsAreRefused)
{
    Db->CreateQueryDef("Everyone", "SELECT * FROM People");
    // Three ways to open a recordset: by table name, by SQL, and through a saved query. Each must
    // check the type, the lock and the options before opening anything.
    const std::function<jet::RecordsetPtr(int, int, int)> roads[] = {
        [&](int type, int options, int lock) { return Db->OpenRecordset("People", type, options, lock); },
        [&](int type, int options, int lock) { return Db->OpenRecordset("SELECT * FROM People", type, options, lock); },
        [&](int type, int options, int lock) { return Db->QueryDefs().Item("Everyone")->OpenRecordset(type, options, lock); },
    };
    for (std::size_t road = 0; road < std::size(roads); ++road) {
        const auto open = roads[road];
        for (const int type : {0, 3, 99})
            EXPECT_EQ(ErrorOf([&] { open(type, 0, jet::dbOptimistic); }), jet::errInvalidArgument) << road;
        for (const int lock : {0, 6, 99})
            EXPECT_EQ(ErrorOf([&] { open(jet::dbOpenDynaset, 0, lock); }), jet::errInvalidArgument) << road;
        for (const int options : {0x1000, 0x8000})
            EXPECT_EQ(ErrorOf([&] { open(jet::dbOpenDynaset, options, jet::dbOptimistic); }), jet::errInvalidArgument)
                << road;
        // Every known lock value, -1 included, is accepted with dbSeeChanges on a snapshot.
        const int knownLocks[] = {-1, jet::dbOptimisticValue, jet::dbPessimistic, jet::dbOptimistic, jet::dbReadOnly,
                                  jet::dbOptimisticBatch};
        for (const int lock : knownLocks)
            EXPECT_EQ(ErrorOf([&] { open(jet::dbOpenSnapshot, jet::dbSeeChanges, lock); }), 0) << road << " " << lock;
    }
    // The table-type path checks its own arguments too.
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenTable, 0, 0); }), jet::errInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("People", jet::dbOpenTable, 0x1000); }), jet::errInvalidArgument);
}

// A Seek takes up to thirteen key values, one per field of the index.
TEST_F(Recordsets, SeekTakesThirteenKeys)
{
    std::vector<Column> columns;
    for (int i = 0; i < 13; ++i)
        columns.push_back({"K" + std::to_string(i), jet::dbLong});
    // All thirteen columns form the primary key, and the three rows differ only in K12 (0, 1, 2).
    MakeTable("Wide", columns, {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10", "K11", "K12"});
    for (int row = 0; row < 3; ++row) {
        std::string values;
        for (int i = 0; i < 13; ++i)
            values += (i ? ", " : "") + std::to_string(i == 12 ? row : 0);
        Db->Execute("INSERT INTO Wide VALUES (" + values + ")");
    }
    jet::RecordsetPtr rs = Db->OpenRecordset("Wide", jet::dbOpenTable);
    rs->SetIndex("PrimaryKey");
    std::vector<jet::Variant> keys(13, jet::Variant(0));
    keys[12] = jet::Variant(2);
    // Equality on all thirteen keys with K12 = 2 finds the third row, position 2. ">" with K12 = 1
    // lands on K12 = 2, a fourteenth key is refused, and a single leading key ">= 0" finds
    // position 0.
    rs->Seek("=", keys);
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    keys[12] = jet::Variant(1);
    rs->Seek(">", keys);
    EXPECT_EQ(rs->Fields().Item("K12")->Value().AsInteger(), 2);
    keys.push_back(jet::Variant(0));
    EXPECT_EQ(ErrorOf([&] { rs->Seek("=", keys); }), jet::errInvalidArgument);
    rs->Seek(">=", {jet::Variant(0)});  // a leading part of the key
    EXPECT_EQ(rs->AbsolutePosition(), 0);
}

TEST_F(Recordsets, FieldsDescribeWhereTheirValuesComeFrom)
{
    // Who comes from People.Name and carries its source table, source field, size 30, and the
    // updatable attribute. Next is computed: it has no source table, it cannot be updated, and it
    // is Ann's 41 + 1 = 42.
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT p.Name AS Who, Age + 1 AS Next, City FROM People AS p",
                                             jet::dbOpenDynaset);
    EXPECT_EQ(rs->Fields().Item("Who")->SourceTable(), "People");
    EXPECT_EQ(rs->Fields().Item("Who")->SourceField(), "Name");
    EXPECT_EQ(rs->Fields().Item("Who")->Size(), 30);
    EXPECT_NE(rs->Fields().Item("Who")->Attributes() & jet::dbUpdatableField, 0);
    EXPECT_EQ(rs->Fields().Item("Next")->SourceTable(), "");
    EXPECT_EQ(rs->Fields().Item("Next")->Attributes() & jet::dbUpdatableField, 0);
    EXPECT_EQ(rs->Fields().Item("Next")->Value().AsInteger(), 42);
    rs->Edit();
    rs->Fields().Item("Who")->SetValue(jet::Variant("Anne"));
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Next")->SetValue(jet::Variant(1)); }), jet::errFieldNotUpdatable);
    // The edit through the alias Who writes People.Name for Id 1, and CopyQueryDef hands back the
    // SQL as it was opened.
    rs->Update();
    EXPECT_EQ(Query("SELECT Name FROM People WHERE Id = 1", "Name"), Strings({"Anne"}));
    EXPECT_EQ(rs->CopyQueryDef()->SQL(), "SELECT p.Name AS Who, Age + 1 AS Next, City FROM People AS p");
    jet::RecordsetPtr table = Db->OpenRecordset("People", jet::dbOpenTable);
    table->SetAbsolutePosition(4);
    // Position 4 is Éva, and FieldSize counts the 4 bytes of its UTF-8 text, since É takes two
    // bytes.
    EXPECT_EQ(table->Fields().Item("Name")->FieldSize(), 4);  // "Éva" in UTF-8
}

} // namespace

namespace {

using Positions = jettest::JetFixture;

// Positions stay right while rows are deleted and added in any order.
TEST_F(Positions, FollowDeletionsAndAdditions)
{
    MakeTable("t", {{"N", jet::dbLong}});
    for (int i = 0; i < 40; ++i)
        Db->Execute("INSERT INTO t (N) VALUES (" + std::to_string(i) + ")");
    jet::RecordsetPtr rs = Db->OpenRecordset("t", jet::dbOpenDynaset);
    // alive mirrors the table's N values in dynaset order, so deletions erase from it and
    // additions append to its end.
    std::vector<int> alive(40);
    for (int i = 0; i < 40; ++i)
        alive[static_cast<std::size_t>(i)] = i;
    for (int step = 0; step < 25; ++step) {
        // The position is step × 7 modulo the current count. Step 0 deletes at position 0 and then
        // adds 100, leaving 40 rows, so step 1 goes to position 7.
        const long position = (step * 7) % rs->RecordCount();
        rs->SetAbsolutePosition(position);
        EXPECT_EQ(rs->Fields().Item(0)->Value().AsInteger(), alive[static_cast<std::size_t>(position)]);
        rs->Delete();
        alive.erase(alive.begin() + position);
        if (step % 5 == 0) {
            rs->AddNew();
            rs->Fields().Item(0)->SetValue(jet::Variant(100 + step));
            rs->Update();
            alive.push_back(100 + step);
        }
        rs->MoveLast();
        // After every change, the last row's position and the count must agree with alive.
        EXPECT_EQ(rs->AbsolutePosition(), static_cast<long>(alive.size()) - 1);
        EXPECT_EQ(rs->RecordCount(), static_cast<long>(alive.size()));
    }
}

} // namespace

namespace {

// A table of a few windows of rows (the engine reads rows a window at a
// time), with texts that look like numbers, Nulls and an index whose order
// is not the order the rows were added in.
class ManyRows : public JetFixture {
protected:
    // Rows spans several of the engine's read windows.
    static constexpr int Rows = 2600;

    // Label alternates between "label " for even ids and "Label " for odd ones, followed by id %
    // 97. Note is Null when id % 5 is 0 and otherwise the text of id % 40. Amount is id × 0.5.
    // Code is id × 7919 modulo 2600, and because 7919 shares no factor with 2600, the Codes are a
    // permutation of 0 to 2599 in an order unrelated to Id.
    void SetUp() override
    {
        JetFixture::SetUp();
        MakeTable("Items", {{"Id", jet::dbLong}, {"Label", jet::dbText, 30}, {"Note", jet::dbText, 30},
                            {"Amount", jet::dbDouble}, {"Code", jet::dbLong}});
        jet::TableDefPtr items = Db->TableDefs().Item("Items");
        jet::IndexPtr byLabel = items->CreateIndex("ByLabel");
        jet::FieldPtr label = byLabel->CreateField("Label");
        label->SetAttributes(jet::dbDescending);
        byLabel->Fields().Append(label);
        items->Indexes().Append(byLabel);
        // One transaction around the 2600 AddNew calls.
        Workspace->BeginTrans();
        jet::RecordsetPtr rs = Db->OpenRecordset("Items", jet::dbOpenTable);
        for (int id = 0; id < Rows; ++id) {
            rs->AddNew();
            rs->Fields().Item("Id")->SetValue(jet::Variant(id));
            rs->Fields().Item("Label")->SetValue(jet::Variant((id % 2 ? "Label " : "label ") + std::to_string(id % 97)));
            if (id % 5)
                rs->Fields().Item("Note")->SetValue(jet::Variant(std::to_string(id % 40)));
            rs->Fields().Item("Amount")->SetValue(jet::Variant(id * 0.5));
            rs->Fields().Item("Code")->SetValue(jet::Variant((id * 7919) % Rows));
            rs->Update();
        }
        Workspace->CommitTrans();
    }

    // The ids a search finds, from the first match on, forward or backward.
    static std::set<int> Found(const jet::RecordsetPtr& rs, const std::string& criteria, bool forward)
    {
        // Found collects the Id of every match, forward from FindFirst or backward from FindLast,
        // until NoMatch. The set makes the comparison ignore the order the matches come in.
        std::set<int> ids;
        forward ? rs->FindFirst(criteria) : rs->FindLast(criteria);
        while (!rs->NoMatch()) {
            ids.insert(rs->Fields().Item("Id")->Value().AsInteger());
            forward ? rs->FindNext(criteria) : rs->FindPrevious(criteria);
        }
        return ids;
    }
};

// Rows in the order they were added are tested a window at a time by SQLite,
// rows in another order one by one against the values read: both find the
// same rows, whatever the criteria compares.
TEST_F(ManyRows, FindFindsTheSameRowsInEveryOrder)
{
    jet::RecordsetPtr inOrder = Db->OpenRecordset("Items", jet::dbOpenDynaset);
    jet::RecordsetPtr base = Db->OpenRecordset("Items", jet::dbOpenDynaset);
    // Sorting by Code puts the rows in an order unrelated to how they were added, so the two
    // recordsets search by different means.
    base->SetSort("Code");
    jet::RecordsetPtr sorted = base->OpenRecordset();
    // Rows deleted inside a window are passed over (the sorted recordset
    // finds them gone from the file).
    for (int id : {3, 700, 1500}) {
        // Each deletion goes through inOrder, so the sorted recordset learns of it only from the
        // file.
        inOrder->FindFirst("Id = " + std::to_string(id));
        inOrder->Delete();
    }
    // The criteria mix case-insensitive text, LIKE, ranges, a number compared with a text column
    // and the reverse, NULL, arithmetic on fields, OR and IN, and they include ids that were
    // deleted.
    const std::vector<std::string> criteria = {
        "Label = 'LABEL 17'",   "Label LIKE '*7'",    "Amount > 100.5 AND Amount < 300", "Note = 26",
        "Note = '26'",          "Id = '25'",          "Note IS NULL",                    "Code - Id > 1000",
        "Code > 2590",          "Label > 'label 90'", "Amount = 1299.5 OR Id = 1",       "Id = 3",
        "Note + 1 = 27",        "Id = -1",            "Id IN (3, 4, 700, 1500)",
    };
    for (const std::string& text : criteria) {
        SCOPED_TRACE(text);
        const std::set<int> expected = Found(sorted, text, true);
        EXPECT_EQ(Found(inOrder, text, true), expected);
        EXPECT_EQ(Found(inOrder, text, false), expected);
    }
    // Note = '26' matches ids with id % 40 = 26. Those all have id % 5 = 1, so none is Null, and
    // none of the deleted ids (3, 700, 1500) qualifies: 2600 / 40 = 65 rows.
    EXPECT_EQ(Found(inOrder, "Note = '26'", true).size(), static_cast<std::size_t>(Rows / 40));
    EXPECT_TRUE(Found(inOrder, "Id = '25'", true).empty());  // a text is not a number
}

// A walk in an index's order reads rows ahead in windows, forward and
// backward, and leaves no read open: another connection writes at once.
TEST_F(ManyRows, AWalkInAnIndexOrderReadsEveryRowAndHoldsNoLock)
{
    // The ids in index order come from SQL sorted by Label DESC and then Id. The walk forward, and
    // the walk backward reversed, must both match it.
    const Strings expected = Query("SELECT * FROM Items ORDER BY Label DESC, Id", "Id");
    jet::RecordsetPtr rs = Db->OpenRecordset("Items", jet::dbOpenTable);
    rs->SetIndex("ByLabel");
    EXPECT_EQ(Values(rs, "Id"), expected);
    Strings backward;
    for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious())
        backward.push_back(jet::VarToStr(rs->Fields().Item("Id")->Value()));
    EXPECT_EQ(Strings(backward.rbegin(), backward.rend()), expected);

    jet::DatabasePtr other = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    // Id 5 is the lowest id labelled "Label 5", so it is the Seek's first match. Its Note, Null
    // before, must read "changed" once the cache is refreshed, which shows the walks held no lock
    // that would block the other writer.
    other->Execute("UPDATE Items SET Note = \"changed\" WHERE Id = 5");
    Engine->Idle(jet::dbRefreshCache);
    rs->Seek("=", {jet::Variant("Label 5")});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields().Item("Note")->Value().AsString(), "changed");
}

// A walk that has read one field holds only that field of later windows; a
// whole record read there reads the other fields too, and finds a row another
// connection deleted meanwhile gone before it copies any value.
TEST_F(ManyRows, AWholeRecordReadsFieldsTheWindowLacksFirst)
{
    // Into the second window, reading the Id only.
    const auto walkedTo = [&](int row) {
        // walkedTo reads only Id on every row it passes, so the windows it reads ahead hold that
        // field alone.
        jet::RecordsetPtr rs = Db->OpenRecordset("Items", jet::dbOpenDynaset);
        for (int id = 0; id < row; ++id, rs->MoveNext())
            EXPECT_EQ(rs->Fields().Item("Id")->Value().AsInteger(), id);
        EXPECT_EQ(rs->Fields().Item("Id")->Value().AsInteger(), row);
        return rs;
    };
    const jet::Variant kept("kept");
    std::vector<jet::Variant> values(5, kept);
    std::vector<jet::Variant*> targets;
    for (jet::Variant& value : values)
        targets.push_back(&value);

    jet::RecordsetPtr rs = walkedTo(1100);
    ASSERT_TRUE(rs->ReadValues(targets.data(), values.size()));
    // Row 1100 is even, and 1100 − 11 × 97 = 33, so its Label is "label 33". 1100 % 5 = 0, so Note
    // is Null, and Amount is 550.
    EXPECT_EQ(values, (std::vector<jet::Variant>{1100, "label 33", jet::Variant::Null(), 550.0, (1100 * 7919) % Rows}));

    rs = walkedTo(1101);
    jet::DatabasePtr other = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    // Row 1101 is deleted by the other connection with no cache refresh. The whole-record read
    // still finds it gone before it writes anything, even the Id the window already held.
    other->Execute("DELETE * FROM Items WHERE Id = 1101");
    values.assign(values.size(), kept);
    EXPECT_EQ(ErrorOf([&] { rs->ReadValues(targets.data(), values.size()); }), jet::errRecordDeleted);
    EXPECT_EQ(values, std::vector<jet::Variant>(values.size(), kept)) << "not even the Id the window held";
}

// A walk's values shared instead of copied are the values ReadValues
// copies, and stay as they were read while the walk reads later windows,
// whoever holds them; the values of an edit and of a snapshot are not shared.
TEST_F(ManyRows, SharedValuesStayAsReadWhileTheWalkGoesOn)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("Items", jet::dbOpenDynaset);
    const auto fields = static_cast<std::size_t>(rs->Fields().Count());
    std::vector<jet::Variant> copied(fields);
    std::vector<jet::Variant*> targets;
    for (jet::Variant& value : copied)
        targets.push_back(&value);
    // Held keeps what ShareValues hands out (the row pointer and its owner) together with a copy
    // of the values made at once, for comparison after the walk moves on.
    struct Held {
        std::shared_ptr<const void> Owner;
        const jet::Variant* Row = nullptr;
        std::vector<jet::Variant> AsRead;
    };
    std::vector<Held> held;
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        ASSERT_TRUE(rs->ReadValues(targets.data(), fields));
        Held shared;
        ASSERT_TRUE(rs->ShareValues(targets.data(), fields, shared.Row, shared.Owner)) << rows;
        shared.AsRead.assign(shared.Row, shared.Row + fields);
        ASSERT_EQ(shared.AsRead, copied) << rows;
        // Rows 0, 500, 1000 and so on, plus 1023 and 2047, are kept while the walk reads on.
        if (rows % 500 == 0 || rows % 1024 == 1023)
            held.push_back(std::move(shared));
    }
    EXPECT_EQ(rows, Rows);
    // A second full walk reads every window again, yet each kept row, still owned through Owner,
    // must hold its first values.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        ASSERT_TRUE(rs->ReadValues(targets.data(), fields));
    for (const Held& shared : held)
        EXPECT_EQ(std::vector<jet::Variant>(shared.Row, shared.Row + fields), shared.AsRead);

    const jet::Variant* row = nullptr;
    std::shared_ptr<const void> owner;
    rs->MoveFirst();
    ASSERT_TRUE(rs->ReadValues(targets.data(), fields));
    EXPECT_TRUE(rs->ShareValues(targets.data(), fields, row, owner));
    rs->Edit();
    // During an edit, and on a snapshot, ShareValues answers false.
    EXPECT_FALSE(rs->ShareValues(targets.data(), fields, row, owner)) << "an edit's values";
    rs->CancelUpdate();
    jet::RecordsetPtr snapshot = Db->OpenRecordset("Items", jet::dbOpenSnapshot);
    EXPECT_FALSE(snapshot->ShareValues(targets.data(), fields, row, owner)) << "a snapshot's values";
}

// A snapshot of a table's rows holds what a dynaset reads, also with a
// computed column, whose type its first values give.
TEST_F(ManyRows, SnapshotsOfAQueryHoldTheRowsAsRead)
{
    const Strings amounts = Query("SELECT * FROM Items WHERE Id < 2000", "Amount");
    ASSERT_EQ(amounts.size(), 2000u);
    // Row 1999 has Amount 1999 × 0.5 = 999.5, and the dynaset reads the same 2000 values the query
    // does.
    EXPECT_EQ(amounts[1999], "999.5");
    EXPECT_EQ(Values(Db->OpenRecordset("SELECT * FROM Items WHERE Id < 2000", jet::dbOpenDynaset), "Amount"),
              amounts);
    jet::RecordsetPtr computed = Db->OpenRecordset("SELECT Id, Amount * 2 AS Twice FROM Items", jet::dbOpenSnapshot);
    // Twice takes the double type of its values. The last row gives 2599 × 0.5 × 2 = 2599, which
    // is Rows − 1.
    EXPECT_EQ(computed->Fields().Item("Twice")->Type(), jet::dbDouble);
    computed->MoveLast();
    EXPECT_EQ(computed->Fields().Item("Twice")->Value().AsDouble(), Rows - 1.0);
    jet::RecordsetPtr forward = Db->OpenRecordset("SELECT * FROM Items", jet::dbOpenForwardOnly);
    int rows = 0;
    // A forward-only walk hands the Ids over in order, 0 to 2599.
    for (; !forward->Eof(); forward->MoveNext())
        EXPECT_EQ(forward->Fields().Item("Id")->Value().AsInteger(), rows++);
    EXPECT_EQ(rows, Rows);
}

// Update writes exactly the fields given to that row, whatever was written
// before with the same or other fields.
TEST_F(ManyRows, EachUpdateWritesOnlyItsOwnFields)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("Items", jet::dbOpenDynaset);
    const auto add = [&](std::vector<std::pair<std::string, jet::Variant>> values) {
        rs->AddNew();
        for (const auto& [field, value] : values)
            rs->Fields().Item(field)->SetValue(value);
        rs->Update();
    };
    // 9001 gets a Note, 9002 gets only an Id, and 9003 gets a Note again. The two edits then set
    // Label on 9001 and Note on 9003 alone.
    add({{"Id", jet::Variant(9001)}, {"Note", jet::Variant("both")}});
    add({{"Id", jet::Variant(9002)}});
    add({{"Id", jet::Variant(9003)}, {"Note", jet::Variant("again")}});
    rs->FindFirst("Id = 9001");
    rs->Edit();
    rs->Fields().Item("Label")->SetValue(jet::Variant("edited"));
    rs->Update();
    rs->FindFirst("Id = 9003");
    rs->Edit();
    rs->Fields().Item("Note")->SetValue(jet::Variant("edited too"));
    rs->Update();
    // Fields never written come back empty through Query. Each row holds exactly what was given to
    // it, with no field carried over from another AddNew or edit.
    EXPECT_EQ(Query("SELECT * FROM Items WHERE Id > 9000 ORDER BY Id", "Note"), Strings({"both", "", "edited too"}));
    EXPECT_EQ(Query("SELECT * FROM Items WHERE Id > 9000 ORDER BY Id", "Label"), Strings({"edited", "", ""}));
}

using SingleFields = JetFixture;

// A Single takes what rounds to a Single: its largest value as written
// (3.4028235E+38) is that value; beyond it, an overflow, never an undefined
// conversion.
TEST_F(SingleFields, TakeWhatRoundsToASingleAndRefuseTheRest)
{
    MakeTable("Numbers", {{"Value", jet::dbSingle}});
    const jet::RecordsetPtr rows = Db->OpenRecordset("Numbers", jet::dbOpenDynaset);
    rows->AddNew();
    const jet::FieldPtr value = rows->Fields().Item("Value");
    // 3.4028235e38 rounds to the largest float, and so does its negation.
    value->SetValue(3.4028235e38);
    EXPECT_EQ(value->Value().AsDouble(), static_cast<double>(std::numeric_limits<float>::max()));
    value->SetValue(-3.4028235e38);
    EXPECT_EQ(value->Value().AsDouble(), -static_cast<double>(std::numeric_limits<float>::max()));
    // Values past the float range are refused with 3349 rather than converted.
    for (double beyond : {3.5e38, -1e300, 1.7976931348623157e308})
        EXPECT_EQ(ErrorOf([&] { value->SetValue(beyond); }), 3349) << beyond;
    rows->CancelUpdate();
    // What SQL writes beyond a Single reads back as the number it is.
    Db->Execute("INSERT INTO Numbers VALUES (1e300)");
    EXPECT_EQ(Query("SELECT * FROM Numbers", "Value"), Strings({"1e+300"}));
}

} // namespace
