// klvupd devices: the tool beside the real bridge (build/bin) tells what the
// bridge sees, over the emulated HID bus preloaded in hidapi's place.
#include "support/KlvupdRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// klvupd devices with the emulated bus preloaded in hidapi's place.
klvupdtest::Run devices (const std::vector<std::string>& environment)
{
    klvupdtest::Options options;
    options.environment = environment;
    // In the sanitizer build the preloaded emulator comes before the
    // sanitizer's runtime, which is as it should be here.
    const char* asan = std::getenv ("ASAN_OPTIONS");
    options.environment.push_back (std::string ("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? ":" : "") +
                                   (asan ? asan : ""));
    options.environment.push_back ("LD_PRELOAD=" KLV_TEST_BIN_DIR "/../tests/libklvhidemu.so");
    return klvupdtest::runKlvupd ({"devices"}, options);
}

bool has (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}
} // namespace

TEST (KlvupdDevices, TellsWhatTheBridgeBesideItSees)
{
    const struct
    {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    } cases[] = {
        {"no device",
         {"KLV_SIM_CONNECTED=0"},
         {"No HID device found.", "No KLV-R4 the program can use."},
         {"ready"}},
        {"a controller and a keyboard",
         {"KLV_SIM_FOREIGN=1", "KLV_SIM_FIRMWARE=102"},
         {"USB Keyboard", "not a KLV-R4: never opened", "KLV-R4", "0x0102", "1.02", "ready"},
         {"No KLV-R4"}},
        {"no access rule",
         {"KLV_EMU_DENIED=1"},
         {"1.00", "cannot be used: permission denied", "70-klv-r4.rules", "No KLV-R4 the program can use."},
         {"ready"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = devices (c.environment);
        const auto output = run.out.toStdString();
        EXPECT_EQ (run.exitCode, 0) << output;
        EXPECT_TRUE (has (output, "Device bridge: " KLV_TEST_BIN_DIR "/libhidbridge.so")) << output;
        for (const auto& s : c.said)
            EXPECT_TRUE (has (output, s)) << s << " in\n" << output;
        for (const auto& s : c.notSaid)
            EXPECT_FALSE (has (output, s)) << s << " in\n" << output;
    }
}
