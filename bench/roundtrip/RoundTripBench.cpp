// The round trip of one report through the whole program, against its floor.
//
// Program: the worker writes a report through HidCtrl and the bridge, the
// simulated controller answers at once, message 1027 goes through the
// notification window to HidCtrl and MainComponent, the answer event wakes
// the worker, which writes the next report. Measured as the time between
// successive output reports of a transfer of more than 10,000 reports.
//
// Floor: a bare ping-pong between a thread and the message thread through the
// same kind of posted message and waitable event.
//
// Both depend on where the scheduler puts the two threads: on one CPU a
// wake-up is a switch of a few microseconds; across two it is an
// inter-processor interrupt and the other CPU's wake from its idle state,
// several times that. Left to the scheduler the floor falls into either mode
// from run to run, so each is measured with the process pinned: floor and
// program on one CPU, then both on two.
//
// Also: CPU used by the worker while it waits out a silent controller, and
// the peak memory during the transfer of a 16 MiB update file.

#include "controller/MainComponent.h"
#include "look/AlineButton.h"
#include "platform/Window.h"
#include "tools/simulator/SimControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using klvsim::SimControl;

namespace
{
struct Stats
{
    double median, p99;
};

Stats statsOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return {v[v.size() / 2], v[std::min (v.size() - 1, v.size() * 99 / 100)]};
}

} // namespace

namespace juce
{
// JUCE's own dispatch step: blocks until a message is there and handles it,
// as the program's message loop does (runDispatchLoopUntil would sleep a
// millisecond whenever the queue is empty).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpUntil (const std::function<bool()>& done)
{
    while (!done())
        juce::dispatchNextMessageOnSystemQueue (false);
}

//==============================================================================
juce::WaitableEvent pong;
constexpr UINT pingMessage = 0x0400 + 7;

LRESULT CALLBACK pingProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == pingMessage)
        pong.signal();
    return DefWindowProcA (w, message, wParam, lParam);
}

std::vector<double> floorRoundTrips (int count)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = pingProc;
    wc.hInstance = GetModuleHandleA (nullptr);
    wc.lpszClassName = "KLV_BENCH_PING";
    RegisterClassA (&wc);
    HWND window = CreateWindowExA (0, "KLV_BENCH_PING", "KLV_BENCH_PING", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, nullptr);

    std::vector<double> times;
    std::atomic<bool> finished{false};
    juce::Thread::launch (
        [&]
        {
            for (int i = 0; i < count; ++i)
            {
                const auto start = juce::Time::getHighResolutionTicks();
                PostMessageA (window, pingMessage, 0, 0);
                pong.wait (-1);
                times.push_back (
                    juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) *
                    1e6);
            }
            finished = true;
            juce::MessageManager::callAsync ([] {}); // wakes the loop to see it
        });
    pumpUntil ([&] { return finished.load(); });

    DestroyWindow (window);
    UnregisterClassA ("KLV_BENCH_PING", wc.hInstance);
    return times;
}

//==============================================================================
// An update file of the given section lengths, all marked; returns its folder.
juce::File writeUpdateFile (const std::vector<uint32_t>& lengths)
{
    auto folder = juce::File::createTempFile ("klvbench");
    folder.createDirectory();

    juce::MemoryOutputStream out;
    juce::String header = juce::String::repeatedString (" ", 36);
    out.write (header.replaceSection (20, 3, "102").toRawUTF8(), 36);

    juce::Random random (42);
    for (size_t i = 0; i < 8; ++i)
    {
        const uint32_t length = i < lengths.size() ? lengths[i] : 0;
        std::vector<uint8_t> data (length);
        for (auto& b : data)
            b = (uint8_t) random.nextInt (256);

        // CRC-16/XMODEM, bit by bit: independent of the program's fast one.
        uint16_t crc = 0;
        for (auto b : data)
        {
            crc ^= uint16_t (b << 8);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 0x8000) ? uint16_t ((crc << 1) ^ 0x1021) : uint16_t (crc << 1);
        }

        char sectionHeader[36];
        std::memset (sectionHeader, ' ', sizeof (sectionHeader));
        std::memcpy (sectionHeader, "KLV-R4 ", 7);
        sectionHeader[15] = 'Y';
        for (int k = 0; k < 4; ++k)
            sectionHeader[32 + k] = char ((length >> (8 * k)) & 0xFF);
        out.write (sectionHeader, sizeof (sectionHeader));
        out.write (data.data(), data.size());
        out.writeShort ((short) crc);
    }
    folder.getChildFile ("KLV-R4_UP.upd").replaceWithData (out.getData(), out.getDataSize());
    return folder;
}

struct Program
{
    juce::Component window{"KLVUpdateProgram"};
    std::unique_ptr<MainComponent> controller;

