/*
 * Simulates a HID bus in memory: attached devices with their queues of unread input, and the
 * arrival, removal and input messages a library would post. One mutex guards the state. Plugs,
 * unplugs and delayed answers are actions in a queue ordered by due time; between start() and
 * stop() a bus thread runs them under the lock, then sends their messages with the lock released.
 * A write goes to the device's simulated controller, whose response decides whether an answer, a
 * departure or a restart follows. The private helpers expect the caller to hold the lock, which is
 * not recursive.
 */
#include "tools/simulator/SimBus.h"

#include "platform/ThreadStart.h"
#include "tools/simulator/SimControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace klvsim
{
namespace
{
    // Two lower-case digits a byte, high half first: 0x1f gives "1f".
    std::string hex (const unsigned char* data, size_t size)
    {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        s.reserve (size * 2);
        for (size_t i = 0; i < size; ++i)
        {
            s += digits[data[i] >> 4];
            s += digits[data[i] & 15];
        }
        return s;
    }
} // namespace

SimBus& SimBus::get()
{
    // Never destroyed: a program that exits without HID_Stop must not meet a
    // destroyed bus thread.
    static auto* bus = new SimBus();
    return *bus;
}

SimBus::SimBus()
{
    reset (SimSettings::fromEnvironment());
}

// Puts devices, queue, counters and trace back to a first state, but leaves a running bus thread
// and the callback window alone. Numbering restarts at 0. The plug and unplug delays are read in
// start(), so a reset while running drops those events and does not schedule new ones.
void SimBus::reset (const SimSettings& newSettings)
{
    std::lock_guard<std::mutex> l (lock);
    settings = newSettings;
    devices.clear();
    departed.clear();
    events.clear();
    traceLines.clear();
    reportTimes.clear();
    recording = true;
    timing = false;
    nextNumber = reportCount = refusedCount = enumerationCount = 0;
    overstated = false;

    // Closed before the next is opened, and opened for appending: a reset with the same path
    // carries on in the same file.
    if (traceFile != nullptr)
        std::fclose (traceFile);
    traceFile = settings.traceFile.empty() ? nullptr : std::fopen (settings.traceFile.c_str(), "a");
    if (!settings.traceFile.empty() && traceFile == nullptr)
        std::fprintf (stderr, "hidbridge (simulated): cannot open the trace file %s\n",
                      settings.traceFile.c_str());

    // Foreign devices come first and so get the lowest numbers: with two of them and one
    // controller, the controller is number 2.
    for (int i = 0; i < settings.foreignDevices; ++i)
        addDevice (nextNumber++, SimControl::foreignType, 0);
    if (settings.connected)
        for (int i = 0; i < settings.controllers; ++i)
            addDevice (nextNumber++, SimControl::controllerType, settings.firmwareVersion);
}

// Puts a device on the bus without a trace line or message; attach() adds those. Only the
// controller type gets a SimController, so elsewhere a null controller pointer means a foreign
// device.
void SimBus::addDevice (int number, int type, int firmware)
{
    Device d;
    d.number = number;
    d.type = type;
    d.firmware = firmware;
    if (type == SimControl::controllerType)
        d.controller = std::make_unique<SimController> (settings.busyPolls);
    devices.push_back (std::move (d));
}

// The pointer leads into the device list: use it under the same hold of the lock and not after a
// device is added or removed. Null is a normal result, as a device may leave before an action that
// names it runs.
SimBus::Device* SimBus::find (int number)
{
    for (auto& d : devices)
        if (d.number == number)
            return &d;
    return nullptr;
}

// The recording switch and the size limit hold for the lines kept in memory; an open trace file
// gets every line. It is flushed each time, so the lines up to a sudden end of the process are in
// it.
void SimBus::traceLine (const std::string& line)
{
    if (recording && traceLines.size() < maxTraceLines)
        traceLines.push_back (line);

    if (traceFile != nullptr)
    {
        std::fputs ((line + "\n").c_str(), traceFile);
        std::fflush (traceFile);
    }
}

//==============================================================================
void SimBus::setCallback (HWND w, int input, int arrival, int removal)
{
    std::lock_guard<std::mutex> l (lock);
    callback.set (w, input, arrival, removal);
}

// A second start changes nothing and returns true. The new thread needs the lock held here, so it
// begins its loop only once the plug and unplug events below are queued. Their delays count from
// this call, and a negative one means no such event.
bool SimBus::start()
{
    std::lock_guard<std::mutex> l (lock);
    if (running)
        return true;

    stopping = false;
    if (!platform::startThread (thread, [this] { run(); }))
        return false;
    running = true;

    const bool anyController = std::any_of (devices.begin(), devices.end(),
                                            [] (const Device& d) { return d.controller != nullptr; });
    if (settings.plugAfterMs >= 0 && !anyController)
        schedule (settings.plugAfterMs, [this] (std::vector<Post>& posts)
                  { attach (nextNumber++, SimControl::controllerType, settings.firmwareVersion, posts); });

    if (settings.unplugAtMs >= 0)
        schedule (settings.unplugAtMs,
                  [this] (std::vector<Post>& posts)
                  {
                      // Numbers are collected first because detach() erases from the list this
                      // loop walks.
                      std::vector<int> numbers;
                      for (const auto& d : devices)
                          if (d.controller != nullptr)
                              numbers.push_back (d.number);
                      for (const auto n : numbers)
                          detach (n, posts);
                  });
    return true;
}

// Must not be called from the bus thread, which it joins. The lock is let go before the join:
// run() needs it to see the stopping flag, and holding it would block both for good.
void SimBus::stop()
{
    {
        std::lock_guard<std::mutex> l (lock);
        if (!running)
            return;
        stopping = true;
    }
    wake.notify_all();
    thread.join();

    // Events not yet due are dropped, and anyone in waitUntilIdle() is woken, since a stopped bus
    // counts as idle.
    std::lock_guard<std::mutex> l (lock);
    running = false;
    events.clear();
    idle.notify_all();
}

// The key is due time, then a running number, so two events due at the same instant run in the
// order they were queued. The thread is woken because the new event may be due before the one it
// is waiting for.
void SimBus::schedule (int delayMs, Action action)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (delayMs);
    events.emplace (Due{due, nextOrder++}, std::move (action));
    wake.notify_all();
}

