// The database component's database files: repair, compact and create them,
// change a database's password, and register an ODBC data source.
#include "dao/DaoDatabase.h"

#include "dao/DaoDatabaseInternal.h"
#include "platform/system/AtomicFile.h"

#include <filesystem>

namespace fs = std::filesystem;
namespace msg = DaoDatabaseMessages;
using namespace DaoDatabaseInternal;

// --- Database files ---

void TDaoDatabase::RepairAccessDatabase(const std::string& fileName, const std::string& password)
{
    // Only engine version "3.5" runs the engine's own repair, on the file in place, and ignores
    // the password; any other version repairs by compacting through CompactAccessDatabase, which
    // rewrites the file through CompactInto.
    if (FVersion == "3.5")
        EngineRef().RepairDatabase(LocalPath(fileName));
    else
        CompactAccessDatabase(fileName, password);
}

void TDaoDatabase::RepairAccessDatabaseEx(const std::string& fileName, const std::string& destLocale, bool encrypt,
                                          bool decrypt, int versionOption, const std::string& password)
{
    // The choice is the same as in RepairAccessDatabase: for "3.5" the locale, encryption, version
    // and password arguments go unused, and every other version hands them all to
    // CompactAccessDatabaseEx.
    if (FVersion == "3.5")
        EngineRef().RepairDatabase(LocalPath(fileName));
    else
        CompactAccessDatabaseEx(fileName, destLocale, encrypt, decrypt, versionOption, password);
}

void TDaoDatabase::CompactInto(
    const std::string& fileName, const std::string& password,
    const std::function<void(const std::string&, const std::string&, const std::string&)>& compact)
{
    // Through a symbolic link the file it names is compacted, and the link stays.
    const std::string named = LocalPath(fileName);
    // An empty result from ReplacedFile means the name itself is the database file to compact.
    const std::string linked = platform::ReplacedFile(named);
    const fs::path database = linked.empty() ? named : linked;
    std::error_code error;
    // A bare file name has no parent path, so the temporary file is then made in the current
    // directory; the error code keeps a failure there from throwing.
    const fs::path folder = database.has_parent_path() ? database.parent_path() : fs::current_path(error);

    // A unique name beside the database, made free again for the engine,
    // which creates the compacted copy under it.
    std::string pattern = (folder / "mdbXXXXXX.tmp").string();
    // mkstemps replaces the six X's and keeps the last 4 characters, ".tmp", as the suffix, so
    // "mdbXXXXXX.tmp" becomes a name like "mdbQ3x9Lk.tmp"; the file it creates reserves that name
    // in the folder.
    const int descriptor = mkstemps(pattern.data(), 4);
    // The reason in the message is the one mkstemps left in errno.
    if (descriptor < 0)
        DatabaseError("TDaoDatabase.CompactAccessDatabase: Cannot create a temporary file in " + folder.string()
                      + ": " + std::generic_category().message(errno));
    ::close(descriptor);
    // pattern now holds the generated name, not the X's.
    const fs::path temporary = pattern;
    // The error-code form keeps a failed removal from throwing here.
    fs::remove(temporary, error);

    // A non-empty password becomes the source connect text ";pwd=<password>"; with no password the
    // source is opened with empty connect text.
    const std::string sourceLocale = password.empty() ? std::string() : ";pwd=" + password;
    try {
        // The callback gets the source path, the destination path and the source connect text, in
        // that order.
        compact(database.string(), temporary.string(), sourceLocale);
    } catch (...) {
        // Any failure removes the partial copy and rethrows the original exception; the database
        // file is left as it was.
        fs::remove(temporary, error);
        throw;
    }
    // The copy replaces the database in one step: either name holds a whole
    // database at every moment.
    fs::rename(temporary, database, error);
    // A failed rename leaves the copy behind, so it is removed before the error is raised.
    if (error) {
        // The reason is taken out first because the removal below reuses error and would overwrite
        // it.
        const std::string reason = error.message();
        fs::remove(temporary, error);
        DatabaseError("TDaoDatabase.CompactAccessDatabase: Cannot replace " + fileName
                      + " with its compacted copy: " + reason);
    }
    platform::SyncPath(database.string());
}

