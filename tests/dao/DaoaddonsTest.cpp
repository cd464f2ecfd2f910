/*
 * Exercises the table-copy helpers, component registration and the engine listing against a config
 * database that the fixture opens fresh for each test. The tests expect that database's config
 * table to hold three fields and three rows. Copies are checked through the DAO table definitions
 * and a snapshot row count. The helpers must return false, and run nothing, for names that would
 * break out of the brackets and for a null database.
 */
#include "dao/Daoaddons.h"

#include "DaoTestFixture.h"

#include "dao/DaoDatabase.h"
#include "platform/db/ComponentRegistry.h"

using namespace daotest;

namespace {

class DaoaddonsTest : public DaoDatabaseTest {
protected:
    void SetUp() override
    {
        DaoDatabaseTest::SetUp();
        // The helpers take the raw DAO object, while errors such as errTableExists are read back
        // through the wrapper kept in Database.
        Database = OpenConfigDatabase(3);
        Db = Database->DatabaseObject;
    }

    long RowCount(const std::string& table)
    {
        // The name is placed between brackets so that names with spaces or double quotes work; the
        // tests pass no name containing ']' to this helper.
        return Db->OpenRecordset("SELECT * FROM [" + table + "]", jet::dbOpenSnapshot)->RecordCount();
    }

    std::unique_ptr<TDaoDatabase> Database;
    jet::DatabasePtr Db;
};

TEST_F(DaoaddonsTest, CopyTableStructureMakesAnEmptyTableWithTheSourcesFields)
{
    // Only the structure is copied: three fields, OptionValue keeping its size of 250, and no
    // rows.
    EXPECT_TRUE(CopyTableStructure(Db, "config", "config copy"));
    const jet::TableDefPtr copy = Db->TableDefs().Item("config copy");
    EXPECT_EQ(copy->Fields().Count(), 3);
    EXPECT_EQ(copy->Fields().Item("OptionValue")->Size(), 250);
    EXPECT_EQ(RowCount("config copy"), 0);
    // Onto an existing name the statement fails: false, and the error kept.
    EXPECT_FALSE(CopyTableStructure(Db, "config", "config copy"));
    EXPECT_EQ(Database->GetLastDaoError().Number, jet::errTableExists);
}

TEST_F(DaoaddonsTest, CopyTableAppendsTheRowsToAnExistingTable)
{
    ASSERT_TRUE(CopyTableStructure(Db, "config", "backup"));
    EXPECT_TRUE(CopyTable(Db, "config", "backup"));
    EXPECT_TRUE(CopyTable(Db, "config", "backup"));
    // Two appends of the three config rows give 3 + 3 = 6, so a second copy adds rows rather than
    // replacing them.
    EXPECT_EQ(RowCount("backup"), 6);
    EXPECT_FALSE(CopyTable(Db, "config", "missing"));
    EXPECT_FALSE(CopyTable(nullptr, "config", "backup"));
}

TEST_F(DaoaddonsTest, NamesTheBracketsCannotHoldAreRefusedAsFalse)
{
    for (const std::string& name : {std::string("a]; DROP TABLE config; --"), std::string("a]"), std::string("]")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CopyTableStructure(Db, "config", name));
        EXPECT_FALSE(CopyTableStructure(Db, name, "x"));
        EXPECT_FALSE(CopyTable(Db, name, "config"));
        EXPECT_FALSE(CopyTable(Db, "config", name));
    }
    // The refused names reached nothing: config still has its three rows and no table named x was
    // created.
    EXPECT_EQ(RowCount("config"), 3);
    EXPECT_EQ(Database->TableNames.IndexOf("x"), -1);
}

// Between brackets a double quote is only a character of the name.
TEST_F(DaoaddonsTest, NamesHoldingADoubleQuoteAreCopiedBothWays)
{
    ASSERT_TRUE(CopyTableStructure(Db, "config", "Odd\"Name"));
    EXPECT_EQ(Db->TableDefs().Item("Odd\"Name")->Fields().Count(), 3);
    EXPECT_TRUE(CopyTable(Db, "config", "Odd\"Name"));
    EXPECT_EQ(RowCount("Odd\"Name"), 3);
    ASSERT_TRUE(CopyTableStructure(Db, "Odd\"Name", "\"Quoted\""));
    EXPECT_TRUE(CopyTable(Db, "Odd\"Name", "\"Quoted\""));
    EXPECT_EQ(RowCount("\"Quoted\""), 3);
    EXPECT_EQ(RowCount("config"), 3);
}

TEST_F(DaoaddonsTest, RegisterPutsTheDatabaseComponentOnTheDataAccessPage)
{
    Register();
    EXPECT_EQ(ComponentPage("TDaoDatabase"), "Data Access");
    TComponent owner;
    auto* created = dynamic_cast<TDaoDatabase*>(CreateComponent("TDaoDatabase", &owner));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Owner(), &owner);
    EXPECT_EQ(CreateComponent("TNoSuchComponent"), nullptr);
}

TEST(Daoaddons, GetAllDaoEnginesListsEachCreatableVersionOnce)
{
    const struct {
        std::vector<std::string> Installed;
        const char* Listed;
    } cases[] = {
        {{}, ""},
        {{"3.6"}, "3.6"},
        // The default engine is the 3.6 one: listed once.
        {{"3.5", "3.6"}, "3.5,3.6"},
    };
    for (const auto& c : cases) {
        ScopedEngineClasses classes(jet::MakeEngineClasses(c.Installed));
        // Each case installs only its listed engine classes for the scope of the loop body, and
        // the empty case gives an empty comma text.
        EXPECT_EQ(GetAllDaoEngines()->CommaText(), c.Listed) << c.Listed;
    }
}

} // namespace