void SimBus::now (Action action)
{
    // Without the bus thread the library sends no messages: just apply it.
    if (running)
    {
        schedule (0, std::move (action));
    }
    else
    {
        std::vector<Post> ignored;
        action (ignored);
    }
}

// Holds the lock except while waiting or sending. Each pass looks at the stopping flag and the
// queue afresh, so an early wake, a new first event or a cleared queue needs no special case.
void SimBus::run()
{
    std::unique_lock<std::mutex> l (lock);
    while (!stopping)
    {
        if (events.empty())
        {
            idle.notify_all();
            wake.wait (l);
            continue;
        }

        const auto first = events.begin();
        if (first->first.first > std::chrono::steady_clock::now())
        {
            wake.wait_until (l, first->first.first);
            continue;
        }

        // Taken out of the queue before the lock is released below; after that another thread may
        // change the queue and the iterator could no longer be trusted to stand.
        auto action = std::move (first->second);
        events.erase (first);
        // The queue may now be empty although messages are still to be sent; this flag keeps
        // waitUntilIdle() waiting until they are.
        executing = true;

        std::vector<Post> posts;
        action (posts);

        // The bus already shows the change when its message goes out, and with the lock free a
        // receiver can call enumerate() or input() straight away.
        l.unlock();
        int refused = 0;
        for (const auto& p : posts)
            if (!p.send())
                ++refused;
        l.lock();

        refusedCount += refused;
        executing = false;
    }
}

void SimBus::attach (int number, int type, int firmware, std::vector<Post>& posts)
{
    addDevice (number, type, firmware);
    traceLine ("PLUG");
    callback.add (posts, hidbridge::CallbackWindow::Event::arrival);
}

// Does nothing for a number no longer attached, so two unplugs queued for one device post a single
// removal.
void SimBus::detach (int number, std::vector<Post>& posts)
{
    const auto it = std::find_if (devices.begin(), devices.end(),
                                  [number] (const Device& d) { return d.number == number; });
    if (it == devices.end())
        return;

    // Reports not yet read outlive the device: input() still finds them by its number. Past the
    // limit the device that left longest ago is forgotten.
    if (!it->input.empty())
    {
        departed.push_back (std::move (*it));
        if (departed.size() > maxDepartedDevices)
            departed.pop_front();
    }
    devices.erase (it);
    traceLine ("UNPLUG");
    callback.add (posts, hidbridge::CallbackWindow::Event::removal, (WPARAM) number);
}

