#include "platform/hidbridge/hidapi/Bridge.h"

#include "platform/ThreadStart.h"
#include "platform/hidbridge/hidapi/DeviceTable.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace hidbridge
{
namespace
{
    constexpr int reportSize = 64;
    constexpr size_t maxQueuedReports = InputQueue::capacity;
    constexpr size_t maxDepartedDevices = 8; // whose unread input is kept
    constexpr auto pollInterval = std::chrono::milliseconds (500);
    constexpr int readTimeoutMs = 100;
    constexpr int controllerType = knownProducts[0].deviceType;

    std::string utf8 (const wchar_t* text)
    {
        std::string s;
        for (; text != nullptr && *text != 0; ++text)
        {
            const auto c = (unsigned long) *text;
            if (c < 0x80)
                s += (char) c;
            else if (c < 0x800)
                s += {(char) (0xC0 | (c >> 6)), (char) (0x80 | (c & 0x3F))};
            else if (c < 0x10000)
                s += {(char) (0xE0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3F)),
                      (char) (0x80 | (c & 0x3F))};
            else
                s += {(char) (0xF0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3F)),
                      (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F))};
        }
        return s;
    }

    void copyText (char* target, size_t capacity, const std::string& text)
    {
        std::snprintf (target, capacity, "%s", text.c_str());
    }
} // namespace

Bridge& Bridge::get()
{
    // Never destroyed: a program that exits without HID_Stop must not meet a
    // destroyed watcher thread.
    static auto* b = new Bridge();
    return *b;
}

bool Bridge::initialise()
{
    return hid_init() == 0;
}

void Bridge::finalise()
{
    hid_exit();
}

void Bridge::setCallback (HWND w, int input, int arrival, int removal)
{
    std::lock_guard<std::mutex> l (lock);
    callback.set (w, input, arrival, removal);
}

bool Bridge::start()
{
    {
        std::lock_guard<std::mutex> l (lock);
        if (running)
            return true;
        running = true;
        stopping = refreshWanted = false;
    }
    // The devices already there are known before HID_Start returns, and
    // announced to nobody.
    refresh (false);
    if (platform::startThread (watcher, [this] { watch(); }))
        return true;

    // Without the watcher no arrival, removal or failure would ever be told:
    // nothing stays open.
    closeAll();
    return false;
}

void Bridge::stop()
{
    {
        std::lock_guard<std::mutex> l (lock);
        if (!running)
            return;
        stopping = true;
    }
    wake.notify_all();
    watcher.join();
    closeAll();
}

void Bridge::closeAll()
{
    std::vector<DevicePtr> all;
    {
        std::lock_guard<std::mutex> l (lock);
        all.swap (devices);
        departed.clear();
        running = false;
    }
    for (auto& d : all)
        close (*d);
}

//==============================================================================
bool Bridge::offered (const Device& d)
{
    return d.access == Access::foreign || (d.access == Access::open && !d.failed);
}

Bridge::DevicePtr Bridge::find (int number) const
{
    for (const auto& d : devices)
        if (d->number == number && offered (*d))
            return d;
    return nullptr;
}

// Input is handed out for a device that failed or left too: what it sent
// before it went is still its answer.
Bridge::DevicePtr Bridge::findWithInput (int number) const
{
    for (const auto& d : devices)
        if (d->number == number)
            return d;
    for (const auto& d : departed)
        if (d->number == number)
            return d;
    return nullptr;
}

// Under the lock, as the device leaves the table (its reader may still queue
// a last report before it is joined).
void Bridge::depart (const DevicePtr& d)
{
    if (d->type != controllerType)
        return; // never read
    departed.push_back (d);
    if (departed.size() > maxDepartedDevices)
        departed.pop_front();
}

int Bridge::enumerate (int* numbers)
{
    if (numbers == nullptr)
        return 0;

    std::lock_guard<std::mutex> l (lock);
    int n = 0;
    for (const auto& d : devices)
        if (offered (*d) && n < HIDBRIDGE_MAX_DEVICES)
            numbers[n++] = d->number;
    return n;
}

