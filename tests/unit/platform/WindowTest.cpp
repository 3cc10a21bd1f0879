/*
 * Posts messages to a hidden window and checks how they arrive: in order, on the message thread,
 * and not at all once the window is gone. For each test the fixture registers a class and creates
 * a window whose procedure records what it gets in the fixture's vector. Posting only queues, so a
 * test has to run the message pump before it looks at the vector.
 */
#include "platform/Window.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Received
{
    UINT message;
    WPARAM wParam;
    bool onMessageThread;
};

// A window procedure is a plain function without access to the fixture, so it reaches the running
// test's vector through this pointer. While it is null, messages are handled but not recorded.
std::vector<Received>* received = nullptr;

LRESULT CALLBACK recordingProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Nothing is filtered out, so the exact counts in the tests hold only while the window
    // receives nothing but the posted messages.
    if (received != nullptr)
        received->push_back ({message, wParam, juce::MessageManager::existsAndIsCurrentThread()});
    return DefWindowProcA (window, message, wParam, lParam);
}

constexpr const char* testClass = "KLV_TEST_WINDOW";
} // namespace

// The hidden-window seam as the device link uses it: messages posted from
// other threads reach the window procedure on the message thread.
class WindowSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        received = &messages;
        WNDCLASSA c{};
        c.lpfnWndProc = recordingProcedure;
        c.hInstance = GetModuleHandleA (nullptr);
        c.lpszClassName = testClass;
        ASSERT_NE (RegisterClassA (&c), 0);
        window = CreateWindowExA (0, testClass, testClass, WS_OVERLAPPEDWINDOW | WS_DISABLED, 0, 0, 10, 10,
                                  nullptr, nullptr, c.hInstance, nullptr);
        ASSERT_NE (window, nullptr);
    }

    void TearDown() override
    {
        // The window goes before its class, because a class that still has windows cannot be
        // unregistered. Some tests have already destroyed the window, so the result is not
        // checked.
        DestroyWindow (window);
        UnregisterClassA (testClass, GetModuleHandleA (nullptr));
        pumpPending();
        // Cleared after the last pumping, since the vector disappears with the fixture.
        received = nullptr;
    }

    std::vector<Received> messages;
    HWND window = nullptr;
};

TEST_F (WindowSeamTest, MessagesFromAnotherThreadArriveInOrderOnTheMessageThread)
{
    constexpr int count = 1000;
    std::thread poster (
        [this]
        {
            for (int i = 0; i < count; ++i)
                PostMessageA (window, WM_USER + 3, (WPARAM) i, 0);
        });
    // Joining before pumping means that all 1000 messages must fit in the queue at once.
    poster.join();

    ASSERT_TRUE (pumpUntil ([&] { return messages.size() == count; }));
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (messages[(size_t) i].wParam, (WPARAM) i);
        EXPECT_TRUE (messages[(size_t) i].onMessageThread);
    }
}

TEST_F (WindowSeamTest, NothingIsDeliveredAfterDestroyWindow)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (PostMessageA (window, WM_USER + 1, (WPARAM) i, 0));

    // The ten messages were accepted but not yet pumped, so destroying the window has to discard
    // them.
    EXPECT_TRUE (DestroyWindow (window));
    EXPECT_FALSE (PostMessageA (window, WM_USER + 1, 99, 0));
    EXPECT_FALSE (DestroyWindow (window));

    ASSERT_TRUE (pumpPending());
    EXPECT_TRUE (messages.empty());
}

TEST_F (WindowSeamTest, AWindowDestroyedByItsOwnMessageGetsNoMore)
{
    // A procedure that destroys its window (as a shutdown from a handler
    // does) must not be handed the messages queued behind.
    static HWND target = nullptr;
    // Static because a lambda used as a window procedure cannot capture. The count is reset below,
    // as statics keep their value if the test is repeated in one process.
    static int calls = 0;
    target = window;
    calls = 0;
    WNDCLASSA c{};
    c.lpfnWndProc = [] (HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT
    {
        ++calls;
        DestroyWindow (target);
        return DefWindowProcA (w, m, wp, lp);
    };
    c.lpszClassName = "KLV_TEST_SELF_DESTROYING";
    ASSERT_NE (RegisterClassA (&c), 0);
    target = CreateWindowExA (0, c.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    for (int i = 0; i < 5; ++i)
        PostMessageA (target, WM_USER + 2, 0, 0);
    ASSERT_TRUE (pumpPending());
    // Five were posted; the first call destroys the window and the other four are dropped.
    EXPECT_EQ (calls, 1);
    UnregisterClassA (c.lpszClassName, nullptr);
}

TEST_F (WindowSeamTest, AFullQueueRefusesAndOtherWorkRunsBetweenMessages)
{
    int accepted = 0;
    // Nothing is pumped here, so the loop ends only when the queue is full and refuses a post.
    while (PostMessageA (window, WM_USER + 3, 0, 0))
        ++accepted;
    EXPECT_GT (accepted, 0);

    auto seenByOtherWork = std::make_shared<int> (-1);
    // Notes how many messages had arrived when it ran; -1 means that it has not run yet.
    juce::MessageManager::callAsync ([this, seenByOtherWork] { *seenByOtherWork = (int) messages.size(); });

    ASSERT_TRUE (pumpUntil ([&] { return (int) messages.size() == accepted && *seenByOtherWork >= 0; }));
    // The callback was queued after every accepted message, yet must run before the last one is
    // delivered, so a full queue may not be drained in one go.
    EXPECT_LT (*seenByOtherWork, accepted);

    // Drained, it takes messages again.
    EXPECT_TRUE (PostMessageA (window, WM_USER + 3, 7, 0));
    ASSERT_TRUE (pumpUntil ([&] { return (int) messages.size() == accepted + 1; }));
}

TEST_F (WindowSeamTest, ClassesAndWindowsFollowTheirRegistration)
{
    WNDCLASSA c{};
    c.lpfnWndProc = recordingProcedure;
    c.lpszClassName = testClass;
    EXPECT_EQ (RegisterClassA (&c), 0); // already registered

    EXPECT_EQ (
        CreateWindowExA (0, "KLV_NO_SUCH_CLASS", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_FALSE (PostMessageA (nullptr, WM_USER + 1, 0, 0));
    EXPECT_NE (GetModuleHandleA (nullptr), nullptr);
}
