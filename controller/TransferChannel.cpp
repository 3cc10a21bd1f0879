#include "controller/TransferChannel.h"

#include "device/HidCtrl.h"

namespace
{
constexpr int catchUpPollMs = 10; // how soon a quit ends the wait for the message thread
}

TransferChannel::TransferChannel (HidCtrl& d, juce::AsyncUpdater& w) : device (d), wake (w) {}

// ---- Message thread -------------------------------------------------------

void TransferChannel::prepare()
{
    answers.beginTransfer(); // the worker is not running yet
}

void TransferChannel::answerArrived (const uint8_t* data, int size, bool toWorker)
{
    if (!toWorker || size <= 0)
        return;

    // The library may hold more input behind this report (a copy the bridge
    // read in the same batch): all of it is taken in this same turn, in
    // order, so that the worker finds it beside its answer and drops it as it
    // writes the next report, and no message is left behind to bring it in
    // after that write. Nothing is dropped here: what this turn takes may be
    // a late copy, with the answer the worker waits for right behind it.
    std::vector<Answer> arrived{{data[0], size > 1 ? data[1] : uint8_t (0)}};
    device.readQueuedInput (
        [&arrived] (const unsigned char* report, int length) {
            arrived.push_back ({report[0], length > 1 ? report[1] : uint8_t (0)});
        });
    answers.answersArrived (arrived);
}

void TransferChannel::wakeWithoutAnswer()
{
    answers.deviceChanged();
}

void TransferChannel::stop()
{
    answers.stop();
    requestApplied.signal();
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
    return !answers.isStopping();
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
    while (!answers.isStopping() && !reached->wait (catchUpPollMs))
    {
    }
}

bool TransferChannel::writeReport (const TransferProtocol::Report& report)
{
    answers.beforeWrite (libraryInput);
    device.write (report.data(), (int) report.size());
    return true;
}

TransferLink::Wait TransferChannel::waitForAnswer (int timeoutMs, Answer& answer)
{
    return answers.waitForAnswer (timeoutMs, answer, libraryInput);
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
    return answers.pause (milliseconds);
}
