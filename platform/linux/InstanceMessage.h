#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace platform
{
// One later start's message to the running instance over a connected local
// socket: the application's name, a line break, the command line. The sender
// closes its side when done; the receiver answers one byte once it has the
// whole message.
//
// Neither side waits on the other beyond a deadline for the whole message,
// and the receiver gives up at once when its wake-up descriptor becomes
// readable, so no client can hold up the program's end.
struct InstanceMessage
{
    static constexpr size_t maxBytes = 64 * 1024;
    static constexpr int deadlineMs = 1000;

    static std::string encode (const juce::String& appName, const juce::String& commandLine);

    // The command line when the bytes are a message for appName.
    static bool decode (const juce::MemoryBlock& bytes, const juce::String& appName,
                        juce::String& commandLine);

    enum class Received
    {
        message, // complete, within the limits; the answer was sent
        refused, // too long, too slow, or broken off
        woken    // the wake-up descriptor became readable
    };

    // Reads one message from a non-blocking socket.
    static Received receive (int socket, int wakeDescriptor, int timeLimitMs, juce::MemoryBlock& bytes);

    // Sends one message over a non-blocking socket and waits for the answer;
    // true when the receiver had the whole message.
    static bool send (int socket, const std::string& message, int timeLimitMs);
};
} // namespace platform
