#include "app/CommandLine.h"

namespace
{
// JUCE counts "~" as the start of an absolute path too; the shell has
// expanded a "~" already, so one in an argument is part of a name.
bool isAbsolute (const juce::String& path)
{
#if JUCE_WINDOWS
    return juce::File::isAbsolutePath (path);
#else
    return path.startsWithChar ('/');
#endif
}
} // namespace

namespace CommandLine
{
juce::File updateFileArgument (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return {};

    const auto& path = arguments[0];
    if (isAbsolute (path))
        return juce::File (path);
    if (workingFolder == juce::File())
        return {};
    return juce::File (workingFolder.getFullPathName() + juce::File::getSeparatorString() + path);
}

bool namesRelativePath (const juce::StringArray& arguments)
{
    return !arguments.isEmpty() && arguments[0].isNotEmpty() && !isAbsolute (arguments[0]);
}

// The path in double quotes, each quote in it doubled: a name may hold
// quotes where the system allows them.
juce::String handOver (const juce::File& updateFile)
{
    return updateFile == juce::File() ? juce::String()
                                      : "\"" + updateFile.getFullPathName().replace ("\"", "\"\"") + "\"";
}

namespace
{
    // The first argument of a command line: up to the first blank outside
    // double quotes, which are taken away; inside them "" is one quote.
    juce::String firstArgument (const juce::String& commandLine)
    {
        juce::String argument;
        bool quoted = false;
        for (auto p = commandLine.trimStart().getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == '"' && quoted && *p == '"')
                argument << juce::String::charToString (p.getAndAdvance());
            else if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ' ' || c == '\t'))
                break;
            else
                argument << juce::String::charToString (c);
        }
        return argument;
    }
} // namespace

juce::File updateFileHandedOver (const juce::String& commandLine)
{
    const auto path = firstArgument (commandLine);
    return isAbsolute (path) ? juce::File (path) : juce::File();
}
} // namespace CommandLine
