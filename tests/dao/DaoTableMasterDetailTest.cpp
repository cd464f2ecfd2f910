/*
 * Checks a lines table that follows an orders table through a data source and its MasterFields
 * link. On each move of the master, the detail reopens its recordset on a WHERE condition built
 * from the master's current values. The tests read that condition from the last OpenRecordset call
 * on "lines" that the recording database logged, and compare the items the detail then shows. The
 * fixture builds three orders and four lines; one line belongs to an order 4 that does not yet
 * exist. It wraps the master in a data source but leaves the master closed, so that each test
 * decides how it opens. The tests cover the link forms, Null values, joining the table's own
 * filter, a suspended detail, SQL details with parameters, refused loops, a source found by name
 * when streamed, and lookup fields.
 */
#include "DaoTableFixture.h"

namespace daotabletest {
namespace {

// Stored as the key of order 1 and as the OrderKey of its "bolt" line only, so a link on the key
// finds that one line.
constexpr const char* KeyOne = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* ZeroKey = "{00000000-0000-0000-0000-000000000000}";

// Orders and their lines, a master dataset with its data source and a detail
// table on it.
class DaoTableMasterDetailTest : public DaoTableTest {
protected:
    void SetUp() override
    {
        DaoTableTest::SetUp();
        MakeTable("orders", {{"OrderId", jet::dbLong, 0, true}, {"Customer", jet::dbText, 50}, {"Key", jet::dbGUID}},
                  {"OrderId"});
        // The line on order 4 ("spare") has no Buyer, so it matches a Null customer and shows once
        // an order 4 is added.
        MakeTable("lines", {{"LineId", jet::dbLong, 0, false, jet::dbAutoIncrField},
                            {"OrderId", jet::dbLong},
                            {"Item", jet::dbText, 50},
                            {"Qty", jet::dbInteger},
                            {"Buyer", jet::dbText, 50},
                            {"OrderKey", jet::dbGUID}},
                  {"LineId"});
        Run(std::string("INSERT INTO orders VALUES (1, \"Anna\", {guid ") + KeyOne + "})");
        Run(std::string("INSERT INTO orders VALUES (2, \"Bert\", {guid ") + ZeroKey + "})");
        Run("INSERT INTO orders VALUES (3, NULL, NULL)");
        Run(std::string("INSERT INTO lines (OrderId, Item, Qty, Buyer, OrderKey) ")
            + "VALUES (1, \"bolt\", 5, \"Anna\", {guid " + KeyOne + "})");
        Run("INSERT INTO lines (OrderId, Item, Qty, Buyer) VALUES (1, \"nut\", 1, \"Anna\")");
        Run("INSERT INTO lines (OrderId, Item, Qty, Buyer) VALUES (2, \"gear\", 3, \"Bert\")");
        Run("INSERT INTO lines (OrderId, Item, Qty) VALUES (4, \"spare\", 9)");
        Connect();
        Master = std::make_unique<TDaoTable>();
        Master->SetName("Orders");
        Master->F_Set_Database(Database.get());
        Master->F_Set_TableName("orders");
        // The data source is what the detail tables link to; it shows the master, which is not
        // opened here.
        Source = std::make_unique<TDataSource>();
        Source->SetDataSet(Master.get());
    }

    void TearDown() override
    {
        // Released in the reverse order of their links: the detail points at the source, and the
        // source points at the master.
        Detail.reset();
        Source.reset();
        Master.reset();
        DaoTableTest::TearDown();
    }

    TDaoTable& DetailOn(const std::string& link)
    {
        // Replaces any earlier detail. The link string becomes the single entry of MasterFields,
        // either as "detail -> master" or as "name;".
        Detail = std::make_unique<TDaoTable>();
        Detail->F_Set_Database(Database.get());
        Detail->F_Set_TableName("lines");
        Detail->F_Set_MasterSource(Source.get());
        Detail->F_Set_MasterFields(TStringList{link});
        return *Detail;
    }

    // Walks the detail from its first record, so the detail's cursor ends past its last record.
    Strings Items() { return Values(*Detail, "Item"); }

