#include "controller/TransferChannel.h"

#include "device/HidCtrl.h"

TransferChannel::TransferChannel (HidCtrl& d, juce::AsyncUpdater& w) : device (d), wake (w) {}

// ---- Message thread -------------------------------------------------------

void TransferChannel::prepare()
{
    answerEvent.reset();
}

void TransferChannel::answerArrived (const uint8_t* data, int size, bool toWorker)
{
    const int n = juce::jlimit (0, (int) sizeof (answerBuffer), size);
    if (n == 0)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (answerLock);
        std::copy_n (data, n, answerBuffer);
    }

    if (toWorker)
        answerEvent.signal();
}

void TransferChannel::wakeWithoutAnswer()
{
    {
        const juce::SpinLock::ScopedLockType sl (answerLock);
        std::fill (std::begin (answerBuffer), std::end (answerBuffer), uint8_t (0));
    }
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

void TransferChannel::writeReport (const TransferProtocol::Report& report)
{
    device.write (report.data(), (int) report.size());
}

TransferLink::Wait TransferChannel::waitForAnswer (int timeoutMs, Answer& answer)
{
    if (!answerEvent.wait (timeoutMs))
        return quitting ? Wait::stopping : Wait::timedOut;

    if (quitting)
        return Wait::stopping;

    const juce::SpinLock::ScopedLockType sl (answerLock);
    answer = {answerBuffer[0], answerBuffer[1]};
    return Wait::answered;
}

void TransferChannel::setProgress (double fraction)
{
    // The percentage changes far less often than a report goes out.
    if (progressValue.exchange (fraction) != fraction)
        wake.triggerAsyncUpdate();
}

bool TransferChannel::pause (int milliseconds)
{
    stopEvent.wait (milliseconds);
    return !quitting;
}
