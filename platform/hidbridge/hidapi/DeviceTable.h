#pragma once

#include "platform/hidbridge/DeviceTypes.h"

#include <cwchar>

namespace hidbridge
{
// How the hidapi bridge tells the devices apart. The KLV-R4's vendor and
// product ids are not known, so it is recognised by its USB product string;
// every other HID device gets a type that no model looks for.
constexpr int otherDeviceType = 1;

struct KnownProduct
{
    const wchar_t* productString;
    int deviceType;
};

constexpr KnownProduct knownProducts[] = {
    {L"KLV-R4", klvR4DeviceType},
};

inline int deviceTypeForProduct (const wchar_t* productString)
{
    if (productString != nullptr)
        for (const auto& p : knownProducts)
            if (std::wcscmp (productString, p.productString) == 0)
                return p.deviceType;

    return otherDeviceType;
}

// USB's bcdDevice holds the release as four decimal digits: 0x0102 is 102.
inline int firmwareVersionFromBcd (unsigned short releaseNumber)
{
    int version = 0;
    for (int shift = 12; shift >= 0; shift -= 4)
        version = version * 10 + ((releaseNumber >> shift) & 0xF);
    return version;
}
} // namespace hidbridge