    // The last recordset opened on the lines.
    std::string LastOpen() const
    {
        // Searches the recorded calls from the newest backwards, keeping the first OpenRecordset
        // call that mentions "lines"; it returns "" when there is none.
        for (auto call = Recorder->Calls.rbegin(); call != Recorder->Calls.rend(); ++call)
            if (call->rfind("OpenRecordset(", 0) == 0 && call->find("lines") != std::string::npos)
                return *call;
        return {};
    }

    // The lines with a field "Customer" that looks the order's customer up
    // in the master table (not linked as a detail).
    TField& LinesWithCustomerLookup()
    {
        Detail = std::make_unique<TDaoTable>();
        Detail->F_Set_Database(Database.get());
        Detail->F_Set_TableName("lines");
        Detail->AddField("OrderId", ftInteger);
        Detail->AddField("Item", ftString, fkData, 50);
        // A lookup field: the line's OrderId is matched against the master's OrderId, and the
        // master's Customer is shown. No MasterSource is set, so the lines are not restricted.
        TField& customer = Detail->AddField("Customer", ftString, fkLookup, 50);
        customer.LookupDataSet = Master.get();
        customer.KeyFields = "OrderId";
        customer.LookupKeyFields = "OrderId";
        customer.LookupResultField = "Customer";
        return customer;
    }

    std::unique_ptr<TDaoTable> Master;
    std::unique_ptr<TDataSource> Source;
    std::unique_ptr<TDaoTable> Detail;
};

TEST_F(DaoTableMasterDetailTest, TheDetailFollowsEveryMoveOfTheMaster)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    detail.Open();
    // Opening the detail opened its master as well; the first order is 1, so the condition
    // compares against 1.
    EXPECT_TRUE(Master->Active()) << "the master opens with its detail";
    EXPECT_EQ(LastOpen(), "OpenRecordset(Select * From [lines] Where ([OrderId]  = 1);,2,0,3)");
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    Master->Next();
    EXPECT_EQ(Items(), (Strings{"gear"}));
    Master->Next();
    // Order 3 has no lines. The detail is still reopened for it, as the recorded condition on 3
    // shows.
    EXPECT_EQ(Items(), Strings{});
    EXPECT_EQ(LastOpen(), "OpenRecordset(Select * From [lines] Where ([OrderId]  = 3);,2,0,3)");
    Master->First();
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    ASSERT_TRUE(Master->Locate("Customer", "Bert", 0));
    EXPECT_EQ(Items(), (Strings{"gear"}));
    Master->Last();
    // From the last order, 3, two steps back land on order 1.
    Master->MoveBy(-2);
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    EXPECT_TRUE(detail.Requery());
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"})) << "a requery keeps the restriction";
}

TEST_F(DaoTableMasterDetailTest, ANewDetailRecordTakesTheMastersKeyBeforeItsEventSeesIt)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    std::string seen;
    detail.OnNewRecord = [&](TDataSet& dataSet) { seen = dataSet.FieldByName("OrderId").AsString(); };
    detail.Open();
    Master->Next();
    detail.Append();
    // By the time the new-record event runs, the link field already holds the master's OrderId, 2.
    EXPECT_EQ(seen, "2");
    detail.FieldByName("Item").SetAsString("axle");
    detail.Post();
    EXPECT_EQ(Items(), (Strings{"gear", "axle"}));
}

TEST_F(DaoTableMasterDetailTest, TheDetailFollowsInsertsAndDeletesOfTheMaster)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    detail.Open();
    Master->Append();
    // A new master record has no OrderId yet, so the detail shows nothing.
    EXPECT_EQ(Items(), Strings{}) << "a new master record has no lines yet";
    Master->FieldByName("OrderId").SetAsInteger(4);
    Master->Post();
    EXPECT_EQ(Master->FieldByName("OrderId").AsInteger(), 4);
    // Once the post gives the master order 4, the detail picks up the line "spare" that was
    // already waiting for it.
    EXPECT_EQ(Items(), (Strings{"spare"}));
    Master->Delete();
    // With order 4 deleted, the master stands on order 3, which is now its last record, and the
    // detail is empty again.
    EXPECT_EQ(Master->FieldByName("OrderId").AsInteger(), 3);
    EXPECT_EQ(Items(), Strings{});
    Master->First();
    Master->Delete();
    EXPECT_EQ(Items(), (Strings{"gear"})) << "order 2 follows the deleted order 1";
}