// Each copy gets its own queue entry, trace line and input message, so messages and reports match
// one to one. An empty report is ignored, which write() relies on when there is no earlier answer
// to repeat.
void SimBus::deliver (int number, const std::vector<unsigned char>& report, std::vector<Post>& posts,
                      int copies)
{
    auto* d = find (number);
    if (d == nullptr || report.empty())
        return; // unplugged before it could answer, or nothing to send

    for (int i = 0; i < copies; ++i)
    {
        d->input.push (report);
        traceLine ("IN " + hex (report.data(), report.size()));
        callback.add (posts, hidbridge::CallbackWindow::Event::input, (WPARAM) number);
    }
}

//==============================================================================
int SimBus::enumerate (int* numbers)
{
    if (numbers == nullptr)
        return 0;

    std::lock_guard<std::mutex> l (lock);
    ++enumerationCount;
    int n = 0;
    for (const auto& d : devices)
        if (offered (d) && n < HIDBRIDGE_MAX_DEVICES)
            numbers[n++] = d.number;
    // When overstated, the count exceeds the numbers filled in: two devices give 1002.
    return overstated ? n + 1000 : n;
}

// A blocked controller is hidden from enumerate(), deviceType() and firmwareVersion();
// listDevices() still shows it, with number -1 and the reason. Foreign devices are not affected.
bool SimBus::offered (const Device& d) const
{
    return d.controller == nullptr || settings.blocked == hidbridge::DeviceAccess::usable;
}

int SimBus::deviceType (int number)
{
    std::lock_guard<std::mutex> l (lock);
    const auto* d = find (number);
    return d != nullptr && offered (*d) ? d->type : -1;
}

// Writes one value whatever the count, from the first offered device of that type.
int SimBus::firmwareVersion (int type, int* buffer, int count)
{
    if (buffer == nullptr || count < 1)
        return 0;

    std::lock_guard<std::mutex> l (lock);
    for (const auto& d : devices)
        if (d.type == type && offered (d))
        {
            buffer[0] = d.firmware;
            return 1;
        }
    return 0;
}

// Returns how many devices are attached, not how many were filled in: with room for one and three
// attached it fills one and returns 3. Null infos fills nothing and still gives the count.
int SimBus::listDevices (HidbridgeDeviceInfo* infos, int capacity)
{
    std::lock_guard<std::mutex> l (lock);
    for (int i = 0; i < capacity && infos != nullptr && i < (int) devices.size(); ++i)
    {
        const auto& d = devices[(size_t) i];
        const bool controller = d.type == SimControl::controllerType;
        auto& info = infos[i];
        info = {};
        const bool blocked = !offered (d);
        info.number = blocked ? -1 : d.number;
        info.type = d.type;
        // As USB's bcdDevice holds it: 0x0102 for 102.
        const int v = controller ? d.firmware : 0;
        // One decimal digit to each four bits; digits above the thousands are lost, so 12345
        // becomes 0x2345.
        info.releaseNumber =
            ((v / 1000) % 10) << 12 | ((v / 100) % 10) << 8 | ((v / 10) % 10) << 4 | (v % 10);
        info.firmwareVersion = v;
        info.usable = controller && !blocked ? 1 : 0;
        const auto access = blocked ? settings.blocked : hidbridge::DeviceAccess::usable;
        info.access = (int) access;
        std::snprintf (info.problem, sizeof (info.problem), "%s", hidbridge::problemText (access));
        std::snprintf (info.product, sizeof (info.product), "%s",
                       controller ? "KLV-R4 (simulated)" : "Simulated HID device");
    }
    return (int) devices.size();
}

int SimBus::input (int number, unsigned char* buffer, int* length)
{
    int capacity = 0;
    if (!hidbridge::InputQueue::startInput (buffer, length, capacity))
        return 0;

    std::lock_guard<std::mutex> l (lock);
    auto* d = find (number);
    const auto gone = std::find_if (departed.begin(), departed.end(),
                                    [number] (const Device& g) { return g.number == number; });
    // Only when no attached device has the number is a departed one read.
    if (d == nullptr && gone != departed.end())
        d = &*gone;
    if (d == nullptr || d->input.empty())
        return 0;

    const int n = d->input.take (buffer, capacity);
    // A departed device is dropped with its last report; later reads of that number return 0.
    if (d->input.empty() && gone != departed.end() && d == &*gone)
        departed.erase (gone);
    *length = overstated ? capacity + 64 : n;
    return 1;
}

