// Database file maintenance: compact, repair, create, password change.
#include "dao/DaoDatabase.h"
#include "platform/jet/core/CipherVfs.h"

#include "DaoTestFixture.h"

#include <filesystem>

using namespace daotest;
namespace msg = DaoDatabaseMessages;
namespace fs = std::filesystem;

namespace {

// Opens the file in a fresh component and counts the config table's rows through a snapshot
// recordset, so each count reads the file as it now stands on disk and not through a connection
// the test still holds.
long CountRows(const std::string& path)
{
    TDaoDatabase database;
    database.SetDatabase(path);
    database.Open();
    return database.DatabaseObject->OpenRecordset("config", jet::dbOpenSnapshot)->RecordCount();
}

// Names in the folder that begin with "mdb": temporary files left behind.
std::vector<std::string> Leftovers(const std::string& folder)
{
    // Only the top level of the folder is listed, and only by name, so a temporary entry counts
    // here whether it is a file or a directory.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("mdb", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(DaoDatabaseTest, CompactKeepsEveryRowAndLeavesNoTemporaryFile)
{
    // The file starts with 120 rows, and the inner block deletes some of them so that compacting
    // has free space to give back.
    MakeConfigDatabase("Config/Config.dat", 120);
    {
        TDaoDatabase database;
        database.SetDatabase("Config/Config.dat");
        database.Open();
        // As the count asserted below shows, this removes 32 of the 120 rows.
        database.DatabaseObject->Execute("DELETE * FROM config WHERE OptionName LIKE \"1*\"");
    }
    const auto sizeBefore = fs::file_size("Config/Config.dat");

    // From here on, engine calls are recorded as text in classes->Calls, and the list is cleared
    // just before each step so that index 0 is that step's call.
    auto classes = std::make_shared<recording::Classes>();
    ScopedEngineClasses installed(classes);
    TDaoDatabase database;
    database.SetVersion("3.6");
    classes->Calls.clear();
    // The path is given with backslashes and a leading dot, and the recorded call shows it with
    // forward slashes.
    database.CompactAccessDatabase(".\\Config\\Config.dat", "");
    ASSERT_EQ(classes->Calls.size(), 1u);
    // Compacted into a temporary file beside the database, then renamed over it.
    const std::string call = classes->Calls[0];
    // The destination is a file whose name starts with "mdb" in the database's own folder, so the
    // renaming can happen within that one folder.
    EXPECT_EQ(call.rfind("CompactDatabase(./Config/Config.dat,./Config/mdb", 0), 0u) << call;
    // With an empty connect text and no flags, the options are blank and the flags are 0.
    EXPECT_NE(call.find(".tmp,,0,)"), std::string::npos) << call;
    EXPECT_TRUE(Leftovers("Config").empty());
    // The size may stay the same but must never grow, and the row count must still be 88 (120 -
    // 32).
    EXPECT_LE(fs::file_size("Config/Config.dat"), sizeBefore);
    EXPECT_EQ(CountRows("Config/Config.dat"), 120 - 32);

    // Repair under 3.6 is a compact; under 3.5 the engine's own repair.
    classes->Calls.clear();
    // A repair under version 3.6 is recorded as a compact, not as a repair.
    database.RepairAccessDatabase("Config/Config.dat", "");
    EXPECT_EQ(classes->Calls[0].rfind("CompactDatabase(", 0), 0u);
    database.SetVersion("3.5");
    classes->Calls.clear();
    // Under version 3.5, the recorded call carries only the path and drops the connect text and
    // the flags.
    database.RepairAccessDatabaseEx("Config/Config.dat", ";LANGID=0x0804", true, false, 64, "");
    EXPECT_EQ(classes->Calls, (recording::Log{"RepairDatabase(Config/Config.dat)"}));
    // Both the repair and the compact before it keep the same 88 rows.
    EXPECT_EQ(CountRows("Config/Config.dat"), 88);
}

// Reached through a symbolic link, the file the link names is compacted or
// repaired, and the link stays a link to it.
TEST_F(DaoDatabaseTest, CompactAndRepairThroughALinkKeepTheLink)
{
    MakeConfigDatabase("Config/Real.dat", 40);
    fs::create_directory("Links");
    // The link holds an absolute target so that it resolves no matter which folder it is read
    // from.
    fs::create_symlink(fs::absolute("Config/Real.dat"), "Links/Link.dat");
    TDaoDatabase database;
    database.SetDatabase("Links/Link.dat");
    database.Open();
    database.DatabaseObject->Execute("DELETE * FROM config WHERE OptionName LIKE \"1*\"");
    database.Close();
    // Each version takes its own path (a compact under 3.6, the engine's repair under 3.5), and
    // both must leave the link alone.
    for (const char* version : {"3.6", "3.5"}) {
        SCOPED_TRACE(version);
        database.SetVersion(version);
        database.RepairAccessDatabase("Links/Link.dat", "");
        EXPECT_TRUE(fs::is_symlink("Links/Link.dat"));
        // The link's target is unchanged, so the rename replaced Real.dat itself and not the link.
        EXPECT_EQ(fs::read_symlink("Links/Link.dat"), fs::absolute("Config/Real.dat"));
        // The temporary file is made beside the link, so that is the folder checked for leftovers.
        EXPECT_TRUE(Leftovers("Links").empty());
        EXPECT_EQ(CountRows("Links/Link.dat"), 40 - 11);
    }
    // The encrypt flag is set and decrypt is not, so the file the link points to must come out
    // encrypted, which the next lines check.
    database.CompactAccessDatabaseEx("Links/Link.dat", "", true, false, 0, "");
    EXPECT_TRUE(fs::is_symlink("Links/Link.dat"));
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Config/Real.dat")) << "the file the link names was compacted";
    EXPECT_EQ(CountRows("Links/Link.dat"), 40 - 11);
}

TEST_F(DaoDatabaseTest, CompactInTheCurrentFolderWithItsOptions)
{
    MakeConfigDatabase("Plain.dat", 5);
    auto classes = std::make_shared<recording::Classes>();
    ScopedEngineClasses installed(classes);
    TDaoDatabase database;
    database.SetVersion("3.6");
    classes->Calls.clear();
    database.CompactAccessDatabaseEx("Plain.dat", ";LANGID=0x0804;CP=936;COUNTRY=0", false, true, 64, "");
    ASSERT_EQ(classes->Calls.size(), 1u);
    const std::string call = classes->Calls[0];
    EXPECT_EQ(call.rfind("CompactDatabase(Plain.dat," + fs::current_path().string() + "/mdb", 0), 0u) << call;
    // The decrypt flag adds 4 to the 64 passed in, giving 68, and the connect text is passed on
    // unchanged.
    EXPECT_NE(call.find(".tmp,;LANGID=0x0804;CP=936;COUNTRY=0,68,)"), std::string::npos) << call;
    EXPECT_TRUE(Leftovers(".").empty());

    TDaoDatabase reopened;
    reopened.SetDatabase("Plain.dat");
    reopened.Open();
    // The compacted file now reports the language from LANGID=0x0804 instead of its own.
    EXPECT_EQ(reopened.DatabaseLanguage(), "Simplified Chinese");

    // Decrypt wins over encrypt, and the source password goes with it (a file
    // without a password opens with any); encryption alone encrypts the copy
    // that replaces the file.
    classes->Calls.clear();
    // The component is closed first so that the compacts below can replace the file.
    reopened.Close();
    database.CompactAccessDatabaseEx("Plain.dat", "", true, true, 0, "secret");
    // With both flags set and a base of 0, only decrypt's 4 shows up, and the password travels as
    // ";pwd=secret".
    EXPECT_NE(classes->Calls[0].find(",4,;pwd=secret)"), std::string::npos) << classes->Calls[0];
    EXPECT_FALSE(jet::sqlite::IsEncryptedFile("Plain.dat"));
    database.CompactAccessDatabaseEx("Plain.dat", "", true, false, 32, "");
    // The encrypt flag adds 2 to the 32 passed in, giving 34.
    EXPECT_NE(classes->Calls[1].find(",34,)"), std::string::npos) << classes->Calls[1];
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Plain.dat"));
    EXPECT_TRUE(Leftovers(".").empty());
    EXPECT_EQ(CountRows("Plain.dat"), 5);
}

TEST_F(DaoDatabaseTest, CompactWhoseRenameFailsKeepsTheDatabase)
{
    MakeConfigDatabase("Config/Config.dat", 7);
    auto classes = std::make_shared<recording::Classes>();
    ScopedEngineClasses installed(classes);
    TDaoDatabase database;
    database.SetVersion("3.6");
    // The copy comes out as something that cannot be renamed over a file.
    classes->LastCreated->CompactInstead = [](const std::string&, const std::string& destination) {
        fs::create_directory(destination);
    };
    try {
        database.CompactAccessDatabase("Config/Config.dat", "");
        FAIL() << "reported as done";
    } catch (const EDatabaseError& error) {
        // The message starts with the method name and the path that could not be replaced.
        EXPECT_EQ(std::string(error.what()).rfind("TDaoDatabase.CompactAccessDatabase: Cannot replace Config/Config.dat", 0),
                  0u)
            << error.what();
    }
    // The directory left in place of the copy is removed as well.
    EXPECT_TRUE(Leftovers("Config").empty());
    // The hook is cleared so that the compact further down goes through the normal engine path
    // again.
    classes->LastCreated->CompactInstead = nullptr;
    EXPECT_EQ(CountRows("Config/Config.dat"), 7);

    // A compact the engine refuses leaves the database and no temporary file.
    EXPECT_THROW(database.CompactAccessDatabase("Config/Missing.dat", ""), jet::EngineError);
    EXPECT_TRUE(Leftovers("Config").empty());
}

TEST_F(DaoDatabaseTest, CreateAccessDatabaseChoosesTheFormatByVersionAndText)
{
    auto classes = std::make_shared<recording::Classes>();
    ScopedEngineClasses installed(classes);
    TDaoDatabase database;
    database.SetVersion("3.6");
    database.GoOffline();
    classes->Calls.clear();
    database.CreateAccessDatabase("New.dat");
    EXPECT_FALSE(database.Offline);
    // With no text given, the connect text is LANGID 0x0409, CP 1252 and COUNTRY 0, and the flags
    // are 64.
    EXPECT_EQ(classes->Calls.back(), "CreateDatabase(New.dat,;LANGID=0x0409;CP=1252;COUNTRY=0,64)");
    {
        TDaoDatabase check;
        check.SetDatabase("New.dat");
        check.Open();
        // The new file reports version 4.0 and holds no tables.
        EXPECT_EQ(check.DatabaseVersionInfo(), "4.0");
        EXPECT_TRUE(check.TableNames.Empty());
    }
    // Creating a database over an existing file is refused by the engine.
    EXPECT_THROW(database.CreateAccessDatabase("New.dat"), jet::EngineError);

    // The language, code page and country are joined into one connect text, and the "30" turns
    // into flags of 32.
    database.CreateAccessDatabaseEx("Old.dat", "0x0804", "936", "0", "", "30", false);
    EXPECT_EQ(classes->Calls.back(), "CreateDatabase(Old.dat,;LANGID=0x0804;CP=936;COUNTRY=0,32)");
    // The text is passed through as given, and an empty format text keeps the default flags of 64.
    database.CreateAccessDatabaseEx2("Any.dat", ";LANGID=0x0409", "", "", false);
    EXPECT_EQ(classes->Calls.back(), "CreateDatabase(Any.dat,;LANGID=0x0409,64)");
    // The password is appended as ";PWD=pw", and the encrypt flag adds 2 to 64, giving 66.
    database.CreateAccessDatabaseEx2("Secret.dat", ";LANGID=0x0409", "pw", "", true);
    EXPECT_EQ(classes->Calls.back(), "CreateDatabase(Secret.dat,;LANGID=0x0409;PWD=pw,66)");
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Secret.dat"));

    database.SetVersion("3.5");
    // Under version 3.5, the format "40" still gives flags of 32.
    database.CreateAccessDatabaseEx2("Jet3.dat", ";LANGID=0x0409", "", "40", false);
    EXPECT_EQ(classes->Calls.back(), "CreateDatabase(Jet3.dat,;LANGID=0x0409,32)");
}

TEST_F(DaoDatabaseTest, PasswordChangeNeedsAnExclusiveConnectionAndAnswersFalseOnAWrongOne)
{
    MakeConfigDatabase("Config/Config.dat", 1);
    TDaoDatabase database;
    database.SetDatabase("Config/Config.dat");
    try {
        // With no open connection, the change fails with E1025.
        database.ChangeDatabasePassword("", "new");
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), msg::E1025);
    }
    database.Open();
    try {
        // An open connection that is not exclusive fails with E1026.
        database.ChangeDatabasePassword("", "new");
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), msg::E1026);
    }
    database.Close();
    database.SetExclusive(true);
    database.Open();
    // A wrong old password returns false without throwing.
    EXPECT_FALSE(database.ChangeDatabasePassword("not the old one", "new"));
    EXPECT_TRUE(database.ChangeDatabasePassword("", "new"));
    // After a successful change, DatabasePassword() still returns "".
    EXPECT_EQ(database.DatabasePassword(), "");
}

} // namespace
