// The screens' state machine: buttons, plugging and unplugging, final screens.

#include "unit/controller/ControllerFixture.h"

#include "resources/UpdateFileHint.h"

#include <map>
#include <set>

using namespace controllertest;
using klvsim::SimControl;

namespace
{
// Works on whatever the simulated bus has attached at the moment of the call, so the helpers need
// no device number kept from an earlier step.
class Transitions : public ControllerTest
{
protected:
    // Gives -1 on an empty bus, so a test should first make sure that something is attached, as
    // the Ready screen does below.
    int device() const
    {
        return SimControl::attachedDevices().empty() ? -1 : SimControl::attachedDevices().front();
    }

    // Empties the whole bus, not just one controller, and returns only after settle(). With
    // nothing attached it just settles.
    void unplugController()
    {
        for (int d : SimControl::attachedDevices())
            SimControl::unplug (d);
        settle();
    }
};
} // namespace

TEST_F (Transitions, DeviceEventsOnTheLanguageScreenChangeNothingVisible)
{
    writeFile (defaultFile());
    create();
    // The text is compared as a whole, so a change to any of the visible wording during the three
    // device events would show.
    const auto before = screenText();

    unplugController();
    SimControl::plugController (100);
    settle();
    unplugController();

    EXPECT_EQ (controller->getState(), UpdateState::SelectLanguage);
    EXPECT_EQ (screenText(), before);

    // OK then asks the device link as it is now: nothing attached.
    clickOk();
    EXPECT_EQ (controller->getState(), UpdateState::NotConnected);
}

TEST_F (Transitions, UnplugAndPlugOnReady)
{
    writeFile (defaultFile());
    create();
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::Ready);

    // The program must notice the loss by itself: no button is clicked between here and the
    // NotConnected screen.
    unplugController();
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::NotConnected; }));
    // The update controller reports a missing version as -1, whereas HidCtrl::getFirmwareVersion()
    // gives 0 when nothing is connected.
    EXPECT_EQ (controller->getControllerFirmwareVersion(), -1);
    EXPECT_EQ (screenText(), squeezed ("Your KLV-R4 is not connected."));

    // Back with another firmware: the version is read again.
    SimControl::plugController (87);
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Ready; }));
    EXPECT_EQ (controller->getControllerFirmwareVersion(), 87);
    // Version numbers are hundredths: 87 is shown as 0.87, as 100 stands for 1.00.
    EXPECT_TRUE (screenText().contains (squeezed ("Current Version: Ver. 0.87")));
}

TEST_F (Transitions, NotConnectedBecomesReadyWhenPluggedIn)
{
    writeFile (defaultFile());
    // The bus is emptied before create(), so this controller object has never seen a device when
    // the plug event comes.
    unplugController();
    create();
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::NotConnected);

    SimControl::plugController (100);
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Ready; }));
    EXPECT_EQ (controller->getControllerFirmwareVersion(), 100);
}

