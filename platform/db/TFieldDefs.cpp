/*
 * Appends field definitions in order and finds one by name, returning the first match when names
 * repeat, or -1 when none matches.
 */
#include "platform/db/TFieldDefs.h"

#include "platform/system/TStringList.h"

using platform::SameText;

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required)
{
    // Precision starts at 0; the returned reference lasts only until the next Add.
    Items.push_back(TFieldDef{name, dataType, size, required, 0});
    return Items.back();
}

int TFieldDefs::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (SameText(Items[i].Name, name))
            return static_cast<int>(i);
    return -1;
}
