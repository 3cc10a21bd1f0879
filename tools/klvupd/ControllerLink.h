#pragma once

#include "BridgeEvents.h"
#include "BridgeLibrary.h"
#include "SendGate.h"
#include "controller/transfer/FirmwareTransfer.h"

#include <atomic>
#include <string>

// The transfer's link to one controller in klvupd: writes each report
// through the bridge, waits in the controller's mailbox for its answer, and
// keeps what the terminal shows (the controller's percentage, data bytes
// sent) and the first thing that went wrong, said precisely. Used by the
// controller's worker; the progress fields are read by the main thread.
class ControllerLink : public TransferLink
{
public:
    ControllerLink (const BridgeLibrary& bridge, BridgeEvents& events, SendGate& gate, int deviceNumber,
                    int firmwareVersion, const SectionTable& sections, TransferProtocol::TimeLimits limits);

    void writeReport (const TransferProtocol::Report&) override;
    Wait waitForAnswer (int timeoutMs, Answer&) override;
    void setProgress (double fraction) override;
    bool pause (int milliseconds) override;
    int controllerFirmwareVersion() override { return firmwareVersion; }

    // Read from any thread while the transfer runs.
    std::atomic<int> percent{0};        // the controller's own percentage
    std::atomic<int64_t> bytesSent{0};  // section data bytes sent
    std::atomic<int> reportsSent{0};    // output reports sent
    std::atomic<bool> started{false};   // UpdateStart is on its way
    std::atomic<int> currentSection{0}; // 1 to 8 while a section is sent

    // Read once the transfer has ended.
    const std::string& firstFault() const { return fault; }
    bool wasUnplugged() const { return unplugged; }
    const std::string& skippedSections() const { return skipped; }
    // Where the transfer stands, for a controller left mid-update.
    std::string position() const;

private:
    void dropPendingInputs();
    void note (const Answer&);
    std::string lastReportText() const;

    const BridgeLibrary& bridge;
    BridgeEvents& events;
    SendGate& gate;
    const int number;
    const int firmwareVersion;
    const SectionTable& sections;
    const TransferProtocol::TimeLimits limits;
    std::shared_ptr<BridgeEvents::Mailbox> mailbox;

    // The last report written (worker only).
    uint8_t lastCommand = 0;
    int lastSection = 0;
    size_t dataIndex = 0, dataCount = 0;

    std::string fault, skipped;
    bool unplugged = false;
};
