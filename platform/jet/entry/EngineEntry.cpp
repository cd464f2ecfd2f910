// The engine's entry: the engine classes the components create engines by,
// and the rooms of the engine put together. The SQLite backend opens ODBC
// sources and the folders of installable formats through the openers it
// declares (sqlite/SqliteEngine.h); the rooms above it provide them here.
#include "platform/jet/formats/FormatDatabase.h"
#include "platform/jet/odbc/OdbcDatabase.h"
#include "platform/jet/sqlite/SqliteEngine.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace jet::impl {

// Builds the three openers once, on the first call, as a function-local static, in the order
// SourceOpeners declares them; every later call answers the same object. The lambda in the middle
// only forwards the format's name and path to FormatStore::Shared.
const SourceOpeners& Openers()
{
    static const SourceOpeners openers{
        OpenOdbcSource,
        [](const std::string& formatName, const std::string& path) -> std::shared_ptr<FormatFiles> {
            return FormatStore::Shared(formatName, path);
        },
        FormatStore::HasWorkbookCopy,
    };
    return openers;
}

} // namespace jet::impl

namespace jet {
namespace {

// "DAO.DBEngine.36" -> shared, "3.6"; "DAO.PrivateDBEngine" -> private, "".
struct ProgId {
    bool Valid = false;
    bool Private = false;
    std::string Version;
};

// The match ignores case because it works on an upper-case copy, and each name must be a prefix of
// it (rfind at 0). For example, "dao.DBEngine.36" becomes "DAO.DBENGINE.36", leaves ".36" and
// gives a valid shared id with version "3.6". A bare "DAO.DBEngine" or any other suffix, such as
// ".40", stays invalid. "DAO.PrivateDBEngine" without a suffix is valid, private and unversioned.
ProgId ParseProgId(std::string_view text)
{
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ProgId id;
    for (const auto& [name, isPrivate] : {std::pair<std::string, bool>{"DAO.DBENGINE", false},
                                         std::pair<std::string, bool>{"DAO.PRIVATEDBENGINE", true}}) {
        if (upper.rfind(name, 0) != 0)
            continue;
        const std::string rest = upper.substr(name.size());
        if (rest == ".35" || rest == ".36") {
            id = {true, isPrivate, rest == ".35" ? "3.5" : "3.6"};
        } else if (rest.empty() && isPrivate) {
            id = {true, true, ""};
        }
    }
    return id;
}

class StandardEngineClasses : public EngineClasses {
public:
    explicit StandardEngineClasses(std::vector<std::string> versions) : Versions(std::move(versions)) {}

    // A progId counts as registered exactly when VersionFor finds a version for it; an empty
    // string means none.
    bool IsRegistered(std::string_view progId) const override { return !VersionFor(progId).empty(); }

    // Private ids get a new engine on every call. Shared ids get one engine per version, created
    // under the mutex on the first request and held in Shared, so every later Create of that
    // version answers the same engine.
    DBEnginePtr Create(std::string_view progId) override
    {
        const std::string version = VersionFor(progId);
        if (version.empty())
            throw EngineError(errClassNotRegistered, "Invalid class string: '" + std::string(progId) + "'.",
                              "DAO.DBEngine");
        if (ParseProgId(progId).Private)
            return std::make_shared<impl::SqliteEngine>(version);
        std::lock_guard<std::mutex> lock(SharedMutex);
        DBEnginePtr& shared = Shared[version];
        if (!shared)
            shared = std::make_shared<impl::SqliteEngine>(version);
        return shared;
    }

private:
    std::string VersionFor(std::string_view progId) const
    {
        const ProgId id = ParseProgId(progId);
        if (!id.Valid || Versions.empty())
            return "";
        // An unversioned id takes the greatest version by string comparison, so "3.6" wins over
        // "3.5"; an explicit version must appear in Versions.
        if (id.Version.empty())
            return *std::max_element(Versions.begin(), Versions.end());
        return std::find(Versions.begin(), Versions.end(), id.Version) != Versions.end() ? id.Version : "";
    }

    std::vector<std::string> Versions;
    std::mutex SharedMutex;
    std::map<std::string, DBEnginePtr> Shared;
};

// The installed classes live in a function-local static created on the first call with
// MakeEngineClasses' default argument; the reference lets InstallEngineClasses replace them.
std::shared_ptr<EngineClasses>& Installed()
{
    static std::shared_ptr<EngineClasses> classes = MakeEngineClasses();
    return classes;
}

} // namespace

std::shared_ptr<EngineClasses> MakeEngineClasses(std::vector<std::string> versions)
{
    return std::make_shared<StandardEngineClasses>(std::move(versions));
}

EngineClasses& InstalledEngineClasses()
{
    return *Installed();
}

void InstallEngineClasses(std::shared_ptr<EngineClasses> classes)
{
    // A null argument installs a fresh default set instead of leaving nothing installed. The
    // replaced object, with its cache of shared engines, is released.
    Installed() = classes ? std::move(classes) : MakeEngineClasses();
}

} // namespace jet
