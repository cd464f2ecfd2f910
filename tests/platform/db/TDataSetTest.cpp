// The dataset framework tested through a small dataset that keeps its rows
// in memory, so the public operations are checked apart from any storage.
#include "MemoryDataSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace {

using dbtest::MemoryDataSet;
using dbtest::Row;

// Walks the dataset from First until Eof and collects the Name field of each record. The dataset
// must be open and must have a field called Name. The walk leaves Eof set, so a caller that checks
// the current record afterwards sees the last one.
std::vector<std::string> Names(TDataSet& dataSet)
{
    std::vector<std::string> names;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        names.push_back(dataSet.FieldByName("Name").AsString());
    return names;
}

// The three records in order are a/1, b/2 and c/3. Each call builds a new vector, so tests that
// change Rows can compare them against a fresh call.
std::vector<Row> ThreeRows()
{
    return {{"a", "1"}, {"b", "2"}, {"c", "3"}};
}

TEST(TDataSet, OpenMovesToTheFirstRecordAndCloseReleasesTheFields)
{
    MemoryDataSet dataSet(ThreeRows());
    EXPECT_EQ(dataSet.State(), dsInactive);
    dataSet.SetActive(true);
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.State(), dsBrowse);
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_FALSE(dataSet.Eof());
    EXPECT_EQ(dataSet.FieldCount(), 2);
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "a");
    EXPECT_EQ(dataSet.RecordCount(), 3);

    // Closing drops the fields built on open, so FieldCount falls to zero and FindField gives
    // null. Navigation on the closed dataset then raises EDatabaseError.
    dataSet.SetActive(false);
    EXPECT_TRUE(dataSet.Closed);
    EXPECT_EQ(dataSet.FieldCount(), 0);
    EXPECT_EQ(dataSet.FindField("Name"), nullptr);
    EXPECT_THROW(dataSet.First(), EDatabaseError);
}

TEST(TDataSet, FailedOpenLeavesTheDataSetClosed)
{
    MemoryDataSet dataSet(ThreeRows());
    // FailOpen makes the in-memory dataset raise while opening. The test checks that the framework
    // closes again rather than staying half open.
    dataSet.FailOpen = true;
    EXPECT_THROW(dataSet.Open(), EDatabaseError);
    EXPECT_FALSE(dataSet.Active());
    EXPECT_TRUE(dataSet.Closed) << "what was opened so far is released";
    EXPECT_EQ(dataSet.FieldCount(), 0);
}

TEST(TDataSet, NavigationSetsTheEndFlagsAsTheClassLibraryDoes)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // Names ends with Eof set, and the next expectation shows that moving past the last record
    // leaves "c" current.
    EXPECT_EQ(Names(dataSet), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "c") << "a move past the end keeps the last record";

    // One Prior after reaching Eof lands on "b". Eof is therefore not a position of its own after
    // "c".
    dataSet.Prior();
    EXPECT_FALSE(dataSet.Eof());
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b");

    dataSet.Last();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_FALSE(dataSet.Bof());
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "c");
    // Three Priors from "c": two reach "a", and the third tries to go before the first record,
    // which sets Bof while "a" stays current.
    dataSet.Prior();
    dataSet.Prior();
    dataSet.Prior();
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "a");
}

TEST(TDataSet, EmptyDataSetIsAtBothEnds)
{
    // Default construction gives no rows. After opening, the fields still exist, since
    // FieldByName("Name") finds one whose value reads as an empty string.
    MemoryDataSet dataSet;
    dataSet.Open();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "");
    // Delete needs a current record, so on an empty dataset it raises instead of doing nothing.
    EXPECT_THROW(dataSet.Delete(), EDatabaseError);
}

