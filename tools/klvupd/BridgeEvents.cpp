#include "tools/klvupd/BridgeEvents.h"

BridgeEvents* BridgeEvents::instance = nullptr;

BridgeEvents::BridgeEvents()
{
    instance = this;
}

BridgeEvents::~BridgeEvents()
{
    instance = nullptr;
}

std::shared_ptr<BridgeEvents::Mailbox> BridgeEvents::mailbox (int number)
{
    std::lock_guard<std::mutex> l (lock);
    auto& box = mailboxes[number];
    if (box == nullptr)
    {
        box = std::make_shared<Mailbox>();
        box->stopping = stopping;
    }
    return box;
}

void BridgeEvents::post (unsigned message, std::uintptr_t deviceNumber)
{
    std::shared_ptr<Mailbox> box;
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

    {
        std::lock_guard<std::mutex> l (box->lock);
        if (message == inputMessage)
            ++box->pendingInputs;
        else
            box->removed = true;
    }
    box->changed.notify_one();
}

uint64_t BridgeEvents::busChanges()
{
    std::lock_guard<std::mutex> l (lock);
    return changes;
}

uint64_t BridgeEvents::waitForBusChange (uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> l (lock);
    busChanged.wait_until (l, deadline, [&] { return changes != seen || stopping; });
    return changes;
}

void BridgeEvents::stop()
{
    std::map<int, std::shared_ptr<Mailbox>> boxes;
    {
        std::lock_guard<std::mutex> l (lock);
        stopping = true;
        boxes = mailboxes;
    }
    busChanged.notify_all();

    for (auto& [number, box] : boxes)
    {
        {
            std::lock_guard<std::mutex> l (box->lock);
            box->stopping = true;
        }
        box->changed.notify_all();
    }
}

bool BridgeEvents::isStopping()
{
    std::lock_guard<std::mutex> l (lock);
    return stopping;
}
