// Recordsets over an ODBC source: reading every type of value, editing,
// adding and deleting through the driver, what each recordset type sees of
// changes made elsewhere, table-type order and Seek, Filter, Sort and Find.
#include "OdbcFixture.h"

using namespace jettest;

namespace {

using OdbcRecordset = OdbcFixture;

// Converts the field's current Value with VarToStr, so a date reads in the engine's format, for
// example "03/15/2024 10:20:30".
std::string Text(const jet::RecordsetPtr& rs, const char* field)
{
    return jet::VarToStr(rs->Fields().Item(field)->Value());
}

TEST_F(OdbcRecordset, ValuesComeInTheEnginesTypes)
{
    // x'00FF10' is SQLite's literal for a blob of three bytes, set on bolt, the second row by Id.
    Direct("UPDATE parts SET Photo = x'00FF10' WHERE Name = 'bolt'");
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM parts ORDER BY Id", jet::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields().Item("Id")->Value().VarType(), jet::varInteger);
    EXPECT_EQ(rs->Fields().Item("Price")->Value().AsDouble(), 0.05);
    const jet::Variant made = rs->Fields().Item("Made")->Value();
    EXPECT_EQ(made.VarType(), jet::varDate);
    // The SQLite text '2024-03-15 10:20:30' comes back as a date and is formatted month first with
    // a 24-hour time.
    EXPECT_EQ(jet::VarToStr(made), "03/15/2024 10:20:30");
    rs->MoveNext();
    EXPECT_TRUE(rs->Fields().Item("Note")->Value().IsNull());
    const jet::Variant photo = rs->Fields().Item("Photo")->Value();
    EXPECT_EQ(photo.VarType(), jet::varArray | jet::varByte);
    EXPECT_EQ(photo.AsBytes(), std::string("\x00\xFF\x10", 3));
    // FieldSize of the binary field gives its length in bytes: 3 for the blob above.
    EXPECT_EQ(rs->Fields().Item("Photo")->FieldSize(), 3);
    rs->MoveNext();
    EXPECT_EQ(Text(rs, "Note"), "齿轮");
    // Long values come whole, read in parts.
    Direct("UPDATE parts SET Note = printf('%.*c', 100000, 'n') || 'end', Photo = zeroblob(70000) WHERE Name = 'gear'");
    // printf('%.*c', 100000, 'n') gives 100000 'n' characters and 'end' adds three, so 100003.
    // Requery is needed so the open snapshot sees the rewritten gear row.
    rs->Requery();
    rs->MoveLast();
    const std::string note = Text(rs, "Note");
    EXPECT_EQ(note.size(), 100003u);
    // The last four characters are the final 'n' and then "end", so the tail of the long text
    // arrived.
    EXPECT_EQ(note.substr(note.size() - 4), "nend");
    EXPECT_EQ(rs->Fields().Item("Photo")->Value().AsBytes(), std::string(70000, '\0'));
    // A snapshot is read-only.
    EXPECT_FALSE(rs->Updatable());
    // Edit on the read-only snapshot fails with errReadOnly.
    EXPECT_EQ(ErrorOf([&] { rs->Edit(); }), jet::errReadOnly);
}

TEST_F(OdbcRecordset, ValuesAndBookmarksAreReadIntoTheCallersStorage)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM parts ORDER BY Id", jet::dbOpenDynaset);
    jet::Variant value;
    jet::Bookmark bookmark;
    for (; !rs->Eof(); rs->MoveNext()) {
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            // ReadValue fills a Variant the caller reuses for every field and row. Each result
            // must equal a fresh Value.
            rs->Fields().Item(i)->ReadValue(value);
            EXPECT_EQ(value, rs->Fields().Item(i)->Value());
        }
        rs->ReadBookmark(bookmark);
        EXPECT_EQ(bookmark, rs->Bookmark());
    }
    // The loop leaves the recordset at Eof, with no current record to take a bookmark from.
    EXPECT_EQ(ErrorOf([&] { rs->ReadBookmark(bookmark); }), jet::errNoCurrentRecord);
}

