#pragma once

#include "platform/hidbridge/Bus.h"
#include "platform/hidbridge/CallbackWindow.h"
#include "platform/hidbridge/InputQueue.h"
#include "platform/hidbridge/hidbridge_devices.h"
#include "tools/simulator/SimController.h"
#include "tools/simulator/SimSettings.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klvsim
{
// The simulated HID bus behind the HID_* functions: the attached devices,
// the window the library reports to, and the bus thread that delivers
// answers, plugs and unplugs as window messages. Nothing is ever posted on
// the caller's thread, as with a real device: when the system refuses the
// bus thread, start fails. Every member is guarded by `lock`; messages are
// posted without holding it.
class SimBus : public hidbridge::Bus
{
public:
    static SimBus& get();

    void setCallback (HWND window, int inputMessage, int arrivalMessage, int removalMessage) override;
    bool start() override;
    void stop() override;
    int enumerate (int* numbers) override;
    int deviceType (int number) override;
    int firmwareVersion (int type, int* buffer, int count) override;
    int input (int number, unsigned char* buffer, int* length) override;
    int write (int number, const unsigned char* data, int length) override;
    // HIDBRIDGE_ListDevices: every simulated device, a controller with its
    // own version. A simulated device has no node: its path is empty, so a
    // controller that restarts (a new device number) is still the same one.
    int listDevices (HidbridgeDeviceInfo* infos, int capacity);

    void reset (const SimSettings& newSettings);
    int plug (int type, int firmware);
    bool unplug (int number);
    std::vector<int> attached();
    void change (const std::function<void (SimSettings&)>& edit);
    void setOverstated (bool overstate);
    void inject (int number, const std::vector<unsigned char>& report, int count);
    void waitUntilIdle();
    std::vector<std::string> trace();
    std::vector<SectionReceived> received (int number);
    int outputReports();
    std::vector<std::int64_t> outputReportTimes();
    void setRecording (bool keep);
    void setTiming (bool keep);
    int enumerations();
    int refusedPosts();

private:
    void noteWritten (const unsigned char* report);
    void scheduleRestart (int number, int version);
    void scheduleComeBack (int number, int backAfterMs);
    SimBus();

    struct Device
    {
        int number = -1;
        int type = 0;
        int firmware = 0;
        std::unique_ptr<SimController> controller; // null for other HID devices
        hidbridge::InputQueue input;
        std::vector<unsigned char> lastAnswer; // for repeatWithNext
    };

    using Post = hidbridge::Post;

    // Runs on the bus thread under the lock; collects the messages to post.
    using Action = std::function<void (std::vector<Post>&)>;
    using Due = std::pair<std::chrono::steady_clock::time_point, std::uint64_t>;

    void run();
    void schedule (int delayMs, Action action);
    void now (Action action);
    Device* find (int number);
    bool offered (const Device& d) const; // to the program: not a blocked KLV-R4
    void attach (int number, int type, int firmware, std::vector<Post>& posts);
    void detach (int number, std::vector<Post>& posts);
    void deliver (int number, const std::vector<unsigned char>& report, std::vector<Post>& posts,
                  int copies = 1);
    void addDevice (int number, int type, int firmware);
    void traceLine (const std::string& line);

    static constexpr size_t maxTraceLines = 100000;
    static constexpr size_t maxDepartedDevices = 8;

    std::mutex lock;
    std::condition_variable wake, idle;
    SimSettings settings;
    std::vector<Device> devices;
    // Devices that left with input not yet taken: it is still handed out
    // under their numbers, as a real bus hands out what it read before the
    // device went.
    std::deque<Device> departed;
    int nextNumber = 0;
    int reportCount = 0;
    std::vector<std::int64_t> reportTimes; // steady clock, ns; for benchmarks
    bool recording = true;                 // keep the trace and the data received in memory
    bool timing = false;                   // keep the report times
    static constexpr size_t maxReportTimes = 1 << 20;
    int enumerationCount = 0;
    int refusedCount = 0;
    bool overstated = false;

    hidbridge::CallbackWindow callback;

    std::thread thread;
    bool running = false, stopping = false, executing = false;
    std::map<Due, Action> events;
    std::uint64_t nextOrder = 0;

    std::vector<std::string> traceLines;
    std::FILE* traceFile = nullptr;
};
} // namespace klvsim
