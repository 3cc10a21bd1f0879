#include "controller/transfer/FirmwareTransfer.h"

#include "controller/updatefile/UpdateFileChecksum.h"
#include "controller/updatefile/UpdateFileFormat.h"
#include "platform/RegularFile.h"

namespace P = TransferProtocol;

FirmwareTransfer::FirmwareTransfer (TransferLink& l, const juce::File& file, int version, int total,
                                    SectionTable& table, TransferProtocol::TimeLimits timeLimits)
    : link (l), updateFile (file), fileVersion (version), totalDataSize (total), sections (table),
      limits (timeLimits)
{
}

TransferLink::Wait FirmwareTransfer::writeAndWait (const P::Report& report, int timeoutMs,
                                                   TransferLink::Answer& answer)
{
    link.writeReport (report);
    return link.waitForAnswer (timeoutMs, answer);
}

FirmwareTransfer::Outcome FirmwareTransfer::run()
{
    link.setProgress (0.0);

    if (totalDataSize == 0)
        return Outcome::failure;

    if (P::mustForceFourthSection (link.controllerFirmwareVersion()))
        sections[3].sendFlag = 1;

    TransferLink::Answer answer;
    const auto wait = writeAndWait (P::makeUpdateStart (fileVersion, totalDataSize, sections),
                                    limits.updateStartAnswer, answer);
    if (wait == TransferLink::Wait::stopping)
        return Outcome::aborted;
    if (wait == TransferLink::Wait::timedOut || answer.code != P::startAccepted)
        return Outcome::failure;

    // After a failure among the sections the controller is still told to
    // finish; the outcome stays failure whatever it answers then.
    const auto sectionsStep = sendSections();
    if (sectionsStep == Step::abort)
        return Outcome::aborted;

    bool failed = sectionsStep == Step::fail;
    if (finish (failed) == Step::abort)
        return Outcome::aborted;

    return failed ? Outcome::failure : Outcome::success;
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
            if (!platform::RegularFile (updateFile).isOpen())
                return Step::fail;
            continue;
        }

        // Each section is read afresh, into a buffer of its own size, and
        // released when it is done.
        std::vector<uint8_t> data;
        if (!readCheckedSection (i, data))
            return Step::fail;

        const auto step = sendSection (i, data);
        if (step != Step::next)
            return step;
    }
    return Step::next;
}

bool FirmwareTransfer::readCheckedSection (int index, std::vector<uint8_t>& buffer) const
{
    const auto& section = sections[(size_t) index];

    platform::RegularFile file (updateFile);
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
    const int number = index + 1;
    TransferLink::Answer answer;

    auto wait = writeAndWait (P::makeSectionStart (number), limits.sectionStartAnswer, answer);
    if (wait == TransferLink::Wait::stopping)
        return Step::abort;
    if (wait == TransferLink::Wait::timedOut)
        return Step::fail;
    if (answer.code != P::proceed)
        return Step::next; // the controller skips this section

    const auto reports = P::dataReportCount (data.size());
    for (size_t j = 0; j < reports; ++j)
    {
        link.setProgress (lastReportedPercentage / 100.0);

        wait = writeAndWait (P::makeSectionData (number, data.data(), data.size(), j),
                             limits.sectionDataAnswer, answer);
        if (wait == TransferLink::Wait::stopping)
            return Step::abort;
        if (wait == TransferLink::Wait::timedOut)
            return Step::fail;

        const bool last = j == reports - 1;
        const bool accepted =
            last ? (answer.code == P::sectionComplete || answer.code == P::sectionCompleteAlt)
                 : answer.code == P::proceed;
        if (!accepted)
            return Step::fail;

        lastReportedPercentage = answer.value;
    }
    return Step::next;
}

FirmwareTransfer::Step FirmwareTransfer::finish (bool& failed)
{
    const auto report = P::makeUpdateFinish();

    for (;;)
    {
        TransferLink::Answer answer;
        const auto wait = writeAndWait (report, limits.updateFinishAnswer, answer);
        if (wait == TransferLink::Wait::stopping)
            return Step::abort;
        if (wait == TransferLink::Wait::timedOut || (answer.code != P::done && answer.code != P::busy))
        {
            failed = true;
            return Step::next;
        }

        link.setProgress (answer.value / 100.0);

        if (!link.pause (limits.pauseAfterFinishPoll))
            return Step::abort;

        if (answer.code == P::done)
            return Step::next;
    }
}
