#pragma once

#include "device/HidHandler.h"
#include "device/HidUtil.h"

#include <atomic>
#include <functional>
#include <memory>

// The device link the update controller owns: finds the KLV-R4 through its
// HidUtil, caches the connection state, firmware version and last input
// report, and passes each notification on to the handler it was opened with
// (MainComponent, which hands input and device changes to its
// TransferChannel during an update). TransferChannel writes the transfer's
// reports through it.
//
// Everything runs on the message thread except write, which the transfer
// worker calls; the connection state is the one value both threads touch.
class HidCtrl : public HidHandler
{
public:
    enum ConnectionState
    {
        disconnected = 0,
        connected = 1,
        inUse = 2 // an output report has been written since the device was found
    };

    static constexpr int reportCapacity = 256;

    HidCtrl() = default;
    virtual ~HidCtrl();

    // False when the device library could not start: the link then stays
    // closed, finds no controller and never reports.
    bool open (HidHandler* handler, int modelIndex);
    void close();

    // Worker thread. True when the library accepted the report.
    bool write (const unsigned char* data, int length);

    // Message thread: reads every input report the library holds now, oldest
    // first, and gives each with its length to take (their input messages,
    // still on their way, then find none); dropQueuedInput discards them.
    void readQueuedInput (const std::function<void (const unsigned char*, int)>& take);
    void dropQueuedInput();

    void deviceRemoved() override;
    void deviceArrived() override;
    void inputReportReceived() override;

    // What the last refresh found. The connection state is read on both
    // threads; the rest on the message thread only.
    int getConnectionState() const noexcept { return connectionState; }
    int getFirmwareVersion() const noexcept { return firmwareVersion; }
    // The last input report: its first getLastReportLength() bytes are new,
    // the rest of the reportCapacity bytes keep what earlier reports left.
    const unsigned char* getLastReport() const noexcept { return lastReport; }
    int getLastReportLength() const noexcept { return lastReportLength; }

private:
    HidHandler* handler = nullptr;
    std::unique_ptr<HidUtil> util;
    std::atomic<int> connectionState{disconnected};
    int firmwareVersion = 0;
    unsigned char lastReport[reportCapacity] = {};
    int lastReportLength = 0;

    bool findDevice();
    int readFirmwareVersion();
    int readInput (unsigned char* buffer, int capacity);
    void refreshFromDevice();
    void forgetDevice();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidCtrl)
};
