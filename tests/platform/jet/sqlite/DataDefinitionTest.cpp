/*
 * Checks that data-definition statements run through Execute leave the same catalog as tables,
 * indexes and relations built through the TableDefs, Indexes and Relations collections. These
 * statements are CREATE TABLE, CREATE INDEX, ALTER TABLE, DROP and stored queries. Describe and
 * DescribeRelations flatten a definition into one text, so two definitions are compared with a
 * single EXPECT_EQ, and Numbers reads a counter column in Name order. Each test works on the
 * fixture's Db, whose file is test.mdb; several close and reopen it, or edit its SQLite catalog
 * directly, to show what the file itself keeps. Refused statements are checked both for their
 * error number and for leaving the catalog unchanged.
 */
#include "tests/platform/jet/JetFixture.h"

#include <sqlite3.h>

using namespace jettest;

namespace {

using DataDefinition = JetFixture;

// Everything a table definition holds, as one text to compare.
std::string Describe(const jet::TableDefPtr& table)
{
    // The table name heads the text, so two tables with identical fields still differ unless the
    // caller renames one of them first.
    std::string text = table->Name() + "\n";
    // Fields are listed in collection order, so a table whose columns were declared in another
    // order gives a different text.
    for (int i = 0; i < table->Fields().Count(); ++i) {
        jet::FieldPtr field = table->Fields().Item(i);
        // Type, size and attributes are printed as raw numbers; "required" appears only when set,
        // and the default is quoted with single quotes so an empty default still shows as ''.
        text += " field " + field->Name() + " type " + std::to_string(field->Type()) + " size "
            + std::to_string(field->Size()) + " attributes " + std::to_string(field->Attributes())
            + (field->Required() ? " required" : "") + " default '" + field->DefaultValue() + "'\n";
    }
    // Indexes follow the fields in collection order, each on one line with its key fields in key
    // order.
    for (int i = 0; i < table->Indexes().Count(); ++i) {
        jet::IndexPtr index = table->Indexes().Item(i);
        // A primary index is printed with both flags, for example " index PrimaryKey primary
        // unique a", because Primary and Unique are read separately.
        text += " index " + index->Name() + (index->Primary() ? " primary" : "") + (index->Unique() ? " unique" : "");
        for (int j = 0; j < index->Fields().Count(); ++j)
            text += " " + index->Fields().Item(j)->Name()
                + (index->Fields().Item(j)->Attributes() & jet::dbDescending ? " desc" : "");
        text += "\n";
    }
    return text;
}

TEST_F(DataDefinition, CreateTableGivesTheSameDefinitionAsTableDefs)
{
    // One CREATE TABLE covers every type keyword, a named primary key, NOT NULL, defaults and a
    // two-field UNIQUE constraint; WITH COMPRESSION leaves nothing that Describe prints.
    Db->Execute("CREATE TABLE Made (Id COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, Code TEXT(12) NOT NULL, "
                "Name TEXT, Amount CURRENCY DEFAULT 0, Paid BIT DEFAULT False, Placed DATETIME, Notes MEMO, "
                "Picture LONGBINARY, Tag GUID, Ratio DOUBLE, Small SHORT, Tiny BYTE, Raw BINARY(8), "
                "Note TEXT(20) DEFAULT \"none\" WITH COMPRESSION, CONSTRAINT ByCode UNIQUE (Code, Tiny));");
    // ByDate is created after the table, as the third index, so the built table must also add its
    // third index only after it is stored.
    Db->Execute("CREATE INDEX ByDate ON Made (Placed DESC, Amount)");

    jet::TableDefPtr table = Db->CreateTableDef("Built");
    // Each keyword's TableDefs equivalent, in the CREATE TABLE order; TEXT with no size has to
    // match a built text field of 255.
    const std::tuple<const char*, int, int> fields[] = {
        {"Id", jet::dbLong, 0},         {"Code", jet::dbText, 12},    {"Name", jet::dbText, 255},
        {"Amount", jet::dbCurrency, 0}, {"Paid", jet::dbBoolean, 0},  {"Placed", jet::dbDate, 0},
        {"Notes", jet::dbMemo, 0},      {"Picture", jet::dbLongBinary, 0}, {"Tag", jet::dbGUID, 0},
        {"Ratio", jet::dbDouble, 0},    {"Small", jet::dbInteger, 0}, {"Tiny", jet::dbByte, 0},
        {"Raw", jet::dbBinary, 8},      {"Note", jet::dbText, 20},
    };
    // CreateField gets size 0 for fixed-size types, leaving their size to the type.
    for (const auto& [name, type, size] : fields)
        table->Fields().Append(table->CreateField(name, type, size));
    // COUNTER must come out as a Long field with the auto-increment attribute, not as a type of
    // its own.
    table->Fields().Item("Id")->SetAttributes(jet::dbAutoIncrField);
    table->Fields().Item("Code")->SetRequired(true);
    table->Fields().Item("Amount")->SetDefaultValue("0");
    table->Fields().Item("Paid")->SetDefaultValue("False");
    // The default is kept with its quotes, just as DEFAULT "none" was written in the statement.
    table->Fields().Item("Note")->SetDefaultValue("\"none\"");
    // Builds an index whose keys are (field, descending) pairs, in the order given, and appends it
    // to the table still being built.
    auto addIndex = [&](const char* name, bool primary, bool unique, std::vector<std::pair<const char*, bool>> keys) {
        jet::IndexPtr index = table->CreateIndex(name);
        index->SetPrimary(primary);
        index->SetUnique(unique);
        for (const auto& [field, descending] : keys) {
            jet::FieldPtr key = index->CreateField(field);
            if (descending)
                key->SetAttributes(jet::dbDescending);
            index->Fields().Append(key);
        }
        table->Indexes().Append(index);
    };
    // "PrimaryKey" is the CONSTRAINT name given in CREATE TABLE, so the two index lists line up by
    // name.
    addIndex("PrimaryKey", true, true, {{"Id", false}});
    addIndex("ByCode", false, true, {{"Code", false}, {"Tiny", false}});
    // Appending stores the table; the stored copy is fetched again so the next index is added to
    // the table as saved, the way CREATE INDEX adds to a table that already exists.
    Db->TableDefs().Append(table);
    jet::TableDefPtr stored = Db->TableDefs().Item("Built");
    jet::IndexPtr byDate = stored->CreateIndex("ByDate");
    jet::FieldPtr placed = byDate->CreateField("Placed");
    placed->SetAttributes(jet::dbDescending);
    byDate->Fields().Append(placed);
    byDate->Fields().Append(byDate->CreateField("Amount"));
    stored->Indexes().Append(byDate);

    // Both tables are described from the catalog, after the fact, rather than from the objects
    // that built them.
    std::string made = Describe(Db->TableDefs().Item("Made"));
    std::string built = Describe(Db->TableDefs().Item("Built"));
    // "Made" is 4 characters, so the name line becomes "Built"; after that, any difference left
    // comes from fields or indexes.
    made.replace(0, 4, "Built");
    EXPECT_EQ(made, built);

    // The defaults and the numbering work as the definitions say.
    Db->Execute("INSERT INTO Made (Code) VALUES (\"A\")");
    jet::RecordsetPtr rows = Db->OpenRecordset("SELECT Id, Amount, Paid, Note FROM Made", jet::dbOpenSnapshot);
    EXPECT_EQ(rows->Fields().Item("Id")->Value().AsInteger(), 1);
    EXPECT_EQ(rows->Fields().Item("Amount")->Value().AsDouble(), 0.0);
    EXPECT_EQ(rows->Fields().Item("Paid")->Value(), jet::Variant(false));
    // The stored default is "\"none\"" with quotes, but the value a row gets is the bare text
    // none.
    EXPECT_EQ(rows->Fields().Item("Note")->Value().AsString(), "none");
}

// A field of a fixed-size type reports the bytes a value takes, whether
// CREATE TABLE, ALTER TABLE or TableDefs made it and whatever size it was
// given; text and binary fields keep theirs.
TEST_F(DataDefinition, FieldsOfFixedSizeTypesReportTheirSizeHoweverTheyWereMade)
{
    // One column of every type, with text and binary given sizes, so the list works both as a
    // CREATE TABLE body and, piece by piece, as ALTER TABLE columns.
    const std::string sized = "Tick BIT, Tiny BYTE, Small SHORT, Whole LONG, Money CURRENCY, Ratio SINGLE, "
                              "Measure DOUBLE, Placed DATETIME, Tag GUID, Code TEXT(12), Raw BINARY(8), Notes MEMO, "
                              "Picture LONGBINARY";
    // Fixed-size types report their own byte counts, MEMO and LONGBINARY report 0, and TEXT(12)
    // and BINARY(8) keep the sizes declared.
    const std::string expected = "Tick 1 Tiny 1 Small 2 Whole 4 Money 8 Ratio 4 Measure 8 Placed 8 Tag 16 Code 12 "
                                 "Raw 8 Notes 0 Picture 0";
    // Reads "name size" pairs from the stored definition, in field order, in the same format as
    // expected.
    const auto sizes = [&](const std::string& table) {
        std::string text;
        jet::TableDefPtr stored = Db->TableDefs().Item(table);
        for (int i = 0; i < stored->Fields().Count(); ++i)
            text += (i ? " " : "") + stored->Fields().Item(i)->Name() + " "
                + std::to_string(stored->Fields().Item(i)->Size());
        return text;
    };
    Db->Execute("CREATE TABLE Made (" + sized + ")");
    EXPECT_EQ(sizes("Made"), expected);

    // The table needs one column to exist; Id is dropped once the others are added, so the field
    // list then matches Made.
    Db->Execute("CREATE TABLE Grown (Id LONG)");
    std::string columns = sized;
    // Splits the list at each ", ": at=0 finds "Tick BIT", then at moves past the separator; for
    // the last piece find gives npos, min turns it into the length, and at then runs past the end
    // and stops the loop.
    for (std::size_t at = 0, next; at < columns.size(); at = next + 2) {
        next = std::min(columns.find(", ", at), columns.size());
        Db->Execute("ALTER TABLE Grown ADD COLUMN " + columns.substr(at, next - at));
    }
    Db->Execute("ALTER TABLE Grown DROP COLUMN Id");
    EXPECT_EQ(sizes("Grown"), expected);

    // Fixed-size fields are built with a size of 0 and then of 10; neither may change the size
    // reported.
    for (const int given : {0, 10}) {
        const std::string name = "Built" + std::to_string(given);
        jet::TableDefPtr table = Db->CreateTableDef(name);
        jet::TableDefPtr made = Db->TableDefs().Item("Made");
        for (int i = 0; i < made->Fields().Count(); ++i) {
            const jet::FieldPtr field = made->Fields().Item(i);
            // Only these four types carry a size of their own; every other type gets the test
            // size.
            const bool keepsItsSize = field->Type() == jet::dbText || field->Type() == jet::dbBinary
                || field->Type() == jet::dbMemo || field->Type() == jet::dbLongBinary;
            table->Fields().Append(table->CreateField(field->Name(), field->Type(), keepsItsSize ? field->Size() : given));
        }
        Db->TableDefs().Append(table);
        EXPECT_EQ(sizes(name), expected) << given;
    }

    // Changing a column's type also changes its size: TEXT(12) becomes a 4-byte LONG.
    Db->Execute("ALTER TABLE Made ALTER COLUMN Code LONG");
    EXPECT_EQ(Db->TableDefs().Item("Made")->Fields().Item("Code")->Size(), 4);
    // A recordset's field reports the same fixed size as the table definition.
    EXPECT_EQ(Db->OpenRecordset("Made")->Fields().Item("Money")->Size(), 8);
}

// Every relation of a database, as one text to compare.
std::string DescribeRelations(const jet::DatabasePtr& db)
{
    std::string text;
    for (int i = 0; i < db->Relations().Count(); ++i) {
        jet::RelationPtr relation = db->Relations().Item(i);
        text += relation->Name() + ": " + relation->Table() + " -> " + relation->ForeignTable() + " attributes "
            + std::to_string(relation->Attributes());
        for (int j = 0; j < relation->Fields().Count(); ++j)
            text += " " + relation->Fields().Item(j)->Name() + "=" + relation->Fields().Item(j)->ForeignName();
        text += "\n";
    }
    return text;
}

// Foreign keys of CREATE TABLE and ALTER TABLE make the relations a caller
// of Relations makes, with the same tables, fields and indexes, in a file
// that keeps them.
TEST_F(DataDefinition, ForeignKeysGiveTheSameRelationsAsTheRelationsCollection)
{
    // Customers has a unique (Region, Code) pair, so it can be the target of a two-field foreign
    // key.
    Db->Execute("CREATE TABLE Customers (Id COUNTER PRIMARY KEY, Region TEXT(4) NOT NULL, Code TEXT(8) NOT NULL, "
                "CONSTRAINT ByRegion UNIQUE (Region, Code))");
    // The unnamed REFERENCES gets a generated relation name, expected below as CustomersOrders;
    // with no column list it refers to the primary key, Id.
    Db->Execute("CREATE TABLE Orders (Id COUNTER PRIMARY KEY, Customer LONG REFERENCES Customers ON DELETE CASCADE, "
                "Region TEXT(4), Code TEXT(8), CONSTRAINT OrderRegion FOREIGN KEY (Region, Code) REFERENCES "
                "Customers (Region, Code) ON UPDATE CASCADE ON DELETE NO ACTION)");
    // A constraint added with a new column, with no ON clauses, is expected with attributes 0.
    Db->Execute("ALTER TABLE Orders ADD COLUMN Payer LONG CONSTRAINT OrderPayer REFERENCES Customers (Id)");
    Db->Execute("ALTER TABLE Orders ADD CONSTRAINT Both FOREIGN KEY (Payer) REFERENCES Customers ON UPDATE CASCADE "
                "ON DELETE CASCADE");

    // A second, new file gets the same schema through the collections only, so the relations in
    // both files can be compared.
    jet::DatabasePtr built = Workspace->CreateDatabase(PathOf("built.mdb"), ";LANGID=0x0409;CP=1252;COUNTRY=0");
    jet::TableDefPtr customers = built->CreateTableDef("Customers");
    customers->Fields().Append(customers->CreateField("Id", jet::dbLong));
    customers->Fields().Item("Id")->SetAttributes(jet::dbAutoIncrField);
    for (const char* name : {"Region", "Code"}) {
        // name[0] picks the size: Region gets 4 and Code gets 8, matching TEXT(4) and TEXT(8).
        customers->Fields().Append(customers->CreateField(name, jet::dbText, name[0] == 'R' ? 4 : 8));
        customers->Fields().Item(name)->SetRequired(true);
    }
    // Every index built here is unique; only the primary flag and the keys vary.
    auto addIndex = [](const jet::TableDefPtr& table, const char* name, bool primary, std::vector<const char*> keys) {
        jet::IndexPtr index = table->CreateIndex(name);
        index->SetPrimary(primary);
        index->SetUnique(true);
        for (const char* key : keys)
            index->Fields().Append(index->CreateField(key));
        table->Indexes().Append(index);
    };
    addIndex(customers, "PrimaryKey", true, {"Id"});
    addIndex(customers, "ByRegion", false, {"Region", "Code"});
    built->TableDefs().Append(customers);
    jet::TableDefPtr orders = built->CreateTableDef("Orders");
    orders->Fields().Append(orders->CreateField("Id", jet::dbLong));
    orders->Fields().Item("Id")->SetAttributes(jet::dbAutoIncrField);
    orders->Fields().Append(orders->CreateField("Customer", jet::dbLong));
    orders->Fields().Append(orders->CreateField("Region", jet::dbText, 4));
    orders->Fields().Append(orders->CreateField("Code", jet::dbText, 8));
    addIndex(orders, "PrimaryKey", true, {"Id"});
    built->TableDefs().Append(orders);
    // Payer is appended to the stored Orders table, after it was saved, just as ALTER TABLE ADD
    // COLUMN adds it.
    built->TableDefs().Item("Orders")->Fields().Append(built->TableDefs().Item("Orders")->CreateField("Payer", jet::dbLong));
    auto relate = [&](const char* name, int attributes, std::vector<std::pair<const char*, const char*>> fields) {
        jet::RelationPtr relation = built->CreateRelation(name, "Customers", "Orders", attributes);
        for (const auto& [key, reference] : fields) {
            jet::FieldPtr field = relation->CreateField(key);
            field->SetForeignName(reference);
            relation->Fields().Append(field);
        }
        built->Relations().Append(relation);
    };
    // Each relation pairs a Customers field with the Orders field named by SetForeignName.
    relate("CustomersOrders", jet::dbRelationDeleteCascade, {{"Id", "Customer"}});
    relate("OrderRegion", jet::dbRelationUpdateCascade, {{"Region", "Region"}, {"Code", "Code"}});
    relate("OrderPayer", 0, {{"Id", "Payer"}});
    // The attributes are OR-ed: with 256 for update cascade and 4096 for delete cascade as
    // expected below, Both shows 4352.
    relate("Both", jet::dbRelationUpdateCascade | jet::dbRelationDeleteCascade, {{"Id", "Payer"}});

    // The relations are listed by name, even though the built file appended them in another order.
    const std::string relations = DescribeRelations(Db);
    EXPECT_EQ(relations,
              "Both: Customers -> Orders attributes 4352 Id=Payer\n"
              "CustomersOrders: Customers -> Orders attributes 4096 Id=Customer\n"
              "OrderPayer: Customers -> Orders attributes 0 Id=Payer\n"
              "OrderRegion: Customers -> Orders attributes 256 Region=Region Code=Code\n");
    // The built file must list the same relations, in the same order, with the same attributes and
    // field pairs.
    EXPECT_EQ(DescribeRelations(built), relations);
    // The tables must match as well, indexes included, so foreign keys may not add indexes that
    // the built tables lack.
    for (const char* table : {"Customers", "Orders"})
        EXPECT_EQ(Describe(Db->TableDefs().Item(table)), Describe(built->TableDefs().Item(table))) << table;

    // Both files keep them, and the relations hold in both.
    Db->Close();
    // Both files are closed before reopening, so what is read back is only what each file stored.
    built->Close();
    for (const char* file : {"test.mdb", "built.mdb"}) {
        jet::DatabasePtr reopened = Workspace->OpenDatabase(PathOf(file), false, false, "");
        EXPECT_EQ(DescribeRelations(reopened), relations) << file;
        // No customer row exists, so an order naming customer 7 breaks CustomersOrders in either
        // file.
        EXPECT_EQ(ErrorOf([&] { reopened->Execute("INSERT INTO Orders (Customer) VALUES (7)"); }),
                  jet::errRelatedRecordRequired)
            << file;
        reopened->Close();
    }
}

// Dropping a foreign key's constraint takes its relation away; the other
// table's constraints are not this table's to drop.
TEST_F(DataDefinition, DropConstraintTakesAwayARelationOfTheTable)
{
    Db->Execute("CREATE TABLE p (Id LONG PRIMARY KEY)");
    Db->Execute("CREATE TABLE c (Id LONG, Parent LONG, CONSTRAINT ToParent FOREIGN KEY (Parent) REFERENCES p)");
    Db->Execute("CREATE TABLE other (Id LONG)");
    // ToParent belongs to c, so naming it on another table is refused with this number.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("ALTER TABLE other DROP CONSTRAINT ToParent"); }), 3371);
    // p cannot be dropped while ToParent still refers to it.
    EXPECT_EQ(ErrorOf([&] { Db->Execute("DROP TABLE p"); }), 3281);
    Db->Execute("ALTER TABLE c DROP CONSTRAINT ToParent");
    // Dropping the constraint removes its relation from Relations as well.
    EXPECT_EQ(Db->Relations().Count(), 0);
    // With the relation gone, a Parent that matches no row in p is accepted and p can be dropped.
    Db->Execute("INSERT INTO c (Id, Parent) VALUES (1, 99)");
    Db->Execute("DROP TABLE p");
}

TEST_F(DataDefinition, IndexOptionsAndUnnamedKeys)
{
    // An unnamed PRIMARY KEY becomes an index named PrimaryKey, and a column's UNIQUE becomes an
    // index named after that column.
    Db->Execute("CREATE TABLE t (a LONG PRIMARY KEY, b TEXT(10) UNIQUE, c LONG, d LONG)");
    Db->Execute("CREATE UNIQUE INDEX Both ON t (c, d) WITH DISALLOW NULL");
    Db->Execute("CREATE INDEX JustD ON t (d) WITH IGNORE NULL");
    // DISALLOW NULL marks both key fields c and d required; IGNORE NULL adds no flag that Describe
    // prints.
    EXPECT_EQ(Describe(Db->TableDefs().Item("t")),
              "t\n"
              " field a type 4 size 4 attributes 1 default ''\n"
              " field b type 10 size 10 attributes 2 default ''\n"
              " field c type 4 size 4 attributes 1 required default ''\n"
              " field d type 4 size 4 attributes 1 required default ''\n"
              " index PrimaryKey primary unique a\n"
              " index b unique b\n"
              " index Both unique c d\n"
              " index JustD d\n");
    Db->Execute("CREATE TABLE u (x LONG)");
    // WITH PRIMARY on CREATE INDEX also makes the index unique.
    Db->Execute("CREATE INDEX k ON u (x) WITH PRIMARY");
    jet::IndexPtr key = Db->TableDefs().Item("u")->Indexes().Item("k");
    EXPECT_TRUE(key->Primary());
    EXPECT_TRUE(key->Unique());
}

TEST_F(DataDefinition, AlterTableAddsChangesAndDropsColumnsAndConstraints)
{
    Db->Execute("CREATE TABLE t (a LONG, b TEXT(10))");
    // b holds numeric text, so the later change of type to LONG can convert every row.
    Db->Execute("INSERT INTO t (a, b) VALUES (1, \"12\")");
    Db->Execute("INSERT INTO t (a, b) VALUES (2, \"345\")");
    Db->Execute("ALTER TABLE t ADD COLUMN c DATETIME");
    Db->Execute("ALTER TABLE t ADD d TEXT(5) DEFAULT \"x\"");
    Db->Execute("ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)");
    // The type change runs after the primary key is added and must keep that index.
    Db->Execute("ALTER TABLE t ALTER COLUMN b LONG");
    jet::TableDefPtr table = Db->TableDefs().Item("t");
    EXPECT_EQ(table->Fields().Item("b")->Type(), jet::dbLong);
    EXPECT_TRUE(table->Indexes().Item("pk")->Primary());
    jet::RecordsetPtr rows = Db->OpenRecordset("SELECT b FROM t ORDER BY a", jet::dbOpenSnapshot);
    // Ordered by a, the first row's "12" comes back as the number 12.
    EXPECT_EQ(rows->Fields().Item("b")->Value().AsInteger(), 12);

    Db->Execute("ALTER TABLE t DROP CONSTRAINT pk");
    Db->Execute("ALTER TABLE t DROP COLUMN c");
    // With pk and c gone, the table has no indexes; d keeps its default as written, quotes
    // included.
    EXPECT_EQ(Describe(Db->TableDefs().Item("t")),
              "t\n"
              " field a type 4 size 4 attributes 1 default ''\n"
              " field b type 4 size 4 attributes 1 default ''\n"
              " field d type 10 size 5 attributes 2 default '\"x\"'\n");
    Db->Execute("DROP TABLE t");
    // After DROP TABLE, looking the table up fails instead of returning an empty definition.
    EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Item("t"); }), jet::errItemNotFound);
}

