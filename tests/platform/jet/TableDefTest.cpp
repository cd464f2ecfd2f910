/*
 * Tests how the engine defines, stores, reads back, changes and links tables in its database
 * files. Most tests build tables through the fixture's Db and helpers, then check results or the
 * engine error that ErrorOf reports, where 0 means the call succeeded. ChangeFile edits a closed
 * file through SQLite directly, so a reopened database meets a catalog it did not write itself.
 * SystemTables and FieldNames turn collections into name lists in collection order, so comparing
 * them against a list also checks that order. Several tests close Db and reopen the file,
 * sometimes through a new engine, to prove the definitions live in the file.
 */
#include "JetFixture.h"

#include <sqlite3.h>

#include <algorithm>

using namespace jettest;

namespace {

using TableDefs = JetFixture;

// Changes a closed file behind the engine's back, as an older version of
// the program or another tool leaves it.
void ChangeFile(const std::string& path, const char* sql)
{
    // raw stays null until sqlite3_open fills it; the ASSERT returns from this void helper on
    // failure, so exec is never run on a handle that did not open.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // sqlite3_exec runs the statements in sql in order and stops at the first one that fails; no
    // callback is given, so any rows are dropped, and the SQLite message is added to the failure
    // output.
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    // The handle is closed before the caller reopens the file through the engine, so the engine
    // reads the file with these changes already written.
    sqlite3_close(raw);
}

// Keeps only tables whose Attributes carry the dbSystemObject bit, in collection order;
// CatalogTablesAreListedAsTheFileHasThem compares this list with a sorted one.
Strings SystemTables(const jet::DatabasePtr& db)
{
    Strings names;
    // Count() is asked on every pass, and Item(i) is looked up by position.
    for (int i = 0; i < db->TableDefs().Count(); ++i)
        if (jet::TableDefPtr table = db->TableDefs().Item(i); table->Attributes() & jet::dbSystemObject)
            names.push_back(table->Name());
    return names;
}

// Names come in the order Fields().Item(i) gives them, which the first test shows to be append
// order.
Strings FieldNames(const jet::TableDefPtr& table)
{
    Strings names;
    for (int i = 0; i < table->Fields().Count(); ++i)
        names.push_back(table->Fields().Item(i)->Name());
    return names;
}

// Every field kind, a key that is not the numbered field, a descending index,
// a field property and a default, then the file reopened by a new engine.
TEST_F(TableDefs, DefinitionsReadBackTheSameFromAReopenedFile)
{
    jet::TableDefPtr orders = Db->CreateTableDef("Orders");
    // Each entry pairs a field name with a type and size. Size 0 is used for types whose size is
    // not set here; text gets 12 and binary gets 8. The array order is the append order, which is
    // checked later against OrdinalPosition.
    const std::pair<std::string, std::pair<int, int>> fields[] = {
        {"Code", {jet::dbText, 12}},     {"Number", {jet::dbLong, 0}},     {"Amount", {jet::dbCurrency, 0}},
        {"Paid", {jet::dbBoolean, 0}},   {"Placed", {jet::dbDate, 0}},     {"Notes", {jet::dbMemo, 0}},
        {"Picture", {jet::dbLongBinary, 0}}, {"Tag", {jet::dbGUID, 0}},    {"Ratio", {jet::dbDouble, 0}},
        {"Small", {jet::dbInteger, 0}},  {"Tiny", {jet::dbByte, 0}},       {"Raw", {jet::dbBinary, 8}},
    };
    // The fields are appended in array order, so position i in the reread table must match
    // fields[i].
    for (const auto& [name, type] : fields)
        orders->Fields().Append(orders->CreateField(name, type.first, type.second));
    // The autonumber goes on Number while the key index below goes on Code, so numbering is tested
    // apart from the key.
    orders->Fields().Item("Number")->SetAttributes(jet::dbAutoIncrField);
    orders->Fields().Item("Code")->SetRequired(true);
    orders->Fields().Item("Paid")->SetDefaultValue("False");
    orders->Fields().Item("Notes")->SetDefaultValue("\"none yet\"");
    jet::FieldPtr code = orders->Fields().Item("Code");
    // A user property on a field must be stored in the file and come back by name after the
    // reopen.
    code->Properties().Append(code->CreateProperty("Caption", jet::dbText, jet::Variant("Order code")));
    jet::IndexPtr key = orders->CreateIndex("PrimaryKey");
    key->SetPrimary(true);
    key->Fields().Append(key->CreateField("Code"));
    orders->Indexes().Append(key);
    jet::IndexPtr byDate = orders->CreateIndex("ByDate");
    jet::FieldPtr placed = byDate->CreateField("Placed");
    placed->SetAttributes(jet::dbDescending);
    byDate->Fields().Append(placed);
    byDate->Fields().Append(byDate->CreateField("Amount"));
    orders->Indexes().Append(byDate);
    // The table reaches the file only when appended here; its fields and indexes were all attached
    // beforehand.
    Db->TableDefs().Append(orders);
    MakeTable("Lines", {{"Order", jet::dbText, 12}}, {"Order"});
    // Closing Db first lets the new engine below open the file without sharing anything with this
    // connection.
    Db->Close();

    // A separate engine instance keeps anything held by the fixture's engine out of what is read
    // back.
    auto engine = jet::MakeEngineClasses()->Create("DAO.PrivateDBEngine.36");
    auto db = engine->CreateWorkspace("W", "admin", "")->OpenDatabase(PathOf("test.mdb"));
    // The lowercase lookup of "orders" finds "Orders", so table names match without regard to
    // case.
    jet::TableDefPtr reread = db->TableDefs().Item("orders");
    ASSERT_EQ(reread->Fields().Count(), static_cast<int>(std::size(fields)));
    for (int i = 0; i < reread->Fields().Count(); ++i) {
        jet::FieldPtr field = reread->Fields().Item(i);
        EXPECT_EQ(field->Name(), fields[i].first);
        EXPECT_EQ(field->Type(), fields[i].second.first) << field->Name();
        // Ordinal positions start at 0 and follow the append order.
        EXPECT_EQ(field->OrdinalPosition(), i);
    }
    EXPECT_EQ(reread->Fields().Item("Code")->Size(), 12);
    EXPECT_EQ(reread->Fields().Item("Raw")->Size(), 8);
    EXPECT_TRUE(reread->Fields().Item("Code")->Required());
    EXPECT_NE(reread->Fields().Item("Number")->Attributes() & jet::dbAutoIncrField, 0);
    EXPECT_EQ(reread->Fields().Item("Paid")->DefaultValue(), "False");
    EXPECT_EQ(reread->Fields().Item("Notes")->DefaultValue(), "\"none yet\"");
    EXPECT_EQ(reread->Fields().Item("Code")->Properties().Item("Caption")->Value().AsString(), "Order code");
    ASSERT_EQ(reread->Indexes().Count(), 2);
    jet::IndexPtr primary = reread->Indexes().Item("PrimaryKey");
    EXPECT_TRUE(primary->Primary());
    EXPECT_TRUE(primary->Unique());
    EXPECT_EQ(primary->Fields().Item(0)->Name(), "Code");
    jet::IndexPtr dates = reread->Indexes().Item("ByDate");
    EXPECT_FALSE(dates->Primary());
    EXPECT_FALSE(dates->Unique());
    ASSERT_EQ(dates->Fields().Count(), 2);
    EXPECT_EQ(dates->Fields().Item(0)->Attributes(), jet::dbDescending);
    EXPECT_EQ(dates->Fields().Item(1)->Attributes(), 0);
    EXPECT_EQ(db->TableDefs().Item("Lines")->Indexes().Item("PrimaryKey")->Fields().Item(0)->Name(), "Order");
    // Only the type of the creation stamp is checked, because its value depends on when the test
    // runs.
    EXPECT_EQ(reread->DateCreated().VarType(), jet::varDate);

    // The numbered field is not the key and still numbers rows; the default applies.
    db->Execute("INSERT INTO Orders (Code) VALUES (\"A\")");
    db->Execute("INSERT INTO Orders (Code) VALUES (\"B\")");
    // Ordering by Code puts "A" first, so it must hold Number 1 and "B" Number 2. Both rows take
    // Paid and Notes from the defaults.
    jet::RecordsetPtr rs = db->OpenRecordset("SELECT Number, Paid, Notes FROM Orders ORDER BY Code", jet::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields().Item("Number")->Value().AsInteger(), 1);
    EXPECT_EQ(rs->Fields().Item("Paid")->Value(), jet::Variant(false));
    EXPECT_EQ(rs->Fields().Item("Notes")->Value().AsString(), "none yet");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields().Item("Number")->Value().AsInteger(), 2);
}

