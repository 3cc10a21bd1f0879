#pragma once

#include <juce_core/juce_core.h>

// One line for the update-file error screen: what is wrong with the update
// file (not in its folder, not a regular file, or the check it failed) and
// that an update file can also be opened with the program, in each of the
// twelve languages (in the language tables' order).
enum class UpdateFileProblem
{
    missing,      // no file of that name in the folder
    notAFile,     // a folder or a special file has its name
    cannotRead,   // there, but it could not be read whole
    tooShort,     // shorter than its header
    tooLarge,     // more data than the controller takes, or a section's length does not fit
    truncated,    // it ends inside a section
    wrongModel,   // a section is not for the KLV-R4
    checksum,     // a section's checksum does not match
    nothingToSend // well formed, but no version above 0 or no data
};

// file: the file's name when it is missing, else its path; folder: its
// folder; section: 1..8, the section a check failed in. The folder goes on a
// line of its own.
juce::String updateFileHintText (int language, UpdateFileProblem, const juce::String& file,
                                 const juce::String& folder, int section);

// The line for standard error: the breaks that fit it to the screen become
// spaces, or nothing between two characters of a script without spaces.
juce::String updateFileHintOnOneLine (int language, const juce::String& hint);
