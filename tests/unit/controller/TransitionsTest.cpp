// The screens' state machine: buttons, plugging and unplugging, final screens.

#include "unit/controller/ControllerFixture.h"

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

TEST_F (Transitions, WithoutAValidFileEveryScreenIsTheFileError)
{
    struct Case
    {
        const char* name;
        // Left empty in the row that writes no file. Calling an empty std::function throws, so
        // writeNothing has to be tested before breakIt is used.
        std::function<void (testfiles::Recipe&)> breakIt;
        bool writeNothing;
    };
    const Case cases[] = {
        {"missing file", {}, true},
        {"version 000", [] (testfiles::Recipe& s) { s.version = "000"; }, false},
        {"all sections empty", [] (testfiles::Recipe& s) { s.sections = {}; }, false},
        {"wrong checksum", [] (testfiles::Recipe& s) { s.sections[7].storedChecksum = 0x1234; }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the file of the round before, so a row that writes nothing really runs without
        // one. Deleting a file that does not exist does no harm.
        folder.getFile().getChildFile ("KLV-R4_UP.upd").deleteFile();
        if (!c.writeNothing)
        {
            auto recipe = defaultFile();
            c.breakIt (recipe);
            writeFile (recipe);
        }
        // The round before left its own devices on the bus; every row has to start from the same
        // one.
        SimControl::reset();
        create();
        // The bad file already shows here as model index 0, for which the device link finds no
        // controller. The user is told only after OK on the language screen.
        EXPECT_EQ (controller->getModelIndex(), 0);
        EXPECT_EQ (controller->getState(), UpdateState::SelectLanguage);
        EXPECT_TRUE (controller->getLanguageBox().isVisible());

        clickOk();
        EXPECT_EQ (screenText(), squeezed ("There is an error in the update file."));
        EXPECT_TRUE (controller->isFinalScreen());
        EXPECT_FALSE (controller->getOkButton().isVisible());
        // The one button left is the cancel button, relabelled.
        EXPECT_EQ (controller->getCancelButton().getButtonText(), "OK");

        // Device events change nothing; Ready is never reached.
        for (int d : SimControl::attachedDevices())
            SimControl::unplug (d);
        // Settling between the removal and the arrival makes the program handle each event by
        // itself.
        settle();
        SimControl::plugController (100);
        settle();
        EXPECT_NE (controller->getState(), UpdateState::Ready);
        EXPECT_EQ (screenText(), squeezed ("There is an error in the update file."));
        destroy();
    }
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
