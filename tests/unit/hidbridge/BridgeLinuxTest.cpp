// What the real device bridge does on Linux alone: the library the test
// links is build/bin's, and a read that a signal interrupts is repeated.
#include "RealBridgeFixture.h"

#include <dlfcn.h>

TEST (RealBridgeLibrary, IsTheOneBesideTheProgramForRealControllers)
{
    Dl_info info{};
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&HID_Write), &info), 0);
    EXPECT_EQ (std::string (info.dli_fname), KLV_TEST_BIN_DIR "/libhidbridge.so");
    EXPECT_EQ (dlsym (RTLD_DEFAULT, "_ZN6klvsim10SimControl5resetEv"), nullptr)
        << "the simulated bridge is loaded";
}

TEST_F (RealBridge, AnInterruptedReadDoesNotLoseTheController)
{
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    const auto path = EmuControl::attached().front();

    EmuControl::interruptNextRead (path);
    ASSERT_TRUE (pumpUntil ([] { return countLines ("INTERRUPTED") == 1; }));
    pumpPending();

    EXPECT_FALSE (received (removalMessage, (WPARAM) found[0]));
    EXPECT_EQ (controllers(), found);
    EXPECT_TRUE (updates (found[0]));
    EXPECT_EQ (EmuControl::opens (path), 2) << "opened once, never again";
}