TEST(TDataSet, FieldsAreFoundByNameWithoutRegardToCase)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // "VALUE" matches the field "Value" because lookups ignore case, while FieldName keeps the
    // spelling the field was created with.
    ASSERT_NE(dataSet.FindField("VALUE"), nullptr);
    EXPECT_EQ(dataSet.FindField("VALUE")->FieldName(), "Value");
    EXPECT_EQ(dataSet.FindField("Missing"), nullptr);
    // FindField and FieldByName differ only on a missing name: FindField gives null, FieldByName
    // raises EDatabaseError.
    EXPECT_THROW(dataSet.FieldByName("Missing"), EDatabaseError);
    const TField& name = dataSet.FieldByName("Name");
    EXPECT_EQ(name.DataType(), ftString);
    // The fields built on open give Name a width of 8 characters and field number 1. Name is
    // marked required, which Post checks later.
    EXPECT_EQ(name.Size(), 8);
    EXPECT_EQ(name.FieldNo(), 1);
    EXPECT_TRUE(name.Required());
}

TEST(TDataSet, EditAndPostChangeTheCurrentRecord)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // Moving to the second record shows that Post writes to Rows[1], the record edited, and not to
    // the first.
    dataSet.Next();
    dataSet.Edit();
    EXPECT_EQ(dataSet.State(), dsEdit);
    dataSet.FieldByName("Value").SetAsString("20");
    // Setting a field while in edit state marks the record modified.
    EXPECT_TRUE(dataSet.Modified());
    dataSet.Post();
    EXPECT_EQ(dataSet.State(), dsBrowse);
    // Post writes the edited values back into Rows and returns to browse with the same record
    // current.
    EXPECT_EQ(dataSet.Rows[1], (Row{"b", "20"}));
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b");
}

TEST(TDataSet, CancelDiscardsTheChange)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("Value").SetAsString("changed");
    // Cancel restores the value the row held. Rows[0] is unchanged because an edit reaches Rows
    // only on Post.
    dataSet.Cancel();
    EXPECT_EQ(dataSet.FieldByName("Value").AsString(), "1");
    EXPECT_EQ(dataSet.Rows[0], (Row{"a", "1"}));

    dataSet.Next();
    // Append is started from the second record. After Cancel the new record is dropped and the
    // cursor returns to "b", not to the end where Append put it.
    dataSet.Append();
    dataSet.FieldByName("Name").SetAsString("new");
    dataSet.Cancel();
    EXPECT_EQ(dataSet.Rows.size(), 3u);
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b") << "the record current before the append";
}

TEST(TDataSet, MovingAwayPostsAModifiedRecord)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("Value").SetAsString("10");
    // Next with a pending edit posts it first, so Rows[0] takes "10" and the state is browse
    // before the move to "b".
    dataSet.Next();
    EXPECT_EQ(dataSet.State(), dsBrowse);
    EXPECT_EQ(dataSet.Rows[0], (Row{"a", "10"}));
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b");
}

TEST(TDataSet, AppendAddsAfterTheLastAndInsertBeforeTheCurrent)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // Append enters dsInsert for a record after the last. Value is left unset here and Post still
    // succeeds, so only Name has to be given.
    dataSet.Append();
    EXPECT_EQ(dataSet.State(), dsInsert);
    dataSet.FieldByName("Name").SetAsString("d");
    dataSet.Post();
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "d") << "the posted record becomes current";

    // First then Next makes "b" current, so Insert places "x" before "b" at index 1, and the walk
    // gives a, x, b, c, d.
    dataSet.First();
    dataSet.Next();
    dataSet.Insert();
    dataSet.FieldByName("Name").SetAsString("x");
    dataSet.Post();
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "x");
    EXPECT_EQ(Names(dataSet), (std::vector<std::string>{"a", "x", "b", "c", "d"}));
}

