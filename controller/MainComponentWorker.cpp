// The update controller's device notifications, its quit path and its
// transfer worker: everything where the message thread and the worker meet.

#include "controller/MainComponent.h"

#include "controller/updatefile/UpdateFileReader.h"
#include "device/HidCtrl.h"

// ---- Device notifications (message thread) --------------------------------

void MainComponent::wakeWorkerWithoutAnswer()
{
    {
        const juce::SpinLock::ScopedLockType sl (answerLock);
        std::fill (std::begin (answerBuffer), std::end (answerBuffer), uint8_t (0));
    }
    answerEvent.signal();
}

void MainComponent::requestPendingState (UpdateState newState)
{
    const juce::ScopedLock sl (lock);
    pendingState = newState;
    triggerAsyncUpdate();
}

void MainComponent::deviceRemoved()
{
    controllerFirmwareVersionValue = -1;

    if (state == Updating)
        wakeWorkerWithoutAnswer();
    else
        requestPendingState (NotConnected);
}

void MainComponent::deviceArrived()
{
    controllerFirmwareVersionValue = deviceLink->firmwareVersion;

    if (state == Updating)
        wakeWorkerWithoutAnswer();
    else
        requestPendingState (Ready);
}

void MainComponent::inputReportReceived()
{
    const int n = juce::jlimit (0, (int) sizeof (answerBuffer), (int) deviceLink->lastReportLength);
    if (n == 0)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (answerLock);
        std::copy_n (deviceLink->lastReport, n, answerBuffer);
    }

    if (state == Updating)
        answerEvent.signal();
}

void MainComponent::handleAsyncUpdate()
{
    // The worker's progress, copied for the bar on this thread.
    displayedProgress = progressValue;

    if (state <= SelectLanguage)
        return;

    const juce::ScopedLock sl (lock);
    if (pendingState != noPendingState)
        setState ((UpdateState) pendingState);
    pendingState = noPendingState;

    if (workerWaitsForRequest)
    {
        workerWaitsForRequest = false;
        requestApplied.signal();
    }
}

// ---- The way out ----------------------------------------------------------

void MainComponent::stopWorker()
{
    quitting = true;
    wakeWorkerWithoutAnswer();
    requestApplied.signal();
    stopThread (-1);
}

void MainComponent::quitProgram()
{
    stopWorker();

    if (settings.quitApplication)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}

// ---- The transfer worker --------------------------------------------------

void MainComponent::run()
{
    requestState (Updating);

    // Answers reach the worker only once Updating is on screen, so nothing is
    // sent before the message thread has applied it.
    auto outcome = FirmwareTransfer::Outcome::aborted;
    if (waitForRequestApplied())
    {
        FirmwareTransfer transfer (*this, updateFileIn (settings.updateFolder), fileVersion, totalDataSize,
                                   sectionTable, settings.timeLimits);
        outcome = transfer.run();
    }

    requestState (outcome == FirmwareTransfer::Outcome::success ? Complete : Failed);
}

void MainComponent::requestState (UpdateState newState)
{
    const juce::ScopedLock sl (lock);
    pendingState = newState;
    workerWaitsForRequest = true;
    triggerAsyncUpdate();
}

bool MainComponent::waitForRequestApplied()
{
    requestApplied.wait (-1);
    return !quitting;
}

void MainComponent::writeReport (const TransferProtocol::Report& report)
{
    deviceLink->write (report.data(), (int) report.size());
}

TransferLink::Wait MainComponent::waitForAnswer (int timeoutMs, Answer& answer)
{
    if (!answerEvent.wait (timeoutMs))
        return quitting ? Wait::stopping : Wait::timedOut;

    if (quitting)
        return Wait::stopping;

    const juce::SpinLock::ScopedLockType sl (answerLock);
    answer = {answerBuffer[0], answerBuffer[1]};
    return Wait::answered;
}

void MainComponent::setProgress (double fraction)
{
    // The percentage changes far less often than a report goes out.
    if (progressValue.exchange (fraction) != fraction)
        triggerAsyncUpdate();
}

bool MainComponent::pause (int milliseconds)
{
    wait (milliseconds);
    return !quitting;
}

int MainComponent::controllerFirmwareVersion()
{
    return controllerFirmwareVersionValue;
}
