#pragma once

#include "controller/updatefile/CheckedUpdateFile.h"

#include <juce_core/juce_core.h>

// Reads the update file and checks it. Runs once, on the message thread,
// while the update controller is being built; the klvupd tool uses it too.

// The file with this name in folder; no file at all (juce::File()) when the
// folder is not known, so that nothing is found rather than something in
// the working directory or at the root.
juce::File updateFileIn (const juce::File& folder, const juce::String& fileName = UpdateFileFormat::fileName);

// Reads the file front to back and checks it as it goes. Only a regular file
// is read: a FIFO, a device or a socket in its place is refused at once
// (notAFile) without waiting on it. The file is read, not mapped, through a
// buffer of its own: a file that shrinks or changes while it is read gives
// fileChanged or a check's error, never a crash. Its size is checked before
// anything is read. File-level failures come back as the fileMissing,
// notAFile, cannotRead, noMemory, fileTooLarge and fileChanged errors. The
// result names the file beside what its check found, usable or not.
CheckedUpdateFile readUpdateFile (const juce::File& file, const char* modelTag = UpdateFileFormat::modelTag);
