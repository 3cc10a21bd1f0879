#include "JsonView.h"

#include <cstdio>

juce::DynamicObject::Ptr JsonView::event (const char* name, const FlashWorker* worker)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", name);
    if (worker != nullptr)
    {
        o->setProperty ("controller", worker->setup().index);
        o->setProperty ("device", worker->setup().controller.number);
    }
    return o;
}

void JsonView::print (const juce::DynamicObject::Ptr& o)
{
    const auto line = juce::JSON::toString (juce::var (o.get()), true) + "\n";
    std::fputs (line.toRawUTF8(), stdout);
    std::fflush (stdout);
}

void JsonView::found (const std::vector<BridgeLibrary::Controller>& controllers, int fileVersion)
{
    int index = 0;
    for (const auto& c : controllers)
    {
        auto o = event ("found", nullptr);
        o->setProperty ("controller", ++index);
        o->setProperty ("device", c.number);
        o->setProperty ("version", c.version);
        o->setProperty ("versionExact", c.versionExact);
        o->setProperty ("fileVersion", fileVersion);
        if (!c.path.empty())
            o->setProperty ("path", juce::String (c.path));
        print (o);
    }
}

void JsonView::started (const FlashWorker& w)
{
    auto o = event ("started", &w);
    o->setProperty ("version", w.setup().controller.version);
    o->setProperty ("fileVersion", w.setup().fileVersion);
    o->setProperty ("totalBytes", (juce::int64) w.totalBytes());
    print (o);
}

void JsonView::progress (const Workers& workers)
{
    for (const auto& w : workers)
    {
        const auto& p = w->progress();
        const int index = w->setup().index;
        const auto bytes = p.bytesSent.load();
        const int percent = p.percent.load();
        if (!p.started || w->isRestarting() || (lastBytes[index] == bytes && lastPercent[index] == percent))
            continue;
        lastBytes[index] = bytes;
        lastPercent[index] = percent;

        const double seconds = w->secondsSoFar();
        const double rate = seconds > 0.0 ? (double) bytes / seconds : 0.0;
        auto o = event ("progress", w.get());
        o->setProperty ("percent", percent);
        o->setProperty ("bytes", (juce::int64) bytes);
        o->setProperty ("totalBytes", (juce::int64) w->totalBytes());
        o->setProperty ("bytesPerSecond", juce::roundToInt (rate));
        if (rate > 0.0)
            o->setProperty ("secondsLeft", juce::roundToInt ((double) (w->totalBytes() - bytes) / rate));
        print (o);
    }
}

void JsonView::finished (const FlashWorker& w)
{
    const auto& r = w.result();
    if (r.outcome == FlashWorker::Outcome::interrupted)
        return; // told by interrupted()

    const bool completed = r.outcome == FlashWorker::Outcome::completed;
    auto o = event (completed ? "completed" : "failed", &w);
    if (!completed)
        o->setProperty ("reason", juce::String (r.reason));
    o->setProperty ("versionBefore", w.setup().controller.version);
    if (completed && r.versionAfter >= 0)
        o->setProperty ("versionAfter", r.versionAfter);
    if (!r.note.empty())
        o->setProperty ("note", juce::String (r.note));
    o->setProperty ("reports", w.progress().reportsSent.load());
    o->setProperty ("bytes", (juce::int64) w.progress().bytesSent.load());
    o->setProperty ("seconds", juce::roundToInt (r.seconds * 1000.0) / 1000.0);
    print (o);
}

void JsonView::interrupted (const Workers& workers)
{
    for (const auto& w : workers)
    {
        if (w->result().outcome != FlashWorker::Outcome::interrupted)
            continue;
        auto o = event ("interrupted", w.get());
        o->setProperty ("midUpdate", w->progress().started.load());
        o->setProperty ("reports", w->progress().reportsSent.load());
        o->setProperty ("position", juce::String (w->progress().position()));
        print (o);

        // For the person watching the script: what to do now.
        if (w->progress().started)
            std::fprintf (stderr,
                          "klvupd flash: controller %d was left mid-update (%s): run the update again.\n",
                          w->setup().index, w->progress().position().c_str());
    }
}