TEST_F(DaoTableMasterDetailTest, AMasterBeingEditedOrWithoutControlsIsNotFollowed)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    detail.Open();
    // Counts the recorded calls, so any reopen during the edit would show up as a higher count.
    const std::size_t opens = Recorder->Calls.size();
    Master->Edit();
    Master->FieldByName("Customer").SetAsString("Anne");
    Master->FieldByName("OrderId").SetAsInteger(4);
    EXPECT_EQ(Recorder->Calls.size(), opens) << "no reopen while the master is edited";
    Master->Post();
    // The post ends the edit, and the detail then follows the new key, 4.
    EXPECT_EQ(Items(), (Strings{"spare"}));

    Master->DisableControls();
    Master->Next();
    // With the controls disabled, moving the master to order 2 leaves the detail on order 4's
    // lines.
    EXPECT_EQ(Items(), (Strings{"spare"}));
    Master->EnableControls();
    EXPECT_EQ(Items(), (Strings{"gear"})) << "enabling the controls catches up";
}

TEST_F(DaoTableMasterDetailTest, TheLinkIsWrittenInEitherForm)
{
    const struct {
        const char* Link;
        const char* Opened;
        Strings Items;
    } cases[] = {
        {"OrderId -> OrderId", "Select * From [lines] Where ([OrderId]  = 1);", {"bolt", "nut"}},
        {"OrderId;", "Select * From [lines] Where ([OrderId]  = 1);", {"bolt", "nut"}},
        {"Buyer -> Customer", "Select * From [lines] Where ([Buyer]  = \"Anna\");", {"bolt", "nut"}},
        {"OrderKey -> Key",
         "Select * From [lines] Where ([OrderKey]  = {guid {11111111-2222-3333-4444-555555555555}});", {"bolt"}},
        // One name alone, with neither form, links nothing.
        {"OrderId", "lines", {"bolt", "nut", "gear", "spare"}},
    };
    for (const auto& c : cases) {
        TDaoTable& detail = DetailOn(c.Link);
        detail.Open();
        EXPECT_EQ(LastOpen(), std::string("OpenRecordset(") + c.Opened + ",2,0,3)") << c.Link;
        EXPECT_EQ(Items(), c.Items) << c.Link;
        // Drops the detail and closes the master, so the next case opens the master again on order
        // 1.
        Detail.reset();
        Master->Close();
    }
}

TEST_F(DaoTableMasterDetailTest, NullAndEmptyMasterValuesRestrictToNull)
{
    TDaoTable& detail = DetailOn("Buyer -> Customer");
    detail.Open();
    // The last order, 3, has a Null customer, so the condition becomes IS NULL and finds the line
    // that has no Buyer.
    Master->Last();
    EXPECT_EQ(LastOpen(), "OpenRecordset(Select * From [lines] Where ([Buyer] IS NULL);,2,0,3)");
    EXPECT_EQ(Items(), (Strings{"spare"}));

    Detail.reset();
    TDaoTable& byKey = DetailOn("OrderKey -> Key");
    byKey.Open();
    Master->Next();
    EXPECT_EQ(LastOpen(), "OpenRecordset(Select * From [lines] Where ([OrderKey] IS NULL);,2,0,3)")
        << "the all-zero GUID";
}