TEST_F(TableDefs, ListsTablesByNameWithTheCatalogAsSystemObjects)
{
    MakeConfigTable();
    MakeTable("Alpha", {{"A", jet::dbLong}});
    std::vector<std::string> user, system;
    for (int i = 0; i < Db->TableDefs().Count(); ++i) {
        jet::TableDefPtr table = Db->TableDefs().Item(i);
        ((table->Attributes() & jet::dbSystemObject) ? system : user).push_back(table->Name());
    }
    // User tables come back sorted with case ignored: "Alpha" comes before "config".
    EXPECT_EQ(user, Strings({"Alpha", "config"}));
    EXPECT_FALSE(system.empty());
    // Both a SQL delete and a catalog delete on a system table must report errReadOnly.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("DELETE * FROM [" + system.front() + "]"); }), jet::errReadOnly);
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Delete(system.front()); }), jet::errReadOnly);
}

// Names holding the characters the old engine never allowed are refused
// wherever a table, field, index or query is named, so a name can never
// break out of the brackets it is later put between.
TEST_F(TableDefs, RefusesNamesThatCouldBreakOutOfBrackets)
{
    MakeConfigTable();
    // Each name has a character that could end a bracketed name, a tab, a leading blank, or 65
    // characters, which is one more than the 64 accepted at the end of this test.
    const std::string names[] = {"a.b", "a!b", "a`b", "a[b", "bad]; DROP TABLE config; --", std::string("a\tb"),
                                 " leading", std::string(65, 'x')};
    jet::TableDefPtr config = Db->TableDefs().Item("config");
    for (const std::string& name : names) {
        // The error may come from CreateTableDef(name) itself or from SetName; either way the code
        // must be errWrongName.
        EXPECT_EQ(ErrorOf([&] { Db->CreateTableDef(name)->SetName(name); }), jet::errWrongName) << name;
        EXPECT_EQ(ErrorOf([&] {
                      // Starting unnamed and then calling SetName must fail the same way as naming
                      // at creation.
                      jet::TableDefPtr table = Db->CreateTableDef();
                      table->SetName(name);
                  }),
                  jet::errWrongName)
            << name;
        // The same check covers every place a name enters: field and index creation, renaming a
        // table or field, and query creation.
        EXPECT_EQ(ErrorOf([&] { config->CreateField(name, jet::dbText, 10); }), jet::errWrongName) << name;
        EXPECT_EQ(ErrorOf([&] { config->CreateIndex(name); }), jet::errWrongName) << name;
        EXPECT_EQ(ErrorOf([&] { config->SetName(name); }), jet::errWrongName) << name;
        EXPECT_EQ(ErrorOf([&] { config->Fields().Item(0)->SetName(name); }), jet::errWrongName) << name;
        EXPECT_EQ(ErrorOf([&] { Db->CreateQueryDef(name, "SELECT * FROM config"); }), jet::errWrongName) << name;
    }
    // A new object may start without a name, but is not stored without one.
    EXPECT_EQ(ErrorOf([&] { config->SetName(""); }), jet::errWrongName);
    // Unnamed objects can be created, but appending one to its collection is refused.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(Db->CreateTableDef()); }), jet::errWrongName);
    EXPECT_EQ(ErrorOf([&] { config->Fields().Append(config->CreateField()); }), jet::errWrongName);
    EXPECT_EQ(ErrorOf([&] { config->Indexes().Append(config->CreateIndex()); }), jet::errWrongName);
    // The failed renames above must leave the old names in place, and no refused query may have
    // been stored.
    EXPECT_EQ(config->Name(), "config");
    EXPECT_EQ(config->Fields().Item(0)->Name(), "ConfigName");
    EXPECT_EQ(Db->QueryDefs().Count(), 0);
    // Blanks inside, quotes, Chinese and 64 characters are fine.
    for (const std::string& name : {std::string("Order Lines"), std::string("It's \"x\""), std::string("配置表"),
                                    std::string(64, 'y')})
        EXPECT_EQ(ErrorOf([&] { MakeTable(name, {{"A", jet::dbLong}}); }), 0) << name;
}

