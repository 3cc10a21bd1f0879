#pragma once

#include "controller/UpdateState.h"
#include "controller/transfer/AnswerHandOff.h"
#include "controller/transfer/TransferEvent.h"
#include "controller/transfer/TransferLink.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>

class HidCtrl;

// The update controller's side of the transfer: hands the controller's
// answers to the worker, carries the worker's progress and screen requests
// back to the message thread, and ends every wait of the worker when the
// program quits.
//
// The answers go through an AnswerHandOff, which keeps the rules of what is
// an answer to the report written last. Input arrives here on the message
// thread (MainComponent passes on what HidCtrl reads), the only thread that
// may call HID_Input: each answer's turn also takes the input queued behind
// it, and dropping what the library holds before a report means a trip
// through the message thread, which the hand-off asks for only when that
// turn did not empty it.
//
// Threads: the TransferLink and TransferObserver calls, requestState and
// waitForRequestApplied come from the worker; everything else from the
// message thread. The pending state is guarded by lock; progress and
// firmware version are atomics.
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
    // What HidCtrl's library holds, reached only on the message thread.
    struct LibraryInput : AnswerHandOff::HeldInput
    {
        explicit LibraryInput (TransferChannel& c) : channel (c) {}
        void drop() override { channel.catchUpWithMessageThread(); }
        TransferChannel& channel;
    };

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

    AnswerHandOff answers;
    LibraryInput libraryInput{*this};
    std::atomic<double> progressValue{0.0};
    std::atomic<int> firmwareVersion{-1};

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransferChannel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferChannel)
};