// Without a usable file every screen past the language choice is the file
// error: it keeps its text and adds why, naming the file, the folder or the
// check it failed, and that a file can be opened with the program. The same
// line goes to standard error, once.
TEST_F (Transitions, WithoutAValidFileEveryScreenIsTheFileError)
{
    using P = UpdateFileProblem;
    struct Case
    {
        const char* name;
        std::function<void (testfiles::Recipe&)> breakIt; // none: no file written
        std::function<void (const juce::File&)> changeFile;
        P problem;
        int section; // 1..8: the section named on the line
    };
    const Case cases[] = {
        {"missing file", {}, {}, P::missing, 0},
        {"a folder in its place",
         {},
         [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); },
         P::notAFile,
         0},
        {"too short", [] (testfiles::Recipe&) {},
         [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("KLV-R4 update")); }, P::tooShort, 0},
        {"cut inside section 6", [] (testfiles::Recipe&) {},
         [] (const juce::File& f)
         {
             auto bytes = testfiles::build (defaultFile());
             ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size() - 300));
         },
         P::truncated, 6},
        {"section 3 for another model",
         [] (testfiles::Recipe& s) { s.sections[2].tag = "KLV-X9 "; },
         {},
         P::wrongModel,
         3},
        {"wrong checksum",
         [] (testfiles::Recipe& s) { s.sections[7].storedChecksum = 0x1234; },
         {},
         P::checksum,
         8},
        {"section too long",
         [] (testfiles::Recipe& s) { s.sections[0].announcedLength = 0x1000000; },
         {},
         P::tooLarge,
         0},
        {"version 000", [] (testfiles::Recipe& s) { s.version = "000"; }, {}, P::nothingToSend, 0},
        {"all sections empty", [] (testfiles::Recipe& s) { s.sections = {}; }, {}, P::nothingToSend, 0},
    };

    const auto file = folder.getFile().getChildFile ("KLV-R4_UP.upd");
    std::map<P, juce::String> reasons;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteRecursively();
        if (c.breakIt)
        {
            auto recipe = defaultFile();
            c.breakIt (recipe);
            writeFile (recipe);
        }
        if (c.changeFile)
            c.changeFile (file);
        SimControl::reset();
        create();
        EXPECT_EQ (controller->getModelIndex(), 0);
        EXPECT_EQ (controller->getState(), UpdateState::SelectLanguage);
        EXPECT_TRUE (controller->getLanguageBox().isVisible());

        testing::internal::CaptureStderr();
        clickOk();
        const auto hint = updateFileHintText (
            0, c.problem, c.problem == P::missing ? file.getFileName() : file.getFullPathName(),
            folder.getFile().getFullPathName(), c.section);
        ASSERT_TRUE (hint.isNotEmpty());
        const auto expected = squeezed ("There is an error in the update file." + hint);
        EXPECT_EQ (screenText(), expected);
        // Each problem says something of its own; a section is named.
        reasons[c.problem] = hint.replace (file.getFullPathName(), "")
                                 .replace (folder.getFile().getFullPathName(), "")
                                 .replace (file.getFileName(), "");
        if (c.section > 0)
        {
            EXPECT_TRUE (hint.contains (juce::String (c.section))) << hint;
        }
        EXPECT_TRUE (hint.contains (file.getFileName())) << hint;
        EXPECT_TRUE (controller->isFinalScreen());
        EXPECT_FALSE (controller->getOkButton().isVisible());
        EXPECT_EQ (controller->getCancelButton().getButtonText(), "OK");

        // Device events change nothing; Ready is never reached.
        for (int d : SimControl::attachedDevices())
            SimControl::unplug (d);
        settle();
        SimControl::plugController (100);
        settle();
        EXPECT_NE (controller->getState(), UpdateState::Ready);
        EXPECT_EQ (screenText(), expected);
        destroy();

        // The line on standard error: once, whole, on one line.
        const auto err = juce::String::fromUTF8 (testing::internal::GetCapturedStderr().c_str());
        const auto line =
            "KLVUpdateProgram: There is an error in the update file. " + hint.replace ("\n", " ") + "\n";
        EXPECT_TRUE (err.contains (line)) << err;
        EXPECT_EQ (err.indexOf (line), err.lastIndexOf (line)) << err;
    }

    std::set<juce::String> different;
    for (const auto& [problem, reason] : reasons)
        different.insert (reason);
    EXPECT_EQ (different.size(), reasons.size());
}

