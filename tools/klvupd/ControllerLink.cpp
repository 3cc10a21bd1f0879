#include "ControllerLink.h"

#include <algorithm>

namespace P = TransferProtocol;

namespace
{
std::string hexCode (int code)
{
    char text[8];
    std::snprintf (text, sizeof (text), "0x%02X", code);
    return text;
}
} // namespace

ControllerLink::ControllerLink (const BridgeLibrary& b, BridgeEvents& e, SendGate& g, int deviceNumber,
                                int version, const SectionTable& table, P::TimeLimits timeLimits)
    : bridge (b), events (e), gate (g), number (deviceNumber), firmwareVersion (version), sections (table),
      limits (timeLimits), mailbox (e.mailbox (deviceNumber))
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

void ControllerLink::writeReport (const P::Report& report)
{
    lastCommand = report[0];
    if (lastCommand == P::updateStart)
        started = true;
    else if (lastCommand == P::sectionStart)
    {
        lastSection = report[1];
        dataIndex = 0;
        dataCount = P::dataReportCount (sections[(size_t) lastSection - 1].dataLength);
        currentSection = lastSection;
    }
    else if (lastCommand == P::sectionData)
    {
        const auto length = sections[(size_t) lastSection - 1].dataLength;
        const auto offset = P::dataPerReport * dataIndex;
        bytesSent +=
            (int64_t) std::min<size_t> (P::dataPerReport, length - std::min<size_t> (length, offset));
    }
    else if (lastCommand == P::updateFinish)
    {
        currentSection = 0;
    }

    dropPendingInputs();

    // A report that does not get out shows as a missing answer, as in the
    // program; one after Ctrl-C is never sent at all.
    if (gate.send ([&] { bridge.write (number, report.data(), (int) report.size()); }))
        ++reportsSent;
}

TransferLink::Wait ControllerLink::waitForAnswer (int timeoutMs, Answer& answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        std::unique_lock<std::mutex> l (mailbox->lock);
        const bool woken = mailbox->changed.wait_until (
            l, deadline, [&] { return mailbox->pendingInputs > 0 || mailbox->removed || mailbox->stopping; });

        if (mailbox->stopping)
            return Wait::stopping;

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
            note (answer);
            if (lastCommand == P::sectionData)
                ++dataIndex;
            return Wait::answered;
        }

        if (mailbox->removed)
        {
            // Gone for good: a controller that comes back is a new device.
            // The program sees a cleared answer, code 0; so does the
            // transfer here, at once for every report still to come.
            if (!unplugged && fault.empty())
                fault = "the controller was unplugged while " + lastReportText() + " waited for its answer";
            unplugged = true;
            answer = {};
            return Wait::answered;
        }

        if (!woken)
        {
            if (fault.empty())
                fault = "no answer to " + lastReportText() + " within " + std::to_string (timeoutMs) +
                        " ms (the time limit for " +
                        (lastCommand == P::sectionData ? "a data report" : "this report") + ")";
            return Wait::timedOut;
        }
    }
}

void ControllerLink::note (const Answer& answer)
{
    const auto code = answer.code;
    std::string expected;

    switch (lastCommand)
    {
        case P::updateStart:
            if (code != P::startAccepted)
                expected = hexCode (P::startAccepted);
            break;
        case P::sectionStart:
            if (code != P::proceed)
                skipped += (skipped.empty() ? "" : ", ") + std::to_string (lastSection) + " (answered " +
                           hexCode (code) + ")";
            return;
        case P::sectionData:
            if (dataIndex + 1 < dataCount && code != P::proceed)
                expected = hexCode (P::proceed);
            else if (dataIndex + 1 >= dataCount && code != P::sectionComplete &&
                     code != P::sectionCompleteAlt)
                expected = hexCode (P::sectionComplete) + " or " + hexCode (P::sectionCompleteAlt);
            break;
        case P::updateFinish:
            if (code != P::busy && code != P::done)
                expected = hexCode (P::busy) + " or " + hexCode (P::done);
            break;
        default:
            break;
    }

    if (!expected.empty() && fault.empty())
        fault = lastReportText() + " was answered " + hexCode (code) + ", not " + expected;
}

std::string ControllerLink::lastReportText() const
{
    const auto n = "report " + std::to_string (reportsSent.load());
    switch (lastCommand)
    {
        case P::updateStart:
            return n + " (UpdateStart)";
        case P::sectionStart:
            return n + " (SectionStart of section " + std::to_string (lastSection) + ")";
        case P::sectionData:
            return n + " (SectionData " + std::to_string (dataIndex + 1) + " of " +
                   std::to_string (dataCount) + " in section " + std::to_string (lastSection) + ")";
        case P::updateFinish:
            return n + " (UpdateFinish)";
        default:
            return n;
    }
}

void ControllerLink::setProgress (double fraction)
{
    percent = (int) (fraction * 100.0 + 0.5);
}

bool ControllerLink::pause (int milliseconds)
{
    std::unique_lock<std::mutex> l (mailbox->lock);
    mailbox->changed.wait_for (l, std::chrono::milliseconds (milliseconds),
                               [&] { return mailbox->stopping; });
    return !mailbox->stopping;
}

std::string ControllerLink::position() const
{
    if (lastCommand == 0)
        return "nothing sent";
    return "last sent: " + lastReportText();
}
