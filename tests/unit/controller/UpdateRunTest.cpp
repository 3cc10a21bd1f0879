// Whole updates through the real program path: worker, device link,
// simulated controller, notification window, update controller.

#include "controller/updatefile/UpdateFileFormat.h"
#include "unit/controller/ControllerFixture.h"

using namespace controllertest;
using klvsim::SimControl;

namespace
{
class UpdateRun : public ControllerTest
{
protected:
    // The marked sections arrived whole, byte for byte, with their checksums.
    void expectControllerGotTheFile (const testfiles::Recipe& recipe)
    {
        const auto received = SimControl::received (SimControl::attachedDevices().front());
        ASSERT_EQ (received.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            SCOPED_TRACE (i);
            // The simulated controller runs firmware 1.00: the fourth section is forced.
            const bool marked = recipe.sections[i].mark == 'Y' || i == 3;
            EXPECT_EQ (received[i].marked, marked);
            if (marked)
            {
                EXPECT_EQ (received[i].data, recipe.sections[i].data);
                EXPECT_TRUE (received[i].matched);
            }
        }
    }

    // Output reports of a whole update of this file.
    static int reportCount (const testfiles::Recipe& recipe, int busyPolls)
    {
        int n = 1;
        for (size_t i = 0; i < 8; ++i)
            if (recipe.sections[i].mark == 'Y' || i == 3) // fourth forced at firmware 1.00
                n += 1 + (int) TransferProtocol::dataReportCount (recipe.sections[i].data.size());
        return n + busyPolls + 1;
    }
};
} // namespace

TEST_F (UpdateRun, CompletesWithAnImmediatelyAnsweringController)
{
    // Answers come before the message thread could have shown Updating
    // unless the worker waits for it.
    const auto recipe = defaultFile();
    writeFile (recipe);
    SimControl::setDelayMs (0);
    create();

    startAndFinish();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    expectControllerGotTheFile (recipe);
    EXPECT_EQ (SimControl::outputReportCount(), reportCount (recipe, 3));
    EXPECT_DOUBLE_EQ (controller->getDisplayedProgress(), 1.0);
}

TEST_F (UpdateRun, CompletesWhenTheControllerRestartsTheMomentItAnswersDone)
{
    // Rebooting into the new firmware, it leaves the bus right after its
    // 0xFC, before the program has read that answer; it comes back later.
    writeFile (defaultFile());
    SimControl::setLeaveAfterDoneMs (0);
    SimControl::setRestartMs (100);
    create();
    startAndFinish();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);

    // Back with the new version: the Complete screen stays.
    ASSERT_TRUE (pumpUntil ([] { return SimControl::traceLines().back() == "PLUG"; }));
    settle();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
}

TEST_F (UpdateRun, CompletesWithAControllerThatSendsEveryAnswerTwice)
{
    // The copy arrives before the next report is written: it is never taken
    // for that report's answer, so no section is skipped or cut short.
    const auto recipe = defaultFile();
    writeFile (recipe);
    SimControl::setRepeatAnswers (true);
    create();
    startAndFinish();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    expectControllerGotTheFile (recipe);
    EXPECT_EQ (SimControl::outputReportCount(), reportCount (recipe, 3));
}

TEST_F (UpdateRun, CompletesWhenACopyOfEachAnswerComesRightAheadOfTheNext)
{
    // The copy and the awaited answer behind it are read in one turn: the
    // copy is passed over (a section's last data answer is no answer to the
    // next SectionStart) and the answer behind it is still taken.
    const auto recipe = defaultFile();
    writeFile (recipe);
    SimControl::setRepeatWithNext (true);
    create();
    startAndFinish();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    expectControllerGotTheFile (recipe);
    // One poll more: the copy of the last busy answer, ahead of "done", is
    // as good an answer to its UpdateFinish as any.
    EXPECT_EQ (SimControl::outputReportCount(), reportCount (recipe, 4));
}

TEST_F (UpdateRun, TraceShowsTheReportsInOrder)
{
    auto recipe = defaultFile();
    writeFile (recipe);
    create();
    startAndFinish();
    ASSERT_EQ (controller->getState(), UpdateState::Complete);

    std::vector<std::string> commands;
    for (const auto& line : SimControl::traceLines())
        if (line.rfind ("OUT ", 0) == 0)
            commands.push_back (line.substr (4, 4)); // command and section number
    // UpdateStart; section 1: start and 17 data reports; section 3: start and 1;
    // section 4 (empty, unmarked, forced at firmware 1.00): start only;
    // section 6: start and 33; then the finishing polls.
    std::vector<std::string> expected{"f000"};
    for (auto [number, reports] : {std::pair{1, 17}, {3, 1}, {4, 0}, {6, 33}})
    {
        expected.push_back ("f10" + std::to_string (number));
        for (int j = 0; j < reports; ++j)
            expected.push_back ("f30" + std::to_string (number));
    }
    for (int j = 0; j < 4; ++j)
        expected.push_back ("f200");
    EXPECT_EQ (commands, expected);
}