TEST(TDataSet, AppendRecordAndInsertRecordAddARecordInOneCall)
{
    MemoryDataSet dataSet(ThreeRows());
    // The expected rows show that OnNewRecord also runs for records added by InsertRecord and
    // AppendRecord, and that it runs before the given values are applied: "new" survives where no
    // value is given.
    dataSet.OnNewRecord = [](TDataSet& d) { d.FieldByName("Value").SetAsString("new"); };
    dataSet.Open();
    dataSet.Next();
    // Values are matched to fields in order, so "x" goes to Name and the integer 9 to the string
    // field Value, stored as "9". The record is posted within the call, so the state is browse
    // again.
    dataSet.InsertRecord({"x", 9});
    EXPECT_EQ(dataSet.State(), dsBrowse);
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "x") << "the added record becomes current";
    dataSet.AppendRecord({"y"});
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "y");
    // The Null clears the "new" that OnNewRecord put into Value, so the row stores "".
    // AppendRecord({"y"}) gave no second value and kept "new".
    dataSet.AppendRecord({"z", jet::Variant::Null()});
    EXPECT_EQ(dataSet.Rows, (std::vector<Row>{{"a", "1"}, {"x", "9"}, {"b", "2"}, {"c", "3"}, {"y", "new"}, {"z", ""}}))
        << "a value not given keeps what the new record started with; a Null clears it";
}

TEST(TDataSet, AFailedAddLeavesTheDataSetWhereItStood)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    dataSet.Next();
    // Each case fails for a different reason: three values for two fields, or a Null for the
    // required Name. Both are tried with append and with insert.
    const struct {
        std::vector<jet::Variant> Values;
        const char* Message;
    } cases[] = {
        {{"x", "1", "2"}, "More values than the dataset has fields"},
        {{jet::Variant::Null(), "1"}, "Field 'Name' must have a value"},
    };
    for (const auto& c : cases) {
        for (bool append : {true, false}) {
            try {
                // Each call throws, and afterwards the dataset must be back in browse on "b", with
                // no half-added record left in insert state.
                append ? dataSet.AppendRecord(c.Values) : dataSet.InsertRecord(c.Values);
                ADD_FAILURE() << "added";
            } catch (const EDatabaseError& error) {
                EXPECT_STREQ(error.what(), c.Message);
            }
            EXPECT_EQ(dataSet.State(), dsBrowse);
            EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b");
        }
    }
    // The four failed adds leave Rows exactly as they were.
    EXPECT_EQ(dataSet.Rows, ThreeRows());
    dataSet.Close();
    // AppendRecord on a closed dataset raises instead of opening it.
    EXPECT_THROW(dataSet.AppendRecord({"d"}), EDatabaseError);
}

TEST(TDataSet, EditOnAnEmptyDataSetStartsAnInsert)
{
    MemoryDataSet dataSet;
    dataSet.Open();
    // With no record to edit, Edit starts an insert, so Post adds a row. The unset Value is stored
    // as "".
    dataSet.Edit();
    EXPECT_EQ(dataSet.State(), dsInsert);
    dataSet.FieldByName("Name").SetAsString("only");
    dataSet.Post();
    EXPECT_EQ(dataSet.Rows, (std::vector<Row>{{"only", ""}}));
}

TEST(TDataSet, PostRefusesARequiredFieldWithoutValue)
{
    MemoryDataSet dataSet;
    dataSet.Open();
    dataSet.Append();
    dataSet.FieldByName("Value").SetAsString("v");
    // Name is required and was never set, so Post raises. The dataset stays in insert state and
    // nothing reaches Rows.
    EXPECT_THROW(dataSet.Post(), EDatabaseError);
    EXPECT_EQ(dataSet.State(), dsInsert);
    EXPECT_TRUE(dataSet.Rows.empty());
}

TEST(TDataSet, DeleteMovesToTheFollowingRecordOrToThePriorOneAtTheEnd)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // Deleting "b" at index 1 makes the following "c" current. Deleting "c", the last, moves back
    // to "a". Deleting "a" leaves no rows with Eof set.
    dataSet.Next();
    dataSet.Delete();
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "c");
    EXPECT_FALSE(dataSet.Eof());
    dataSet.Delete();
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "a");
    EXPECT_FALSE(dataSet.Eof());
    dataSet.Delete();
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_TRUE(dataSet.Rows.empty());
}

