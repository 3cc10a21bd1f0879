/*
 * Turns a transfer's outcome and last report into fixed words, and reads from the same fields
 * whether the controller turned the update down at its start. Nothing here changes an event.
 */
#include "controller/transfer/TransferEvent.h"

#include "controller/transfer/TransferProtocol.h"

const char* outcomeName (TransferOutcome outcome)
{
    switch (outcome)
    {
        case TransferOutcome::success:
            return "completed";
        case TransferOutcome::aborted:
            return "interrupted";
        case TransferOutcome::failure:
            break;
    }
    // Failure and any value outside the enum both come out here.
    return "failed";
}

std::string TransferEvent::reportText() const
{
    const auto n = "report " + std::to_string (reportsSent);
    switch (command)
    {
        case TransferProtocol::updateStart:
            return n + " (UpdateStart)";
        case TransferProtocol::sectionStart:
            return n + " (SectionStart of section " + std::to_string (section) + ")";
        case TransferProtocol::sectionData:
            return n + " (SectionData " + std::to_string (piece) + " of " + std::to_string (pieces) +
                   " in section " + std::to_string (section) + ")";
        case TransferProtocol::updateFinish:
            return n + " (UpdateFinish)";
        // Before the first report the command is 0, so the text is just "report 0".
        default:
            return n;
    }
}

// The command test keeps out a failure on a later report.
bool TransferEvent::refusedStart() const
{
    // Silence and a removal leave no code: only an answer has one.
    return kind == Kind::ended && outcome == TransferOutcome::failure && phase == Phase::announcing &&
           command == TransferProtocol::updateStart && code != 0;
}
