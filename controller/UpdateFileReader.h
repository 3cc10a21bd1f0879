#pragma once

#include "controller/SectionRecord.h"
#include "controller/UpdateFileChecker.h"

#include <juce_core/juce_core.h>

// Reads the update file and checks it. Runs once, on the message thread,
// while the update controller is being built; the klvupd tool uses it too.

// The file with this name in the folder of the running executable; the
// working directory plays no part.
juce::File locateUpdateFile (const juce::String& fileName);

// Reads the whole file (its size checked first, so nothing oversized is ever
// mapped or allocated) and checks it. The file is memory-mapped for the
// check when it can be: like any mapped file it must not shrink meanwhile,
// which nothing in this program does to it. File-level failures come back as the
// fileMissing, notAFile, cannotRead, noMemory and fileTooLarge errors.
UpdateFileCheck readUpdateFile (const juce::File& file, const char* modelTag = UpdateFileFormat::modelTag);

// The update controller's entry point: sets *version to -1 first, then to the
// file's version once the file has been read; fills table; returns the total
// data size, or 0 when the file is missing or invalid (the table then means
// nothing). version may be null.
int32_t loadUpdateFile (const juce::String& fileName, const char* modelTag, int* version,
                        SectionTable& table);

// The same for an explicit file, for tests and tools.
int32_t loadUpdateFile (const juce::File& file, const char* modelTag, int* version, SectionTable& table);
