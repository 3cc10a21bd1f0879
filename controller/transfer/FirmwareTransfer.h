#pragma once

#include "controller/transfer/TransferLink.h"
#include "controller/updatefile/SectionRecord.h"

#include <juce_core/juce_core.h>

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

    // Runs the whole exchange. What the outcome means for the screens is the
    // caller's business.
    Outcome run();

private:
    enum class Step
    {
        next,
        fail,
        abort
    };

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
