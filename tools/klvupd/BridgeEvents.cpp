#include "tools/klvupd/BridgeEvents.h"

BridgeEvents* BridgeEvents::instance = nullptr;

BridgeEvents::BridgeEvents()
{
    instance = this;
}

BridgeEvents::~BridgeEvents()
{
    // With no instance PostMessageA returns FALSE.
    instance = nullptr;
}

std::shared_ptr<AnswerHandOff> BridgeEvents::mailbox (int number)
{
    std::lock_guard<std::mutex> l (lock);
    auto& box = mailboxes[number];
    if (box == nullptr)
    {
        box = std::make_shared<AnswerHandOff>();
        if (stopping)
            box->stop();
    }
    return box;
}

void BridgeEvents::post (unsigned message, std::uintptr_t deviceNumber)
{
    std::shared_ptr<AnswerHandOff> box;
    {
        std::lock_guard<std::mutex> l (lock);
        if (message != inputMessage)
        {
            ++changes;
            busChanged.notify_all();
        }
        if (message == arrivalMessage)
            return;
        const auto it = mailboxes.find ((int) deviceNumber);
        if (it == mailboxes.end())
            return; // nobody waits on that device
        box = it->second;
    }

    if (message == inputMessage)
        box->inputAnnounced();
    else
        box->deviceChanged(); // gone for good: a controller that comes back is a new device
}

uint64_t BridgeEvents::busChanges()
{
    std::lock_guard<std::mutex> l (lock);
    return changes;
}

uint64_t BridgeEvents::waitForBusChange (uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> l (lock);
    // The predicate is tested before sleeping, so a change made since seen was read is not lost:
    // seen 4 with changes at 5 returns 5 at once.
    busChanged.wait_until (l, deadline, [&] { return changes != seen || stopping; });
    return changes;
}

void BridgeEvents::stop()
{
    std::map<int, std::shared_ptr<AnswerHandOff>> boxes;
    {
        std::lock_guard<std::mutex> l (lock);
        stopping = true;
        boxes = mailboxes;
    }
    busChanged.notify_all();

    for (auto& [number, box] : boxes)
        box->stop();
}

bool BridgeEvents::isStopping()
{
    std::lock_guard<std::mutex> l (lock);
    return stopping;
}
