// The emulated HID bus behind hidapi's functions (see EmuControl.h).
#include "tests/hidemu/EmuControl.h"
#include "tests/hidemu/EmuOs.h"

#include "tools/simulator/SimController.h"
#include "tools/simulator/SimSettings.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace klvemu
{
// Emulates a HID bus inside the test program: hidapi's C functions at the end forward to one Bus,
// which holds Device records and answers their reports through a SimController. A write passes the
// report to klvsim::respond, and the answer goes at once or later into the queue of each open
// handle, where a read waits for it. Delayed answers, unplugs and restarts are timed events, run
// by a bus thread that can also take commands from a control file. Tests steer the same Bus
// through EmuControl. One mutex guards the shared state, so helpers ending in Locked, and the
// other private ones, expect it to be held already.
struct Device;
}

// hidapi leaves its handle type opaque; this is the emulator's.
struct hid_device_
{
    // Shared ownership keeps the Device alive after an unplug, so a call on a stale handle finds
    // present == false instead of freed memory.
    std::shared_ptr<klvemu::Device> device;
    std::deque<std::vector<unsigned char>> queue; // guarded by the bus lock
    bool writesFail = false;                      // guarded by the bus lock
    // Atomic because UseGuard changes it before the bus lock is taken.
    std::atomic<int> users{0};
};

namespace klvemu
{
using klvsim::SimController;
using klvsim::SimSettings;
using Clock = std::chrono::steady_clock;

// One stay on the bus. Plugging in again builds a new Device even at the same path, so handles
// opened before still belong to the old one and keep failing. The fields are guarded by the bus
// lock.
struct Device
{
    std::string path;
    std::wstring product, manufacturer, serial;
    unsigned short productId = 0;
    int firmware = 0;
    // Goes false once, when the device leaves, and is not set back.
    bool present = true;
    bool denied = false;
    // One-shot: the next read that starts on this device clears it and fails.
    bool interrupt = false;
    // Counts well-formed reports to this controller alone, unlike Bus::reportCount, which counts
    // them for the whole bus.
    int reportsTaken = 0;
    int refuseAt = 0;                          // its own report number that it answers 0xE5 (0: none)
    std::unique_ptr<SimController> controller; // null for other HID devices
    // Not owned: Bus::close takes a handle off this list before hid_close deletes it.
    std::vector<hid_device*> handles;
};

namespace
{
    constexpr unsigned short vendorId = 0xFFFF; // a test id: no real vendor
    constexpr size_t maxQueued = 64;            // as hidraw's buffer per reader
    // How long the "reset" command keeps a controller off the bus.
    constexpr int resetAwayMs = 100;

    // Two lower-case digits per byte, high half first: 0xE5 gives "e5". resumeKeptUpdates relies
    // on this fixed width to read a report back.
    std::string hex (const unsigned char* data, size_t size)
    {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; i < size; ++i)
        {
            s += digits[data[i] >> 4];
            s += digits[data[i] & 15];
        }
        return s;
    }

    // Unset and empty both give the fallback; text that does not start with a number gives 0, as
    // atoi does.
    int envInt (const char* name, int fallback)
    {
        const char* text = std::getenv (name);
        return text != nullptr && *text != 0 ? std::atoi (text) : fallback;
    }

    // A device string from the environment, as hidapi hands it over: UTF-8
    // read into wide characters, and each byte that is not UTF-8 as the lone
    // surrogate U+DC00 + byte (a device's UTF-16 string may hold one).
    std::wstring envText (const char* name, const wchar_t* fallback)
    {
        const char* text = std::getenv (name);
        if (text == nullptr)
            return fallback;

        std::wstring wide;
        for (const auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
        {
            // The lead byte tells the length of the sequence: 0xC3 >> 5 is 6, so two bytes. A
            // continuation byte (0x80 to 0xBF) in the lead position matches nothing and gets 0.
            const int length = *p < 0x80           ? 1
                               : (*p >> 5) == 0x6  ? 2
                               : (*p >> 4) == 0xE  ? 3
                               : (*p >> 3) == 0x1E ? 4
                                                   : 0;
            // Keeps the payload bits of the lead byte; the loop below appends six more per
            // continuation byte. For C3 A9, c starts as 0x03 and becomes (0x03 << 6) | 0x29 =
            // 0xE9.
            unsigned long c = length == 1   ? *p
                              : length == 2 ? (*p & 0x1Fu)
                              : length == 3 ? (*p & 0x0Fu)
                                            : (*p & 0x07u);
            bool whole = length > 0;
            // Stops at the first byte that is not a continuation. The terminating zero is not one
            // either, so a sequence cut off at the end of the text does not read past it.
            for (int k = 1; whole && k < length; ++k)
            {
                whole = (p[k] >> 6) == 0x2;
                c = (c << 6) | (p[k] & 0x3Fu);
            }
            // A stray 0xE9 becomes U+DCE9.
            if (!whole)
                wide += (wchar_t) (0xDC00 + *p);
            else if (sizeof (wchar_t) == 2 && c > 0xFFFF) // UTF-16, as on Windows
                wide += {(wchar_t) (0xD800 + ((c - 0x10000) >> 10)),
                         (wchar_t) (0xDC00 + ((c - 0x10000) & 0x3FF))};
            else
                wide += (wchar_t) c;
            // After a bad sequence only its first byte is consumed, so the bytes behind it are
            // tried again as starts of their own.
            p += whole ? length : 1;
        }
        return wide;
    }

    // Counts a handle's users while a call runs: two at once is a fault of
    // the caller, which hidapi does not allow.
    struct UseGuard
    {
        explicit UseGuard (hid_device* h, std::atomic<int>& concurrent) : handle (h)
        {
            // fetch_add returns the count before this call, so anything but 0 means another call
            // is still inside. Counting comes before the bus lock, so a call that is merely
            // waiting for the lock is caught too.
            if (handle->users.fetch_add (1) != 0)
                ++concurrent;
        }
        ~UseGuard() { handle->users.fetch_sub (1); }
        hid_device* handle;
    };
} // namespace

// The one bus of the process. The mutex is not recursive: scheduled actions and callbacks run with
// it held, so they must use the private helpers and not the public methods, which would deadlock.
class Bus
{
public:
    // The first call, from whichever thread, builds the bus, plugs in the devices the environment
    // asks for and starts the bus thread.
    static Bus& get()
    {
        // Never destroyed: the bridge's threads may still call in at exit.
        static auto* bus = new Bus();
        return *bus;
    }

