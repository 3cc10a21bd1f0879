#pragma once

namespace hidbridge
{
enum class DeviceAccess; // platform/hidbridge/DeviceAccess.h
}

// Why a KLV-R4 that is attached is not offered to the program, as far as the
// device bridge can tell (through its optional device listing): the user may
// not open it, or another program holds it. Message thread.
enum class ControllerAccess
{
    unknown, // no blocked KLV-R4, or a bridge that cannot tell
    denied,
    inUse
};

// What the screen says for the cause a bridge gives.
ControllerAccess controllerAccessFor (hidbridge::DeviceAccess access);

ControllerAccess blockedControllerAccess();
