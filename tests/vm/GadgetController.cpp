// A KLV-R4 made by the Linux kernel: a USB gadget (configfs, the hid
// function) that the kernel's own host side enumerates, so that usbhid and
// hidraw give it a /dev/hidraw node exactly as a plugged-in controller gets.
// This program builds the gadget, binds it to a UDC (dummy_hcd in the test
// machine), then answers every output report from /dev/hidgN with the
// simulated controller's protocol code, writing each report and answer to a
// trace as the simulated bus does ("OUT hex", "IN hex").
//
// Faults: the KLV_SIM_* variables that the simulated controller reads
// (silent, error code, unplug at a report; busy polls; the delays of the
// restart into the new firmware after Done), and --reset-at N: at report N
// the controller resets, gone from the bus and back with its old version;
// SIGUSR1 resets it at any time.
//
// usage: klv_gadget_controller --udc NAME [--name GADGET] [--product TEXT]
//            [--manufacturer TEXT] [--trace FILE] [--reset-at N] [--passive]
// --passive makes a HID device that never answers (another product, to see
// that only the KLV-R4 is picked). An empty --manufacturer leaves the
// manufacturer string out: the kernel then names the HID device by its
// product alone, and Wine, which presents that name as the product string,
// shows "KLV-R4" rather than "KLV KLV-R4". It runs until SIGTERM, then
// removes the gadget.

#include "tools/simulator/SimController.h"
#include "tools/simulator/SimSettings.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t resetRequested = 0;

void requestStop (int)
{
    stopRequested = 1;
}

void requestReset (int)
{
    resetRequested = 1;
}

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

[[noreturn]] void die (const std::string& what)
{
    std::fprintf (stderr, "klv_gadget_controller: %s: %s\n", what.c_str(), std::strerror (errno));
    std::exit (1);
}

void writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary);
    out << text;
    out.flush();
    if (!out)
        die ("cannot write " + path);
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::string text;
    std::getline (in, text);
    return text;
}

std::string hex (const unsigned char* data, size_t size)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf (pair, sizeof (pair), "%02x", data[i]);
        text += pair;
    }
    return text;
}

// 64-byte input and output reports without report ids, on a vendor usage
// page, as the bridge expects of the controller.
const unsigned char reportDescriptor[] = {
    0x06, 0x00, 0xFF,       // usage page (vendor 0xFF00)
    0x09, 0x01,             // usage 1
    0xA1, 0x01,             // collection (application)
    0x15, 0x00,             //   logical minimum 0
    0x26, 0xFF, 0x00,       //   logical maximum 255
    0x75, 0x08,             //   report size 8
    0x95, 0x40,             //   report count 64
    0x09, 0x01, 0x81, 0x02, //   usage 1, input (data, variable, absolute)
    0x95, 0x40,             //   report count 64
    0x09, 0x01, 0x91, 0x02, //   usage 1, output (data, variable, absolute)
    0xC0,                   // end collection
};

// USB's bcdDevice holds the firmware version as four decimal digits.
std::string bcdFor (int version)
{
    char text[16];
    std::snprintf (text, sizeof (text), "0x%04x",
                   ((version / 1000 % 10) << 12) | ((version / 100 % 10) << 8) | ((version / 10 % 10) << 4) |
                       (version % 10));
    return text;
}