// A refused statement changes nothing and names the old engine's error.
TEST_F(DataDefinition, RefusalsCarryTheEngineNumbersAndChangeNothing)
{
    Db->Execute("CREATE TABLE t (a LONG, b TEXT(10), CONSTRAINT pk PRIMARY KEY (a))");
    Db->Execute("INSERT INTO t (a, b) VALUES (1, \"one\")");
    // Both rows share b = "one", so a unique index on b fails; since "one" is not a number,
    // changing b to LONG fails too.
    Db->Execute("INSERT INTO t (a, b) VALUES (2, \"one\")");
    const std::string before = Describe(Db->TableDefs().Item("t"));
    // Each statement is paired with the error number it must raise.
    const std::pair<const char*, int> cases[] = {
        {"CREATE TABLE t (x LONG)", jet::errTableExists},
        {"CREATE TABLE n (x LONG", 3290},
        {"CREATE TABLE n (x NOSUCHTYPE)", 3292},
        {"CREATE TABLE n (x LONG, CONSTRAINT)", 3289},
        {"CREATE TABLE n (x TEXT(300))", jet::errInvalidArgument},
        {"CREATE TABLE n (x LONG, x TEXT)", 3191},
        {"CREATE TABLE n (x LONG, y TEXT(10) REFERENCES t (b))", 3372},
        {"CREATE TABLE n (x LONG, CONSTRAINT f FOREIGN KEY (x) REFERENCES t (a, b))", 3368},
        {"CREATE TABLE n (x TEXT(5) REFERENCES t)", 3368},
        {"CREATE TABLE n (x LONG REFERENCES missing)", 3371},
        {"CREATE TABLE n (x LONG REFERENCES t (a) ON DELETE RESTRICT)", 3289},
        {"CREATE TABLE n (x LONG, FOREIGN (x) REFERENCES t (a))", 3289},
        {"ALTER TABLE t ADD CONSTRAINT f FOREIGN KEY (a) REFERENCES nowhere (a)", 3371},
        {"CREATE TABLE n (x COUNTER(10, 0))", jet::errInvalidArgument},
        {"CREATE TABLE n (x COUNTER(10))", 3292},
        {"CREATE TABLE n (x COUNTER(1.5, 1))", 3292},
        {"ALTER TABLE t ALTER COLUMN a COUNTER(5, 5)", jet::errInvalidOperation},
        {"CREATE TABLE n (x LONG, y LONG, CONSTRAINT k PRIMARY KEY (x), CONSTRAINT j PRIMARY KEY (y))", 3283},
        {"CREATE INDEX ix ON missing (a)", 3371},
        {"CREATE INDEX ix t (a)", 3291},
        {"CREATE UNIQUE INDEX ix ON t (b)", jet::errDuplicateKey},
        {"CREATE INDEX pk ON t (b)", 3284},
        {"CREATE INDEX ix ON t (a) WITH PRIMARY", 3283},
        {"ALTER TABLE t ADD COLUMN A LONG", 3380},
        {"ALTER TABLE t ADD COLUMN z LONG NOT NULL", jet::errRequired},
        {"ALTER TABLE t ALTER COLUMN b LONG", jet::errTypeConversion},
        {"ALTER TABLE t ALTER COLUMN b TEXT(2)", jet::errFieldTooSmall},
        {"ALTER TABLE t DROP COLUMN a", 3280},
        {"ALTER TABLE t DROP CONSTRAINT nothing", 3371},
        {"ALTER TABLE t RENAME b TO c", 3293},
        {"ALTER TABLE missing ADD COLUMN c LONG", 3371},
        {"ALTER TABLE t ADD COLUMN c LONG, d LONG", 3293},
    };
    // After each refusal, t must be unchanged and no table n may exist, so a statement cannot fail
    // partway and leave half its work.
    for (const auto& [statement, number] : cases) {
        EXPECT_EQ(ErrorOf([&] { Db->Execute(statement); }), number) << statement;
        EXPECT_EQ(Describe(Db->TableDefs().Item("t")), before) << statement;
        EXPECT_EQ(ErrorOf([&] { Db->TableDefs().Item("n"); }), jet::errItemNotFound) << statement;
    }
    jet::RecordsetPtr rows = Db->OpenRecordset("SELECT b FROM t ORDER BY a", jet::dbOpenSnapshot);
    EXPECT_EQ(rows->Fields().Item("b")->Value().AsString(), "one");
}

