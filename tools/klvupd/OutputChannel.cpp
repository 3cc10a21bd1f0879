#include "tools/klvupd/OutputChannel.h"

#include "tools/klvupd/System.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct OutputChannel::State
{
    struct Item
    {
        std::string text;
        int key;
    };

    const int fd;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> queue;
    bool writing = false, closing = false;
    bool writer = false; // set once, before the channel is used
    std::atomic<bool> gone{false};

    explicit State (int f) : fd (f) {}

    // Runs on the writer thread until the channel closes or the stream is gone.
    void run()
    {
        std::unique_lock<std::mutex> l (lock);
        for (;;)
        {
            changed.wait (l, [this] { return closing || !queue.empty(); });
            // An empty queue here means closing, so text queued before the close is still written
            // first.
            if (queue.empty())
                return;

            std::string batch;
            for (auto& item : queue)
                batch += item.text;
            queue.clear();
            writing = true;

            // A stalled reader can block the write for long; holding the lock meanwhile would
            // block write() and drain() too.
            l.unlock();
            const bool written = writeAll (batch);
            l.lock();

            writing = false;
            if (!written)
            {
                gone = true;
                queue.clear();
            }
            changed.notify_all();
            if (!written)
                return;
        }
    }

    bool writeAll (const std::string& text) const { return System::writeAll (fd, text); }
};

OutputChannel::OutputChannel (int fileDescriptor) : state (std::make_shared<State> (fileDescriptor))
{
    std::thread writer;
    state->writer = System::startQuietThread (writer, [s = state] { s->run(); });
    if (state->writer)
        writer.detach();
}

OutputChannel::~OutputChannel()
{
    std::lock_guard<std::mutex> l (state->lock);
    state->closing = true;
    state->changed.notify_all();
}

void OutputChannel::write (std::string text, int key)
{
    std::lock_guard<std::mutex> l (state->lock);
    if (state->gone)
        return;

    if (!state->writer)
    {
        state->gone = !state->writeAll (text);
        return;
    }

    if (key >= 0)
    {
        for (auto it = state->queue.rbegin(); it != state->queue.rend() && it->key >= 0; ++it)
            if (it->key == key)
            {
                it->text = std::move (text);
                return;
            }
    }

    state->queue.push_back ({std::move (text), key});
    state->changed.notify_all();
}

// giveUp runs with the lock held, so it must not write to this channel. A stream that is gone
// counts as drained.
bool OutputChannel::drain (const std::function<bool()>& giveUp,
                           std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> l (state->lock);
    for (;;)
    {
        if (state->gone || (state->queue.empty() && !state->writing))
            return true;
        if (giveUp() || std::chrono::steady_clock::now() >= deadline)
            return false;
        state->changed.wait_for (l, std::chrono::milliseconds (50));
    }
}

bool OutputChannel::isGone() const
{
    return state->gone;
}

bool OutputChannel::hasWriter() const
{
    return state->writer;
}