    std::mutex lock;
    // Shared by the readers of every device, so it is always notified with notify_all and each
    // reader checks its own queue and device.
    std::condition_variable inputArrived;
    // Read by EmuControl::concurrentUses without the lock, hence atomic.
    std::atomic<int> concurrent{0};

    void reset()
    {
        std::lock_guard<std::mutex> l (lock);
        resetLocked();
    }

    //==========================================================================
    hid_device_info* enumerate()
    {
        std::lock_guard<std::mutex> l (lock);
        // Each failure uses up one of the count set by failEnumerations. The caller sees null,
        // just as it does for an empty bus.
        if (failingEnumerations > 0)
        {
            --failingEnumerations;
            traceLine ("ENUMFAIL");
            return nullptr;
        }

        hid_device_info* first = nullptr;
        // Points at the link to fill in next, so the first entry needs no special case. The list
        // follows the order of devices, which attachLocked keeps sorted.
        hid_device_info** next = &first;
        for (const auto& d : devices)
        {
            // calloc leaves next null, which ends the list, and zeroes the fields not set here.
            // The strings are allocated with strdup and wcsdup because hid_free_enumeration
            // releases them with free.
            auto* info = static_cast<hid_device_info*> (std::calloc (1, sizeof (hid_device_info)));
            info->path = strdup (d->path.c_str());
            info->vendor_id = vendorId;
            info->product_id = d->productId;
            info->serial_number = wcsdup (d->serial.c_str());
            info->release_number = bcd (d->firmware);
            info->manufacturer_string = wcsdup (d->manufacturer.c_str());
            info->product_string = wcsdup (d->product.c_str());
            // The same for controllers and other devices, so these fields do not tell them apart.
            // A denied device is listed as well; only opening it fails.
            info->usage_page = 0xFF00;
            info->usage = 1;
            info->interface_number = 0;
            info->bus_type = HID_API_BUS_USB;
            *next = info;
            next = &info->next;
        }
        return first;
    }

    hid_device* open (const char* path)
    {
        os::Error error;
        {
            std::lock_guard<std::mutex> l (lock);
            const auto d = find (path);
            // Access is checked only here, so a handle opened before access was denied goes on
            // working.
            if (d != nullptr && !d->denied)
            {
                auto* h = new hid_device();
                h->device = d;
                d->handles.push_back (h);
                // Counted by path rather than by Device, so the count carries on when a device is
                // replugged at the same node.
                ++openCount[d->path];
                traceLine ("OPEN " + d->path);
                return h;
            }
            error = d == nullptr ? os::Error::notFound : os::Error::accessDenied;
        }
        // Last, once the lock is let go: the caller reads it straight after.
        os::setError (error);
        return nullptr;
    }

    void close (hid_device* h)
    {
        // Declared before the lock, so it is released after it, but still before hid_close deletes
        // the handle it points to.
        UseGuard use (h, concurrent);
        std::lock_guard<std::mutex> l (lock);
        // Reached through the handle and not by path, so a handle to a device already unplugged is
        // taken off the right list.
        auto& list = h->device->handles;
        list.erase (std::remove (list.begin(), list.end(), h), list.end());
        traceLine ("CLOSE " + h->device->path);
    }