TEST_F(OdbcRecordset, AMalformedDateOfTheSourceComesAsItsText)
{
    // The driver's own date conversion read past such a text.
    Direct("UPDATE parts SET Made = '2024%02-30 25:61:00' WHERE Name = 'gear';"
           "UPDATE parts SET Made = 'yesterday' WHERE Name = 'bolt';");
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT Name, Made FROM parts ORDER BY Id", jet::dbOpenSnapshot);
    // In Id order, washer's well-formed text converts to a date, while the malformed texts of bolt
    // and gear come back unchanged as text instead of failing.
    EXPECT_EQ(ValuesOf(rs, "Made"), Strings({"03/15/2024 10:20:30", "yesterday", "2024%02-30 25:61:00"}));
}

TEST_F(OdbcRecordset, ADynasetEditsAddsAndDeletesThroughTheDriver)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("parts", jet::dbOpenDynaset, 0, jet::dbOptimistic);
    ASSERT_TRUE(rs->Updatable());
    EXPECT_TRUE(rs->Bookmarkable());
    EXPECT_EQ(rs->RecordCount(), 3);
    // Id, the AUTOINCREMENT key, is not marked updatable, while Name is.
    EXPECT_EQ(rs->Fields().Item("Id")->Attributes() & jet::dbUpdatableField, 0);
    EXPECT_NE(rs->Fields().Item("Name")->Attributes() & jet::dbUpdatableField, 0);

    rs->FindFirst("Name = 'bolt'");
    const jet::Bookmark bolt = rs->Bookmark();
    rs->Edit();
    rs->Fields().Item("Price")->SetValue(jet::Variant(0.45));
    rs->Fields().Item("Note")->SetValue(jet::Variant("M8"));
    rs->Update();
    // SQLite's || joins the new price and note, so both edits reached the file.
    EXPECT_EQ(DirectValue("SELECT Price || ' ' || Note FROM parts WHERE Name = 'bolt'"), "0.45 M8");
    // After Edit and Update, LastModified names the edited row, which is the same bookmark taken
    // before.
    EXPECT_EQ(rs->LastModified(), bolt);

    rs->AddNew();
    EXPECT_EQ(Text(rs, "Name"), "bolt");  // the source's default, shown before Update
    rs->Fields().Item("Name")->SetValue(jet::Variant("nut"));
    rs->Fields().Item("Made")->SetValue(jet::Variant::Date(45366.5));  // 15 March 2024, noon
    // The source assigns the new Id. The check below compares it with what SQLite reports, and the
    // noon date comes back as 12:00:00.
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 4);
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(Text(rs, "Name"), "nut");
    EXPECT_EQ(Text(rs, "Id"), DirectValue("SELECT Id FROM parts WHERE Name = 'nut'"));
    EXPECT_EQ(Text(rs, "Made"), "03/15/2024 12:00:00");

    rs->SetBookmark(bolt);
    // After Delete there is no current record until a move. MoveNext then lands on the row after
    // bolt, which is gear.
    rs->Delete();
    EXPECT_EQ(DirectValue("SELECT COUNT(*) FROM parts WHERE Name = 'bolt'"), "0");
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->Value(); }), jet::errNoCurrentRecord);
    rs->MoveNext();
    EXPECT_EQ(Text(rs, "Name"), "gear");
    EXPECT_EQ(rs->RecordCount(), 3);
    // The deleted row's bookmark is reported as deleted, not as invalid.
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(bolt); }), jet::errRecordDeleted);
    // A key the source already holds is the source's to refuse.
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("gear"));
    // The unique index PartName refuses a second gear, and the driver's refusal comes back as
    // errOdbcCallFailed. CancelUpdate drops the pending AddNew.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), jet::errOdbcCallFailed);
    rs->CancelUpdate();
}

