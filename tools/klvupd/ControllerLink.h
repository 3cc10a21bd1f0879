#pragma once

#include "controller/transfer/TransferLink.h"
#include "tools/klvupd/BridgeEvents.h"
#include "tools/klvupd/BridgeLibrary.h"
#include "tools/klvupd/SendGate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

// The transfer's link to one controller in klvupd: writes each report
// through the bridge (unless the gate has closed) and waits in the
// controller's mailbox, the AnswerHandOff that BridgeEvents feeds, for its
// answer. The bridge's messages only announce input: this link's worker
// reads it with HID_Input, which klvupd may call from any thread. It carries
// reports and answers only; what they mean is the transfer's business. Used
// by the controller's worker (FlashWorker).
class ControllerLink : public TransferLink
{
public:
    ControllerLink (const BridgeLibrary& bridge, BridgeEvents& events, SendGate& gate, int deviceNumber,
                    int firmwareVersion);

    bool writeReport (const TransferProtocol::Report&) override;
    Wait waitForAnswer (int timeoutMs, Answer&) override;
    bool pause (int milliseconds) override;
    int controllerFirmwareVersion() override { return firmwareVersion; }

    // The reports the bridge took: those that reached the controller. Any thread.
    int reportsDelivered() const { return delivered; }

private:
    // What the bridge holds for this controller.
    struct BridgeInput : AnswerHandOff::HeldInput
    {
        explicit BridgeInput (ControllerLink& l) : link (l) {}
        void drop() override;
        void read (std::vector<Answer>&) override;
        ControllerLink& link;
    };

    const BridgeLibrary& bridge;
    SendGate& gate;
    const int number;
    const int firmwareVersion;
    std::shared_ptr<AnswerHandOff> mailbox;
    BridgeInput bridgeInput;
    std::atomic<int> delivered{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLink)
};