    int write (hid_device* h, const unsigned char* data, size_t length)
    {
        UseGuard use (h, concurrent);
        std::unique_lock<std::mutex> l (lock);
        const auto d = h->device;
        // writesFail belongs to the handle: one opened after the failure was set writes normally.
        if (!d->present || h->writesFail)
        {
            l.unlock();
            os::setError (os::Error::ioFailed);
            return -1;
        }

        // A valid buffer is a zero report number followed by reportSize bytes. The tests run in
        // this order so that data[0] is not read from a null or empty buffer. Other lengths are
        // traced and returned as written, but the report does not reach the controller and is not
        // counted.
        if (data == nullptr || length != 1 + SimController::reportSize || data[0] != 0)
        {
            traceLine ("BADWRITE " + std::to_string (length));
            return data == nullptr ? -1 : (int) length;
        }

        const unsigned char* report = data + 1;
        // Runs over all devices, since the report numbers in the settings are matched against this
        // bus-wide count.
        ++reportCount;
        traceLine ("OUT " + hex (report, SimController::reportSize) + (nodeInTrace ? " " + d->path : ""));
        if (d->controller == nullptr)
            return (int) length; // another device: it takes the report and says nothing

        // A controller plugged in to refuse its own report N, whatever the others took.
        auto own = settings;
        // Translates the device's own number to the bus-wide one. With refuseAt 3, if other
        // devices took four reports first, the third report here is number 7 and codeAtReport
        // becomes 7. The change goes into a copy, so other devices are not refused. The count is
        // raised first and starts at 1, so refuseAt 0 does not match.
        if (++d->reportsTaken == d->refuseAt)
        {
            own.codeAtReport = reportCount;
            own.codeAtValue = 0xE5;
        }
        const auto response = klvsim::respond (*d->controller, own, reportCount, report);
        // Must come before the early return below, so that an update is recorded even when the
        // controller then drops off the bus.
        if (keepUpdates)
            keepUpdateOf (*d, report, response);
        if (response.leave)
        {
            // Left to the bus thread, which gets the lock only when this call returns. With
            // backAfterMs 0 the detach still runs first, because events due at the same time keep
            // their scheduling order.
            schedule (0, [this, d] { detachLocked (d); });
            // A negative time means that it stays away.
            if (response.backAfterMs >= 0)
                schedule (response.backAfterMs, [this, d] { comeBackLocked (d); });
            // Returns before the answer is handled: a controller that leaves does not send it.
            return (int) length;
        }

        if (!response.answer.empty())
        {
            // Without a delay the answer is in the queues before this write returns, so the next
            // read finds it at once. A delayed answer is copied into the event, because response
            // is gone by then.
            if (response.delayMs == 0)
                deliver (d, response.answer, response.copies);
            else
                schedule (response.delayMs, [this, d, in = response.answer, copies = response.copies]
                          { deliver (d, in, copies); });
            // Timed from the first delivery, not from the write, and sent as a single copy.
            if (response.repeatAfterMs >= 0)
                schedule (response.delayMs + response.repeatAfterMs,
                          [this, d, in = response.answer] { deliver (d, in); });
        }

        if (response.restart)
        {
            // Restart into the new firmware: leave the bus, come back with it
            // under the same node.
            const int leave = settings.delayMs + settings.leaveAfterDoneMs;
            // With delayMs 20, leaveAfterDoneMs 50 and restartMs 300, the controller leaves 70 ms
            // after this write and is back after 370 ms.
            schedule (leave, [this, d] { detachLocked (d); });
            // Builds a new Device with a new SimController, so nothing of the old state survives
            // except the path. comeBackLocked is the one that keeps the state.
            schedule (leave + settings.restartMs,
                      [this, path = d->path, v = response.restartVersion] { attachLocked (true, v, path); });
        }
        return (int) length;
    }

    int read (hid_device* h, unsigned char* data, size_t length, int milliseconds)
    {
        UseGuard use (h, concurrent);
        std::unique_lock<std::mutex> l (lock);
        const auto d = h->device;
        // Tested before the queue and the wait: a report already queued stays for the next read,
        // and a read that is already waiting is not interrupted.
        if (d->interrupt)
        {
            d->interrupt = false;
            traceLine ("INTERRUPTED " + d->path);
            l.unlock();
            os::setError (os::Error::interrupted);
            return -1;
        }

        // Removal counts as ready too; otherwise a read without a limit would hang on an unplugged
        // device.
        const auto ready = [&] { return !d->present || !h->queue.empty(); };
        // A time limit of 0 does not block: it returns what is queued, or 0.
        if (milliseconds < 0)
            inputArrived.wait (l, ready);
        else
            inputArrived.wait_for (l, std::chrono::milliseconds (milliseconds), ready);

        // What arrived before the device went is read first, as from
        // hidraw; then every read fails. hidapi on Linux polls hidraw before
        // a read with a time limit, and the poll reports the device gone
        // even while reports it sent are still there: such a read fails at
        // once, and only a read without a limit gets them.
        if (!d->present && (h->queue.empty() || (milliseconds >= 0 && os::pollSeesRemovalFirst)))
        {
            l.unlock();
            os::setError (os::Error::ioFailed);
            return -1;
        }
        // The time limit ran out with the device still present: hidapi's 0, not an error.
        if (h->queue.empty())
            return 0;

        const auto report = std::move (h->queue.front());
        h->queue.pop_front();
        // A buffer smaller than the report gets its beginning, and the rest is lost because the
        // report has left the queue.
        const size_t n = std::min (length, report.size());
        std::memcpy (data, report.data(), n);
        if (readDelayMs > 0)
        {
            // A slow host: the report comes out of the read that long after.
            const auto delay = std::chrono::milliseconds (readDelayMs);
            // Sleeping with the lock held would stall every device and the bus thread. The handle
            // still counts as in use meanwhile.
            l.unlock();
            std::this_thread::sleep_for (delay);
        }
        return (int) n;
    }

