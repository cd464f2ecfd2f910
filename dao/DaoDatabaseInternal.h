// Helpers that several of the database component's source files share; not
// part of the component's interface.
#pragma once

#include <algorithm>
#include <exception>
#include <string>

namespace DaoDatabaseInternal {

// A name from an old setting may use "\" between folders.
inline std::string LocalPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

inline std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Runs `step`, swallowing what it raises.
template <class Step>
void Quietly(Step step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace DaoDatabaseInternal
