#pragma once

#include <juce_core/juce_core.h>

// The program's one argument: the path of an update file to update with in
// place of the one beside the executable (Explorer's "Open with", a file
// dropped on the program's icon). It is only ever a file to read.
namespace CommandLine
{
// The update file named by this start's arguments, a relative path taken
// from workingFolder; juce::File() when none is named (the default file is
// used then). Arguments after the first are not read.
juce::File updateFileArgument (const juce::StringArray& arguments, const juce::File& workingFolder);

// What this start hands to the running instance: the file's whole path, so
// that the running instance, whose working folder may be another one, reads
// the same file. Empty when there is no file.
juce::String handOver (const juce::File& updateFile);

// The first argument names a file by a path relative to this start's
// working folder.
bool namesRelativePath (const juce::StringArray& arguments);

// The update file in a command line handed over by a later start (as
// handOver wrote it, or as Windows passes it: the first argument, in double
// quotes when it holds spaces). juce::File() when it names none, or names
// it relative to a folder this process cannot know.
juce::File updateFileHandedOver (const juce::String& commandLine);
} // namespace CommandLine
