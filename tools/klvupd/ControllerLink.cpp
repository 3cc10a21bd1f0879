#include "tools/klvupd/ControllerLink.h"

#include "controller/transfer/SilenceClock.h"

namespace P = TransferProtocol;

ControllerLink::ControllerLink (const BridgeLibrary& b, BridgeEvents& e, SendGate& g, int deviceNumber,
                                int version)
    : bridge (b), gate (g), number (deviceNumber), firmwareVersion (version),
      mailbox (e.mailbox (deviceNumber))
{
    // Answers left over from before this update are not answers to it.
    dropPendingInputs();
}

// Input that arrived before a report is written is not that report's answer
// (a repeated answer, one that came too late). The count is cleared first:
// an input the bridge queues meanwhile is then either drained here, and its
// count finds nothing later, or still queued with its count.
void ControllerLink::dropPendingInputs()
{
    {
        std::lock_guard<std::mutex> l (mailbox->lock);
        mailbox->pendingInputs = 0;
    }
    unsigned char buffer[256];
    for (int length = (int) sizeof (buffer); bridge.input (number, buffer, &length) != 0 && length > 0;
         length = (int) sizeof (buffer))
    {
    }
}

bool ControllerLink::writeReport (const P::Report& report)
{
    dropPendingInputs();

    // A report that does not get out shows as a missing answer, as in the
    // program; one after Ctrl-C is never sent at all.
    return gate.send (
        [&]
        {
            if (bridge.write (number, report.data(), (int) report.size()) != 0)
                ++delivered;
        });
}

TransferLink::Wait ControllerLink::waitForAnswer (int timeoutMs, Answer& answer)
{
    SilenceClock silence (timeoutMs);
    for (;;)
    {
        std::unique_lock<std::mutex> l (mailbox->lock);
        mailbox->changed.wait_for (
            l, std::chrono::milliseconds (silence.startWait()),
            [&] { return mailbox->pendingInputs > 0 || mailbox->removed || mailbox->stopping; });
        silence.endWait();

        if (mailbox->stopping)
            return Wait::stopping;

        // Even when the wait ran out: what arrived meanwhile is the answer.
        if (mailbox->pendingInputs > 0)
        {
            --mailbox->pendingInputs;
            l.unlock();

            unsigned char buffer[256] = {};
            int length = (int) sizeof (buffer);
            bridge.input (number, buffer, &length);
            if (length <= 0)
                continue; // already taken: wait for the next

            answer = {buffer[0], buffer[1]};
            return Wait::answered;
        }

        // Gone for good: a controller that comes back is a new device, so
        // every report still to come is met at once by the same.
        if (mailbox->removed)
        {
            answer = {};
            return Wait::deviceGone;
        }

        if (silence.expired())
            return Wait::timedOut;
    }
}

bool ControllerLink::pause (int milliseconds)
{
    std::unique_lock<std::mutex> l (mailbox->lock);
    mailbox->changed.wait_for (l, std::chrono::milliseconds (milliseconds),
                               [&] { return mailbox->stopping; });
    return !mailbox->stopping;
}
