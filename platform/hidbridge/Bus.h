#pragma once

#include "platform/Window.h"

namespace hidbridge
{
// What a bridge library does behind its HID_* calls (hidbridge.h), which
// BusCalls.cpp hands to the library's one bus: the real controllers' on
// hidapi, or the simulated one. Each library defines bus().
class Bus
{
public:
    virtual ~Bus() = default;

    // HID_Initialize and HID_Finalize: what the library sets up and takes
    // down around everything else (HID_Finalize stops the bus first).
    virtual bool initialise() { return true; }
    virtual void finalise() {}

    virtual void setCallback (HWND window, int inputMessage, int arrivalMessage, int removalMessage) = 0;
    // False when the bus could not start (the system refused it a thread):
    // it then sends no message.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual int enumerate (int* numbers) = 0;
    virtual int deviceType (int number) = 0;
    virtual int firmwareVersion (int type, int* buffer, int count) = 0;
    virtual int input (int number, unsigned char* buffer, int* length) = 0;
    virtual int write (int number, const unsigned char* data, int length) = 0;
};

// Hidden: a process may load both libraries (the tests do), and an
// exported bus() of the one loaded first would stand in for the other's.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__ ((visibility ("hidden")))
#endif
Bus& bus();
} // namespace hidbridge
