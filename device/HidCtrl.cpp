#include "device/HidCtrl.h"

#include <cstring>

HidCtrl::~HidCtrl()
{
    close();
}

bool HidCtrl::open (HidHandler* newHandler, int modelIndex)
{
    close();

    handler = newHandler;
    util = std::make_unique<HidUtil>();

    connectionState = disconnected;
    firmwareVersion = 0;
    std::memset (lastReport, 0, sizeof (lastReport));
    lastReportLength = 0;

    if (!util->initialise (this, modelIndex))
    {
        close();
        return false;
    }

    // Having no device yet still counts as success: the link is up, and deviceArrived reports one
    // later.
    connectionState = findDevice() ? connected : disconnected;
    if (connectionState == connected)
        refreshFromDevice();

    return true;
}

void HidCtrl::close()
{
    handler = nullptr;
    if (util != nullptr)
    {
        util->shutdown();
        util = nullptr;
    }
}

bool HidCtrl::write (const unsigned char* data, int length)
{
    // Never turns a state that the message thread has just set to 0 back
    // into 2: the device it was for is gone.
    int state = connectionState;
    // A failed exchange reloads state, so a disconnect in between is seen by the next pass.
    do
    {
        if (state == disconnected)
            return false;
    } while (!connectionState.compare_exchange_weak (state, inUse));

    return util != nullptr && util->writeOutput (data, length);
}

void HidCtrl::deviceRemoved()
{
    // A removal ends an inUse link even if another KLV-R4 is attached. A link not yet written to
    // moves to another device if there is one, and the handler then hears deviceArrived instead of
    // deviceRemoved.
    const int state = connectionState;
    if (state == inUse)
        connectionState = disconnected;
    else if (state == connected)
        connectionState = findDevice() ? connected : disconnected;

    if (connectionState != disconnected)
    {
        refreshFromDevice();
        if (handler != nullptr)
            handler->deviceArrived();
    }
    else
    {
        forgetDevice();
        if (handler != nullptr)
            handler->deviceRemoved();
    }
}

void HidCtrl::deviceArrived()
{
    connectionState = connected;
    refreshFromDevice();
    if (handler != nullptr)
        handler->deviceArrived();
}

void HidCtrl::inputReportReceived()
{
    // readInput returns 0 to 256, so the copy fits. With length 0 the old bytes stay and the
    // handler is still called.
    unsigned char report[reportCapacity] = {};
    const int length = readInput (report, reportCapacity);

    // Only the new report's bytes change; the rest keep the earlier report's.
    std::memcpy (lastReport, report, (size_t) length);
    lastReportLength = length;

    if (handler != nullptr)
        handler->inputReportReceived();
}

void HidCtrl::readQueuedInput (const std::function<void (const unsigned char*, int)>& take)
{
    unsigned char report[reportCapacity];
    for (int length; (length = readInput (report, reportCapacity)) > 0;)
        take (report, length);
}

void HidCtrl::dropQueuedInput()
{
    readQueuedInput ([] (const unsigned char*, int) {});
}

bool HidCtrl::findDevice()
{
    return util != nullptr && util->findDevice();
}

int HidCtrl::readFirmwareVersion()
{
    return util != nullptr ? util->getFirmwareVersion() : 0;
}

int HidCtrl::readInput (unsigned char* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;

    std::memset (buffer, 0, (size_t) capacity);
    return util != nullptr ? util->readInput (buffer, capacity) : 0;
}

void HidCtrl::refreshFromDevice()
{
    firmwareVersion = readFirmwareVersion();
    lastReportLength = readInput (lastReport, reportCapacity);
}

void HidCtrl::forgetDevice()
{
    firmwareVersion = 0;
    std::memset (lastReport, 0, sizeof (lastReport));
    lastReportLength = 0;
}
