#pragma once

// Notifications from the device link (HidCtrl), all called on the message
// thread; MainComponent implements them.
// Nobody deletes an object through this interface, so it has no virtual
// destructor; the protected one keeps it that way.
class HidHandler
{
public:
    virtual void deviceRemoved() = 0;
    virtual void deviceArrived() = 0;
    virtual void inputReportReceived() = 0;

protected:
    ~HidHandler() = default;
};
