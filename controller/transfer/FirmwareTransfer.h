#pragma once

#include "controller/transfer/TransferEvent.h"
#include "controller/transfer/TransferLink.h"
#include "controller/updatefile/CheckedUpdateFile.h"

#include <bitset>
#include <juce_core/juce_core.h>
#include <optional>

// One firmware update: UpdateStart, every marked section in SectionStart and
// SectionData reports, then UpdateFinish polls until the controller is done.
// Runs on the transfer worker, once per program run. Every rule of the
// exchange is applied here; the observer is told each step as it happens and
// how and why the transfer ended.
//
// What is sent is what was checked: each section to be sent is read again
// from the checked update file (a regular file only) and must come whole and
// with the checksum its check computed (the section table's), or the outcome
// is failure before any report of that section goes out.
class FirmwareTransfer
{
public:
    using Outcome = TransferOutcome;

    FirmwareTransfer (TransferLink& link, TransferObserver& observer, const CheckedUpdateFile& updateFile,
                      TransferProtocol::TimeLimits limits = {});

    // Runs the whole exchange. What the outcome means for the screens is the
    // caller's business.
    Outcome run();

private:
    enum class Step
    {
        next,
        fail,
        lost, // the controller went: nothing more is sent, not even UpdateFinish
        abort
    };

    // How a report was answered.
    enum class Reply
    {
        accepted,
        refused, // a code the report does not accept
        gone,    // the controller went: taken as the cleared answer, code 0
        silent,  // no answer within the time limit
        stopping
    };

    Outcome exchange();
    Step sendSections();
    Step sendSection (int index, const std::vector<uint8_t>& data);
    Step sendPieces (int number, const std::vector<uint8_t>& data);
    Step finish();
    bool readCheckedSection (int index, std::vector<uint8_t>& buffer) const;

    // Writes the report and waits for its answer; told as it goes, what
    // went out as the report's builder describes it.
    // showsPercent: an accepted answer's value is at once the progress.
    Reply ask (const TransferProtocol::OutputReport&, int timeoutMs, const TransferProtocol::AcceptedAnswers&,
               bool showsPercent = false);
    // The step a reply other than an accepted answer ends: a stop aborts;
    // silence and a code the report does not accept fail; a controller that
    // went is lost. Nothing for an accepted answer.
    std::optional<Step> stepEndedBy (Reply, const TransferProtocol::AcceptedAnswers&);
    // Waits for the answer to the report just written, passing over late
    // copies of earlier answers.
    TransferLink::Wait waitForAnswer (int timeoutMs, const TransferProtocol::AcceptedAnswers&,
                                      TransferLink::Answer&);
    bool isLateCopy (const TransferLink::Answer&, const TransferProtocol::AcceptedAnswers&) const;
    Step fail (const std::string& reason);
    Step failRefused (const TransferProtocol::AcceptedAnswers&);
    void notifyObserver (TransferEvent::Kind);

    TransferLink& link;
    TransferObserver& observer;
    const CheckedUpdateFile updateFile;
    SectionTable sections; // the file's table, with the fourth section forced where the controller needs it
    const TransferProtocol::TimeLimits limits;
    uint8_t lastReportedPercentage = 0;
    std::bitset<256> acceptedBefore;                // the codes that reports of this update accepted
    std::optional<TransferLink::Answer> passedOver; // a late copy, while waiting for the current answer
    TransferEvent standing;                         // where the transfer stands

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareTransfer)
};