    explicit Program (const juce::File& folder, TransferProtocol::TimeLimits limits = {})
    {
        MainComponent::Settings settings;
        settings.updateFolder = folder;
        settings.timeLimits = limits;
        settings.quitApplication = false;
        controller = std::make_unique<MainComponent> (settings);
        window.addAndMakeVisible (*controller);
        controller->setBounds (0, 0, 406, 156);
    }

    ~Program() { controller = nullptr; }

    void start()
    {
        controller->getOkButton().onClick();
        controller->getOkButton().onClick();
    }

    void runToEnd()
    {
        start();
        pumpUntil ([this] { return controller->isFinalScreen(); });
    }
};

std::vector<double> programRoundTrips (const juce::File& folder)
{
    SimControl::reset();
    SimControl::setDelayMs (0);
    SimControl::setBusyPolls (1);
    SimControl::setRecording (false);
    SimControl::setTiming (true);
    Program program (folder);
    program.runToEnd();

    const auto stamps = SimControl::outputReportTimes();
    std::vector<double> times;
    for (size_t i = 2; i + 3 < stamps.size(); ++i) // the data reports, not start or finish
        times.push_back ((double) (stamps[i] - stamps[i - 1]) / 1000.0);
    return times;
}

// Every thread of the process, and those they start later, on these CPUs.
bool pinProcess (const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    for (auto cpu : cpus)
        CPU_SET ((size_t) cpu, &set);

    bool all = true;
    for (const auto& task :
         juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        all = sched_setaffinity ((pid_t) task.getFileName().getIntValue(), sizeof (set), &set) == 0 && all;
    return all;
}

// The CPUs this process may use now, lowest first.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    std::vector<int> cpus;
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET ((size_t) cpu, &set))
                cpus.push_back (cpu);
    return cpus;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec +
           ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1e6;
}

long statusKiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::strlen (field) + 1));
    return -1;
}

void resetPeak()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// A silent controller: the worker waits out its time limit.
void measureSilentWait()
{
    const auto silentFolder = writeUpdateFile ({620});
    SimControl::reset();
    SimControl::setSilentAt (1);
    TransferProtocol::TimeLimits limits;
    limits.updateStartAnswer = 3000;
    Program program (silentFolder, limits);
    program.start();
    while (SimControl::outputReportCount() < 1)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    const auto before = cpuSeconds();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    pumpUntil ([&] { return program.controller->isFinalScreen(); });
    const auto waited = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::printf ("silent wait: %.1f s waited, %.1f ms of CPU used by the whole process\n", waited,
                 (cpuSeconds() - before) * 1000.0);
    silentFolder.deleteRecursively();
}

// Peak memory while a 16 MiB file goes through.
void measurePeakMemory()
{
    const uint32_t largest = 0x600000;
    const auto bigFolder = writeUpdateFile ({largest, 0x500000, 0x4FFFFF});
    SimControl::reset();
    SimControl::setRecording (false);
    Program program (bigFolder);
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    const long idle = statusKiB ("VmRSS:");
    resetPeak();
    program.runToEnd();
    const long peak = statusKiB ("VmHWM:");
    const long allowed = idle + (long) largest / 1024 + 2048;
    std::printf ("memory, 16 MiB file: idle %ld KiB, peak %ld KiB, allowed %ld KiB (idle + largest section + "
                 "2 MiB): %s\n",
                 idle, peak, allowed, peak <= allowed ? "within" : "OVER");
    std::printf ("  state at the end: %s\n",
                 program.controller->getState() == UpdateState::Complete ? "Complete" : "not complete");
    bigFolder.deleteRecursively();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int reports = argc > 1 ? std::atoi (argv[1]) : 12000;

    // Round trip: the floor and the program, in this one run, in each placement.
    const uint32_t perSection = (uint32_t) (reports / 4) * 62;
    const auto folder = writeUpdateFile ({perSection, perSection, perSection, perSection});
    const auto cpus = allowedCpus();
    std::printf ("round trip, %d reports (microseconds)\n", reports);

    for (size_t used = 1; used <= 2 && used <= cpus.size(); ++used)
    {
        const std::vector<int> placement (cpus.begin(), cpus.begin() + (long) used);
        if (!pinProcess (placement))
        {
            std::printf ("  %zu CPU(s): could not pin the process, not measured\n", used);
            continue;
        }
        const auto floor = statsOf (floorRoundTrips (reports));
        const auto program = statsOf (programRoundTrips (folder));
        std::printf ("  %s\n", used == 1 ? "one CPU:" : "two CPUs:");
        std::printf ("    floor:   median %8.1f  p99 %8.1f\n", floor.median, floor.p99);
        std::printf ("    program: median %8.1f  p99 %8.1f\n", program.median, program.p99);
        std::printf ("    ratio:   median %8.2f  p99 %8.2f   (goal: median within 1.2)\n",
                     program.median / floor.median, program.p99 / floor.p99);
    }
    folder.deleteRecursively();
    pinProcess (cpus);

    measureSilentWait();
    measurePeakMemory();
    return 0;
}
