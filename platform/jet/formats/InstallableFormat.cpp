/*
 * A registry of installable formats keyed by name, with names ordered and matched by CompareText.
 * Both functions reach the map through Formats, whose first call also registers the engine's
 * standard export formats.
 */
#include "platform/jet/InstallableFormat.h"

#include "platform/jet/Collation.h"
#include "platform/jet/formats/ExportFormats.h"

#include <map>

namespace jet {
namespace {

struct FormatNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

using FormatMap = std::map<std::string, std::shared_ptr<InstallableFormat>, FormatNameLess>;

// The registry, holding the engine's own export formats from its first use.
FormatMap& Formats()
{
    static FormatMap formats;
    static bool standardFormats = false;
    if (!standardFormats) {
        // The flag is set before registering, so any call back into Formats during registration
        // gets the map without registering again.
        standardFormats = true;
        exporting::RegisterStandardFormats();
    }
    return formats;
}

} // namespace

void RegisterInstallableFormat(const std::string& name, std::shared_ptr<InstallableFormat> format)
{
    // A null format unregisters the name.
    if (format)
        Formats()[name] = std::move(format);
    else
        Formats().erase(name);
}

std::shared_ptr<InstallableFormat> FindInstallableFormat(const std::string& name)
{
    const auto found = Formats().find(name);
    return found == Formats().end() ? nullptr : found->second;
}

} // namespace jet