// The numbers new rows get from a field declared COUNTER(first, step).
std::vector<int> Numbers(const jet::DatabasePtr& db, const std::string& table)
{
    std::vector<int> numbers;
    // Ordering by Name gives insertion order, since every test names its rows in alphabetical
    // order.
    for (jet::RecordsetPtr rs = db->OpenRecordset("SELECT Id FROM " + table + " ORDER BY Name", jet::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        numbers.push_back(rs->Fields().Item(0)->Value().AsInteger());
    return numbers;
}

TEST_F(DataDefinition, CounterFieldsNumberFromTheirFirstNumberByTheirStep)
{
    // COUNTER(100, 10) starts at 100 and steps by 10; AUTOINCREMENT takes the same form and may
    // count down.
    Db->Execute("CREATE TABLE up (Id COUNTER(100, 10) PRIMARY KEY, Name TEXT(10))");
    Db->Execute("CREATE TABLE down (Id AUTOINCREMENT(-1, -2), Name TEXT(10))");
    for (const char* name : {"a", "b", "c"}) {
        Db->Execute(std::string("INSERT INTO up (Name) VALUES (\"") + name + "\")");
        Db->Execute(std::string("INSERT INTO down (Name) VALUES (\"") + name + "\")");
    }
    EXPECT_EQ(Numbers(Db, "up"), (std::vector<int>{100, 110, 120}));
    // Starting at -1 and stepping by -2 gives -1, -3, -5.
    EXPECT_EQ(Numbers(Db, "down"), (std::vector<int>{-1, -3, -5}));
    // A number given further along moves the numbering past it.
    Db->Execute("INSERT INTO up (Id, Name) VALUES (500, \"d\")");
    // After 500 is given, e gets 510 rather than 130.
    Db->Execute("INSERT INTO up (Name) VALUES (\"e\")");
    // The file keeps the step.
    Db->Close();
    // Reopening drops whatever the engine held in memory, so f's 520 shows that the file keeps the
    // step and the last number.
    Db = Workspace->OpenDatabase(PathOf("test.mdb"));
    Db->Execute("INSERT INTO up (Name) VALUES (\"f\")");
    EXPECT_EQ(Numbers(Db, "up"), (std::vector<int>{100, 110, 120, 500, 510, 520}));
    // The counter is stored as a field with the auto-increment attribute, not as a type of its
    // own.
    EXPECT_EQ(Db->TableDefs().Item("up")->Fields().Item("Id")->Attributes() & jet::dbAutoIncrField,
              jet::dbAutoIncrField);
    // ALTER COLUMN with COUNTER(n, step) restarts the numbering; a column
    // added to a table with rows numbers from its first number too.
    Db->Execute("ALTER TABLE down ALTER COLUMN Id COUNTER(1000, 5)");
    Db->Execute("INSERT INTO down (Name) VALUES (\"d\")");
    Db->Execute("INSERT INTO down (Name) VALUES (\"e\")");
    EXPECT_EQ(Numbers(Db, "down"), (std::vector<int>{-1, -3, -5, 1000, 1005}));
    Db->Execute("CREATE TABLE later (Name TEXT(10))");
    Db->Execute("INSERT INTO later (Name) VALUES (\"a\")");
    // later already has a row when the counter is added; row b's 7 shows the first number is also
    // used after the column is added.
    Db->Execute("ALTER TABLE later ADD COLUMN Id COUNTER(7, 7)");
    Db->Execute("INSERT INTO later (Name) VALUES (\"b\")");
    EXPECT_EQ(Db->OpenRecordset("SELECT Id FROM later WHERE Name = \"b\"")->Fields().Item(0)->Value().AsInteger(), 7);

    // Compacting keeps the numbering going from the last number kept, and
    // starts an emptied table at its first number again.
    Db->Execute("DELETE * FROM down");
    Db->Close();
    // Compacting writes a new file; the tests go on with that one.
    Engine->CompactDatabase(PathOf("test.mdb"), PathOf("compact.mdb"));
    Db = Workspace->OpenDatabase(PathOf("compact.mdb"));
    Db->Execute("INSERT INTO up (Name) VALUES (\"g\")");
    Db->Execute("INSERT INTO down (Name) VALUES (\"a\")");
    // up continues from its last number: 520 plus 10 is 530.
    EXPECT_EQ(Numbers(Db, "up").back(), 530);
    // Only row a is left in down after the delete, and it gets 1000, the first number set by ALTER
    // COLUMN.
    EXPECT_EQ(Numbers(Db, "down"), (std::vector<int>{1000}));
}

// A file made before steps were kept has no place for them in its catalog;
// it still opens, and takes a step when one is first declared.
TEST_F(DataDefinition, FilesWithoutStepsInTheirCatalogTakeThem)
{
    Db->Execute("CREATE TABLE old (Id COUNTER, Name TEXT(10))");
    Db->Execute("INSERT INTO old (Name) VALUES (\"a\")");
    Db->Close();
    sqlite3* raw = nullptr;
    // The file is opened with SQLite directly to edit the engine's catalog table.
    ASSERT_EQ(sqlite3_open(PathOf("test.mdb").c_str(), &raw), SQLITE_OK);
    // Dropping Start and Increment from "jet.columns" leaves a catalog with no place to store a
    // first number or a step.
    EXPECT_EQ(sqlite3_exec(raw, "ALTER TABLE \"jet.columns\" DROP COLUMN Increment; "
                                "ALTER TABLE \"jet.columns\" DROP COLUMN Start",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // The file must still open, and a plain counter must still step by 1.
    Db = Workspace->OpenDatabase(PathOf("test.mdb"));
    Db->Execute("INSERT INTO old (Name) VALUES (\"b\")");
    EXPECT_EQ(Numbers(Db, "old"), (std::vector<int>{1, 2}));
    // The first counter with a first number and a step is declared in this file.
    Db->Execute("CREATE TABLE stepped (Id COUNTER(10, 2), Name TEXT(10))");
    Db->Execute("INSERT INTO stepped (Name) VALUES (\"a\")");
    Db->Execute("INSERT INTO stepped (Name) VALUES (\"b\")");
    // Declaring the stepped table must not change old, which goes on to 3.
    Db->Execute("INSERT INTO old (Name) VALUES (\"c\")");
    EXPECT_EQ(Numbers(Db, "stepped"), (std::vector<int>{10, 12}));
    EXPECT_EQ(Numbers(Db, "old"), (std::vector<int>{1, 2, 3}));
}

// Statements go through stored queries too, and survive a reopened file.
TEST_F(DataDefinition, StoredQueriesRunDataDefinitionAndTheFileKeepsIt)
{
    // Bracketed names with spaces must pass through a stored query's text and end up as the table
    // and field names.
    Db->CreateQueryDef("MakeIt", "CREATE TABLE [Two Words] ([First Name] TEXT(30) NOT NULL, Age SHORT)");
    // The stored query is run with Execute, not opened as a recordset.
    Db->QueryDefs().Item("MakeIt")->Execute();
    Db->Close();
    // The table is read from the reopened file, so size, required flag and type must all have been
    // stored.
    auto db = Workspace->OpenDatabase(PathOf("test.mdb"));
    jet::TableDefPtr table = db->TableDefs().Item("Two Words");
    EXPECT_EQ(table->Fields().Item("First Name")->Size(), 30);
    EXPECT_TRUE(table->Fields().Item("First Name")->Required());
    EXPECT_EQ(table->Fields().Item("Age")->Type(), jet::dbInteger);
}

} // namespace
