#pragma once

#include <string>
#include <vector>

// Where a record buffer stands: on a stored record, before the first or after
// the last (a record being appended), or inserted before the cursor's record.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// A record as a concrete dataset keeps it between fetches; each dataset
// derives its own buffer with the field values it needs.
struct TRecordBuffer {
    virtual ~TRecordBuffer() = default;
    TBookmarkFlag BookmarkFlag = bfCurrent;
    // The calculated-field area: one value per calculated or lookup field,
    // as the text the field reads, and whether it holds one.
    struct TCalcValue {
        std::string Text;
        bool Present = false;
    };
    std::vector<TCalcValue> CalcValues;
};
