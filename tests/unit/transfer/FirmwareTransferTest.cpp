// The transfer's exchange with a scripted controller: every report the
// controller receives, and the outcome, for the cases that matter.

#include "controller/transfer/FirmwareTransfer.h"
#include "controller/updatefile/UpdateFileReader.h"
#include "support/NonRegularFiles.h"
#include "support/TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Answerer =
    std::function<std::optional<TransferLink::Answer> (const TransferProtocol::Report&, int index)>;

// A controller that answers each report at once, by a script, and a
// record of what the transfer told. Reports are numbered from 0 in the
// order written.
class ScriptedLink : public TransferLink, public TransferObserver
{
public:
    // Holds each report handed to writeReport, including those held back while stopping, so its
    // size can exceed the number of reports that went out.
    std::vector<TransferProtocol::Report> reports;
    std::vector<TransferEvent> events;
    // Called once for each report with its index from 0; an empty result means silence. It has to
    // be set before the first report, and Fixture::run fills it in when a test has not.
    Answerer answerer;
    // 101 is the lowest version for which section 4 is not forced, so tests that leave it alone
    // send just the marked sections.
    int firmwareVersion = 101;
    int pausesBeforeQuit = -1; // -1: never quit
    int goneAt = -1;           // the report whose wait sees the controller go
    int heldBackFrom = -1;     // from this report on, the program is stopping: nothing goes out
    int copyLag =
        0; // from report copyLag on, each answer comes after a copy of the one copyLag reports before

    // Settles here, for the report just written, what the waits after it will see: a stop, a
    // controller gone, a copy, an answer or silence. The return value is false when the report was
    // held back.
    bool writeReport (const TransferProtocol::Report& r) override
    {
        reports.push_back (r);
        const int index = (int) reports.size() - 1;
        // Worked out anew for each report, so the controller is back for the next one. A transfer
        // that wrongly went on after a removal would therefore be answered and show up in the
        // reports.
        gone = index == goneAt;
        stopping = heldBackFrom >= 0 && index >= heldBackFrom;
        // At this point given holds the answers to the earlier reports alone, so index - copyLag
        // is a valid place for a lag of 1 or more. With a lag of 1, report 1 first gets the answer
        // of report 0 again. Silence leaves nothing to copy.
        copyDue = copyLag > 0 && index >= copyLag && given[(size_t) (index - copyLag)].has_value();
        if (copyDue)
            copy = given[(size_t) (index - copyLag)];
        // The script runs even when the controller is gone or the program stops, so scripts that
        // count keep in step. An answer to the previous report that was never taken is dropped
        // here.
        pending = answerer (r, index);
        // Must come after the copy is looked up, and keeps the answer for later copies although
        // waitForAnswer clears pending.
        given.push_back (pending);
        return !stopping;
    }

    // The time limit is ignored: silence is reported at once as a wait that ran out, so tests of
    // limits of minutes take no time. The checks are in order of rank: a stop wins over a removal,
    // and a removal over an answer.
    Wait waitForAnswer (int, Answer& a) override
    {
        if (stopping)
            return Wait::stopping;
        if (gone)
            return Wait::deviceGone;
        if (copyDue)
        {
            // The copy is handed out once; the next wait for the same report then gets the real
            // answer.
            copyDue = false;
            a = *copy;
            return Wait::answered;
        }
        if (!pending)
            return Wait::timedOut;
        a = *pending;
        // Taken once, so a further wait on this report runs out instead of seeing the answer
        // again.
        pending.reset();
        return Wait::answered;
    }

    void transferEvent (const TransferEvent& e) override { events.push_back (e); }
    // With a negative count each pause succeeds. Otherwise the count goes down first, so a value
    // of 500 lets 499 pauses pass and the 500th reports that the program quits.
    bool pause (int) override { return pausesBeforeQuit < 0 || --pausesBeforeQuit > 0; }
    int controllerFirmwareVersion() override { return firmwareVersion; }

    std::vector<uint8_t> commands() const
    {
        std::vector<uint8_t> c;
        for (auto& r : reports)
            c.push_back (r[0]);
        return c;
    }

    // The progress where the transfer sets it: at the start, before each
    // data report and at each answer while finishing.
    std::vector<double> progress() const
    {
        std::vector<double> p;
        // Other events are left out, although they carry a percentage too, so that a test can list
        // the expected values one by one.
        for (const auto& e : events)
            if (e.kind == TransferEvent::Kind::begun ||
                (e.kind == TransferEvent::Kind::sent && e.command == TransferProtocol::sectionData) ||
                (e.kind == TransferEvent::Kind::answered && e.command == TransferProtocol::updateFinish))
                p.push_back (e.percent / 100.0);
        return p;
    }

    // Needs at least one event; after a run this is the ended event with outcome and reason.
    const TransferEvent& last() const { return events.back(); }

private:
    // copy has a meaning only while copyDue is set; pending is the real answer that still waits to
    // be taken.
    std::optional<Answer> pending, copy;
    std::vector<std::optional<Answer>> given; // the answer to each report, copies aside
    bool gone = false, stopping = false, copyDue = false;
};

