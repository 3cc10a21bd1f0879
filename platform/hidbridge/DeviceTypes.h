#pragma once

// The device type a bridge reports (HID_GetDeviceType) for a KLV-R4: the
// program looks for it, the bridges and the simulated controller report it.
namespace hidbridge
{
constexpr int klvR4DeviceType = 13;
} // namespace hidbridge
