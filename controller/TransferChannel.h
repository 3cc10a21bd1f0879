#pragma once

#include "controller/UpdateState.h"
#include "controller/transfer/TransferEvent.h"
#include "controller/transfer/TransferLink.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>

class HidCtrl;

// The update controller's side of the transfer: hands the controller's
// answers to the worker, carries the worker's progress and screen requests
// back to the message thread, and ends every wait of the worker when the
// program quits.
//
// An answer is the controller's reply to the report the worker wrote last:
// input announced to the message thread before that write is dropped by it,
// and an answer that has arrived stays the worker's to take even if the
// device goes right after sending it (a controller restarting into its new
// firmware). A device that came or went wakes the worker without an answer
// (code 0), once an answer that came before it has been taken.
//
// Threads: the TransferLink and TransferObserver calls, requestState and
// waitForRequestApplied come from the worker; everything else from the
// message thread. The answer bytes, the answers untaken and the flag are guarded by
// answerLock and handed over by answerEvent, which is set and reset under
// that lock; the pending state by lock; progress, firmware version and
// quitting are atomics.
class TransferChannel : public TransferLink, public TransferObserver
{
public:
    // wake is triggered whenever the message thread has something to apply.
    TransferChannel (HidCtrl& device, juce::AsyncUpdater& wake);

    // ---- Message thread
    void prepare(); // before the worker starts
    void answerArrived (const uint8_t* data, int size, bool toWorker);
    void wakeWithoutAnswer(); // the device came or went: the worker's wait ends unanswered
    void stop();              // the program quits: every wait of the worker ends
    void postState (UpdateState);

    // Applies the pending state, if any, then lets a waiting worker go on.
    void applyPendingState (const std::function<void (UpdateState)>& apply);

    double progress() const noexcept { return progressValue; }
    // The connected controller's firmware version, -1 when none is connected.
    void setControllerFirmwareVersion (int version) noexcept { firmwareVersion = version; }
    int getControllerFirmwareVersion() const noexcept { return firmwareVersion; }

    // ---- Worker
    // Asks for a screen, applied later on the message thread; waitForRequestApplied
    // blocks until it is, and is false when the program is quitting.
    void requestState (UpdateState);
    bool waitForRequestApplied();

    bool writeReport (const TransferProtocol::Report&) override;
    Wait waitForAnswer (int timeoutMs, Answer&) override;
    void transferEvent (const TransferEvent&) override;
    bool pause (int milliseconds) override;
    int controllerFirmwareVersion() override { return firmwareVersion; }

private:
    // Worker: returns once the message thread has handled what was posted to
    // it before and dropped the input the device link holds (at once when
    // quitting).
    void catchUpWithMessageThread();

    HidCtrl& device;
    juce::AsyncUpdater& wake;

    juce::CriticalSection lock; // guards pendingState and workerWaitsForRequest
    std::optional<UpdateState> pendingState;
    bool workerWaitsForRequest = false;
    juce::WaitableEvent requestApplied;

    juce::WaitableEvent answerEvent;
    juce::CriticalSection answerLock; // guards the buffer, the answers untaken and the flag below
    uint8_t answerBuffer[256]{};
    std::deque<Answer> untaken;         // the answers for the worker, oldest first
    bool answerTakenSinceWrite = false; // the worker's alone
    static constexpr size_t maxUntaken = 16;
    bool deviceChanged = false; // the device came or went since the last answer was taken

    juce::WaitableEvent stopEvent; // ends pauses early
    std::atomic<double> progressValue{0.0};
    std::atomic<int> firmwareVersion{-1};
    std::atomic<bool> quitting{false};

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransferChannel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferChannel)
};
