#include <windows.h>

#include "platform/win32/WineRepaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
namespace
{
    // Flushes the pending repaints of every window (the main window and an
    // open language list) at about the rate of a display's vertical blank.
    class WineRepaintTimer : private juce::Timer, private juce::DeletedAtShutdown
    {
    public:
        WineRepaintTimer() { startTimerHz (refreshesPerSecond); }
        ~WineRepaintTimer() override { stopTimer(); }

    private:
        static constexpr int refreshesPerSecond = 60;

        void timerCallback() override
        {
            // A flush may dispatch messages that close a window, so the peer
            // list is read afresh at each step.
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                if (auto* peer = juce::ComponentPeer::getPeer (i))
                    peer->performAnyPendingRepaintsNow();
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WineRepaintTimer)
    };
} // namespace

bool runningUnderWine()
{
    // Wine's ntdll exports wine_get_version; Windows' does not.
    const HMODULE ntdll = GetModuleHandleA ("ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}

void flushRepaintsUnderWine()
{
    static bool started = false;
    if (started || !runningUnderWine())
        return;

    started = true;
    new WineRepaintTimer(); // owned and deleted by JUCE's DeletedAtShutdown list
}
} // namespace platform
