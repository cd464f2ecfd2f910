/*
 * Appends index definitions in order and finds one by name, returning the first match when names
 * repeat, or -1 when none matches.
 */
#include "platform/db/TIndexDefs.h"

#include "platform/system/TStringList.h"

using platform::SameText;

TIndexDef& TIndexDefs::AddIndexDef(const std::string& name, const std::string& fields, unsigned options)
{
    // DescFields starts empty; the returned reference lasts only until the next add or removal.
    Items.push_back(TIndexDef{name, fields, options, {}});
    return Items.back();
}

int TIndexDefs::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (SameText(Items[i].Name, name))
            return static_cast<int>(i);
    return -1;
}