TEST_F(OdbcRecordset, ADynasetSeesChangesAndDeletionsMadeElsewhere)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM parts ORDER BY Id", jet::dbOpenDynaset);
    // This second dynaset is used further down for the write conflict.
    jet::RecordsetPtr other = Db->OpenRecordset("parts", jet::dbOpenDynaset);
    EXPECT_EQ(Text(rs, "Name"), "washer");
    Direct("UPDATE parts SET Price = 0.07 WHERE Name = 'washer'; DELETE FROM parts WHERE Name = 'bolt';"
           "INSERT INTO parts (Name) VALUES ('spring');");
    // Idle with dbRefreshCache drops the dynaset's cached values, so the direct changes show at
    // the next read.
    Engine->Idle(jet::dbRefreshCache);
    EXPECT_EQ(Text(rs, "Price"), "0.07");
    rs->MoveNext();
    // Bolt, the second row, stays among the dynaset's rows, but reading it reports it deleted at
    // the source.
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Name")->Value(); }), jet::errRecordDeleted);
    EXPECT_EQ(rs->RecordCount(), 3);  // a dynaset keeps its rows; new ones come with Requery
    rs->Requery();
    // Requery reads the keys again: bolt is gone and the inserted spring comes last by Id.
    EXPECT_EQ(ValuesOf(rs, "Name"), Strings({"washer", "gear", "spring"}));

    // Changed at the source between Edit and Update: 3197.
    other->FindFirst("Name = 'gear'");
    // Edit takes the row as it stands. The direct update to 13 then changes it at the source, so
    // the later Update meets a changed row.
    other->Edit();
    Direct("UPDATE parts SET Price = 13 WHERE Name = 'gear'");
    other->Fields().Item("Price")->SetValue(jet::Variant(14.0));
    // The write is refused, and the source keeps the value 13 set elsewhere.
    EXPECT_EQ(ErrorOf([&] { other->Update(); }), jet::errWriteConflict);
    EXPECT_EQ(DirectValue("SELECT Price FROM parts WHERE Name = 'gear'"), "13.0");
}

TEST_F(OdbcRecordset, ADynamicRecordsetFindsRowsAddedAndDeletedElsewhere)
{
    // The dynamic type is kept as asked, unlike a pass-through query's fallback to a snapshot.
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT Word FROM loose ORDER BY Word", jet::dbOpenDynamic);
    EXPECT_EQ(rs->Type(), jet::dbOpenDynamic);
    EXPECT_FALSE(rs->Updatable());  // loose has no key
    rs->MoveLast();
    EXPECT_EQ(Text(rs, "Word"), "b");
    // After the refresh, 'a' is gone and 'c' is present, so the count stays at 2 with a different
    // membership.
    Direct("INSERT INTO loose VALUES ('c'); DELETE FROM loose WHERE Word = 'a';");
    Engine->Idle(jet::dbRefreshCache);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(Text(rs, "Word"), "b");  // still on its row
    EXPECT_EQ(ValuesOf(rs, "Word"), Strings({"b", "c"}));

    jet::RecordsetPtr keyed = Db->OpenRecordset("config", jet::dbOpenDynamic);
    // config has a composite primary key, so a dynamic recordset over it can be updated.
    EXPECT_TRUE(keyed->Updatable());
    keyed->AddNew();
    keyed->Fields().Item("ConfigName")->SetValue(jet::Variant("DEFAULT"));
    keyed->Fields().Item("OptionName")->SetValue(jet::Variant("101"));
    keyed->Update();
    // The three fixture rows plus the one just added make four.
    EXPECT_EQ(keyed->RecordCount(), 4);
}

// The deleted row's bookmark still names the deleted row; the row added
// with its key has a bookmark of its own.
TEST_F(OdbcRecordset, ARowAddedWithTheKeyOfADeletedRowIsARecordOfItsOwn)
{
    // The same steps run for three recordset types. config is reset at the start of each pass, so
    // every pass begins with two rows.
    for (const int type : {jet::dbOpenDynaset, jet::dbOpenTable, jet::dbOpenDynamic}) {
        Direct("DELETE FROM config; INSERT INTO config VALUES ('DEFAULT', '551', '2'), ('DEFAULT', '702', '0.5')");
        jet::RecordsetPtr rs = Db->OpenRecordset("config", type);
        rs->MoveLast();
        const jet::Bookmark deleted = rs->Bookmark();
        // The last row, key ('DEFAULT', '702'), is deleted, and a new row with the same key is
        // then added.
        rs->Delete();
        rs->AddNew();
        rs->Fields().Item("ConfigName")->SetValue(jet::Variant("DEFAULT"));
        rs->Fields().Item("OptionName")->SetValue(jet::Variant("702"));
        rs->Fields().Item("OptionValue")->SetValue(jet::Variant("again"));
        rs->Update();
        // The table again holds two rows: 551 and the re-added 702.
        EXPECT_EQ(rs->RecordCount(), 2) << type;
        rs->SetBookmark(rs->LastModified());
        EXPECT_EQ(Text(rs, "OptionValue"), "again") << type;
        EXPECT_NE(rs->Bookmark(), deleted) << type;
        // A table-type recordset has read its rows again, as on a file: the
        // deleted row is no longer among them.
        EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(deleted); }),
                  type == jet::dbOpenTable ? jet::errNotValidBookmark : jet::errRecordDeleted)
            << type;
        // Reading from the start gives 551's value "2", then the re-added row's value.
        EXPECT_EQ(ValuesOf(rs, "OptionValue"), Strings({"2", "again"})) << type;
    }
}