namespace
{
enum class Fault
{
    unplug,
    silent,
    wrongCode
};

class FaultCampaign : public UpdateRun
{
protected:
    // Runs one update with the fault at the given report; it must end Failed.
    void runWithFault (Fault fault, int at)
    {
        SCOPED_TRACE (juce::String ("fault ") + juce::String ((int) fault) + " at report " +
                      juce::String (at));
        SimControl::reset();
        SimControl::setBusyPolls (1);
        SimControl::setRecording (false);
        if (fault == Fault::unplug)
            SimControl::setUnplugAfter (at);
        else if (fault == Fault::silent)
            SimControl::setSilentAt (at);
        else
            SimControl::setCodeAt (at, 0x42);

        auto limits = shortLimits();
        limits.updateStartAnswer = limits.sectionStartAnswer = limits.sectionDataAnswer =
            limits.updateFinishAnswer = 60;
        create (limits);
        startAndFinish();
        EXPECT_EQ (controller->getState(), UpdateState::Failed);
        destroy();
    }
};
} // namespace

TEST_F (FaultCampaign, EveryReportOfASmallTransfer)
{
    // About 130 reports; every one of them in turn gets each fault.
    testfiles::Recipe recipe;
    recipe.version = "102";
    recipe.sections[0] = {pattern (5000, 1), 'Y'};
    recipe.sections[4] = {pattern (2500, 2), 'Y'};
    writeFile (recipe);
    const int total = reportCount (recipe, 1);
    ASSERT_GT (total, 120);

    for (auto fault : {Fault::unplug, Fault::silent, Fault::wrongCode})
        for (int at = 1; at <= total; ++at)
            runWithFault (fault, at);
}

TEST_F (FaultCampaign, SampledReportsOfALargeTransfer)
{
    testfiles::Recipe recipe;
    recipe.version = "102";
    recipe.sections[0] = {pattern (100000, 1), 'Y'};
    recipe.sections[2] = {pattern (3000, 2), 'N'};
    recipe.sections[7] = {pattern (90000, 3), 'Y'};
    writeFile (recipe);
    const int total = reportCount (recipe, 1);

    juce::Random random (7);
    std::vector<int> sample{1, 2, total - 2, total - 1, total};
    while (sample.size() < 12)
        sample.push_back (3 + random.nextInt (total - 5));

    for (auto fault : {Fault::unplug, Fault::silent, Fault::wrongCode})
        for (int at : sample)
            runWithFault (fault, at);
}

TEST_F (UpdateRun, UnplugDuringDataEndsFailedWithNothingMoreSent)
{
    writeFile (defaultFile());
    SimControl::setUnplugAfter (5);
    create();
    startAndFinish();
    EXPECT_EQ (controller->getState(), UpdateState::Failed);
    EXPECT_EQ (SimControl::outputReportCount(), 5);
    EXPECT_EQ (screenText(), squeezed ("An error has occurred. It was not possible to update the program."));
    EXPECT_EQ (controller->getCancelButton().getButtonText(), "OK");
}

TEST_F (UpdateRun, QuitDuringTheTransferStopsTheWorkerFirst)
{
    // The system asks to quit while the update runs: the controller goes
    // away with the worker blocked on an answer that will never come.
    writeFile (defaultFile());
    SimControl::setSilentAt (3);
    create (TransferProtocol::TimeLimits{}); // the real, long time limits
    clickOk();
    clickOk();
    ASSERT_TRUE (pumpUntil ([] { return SimControl::outputReportCount() >= 3; }));
    EXPECT_TRUE (controller->isThreadRunning());
    destroy(); // must return promptly and leave nothing running
    const int sent = SimControl::outputReportCount();
    pumpFor (200);
    EXPECT_EQ (SimControl::outputReportCount(), sent);
}

TEST_F (UpdateRun, CancelDuringEndlessBusyPollsEndsTheWorker)
{
    writeFile (defaultFile());
    SimControl::setBusyPolls (1000000);
    create();
    clickOk();
    clickOk();
    const int afterSections = reportCount (defaultFile(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return SimControl::outputReportCount() > afterSections + 5; }));
    controller->quitProgram();
    EXPECT_FALSE (controller->isThreadRunning());
}
