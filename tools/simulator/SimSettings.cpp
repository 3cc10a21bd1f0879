/*
 * Builds the simulator's settings from environment variables, starting from the defaults in
 * SimSettings. Each reader fetches one variable, checks it strictly and writes the field only when
 * the whole value is valid; otherwise it complains on stderr and the default stays. A variable
 * that is not set passes without a message. fromEnvironment then checks what a single reader
 * cannot see, the order of the repeat range.
 */
#include "tools/simulator/SimSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace klvsim
{
namespace
{
    // Leaves result alone on failure, which is how the callers keep their defaults. The bounds
    // must fit an int, because the value is narrowed after the check.
    bool parseNumber (const char* text, long low, long high, int& result)
    {
        if (text == nullptr || *text == 0)
            return false;

        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old error would
        // make a good number fail.
        errno = 0;
        // Base 0 also reads a leading 0 as octal: 010 is 8, and 08 is refused because parsing
        // stops at the 8.
        const long value = std::strtol (text, &end, 0); // decimal, or hex with 0x
        // Text left over fails, so 5ms is refused, as is text without digits, where end stays at
        // the start.
        if (errno != 0 || *end != 0 || value < low || value > high)
            return false;

        result = (int) value;
        return true;
    }

    void complain (const char* name, const char* text)
    {
        std::fprintf (stderr, "hidbridge (simulated): %s=\"%s\" is not valid; using the default\n", name,
                      text);
    }

    void readNumber (const char* name, long low, long high, int& field)
    {
        const char* text = std::getenv (name);
        if (text != nullptr && !parseNumber (text, low, high, field))
            complain (name, text);
    }

    // NAME=A<separator>B, each within its bounds; both kept only when both are valid.
    void readPair (const char* name, char separator, long lowA, long highA, int& a, long lowB, long highB,
                   int& b)
    {
        const char* text = std::getenv (name);
        if (text == nullptr)
            return;

        const std::string value (text);
        // Splits at the first separator: 5:7:9 leaves 7:9 as the second number, which is refused.
        const auto at = value.find (separator);
        // Parsed into locals, so a valid first half with a bad second half changes neither field.
        int first = 0, second = 0;
        if (at == std::string::npos || !parseNumber (value.substr (0, at).c_str(), lowA, highA, first) ||
            !parseNumber (value.substr (at + 1).c_str(), lowB, highB, second))
        {
            complain (name, text);
            return;
        }
        a = first;
        b = second;
    }
    void readAccess (const char* name, hidbridge::DeviceAccess& field)
    {
        using hidbridge::DeviceAccess;
        const char* text = std::getenv (name);
        if (text == nullptr)
            return;
        // As a std::string, the comparison below is by characters, not by pointer. It is exact, so
        // Denied in capitals or with a space is refused.
        const std::string value (text);
        const struct
        {
            const char* name;
            DeviceAccess access;
        } causes[] = {{"no", DeviceAccess::usable},          {"unopened", DeviceAccess::unopened},
                      {"denied", DeviceAccess::denied},      {"in-use", DeviceAccess::inUse},
                      {"held-open", DeviceAccess::heldOpen}, {"no-thread", DeviceAccess::noThread}};
        for (const auto& c : causes)
            if (value == c.name)
            {
                field = c.access;
                return;
            }
        complain (name, text);
    }
} // namespace

SimSettings SimSettings::fromEnvironment()
{
    SimSettings s;
    // readNumber writes an int, so the on/off settings are read as 0 or 1 and then converted.
    int connected = 1;
    readNumber ("KLV_SIM_CONNECTED", 0, 1, connected);
    s.connected = connected != 0;

    constexpr long maxMs = 24L * 3600 * 1000;
    readNumber ("KLV_SIM_FIRMWARE", 0, 9999, s.firmwareVersion);
    readNumber ("KLV_SIM_CONTROLLERS", 0, 8, s.controllers);
    readNumber ("KLV_SIM_FOREIGN", 0, 100, s.foreignDevices);
    readNumber ("KLV_SIM_DELAY_MS", 0, maxMs, s.delayMs);
    readNumber ("KLV_SIM_BUSY_POLLS", 0, 1000000, s.busyPolls);
    readNumber ("KLV_SIM_RESTART_MS", 0, maxMs, s.restartMs);
    readNumber ("KLV_SIM_LEAVE_AFTER_DONE_MS", 0, maxMs, s.leaveAfterDoneMs);
    int repeat = 0;
    readNumber ("KLV_SIM_REPEAT_ANSWERS", 0, 1, repeat);
    s.repeatAnswers = repeat != 0;
    // The lowest value is 1, the number of the first report. The fault is turned off by leaving
    // the variable unset; 0 draws a complaint.
    readNumber ("KLV_SIM_UNPLUG_AFTER", 1, 1000000000, s.unplugAfter);
    readNumber ("KLV_SIM_SILENT_AT", 1, 1000000000, s.silentAt);
    readNumber ("KLV_SIM_PLUG_AFTER_MS", 0, maxMs, s.plugAfterMs);
    readNumber ("KLV_SIM_UNPLUG_AT_MS", 0, maxMs, s.unplugAtMs);
    constexpr long maxReport = 1000000000;
    // 5:0xE1 makes the fifth report answer 225, which is 0xE1.
    readPair ("KLV_SIM_CODE_AT", ':', 1, maxReport, s.codeAtReport, 0, 255, s.codeAtValue);
    readPair ("KLV_SIM_DELAY_AT", ':', 1, maxReport, s.delayAtReport, 0, maxMs, s.delayAtMs);
    readPair ("KLV_SIM_DROP_AT", ':', 1, maxReport, s.dropAt, 0, maxMs, s.dropBackMs);
    readPair ("KLV_SIM_REPEAT_AFTER_MS", '-', 0, maxMs, s.repeatLowMs, 0, maxMs, s.repeatHighMs);
    // readPair checks each number on its own, so 300-100 gets this far. Both go back to -1, which
    // turns the repeat off in respond. When the variable is unset, both are -1 already and nothing
    // is reported.
    if (s.repeatHighMs < s.repeatLowMs)
    {
        complain ("KLV_SIM_REPEAT_AFTER_MS", std::getenv ("KLV_SIM_REPEAT_AFTER_MS"));
        s.repeatLowMs = s.repeatHighMs = -1;
    }
    int lax = 0;
    readNumber ("KLV_SIM_LAX_FINISH", 0, 1, lax);
    s.laxFinish = lax != 0;

    readAccess ("KLV_SIM_BLOCKED", s.blocked);

    if (const char* trace = std::getenv ("KLV_SIM_TRACE"))
        s.traceFile = trace;

    return s;
}
} // namespace klvsim
