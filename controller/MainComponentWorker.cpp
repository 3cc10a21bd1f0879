// The update controller's device notifications, its quit path and its
// transfer worker: everything where the message thread and the worker meet.

#include "controller/MainComponent.h"

#include "controller/updatefile/UpdateFileReader.h"
#include "device/HidCtrl.h"
#include "platform/BridgeLibrary.h"

// ---- Device notifications (message thread) --------------------------------

void MainComponent::deviceRemoved()
{
    channel->setControllerFirmwareVersion (-1);

    if (state == UpdateState::Updating)
        channel->wakeWithoutAnswer();
    else
        channel->postState (UpdateState::NotConnected);
}

void MainComponent::deviceArrived()
{
    channel->setControllerFirmwareVersion (deviceLink->getFirmwareVersion());

    if (state == UpdateState::Updating)
        channel->wakeWithoutAnswer();
    else
        channel->postState (UpdateState::Ready);
}

void MainComponent::inputReportReceived()
{
    channel->answerArrived (deviceLink->getLastReport(), deviceLink->getLastReportLength(),
                            state == UpdateState::Updating);
}

void MainComponent::handleAsyncUpdate()
{
    // The worker's progress, copied for the bar on this thread.
    displayedProgress = channel->progress();

    if (state == UpdateState::SelectLanguage)
        return;

    channel->applyPendingState ([this] (UpdateState s) { setState (s); });
}

// ---- The way out ----------------------------------------------------------

void MainComponent::stopWorker()
{
    channel->stop();
    stopThread (-1);
}

void MainComponent::quitProgram()
{
    stopWorker();

    if (settings.quitApplication)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
        {
            // Nothing could be updated without the bridge: a caller learns it too.
            if (missingBridge.isNotEmpty())
                app->setApplicationReturnValue (platform::missingBridgeExitCode);
            app->systemRequestedQuit();
        }
}

// ---- The transfer worker --------------------------------------------------

void MainComponent::run()
{
    channel->requestState (UpdateState::Updating);

    // The channel follows the transfer; the Failed screen needs to know
    // only whether the controller refused its start.
    struct EndSeen : TransferObserver
    {
        explicit EndSeen (TransferObserver& o) : next (o) {}
        void transferEvent (const TransferEvent& e) override
        {
            refusedStart = refusedStart || e.refusedStart();
            next.transferEvent (e);
        }
        TransferObserver& next;
        bool refusedStart = false;
    } seen (*channel);

    // Answers reach the worker only once Updating is on screen, so nothing is
    // sent before the message thread has applied it.
    auto outcome = FirmwareTransfer::Outcome::aborted;
    if (channel->waitForRequestApplied())
    {
        FirmwareTransfer transfer (*channel, seen, updateFile, settings.timeLimits);
        outcome = transfer.run();
    }
    startRefused = seen.refusedStart;

    channel->requestState (outcome == FirmwareTransfer::Outcome::success ? UpdateState::Complete
                                                                         : UpdateState::Failed);
}
