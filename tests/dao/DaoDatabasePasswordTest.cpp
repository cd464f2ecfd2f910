// Database passwords through the database component: every login road
// reaches the file's password, and the file maintenance keeps it.
#include "dao/DaoDatabase.h"
#include "platform/jet/core/CipherVfs.h"

#include "DaoTestFixture.h"
#include "tests/support/ModalAnswers.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace daotest;
namespace fs = std::filesystem;

namespace {

// A database file of ours with the configuration table and a password.
void MakeLockedDatabase(const std::string& path, const std::string& password)
{
    // Three rows go into the configuration table; CompactAndRepairNeedThePasswordAndKeepIt counts
    // them again after compaction and repair.
    MakeConfigDatabase(path, 3);
    TDaoDatabase database;
    database.SetDatabase(path);
    // Opened exclusively, as the password change in ChangeDatabasePasswordChangesAndRemovesIt is
    // too; the old password is empty because the file was just made without one.
    database.SetExclusive(true);
    database.Open();
    ASSERT_TRUE(database.ChangeDatabasePassword("", password));
}

// The engine's error number when connecting fails, 0 when it connects.
int ConnectError(TDaoDatabase& database)
{
    // Three outcomes: the engine's error number when Open throws jet::EngineError, 0 when Open
    // connects, and -1 when Open returns without a connection. A successful connection is closed
    // again so the same component can try the next password.
    try {
        database.Open();
    } catch (const jet::EngineError& error) {
        return error.Number();
    }
    const int result = database.Connected() ? 0 : -1;
    database.Close();
    return result;
}

TEST_F(DaoDatabaseTest, EveryLoginRoadReachesTheDatabasePassword)
{
    MakeLockedDatabase("Config/Locked.dat", "pw");
    // Each road starts from a fresh component that names only the file, so no password set by an
    // earlier road carries over.
    auto component = [] {
        auto database = std::make_unique<TDaoDatabase>();
        database->SetDatabase("Config/Locked.dat");
        return database;
    };

    auto plain = component();
    EXPECT_EQ(ConnectError(*plain), jet::errNotValidPassword);
    // A refused Open also leaves the engine's message in the component's last DAO error.
    EXPECT_EQ(plain->GetLastDaoError().Description, "Not a valid password.");
    EXPECT_FALSE(plain->Connected());
    plain->SetDatabasePassword("wrong");
    EXPECT_EQ(ConnectError(*plain), jet::errNotValidPassword);
    plain->SetDatabasePassword("pw");
    EXPECT_EQ(ConnectError(*plain), 0);

    auto params = component();
    // Second road: the password given as a DBPASSWORD line of Params, with no property set.
    params->Params.SetText("DBPASSWORD=pw");
    EXPECT_EQ(ConnectError(*params), 0);

    auto onLogin = component();
    // Third road: the OnLogin handler writes DBPASSWORD into the login parameters it is handed.
    onLogin->OnLogin = [](TDaoDatabase&, TStringList& loginParams) { loginParams.SetValues("DBPASSWORD", "pw"); };
    EXPECT_EQ(ConnectError(*onLogin), 0);

    auto dialog = component();
    dialog->SetLoginPrompt(true);
    // Fourth road: the login prompt. The one queued answer fills the DbPassword edit and presses
    // Button1; AllAnswered shows the dialog really came up, and the typed password ends up in the
    // DatabasePassword property.
    ModalAnswers answers({[](QWidget* login) {
        login->findChild<QLineEdit*>("DbPassword")->setText("pw");
        login->findChild<QPushButton*>("Button1")->click();
    }});
    EXPECT_EQ(ConnectError(*dialog), 0);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(dialog->DatabasePassword(), "pw");
}

// A database password the file refuses is a refused login like a wrong
// account: the dialog shows the engine's message and asks again, and a
// cancelled dialog ends the asking without connecting and without an error.
TEST_F(DaoDatabaseTest, LoginDialogAsksAgainForARefusedDatabasePassword)
{
    MakeLockedDatabase("Config/Locked.dat", "pw");
    const auto typing = [](const char* password) {
        return [password](QWidget* login) {
            login->findChild<QLineEdit*>("DbPassword")->setText(password);
            login->findChild<QPushButton*>("Button1")->click();
        };
    };
    for (const bool cancelAtLast : {false, true}) {
        TDaoDatabase database;
        database.SetDatabase("Config/Locked.dat");
        database.SetLoginPrompt(true);
        QString refusal, warning;
        // Each run first types a wrong password and records the refusal box's text; then either
        // the right password is typed, or the dialog is cancelled and the warning box that follows
        // is recorded.
        std::deque<ModalAnswers::Answer> steps{typing("wrong"), ModalAnswers::Press(QMessageBox::Ok, &refusal)};
        if (cancelAtLast)
            steps.insert(steps.end(), {ModalAnswers::Cancel(), ModalAnswers::Press(QMessageBox::Ok, &warning)});
        else
            steps.push_back(typing("pw"));
        ModalAnswers answers(std::move(steps));
        // Neither ending throws: a cancelled login leaves the component unconnected, with
        // LoginCancelled as the only warning.
        EXPECT_NO_THROW(database.Open()) << cancelAtLast;
        EXPECT_TRUE(answers.AllAnswered()) << cancelAtLast;
        EXPECT_EQ(refusal.toStdString(), "Not a valid password.") << cancelAtLast;
        EXPECT_EQ(database.Connected(), !cancelAtLast);
        EXPECT_EQ(warning.toStdString(), cancelAtLast ? DaoDatabaseMessages::LoginCancelled : "");
    }
}

TEST_F(DaoDatabaseTest, ChangeDatabasePasswordChangesAndRemovesIt)
{
    MakeLockedDatabase("Config/Locked.dat", "first");
    TDaoDatabase database;
    database.SetDatabase("Config/Locked.dat");
    database.SetExclusive(true);
    database.SetDatabasePassword("first");
    database.Open();
    // A wrong old password gives false and leaves the file's password as it was, which the next
    // call shows by succeeding with "first".
    EXPECT_FALSE(database.ChangeDatabasePassword("wrong", "second"));
    EXPECT_TRUE(database.ChangeDatabasePassword("first", "second"));
    // The component's own property is the caller's to change.
    EXPECT_EQ(database.DatabasePassword(), "first");
    database.Close();
    // The file now wants "second" while the property still holds "first", so reconnecting is
    // refused.
    EXPECT_EQ(ConnectError(database), jet::errNotValidPassword);
    database.SetDatabasePassword("second");
    database.Open();
    // An empty new password takes the password off the file.
    EXPECT_TRUE(database.ChangeDatabasePassword("second", ""));
    database.Close();
    database.SetDatabasePassword("");
    EXPECT_EQ(ConnectError(database), 0);
}

TEST_F(DaoDatabaseTest, CompactAndRepairNeedThePasswordAndKeepIt)
{
    MakeLockedDatabase("Config/Locked.dat", "pw");
    const auto bytesBefore = fs::file_size("Config/Locked.dat");
    TDaoDatabase database;
    database.SetVersion("3.6");  // repair is a compact with the locale
    try {
        // A wrong password makes the compaction throw before the file is touched: its size is
        // unchanged afterwards.
        database.CompactAccessDatabase("Config/Locked.dat", "wrong");
        ADD_FAILURE() << "compacted with a wrong password";
    } catch (const jet::EngineError& error) {
        EXPECT_EQ(error.Number(), jet::errNotValidPassword);
    }
    EXPECT_EQ(fs::file_size("Config/Locked.dat"), bytesBefore);
    database.CompactAccessDatabase("Config/Locked.dat", "pw");
    // The repair also takes the locale text, and DatabaseLanguage reads it back below.
    database.RepairAccessDatabaseEx("Config/Locked.dat", ";LANGID=0x0804;CP=936;COUNTRY=0", false, true, 64, "pw");
    // rfind with position 0 tests for a prefix: no file whose name begins with mdb may be left in
    // the directory.
    for (const fs::directory_entry& entry : fs::directory_iterator("Config"))
        EXPECT_EQ(entry.path().filename().string().rfind("mdb", 0), std::string::npos) << entry.path();

    database.SetDatabase("Config/Locked.dat");
    // After compaction and repair the file still wants its password, and its three rows are still
    // there.
    EXPECT_EQ(ConnectError(database), jet::errNotValidPassword);
    database.SetDatabasePassword("pw");
    database.Open();
    EXPECT_EQ(database.DatabaseLanguage(), "Simplified Chinese");
    EXPECT_EQ(database.DatabaseObject->OpenRecordset("config", jet::dbOpenSnapshot)->RecordCount(), 3);
}

TEST_F(DaoDatabaseTest, CreateWithAPasswordMakesALockedFile)
{
    TDaoDatabase database;
    database.SetVersion("3.6");
    // The fifth argument is the new file's password; until it is set on the component, the first
    // connect is refused.
    database.CreateAccessDatabaseEx("Config/New.dat", "0x0409", "1252", "0", "pw", "", false);
    database.SetDatabase("Config/New.dat");
    EXPECT_EQ(ConnectError(database), jet::errNotValidPassword);
    database.SetDatabasePassword("pw");
    EXPECT_EQ(ConnectError(database), 0);
}

TEST_F(DaoDatabaseTest, EncryptionAndDecryptionThroughCreationAndCompaction)
{
    TDaoDatabase database;
    database.SetVersion("3.6");
    // The last argument asks for an encrypted file, which IsEncryptedFile confirms on the file
    // itself.
    database.CreateAccessDatabaseEx2("Config/Secret.dat", ";LANGID=0x0409", "pw", "", true);
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Config/Secret.dat"));
    database.SetDatabase("Config/Secret.dat");
    EXPECT_EQ(ConnectError(database), jet::errNotValidPassword);
    database.SetDatabasePassword("pw");
    EXPECT_EQ(ConnectError(database), 0);

    // With the two flags as false, true the compaction writes the file unencrypted; as true, false
    // in the next compaction it encrypts it again. The password survives both.
    database.CompactAccessDatabaseEx("Config/Secret.dat", ";LANGID=0x0409", false, true, 0, "pw");
    EXPECT_FALSE(jet::sqlite::IsEncryptedFile("Config/Secret.dat"));
    EXPECT_EQ(ConnectError(database), 0);
    database.CompactAccessDatabaseEx("Config/Secret.dat", ";LANGID=0x0409", true, false, 0, "pw");
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Config/Secret.dat"));
    EXPECT_EQ(ConnectError(database), 0);
    // Without either option a compaction keeps the file encrypted.
    database.CompactAccessDatabase("Config/Secret.dat", "pw");
    EXPECT_TRUE(jet::sqlite::IsEncryptedFile("Config/Secret.dat"));
    EXPECT_EQ(ConnectError(database), 0);
}

} // namespace