// A well-behaved controller: accepts everything, reports progress, finishes
// after one busy poll.
std::optional<TransferLink::Answer> goodController (const TransferProtocol::Report& r,
                                                    const std::vector<size_t>& lengths)
{
    // The counts outlive a call and even a test, and UpdateStart clears them. They are kept per
    // thread because the FIFO test runs its transfer on another one. Sections are numbered from 1
    // to 8, so slot 0 is unused.
    static thread_local std::array<size_t, 9> sent{};
    static thread_local int finishPolls = 0;

    switch (r[0])
    {
        case TransferProtocol::updateStart:
            sent.fill (0);
            finishPolls = 0;
            return TransferLink::Answer{TransferProtocol::startAccepted, 0};
        case TransferProtocol::sectionStart:
            return TransferLink::Answer{TransferProtocol::proceed, 0};
        case TransferProtocol::sectionData:
        {
            auto& n = sent[r[1]];
            // The last report is padded, so the count is capped at the section's length: for 63
            // bytes it goes to 62 and then to 63, not 124.
            n = std::min (n + TransferProtocol::dataPerReport, lengths[r[1] - 1u]);
            const bool last = n >= lengths[r[1] - 1u];
            // The values 25 and 50 are fixed and say nothing about the real share of data sent; a
            // test that checks progress brings its own script.
            return TransferLink::Answer{last ? TransferProtocol::sectionComplete : TransferProtocol::proceed,
                                        uint8_t (last ? 50 : 25)};
        }
        case TransferProtocol::updateFinish:
            // The first poll is busy and the second done, so a good run ends with two UpdateFinish
            // reports, which several tests count.
            return ++finishPolls < 2 ? TransferLink::Answer{TransferProtocol::busy, 90}
                                     : TransferLink::Answer{TransferProtocol::done, 100};
    }
    return std::nullopt;
}

// A test fills the recipe, calls write to build and check the file, and may then change the file
// on disk before run sends it.
struct Fixture
{
    testfiles::Recipe recipe;
    // JUCE deletes the file when the fixture goes out of scope.
    juce::TemporaryFile file{".upd"};
    // What the reader found when write ran. Later changes to the file do not reach it, and the
    // tests of changed files rest on that difference.
    CheckedUpdateFile checked;

    // The first sections, in order, then the file.
    void write (std::initializer_list<testfiles::Section> first)
    {
        // Overwrites the first sections and leaves the rest as the recipe has them. The list must
        // not be longer than the recipe's sections.
        std::copy (first.begin(), first.end(), recipe.sections.begin());
        write();
    }

    void write()
    {
        const auto bytes = testfiles::build (recipe);
        ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));
        checked = readUpdateFile (file.getFile());
        // A total of 0 would fail here, so a test of an empty section has to give another section
        // some data.
        ASSERT_GT (checked.check.total, 0);
    }

    std::vector<size_t> lengths() const
    {
        std::vector<size_t> l;
        // Marked or not, each section gets its entry, so that lengths[n - 1] belongs to section n.
        for (auto& s : recipe.sections)
            l.push_back (s.data.size());
        return l;
    }

    FirmwareTransfer::Outcome run (ScriptedLink& link)
    {
        if (!link.answerer)
        {
            auto l = lengths();
            // The lengths are copied into the script, because it lives on in the link after this
            // function has returned.
            link.answerer = [l] (const TransferProtocol::Report& r, int) { return goodController (r, l); };
        }
        // The same object is both the link and the observer, so reports and events of one run end
        // up side by side.
        FirmwareTransfer transfer (link, link, checked);
        return transfer.run();
    }
};

std::vector<uint8_t> bytesOf (size_t n, uint8_t seed)
{
    std::vector<uint8_t> v (n);
    // Pieces that lie 62 bytes apart differ by 178 at each place, so a piece sent twice or in the
    // wrong order does not compare equal.
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t (seed + i * 7);
    return v;
}
} // namespace

TEST (FirmwareTransfer, UpdateStartCarriesVersionTotalAndSections)
{
    SectionTable table{};
    // An entry is the mark, the length and the checksum. The three bytes of the length and the two
    // of the checksum all differ, so a wrong byte order would be seen.
    table[0] = {1, 0x123456, 0xBEEF};
    table[7] = {0, 28, 0x0102};

    // 102 is 0x66, sent as 0x06 0x60, and 300 is 0x12C, sent low byte first as 0x2C 0x01 0x00. The
    // total is taken as passed in, not added up from the table.
    const auto r = TransferProtocol::makeUpdateStart (102, 300, table).bytes;
    const std::vector<uint8_t> head (r.begin(), r.begin() + 7);
    EXPECT_EQ (head, (std::vector<uint8_t>{0xF0, 0x00, 0x06, 0x60, 0x2C, 0x01, 0x00}));

    EXPECT_EQ (r[7], 0x81);
    EXPECT_EQ ((std::vector<uint8_t> (r.begin() + 8, r.begin() + 13)),
               (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xEF, 0xBE}));
    // The eighth entry starts at 7 + 6 * 7 = 49. It is not marked, so its number stands without
    // the 0x80 bit.
    EXPECT_EQ (r[49], 0x08);
    EXPECT_EQ ((std::vector<uint8_t> (r.begin() + 50, r.begin() + 55)),
               (std::vector<uint8_t>{28, 0, 0, 0x02, 0x01}));
    for (size_t i = 55; i < 64; ++i)
        EXPECT_EQ (r[i], 0) << i;
}

