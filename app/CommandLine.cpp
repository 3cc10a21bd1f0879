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

juce::String handOver (const juce::File& updateFile)
{
    return updateFile == juce::File() ? juce::String() : updateFile.getFullPathName().quoted();
}

juce::File updateFileHandedOver (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \t", "\"");
    tokens.removeEmptyStrings();
    if (tokens.isEmpty())
        return {};

    const auto path = tokens[0].unquoted();
    return isAbsolute (path) ? juce::File (path) : juce::File();
}
} // namespace CommandLine