// The rows of a query without an order come again in the order the
// recordset met them, new ones after, as a file's table gives them in the
// order they were added; an ORDER BY orders them.
TEST_F(OdbcRecordset, ARequeryKeepsTheOrderOfAQueryWithoutOne)
{
    // Ids 17 and 20 exist first. Each pass adds 1 through the recordset and 5 directly.
    Direct("CREATE TABLE items (Id INTEGER PRIMARY KEY, Name TEXT); INSERT INTO items VALUES (17, 'q'), (20, 't')");
    for (const char* source : {"items", "SELECT * FROM items", "SELECT * FROM items ORDER BY Id"}) {
        jet::RecordsetPtr rs = Db->OpenRecordset(source, jet::dbOpenDynaset);
        rs->AddNew();
        rs->Fields().Item("Id")->SetValue(jet::Variant(1));
        rs->Update();
        Direct("INSERT INTO items VALUES (5, 'e')");
        rs->Requery();
        // An unordered source gives 17 and 20 as first read, then 1 as added, then 5 as found by
        // Requery. With ORDER BY, the Ids come sorted.
        const bool ordered = std::string(source).find("ORDER") != std::string::npos;
        EXPECT_EQ(ValuesOf(rs, "Id"), ordered ? Strings({"1", "5", "17", "20"}) : Strings({"17", "20", "1", "5"}))
            << source;
        // Removes 1 and 5 so that the next pass starts again from 17 and 20.
        Direct("DELETE FROM items WHERE Id < 10");
    }
}

TEST_F(OdbcRecordset, ATableTypeRecordsetFollowsItsIndexAndSeeks)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("parts", jet::dbOpenTable);
    EXPECT_EQ(rs->Type(), jet::dbOpenTable);
    EXPECT_EQ(ValuesOf(rs, "Name"), Strings({"washer", "bolt", "gear"}));  // the primary key's order
    // A table-type recordset over the ODBC source reports no creation date.
    EXPECT_TRUE(rs->DateCreated().IsNull());
    // Seek needs an index chosen with SetIndex first.
    EXPECT_EQ(ErrorOf([&] { rs->Seek("=", {jet::Variant("gear")}); }), jet::errNoCurrentIndex);
    rs->SetIndex("PartName");
    // The PartName index orders the rows by Name.
    EXPECT_EQ(ValuesOf(rs, "Name"), Strings({"bolt", "gear", "washer"}));
    // In the order bolt, gear, washer, the first name at or after "c" is gear. The "<" seek that
    // follows finds bolt, the only name below "c".
    rs->Seek(">=", {jet::Variant("c")});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(Text(rs, "Name"), "gear");
    rs->Seek("<", {jet::Variant("c")});
    EXPECT_EQ(Text(rs, "Name"), "bolt");
    rs->Seek("=", {jet::Variant("axle")});
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(ErrorOf([&] { rs->SetIndex("NoSuchIndex"); }), 3015);
    // A row added elsewhere is found by Seek too.
    Direct("INSERT INTO parts (Name) VALUES ('axle')");
    // Seek goes to the source, so the row inserted directly is found without a Requery.
    rs->Seek("=", {jet::Variant("axle")});
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(Text(rs, "Name"), "axle");
    // Opening the view cheap as table-type and then seeking it ends in errInvalidOperation.
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("cheap", jet::dbOpenTable)->Seek("=", {jet::Variant(1)}); }),
              jet::errInvalidOperation);
}

