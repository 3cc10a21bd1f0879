#pragma once

#include "controller/transfer/FirmwareTransfer.h"
#include "tools/klvupd/ControllerLink.h"
#include "tools/klvupd/KnownControllers.h"

#include <juce_core/juce_core.h>

// Where one controller's transfer stands, as the transfer told it. The
// worker writes it; the main thread reads the atomics while the transfer
// runs and the rest once the worker has ended.
struct FlashProgress
{
    std::atomic<int> percent{0};          // the controller's own percentage
    std::atomic<int64_t> bytesSent{0};    // section data bytes sent
    std::atomic<int> reportsDelivered{0}; // output reports that reached the controller
    std::atomic<bool> started{false};     // UpdateStart went out
    std::string lastReport;               // the last report sent, as the transfer says it

    // Where the transfer stands, for a controller left mid-update.
    std::string position() const { return lastReport.empty() ? "nothing sent" : "last sent: " + lastReport; }
};

// One controller's update on a thread of its own: the transfer, then, once
// the controller has restarted into its new firmware, its version read
// again. The main thread reads the progress and, after the thread has
// ended, the result.
class FlashWorker : public juce::Thread, private TransferObserver
{
public:
    struct Result
    {
        // How the update ended; success stands also when the version could
        // not be read again after the restart.
        TransferOutcome outcome = TransferOutcome::failure;
        std::string reason;    // why it failed; empty when it completed
        std::string note;      // e.g. sections the controller skipped
        std::string advice;    // what the user can do about a failure; often empty
        int versionAfter = -1; // -1 when not read again
        bool versionAfterExact = true;
        double seconds = 0.0; // UpdateStart to the transfer's end

        // The outcome's word, and after "failed" the reason: "failed: no answer to ...".
        std::string outcomeText() const
        {
            return outcomeName (outcome) +
                   (outcome == TransferOutcome::failure ? ": " + reason : std::string());
        }
    };

    struct Setup
    {
        int index = 0; // 1-based, as listed
        BridgeLibrary::Controller controller;
        CheckedUpdateFile updateFile; // usable: its check passed
        int restartLimitMs = 30000;
    };

    FlashWorker (const Setup&, const BridgeLibrary&, BridgeEvents&, SendGate&, KnownControllers&);
    ~FlashWorker() override;

    // Starts the update's thread. False when the system refuses it: the
    // result then says so, and nothing was sent.
    bool start();

    const Setup& setup() const { return config; }
    const FlashProgress& progress() const { return told; }
    int64_t totalBytes() const { return total; }
    double secondsSoFar() const;
    bool isRestarting() const { return restarting; }
    // Firmware is on its way: a stop now leaves the controller mid-update.
    bool isWriting() const { return writing; }

    // Valid once the thread has ended.
    const Result& result() const { return finalResult; }

    void run() override;

private:
    void transferEvent (const TransferEvent&) override;
    void readVersionAfterRestart();

    const Setup config;
    const BridgeLibrary& bridge;
    BridgeEvents& events;
    KnownControllers& known;
    ControllerLink link;
    FlashProgress told;
    std::string skipped, failure; // as the transfer told them
    bool startRefused = false;
    const int64_t total;
    std::atomic<double> startedAt{0.0};
    std::atomic<bool> restarting{false}, writing{false};
    Result finalResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashWorker)
};
