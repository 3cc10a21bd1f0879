#pragma once

#include "controller/SectionRecord.h"
#include "controller/TransferProtocol.h"
#include "controller/UpdateState.h"

#include <juce_core/juce_core.h>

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

// One firmware update: UpdateStart, every marked section in SectionStart and
// SectionData reports, then UpdateFinish polls until the controller is done.
// Runs on the transfer worker, once per program run.
//
// What is sent is what was checked: each section to be sent is read again
// from the update file (a regular file only) and must come whole and with
// the checksum the file check computed (the section table's), or the outcome
// is failure before any report of that section goes out.
class FirmwareTransfer
{
public:
    enum class Outcome
    {
        success,
        failure,
        aborted // the program quit in the middle
    };

    FirmwareTransfer (TransferLink& link, const juce::File& updateFile, int fileVersion, int totalDataSize,
                      SectionTable& sections, TransferProtocol::TimeLimits limits = {});

    // Runs the whole exchange and asks for Complete or Failed at the end.
    Outcome run();

private:
    enum class Step
    {
        next,
        fail,
        abort
    };

    Outcome exchange();
    Step sendSections();
    Step sendSection (int index, const std::vector<uint8_t>& data);
    Step finish (bool& failed);
    bool readCheckedSection (int index, std::vector<uint8_t>& buffer) const;

    TransferLink::Wait writeAndWait (const TransferProtocol::Report&, int timeoutMs, TransferLink::Answer&);

    TransferLink& link;
    const juce::File updateFile;
    const int fileVersion;
    const int totalDataSize;
    SectionTable& sections;
    const TransferProtocol::TimeLimits limits;
    double lastReportedPercentage = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareTransfer)
};
