#pragma once

#include "controller/transfer/TransferProtocol.h"

// What the transfer needs from the program around it: a way to the
// controller and back, and pauses that end when the program quits. It
// carries reports and answers and decides nothing about them. The window
// program's TransferChannel and klvupd's ControllerLink implement it, both
// taking answers through an AnswerHandOff; FirmwareTransfer calls it, and
// tests drive the transfer through it with short time limits. All calls come
// from the transfer worker.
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
        deviceGone, // the controller went (or one came): no answer will come, the answer is cleared
        stopping    // the program is quitting: end at once
    };

    // False when the report was held back (a program that is stopping);
    // whether the device took it is not known here: a report that does not
    // get out shows as a missing answer.
    virtual bool writeReport (const TransferProtocol::Report&) = 0;
    virtual Wait waitForAnswer (int timeoutMs, Answer&) = 0;

    // Pauses, ending early when the program is quitting. False then.
    virtual bool pause (int milliseconds) = 0;

    virtual int controllerFirmwareVersion() = 0;
};