TEST_F(TableDefs, AppendRefusesWhatTheEngineCannotStore)
{
    MakeConfigTable();
    Db->CreateQueryDef("Q", "SELECT * FROM config");
    // The lambda captures name and columns by copy, because the parameters are gone once tableWith
    // returns and MakeTable only runs later inside ErrorOf.
    const auto tableWith = [&](const std::string& name, std::vector<Column> columns) {
        return [=, this] { MakeTable(name, columns); };
    };
    // "CONFIG" clashes with the table config because case is ignored. "q" clashes with the query
    // Q, which brings a different error than a clash with a table.
    EXPECT_EQ(ErrorOf(tableWith("CONFIG", {{"A", jet::dbLong}})), jet::errTableExists);
    EXPECT_EQ(ErrorOf(tableWith("q", {{"A", jet::dbLong}})), jet::errObjectExists);
    // A table with no columns must be refused, with the error code given as a bare number.
    EXPECT_EQ(ErrorOf(tableWith("Empty", {})), 3264);
    // Text of size 300 and an autonumber text field are both refused as invalid arguments.
    EXPECT_EQ(ErrorOf(tableWith("Wide", {{"A", jet::dbText, 300}})), jet::errInvalidArgument);
    EXPECT_EQ(ErrorOf(tableWith("Counter", {{"A", jet::dbText, 10, false, jet::dbAutoIncrField}})),
              jet::errInvalidArgument);
    // Type 99 is not a type the engine knows, and the error code is given as a bare number.
    EXPECT_EQ(ErrorOf(tableWith("Odd", {{"A", 99}})), 3259);
    EXPECT_EQ(ErrorOf([&] { MakeTable("Keyed", {{"A", jet::dbLong}}, {"Missing"}); }), jet::errItemNotFound);
    jet::TableDefPtr twice = Db->CreateTableDef("Twice");
    twice->Fields().Append(twice->CreateField("A", jet::dbLong));
    // "a" clashes with "A" in the same field list because case is ignored.
    EXPECT_EQ(ErrorOf([&] { twice->Fields().Append(twice->CreateField("a", jet::dbLong)); }),
              jet::errAlreadyInCollection);
    Db->TableDefs().Append(twice);
    // Appending a table definition that is already stored must fail instead of storing it twice.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(twice); }), jet::errAlreadyInCollection);
    // None of the refused tables may have been stored. "CONFIG" resolves to the existing config
    // table, so it is the one name expected to succeed with 0.
    for (const char* name : {"CONFIG", "q", "Empty", "Wide", "Counter", "Odd", "Keyed"})
        EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Item(name); }), name == std::string("CONFIG") ? 0 : jet::errItemNotFound)
            << name;
}