class Gadget
{
public:
    Gadget (std::string gadgetName, std::string udcName, const std::string& product,
            const std::string& manufacturer, int version)
        : dir ("/sys/kernel/config/usb_gadget/" + gadgetName), udc (std::move (udcName))
    {
        if (mkdir (dir.c_str(), 0755) != 0)
            die ("cannot make " + dir + " (is configfs mounted and libcomposite loaded?)");
        writeFile (dir + "/idVendor", "0x1209");
        writeFile (dir + "/idProduct", "0x0001");
        writeFile (dir + "/bcdUSB", "0x0200");
        setVersion (version);
        mkdir ((dir + "/strings/0x409").c_str(), 0755);
        if (!manufacturer.empty())
            writeFile (dir + "/strings/0x409/manufacturer", manufacturer);
        writeFile (dir + "/strings/0x409/product", product);
        writeFile (dir + "/strings/0x409/serialnumber", gadgetName);
        mkdir ((dir + "/configs/c.1").c_str(), 0755);
        writeFile (dir + "/configs/c.1/MaxPower", "100");
        function = dir + "/functions/hid." + gadgetName;
        if (mkdir (function.c_str(), 0755) != 0)
            die ("cannot make " + function + " (is usb_f_hid loaded?)");
        writeFile (function + "/protocol", "0");
        writeFile (function + "/subclass", "0");
        writeFile (function + "/report_length", "64");
        writeFile (function + "/report_desc",
                   std::string ((const char*) reportDescriptor, sizeof (reportDescriptor)));
        link_ = dir + "/configs/c.1/hid." + gadgetName;
        if (symlink (function.c_str(), link_.c_str()) != 0)
            die ("cannot link " + function);
    }

    ~Gadget()
    {
        unbind();
        unlink (link_.c_str());
        rmdir ((dir + "/configs/c.1").c_str());
        rmdir (function.c_str());
        rmdir ((dir + "/strings/0x409").c_str());
        rmdir (dir.c_str());
    }

    void setVersion (int version) { writeFile (dir + "/bcdDevice", bcdFor (version)); }
    void bind() { writeFile (dir + "/UDC", udc); }
    void unbind()
    {
        if (!readFile (dir + "/UDC").empty())
            writeFile (dir + "/UDC", "\n");
    }

    // The character device the hid function made: /dev/hidg plus its minor.
    std::string node() const
    {
        const auto dev = readFile (function + "/dev");
        return "/dev/hidg" + dev.substr (dev.find (':') + 1);
    }

private:
    std::string dir, udc, function, link_;
};

class Trace
{
public:
    explicit Trace (const std::string& path)
    {
        if (!path.empty() && (file = std::fopen (path.c_str(), "a")) == nullptr)
            die ("cannot open " + path);
    }
    ~Trace()
    {
        if (file != nullptr)
            std::fclose (file);
    }
    void line (const std::string& text)
    {
        if (file == nullptr)
            return;
        std::fputs ((text + "\n").c_str(), file);
        std::fflush (file);
    }

private:
    std::FILE* file = nullptr;
};

class Controller
{
public:
    Controller (Gadget& g, Trace& t, const klvsim::SimSettings& s, int resetAt)
        : gadget (g), trace (t), settings (s), resetAtReport (resetAt), version (s.firmwareVersion)
    {
    }

    void run (bool passive)
    {
        plug();
        unsigned char report[64];
        while (stopRequested == 0)
        {
            if (resetRequested != 0)
            {
                resetRequested = 0;
                reset();
            }
            pollfd p{fd, POLLIN, 0};
            if (poll (&p, 1, 200) <= 0)
                continue;
            const auto got = read (fd, report, sizeof (report));
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got < 0)
                die ("cannot read " + gadget.node());
            if (passive)
                continue;

            trace.line ("OUT " + hex (report, (size_t) got));
            if (got != (ssize_t) sizeof (report))
            {
                trace.line ("BADLENGTH " + std::to_string (got));
                continue;
            }
            handle (report);
        }
        unplug();
    }

