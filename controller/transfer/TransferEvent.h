#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a transfer ended: the one vocabulary of both programs.
enum class TransferOutcome
{
    success,
    failure,
    aborted // the program quit in the middle
};

// The outcome in the word klvupd's lines, JSON events and log write, which
// scripts read: "completed", "failed" or "interrupted".
const char* outcomeName (TransferOutcome);

// One thing the transfer did, with where it stands: the program's screens
// and klvupd's views show these and decide nothing about the protocol
// themselves. Every event carries the whole standing, so a reader may keep
// the latest only.
struct TransferEvent
{
    enum class Kind
    {
        begun,    // nothing sent yet; the progress shows 0
        sent,     // a report went out (the report fields say which)
        answered, // the controller answered it (code, value)
        skipped,  // the controller declined the section of the last SectionStart
        ended     // outcome, and on failure the reason
    };

    enum class Phase
    {
        announcing, // UpdateStart
        sending,    // the sections
        finishing   // UpdateFinish polls
    };

    Kind kind = Kind::begun;
    Phase phase = Phase::announcing;

    // The last report sent: its command (0 before the first), its section
    // (1 to 8, 0 for UpdateStart and UpdateFinish) and for SectionData its
    // piece of the section's pieces, from 1.
    uint8_t command = 0;
    int section = 0;
    size_t piece = 0, pieces = 0;

    int reportsSent = 0;
    int64_t bytesSent = 0;   // section data bytes that went out
    int64_t bytesToSend = 0; // of the marked (or forced) sections

    // The last answer (answered, skipped).
    uint8_t code = 0;
    uint8_t value = 0;

    // The controller's own percentage, as the progress shows it now.
    int percent = 0;

    TransferOutcome outcome = TransferOutcome::success; // final only in ended
    std::string reason; // why it failed, for a person to read; empty otherwise

    // "report 5 (SectionData 3 of 1255 in section 1)": the last report sent.
    std::string reportText() const;

    // The transfer ended because the controller answered UpdateStart with a
    // code other than 0xF8. A controller left in the middle of an earlier
    // update may refuse a new one until it is unplugged.
    bool refusedStart() const;
};

// Whoever follows a transfer. Called on the transfer's thread, in order.
class TransferObserver
{
public:
    virtual ~TransferObserver() = default;
    virtual void transferEvent (const TransferEvent&) = 0;
};