void TDaoDatabase::CompactAccessDatabase(const std::string& fileName, const std::string& password)
{
    CompactInto(fileName, password,
                [this](const std::string& source, const std::string& destination, const std::string& sourceLocale) {
                    // The plain compact passes an empty destination locale and no options, so the
                    // copy gets whatever the engine uses by default.
                    EngineRef().CompactDatabase(source, destination, "", 0, sourceLocale);
                });
}

void TDaoDatabase::CompactAccessDatabaseEx(const std::string& fileName, const std::string& destLocale, bool encrypt,
                                           bool decrypt, int versionOption, const std::string& password)
{
    // encrypt and decrypt assign rather than combine, so when both are true decrypt wins.
    int options = 0;
    if (encrypt)
        options = jet::dbEncrypt;
    if (decrypt)
        options = jet::dbDecrypt;
    // The version option is added on top of the encryption choice; for example encrypt true,
    // decrypt false and versionOption jet::dbVersion40 give options jet::dbEncrypt +
    // jet::dbVersion40.
    options += versionOption;
    CompactInto(fileName, password,
                [&](const std::string& source, const std::string& destination, const std::string& sourceLocale) {
                    EngineRef().CompactDatabase(source, destination, destLocale, options, sourceLocale);
                });
}

void TDaoDatabase::CreateAccessDatabase(const std::string& fileName)
{
    // The locale text is fixed here; CreateAccessDatabaseEx builds the same kind of text from the
    // caller's parts.
    const std::string locale = ";LANGID=0x0409;CP=1252;COUNTRY=0";
    // GoOnline runs before the version check, so it runs even when no database is then created.
    GoOnline();
    int format = 0;
    // "3.5" creates the older format and "3.6" the newer; any other version returns without
    // creating a file and without an error.
    if (FVersion == "3.5")
        format = jet::dbVersion30;
    else if (FVersion == "3.6")
        format = jet::dbVersion40;
    else
        return;
    // The database that is returned is closed at once, because only the file on disk is wanted.
    WorkspaceRef().CreateDatabase(LocalPath(fileName), locale, format)->Close();
}

void TDaoDatabase::CreateAccessDatabaseEx(const std::string& fileName, const std::string& languageId,
                                          const std::string& codePage, const std::string& country,
                                          const std::string& password, const std::string& formatText, bool encrypt)
{
    // The parts are joined as they stand: languageId "0x0409", codePage "1252" and country "0"
    // give ";LANGID=0x0409;CP=1252;COUNTRY=0", the same text CreateAccessDatabase uses.
    CreateAccessDatabaseEx2(fileName, ";LANGID=" + languageId + ";CP=" + codePage + ";COUNTRY=" + country, password,
                            formatText, encrypt);
}

void TDaoDatabase::CreateAccessDatabaseEx2(const std::string& fileName, const std::string& locale,
                                           const std::string& password, const std::string& formatText, bool encrypt)
{
    std::string localeText = locale;
    // The password travels inside the locale text as ";PWD=<password>".
    if (!password.empty())
        localeText += ";PWD=" + password;
    GoOnline();
    int format = 0;
    // formatText "30" matters only under "3.6", where it asks for the older format; encrypt adds
    // jet::dbEncrypt to either format, and other versions return without creating anything.
    if (FVersion == "3.5" || (FVersion == "3.6" && formatText == "30"))
        format = encrypt ? jet::dbVersion30 + jet::dbEncrypt : jet::dbVersion30;
    else if (FVersion == "3.6")
        format = encrypt ? jet::dbVersion40 + jet::dbEncrypt : jet::dbVersion40;
    else
        return;
    WorkspaceRef().CreateDatabase(LocalPath(fileName), localeText, format)->Close();
}

bool TDaoDatabase::ChangeDatabasePassword(const std::string& oldPassword, const std::string& newPassword)
{
    // Changing the password needs a connected database that is opened exclusively; each of the two
    // checks raises its own message.
    if (!FConnected)
        DatabaseError(msg::E1025);
    if (!FExclusive)
        DatabaseError(msg::E1026);
    // Once the preconditions hold, an engine failure is reported as false instead of being raised.
    try {
        DatabaseRef().NewPassword(oldPassword, newPassword);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDaoDatabase::RegisterDatabase(const std::string& dataSource, const std::string& driver, bool silent,
                                    const std::string& attributes)
{
    // Any std::exception from the engine becomes false; the caller gets no reason.
    try {
        EngineRef().RegisterDatabase(dataSource, driver, silent, attributes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