TEST (FirmwareTransfer, SectionSizesGiveTheRightDataReports)
{
    struct Case
    {
        size_t length;
        size_t reports;
        size_t lastPieceBytes;
    };
    // The lengths sit at the edges: one full piece, one byte more, two full pieces without an
    // empty third, and a marked section with no data, which gets its SectionStart alone.
    for (const auto c : {Case{62, 1, 62}, Case{63, 2, 1}, Case{124, 2, 62}, Case{0, 0, 0}})
    {
        SCOPED_TRACE (c.length);
        Fixture f;
        f.recipe.sections[0] = {bytesOf (c.length, 3), 'Y'};
        f.recipe.sections[7] = {bytesOf (10, 9), 'N'}; // keeps the total above 0
        f.write();

        ScriptedLink link;
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);

        // UpdateStart, SectionStart, the data reports, two UpdateFinish polls.
        ASSERT_EQ (link.reports.size(), 2 + c.reports + 2);
        EXPECT_EQ (link.reports[1][0], TransferProtocol::sectionStart);
        EXPECT_EQ (link.reports[1][1], 1);

        std::vector<uint8_t> received;
        for (size_t j = 0; j < c.reports; ++j)
        {
            const auto& r = link.reports[2 + j];
            EXPECT_EQ (r[0], TransferProtocol::sectionData);
            EXPECT_EQ (r[1], 1);
            // Each piece but the last is full. For 63 bytes the second report has one data byte,
            // and bytes 3 to 63 of the report must be padding.
            const size_t bytes = j + 1 == c.reports ? c.lastPieceBytes : 62;
            received.insert (received.end(), r.begin() + 2, r.begin() + 2 + (long) bytes);
            for (size_t k = 2 + bytes; k < 64; ++k)
                EXPECT_EQ (r[k], 0xFF) << "padding at " << k;
        }
        EXPECT_EQ (received, f.recipe.sections[0].data);
    }
}

TEST (FirmwareTransfer, WrongCodesAtEachPlaceOfASection)
{
    struct Case
    {
        const char* name;
        size_t length;
        int reportIndex; // which report gets the wrong answer
        uint8_t code;
        FirmwareTransfer::Outcome outcome;
    };
    using O = FirmwareTransfer::Outcome;
    // Index 0 is UpdateStart, 1 is SectionStart and data starts at 2, so 63 bytes put the first
    // finish poll at 4. A refused SectionStart merely skips the section, and the run still
    // succeeds. 0xF9 to the last data report was already accepted for SectionStart, so it is
    // waited past as a copy and the wait ends in silence.
    const Case cases[] = {
        {"F9 to the only data report", 62, 2, TransferProtocol::proceed, O::failure},
        {"FB to the last data report", 62, 2, TransferProtocol::sectionCompleteAlt, O::success},
        {"FE to a middle data report", 63, 2, TransferProtocol::sectionComplete, O::failure},
        {"other code to SectionStart skips", 63, 1, 0x00, O::success},
        {"other code to UpdateStart", 63, 0, 0xF9, O::failure},
        {"unknown code while finishing", 63, 4, 0x42, O::failure},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.write ({{bytesOf (c.length, 1), 'Y'}});

        ScriptedLink link;
        auto lengths = f.lengths();
        link.answerer = [&] (const TransferProtocol::Report& r,
                             int index) -> std::optional<TransferLink::Answer>
        {
            auto a = goodController (r, lengths);
            // Only the code is replaced, after the good controller has counted the report, so the
            // reports that follow are answered as usual.
            if (index == c.reportIndex)
                a->code = c.code;
            return a;
        };
        EXPECT_EQ (f.run (link), c.outcome);
    }
}

TEST (FirmwareTransfer, FinishingStillRunsAfterAFailureAndDoneDoesNotRescueIt)
{
    Fixture f;
    // 200 bytes would take four data reports; the refusal of the second leaves two of them and the
    // whole second section unsent.
    f.write ({{bytesOf (200, 1), 'Y'}, {bytesOf (20, 2), 'Y'}});

    ScriptedLink link;
    auto lengths = f.lengths();
    link.answerer = [&] (const TransferProtocol::Report& r, int index) -> std::optional<TransferLink::Answer>
    {
        if (index == 3) // the second data report of section 1
            return TransferLink::Answer{0x00, 0};
        // Done at the first poll, so a single UpdateFinish is expected and the failure has to come
        // from the refused data.
        if (r[0] == TransferProtocol::updateFinish)
            return TransferLink::Answer{TransferProtocol::done, 100};
        return goodController (r, lengths);
    };

    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
    // No later data report and no section 2: straight to UpdateFinish.
    EXPECT_EQ (link.commands(), (std::vector<uint8_t>{0xF0, 0xF1, 0xF3, 0xF3, 0xF2}));
}

TEST (FirmwareTransfer, FourthSectionIsForcedForOldControllers)
{
    // The mark is forced for versions 1 to 100. Zero and negative versions do not count as old,
    // and 101 is the first that is new enough.
    for (const auto& [firmware, forced] :
         {std::pair{100, true}, {1, true}, {101, false}, {0, false}, {-1, false}})
    {
        SCOPED_TRACE (firmware);
        Fixture f;
        f.recipe.sections[3] = {bytesOf (30, 4), 'N'};
        f.write();

        ScriptedLink link;
        link.firmwareVersion = firmware;
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);

        // The fourth entry starts at byte 25; 0x84 is the section number 4 with the mark bit 0x80.
        EXPECT_EQ (link.reports[0][7 + 6 * 3], forced ? 0x84 : 0x04);
        // When nothing is forced no section is marked, and report 1 is already an UpdateFinish.
        const bool sent = link.reports[1][0] == TransferProtocol::sectionStart && link.reports[1][1] == 4;
        EXPECT_EQ (sent, forced);
    }
}

