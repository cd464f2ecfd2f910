#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The definition of an index: its name, its fields as a ";"-separated list,
// its options and the fields sorted descending.
enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8, ixExpression = 16 };
struct TIndexDef {
    std::string Name;
    std::string Fields;
    unsigned Options = 0;  // TIndexOption flags
    std::string DescFields;
};

class TIndexDefs {
public:
    virtual ~TIndexDefs() = default;
    TIndexDef& AddIndexDef(const std::string& name, const std::string& fields, unsigned options);
    void Clear() { Items.clear(); }
    int Count() const { return static_cast<int>(Items.size()); }
    const TIndexDef& operator[](int index) const { return Items.at(static_cast<std::size_t>(index)); }
    TIndexDef& operator[](int index) { return Items.at(static_cast<std::size_t>(index)); }
    // Position of the definition of that name (ASCII case ignored), or -1.
    int IndexOf(const std::string& name) const;
    void Remove(int index) { Items.erase(Items.begin() + index); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<TIndexDef> Items;
};