TEST_F(TableDefs, ColumnsChangeWhileEveryRowAndBookmarkStays)
{
    MakeTable("t", {{"Name", jet::dbText, 20}, {"Age", jet::dbLong}});
    for (int i = 1; i <= 5; ++i)
        Db->Execute("INSERT INTO t (Name, Age) VALUES (\"n" + std::to_string(i) + "\", " + std::to_string(i) + ")");
    jet::RecordsetPtr rs = Db->OpenRecordset("t", jet::dbOpenDynaset);
    // Move(2) goes from the first row to the third, n3, and its bookmark is taken before any
    // column changes.
    rs->Move(2);
    const jet::Bookmark third = rs->Bookmark();
    jet::TableDefPtr t = Db->TableDefs().Item("t");

    t->Fields().Append(t->CreateField("City", jet::dbText, 30));
    t->Fields().Item("Name")->SetName("FullName");
    t->Fields().Item("City")->SetDefaultValue("\"Shenzhen\"");
    Db->Execute("INSERT INTO t (FullName) VALUES (\"n6\")");
    // n6 has no Age, so its Null sorts before 1 through 5 and it comes first.
    EXPECT_EQ(Query("SELECT * FROM t ORDER BY Age", "FullName"), Strings({"n6", "n1", "n2", "n3", "n4", "n5"}));
    EXPECT_EQ(Query("SELECT * FROM t WHERE Age IS NULL", "City"), Strings({"Shenzhen"}));

    // A required flag on a column holding Nulls fails and changes nothing.
    EXPECT_EQ(ErrorOf([&] { t->Fields().Item("Age")->SetRequired(true); }), jet::errRequired);
    EXPECT_FALSE(t->Fields().Item("Age")->Required());
    Db->Execute("UPDATE t SET Age = 6 WHERE Age IS NULL");
    // Once the Null is replaced, the flag can be set, and inserts that leave Age out are then
    // refused.
    t->Fields().Item("Age")->SetRequired(true);
    EXPECT_EQ(ErrorOf([&] { Db->Execute("INSERT INTO t (FullName) VALUES (\"x\")"); }), jet::errRequired);

    t->Fields().Delete("City");
    // Deleting City leaves FullName and Age.
    EXPECT_EQ(t->Fields().Count(), 2);
    // Changing the type of a stored field is refused.
    EXPECT_EQ(ErrorOf([&] { t->Fields().Item("Age")->SetType(jet::dbText); }), jet::errInvalidOperation);
    EXPECT_EQ(ErrorOf([&] { t->Fields().Delete("City"); }), jet::errItemNotFound);

    jet::RecordsetPtr after = Db->OpenRecordset("t", jet::dbOpenDynaset);
    // A recordset opened after all the column changes accepts the bookmark taken before them and
    // lands on the same row.
    after->SetBookmark(third);
    EXPECT_EQ(after->Fields().Item("FullName")->Value().AsString(), "n3");
}

