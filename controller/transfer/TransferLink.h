#pragma once

#include "controller/UpdateState.h"
#include "controller/transfer/TransferProtocol.h"

// What the transfer needs from the program around it. The update controller
// implements it; tests can drive the transfer through it with short time
// limits. All calls come from the transfer worker.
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

    // Asks for a screen change; applied later on the message thread.
    virtual void requestState (UpdateState) = 0;

    // Blocks until the message thread has applied the last request, so that
    // answers are routed to the worker. False when the program is quitting.
    virtual bool waitForRequestApplied() = 0;

    virtual void writeReport (const TransferProtocol::Report&) = 0;
    virtual Wait waitForAnswer (int timeoutMs, Answer&) = 0;
    virtual void setProgress (double fraction) = 0;

    // Pauses, ending early when the program is quitting. False then.
    virtual bool pause (int milliseconds) = 0;

    virtual int controllerFirmwareVersion() = 0;
};
