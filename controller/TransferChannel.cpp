#include "controller/TransferChannel.h"

#include "controller/transfer/SilenceClock.h"
#include "device/HidCtrl.h"

namespace
{
constexpr int catchUpPollMs = 10; // how soon a quit ends the wait for the message thread
}

TransferChannel::TransferChannel (HidCtrl& d, juce::AsyncUpdater& w) : device (d), wake (w) {}

// ---- Message thread -------------------------------------------------------

void TransferChannel::prepare()
{
    const juce::ScopedLock sl (answerLock);
    untaken.clear();
    deviceChanged = false;
    answerTakenSinceWrite = false; // the worker is not running yet
    answerEvent.reset();
}

void TransferChannel::answerArrived (const uint8_t* data, int size, bool toWorker)
{
    const int n = juce::jlimit (0, (int) sizeof (answerBuffer), size);
    if (n == 0)
        return;

    // The library may hold more input behind this report (a copy the bridge
    // read in the same batch): all of it is taken in this same turn, in
    // order, so that the worker finds it beside its answer and drops it as it
    // writes the next report, and no message is left behind to bring it in
    // after that write. Nothing is dropped here: what this turn takes may be
    // a late copy, with the answer the worker waits for right behind it.
    std::vector<Answer> arrived{{data[0], n > 1 ? data[1] : uint8_t (0)}};
    if (toWorker)
        device.readQueuedInput (
            [&arrived] (const unsigned char* report, int length) {
                arrived.push_back ({report[0], length > 1 ? report[1] : uint8_t (0)});
            });

    const juce::ScopedLock sl (answerLock);
    std::copy_n (data, n, answerBuffer);
    if (toWorker)
    {
        // Queued, not overwritten: a late copy of an earlier answer that
        // comes right after the answer must not take its place.
        for (const auto& answer : arrived)
        {
            if (untaken.size() == maxUntaken)
                untaken.pop_front();
            untaken.push_back (answer);
        }
        answerEvent.signal();
    }
}

void TransferChannel::wakeWithoutAnswer()
{
    const juce::ScopedLock sl (answerLock);
    deviceChanged = true;
    // An answer that came before the device went is still the answer.
    if (untaken.empty())
        std::fill (std::begin (answerBuffer), std::end (answerBuffer), uint8_t (0));
    answerEvent.signal();
}

void TransferChannel::stop()
{
    quitting = true;
    wakeWithoutAnswer();
    requestApplied.signal();
    stopEvent.signal();
}

void TransferChannel::postState (UpdateState state)
{
    const juce::ScopedLock sl (lock);
    pendingState = state;
    wake.triggerAsyncUpdate();
}

void TransferChannel::applyPendingState (const std::function<void (UpdateState)>& apply)
{
    const juce::ScopedLock sl (lock);
    if (pendingState)
        apply (*pendingState);
    pendingState.reset();

    if (workerWaitsForRequest)
    {
        workerWaitsForRequest = false;
        requestApplied.signal();
    }
}

// ---- Worker ---------------------------------------------------------------

void TransferChannel::requestState (UpdateState state)
{
    const juce::ScopedLock sl (lock);
    pendingState = state;
    workerWaitsForRequest = true;
    wake.triggerAsyncUpdate();
}

bool TransferChannel::waitForRequestApplied()
{
    requestApplied.wait (-1);
    return !quitting;
}

void TransferChannel::catchUpWithMessageThread()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return; // nothing of it can be waiting: it is here

    auto reached = std::make_shared<juce::WaitableEvent>();
    const juce::WeakReference<TransferChannel> self (this);
    if (!juce::MessageManager::callAsync (
            [self, reached]
            {
                // The library may hold input whose messages come after this one.
                if (self != nullptr)
                    self->device.dropQueuedInput();
                reached->signal();
            }))
        return;
    while (!quitting && !reached->wait (catchUpPollMs))
    {
    }
}

bool TransferChannel::writeReport (const TransferProtocol::Report& report)
{
    // Input that came before this report (a repeated answer the bridge read
    // together with the first) is dropped, wherever it is on its way: in the
    // library, in the message queue, or here untaken. After an answer the
    // message thread dropped the library's in the answer's own turn; only
    // the first report and one after a wait that took no answer need the
    // trip through the message thread.
    if (!answerTakenSinceWrite)
        catchUpWithMessageThread();
    answerTakenSinceWrite = false;
    {
        // A device that came or went still ends the next wait.
        const juce::ScopedLock sl (answerLock);
        untaken.clear();
        if (!deviceChanged)
            answerEvent.reset();
    }
    device.write (report.data(), (int) report.size());
    return true;
}

TransferLink::Wait TransferChannel::waitForAnswer (int timeoutMs, Answer& answer)
{
    SilenceClock silence (timeoutMs);
    for (;;)
    {
        answerEvent.wait (silence.startWait());
        silence.endWait();
        if (quitting)
            return Wait::stopping;

        // Even when the wait ran out: what arrived meanwhile is the answer.
        const juce::ScopedLock sl (answerLock);
        if (!untaken.empty())
        {
            answer = untaken.front();
            untaken.pop_front();
            answerTakenSinceWrite = true;
            // More input, or a device change that came after it, ends the next wait.
            if (!untaken.empty() || deviceChanged)
                answerEvent.signal();
            return Wait::answered;
        }
        if (deviceChanged)
        {
            deviceChanged = false;
            std::fill (std::begin (answerBuffer), std::end (answerBuffer), uint8_t (0));
            answer = {};
            return Wait::deviceGone;
        }
        if (silence.expired())
            return Wait::timedOut;
        // Woken for an answer that a write has dropped since, or not yet
        // silent for long enough: wait on.
    }
}

void TransferChannel::transferEvent (const TransferEvent& event)
{
    // The bar shows the controller's percentage p as p / 100, and changes far
    // less often than a report goes out.
    const double fraction = event.percent / 100.0;
    if (progressValue.exchange (fraction) != fraction)
        wake.triggerAsyncUpdate();
}

bool TransferChannel::pause (int milliseconds)
{
    stopEvent.wait (milliseconds);
    return !quitting;
}
