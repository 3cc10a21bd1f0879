#include "platform/hidbridge/BridgeMessages.h"
#include "platform/hidbridge/hidapi/DeviceTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST (HidapiDeviceTable, TheControllerIsKnownByItsProductString)
{
    EXPECT_EQ (hidbridge::deviceTypeForProduct (L"KLV-R4"), 13);

    for (const wchar_t* other : {L"KLV-R4 ", L"klv-r4", L"KLV-R", L"USB Keyboard", L""})
    {
        const int type = hidbridge::deviceTypeForProduct (other);
        EXPECT_NE (type, 13);
        EXPECT_NE (type, 0); // no model index looks for it
    }
    EXPECT_EQ (hidbridge::deviceTypeForProduct (nullptr), hidbridge::otherDeviceType);
}

TEST (HidapiDeviceTable, FirmwareVersionIsTheDecimalDigitsOfBcdDevice)
{
    const struct
    {
        unsigned short bcd;
        int version;
    } cases[] = {{0x0102, 102}, {0x0100, 100}, {0x0000, 0}, {0x1234, 1234}, {0x0009, 9}, {0x0010, 10}};

    for (const auto& c : cases)
        EXPECT_EQ (hidbridge::firmwareVersionFromBcd (c.bcd), c.version) << std::hex << c.bcd;
}

// The real bridge, loaded from build/bin beside the program. This machine has
// no KLV-R4, so all it can show is that the bridge runs and finds none.
TEST (HidapiBridge, WithoutAControllerNothingIsConnected)
{
    void* library = dlopen (KLV_TEST_BIN_DIR "/libhidbridge.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    auto fn = [library] (const char* name)
    {
        void* f = dlsym (library, name);
        EXPECT_NE (f, nullptr) << name;
        return f;
    };
    auto initialise = (int (*) (void*)) fn ("HID_Initialize");
    auto setCallback = (int (*) (void*, int, int, int)) fn ("HID_SetCallback");
    auto start = (int (*)()) fn ("HID_Start");
    auto stop = (int (*)()) fn ("HID_Stop");
    auto finalise = (int (*)()) fn ("HID_Finalize");
    auto enumerate = (int (*) (int*)) fn ("HID_EnumHIDno");
    auto deviceType = (int (*) (int)) fn ("HID_GetDeviceType");
    auto firmware = (int (*) (int, int*, int)) fn ("HID_GetFirmwareVersion");
    auto input = (int (*) (int, unsigned char*, int*)) fn ("HID_Input");
    auto write = (int (*) (int, const unsigned char*, int)) fn ("HID_Write");
    ASSERT_FALSE (::testing::Test::HasFailure());

    // Not the simulated bridge that the other tests use.
    EXPECT_EQ (dlsym (library, "_ZN6klvsim10SimControl5resetEv"), nullptr);

    initialise (nullptr);
    setCallback (nullptr, (int) BridgeMessages::inputReady, (int) BridgeMessages::deviceArrived,
                 (int) BridgeMessages::deviceGone);
    start();

    int numbers[128];
    const int count = enumerate (numbers);
    ASSERT_GE (count, 0);
    ASSERT_LE (count, 128);
    for (int i = 0; i < count; ++i)
        EXPECT_NE (deviceType (numbers[i]), 13);

    int version[2] = {0, 0};
    EXPECT_EQ (firmware (13, version, 1), 0);
    EXPECT_EQ (version[0], 0);

    unsigned char report[64] = {0xF2};
    int length = sizeof (report);
    input (0, report, &length);
    EXPECT_EQ (length, 0);
    EXPECT_EQ (write (0, report, 64), 0);
    EXPECT_EQ (deviceType (12345), -1);

    stop();
    setCallback (nullptr, 0, 0, 0);
    finalise();
    // Left loaded, as the program leaves its bridge: the bridge lives as long
    // as the process.
}