TEST_F(TableDefs, IndexesAreBuiltOnRowsAlreadyThere)
{
    MakeTable("t", {{"Code", jet::dbText, 10}, {"Qty", jet::dbLong}});
    // Each row gets Qty 1, so Qty cannot carry a unique index.
    for (const char* code : {"a", "B", "c"})
        Db->Execute(std::string("INSERT INTO t (Code, Qty) VALUES (\"") + code + "\", 1)");
    jet::TableDefPtr t = Db->TableDefs().Item("t");
    const auto addIndex = [&](const std::string& name, const std::string& field, bool primary, bool unique) {
        jet::IndexPtr index = t->CreateIndex(name);
        index->SetPrimary(primary);
        index->SetUnique(unique);
        index->Fields().Append(index->CreateField(field));
        t->Indexes().Append(index);
    };
    // a, B and c stay distinct even with case ignored, so the unique index builds.
    addIndex("ByCode", "Code", false, true);
    // Texts compare without regard to case: "b" is a duplicate of "B".
    EXPECT_EQ(ErrorOf([&] { Db->Execute("INSERT INTO t (Code, Qty) VALUES (\"b\", 2)"); }), jet::errDuplicateKey);
    // The three equal Qty values stop the unique index, and the index is not kept; the count stays
    // 1.
    EXPECT_EQ(ErrorOf([&] { addIndex("ByQty", "Qty", false, true); }), jet::errDuplicateKey);
    EXPECT_EQ(t->Indexes().Count(), 1);
    // Row d has a Null Qty, so a primary key on Qty is refused for that Null. Code has no Nulls,
    // so the primary key on Code then succeeds.
    Db->Execute("INSERT INTO t (Code) VALUES (\"d\")");
    EXPECT_EQ(ErrorOf([&] { addIndex("PrimaryKey", "Qty", true, false); }), jet::errIndexNull);
    addIndex("PrimaryKey", "Code", true, false);
    // A second primary key on the same table is refused, with the error code given as a bare
    // number.
    EXPECT_EQ(ErrorOf([&] { addIndex("Second", "Qty", true, false); }), 3283);
    // Leaving out Code would put a Null in the primary key.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("INSERT INTO t (Qty) VALUES (3)"); }), jet::errIndexNull);
    // A field used by an index cannot be deleted while the index exists.
    EXPECT_EQ(ErrorOf([&] { t->Fields().Delete("Code"); }), 3280);
    t->Indexes().Item("ByCode")->SetName("Codes");
    // An index cannot take the name of another index on the same table.
    EXPECT_EQ(ErrorOf([&] { t->Indexes().Item("Codes")->SetName("PrimaryKey"); }), 3284);
    t->Indexes().Delete("PrimaryKey");
    t->Indexes().Delete("Codes");
    EXPECT_EQ(t->Indexes().Count(), 0);
    // With both indexes gone, Code can be deleted, and the four rows remain.
    t->Fields().Delete("Code");
    EXPECT_EQ(Query("SELECT * FROM t", "Qty").size(), 4u);
}

TEST_F(TableDefs, TablesAreRenamedAndDeleted)
{
    MakeConfigTable({{"DEFAULT", "1", "a"}});
    jet::TableDefPtr config = Db->TableDefs().Item("config");
    // The same TableDefPtr follows the rename, and its data becomes reachable only under the new
    // name.
    config->SetName("settings");
    EXPECT_EQ(config->Name(), "settings");
    EXPECT_EQ(Query("SELECT * FROM settings", "OptionValue"), Strings({"a"}));
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("config"); }), jet::errInputTableNotFound);
    MakeTable("other", {{"A", jet::dbLong}});
    // "OTHER" clashes with "other" because case is ignored.
    EXPECT_EQ(ErrorOf([&] { config->SetName("OTHER"); }), jet::errTableExists);
    Db->TableDefs().Delete("settings");
    // After the delete, the held pointer reports errObjectClosed instead of the old name.
    EXPECT_EQ(ErrorOf([&] { config->Name(); }), jet::errObjectClosed);
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Delete("settings"); }), jet::errItemNotFound);
    Db->Execute("DROP TABLE other");
    // A second DROP of the same table is refused, with the error code given as a bare number.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("DROP TABLE other"); }), 3376);
}

// The catalog's own tables are listed with the fields the file gives them:
// an older file lacks some tables and fields, and the first relation brings
// the two that keep relations.
TEST_F(TableDefs, CatalogTablesAreListedAsTheFileHasThem)
{
    const Strings fresh = {"jet.columns", "jet.indexcolumns", "jet.indexes", "jet.info",
                           "jet.passthrough", "jet.properties", "jet.queries", "jet.tables"};
    EXPECT_EQ(SystemTables(Db), fresh);
    jet::TableDefPtr info = Db->TableDefs().Item("jet.info");
    EXPECT_EQ(FieldNames(info), Strings({"Name", "Value"}));
    EXPECT_EQ(info->Fields().Item("Name")->Type(), jet::dbMemo);
    EXPECT_EQ(Db->TableDefs().Item("jet.tables")->Fields().Item("Id")->Type(), jet::dbLong);
    EXPECT_EQ(Db->TableDefs().Item("jet.columns")->Fields().Item("Increment")->Type(), jet::dbLong);
    Db->Close();

    // The dotted names need double quotes in SQLite. The statements drop a catalog table and two
    // catalog columns, giving the file the shape of an older one.
    ChangeFile(PathOf("test.mdb"), "DROP TABLE \"jet.passthrough\"; "
                                   "ALTER TABLE \"jet.columns\" DROP COLUMN Increment; "
                                   "ALTER TABLE \"jet.columns\" DROP COLUMN Start");
    // Db is replaced by a fresh open, so the catalog is read again from the changed file.
    Db = Workspace->OpenDatabase(PathOf("test.mdb"));
    EXPECT_EQ(SystemTables(Db), Strings({"jet.columns", "jet.indexcolumns", "jet.indexes", "jet.info",
                                         "jet.properties", "jet.queries", "jet.tables"}));
    const Strings columns = FieldNames(Db->TableDefs().Item("jet.columns"));
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "Increment"), 0);
    // A file without the passthrough table still opens and lists no queries.
    EXPECT_EQ(Db->QueryDefs().Count(), 0);

    MakeTable("Parents", {{"Id", jet::dbLong}}, {"Id"});
    MakeTable("Children", {{"Parent", jet::dbLong}});
    // The relation links Parents.Id to Children.Parent with attributes 0. Appending it is what
    // creates the two relation tables, each exactly once.
    jet::RelationPtr relation = Db->CreateRelation("Family", "Parents", "Children", 0);
    jet::FieldPtr key = relation->CreateField("Id");
    key->SetForeignName("Parent");
    relation->Fields().Append(key);
    Db->Relations().Append(relation);
    const Strings withRelations = SystemTables(Db);
    EXPECT_EQ(std::count(withRelations.begin(), withRelations.end(), "jet.relations"), 1);
    EXPECT_EQ(std::count(withRelations.begin(), withRelations.end(), "jet.relationcolumns"), 1);
}