private:
    void plug()
    {
        gadget.bind();
        // The node appears once the function is bound; reopened after every
        // rebind, as the old file's endpoint state went with the unbind.
        for (int tries = 0; tries < 100 && fd < 0; ++tries)
        {
            fd = open (gadget.node().c_str(), O_RDWR | O_NONBLOCK);
            if (fd < 0)
                sleepMs (20);
        }
        if (fd < 0)
            die ("cannot open " + gadget.node());
        trace.line ("PLUG " + std::to_string (version));
    }

    void unplug()
    {
        if (fd >= 0)
            close (fd);
        fd = -1;
        gadget.unbind();
        trace.line ("UNPLUG");
    }

    // Gone from the bus and back, as after a power glitch: the host sees a
    // removal and a new arrival, and the protocol starts over.
    void reset()
    {
        trace.line ("RESET");
        unplug();
        sleepMs (300);
        protocol = klvsim::SimController (settings.busyPolls);
        plug();
    }

    void handle (const unsigned char* report)
    {
        ++reportNumber;
        if (reportNumber == resetAtReport)
        {
            reset();
            return;
        }

        const auto response = klvsim::respond (protocol, settings, reportNumber, report);
        if (response.leave)
        {
            unplug();
            return;
        }

        for (int i = 0; i < response.copies && !response.answer.empty(); ++i)
            answer (response.answer);

        if (response.restart)
        {
            sleepMs (settings.leaveAfterDoneMs);
            unplug();
            version = response.restartVersion;
            gadget.setVersion (version);
            trace.line ("RESTART " + std::to_string (version));
            sleepMs (settings.restartMs);
            protocol = klvsim::SimController (settings.busyPolls);
            plug();
        }
    }

    void answer (const std::vector<unsigned char>& bytes)
    {
        // The host reads its interrupt endpoint while the node is open; an
        // answer it never takes is dropped after a while, as a controller's
        // would be.
        for (int waited = 0; waited < 5000; waited += 10)
        {
            if (write (fd, bytes.data(), bytes.size()) == (ssize_t) bytes.size())
            {
                trace.line ("IN " + hex (bytes.data(), bytes.size()));
                waitUntilTaken();
                return;
            }
            if (errno != EAGAIN && errno != EINTR)
                break;
            sleepMs (10);
        }
        trace.line ("UNSENT " + hex (bytes.data(), bytes.size()));
    }

    // The hid function is writable again once the host has read the last
    // answer: a restart timed from Done is timed from the host having it.
    void waitUntilTaken()
    {
        pollfd p{fd, POLLOUT, 0};
        poll (&p, 1, 2000);
    }

    Gadget& gadget;
    Trace& trace;
    klvsim::SimSettings settings;
    klvsim::SimController protocol{settings.busyPolls};
    int resetAtReport = 0;
    int version = 0; // the firmware the controller runs, its bcdDevice
    int reportNumber = 0;
    int fd = -1;
};
} // namespace

int main (int argc, char** argv)
{
    std::string udc, name = "klv", product = "KLV-R4", manufacturer = "KLV", tracePath;
    int resetAt = 0;
    bool passive = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--udc" && hasValue)
            udc = argv[++i];
        else if (arg == "--name" && hasValue)
            name = argv[++i];
        else if (arg == "--product" && hasValue)
            product = argv[++i];
        else if (arg == "--manufacturer" && hasValue)
            manufacturer = argv[++i];
        else if (arg == "--trace" && hasValue)
            tracePath = argv[++i];
        else if (arg == "--reset-at" && hasValue)
            resetAt = std::atoi (argv[++i]);
        else if (arg == "--passive")
            passive = true;
        else
        {
            std::fprintf (stderr, "usage: klv_gadget_controller --udc NAME [--name GADGET] [--product TEXT] "
                                  "[--manufacturer TEXT] [--trace FILE] [--reset-at N] [--passive]\n");
            return 2;
        }
    }
    if (udc.empty())
    {
        std::fprintf (stderr, "klv_gadget_controller: --udc is needed\n");
        return 2;
    }

    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    action.sa_handler = requestReset;
    sigaction (SIGUSR1, &action, nullptr);

    const auto settings = klvsim::SimSettings::fromEnvironment();
    Trace trace (tracePath);
    Gadget gadget (name, udc, product, manufacturer, settings.firmwareVersion);
    Controller controller (gadget, trace, settings, resetAt);
    controller.run (passive);
    return 0;
}