TEST (FirmwareTransfer, NoMarkedSectionSendsOnlyStartAndFinish)
{
    Fixture f;
    f.write ({{bytesOf (100, 1), 'N'}});

    ScriptedLink link;
    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);
    EXPECT_EQ (link.commands(), (std::vector<uint8_t>{0xF0, 0xF2, 0xF2}));
    // The last progress value comes from the done answer, since no data report was sent to raise
    // it.
    EXPECT_EQ (link.progress().back(), 1.0);
}

TEST (FirmwareTransfer, UnmarkedSectionsStillMoveTheDataPosition)
{
    Fixture f;
    f.write ({{bytesOf (100, 1), 'N'}, {bytesOf (70, 200), 'Y'}});

    // Section 2's data lies at 72 + 100 + 38 = 210.
    const auto bytes = testfiles::build (f.recipe);
    // Checks the test's own idea of the file layout first, so a change to the builder is not
    // mistaken for a fault in the transfer.
    ASSERT_EQ (std::vector<uint8_t> (bytes.begin() + 210, bytes.begin() + 280), f.recipe.sections[1].data);

    ScriptedLink link;
    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);
    // 70 bytes make 62 in the first data report and 8 in the second, which end before byte 10 of
    // the report.
    std::vector<uint8_t> received (link.reports[2].begin() + 2, link.reports[2].end());
    received.insert (received.end(), link.reports[3].begin() + 2, link.reports[3].begin() + 10);
    EXPECT_EQ (received, f.recipe.sections[1].data);
}

TEST (FirmwareTransfer, NothingToSendFailsAtOnce)
{
    ScriptedLink link;
    link.answerer = [] (const TransferProtocol::Report&, int) {
        return TransferLink::Answer{TransferProtocol::startAccepted, 0};
    };
    // Never went through the reader, so its total is 0. The transfer has to fail before it
    // announces anything, even though this controller would accept the start.
    CheckedUpdateFile empty;
    empty.check.version = 102;
    FirmwareTransfer transfer (link, link, empty);
    EXPECT_EQ (transfer.run(), FirmwareTransfer::Outcome::failure);
    EXPECT_TRUE (link.reports.empty());
}

TEST (FirmwareTransfer, SilenceAtEachPhaseFails)
{
    // index: 0 UpdateStart, 1 SectionStart, 2 data, 3 finish poll
    for (int silentAt : {0, 1, 2, 3})
    {
        SCOPED_TRACE (silentAt);
        Fixture f;
        f.write ({{bytesOf (50, 1), 'Y'}});

        ScriptedLink link;
        auto lengths = f.lengths();
        link.answerer = [&] (const TransferProtocol::Report& r,
                             int index) -> std::optional<TransferLink::Answer>
        {
            // The script answers again from the next report on, so finishing can reach done; the
            // run must fail all the same.
            if (index == silentAt)
                return std::nullopt;
            return goodController (r, lengths);
        };
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
        // Silence to UpdateStart skips finishing; any other silence goes to it.
        if (silentAt == 0)
            EXPECT_EQ (link.reports.size(), 1u);
        else
            EXPECT_EQ (link.reports.back()[0], TransferProtocol::updateFinish);
    }
}

TEST (FirmwareTransfer, EndlessBusyPollsEndWhenTheProgramQuits)
{
    Fixture f;
    f.write ({{bytesOf (10, 1), 'N'}});

    ScriptedLink link;
    // Each busy answer is followed by a pause, and the 500th pause reports the quit: one
    // UpdateStart and 500 polls make the 501 reports below.
    link.pausesBeforeQuit = 500;
    link.answerer = [] (const TransferProtocol::Report& r, int)
    {
        return TransferLink::Answer{r[0] == TransferProtocol::updateStart ? TransferProtocol::startAccepted
                                                                          : TransferProtocol::busy,
                                    42};
    };
    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::aborted);
    EXPECT_EQ (link.reports.size(), 501u);
}

TEST (FirmwareTransfer, ProgressFollowsTheControllersPercentages)
{
    Fixture f;
    // Three full data reports, answered with 30, 60 and 90 percent.
    f.write ({{bytesOf (62 * 3, 1), 'Y'}});

    ScriptedLink link;
    uint8_t percent = 0;
    link.answerer = [&] (const TransferProtocol::Report& r, int) -> std::optional<TransferLink::Answer>
    {
        switch (r[0])
        {
            case TransferProtocol::updateStart:
                return TransferLink::Answer{TransferProtocol::startAccepted, 0};
            case TransferProtocol::sectionStart:
                return TransferLink::Answer{TransferProtocol::proceed, 0};
            case TransferProtocol::sectionData:
                percent += 30;
                // The third answer, at 90, completes the section. That 90 is not in the list
                // below, because the next place where progress is read is the done answer with
                // 100.
                return TransferLink::Answer{
                    percent < 90 ? TransferProtocol::proceed : TransferProtocol::sectionComplete, percent};
            default:
                return TransferLink::Answer{TransferProtocol::done, 100};
        }
    };
    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);
    // 0 at the start; before each data report the previous answer's value.
    EXPECT_EQ (link.progress(), (std::vector<double>{0.0, 0.0, 0.3, 0.6, 1.0}));
}

// ---- What is sent is what was checked -------------------------------------

