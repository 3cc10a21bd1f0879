#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// One output stream of klvupd flash (standard output or standard error),
// written by a thread of its own: a reader that stops reading never holds up
// the transfer or the signal handling, and a reader that goes away (EPIPE,
// a hung-up terminal) only ends this stream, never the update. When the
// system refuses the writer a thread, the texts are written at once by the
// caller instead, and hasWriter() says so: a channel like that may hold up
// whoever writes. Called from any thread; the texts go out in the order they
// were queued.
class OutputChannel
{
public:
    explicit OutputChannel (int fileDescriptor);
    // Never blocks: a writer held up by a stalled reader is left behind
    // with what it still had to write.
    ~OutputChannel();

    // Queues text. A text with a key (>= 0) takes the place of the queued,
    // unwritten text with that key, as long as no keyless text was queued
    // after it: a slow reader gets the latest progress, not every step, and
    // never loses an event.
    void write (std::string text, int key = -1);

    // Waits until everything queued has been written or the stream is gone;
    // false when giveUp() said so first (asked every 50 ms) or the deadline passed.
    bool
        drain (const std::function<bool()>& giveUp,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // The reader went away or the stream failed: nothing more reaches it.
    bool isGone() const;

    // The stream has its own writer: writing never waits for the reader.
    bool hasWriter() const;

private:
    struct State;
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputChannel)
};
