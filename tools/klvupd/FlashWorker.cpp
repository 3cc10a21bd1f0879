/*
 * Carries out one controller's update on a thread of its own: first the transfer, then, only if
 * that succeeded, the wait for the controller to leave the bus and come back with a version to
 * read. During the transfer, transferEvent() copies the progress into told and puts the failure
 * text aside; run() builds finalResult from these once the transfer has returned. A failed or
 * aborted transfer ends the thread without the restart wait.
 */
#include "tools/klvupd/FlashWorker.h"

#include "platform/ThreadStart.h"

namespace
{
double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// Whatever a controller does with an update that was interrupted, unplugging
// it ends that update.
const char* const refusedStartAdvice = "the controller may still be in an earlier update that did not end: "
                                       "unplug it, plug it in again and run the update again";
} // namespace

FlashWorker::FlashWorker (const Setup& s, const BridgeLibrary& b, BridgeEvents& e, SendGate& gate,
                          KnownControllers& k)
    : juce::Thread ("klvupd flash " + juce::String (s.index)), config (s), bridge (b), events (e), known (k),
      link (b, e, gate, s.controller.number, s.controller.version),
      total (TransferProtocol::bytesToSend (s.updateFile.check.sections, s.controller.version))
{
}

FlashWorker::~FlashWorker()
{
    // Every wait ends at once once the events are stopped; the owner stops
    // them before letting a running worker go.
    stopThread (-1);
}

bool FlashWorker::start()
{
    if (startThread())
        return true;
    // run() never executes in this case, so the result it would have written is filled in here.
    finalResult.outcome = TransferOutcome::failure;
    finalResult.reason =
        std::string (platform::threadRefused) + " for this controller's update: nothing was sent";
    return false;
}

double FlashWorker::secondsSoFar() const
{
    // Read once, so that the test and the subtraction use the same value. Zero means that run()
    // has not begun.
    const double from = startedAt;
    return from > 0.0 ? secondsNow() - from : 0.0;
}

void FlashWorker::run()
{
    startedAt = secondsNow();
    FirmwareTransfer transfer (link, *this, config.updateFile);
    writing = true;
    finalResult.outcome = transfer.run();
    writing = false;
    finalResult.seconds = secondsSoFar();

    // Set before the outcome is looked at, so a failed or aborted update carries the note too.
    // What readVersionAfterRestart() has to say is appended to it.
    if (!skipped.empty())
        finalResult.note =
            "skipped, as their SectionStart was answered otherwise than 0xF9: section " + skipped;

    if (finalResult.outcome == TransferOutcome::aborted)
    {
        finalResult.reason = "interrupted: nothing more was sent";
        return;
    }

    if (finalResult.outcome == TransferOutcome::failure)
    {
        finalResult.reason = failure;
        if (startRefused)
            finalResult.advice = refusedStartAdvice;
        return;
    }

    restarting = true;
    readVersionAfterRestart();
    restarting = false;
}

void FlashWorker::transferEvent (const TransferEvent& e)
{
    told.percent = e.percent;
    told.bytesSent = e.bytesSent;
    told.reportsDelivered = link.reportsDelivered();
    // Until a report has gone out lastReport stays empty, and position() then says "nothing sent".
    if (e.reportsSent > 0)
    {
        told.lastReport = e.reportText();
        told.started = true;
    }

    if (e.kind == TransferEvent::Kind::skipped)
        skipped += (skipped.empty() ? "" : ", ") + std::to_string (e.section) + " (answered " +
                   TransferProtocol::codeText (e.code) + ")";
    else if (e.kind == TransferEvent::Kind::ended)
    {
        failure = e.reason;
        startRefused = e.refusedStart();
    }
}

void FlashWorker::readVersionAfterRestart()
{
    // The controller leaves the bus to restart into the new firmware and
    // comes back as a new device.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds (config.restartLimitMs);
    // The deadline covers both waits: time spent on leaving the bus is taken from the time for
    // coming back.
    const auto left = events.mailbox (config.controller.number)->waitForDeviceChange (deadline);
    if (left != TransferLink::Wait::deviceGone)
    {
        if (left == TransferLink::Wait::timedOut)
            finalResult.note += (finalResult.note.empty() ? "" : "; ") +
                                std::string ("it did not restart within ") +
                                std::to_string (config.restartLimitMs / 1000) + " s";
        return;
    }

    // The state of the bus is noted before the controllers are listed, so that a change between
    // the listing and the wait below is not slept through.
    for (auto seen = events.busChanges(); !events.isStopping();)
    {
        for (const auto& c : bridge.controllers())
        {
            // The place is tested first, so claim() is not called for a device at another path.
            // Without a known path, the first controller that claim() grants is taken.
            const bool samePlace = config.controller.path.empty() || c.path == config.controller.path;
            if (samePlace && known.claim (c.number))
            {
                // Another controller's version says nothing about this one.
                finalResult.versionAfter = c.versionExact ? c.version : -1;
                finalResult.versionAfterExact = c.versionExact;
                return;
            }
        }

        // Tested after the listing, so the controllers are looked at once more even when the time
        // has run out.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        seen = events.waitForBusChange (seen, deadline);
    }

    if (!events.isStopping())
        finalResult.note += (finalResult.note.empty() ? "" : "; ") +
                            std::string ("it did not come back within ") +
                            std::to_string (config.restartLimitMs / 1000) + " s";
}