// Returns 1 once the report is taken, whatever follows, and 0 for an unknown device or a bad
// length. A short report is filled up with zeros to the full size.
int SimBus::write (int number, const unsigned char* data, int length)
{
    std::unique_lock<std::mutex> l (lock);
    auto* d = find (number);
    if (d == nullptr || data == nullptr || length <= 0 || length > SimController::reportSize)
        return 0;

    unsigned char report[SimController::reportSize] = {};
    std::memcpy (report, data, (size_t) length);
    // Counted before respond() is called, so the first report after a reset is seen there as
    // number 1. Reports to foreign devices count too.
    noteWritten (report);

    if (d->controller == nullptr)
        return 1; // another device: it takes the report and says nothing

    d->controller->setKeepData (recording);
    const auto response = respond (*d->controller, settings, reportCount, report);
    if (response.leave)
    {
        // The controller leaves instead of answering; a negative time means it does not come back.
        if (response.backAfterMs >= 0)
            scheduleComeBack (number, response.backAfterMs);
        else
            schedule (0, [this, number] (std::vector<Post>& posts) { detach (number, posts); });
        return 1;
    }

    if (!response.answer.empty())
    {
        const auto& in = response.answer;
        // The answer before, once more, right ahead of this one.
        auto lead = settings.repeatWithNext ? d->lastAnswer : std::vector<unsigned char>{};
        // Replaced only after lead has copied the previous answer. For a device's first answer
        // lead is empty and deliver() skips it.
        d->lastAnswer = in;
        if (response.repeatAfterMs >= 0)
            schedule (response.delayMs + response.repeatAfterMs,
                      [this, number, in] (std::vector<Post>& posts) { deliver (number, in, posts, 1); });

        // An answer sent directly must not overtake queued events, hence the empty queue. A repeat
        // scheduled just above also fills it, so such an answer takes the queued path, as does one
        // followed by a restart.
        if (response.delayMs == 0 && running && events.empty() && !response.restart)
        {
            // Nothing else queued: answer from here, as fast as a device
            // can. The write still returns before the answer is handled,
            // which happens on the message thread.
            std::vector<Post> posts;
            deliver (number, lead, posts, 1);
            deliver (number, in, posts, response.copies);
            l.unlock();
            for (const auto& p : posts)
                if (!p.send())
                {
                    std::lock_guard<std::mutex> relock (lock);
                    ++refusedCount;
                }
            return 1;
        }

        schedule (response.delayMs,
                  [this, number, in, lead, copies = response.copies] (std::vector<Post>& posts)
                  {
                      deliver (number, lead, posts, 1);
                      deliver (number, in, posts, copies);
                  });
    }

    if (response.restart)
        scheduleRestart (number, response.restartVersion);
    return 1;
}

