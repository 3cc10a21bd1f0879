/*
 * Passes each call on to the one simulated bus that SimBus::get() returns and keeps no state of
 * its own. Faults and timings travel as small edits of SimSettings handed to SimBus::change; the
 * other calls go to a bus method directly. The edits capture their values by copy, so they don't
 * depend on the caller's variables.
 */
#include "tools/simulator/SimControl.h"

#include "tools/simulator/SimBus.h"

namespace klvsim
{
void SimControl::reset()
{
    SimBus::get().reset (SimSettings());
}

int SimControl::plugController (int firmwareVersion)
{
    return SimBus::get().plug (controllerType, firmwareVersion);
}

int SimControl::plugForeignDevice()
{
    return SimBus::get().plug (foreignType, 0);
}

bool SimControl::unplug (int deviceNumber)
{
    return SimBus::get().unplug (deviceNumber);
}

std::vector<int> SimControl::attachedDevices()
{
    return SimBus::get().attached();
}

void SimControl::setBlocked (hidbridge::DeviceAccess cause)
{
    SimBus::get().change ([=] (SimSettings& s) { s.blocked = cause; });
}

void SimControl::setDelayMs (int milliseconds)
{
    SimBus::get().change ([=] (SimSettings& s) { s.delayMs = milliseconds; });
}

void SimControl::setBusyPolls (int polls)
{
    // A negative count ends up as 0, because SimController::setBusyPolls clamps it.
    SimBus::get().change ([=] (SimSettings& s) { s.busyPolls = polls; });
}

void SimControl::setRestartMs (int milliseconds)
{
    SimBus::get().change ([=] (SimSettings& s) { s.restartMs = milliseconds; });
}

void SimControl::setLeaveAfterDoneMs (int milliseconds)
{
    SimBus::get().change ([=] (SimSettings& s) { s.leaveAfterDoneMs = milliseconds; });
}

void SimControl::setRepeatAnswers (bool repeat)
{
    SimBus::get().change ([=] (SimSettings& s) { s.repeatAnswers = repeat; });
}

void SimControl::setRepeatWithNext (bool repeat)
{
    SimBus::get().change ([=] (SimSettings& s) { s.repeatWithNext = repeat; });
}

void SimControl::setSilentAt (int report)
{
    // The controller still takes the silent report and moves on; only its answer is withheld. A
    // data report sent again after the silence therefore counts as further data.
    SimBus::get().change ([=] (SimSettings& s) { s.silentAt = report; });
}

void SimControl::setCodeAt (int report, int code)
{
    // Number and code change in one edit, so they belong together: setCodeAt (5, 0xE1) makes the
    // fifth report answer 0xE1. Only the low eight bits of the code reach the answer.
    SimBus::get().change (
        [=] (SimSettings& s)
        {
            s.codeAtReport = report;
            s.codeAtValue = code;
        });
}

void SimControl::setUnplugAfter (int report)
{
    SimBus::get().change ([=] (SimSettings& s) { s.unplugAfter = report; });
}

void SimControl::setOverstatedCounts (bool overstate)
{
    SimBus::get().setOverstated (overstate);
}

void SimControl::injectInputReports (int deviceNumber, const std::vector<unsigned char>& report, int count)
{
    SimBus::get().inject (deviceNumber, report, count);
}

void SimControl::waitUntilIdle()
{
    SimBus::get().waitUntilIdle();
}

std::vector<std::string> SimControl::traceLines()
{
    return SimBus::get().trace();
}

std::vector<SectionReceived> SimControl::received (int deviceNumber)
{
    return SimBus::get().received (deviceNumber);
}

int SimControl::outputReportCount()
{
    return SimBus::get().outputReports();
}

std::vector<long long> SimControl::outputReportTimes()
{
    // Kept in a variable because begin and end must come from the same vector. The copy converts
    // std::int64_t to long long, which can be distinct types even when both have 64 bits.
    const auto times = SimBus::get().outputReportTimes();
    return std::vector<long long> (times.begin(), times.end());
}

void SimControl::setTiming (bool keep)
{
    SimBus::get().setTiming (keep);
}

void SimControl::setRecording (bool keep)
{
    SimBus::get().setRecording (keep);
}

int SimControl::enumerationCount()
{
    return SimBus::get().enumerations();
}

int SimControl::refusedPosts()
{
    return SimBus::get().refusedPosts();
}
} // namespace klvsim
