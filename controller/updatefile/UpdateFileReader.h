#pragma once

#include "controller/updatefile/SectionRecord.h"
#include "controller/updatefile/UpdateFileChecker.h"

#include <juce_core/juce_core.h>

// Reads the update file and checks it. Runs once, on the message thread,
// while the update controller is being built; the klvupd tool uses it too.

// The file with this name in folder; no file at all (juce::File()) when the
// folder is not known, so that nothing is found rather than something in
// the working directory or at the root.
juce::File updateFileIn (const juce::File& folder, const juce::String& fileName = UpdateFileFormat::fileName);

// The file with this name in the folder of the running executable
// (platform::executableFolder); the working directory plays no part.
juce::File locateUpdateFile (const juce::String& fileName = UpdateFileFormat::fileName);

// Reads the file front to back and checks it as it goes. Only a regular file
// is read: a FIFO, a device or a socket in its place is refused at once
// (notAFile) without waiting on it. The file is read, not mapped, through a
// buffer of its own: a file that shrinks or changes while it is read gives
// fileChanged or a check's error, never a crash. Its size is checked before
// anything is read. File-level failures come back as the fileMissing,
// notAFile, cannotRead, noMemory, fileTooLarge and fileChanged errors.
UpdateFileCheck readUpdateFile (const juce::File& file, const char* modelTag = UpdateFileFormat::modelTag);

// For tests and tools: sets *version to -1 first, then to the file's version
// once the file has been read; fills table; returns the total data size, or 0
// when the file is missing or invalid (the table then means nothing).
// version may be null.
int32_t loadUpdateFile (const juce::File& file, const char* modelTag, int* version, SectionTable& table);
