// Helpers that several of the table component's source files share; not
// part of the component's interface.
#pragma once

#include "platform/db/TDataSet.h"

#include <functional>
#include <utility>

namespace DaoTableInternal {

inline bool IsBlobType(TFieldType type)
{
    return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo || type == ftParadoxOle
        || type == ftDBaseOle || type == ftTypedBinary;
}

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
