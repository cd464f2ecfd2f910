#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary
};

// The definition of one field: what the storage holds, not the field object.
// Size is the width of string fields in bytes (0 for types without one).
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    // Digits of a number; the table component also marks GUID fields here.
    int Precision = 0;
};

// The ordered field definitions of a dataset.
class TFieldDefs {
public:
    TFieldDef& Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear() { Items.clear(); }
    int Count() const { return static_cast<int>(Items.size()); }
    const TFieldDef& operator[](int index) const { return Items.at(static_cast<std::size_t>(index)); }
    TFieldDef& operator[](int index) { return Items.at(static_cast<std::size_t>(index)); }
    // Position of the definition of that name (ASCII case ignored), or -1.
    int IndexOf(const std::string& name) const;
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<TFieldDef> Items;
};