namespace
{
// Every report that names section n (SectionStart or SectionData).
size_t reportsOfSection (const ScriptedLink& link, uint8_t n)
{
    size_t count = 0;
    for (const auto& r : link.reports)
        if ((r[0] == TransferProtocol::sectionStart || r[0] == TransferProtocol::sectionData) && r[1] == n)
            ++count;
    return count;
}

bool onlyFinishPollsFrom (const ScriptedLink& link, size_t index)
{
    // Having no report at that index counts as a failure, so a true result also proves that
    // finishing did run.
    if (index >= link.reports.size())
        return false;
    for (size_t i = index; i < link.reports.size(); ++i)
        if (link.reports[i] != TransferProtocol::makeUpdateFinish().bytes)
            return false;
    return true;
}

// Sections 1 (200 bytes) and 3 (300 bytes) marked, 2 not; checked by the
// fixture before anything is changed.
void twoMarkedSections (Fixture& f)
{
    // 200 bytes take four data reports and 300 take five; with the SectionStart that makes the 5
    // and 6 reports expected of an intact file.
    f.recipe.sections[0] = {bytesOf (200, 1), 'Y'};
    f.recipe.sections[1] = {bytesOf (50, 2), 'N'};
    f.recipe.sections[2] = {bytesOf (300, 3), 'Y'};
    f.write();
}

// Offsets in that file: section 1's data at 72, section 2's at 310, section 3's at 398.
constexpr juce::int64 sectionThreeData = 72 + 200 + 38 + 50 + 38;

void cutTo (const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // An existing file is opened without being emptied, with the position at its end. truncate
    // cuts at the current position, so it has to be moved first.
    ASSERT_TRUE (out.setPosition (size));
    ASSERT_TRUE (out.truncate().wasOk());
}

void changeByte (const juce::File& file, juce::int64 at)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (file.loadFileAsData (block));
    // Flipping one bit changes the byte whatever its value and keeps the length, so the change can
    // be noticed by content alone.
    static_cast<uint8_t*> (block.getData())[at] ^= 0x01;
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}

void appendTail (const juce::File& file)
{
    // The stream starts at the end of an existing file, so the write appends and leaves the
    // checked bytes as they were.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.write ("tail", 4));
}
} // namespace

TEST (FirmwareTransfer, AFileChangedAfterItsCheckSendsOnlyWhatWasChecked)
{
    using O = FirmwareTransfer::Outcome;
    // cut and flip each build the change for one row of the table. The number is captured by
    // value, because the change runs long after these calls have returned.
    const auto cut = [] (juce::int64 size) { return [size] (const juce::File& f) { cutTo (f, size); }; };
    const auto flip = [] (juce::int64 at) { return [at] (const juce::File& f) { changeByte (f, at); }; };

    struct Change
    {
        const char* what;
        std::function<void (const juce::File&)> change;
        O outcome;
        // Both counts include the SectionStart, so 0 means that the section was not even announced
        // as coming.
        size_t sectionOneReports, sectionThreeReports;
    };

    // A section whose data is no longer what was checked goes out not at all
    // (no SectionStart, no SectionData padded with 0xFF), and finishing runs
    // after the failure; one whose data is whole and unchanged goes out.
    const Change changes[] = {
        {"cut inside section 3's data", cut (sectionThreeData + 150), O::failure, 5, 0},
        {"cut at section 3's first byte", cut (sectionThreeData), O::failure, 5, 0},
        {"cut one byte before section 3's end", cut (sectionThreeData + 299), O::failure, 5, 0},
        {"cut inside section 1's data", cut (72 + 100), O::failure, 0, 0},
        {"one bit of section 3 changed (same length)", flip (sectionThreeData + 299), O::failure, 5, 0},
        {"one bit of section 2, which is not sent, changed", flip (72 + 200 + 38 + 10), O::success, 5, 6},
        {"cut right after section 3's data (its stored checksum gone)", cut (sectionThreeData + 300),
         O::success, 5, 6},
        {"bytes added after the sections", appendTail, O::success, 5, 6},
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        Fixture f;
        twoMarkedSections (f);
        // Comes after the fixture has checked the file and before the transfer opens it, which is
        // the gap under test.
        c.change (f.file.getFile());

        ScriptedLink link;
        EXPECT_EQ (f.run (link), c.outcome);
        ASSERT_FALSE (link.reports.empty());
        EXPECT_EQ (link.reports[0][0], TransferProtocol::updateStart);
        EXPECT_EQ (reportsOfSection (link, 1), c.sectionOneReports);
        EXPECT_EQ (reportsOfSection (link, 3), c.sectionThreeReports);
        if (c.outcome == O::failure)
        {
            // Skips UpdateStart and section 1's reports: index 6 when section 1 went out whole,
            // index 1 when it did not go out at all.
            EXPECT_TRUE (onlyFinishPollsFrom (link, 1 + c.sectionOneReports));
        }
    }
}

#if !defined(_WIN32)
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>

# include <future>

TEST (FirmwareTransfer, AFifoInTheFilesPlaceFailsAtOnceWithoutWaitingOnIt)
{
    Fixture f;
    twoMarkedSections (f);
    // Opening a FIFO for reading normally blocks until a writer opens it, so a transfer that
    // simply opened the path would never return.
    const auto path = f.file.getFile().getFullPathName();
    ASSERT_TRUE (f.file.getFile().deleteFile());
    ASSERT_TRUE (nonregular::makeFifo (f.file.getFile()));

    ScriptedLink link;
    // Runs on a thread of its own so that the test can give up waiting. The link must not be
    // looked at before the run has ended.
    auto run = std::async (std::launch::async, [&] { return f.run (link); });
    const bool ended = run.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    // The future's destructor waits for the thread, so without this step a blocked transfer would
    // hang the test instead of failing it.
    if (!ended)
    {
        // Free the worker that waits for a writer, so the test can end.
        const int writer = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // The writer stays open until the transfer has ended and is closed only then.
        run.wait();
        if (writer >= 0)
            ::close (writer);
    }
    ASSERT_TRUE (ended) << "the transfer waited on a FIFO";
    EXPECT_EQ (run.get(), FirmwareTransfer::Outcome::failure);
    EXPECT_EQ (reportsOfSection (link, 1), 0u);
    EXPECT_TRUE (onlyFinishPollsFrom (link, 1));
    ::unlink (path.toRawUTF8());
}
#endif