    //==========================================================================
    // KLV_EMU_KEEP_STATE: a controller that stays plugged in keeps an update
    // under way from one run of the program to the next, as one that is
    // powered by the bus keeps it while the computer is on. The accepted
    // UpdateStart of each controller mid-update is kept in a file in the
    // folder, given again to the controller attached at start at the same
    // node, and forgotten when it completes or is unplugged; a controller
    // not attached at start was unplugged in between.
    std::string keptUpdatesFile() const { return folder + "/kept-updates"; }

    // Called after the controller has answered, because only its answer shows whether the start
    // was accepted. A restart marks the update as complete, so its entry goes. Other reports leave
    // the file untouched.
    void keepUpdateOf (const Device& d, const unsigned char* report, const klvsim::SimResponse& response)
    {
        const bool accepted = report[0] == 0xF0 && !response.answer.empty() &&
                              response.answer[0] == SimController::startAccepted;
        if (accepted)
            keptUpdates[d.path] = hex (report, SimController::reportSize);
        else if (response.restart)
            keptUpdates.erase (d.path);
        if (accepted || response.restart)
            writeKeptUpdates();
    }

    // Rewrites the whole file, one line per node: the report in hex, a space, the path. The path
    // comes last because it may contain spaces, and the reader takes the rest of the line for it.
    void writeKeptUpdates() const
    {
        std::ofstream out (keptUpdatesFile(), std::ios::trunc);
        for (const auto& [path, report] : keptUpdates)
            out << report << ' ' << path << '\n';
    }

    // Runs after the initial devices are attached, since entries are matched by path. The file is
    // read into a separate map, so that only entries that find their controller get back into
    // keptUpdates.
    void resumeKeptUpdates()
    {
        std::map<std::string, std::string> kept;
        std::ifstream in (keptUpdatesFile());
        // With keepUpdates off, the condition fails before anything is read, so no update is
        // resumed.
        for (std::string report, path; keepUpdates && in >> report && std::getline (in >> std::ws, path);)
            kept[path] = report;
        keptUpdates.clear();

        for (const auto& d : devices)
        {
            const auto k = kept.find (d->path);
            // The length test keeps the two-digit steps below inside the string.
            if (d->controller == nullptr || k == kept.end() ||
                k->second.size() != 2 * SimController::reportSize)
                continue;
            unsigned char report[SimController::reportSize];
            for (size_t i = 0; i < sizeof (report); ++i)
                report[i] = (unsigned char) std::stoi (k->second.substr (2 * i, 2), nullptr, 16);
            // Handed straight to the controller, past write and respond: no trace line, no answer
            // to a reader and no step in the report counts.
            d->controller->handle (report);
            keptUpdates[d->path] = k->second;
        }
        // Writing back drops the entries of controllers that were not attached.
        if (keepUpdates)
            writeKeptUpdates();
    }

    //==========================================================================
    std::string attach (bool controller, int firmware, const std::string& wanted)
    {
        std::lock_guard<std::mutex> l (lock);
        return attachLocked (controller, firmware, wanted);
    }

    bool detachPath (const std::string& path)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto d = find (path.c_str());
        if (d == nullptr)
            return false;
        detachLocked (d);
        return true;
    }

    // Any open handles stay with the old Device and fail. The new one keeps the path, kind and
    // firmware but starts with a fresh controller, and its access follows KLV_EMU_DENIED rather
    // than an earlier setDenied.
    bool replug (const std::string& path)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto d = find (path.c_str());
        if (d == nullptr)
            return false;
        const bool controller = d->controller != nullptr;
        detachLocked (d);
        attachLocked (controller, d->firmware, path);
        return true;
    }

    std::vector<std::string> attached()
    {
        std::lock_guard<std::mutex> l (lock);
        std::vector<std::string> paths;
        for (const auto& d : devices)
            paths.push_back (d->path);
        return paths;
    }

    // The callback runs under the bus lock. An unknown path is ignored without a sign to the
    // caller.
    void withDevice (const std::string& path, const std::function<void (Device&)>& change)
    {
        std::lock_guard<std::mutex> l (lock);
        if (const auto d = find (path.c_str()))
            change (*d);
    }

    // Edits last until the next reset, which loads the settings from the environment again.
    void change (const std::function<void (SimSettings&)>& edit)
    {
        std::lock_guard<std::mutex> l (lock);
        edit (settings);
    }

    void setReadDelay (int milliseconds)
    {
        std::lock_guard<std::mutex> l (lock);
        readDelayMs = milliseconds;
    }

    void failEnumerations (int count)
    {
        std::lock_guard<std::mutex> l (lock);
        failingEnumerations = count;
    }

    std::vector<std::string> trace()
    {
        std::lock_guard<std::mutex> l (lock);
        return traceLines;
    }

    std::vector<klvsim::SectionReceived> received (const std::string& path)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto d = find (path.c_str());
        return d != nullptr && d->controller != nullptr ? d->controller->received()
                                                        : std::vector<klvsim::SectionReceived>();
    }

    // A path that was never opened gives 0.
    int opens (const std::string& path)
    {
        std::lock_guard<std::mutex> l (lock);
        return openCount[path];
    }

    // Goes over everyDevice, which keeps unplugged devices and is not emptied by a reset, so a
    // handle left open on one of them still counts.
    int openHandles()
    {
        std::lock_guard<std::mutex> l (lock);
        int n = 0;
        for (const auto& d : everyDevice)
            n += (int) d->handles.size();
        return n;
    }