// What another connection defined shows after a Refresh, in a file that
// stamps every change of its catalog and in an older one that keeps no stamp.
TEST_F(TableDefs, RefreshShowsWhatAnotherConnectionDefined)
{
    for (const bool stamped : {true, false}) {
        SCOPED_TRACE(stamped ? "stamped" : "without a stamp");
        const std::string file = PathOf(stamped ? "stamped.mdb" : "unstamped.mdb");
        // The same locale string is used for both passes, and the database is closed right away,
        // so ChangeFile can edit it while it is closed.
        Workspace->CreateDatabase(file, ";LANGID=0x0409;CP=1252;COUNTRY=0")->Close();
        if (!stamped)
            ChangeFile(file, "DELETE FROM \"jet.info\" WHERE Name = 'Stamp'");
        jet::DatabasePtr db = Workspace->OpenDatabase(file);
        // The count includes the catalog tables, so only the difference after Refresh is checked.
        const int tables = db->TableDefs().Count();
        // A second workspace on the same engine gives a separate connection to the same file.
        jet::DatabasePtr other = Engine->CreateWorkspace("Other", "admin", "")->OpenDatabase(file);
        other->Execute("CREATE TABLE Later (A LONG)");
        other->Execute("CREATE INDEX ByA ON Later (A)");
        other->CreateQueryDef("LaterRows", "SELECT * FROM Later");

        // Without these Refresh calls, db need not see what other created.
        db->TableDefs().Refresh();
        db->QueryDefs().Refresh();
        EXPECT_EQ(db->TableDefs().Count(), tables + 1);
        EXPECT_EQ(db->QueryDefs().Count(), 1);
        jet::TableDefPtr later = db->TableDefs().Item("Later");
        other->Execute("ALTER TABLE Later ADD COLUMN B TEXT(10)");
        // The Later object was fetched before the column was added, and its field list shows B
        // only after Refresh.
        later->Fields().Refresh();
        EXPECT_EQ(FieldNames(later), Strings({"A", "B"}));
        other->Execute("DROP INDEX ByA ON Later");
        later->Indexes().Refresh();
        EXPECT_EQ(later->Indexes().Count(), 0);
        // Both connections are closed at the end of each pass, before the loop moves to the next
        // file.
        other->Close();
        db->Close();
    }
}

// A table may lose its last field and gain fields again.
TEST_F(TableDefs, ATableWithoutFieldsKeepsItsPlace)
{
    MakeTable("t", {{"Temp", jet::dbLong}});
    // After the last field is deleted, the table stays listed with zero fields.
    Db->TableDefs().Item("t")->Fields().Delete("Temp");
    EXPECT_EQ(Db->TableDefs().Item("t")->Fields().Count(), 0);
    // A table-type recordset opens on the fieldless table and reports no fields and no records.
    jet::RecordsetPtr empty = Db->OpenRecordset("t", jet::dbOpenTable);
    EXPECT_EQ(empty->Fields().Count(), 0);
    EXPECT_EQ(empty->RecordCount(), 0);
    // The TableDefPtr is fetched again from the collection before new fields are appended.
    jet::TableDefPtr t = Db->TableDefs().Item("t");
    t->Fields().Append(t->CreateField("Name", jet::dbText, 10));
    Db->Execute("INSERT INTO t (Name) VALUES (\"x\")");
    EXPECT_EQ(Query("SELECT * FROM t", "Name"), Strings({"x"}));
}

