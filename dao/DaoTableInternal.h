// Helpers that several of the table component's source files share; not
// part of the component's interface.
#pragma once

#include "platform/db/TDataSet.h"

#include <functional>
#include <string>
#include <utility>

namespace DaoTableInternal {

inline bool IsBlobType(TFieldType type)
{
    return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo || type == ftParadoxOle
        || type == ftDBaseOle || type == ftTypedBinary;
}

// Whether a key text can be a value of a field of `type`: a number for a
// number field, a number or a word of truth for a Boolean one; the empty
// text (Null) and any text for the other types.
bool KeyTextFitsType(TFieldType type, const std::string& text);

// Restores a dataset's state on every path out of a scope.
class TempState {
public:
    TempState(std::function<void()> restore)
        : Restore(std::move(restore))
    {
    }
    ~TempState() { Restore(); }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

private:
    std::function<void()> Restore;
};

} // namespace DaoTableInternal