private:
    Bus()
    {
        // The folder must be set before resetLocked, which builds node paths and the name of the
        // kept-updates file from it.
        if (const char* dir = std::getenv ("KLV_EMU_DIR"); dir != nullptr && *dir != 0)
        {
            folder = dir;
            os::makeFolder (folder);
        }
        else
        {
            folder = os::makeOwnFolder();
        }
        if (const char* control = std::getenv ("KLV_EMU_CONTROL"))
            controlFile = control;

        std::lock_guard<std::mutex> l (lock);
        resetLocked();
        // Started last, with the lock still held, so run() does not enter its loop before the
        // initial state is complete.
        thread = std::thread ([this] { run(); });
    }

    // Packs the decimal digits into four bits each, as USB writes release numbers: 1234 becomes
    // 0x1234 and 12 becomes 0x0012. Only the last four digits fit.
    static unsigned short bcd (int version)
    {
        unsigned short value = 0;
        for (int shift = 0; shift < 16; shift += 4, version /= 10)
            value = (unsigned short) (value | ((version % 10) << shift));
        return value;
    }

    // Looks among attached devices only. The null test comes first because a std::string must not
    // be compared with a null pointer.
    std::shared_ptr<Device> find (const char* path) const
    {
        for (const auto& d : devices)
            if (path != nullptr && d->path == path)
                return d;
        return nullptr;
    }

    void traceLine (const std::string& line)
    {
        traceLines.push_back (line);
        if (traceFile != nullptr)
        {
            std::fputs ((line + "\n").c_str(), traceFile);
            // Flushed line by line, so another process can follow the trace and a sudden end of
            // the program loses none of it.
            std::fflush (traceFile);
        }
    }

    // Puts the bus back to what the environment describes. The order matters: settings and device
    // strings are read and the trace file is opened before anything is attached, because
    // attachLocked copies the strings and writes a PLUG line.
    void resetLocked()
    {
        settings = SimSettings::fromEnvironment();
        // Not detachLocked, which would erase from devices during this loop and delete the kept
        // updates that resumeKeptUpdates reads below.
        for (const auto& d : devices)
            detachQuietly (d);
        devices.clear();
        // Pending answers, unplugs and returns would otherwise act on the bus after the reset.
        events.clear();
        traceLines.clear();
        openCount.clear();
        reportCount = failingEnumerations = 0;
        readDelayMs = envInt ("KLV_EMU_READ_DELAY_MS", 0);
        concurrent = 0;
        denied = envInt ("KLV_EMU_DENIED", 0) != 0;
        keepUpdates = envInt ("KLV_EMU_KEEP_STATE", 0) != 0;
        nodeInTrace = envInt ("KLV_EMU_NODE_IN_TRACE", 0) != 0;
        foreignProduct = envText ("KLV_EMU_PRODUCT", L"USB Keyboard");
        manufacturer = envText ("KLV_EMU_MANUFACTURER", L"Test");
        serial = envText ("KLV_EMU_SERIAL", L"");

        if (traceFile != nullptr)
            std::fclose (traceFile);
        // Opened for appending, so the lines from before a reset stay in the file, while
        // traceLines starts empty.
        traceFile = settings.traceFile.empty() ? nullptr : std::fopen (settings.traceFile.c_str(), "a");

        // Other devices come first and take the lowest nodes: with two of them and one controller,
        // the controller is at hidraw2.
        for (int i = 0; i < settings.foreignDevices; ++i)
            attachLocked (false, 0, {});
        if (settings.connected)
            for (int i = 0; i < settings.controllers; ++i)
                attachLocked (true, settings.firmwareVersion, {});
        resumeKeptUpdates();

        const bool anyController = settings.connected && settings.controllers > 0;
        // Applies only when no controller was attached at the start; a negative time turns it off.
        if (settings.plugAfterMs >= 0 && !anyController)
            schedule (settings.plugAfterMs, [this] { attachLocked (true, settings.firmwareVersion, {}); });
        if (settings.unplugAtMs >= 0)
            schedule (settings.unplugAtMs,
                      [this]
                      {
                          // Works on a copy, because detachLocked erases from devices. Controllers
                          // plugged in since the start are unplugged too.
                          for (const auto& d : std::vector<std::shared_ptr<Device>> (devices))
                              if (d->controller != nullptr)
                                  detachLocked (d);
                      });
    }

    // hidraw numbers its nodes with the lowest free minor: a controller that
    // leaves and comes back gets its old node again.
    std::string freePath() const
    {
        for (int i = 0;; ++i)
        {
            const auto path = folder + "/hidraw" + std::to_string (i);
            if (find (path.c_str()) == nullptr)
                return path;
        }
    }

    std::string attachLocked (bool controller, int firmware, const std::string& wanted)
    {
        auto d = std::make_shared<Device>();
        // The wanted node is used only while it is free; otherwise the device gets the lowest free
        // one. Callers must therefore go by the returned path.
        d->path = wanted.empty() || find (wanted.c_str()) != nullptr ? freePath() : wanted;
        d->product = controller ? L"KLV-R4" : foreignProduct;
        d->manufacturer = manufacturer;
        d->serial = serial;
        d->productId = controller ? 0x0001 : 0x0002;
        d->firmware = firmware;
        d->denied = controller && denied;
        if (controller)
        {
            d->controller = std::make_unique<SimController> (settings.busyPolls);
            d->controller->setKeepData (true);
        }

        os::makeNode (d->path, d->denied);

        devices.push_back (d);
        // Keeps the Device for good, so openHandles can still count its handles once it has left
        // devices.
        everyDevice.push_back (d);
        // Shorter paths go first, so that hidraw2 comes before hidraw10; comparing text alone
        // would put hidraw10 first.
        std::sort (devices.begin(), devices.end(),
                   [] (const auto& a, const auto& b) {
                       return a->path.size() != b->path.size() ? a->path.size() < b->path.size()
                                                               : a->path < b->path;
                   });
        traceLine ("PLUG " + d->path);
        return d->path;
    }

    // A controller that dropped off the bus comes back under its node, in
    // the state it left in.
    void comeBackLocked (const std::shared_ptr<Device>& gone)
    {
        // Attaching builds a fresh controller, which is then swapped for the old one with its
        // state. The device is looked up by the returned path, since its old node may have been
        // taken.
        const auto path = attachLocked (true, gone->firmware, gone->path);
        if (const auto d = find (path.c_str()))
            std::swap (d->controller, gone->controller);
    }

    // Marks the device as gone and wakes its readers so that they notice. It leaves devices, the
    // kept updates and the trace to the caller.
    void detachQuietly (const std::shared_ptr<Device>& d)
    {
        d->present = false;
        os::removeFile (d->path);
        inputArrived.notify_all();
    }

    // The argument must not refer to an element of devices: the erase moves those elements, and
    // the trace line after it still uses d. The callers pass pointers of their own.
    void detachLocked (const std::shared_ptr<Device>& d)
    {
        // A scheduled detach may find that the device was unplugged in the meantime; a second
        // detach changes nothing.
        if (!d->present)
            return;
        if (keptUpdates.erase (d->path) != 0)
            writeKeptUpdates(); // unplugged, it has lost the update
        detachQuietly (d);
        devices.erase (std::remove (devices.begin(), devices.end(), d), devices.end());
        traceLine ("UNPLUG " + d->path);
    }

    // With no handle open the report is traced and then lost, so a handle opened later does not
    // see it.
    void deliver (const std::shared_ptr<Device>& d, const std::vector<unsigned char>& report, int copies = 1)
    {
        if (!d->present)
            return; // unplugged before it could answer

        for (int i = 0; i < copies; ++i)
        {
            traceLine ("IN " + hex (report.data(), report.size()));
            // Every open handle gets its copy, as every reader of a hidraw node does.
            for (auto* h : d->handles)
            {
                // The oldest report gives way: with 64 queued, the next one pushes out the first.
                if (h->queue.size() >= maxQueued)
                    h->queue.pop_front();
                h->queue.push_back (report);
            }
        }
        inputArrived.notify_all();
    }

    // Runs under the lock: on the bus thread, or from a caller.
    void schedule (int delayMs, std::function<void()> action)
    {
        // The running number makes each key unique, so no event is dropped for falling on the same
        // time as another, and such events run in the order they were scheduled.
        events.emplace (std::make_pair (Clock::now() + std::chrono::milliseconds (delayMs), nextOrder++),
                        std::move (action));
        // The bus thread may be asleep until a later event, so it has to work out its deadline
        // again.
        wake.notify_all();
    }

    void run()
    {
        std::unique_lock<std::mutex> l (lock);
        for (;;)
        {
            // Just an upper bound for an idle bus, since schedule wakes the thread earlier. With a
            // control file the wait is at most 50 ms, because nothing signals that the file has
            // appeared.
            auto until = Clock::now() + std::chrono::hours (1);
            if (!controlFile.empty())
                until = Clock::now() + std::chrono::milliseconds (50);
            if (!events.empty())
                until = std::min (until, events.begin()->first.first);
            // Gives up the lock while waiting. A wake-up without cause does no harm, since the due
            // times are checked again below.
            wake.wait_until (l, until);

            while (!events.empty() && events.begin()->first.first <= Clock::now())
            {
                // Taken out of the map before it runs, because an action may schedule further
                // events. The clock is read again for each event, so those that fall due meanwhile
                // run in the same pass.
                auto action = std::move (events.begin()->second);
                events.erase (events.begin());
                action();
            }
            if (!controlFile.empty())
                readCommands();
        }
    }

    // Reads the whole file and removes it before acting, so each command runs once and the file's
    // disappearance shows that it was picked up.
    void readCommands()
    {
        std::ifstream in (controlFile);
        if (!in)
            return;
        std::string line;
        std::vector<std::string> commands;
        while (std::getline (in, line))
            commands.push_back (line);
        in.close();
        os::removeFile (controlFile);

        for (const auto& command : commands)
        {
            std::istringstream words (command);
            std::string verb, argument;
            words >> verb >> argument;
            // Used by failenum alone, which fails one enumeration when no number is given.
            const int count = argument.empty() ? 1 : std::atoi (argument.c_str());
            std::shared_ptr<Device> controller;
            // Commands that name no node act on the first controller in node order. It is looked
            // up again for each command, since the one before may have changed the bus.
            for (const auto& d : devices)
                if (d->controller != nullptr && controller == nullptr)
                    controller = d;

            if (verb == "plug")
            {
                // plug [firmware=N] [path=NODE] [refuse=N]
                int firmware = settings.firmwareVersion, refuseAt = 0;
                std::string path;
                // Starts with the word already read. The word is cleared before each read because
                // a read at the end of the line leaves it unchanged, and the loop would not end.
                for (std::string word = argument; !word.empty(); word.clear(), words >> word)
                {
                    // Without a '=' find gives npos, and npos + 1 is 0, so the whole word is
                    // taken; it then matches none of the prefixes.
                    const auto value = word.substr (word.find ('=') + 1);
                    if (word.rfind ("firmware=", 0) == 0)
                        firmware = std::atoi (value.c_str());
                    else if (word.rfind ("path=", 0) == 0)
                        path = value;
                    else if (word.rfind ("refuse=", 0) == 0)
                        refuseAt = std::atoi (value.c_str());
                }
                if (const auto d = find (attachLocked (true, firmware, path).c_str()))
                    d->refuseAt = refuseAt;
            }
            else if (verb == "unplug" && !argument.empty())
            {
                if (const auto d = find (argument.c_str()))
                    detachLocked (d);
            }
            else if (verb == "unplug" && controller != nullptr)
                detachLocked (controller);
            else if (verb == "reset" && controller != nullptr)
            {
                // Comes back as a new device with the same path and firmware; the controller's
                // state and any kept update are lost.
                const auto path = controller->path;
                const int firmware = controller->firmware;
                detachLocked (controller);
                schedule (resetAwayMs, [this, path, firmware] { attachLocked (true, firmware, path); });
            }
            else if (verb == "interrupt" && controller != nullptr)
                controller->interrupt = true;
            else if (verb == "failenum")
                failingEnumerations = count;
            // Written after the command has run, so its PLUG or UNPLUG line comes before it.
            // Unknown commands are traced too.
            traceLine ("CONTROL " + command);
        }
    }

    SimSettings settings;
    // An empty controlFile means that no commands are read.
    std::string folder, controlFile;
    bool denied = false;
    std::wstring foreignProduct, manufacturer, serial; // the devices' strings
    bool keepUpdates = false;
    bool nodeInTrace = false;                         // each OUT line ends with the node that took the report
    std::map<std::string, std::string> keptUpdates;   // the UpdateStart report kept, by node
    std::vector<std::shared_ptr<Device>> devices;     // attached, in node order
    std::vector<std::shared_ptr<Device>> everyDevice; // for counting handles
    std::map<std::string, int> openCount;
    int reportCount = 0;
    int failingEnumerations = 0;
    int readDelayMs = 0;
    std::vector<std::string> traceLines;
    std::FILE* traceFile = nullptr;

    // Separate from inputArrived, so scheduling an event does not wake the readers.
    std::condition_variable wake;
    // Sorted by due time, then by scheduling order, so begin() is the next event to run.
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> events;
    std::uint64_t nextOrder = 0;
    std::thread thread;
};