TEST_F(TableDefs, NumberedFieldsNeverGiveANumberTwiceAndCannotBeWritten)
{
    // Id is an autonumber and the primary key. a, b and c get 1, 2 and 3.
    MakeTable("t", {{"Id", jet::dbLong, 0, false, jet::dbAutoIncrField}, {"Name", jet::dbText, 10}}, {"Id"});
    for (const char* name : {"a", "b", "c"})
        Db->Execute(std::string("INSERT INTO t (Name) VALUES (\"") + name + "\")");
    // After 3 is deleted, d gets 4, so a deleted number is never given again.
    Db->Execute("DELETE * FROM t WHERE Id = 3");
    Db->Execute("INSERT INTO t (Name) VALUES (\"d\")");
    // An explicit Id of 10 is accepted on INSERT, and f then gets 11. Numbering continues after
    // the highest value given.
    Db->Execute("INSERT INTO t (Id, Name) VALUES (10, \"e\")");
    Db->Execute("INSERT INTO t (Name) VALUES (\"f\")");
    EXPECT_EQ(Query("SELECT * FROM t ORDER BY Id", "Id"), Strings({"1", "2", "4", "10", "11"}));
    // An UPDATE may not change the number, even though the INSERT above could set it.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("UPDATE t SET Id = 99 WHERE Name = \"a\""); }), jet::errFieldNotUpdatable);
    jet::RecordsetPtr rs = Db->OpenRecordset("t", jet::dbOpenDynaset);
    // The recordset field lacks dbUpdatableField, and assigning to it during Edit fails the same
    // way.
    EXPECT_EQ(rs->Fields().Item("Id")->Attributes() & jet::dbUpdatableField, 0);
    rs->Edit();
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item("Id")->SetValue(jet::Variant(5)); }), jet::errFieldNotUpdatable);
    rs->CancelUpdate();
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("g"));
    rs->Update();
    // LastModified gives the bookmark of the row just added, so g's number can be read. It is 12,
    // following 11.
    rs->SetBookmark(rs->LastModified());
    EXPECT_EQ(rs->Fields().Item("Id")->Value().AsInteger(), 12);
}

TEST_F(TableDefs, TextsLongerThanTheirFieldAreRefused)
{
    MakeTable("t", {{"Code", jet::dbText, 3}});
    // Size counts characters, not bytes, so three Chinese characters fit in a field of size 3.
    Db->Execute("INSERT INTO t (Code) VALUES (\"配置表\")");  // three characters, nine bytes
    EXPECT_EQ(ErrorOf([&] { Db->Execute("INSERT INTO t (Code) VALUES (\"abcd\")"); }), jet::errFieldTooSmall);
    jet::RecordsetPtr rs = Db->OpenRecordset("t", jet::dbOpenDynaset);
    rs->AddNew();
    // Four characters are refused at assignment, before Update, as they are in SQL.
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item(0)->SetValue(jet::Variant("abcd")); }), jet::errFieldTooSmall);
}

TEST_F(TableDefs, LinksReachATableOfAnotherFileOfOurs)
{
    auto other = Workspace->CreateDatabase(PathOf("other.mdb"), "");
    jet::TableDefPtr customers = other->CreateTableDef("Customers");
    customers->Fields().Append(customers->CreateField("Name", jet::dbText, 30));
    other->TableDefs().Append(customers);
    other->Execute("INSERT INTO Customers (Name) VALUES (\"Li\")");
    // other.mdb is closed before the link is made, and the link then opens it itself.
    other->Close();

    jet::TableDefPtr link = Db->CreateTableDef("Customers#Remote");
    // A connect string with nothing before ";DATABASE=" points at another file of this engine.
    link->SetConnect(";DATABASE=" + PathOf("other.mdb"));
    link->SetSourceTableName("Customers");
    Db->TableDefs().Append(link);
    // Appending the link sets dbAttachedTable and reads the field list from the source table.
    EXPECT_NE(link->Attributes() & jet::dbAttachedTable, 0);
    EXPECT_EQ(link->Fields().Item("Name")->Type(), jet::dbText);
    jet::RecordsetPtr rs = Db->OpenRecordset("Customers#Remote");
    EXPECT_EQ(rs->Type(), jet::dbOpenDynaset);
    EXPECT_EQ(rs->Fields().Item("Name")->Value().AsString(), "Li");
    rs->AddNew();
    rs->Fields().Item("Name")->SetValue(jet::Variant("Wang"));
    // The new row is written into other.mdb, as the reopen below shows.
    rs->Update();
    EXPECT_EQ(ErrorOf([&] { Db->OpenRecordset("Customers#Remote", jet::dbOpenTable); }), jet::errInvalidOperation);

    auto reopened = Workspace->OpenDatabase(PathOf("other.mdb"));
    EXPECT_EQ(Values(reopened->OpenRecordset("SELECT * FROM Customers ORDER BY Name", jet::dbOpenSnapshot), "Name"),
              Strings({"Li", "Wang"}));

    jet::TableDefPtr foreign = Db->CreateTableDef("Old");
    // The same foreign definition is appended twice with different connect strings; the first
    // failed append does not stop the second try.
    foreign->SetConnect("dBASE IV;DATABASE=" + Folder.path().toStdString());
    foreign->SetSourceTableName("CUSTOMER");
    // The folder holds no CUSTOMER table for dBASE IV, while the Lotus type is not supported at
    // all.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(foreign); }), jet::errInputTableNotFound);
    foreign->SetConnect("Lotus WK3;DATABASE=" + Folder.path().toStdString());
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(foreign); }), jet::errNotSupported);
    jet::TableDefPtr missing = Db->CreateTableDef("Gone");
    missing->SetConnect(";DATABASE=" + PathOf("missing.mdb"));
    missing->SetSourceTableName("Customers");
    // A missing file and a missing source table in an existing file bring different errors.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(missing); }), jet::errFileNotFound);
    jet::TableDefPtr wrong = Db->CreateTableDef("Wrong");
    wrong->SetConnect(";DATABASE=" + PathOf("other.mdb"));
    wrong->SetSourceTableName("Nobody");
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(wrong); }), jet::errInputTableNotFound);
}

