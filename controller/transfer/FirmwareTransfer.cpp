#include "controller/transfer/FirmwareTransfer.h"

#include "controller/updatefile/UpdateFileChecksum.h"
#include "controller/updatefile/UpdateFileFormat.h"
#include "platform/RegularFile.h"

#include <chrono>

namespace
{
// One text for several causes: a file that cannot be opened, a buffer that cannot be allocated, a
// short read and a checksum mismatch.
const char* const unreadableFile =
    "the update file could not be read again, or it changed since it was checked";
}

FirmwareTransfer::FirmwareTransfer (TransferLink& l, TransferObserver& o, const CheckedUpdateFile& file,
                                    TransferProtocol::TimeLimits timeLimits)
    : link (l), observer (o), updateFile (file), sections (file.check.sections), limits (timeLimits)
{
}

FirmwareTransfer::Outcome FirmwareTransfer::run()
{
    standing = {};
    acceptedBefore.reset();
    standing.bytesToSend = TransferProtocol::bytesToSend (sections, link.controllerFirmwareVersion());
    notifyObserver (TransferEvent::Kind::begun);

    standing.outcome = exchange();
    if (standing.outcome != Outcome::failure)
        standing.reason.clear();
    notifyObserver (TransferEvent::Kind::ended);
    return standing.outcome;
}

FirmwareTransfer::Outcome FirmwareTransfer::exchange()
{
    if (updateFile.check.total == 0)
    {
        fail ("the update file has no data to send");
        return Outcome::failure;
    }

    if (TransferProtocol::mustForceFourthSection (link.controllerFirmwareVersion()))
        sections[3].sendFlag = 1;

    const auto start =
        TransferProtocol::makeUpdateStart (updateFile.check.version, updateFile.check.total, sections);
    const auto accepted = TransferProtocol::acceptedAnswers (TransferProtocol::updateStart);
    if (const auto ended = stepEndedBy (ask (start, limits.updateStartAnswer, accepted), accepted))
        return *ended == Step::abort ? Outcome::aborted : Outcome::failure;

    // After a failure among the sections the controller is still told to
    // finish; the outcome stays failure whatever it answers then.
    standing.phase = TransferEvent::Phase::sending;
    // A controller that went is not told anything more: whatever arrives in
    // its place (the same controller back, or another) gets no report of
    // this update, and the outcome is failure whatever it would answer.
    const auto sectionsStep = sendSections();
    if (sectionsStep == Step::abort)
        return Outcome::aborted;
    if (sectionsStep == Step::lost)
        return Outcome::failure;

    standing.phase = TransferEvent::Phase::finishing;
    const auto finishStep = finish();
    if (finishStep == Step::abort)
        return Outcome::aborted;

    return sectionsStep == Step::next && finishStep == Step::next ? Outcome::success : Outcome::failure;
}

FirmwareTransfer::Step FirmwareTransfer::sendSections()
{
    for (int i = 0; i < UpdateFileFormat::numSections; ++i)
    {
        if (sections[(size_t) i].sendFlag != 1)
        {
            // The file is opened anew for every section, sent or not; an
            // update file that cannot be opened (or is no longer a regular
            // file) fails the transfer.
            if (!platform::RegularFile (updateFile.file).isOpen())
                return fail (unreadableFile);
            continue;
        }

        // Each section is read afresh, into a buffer of its own size, and
        // released when it is done.
        std::vector<uint8_t> data;
        if (!readCheckedSection (i, data))
            return fail (unreadableFile);

        const auto step = sendSection (i, data);
        if (step != Step::next)
            return step;
    }
    return Step::next;
}

