// The simulated libhidbridge.so: its bus is the one simulated bus
// (BusCalls.cpp holds the library's ten calls), and it lists its devices for
// klvupd devices as the real bridge does, each controller with its own
// firmware version.
#include "platform/hidbridge/Bus.h"
#include "platform/hidbridge/hidbridge_devices.h"
#include "tools/simulator/SimBus.h"

hidbridge::Bus& hidbridge::bus()
{
    return klvsim::SimBus::get();
}

int HIDBRIDGE_ListDevices (HidbridgeDeviceInfo* infos, int capacity)
{
    return klvsim::SimBus::get().listDevices (infos, capacity);
}
