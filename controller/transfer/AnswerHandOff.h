#pragma once

#include "controller/transfer/TransferLink.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// Hands the controller's answers from the side that receives them to the
// transfer worker, by the rules both programs keep:
//
// - Input that came before a report is written is not its answer: the write
//   drops it wherever it is, read and untaken here or still held by the
//   device library (HeldInput).
// - An answer that came stays the worker's to take even if the device goes
//   right after sending it (a controller restarting the instant it is done).
// - A device that went (or came) ends the wait without an answer once every
//   answer that came before it is taken, and so every wait after it.
// - Answers are taken in the order they came: a late copy right ahead of the
//   answer does not take its place.
// - stop() ends every wait and pause at once, now and later.
// - A wait's limit is silence counted on a SilenceClock.
//
// The window program's TransferChannel feeds it from the message thread,
// which reads each input report and those queued behind it; klvupd's
// BridgeEvents only announces input, which ControllerLink's worker reads
// itself through HeldInput, so the bridge's own thread never has to call back
// into the bridge. Each of the two is the TransferLink that FirmwareTransfer
// waits through.
//
// Threads: the receiving side's calls from any thread, the worker's from the
// one worker; one lock guards everything.
class AnswerHandOff
{
public:
    using Answer = TransferLink::Answer;
    using Wait = TransferLink::Wait;

    // The input the device library holds that nobody has read yet; only the
    // front end knows how to reach it. Called by the worker.
    class HeldInput
    {
    public:
        virtual ~HeldInput() = default;
        // A report is about to be written: all of it goes.
        virtual void drop() = 0;
        // After inputAnnounced: all of it, oldest first. A front end that
        // announces nothing reads nothing.
        virtual void read (std::vector<Answer>&) {}
    };

    AnswerHandOff() = default;

    // ---- The receiving side
    // Answers read from the library, oldest first, with all it held behind
    // them: the library is empty after the last.
    void answersArrived (const std::vector<Answer>&);
    // Input is waiting in the library for the worker to read.
    void inputAnnounced();
    // The device went (or came): no answer will come.
    void deviceChanged();
    void stop();
    bool isStopping() const;

    // ---- The worker (beginTransfer: whoever starts it, before it runs)
    // Nothing from before the transfer is an answer; a device that went
    // before it is still gone.
    void beginTransfer();
    // Before each report is written.
    void beforeWrite (HeldInput&);
    // timeoutMs < 0: no limit.
    Wait waitForAnswer (int timeoutMs, Answer&, HeldInput&);
    // Until the device changes, a stop or the deadline; answers pass by.
    Wait waitForDeviceChange (std::chrono::steady_clock::time_point deadline);
    // False when stopping.
    bool pause (int milliseconds);

private:
    void keep (const std::vector<Answer>&); // under the lock
    bool workerHasNews() const;             // under the lock
    void wakeWorker();

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Answer> untaken; // oldest first
    static constexpr size_t maxUntaken = 16;
    bool announced = false;             // input waits in the library, unread
    bool answerTakenSinceWrite = false; // its read emptied the library
    bool deviceGone = false;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnswerHandOff)
};
