// libhidbridge.so for real devices, on hidapi's hidraw backend.
//
// Devices are numbered in the order they are first seen and keep their
// number while attached. A watcher thread compares enumerations every 500 ms
// and posts the arrival and removal messages; each KLV-R4 is opened and has a
// reader thread that queues its input reports (a bounded queue) and posts
// one input message per report.
#include "platform/Window.h"
#include "platform/hidbridge/hidapi/DeviceTable.h"
#include "platform/hidbridge/hidbridge.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int reportSize = 64;
constexpr size_t maxQueuedReports = 64;
constexpr auto pollInterval = std::chrono::milliseconds (500);
constexpr int readTimeoutMs = 100;

struct Found
{
    int type;
    int firmware;
};

struct Device
{
    std::string path;
    int number = -1;
    int type = 0;
    int firmware = 0;

    std::mutex io; // keeps the handle alive while a write uses it
    hid_device* handle = nullptr;
    std::thread reader;
    std::atomic<bool> stopReading{false};
    std::deque<std::vector<unsigned char>> input; // guarded by the bridge's lock
};

class Bridge
{
public:
    void setCallback (HWND w, int input, int arrival, int removal)
    {
        std::lock_guard<std::mutex> l (lock);
        window = w;
        inputMessage = input;
        arrivalMessage = arrival;
        removalMessage = removal;
    }

    void start()
    {
        {
            std::lock_guard<std::mutex> l (lock);
            if (running)
                return;
            running = true;
            stopping = false;
        }
        // The devices already there are known before HID_Start returns, and
        // announced to nobody.
        refresh (false);
        watcher = std::thread ([this] { watch(); });
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> l (lock);
            if (!running)
                return;
            stopping = true;
        }
        wake.notify_all();
        watcher.join();

        std::vector<std::shared_ptr<Device>> all;
        {
            std::lock_guard<std::mutex> l (lock);
            all.swap (devices);
            running = false;
        }
        for (auto& d : all)
            close (*d);
    }

    int enumerate (int* numbers)
    {
        if (numbers == nullptr)
            return 0;
        std::lock_guard<std::mutex> l (lock);
        const int n = (int) std::min<size_t> (devices.size(), HIDBRIDGE_MAX_DEVICES);
        for (int i = 0; i < n; ++i)
            numbers[i] = devices[(size_t) i]->number;
        return n;
    }

    int deviceType (int number)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto d = find (number);
        return d != nullptr ? d->type : -1;
    }

    int firmwareVersion (int type, int* buffer, int count)
    {
        if (buffer == nullptr || count < 1)
            return 0;
        std::lock_guard<std::mutex> l (lock);
        for (const auto& d : devices)
            if (d->type == type)
            {
                buffer[0] = d->firmware;
                return 1;
            }
        return 0;
    }

    int input (int number, unsigned char* buffer, int* length)
    {
        if (length == nullptr)
            return 0;
        const int capacity = *length;
        *length = 0;
        if (buffer == nullptr || capacity <= 0)
            return 0;

        std::lock_guard<std::mutex> l (lock);
        const auto d = find (number);
        if (d == nullptr || d->input.empty())
            return 0;

        const auto report = std::move (d->input.front());
        d->input.pop_front();
        *length = std::min (capacity, (int) report.size());
        std::memcpy (buffer, report.data(), (size_t) *length);
        return 1;
    }

    int write (int number, const unsigned char* data, int length)
    {
        if (data == nullptr || length <= 0 || length > reportSize)
            return 0;

        std::shared_ptr<Device> d;
        {
            std::lock_guard<std::mutex> l (lock);
            d = find (number);
        }
        if (d == nullptr)
            return 0;

        // hidraw wants the report id first; the controller's reports have none.
        unsigned char report[1 + reportSize] = {};
        std::memcpy (report + 1, data, (size_t) length);

        std::lock_guard<std::mutex> io (d->io);
        return d->handle != nullptr && hid_write (d->handle, report, sizeof (report)) == (int) sizeof (report)
                   ? 1
                   : 0;
    }

