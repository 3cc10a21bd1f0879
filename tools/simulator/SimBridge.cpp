// The simulated libhidbridge.so: its bus is the one simulated bus
// (BusCalls.cpp holds the library's ten calls).
#include "platform/hidbridge/Bus.h"
#include "tools/simulator/SimBus.h"

hidbridge::Bus& hidbridge::bus()
{
    return klvsim::SimBus::get();
}