// A link keeps the attributes asked for that it can keep: a link to a file
// of ours the wish to keep its password and exclusive use, which holds that
// file against every other database while the link's database is open.
TEST_F(TableDefs, ALinkForExclusiveUseHoldsItsFile)
{
    const std::string held = PathOf("held.mdb");
    auto other = Workspace->CreateDatabase(held, "");
    other->Execute("CREATE TABLE t (Number LONG)");
    other->Close();
    // Without dbAttachExclusive, the link only gains dbAttachedTable, and held.mdb can still be
    // opened elsewhere, as the next lines show.
    jet::TableDefPtr shared = Db->CreateTableDef("Shared", jet::dbAttachSavePWD, "t", ";DATABASE=" + held);
    Db->TableDefs().Append(shared);
    EXPECT_EQ(shared->Attributes(), jet::dbAttachedTable | jet::dbAttachSavePWD);
    Workspace->OpenDatabase(held)->Close();

    jet::TableDefPtr link = Db->CreateTableDef("Held", jet::dbAttachExclusive | jet::dbAttachSavePWD, "t",
                                               ";DATABASE=" + held);
    Db->TableDefs().Append(link);
    EXPECT_EQ(Db->TableDefs().Item("Held")->Attributes(),
              jet::dbAttachedTable | jet::dbAttachExclusive | jet::dbAttachSavePWD);
    // With Db open, the exclusive link stops every other open of held.mdb.
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(held); }), jet::errFileInUse);
    Db->Execute("INSERT INTO Held (Number) VALUES (1)");
    Db->Close();
    // Closing Db releases held.mdb.
    Workspace->OpenDatabase(held)->Close();

    // Opened again, the database holds the file again.
    Db = Workspace->OpenDatabase(PathOf("test.mdb"));
    // The hold returns on reopen, before the link is used.
    EXPECT_EQ(ErrorOf([&] { Workspace->OpenDatabase(held); }), jet::errFileInUse);
    // Shared and Held both point at table t of held.mdb, so the 1 inserted through Held is read
    // through Shared.
    EXPECT_EQ(Db->OpenRecordset("SELECT Number FROM Shared")->Fields().Item(0)->Value().AsInteger(), 1);
}

// SQLite attaches ten files to a connection; the eleventh file a database
// reaches through links is refused with the old engine's error, not a
// reserved one, and the links made before it keep working.
TEST_F(TableDefs, LinksToMoreThanTenFilesAreRefusedClearly)
{
    for (int i = 1; i <= 11; ++i) {
        // Each file gets its own table t holding its loop number.
        const std::string file = PathOf("part" + std::to_string(i) + ".mdb");
        auto other = Workspace->CreateDatabase(file, "");
        other->Execute("CREATE TABLE t (Number LONG)");
        other->Execute("INSERT INTO t VALUES (" + std::to_string(i) + ")");
        other->Close();
        jet::TableDefPtr link = Db->CreateTableDef("t" + std::to_string(i), 0, "t", ";DATABASE=" + file);
        // The first ten links are appended; the eleventh is only tried.
        if (i <= 10) {
            Db->TableDefs().Append(link);
            continue;
        }
        EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Append(link); }), jet::errTooManyDatabases);
        // The error collection's first entry must carry a description naming the limit.
        EXPECT_NE(Engine->Errors().Item(0)->Description().find("at most 10 other files"), std::string::npos);
    }
    // A link made before the refusal still reads its file.
    EXPECT_EQ(Db->OpenRecordset("SELECT Number FROM t10")->Fields().Item(0)->Value().AsInteger(), 10);
    // The refused link must not have been stored.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Item("t11"); }), jet::errItemNotFound);
}

} // namespace
