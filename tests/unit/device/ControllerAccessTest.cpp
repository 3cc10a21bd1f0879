// What the not-connected screen is told of an attached KLV-R4 that cannot be
// used, for each cause a bridge lists (here the simulated one), and that a
// bridge without a listing leaves it unknown.
#include "device/ControllerAccess.h"
#include "platform/hidbridge/DeviceAccess.h"
#include "support/DeviceLinkFixture.h"

using hidbridge::DeviceAccess;

TEST_F (DeviceLinkTest, EachCauseTheBridgeListsIsWhatTheScreenIsTold)
{
    const struct
    {
        DeviceAccess cause;
        ControllerAccess told;
    } cases[] = {
        {DeviceAccess::usable, ControllerAccess::unknown},
        {DeviceAccess::unopened, ControllerAccess::unknown},
        {DeviceAccess::denied, ControllerAccess::denied},
        {DeviceAccess::inUse, ControllerAccess::inUse},
        {DeviceAccess::heldOpen, ControllerAccess::inUse},
        {DeviceAccess::noThread, ControllerAccess::unknown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.cause);
        SimControl::reset();
        SimControl::setBlocked (c.cause);
        ASSERT_TRUE (openLink());
        settle();
        // A blocked controller is never offered: the link finds none.
        EXPECT_EQ (link.getConnectionState() == HidCtrl::connected, c.cause == DeviceAccess::usable);
        EXPECT_EQ (blockedControllerAccess(), c.told);
        link.close();
        pumpPending();
    }
}

TEST (ControllerAccess, ACauseANewerBridgeNamesIsUnknown)
{
    HidbridgeDeviceInfo info{};
    info.access = HIDBRIDGE_ACCESS_NO_THREAD + 1;
    EXPECT_EQ (hidbridge::accessOf (info), DeviceAccess::unopened);
    EXPECT_EQ (controllerAccessFor (hidbridge::accessOf (info)), ControllerAccess::unknown);
}
