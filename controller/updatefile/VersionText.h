#pragma once

#include <cstdio>
#include <string>

// A firmware version (of the update file or of a controller) is an integer
// such as 102, shown as 1.02: the whole part and the hundredths. The
// program's screens fill the same two numbers into their text tables'
// "%d.%02d".
namespace VersionText
{
constexpr int whole (int version)
{
    return version / 100;
}

constexpr int hundredths (int version)
{
    return version % 100;
}

inline std::string of (int version)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%d.%02d", whole (version), hundredths (version));
    return text;
}
} // namespace VersionText
