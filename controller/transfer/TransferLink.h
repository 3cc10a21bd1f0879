#pragma once

#include "controller/transfer/TransferProtocol.h"

// What the transfer needs from the program around it: a way to the
// controller and back, the progress, and pauses that end when the program
// quits. The update controller implements it; tests drive the transfer
// through it with short time limits. All calls come from the transfer worker.
class TransferLink
{
public:
    virtual ~TransferLink() = default;

    struct Answer
    {
        uint8_t code = 0;
        uint8_t value = 0;
    };

    enum class Wait
    {
        answered,
        timedOut,
        stopping // the program is quitting: end at once
    };

    virtual void writeReport (const TransferProtocol::Report&) = 0;
    virtual Wait waitForAnswer (int timeoutMs, Answer&) = 0;
    virtual void setProgress (double fraction) = 0;

    // Pauses, ending early when the program is quitting. False then.
    virtual bool pause (int milliseconds) = 0;

    virtual int controllerFirmwareVersion() = 0;
};
