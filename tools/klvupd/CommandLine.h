#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Small helpers shared by klvupd's commands.
namespace CommandLine
{
using Args = std::vector<std::string>;

// Exit codes: 0 fine / valid, 1 the file is not a valid update file (for
// flash: an update failed), 2 usage error, unreadable file or refusal,
// 3 no controller found (flash).
inline constexpr int exitOk = 0;
inline constexpr int exitInvalid = 1;
inline constexpr int exitFailed = 1;
inline constexpr int exitError = 2;
inline constexpr int exitNoController = 3;

// A path as typed, relative to the working directory unless absolute.
inline juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// Whole decimal number, no sign, no spaces; false when it is not one or too big.
inline bool parseNumber (const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6)
        return false;

    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }

    return true;
}

// "%d.%02d" of v / 100 and v % 100, as the program's screens show a version.
inline std::string versionText (int version)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%d.%02d", version / 100, version % 100);
    return text;
}

// Takes "--name value" or "--name=value" from args[i]; advances i past the value.
inline bool takeValue (const Args& args, size_t& i, const std::string& name, std::string& value,
                       bool& missing)
{
    const auto& arg = args[i];
    missing = false;

    if (arg == name)
    {
        if (i + 1 >= args.size())
        {
            missing = true;
            return true;
        }
        value = args[++i];
        return true;
    }

    if (arg.rfind (name + "=", 0) == 0)
    {
        value = arg.substr (name.size() + 1);
        return true;
    }

    return false;
}
} // namespace CommandLine