int Bridge::deviceType (int number)
{
    std::lock_guard<std::mutex> l (lock);
    const auto d = find (number);
    return d != nullptr ? d->type : -1;
}

int Bridge::firmwareVersion (int type, int* buffer, int count)
{
    if (buffer == nullptr || count < 1)
        return 0;

    std::lock_guard<std::mutex> l (lock);
    for (const auto& d : devices)
        if (offered (*d) && d->type == type)
        {
            buffer[0] = d->firmware;
            return 1;
        }
    return 0;
}

int Bridge::input (int number, unsigned char* buffer, int* length)
{
    int capacity = 0;
    if (!InputQueue::startInput (buffer, length, capacity))
        return 0;

    std::lock_guard<std::mutex> l (lock);
    const auto d = findWithInput (number);
    if (d == nullptr || d->input.empty())
        return 0;

    *length = d->input.take (buffer, capacity);
    if (d->input.empty())
        departed.erase (std::remove (departed.begin(), departed.end(), d), departed.end());
    return 1;
}

int Bridge::write (int number, const unsigned char* data, int length)
{
    if (data == nullptr || length <= 0 || length > reportSize)
        return 0;

    DevicePtr d;
    {
        std::lock_guard<std::mutex> l (lock);
        d = find (number);
    }
    if (d == nullptr || d->type != controllerType)
        return 0;

    // hidraw and Windows want the report id first; the controller's reports
    // have none, so it is 0 and the report follows in full.
    unsigned char report[1 + reportSize] = {};
    std::memcpy (report + 1, data, (size_t) length);

    std::unique_lock<std::mutex> io (d->writeLock);
    if (d->writeHandle == nullptr || d->failed)
        return 0;

    int written;
    do
    {
        os::clearError();
        written = hid_write (d->writeHandle, report, sizeof (report));
    } while (written < 0 && os::interrupted());
    io.unlock();

    if (written < 0)
    {
        fail (*d);
        return 0;
    }
    return written == (int) sizeof (report) ? 1 : 0;
}

int Bridge::listDevices (HidbridgeDeviceInfo* infos, int capacity)
{
    std::lock_guard<std::mutex> l (lock);
    for (int i = 0; i < capacity && infos != nullptr && i < (int) devices.size(); ++i)
    {
        const auto& d = *devices[(size_t) i];
        auto& info = infos[i];
        info = {};
        info.number = offered (d) ? d.number : -1;
        info.type = d.type;
        info.releaseNumber = d.release;
        info.firmwareVersion = d.type == controllerType ? d.firmware : 0;
        info.usable = d.access == Access::open && !d.failed ? 1 : 0;
        copyText (info.path, sizeof (info.path), d.path);
        copyText (info.product, sizeof (info.product), d.product);

        const auto access = listedAccess (d);
        info.access = (int) access;
        copyText (info.problem, sizeof (info.problem), problemText (access));
    }
    return (int) devices.size();
}

DeviceAccess Bridge::listedAccess (const Device& d)
{
    if (d.type != controllerType || (d.access == Access::open && !d.failed))
        return DeviceAccess::usable;
    switch (d.access)
    {
        case Access::denied:
            return DeviceAccess::denied;
        case Access::inUse:
            return DeviceAccess::inUse;
        case Access::heldOpen:
            return DeviceAccess::heldOpen;
        case Access::noThread:
            return DeviceAccess::noThread;
        case Access::foreign:
        case Access::open: // failed: going
        case Access::unopened:
            break;
    }
    return DeviceAccess::unopened;
}

//==============================================================================
void Bridge::watch()
{
    os::blockSignals();

    std::unique_lock<std::mutex> l (lock);
    for (;;)
    {
        wake.wait_for (l, pollInterval, [this] { return stopping || refreshWanted; });
        if (stopping)
            return;
        refreshWanted = false;
        l.unlock();
        refresh (true);
        l.lock();
    }
}