TEST(TDataSet, BeforeDeleteMayKeepTheRecordAndAfterDeleteSeesTheNextOne)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    std::vector<std::string> seen;
    // BeforeDelete sees the record about to go. Calling Abort raises EAbort and stops the delete,
    // so "b" survives.
    dataSet.BeforeDelete = [&](TDataSet& d) {
        seen.push_back("before " + d.FieldByName("Name").AsString());
        if (d.FieldByName("Name").AsString() == "b")
            Abort();
    };
    dataSet.AfterDelete = [&](TDataSet& d) { seen.push_back("after " + d.FieldByName("Name").AsString()); };
    // The first Delete removes "a", and AfterDelete sees "b", now current. The second is aborted
    // in BeforeDelete, so no "after" entry follows and two rows remain.
    dataSet.Delete();
    EXPECT_THROW(dataSet.Delete(), EAbort);
    EXPECT_EQ(seen, (std::vector<std::string>{"before a", "after b", "before b"}));
    EXPECT_EQ(dataSet.Rows.size(), 2u);
}

// Without blob streams of its own, a dataset loads and saves a field's value
// as its text.
TEST(TDataSet, FieldsLoadAndSaveTheirTextWithoutBlobStreams)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    std::istringstream in("from a stream");
    // Loading from a stream writes the field, so in browse state it raises like any other write
    // and the stream is left unread.
    EXPECT_THROW(dataSet.FieldByName("Value").LoadFromStream(in), EDatabaseError);
    dataSet.Edit();
    // In edit state the stream's text becomes Value and is posted. SaveToStream then writes the
    // same text back out.
    dataSet.FieldByName("Value").LoadFromStream(in);
    dataSet.Post();
    std::ostringstream out;
    dataSet.FieldByName("Value").SaveToStream(out);
    EXPECT_EQ(out.str(), "from a stream");
}

TEST(TDataSet, FieldsAreWrittenOnlyInEditOrInsertState)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // Setting and clearing both count as writes and raise in browse state.
    EXPECT_THROW(dataSet.FieldByName("Value").SetAsString("x"), EDatabaseError);
    EXPECT_THROW(dataSet.FieldByName("Value").Clear(), EDatabaseError);
}

TEST(TDataSet, StringFieldCutsALongTextToItsWidthInCharacters)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    dataSet.Edit();
    TField& name = dataSet.FieldByName("Name"); // 8 characters wide
    // Ten characters are cut to the field's width of eight.
    name.SetAsString("abcdefghij");
    EXPECT_EQ(name.AsString(), "abcdefgh");
    // The width limits characters, not bytes, so this text is kept whole although it is longer
    // than eight bytes.
    name.SetAsString("abcdef\xE4\xB8\xAD"); // abcdef中: 7 characters in 9 bytes
    EXPECT_EQ(name.AsString(), "abcdef\xE4\xB8\xAD");
    // Nine characters are cut to the first eight. The expected text ends on a whole character
    // rather than inside one.
    name.SetAsString("\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"
                     "\xE4\xB8\xAD"); // 中文中文中文中文中
    EXPECT_EQ(name.AsString(), "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87");
    // Clear makes the field null, which IsNull tells apart from an empty string.
    name.Clear();
    EXPECT_TRUE(name.IsNull());
}