private:
    std::shared_ptr<Device> find (int number) const
    {
        for (const auto& d : devices)
            if (d->number == number)
                return d;
        return nullptr;
    }

    void watch()
    {
        std::unique_lock<std::mutex> l (lock);
        while (!wake.wait_for (l, pollInterval, [this] { return stopping; }))
        {
            l.unlock();
            refresh (true);
            l.lock();
        }
    }

    static std::map<std::string, Found> enumerateAttached()
    {
        std::map<std::string, Found> found;
        auto* list = hid_enumerate (0, 0);
        for (auto* info = list; info != nullptr; info = info->next)
            if (info->path != nullptr)
                found.emplace (info->path, Found{hidbridge::deviceTypeForProduct (info->product_string),
                                                 hidbridge::firmwareVersionFromBcd (info->release_number)});
        hid_free_enumeration (list);
        return found;
    }

    // Runs on the watcher thread (and once in start).
    void refresh (bool announce)
    {
        const auto found = enumerateAttached();

        std::vector<std::shared_ptr<Device>> gone, arrived;
        {
            std::lock_guard<std::mutex> l (lock);
            for (auto it = devices.begin(); it != devices.end();)
            {
                if (found.count ((*it)->path) == 0)
                {
                    gone.push_back (*it);
                    it = devices.erase (it);
                }
                else
                {
                    ++it;
                }
            }

            for (const auto& [path, f] : found)
                if (std::none_of (devices.begin(), devices.end(),
                                  [&] (const auto& d) { return d->path == path; }))
                {
                    auto d = std::make_shared<Device>();
                    d->path = path;
                    d->number = nextNumber++;
                    d->type = f.type;
                    d->firmware = f.firmware;
                    arrived.push_back (d);
                }
        }

        for (auto& d : gone)
        {
            close (*d);
            if (announce)
                post (removalMessage, (WPARAM) d->number);
        }

        for (auto& d : arrived)
        {
            // Only the controller is opened: other HID devices are not ours.
            if (d->type != hidbridge::otherDeviceType)
                open (d);

            std::lock_guard<std::mutex> l (lock);
            devices.push_back (d);
        }

        if (announce && !arrived.empty())
            post (arrivalMessage, 0);
    }

    void open (const std::shared_ptr<Device>& d)
    {
        d->handle = hid_open_path (d->path.c_str());
        if (d->handle == nullptr)
            return; // no permission (see the udev rule) or gone again: writes fail

        d->reader = std::thread ([this, raw = d.get()] { read (*raw); });
    }

    void read (Device& d)
    {
        unsigned char buffer[reportSize];
        while (!d.stopReading)
        {
            const int n = hid_read_timeout (d.handle, buffer, sizeof (buffer), readTimeoutMs);
            if (n < 0)
                break; // unplugged: the watcher will notice
            if (n == 0)
                continue;

            {
                std::lock_guard<std::mutex> l (lock);
                if (d.input.size() >= maxQueuedReports)
                    d.input.pop_front();
                d.input.emplace_back (buffer, buffer + n);
            }
            post (inputMessage, (WPARAM) d.number);
        }
    }

    void close (Device& d)
    {
        d.stopReading = true;
        if (d.reader.joinable())
            d.reader.join();

        std::lock_guard<std::mutex> io (d.io);
        if (d.handle != nullptr)
            hid_close (d.handle);
        d.handle = nullptr;
    }

    void post (int message, WPARAM wParam)
    {
        HWND w;
        {
            std::lock_guard<std::mutex> l (lock);
            w = window;
        }
        if (w != nullptr)
            PostMessageA (w, (UINT) message, wParam, 0);
    }

    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::shared_ptr<Device>> devices;
    int nextNumber = 0;
    HWND window = nullptr;
    int inputMessage = 0, arrivalMessage = 0, removalMessage = 0;
    bool running = false, stopping = false;
    std::thread watcher;
};

Bridge& bridge()
{
    // Never destroyed: a program that exits without HID_Stop must not meet a
    // destroyed watcher thread.
    static auto* b = new Bridge();
    return *b;
}
} // namespace

int HID_Initialize (void*)
{
    return hid_init() == 0 ? 1 : 0;
}

int HID_SetCallback (void* window, int inputMessage, int arrivalMessage, int removalMessage)
{
    bridge().setCallback (static_cast<HWND> (window), inputMessage, arrivalMessage, removalMessage);
    return 1;
}

int HID_Start()
{
    bridge().start();
    return 1;
}

int HID_Stop()
{
    bridge().stop();
    return 1;
}

int HID_Finalize()
{
    bridge().stop();
    hid_exit();
    return 1;
}

int HID_EnumHIDno (int* deviceNumbers)
{
    return bridge().enumerate (deviceNumbers);
}

int HID_GetDeviceType (int deviceNumber)
{
    return bridge().deviceType (deviceNumber);
}

int HID_GetFirmwareVersion (int deviceType, int* buffer, int count)
{
    return bridge().firmwareVersion (deviceType, buffer, count);
}

int HID_Input (int deviceNumber, unsigned char* buffer, int* length)
{
    return bridge().input (deviceNumber, buffer, length);
}

int HID_Write (int deviceNumber, const unsigned char* data, int length)
{
    return bridge().write (deviceNumber, data, length);
}