// An update file handed over by a later start (opened with the program,
// or dropped on its icon): read while no update has started, and the update
// then sends it; ignored while an update runs and once it has ended.
TEST_F (Transitions, FileHandedOverIsReadUntilAnUpdateStarts)
{
    const auto elsewhere = folder.getFile().getChildFile ("Downloads").getChildFile ("firmware 1.05.upd");
    auto newer = defaultFile();
    newer.version = "105";
    newer.sections[6] = {pattern (700, 9), 'Y'};
    writeFileAt (elsewhere, newer);

    // No file beside the program: the file error, then the handed-over file.
    create();
    clickOk();
    ASSERT_EQ (controller->getModelIndex(), 0);
    ASSERT_TRUE (controller->isFinalScreen());
    EXPECT_TRUE (controller->openUpdateFile (elsewhere));
    settle();
    EXPECT_EQ (controller->getState(), UpdateState::Ready);
    EXPECT_EQ (controller->getModelIndex(), 1);
    EXPECT_TRUE (screenText().contains (squeezed ("Update Version: Ver. 1.05"))) << screenText();
    EXPECT_TRUE (controller->getOkButton().isVisible());

    // The update sends the handed-over file's sections: its 700-byte
    // section among them.
    clickOk();
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Updating; }));
    EXPECT_FALSE (controller->openUpdateFile (folder.getFile().getChildFile ("KLV-R4_UP.upd")));
    ASSERT_TRUE (pumpUntil ([this] { return controller->isFinalScreen(); }, 30000));
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    const auto received = SimControl::received (SimControl::attachedDevices().front());
    ASSERT_EQ (received.size(), 8u);
    EXPECT_EQ (received[6].data, newer.sections[6].data);
    EXPECT_TRUE (received[6].matched);

    // Complete stays Complete.
    const auto complete = screenText();
    EXPECT_FALSE (controller->openUpdateFile (elsewhere));
    EXPECT_EQ (screenText(), complete);
    destroy();

    // On the language screen it is read and the screen stays; OK shows it.
    writeFile (defaultFile());
    SimControl::reset();
    create();
    const auto language = screenText();
    EXPECT_TRUE (controller->openUpdateFile (elsewhere));
    EXPECT_EQ (screenText(), language);
    clickOk();
    EXPECT_EQ (controller->getState(), UpdateState::Ready);
    EXPECT_TRUE (screenText().contains (squeezed ("Update Version: Ver. 1.05"))) << screenText();

    // A handed-over file that cannot be used: the file error, with its
    // reason, on screen and on standard error.
    testing::internal::CaptureStderr();
    const auto gone = folder.getFile().getChildFile ("gone.upd");
    EXPECT_TRUE (controller->openUpdateFile (gone));
    const auto err = juce::String::fromUTF8 (testing::internal::GetCapturedStderr().c_str());
    EXPECT_EQ (controller->getModelIndex(), 0);
    EXPECT_TRUE (controller->isFinalScreen());
    const auto hint =
        updateFileHintText (0, UpdateFileProblem::missing, "gone.upd", folder.getFile().getFullPathName(), 0);
    EXPECT_EQ (screenText(), squeezed ("There is an error in the update file." + hint));
    EXPECT_TRUE (err.contains ("KLVUpdateProgram: There is an error in the update file. " +
                               updateFileHintOnOneLine (0, hint) + "\n"))
        << err;
    destroy();

    // Not connected: a usable file keeps it not connected until one is plugged in.
    for (int d : SimControl::attachedDevices())
        SimControl::unplug (d);
    settle();
    create();
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::NotConnected);
    EXPECT_TRUE (controller->openUpdateFile (elsewhere));
    EXPECT_EQ (controller->getState(), UpdateState::NotConnected);
    SimControl::plugController (100);
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Ready; }));
    EXPECT_TRUE (screenText().contains (squeezed ("Update Version: Ver. 1.05"))) << screenText();
}

TEST_F (Transitions, FinalScreensIgnoreDeviceEvents)
{
    writeFile (defaultFile());
    create();
    startAndFinish();
    ASSERT_EQ (controller->getState(), UpdateState::Complete);
    // The simulated controller restarts after the update: off the bus and back.
    settle (300);

    unplugController();
    // A newly plugged controller would turn NotConnected into Ready; on a final screen it must
    // not.
    SimControl::plugController (102);
    settle();
    EXPECT_EQ (controller->getState(), UpdateState::Complete);
    EXPECT_EQ (screenText(), squeezed ("The update of your version of the KLV-R4 firmware is now complete."));
}

TEST_F (Transitions, InputReportsOutsideAnUpdateAreCopiedButWakeNothing)
{
    writeFile (defaultFile());
    create();
    clickOk();
    ASSERT_EQ (controller->getState(), UpdateState::Ready);

    // Sends the same two-byte report three times. No update was started, so a running thread
    // afterwards could only have been started by these reports.
    SimControl::injectInputReports (device(), {0x5A, 0x10}, 3);
    settle();
    EXPECT_EQ (controller->getState(), UpdateState::Ready);
    EXPECT_FALSE (controller->isThreadRunning());
}

TEST_F (Transitions, CancelAndCloseEndTheProgramAtOnce)
{
    writeFile (defaultFile());
    // Step 0 cancels on the language screen, step 1 on Ready.
    for (int step = 0; step < 2; ++step)
    {
        SCOPED_TRACE (step);
        create();
        if (step == 1)
            clickOk(); // Ready: Close
        // Calling onClick directly runs the handler before the next line, so the thread check
        // needs no message loop in between.
        controller->getCancelButton().onClick();
        EXPECT_FALSE (controller->isThreadRunning());
        destroy();
    }
}
