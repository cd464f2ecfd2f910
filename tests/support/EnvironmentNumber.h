// A number a test takes from the environment, for runs longer or other than
// the one every test run makes.
#pragma once

#include <cstdlib>

// The variable's value, or `fallback` when it is unset, empty or not a number.
inline double EnvironmentNumber(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end && *end == '\0' ? value : fallback;
}