TEST(TDataSet, DeclaredFieldsKeepTheirOrderAndFindTheirDefinitions)
{
    MemoryDataSet dataSet(ThreeRows());
    // Fields declared before open replace the ones built on open, in the declared order, so
    // DefaultFields turns false.
    dataSet.AddField("Value", ftString);
    dataSet.AddField("Name", ftString);
    EXPECT_FALSE(dataSet.DefaultFields());
    dataSet.Open();
    ASSERT_EQ(dataSet.FieldCount(), 2);
    EXPECT_EQ(dataSet.Fields(0).FieldName(), "Value");
    // FieldNo gives the column's place in the data, not in the declared list: Value is the second
    // column, so it is 2 while being Fields(0).
    EXPECT_EQ(dataSet.Fields(0).FieldNo(), 2);
    EXPECT_EQ(dataSet.Fields(0).AsString(), "1");
    EXPECT_EQ(dataSet.Fields(1).Size(), 8) << "the size comes from the definition";
    // Declaring a field is refused while the dataset is open.
    EXPECT_THROW(dataSet.AddField("More", ftString), EDatabaseError) << "not while open";
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 2) << "declared fields outlive the close";

    MemoryDataSet missing(ThreeRows());
    // A declared data field must match a column. "Colour" has none, so Open raises with that name
    // and the dataset stays closed.
    missing.AddField("Colour", ftString);
    EXPECT_EQ([&] {
        try {
            missing.Open();
        } catch (const EDatabaseError& error) {
            return std::string(error.what());
        }
        return std::string();
    }(), "Field 'Colour' not found");
    EXPECT_FALSE(missing.Active());

    MemoryDataSet mistyped(ThreeRows());
    // The declared type must match the column: Name holds strings, so declaring it as an integer
    // makes Open fail.
    mistyped.AddField("Name", ftInteger);
    EXPECT_THROW(mistyped.Open(), EDatabaseError);
}

TEST(TDataSet, CalculatedFieldsAreComputedForEveryRecordAndEveryChange)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.AddField("Name", ftString);
    dataSet.AddField("Value", ftString);
    // fkCalculated fields have no column of their own, and 20 sets the width of "Both".
    TField& both = dataSet.AddField("Both", ftString, fkCalculated, 20);
    TField& number = dataSet.AddField("Twice", ftInteger, fkCalculated);
    // The handler runs for each record reached and after each field change. Twice is set only when
    // Value is not null.
    dataSet.OnCalcFields = [&](TDataSet& d) {
        both.SetAsString(d.FieldByName("Name").AsString() + d.FieldByName("Value").AsString());
        if (!d.FieldByName("Value").IsNull())
            number.SetAsInteger(2 * d.FieldByName("Value").AsInteger());
    };
    dataSet.Open();
    std::vector<std::string> seen;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        seen.push_back(both.AsString() + "/" + std::to_string(number.AsInteger()));
    EXPECT_EQ(seen, (std::vector<std::string>{"a1/2", "b2/4", "c3/6"}));
    // A calculated field has no column, so its FieldNo is 0.
    EXPECT_EQ(both.FieldNo(), 0);
    EXPECT_THROW(both.SetAsString("x"), EDatabaseError) << "only the calculation writes it";

    dataSet.Edit();
    dataSet.FieldByName("Value").SetAsString("9");
    // Setting Value to "9" on "c" reruns the calculation, giving "c"+"9" and 2*9 = 18.
    EXPECT_EQ(both.AsString(), "c9") << "recomputed while the record is edited";
    EXPECT_EQ(number.AsInteger(), 18);
    dataSet.Append();
    // The appended record starts with Both null, and Cancel leaves the insert without posting.
    EXPECT_TRUE(both.IsNull()) << "a new record starts without calculated values";
    dataSet.Cancel();
}

// People (name, city code) with a cached lookup field "City" that reads the
// city's name from `cities` (code, name).
TField& CachedCityLookup(MemoryDataSet& people, MemoryDataSet& cities)
{
    // City matches this dataset's Value against the lookup dataset's Name and shows that record's
    // Value. With rows of (code, name), this reads the city name for a code.
    people.AddField("Name", ftString);
    people.AddField("Value", ftString);
    TField& city = people.AddField("City", ftString, fkLookup, 20);
    city.LookupDataSet = &cities;
    city.KeyFields = "Value";
    city.LookupKeyFields = "Name";
    city.LookupResultField = "Value";
    // With LookupCache set, values come from a list of key/result pairs read from cities.
    city.LookupCache = true;
    return city;
}