// A written report, counted, timed when asked and traced. Under the lock.
void SimBus::noteWritten (const unsigned char* report)
{
    ++reportCount;
    if (timing && reportTimes.size() < maxReportTimes)
        reportTimes.push_back (std::chrono::duration_cast<std::chrono::nanoseconds> (
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
    traceLine ("OUT " + hex (report, SimController::reportSize));
}

// Restart into the new firmware: leave the bus, come back with it. Under
// the lock.
void SimBus::scheduleRestart (int number, int version)
{
    // With delayMs 5, leaveAfterDoneMs 100 and restartMs 2000, the device leaves after 105 ms and
    // a new one arrives after 2105 ms. Its number is taken on arrival, not here.
    const int leave = settings.delayMs + settings.leaveAfterDoneMs;
    schedule (leave, [this, number] (std::vector<Post>& posts) { detach (number, posts); });
    schedule (leave + settings.restartMs, [this, version] (std::vector<Post>& posts)
              { attach (nextNumber++, SimControl::controllerType, version, posts); });
}

// A controller that drops off the bus and comes back later, in the state it
// left in, as a new device (the library numbers each arrival anew). Under
// the lock.
void SimBus::scheduleComeBack (int number, int backAfterMs)
{
    struct Left
    {
        std::unique_ptr<SimController> controller;
        int firmware = 0;
    };
    // Shared by both actions: the first puts the controller in, the second takes it out. With a
    // delay of 0 the queue order still has the leaving run first.
    auto left = std::make_shared<Left>();
    schedule (0,
              [this, number, left] (std::vector<Post>& posts)
              {
                  if (auto* d = find (number))
                  {
                      // Taken before detach(), which would otherwise destroy the controller with
                      // the device or move it among the departed.
                      left->controller = std::move (d->controller);
                      left->firmware = d->firmware;
                      detach (number, posts);
                  }
              });
    schedule (backAfterMs,
              [this, left] (std::vector<Post>& posts)
              {
                  // The device had already gone when the first action ran, so there is nothing to
                  // bring back.
                  if (left->controller == nullptr)
                      return;
                  const int number = nextNumber++;
                  attach (number, SimControl::controllerType, left->firmware, posts);
                  // attach() has just made a fresh controller; the saved one replaces it under the
                  // same hold of the lock, so no write can reach the fresh one.
                  find (number)->controller = std::move (left->controller);
              });
}

//==============================================================================
int SimBus::plug (int type, int firmware)
{
    // The number is reserved at once, but on a running bus the device appears when the thread gets
    // to it. Until then unplug() of that number returns false; waitUntilIdle() bridges the gap.
    std::lock_guard<std::mutex> l (lock);
    const int number = nextNumber++;
    now ([this, number, type, firmware] (std::vector<Post>& posts)
         { attach (number, type, firmware, posts); });
    return number;
}

bool SimBus::unplug (int number)
{
    std::lock_guard<std::mutex> l (lock);
    if (find (number) == nullptr)
        return false;
    now ([this, number] (std::vector<Post>& posts) { detach (number, posts); });
    return true;
}

// Includes blocked controllers, which enumerate() leaves out.
std::vector<int> SimBus::attached()
{
    std::lock_guard<std::mutex> l (lock);
    std::vector<int> numbers;
    for (const auto& d : devices)
        numbers.push_back (d.number);
    return numbers;
}

// The edit runs under the lock and must not call back into the bus. Devices are not rebuilt: the
// numbers of devices take effect at the next reset(), the blocked state at the next call.
void SimBus::change (const std::function<void (SimSettings&)>& edit)
{
    std::lock_guard<std::mutex> l (lock);
    edit (settings);
}

void SimBus::setOverstated (bool overstate)
{
    std::lock_guard<std::mutex> l (lock);
    overstated = overstate;
}

// The reports go in as one action, so no other event falls between them.
void SimBus::inject (int number, const std::vector<unsigned char>& report, int count)
{
    std::lock_guard<std::mutex> l (lock);
    now (
        [this, number, report, count] (std::vector<Post>& posts)
        {
            for (int i = 0; i < count; ++i)
                deliver (number, report, posts);
        });
}

// Waits for events due later as well, such as the return after a restart. Idle means the messages
// were sent, not that their receiver has handled them.
void SimBus::waitUntilIdle()
{
    std::unique_lock<std::mutex> l (lock);
    idle.wait (l, [this] { return !running || (events.empty() && !executing); });
}

std::vector<std::string> SimBus::trace()
{
    std::lock_guard<std::mutex> l (lock);
    return traceLines;
}

// Empty for an unknown or foreign device. A controller that restarted has a new number and a new
// SimController; one that dropped off and came back has a new number but its old state.
std::vector<SectionReceived> SimBus::received (int number)
{
    std::lock_guard<std::mutex> l (lock);
    const auto* d = find (number);
    return d != nullptr && d->controller != nullptr ? d->controller->received()
                                                    : std::vector<SectionReceived>();
}

int SimBus::outputReports()
{
    std::lock_guard<std::mutex> l (lock);
    return reportCount;
}

// Also handed to the controller at its next write. Lines already kept stay until reset().
void SimBus::setRecording (bool keep)
{
    std::lock_guard<std::mutex> l (lock);
    recording = keep;
}

void SimBus::setTiming (bool keep)
{
    std::lock_guard<std::mutex> l (lock);
    timing = keep;
}

std::vector<std::int64_t> SimBus::outputReportTimes()
{
    std::lock_guard<std::mutex> l (lock);
    return reportTimes;
}

int SimBus::enumerations()
{
    std::lock_guard<std::mutex> l (lock);
    return enumerationCount;
}

// Counted after sending, so call waitUntilIdle() first for a figure that covers the queued events.
int SimBus::refusedPosts()
{
    std::lock_guard<std::mutex> l (lock);
    return refusedCount;
}
} // namespace klvsim