TEST (FirmwareTransfer, AFileGoneAfterTheCheckFails)
{
    Fixture f;
    twoMarkedSections (f);
    // The transfer still has the checked table, so it can send UpdateStart; the missing file is
    // met at the first marked section.
    ASSERT_TRUE (f.file.getFile().deleteFile());

    ScriptedLink link;
    EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
    EXPECT_TRUE (onlyFinishPollsFrom (link, 1));
}

// ---- What the transfer tells ----------------------------------------------

TEST (FirmwareTransfer, TellsWhichReportWhichCodeAndWhichLimitEndedIt)
{
    // Section 1 is 63 bytes, two data reports: report 1 UpdateStart,
    // 2 SectionStart, 3 and 4 data, 5 on UpdateFinish.
    struct Case
    {
        int index;                                  // the report that is answered otherwise
        std::optional<TransferLink::Answer> answer; // none: silence
        bool gone;
        const char* reason;
    };
    // The index counts from 0 and the texts count from 1, so index 2 is report 3. UpdateStart and
    // SectionStart are given 10000 ms, a data report 180000 ms. The middle data report accepts
    // 0xF9 and the last one 0xFE or 0xFB, which is why 0xFE to report 3 is a fault.
    const Case cases[] = {
        {0, TransferLink::Answer{0xF9, 0}, false, "report 1 (UpdateStart) was answered 0xF9, not 0xF8"},
        {0, std::nullopt, false,
         "no answer to report 1 (UpdateStart) within 10000 ms (the time limit for this report)"},
        {1, std::nullopt, false,
         "no answer to report 2 (SectionStart of section 1) within 10000 ms (the time limit for this "
         "report)"},
        {2, TransferLink::Answer{0xFE, 0}, false,
         "report 3 (SectionData 1 of 2 in section 1) was answered 0xFE, not 0xF9"},
        {3, TransferLink::Answer{0xE5, 7}, false,
         "report 4 (SectionData 2 of 2 in section 1) was answered 0xE5, not 0xFE or 0xFB"},
        // A code that an earlier report accepted is waited past as a late
        // copy of that answer: the wait ends in silence.
        {3, TransferLink::Answer{0xF9, 7}, false,
         "no answer to report 4 (SectionData 2 of 2 in section 1) within 180000 ms (the time limit for a "
         "data report); only a copy of an earlier answer came (0xF9)"},
        {2, std::nullopt, false,
         "no answer to report 3 (SectionData 1 of 2 in section 1) within 180000 ms (the time limit for a "
         "data report)"},
        {3, std::nullopt, true,
         "the controller was unplugged while report 4 (SectionData 2 of 2 in section 1) waited for its "
         "answer"},
        {4, TransferLink::Answer{0x42, 0}, false,
         "report 5 (UpdateFinish) was answered 0x42, not 0xF7 or 0xFC"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        Fixture f;
        f.write ({{bytesOf (63, 1), 'Y'}});

        ScriptedLink link;
        // For a removal the wait ends as gone before the script's answer is looked at, so the
        // empty answer in that row has no effect.
        link.goneAt = c.gone ? c.index : -1;
        auto lengths = f.lengths();
        link.answerer = [&] (const TransferProtocol::Report& r,
                             int index) -> std::optional<TransferLink::Answer>
        {
            // Called for the replaced report as well, so the controller's count of data is right
            // for the reports after it.
            auto a = goodController (r, lengths);
            return index == c.index ? c.answer : a;
        };
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
        EXPECT_EQ (link.last().kind, TransferEvent::Kind::ended);
        EXPECT_EQ (link.last().outcome, FirmwareTransfer::Outcome::failure);
        // The first fault is the reason, not the finishing that followed it.
        EXPECT_EQ (link.last().reason, c.reason);
    }
}

namespace
{
// What an event about a report says, to compare with what is expected.
struct Told
{
    TransferEvent::Kind kind;
    uint8_t command;
    int section;
    // Pieces count from 1; both numbers are 0 for reports that carry no data.
    size_t piece, pieces;
    // Section data sent so far over the whole update, without padding: it grows from report to
    // report and does not start again with a new section.
    int64_t bytes;
    TransferEvent::Phase phase;
};

// The sent and skipped events among events are expected, in that order.
void expectTold (const std::vector<TransferEvent>& events, const std::vector<Told>& expected)
{
    std::vector<Told> told;
    for (const auto& e : events)
        if (e.kind == TransferEvent::Kind::sent || e.kind == TransferEvent::Kind::skipped)
            told.push_back ({e.kind, e.command, e.section, e.piece, e.pieces, e.bytesSent, e.phase});

    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ (told.size(), expected.size());
    for (size_t i = 0; i < told.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (told[i].kind, expected[i].kind);
        EXPECT_EQ (told[i].command, expected[i].command);
        EXPECT_EQ (told[i].section, expected[i].section);
        EXPECT_EQ (told[i].piece, expected[i].piece);
        EXPECT_EQ (told[i].pieces, expected[i].pieces);
        EXPECT_EQ (told[i].bytes, expected[i].bytes);
        EXPECT_EQ (told[i].phase, expected[i].phase);
    }
}
} // namespace

TEST (FirmwareTransfer, TellsEachPieceItsBytesTheSkippedSectionsAndThePhases)
{
    Fixture f;
    f.recipe.sections[0] = {bytesOf (63, 1), 'Y'};
    f.recipe.sections[1] = {bytesOf (10, 2), 'Y'}; // the controller declines it
    f.recipe.sections[3] = {bytesOf (5, 4), 'N'};  // forced for firmware 1.00
    f.write();

    ScriptedLink link;
    link.firmwareVersion = 100;
    auto lengths = f.lengths();
    link.answerer = [&] (const TransferProtocol::Report& r, int) -> std::optional<TransferLink::Answer>
    {
        // A code that means nothing to SectionStart is a refusal: the section is skipped and the
        // update goes on.
        if (r[0] == TransferProtocol::sectionStart && r[1] == 2)
            return TransferLink::Answer{0xE0, 0};
        return goodController (r, lengths);
    };
    ASSERT_EQ (f.run (link), FirmwareTransfer::Outcome::success);

    using K = TransferEvent::Kind;
    EXPECT_EQ (link.events.front().kind, K::begun);
    // Counts section 2's 10 bytes, since its refusal is not yet known at the start, and section
    // 4's 5 bytes, which are forced in.
    EXPECT_EQ (link.events.front().bytesToSend, 63 + 10 + 5);

    using Ph = TransferEvent::Phase;
    // The bytes go from 62 to 63 with section 1, stay there while section 2 is declined, and reach
    // 68 with section 4. The final count is thus 10 below the bytes announced at the start.
    const std::vector<Told> expected = {
        {K::sent, TransferProtocol::updateStart, 0, 0, 0, 0, Ph::announcing},
        {K::sent, TransferProtocol::sectionStart, 1, 0, 0, 0, Ph::sending},
        {K::sent, TransferProtocol::sectionData, 1, 1, 2, 62, Ph::sending},
        {K::sent, TransferProtocol::sectionData, 1, 2, 2, 63, Ph::sending},
        {K::sent, TransferProtocol::sectionStart, 2, 0, 0, 63, Ph::sending},
        {K::skipped, TransferProtocol::sectionStart, 2, 0, 0, 63, Ph::sending},
        {K::sent, TransferProtocol::sectionStart, 4, 0, 0, 63, Ph::sending},
        {K::sent, TransferProtocol::sectionData, 4, 1, 1, 68, Ph::sending},
        {K::sent, TransferProtocol::updateFinish, 0, 0, 0, 68, Ph::finishing},
        {K::sent, TransferProtocol::updateFinish, 0, 0, 0, 68, Ph::finishing},
    };
    expectTold (link.events, expected);

    for (const auto& e : link.events)
    {
        if (e.kind == K::skipped)
        {
            EXPECT_EQ (e.code, 0xE0);
        }
    }
    EXPECT_EQ (link.last().kind, K::ended);
    // The ten rows above less the skipped one, which tells of an answer and not of a report.
    EXPECT_EQ (link.last().reportsSent, 9);
    EXPECT_TRUE (link.last().reason.empty());
}

TEST (FirmwareTransfer, TheBytesToSendFollowTheMarksAndTheForcedSection)
{
    SectionTable table{};
    table[0] = {1, 100, 0};
    table[3] = {0, 30, 0};
    table[5] = {1, 7, 0};
    // Sections 1 and 6 are marked and give 107 bytes. Versions 1 to 100 add the 30 bytes of the
    // unmarked fourth section, which makes 137.
    for (const auto& [firmware, bytes] : {std::pair{100, 137}, {1, 137}, {101, 107}, {0, 107}, {-1, 107}})
    {
        SCOPED_TRACE (firmware);
        EXPECT_EQ (TransferProtocol::bytesToSend (table, firmware), bytes);
    }
}

TEST (FirmwareTransfer, AReportHeldBackWhenTheProgramStopsIsNotToldAsSent)
{
    // Reports 1 UpdateStart, 2 SectionStart, 3 to 5 data; the program stops
    // as the fourth report would go out.
    Fixture f;
    f.write ({{bytesOf (62 * 3, 1), 'Y'}});

    ScriptedLink link;
    // Index 3 is the fourth report, the second piece of data. The link records it but returns
    // false, so the transfer must not count it.
    link.heldBackFrom = 3;
    ASSERT_EQ (f.run (link), FirmwareTransfer::Outcome::aborted);

    const auto& end = link.last();
    EXPECT_EQ (end.kind, TransferEvent::Kind::ended);
    EXPECT_EQ (end.reportsSent, 3);
    // Just the first piece went out, so the 62 bytes of the held-back one are missing here.
    EXPECT_EQ (end.bytesSent, 62);
    EXPECT_EQ (end.reportText(), "report 3 (SectionData 1 of 3 in section 1)");
    // A stop by the program is an abort and not a fault, so there is no reason to tell.
    EXPECT_TRUE (end.reason.empty());
}

TEST (FirmwareTransfer, AControllerThatWentIsToldNothingMore)
{
    // Two sections of two data reports: report 1 UpdateStart, 2 SectionStart
    // of section 1, 3 and 4 its data, 5 SectionStart of section 2, 6 and 7
    // its data, then UpdateFinish. Whatever answers after the controller went
    // (the same one back under its node, or another) gets no report, and the
    // update fails even if it would say it is done.
    struct Case
    {
        int index; // the report whose wait sees the controller go
        const char* reason;
    };
    // Covers a removal at each kind of report: the start, the first and a later SectionStart, a
    // data report and a finish poll.
    const Case cases[] = {
        {0, "the controller was unplugged while report 1 (UpdateStart) waited for its answer"},
        {1, "the controller was unplugged while report 2 (SectionStart of section 1) waited for its answer"},
        {4, "the controller was unplugged while report 5 (SectionStart of section 2) waited for its answer"},
        {5, "the controller was unplugged while report 6 (SectionData 1 of 2 in section 2) waited for its "
            "answer"},
        {7, "the controller was unplugged while report 8 (UpdateFinish) waited for its answer"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        Fixture f;
        f.write ({{bytesOf (63, 1), 'Y'}, {bytesOf (63, 2), 'Y'}});

        ScriptedLink link;
        link.goneAt = c.index;
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
        // Nothing may follow the report that saw the removal, not even UpdateFinish, which does
        // follow other failures.
        EXPECT_EQ (link.reports.size(), (size_t) c.index + 1);
        EXPECT_EQ (link.last().reason, c.reason);
    }
}

TEST (FirmwareTransfer, ALateCopyOfAnEarlierAnswerIsPassedOver)
{
    Fixture f;
    // 130 bytes make three data reports of 62, 62 and 6 bytes, so there are first, middle and last
    // pieces for the copies to hit.
    f.recipe.sections[0] = {bytesOf (130, 1), 'Y'};
    f.recipe.sections[2] = {bytesOf (62, 3), 'Y'};
    f.write();

    // A run without copies gives the reports to compare with; the file and its check are the same
    // for the later runs.
    ScriptedLink plain;
    ASSERT_EQ (f.run (plain), FirmwareTransfer::Outcome::success);

    // Every answer comes after a copy of the answer to the report one or
    // three before: the copies the report in hand does not accept (0xF8 to
    // SectionStart or a data report, 0xFE to the next SectionStart, 0xF9 to
    // a section's last data report) are passed over, and every report goes
    // out as without them. (A copy of a busy answer is taken for the next
    // poll's: a poll more.)
    const auto withoutPolls = [] (std::vector<TransferProtocol::Report> reports)
    {
        // Polls are taken off the end because their number may differ between the runs. The list
        // comes in by value, so the link keeps its own reports.
        while (!reports.empty() && reports.back()[0] == TransferProtocol::updateFinish)
            reports.pop_back();
        return reports;
    };
    // With a lag of 3, the second data report first gets UpdateStart's 0xF8 again; with a lag of
    // 1, SectionStart does.
    for (const int lag : {1, 3})
    {
        SCOPED_TRACE (lag);
        ScriptedLink copying;
        copying.copyLag = lag;
        EXPECT_EQ (f.run (copying), FirmwareTransfer::Outcome::success);
        EXPECT_EQ (withoutPolls (copying.reports), withoutPolls (plain.reports));
        EXPECT_EQ (copying.reports.back()[0], TransferProtocol::updateFinish);
        // A copy mistaken for a refusal of SectionStart would show up as a skipped section while
        // the run still succeeded.
        for (const auto& e : copying.events)
            EXPECT_NE (e.kind, TransferEvent::Kind::skipped);
    }
}

TEST (FirmwareTransfer, ACopyIsNeverTakenForARefusalOrForAnAnswer)
{
    // Section 1's SectionStart gets only a copy of UpdateStart's answer:
    // silence, said as such.
    {
        Fixture f;
        f.write ({{bytesOf (62, 1), 'Y'}});
        ScriptedLink link;
        // Report 1 has no answer of its own, so the copy of 0xF8 is the one thing its wait gets
        // before it runs out.
        link.copyLag = 1;
        auto lengths = f.lengths();
        link.answerer = [&] (const TransferProtocol::Report& r,
                             int index) -> std::optional<TransferLink::Answer>
        { return index == 1 ? std::nullopt : goodController (r, lengths); };
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::failure);
        EXPECT_EQ (link.last().reason,
                   "no answer to report 2 (SectionStart of section 1) within 10000 ms (the "
                   "time limit for this report); only a copy of an earlier answer came (0xF8)");
    }
    // Two sections the controller declines with the same code: the second
    // refusal equals the first but is the controller's answer (only a copy
    // of an accepted answer is passed over), so both are skipped.
    {
        Fixture f;
        f.write ({{bytesOf (62, 1), 'Y'}, {bytesOf (62, 2), 'Y'}});
        ScriptedLink link;
        auto lengths = f.lengths();
        link.answerer = [&] (const TransferProtocol::Report& r, int) -> std::optional<TransferLink::Answer>
        {
            // 0xE2 was never accepted for a report, so its second appearance is not passed over as
            // a copy.
            if (r[0] == TransferProtocol::sectionStart)
                return TransferLink::Answer{0xE2, 0};
            return goodController (r, lengths);
        };
        EXPECT_EQ (f.run (link), FirmwareTransfer::Outcome::success);
        int skipped = 0;
        // The comparison counts as 1 when it is true, so the sum is the number of skipped
        // sections.
        for (const auto& e : link.events)
            skipped += e.kind == TransferEvent::Kind::skipped;
        EXPECT_EQ (skipped, 2);
        // With both sections declined no data goes out, and the run still finishes with its two
        // polls and succeeds.
        EXPECT_EQ (link.commands(),
                   (std::vector<uint8_t>{TransferProtocol::updateStart, TransferProtocol::sectionStart,
                                         TransferProtocol::sectionStart, TransferProtocol::updateFinish,
                                         TransferProtocol::updateFinish}));
    }
}