//==============================================================================
void EmuControl::reset()
{
    Bus::get().reset();
}

// An empty path asks for the lowest free node. The result is the node actually given.
std::string EmuControl::plugController (int firmwareVersion, const std::string& path)
{
    return Bus::get().attach (true, firmwareVersion, path);
}

std::string EmuControl::plugForeignDevice()
{
    return Bus::get().attach (false, 0, {});
}

bool EmuControl::unplug (const std::string& path)
{
    return Bus::get().detachPath (path);
}

std::vector<std::string> EmuControl::attached()
{
    return Bus::get().attached();
}

bool EmuControl::replug (const std::string& path)
{
    return Bus::get().replug (path);
}

// Changes both the flag that open checks and the node itself. Handles already open are not
// affected.
void EmuControl::setDenied (const std::string& path, bool denied)
{
    Bus::get().withDevice (path,
                           [denied] (Device& d)
                           {
                               d.denied = denied;
                               os::setNodeDenied (d.path, denied);
                           });
}

void EmuControl::failWritesOnOpenHandles (const std::string& path)
{
    Bus::get().withDevice (path,
                           [] (Device& d)
                           {
                               for (auto* h : d.handles)
                                   h->writesFail = true;
                           });
}

// Hits whichever handle of the device starts a read next, and only that one read.
void EmuControl::interruptNextRead (const std::string& path)
{
    Bus::get().withDevice (path, [] (Device& d) { d.interrupt = true; });
}