TEST_F(OdbcRecordset, FilterSortAndFindUseTheEnginesRules)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("parts", jet::dbOpenDynaset);
    rs->SetFilter("Price < 1 OR Name LIKE \"G*\"");  // without regard to case, as the engine compares
    rs->SetSort("Price DESC");
    jet::RecordsetPtr derived = rs->OpenRecordset();
    // Price < 1 keeps washer and bolt, and "G*" matches gear regardless of case. Price DESC then
    // orders them 12.5, 0.4, 0.05. The filter and sort apply only to the recordset opened from rs.
    EXPECT_EQ(ValuesOf(derived, "Name"), Strings({"gear", "bolt", "washer"}));
    // Searching from the end, washer has a Note and bolt's is Null, so FindLast stops on bolt.
    derived->FindLast("Note IS NULL");
    EXPECT_EQ(Text(derived, "Name"), "bolt");
    // A failed FindNext sets NoMatch and leaves the current record on bolt.
    derived->FindNext("Name = 'nothing'");
    EXPECT_TRUE(derived->NoMatch());
    EXPECT_EQ(Text(derived, "Name"), "bolt");
    // Bookmarks hold between a recordset and the one opened from it.
    rs->SetBookmark(derived->Bookmark());
    EXPECT_EQ(Text(rs, "Name"), "bolt");

    // rs itself is neither filtered nor sorted, so it holds washer, bolt, gear and is placed on
    // bolt. GetRows(10) reads bolt and gear, so the zero-based row bound in the second dimension
    // is 1, and the reads leave rs at Eof.
    const jet::Variant rows = rs->GetRows(10);
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(rows.Array()->HighBound(2), 1);  // bolt and gear
    EXPECT_TRUE(rs->Eof());

    // The clone shares derived's rows and order, so its first row is gear.
    jet::RecordsetPtr clone = derived->Clone();
    clone->MoveFirst();
    EXPECT_EQ(Text(clone, "Name"), "gear");
}

TEST_F(OdbcRecordset, ForwardOnlyAndPassThroughRecordsetsReadOnce)
{
    jet::RecordsetPtr forward = Db->OpenRecordset("SELECT Name FROM parts ORDER BY Name", jet::dbOpenForwardOnly);
    EXPECT_FALSE(forward->Bookmarkable());
    // The recordset opens on bolt, first by name, and MoveNext reaches gear. It cannot move back
    // or give a bookmark.
    forward->MoveNext();
    EXPECT_EQ(Text(forward, "Name"), "gear");
    EXPECT_EQ(ErrorOf([&] { forward->MovePrevious(); }), jet::errInvalidOperation);
    EXPECT_EQ(ErrorOf([&] { forward->Bookmark(); }), jet::errNotSupported);

    // The source's own SQL: read-only, whatever type is asked for.
    jet::RecordsetPtr native =
        Db->OpenRecordset("SELECT Name || '-' || typeof(Id) AS Tag FROM parts WHERE Id = 1", jet::dbOpenDynaset,
                          jet::dbSQLPassThrough);
    // dbSQLPassThrough sends the SQL to SQLite as written. Id 1 is washer, stored as an integer.
    EXPECT_EQ(Text(native, "Tag"), "washer-integer");
    EXPECT_FALSE(native->Updatable());
}

TEST_F(OdbcRecordset, RowsChangedInARolledBackTransactionComeBack)
{
    jet::RecordsetPtr rs = Db->OpenRecordset("SELECT * FROM parts ORDER BY Id", jet::dbOpenDynaset);
    // The first row, washer, is renamed and a pin row is added, both inside the transaction.
    Workspace->BeginTrans();
    rs->Edit();
    rs->Fields().Item("Name")->SetValue(jet::Variant("disc"));
    rs->Update();
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("pin"));
    rs->Update();
    const jet::Bookmark pin = rs->LastModified();
    // Rollback brings washer back as the current row's value, and the added pin row's bookmark is
    // reported as deleted.
    Workspace->Rollback();
    EXPECT_EQ(Text(rs, "Name"), "washer");
    EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(pin); }), jet::errRecordDeleted);
}

} // namespace