TEST_F(DaoTableMasterDetailTest, TheDetailConditionJoinsTheTablesOwnFilter)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    detail.SetFilterText("[Qty] > 2");
    detail.SetFiltered(true);
    detail.Open();
    // The link condition, in its own parentheses, is ANDed with the table's filter text.
    EXPECT_EQ(LastOpen(), "OpenRecordset(Select * From [lines] Where (([OrderId]  = 1)) AND ([Qty] > 2);,2,0,3)");
    // Of order 1's lines only "bolt" (Qty 5) passes Qty > 2; "nut" (Qty 1) is left out.
    EXPECT_EQ(Items(), (Strings{"bolt"}));
    EXPECT_EQ(detail.ComposeFilter(), "(([OrderId]  = 1)) AND ([Qty] > 2)");
}

TEST_F(DaoTableMasterDetailTest, AClosedMasterLeavesTheDetailUnrestrictedUntilItOpens)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    // With auto-activation off, opening the detail leaves the master closed, and the detail shows
    // every line unrestricted.
    detail.SetMasterAutoActivate(false);
    detail.Open();
    EXPECT_FALSE(Master->Active());
    EXPECT_TRUE(detail.DetailSuspended());
    EXPECT_EQ(Items().size(), 4u);
    Master->Open();
    EXPECT_FALSE(detail.DetailSuspended());
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    Master->Close();
    EXPECT_TRUE(detail.DetailSuspended());
    // Closing the master suspends the link but leaves the detail open.
    EXPECT_TRUE(detail.Active());
}

// A detail's bookmarks do not outlive the reopen that the master's refresh
// brings about, so a rollback puts it back by record number.
TEST_F(DaoTableMasterDetailTest, ARollbackPutsTheDetailBackOnItsRecord)
{
    // Order 1 then has four lines in this order: bolt, nut, washer, screw.
    Database->DatabaseObject->Execute("INSERT INTO lines (OrderId, Item, Qty) VALUES (1, \"washer\", 2)");
    Database->DatabaseObject->Execute("INSERT INTO lines (OrderId, Item, Qty) VALUES (1, \"screw\", 4)");
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    detail.SetName("Lines");
    detail.Open();
    // Two steps from "bolt" reach "washer", the third record.
    detail.MoveBy(2);
    ASSERT_EQ(detail.FieldByName("Item").AsString(), "washer");
    Database->StartTransaction();
    // The move inside the transaction is undone by the rollback, which brings the detail back to
    // "washer" at number 3.
    detail.First();
    Database->Rollback();
    EXPECT_EQ(detail.FieldByName("Item").AsString(), "washer");
    EXPECT_EQ(detail.RecNo(), 3);
}

TEST_F(DaoTableMasterDetailTest, AnUnopenedDetailComposesItsConditionOnceTheMasterIsOpen)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    // A table that has never been opened is not suspended, even though its master is closed.
    EXPECT_FALSE(detail.DetailSuspended()) << "a new table";
    Master->Open();
    // The condition is composed from the master's first order without the detail ever being
    // opened.
    EXPECT_EQ(detail.ComposeFilter(), "([OrderId]  = 1)");
}

TEST_F(DaoTableMasterDetailTest, ADetailOnSqlTakesTheMastersValuesAsParameters)
{
    Detail = std::make_unique<TDaoTable>();
    TDaoTable& detail = *Detail;
    detail.F_Set_Database(Database.get());
    // The master's OrderId fills the :OrderId parameter of the statement, and is updated on each
    // move of the master.
    detail.SetSQLText("SELECT * FROM lines WHERE OrderId = :OrderId");
    detail.F_Set_MasterSource(Source.get());
    detail.F_Set_MasterFields(TStringList{"OrderId;"});
    detail.Open();
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    Master->Next();
    EXPECT_EQ(Items(), (Strings{"gear"}));
    EXPECT_EQ(detail.Params().ParamByName("OrderId").AsInteger(), 2);
}

// A Null master value makes the detail's statement one the engine refuses:
// the detail closes rather than stay active without a recordset.
TEST_F(DaoTableMasterDetailTest, ADetailThatCannotReopenForItsMasterCloses)
{
    Detail = std::make_unique<TDaoTable>();
    TDaoTable& detail = *Detail;
    detail.F_Set_Database(Database.get());
    detail.SetSQLText("SELECT * FROM lines WHERE Buyer = :Customer");
    detail.F_Set_MasterSource(Source.get());
    detail.F_Set_MasterFields(TStringList{"Buyer -> Customer"});
    detail.Open();
    EXPECT_EQ(Items(), (Strings{"bolt", "nut"}));
    // Order 2 (Bert) still works. Order 3 has a Null customer, which the engine refuses, so the
    // next move raises.
    Master->Next();
    EXPECT_ANY_THROW(Master->Next());
    EXPECT_FALSE(detail.Active());
    EXPECT_EQ(detail.Recordset(), nullptr);
}

