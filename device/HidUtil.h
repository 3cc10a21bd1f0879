#pragma once

#include "device/HidHandler.h"
#include "platform/Window.h"
#include "platform/hidbridge/BridgeMessages.h"

#include <juce_core/juce_core.h>

#include <atomic>

// Low-level access to the controller through the HID library: owns the
// hidden window the library reports to, starts and stops the library, holds
// the number of the open device and turns the library's messages into
// HidHandler calls. One HidUtil can be initialised at a time.
//
// Its one user is HidCtrl; the bridge side of the window and its messages
// is platform/hidbridge/CallbackWindow.h.
//
// Used on the message thread, except writeOutput, which the transfer worker
// calls while notifications go on arriving (deviceNumber is atomic for it).
class HidUtil
{
public:
    HidUtil() = default;
    virtual ~HidUtil();

    // False when the hidden window or the library could not be started (the
    // system refused the library a thread): nothing is then left open.
    bool initialise (HidHandler* handler, int modelIndex);
    void shutdown();

    bool findDevice();
    bool closeDevice();
    int getFirmwareVersion();
    int readInput (unsigned char* buffer, int capacity);
    bool writeOutput (const unsigned char* data, int length);

    // The library's messages, as the program asks for them.
    static constexpr UINT deviceGoneMessage = BridgeMessages::deviceGone;
    static constexpr UINT deviceArrivedMessage = BridgeMessages::deviceArrived;
    static constexpr UINT inputReadyMessage = BridgeMessages::inputReady;

private:
    static LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void handleMessage (UINT message, WPARAM wParam);
    int deviceType() const;

    HidHandler* handler = nullptr;
    int modelIndex = 0;
    HINSTANCE moduleInstance = nullptr;
    HWND window = nullptr;
    std::atomic<int> deviceNumber{-1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidUtil)
};