void EmuControl::failEnumerations (int count)
{
    Bus::get().failEnumerations (count);
}

void EmuControl::setDelayMs (int milliseconds)
{
    Bus::get().change ([=] (SimSettings& s) { s.delayMs = milliseconds; });
}

void EmuControl::setLeaveAfterDoneMs (int milliseconds)
{
    Bus::get().change ([=] (SimSettings& s) { s.leaveAfterDoneMs = milliseconds; });
}

void EmuControl::setRestartMs (int milliseconds)
{
    Bus::get().change ([=] (SimSettings& s) { s.restartMs = milliseconds; });
}

void EmuControl::setReadDelayMs (int milliseconds)
{
    Bus::get().setReadDelay (milliseconds);
}

void EmuControl::setBusyPolls (int polls)
{
    Bus::get().change ([=] (SimSettings& s) { s.busyPolls = polls; });
}

void EmuControl::setRepeatAnswers (bool repeat)
{
    Bus::get().change ([=] (SimSettings& s) { s.repeatAnswers = repeat; });
}

void EmuControl::setSilentAt (int report)
{
    Bus::get().change ([=] (SimSettings& s) { s.silentAt = report; });
}

// The report number counts over the whole bus. A device's own refuseAt overrides this setting for
// the one report it applies to.
void EmuControl::setCodeAt (int report, int code)
{
    Bus::get().change (
        [=] (SimSettings& s)
        {
            s.codeAtReport = report;
            s.codeAtValue = code;
        });
}