bool Bridge::enumerateAttached (std::map<std::string, Seen>& seen)
{
    auto* list = hid_enumerate (0, 0);
    for (auto* info = list; info != nullptr; info = info->next)
        if (info->path != nullptr)
            seen[info->path] = Seen{utf8 (info->product_string), deviceTypeForProduct (info->product_string),
                                    (int) info->release_number};
    hid_free_enumeration (list);
    return list != nullptr;
}

// Runs on the watcher thread (and once in start).
void Bridge::refresh (bool announce)
{
    closeFailed();

    // hidapi answers "nothing attached" and "could not enumerate" alike: an
    // empty answer never takes away an open controller, whose own reads tell
    // when it is really gone.
    std::map<std::string, Seen> seen;
    const bool listed = enumerateAttached (seen);
    const auto changes = compareWith (seen, listed);

    for (auto& d : changes.gone)
    {
        const bool wasOffered = offered (*d);
        close (*d);
        if (announce && wasOffered)
            post (CallbackWindow::Event::removal, (WPARAM) d->number);
    }

    bool arrived = false;
    for (auto& d : changes.retry)
    {
        tryOpen (*d);
        arrived = arrived || d->access == Access::open;
    }
    for (auto& d : changes.fresh)
    {
        // Only the controller is opened: other HID devices are not ours.
        if (d->type == controllerType)
            tryOpen (*d);

        std::lock_guard<std::mutex> l (lock);
        devices.push_back (d);
        arrived = arrived || offered (*d);
    }

    if (announce && arrived)
        post (CallbackWindow::Event::arrival, 0);
}