bool FirmwareTransfer::readCheckedSection (int index, std::vector<uint8_t>& buffer) const
{
    const auto& section = sections[(size_t) index];

    platform::RegularFile file (updateFile.file);
    if (!file.isOpen())
        return false;

    try
    {
        buffer.resize (section.dataLength);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    // Whole, and the very bytes the file check summed: a file cut short or
    // rewritten since gives no report of this section.
    const auto got =
        file.read (UpdateFileFormat::sectionDataOffset (sections, index), buffer.data(), buffer.size());

    return got == (int64_t) buffer.size() &&
           sectionChecksum (buffer.data(), buffer.size()) == section.checksum;
}

FirmwareTransfer::Step FirmwareTransfer::sendSection (int index, const std::vector<uint8_t>& data)
{
    switch (ask (TransferProtocol::makeSectionStart (index + 1), limits.sectionStartAnswer,
                 TransferProtocol::acceptedAnswers (TransferProtocol::sectionStart)))
    {
        case Reply::stopping:
            return Step::abort;
        case Reply::silent:
            return Step::fail;
        case Reply::refused:
            notifyObserver (TransferEvent::Kind::skipped);
            return Step::next; // the controller skips this section
        case Reply::gone:
            return Step::lost;
        case Reply::accepted:
            break;
    }
    return sendPieces (index + 1, data);
}

FirmwareTransfer::Step FirmwareTransfer::sendPieces (int number, const std::vector<uint8_t>& data)
{
    const auto pieces = TransferProtocol::dataReportCount (data.size());
    for (size_t j = 0; j < pieces; ++j)
    {
        // The progress shows the percentage of the answer before.
        standing.percent = lastReportedPercentage;

        const auto accepted =
            TransferProtocol::acceptedAnswers (TransferProtocol::sectionData, j == pieces - 1);
        const auto report = TransferProtocol::makeSectionData (number, data.data(), data.size(), j);
        if (const auto ended = stepEndedBy (ask (report, limits.sectionDataAnswer, accepted), accepted))
            return *ended;
        lastReportedPercentage = standing.value;
    }
    return Step::next;
}

FirmwareTransfer::Step FirmwareTransfer::finish()
{
    const auto report = TransferProtocol::makeUpdateFinish();
    const auto accepted = TransferProtocol::acceptedAnswers (TransferProtocol::updateFinish);

    for (;;)
    {
        if (const auto ended =
                stepEndedBy (ask (report, limits.updateFinishAnswer, accepted, true), accepted))
            return *ended;

        if (!link.pause (limits.pauseAfterFinishPoll))
            return Step::abort;

        if (standing.code == TransferProtocol::done)
            return Step::next;
    }
}

std::optional<FirmwareTransfer::Step>
    FirmwareTransfer::stepEndedBy (Reply reply, const TransferProtocol::AcceptedAnswers& accepted)
{
    switch (reply)
    {
        case Reply::stopping:
            return Step::abort;
        case Reply::silent:
            return Step::fail;
        case Reply::refused:
            return failRefused (accepted);
        case Reply::gone:
            return Step::lost; // the reason is already told
        case Reply::accepted:
            break;
    }
    return std::nullopt;
}

FirmwareTransfer::Reply FirmwareTransfer::ask (const TransferProtocol::OutputReport& report, int timeoutMs,
                                               const TransferProtocol::AcceptedAnswers& accepted,
                                               bool showsPercent)
{
    if (link.writeReport (report.bytes))
    {
        standing.command = report.command;
        standing.section = report.section;
        standing.piece = report.piece;
        standing.pieces = report.pieces;
        standing.bytesSent += (int64_t) report.dataBytes;
        ++standing.reportsSent;
        notifyObserver (TransferEvent::Kind::sent);
    }

    TransferLink::Answer answer;
    switch (waitForAnswer (timeoutMs, accepted, answer))
    {
        case TransferLink::Wait::stopping:
            return Reply::stopping;
        case TransferLink::Wait::timedOut:
            fail ("no answer to " + standing.reportText() + " within " + std::to_string (timeoutMs) +
                  " ms (the time limit for " +
                  (report.command == TransferProtocol::sectionData ? "a data report" : "this report") + ")" +
                  (passedOver ? "; only a copy of an earlier answer came (" +
                                    TransferProtocol::codeText (passedOver->code) + ")"
                              : std::string()));
            return Reply::silent;
        case TransferLink::Wait::deviceGone:
            fail ("the controller was unplugged while " + standing.reportText() + " waited for its answer");
            standing.code = standing.value = 0;
            return Reply::gone;
        case TransferLink::Wait::answered:
            break;
    }

    standing.code = answer.code;
    standing.value = answer.value;
    const bool isAccepted = accepted.contains (answer.code);
    if (isAccepted && showsPercent)
        standing.percent = answer.value;
    if (isAccepted)
        acceptedBefore.set (answer.code);
    notifyObserver (TransferEvent::Kind::answered);
    return isAccepted ? Reply::accepted : Reply::refused;
}

TransferLink::Wait FirmwareTransfer::waitForAnswer (int timeoutMs,
                                                    const TransferProtocol::AcceptedAnswers& accepted,
                                                    TransferLink::Answer& answer)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    passedOver.reset();
    for (;;)
    {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
        const auto wait = link.waitForAnswer ((int) std::max<long long> (0, timeoutMs - spent), answer);
        if (wait != TransferLink::Wait::answered || !isLateCopy (answer, accepted))
            return wait;
        passedOver = answer;
    }
}

// A controller's answer can come twice, the copy a USB polling interval or
// more after the first, when later reports have gone out (and the first may
// never have been taken: input that came before a report is dropped). A
// code that the report in hand does not accept but that an earlier report
// of this update accepted is taken for such a copy and passed over. Only
// then: a code that is right for this report could as well be its answer,
// and a refusal (a skipped section) is never taken for a copy, so the same
// refusal again is the controller's answer. A real refusal with a code that
// an earlier report accepted is waited past: it ends in silence, a failure,
// never in success.
bool FirmwareTransfer::isLateCopy (const TransferLink::Answer& answer,
                                   const TransferProtocol::AcceptedAnswers& accepted) const
{
    return !accepted.contains (answer.code) && acceptedBefore.test (answer.code);
}

FirmwareTransfer::Step FirmwareTransfer::fail (const std::string& reason)
{
    // The first thing that went wrong is the reason; what follows from it is not.
    if (standing.reason.empty())
        standing.reason = reason;
    return Step::fail;
}

FirmwareTransfer::Step FirmwareTransfer::failRefused (const TransferProtocol::AcceptedAnswers& accepted)
{
    return fail (standing.reportText() + " was answered " + TransferProtocol::codeText (standing.code) +
                 ", not " + accepted.text());
}

void FirmwareTransfer::notifyObserver (TransferEvent::Kind kind)
{
    standing.kind = kind;
    observer.transferEvent (standing);
}
