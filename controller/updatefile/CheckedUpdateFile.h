#pragma once

#include "controller/updatefile/UpdateFileChecker.h"

#include <juce_core/juce_core.h>

// One update file as it was read and what its check found: where it lies,
// its version, its total data size and its section table, whose checksums
// are the ones computed over the data. Made by readUpdateFile, the one place
// that reads and checks a file; handed whole, as a value, to the transfer
// that sends it (which reads the sections again from this file and sends
// only bytes with these checksums).
struct CheckedUpdateFile
{
    juce::File file;
    UpdateFileCheck check;

    // The rule the program and klvupd share: an update goes only from a
    // file that is valid, has a version above 0 and data to send.
    bool isUsable() const { return isUsableUpdateFile (check); }
};