// Devices whose reads or writes failed are gone for the program already
// (fail() posted their removal); their nodes, if still there, come back as
// new devices.
void Bridge::closeFailed()
{
    std::vector<DevicePtr> failed;
    {
        std::lock_guard<std::mutex> l (lock);
        for (auto it = devices.begin(); it != devices.end();)
        {
            if ((*it)->failed)
            {
                failed.push_back (*it);
                depart (*it);
                it = devices.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    for (auto& d : failed)
        close (*d);
}

// Takes the devices that are gone out of the table, and sorts out the
// controllers to open again and the devices seen for the first time.
Bridge::Changes Bridge::compareWith (const std::map<std::string, Seen>& seen, bool listed)
{
    Changes changes;
    std::lock_guard<std::mutex> l (lock);
    for (auto it = devices.begin(); it != devices.end();)
    {
        const bool keep = seen.count ((*it)->path) != 0 || (!listed && (*it)->access == Access::open);
        if (keep)
        {
            if ((*it)->type == controllerType && (*it)->access != Access::open)
                changes.retry.push_back (*it);
            ++it;
        }
        else
        {
            changes.gone.push_back (*it);
            depart (*it);
            it = devices.erase (it);
        }
    }

    for (const auto& [path, s] : seen)
        if (std::none_of (devices.begin(), devices.end(),
                          [&p = path] (const auto& d) { return d->path == p; }))
        {
            auto d = std::make_shared<Device>();
            d->path = path;
            d->product = s.product;
            d->number = nextNumber++;
            d->type = s.type;
            d->release = s.release;
            d->firmware = firmwareVersionFromBcd ((unsigned short) s.release);
            d->access = d->type == controllerType ? Access::unopened : Access::foreign;
            changes.fresh.push_back (d);
        }
    return changes;
}

void Bridge::tryOpen (Device& d)
{
    std::unique_ptr<NodeLock> claim;
    Access result = Access::unopened;
    switch (NodeLock::acquire (d.path, claim))
    {
        case NodeLock::Result::denied:
            result = Access::denied;
            break;
        case NodeLock::Result::inUse:
            result = Access::inUse;
            break;
        case NodeLock::Result::gone:
            break;
        case NodeLock::Result::claimed:
        {
            os::clearError();
            hid_device* reading = hid_open_path (d.path.c_str());
            const auto failure = reading == nullptr ? os::openFailure() : os::OpenFailure::other;
            hid_device* writing = reading != nullptr ? hid_open_path (d.path.c_str()) : nullptr;
            if (writing == nullptr)
            {
                if (reading != nullptr)
                    hid_close (reading);
                result = failure == os::OpenFailure::denied     ? Access::denied
                         : failure == os::OpenFailure::heldOpen ? Access::heldOpen
                                                                : Access::unopened;
                break;
            }

            d.claim = std::move (claim);
            d.readHandle = reading;
            {
                std::lock_guard<std::mutex> io (d.writeLock);
                d.writeHandle = writing;
            }
            d.stopReading = false;
            if (platform::startThread (d.reader, [this, &d] { read (d); }))
            {
                result = Access::open;
                break;
            }
            close (d);
            result = Access::noThread;
            break;
        }
    }

    std::lock_guard<std::mutex> l (lock);
    d.access = result;
}

void Bridge::read (Device& d)
{
    os::blockSignals();

    // Every report that is ready is queued before the first of them is
    // announced: whoever takes one answer then finds the ones that came with
    // it already queued, not arriving later.
    std::vector<std::vector<unsigned char>> ready;
    unsigned char buffer[reportSize];
    while (!d.stopReading)
    {
        os::clearError();
        const int n =
            hid_read_timeout (d.readHandle, buffer, sizeof (buffer), ready.empty() ? readTimeoutMs : 0);
        if (n < 0 && os::interrupted())
            continue; // a signal, not the device
        if (n > 0)
            ready.emplace_back (buffer, buffer + n);
        if (n > 0 && ready.size() < maxQueuedReports)
            continue;

        // What was read before a failure is the device's last word: queued
        // and announced before its removal.
        if (n < 0)
            readLastReports (d, ready);
        queue (d, ready);
        if (n < 0)
        {
            fail (d);
            return;
        }
    }
    queue (d, ready);
}

// After a failed read: the reports the device sent before it went.
void Bridge::readLastReports (Device& d, std::vector<std::vector<unsigned char>>& ready)
{
    if (!os::lastReportsReadableAfterFailure)
        return;
    unsigned char buffer[reportSize];
    while (ready.size() < maxQueuedReports)
    {
        const int n = hid_read_timeout (d.readHandle, buffer, sizeof (buffer), -1);
        if (n <= 0)
            return;
        ready.emplace_back (buffer, buffer + n);
    }
}

void Bridge::queue (Device& d, std::vector<std::vector<unsigned char>>& reports)
{
    if (reports.empty())
        return;
    std::vector<Post> posts;
    {
        std::lock_guard<std::mutex> l (lock);
        for (auto& r : reports)
        {
            d.input.push (std::move (r));
            callback.add (posts, CallbackWindow::Event::input, (WPARAM) d.number);
        }
    }
    for (const auto& p : posts)
        p.send();
    reports.clear();
}

// Any thread: the device is gone for the program at once; the watcher closes
// it and looks for its node again.
void Bridge::fail (Device& d)
{
    {
        std::lock_guard<std::mutex> l (lock);
        if (d.failed.exchange (true))
            return;
        refreshWanted = true;
    }
    post (CallbackWindow::Event::removal, (WPARAM) d.number);
    wake.notify_all();
}

void Bridge::close (Device& d)
{
    d.stopReading = true;
    if (d.reader.joinable())
        d.reader.join();

    if (d.readHandle != nullptr)
        hid_close (d.readHandle);
    d.readHandle = nullptr;

    {
        std::lock_guard<std::mutex> io (d.writeLock);
        if (d.writeHandle != nullptr)
            hid_close (d.writeHandle);
        d.writeHandle = nullptr;
    }
    d.claim.reset();
}

void Bridge::post (CallbackWindow::Event event, WPARAM wParam)
{
    std::optional<Post> p;
    {
        std::lock_guard<std::mutex> l (lock);
        p = callback.post (event, wParam);
    }
    if (p)
        p->send();
}
} // namespace hidbridge