TEST(TDataSet, CachedLookupFieldsReadTheirValuesFromTheLookupList)
{
    MemoryDataSet cities({{"B", "Berlin"}, {"P", "Paris"}});
    cities.Open();
    MemoryDataSet people({{"ann", "P"}, {"bob", "B"}, {"cy", "X"}, {"dee", ""}});
    TField& city = CachedCityLookup(people, cities);
    // Refreshing the list reads only cities, so it can be done before people is open.
    city.RefreshLookupList();
    people.Open();
    std::vector<std::string> seen;
    for (people.First(); !people.Eof(); people.Next())
        seen.push_back(city.AsString());
    // "X" matches no code and "" matches none either, so both give an empty value rather than an
    // error.
    EXPECT_EQ(seen, (std::vector<std::string>{"Paris", "Berlin", "", ""}));
}

TEST(TDataSet, CachedLookupListsAreReadWhenTheDatasetOpens)
{
    MemoryDataSet cities({{"B", "Berlin"}, {"P", "Paris"}});
    cities.Open();
    MemoryDataSet people({{"ann", "P"}, {"bob", "B"}});
    TField& city = CachedCityLookup(people, cities);
    // Opening people reads the cached list itself, without a RefreshLookupList call.
    people.Open();
    EXPECT_EQ(city.AsString(), "Paris");
    // The first city's name changes in the rows of cities, and reopening cities shows the new name
    // there. The cached list keeps the old one.
    cities.Rows[1][1] = "Pau";
    cities.Close();
    cities.Open();
    // Moving away and back reads the record again, so City is looked up anew.
    people.Next();
    people.Prior();
    EXPECT_EQ(city.AsString(), "Paris") << "the list stays as read until it is refreshed";
    city.RefreshLookupList();
    people.Next();
    people.Prior();
    EXPECT_EQ(city.AsString(), "Pau");
}

TEST(TDataSet, ANewRecordIsFilledByOnNewRecordAndStartsUnmodified)
{
    MemoryDataSet dataSet(ThreeRows());
    // Values set inside OnNewRecord do not count as a modification, as the check below shows.
    dataSet.OnNewRecord = [](TDataSet& d) { d.FieldByName("Value").SetAsString("0"); };
    dataSet.Open();
    dataSet.Append();
    EXPECT_EQ(dataSet.FieldByName("Value").AsString(), "0");
    EXPECT_FALSE(dataSet.Modified());
    dataSet.FieldByName("Name").SetAsString("d");
    dataSet.Post();
    EXPECT_EQ(dataSet.Rows.back(), (Row{"d", "0"}));
}

TEST(TDataSet, FieldValuesGivesOneValueOrAnArray)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    // A single name gives the field's value. Names split by semicolons, spaces allowed, give an
    // array in the order named, so index 1 holds Value's "1".
    EXPECT_EQ(dataSet.FieldValues("Name").AsString(), "a");
    const jet::Variant both = dataSet.FieldValues("Name; Value");
    ASSERT_TRUE(both.IsArray());
    EXPECT_EQ(both.Array()->Get({1}).AsString(), "1");
    // One unknown name among several makes the whole call raise.
    EXPECT_THROW(dataSet.FieldValues("Name;Colour"), EDatabaseError);
    // In the base, Locate gives false, Lookup gives Null and FindFirst gives false.
    EXPECT_FALSE(dataSet.Locate("Name", "b", 0)) << "the base searches nothing";
    EXPECT_TRUE(dataSet.Lookup("Name", "b", "Value").IsNull());
    EXPECT_FALSE(dataSet.FindFirst());
}

TEST(TDataSet, AnExactResyncRaisesWhenTheRecordIsGone)
{
    MemoryDataSet dataSet(ThreeRows());
    dataSet.Open();
    dataSet.Last();
    // Removing the last row directly from Rows means the current record "c" no longer has a row
    // behind it.
    dataSet.Rows.pop_back();
    // With rmExact the current record must still exist, so Resync raises and the buffer keeps "c".
    // A plain Resync then moves to "b", now the last row.
    EXPECT_THROW(dataSet.Resync(rmExact), EDatabaseError);
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "c") << "the record shown stays";
    dataSet.Resync();
    EXPECT_EQ(dataSet.FieldByName("Name").AsString(), "b");
}

} // namespace
