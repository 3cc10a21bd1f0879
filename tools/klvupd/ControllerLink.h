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
// controller's mailbox for its answer. It carries reports and answers only;
// what they mean is the transfer's business. Used by the controller's worker.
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
    void dropPendingInputs();

    const BridgeLibrary& bridge;
    SendGate& gate;
    const int number;
    const int firmwareVersion;
    std::shared_ptr<BridgeEvents::Mailbox> mailbox;
    std::atomic<int> delivered{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLink)
};
