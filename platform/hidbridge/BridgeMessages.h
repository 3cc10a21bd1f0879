#pragma once

// The three messages the program asks the bridge to post (HID_SetCallback):
// the program's hidden window and klvupd take the same numbers. wParam is
// the device number for the first and the last.
namespace BridgeMessages
{
constexpr unsigned deviceGone = 1025;    // WM_USER + 1
constexpr unsigned deviceArrived = 1026; // WM_USER + 2
constexpr unsigned inputReady = 1027;    // WM_USER + 3
} // namespace BridgeMessages
