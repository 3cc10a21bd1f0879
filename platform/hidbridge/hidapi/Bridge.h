#pragma once

#include "platform/hidbridge/Bus.h"
#include "platform/hidbridge/CallbackWindow.h"
#include "platform/hidbridge/DeviceAccess.h"
#include "platform/hidbridge/InputQueue.h"
#include "platform/hidbridge/hidapi/NodeLock.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct hid_device_;

namespace hidbridge
{
// The library behind the HID_* calls, on hidapi.
//
// Devices are numbered in the order they are first seen. A watcher thread
// enumerates every 500 ms (and at once after a device fails) and posts the
// arrival and removal messages. A KLV-R4 is claimed (NodeLock) and opened
// twice: a read handle that only its reader thread uses, which queues every
// input report that is ready before it posts one input message each, and a
// write handle that HID_Write uses under the device's write lock. So no
// hidapi handle is ever used by two threads at once. A controller whose reader
// the system refuses stays closed and is tried again at the next look; a
// bridge whose watcher it refuses does not start. A failed read or write
// counts as the device's removal: the handles are closed, and when the node
// is seen again it is a new device, opened afresh and announced. The reports
// it had queued stay readable under its number until taken, as hidraw hands
// out what it read before it reports an error: a controller that answers and
// restarts at once must not lose its last answer.
//
// Threads: the caller's (the program's message thread and its transfer
// worker), the watcher, one reader per open controller. `lock` guards the
// device table, each device's input queue and the callback window.
class Bridge : public Bus
{
public:
    static Bridge& get();

    // hidapi's own set-up and take-down.
    bool initialise() override;
    void finalise() override;

    void setCallback (HWND window, int inputMessage, int arrivalMessage, int removalMessage) override;
    bool start() override;
    void stop() override;

    int enumerate (int* numbers) override;
    int deviceType (int number) override;
    int firmwareVersion (int type, int* buffer, int count) override;
    int input (int number, unsigned char* buffer, int* length) override;
    int write (int number, const unsigned char* data, int length) override;
    int listDevices (HidbridgeDeviceInfo* infos, int capacity);

private:
    Bridge() = default;

    enum class Access
    {
        foreign,  // not ours: never opened
        open,     // a KLV-R4 the program can drive
        denied,   // a KLV-R4 whose node this user may not open
        inUse,    // a KLV-R4 that another process holds
        heldOpen, // a KLV-R4 the system would not open while another program has it open
        unopened, // a KLV-R4 that could not be opened yet (going or coming)
        noThread, // a KLV-R4 the system refused a reader thread: closed, tried again
    };

    struct Device
    {
        std::string path;
        std::string product;
        int number = -1;
        int type = 0;
        int release = 0;
        int firmware = 0;
        Access access = Access::unopened; // changed by the watcher, under `lock`

        std::unique_ptr<NodeLock> claim;
        hid_device_* readHandle = nullptr; // the reader thread's alone
        std::mutex writeLock;
        hid_device_* writeHandle = nullptr; // used under writeLock
        std::thread reader;
        std::atomic<bool> stopReading{false};
        std::atomic<bool> failed{false}; // an I/O error: gone for the program
        InputQueue input;                // guarded by the bridge's lock
    };
    using DevicePtr = std::shared_ptr<Device>;

    struct Seen
    {
        std::string product;
        int type = 0;
        int release = 0;
    };

    struct Changes
    {
        std::vector<DevicePtr> gone, fresh, retry;
    };

    static bool offered (const Device& d);
    static DeviceAccess listedAccess (const Device& d);
    DevicePtr find (int number) const;
    DevicePtr findWithInput (int number) const;
    void depart (const DevicePtr& d);
    void closeAll();
    void watch();
    void refresh (bool announce);
    void closeFailed();
    Changes compareWith (const std::map<std::string, Seen>& seen, bool listed);
    bool enumerateAttached (std::map<std::string, Seen>& seen);
    void tryOpen (Device& d);
    void read (Device& d);
    void readLastReports (Device& d, std::vector<std::vector<unsigned char>>& ready);
    void queue (Device& d, std::vector<std::vector<unsigned char>>& reports);
    void fail (Device& d);
    void close (Device& d);
    void post (CallbackWindow::Event event, WPARAM wParam);

    std::mutex lock;
    std::condition_variable wake;
    std::vector<DevicePtr> devices;
    std::deque<DevicePtr> departed; // gone from the table, input not all taken yet
    int nextNumber = 0;
    CallbackWindow callback;
    bool running = false, stopping = false, refreshWanted = false;
    std::thread watcher;
};
} // namespace hidbridge
