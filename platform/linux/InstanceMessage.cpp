/*
 * Carries one short text message over a connected stream socket and confirms its arrival. The
 * sending side encodes the text, writes all of it and half-closes; the receiving side reads until
 * that end of stream, enforcing the size limit, then answers. Both directions loop around waitFor
 * against one fixed deadline, so many small reads or writes never extend the time allowed.
 * Decoding is a separate, later step: the answer confirms complete bytes, not a matching name.
 */
#include "platform/linux/InstanceMessage.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform
{
namespace
{
    using Clock = std::chrono::steady_clock;

    int msLeft (Clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        // Never negative, because poll takes a negative timeout as "wait forever". The cast
        // truncates, so 0.9 ms left becomes 0 and counts as late.
        return left > 0 ? (int) left : 0;
    }

    // Waits until the socket is ready for the given events, the deadline
    // passes or the wake-up descriptor (if any) becomes readable.
    enum class Ready
    {
        yes,
        late,
        woken
    };

    Ready waitFor (int socket, short events, int wakeDescriptor, Clock::time_point deadline)
    {
        for (;;)
        {
            // Computed anew on each pass, so a wait interrupted by a signal resumes with only the
            // time that remains.
            const int left = msLeft (deadline);
            if (left == 0)
                return Ready::late;

            pollfd fds[2] = {{socket, events, 0}, {wakeDescriptor, POLLIN, 0}};
            const int n = poll (fds, wakeDescriptor >= 0 ? 2 : 1, left);
            if (n < 0 && errno != EINTR)
                return Ready::late;
            // Tested before the socket, so the wake-up wins when both are ready.
            if (n > 0 && wakeDescriptor >= 0 && fds[1].revents != 0)
                return Ready::woken;
            // Hang-ups and errors on the socket also end up here; the caller's next read or send
            // reveals them.
            if (n > 0)
                return Ready::yes;
        }
    }
} // namespace

std::string InstanceMessage::encode (const juce::String& appName, const juce::String& commandLine)
{
    std::string message = (appName + "\n").toStdString();

    // A command line too long for one message is cut at a character.
    for (auto p = commandLine.getCharPointer(); !p.isEmpty();)
    {
        const auto start = p.getAddress();
        ++p;
        const auto length = (size_t) (p.getAddress() - start);
        // With 65535 bytes gathered, a two-byte character would make 65537, over the limit of
        // 65536, so copying stops before it.
        if (message.size() + length > maxBytes)
            break;
        message.append (start, length);
    }
    return message;
}

bool InstanceMessage::decode (const juce::MemoryBlock& bytes, const juce::String& appName,
                              juce::String& commandLine)
{
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    const auto prefix = appName + "\n";
    // The line break is part of the comparison, so "App" does not accept a message for "App2". On
    // a mismatch commandLine stays untouched.
    if (!text.startsWith (prefix))
        return false;

    commandLine = text.substring (prefix.length());
    return true;
}

InstanceMessage::Received InstanceMessage::receive (int socket, int wakeDescriptor, int timeLimitMs,
                                                    juce::MemoryBlock& bytes)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeLimitMs);
    bytes.reset();

    char buffer[4096];
    for (;;)
    {
        const auto ready = waitFor (socket, POLLIN, wakeDescriptor, deadline);
        if (ready == Ready::woken)
            return Received::woken;
        if (ready == Ready::late)
            return Received::refused;

        const auto n = read (socket, buffer, sizeof (buffer));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return Received::refused;
        if (n == 0)
            break; // the sender is done

        // Checked before appending, so bytes never exceeds the limit; exactly maxBytes is still
        // accepted.
        if (bytes.getSize() + (size_t) n > maxBytes)
            return Received::refused;
        bytes.append (buffer, (size_t) n);
    }

    const char answer = '\n';
    [[maybe_unused]] const auto sent = ::send (socket, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return Received::message;
}

bool InstanceMessage::send (int socket, const std::string& message, int timeLimitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeLimitMs);

    for (size_t done = 0; done < message.size();)
    {
        if (waitFor (socket, POLLOUT, -1, deadline) != Ready::yes)
            return false;

        const auto n = ::send (socket, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    // Gives the receiver its end of stream while leaving this side able to read the answer.
    shutdown (socket, SHUT_WR);

    for (;;)
    {
        if (waitFor (socket, POLLIN, -1, deadline) != Ready::yes)
            return false;

        char answer = 0;
        const auto n = read (socket, &answer, 1);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // A receiver that closes without answering gives 0 here, hence false.
        return n == 1;
    }
}
} // namespace platform