std::vector<std::string> EmuControl::traceLines()
{
    return Bus::get().trace();
}

std::vector<klvsim::SectionReceived> EmuControl::received (const std::string& path)
{
    return Bus::get().received (path);
}

int EmuControl::opens (const std::string& path)
{
    return Bus::get().opens (path);
}

int EmuControl::openHandles()
{
    return Bus::get().openHandles();
}

// Calls since the last reset that began while another was using the same handle; 0 means the
// caller kept to hidapi's rule.
int EmuControl::concurrentUses()
{
    return Bus::get().concurrent;
}
} // namespace klvemu

//==============================================================================
// hidapi's functions, as the bridges call them.
using klvemu::Bus;

extern "C"
{
    // Builds the bus now rather than at the first call that needs it. Calling it again changes
    // nothing.
    int hid_init (void)
    {
        Bus::get();
        return 0;
    }

    // The bus, its devices and any open handles stay as they are; a later hid_init finds the same
    // state.
    int hid_exit (void)
    {
        return 0;
    }

    // The vendor and product filters are ignored: all attached devices are listed, and the caller
    // has to choose.
    hid_device_info* hid_enumerate (unsigned short, unsigned short)
    {
        return Bus::get().enumerate();
    }

    void hid_free_enumeration (hid_device_info* devices)
    {
        while (devices != nullptr)
        {
            // Read before the entry is freed, as the link is gone afterwards.
            auto* next = devices->next;
            std::free (devices->path);
            std::free (devices->serial_number);
            std::free (devices->manufacturer_string);
            std::free (devices->product_string);
            std::free (devices);
            devices = next;
        }
    }

    hid_device* hid_open_path (const char* path)
    {
        return Bus::get().open (path);
    }

    void hid_close (hid_device* device)
    {
        if (device == nullptr)
            return;
        // The handle must be off its device's list before it is deleted, or deliver would push a
        // report into freed memory.
        Bus::get().close (device);
        delete device;
    }

    int hid_write (hid_device* device, const unsigned char* data, size_t length)
    {
        return device != nullptr ? Bus::get().write (device, data, length) : -1;
    }

    // A null handle or buffer fails here, before the bus is touched, so no error code is set for
    // it.
    int hid_read_timeout (hid_device* device, unsigned char* data, size_t length, int milliseconds)
    {
        return device != nullptr && data != nullptr ? Bus::get().read (device, data, length, milliseconds)
                                                    : -1;
    }

    int hid_read (hid_device* device, unsigned char* data, size_t length)
    {
        // A negative limit waits until a report arrives or the device goes.
        return hid_read_timeout (device, data, length, -1);
    }
}