TEST_F(DaoTableMasterDetailTest, LinksThatCloseALoopAreRefused)
{
    TDaoTable& detail = DetailOn("OrderId -> OrderId");
    TDataSource detailSource;
    detailSource.SetDataSet(&detail);
    // Making the master follow its own detail would close a loop; the source is refused, and the
    // master keeps none.
    EXPECT_EQ(ErrorOf([&] { Master->F_Set_MasterSource(&detailSource); }), "Circular links not allowed!");
    EXPECT_EQ(Master->MasterSource(), nullptr);
    TDataSource own;
    own.SetDataSet(&detail);
    // A source that shows the detail itself is refused too.
    EXPECT_EQ(ErrorOf([&] { detail.F_Set_MasterSource(&own); }), "Circular links not allowed!");
    EXPECT_EQ(detail.MasterSource(), Source.get()) << "the old source stays";

    detail.F_Set_MasterSource(nullptr);
    // Clearing the source also clears the link fields.
    EXPECT_EQ(detail.MasterFields().Count(), 0) << "no source, no link fields";
}

TEST_F(DaoTableMasterDetailTest, AStreamedDetailFindsItsSourceByName)
{
    TComponent module;
    // Both components are created with the module as their owner. The streamed name "OrdersSource"
    // is resolved to the source by the time Loaded returns.
    TDataSource* source = new TDataSource(&module);
    source->SetName("OrdersSource");
    source->SetDataSet(Master.get());
    auto* detail = new TDaoTable(&module);
    detail->F_Set_Database(Database.get());
    detail->ReadProperties({{"TableName", "lines"}, {"MasterSource", "OrdersSource"}, {"MasterFields", "OrderId;"}});
    detail->Loaded();
    EXPECT_EQ(detail->MasterSource(), source);
    detail->Open();
    EXPECT_EQ(Values(*detail, "Item"), (Strings{"bolt", "nut"}));
    detail->Close();
}

TEST_F(DaoTableMasterDetailTest, LookupFieldsReadAnotherTableThroughItsLookup)
{
    Master->Open();
    // The same lines are read once without and once with a lookup cache; each round builds a new
    // lines table.
    for (const bool cached : {false, true}) {
        TField& customer = LinesWithCustomerLookup();
        TDaoTable& lines = *Detail;
        customer.LookupCache = cached;
        lines.Open();
        lines.RefreshLookups();
        Strings seen;
        for (lines.First(); !lines.Eof(); lines.Next())
            seen.push_back(lines.FieldByName("Item").AsString() + ":" + customer.AsString());
        // The "spare" line belongs to order 4, which the master lacks, so its customer reads
        // empty.
        EXPECT_EQ(seen, (Strings{"bolt:Anna", "nut:Anna", "gear:Bert", "spare:"})) << cached;
        // Looking up customers leaves the master on its first order.
        EXPECT_EQ(Master->FieldByName("OrderId").AsInteger(), 1) << "the looked-up table does not move";
    }
}

TEST_F(DaoTableMasterDetailTest, CacheLookupsCachesEveryLookupFieldAtOpen)
{
    Master->Open();
    TField& customer = LinesWithCustomerLookup();
    TDaoTable& lines = *Detail;
    // With CacheLookups set on the table, opening it turns on the cache of its lookup field; the
    // first line, of order 1, shows Anna.
    lines.F_Set_CacheLookups(true);
    lines.Open();
    EXPECT_TRUE(customer.LookupCache);
    EXPECT_EQ(customer.AsString(), "Anna");
}

} // namespace
} // namespace daotabletest
