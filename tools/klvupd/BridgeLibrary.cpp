#include "tools/klvupd/BridgeLibrary.h"

#include "platform/ExecutableFolder.h"
#include "tools/klvupd/System.h"

#include <algorithm>

std::string BridgeLibrary::pathBesideTool (const char* fileName)
{
    return platform::executableFolder().getChildFile (fileName).getFullPathName().toStdString();
}

bool BridgeLibrary::load (const std::string& path, std::string& why)
{
    library = System::openLibrary (path, why);
    if (library == nullptr)
        return false;

    std::string missing;
    const auto take = [this, &missing] (auto& f, const char* name)
    {
        f = reinterpret_cast<std::remove_reference_t<decltype (f)>> (System::findCall (library, name));
        if (f == nullptr && missing.empty())
            missing = name;
    };
    take (initialise, "HID_Initialize");
    take (setCallback, "HID_SetCallback");
    take (start, "HID_Start");
    take (stop, "HID_Stop");
    take (finalise, "HID_Finalize");
    take (enumerate, "HID_EnumHIDno");
    take (deviceType, "HID_GetDeviceType");
    take (firmware, "HID_GetFirmwareVersion");
    take (input, "HID_Input");
    take (write, "HID_Write");
    const auto required = missing;
    list = reinterpret_cast<decltype (list)> (System::findCall (library, "HIDBRIDGE_ListDevices"));

    if (!required.empty())
    {
        why = required + " is missing";
        return false;
    }
    // Left loaded for the life of the process: the bridge may keep state.
    return true;
}

std::vector<BridgeLibrary::Controller> BridgeLibrary::controllers() const
{
    std::vector<Controller> found;

    if (list != nullptr)
    {
        std::vector<HidbridgeDeviceInfo> infos (HIDBRIDGE_MAX_DEVICES);
        const int count = std::min (list (infos.data(), (int) infos.size()), (int) infos.size());
        for (int i = 0; i < count; ++i)
        {
            const auto& d = infos[(size_t) i];
            if (d.type == controllerType && d.number >= 0)
                found.push_back ({d.number, d.firmwareVersion, true, d.path});
        }
        return found;
    }

    int numbers[HIDBRIDGE_MAX_DEVICES];
    const int count = std::min (enumerate (numbers), HIDBRIDGE_MAX_DEVICES);
    for (int i = 0; i < count; ++i)
        if (deviceType (numbers[i]) == controllerType)
            found.push_back ({numbers[i], 0, true, {}});

    // Stays 0 if the call writes nothing, and 0 is then the version reported.
    int version[2] = {0, 0};
    firmware (controllerType, version, 1);
    for (auto& c : found)
    {
        c.version = version[0];
        // Compares addresses, so only the first element is exact: if the call tells 102, two
        // controllers both get 102 and the second is marked not exact. With none found the loop
        // body, and so front(), is not reached.
        c.versionExact = &c == &found.front();
    }
    return found;
}
