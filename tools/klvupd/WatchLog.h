#pragma once

#include <juce_core/juce_core.h>

#include <string>

// klvupd flash --watch --log FILE: one JSON line per finished unit, appended
// to FILE. Each line goes out whole in one write and is synced before the
// next unit's, so a power cut loses no line that was told as finished and
// never leaves half a line behind a whole one. Used by the main thread only.
class WatchLog
{
public:
    WatchLog() = default;
    ~WatchLog();

    // Opens (or creates, 0644: a bench's record that others may read) path
    // for appending; false with why when it cannot.
    bool open (const std::string& path, std::string& why);
    bool isOpen() const { return descriptor >= 0; }

    // Writes line (with its newline) and syncs it; false with why when
    // either failed.
    bool append (const std::string& line, std::string& why);

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchLog)
};
